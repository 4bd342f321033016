/*
 * Owns one dlopen handle, where null means that nothing is held. Open, Close and the moves keep
 * that rule, so each handle is closed by one object only, and addresses from Symbol are usable
 * just while it is held.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace lu::platform {

TDynamicLibrary::~TDynamicLibrary() {
    Close();
}

TDynamicLibrary::TDynamicLibrary(TDynamicLibrary&& other) noexcept
    : Handle(std::exchange(other.Handle, nullptr)) {}

TDynamicLibrary& TDynamicLibrary::operator=(TDynamicLibrary&& other) noexcept {
    // Without this test a self-move would close the library it is meant to keep.
    if (this != &other) {
        Close();
        Handle = std::exchange(other.Handle, nullptr);
    }
    return *this;
}

bool TDynamicLibrary::Open(const std::string& path, std::string* error) {
    Close();
    if (error) error->clear();
    if (path.empty()) {
        if (error) *error = "empty file name";
        return false;
    }
    // A bare name would make the loader search the system's folders: always pass a path.
    const std::string full = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps the
    // library's symbols out of later lookups by others.
    Handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle && error) {
        const char* text = dlerror();
        *error = text ? text : "cannot load the library";
    }
    return Handle != nullptr;
}

void TDynamicLibrary::Close() {
    if (Handle) dlclose(std::exchange(Handle, nullptr));
}

void* TDynamicLibrary::Symbol(const char* name) const {
    if (!Handle || !name) return nullptr;
    return dlsym(Handle, name);
}

} // namespace lu::platform
