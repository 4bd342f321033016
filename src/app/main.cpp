// Ondrix Luvenor: the start-up order lives in AppStartup.cpp.
#include "app/AppStartup.h"

int main(int argc, char** argv) {
    return lu::app::RunProgram(argc, argv);
}
