#include "textio/ForeignImport.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stop_token>
#include <vector>

#include "datafiles/DataFileWriter.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/ProcessedFiles.h"
#include "fileio/XLQfileIO.h"
#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "platform/FileIdentity.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "textio/ForeignFormats.h"

namespace lu::textio {

using namespace datafiles;

TTextImportHooks& TextImportHooks() {
    static TTextImportHooks hooks;
    return hooks;
}

namespace {

constexpr const char* kClass = "ImportText";
constexpr int32_t kWriteCacheBytes = 65520;
constexpr size_t kReadBlock = 65536;
constexpr size_t kReportedLineLength = 255;

// The title line of a fuel-cell log (after its TABs became blanks) begins with this.
constexpr std::string_view kFuelCellHeader = "Time (s) Tcell (\xB0"
                                             "C) TbH2 (\xB0"
                                             "C) TbO2 (\xB0"
                                             "C) PH2 (bar) PO2 (bar) FH2 (ml/mn) FO2 (ml/mn) TmH2 (\xB0"
                                             "C) TmO2 (\xB0"
                                             "C) Icell (A) icell (A/cm2) Ecell (V)";

struct TProcessTag {
    int32_t Id;
    const char* Tag;
};
constexpr TProcessTag kProcessTags[] = {
    {100, "_OCV"},
    {101, "_CA"},
    {102, "_CP"},
    {103, "_CV"},
    {104, "_EISP"},
    {105, "_POT_PULSE"},
    {106, "_GAL_PULSE"},
    {107, "_EISG"},
    {108, "_ZSTACK_MASTER"},
    {109, "_ZSTACK_SLAVE"},
    {110, "_CPOWER"},
    {111, "_CLOAD"},
    {112, "_PAC"},
    {113, "_SEISP"},
    {114, "_SEISG"},
    {115, "_STACKVSCAN"},
    {116, "_EISGSSLAVE-OCV"},
    {117, "_STACKISCAN"},
    {118, "_EISGSSLAVE-EIS"},
    {119, "_EISGSMASTER-CP"},
    {120, "_EISGSMASTER-EIS"},
    {121, "_CPO"},
    {122, "_CGA"},
    {123, "_COKINE"},
    {124, "_VSCAN"},
    {125, "_ISCAN"},
    {150, "_loop"},
    {1000, "_QCP"},
    {1001, "_QCA"},
};

char LowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithText(std::string_view line, std::string_view start) {
    if (line.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (LowerChar(line[i]) != LowerChar(start[i])) return false;
    return true;
}

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\x01") == std::string_view::npos;
}

bool SameLine(std::string_view line, std::string_view text) {
    return line.size() == text.size() && StartsWithText(line, text);
}

std::string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// The bytes that end a line, or (NUL) are read as 0x01.
constexpr std::array<bool, 256> kLineStop = [] {
    std::array<bool, 256> stop{};
    stop['\r'] = stop['\n'] = stop[0] = true;
    return stop;
}();

// Lines of the text through a block buffer. A line ends at CR (an LF right after it goes with it)
// or at a lone LF, as texts written on this system end their lines; NUL bytes read as 0x01.
class TImportLineReader {
public:
    explicit TImportLineReader(int handle) : Handle(handle), Buffer(kReadBlock) {}
    // False at the end of the text (or on a read error) with no line left.
    bool Next(std::string& line) {
        line.clear();
        LineEnded = false;
        bool any = false;
        for (;;) {
            if (Pos == Length) {
                if (Ended) return any;
                const int64_t got = FileRead(Handle, Buffer.data(), Buffer.size());
                if (got <= 0) {
                    Ended = true;
                    Error = got < 0;
                    return any;
                }
                Length = static_cast<size_t>(got);
                Pos = 0;
                if (SkipLf) {
                    SkipLf = false;
                    if (Buffer[0] == '\n') Pos = 1;
                    continue;
                }
            }
            any = true;
            const size_t start = Pos;
            while (Pos < Length && !kLineStop[static_cast<uint8_t>(Buffer[Pos])])
                ++Pos;
            line.append(Buffer.data() + start, Pos - start);
            if (Pos == Length) continue;
            const char c = Buffer[Pos++];
            if (c == '\0') {
                line.push_back('\x01');
                continue;
            }
            LineEnded = true;
            if (c == '\r') {
                if (Pos < Length) {
                    if (Buffer[Pos] == '\n') ++Pos;
                } else {
                    SkipLf = true;
                }
            }
            return true;
        }
    }
    bool Error = false;
    bool LineEnded = false; // the last line ended with a line end (not with the text)

private:
    int Handle;
    std::vector<char> Buffer;
    size_t Length = 0, Pos = 0;
    bool Ended = false, SkipLf = false;
};

struct TRunFailure {
    std::string First, Second;
};
struct TRunStopped {};

class TImportRun {
public:
    TImportRun(const std::string& input, const std::string& output, int code, bool inverted,
               std::stop_token stop)
        : Input(input), GivenOutput(output), Inverted(inverted), Voltamaster(code == kFmtVoltamaster),
          Stop(std::move(stop)) {}
    ~TImportRun() { CloseAll(); }

    bool Run();

private:
    bool NextLine() {
        if (Pending) {
            Pending = false;
            return true;
        }
        if (Stop.stop_requested()) throw TRunStopped{};
        if (!Reader->Next(Line)) return false;
        ++LineNumber;
        if (EndLine > 0 && !IsBlankLine(Line)) ++LinesFromEnd;
        if (const auto& hook = TextImportHooks().OnImportLine)
            hook(Progress, FileSize,
                 std::string_view(Line).substr(0, std::min(Line.size(), kReportedLineLength)));
        return true;
    }
    [[noreturn]] void Fail(std::string first, std::string second = std::string()) {
        throw TRunFailure{std::move(first), std::move(second)};
    }
    bool FindTitleLine();
    bool FindFirstPoint();
    // The points stop at a line that is no point and no block follows: the outputs stand, and the user
    // learns where the import ended and that the lines from there on were not imported.
    void TellEarlyEnd();
    // The points of a block ended at a line that is no point, and rows of numbers stood between it and the
    // next block (at line `resume`), or before the first point of a block: the user learns which lines
    // were not imported and where the import goes on, in the list at once and in the box at the run's end.
    void TellLeftOut(int first, const std::string& text, const std::string& why, int lines, int resume,
                     bool afterPoints);
    // A note for the list now and for the box at the end of a run that ends well.
    void Note(const std::string& first, const std::string& second);
    std::string OutputName() const;
    // False when the user keeps the existing file.
    bool OpenOutput(const std::string& name);
    void WriteCache(const std::string& name, int32_t points);
    void ReadPoints(const std::string& name);
    void FinishOutputs();
    void CloseAll() {
        CloseFileSafe(Output);
        CloseFileSafe(Text);
    }
    // The file the output being written replaces is kept out of the way under a hidden name in its folder
    // until the output is written whole: an import that fails or is stopped on the way puts it back.
    void SetReplacedAside(const std::string& name);
    void PutReplacedBack();
    void DropReplaced();
    bool IsOwnOutput(const std::string& name) const {
        return std::find(Outputs.begin(), Outputs.end(), name) != Outputs.end();
    }
    // True when the file this run wrote for `name` still stands at that name.
    bool OutputAtItsName(const std::string& name) const {
        const auto it = Files.find(name);
        return it != Files.end() && it->second.File &&
               platform::DescriptorIsAt(it->second.File->Descriptor(), name);
    }
    // The output being written goes (a failed or stopped run), unless another file took its name.
    void DropCurrent();
    // The loop index texts of the outputs completed, beside them, as a run that ended on the way leaves them.
    void KeepLoopTextsOfCompleted();

    const std::string Input, GivenOutput;
    const bool Inverted;
    bool Voltamaster;
    const std::stop_token Stop;
    const TTitleIndex Titles;
    bool FuelCellLog = false, NextFromLog = false;
    bool IsLogFile = false;
    int64_t FileSize = 0, Progress = 0;
    int Text = -1, Output = -1;
    std::unique_ptr<TImportLineReader> Reader;
    std::string Line;
    bool Pending = false;
    int LineNumber = 0;
    TProtocolNumbers Protocol;
    TImportLayout Layout;
    TFileVarRec Header;
    TDataFileRec Rec;
    std::vector<std::string> Outputs; // created by this run, each once
    // Each output: made as a new file in its folder and put in place once its block is written whole, then
    // reached only through its own descriptor (the blocks of further loops, its loop module), never again
    // through its name, which another account that may write the folder can swap meanwhile. Its loop
    // index is kept here during the run, not in a file beside it that such an account could change.
    struct TOutputFile {
        std::unique_ptr<platform::TNewFileBeside> File;
        TLoopTable Loops;
        bool LoopsBegun = false;
    };
    std::map<std::string, TOutputFile> Files;
    std::string Current;           // the output being written
    platform::TFileAside Replaced; // the file Current replaces, under its hidden name meanwhile
    int32_t PointIndex = 0;
    int FileCounter = 0;
    // The line that ended the last block (0: the text's end did).
    int EndLine = 0;
    std::string EndText;
    std::string EndWhy;             // what of it lies beyond what the file stores, when that made it no point
    int LinesFromEnd = 0;           // lines of text (not blank) from that line on
    bool RowsFromEnd = false;       // a line from it on, passed over, begins with a number
    int ResumeLine = 0;             // the title line or first point that begins the next block
    std::vector<std::string> Notes; // lines not imported, for the box at the end
};

bool TImportRun::FindTitleLine() {
    // The search goes on to the end of the text: it takes time in proportion to the text (each line is
    // read once and the titles are indexed once per run), shows its progress and stops on the user's word.
    // The separator of the block that ended tells its rows from other lines.
    const char sep = foundation::UserSettings().ColumnSeparator;
    while (NextLine()) {
        if (LineNumber == 1) {
            if (Line == "Ondrix ASCII FILE" || Line == "XLQ ASCII FILE")
                Fail("The input file is has been created with Ondrix and can be opened directly with Ondrix.",
                     "Operation aborted !");
            if (Line.size() >= 2 && static_cast<uint8_t>(Line[0]) == 0xFE &&
                static_cast<uint8_t>(Line[1]) == 0xAB)
                Voltamaster = true;
        }
        if (ReadProtocolLine(Line, Protocol)) continue;
        if (ParseTitleLine(Line, LineNumber, Voltamaster, Layout, Titles)) {
            if (IsLogFile) {
                std::string shown = Line;
                std::replace(shown.begin(), shown.end(), '\t', ' ');
                if (shown.compare(0, kFuelCellHeader.size(), kFuelCellHeader) == 0) FuelCellLog = true;
            }
            ResumeLine = LineNumber;
            return true;
        }
        if (EndLine > 0 && BeginsWithNumber(Line, sep)) RowsFromEnd = true;
    }
    return false;
}

bool TImportRun::FindFirstPoint() {
    const char sep = foundation::UserSettings().ColumnSeparator;
    // Rows of numbers before the text's first point: the first, why it is none, and the lines from it.
    int skippedFrom = 0, skippedLines = 0;
    std::string skippedText, skippedWhy, why;
    while (NextLine()) {
        if (ReadProtocolLine(Line, Protocol)) {
            if (skippedFrom > 0) ++skippedLines;
            continue;
        }
        if (ReadPointLine(Line, sep, Layout, nullptr, false, 0, &why)) {
            Pending = true;
            ResumeLine = LineNumber;
            if (skippedFrom > 0)
                TellLeftOut(skippedFrom, skippedText, skippedWhy, skippedLines, LineNumber, false);
            return true;
        }
        const bool row = BeginsWithNumber(Line, sep);
        if (row && EndLine > 0) RowsFromEnd = true;
        if (row && EndLine == 0 && skippedFrom == 0) {
            skippedFrom = LineNumber;
            skippedText = Line;
            skippedWhy = why;
        }
        if (skippedFrom > 0 && !IsBlankLine(Line)) ++skippedLines;
    }
    return false;
}

std::string TImportRun::OutputName() const {
    if (!GivenOutput.empty()) return GivenOutput;
    std::string name = Input;
    ChangeFileExtS(name, 255, ".kxr");
    MakeProtocolFileName(name, Protocol);
    if (FuelCellLog) foundation::AddFileNameSuffix(name, "_" + TwoDigits(FileCounter), false);
    return name;
}

bool TImportRun::OpenOutput(const std::string& name) {
    // A text already named as its output (a text file called "x.kxr") is never replaced by what it gives.
    if (platform::IsSameFile(name, Input))
        Fail("Cannot write " + platform::ReadableName(name) + " !", "error : it is the text file imported");
    bool append = false;
    // Only an output of this run takes further loops; any other file is replaced or kept.
    if (Protocol.LoopNumber > 0 && IsOwnOutput(name)) {
        append = true;
    } else if (DataFileExists(name)) {
        const int answer =
            GivenOutput.empty()
                ? foundation::MyMessageBox("Replace " + platform::ReadableName(name) + " file ?",
                                           foundation::kProductCaption,
                                           platform::MB_YESNO | platform::MB_ICONQUESTION)
                : platform::IDYES;
        if (answer != platform::IDYES) return false;
        SetReplacedAside(name);
    }
    Current = name;
    if (!IsOwnOutput(name)) Outputs.push_back(name);
    ClearFileRecord(Header, Rec);
    Rec.FileName = name.substr(0, 255);
    if (!append) {
        Header = Layout.Header;
        TOutputFile& file = Files[name];
        file = TOutputFile{};
        file.File = std::make_unique<platform::TNewFileBeside>(name);
        if (!file.File->Made())
            Fail("Cannot write " + platform::ReadableName(name) + " !", "error : " + file.File->Failure());
        Rec.FileName = file.File->OwnName();
        std::string error;
        if (!CreateDataFileDefault(Rec, Output, Header, Layout.CustomNames, error)) {
            CloseFileSafe(Output);
            Fail("Cannot write " + platform::ReadableName(name) + " !", "error : " + error);
        }
        PointIndex = 0;
    } else {
        if (!OutputAtItsName(name))
            Fail("Cannot reopen " + platform::ReadableName(name) + " !",
                 "error : another file took its name");
        const std::string own = Files[name].File->OwnName();
        int handle = -1;
        int64_t dataSize = 0;
        const bool opened = OpenDataFileHeader(own, handle, Header, dataSize, Rec);
        CloseFileSafe(handle);
        if (!opened)
            Fail("Cannot reopen " + platform::ReadableName(name) + " !", "error : the file cannot be read");
        // Points of another layout would be written under the wrong variables.
        if (Header.NbVar != Layout.Header.NbVar ||
            !std::equal(Header.VarIds.begin(), Header.VarIds.begin() + Header.NbVar,
                        Layout.Header.VarIds.begin()))
            Fail("Cannot reopen " + platform::ReadableName(name) + " !",
                 "error : the columns differ from those of the file");
        errno = 0;
        Output = OpenFileShared(own, fmReadWrite);
        PointIndex = Header.NbPoints;
        const int64_t end = Rec.DataOffset + static_cast<int64_t>(PointIndex) * Rec.PointSize;
        if (Output < 0 || FileSeek(Output, end, 0) != end)
            Fail("Cannot reopen " + platform::ReadableName(name) + " !",
                 "error : the file cannot be opened for writing (" + platform::FailureReason() + ")");
    }
    if (!CompleteFileData(Rec, Header, kWriteCacheBytes, false))
        Fail("Cannot allocate memory for " + platform::ReadableName(name) + " !");
    Rec.FirstCachedPoint = PointIndex;
    Rec.LastCachedPoint = PointIndex + Rec.CacheCapacity - 1;
    return true;
}

void TImportRun::WriteCache(const std::string& name, int32_t points) {
    const size_t bytes = static_cast<size_t>(points) * static_cast<size_t>(Rec.PointSize);
    errno = 0;
    if (bytes > 0 && !FileWrite(Output, Rec.Cache.data(), bytes))
        Fail("Cannot write " + platform::ReadableName(name) + " !",
             "error : the points could not be written (" + platform::FailureReason() + ")");
}

void TImportRun::ReadPoints(const std::string& name) {
    const char sep = foundation::UserSettings().ColumnSeparator;
    EndLine = LinesFromEnd = 0;
    RowsFromEnd = false;
    EndWhy.clear();
    // Rows of numbers passed over before the block's first point: the first, why, and the lines from it.
    int skippedFrom = 0, skippedLines = 0;
    std::string skippedText, skippedWhy, why;
    while (NextLine()) {
        if (ReadPointLine(Line, sep, Layout, &Rec, true, PointIndex, &why)) {
            if (PointIndex == 0 && skippedFrom > 0)
                TellLeftOut(skippedFrom, skippedText, skippedWhy, skippedLines, LineNumber, false);
            ++PointIndex;
            if (PointIndex > Rec.LastCachedPoint) {
                WriteCache(name, Rec.CacheCapacity);
                Rec.FirstCachedPoint += Rec.CacheCapacity;
                Rec.LastCachedPoint += Rec.CacheCapacity;
            }
            continue;
        }
        const std::string_view l(Line);
        if (PointIndex == 0) {
            if (skippedFrom == 0 && BeginsWithNumber(l, sep)) {
                skippedFrom = LineNumber;
                skippedText = Line;
                skippedWhy = why;
            }
            if (skippedFrom > 0 && !IsBlankLine(l)) ++skippedLines;
            continue;
        }
        if (l.empty() || StartsWithText(l, "Segment ") || StartsWithText(l, "Step ") ||
            SameLine(l, "Negative") || SameLine(l, "Positive") || l == "*" || l == "#" ||
            StartsWithText(l, "Number of Data Points"))
            continue;
        Pending = true; // the line that ended the block begins the next one
        EndLine = LineNumber;
        EndText = Line;
        EndWhy = why;
        LinesFromEnd = 1;
        RowsFromEnd = BeginsWithNumber(l, sep);
        return;
    }
}

namespace {

// "That line and the 3 lines after it", as many as `lines` counts with the first.
std::string ThoseLines(int lines) {
    return lines <= 1   ? std::string("That line")
           : lines == 2 ? std::string("That line and the line after it")
                        : "That line and the " + std::to_string(lines - 1) + " lines after it";
}

// The quoted text of a line a message names: its tabs as blanks.
std::string ShownLine(std::string line) {
    std::replace(line.begin(), line.end(), '\t', ' ');
    return platform::ReadableExcerpt(line);
}

} // namespace

void TImportRun::TellLeftOut(int first, const std::string& text, const std::string& why, int lines,
                             int resume, bool afterPoints) {
    const std::string input = platform::ReadableName(Input);
    const std::string quoted =
        "\"" + ShownLine(text) + "\" is not a point" + (why.empty() ? "" : " : " + why);
    Note(afterPoints
             ? "The points end at line " + std::to_string(first) + " of " + input + " : " + quoted + "."
             : "Line " + std::to_string(first) + " of " + input + " : " + quoted + ".",
         ThoseLines(lines) + (lines <= 1 ? " was" : " were") + " not imported; the import goes on at line " +
             std::to_string(resume) + ".");
}

void TImportRun::Note(const std::string& first, const std::string& second) {
    Notes.push_back(first + "\r\n" + second);
    if (const auto& message = TextImportHooks().OnImportMessage) {
        message(first);
        message(second);
    }
}

void TImportRun::TellEarlyEnd() {
    const std::string first = "The points end at line " + std::to_string(EndLine) + " of " +
                              platform::ReadableName(Input) + " : \"" + ShownLine(EndText) +
                              "\" is not a point" + (EndWhy.empty() ? "" : " : " + EndWhy) + ".";
    Note(first, ThoseLines(LinesFromEnd) + (LinesFromEnd <= 1 ? " was" : " were") + " not imported.");
}

void TImportRun::SetReplacedAside(const std::string& name) {
    DropReplaced();
    if (const std::string recorded = platform::RecordedFileRefusal(name); !recorded.empty())
        Fail("Cannot write " + platform::ReadableName(name) + " !", "error : " + recorded);
    std::string why;
    if (!platform::MoveFileAside(name, Replaced, why))
        Fail("Cannot write " + platform::ReadableName(name) + " !", "error : " + why);
}

void TImportRun::PutReplacedBack() {
    if (Replaced.Aside.empty()) return;
    const platform::TFileAside replaced = Replaced;
    std::string why;
    if (!platform::PutFileAsideBack(Replaced, why))
        foundation::MsgBoxW("The file " + platform::ReadableName(replaced.Name) + " cannot be put back (" +
                                why + "): it is kept as " + platform::ReadableName(replaced.Aside) + ".",
                            foundation::kProductCaption);
}

void TImportRun::DropReplaced() {
    platform::RemoveFileAside(Replaced);
}

void TImportRun::FinishOutputs() {
    Current.clear(); // every output is whole: none goes when its loops cannot be written
    for (const std::string& name : Outputs) {
        const auto it = Files.find(name);
        if (it == Files.end() || !it->second.File || it->second.Loops.size() <= 2) continue;
        errno = 0;
        if (!OutputAtItsName(name) || !AppendLoopModule(it->second.File->OwnName(), it->second.Loops, false))
            Fail("Cannot write " + platform::ReadableName(name) + " !",
                 "error : its loops could not be written (" +
                     (errno == ESTALE || errno == ENOENT ? std::string("another file took its name")
                                                         : platform::FailureReason()) +
                     ")");
    }
}

void TImportRun::DropCurrent() {
    if (Current.empty() || !IsOwnOutput(Current)) return;
    if (OutputAtItsName(Current)) platform::DeleteFile(Current);
    Files.erase(Current); // a file not put in place goes with it
}

void TImportRun::KeepLoopTextsOfCompleted() {
    for (const auto& [name, file] : Files) {
        std::string loopText;
        if (name == Current || !file.LoopsBegun || !MakeLoopFileName(name, loopText)) continue;
        std::string text = std::string(kLoopIndexFirstLine) + "\r\n";
        for (const uint32_t index : file.Loops)
            text += std::to_string(index) + "\r\n";
        platform::ReplaceFileAtomically(loopText, text);
    }
}

bool TImportRun::Run() {
    // A text that cannot be read, or holds nothing, ends the run before it begins; the import window
    // says why (the data-file opening, which runs without the window, says its own "Cannot load").
    const auto refuse = [&](const std::string& first, const std::string& second) {
        if (const auto& message = TextImportHooks().OnImportMessage) {
            foundation::MsgBoxW(first + "\r\n" + second, foundation::kProductCaption);
            message(first);
            message(second);
        }
        return false;
    };
    errno = 0;
    Text = OpenFileShared(Input, fmRead);
    const std::string cannotRead = "Cannot read " + platform::ReadableName(Input) + " !";
    if (Text < 0) return refuse(cannotRead, "error : " + platform::FailureReason());
    // Its size as the file read holds it, not as its name may show another file meanwhile.
    FileSize = FileSeek(Text, 0, 2);
    if (FileSize <= 0 || FileSeek(Text, 0, 0) != 0) {
        const std::string why = FileSize == 0 ? std::string("the file is empty") : platform::FailureReason();
        CloseFileSafe(Text);
        return FileSize == 0 ? refuse("Do not find points into " + platform::ReadableName(Input) + " !",
                                      "error : " + why)
                             : refuse(cannotRead, "error : " + why);
    }
    Reader = std::make_unique<TImportLineReader>(Text);
    // Whatever way the run ends, the files are closed before the window hears of the end.
    struct TEndReport {
        TImportRun& Run;
        ~TEndReport() {
            Run.CloseAll();
            Run.PutReplacedBack(); // of a run that ended otherwise (nothing after a whole output)
            Run.Rec.Cache.clear();
            Run.Layout.CustomNames.clear();
            if (const auto& end = TextImportHooks().OnImportEnd) end();
        }
    } endReport{*this};
    {
        const size_t dot = Input.find_last_of('.');
        const size_t slash = Input.find_last_of("/\\");
        IsLogFile = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                    SameLine(std::string_view(Input).substr(dot), ".log");
    }
    const auto& hooks = TextImportHooks();
    if (hooks.OnImportBegin) hooks.OnImportBegin(Progress);
    bool ok = false;
    try {
        const foundation::TUserSettings& settings = foundation::UserSettings();
        bool endedEarly = false;
        for (;;) {
            if (!NextFromLog) {
                if (settings.AutoDetectVariables) {
                    if (!FindTitleLine()) {
                        if (Outputs.empty())
                            Fail("Do not find variables titles into " + platform::ReadableName(Input) + " !");
                        endedEarly = LinesFromEnd > 0;
                        break;
                    }
                } else {
                    BuildColumnVars(Layout);
                    if (Layout.Header.NbVar == 0) Fail("You must define columns type !");
                    if (!FindFirstPoint()) {
                        if (Outputs.empty())
                            Fail("Do not find points into " + platform::ReadableName(Input) + " !");
                        endedEarly = LinesFromEnd > 0;
                        break;
                    }
                }
                ApplyCurrentConvention(Inverted, Layout);
            }
            NextFromLog = false;
            const std::string name = OutputName();
            // A further block that would take the place of an output of this very run (no protocol line
            // between them tells them apart) ends the import there: what was written stays.
            if (IsOwnOutput(name) && Protocol.LoopNumber <= 0 && EndLine > 0) {
                Pending = false; // counted already
                while (NextLine()) {
                }
                endedEarly = true;
                break;
            }
            // Rows of numbers between the end of the block before and this one were passed over.
            if (EndLine > 0 && RowsFromEnd)
                TellLeftOut(EndLine, EndText, EndWhy, LinesFromEnd - 1, ResumeLine, true);
            if (!OpenOutput(name)) {
                if (hooks.OnImportAborted) hooks.OnImportAborted();
                return false;
            }
            ReadPoints(name);
            WriteCache(name, PointIndex - Rec.FirstCachedPoint);
            Header.NbPoints = PointIndex;
            errno = 0;
            if (!UpdatePointCount(Output, PointIndex, Rec.DataOffset, Rec.PointSize))
                Fail("Cannot write " + platform::ReadableName(name) + " !",
                     "error : the point count could not be written (" + platform::FailureReason() + ")");
            std::string loopText;
            if (Protocol.LoopNumber >= 0 && MakeLoopFileName(name, loopText)) {
                TOutputFile& file = Files[name];
                if (Protocol.LoopNumber == 0) {
                    file.Loops = {0};
                    file.LoopsBegun = true;
                }
                if (file.LoopsBegun) file.Loops.push_back(static_cast<uint32_t>(PointIndex));
            }
            if (PointIndex == 0) Fail("Do not find points into " + platform::ReadableName(Input) + " !");
            CloseFileSafe(Output);
            {
                // Put in place (once) and still there: a save another account undid is told.
                std::string why;
                if (!Files[name].File->PutInPlace(&why))
                    Fail("Cannot write " + platform::ReadableName(name) + " !", "error : " + why);
                if (!OutputAtItsName(name))
                    Fail("Cannot write " + platform::ReadableName(name) + " !",
                         "error : another file took its name");
            }
            Current.clear();
            DropReplaced(); // written whole: it replaces the file before
            if (hooks.OnImportFileWritten)
                hooks.OnImportFileWritten(Header, name, FileCounter);
            else
                ++FileCounter;
            if (FuelCellLog && Pending && StartsWithText(Line, "Date: ")) {
                // A new log begins: "Date: ...", "Heure: ...", then its points in the same layout.
                Pending = false;
                if (NextLine()) {
                    Pending = true;
                    if (StartsWithText(Line, "Heure:")) {
                        Pending = false;
                        if (NextLine()) {
                            Pending = true;
                            NextFromLog =
                                ReadPointLine(Line, settings.ColumnSeparator, Layout, nullptr, false, 0);
                        }
                    }
                }
            }
            if (!Pending) break; // the text has ended
        }
        FinishOutputs();
        if (endedEarly) TellEarlyEnd();
        if (!Notes.empty()) {
            std::string text;
            for (const std::string& note : Notes)
                text += (text.empty() ? "" : "\r\n") + note;
            foundation::MsgBoxW(text, foundation::kProductCaption);
        }
        if (hooks.OnImportDone) hooks.OnImportDone();
        ok = true;
    } catch (const TRunStopped&) {
        // Stopped by the user: the output being written goes, as when a replacement is refused.
        CloseFileSafe(Output);
        DropCurrent();
        KeepLoopTextsOfCompleted();
        PutReplacedBack();
        if (hooks.OnImportAborted) hooks.OnImportAborted();
    } catch (const TRunFailure& failure) {
        CloseFileSafe(Output);
        DropCurrent();
        KeepLoopTextsOfCompleted();
        PutReplacedBack();
        foundation::MsgBoxW(failure.Second.empty() ? failure.First : failure.First + "\r\n" + failure.Second,
                            foundation::kProductCaption);
        if (hooks.OnImportMessage) {
            hooks.OnImportMessage(failure.First);
            if (!failure.Second.empty()) hooks.OnImportMessage(failure.Second);
        }
    }
    return ok;
}

} // namespace

bool ReadProtocolLine(const std::string& line, TProtocolNumbers& numbers) {
    static constexpr std::string_view kStarts[] = {
        "Protocol index: ", "Channel no: ", "Process ID: ", "Protocol ID: ", "Process Index: ", "Loop no: "};
    for (size_t i = 0; i < std::size(kStarts); ++i) {
        if (!StartsWithText(line, kStarts[i])) continue;
        std::string_view rest = std::string_view(line).substr(kStarts[i].size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
            rest.remove_suffix(1);
        int32_t value = -1;
        const char* first = rest.data();
        if (!rest.empty() && rest.front() == '+') ++first;
        const auto r = std::from_chars(first, rest.data() + rest.size(), value);
        if (rest.empty() || r.ec != std::errc() || r.ptr != rest.data() + rest.size()) value = -1;
        switch (i) {
        case 0:
            numbers.ProtocolIndex = value;
            break;
        case 1:
            numbers.Channel = value;
            numbers.ProtocolIndex = 0;
            break;
        case 2:
            numbers.ProcessId = value;
            break;
        case 3:
            numbers.ProcessId = value;
            ++numbers.ProtocolIndex;
            break;
        case 4:
            numbers.ProcessIndex = value;
            break;
        default:
            numbers.LoopNumber = value;
            break;
        }
        return true;
    }
    return false;
}

void MakeProtocolFileName(std::string& name, const TProtocolNumbers& n) {
    std::string suffix;
    if (n.ProtocolIndex > 0) suffix += "_" + std::to_string(n.ProtocolIndex);
    if (n.ProcessId != -1) {
        const char* tag = "_XXX";
        for (const TProcessTag& t : kProcessTags)
            if (t.Id == n.ProcessId) tag = t.Tag;
        suffix += tag;
    }
    if (n.ProcessIndex >= 0) suffix += "." + std::to_string(n.ProcessIndex);
    if (n.Channel > 0) suffix += "_" + std::to_string(n.Channel);
    if (!suffix.empty()) foundation::AddFileNameSuffix(name, suffix, true);
}

bool MakeLoopFileName(const std::string& outputName, std::string& loopTextName) {
    std::string name = outputName;
    const bool suffixed = foundation::AddFileNameSuffix(name, "_LOOP", true);
    const bool changed = ChangeFileExtS(name, 255, ".txt");
    loopTextName = name;
    return suffixed && changed;
}

bool CreateLoopIndexText(const std::string& name) {
    int h = CreateFileRetry(name);
    if (h < 0) return false;
    const bool ok = WriteLnToFile(h, kLoopIndexFirstLine) && WriteLnToFile(h, "0");
    CloseFileSafe(h);
    return ok;
}

bool AppendLoopIndex(const std::string& name, int32_t count) {
    if (!DataFileExists(name)) return false;
    int h = OpenFileShared(name, fmReadWrite);
    if (h < 0) return false;
    const bool ok = FileSeek(h, 0, 2) >= 0 && WriteLnToFile(h, std::to_string(count));
    CloseFileSafe(h);
    return ok;
}

std::string GetNumberedFileBase(const std::string& name, int number) {
    const size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!file.empty() && file.front() == '~') file.erase(0, 1);
    std::string full = folder + file;
    foundation::RemoveFileNameSuffix(full, "_" + TwoDigits(number));
    return full;
}

int32_t CountForeignTextLines(const std::string& fileName) {
    int h = OpenFileShared(fileName, fmRead);
    if (h < 0) return 0;
    TImportLineReader reader(h);
    std::string line;
    int32_t ends = 0;
    bool lastEnded = true;
    while (reader.Next(line)) {
        ++ends;
        lastEnded = reader.LineEnded;
    }
    CloseFileSafe(h);
    return lastEnded ? ends + 1 : ends;
}

std::vector<std::string> ReadForeignTextLines(const std::string& fileName, int32_t first, int32_t last) {
    std::vector<std::string> lines;
    int h = OpenFileShared(fileName, fmRead);
    if (h < 0) return lines;
    TImportLineReader reader(h);
    std::string line;
    for (int32_t n = 1; n <= last && reader.Next(line); ++n)
        if (n >= first) lines.push_back(line);
    CloseFileSafe(h);
    return lines;
}

std::vector<std::string> AlignTabbedColumns(const std::vector<std::string>& lines) {
    constexpr size_t kColumnGap = 2;
    std::vector<std::vector<std::string>> fields(lines.size());
    std::vector<size_t> widths;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find('\t') == std::string::npos) continue;
        size_t from = 0;
        for (;;) {
            const size_t tab = lines[i].find('\t', from);
            fields[i].push_back(
                lines[i].substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        if (widths.size() < fields[i].size()) widths.resize(fields[i].size(), 0);
        for (size_t c = 0; c < fields[i].size(); ++c)
            widths[c] = std::max(widths[c], fields[i][c].size());
    }
    std::vector<std::string> aligned;
    aligned.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (fields[i].empty()) {
            aligned.push_back(lines[i]);
            continue;
        }
        std::string text;
        for (size_t c = 0; c < fields[i].size(); ++c) {
            text += fields[i][c];
            if (c + 1 < fields[i].size()) text.append(widths[c] + kColumnGap - fields[i][c].size(), ' ');
        }
        aligned.push_back(std::move(text));
    }
    return aligned;
}

int32_t FindForeignTitleLine(const std::string& fileName, int32_t maxLines, bool voltamaster,
                             TImportLayout& layout, std::string& line) {
    int32_t number = 0;
    const TTitleIndex titles;
    for (const std::string& text : ReadForeignTextLines(fileName, 1, maxLines)) {
        ++number;
        TProtocolNumbers protocol;
        if (ReadProtocolLine(text, protocol)) continue;
        if (ParseTitleLine(text, number, voltamaster, layout, titles)) {
            line = text;
            return number;
        }
    }
    return 0;
}

bool TextHasFormatLayout(const std::string& fileName, int code, int32_t maxLines) {
    TImportLayoutDefaults defaults;
    if (!GetImportLayout(code, defaults)) return false;
    const bool voltamaster = code == kFmtVoltamaster;
    TImportLayout layout;
    if (!defaults.AutoDetect) BuildColumnVars(defaults.Columns, defaults.Types.data(), layout);
    std::unique_ptr<TTitleIndex> titles;
    if (defaults.AutoDetect) titles = std::make_unique<TTitleIndex>();
    int32_t number = 0;
    for (const std::string& text : ReadForeignTextLines(fileName, 1, maxLines)) {
        ++number;
        TProtocolNumbers protocol;
        if (ReadProtocolLine(text, protocol)) continue;
        // A title line separated otherwise than the format's columns (a tab text under a comma format)
        // is not that format's text: taking the format would bring its convention to another text.
        if (defaults.AutoDetect ? IsTitleLine(text, number, voltamaster, *titles) &&
                                      TitleLineSeparator(text, defaults.Separator) == defaults.Separator
                                : ReadPointLine(text, defaults.Separator, layout, nullptr, false, 0))
            return true;
    }
    return false;
}

char TitleLineSeparator(const std::string& line, char current) {
    // Blanks also stand inside titles ("Potential (V)"): they separate columns only when nothing else does.
    if (current != ' ' && line.find(current) != std::string::npos) return current;
    for (const char candidate : {';', ',', '\t'})
        if (line.find(candidate) != std::string::npos) return candidate;
    return current;
}

bool ImportForeignText(const std::string& inputName, const std::string& outputName, int formatCode,
                       bool inverted, std::stop_token stop) {
    return foundation::Guarded(kClass, "ImportForeignText", {inputName, outputName, formatCode}, false, [&] {
        TImportRun run(inputName, outputName, formatCode, inverted, std::move(stop));
        return run.Run();
    });
}

} // namespace lu::textio
