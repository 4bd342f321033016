/*
 * Finds how a data file divides into loops, cycles, pads and shots, and checks a typed selection
 * against that. A loop table comes from the loop module, from a text file beside the data file or
 * from lines inside a text data file, and GetFileLoopCount picks the source by extension. The
 * other ranges are worked out from the counter values at the first and last point.
 * CheckLoopCycleSelection turns either result into an upper limit for ParseRangeList. The table
 * readers clear the table on entry and leave it empty on failure, so its content counts only after
 * true.
 */
#include "datafiles/LoopIndexes.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <cmath>

#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/VarAvailability.h"
#include "platform/Files.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "platform/Win1252.h"

namespace lu::datafiles {

namespace {

// With this many entries a loop module is 4 x 500000000 + 260 = 2000000260 bytes long, which still
// fits the int32 length in the module header.
constexpr int64_t kMaxLoopEntries = 500000000;

// A strict decimal integer: optional sign, digits, nothing else.
bool StrictInteger(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars accepts a minus sign but no plus, so the plus is stepped over here.
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, value);
    // Comparing p with the end refuses "12a", where parsing stops early; a number too large for
    // int64 is reported in ec. Blanks are refused as well, so callers trim where they want to
    // allow them.
    return ec == std::errc() && p == e;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    // isspace is undefined for negative values, which a plain char above 127 can be, hence the
    // cast.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::string UpperExt(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // A dot inside a folder name is no extension: "run.1/data" gives an empty text. Otherwise the
    // result includes the dot, as in ".KXR".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = name.substr(dot);
    for (char& c : e)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return e;
}

// Looks at the first and last point only, so the result is right for a counter that does not fall
// or restart in between.
int32_t CounterRange(TFileVarRec& header, TDataFileRec& rec, int id, double bias, bool cycles, int32_t& first,
                     int32_t& last) {
    first = last = 0;
    int position = 0;
    if (!FindVarInHeader(id, header, position) || header.NbPoints < 1) return 0;
    double a = 0, b = 0;
    if (!GetPointValue(0, position, header, rec, a) ||
        !GetPointValue(header.NbPoints - 1, position, header, rec, b))
        return 0;
    // Written as a negated condition so that a NaN, for which every comparison is false, is
    // refused too.
    if (!(a >= 0 && b >= 0 && a <= b && b <= 4294967295.0)) return 0;
    // A bias of 0.25 moves the rounding limit down to about a quarter: 3.1 becomes 3.35 and gives
    // 3, while 3.3 becomes 3.55 and gives 4.
    const double fa = std::nearbyint(a + bias), fb = std::nearbyint(b + bias);
    // Values up to the uint32 maximum pass the check above, but the outputs are int32. Since fa is
    // not above fb, testing fb covers both.
    if (fb > 2147483647.0) return 0;
    first = static_cast<int32_t>(fa);
    last = static_cast<int32_t>(fb);
    if (first != last) return last - first + 1;
    // first and last stay set here, so a file with cycle 7 alone returns 0 with both of them at 7.
    if (cycles) return 0;
    return first == 0 ? 0 : 1;
}

} // namespace

bool AppendLoopModule(const std::string& fileName, const TLoopTable& table, bool showErrors) {
    const auto count = static_cast<int32_t>(table.size());
    // Four bytes of count, the entries, then 256 zeros: a table of 3 entries takes 272 bytes.
    // ReadLoopModule refuses a module whose length does not follow this formula.
    std::vector<uint8_t> bytes(static_cast<size_t>(4 * count + 260), 0);
    PutI32(bytes.data(), count);
    for (int32_t k = 0; k < count; ++k)
        PutU32(bytes.data() + 4 + 4 * k, table[static_cast<size_t>(k)]);
    const auto header =
        EncodeModuleHeader(kLoopShort, kLoopLong, static_cast<int32_t>(bytes.size()), 0, ModuleDateText());
    bool ok = false;
    std::string why;
    {
        // The inner block releases the lock before the warning is shown, so an open message box
        // does not hold up other writers.
        TWriterLock lock(fileName);
        why = lock.WhyNotHeld();
        // errno is cleared so that an earlier failure is not reported as the reason for this one.
        errno = 0;
        int h = lock.Held() ? OpenFileShared(lock.Name(), fmReadWrite) : -1;
        if (h >= 0 && FileSeek(h, 0, 2) >= 0)
            ok = FileWrite(h, header.data(), header.size()) && FileWrite(h, bytes.data(), bytes.size());
        // The reason is fetched before the file is closed, because closing may change it. Without
        // the lock, the reason given by the lock stays.
        if (!ok && lock.Held()) why = platform::FailureReason();
        CloseFileSafe(h);
    }
    if (!ok && showErrors)
        DataWarning("Can not append loops information to " + platform::ReadableName(fileName) +
                    " file : " + why + " !");
    return ok;
}

bool ReadLoopModule(const std::string& fileName, TLoopTable& table) {
    table.clear();
    int handle = -1;
    int64_t pos = 0;
    TModuleHeader header;
    bool ok = false;
    if (FindModule(fileName, kLoopShort, {.Rewind = true}, pos, header, handle) && header.Version == 0) {
        uint8_t countBytes[4];
        if (ReadExact(handle, countBytes, 4)) {
            // The count is widened to 64 bits so that 4 * count cannot overflow on a damaged
            // value.
            const int64_t count = GetI32(countBytes);
            // Only a module whose length matches its count is taken, before anything is allocated.
            if (count >= 1 && count <= kMaxLoopEntries && 4 * count + 260 == header.Length) {
                std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
                if (ReadExact(handle, bytes.data(), bytes.size())) {
                    table.resize(static_cast<size_t>(count));
                    for (int64_t i = 0; i < count; ++i)
                        table[static_cast<size_t>(i)] = GetU32(&bytes[static_cast<size_t>(4 * i)]);
                    ok = true;
                }
            }
        }
    }
    CloseFileSafe(handle);
    if (!ok) table.clear();
    return ok;
}

std::string LoopIndexTextName(const std::string& fileName) {
    std::string name = fileName;
    foundation::AddFileNameSuffix(name, "_LOOP", false, 4096);
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // The extension is replaced, so "run.kxr" leads to "run_LOOP.txt"; a name without one just
    // gets ".txt" added.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".txt";
    return name.substr(0, dot) + ".txt";
}

bool ReadLoopIndexText(const std::string& name, TLoopTable& table) {
    table.clear();
    if (!DataFileExists(name)) return false;
    int handle = OpenFileShared(name, fmRead);
    if (handle < 0) return false;
    TTextReader reader;
    InitTextReader(reader);
    bool ok = ReadTextLine(handle, reader) == kLoopIndexFirstLine && !reader.Error;
    // A file that ends with its first line holds no entries and is refused.
    if (ok && reader.EndOfFile) ok = false;
    table.reserve(100);
    while (ok && !reader.EndOfFile && static_cast<int64_t>(table.size()) < kMaxLoopEntries) {
        const std::string line = ReadTextLine(handle, reader);
        if (reader.Error) {
            ok = false;
        } else if (reader.EndOfFile && line.empty()) {
            break; // the last line ended with its CR LF
        } else {
            int64_t v = 0;
            // Lines are not trimmed, so a blank or an empty line in the middle refuses the whole
            // file. The upper limit is the largest value a uint32 entry can hold.
            if (!StrictInteger(line, v) || v < 0 || v > 0xFFFFFFFFll)
                ok = false;
            else
                table.push_back(static_cast<uint32_t>(v));
        }
    }
    CloseFileSafe(handle);
    if (!ok) table.clear();
    table.shrink_to_fit();
    return ok && !table.empty();
}

// Reads the file twice: first to count its lines, then to find the announced number of loops and
// the loop lines that follow it. The first pass exists only to give that number an upper bound.
bool ReadTextFileLoops(const std::string& textDataFile, TLoopTable& table) {
    table.clear();
    if (!DataFileExists(textDataFile)) return false;
    int handle = OpenFileShared(textDataFile, fmRead);
    if (handle < 0) return false;
    TTextReader reader;
    InitTextReader(reader);
    int64_t lines = 0;
    while (!reader.EndOfFile && !reader.Error) {
        ReadTextLine(handle, reader);
        ++lines;
    }
    CloseFileSafe(handle);
    if (reader.Error || lines == 0) return false;

    handle = OpenFileShared(textDataFile, fmRead);
    if (handle < 0) return false;
    InitTextReader(reader);
    static const std::string kNumber = "Number of loops : ";
    // Stays -1 when no line announces a number and becomes -2 when the number cannot be read; both
    // fail the test below.
    int64_t announced = -1;
    while (!reader.EndOfFile && !reader.Error) {
        const std::string line = ReadTextLine(handle, reader);
        if (line.rfind(kNumber, 0) == 0) {
            if (!StrictInteger(Trim(line.substr(kNumber.size())), announced)) announced = -2;
            break;
        }
    }
    bool ok = announced >= 0 && !reader.Error;
    // A count larger than the file could hold is refused before anything is allocated.
    if (ok && announced > lines) ok = false;
    int64_t loopsRead = 0;
    if (ok && announced > 0) {
        // The announced number only sets the starting size. The loop lines decide in the end: 5
        // announced but 3 found leaves 4 entries, and additional lines make the table grow.
        table.assign(static_cast<size_t>(announced + 1), 0);
        static const std::string kLoop = "Loop ", kFrom = " from point number ", kTo = " to ";
        while (ok && !reader.EndOfFile) {
            const std::string line = ReadTextLine(handle, reader);
            if (reader.Error) {
                ok = false;
                break;
            }
            // An empty line ends the list of loops.
            if (line.empty()) break;
            // The search for " to " starts at the "from" part, so the end point is taken from the
            // text behind it.
            const size_t from = line.find(kFrom), to = line.find(kTo, from == std::string::npos ? 0 : from);
            int64_t k = 0, a = 0, b = 0;
            // The loop number must be readable but does not place the entry; the order of the
            // lines does. An end point of -1 is allowed and gives the entry 0, and the upper limit
            // keeps b + 1 within uint32.
            if (line.rfind(kLoop, 0) != 0 || from == std::string::npos || to == std::string::npos ||
                !StrictInteger(Trim(line.substr(kLoop.size(), from - kLoop.size())), k) ||
                !StrictInteger(Trim(line.substr(from + kFrom.size(), to - from - kFrom.size())), a) ||
                !StrictInteger(Trim(line.substr(to + kTo.size())), b) || a < 0 || b < -1 ||
                b >= 0xFFFFFFFFll || loopsRead >= kMaxLoopEntries) {
                ok = false;
                break;
            }
            if (static_cast<size_t>(loopsRead + 2) > table.size())
                table.resize(static_cast<size_t>(loopsRead + 2), 0);
            // A line stores its start and one past its end, and the next line replaces that end
            // with its own start. "0 to 99" followed by "100 to 249" gives 0, 100, 250.
            table[static_cast<size_t>(loopsRead)] = static_cast<uint32_t>(a);
            table[static_cast<size_t>(loopsRead + 1)] = static_cast<uint32_t>(b + 1);
            ++loopsRead;
        }
        if (ok) table.resize(static_cast<size_t>(loopsRead + 1));
    }
    CloseFileSafe(handle);
    if (!ok || loopsRead == 0) table.clear();
    return ok && !table.empty();
}

bool GetFileLoops(const std::string& fileName, TLoopTable& table) {
    // The loop module takes precedence; the text file is tried only when the module is missing or
    // refused.
    if (ReadLoopModule(fileName, table)) return true;
    return ReadLoopIndexText(LoopIndexTextName(fileName), table);
}

int32_t GetFileLoopCount(const std::string& fileName) {
    const std::string ext = UpperExt(fileName);
    TLoopTable table;
    bool ok = false;
    if (ext == ".KXR" || ext == ".KXP" || ext == ".~KXP" || ext == ".TMP")
        ok = GetFileLoops(fileName, table);
    else if (ext == ".KXT")
        ok = ReadTextFileLoops(fileName, table);
    // The last entry marks the end of the last loop, so 3 entries mean 2 loops.
    return ok && !table.empty() ? static_cast<int32_t>(table.size()) - 1 : 0;
}

int32_t GetCycleRange(TFileVarRec& header, TDataFileRec& rec, int32_t& first, int32_t& last) {
    return CounterRange(header, rec, 24, 0.25, true, first, last);
}

int32_t GetFileCycleRange(const std::string& fileName, int32_t& first, int32_t& last) {
    first = last = 0;
    TFileVarRec header;
    TDataFileRec rec;
    if (!OpenFileDataCache(fileName, header, rec)) return 0;
    return GetCycleRange(header, rec, first, last);
}

int32_t GetPadRange(TFileVarRec& header, TDataFileRec& rec, int32_t& first, int32_t& last) {
    return CounterRange(header, rec, 209, 0, false, first, last);
}

int32_t GetShotRange(TFileVarRec& header, TDataFileRec& rec, int32_t& first, int32_t& last) {
    return CounterRange(header, rec, 208, 0, false, first, last);
}

// With limit 8, "0-3;5" gives the ranges 0-3 and 5-5 and a count of 2. Parts are stored in the
// order typed, without sorting or merging overlaps.
bool ParseRangeList(TLoopCycleSelection& sel, const std::string& text, bool& tooLong, int32_t limit) {
    auto reset = [&] {
        sel.Count = 0;
        for (auto& r : sel.Ranges)
            r = {0, limit - 1};
    };
    reset();
    tooLong = false;
    if (text.empty()) return true;
    // The text must begin with a digit, so a leading blank is refused here although blanks around
    // later parts are trimmed. An empty text has already been accepted above, whatever the limit.
    if (limit <= 0 || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    std::string rest = text;
    int32_t count = 0;
    bool ok = true;
    while (ok && !rest.empty()) {
        const size_t semi = rest.find(';');
        std::string part = Trim(semi == std::string::npos ? rest : rest.substr(0, semi));
        rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
        if (part.empty()) {
            ok = false;
            break;
        }
        // Tested before a part is stored, so the 31st part sets tooLong instead of running past
        // the array.
        if (count >= TLoopCycleSelection::kMaxRanges) {
            tooLong = true;
            ok = false;
            break;
        }
        int64_t a = 0, b = 0;
        // The search starts at the second character so that a leading minus is not taken for the
        // range dash; "-3" then fails as a negative number.
        const size_t dash = part.find('-', 1);
        if (dash != std::string::npos) {
            ok = StrictInteger(Trim(part.substr(0, dash)), a) &&
                 StrictInteger(Trim(part.substr(dash + 1)), b) && a >= 0 && a <= b && b < limit;
        } else {
            ok = StrictInteger(part, a) && a >= 0 && a < limit;
            b = a;
        }
        if (ok) sel.Ranges[static_cast<size_t>(count++)] = {static_cast<int32_t>(a), static_cast<int32_t>(b)};
        if (ok && semi != std::string::npos && rest.empty())
            ok = false; // a trailing ";" leaves an empty part
    }
    // Ranges stored before the faulty part are dropped as well, so a refused text leaves no
    // partial selection.
    if (!ok) {
        reset();
        return false;
    }
    sel.Count = count;
    return true;
}

// False means that the user cancelled. In the other cases the caller goes on, either with the
// parsed ranges or with everything.
bool CheckLoopCycleSelection(const std::string& fileName, const std::string& displayName,
                             TLoopCycleSelection& sel, bool exporting, bool& checked,
                             const std::string& text) {
    if (fileName.empty()) return true;
    std::string word;
    int32_t limit = 0;
    if (sel.Kind == TLoopCycleSelection::Loops) {
        const int32_t loops = GetFileLoopCount(fileName);
        // A single loop is the whole file, so there is nothing to choose from. Loop numbers start
        // at 0, which makes the loop count itself the limit.
        if (loops > 1) {
            word = "loops";
            limit = loops;
        }
    } else if (sel.Kind == TLoopCycleSelection::Cycles) {
        int32_t first = 0, last = 0;
        if (GetFileCycleRange(fileName, first, last) >= 2) {
            word = "cycles";
            // The limit is one past the last cycle number, not the number of cycles: for cycles 2
            // to 5 it is 6, so 5 can be chosen.
            limit = last + 1;
        }
    }
    // Without at least two loops or cycles the selection falls back to everything, and the text is
    // not even parsed.
    if (word.empty()) {
        sel.Kind = TLoopCycleSelection::All;
        sel.Count = 0;
        return true;
    }
    bool tooLong = false;
    if (ParseRangeList(sel, text, tooLong, limit)) return true;
    const std::string verb = exporting ? "export" : "display";
    const std::string shown = displayName.empty() ? fileName : displayName;
    const std::string message =
        (tooLong ? "The selection of the " + word + " to " + verb + " is too long for the file"
                 : "Error in the selection of the " + word + " to " + verb + " for the file") +
        "\r\n" + shown + "\r\n" + "All the " + word + " will be " + verb + "ed !";
    // On Cancel the kind and `checked` stay as they were, but ParseRangeList has already reset the
    // ranges and the count.
    if (foundation::MyMessageBox(message, foundation::kProductCaption,
                                 platform::MB_OKCANCEL | platform::MB_ICONWARNING) == platform::IDCANCEL)
        return false;
    checked = false;
    sel.Kind = TLoopCycleSelection::All;
    sel.Count = 0;
    return true;
}

} // namespace lu::datafiles
