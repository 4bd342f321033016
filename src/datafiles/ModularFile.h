#pragma once
// The modular data file container: a 52-byte file header, then modules back to back, each a 57-byte
// module header followed by its data. A module is found by its 10-character short name; its length
// lets a reader skip it unread.
//
//   file header (52)   "VARNOLITH MODULAR FILE" 0x1A, 25 blanks, int32 0
//   module header (57) "MODULE" | short name (10) | long name (25) | int32 length | int32 version | date (8)
//
// Inside modules records come in two framings:
//   versioned record   byte version | int32 payload length | payload
//   tagged block       int16 tag | byte version | int32 total length (head of 7 counted) | payload
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lu::datafiles {

inline constexpr int kFileHeaderSize = 52;
inline constexpr int kModuleHeaderSize = 57;
inline constexpr const char* kModularMagic = "VARNOLITH MODULAR FILE";

// Short and long names of the module kinds, exactly as stored.
inline constexpr const char* kSetShort = "XLQ Set   ";
inline constexpr const char* kSetLong = "XLQ settings             ";
inline constexpr const char* kDataShort = "XLQ data  ";
inline constexpr const char* kDataLong = "XLQ data                 ";
inline constexpr const char* kLogShort = "XLQ LOG   ";
inline constexpr const char* kLogLong = "XLQ LOG                  ";
inline constexpr const char* kLoopShort = "XLQ loop  ";
inline constexpr const char* kLoopLong = "XLQ expt. loop indexes   ";
inline constexpr const char* kCustUnShort = "XLQ CustUn";
inline constexpr const char* kCustUnLong = "XLQ Custom Units         ";
inline constexpr const char* kExtDevShort = "XLQ ExtDev";
inline constexpr const char* kExtDevLong = "XLQ External Device      ";
inline constexpr const char* kCommentShort = "XLQ commen";
inline constexpr const char* kCommentLong = "XLQ comments             ";
inline constexpr const char* kGraphShort = "XLQ Graph ";
inline constexpr const char* kGraphLong = "XLQ graph options        ";
// The older external-device module (thermostat / rotating electrode).
inline constexpr const char* kTempCtlShort = "XLQ T\xB0 Ctl";

struct TModuleHeader {
    std::string ShortName; // 10 characters
    std::string LongName;  // 25 characters
    int32_t Length = 0;    // bytes of module data after the header
    int32_t Version = 0;
    std::string Date;          // 8 characters
    bool HasModuleTag = false; // the stored header began with "MODULE"
};

// The 52 bytes of a new file header.
std::array<uint8_t, kFileHeaderSize> BuildFileHeader();
// True when the first 23 bytes are the magic followed by 0x1A.
bool IsModularMagic(const uint8_t* bytes, size_t size);

// 57 bytes of a module header; names are blank-padded or cut to their widths.
std::array<uint8_t, kModuleHeaderSize> EncodeModuleHeader(const std::string& shortName,
                                                          const std::string& longName, int32_t length,
                                                          int32_t version, const std::string& date);
TModuleHeader DecodeModuleHeader(const uint8_t* bytes);
// Today's date as module headers carry it: "mm/dd/yy", the slashes being the user's date separator.
std::string ModuleDateText();

// Writes a module header at the handle's position (today's date); false on a short write.
bool WriteModuleHeader(int handle, const std::string& shortName, const std::string& longName, int32_t length,
                       int32_t version);

// How FindModule searches.
struct TFindModuleOptions {
    // Open the file (the handle is set to -1 first) in AccessMode, check its magic and search from
    // offset 52; otherwise search the open handle from its position.
    bool OpenFile = true;
    // With an open handle: search from offset 52.
    bool Rewind = false;
    // A search that started past the first module and found nothing starts again from the first module.
    bool Wrap = false;
    int AccessMode = 0; // 0 read, 1 write, 2 read-write
};

// Finds a module by short name. On success the handle stands at the module's data, `dataPos` is that
// offset and `header` is filled. The handle is left open in every case for the caller to close.
// Broken chains (a header not beginning "MODULE", a length leading outside the file) end the search as
// not found.
bool FindModule(const std::string& fileName, const std::string& shortName, const TFindModuleOptions& options,
                int64_t& dataPos, TModuleHeader& header, int& handle);

// Every module of a file in order, as far as the chain can be followed (for inspection tools).
struct TModuleEntry {
    int64_t DataPos = 0;
    TModuleHeader Header;
};
bool ListModules(const std::string& fileName, std::vector<TModuleEntry>& modules, std::string& error);

// The module chain of a file, read once for several readers: the modules as far as FindModule follows
// the chain from the first module, in order. Find gives what FindModule finds from the first module.
struct TModuleTable {
    std::vector<TModuleEntry> Modules;
    // The chain ends at a header not beginning "MODULE" (a search that reaches it fails at once).
    bool BrokenTag = false;

    const TModuleEntry* Find(const std::string& shortName) const;
    // The first module named shortName after (`after`) or before the given one.
    const TModuleEntry* FindAfter(const TModuleEntry& from, const std::string& shortName) const;
    const TModuleEntry* FindBefore(const TModuleEntry& from, const std::string& shortName) const;
};
// Opens the file in `accessMode` (the handle is set to -1 first and left open for the caller to
// close), checks its magic and reads its module table. False when FindModule with OpenFile would find
// nothing at all (no file, empty file, no magic).
bool ReadModuleTable(const std::string& fileName, int accessMode, int& handle, TModuleTable& table);
// Moves the handle to the module's data; false when the seek fails.
bool SeekToModule(int handle, const TModuleEntry& module);

// Versioned record: reads the 5-byte head; false on a short read.
bool ReadVersionedHead(int handle, uint8_t& version, int32_t& length);
// Writes a versioned record of `payloadLength` bytes: the first `data.size()` bytes of payload from
// data, the rest zero.
bool WriteVersionedRecord(int handle, uint8_t version, int32_t payloadLength, const uint8_t* data,
                          size_t dataSize);
// Tagged block: reads `totalLength` bytes at the position; when the tag, the stored total length and
// (with `checkVersion`) the version match, fills `payload` (totalLength - 7 bytes) and `version` and
// returns 1; otherwise seeks back to where it started and returns 0; -1 when the seek back fails.
int ReadTaggedBlock(int handle, int16_t tag, int32_t totalLength, bool checkVersion, uint8_t wantedVersion,
                    std::vector<uint8_t>& payload, uint8_t& version);
// Writes a tagged block of `totalLength` bytes: head, data, zeros to the length.
bool WriteTaggedBlock(int handle, int16_t tag, uint8_t version, int32_t totalLength, const uint8_t* data,
                      size_t dataSize);

} // namespace lu::datafiles
