/*
 * Reads the control potential, Ewe and current of chosen CV points, then takes the current
 * difference of two such lists on one of three potential grids. Both lists are walked in step:
 * FindScanVertex finds where a scan turns, the two scans must run the same way, the one that goes
 * further is trimmed, and the turning points start the next pair. InterpolateInScan supplies
 * values where a file has no point at the wanted potential. SubtractCvOnGridOf does its own walk
 * and trimming, while the merged and uniform grids share CvScanPairs and MatchScans. Refusals
 * leave as TSubtractError.
 */
#include "analysis/CvScanMatching.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "datafiles/VarIds.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFormat.h"

namespace lu::analysis {

namespace {

// Handed to SameDoubleRel when two turning potentials are compared; vertices that pass as equal
// leave both scans whole.
constexpr double kCvVertexTolerance = 0.001;
constexpr int kCvMinPoints = 3;
// Only the two low bits of the mode byte are compared; whatever the other bits hold is ignored.
constexpr uint8_t kCvModeMask = 0x03;

[[noreturn]] void CvFail(const std::string& text) {
    throw TSubtractError(text);
}

[[noreturn]] void CvNoMatch() {
    CvFail("cannot match file 1 and 2 scans");
}

// Both potentials are narrowed to single precision, so a difference too small for a float is no
// fall. Equal potentials do not fall either, which puts flat steps with the rising ones.
bool CvFalls(const TTrace3ValueDynArray& p, int32_t i, int32_t j) {
    return static_cast<float>(p[static_cast<size_t>(i)].X) > static_cast<float>(p[static_cast<size_t>(j)].X);
}

double CvX(const TTrace3ValueDynArray& p, int32_t i) {
    return p[static_cast<size_t>(i)].X;
}

// Gives -1 for an empty list; the subtractions run CvCheckSizes before they get here.
int32_t CvLast(const TTrace3ValueDynArray& p) {
    return static_cast<int32_t>(p.size()) - 1;
}

// One scan pair: starts and vertices of both files, and the matched ends.
struct TCvScanPair {
    // The vertices stay where FindScanVertex put them, while MatchScans may pull one end back
    // towards its start. Both are kept because the next pair starts at the vertex and
    // interpolation may still use the points between end and vertex.
    int32_t StartA = 0, VertexA = 0, StartB = 0, VertexB = 0, EndA = 0, EndB = 0;
    bool Rising = true;
};

// `raise` is true for the first pair, where a missing scan is a refusal; later it only means that
// a file has run out of scans. The ends and the direction are not filled in here.
bool FindScanPair(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b, bool raise, int32_t startA,
                  int32_t startB, TCvScanPair& pair) {
    pair.StartA = startA;
    pair.StartB = startB;
    if (!FindScanVertex(a, startA, pair.VertexA)) {
        if (raise) CvFail("cannot find file 1 first vertex E1");
        return false;
    }
    if (!FindScanVertex(b, startB, pair.VertexB)) {
        if (raise) CvFail("cannot find file 2 first vertex E1");
        return false;
    }
    return true;
}

void CvCheckSizes(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b) {
    if (a.size() < kCvMinPoints || b.size() < kCvMinPoints) CvFail("not enougth points");
}

// Every matched scan pair from the files' starts (the first must exist).
std::vector<TCvScanPair> CvScanPairs(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b) {
    std::vector<TCvScanPair> pairs;
    int32_t startA = 0, startB = 0;
    for (;;) {
        TCvScanPair p;
        if (!FindScanPair(a, b, pairs.empty(), startA, startB, p)) break;
        // A false result ends the list but keeps the pairs already found, whereas scans running in
        // opposite directions throw out of MatchScans.
        if (!MatchScans(a, b, p.StartA, p.VertexA, p.StartB, p.VertexB, p.Rising, p.EndA, p.EndB)) break;
        pairs.push_back(p);
        if (p.VertexA == CvLast(a) || p.VertexB == CvLast(b)) break;
        // A turning point belongs to two scans, as the end of one and the start of the next. The
        // untrimmed vertex is taken, so trimming never shifts the next scan, and as a vertex lies
        // after its start the loop moves forward each time.
        startA = p.VertexA;
        startB = p.VertexB;
    }
    return pairs;
}

} // namespace

void ReadCvPoints(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, const std::string& fileName,
                  const std::vector<int32_t>& dataIndexes, TTrace3ValueDynArray& points) {
    points.clear();
    const std::string name = std::filesystem::path(fileName).filename().string();
    int kControl = 0, kEwe = 0, kCurrent = 0, kMode = 0;
    const bool hasControl = datafiles::FindVarPosition(header, datafiles::kVarControl_V, kControl);
    const bool hasEwe = datafiles::FindVarPosition(header, datafiles::kVarEwe_V, kEwe);
    const bool meanCurrent = datafiles::FindVarPosition(header, datafiles::kVarMeanI_mA, kCurrent);
    if (!hasControl || !hasEwe ||
        (!meanCurrent && !datafiles::FindVarPosition(header, datafiles::kVarI_mA, kCurrent)))
        CvFail("Cannot find CV variables into " + platform::ReadableName(name) + " file");
    const bool hasMode = datafiles::FindVarPosition(header, datafiles::kVarMode, kMode);
    bool started = !hasMode;
    points.reserve(dataIndexes.size());
    for (int32_t i : dataIndexes) {
        const std::string readError =
            "Cannot read point " + std::to_string(i) + " into " + platform::ReadableName(name) + " file";
        if (!started) {
            uint8_t flags = 0;
            if (!datafiles::GetPointByte(i, kMode, header, rec, flags)) CvFail(readError);
            // Only leading points are tested. Once one point is under potential control, the later
            // ones are kept whatever their mode, and their mode is no longer read.
            if ((flags & kCvModeMask) != datafiles::kPointModePotential) continue;
            started = true;
        }
        float x = 0, y = 0;
        TTrace3Value p;
        p.DataIndex = i;
        if (!datafiles::GetPointSingle(i, kControl, header, rec, x) ||
            !datafiles::GetPointSingle(i, kEwe, header, rec, y))
            CvFail(readError);
        if (meanCurrent) {
            if (!datafiles::GetPointValue(i, kCurrent, header, rec, p.Z)) CvFail(readError);
        } else {
            float z = 0;
            if (!datafiles::GetPointSingle(i, kCurrent, header, rec, z)) CvFail(readError);
            p.Z = z;
        }
        p.X = x;
        p.Y = y;
        points.push_back(p);
    }
}

// The first step sets the direction and the walk goes on while the next steps agree: for X = 0, 1,
// 2, 1 from start 0 the vertex is index 2. A flat step prolongs a rising scan but ends a falling
// one. A start at the last point or outside the list gives false with `vertex` equal to `start`.
bool FindScanVertex(const TTrace3ValueDynArray& points, int32_t start, int32_t& vertex) {
    const int32_t count = static_cast<int32_t>(points.size());
    vertex = start;
    if (start < 0 || start + 1 >= count) return false;
    const bool falling = CvFalls(points, start, start + 1);
    int32_t v = start + 1;
    while (v + 1 < count && CvFalls(points, v, v + 1) == falling)
        ++v;
    vertex = v;
    return vertex > start;
}

// At most one end moves, point by point, until it no longer passes the other file's vertex. If
// rising scans turn at 1.0 V in a and 0.8 V in b, endB stays and endA stops at a's last point at
// or below 0.8 V. False means the walk came back to the start, so nothing is left to match.
bool MatchScans(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b, int32_t startA, int32_t vertexA,
                int32_t startB, int32_t vertexB, bool& rising, int32_t& endA, int32_t& endB) {
    endA = vertexA;
    endB = vertexB;
    const double sxa = CvX(a, startA), vxa = CvX(a, vertexA), sxb = CvX(b, startB), vxb = CvX(b, vertexB);
    rising = sxa <= vxa;
    // Tested before the tolerance, so opposite directions are refused even when the vertices
    // agree.
    if ((sxa > vxa) != (sxb > vxb)) CvNoMatch();
    if (foundation::SameDoubleRel(vxa, vxb, kCvVertexTolerance)) return true;
    if (rising && vxa > vxb) {
        while (CvX(a, endA) > vxb && endA > startA)
            --endA;
        return endA != startA;
    }
    if (rising) {
        while (CvX(b, endB) > vxa && endB > startB)
            --endB;
        return endB != startB;
    }
    // In falling scans the lower vertex goes further: b is trimmed when its vertex is the lower
    // one, a otherwise.
    if (vxa >= vxb) {
        while (CvX(b, endB) < vxa && endB > startB)
            --endB;
        return endB != startB;
    }
    while (CvX(a, endA) < vxb && endA > startA)
        --endA;
    return endA != startA;
}

bool InterpolateInScan(const TTrace3ValueDynArray& points, int32_t lo, int32_t hi, bool rising, double x,
                       int32_t& hint, double& y, double& z) {
    if (points.empty() || lo < 0 || hi >= static_cast<int32_t>(points.size()) || lo > hi) return false;
    // The hint is left from an earlier potential, so a series of x moving along the scan needs few
    // steps per call; the clamp brings it into this scan first.
    hint = std::clamp(hint, lo, hi);
    // The first loop goes up to or past x and the second steps back, leaving the hint at or before
    // x in scan direction, or on lo or hi when x lies outside.
    if (rising) {
        while (x > CvX(points, hint) && hint < hi)
            ++hint;
        while (x < CvX(points, hint) && hint > lo)
            --hint;
    } else {
        while (CvX(points, hint) > x && hint < hi)
            ++hint;
        while (CvX(points, hint) < x && hint > lo)
            --hint;
    }
    const TTrace3Value& h = points[static_cast<size_t>(hint)];
    if (x == h.X) {
        y = h.Y;
        z = h.Z;
        return true;
    }
    // The partner is the next point, or the previous one at hi, so an x outside the scan is
    // extrapolated from the two points at that end. A scan of a single point has no partner and
    // gives false.
    const int32_t j = hint == hi ? hint - 1 : hint + 1;
    if (j < lo || j > hi) return false;
    const TTrace3Value& o = points[static_cast<size_t>(j)];
    if (o.X != h.X) {
        // t is 0 at the partner and 1 at the hint: with o.X = 0.2, h.X = 0.1 and x = 0.125, t is
        // 0.75.
        const double t = (x - o.X) / (h.X - o.X);
        y = o.Y + t * (h.Y - o.Y);
        z = o.Z + t * (h.Z - o.Z);
    } else {
        // Two points at one potential have no slope and would divide by zero, so their mean is
        // taken.
        y = (o.Y + h.Y) / 2;
        z = (o.Z + h.Z) / 2;
    }
    return true;
}

void SubtractCvOnGridOf(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b, double factor,
                        TTrace3ValueDynArray& result) {
    result.clear();
    CvCheckSizes(a, b);
    const size_t capacity = a.size();
    int32_t startA = 0, startB = 0;
    bool first = true;
    for (;;) {
        TCvScanPair p;
        if (!FindScanPair(a, b, first, startA, startB, p)) break;
        const double sxa = CvX(a, p.StartA), vxa = CvX(a, p.VertexA), sxb = CvX(b, p.StartB),
                     vxb = CvX(b, p.VertexB);
        if ((sxa > vxa) != (sxb > vxb)) CvNoMatch();
        const bool rising = sxa <= vxa;
        int32_t endA = p.VertexA;
        if (!foundation::SameDoubleRel(vxa, vxb, kCvVertexTolerance)) {
            // Only a is trimmed, because only its potentials are written; b keeps its whole scan
            // for interpolation.
            while (endA > p.StartA && (rising ? CvX(a, endA) > vxb : CvX(a, endA) < vxb))
                --endA;
            if (endA == p.StartA) break;
        }
        int32_t s = p.StartA;
        if (first) {
            // Points of a that come before b's first potential are skipped instead of
            // extrapolated: with b rising from 0.1 V, a's points at 0 and 0.05 V are dropped.
            while (s < endA && (rising ? CvX(a, s) < sxb : CvX(a, s) > sxb))
                ++s;
            if (s == endA) CvNoMatch();
        } else {
            // The start is the turning point of the previous scan and was dealt with there, so it
            // is not written twice.
            ++s;
        }
        int32_t hint = p.StartB;
        for (int32_t i = s; i <= endA; ++i) {
            const TTrace3Value& pa = a[static_cast<size_t>(i)];
            double y = 0, z = 0;
            if (!InterpolateInScan(b, p.StartB, p.VertexB, rising, pa.X, hint, y, z)) CvNoMatch();
            if (result.size() < capacity) result.push_back({pa.DataIndex, pa.X, pa.Y, factor * (pa.Z - z)});
        }
        if (endA == CvLast(a) || p.VertexA == CvLast(a)) break;
        startA = p.VertexA;
        startB = p.VertexB;
        first = false;
    }
}

// Merges the two scans of each pair like sorted lists, taking the potential that comes first in
// scan direction. With a at 0.1 and 0.3 V and b at 0.2 V, rising, the records run 0.1, 0.2, 0.3,
// and the file without a point there is interpolated. The sign stays a minus b in every branch.
void SubtractCvOnMergedGrid(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b,
                            TTrace3ValueDynArray& result) {
    result.clear();
    CvCheckSizes(a, b);
    result.reserve(a.size() + b.size());
    for (const TCvScanPair& p : CvScanPairs(a, b)) {
        if (p.StartA == p.EndA || p.StartB == p.EndB) CvNoMatch();
        int32_t i = p.StartA, j = p.StartB, hintA = p.StartA, hintB = p.StartB;
        bool doneA = false, doneB = false;
        while (!doneA || !doneB) {
            const TTrace3Value& pa = a[static_cast<size_t>(i)];
            const TTrace3Value& pb = b[static_cast<size_t>(j)];
            bool advanceA = false, advanceB = false;
            double y = 0, z = 0;
            // Equal potentials give one record from two measured currents, and both cursors
            // advance.
            if (!doneA && !doneB && pa.X == pb.X) {
                result.push_back({pa.DataIndex, pa.X, pa.Y, pa.Z - pb.Z});
                advanceA = advanceB = true;
            } else if (!doneA && (doneB || (p.Rising ? pa.X < pb.X : pa.X > pb.X))) {
                hintB = j;
                if (!InterpolateInScan(b, p.StartB, p.VertexB, p.Rising, pa.X, hintB, y, z)) CvNoMatch();
                result.push_back({pa.DataIndex, pa.X, pa.Y, pa.Z - z});
                advanceA = true;
            } else {
                if (!InterpolateInScan(a, p.StartA, p.VertexA, p.Rising, pb.X, hintA, y, z)) CvNoMatch();
                // A record on b's potential still carries an index of a, that of the point where
                // the interpolation left hintA.
                result.push_back({a[static_cast<size_t>(hintA)].DataIndex, pb.X, pb.Y, z - pb.Z});
                advanceB = true;
            }
            if (advanceA) {
                // A cursor stays on its end once done, so its index remains valid while the other
                // file is finished.
                if (i == p.EndA)
                    doneA = true;
                else
                    ++i;
            }
            if (advanceB) {
                if (j == p.EndB)
                    doneB = true;
                else
                    ++j;
            }
        }
    }
}

void SubtractCvOnUniformGrid(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b,
                             const TFileSubstractionSettings& settings, TTrace3ValueDynArray& result) {
    result.clear();
    if (settings.PtsPerDecade) CvFail("devalidate the option : 'points per decade' with CV files");
    if (settings.LogSpacing) CvFail("devalidate the option : Log spacing with CV files");
    CvCheckSizes(a, b);
    if (settings.opt == kSubtractNbPoints && settings.NbPts <= 0)
        CvFail("the number of sampling points cannot be null");
    if (settings.opt == kSubtractEvery && !(settings.dt > 0)) CvFail("the sampling interval cannot be null");
    const std::vector<TCvScanPair> pairs = CvScanPairs(a, b);
    if (pairs.empty()) CvNoMatch();
    double total = 0, minSpan = 0;
    for (const TCvScanPair& p : pairs) {
        const double sxa = CvX(a, p.StartA), vxa = CvX(a, p.VertexA), sxb = CvX(b, p.StartB),
                     vxb = CvX(b, p.VertexB);
        // The span covers both files, from the outermost start to the outermost vertex, before any
        // trimming.
        const double span =
            p.Rising ? std::max(vxa, vxb) - std::min(sxa, sxb) : std::max(sxa, sxb) - std::min(vxa, vxb);
        total += span;
        minSpan = &p == &pairs.front() ? span : std::min(minSpan, span);
    }
    // Flat scans leave nothing to sample (and no step count to offer).
    if (!(minSpan > 0)) CvNoMatch();
    const int64_t count = static_cast<int64_t>(pairs.size());
    double step = 0;
    int64_t n = settings.NbPts;
    if (settings.opt == kSubtractNbPoints) {
        // One point is set aside for the very first potential and one per scan for a shortened
        // last step. With 103 points and 2 scans of 1 V each, the step is 2 / 100 = 0.02 V. Too
        // few points give an infinite or negative step, which the next test refuses.
        step = total / static_cast<double>(n - count - 1);
        if (step >= minSpan || step <= 0)
            CvFail("The number of points must be superior to " +
                   std::to_string(count + std::llround(total / minSpan) + 1));
    } else {
        step = settings.dt;
        if (minSpan <= step)
            CvFail("The sampling potential must be inferior to " +
                   foundation::FormatSignificant(minSpan, 4, false) + " V");
        // The same count the other way round: 2 V in steps of 0.02 V over 2 scans gives 100 + 2 +
        // 1 = 103.
        n = std::llround(total / step) + count + 1;
    }
    const size_t capacity = static_cast<size_t>(std::max<int64_t>(0, n));
    result.reserve(capacity);
    for (size_t q = 0; q < pairs.size(); ++q) {
        const TCvScanPair& p = pairs[q];
        const double sxa = CvX(a, p.StartA), sxb = CvX(b, p.StartB), exa = CvX(a, p.EndA),
                     exb = CvX(b, p.EndB);
        const double gs = p.Rising ? std::min(sxa, sxb) : std::max(sxa, sxb);
        const double ge = p.Rising ? std::max(exa, exb) : std::min(exa, exb);
        int32_t hintA = p.StartA, hintB = p.StartB;
        // Later scans begin at k = 1, since their k = 0 would repeat the turning point.
        for (int64_t k = q == 0 ? 0 : 1;; ++k) {
            // Multiplying k by the step avoids the rounding that repeated addition would pile up.
            // The last potential is pulled back onto the scan end: from 0 to 1 V by 0.3 V gives 0,
            // 0.3, 0.6, 0.9 and 1.
            double x = p.Rising ? gs + static_cast<double>(k) * step : gs - static_cast<double>(k) * step;
            const bool last = p.Rising ? x >= ge : x <= ge;
            if (p.Rising ? x > ge : x < ge) x = ge;
            double ya = 0, za = 0, yb = 0, zb = 0;
            if (!InterpolateInScan(a, p.StartA, p.VertexA, p.Rising, x, hintA, ya, za) ||
                !InterpolateInScan(b, p.StartB, p.VertexB, p.Rising, x, hintB, yb, zb))
                CvNoMatch();
            if (result.size() < capacity)
                result.push_back({a[static_cast<size_t>(hintA)].DataIndex, x, (ya + yb) / 2, za - zb});
            if (last) break;
        }
    }
}

} // namespace lu::analysis
