#include "textio/ExportTarget.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/FileLocks.h"
#include "platform/Files.h"

namespace lu::textio {

namespace {

// A temporary not written for this long, and that no export holds, was left by an export that was
// killed: an export holds its temporary locked from just after making it until it is in place.
constexpr auto kStaleAfter = std::chrono::minutes(1);
constexpr size_t kUniqueChars = 6; // "XXXXXX" of CreateUniqueTempFile

// Removes what exports of this kind killed on the way left in the folder: hidden files named
// "<prefix>XXXXXX.tmp" that no export holds and that were last written a while ago.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> stale;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kUniqueChars + 4 || !name.starts_with(prefix) ||
            !name.ends_with(".tmp") || !it->is_regular_file(ec))
            continue;
        const auto written = it->last_write_time(ec);
        if (ec || now - written < kStaleAfter) continue;
        stale.push_back(it->path().string());
    }
    for (const std::string& path : stale) {
        const int handle = platform::OpenFileForLocks(path, false);
        if (handle < 0) continue;
        if (platform::TryLockWholeFile(handle)) platform::DeleteFile(path);
        platform::CloseFileForLocks(handle);
    }
}

} // namespace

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
    RemoveStaleTemporaries(folder, prefix);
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
