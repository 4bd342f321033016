#pragma once

namespace lu::app {

// Initialises every subsystem in order, shows the main window and runs the message loop.
// Returns the process exit code.
int RunProgram(int argc, char** argv);

} // namespace lu::app
