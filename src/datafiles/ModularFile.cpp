/*
 * Writes and walks a file made of a fixed header and a chain of modules, where the length in one
 * module header gives the position of the next. FindModule searches the chain for one name,
 * ReadModuleTable walks it once and keeps the entries for later lookups, and ListModules walks it
 * and reports why it breaks off. The first two leave the handle to the caller even on failure,
 * while ListModules closes its own. Encoding and decoding share fixed byte offsets and must be
 * changed together. The record functions at the end work at the handle's current position.
 */
#include "datafiles/ModularFile.h"

#include <cstring>

#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "foundation/LuFormat.h"

namespace lu::datafiles {

namespace {

// Blanks go in first, so a short text keeps them as its tail and a long one is cut at the width;
// no terminating zero is stored. At width 10, "XLQ Set" becomes seven characters and three blanks.
void PutPadded(uint8_t* p, size_t width, const std::string& text) {
    std::memset(p, ' ', width);
    std::memcpy(p, text.data(), std::min(width, text.size()));
}

std::string Bytes(const uint8_t* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

// NotFound still lets FindModule wrap round to the first module; Error, a header without its tag,
// ends the search at once.
enum class EScan { Found, NotFound, Error };

// Scans module headers from the handle's current position; modules are looked at while their header
// starts before `limit`. Every step moves strictly forward: a negative length (which would lead back
// onto this header or an earlier one) breaks the chain like a length running past the end of the file,
// so a damaged file can never keep the scan going round.
EScan ScanModules(int handle, const std::string& shortName, int64_t limit, int64_t& dataPos,
                  TModuleHeader& header) {
    uint8_t raw[kModuleHeaderSize];
    if (!ReadExact(handle, raw, kModuleHeaderSize)) return EScan::NotFound;
    // From here on pos is the offset of a module's data, just behind its header, which is what the
    // caller gets as dataPos.
    int64_t pos = FilePos(handle);
    for (;;) {
        // The caller's header is overwritten at each step, so after a miss it holds the last
        // module decoded and means nothing without the result.
        header = DecodeModuleHeader(raw);
        if (!header.HasModuleTag) return EScan::Error;
        if (header.ShortName == shortName) {
            dataPos = pos;
            return EScan::Found;
        }
        if (pos >= limit) return EScan::NotFound;
        if (header.Length < 0) return EScan::NotFound;
        int64_t next = pos + static_cast<int64_t>(header.Length);
        // Reaching the limit exactly is the normal end of the chain: the last module ends where
        // the file does, or the second pass has come to where the first one began. With data at
        // 109 and length 100, the next header starts at 209 and its data at 266.
        if (next >= limit) return EScan::NotFound;
        if (FileSeek(handle, next, 0) != next) return EScan::NotFound;
        if (!ReadExact(handle, raw, kModuleHeaderSize)) return EScan::NotFound;
        pos = next + kModuleHeaderSize;
        if (std::memcmp(raw, "MODULE", 6) != 0) return EScan::Error;
    }
}

} // namespace

// The parts add up to the header size: 22 bytes of magic, 1 end byte, 25 blanks and a 4-byte
// integer make 52.
std::array<uint8_t, kFileHeaderSize> BuildFileHeader() {
    std::array<uint8_t, kFileHeaderSize> h{};
    std::memcpy(h.data(), kModularMagic, 22);
    h[22] = 0x1A;
    std::memset(h.data() + 23, ' ', 25);
    PutI32(h.data() + 48, 0);
    return h;
}

bool IsModularMagic(const uint8_t* bytes, size_t size) {
    // The size test comes first so that a short buffer is not read past its end.
    return size >= 23 && std::memcmp(bytes, kModularMagic, 22) == 0 && bytes[22] == 0x1A;
}

std::array<uint8_t, kModuleHeaderSize> EncodeModuleHeader(const std::string& shortName,
                                                          const std::string& longName, int32_t length,
                                                          int32_t version, const std::string& date) {
    // Each offset is the sum of the widths before it: 6 + 10 = 16, + 25 = 41, + 4 = 45, + 4 = 49,
    // + 8 = 57. Changing one width moves the fields behind it, here and in DecodeModuleHeader.
    std::array<uint8_t, kModuleHeaderSize> h{};
    std::memcpy(h.data(), "MODULE", 6);
    PutPadded(h.data() + 6, 10, shortName);
    PutPadded(h.data() + 16, 25, longName);
    PutI32(h.data() + 41, length);
    PutI32(h.data() + 45, version);
    PutPadded(h.data() + 49, 8, date);
    return h;
}

// Needs 57 readable bytes. The fields are filled even when the tag is missing, so callers test
// HasModuleTag before using them. Names keep their trailing blanks, and a search must therefore
// use the padded form.
TModuleHeader DecodeModuleHeader(const uint8_t* b) {
    TModuleHeader h;
    h.HasModuleTag = std::memcmp(b, "MODULE", 6) == 0;
    h.ShortName = Bytes(b + 6, 10);
    h.LongName = Bytes(b + 16, 25);
    h.Length = GetI32(b + 41);
    h.Version = GetI32(b + 45);
    h.Date = Bytes(b + 49, 8);
    return h;
}

std::string ModuleDateText() {
    // "/" stands for the user's date separator; a date that cannot be formatted gives "##/##/##".
    return foundation::SafeFormatDateTime("mm/dd/yy", foundation::NowDateTime()).substr(0, 8);
}

bool WriteModuleHeader(int handle, const std::string& shortName, const std::string& longName, int32_t length,
                       int32_t version) {
    auto h = EncodeModuleHeader(shortName, longName, length, version, ModuleDateText());
    return FileWrite(handle, h.data(), kModuleHeaderSize);
}

bool FindModule(const std::string& fileName, const std::string& shortName, const TFindModuleOptions& options,
                int64_t& dataPos, TModuleHeader& header, int& handle) {
    const bool openFile = options.OpenFile;
    const bool rewind = options.Rewind;
    // A failure before the open then leaves -1 in the handle rather than an old value the caller
    // might close.
    if (openFile) handle = -1;
    if (!openFile && handle < 0) return false;
    // The size is looked up by name and limits the scan, so fileName is needed even when an open
    // handle is searched.
    const int64_t size = FileSizeByName(fileName);
    if (size <= 0) return false;
    if (openFile) {
        handle = OpenFileShared(fileName, options.AccessMode);
        if (handle < 0) return false;
        uint8_t head[kFileHeaderSize];
        if (!ReadExact(handle, head, kFileHeaderSize)) return false;
        dataPos = kFileHeaderSize;
        if (!IsModularMagic(head, kFileHeaderSize)) return false;
    } else if (rewind) {
        if (FileSeek(handle, kFileHeaderSize, 0) != kFileHeaderSize) return false;
    }
    // Remembered because it becomes the limit of the second pass.
    const int64_t start = FilePos(handle);
    if (start < 0) return false;
    EScan r = ScanModules(handle, shortName, size, dataPos, header);
    if (r == EScan::Found) return true;
    // A second pass makes sense only if the first began behind the first module; from offset 52
    // the whole chain has been seen already.
    if (r == EScan::Error || !options.Wrap || openFile || rewind || start <= kFileHeaderSize) return false;
    if (FileSeek(handle, kFileHeaderSize, 0) != kFileHeaderSize) return false;
    // Only modules before the old start are left to look at. If the search began at 209, this pass
    // checks the module at 52 and stops when its length leads to 209.
    return ScanModules(handle, shortName, start, dataPos, header) == EScan::Found;
}

// With duplicate names the first in file order wins. The pointer refers into Modules and is lost
// when that vector changes.
const TModuleEntry* TModuleTable::Find(const std::string& shortName) const {
    for (const TModuleEntry& m : Modules)
        if (m.Header.ShortName == shortName) return &m;
    return nullptr;
}

// The given entry must be an element of this table's Modules, not a copy, because the search steps
// on from its address.
const TModuleEntry* TModuleTable::FindAfter(const TModuleEntry& from, const std::string& shortName) const {
    for (const TModuleEntry* m = &from + 1; m < Modules.data() + Modules.size(); ++m)
        if (m->Header.ShortName == shortName) return m;
    return nullptr;
}

// Gives the first match in the file, not the nearest one before the entry. FindAfter followed by
// FindBefore visits modules in the order of a wrapped FindModule search.
const TModuleEntry* TModuleTable::FindBefore(const TModuleEntry& from, const std::string& shortName) const {
    for (const TModuleEntry* m = Modules.data(); m < &from; ++m)
        if (m->Header.ShortName == shortName) return m;
    return nullptr;
}

bool ReadModuleTable(const std::string& fileName, int accessMode, int& handle, TModuleTable& table) {
    table = TModuleTable{};
    handle = -1;
    const int64_t size = FileSizeByName(fileName);
    if (size <= 0) return false;
    handle = OpenFileShared(fileName, accessMode);
    if (handle < 0) return false;
    uint8_t head[kFileHeaderSize];
    if (!ReadExact(handle, head, kFileHeaderSize) || !IsModularMagic(head, kFileHeaderSize)) return false;
    // The chain as ScanModules follows it when no name matches.
    uint8_t raw[kModuleHeaderSize];
    // A file holding just its header is valid and gives an empty table.
    if (!ReadExact(handle, raw, kModuleHeaderSize)) return true;
    int64_t pos = FilePos(handle);
    if (pos < 0) return false;
    for (;;) {
        const TModuleHeader header = DecodeModuleHeader(raw);
        if (!header.HasModuleTag) {
            table.BrokenTag = true;
            return true;
        }
        // Stored before the length is tested, because ScanModules also compares the name first: a
        // module with a negative length can still be found, though nothing behind it can.
        table.Modules.push_back({pos, header});
        if (pos >= size || header.Length < 0) return true;
        const int64_t next = pos + static_cast<int64_t>(header.Length);
        if (next >= size || FileSeek(handle, next, 0) != next || !ReadExact(handle, raw, kModuleHeaderSize))
            return true;
        pos = next + kModuleHeaderSize;
    }
}

bool SeekToModule(int handle, const TModuleEntry& module) {
    return FileSeek(handle, module.DataPos, 0) == module.DataPos;
}

// Modules found before a fault stay in the list when the result is false, so a caller can show
// them beside the error.
bool ListModules(const std::string& fileName, std::vector<TModuleEntry>& modules, std::string& error) {
    modules.clear();
    error.clear();
    int h = OpenFileShared(fileName, fmRead);
    if (h < 0) {
        error = "cannot open file";
        return false;
    }
    const int64_t size = FileSizeByName(fileName);
    uint8_t head[kFileHeaderSize];
    bool ok = ReadExact(h, head, kFileHeaderSize) && IsModularMagic(head, kFileHeaderSize);
    if (!ok) error = "not a modular file";
    int64_t pos = kFileHeaderSize;
    // A file that ends right after its header skips the loop and succeeds with no modules.
    while (ok && pos < size) {
        uint8_t raw[kModuleHeaderSize];
        if (FileSeek(h, pos, 0) != pos || !ReadExact(h, raw, kModuleHeaderSize)) {
            error = "truncated module header at offset " + std::to_string(pos);
            ok = false;
            break;
        }
        TModuleEntry e{pos + kModuleHeaderSize, DecodeModuleHeader(raw)};
        if (!e.Header.HasModuleTag) {
            error = "broken module chain at offset " + std::to_string(pos);
            ok = false;
            break;
        }
        // Added before its length is judged, so the module that breaks the chain is listed too.
        modules.push_back(e);
        int64_t next = e.DataPos + e.Header.Length;
        if (e.Header.Length < 0) {
            error = "broken module chain at offset " + std::to_string(pos) + ": module length " +
                    std::to_string(e.Header.Length);
            ok = false;
            break;
        }
        // Ending exactly at the file size is correct; one byte more is an error here, where
        // ScanModules would just stop.
        if (next > size) {
            error = "module length leads beyond the end of the file";
            ok = false;
            break;
        }
        pos = next;
    }
    CloseFileSafe(h);
    return ok;
}

// On success the handle stands at the first payload byte, ready for a read of the given length.
bool ReadVersionedHead(int handle, uint8_t& version, int32_t& length) {
    uint8_t b[5];
    if (!ReadExact(handle, b, 5)) return false;
    version = b[0];
    length = GetI32(b + 1);
    return true;
}

bool WriteVersionedRecord(int handle, uint8_t version, int32_t payloadLength, const uint8_t* data,
                          size_t dataSize) {
    TByteWriter w;
    w.U8(version);
    w.I32(payloadLength);
    // Data longer than the payload is cut and shorter data is filled up: 6 bytes for a payload of
    // 10 are followed by 4 zeros.
    size_t n = std::min(dataSize, static_cast<size_t>(payloadLength));
    w.Raw(data, n);
    w.Zeros(static_cast<size_t>(payloadLength) - n);
    return FileWrite(handle, w.Bytes.data(), w.Size());
}

int ReadTaggedBlock(int handle, int16_t tag, int32_t totalLength, bool checkVersion, uint8_t wantedVersion,
                    std::vector<uint8_t>& payload, uint8_t& version) {
    // Kept so that a block that does not match can be given back, letting the caller try another
    // tag or length at the same place.
    const int64_t start = FilePos(handle);
    if (start < 0) return -1;
    std::vector<uint8_t> raw(static_cast<size_t>(totalLength));
    // The minimum of 7 is tested before the head bytes are looked at. A short read near the end of
    // the file counts as a mismatch, not as a failure.
    if (totalLength >= 7 && ReadExact(handle, raw.data(), raw.size()) && GetI16(raw.data()) == tag &&
        GetI32(raw.data() + 3) == totalLength && (!checkVersion || raw[2] == wantedVersion)) {
        version = raw[2];
        // Payload and version are set only on a match; otherwise they keep what the caller had in
        // them.
        payload.assign(raw.begin() + 7, raw.end());
        return 1;
    }
    return FileSeek(handle, start, 0) == start ? 0 : -1;
}

bool WriteTaggedBlock(int handle, int16_t tag, uint8_t version, int32_t totalLength, const uint8_t* data,
                      size_t dataSize) {
    TByteWriter w;
    w.I16(tag);
    w.U8(version);
    w.I32(totalLength);
    // The total counts the 7 head bytes. A total of 20 leaves room for 13, so 10 data bytes are
    // followed by 3 zeros.
    size_t room = static_cast<size_t>(totalLength) - 7;
    size_t n = std::min(dataSize, room);
    w.Raw(data, n);
    w.Zeros(room - n);
    return FileWrite(handle, w.Bytes.data(), w.Size());
}

} // namespace lu::datafiles
