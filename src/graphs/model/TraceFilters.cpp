/*
 * Fills the filters that divide a file's points into loops, cycles, pads and shots, steps through
 * their numbers, and keeps the time limits for drawing files. Pads and shots share one reader: the
 * range decides whether the filter is active, then every point is read to collect the values that
 * GetNum steps through. Loops come from a table of start points instead. The time limits live in
 * one registry shared between threads, where SetFiles must list a file before a limit can be
 * stored for it.
 */
#include "graphs/model/TraceFilters.h"

#include <cmath>
#include <cstdlib>

#include "foundation/LuException.h"
#include "graphs/model/TraceFileAccess.h"

namespace lu::graphs {

namespace {

// The casts matter: tolower is undefined for the negative values a plain char can hold.
bool SameTextNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

using RangeReader = int32_t (*)(datafiles::TFileVarRec&, datafiles::TDataFileRec&, int32_t&, int32_t&);

bool ReadCounterValues(TTraceFilterBase& f, datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                       int column, RangeReader range, const char* routine) {
    return foundation::Guarded("TTraceFilterBase", routine, {}, false, [&] {
        f.Values.clear();
        int32_t first = 0, last = 0;
        const int32_t count = range(header, rec, first, last);
        f.Min = first;
        f.Max = last;
        f.Count = static_cast<uint32_t>(count);
        f.Active = count != 0;
        // A file without usable numbers is not an error: the filter just stays inactive.
        if (!f.Active) return true;
        // The cap applies to Count alone; Values still takes every run in the file.
        if (f.Count > 10000) f.Count = 10000;
        f.Values.reserve(f.Count);
        for (int32_t k = 0; k < header.NbPoints; ++k) {
            double v = 0;
            if (!datafiles::GetPointValue(k, column, header, rec, v)) return false;
            const double r = std::nearbyint(v);
            // NaN and values outside the 32-bit range become -1, because casting them to an
            // integer would be undefined.
            const int32_t n =
                (r > 2147483647.0 || r < -2147483648.0 || std::isnan(r)) ? -1 : static_cast<int32_t>(r);
            // Only neighbours are compared, so 1, 1, 2, 2, 1 is stored as 1, 2, 1 and a number may
            // occur more than once.
            if (f.Values.empty() || f.Values.back() != n) f.Values.push_back(n);
        }
        return true;
    });
}

} // namespace

// The base constructor calls this, and a virtual call there does not reach an override, so members
// added by a derived class must start out empty by themselves.
void TTraceFilterBase::Clear() {
    Active = false;
    Count = 0;
    Min = 0;
    Max = 0;
    Values.clear();
}

void TTraceFilterBase::TestMinVsMax() {
    if (Min > Max) std::swap(Min, Max);
}

// Without Values the sum is returned unclamped. Otherwise it is clamped to Min and Max, and then
// only the sign of step counts: with Values 1, 3, 7 and limits 1 to 7, a step of 1 from 3 gives 7
// and a step of -1 gives 1. A current number not in the list yields the plain sum.
int32_t TTraceFilterBase::GetNum(int32_t current, int32_t step) const {
    const int32_t result = current + step;
    if (Values.empty()) return result;
    if (result > Max) return Max;
    if (result < Min) return Min;
    const int n = static_cast<int>(Values.size());
    if (step == 0) {
        int32_t best = Values[0];
        int64_t bestDistance = -1;
        for (int32_t v : Values) {
            if (v == current) return v;
            // Widened to 64 bits since the difference of two 32-bit numbers can overflow. On a tie
            // the earlier value stays: 5 between 3 and 7 gives 3.
            const int64_t d = std::llabs(static_cast<int64_t>(v) - current);
            if (bestDistance < 0 || d < bestDistance) {
                best = v;
                bestDistance = d;
            }
        }
        return best;
    }
    if (step > 0) {
        for (int j = 0; j < n; ++j)
            if (Values[static_cast<size_t>(j)] == current)
                return j + 1 < n ? Values[static_cast<size_t>(j + 1)] : current;
        return result;
    }
    // Searches from the end, so a repeated number is left from its last occurrence, whereas
    // stepping up uses its first.
    for (int j = n - 1; j >= 0; --j)
        if (Values[static_cast<size_t>(j)] == current)
            return j > 0 ? Values[static_cast<size_t>(j - 1)] : current;
    return result;
}

void TLoopsFilter::Clear() {
    TTraceFilterBase::Clear();
    LoopIndexes.clear();
}

bool TLoopsFilter::GetLoopFromBin(const std::string& fileName) {
    return foundation::Guarded("TLoopsFilter", "GetLoopFromBin", {}, false, [&] {
        std::vector<uint32_t> table;
        Active = GetFileLoops(fileName, table);
        if (!Active) return false;
        LoopIndexes = std::move(table);
        // GetFileLoops returns true only with at least one entry, so this cannot wrap below zero.
        // Four entries give 3 loops, with Min 0 and Max 2.
        Count = static_cast<uint32_t>(LoopIndexes.size() - 1);
        Min = 0;
        Max = static_cast<int32_t>(Count) - 1;
        return true;
    });
}

// With entries 0, 100, 200, 300, point 150 passes 100 but not 200 and gives 2; point 350 gives 3,
// as the result stops at Count. Numbers here start at 1, while Min and Max start at 0.
int32_t TLoopsFilter::GetLoopNum(int32_t point) const {
    if (!Active || LoopIndexes.empty()) return -1;
    uint32_t i = 1;
    while (i < Count && i < LoopIndexes.size() &&
           static_cast<int64_t>(point) >= static_cast<int64_t>(LoopIndexes[i]))
        ++i;
    return static_cast<int32_t>(i);
}

// Values are read from column, but GetPadRange finds its column by itself, so the caller must pass
// the column of that same counter.
bool ReadNbPads(TTraceFilterBase& f, datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                int column) {
    return ReadCounterValues(f, header, rec, column, GetPadRange, "ReadNbPads");
}

bool ReadNbShots(TTraceFilterBase& f, datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                 int column) {
    return ReadCounterValues(f, header, rec, column, GetShotRange, "ReadNbShots");
}

void TTraceFilter::Clear() {
    Cycles.Clear();
    Loops.Clear();
    Pads.Clear();
    Shots.Clear();
}

void TTraceFilter::TestMinVsMax() {
    Cycles.TestMinVsMax();
    Loops.TestMinVsMax();
    Pads.TestMinVsMax();
    Shots.TestMinVsMax();
}

void TMaxTimeDisplayed::Clear() {
    std::lock_guard<std::mutex> guard(Lock);
    Times.clear();
    Files.clear();
}

// Limits start at 0, so a trace rebuild stops at the first point with a later time until the limit
// is raised.
void TMaxTimeDisplayed::SetFiles(const std::vector<std::string>& files) {
    std::lock_guard<std::mutex> guard(Lock);
    Files = files;
    Times.assign(files.size(), 0.0);
}

bool TMaxTimeDisplayed::IsDefined() const {
    std::lock_guard<std::mutex> guard(Lock);
    return !Files.empty() && Files.size() == Times.size();
}

// Takes no lock because its callers already hold it and std::mutex is not recursive. If a name is
// listed twice, the first entry is used.
int TMaxTimeDisplayed::IndexOf(const std::string& name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < Files.size() && i < Times.size(); ++i)
        if (SameTextNoCase(Files[i], name)) return static_cast<int>(i);
    return -1;
}

bool TMaxTimeDisplayed::HasFile(const std::string& name) const {
    std::lock_guard<std::mutex> guard(Lock);
    return IndexOf(name) >= 0;
}

// An unlisted file also gives 0, so ask HasFile to tell it from a limit that is still 0.
double TMaxTimeDisplayed::GetMaxTime(const std::string& name) const {
    std::lock_guard<std::mutex> guard(Lock);
    const int i = IndexOf(name);
    return i < 0 ? 0.0 : Times[static_cast<size_t>(i)];
}

void TMaxTimeDisplayed::SetMaxTimeOfFile(const std::string& name, double time) {
    std::lock_guard<std::mutex> guard(Lock);
    const int i = IndexOf(name);
    if (i >= 0) Times[static_cast<size_t>(i)] = time;
}

// The index is the file's position in the list last given to SetFiles.
void TMaxTimeDisplayed::SetMaxTime(int index, double time) {
    std::lock_guard<std::mutex> guard(Lock);
    if (index >= 0 && index < static_cast<int>(Times.size())) Times[static_cast<size_t>(index)] = time;
}

// A local static is constructed once, on first use, even when several threads call this together.
TMaxTimeDisplayed& MaxTimeDisplayed() {
    static TMaxTimeDisplayed registry;
    return registry;
}

} // namespace lu::graphs
