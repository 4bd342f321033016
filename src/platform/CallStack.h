#pragma once
// What the system can tell about code addresses, for the exception report: the loaded file, the routine
// (from the file's symbol table), the source file and line (from its line table). What a file does not
// carry stays "?" (and line 0): the system's libraries without their separate debug files give their
// exported routines only.
#include <cstdint>
#include <string>
#include <vector>

namespace lu::platform {

struct TCodeLocation {
    uintptr_t Address = 0;
    std::string Module = "?";    // file name of the executable or library
    std::string Procedure = "?"; // demangled routine name
    std::string Unit = "?";      // source file
    int Line = 0;
};

// The return addresses of the calling thread, innermost first, skipping `skip` frames beyond this
// routine itself; at most `count`. Never throws (empty on failure).
std::vector<uintptr_t> CurrentCallStack(int skip, int count) noexcept;

// The call stack at the throw of the exception object at that address (the object a catch clause
// refers to), innermost first: the throwing routine, then its callers; at most 8. Known for throws on
// the calling thread among its last few; empty otherwise. Never throws.
std::vector<uintptr_t> ThrowCallStack(const void* exceptionObject) noexcept;

// Resolves an address as far as the system allows. Never throws.
TCodeLocation DescribeCodeAddress(uintptr_t address) noexcept;

// The demangled form of a compiler symbol or type name; the name itself when it cannot be demangled.
std::string Demangle(const char* mangledName);

} // namespace lu::platform
