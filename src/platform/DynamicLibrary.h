#pragma once
// A library loaded at run time and its entry points looked up by name (the instrument libraries
// beside the program). Move-only; the library is released when the object goes unless Release was
// called first. Never throws.
#include <string>

namespace lu::platform {

class TDynamicLibrary {
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary();
    TDynamicLibrary(TDynamicLibrary&& other) noexcept;
    TDynamicLibrary& operator=(TDynamicLibrary&& other) noexcept;
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Loads the file (a full path; the system's search path is not used). A library already held is
    // released first. False when the file cannot be loaded; `error` then says why (system text).
    bool Open(const std::string& path, std::string* error = nullptr);
    // Releases the library; the entry points looked up before must not be called any more.
    void Close();
    bool IsOpen() const { return Handle != nullptr; }

    // Address of an exported symbol; nullptr when absent or when no library is held.
    void* Symbol(const char* name) const;
    template <class F> F Entry(const char* name) const { return reinterpret_cast<F>(Symbol(name)); }

private:
    void* Handle = nullptr;
};

} // namespace lu::platform
