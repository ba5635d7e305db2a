#pragma once

namespace app {

// The whole of gaikaku-replay: parses the arguments, runs the lesson on the
// headless host and writes the requested outputs. Returns the exit status:
// 0 the lesson ended, 3 the script ran out while the lesson waited, 2 bad
// arguments or script, 1 an output could not be written.
int ReplayMain(int argc, char** argv);

}  // namespace app
