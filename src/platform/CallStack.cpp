// What the system can tell about code addresses, for exception reports.
#include "platform/CallStack.h"

#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

namespace lu::platform {

std::vector<uintptr_t> CurrentCallStack(int skip, int count) noexcept {
    std::vector<uintptr_t> out;
    try {
        if (count <= 0 || skip < 0) return out;
        constexpr int kMax = 64;
        void* frames[kMax];
        const int n = ::backtrace(frames, kMax);
        for (int i = 1 + skip; i < n && static_cast<int>(out.size()) < count; ++i)
            out.push_back(reinterpret_cast<uintptr_t>(frames[i]));
    } catch (...) {
        out.clear();
    }
    return out;
}

std::string Demangle(const char* mangledName) {
    if (!mangledName) return std::string();
    int status = 0;
    char* d = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? std::string(d) : std::string(mangledName);
    std::free(d);
    return out;
}

TCodeLocation DescribeCodeAddress(uintptr_t address) noexcept {
    TCodeLocation loc;
    try {
        loc.Address = address;
        if (address == 0) return loc;
        Dl_info info{};
        // A return address points after the call; one byte back lies inside the calling routine.
        if (::dladdr(reinterpret_cast<void*>(address - 1), &info) == 0) return loc;
        if (info.dli_fname && *info.dli_fname) {
            std::string f = info.dli_fname;
            const auto slash = f.rfind('/');
            loc.Module = slash == std::string::npos ? f : f.substr(slash + 1);
        }
        if (info.dli_sname && *info.dli_sname) loc.Procedure = Demangle(info.dli_sname);
    } catch (...) {
    }
    return loc;
}

} // namespace lu::platform
