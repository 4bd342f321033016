/*
 * Writes data files out as text in two forms: the potential and current couples of one CV file in
 * the DigiElch layout, and several files merged side by side on a common time or frequency column.
 * Both hand WriteExportTarget a callback that writes under the name it receives. The DigiElch text
 * is built whole in memory first, because its head gives the number of couples; the merged text
 * goes out in pieces. The merge opens every file, settles the abscissa and its direction, then
 * walks the rows. The walk keeps its position in the slots, which the row callbacks read to find
 * the points to print.
 */
#include "textio/SpecialExports.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "datafiles/DataFileOpen.h"
#include "datafiles/FileAccess.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "fileio/XLQfileIO.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "platform/FileIdentity.h"
#include "platform/MessageBoxService.h"
#include "catalogue/TechniqueTables.h"
#include "textio/ExportTarget.h"
#include "textio/TextDataExport.h"

namespace lu::textio {
namespace {

using datafiles::TDataFileRec;
using datafiles::TFileVarRec;
using datafiles::TLoopCycleSelection;

constexpr double kCurrentToAmps = -0.001; // <I>/mA to A, sign changed
// An absolute difference, in the abscissa's own unit (seconds or hertz). Times 0.5 and
// 0.5000000001 differ by 1e-10 and share a row; 0.5 and 0.50000001 differ by 1e-8 and get two
// rows.
constexpr double kSameAbscissa = 1e-9;
constexpr int kDigiElchSignificant = 15;
constexpr uint32_t kSecondButtonDefault = 0x100; // the message box flag of Cancel as the default button

// An opened data file with its read cache, closed with the record.
struct TOpenedFile {
    TFileVarRec Header;
    TDataFileRec Rec;
    // Also runs when Open failed or was never called. The clearing belongs to one object, so a
    // TOpenedFile must not be copied: the copy would clear the same record again.
    ~TOpenedFile() { datafiles::ClearFileRecord(Header, Rec); }
    bool Open(const std::string& name) { return datafiles::OpenFileDataCache(name, Header, Rec); }
};

// The decimal separator is a point whatever the user's settings, because a comma already parts the
// two values of a couple. A requested number of decimals is capped at kMaxDigits.
std::string DigiElchNumber(double v, uint8_t digits) {
    return digits == kAutoDigits ? foundation::FormatGeneral(v, kDigiElchSignificant, '.')
                                 : foundation::FormatFixed(v, std::min<int>(digits, kMaxDigits), '.');
}

// Variables that get no column in a merged text. The abscissa is not listed here: WriteMergedRows
// leaves it out by its position, since time is an ordinary column when the merge is on frequency.
bool IsMergedColumnLeftOut(int id) {
    switch (id) {
    case datafiles::kVarMode:
    case datafiles::kVarOxRed:
    case datafiles::kVarError:
    case datafiles::kVarControlChanges:
    case datafiles::kVarNsChanges:
    case datafiles::kVarFlag49:
    case datafiles::kVarCounterInc:
        return true;
    default:
        return false;
    }
}

// How writing the merged rows ended: every row written, a file that cannot be merged (the user is
// told), the user's refusal, or a write that failed.
enum class TMergedWrite { Whole, Aborted, Refused, CannotWrite };

// One file of a merge: its abscissa and columns, and the point the merge has reached.
struct TMergedSlot {
    // Held by pointer so that Header and Rec keep their address: Context below points at both.
    std::unique_ptr<TOpenedFile> File;
    datafiles::TLoopTable Loops;
    // Column positions counted from 1, so VarIds is indexed with the position less one; 0 means
    // that the file has no such column.
    int Abscissa = 0, Time = 0, Freq = 0;
    std::vector<int> Columns;
    // Current is the next point to place, counted from 0, and End the last one the present pass
    // may take, itself included. A file whose Current has gone past End sits out the rest of the
    // pass.
    int32_t Current = 0, End = -1;
    TPointTextContext Context;
};

// Walks the merged rows from every file's first point: a row holds the smallest (rising) or largest of the
// files' current abscissae, and the points of every file at that abscissa. `row(winner, abscissa, here)` is
// told each row (`here` says which files have a point on it) and returns false to stop; the walk then
// returns false too.
template <typename TRow>
bool WalkMergedRows(std::vector<TMergedSlot>& slots, bool allFreq, bool rising, TRow&& row) {
    // The walk starts afresh on each call, so it can be run once to measure the rows and again to
    // write them.
    for (TMergedSlot& slot : slots)
        slot.Current = 0;
    auto remaining = [&] {
        for (const TMergedSlot& slot : slots)
            if (slot.Current < slot.File->Header.NbPoints) return true;
        return false;
    };
    std::vector<double> values(slots.size(), 0);
    std::vector<bool> here(slots.size(), false);
    // Each pass merges one loop of every file. Frequencies start over with each loop, so without
    // passes a file's second sweep would be compared with the first sweep of another. In a merge
    // on time one pass takes all the points.
    for (size_t pass = 0; remaining(); ++pass) {
        for (TMergedSlot& slot : slots) {
            const int32_t last = slot.File->Header.NbPoints - 1;
            // With loops at 0, 50 and 100 in a file of 100 points, pass 0 ends at point 49; in
            // pass 1 the test 1 + 2 < 3 fails and the end stays at 99. The last loop thus runs to
            // the end of the file, and a file without a loop table is used up in the first pass.
            slot.End = last;
            if (allFreq && slot.Loops.size() > 1 && pass + 2 < slot.Loops.size())
                slot.End = std::min<int32_t>(last, static_cast<int32_t>(slot.Loops[pass + 1]) - 1);
        }
        for (;;) {
            int winner = -1;
            double at = 0;
            for (size_t s = 0; s < slots.size(); ++s) {
                TMergedSlot& slot = slots[s];
                here[s] = false;
                double v = 0;
                bool placed = false;
                // A point without a finite abscissa cannot be placed: the file's next point is taken.
                for (; slot.Current <= slot.End; ++slot.Current)
                    if (datafiles::GetPointValue(slot.Current, slot.Abscissa, slot.File->Header,
                                                 slot.File->Rec, v) &&
                        std::isfinite(v)) {
                        placed = true;
                        break;
                    }
                if (!placed) continue;
                here[s] = true;
                values[s] = v;
                // The comparison is strict, so on equal abscissae the earliest file in the list
                // wins and gives the row its abscissa text. Rising times 0, 1, 2 and 0, 2 give
                // three rows: both files, the first alone, both again.
                if (winner < 0 || (rising ? v < at : v > at)) {
                    winner = static_cast<int>(s);
                    at = v;
                }
            }
            // Every file has reached its End; the next pass, if points remain, goes on from there.
            if (winner < 0) break;
            for (size_t s = 0; s < slots.size(); ++s)
                here[s] = here[s] && std::fabs(values[s] - at) <= kSameAbscissa;
            here[static_cast<size_t>(winner)] = true; // the row's own point is written: the merge moves on
            // Called before the positions move, so the callback finds the row's points at the
            // Current of the winner and of each file marked in `here`.
            if (!row(winner, at, here)) return false;
            // A file gives at most one point to a row: a second point with the same abscissa
            // starts another row instead of being dropped. Files not on this row keep their point
            // for a later one.
            for (size_t s = 0; s < slots.size(); ++s)
                if (here[s]) ++slots[s].Current;
        }
    }
    return true;
}

// The merged text of the files into `out` (see ExportMergedText).
TMergedWrite WriteMergedRows(const std::vector<std::string>& files, int out, uint8_t digits,
                             const std::string& caption) {
    // Nothing goes into `out` until every file has been opened, its direction compared with the
    // others and any difference in point counts accepted by the user.
    std::vector<TMergedSlot> slots(files.size());
    bool allFreq = true;
    for (size_t s = 0; s < files.size(); ++s) {
        TMergedSlot& slot = slots[s];
        slot.File = std::make_unique<TOpenedFile>();
        if (!slot.File->Open(files[s])) {
            return TMergedWrite::Aborted;
        }
        // An empty table makes the walk treat the file as a single loop.
        if (!datafiles::GetFileLoops(files[s], slot.Loops)) slot.Loops.clear();
        datafiles::FindVarPosition(slot.File->Header, datafiles::kVarTime_s, slot.Time);
        datafiles::FindVarPosition(slot.File->Header, datafiles::kVarFreq_Hz, slot.Freq);
        // One file without a frequency column is enough to put the whole merge on time.
        allFreq = allFreq && slot.Freq > 0;
    }
    bool sameCount = true, rising = true;
    for (size_t s = 0; s < slots.size(); ++s) {
        TMergedSlot& slot = slots[s];
        TFileVarRec& h = slot.File->Header;
        slot.Abscissa = allFreq ? slot.Freq : slot.Time;
        double a = 0, b = 0;
        // The position is tested before any read, and two points are needed because the direction
        // is judged from the first two.
        if (slot.Abscissa <= 0 || h.NbPoints < 2 ||
            !datafiles::GetPointValue(0, slot.Abscissa, h, slot.File->Rec, a) ||
            !datafiles::GetPointValue(1, slot.Abscissa, h, slot.File->Rec, b)) {
            return TMergedWrite::Aborted;
        }
        // Two equal first values count as rising. All files must run the same way, since the walk
        // picks either the smallest or the largest current value for every row.
        const bool up = b >= a;
        if (s == 0) rising = up;
        if (up != rising) {
            return TMergedWrite::Aborted;
        }
        sameCount = sameCount && h.NbPoints == slots[0].File->Header.NbPoints;
        for (int k = 1; k <= h.NbVar; ++k)
            if (k != slot.Abscissa && !IsMergedColumnLeftOut(h.VarIds[static_cast<size_t>(k - 1)]))
                slot.Columns.push_back(k);
        slot.Context.Header = &h;
        slot.Context.Rec = &slot.File->Rec;
        slot.Context.Positions = datafiles::FindVarPositions(h);
        slot.Context.Digits = digits;
        slot.Context.Kcell = 1;
        slot.Context.Separator = foundation::DecimalSeparator();
    }
    // Every file's times keep their own texts, in one number of decimals for the whole column: enough that
    // neighbouring rows, of one file or of two, never show the same time.
    if (digits == kAutoDigits) {
        // Files with times 0, 1 and 0.25, 1.25 each step by 1, but their merged rows lie 0.25 and
        // 0.75 apart; the step must come down to 0.25 or neighbouring rows could show the same
        // text. Hence the trial walk below, which writes nothing.
        double step = std::numeric_limits<double>::infinity();
        for (const TMergedSlot& slot : slots)
            step = std::min(step, SmallestTimeStep(slot.File->Header, slot.File->Rec));
        if (!allFreq) {
            // Not a number, so the gap of the first row fails the test and is not counted. Rows
            // with equal times give a gap of 0 and are passed over too.
            double previous = std::numeric_limits<double>::quiet_NaN();
            WalkMergedRows(slots, allFreq, rising, [&](int, double at, const std::vector<bool>&) {
                const double gap = std::fabs(at - previous);
                if (gap > 0) step = std::min(step, gap);
                previous = at;
                return true;
            });
        }
        for (TMergedSlot& slot : slots)
            slot.Context.RecordedTimeDecimals = RecordedTimeDecimals(step);
    }
    // Cancel is the default button, and any answer other than OK refuses the export.
    if (!sameCount &&
        foundation::MyMessageBox(
            "Warning: the selected files did not have the same number of points !\r\nThis will "
            "produce blank columns into the text file. Do you still want to continue ?",
            caption,
            platform::MB_OKCANCEL | platform::MB_ICONQUESTION | kSecondButtonDefault) != platform::IDOK) {
        return TMergedWrite::Refused;
    }
    std::string text = "Ondrix Text exportation file\r\n\r\nOriginal files : \r\n";
    for (size_t s = 0; s < files.size(); ++s)
        text += "\t" + std::to_string(s + 1) + " : " + files[s] + "\r\n";
    const int abscissaId = allFreq ? datafiles::kVarFreq_Hz : datafiles::kVarTime_s;
    text += "\r\n" + datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(abscissaId)];
    // The number after a title is the file's number in the list above, which tells apart the same
    // variable from several files. The columns must be titled in the order the rows are filled
    // below.
    for (size_t s = 0; s < slots.size(); ++s)
        for (int k : slots[s].Columns)
            text += "\t" + ColumnTitle(slots[s].File->Header.VarIds[static_cast<size_t>(k - 1)]) +
                    std::to_string(s + 1);
    text += "\r\n";
    bool ok = true;
    // After a failed write `ok` stays false: later calls write nothing more, and the row callback
    // returns it to stop the walk.
    auto flush = [&] {
        ok = ok && datafiles::FileWrite(out, text.data(), text.size());
        text.clear();
    };
    WalkMergedRows(slots, allFreq, rising, [&](int winner, double, const std::vector<bool>& here) {
        TMergedSlot& first = slots[static_cast<size_t>(winner)];
        text += FormatPointVarText(first.Context, first.Current, first.Abscissa, 0, false);
        for (size_t s = 0; s < slots.size(); ++s) {
            TMergedSlot& slot = slots[s];
            for (int k : slot.Columns) {
                // The tab is written even when the file has no point on this row, so that the
                // later columns stay under their titles.
                text += '\t';
                if (here[s]) text += FormatPointVarText(slot.Context, slot.Current, k, 0, false);
            }
        }
        text += "\r\n";
        // Rows are gathered to a little over 65536 bytes before each write; the flush after the
        // walk writes the rest.
        if (text.size() > (1u << 16)) flush();
        return ok;
    });
    flush();
    return ok ? TMergedWrite::Whole : TMergedWrite::CannotWrite;
}

} // namespace

// Returns false without a message when the target is the data file itself, the technique is not a
// CV one, no point is selected, the potential or current column is missing, or a value cannot be
// read. In all these cases WriteExportTarget is not called.
bool ExportDigiElchFile(const std::string& targetName, const std::string& dataFileName,
                        const TLoopCycleSelection* selection, uint8_t digits) {
    int16_t code = 0;
    if (dataFileName.empty() || platform::IsSameFile(targetName, dataFileName) ||
        !datafiles::ReadFileTechID(dataFileName, code) || !catalogue::IsCVTechnique(code))
        return false;
    datafiles::TLoopTable loops;
    const bool hasLoops = datafiles::ReadLoopModule(dataFileName, loops) && loops.size() >= 2;
    TOpenedFile f;
    if (!f.Open(dataFileName)) return false;
    int ewe = 0, current = 0, cyclePos = 0;
    datafiles::FindVarPosition(f.Header, datafiles::kVarEwe_V, ewe);
    datafiles::FindVarPosition(f.Header, datafiles::kVarMeanI_mA, current);
    datafiles::FindVarPosition(f.Header, datafiles::kVarCycleNumber, cyclePos);
    // With neither flag set every point is taken. That covers a missing selection as well as one
    // by loops without a table of at least two entries, or by cycles without a cycle column.
    const bool byLoop = selection && selection->Kind == TLoopCycleSelection::Loops && hasLoops;
    const bool byCycle = selection && selection->Kind == TLoopCycleSelection::Cycles && cyclePos > 0;
    // Which points: the loop index follows the loop table, the cycle number the stored one.
    auto selected = [&](int32_t i, int64_t& loop, int64_t& cycle) {
        // `loop` and `cycle` carry over from point to point, so the points must be asked for in
        // rising order from 0, with both reset before a new run. With loops at 0, 100 and 200,
        // point 99 is in loop 0 and point 100 moves on to loop 1.
        while (hasLoops && static_cast<size_t>(loop + 1) < loops.size() &&
               static_cast<int64_t>(loops[loop + 1]) <= i)
            ++loop;
        if (byCycle) {
            double v = 0;
            if (!datafiles::GetPointValue(i, cyclePos, f.Header, f.Rec, v)) return false;
            // The added 0.25 moves the rounding limit down: 2.2 becomes 2.45 and gives cycle 2,
            // while 2.3 becomes 2.55 and gives cycle 3. A value outside the range, or not a
            // number, leaves the cycle of the earlier points in force.
            if (v >= 0 && v <= 4294967295.0) cycle = static_cast<int64_t>(std::nearbyint(v + 0.25));
        }
        if (byLoop && !IsIndexSelected(*selection, loop)) return false;
        if (byCycle && !IsIndexSelected(*selection, cycle)) return false;
        return true;
    };
    int64_t loop = 0, cycle = 0;
    // A first run only counts, as the head of the text states the number of couples before listing
    // them. Both runs use the same test, so the number and the list agree.
    int32_t count = 0;
    for (int32_t i = 0; i < f.Header.NbPoints; ++i)
        if (selected(i, loop, cycle)) ++count;
    bool ok = count > 0 && ewe > 0 && current > 0;
    if (ok) {
        std::string text =
            "source program: DigiElch for Windows\r\nprogram version: 3.0\r\nfile type: CV\r\n\r\n"
            "experimental CV data:\r\nnumber of E(V), I(A) couples: " +
            std::to_string(count) + "\r\n";
        loop = cycle = 0;
        for (int32_t i = 0; ok && i < f.Header.NbPoints; ++i) {
            if (!selected(i, loop, cycle)) continue;
            float e = 0;
            double in = 0;
            ok = datafiles::GetPointSingle(i, ewe, f.Header, f.Rec, e) &&
                 datafiles::GetPointValue(i, current, f.Header, f.Rec, in);
            // A current of 2 mA is written as -0.002.
            if (ok)
                text +=
                    DigiElchNumber(e, digits) + " , " + DigiElchNumber(in * kCurrentToAmps, digits) + "\r\n";
        }
        ok = ok && WriteExportTarget(
                       targetName, kDigiElchTempPrefix, [&](const std::string& written, std::string&) {
                           int out = datafiles::CreateFileRetry(written);
                           const bool whole = out >= 0 && datafiles::FileWrite(out, text.data(), text.size());
                           datafiles::CloseFileSafe(out);
                           return whole;
                       });
    }
    return ok;
}

bool ExportMergedText(const std::vector<std::string>& files, const std::string& targetName, uint8_t digits,
                      const std::string& caption) {
    // Returns false so that a caller can show the message and fail in one statement.
    auto warn = [&](const std::string& text) {
        foundation::MyMessageBox(text, caption, platform::MB_ICONWARNING);
        return false;
    };
    // From 1 to 16 files; any other number fails without a message.
    if (files.empty() || files.size() > static_cast<size_t>(16)) return false;
    // The merged text never takes the place of a file it merges, whatever name reaches it.
    if (platform::SameFileAmong(targetName, files))
        return warn("Cannot export into " + platform::ReadableName(targetName) +
                    " : it is one of the exported files !");
    // Set by the callback for the choice of message below. It keeps this first value when no file
    // could be created, which then gives the general error message.
    TMergedWrite result = TMergedWrite::Aborted;
    const auto write = [&](const std::string& written, std::string&) {
        int out = datafiles::CreateFileRetry(written);
        if (out < 0) return false;
        result = WriteMergedRows(files, out, digits, caption);
        // Closed whatever the result, before WriteExportTarget regains control.
        datafiles::CloseFileSafe(out);
        return result == TMergedWrite::Whole;
    };
    if (WriteExportTarget(targetName, kMergedTempPrefix, write)) return true;
    // A refusal shows nothing more, since the user has just made that choice. The default case
    // also covers rows that were all written when WriteExportTarget itself still reports failure.
    switch (result) {
    case TMergedWrite::Refused:
        return false;
    case TMergedWrite::CannotWrite:
        return warn("Error in writing " + platform::ReadableName(targetName) + " file , operation aborted !");
    default:
        return warn("Exportation error, operation aborted !");
    }
}

} // namespace lu::textio
