/*
 * Starts the command-line program by passing its arguments to kenby::cli::main.
 */
#include "cli/Cli.h"

int main(int argc, char** argv)
{
    return kenby::cli::main(argc, argv);
}
