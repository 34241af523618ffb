/*
 * Passes the arguments to Program::run, whose result becomes the exit status.
 */
#include "shell/Program.h"

int main(int argc, char** argv)
{
    return kenby::Program::run(argc, argv);
}
