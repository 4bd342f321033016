/*
 * Moves a regular file into the user's trash as two entries that share one name: the file itself
 * under files/ and a text record under info/. MoveToTrash writes the record first, through
 * ReserveName, because creating it is what claims the name; only then does the file follow. When
 * the move fails, the record is taken away again and the name is free for the next try.
 */
#include "platform/Trash.h"

#include "platform/FileLocks.h"
#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace lu::platform {

namespace {

namespace fs = std::filesystem;

// Works byte by byte, so a letter of several UTF-8 bytes gets one escape for each: C3 A9 becomes
// "%C3%A9", and a space "%20". The slash stays, as the result is still read as a path.
std::string PercentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Local time, written without a zone offset.
std::string DeletionDate() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

// Creates the info record under a name not yet used in the trash; returns that name.
bool ReserveName(const fs::path& trash, const std::string& base, const std::string& info, std::string& name,
                 std::string& error) {
    // The number goes after the whole name, extension included: "a.txt", then "a.txt.2", up to
    // "a.txt.9999".
    for (int n = 1; n < 10000; ++n) {
        name = n == 1 ? base : base + "." + std::to_string(n);
        std::error_code ec;
        // A file may lie here without a record. Its name is passed over, because the rename in
        // MoveToTrash would replace it.
        if (fs::exists(trash / "files" / name, ec)) continue;
        const std::string infoPath = (trash / "info" / (name + ".trashinfo")).string();
        // O_EXCL makes looking and creating one step, so two programs trashing files of the same
        // name cannot both get it. The loser sees EEXIST and tries the next number; any other
        // error ends the search.
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = std::strerror(errno);
            return false;
        }
        // A short write does not set errno, so a value left by an earlier call could pass for the
        // cause.
        errno = 0;
        const ssize_t written = ::write(fd, info.data(), info.size());
        if (written != static_cast<ssize_t>(info.size())) {
            error = "cannot write the trash information (" + FailureReason() + ")";
            ::close(fd);
            ::unlink(infoPath.c_str());
            return false;
        }
        ::close(fd);
        return true;
    }
    error = "no free name in the trash";
    return false;
}

} // namespace

std::string TrashFolder() {
    std::string base;
    // A relative XDG_DATA_HOME is ignored and HOME decides.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    if (base.back() != '/') base += '/';
    return base + "Trash/";
}

bool MoveToTrash(const std::string& path, std::string& error) {
    error.clear();
    if (std::string refusal = RecordedFileRefusal(path); !refusal.empty()) {
        error = std::move(refusal);
        return false;
    }
    std::error_code ec;
    // The record has to name the place whatever the current folder was, hence the absolute path.
    // Folders are refused below with the same message as missing files.
    const fs::path source = fs::absolute(path, ec);
    if (ec || !fs::is_regular_file(source, ec)) {
        error = "file not found";
        return false;
    }
    const std::string folder = TrashFolder();
    if (folder.empty()) {
        error = "no home folder";
        return false;
    }
    const fs::path trash(folder);
    fs::create_directories(trash / "files", ec);
    if (!ec) fs::create_directories(trash / "info", ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    const std::string info = "[Trash Info]\nPath=" + PercentEncodePath(source.string()) +
                             "\nDeletionDate=" + DeletionDate() + "\n";
    std::string name;
    if (!ReserveName(trash, source.filename().string(), info, name, error)) return false;
    const fs::path target = trash / "files" / name;
    const fs::path infoPath = trash / "info" / (name + ".trashinfo");
    fs::rename(source, target, ec);
    if (ec == std::errc::cross_device_link) {
        // Another file system: copy, then remove the original.
        ec.clear();
        fs::copy_file(source, target, ec);
        if (!ec) fs::remove(source, ec);
        std::error_code ignored;
        // If the original cannot be removed, the copy goes, so the file is not left in both
        // places. The separate error code keeps the first failure in `ec` for the message.
        if (ec) fs::remove(target, ignored);
    }
    if (ec) {
        std::error_code ignored;
        fs::remove(infoPath, ignored);
        error = ec.message();
        return false;
    }
    return true;
}

} // namespace lu::platform
