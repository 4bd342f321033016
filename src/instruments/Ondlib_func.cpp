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

struct TBoundLibrary {
    platform::TDynamicLibrary Library;
    TOndlibApi Api;
};

std::mutex gBindLock;
std::unique_ptr<TBoundLibrary> gBound;
std::atomic<const TOndlibApi*> gApi{nullptr};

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
    std::lock_guard lock(gBindLock);
    gBound = std::move(bound);
    gApi.store(&gBound->Api);
}

void LoadOndlibLibrary() {
    LoadOndlibLibrary(foundation::GetOEMLibraryDir());
}

void FreeOndlibLibrary() {
    std::lock_guard lock(gBindLock);
    gApi.store(nullptr);
    gBound.reset();
}

const TOndlibApi* Ondlib() {
    return gApi.load();
}

bool IsOndlibLoaded() {
    return gApi.load() != nullptr;
}

} // namespace lu::instruments
