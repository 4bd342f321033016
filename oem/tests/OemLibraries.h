// Loads the built control and discovery libraries with dlopen, as the program does, and binds their
// entry points by name. Tests reach the simulator only through these.
#pragma once

#include "ondlib.h"
#include "ondlib_simctl.h"
#include "vrfind.h"

#include <string>

namespace lu::oem::test {

std::string OemFolder(); // the build's bin/oem, with a trailing "/"

struct TOndlib {
    void* Handle = nullptr;
#define LU_OEM_ENTRY(name) decltype(&::name) name = nullptr;
#include "OndlibEntries.inc"
#undef LU_OEM_ENTRY
    int MissingEntries = 0;
};

struct TVrfind {
    void* Handle = nullptr;
    TVr_FindEChemDev FindEChemDev = nullptr;
    TVr_FindEChemEthDev FindEChemEthDev = nullptr;
    TVr_SetConfig SetConfig = nullptr;
    TVr_FindGetErrorMsg GetErrorMsg = nullptr;
    TSimCtl_SetDiscoveryText SetDiscoveryText = nullptr;
    TSimCtl_SetDiscoveryError SetDiscoveryError = nullptr;
};

// Loaded once per test program; the process keeps them until it ends.
TOndlib& Ondlib();
TVrfind& Vrfind();

// Kernel parameter entries as the program builds them.
TVqcParam SingleParam(const char* name, float value, int32_t step = 0);
TVqcParam IntParam(const char* name, int32_t value, int32_t step = 0);
TVqcParam BoolParam(const char* name, bool value);

} // namespace lu::oem::test
