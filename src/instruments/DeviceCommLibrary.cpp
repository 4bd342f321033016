/*
 * Turns the nullable library pointer into a reference that callers can use unchecked, since a null
 * one ends in a thrown EResult, and logs failed calls by entry and code.
 */
#include "instruments/DeviceCommLibrary.h"

#include "foundation/LuException.h"
#include "foundation/LuLOG.h"

namespace lu::instruments::comm {

const TOndlibApi& Api() {
    const TOndlibApi* api = Ondlib();
    if (!api)
        throw foundation::EResult::CreateText(std::string("Error: can not find library ") + kOndlibFileName +
                                              " !");
    return *api;
}

void LogError(const std::string& entry, int32_t code) {
    foundation::WriteLogMessage("Error", entry + " " + std::to_string(code));
}

} // namespace lu::instruments::comm
