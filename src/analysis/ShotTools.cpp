/*
 * Lists the repeated measurements of a data file, copies chosen ones into a new file, and averages
 * curves over shots and files. FindShotPointRange serves both jobs: it bisects the shot column, so
 * the numbers must not decrease along the file. ProcessShots copies raw point blocks and checks
 * each point's number as it goes. AverageFiles sums curves pairwise with SumOnCommonX, divides by
 * the number of shots and then by the number of files, and reports failures by throwing
 * TAverageError, whereas the other functions return false. WriteAverageFile stores the averaged
 * curve under a name built from the sources.
 */
#include "analysis/ShotTools.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>

#include "analysis/ResultFiles.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/LeBytes.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "fileio/XLQfileIO.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"

namespace lu::analysis {

namespace {

using datafiles::TDataFileRec;
using datafiles::TFileVarRec;

const char* const kShotNotFound = "<not found>";
const char* const kShotProcessError = "Processing error !";
// Moves the rounding threshold from n + 0.5 down to n + 0.25: 2.3 becomes 2.55 and reads as shot
// 3, while 2.2 becomes 2.45 and reads as shot 2.
constexpr double kShotRoundingBias = 0.25;
// A fraction of the smaller mean X step, not an absolute distance.
constexpr double kAverageMergeTolerance = 0.001;
constexpr int kAverageMinPoints = 3;

std::string ShotFileOnly(const std::string& name) {
    return std::filesystem::path(name).filename().string();
}

// The shot number of point i (rounded after adding 0.25).
bool ShotAt(TFileVarRec& header, TDataFileRec& rec, int column, int32_t i, int64_t& shot) {
    double v = 0;
    if (!datafiles::GetPointValue(i, column, header, rec, v)) return false;
    shot = std::llround(v + kShotRoundingBias);
    return true;
}

// The shot variable of an open file: the cycle number, else the shot number; 0 when neither.
int ShotVariableOf(const TFileVarRec& header, int& column) {
    // The order of this list is the preference: a file holding both variables is handled by its
    // cycle number.
    for (int id : {datafiles::kVarCycleNumber, datafiles::kVarShotNumber})
        if (datafiles::FindVarPosition(header, id, column)) return id;
    column = 0;
    return 0;
}

// The shot numbers in file order, consecutive repeats once.
void ListFileShots(TFileVarRec& header, TDataFileRec& rec, int column, std::vector<int32_t>& shots) {
    shots.clear();
    for (int32_t i = 0; i < header.NbPoints; ++i) {
        double v = 0;
        // A failed read ends the list quietly; the shots gathered before it are kept.
        if (!datafiles::GetPointValue(i, column, header, rec, v)) break;
        const auto s = static_cast<int32_t>(std::lround(v));
        if (shots.empty() || shots.back() != s) shots.push_back(s);
    }
}

} // namespace

// False means the file is absent or cannot be opened. A file without a shot variable still returns
// true, with ShotColumn 0, so callers have to ask HasShots.
bool ReadShotList(const std::string& fileName, TShotList& list) {
    list = TShotList{};
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) return false;
    TFileVarRec header;
    TDataFileRec rec;
    if (!datafiles::OpenFileDataCache(fileName, header, rec)) return false;
    int column = 0;
    list.ShotVar = ShotVariableOf(header, column);
    if (list.ShotVar == 0) return true;
    const int32_t count = list.ShotVar == datafiles::kVarCycleNumber
                              ? datafiles::GetCycleRange(header, rec, list.First, list.Last)
                              : datafiles::GetShotRange(header, rec, list.First, list.Last);
    if (count > 0) ListFileShots(header, rec, column, list.Shots);
    // A single shot leaves nothing to choose from, so the column stays 0 and HasShots is false,
    // although ShotVar and Shots are filled.
    list.ShotColumn = list.First < list.Last ? column : 0;
    return true;
}

std::string ShotRangeText(const TShotList& list) {
    return list.HasShots() ? std::to_string(list.First) + " to " + std::to_string(list.Last) : kShotNotFound;
}

std::string ProcessedShotFileName(const std::string& input) {
    // "run.mpr" gives "run.kxp". An input that already ends in ".kxp" gives its own name, which
    // ProcessShots refuses as output.
    return std::filesystem::path(input).replace_extension(".kxp").generic_string();
}

// Two bisections, one for each end of the shot. For numbers 1 1 2 2 3 and s = 2 they give points 2
// and 3. A shot that is not in the file is not reported: for 1 1 3 3 and s = 2 the result is true
// with point 2 alone, which carries shot 3. Callers that need certainty must check the points, as
// ProcessShots does.
bool FindShotPointRange(TFileVarRec& header, TDataFileRec& rec, int column, int32_t s, int32_t& first,
                        int32_t& last) {
    const int32_t n = header.NbPoints;
    int64_t v = 0;
    if (n <= 0 || !ShotAt(header, rec, column, 0, v)) return false;
    if (v == s) {
        first = 0;
    } else {
        // In a file that starts below s, lo stays on a number below s while hi moves down to the
        // first number not below it.
        int32_t lo = 0, hi = n - 1;
        while (lo + 1 < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (!ShotAt(header, rec, column, mid, v)) return false;
            (v < s ? lo : hi) = mid;
        }
        first = hi;
    }
    if (!ShotAt(header, rec, column, n - 1, v)) return false;
    if (v == s) {
        last = n - 1;
    } else {
        // Starts from first, already known, and keeps hi above the shot; lo ends on the last point
        // whose number is not greater than s.
        int32_t lo = first, hi = n - 1;
        while (lo + 1 < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (!ShotAt(header, rec, column, mid, v)) return false;
            (s < v ? hi : lo) = mid;
        }
        last = lo;
    }
    return true;
}

bool ProcessShots(const std::string& input, const std::string& output, const std::vector<int32_t>& keptShots,
                  const TShotProgress& progress, std::string& message) {
    message.clear();
    TFileVarRec header;
    TDataFileRec rec;
    int column = 0;
    if (!datafiles::OpenFileDataCache(input, header, rec) || ShotVariableOf(header, column) == 0)
        return false;
    // The column is 1-based while VarIds counts from 0.
    const int shotVar = header.VarIds[static_cast<size_t>(column - 1)];
    std::error_code ec;
    if (std::filesystem::exists(output, ec)) {
        // Comparing names is not enough, as two different paths can lead to one file; IsSameFile
        // covers that case. The test comes before the question, so the user is never asked about
        // replacing the input.
        if (foundation::SameText(output, input) || platform::IsSameFile(output, input)) {
            message = "Processed and Input files must be different !";
            return false;
        }
        // No and Cancel both end here with an empty message, which tells the caller that the user
        // declined and nothing failed.
        if (foundation::MyMessageBox("The file " + output +
                                         " already exists !\r\nDo you want to rewrite it ?",
                                     foundation::kProductCaption,
                                     platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION) != platform::IDYES)
            return false;
    }
    if (keptShots.empty()) {
        message = "Invalid shot list !";
        return false;
    }
    TFileVarRec outHeader = header;
    // The new file starts with no points; the count grows block by block below.
    outHeader.NbPoints = 0;
    TDataFileRec out;
    // The file is written beside its place and put there at the end, so a file the user agreed to replace
    // stays whole until the new one is (a processing error leaves it as it was). The new file is reached
    // only through its own descriptor (TNewFileBeside::OwnName), never through its name in the folder,
    // which another account that may write the folder could give to something else meanwhile; a file not
    // put in place goes with `newFile`.
    const bool replacing = std::filesystem::exists(output, ec);
    errno = 0;
    // Optional, so that dropWritten can destroy the object, and the unfinished file with it,
    // before the function returns.
    std::optional<platform::TNewFileBeside> newFile;
    newFile.emplace(output);
    if (!newFile->Made()) {
        message = "Cannot write " + output + " : " + newFile->Failure();
        return false;
    }
    out.FileName = newFile->OwnName();
    const auto dropWritten = [&] { newFile.reset(); };
    int handle = -1;
    std::string reason;
    if (!datafiles::CreateDataFileLike(input, out, outHeader, handle, reason)) {
        datafiles::CloseFileSafe(handle);
        dropWritten();
        message = reason;
        return false;
    }
    const auto pointSize = static_cast<size_t>(out.PointSize);
    // Points per block, as many as fit the read cache. The inner max prevents a division by zero
    // and the outer one keeps the step of the copy loop at 1 or more.
    const int32_t capacity = std::max(1, datafiles::kReadCacheBytes / std::max<int>(1, out.PointSize));
    const int shotOffset = out.VarOffsets[static_cast<size_t>(column)];
    int32_t written = 0;
    bool ok = true, stopped = false;
    std::vector<uint8_t> block;
    for (size_t n = 0; n < keptShots.size() && ok && !stopped; ++n) {
        const int32_t s = keptShots[n];
        int32_t first = 0, last = -1;
        if (!FindShotPointRange(header, rec, column, s, first, last)) {
            ok = false;
            break;
        }
        for (int32_t at = first; at <= last && ok; at += capacity) {
            // The last block of a shot is shorter: 250 points with a capacity of 100 go as 100,
            // 100 and 50.
            const int32_t count = std::min(capacity, last - at + 1);
            if (datafiles::ReadPointBlock(rec, at, count, block) != count) {
                ok = false;
                break;
            }
            for (int32_t i = 0; i < count; ++i) {
                // A shot number that comes back later in the file breaks the bisection: every point
                // copied must carry the shot's number.
                int64_t v = 0;
                if (!ShotAt(header, rec, column, at + i, v) || v != s) {
                    ok = false;
                    break;
                }
                // The block was read with the input's layout but is stepped through with the
                // output's point size, so both files must have the same point layout.
                uint8_t* field = block.data() + static_cast<size_t>(i) * pointSize + shotOffset;
                // The exact number replaces the stored one: a point holding 1.9 reads as shot 2
                // (1.9 + 0.25 rounds to 2) and is written as 2. The width written must match the
                // variable's stored type, or the neighbouring field would be overwritten.
                if (datafiles::VarType(shotVar) == datafiles::kVarDouble)
                    datafiles::PutF64(field, s);
                else
                    datafiles::PutF32(field, static_cast<float>(s));
            }
            if (!ok) break;
            // Computed in 64 bits, since the product of point count and point size can exceed 32
            // bits in a large file.
            const int64_t end =
                static_cast<int64_t>(out.DataOffset) + static_cast<int64_t>(written) * out.PointSize;
            // The order matters: the point count is raised only after the block's bytes are
            // written, so the count in the file does not cover points that failed to arrive.
            if (datafiles::FileSeek(handle, end, 0) != end ||
                !datafiles::FileWrite(handle, block.data(), static_cast<size_t>(count) * pointSize) ||
                !datafiles::UpdatePointCount(handle, written + count, out.DataOffset, out.PointSize)) {
                ok = false;
                break;
            }
            written += count;
        }
        // Reported after each whole shot, 0.5 after the second of four. A stop therefore falls
        // between shots, and the shots already copied are complete.
        if (ok && progress && !progress(static_cast<double>(n + 1) / static_cast<double>(keptShots.size())))
            stopped = true;
    }
    // Sets the count back to the last complete block, in case the failure came while it was being
    // updated.
    if (!ok) datafiles::UpdatePointCount(handle, written, out.DataOffset, out.PointSize);
    // The handle is closed before the file is either dropped or given its final name.
    datafiles::CloseFileSafe(handle);
    if (!ok) message = kShotProcessError;
    // Whole, or stopped by the user: what was written takes the name. A processing error leaves a file
    // replaced as it was, and a new one holding the points written so far.
    std::string why;
    if (!ok && replacing) {
        dropWritten();
    } else if (!newFile->PutInPlace(&why)) {
        dropWritten();
        message = "Cannot write " + platform::ReadableName(output) + " : " + why;
        return false;
    }
    // A stop by the user also returns false, although the file is in place; the empty message
    // tells it from an error.
    return ok && !stopped;
}

// ---- Average shots ----

double InterpolateAt(const TAverageValues& a, size_t& index, double x) {
    if (a.empty()) return 0;
    const size_t n = a.size();
    index = std::min(index, n - 1);
    if (a[index].X == x) return a[index].Y;
    while (index > 0 && a[index].X > x)
        --index;
    while (index + 1 < n && a[index + 1].X <= x)
        ++index;
    // Must come before n - 2 is computed, which would wrap round to a huge unsigned value for a
    // single point.
    if (n == 1) return a[0].Y;
    if (x > a[n - 1].X) return a[n - 1].Y;
    const size_t i = std::min(index, n - 2);
    if (a[i].X == x) return a[i].Y;
    // Two points with the same X would divide by zero below, so the left one's y is used.
    if (a[i + 1].X == a[i].X) return a[i].Y;
    return a[i].Y + (x - a[i].X) * (a[i + 1].Y - a[i].Y) / (a[i + 1].X - a[i].X);
}

namespace {

// The first index of a at or above lo and the last at or below hi.
void AverageCommonRange(const TAverageValues& a, double lo, double hi, int64_t& first, int64_t& last) {
    // The starting values make first greater than last, which callers read as an empty range when
    // no point qualifies.
    first = static_cast<int64_t>(a.size());
    last = -1;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].X >= lo) {
            first = static_cast<int64_t>(i);
            break;
        }
    // The index is unsigned, so it is tested before it is decremented; a condition of i >= 0 would
    // never end the loop.
    for (size_t i = a.size(); i-- > 0;)
        if (a[i].X <= hi) {
            last = static_cast<int64_t>(i);
            break;
        }
}

double AverageMeanStep(const TAverageValues& a, int64_t first, int64_t last) {
    return last > first ? (a[static_cast<size_t>(last)].X - a[static_cast<size_t>(first)].X) /
                              static_cast<double>(last - first)
                        : 0;
}

[[noreturn]] void AverageFail(const std::string& text) {
    throw TAverageError(text);
}

} // namespace

// Gives the sum, not the mean; the caller divides. For X of 0 1 2 3 and 1 2.5 4 the result has X 1
// 2 2.5 3. Both inputs must have rising X, and out must be a different vector from a and b because
// it is cleared first.
void SumOnCommonX(const TAverageValues& a, const TAverageValues& b, TAverageValues& out) {
    out.clear();
    const char* const noCommon = "file 1 and 2 have no common x values";
    if (a.empty() || b.empty()) AverageFail(noCommon);
    int64_t fa = 0, la = 0, fb = 0, lb = 0;
    AverageCommonRange(a, b.front().X, b.back().X, fa, la);
    AverageCommonRange(b, a.front().X, a.back().X, fb, lb);
    // The first two tests must stay in front: they prove that the four indexes are valid before
    // the others use them. Each curve needs at least one point of its own inside the other's span.
    if (fa > la || fb > lb || b[static_cast<size_t>(fb)].X > a[static_cast<size_t>(la)].X ||
        a[static_cast<size_t>(fa)].X > b[static_cast<size_t>(lb)].X)
        AverageFail(noCommon);
    // When either curve has only one common point its mean step is 0, the tolerance is 0 too, and
    // only equal X values are merged.
    const double tol =
        kAverageMergeTolerance * std::min(AverageMeanStep(a, fa, la), AverageMeanStep(b, fb, lb));
    out.reserve(a.size() + b.size());
    int64_t i = fa, j = fb;
    // Search hints for the two interpolations, separate from the merge positions i and j.
    size_t ia = static_cast<size_t>(fa), ib = static_cast<size_t>(fb);
    while (i <= la || j <= lb) {
        const bool aLeft = i <= la, bLeft = j <= lb;
        if (aLeft && bLeft && std::abs(a[static_cast<size_t>(i)].X - b[static_cast<size_t>(j)].X) <= tol) {
            // A merged point keeps the X of a.
            out.push_back(
                {a[static_cast<size_t>(i)].X, a[static_cast<size_t>(i)].Y + b[static_cast<size_t>(j)].Y});
            ++i;
            ++j;
        } else if (aLeft && (!bLeft || a[static_cast<size_t>(i)].X < b[static_cast<size_t>(j)].X)) {
            // This point belongs to a alone, so b is interpolated at its X. The common range keeps
            // that X within b's span, so nothing is extrapolated.
            const TAverageValue& p = a[static_cast<size_t>(i)];
            out.push_back({p.X, p.Y + InterpolateAt(b, ib, p.X)});
            ++i;
        } else {
            const TAverageValue& p = b[static_cast<size_t>(j)];
            out.push_back({p.X, p.Y + InterpolateAt(a, ia, p.X)});
            ++j;
        }
    }
    if (out.empty()) AverageFail(noCommon);
}

namespace {

void ReadAverageValues(TFileVarRec& header, TDataFileRec& rec, int xVar, int yVar, int32_t first,
                       int32_t last, TAverageValues& values) {
    values.clear();
    int kx = 0, ky = 0;
    if (!datafiles::FindVarPosition(header, xVar, kx) || !datafiles::FindVarPosition(header, yVar, ky))
        AverageFail("Cannot reaload original data from file");
    for (int32_t i = first; i <= last; ++i) {
        TAverageValue v;
        if (!datafiles::GetPointValue(i, kx, header, rec, v.X) ||
            !datafiles::GetPointValue(i, ky, header, rec, v.Y))
            AverageFail("Cannot reaload original data from file");
        values.push_back(v);
    }
}

void ScaleAverage(TAverageValues& values, double divisor) {
    for (TAverageValue& v : values)
        v.Y /= divisor;
}

} // namespace

void AverageFiles(const std::vector<TAverageSource>& files, TAverageValues& result) {
    // Cleared first and filled only by the swap at the end, so an exception leaves the result
    // empty rather than partly summed.
    result.clear();
    if (files.empty()) AverageFail("invalid files list");
    TAverageValues total;
    for (size_t k = 0; k < files.size(); ++k) {
        const TAverageSource& f = files[k];
        if (k > 0) {
            if (!datafiles::AreEquivVars(f.XVar, files[0].XVar) ||
                !datafiles::AreEquivVars(f.YVar, files[0].YVar))
                AverageFail("Files must have the same units");
            // Tested only from the second file on; a single file may have any X variable.
            if (files[0].XVar != datafiles::kVarTime_s) AverageFail("X axis must be time");
        }
        TFileVarRec header;
        TDataFileRec rec;
        if (!datafiles::OpenFileDataCache(f.DataFile, header, rec))
            AverageFail("cannot find " + foundation::AbbreviateMiddle(ShotFileOnly(f.OrigName), 27) +
                        " trace");
        int column = 0;
        int32_t firstShot = 0, lastShot = 0;
        // Only the shot number variable counts here, not the cycle number. With one shot in the
        // file the whole of it is taken as one curve.
        const bool hasShots = datafiles::FindVarPosition(header, datafiles::kVarShotNumber, column) &&
                              datafiles::GetShotRange(header, rec, firstShot, lastShot) > 0 &&
                              firstShot < lastShot;
        TAverageValues sum, curve;
        int r = 0;
        if (hasShots) {
            std::vector<int32_t> shots;
            ListFileShots(header, rec, column, shots);
            for (int32_t s : shots) {
                int32_t first = 0, last = 0;
                if (!FindShotPointRange(header, rec, column, s, first, last))
                    AverageFail("Cannot reaload original data from file");
                ReadAverageValues(header, rec, f.XVar, f.YVar, first, last, curve);
                if (r == 0) {
                    if (curve.size() < kAverageMinPoints)
                        AverageFail(k == 0 ? "File 1 must have at least 2 points"
                                           : "File 2 must have at least 2 points");
                    sum = curve;
                } else {
                    // A separate vector is needed because SumOnCommonX clears its output. The X
                    // range can only stay or shrink with each curve added, so the end result
                    // covers what all curves share.
                    TAverageValues next;
                    SumOnCommonX(sum, curve, next);
                    sum.swap(next);
                }
                ++r;
            }
        }
        // No shot was summed, so all points form one curve and the divisor is 1.
        if (r == 0) {
            ReadAverageValues(header, rec, f.XVar, f.YVar, 0, header.NbPoints - 1, sum);
            r = 1;
        }
        // Dividing here gives each file the same weight whatever its number of shots: a file
        // averaging 2 over ten shots and one averaging 4 over two shots give 3.
        ScaleAverage(sum, r);
        if (k == 0) {
            total.swap(sum);
        } else {
            TAverageValues next;
            SumOnCommonX(total, sum, next);
            total.swap(next);
        }
    }
    ScaleAverage(total, static_cast<double>(files.size()));
    result.swap(total);
}

std::string AverageFileName(const std::vector<TAverageSource>& files) {
    if (files.empty()) return "";
    std::filesystem::path first(files.front().OrigName);
    // The folder is that of the first file, and of the last file only the bare name is used:
    // "d/a.mpr" and "e/b.mpr" give "d/a to b_Average.kxp".
    std::string base = (first.parent_path() / first.stem()).generic_string();
    if (files.size() > 1) base += " to " + std::filesystem::path(files.back().OrigName).stem().string();
    return base + "_Average.kxp";
}

std::string AverageComment(const std::vector<TAverageSource>& files) {
    // A stored text: the file system's names in Windows-1252, as every text of the file.
    const auto name = [](const TAverageSource& f) {
        return platform::Utf8ToWin1252(ShotFileOnly(f.OrigName));
    };
    if (files.size() == 1) return "Average : " + name(files.front());
    std::string text = "Average of " + std::to_string(files.size()) + " files : ";
    for (const TAverageSource& f : files)
        text += "\r\n  " + name(f) + "  ";
    return text;
}

bool WriteAverageFile(const std::vector<TAverageSource>& files, const TAverageValues& result) {
    const std::string name = AverageFileName(files);
    // An empty name means an empty list of files, so files.front() below is valid.
    if (name.empty()) return false;
    std::vector<std::string> sources;
    for (const TAverageSource& f : files) {
        // Both names go into the list, since the data file read and the file the user opened can
        // differ and neither may be overwritten.
        sources.push_back(f.DataFile);
        sources.push_back(f.OrigName);
    }
    if (RefuseResultOverSource(name, sources)) return false;
    std::error_code ec;
    if (std::filesystem::exists(name, ec) &&
        foundation::MyMessageBox("Rewrite " + ShotFileOnly(name) + " ?", foundation::kProductCaption,
                                 platform::MB_OKCANCEL | platform::MB_ICONQUESTION) != platform::IDOK)
        return false;
    std::vector<std::vector<double>> columns(2);
    // The column order, X then Y, must match the order of the variable ids passed to
    // WriteResultFileFrom.
    for (const TAverageValue& v : result) {
        columns[0].push_back(v.X);
        columns[1].push_back(v.Y);
    }
    // The comment goes into the file before it takes its name, which is never opened again to finish it.
    TResultFileSource source;
    datafiles::ClearExtDevConfig(source.ExtDevice);
    source.Comments = AverageComment(files);
    return WriteResultFileFrom(name, {files.front().XVar, files.front().YVar}, columns, source, false);
}

} // namespace lu::analysis
