/*
 * Subtracts one curve from another and writes the difference as a data file. CheckSubtractPair
 * decides which kind of subtraction applies, and SubtractPoints takes that kind and the settings
 * to one grid routine, or to its SubtractCv counterpart for CV files. The grid routines here find
 * the shared x range with CommonXRange and use InterpolateYZAt for values at x positions that a
 * file lacks. Both helpers expect rising x, so falling impedance points are reversed before the
 * grid step and the result is turned back afterwards. WriteSubtractFile then spreads the points
 * over the columns of the kind.
 */
#include "analysis/SubtractFiles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "analysis/ResultFiles.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::analysis {

namespace {

// Fewest points accepted in either input file and in a grid counted per decade.
constexpr int kSubMinPoints = 3;
// The results of XDirection; SubtractPoints accepts only rising or falling for impedance files.
constexpr int kSubDirNone = 0, kSubDirRising = 1, kSubDirFalling = 2, kSubDirEqual = 3;

// Being [[noreturn]], it ends the calling function at once, so code after a failed check may rely
// on the condition that was checked.
[[noreturn]] void SubFail(const std::string& text) {
    throw TSubtractError(text);
}

bool SubIsCvExpCode(int32_t code) {
    return code == catalogue::expcode::OldCV || code == catalogue::expcode::CV;
}

bool SubIsPotentialX(int x) {
    return x == datafiles::kVarEwe_V || x == datafiles::kVarControl_V;
}

int32_t SubCount(const TTrace3ValueDynArray& p) {
    return static_cast<int32_t>(p.size());
}

const TTrace3Value& SubAt(const TTrace3ValueDynArray& p, int32_t i) {
    return p[static_cast<size_t>(i)];
}

} // namespace

// Only file 1's X variable is looked at here; CheckSubtractPair is what compares it with file 2's.
bool AsksForCvRepresentation(const TSubtractFileInfo& f1, const TSubtractFileInfo& f2) {
    return SubIsCvExpCode(f1.ExpCode) && SubIsCvExpCode(f2.ExpCode) && !SubIsPotentialX(f1.XVar);
}

// The order of the checks decides which text the user sees when several apply. A CV pair drawn
// against time has `cv` false, because that flag also needs a potential on X, and is subtracted as
// time files.
ESubtractKind CheckSubtractPair(const TSubtractFileInfo& f1, const TSubtractFileInfo& f2) {
    const bool eis = f1.Eis && f2.Eis;
    const bool cv = f1.Cv && f2.Cv && SubIsPotentialX(f1.XVar);
    // Comes first so that the later checks can look at file 1's variables alone.
    if (!datafiles::AreEquivVars(f1.XVar, f2.XVar) || !datafiles::AreEquivVars(f1.YVar, f2.YVar))
        SubFail("File 1 and 2 must have the same units");
    if (f1.XVar != datafiles::kVarTime_s && !eis && !cv)
        SubFail("X axis must be time, or file must be an CV or an EIS file");
    if (f1.Eis != f2.Eis) SubFail("both files must be of EIS type");
    if (eis && f1.XVar != datafiles::kVarReZ_Ohm && f1.YVar != datafiles::kVarMinusImZ_Ohm)
        SubFail("Turn into Nyquist representation to perform the operation");
    if (SubIsPotentialX(f1.XVar) && !cv) SubFail("Invalid files type (must be CV or LP...)");
    return eis ? ESubtractKind::Eis : cv ? ESubtractKind::Cv : ESubtractKind::Time;
}

int XDirection(const TTrace3ValueDynArray& points) {
    if (points.empty()) return kSubDirNone;
    if (points.size() == 1) return kSubDirEqual;
    int dir = kSubDirEqual;
    for (size_t i = 1; i < points.size(); ++i) {
        const double d = points[i].X - points[i - 1].X;
        const int step = d > 0 ? kSubDirRising : d < 0 ? kSubDirFalling : kSubDirEqual;
        if (step == kSubDirEqual) {
            // Once a direction is set, a repeated x breaks it: 1, 2, 2 gives 0, while 1, 2, 3
            // gives 1.
            if (dir != kSubDirEqual) return kSubDirNone;
        } else if (dir == kSubDirEqual) {
            dir = step;
        } else if (step != dir) {
            return kSubDirNone;
        }
    }
    return dir;
}

void ReversePoints(TTrace3ValueDynArray& points) {
    std::reverse(points.begin(), points.end());
}

// Takes the first x of a at or above b's first and the last x of a at or below b's last, so b must
// rise too. With a at 0, 1, 2, 3, 4, 5 and b from 1.5 to 3.5 the result is 2 .. 3. When b falls
// between two points of a, such as a at 0, 10 and b from 4 to 6, first is 1 and last 0: callers
// must take last < first as no common points.
void CommonXRange(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b, int32_t& first,
                  int32_t& last) {
    // These values already describe an empty range, and they stand when either array is empty.
    first = SubCount(a);
    last = -1;
    if (a.empty() || b.empty()) return;
    for (int32_t i = 0; i < SubCount(a); ++i)
        if (SubAt(a, i).X >= b.front().X) {
            first = i;
            break;
        }
    for (int32_t i = SubCount(a) - 1; i >= 0; --i)
        if (SubAt(a, i).X <= b.back().X) {
            last = i;
            break;
        }
}

// Looks for the segment around x starting from `hint`, so a run of rising x values passes over b
// once instead of searching it anew for each point. On return `hint` is the lower point of the
// segment used, or the point that matched x exactly. An empty b gives zeros and leaves `hint`
// alone.
void InterpolateYZAt(const TTrace3ValueDynArray& b, int32_t& hint, double x, double& y, double& z) {
    const int32_t n = SubCount(b);
    y = z = 0;
    if (n == 0) return;
    // A caller's start index may lie outside b, for instance when CommonXRange returned the point
    // count as first.
    hint = std::clamp(hint, 0, n - 1);
    // An exact match returns the stored values themselves, free of interpolation rounding.
    if (SubAt(b, hint).X == x) {
        y = SubAt(b, hint).Y;
        z = SubAt(b, hint).Z;
        return;
    }
    // The hint is past x: step back to the last point not above x, or to point 0 when x lies
    // before them all.
    if (SubAt(b, hint).X > x) {
        while (hint > 0 && SubAt(b, hint).X > x)
            --hint;
    } else {
        // Steps forward to the last point not above x. With x values 0, 1, 2, 3, hint 0 and x =
        // 1.5, i stops at 2 and the hint becomes 1.
        int32_t i = hint + 1;
        while (i < n - 1 && SubAt(b, i).X <= x)
            ++i;
        hint = i - 1;
    }
    // A single point has no segment, so its values hold for every x.
    if (n == 1) {
        hint = 0;
        y = b[0].Y;
        z = b[0].Z;
        return;
    }
    // Keeps hint + 1 inside the array; beyond the last point the final segment is used, which is
    // where the extrapolation comes from.
    hint = std::clamp(hint, 0, n - 2);
    const TTrace3Value &p = SubAt(b, hint), &q = SubAt(b, hint + 1);
    // Two points at the same x would divide by zero below; the lower one's values are taken.
    if (p.X == q.X) {
        y = p.Y;
        z = p.Z;
        return;
    }
    // Between x = 1 and x = 2, x = 1.5 gives t = 0.5; at x = 3 the same segment gives t = 2,
    // beyond its end.
    const double t = (x - p.X) / (q.X - p.X);
    y = p.Y + t * (q.Y - p.Y);
    z = p.Z + t * (q.Z - p.Z);
}

// Keeps a's own points, including their data indexes, and interpolates only b. `factor` restores
// the sign when the files are swapped: with a as file 2, -1 times (file 2 - file 1) is file 1 -
// file 2.
void SubtractOnGridOf(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b, double factor,
                      TTrace3ValueDynArray& result) {
    result.clear();
    int32_t first = 0, last = 0;
    CommonXRange(a, b, first, last);
    // Zero or negative when nothing is shared, since CommonXRange then returns last below first.
    const int32_t count = last - first + 1;
    if (count <= 0) SubFail("file 1 and 2 have no common x values");
    if (count <= 2) SubFail("file 1 and 2 have less than 2 points with common x values");
    result.reserve(static_cast<size_t>(count));
    int32_t hint = 0;
    for (int32_t k = first; k <= last; ++k) {
        const TTrace3Value& p = SubAt(a, k);
        double y = 0, z = 0;
        InterpolateYZAt(b, hint, p.X, y, z);
        result.push_back({p.DataIndex, p.X, factor * (p.Y - y), factor * (p.Z - z)});
    }
}

// Walks both files like a merge of two sorted lists, taking the smaller x each time and
// interpolating the other file there. Each result is a - b, whichever file supplied the x.
void SubtractOnMergedGrid(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b,
                          TTrace3ValueDynArray& result) {
    result.clear();
    int32_t fa = 0, la = 0, fb = 0, lb = 0;
    CommonXRange(a, b, fa, la);
    CommonXRange(b, a, fb, lb);
    // An empty range can count below zero, which would become a huge size in the cast, hence the
    // lower bound of 0 on each side.
    result.reserve(static_cast<size_t>(std::max(0, la - fa + 1) + std::max(0, lb - fb + 1)));
    int32_t i = fa, j = fb, hintA = std::max(0, fa), hintB = std::max(0, fb);
    while (i <= la || j <= lb) {
        double y = 0, z = 0;
        // An x present in both files makes one result point, and both indexes must move on or it
        // would appear twice.
        if (i <= la && j <= lb && SubAt(a, i).X == SubAt(b, j).X) {
            const TTrace3Value &p = SubAt(a, i), &q = SubAt(b, j);
            result.push_back({p.DataIndex, p.X, p.Y - q.Y, p.Z - q.Z});
            ++i;
            ++j;
        } else if (i <= la && (j > lb || SubAt(a, i).X < SubAt(b, j).X)) {
            const TTrace3Value& p = SubAt(a, i);
            InterpolateYZAt(b, hintB, p.X, y, z);
            result.push_back({p.DataIndex, p.X, p.Y - y, p.Z - z});
            ++i;
        } else {
            const TTrace3Value& q = SubAt(b, j);
            InterpolateYZAt(a, hintA, q.X, y, z);
            // The data index must refer to a, so b's point borrows that of the a point where the
            // interpolation just left hintA; the call has to come first.
            result.push_back({SubAt(a, hintA).DataIndex, q.X, y - q.Y, z - q.Z});
            ++j;
        }
    }
    if (result.empty()) SubFail("file 1 and 2 have no common x values");
}

void SubtractOnUniformGrid(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b,
                           const TFileSubstractionSettings& settings, TTrace3ValueDynArray& result) {
    result.clear();
    int32_t fa = 0, la = 0, fb = 0, lb = 0;
    CommonXRange(a, b, fa, la);
    CommonXRange(b, a, fb, lb);
    if (fa > la || fb > lb) SubFail("file 1 and 2 have no common x values");
    // The grid runs between the innermost common points of the two files, not between the ends of
    // b's range.
    const double xs = std::max(SubAt(a, fa).X, SubAt(b, fb).X);
    const double xe = std::min(SubAt(a, la).X, SubAt(b, lb).X);
    // Written as a negation so that a NaN bound is refused as well as a range of a single x.
    if (!(xs < xe)) SubFail("file 1 and 2 have no common x values");
    int64_t n = 0;
    std::vector<double> grid;
    if (settings.opt == kSubtractNbPoints) {
        n = settings.NbPts;
        if (n <= 2) SubFail("the subtraction file must have at least 2 points");
        if (settings.LogSpacing) {
            if (xs <= 0) SubFail("log spacing needs a common x range above 0");
            if (settings.PtsPerDecade) {
                // Points per decade times the decades rounded to a whole number, plus the closing
                // point: 1 to 1000 with 10 per decade gives 3 * 10 + 1 = 31. A range under half a
                // decade rounds to 0 decades, leaving one point, which is refused.
                n = static_cast<int64_t>(std::rint(std::log10(xe) - std::log10(xs))) * n + 1;
                if (n < kSubMinPoints) SubFail("the subtraction file must have at least 2 points");
            }
            // The grid still runs from xs to xe when the decade count was rounded, as the ratio is
            // taken over n - 1 steps; n is at least 3 here, so the exponent is finite.
            const double ratio = std::pow(xe / xs, 1.0 / static_cast<double>(n - 1));
            for (int64_t g = 0; g < n; ++g)
                grid.push_back(xs * std::pow(ratio, static_cast<double>(g)));
        } else {
            for (int64_t g = 0; g < n; ++g)
                grid.push_back(xs + static_cast<double>(g) * (xe - xs) / static_cast<double>(n - 1));
        }
    } else if (settings.opt == kSubtractEvery) {
        if (!(settings.dt > 0)) SubFail("the sampling interval cannot be null");
        // The step is kept exactly, so the last point need not fall on xe: a range of 1 with dt =
        // 0.3 gives rint(3.33) + 1 = 4 points, ending 0.9 after xs.
        n = static_cast<int64_t>(std::rint((xe - xs) / settings.dt)) + 1;
        if (n <= 2)
            SubFail("the resulting number of points would be too small, reduce the sampling interval");
        for (int64_t g = 0; g < n; ++g)
            grid.push_back(xs + static_cast<double>(g) * settings.dt);
    } else {
        SubFail("invalid option");
    }
    result.reserve(grid.size());
    int32_t hintA = fa, hintB = fb;
    for (double x : grid) {
        double ya = 0, za = 0, yb = 0, zb = 0;
        InterpolateYZAt(a, hintA, x, ya, za);
        InterpolateYZAt(b, hintB, x, yb, zb);
        // Read after the interpolation, hintA names the file 1 point whose data index goes with
        // this grid x.
        result.push_back({SubAt(a, hintA).DataIndex, x, ya - yb, za - zb});
    }
}

// Both files come by value, so reversing them below leaves the caller's arrays untouched. Only
// impedance files have their x order checked here.
void SubtractPoints(ESubtractKind kind, const TFileSubstractionSettings& settings, TTrace3ValueDynArray file1,
                    TTrace3ValueDynArray file2, TTrace3ValueDynArray& result) {
    result.clear();
    if (file1.size() < kSubMinPoints) SubFail("File 1 must have at least 2 points");
    if (file2.size() < kSubMinPoints) SubFail("File 2 must have at least 2 points");
    if (kind == ESubtractKind::Cv) {
        switch (settings.opt) {
        case kSubtractOnFile1:
            SubtractCvOnGridOf(file1, file2, 1, result);
            break;
        case kSubtractOnFile2:
            // The files are swapped to use file 2's points, and -1 turns the difference back into
            // file 1 - file 2.
            SubtractCvOnGridOf(file2, file1, -1, result);
            break;
        case kSubtractOnBoth:
            SubtractCvOnMergedGrid(file1, file2, result);
            break;
        case kSubtractNbPoints:
        case kSubtractEvery:
            SubtractCvOnUniformGrid(file1, file2, settings, result);
            break;
        default:
            SubFail("option not available");
        }
        // Scans that share no potential leave nothing to write: no empty file is made as a result.
        if (result.empty()) SubFail("cannot match file 1 and 2 scans");
        return;
    }
    bool file1Falls = false;
    if (kind == ESubtractKind::Eis) {
        const int d1 = XDirection(file1), d2 = XDirection(file2);
        if (d1 != kSubDirRising && d1 != kSubDirFalling) SubFail("file 1 must have regular x values");
        if (d2 != kSubDirRising && d2 != kSubDirFalling) SubFail("file 2 must have regular x values");
        // Remembered because file1 itself is reversed next, and the result must return to this
        // order whichever grid is chosen.
        file1Falls = d1 == kSubDirFalling;
        if (file1Falls) ReversePoints(file1);
        if (d2 == kSubDirFalling) ReversePoints(file2);
    }
    switch (settings.opt) {
    case kSubtractOnFile1:
        SubtractOnGridOf(file1, file2, 1, result);
        break;
    case kSubtractOnFile2:
        SubtractOnGridOf(file2, file1, -1, result);
        break;
    case kSubtractOnBoth:
        SubtractOnMergedGrid(file1, file2, result);
        break;
    case kSubtractNbPoints:
    case kSubtractEvery:
        SubtractOnUniformGrid(file1, file2, settings, result);
        break;
    default:
        SubFail("option not available");
    }
    if (file1Falls) ReversePoints(result);
}

// Any unreadable value raises an error naming the point and the file, so a normal return means one
// point per data index, in the order given.
void ReadEisPoints(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, const std::string& fileName,
                   int freqColumn, int reColumn, int imColumn, const std::vector<int32_t>& dataIndexes,
                   TTrace3ValueDynArray& points) {
    points.clear();
    points.reserve(dataIndexes.size());
    for (int32_t i : dataIndexes) {
        float f = 0, re = 0, im = 0;
        if (!datafiles::GetPointSingle(i, freqColumn, header, rec, f) ||
            !datafiles::GetPointSingle(i, reColumn, header, rec, re) ||
            !datafiles::GetPointSingle(i, imColumn, header, rec, im))
            SubFail("Cannot read point " + std::to_string(i) + " into " +
                    std::filesystem::path(fileName).filename().string() + " file");
        points.push_back({i, f, re, im});
    }
}

bool WriteSubtractFile(const std::string& fileName, ESubtractKind kind, const TTrace3ValueDynArray& result,
                       int xVar, int yVar, const std::string& cycleSource) {
    std::vector<int> vars;
    std::vector<std::vector<double>> columns;
    // Five is the widest layout, the impedance one; a further column needs a larger number here,
    // or the references already taken would dangle.
    columns.reserve(5); // the columns are filled through references: no reallocation
    // Adds the variable id and its column together, so that `vars` and `columns` stay in step.
    auto column = [&](int id) -> std::vector<double>& {
        vars.push_back(id);
        columns.emplace_back();
        columns.back().reserve(result.size());
        return columns.back();
    };
    if (kind == ESubtractKind::Cv) {
        auto& x = column(datafiles::kVarControl_V);
        auto& y = column(datafiles::kVarEwe_V);
        auto& z = column(datafiles::kVarMeanI_mA);
        for (const TTrace3Value& p : result) {
            x.push_back(p.X);
            y.push_back(p.Y);
            z.push_back(p.Z);
        }
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        // The cycle column is added only if the source opens and holds cycle numbers; otherwise
        // the file is written with three columns.
        int k = 0;
        if (datafiles::OpenFileDataCache(cycleSource, header, rec) &&
            datafiles::FindVarPosition(header, datafiles::kVarCycleNumber, k)) {
            auto& c = column(datafiles::kVarCycleNumber);
            for (const TTrace3Value& p : result) {
                double v = 0;
                // DataIndex is looked up in `cycleSource`, so the result's indexes must belong to
                // that file.
                datafiles::GetPointValue(p.DataIndex, k, header, rec, v);
                c.push_back(v);
            }
        }
    } else if (kind == ESubtractKind::Eis) {
        auto& f = column(datafiles::kVarFreq_Hz);
        auto& re = column(datafiles::kVarReZ_Ohm);
        auto& im = column(datafiles::kVarMinusImZ_Ohm);
        auto& mod = column(datafiles::kVarAbsZ_Ohm);
        auto& phase = column(datafiles::kVarPhaseZ_deg);
        for (const TTrace3Value& p : result) {
            f.push_back(p.X);
            re.push_back(p.Y);
            im.push_back(p.Z);
            mod.push_back(std::hypot(p.Y, p.Z));
            // Z holds -Im(Z), so its sign is turned back for the phase: Re = 1 and -Im = 1 give
            // -45 degrees and a modulus of about 1.414.
            phase.push_back(std::atan2(-p.Z, p.Y) * 180 / std::numbers::pi);
        }
    } else {
        // Time files carry one dependent value, so Z is not written.
        auto& x = column(xVar);
        auto& y = column(yVar);
        for (const TTrace3Value& p : result) {
            x.push_back(p.X);
            y.push_back(p.Y);
        }
    }
    return WriteResultFile(fileName, vars, columns, false);
}

} // namespace lu::analysis
