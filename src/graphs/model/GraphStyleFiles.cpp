/*
 * Converts the four graph setups of a graph window to and from the bytes of a modular style file.
 * Writing has one format: BuildGraphStyleImage normalises and encodes each setup, and
 * WriteGraphStyleFile4 replaces the file with the result. Reading first fills the outputs from the
 * current graph type in GraphSetupList; ParseInto then finds the graph module, picks the layout
 * for its format byte and lays the stored bytes over a working copy. Formats 0 to 2 carry one
 * setup, later ones four. The single-setup functions go through the four-setup ones and use the
 * first.
 */
#include "graphs/model/GraphStyleFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "foundation/LuException.h"
#include "foundation/LuUtils.h"
#include "graphs/model/GraphSetupList.h"
#include "platform/Files.h"
#include "platform/HiddenMark.h"

namespace lu::graphs {

namespace {

// Serves as the format byte written and as the upper bound when reading. Raising it needs a
// TLayout of its own and a case in ParseInto, whose choice of layout ends in kFormat5.
constexpr uint8_t kCurrentFormat = 5;
constexpr size_t kMaxStyleFileBytes = 64u << 20; // far above any style file: refuse before reading

// Offsets of the parts inside a stored setup.
constexpr size_t sStyle = 0, sLook = 614, sUnits = 1237, sX = 1518, sY1 = 1947, sY2 = 2376, sCount = 2805,
                 sLine = 2809, sParams = 3078, sTraceStride = 637;

// The section sizes of one payload format.
struct TLayout {
    // The sizes say how many leading bytes of each part the format stored. Style needs no offset,
    // as it starts the setup. OffLine and OffParams are those of the first trace; each further
    // trace lies sTraceStride on, so the second line style of format 5 starts at 2809 + 637 =
    // 3446.
    size_t Style, Look, Units, Axis, Line, Params;
    size_t OffLook, OffUnits, OffX, OffY1, OffY2, OffCount, OffLine, OffParams;
};
// Format 0 puts the X axis straight after its 22 unit bytes (1237 + 22 = 1259). From there on
// every offset is 259 lower than in the later formats (1518 - 1259).
constexpr TLayout kFormat0{359, 368, 22, 174, 14, 113, 614, 1237, 1259, 1688, 2117, 2546, 2550, 2819};
constexpr TLayout kFormat1{359, 368, 26, 174, 14, 113, sLook, sUnits, sX, sY1, sY2, sCount, sLine, sParams};
// Also used for format 3, which differs from format 2 in holding four setups. Format 4 then adds
// four bytes to the trace parameters, and format 5 one byte to each axis.
constexpr TLayout kFormat2{381, 375, 26, 216, 18, 113, sLook, sUnits, sX, sY1, sY2, sCount, sLine, sParams};
constexpr TLayout kFormat4{381, 375, 26, 216, 18, 117, sLook, sUnits, sX, sY1, sY2, sCount, sLine, sParams};
constexpr TLayout kFormat5{381, 375, 26, 217, 18, 117, sLook, sUnits, sX, sY1, sY2, sCount, sLine, sParams};

template <size_t N> void Put(uint8_t* at, const std::array<uint8_t, N>& part) {
    std::memcpy(at, part.data(), N);
}

// Copies the first `size` bytes of a stored part over the record part.
template <class T, size_t N, class Enc, class Dec>
void Overlay(T& part, const uint8_t* src, size_t size, Enc encode, Dec decode) {
    // Starting from the encoded present value lets a short old part keep the rest: with 174 axis
    // bytes from format 0, the bytes from 174 on stay as the record had them. What `part` holds
    // beforehand is therefore an input, and the min keeps a longer stored part from overrunning
    // the array.
    std::array<uint8_t, N> bytes = encode(part);
    std::memcpy(bytes.data(), src, std::min(size, N));
    part = decode(bytes.data());
}

void CopyStoredSetup(const uint8_t* s, const TLayout& l, int traces, TGraphSetup& g) {
    Overlay<TGraphStyle, kGraphStyleSize>(g.Style, s + sStyle, l.Style, EncodeGraphStyle, DecodeGraphStyle);
    Overlay<TChartLook, kChartLookSize>(g.Look, s + l.OffLook, l.Look, EncodeChartLook, DecodeChartLook);
    Overlay<TGraphUnits, kGraphUnitsSize>(g.Units, s + l.OffUnits, l.Units, EncodeGraphUnits,
                                          DecodeGraphUnits);
    Overlay<TAxisStyle, kAxisStyleSize>(g.XAxis, s + l.OffX, l.Axis, EncodeAxisStyle, DecodeAxisStyle);
    Overlay<TAxisStyle, kAxisStyleSize>(g.Y1Axis, s + l.OffY1, l.Axis, EncodeAxisStyle, DecodeAxisStyle);
    Overlay<TAxisStyle, kAxisStyleSize>(g.Y2Axis, s + l.OffY2, l.Axis, EncodeAxisStyle, DecodeAxisStyle);
    // Taken as stored: the callers check the count first. They also choose `traces`, which is the
    // count for formats 0 and 1, whose data ends with the last trace, and kMaxTraces for the
    // others.
    g.TraceCount = datafiles::GetI32(s + l.OffCount);
    for (int i = 0; i < traces; ++i) {
        const size_t t = sTraceStride * static_cast<size_t>(i);
        Overlay<TTraceLineStyle, kTraceLineStyleSize>(g.Traces[i].Line, s + l.OffLine + t, l.Line,
                                                      EncodeTraceLineStyle, DecodeTraceLineStyle);
        Overlay<TTraceParams, kTraceParamsSize>(g.Traces[i].Params, s + l.OffParams + t, l.Params,
                                                EncodeTraceParams, DecodeTraceParams);
    }
}

bool CountInRange(int32_t count, int32_t low) {
    return count >= low && count <= kMaxTraces;
}

// Finds the "XLQ Graph " module in a file image; its data offset and length.
bool FindGraphModule(const uint8_t* b, size_t size, size_t& dataPos, int64_t& length) {
    if (size < datafiles::kFileHeaderSize || !datafiles::IsModularMagic(b, size)) return false;
    size_t pos = datafiles::kFileHeaderSize;
    // Each round moves on by at least one module header, so a module of length 0 cannot stall the
    // search. A match may end exactly at `size`, which is why ParseInto checks for room before it
    // reads the format byte and payload size.
    while (pos + datafiles::kModuleHeaderSize <= size) {
        const datafiles::TModuleHeader h = datafiles::DecodeModuleHeader(b + pos);
        if (!h.HasModuleTag || h.Length < 0) return false;
        const size_t data = pos + datafiles::kModuleHeaderSize;
        if (h.ShortName == datafiles::kGraphShort) {
            dataPos = data;
            length = h.Length;
            return true;
        }
        pos = data + static_cast<size_t>(h.Length);
    }
    return false;
}

bool ParseInto(const uint8_t* b, size_t size, TGraphWindowSetups& out) {
    size_t pos = 0;
    int64_t moduleLength = 0;
    if (!FindGraphModule(b, size, pos, moduleLength)) return false;
    if (pos + 5 > size) return false;
    uint8_t format = b[pos];
    const int32_t payload = datafiles::GetI32(b + pos + 1);
    pos += 5;
    foundation::ClampByte(format, 0, kCurrentFormat);
    // Bytes after the payload are allowed. The exact size is checked for each format below, before
    // anything is written to `out`.
    if (payload < 0 || pos + static_cast<size_t>(payload) > size) return false;
    const uint8_t* p = b + pos;
    const size_t n = static_cast<size_t>(payload);
    if (format <= 1) {
        const TLayout& l = format == 0 ? kFormat0 : kFormat1;
        // The size up to the first trace. The payload must match its count exactly: two traces
        // take 2550 + 2 * 637 = 3824 bytes in format 0 and 4083 in format 1.
        const size_t base = format == 0 ? 2550 : 2809;
        if (n < l.OffCount + 4) return false;
        const int32_t count = datafiles::GetI32(p + l.OffCount);
        if (!CountInRange(count, 1) || n != base + sTraceStride * static_cast<size_t>(count)) return false;
        CopyStoredSetup(p, l, count, out[0]);
        for (int i = 0; i < count; ++i)
            out[0].Traces[i].Line.PointsColor = out[0].Traces[i].Line.LineColor;
    } else if (format == 2) {
        if (n < 2809 || n > kStoredSetupSize) return false;
        // Format 2 may stop anywhere after the trace count (2809 bytes), yet all kMaxTraces traces
        // are copied below. Padding to a full setup keeps those reads inside the buffer.
        std::vector<uint8_t> setup(kStoredSetupSize, 0); // zero beyond the size read
        std::memcpy(setup.data(), p, n);
        if (!CountInRange(datafiles::GetI32(setup.data() + sCount), 0)) return false;
        CopyStoredSetup(setup.data(), kFormat2, kMaxTraces, out[0]);
    } else {
        if (n != kStylePayloadSize) return false;
        for (size_t g = 0; g < 4; ++g)
            if (!CountInRange(datafiles::GetI32(p + g * kStoredSetupSize + sCount), 0)) return false;
        const TLayout& l = format == 3 ? kFormat2 : format == 4 ? kFormat4 : kFormat5;
        for (size_t g = 0; g < 4; ++g) {
            // Bytes that format 3 or 4 lacks thus come from InitGraphSetup, whereas formats 0 to 2
            // leave them as the caller's current graph type had them.
            InitGraphSetup(out[g]);
            CopyStoredSetup(p + g * kStoredSetupSize, l, kMaxTraces, out[g]);
        }
    }
    // Up to format 3 a variable may stand only in the old field. With XVar 0 and OldXVar 12 the
    // trace gets 12; an XVar that is not 0 stays.
    if (format <= 3)
        for (auto& setup : out)
            for (auto& t : setup.Traces) {
                if (t.Params.XVar == 0 && t.Params.OldXVar != 0) t.Params.XVar = t.Params.OldXVar;
                if (t.Params.YVar == 0 && t.Params.OldYVar != 0) t.Params.YVar = t.Params.OldYVar;
            }
    for (auto& setup : out)
        NormalizeGraphSetup(setup);
    return true;
}

void FillDefaults(TGraphWindowSetups& setups) {
    for (auto& s : setups)
        GraphSetupList().GetCurrent(s);
}

} // namespace

std::string GraphStyleFileName(const std::string& dataFileName) {
    const auto slash = dataFileName.find_last_of("/\\");
    const auto dot = dataFileName.rfind('.');
    // A dot inside a folder name is no extension: "a.b/data" becomes "a.b/data.kgr", while
    // "run.txt" becomes "run.kgr".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string ext = hasExt ? dataFileName.substr(dot) : std::string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string base = hasExt ? dataFileName.substr(0, dot) : dataFileName;
    if (ext == ".kxp") return base + ".kgp";
    if (ext == ".kxt") return base + ".kgt";
    return base + ".kgr";
}

std::vector<uint8_t> BuildGraphStyleImage(const TGraphWindowSetups& setups) {
    // The zero fill matters, as the gaps between the parts are never written afterwards.
    std::vector<uint8_t> file(kStyleFileSize, 0);
    const auto header = datafiles::BuildFileHeader();
    std::memcpy(file.data(), header.data(), header.size());
    const auto module = datafiles::EncodeModuleHeader(datafiles::kGraphShort, datafiles::kGraphLong,
                                                      static_cast<int32_t>(kStylePayloadSize + 5), 0,
                                                      datafiles::ModuleDateText());
    std::memcpy(file.data() + 52, module.data(), module.size());
    file[109] = kCurrentFormat;
    datafiles::PutI32(file.data() + 110, static_cast<int32_t>(kStylePayloadSize));
    for (size_t g = 0; g < 4; ++g) {
        // A copy, so that normalising leaves the caller's setups unchanged.
        TGraphSetup s = setups[g];
        NormalizeGraphSetup(s);
        uint8_t* at = file.data() + 114 + g * kStoredSetupSize;
        Put(at + sStyle, EncodeGraphStyle(s.Style));
        Put(at + sLook, EncodeChartLook(s.Look));
        Put(at + sUnits, EncodeGraphUnits(s.Units));
        Put(at + sX, EncodeAxisStyle(s.XAxis));
        Put(at + sY1, EncodeAxisStyle(s.Y1Axis));
        Put(at + sY2, EncodeAxisStyle(s.Y2Axis));
        datafiles::PutI32(at + sCount, CountInRange(s.TraceCount, 0) ? s.TraceCount : kMaxTraces);
        for (size_t i = 0; i < kMaxTraces; ++i) {
            Put(at + sLine + sTraceStride * i, EncodeTraceLineStyle(s.Traces[i].Line));
            Put(at + sParams + sTraceStride * i, EncodeTraceParams(s.Traces[i].Params));
        }
    }
    return file;
}

bool WriteGraphStyleFile4(const std::string& fileName, const TGraphWindowSetups& setups,
                          std::string* reason) {
    // Set beforehand because an exception while the image is built leaves the lambda before
    // ReplaceFileAtomically can give its own reason. The text may remain after a success, so it
    // means something only when the result is false.
    if (reason) *reason = "the style could not be composed";
    return foundation::Guarded("", "WriteGraphStyleFile4", {}, false, [&] {
        const std::vector<uint8_t> image = BuildGraphStyleImage(setups);
        if (!platform::ReplaceFileAtomically(fileName, std::string(image.begin(), image.end()), reason))
            return false;
        // A style file is the program's own companion: marked hidden (where the file system allows
        // it), so that the clean-up may remove it once its data file is gone.
        platform::SetFileHidden(fileName, true);
        return true;
    });
}

bool WriteGraphStyleFile(const std::string& fileName, const TGraphSetup& setup, std::string* reason) {
    TGraphWindowSetups setups;
    InitGraphWindowSetups(setups);
    // The other three setups are written as InitGraphWindowSetups leaves them, not as the current
    // graph type.
    setups[0] = setup;
    return WriteGraphStyleFile4(fileName, setups, reason);
}

bool ParseGraphStyleImage(const uint8_t* bytes, size_t size, TGraphWindowSetups& setups) {
    FillDefaults(setups);
    // The copy must start from the defaults, since formats 0 to 2 fill only its first setup and
    // short parts keep what is there. `setups` changes only once the whole image is accepted.
    TGraphWindowSetups work = setups;
    if (!bytes || !ParseInto(bytes, size, work)) return false;
    setups = work;
    return true;
}

bool ReadGraphStyleFile4(const std::string& fileName, TGraphWindowSetups& setups, bool chosenByUser,
                         std::string* refusal) {
    FillDefaults(setups);
    if (refusal) refusal->clear();
    // One open of the name: its size is that of what is read.
    errno = 0;
    const auto contents = platform::ReadWholeFileUpTo(
        fileName, kMaxStyleFileBytes, chosenByUser ? platform::EName::Chosen : platform::EName::Own);
    // errno was cleared before the read so that an older error is not taken for this one, and it
    // must be looked at before another call can change it. A missing file or folder leaves
    // `refusal` empty.
    if (!contents && refusal && errno != ENOENT && errno != ENOTDIR) *refusal = platform::FailureReason();
    if (!contents || contents->empty()) return false;
    return ParseGraphStyleImage(reinterpret_cast<const uint8_t*>(contents->data()), contents->size(), setups);
}

bool ReadGraphStyleFile(const std::string& fileName, TGraphSetup& setup, bool chosenByUser,
                        std::string* refusal) {
    TGraphWindowSetups setups;
    const bool ok = ReadGraphStyleFile4(fileName, setups, chosenByUser, refusal);
    // Also done on failure, when the first setup holds the current graph type's defaults.
    setup = setups[0];
    return ok;
}

std::string ReadFileGraphVariables(const std::string& dataFileName, int index,
                                   const std::function<bool(uint16_t, int, int)>& callback) {
    if (index < 1 || index > kMaxTraces || !callback) return {};
    TGraphSetup setup;
    std::string refusal;
    // Without this return the callback would be given variables from the defaults instead of the
    // file.
    if (!ReadGraphStyleFile(GraphStyleFileName(dataFileName), setup, false, &refusal)) return refusal;
    bool xTaken = false;
    // Goes through all stored traces, not just the first TraceCount.
    for (const auto& t : setup.Traces) {
        // A refused X lets the next trace offer its own. With X variables 3, 5 and 7 and a
        // callback that accepts 5, the 7 is not offered. The answer for Y is ignored, so each Y
        // that is not 0 is passed on.
        if (!xTaken && t.Params.XVar != 0) xTaken = callback(t.Params.XVar, index, 0);
        if (t.Params.YVar != 0) callback(t.Params.YVar, index, t.Params.Y2Axis ? 2 : 1);
    }
    return {};
}

} // namespace lu::graphs
