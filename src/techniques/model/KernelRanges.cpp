// Ranges, hardware settings and time base: the rules that turn the PC range codes and the technique's
// settings into the standard header parameters of a kernel set, and the clock arithmetic of "tb".
#include <algorithm>
#include <bit>
#include <cmath>

#include "datafiles/ExperimentSettingsRecords.h"
#include "foundation/CodeConverters.h"
#include "foundation/ConnectionModes.h"
#include "ondlib_codes.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/Capabilities.h"
#include "techniques/model/KernelParameters.h"
#include "techniques/model/ModelGuards.h"

namespace lu::techniques {

namespace techid = catalogue::techid;

using catalogue::VarToDouble;
using datafiles::TAdvancedParams;
using datafiles::TRecordOptions;
using datafiles::TTechniqueSettings;
using H = TParamsHeaderIdx;

namespace {

constexpr const char* kKernelRangesClass = "TKernelParameters";

// Clock frequency used to turn seconds into whole ticks: one tick lasts 31.25 ns on a series-4
// model and 62.5 ns otherwise.
double ClockHz(int32_t model) {
    return IsSeries4Model(model) ? 32'000'000.0 : 16'000'000.0;
}

// Ties go to the even integer under the default rounding mode, so 2.5 gives 2. The argument must
// fit in 64 bits, as the cast does not check it.
int64_t Nearest(double x) {
    return static_cast<int64_t>(std::nearbyint(x));
}

// Selects the techniques for which SetIRange replaces "dyn" on the two lowest series-4 ranges; a
// technique missing here keeps the value written by SetERange.
bool IsGalvanostatic(int32_t techID) {
    switch (techID) {
    case techid::CP:
    case techid::GEIS:
    case techid::SGEIS:
    case techid::STACKGDYN:
    case techid::GDYN:
    case techid::GZIR:
    case techid::CPLIMIT:
    case techid::GDYNLIMIT:
        return true;
    default:
        return false;
    }
}

// Exact comparison on purpose: the limits are matched against float literals of the same
// precision, so a range that differs by one bit counts as unlisted.
bool Pair(float lo, float hi, float a, float b) {
    return lo == a && hi == b;
}

} // namespace

// A header index of -1 is rejected by IsIndexValid, so a parameter the set lacks is skipped
// without an exception. This lets the range methods write the same fields for any technique.
void TKernelParameters::SetHeader(const H& header, H::EField f, const TVariant& value) {
    const int32_t i = header[f];
    if (IsIndexValid(i, 0)) SetValue(i, 0, value);
}

double TKernelParameters::HeaderNumber(const H& header, H::EField f, double fallback) const {
    const int32_t i = header[f];
    return IsIndexValid(i, 0) ? VarToDouble(GetValue(i, 0)) : fallback;
}

// The field is kept even when the set has no "tb". AdaptAndSetTimeBase starts from the field and
// overwrites the parameter, so a new base must be set before it runs.
void TKernelParameters::SetBaseTimeBase(float tb_s) {
    FBaseTimeBase = tb_s;
    if (IsIndexValid(FTbIndex, 0)) SetValue(FTbIndex, 0, static_cast<double>(tb_s));
}

// Starts from zeros and lets each case fill in what differs, then writes the whole group, so
// nothing from a previously selected range survives. It also writes "dyn", so it must run before
// SetIRange, whose override for small currents would otherwise be lost.
void TKernelParameters::SetERange(const H& header, int32_t code, const TTechniqueSettings& settings) {
    LoggedRaise(kKernelRangesClass, "SetERange", {code}, [&] {
        code = datafiles::GivenERangeIndex(code, settings.AdvParams);
        double h = 0, dc1 = 0, dc2 = 0, v21 = 0;
        int32_t eRange = 0, g21 = 0;
        switch (code) {
        case ondlib::erange::E2_5V:
            h = 2.5;
            break;
        case ondlib::erange::E5V:
            h = 5;
            eRange = 1;
            break;
        case ondlib::erange::E10V:
            h = 10;
            eRange = 2;
            break;
        case ondlib::erange::E25mV:
            h = 0.05;
            g21 = 2;
            break;
        case ondlib::erange::E250mV:
            h = 0.25;
            g21 = 1;
            break;
        case ondlib::erange::E50V:
            h = 10;
            eRange = 2;
            break;
        case ondlib::erange::E0To5V:
            h = 2.5;
            dc1 = -2.5;
            v21 = 2.5;
            break;
        // A custom range is computed from its definition, so settings.ERange must be set when this
        // code is selected.
        case ondlib::erange::Custom: {
            const datafiles::TERangeDef& range = *settings.ERange;
            const int32_t model = DeviceCode();
            float halfSpan = 0, compliance = 0, midpoint = 0, offset = 0;
            range.CalcOffsets(model, halfSpan, compliance, midpoint, offset);
            h = halfSpan;
            dc1 = offset;
            dc2 = compliance;
            v21 = range.CalcCompliance();
            // Series-4 models choose by half span alone: above 5 gives E_Range 2 and above 2.5
            // gives 1. Smaller spans keep E_Range 0 and raise g21 instead, so 0.3 gives g21 1 and
            // 0.05 gives g21 2, in line with the fixed 250 mV and 25 mV cases.
            if (IsSeries4Model(model)) {
                if (halfSpan > 5.0f)
                    eRange = 2;
                else if (halfSpan > 2.5f)
                    eRange = 1;
                else
                    g21 = halfSpan <= 0.05f ? 2 : halfSpan > 0.5f ? 0 : 1;
            } else {
                // The largest distance from v21 that the range reaches decides here, not the span
                // alone. With a midpoint of 1, v21 of 0 and a half span of 2, b is 3 and E_Range
                // becomes 1, although the span by itself would fit 0.
                const double b = std::fabs(static_cast<double>(midpoint) - v21) + halfSpan;
                eRange = b <= 2.5 ? 0 : b <= 5.0 ? 1 : 2;
            }
            break;
        }
        default:
            break; // 7 and 8: all zero
        }
        // A state byte of 1 for process 0 forces "dyn" to 1.1 whatever the range; the other fields
        // still follow the range.
        SetHeader(header, H::dyn, GetStateByte(0) == 1 ? 1.1 : h);
        SetHeader(header, H::dc1, dc1);
        SetHeader(header, H::dc2, dc2);
        SetHeader(header, H::m21, false);
        SetHeader(header, H::v21, v21);
        SetHeader(header, H::E_Range, eRange);
        SetHeader(header, H::g21, g21);
    });
}

void TKernelParameters::SetIRange(const H& header, int32_t r) {
    LoggedRaise(kKernelRangesClass, "SetIRange", {r}, [&] {
        // Without a connection or a selected channel the header keeps its previous current range.
        if (!FDeviceComm || FDeviceComm->SelectedChannels().empty()) return;
        const bool series4 = IsSeries4Model(FDeviceComm->DeviceCode());
        int32_t iRange = r, ig = 0;
        // On series 4 these two ranges are sent as range 4 with a gain in "ig": 2 for 10 nA, 1 for
        // 100 nA. Other models get the code unchanged with "ig" 0.
        if (series4 && (r == ondlib::irange::I10nA || r == ondlib::irange::I100nA)) {
            iRange = 4;
            ig = r == ondlib::irange::I10nA ? 2 : 1;
            if (IsGalvanostatic(FTechID))
                SetHeader(header, H::dyn, r == ondlib::irange::I10nA ? 0.025 : 0.125);
        } else if (r == ondlib::irange::I10pA) {
            // The picoampere ranges share range code 0 and differ by "ig" alone, on any model.
            iRange = 0;
            ig = 1;
        } else if (r == ondlib::irange::I1pA) {
            iRange = 0;
            ig = 2;
        }
        SetHeader(header, H::I_Range, iRange);
        SetHeader(header, H::ig, ig);
    });
}

// Writes "ib" and "xctr", which AdaptAndSetTimeBase reads back to compute its margins, so it has
// to run first.
void TKernelParameters::SetHardSettings(const H& header, const TTechniqueSettings& settings) {
    LoggedRaise(kKernelRangesClass, "SetHardSettings", {}, [&] {
        const auto& adv = settings.AdvParams;
        const bool series4 = IsSeries4Model(DeviceCode());
        const auto& conn = foundation::ElectrodeConnectionCodes();
        if (adv.U8(TAdvancedParams::oConnectionSet) != 0) {
            // The stored connection mode is a file code and must be converted to the kernel code;
            // it counts only when its "set" flag is on, otherwise the default code is sent.
            const int32_t k = conn.FCodeToKCode(adv.U8(TAdvancedParams::oConnectionMode));
            SetHeader(header, H::ce, k);
            if (series4)
                SetHeader(header, H::em, FTechID == techid::ZRA ? 1 : 0);
            else
                SetHeader(header, H::em, k == 1 ? 3 : 0);
        } else {
            SetHeader(header, H::ce, conn.DefaultCode());
            SetHeader(header, H::em, 0);
        }
        const auto& filters = foundation::FilterCodes();
        const int32_t filter = adv.U8(TAdvancedParams::oFilterSet) != 0
                                   ? filters.FCodeToKCode(adv.U8(TAdvancedParams::oFilter))
                                   : filters.DefaultCode();
        SetHeader(header, H::f21, filter);
        SetHeader(header, H::f32, filter);
        SetHeader(header, H::if_, filter);
        const bool lowCurrent =
            adv.U8(TAdvancedParams::oUlcSet) != 0 && adv.U8(TAdvancedParams::oUlcHighSpeed) != 0;
        // Boost needs both settings flags and the device's permission; the null test comes first
        // because a set may have no connection.
        SetHeader(header, H::ib, lowCurrent && FDeviceComm && FDeviceComm->IsBoostAllowed() == 1 ? 1 : 0);
        // An instrument whose runs keep no extra records (only the generation-4 models' files list them) is
        // not asked for any: it would send columns the run's variables do not have, and lengthen the time
        // base for them. External control and the CV-linear flag are not records and stay.
        const int32_t model = DeviceCode();
        // Bits 3 and 4, mask 0x18. An extra value of 0x1D is thus sent as 0x18 to a connected
        // model outside generation 4.
        constexpr int kNotRecords = (1 << 3) | (1 << 4);
        const int extra = settings.ExtractXCTRToKCode();
        SetHeader(header, H::xctr,
                  model == kNoDeviceCode || datafiles::IsGen4Model(model) ? extra : extra & kNotRecords);
        SetCERange(header, 1, settings);
        SetCERange(header, 2, settings);
        SetCERange(header, settings);
    });
}

void TKernelParameters::SetCERange(const H& header, int input, const TTechniqueSettings& settings) {
    LoggedRaise(kKernelRangesClass, "SetCERange", {input}, [&] {
        const auto& rec = settings.RecordOptions;
        const bool first = input == 1;
        const bool enabled = rec.U8(first ? TRecordOptions::oRecAin1 : TRecordOptions::oRecAin2) != 0;
        const float lo = rec.F32(first ? TRecordOptions::oAin1Min : TRecordOptions::oAin2Min);
        const float hi = rec.F32(first ? TRecordOptions::oAin1Max : TRecordOptions::oAin2Max);
        // Code 2 stands for both a disabled input and limits that match none of the pairs below.
        int32_t value = 2;
        if (enabled) {
            if (Pair(lo, hi, -5.0f, 5.0f))
                value = 1;
            else if (Pair(lo, hi, -2.5f, 2.5f))
                value = 0;
            else if (Pair(lo, hi, -1.0f, 1.0f))
                value = 3;
        }
        SetHeader(header, first ? H::raux1 : H::raux2, value);
    });
}

void TKernelParameters::SetCERange(const H& header, const TTechniqueSettings& settings) {
    LoggedRaise(kKernelRangesClass, "SetCERange", {}, [&] {
        const auto& rec = settings.RecordOptions;
        const float lo = rec.F32(TRecordOptions::oEceMin);
        const float hi = rec.F32(TRecordOptions::oEceMax);
        // These defaults are also sent when recording is off or the limits match no listed pair.
        int32_t r32 = 2, g32 = 0;
        bool m32 = false;
        if (rec.U8(TRecordOptions::oRecEce) != 0) {
            if (Pair(lo, hi, -5.0f, 5.0f))
                r32 = 1;
            else if (Pair(lo, hi, -2.5f, 2.5f))
                r32 = 0;
            else if (Pair(lo, hi, -1.0f, 1.0f)) {
                // The ±1 range is the one case that sets m32; the two smaller ranges below reuse
                // r32 0 and are told apart by g32.
                r32 = 3;
                m32 = true;
            } else if (Pair(lo, hi, -0.25f, 0.25f)) {
                r32 = 0;
                g32 = 1;
            } else if (Pair(lo, hi, -0.025f, 0.025f)) {
                r32 = 0;
                g32 = 2;
            }
        }
        SetHeader(header, H::r32, r32);
        SetHeader(header, H::m32, m32);
        SetHeader(header, H::g32, g32);
    });
}

// Copies within this set, step 0 only; an invalid index on either side leaves the destination as
// it was.
void TKernelParameters::CopyValue(int32_t dest, int32_t source) {
    LoggedRaise(kKernelRangesClass, "CopyValue", {dest, source}, [&] {
        if (IsIndexValid(dest, 0) && IsIndexValid(source, 0)) SetValue(dest, 0, GetValue(source, 0));
    });
}

// Both headers index parameters of this same set. Fields missing from either one are skipped, and
// "tb" is copied along with the rest.
void TKernelParameters::CopyIndexAdv(const H& dest, const H& source) {
    LoggedRaise(kKernelRangesClass, "CopyIndexAdv", {}, [&] {
        for (size_t f = 0; f < H::kCount; ++f)
            CopyValue(dest.Idx[f], source.Idx[f]);
    });
}

float TKernelParameters::OptimizeTimeBase(double d) const {
    return LoggedRaise(kKernelRangesClass, "OptimizeTimeBase", {d}, [&] {
        const double c = 1.0 / ClockHz(DeviceCode());
        // Dividing by 2^31 gives the shortest time base for which the duration stays within 2^31
        // units; 100 ticks are added as margin. For 86400 s at 16 MHz this is 644 + 100 = 744
        // ticks, or 46.5 µs. A duration of 0 still yields 100 ticks.
        const int64_t n = Nearest(d / 2147483648.0 / c) + 100;
        return static_cast<float>(static_cast<double>(n) * c);
    });
}

void TKernelParameters::AdaptAndSetTimeBase(const H& header, bool mode) {
    LoggedRaise(kKernelRangesClass, "AdaptAndSetTimeBase", {mode}, [&] {
        double t = FBaseTimeBase;
        // The index test keeps an absent parameter from adding a margin, whatever the fallback
        // value.
        if (header[H::ib] >= 0 && HeaderNumber(header, H::ib, 0) == 1) t += 0.00001;
        if (header[H::I_Range] >= 0 && HeaderNumber(header, H::I_Range, 0) == ondlib::irange::Auto)
            t += 0.000005;
        if (mode) t += 0.000005;
        const auto xctr = static_cast<uint32_t>(static_cast<int32_t>(HeaderNumber(header, H::xctr, 0)));
        // The mask leaves out bits 3 and 4, the same two that SetHardSettings treats as not being
        // records.
        const int m = std::popcount(xctr & 0xE7u); // bits 0, 1, 2, 5, 6, 7
        // The first record costs 5 µs and each further pair, even a started one, 1 µs: one record
        // adds 5 µs, two or three add 6, four add 7.
        if (m >= 1) t += 0.000005 + 2.0 * std::ceil((m - 1) / 2.0) * 0.0000005;
        SetHeader(header, H::tb, t);
    });
}

// Must follow AdaptAndSetTimeBase, which would overwrite the adjusted "tb". The base time base is
// not touched.
void TKernelParameters::AdjustRecordPeriod(const H& header, int32_t periodIndex) {
    LoggedRaise(kKernelRangesClass, "AdjustRecordPeriod", {periodIndex}, [&] {
        if (!IsIndexValid(periodIndex, 0) || !IsIndexValid(header[H::tb], 0)) return;
        const double p = VarToDouble(GetValue(periodIndex, 0));
        const double t = VarToDouble(GetValue(header[H::tb], 0));
        const double f = ClockHz(DeviceCode());
        if (!(p > t)) return;
        const int64_t np = Nearest(p * f);
        const int64_t nt = Nearest(t * f);
        // A time base of 0 (or below one clock tick) gives nothing to divide by.
        if (nt <= 0 || np <= 0) return;
        // Whole time base units that fit in the period, both counted in clock ticks so that the
        // remainders below are exact.
        int64_t k = np / nt;
        if (k <= 0) return;
        int64_t bestK = k, bestRemA = np % k;
        int64_t i = nt, bestRemB = np % nt;
        double timeB = t, candidate = t;
        // Two searches advance together, one lowering the number of units, the other lengthening
        // the unit by a tick, until either divides the period exactly or a limit is reached. With
        // a period of 100 ticks and a "tb" of 30, k goes from 3 to 2, which divides 100, and "tb"
        // becomes 50 ticks.
        while (k > 1 && np % k != 0 && i < 12 * nt && np % i != 0 && candidate < p) {
            --k;
            if (np % k < bestRemA) {
                bestRemA = np % k;
                bestK = k;
            }
            ++i;
            candidate = static_cast<double>(i) / f;
            if (np % i < bestRemB) {
                bestRemB = np % i;
                timeB = candidate;
            }
        }
        double tb = p / static_cast<double>(bestK);
        const int64_t nb = Nearest(timeB * f);
        const int64_t nn = Nearest(tb * f);
        // Both results are compared by the remainder they leave once rounded to ticks; a tie keeps
        // the unit count. For 1001 ticks and a "tb" of 12, the count stays at 83 (12 ticks,
        // remainder 5), while 13 ticks leaves 0 and wins.
        if (nb > 0 && nn > 0 && np % nb < np % nn) tb = timeB;
        SetHeader(header, H::tb, tb);
    });
}

} // namespace lu::techniques
