#include "fileio/XLQfileIO.h"

#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace lu::fileio {
namespace {

// Handles are indexes into a table of open streams, so that callers keep the integer handles (and the
// -1 for "none") that every reader and writer of the data files passes around.
// The open files by handle, under their lock.
struct {
    std::mutex Lock;
    std::vector<std::FILE*> Files;
} gTable;

int Register(std::FILE* f) {
    std::lock_guard lock(gTable.Lock);
    for (size_t i = 0; i < gTable.Files.size(); ++i) {
        if (!gTable.Files[i]) {
            gTable.Files[i] = f;
            return static_cast<int>(i);
        }
    }
    gTable.Files.push_back(f);
    return static_cast<int>(gTable.Files.size() - 1);
}

std::FILE* Lookup(int handle) {
    std::lock_guard lock(gTable.Lock);
    if (handle < 0 || static_cast<size_t>(handle) >= gTable.Files.size()) return nullptr;
    return gTable.Files[static_cast<size_t>(handle)];
}

std::FILE* Unregister(int handle) {
    std::lock_guard lock(gTable.Lock);
    if (handle < 0 || static_cast<size_t>(handle) >= gTable.Files.size()) return nullptr;
    std::FILE* f = gTable.Files[static_cast<size_t>(handle)];
    gTable.Files[static_cast<size_t>(handle)] = nullptr;
    return f;
}

// Another writer may hold the file for a moment: try again until one second has passed.
int OpenRetried(const std::string& fileName, const char* mode) {
    if (fileName.empty()) return -1;
    const auto first = std::chrono::steady_clock::now();
    for (;;) {
        // Through the door: an open for writing follows no link at the name.
        if (std::FILE* f = platform::OpenFileStream(fileName, mode)) return Register(f);
        // A missing file or folder will not appear by retrying, nor will a folder or medium that refuses
        // writes accept them, nor a link or what is no file at the name turn into a file (errno stays for
        // the caller's report).
        if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR || errno == EROFS || errno == EACCES ||
            errno == EPERM || errno == ENOSPC || errno == EDQUOT || errno == ELOOP || errno == ENAMETOOLONG ||
            errno == EINVAL || errno == EISDIR || errno == platform::kNotRegularFile ||
            errno == platform::kMoreThanOneName || errno == platform::kOtherAccountsLink)
            return -1;
        if (std::chrono::steady_clock::now() - first > std::chrono::seconds(1)) return -1;
    }
}

} // namespace

int OpenFileShared(const std::string& fileName, int mode) {
    if (!platform::FileExists(fileName)) {
        // errno says what stands at the name, as the door would: nothing, a folder, or what is no file.
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::status(fileName, ec);
        errno = ec ? ec.value() : std::filesystem::is_directory(status) ? EISDIR : platform::kNotRegularFile;
        return -1;
    }
    return OpenRetried(fileName, mode == fmWrite || mode == fmReadWrite ? "r+b" : "rb");
}

int CreateFileRetry(const std::string& fileName) {
    if (!platform::RecordedFileRefusal(fileName).empty()) {
        errno = EBUSY;
        return -1;
    }
    return OpenRetried(fileName, "w+b");
}

void CloseFileSafe(int& handle) {
    if (handle < 0) return;
    std::FILE* f = Unregister(handle);
    handle = -1;
    if (!f) return;
    if (std::fclose(f) != 0) {
        const std::string msg = std::string("Cannot close the file: ") + std::strerror(errno);
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        platform::MessageBoxes().ShowMessageBox(msg, "Ondrix", platform::MB_ICONWARNING);
    }
}

int64_t FileRead(int handle, void* buffer, size_t count) {
    std::FILE* f = Lookup(handle);
    if (!f) return -1;
    const size_t n = std::fread(buffer, 1, count, f);
    if (n < count && std::ferror(f)) {
        std::clearerr(f);
        return -1;
    }
    return static_cast<int64_t>(n);
}

bool FileWrite(int handle, const void* data, size_t count) {
    std::FILE* f = Lookup(handle);
    if (!f) return false;
    if (count == 0) return true;
    // Flushed at once so that a short write is seen here, not at close.
    const bool ok = std::fwrite(data, 1, count, f) == count && std::fflush(f) == 0;
    if (!ok) std::clearerr(f);
    return ok;
}

int64_t FileSeek(int handle, int64_t offset, int origin) {
    std::FILE* f = Lookup(handle);
    if (!f) return -1;
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    if (std::fseek(f, static_cast<long>(offset), whence) != 0) return -1;
    return static_cast<int64_t>(std::ftell(f));
}

bool FileTruncate(int handle, int64_t size) {
    return platform::TruncateStream(Lookup(handle), size);
}

int64_t FileSizeByName(const std::string& fileName) {
    const int64_t size = platform::FileSize(fileName);
    return size < 0 ? 0 : size;
}

bool WriteLnToFile(int handle, const std::string& text) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    return FileWrite(handle, line.data(), line.size());
}

void InitTextReader(TTextReader& reader, size_t blockSize) {
    reader.Buffer.assign(blockSize == 0 ? 1024 : blockSize, '\0');
    reader.Length = 0;
    reader.Cursor = 0;
    reader.ShortRead = false;
    reader.EndOfFile = false;
    reader.Error = false;
    reader.TooLong = false;
}

std::string TooLongLineMessage(const std::string& fileName) {
    return "The file " + platform::ReadableName(fileName) + " was not read: it holds a line longer than " +
           std::to_string(kMaxTextLineBytes >> 20) + " MB, which no file of the program has.";
}

namespace {

// Refills the block; false when nothing more could be read (end of file or error).
bool FillTextBuffer(int handle, TTextReader& r) {
    if (r.Buffer.empty()) InitTextReader(r);
    r.Cursor = 0;
    r.Length = 0;
    if (r.ShortRead) {
        r.EndOfFile = true;
        return false;
    }
    const int64_t n = FileRead(handle, r.Buffer.data(), r.Buffer.size());
    if (n < 0) {
        r.Error = true;
        return false;
    }
    r.Length = static_cast<size_t>(n);
    r.ShortRead = r.Length < r.Buffer.size();
    if (r.Length == 0) {
        r.EndOfFile = true;
        return false;
    }
    return true;
}

} // namespace

std::string ReadTextLine(int handle, TTextReader& r) {
    std::string line;
    if (r.Buffer.empty()) InitTextReader(r);
    if (r.EndOfFile || r.Error) return line;
    for (;;) {
        if (r.Cursor >= r.Length && !FillTextBuffer(handle, r)) return line;
        const char* begin = r.Buffer.data() + r.Cursor;
        const char* end = r.Buffer.data() + r.Length;
        const char* cr = static_cast<const char*>(std::memchr(begin, '\r', static_cast<size_t>(end - begin)));
        const char* stop = cr ? cr : end;
        if (line.size() + static_cast<size_t>(stop - begin) > kMaxTextLineBytes) {
            r.Error = true;
            r.TooLong = true;
            return {};
        }
        for (const char* p = begin; p < stop; ++p)
            line += *p == '\0' ? '\x01' : *p;
        r.Cursor = static_cast<size_t>(stop - r.Buffer.data());
        if (!cr) continue;
        ++r.Cursor; // the CR
        // The LF that completes the pair may open the next block.
        if (r.Cursor >= r.Length && !FillTextBuffer(handle, r)) {
            if (r.Error) return line;
            r.EndOfFile = false; // the line ended at its CR; the next call reports the end
            r.ShortRead = true;
            return line;
        }
        if (r.Buffer[r.Cursor] == '\n') ++r.Cursor;
        return line;
    }
}

int32_t CountTextLines(const std::string& fileName) {
    int h = OpenFileShared(fileName, fmRead);
    if (h < 0) return 0;
    int32_t count = 1;
    std::vector<char> block(64 * 1024);
    for (;;) {
        const int64_t n = FileRead(h, block.data(), block.size());
        if (n <= 0) break;
        for (int64_t i = 0; i < n; ++i)
            count += block[i] == '\r' ? 1 : 0;
        if (n < static_cast<int64_t>(block.size())) break;
    }
    CloseFileSafe(h);
    return count;
}

} // namespace lu::fileio
