/*
 * Finds the folder of the built libraries, opens the control and the discovery library from it and
 * resolves their functions into tables of pointers. Each table is built on first use and then
 * shared by every caller in the process. The parameter helpers all go through Make, which fills
 * one TVqcParam.
 */
#include "OemLibraries.h"
#include "BuildPaths.h"

#include "VqcFile.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace lu::oem::test {

std::string OemFolder() {
    // An LU_BIN_DIR that is set but empty counts as unset.
    if (const char* bin = std::getenv("LU_BIN_DIR"); bin && *bin) return std::string(bin) + "/oem/";
    return std::string(LU_OEM_DIR) + "/";
}

TOndlib& Ondlib() {
    // A throw leaves the static uninitialised, so the next call tries to load again.
    static TOndlib lib = [] {
        TOndlib l;
        const std::string path = OemFolder() + "libOndlib.so";
        l.Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!l.Handle) throw std::runtime_error("cannot load " + path + ": " + dlerror());
// A missing entry is counted, not thrown, so that the fixtures can assert on the total.
#define LU_OEM_ENTRY(name)                                                                                   \
    l.name = reinterpret_cast<decltype(l.name)>(dlsym(l.Handle, #name));                                     \
    if (!l.name) ++l.MissingEntries;
#include "OndlibEntries.inc"
#undef LU_OEM_ENTRY
        return l;
    }();
    return lib;
}

TVrfind& Vrfind() {
    static TVrfind lib = [] {
        TVrfind l;
        const std::string path = OemFolder() + "libvrfind.so";
        l.Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!l.Handle) throw std::runtime_error("cannot load " + path + ": " + dlerror());
        l.FindEChemDev = reinterpret_cast<TVr_FindEChemDev>(dlsym(l.Handle, "Vr_FindEChemDev"));
        l.FindEChemEthDev = reinterpret_cast<TVr_FindEChemEthDev>(dlsym(l.Handle, "Vr_FindEChemEthDev"));
        l.SetConfig = reinterpret_cast<TVr_SetConfig>(dlsym(l.Handle, "Vr_SetConfig"));
        // The control library has an entry of this name too; looking it up through the handle
        // keeps them apart.
        l.GetErrorMsg = reinterpret_cast<TVr_FindGetErrorMsg>(dlsym(l.Handle, "Vr_GetErrorMsg"));
        l.SetDiscoveryText =
            reinterpret_cast<TSimCtl_SetDiscoveryText>(dlsym(l.Handle, "SimCtl_SetDiscoveryText"));
        l.SetDiscoveryError =
            reinterpret_cast<TSimCtl_SetDiscoveryError>(dlsym(l.Handle, "SimCtl_SetDiscoveryError"));
        return l;
    }();
    return lib;
}

namespace {
TVqcParam Make(const char* name, int32_t type, int32_t raw, int32_t step) {
    TVqcParam p{};
    // The zeroed struct and the spare byte keep a label that is cut short terminated.
    std::strncpy(p.Label, name, sizeof(p.Label) - 1);
    p.Type = type;
    p.Value = raw;
    p.Index = step;
    return p;
}
} // namespace

TVqcParam SingleParam(const char* name, float value, int32_t step) {
    // The raw form keeps the fraction; a plain cast would store 0.5 as 0.
    return Make(name, 2, static_cast<int32_t>(lu::vqc::SingleToRaw(value)), step);
}
TVqcParam IntParam(const char* name, int32_t value, int32_t step) {
    return Make(name, 0, value, step);
}
TVqcParam BoolParam(const char* name, bool value) {
    return Make(name, 1, value ? 1 : 0, 0);
}

} // namespace lu::oem::test
