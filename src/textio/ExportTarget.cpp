#include "textio/ExportTarget.h"

#include "platform/Files.h"

namespace lu::textio {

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
    const std::string written = platform::CreateUniqueTempFile(folder, prefix);
    if (written.empty()) return fail(platform::LastErrorText());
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
