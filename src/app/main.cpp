// Ondrix Luvenor: the start-up order, written out, and nothing else.
#include "AppStartup.h"

int main(int argc, char** argv) { return lu::app::RunProgram(argc, argv); }
