#include "textio/ExportTarget.h"

#include "platform/Files.h"
#include "platform/Win1252.h"

namespace lu::textio {

namespace {

// The end of the names of the temporaries that exports of earlier versions left.
constexpr const char* kExportTempSuffix = ".tmp";

// Removes the temporaries of one prefix that exports killed on the way left: named "<prefix>XXXXXX" for
// the moment before their rename, with ".tmp" by earlier versions.
void RemoveStaleOfPrefix(const std::string& folder, const char* prefix) {
    platform::RemoveStaleTemporaries(folder, prefix, "");
    platform::RemoveStaleTemporaries(folder, prefix, kExportTempSuffix);
}

} // namespace

void RemoveStaleExportTemporaries(const std::string& folder) {
    for (const char* prefix : {kTextExportTempPrefix, kDigiElchTempPrefix, kMergedTempPrefix})
        RemoveStaleOfPrefix(folder, prefix);
}

bool WriteExportTarget(const std::string& targetName, const char* prefix,
                       const std::function<bool(const std::string& written, std::string& reason)>& write,
                       std::string* failure) {
    auto fail = [&](const std::string& reason) {
        if (failure)
            *failure = reason.empty() ? std::string()
                                      : "Cannot write " + platform::ReadableName(targetName) + ": " + reason;
        return false;
    };
    if (targetName.empty() || targetName.back() == '/') return fail("");
    const size_t slash = targetName.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string("./") : targetName.substr(0, slash + 1);
    RemoveStaleOfPrefix(folder, prefix);
    // The new file is reached through its descriptor alone (its own name), never through a name in the
    // folder that another account could swap for a link; it goes when not put in place.
    platform::TNewFileBeside written(targetName, prefix);
    if (!written.Made()) return fail(written.Failure());
    bool ok = false;
    std::string reason;
    try {
        ok = write(written.OwnName(), reason);
    } catch (...) {
        ok = false;
    }
    if (ok && !written.PutInPlace(&reason)) ok = false;
    if (!ok) return fail(reason);
    return true;
}

} // namespace lu::textio
