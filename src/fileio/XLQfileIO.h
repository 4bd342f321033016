#pragma once
// The plain file routines of the data-file unit: files are opened by name for each operation and
// addressed by a small integer handle (-1 for none), opens are retried for one second, closing never
// throws, and text lines are read through a fixed block buffer. Texts are Windows-1252 bytes and are
// written unchanged. Every routine may be called from any thread; none throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lu::fileio {

// Access modes of OpenFileShared.
enum : int { fmRead = 0, fmWrite = 1, fmReadWrite = 2 };

// Opens an existing file; mode 0 reads, 1 writes, 2 reads and writes (the position is the start of
// the file). A failed open is retried without pause until one second has passed since the first try,
// unless waiting cannot mend it (a missing file, a read-only medium, no permission, a full disk).
// Returns the handle, or -1 with the system's error in errno.
int OpenFileShared(const std::string& fileName, int mode);

// Creates the file for reading and writing, emptying an existing one; retried like OpenFileShared.
// Returns the handle, or -1 with the system's error in errno (EBUSY: a channel records the file,
// platform::RecordedFileRefusal says which; it is left alone).
int CreateFileRetry(const std::string& fileName);

// Closes the handle held in the variable when it is 0 or more and sets the variable to -1. A failure
// while closing (data that could not be flushed) is shown in a warning box captioned "Ondrix" instead
// of being thrown. A negative handle is left as it is, so a second call does nothing.
void CloseFileSafe(int& handle);

// Reads up to `count` bytes at the handle's position. Returns the number read (0 at the end of the
// file), or -1 on a read error or an invalid handle.
int64_t FileRead(int handle, void* buffer, size_t count);

// Writes `count` bytes at the handle's position. True when every byte was written; else errno holds the
// system's error.
bool FileWrite(int handle, const void* data, size_t count);

// Moves the handle's position; origin 0 from the start, 1 from the current position, 2 from the end.
// Returns the new position, or -1 on failure.
int64_t FileSeek(int handle, int64_t offset, int origin);

// Cuts the file to `size` bytes (what a failed write left unwritten in the handle's buffer is dropped)
// and moves the position there. Needs no free space. True when done.
bool FileTruncate(int handle, int64_t size);

// Size in bytes of the named file; 0 when it does not exist or is not a regular file.
int64_t FileSizeByName(const std::string& fileName);
// The same operation under the name the text routines use.
inline int64_t TextFileSize(const std::string& fileName) {
    return FileSizeByName(fileName);
}

// Writes the text and CR LF at the handle's position. True when every byte was written.
bool WriteLnToFile(int handle, const std::string& text);

// The state of a line reader over one open file: a block buffer (1024 bytes unless the caller asks
// otherwise), the read position in it and the end-of-file and error flags.
struct TTextReader {
    std::vector<char> Buffer;
    size_t Length = 0;      // bytes held in Buffer
    size_t Cursor = 0;      // next unread byte
    bool ShortRead = false; // the last refill read less than a full block
    bool EndOfFile = false;
    bool Error = false;
    bool TooLong = false; // a line ran past kMaxTextLineBytes; Error is set with it
};

// The longest line a text file of the program may hold. The longest the program writes (a title line
// of every column, a description line, a log line) is a few kilobytes; a line past this bound is taken
// as a file that is not one of ours, and reading it stops there instead of holding it all in memory.
inline constexpr size_t kMaxTextLineBytes = 4u << 20;

// What the user is told of a file refused for such a line.
std::string TooLongLineMessage(const std::string& fileName);

// Empties the reader and clears its flags; `blockSize` 0 is taken as 1024.
void InitTextReader(TTextReader& reader, size_t blockSize = 1024);

// Reads the next line (without its end) from the handle through the reader. A line ends at CR; an LF
// directly after a CR is skipped with it, also across a block boundary; a lone LF stays in the line.
// A NUL byte of the file reaches the line as 0x01. At the end of the file the line ends without a CR
// and reader.EndOfFile is set (a read of nothing gives an empty line with EndOfFile); a failing read
// sets reader.Error. A line longer than kMaxTextLineBytes sets reader.Error and reader.TooLong and
// gives an empty line. Callers read until EndOfFile or Error is set.
std::string ReadTextLine(int handle, TTextReader& reader);

// Number of lines of a text file: 1 plus the number of CR bytes; 0 when it cannot be opened.
int32_t CountTextLines(const std::string& fileName);

} // namespace lu::fileio

// The data-file unit uses the file calls as its own (datafiles::OpenFileShared).
namespace lu::datafiles {
using namespace lu::fileio;
} // namespace lu::datafiles
