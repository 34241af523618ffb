#pragma once

namespace kenby {
class Main;
}

namespace kenby::Program {

// The program entry: start sequence, frame, exit sequence.
int run(int argc, char** argv);

// The system asked the program to end (SIGTERM, SIGHUP, SIGINT): answers any modal window the way
// that changes nothing, then closes the frame as Exit does, so the exit sequence runs.
void endAsOnExit(Main* frame);

} // namespace kenby::Program
