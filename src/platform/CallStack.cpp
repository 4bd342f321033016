// What the system can tell about code addresses, for exception reports: the loaded file from the dynamic
// loader, the routine, its source file and line from the files' symbol tables and line tables (elfutils).
#include "platform/CallStack.h"

#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <mutex>
#include <unistd.h>

namespace lu::platform {

namespace {

// Only the debug information the loaded files carry themselves is read: a separate debug file is never
// looked for (the standard lookup may ask a network service, and a report is made while the program
// fails). The release build keeps its line tables in the program.
int NoSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word,
                        char**) {
    return -1;
}

const Dwfl_Callbacks kDebugInfoCallbacks = {dwfl_linux_proc_find_elf, NoSeparateDebugInfo, nullptr, nullptr};

// The files of the process as the debug-information library knows them: read once, and again when an
// address lies in none of them (a library loaded since). Kept for the process's life, so that a report
// does not read the program's symbol and line tables again; one caller at a time.
struct {
    std::mutex Lock;
    Dwfl* Session = nullptr;
} gDebugInfo;

bool ReportLoadedFiles(Dwfl* session) {
    dwfl_report_begin(session);
    const int listed = dwfl_linux_proc_report(session, ::getpid());
    return dwfl_report_end(session, nullptr, nullptr) == 0 && listed == 0;
}

// The routine, source file and line of the instruction at `pc`, where the file's tables have them.
void DescribeFromDebugInfo(uintptr_t pc, TCodeLocation& loc) {
    std::lock_guard lock(gDebugInfo.Lock);
    if (!gDebugInfo.Session) {
        gDebugInfo.Session = dwfl_begin(&kDebugInfoCallbacks);
        if (!gDebugInfo.Session) return;
        ReportLoadedFiles(gDebugInfo.Session);
    }
    Dwfl* session = gDebugInfo.Session;
    Dwfl_Module* module = dwfl_addrmodule(session, pc);
    if (!module && ReportLoadedFiles(session)) module = dwfl_addrmodule(session, pc);
    if (!module) return;
    if (const char* name = dwfl_module_addrname(module, pc); name && *name) loc.Procedure = Demangle(name);
    if (Dwfl_Line* line = dwfl_module_getsrc(module, pc)) {
        int number = 0;
        const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr);
        if (file && *file && number > 0) {
            loc.Unit = file;
            loc.Line = number;
        }
    }
}

} // namespace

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
        // A return address points after the call; one byte back lies inside the calling routine.
        const uintptr_t pc = address - 1;
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(pc), &info) == 0) return loc;
        if (info.dli_fname && *info.dli_fname) {
            std::string f = info.dli_fname;
            const auto slash = f.rfind('/');
            loc.Module = slash == std::string::npos ? f : f.substr(slash + 1);
        }
        if (info.dli_sname && *info.dli_sname) loc.Procedure = Demangle(info.dli_sname);
        DescribeFromDebugInfo(pc, loc);
    } catch (...) {
    }
    return loc;
}

} // namespace lu::platform
