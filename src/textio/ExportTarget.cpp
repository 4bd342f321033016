#include "textio/ExportTarget.h"

#include "platform/FileLocks.h"
#include "platform/Files.h"

namespace lu::textio {

namespace {

// The end of a temporary's name (CreateUniqueTempFile).
constexpr const char* kExportTempSuffix = ".tmp";

} // namespace

void RemoveStaleExportTemporaries(const std::string& folder) {
    for (const char* prefix : {kTextExportTempPrefix, kDigiElchTempPrefix, kMergedTempPrefix})
        platform::RemoveStaleTemporaries(folder, prefix, kExportTempSuffix);
}

bool WriteExportTarget(const std::string& targetName, const char* prefix,
                       const std::function<bool(const std::string& written, std::string& reason)>& write,
                       std::string* failure) {
    auto fail = [&](const std::string& reason) {
        if (failure) *failure = reason.empty() ? std::string() : "Cannot write " + targetName + ": " + reason;
        return false;
    };
    if (targetName.empty() || targetName.back() == '/') return fail("");
    const size_t slash = targetName.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string("./") : targetName.substr(0, slash + 1);
    platform::RemoveStaleTemporaries(folder, prefix, kExportTempSuffix);
    const std::string written = platform::CreateUniqueTempFile(folder, prefix);
    if (written.empty()) return fail(platform::LastErrorText());
    // Held until the file is in place (or gone), so that a later export does not take it for a stale one.
    const int held = platform::OpenFileForLocks(written, false);
    if (held >= 0) platform::TryLockWholeFile(held);
    struct TRelease {
        int Handle;
        ~TRelease() { platform::CloseFileForLocks(Handle); }
    } release{held};
    bool ok = false;
    std::string reason;
    try {
        ok = write(written, reason);
    } catch (...) {
        ok = false;
    }
    if (ok && !platform::PutFileInPlace(written, targetName, &reason)) ok = false;
    if (!ok) {
        platform::DeleteFile(written);
        return fail(reason);
    }
    return true;
}

} // namespace lu::textio
