/*
 * Binds the control library by name and publishes its entry points as one table. A load first
 * releases the old library, fills a private table, and makes it visible only when every name was
 * found, so Ondlib() gives either a full table or nullptr. Loading and releasing take the lock,
 * while readers only load an atomic pointer.
 */
#include "instruments/Ondlib_func.h"

#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuLOG.h"
#include "platform/DynamicLibrary.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace lu::instruments {
namespace {

// The pointers in Api lead into Library, so both live and end together.
struct TBoundLibrary {
    platform::TDynamicLibrary Library;
    TOndlibApi Api;
};

struct {
    std::mutex Lock;
    std::unique_ptr<TBoundLibrary> Bound;
    std::atomic<const TOndlibApi*> Api{nullptr};
} gBinding;

// Made from the same list as the table's fields, so names and fields keep one order.
const char* const kNames[] = {
#define LU_ONDLIB_NAME(name) #name,
    LU_ONDLIB_ENTRIES(LU_ONDLIB_NAME)
#undef LU_ONDLIB_NAME
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kOndlibEntryCount);

void Fail(const std::string& text) {
    throw foundation::EResult::CreateText(text);
}

} // namespace

const char* const* OndlibEntryNames() {
    return kNames;
}

void LoadOndlibLibrary(const std::string& oemFolder) {
    FreeOndlibLibrary();
    // Held locally until complete: a missing routine throws, and the partly filled table goes with
    // this pointer.
    auto bound = std::make_unique<TBoundLibrary>();
    std::string why;
    if (!bound->Library.Open(oemFolder + kOndlibFileName, &why)) {
        foundation::WriteLogMessage("Error", why);
        Fail(std::string("Error: can not find library ") + kOndlibFileName + " !");
    }
#define LU_ONDLIB_BIND(name)                                                                                 \
    bound->Api.name = bound->Library.Entry<decltype(&::name)>(#name);                                        \
    if (!bound->Api.name)                                                                                    \
        Fail(std::string("Error: can not find routine ") + #name + " into library " + kOndlibFileName + " !");
    LU_ONDLIB_ENTRIES(LU_ONDLIB_BIND)
#undef LU_ONDLIB_BIND
    std::lock_guard lock(gBinding.Lock);
    gBinding.Bound = std::move(bound);
    gBinding.Api.store(&gBinding.Bound->Api);
}

void LoadOndlibLibrary() {
    LoadOndlibLibrary(foundation::GetOEMLibraryDir());
}

void FreeOndlibLibrary() {
    std::lock_guard lock(gBinding.Lock);
    // Cleared before the table is destroyed, so that a later Ondlib() gets nullptr and not a
    // dangling pointer.
    gBinding.Api.store(nullptr);
    gBinding.Bound.reset();
}

const TOndlibApi* Ondlib() {
    return gBinding.Api.load();
}

bool IsOndlibLoaded() {
    return gBinding.Api.load() != nullptr;
}

} // namespace lu::instruments
