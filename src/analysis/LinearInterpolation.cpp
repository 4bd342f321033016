/*
 * Resamples a run of data points onto evenly spaced times and writes them to a new file with the
 * source's variables. ReadInterpolationTimes fetches the selected times, InterpolationGridSize
 * turns a point count or a step into a grid, and WriteInterpolatedFile walks that grid. For each
 * grid time it moves an upper bracketing index forward, has TIntplWriter build the point's bytes
 * from the source, and collects them in a batch buffer. The writer carries undistributed charge
 * between grid points, so StartRemainder has to come first and the points have to be made in
 * ascending order.
 */
#include "analysis/LinearInterpolation.h"

#include <cerrno>

#include "platform/Files.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <filesystem>

#include "datafiles/DataFileWriter.h"
#include "datafiles/LeBytes.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "fileio/XLQfileIO.h"
#include "foundation/LuFormat.h"

namespace lu::analysis {

namespace {

using datafiles::TDataFileRec;
using datafiles::TFileVarRec;

constexpr int kIntplMinPoints = 3;
constexpr uint8_t kIntplNsChangesBit = 0x20;
const char* const kIntplSuffix = "_intpl";
const char* const kIntplExtension = ".kxp";

std::string IntplVarName(int id) {
    return id >= 1 && id <= datafiles::kMaxVarId ? datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(id)]
                                                 : std::string();
}

// The raw bytes of variable position k of point i (valid until the next read), or nullptr.
const uint8_t* IntplField(int32_t i, int k, TFileVarRec& header, TDataFileRec& rec) {
    double v = 0;
    const uint8_t* field = nullptr;
    bool outOfRange = false, truncated = false;
    // Only the field pointer is handed on; v and both flags are dropped, so callers recognise a
    // failed read by the null pointer.
    datafiles::GetPointVarData(i, k, header, rec, v, &field, outOfRange, truncated);
    return field;
}

// The value of a stored float or double field; NaN stays NaN.
double IntplDecode(uint8_t storage, const uint8_t* field) {
    return storage == datafiles::kVarDouble ? datafiles::GetF64(field) : datafiles::GetF32(field);
}

// Reads the source and fills the output's points one by one.
class TIntplWriter {
public:
    TIntplWriter(TFileVarRec& header, TDataFileRec& rec, int32_t firstData, const std::vector<float>& times)
        : H(header), R(rec), First(firstData), T(times) {}

    // The bytes of grid point g at time `time` into `point`; false with the reason.
    bool MakePoint(int32_t g, long double time, int32_t pos, int32_t prevPos, double prevTime,
                   std::vector<uint8_t>& point, std::string& error) {
        // Bytes that no variable writes reach the file as zero.
        std::fill(point.begin(), point.end(), 0);
        // pos is the upper bracketing index and has to be at least 1. The strict comparison gives
        // a tie to the earlier point: between times 0 and 10, grid time 5 compares 5 < 5 and takes
        // pos - 1, while 6 compares 4 < 6 and takes pos.
        const int32_t nearest =
            static_cast<double>(T[static_cast<size_t>(pos)]) - static_cast<double>(time) <
                    static_cast<double>(time) - static_cast<double>(T[static_cast<size_t>(pos - 1)])
                ? pos
                : pos - 1;
        const double t = static_cast<double>(time);
        const double t0 = T[static_cast<size_t>(pos - 1)], t1 = T[static_cast<size_t>(pos)];
        // Zero when both bracketing points have the same time. The caller's walk leaves that to
        // the first or the last pair of the selection, and each division by span below is guarded
        // for it.
        const double span = t1 - t0;
        bool nsChange = false, flagsCopied = false;
        for (int k = 1; k <= H.NbVar; ++k) {
            const int id = H.VarIds[static_cast<size_t>(k - 1)];
            const uint8_t storage = datafiles::VarType(id);
            // VarIds counts from 0 and VarOffsets from 1. The offsets are the source's, so the
            // output needs the same variables in the same order.
            uint8_t* out = point.data() + R.VarOffsets[static_cast<size_t>(k)];
            auto fail = [&](int32_t i) {
                error = "Cannot get point " + std::to_string(First + i) + " " + IntplVarName(id) + " value !";
                return false;
            };
            auto copyNearest = [&](int width) {
                const uint8_t* f = IntplField(First + nearest, k, H, R);
                if (!f) return fail(nearest);
                std::copy(f, f + width, out);
                return true;
            };
            auto valueAt = [&](int32_t i, double& v) {
                const uint8_t* f = IntplField(First + i, k, H, R);
                if (!f) return fail(i);
                v = IntplDecode(storage, f);
                return true;
            };
            // fromZero replaces the lower value by 0. For t0 = 10, t1 = 20, t = 15 and stored
            // values 8 and 4, the result is 0 + 5 * 4 / 10 = 2 instead of 8 + 5 * -4 / 10 = 6.
            auto linear = [&](bool fromZero, double& v) {
                double a = 0, b = 0;
                if (!valueAt(pos - 1, a) || !valueAt(pos, b)) return false;
                if (fromZero) a = 0;
                v = span != 0 ? a + (t - t0) * (b - a) / span : a;
                return true;
            };
            switch (storage) {
            case datafiles::kVarByte:
                if (datafiles::IsFlagVar(id)) {
                    if (id == datafiles::kVarNsChanges) {
                        // Read from the lower bracketing point, not the nearest, because it
                        // decides how the half-cycle charge is interpolated over this interval.
                        // The result reaches only variables placed after this one in VarIds.
                        const uint8_t* f = IntplField(First + pos - 1, k, H, R);
                        if (!f) return fail(pos - 1);
                        nsChange = (*f & kIntplNsChangesBit) != 0;
                    }
                    // The first flag variable met copies one byte and the others write nothing.
                    // This test has to follow the block above, or nsChange would stay false when
                    // another flag came first.
                    if (flagsCopied) break;
                    flagsCopied = true;
                }
                if (!copyNearest(1)) return false;
                break;
            case datafiles::kVarInt16:
                if (!copyNearest(2)) return false;
                break;
            case datafiles::kVarSingle: {
                double v = 0;
                if (!linear(false, v)) return false;
                datafiles::PutF32(out, static_cast<float>(v));
                break;
            }
            case datafiles::kVarDouble: {
                double v = 0;
                if (id == datafiles::kVarTime_s) {
                    v = t;
                } else if (id == datafiles::kVarCycleNumber) {
                    // Interpolating between two cycles would give a fractional cycle number, so
                    // the nearest point's double is copied whole.
                    if (!copyNearest(8)) return false;
                    break;
                } else if (id == datafiles::kVarDq_mAh) {
                    double vp = 0;
                    if (!valueAt(pos, vp)) return false;
                    if (prevPos < pos) {
                        // The grid has left its old interval: this point takes what remained
                        // there, the whole charge of any interval skipped, and its part of the new
                        // one. With times 0, 10, 20, 30, increments 0, 4, 6, 2 and a step of 15,
                        // the remainder starts at 4; grid time 15 gets 4 + 3 = 7 and leaves 3, and
                        // grid time 30 gets 3 + 2 = 5, so 7 + 5 equals 4 + 6 + 2.
                        v = Remainder;
                        for (int32_t i = prevPos + 1; i <= pos - 1; ++i) {
                            double vi = 0;
                            if (!valueAt(i, vi)) return false;
                            v += vi;
                        }
                        const double part = span != 0 ? (t - t0) * vp / span : vp;
                        v += part;
                        Remainder = vp - part;
                    } else {
                        // Still in the same interval: the charge for the time since the previous
                        // grid point is taken off the remainder. At the first grid point prevTime
                        // equals t, so the value is 0.
                        v = span != 0 ? (t - prevTime) * vp / span : 0;
                        Remainder -= v;
                    }
                } else if (!linear(id == datafiles::kVarHalfCycleDQ_mAh && nsChange, v)) {
                    return false;
                }
                datafiles::PutF64(out, v);
                break;
            }
            default:
                break; // a variable without storage writes nothing
            }
        }
        (void)g;
        return true;
    }

    // The remainder starts with the charge of the first interval: the grid starts at the first selected time,
    // so none of it has been given to a grid point yet. False when the file has that variable but the point
    // cannot be read.
    bool StartRemainder(std::string& error) {
        Remainder = 0;
        for (int k = 1; k <= H.NbVar; ++k) {
            if (H.VarIds[static_cast<size_t>(k - 1)] != datafiles::kVarDq_mAh) continue;
            const uint8_t* f = IntplField(First + 1, k, H, R);
            if (!f) {
                error = "Cannot get point " + std::to_string(First + 1) + " " +
                        IntplVarName(datafiles::kVarDq_mAh) + " value !";
                return false;
            }
            Remainder = IntplDecode(datafiles::VarType(datafiles::kVarDq_mAh), f);
        }
        return true;
    }

    // Charge of the current interval not yet given to a grid point. MakePoint changes it, so
    // making one grid point twice would break the sum.
    double Remainder = 0;

private:
    TFileVarRec& H;
    TDataFileRec& R;
    // File index of the first selected time: index i of T is file point First + i.
    int32_t First;
    const std::vector<float>& T;
};

} // namespace

bool ReadInterpolationTimes(TFileVarRec& header, TDataFileRec& rec, int32_t firstData, int32_t lastData,
                            std::vector<float>& times, std::string& error) {
    times.clear();
    int column = 0;
    if (!datafiles::FindVarPosition(header, datafiles::kVarTime_s, column)) {
        error = "Do not find time variable into the selected file !";
        return false;
    }
    // Widened before the subtraction so that extreme indexes cannot overflow; a last index before
    // the first gives zero or less and is refused.
    const int64_t count = static_cast<int64_t>(lastData) - firstData + 1;
    if (count < kIntplMinPoints) {
        error = "The number of selected points must be greater then 3 !";
        return false;
    }
    times.reserve(static_cast<size_t>(count));
    for (int32_t i = firstData; i <= lastData; ++i) {
        double v = 0;
        if (!datafiles::GetPointValue(i, column, header, rec, v)) {
            error = "Cannot get point " + std::to_string(i) + " " + IntplVarName(datafiles::kVarTime_s) +
                    " value !";
            times.clear();
            return false;
        }
        // Narrowed to float: the grid, the bracketing and the spans are all worked out from these
        // rounded times.
        times.push_back(static_cast<float>(v));
    }
    return true;
}

bool InterpolationGridSize(bool byPoints, double points, float step, const std::vector<float>& times,
                           int64_t& count, float& dt, std::string& error) {
    if (times.size() < 2) {
        error = "The number of selected points must be greater then 3 !";
        return false;
    }
    const double span = static_cast<double>(times.back()) - static_cast<double>(times.front());
    // Counts beyond what a 64-bit integer holds are held there: the caller holds them far lower.
    constexpr double kIntplCountCeiling = 9.2e18;
    if (byPoints) {
        const double n = std::rint(points);
        if (!(n > 0)) {
            error = "The number of sampling points cannot be null !";
            return false;
        }
        count = static_cast<int64_t>(std::min(n, kIntplCountCeiling));
        // count points have count - 1 intervals between them: 5 points over a span of 10 give a
        // step of 2.5. Leaving dt alone for smaller counts keeps a count of 1 from dividing by
        // zero.
        if (count >= kIntplMinPoints) dt = static_cast<float>(span / static_cast<double>(count - 1));
    } else {
        if (!(step > 0)) {
            error = "The sampling rate cannot be null !";
            return false;
        }
        dt = step;
        // Rounding can put the last grid time beyond the selection: a span of 10 with a step of 4
        // gives 3.5, rounded to 4 points at 0, 4, 8 and 12 from the first time.
        const double n = std::rint(span / static_cast<double>(step) + 1);
        // A NaN or negative result becomes 0 before the cast and is refused below.
        count = !(n >= 0) ? 0 : static_cast<int64_t>(std::min(n, kIntplCountCeiling));
    }
    if (count < kIntplMinPoints) {
        error = "The number of interpolated points must be greater than 3 !";
        return false;
    }
    return true;
}

int32_t InterpolationMaxPoints(int pointSize) {
    // Points of 100 bytes, for example, are held to about 21 million by the 32-bit length. The max
    // keeps a size of 0 from dividing.
    const int64_t held = (int64_t{INT32_MAX} - datafiles::kDataHeaderSize) / std::max(pointSize, 1);
    return static_cast<int32_t>(std::min<int64_t>(kInterpolationMaxPoints, held));
}

float InterpolationStepFor(int32_t count, const std::vector<float>& times) {
    if (times.size() < 2 || count < 2) return 0;
    return static_cast<float>((static_cast<double>(times.back()) - static_cast<double>(times.front())) /
                              (count - 1));
}

std::string InterpolationFileName(const std::string& source) {
    std::string name = source;
    foundation::AddFileNameSuffix(name, kIntplSuffix, true, std::string::npos);
    std::filesystem::path p(name);
    p.replace_extension(kIntplExtension);
    return p.generic_string();
}

bool WriteInterpolatedFile(const std::string& dataFile, const std::string& settingsSource, int32_t firstData,
                           const std::vector<float>& times, int32_t count, float dt,
                           const std::string& output, std::string& error, TInterpolationTail* tail,
                           const TStopToken* stop, const numerics::TProgressCallback& progress,
                           const numerics::TProgressClock& clock) {
    const int32_t n = static_cast<int32_t>(times.size());
    if (n < kIntplMinPoints || count < kIntplMinPoints) {
        error = "The number of interpolated points must be greater than 3 !";
        return false;
    }
    TFileVarRec header;
    TDataFileRec source;
    // The whole selection has to lie inside the file; its end is computed in 64 bits so that a
    // large firstData cannot wrap.
    if (!datafiles::OpenFileDataCache(dataFile, header, source) || firstData < 0 ||
        static_cast<int64_t>(firstData) + n > header.NbPoints) {
        error = "Cannot get point " + std::to_string(firstData) + " " + IntplVarName(datafiles::kVarTime_s) +
                " value !";
        return false;
    }
    TFileVarRec outHeader = header;
    outHeader.NbPoints = count;
    // Made beside its place and put there once whole: a disk that fills leaves no part of a file, and
    // the earlier result stays as it was. The new file is reached only through its own descriptor (its
    // name there is the kernel's), so that nothing another account puts in the folder is ever written.
    errno = 0;
    platform::TNewFileBeside written(output);
    if (!written.Made()) {
        error = "Cannot write processed file header " + platform::ReadableName(output) + " : " +
                written.Failure() + " !";
        return false;
    }
    TDataFileRec out;
    out.FileName = written.OwnName();
    int handle = -1;
    std::string reason;
    if (!datafiles::CreateDataFileLike(settingsSource, out, outHeader, handle, reason)) {
        datafiles::CloseFileSafe(handle);
        error = "Cannot write processed file header :" + reason + " !";
        return false;
    }
    const size_t pointSize = static_cast<size_t>(out.PointSize);
    // At least one point per batch, even when a single point is larger than the cache size.
    const int32_t capacity =
        std::max<int32_t>(1, datafiles::kReadCacheBytes / std::max<int>(1, out.PointSize));
    std::vector<uint8_t> cache(static_cast<size_t>(capacity) * pointSize);
    std::vector<uint8_t> point(pointSize);
    int32_t pointsWritten = 0, inCache = 0;
    auto flush = [&] {
        // An empty batch counts as success, as happens at the end when count is a multiple of
        // capacity.
        if (inCache == 0) return true;
        errno = 0;
        if (!datafiles::FileWrite(handle, cache.data(), static_cast<size_t>(inCache) * pointSize))
            return false;
        pointsWritten += inCache;
        inCache = 0;
        return true;
    };
    TIntplWriter writer(header, source, firstData, times);
    // Starts at 1 so that pos - 1 is a valid lower point from the first grid time on.
    int32_t pos = 1;
    double gridTime = times[0];
    numerics::TProgressTicker ticker(progress, 1, clock);
    // Asked to stop (the Stop button, or a progress that answers false): ends as a failure, said by no one.
    const auto stopped = [&](bool goOn) {
        if (goOn && !(stop && stop->StopRequested())) return false;
        error.clear();
        return true;
    };
    // The read comes first: if it fails, the progress is not started and stopped does not clear
    // the error text.
    bool ok = writer.StartRemainder(error) && !stopped(ticker.Start());
    for (int32_t g = 0; g < count && ok; ++g) {
        const int32_t prevPos = pos;
        const double prevTime = gridTime;
        // Computed from g instead of adding dt repeatedly, so rounding does not build up along a
        // long grid.
        const long double time = static_cast<long double>(g) * dt + times[0];
        gridTime = static_cast<double>(time);
        // Stops at the first selected time not below the grid time, so a grid time equal to a
        // sample keeps that sample as the upper point. pos only moves forward, so the run passes
        // over the times once.
        while (pos < n && static_cast<double>(times[static_cast<size_t>(pos)]) < gridTime)
            ++pos;
        // Past the last selected time the last interval stays in use, and linear values extend its
        // line.
        if (pos >= n) pos = n - 1;
        if (!writer.MakePoint(g, time, pos, prevPos, prevTime, point, error)) {
            ok = false;
            break;
        }
        std::copy(point.begin(), point.end(), cache.begin() + static_cast<ptrdiff_t>(inCache) * pointSize);
        if (++inCache < capacity) continue;
        if (!flush()) {
            error = "Cannot write the processed file : " + platform::FailureReason() + " !";
            ok = false;
        } else if (stopped(ticker.Tick(100.0 * pointsWritten / count))) {
            ok = false;
        }
    }
    if (ok && !flush()) {
        error = "Cannot write the processed file : " + platform::FailureReason() + " !";
        ok = false;
    }
    if (ok && stopped(ticker.Finish())) ok = false;
    datafiles::CloseFileSafe(handle);
    // A file not put in place goes with `written`.
    if (ok && !written.PutInPlace(&reason)) {
        error = "Cannot write the processed file " + platform::ReadableName(output) + " : " + reason + " !";
        ok = false;
    }
    // Filled even when the loop failed, with PointsWritten then 0; the earlier returns leave tail
    // as it was.
    if (tail) {
        tail->Remainder = writer.Remainder;
        tail->LastPos = pos;
        tail->PointsWritten = ok ? pointsWritten : 0;
    }
    return ok;
}

} // namespace lu::analysis
