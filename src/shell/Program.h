#pragma once

namespace kenby::Program {

// The program entry: start sequence, frame, exit sequence.
int run(int argc, char** argv);

} // namespace kenby::Program
