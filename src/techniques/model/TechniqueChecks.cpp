// The validation tests of a technique: each reads PC parameters (P1..P4), checks them against its own
// rule or the connected instrument and, on failure, writes the message the run's report shows.
// A test that raises fails silently (false, message untouched); the failure is logged.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnitTexts.h"
#include "ondlib_codes.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/Capabilities.h"
#include "techniques/model/ModelGuards.h"
#include "techniques/model/Technique.h"

namespace lu::techniques {

namespace expcode = catalogue::expcode;

using catalogue::VarToDouble;
using catalogue::VarToInt64;
using datafiles::TAdvancedParams;
using datafiles::TRecordOptions;
using foundation::Guarded;

namespace {

constexpr const char* kTechniqueChecksClass = "TTechnique";
constexpr size_t kMsgCapacity = 255;
constexpr foundation::TUnitKind kTime = 1, kCurrent = 3, kFrequency = 5;

bool IsIn(int32_t code, std::initializer_list<int32_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Exp codes whose first step is the starting point: their steps are numbered from 0.
bool StepsFromZero(int32_t code) {
    return IsIn(code, {58, 59, 97, 99});
}

std::string FormatHz(double f) {
    return foundation::FormatPrintf("%.e Hz", f);
}

ICapabilities& Comm(ICapabilities* comm) {
    if (!comm) throw EModelError("the technique has no connection");
    return *comm;
}

} // namespace

int32_t TTechnique::TestExpCode() const {
    return FileParams ? FileParams->ExpCode() : 0;
}

int32_t TTechnique::ModelCode() const {
    return DeviceComm ? DeviceComm->DeviceCode() : kNoDeviceCode;
}

double TTechnique::PCNumber(int32_t index, int32_t step) const {
    return VarToDouble(FileParams->GetValue(index, step));
}

bool TTechnique::TestRangeSteps(int32_t value, int32_t unit, double limit, double divisor, bool current,
                                const char* suffix, std::string& msg) {
    const catalogue::TDynArrayOfVariant values = FileParams->GetValues(value);
    if (values.empty()) throw EModelError("parameter without value");
    const std::string label = FileParams->GetTitle(value);
    std::vector<double> magnitudes;
    for (size_t k = 0; k < values.size(); ++k) {
        double v = std::fabs(VarToDouble(values[k]) / divisor);
        if (current && unit != -1) {
            const auto unitValues = FileParams->GetValues(unit);
            const auto& u = k < unitValues.size() ? unitValues[k] : unitValues.at(0);
            v *= foundation::CvtUnitToDflt(kCurrent, static_cast<uint8_t>(VarToInt64(u)));
        }
        magnitudes.push_back(v);
    }
    // Every step is examined when the master set holds a per-step parameter at the same index; a value
    // that differs between steps is examined at every step too, so that no step the instrument would
    // receive goes unchecked. Otherwise the parameter is one value, examined at step 0 and named without
    // a step.
    const bool several = magnitudes.size() > 1 && ((KernelParams && KernelParams->IsPerStep(value)) ||
                                                   std::any_of(magnitudes.begin(), magnitudes.end(),
                                                               [&](double v) { return v != magnitudes[0]; }));
    const int32_t first = StepsFromZero(TestExpCode()) ? 0 : 1;
    std::string text;
    bool failed = false;
    for (size_t k = 0; k < (several ? magnitudes.size() : 1); ++k) {
        if (!(magnitudes[k] > limit)) continue;
        failed = true;
        if (!several) {
            text = label + suffix;
            continue;
        }
        if (!text.empty()) text += "\r\n  - ";
        text += "step " + std::to_string(static_cast<int32_t>(k) + first) + ": " + label + suffix;
    }
    if (!failed) return true;
    msg = text.substr(0, kMsgCapacity);
    return false;
}

bool TTechnique::TestI(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestI", {p1, p2, p3, p4}, false, [&] {
        if (p3 == -1) return true;
        const auto range = static_cast<int32_t>(VarToInt64(FileParams->GetValue(p3, 0)));
        if (range == ondlib::irange::Auto || range == ondlib::irange::Booster) return true;
        const double limit = foundation::IRangeCodes().GetValue(range);
        return TestRangeSteps(p1, p2, limit, 1.0, true, " must be lower than IRange", msg);
    });
}

bool TTechnique::TestE(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestE", {p1, p2, p3, p4}, false, [&] {
        if (p2 == -1) return true;
        const auto range = static_cast<int32_t>(VarToInt64(FileParams->GetValue(p2, 0)));
        if (range == 3 || range == 4) return true;
        const double limit = foundation::ERangeCodes().GetValue(range);
        const double divisor = p3 > 0 ? p3 : 1;
        return TestRangeSteps(p1, -1, limit, divisor, false, " must be lower than ERange", msg);
    });
}

bool TTechnique::TestDuration(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string&) {
    return Guarded<bool>(kTechniqueChecksClass, "TestDuration", {p1, p2, p3, p4}, false, [&] {
        if (!DeviceComm || !DeviceComm->IsConnected() || FileParams->GetType(p1) != 2) return true;
        if (!KernelParams) throw EModelError("no kernel parameter set");
        // The longest step decides: a long step anywhere needs the long time base.
        double longest = 0;
        for (int32_t k = 0; k < FileParams->GetNbSteps(); ++k) {
            double d = PCNumber(p1, k);
            if (p2 != -1)
                d *= foundation::CvtUnitToDflt(kTime,
                                               static_cast<uint8_t>(VarToInt64(FileParams->GetValue(p2, k))));
            longest = std::max(longest, d);
        }
        if (longest >= 50000) {
            KernelParams->SetBaseTimeBase(KernelParams->OptimizeTimeBase(longest));
        } else {
            float tb = 0;
            if (KernelParams->ReadFileTimeBase(tb)) KernelParams->SetBaseTimeBase(tb);
        }
        return true;
    });
}

bool TTechnique::Testdt(int32_t, int32_t, int32_t, int32_t, std::string& msg) {
    msg.clear();
    return true;
}

bool TTechnique::TestdtIf(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "Testdt", {p1, p2, p3, p4}, false, [&] {
        if (VarToDouble(FileParams->GetValue(p2, 0)) != 0) return Testdt(p1, p2, p3, p4, msg);
        return true;
    });
}

bool TTechnique::TestFrequency(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestFrequency", {p1, p2, p3, p4}, false, [&] {
        if (foundation::DebugMode()) return true;
        const double f =
            PCNumber(p1, 0) * foundation::CvtUnitToDflt(
                                  kFrequency, static_cast<uint8_t>(VarToInt64(FileParams->GetValue(p2, 0))));
        double lowest = 0, highest = 0;
        if (Comm(DeviceComm).IsFreqAllowed(lowest, highest, static_cast<float>(f)) == 1) return true;
        msg = ("Selected frequency (" + FormatHz(f) + ") must be >= " + FormatHz(lowest) +
               " and <= " + FormatHz(highest))
                  .substr(0, kMsgCapacity);
        return false;
    });
}

bool TTechnique::TestIRange(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestIRange", {p1, p2, p3, p4}, false, [&] {
        const auto r = static_cast<int32_t>(VarToInt64(FileParams->GetValue(p1, 0)));
        const int32_t code = TestExpCode();
        if (IsIn(r, {2, 3, 13, 14})) {
            const bool codeAllowed =
                IsIn(code, {54, 57, 58, 60, 62, 64, 66,  69,  70,  71,  72,  73,  74,  75,  77,  78, 79,
                            80, 81, 82, 84, 98, 99, 106, 120, 121, 122, 123, 124, 126, 128, 130, 133});
            const auto& adv = Settings->AdvParams;
            const bool filter3 =
                adv.U8(TAdvancedParams::oFilterSet) != 0 && adv.U8(TAdvancedParams::oFilter) == 3;
            if (!codeAllowed || (IsSeries4Model(ModelCode()) && filter3)) {
                msg = "Selected IRange not allowed";
                return false;
            }
        }
        switch (Comm(DeviceComm).IsIRangeAllowed(r, AutoIRangeAllowed != 0, code)) {
        case 1:
            return true;
        case 0:
            msg = "Selected IRange not allowed";
            return false;
        case 2:
            msg = "Selected IRange not allowed for all selected channels";
            return false;
        default:
            return false;
        }
    });
}

bool TTechnique::TestERange(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestERange", {p1, p2, p3, p4}, false, [&] {
        const auto r = static_cast<int32_t>(VarToInt64(FileParams->GetValue(p1, 0)));
        // The OCV check below judges the range of the parameter, not the one a form last showed.
        Settings->ERange->RangeIndex = r;
        const bool series4 = IsSeries4Model(ModelCode());
        const bool low = r == 5 || r == 6 || (r == 4 && !(Settings->ERange->CalcHalfSpan() > 0.5f));
        const auto& adv = Settings->AdvParams;
        const bool filter3 =
            adv.U8(TAdvancedParams::oFilterSet) != 0 && adv.U8(TAdvancedParams::oFilter) == 3;
        if (low && series4 && filter3) {
            msg = "Selected ERange not allowed";
            return false;
        }
        bool ok = true;
        std::string text;
        ICapabilities& comm = Comm(DeviceComm);
        switch (comm.IsERangeAllowed(r, *this)) {
        case 0:
            ok = false;
            text = "Selected ERange not allowed";
            break;
        case 2:
            ok = false;
            text = "Selected ERange not allowed for all selected channels";
            break;
        case 1:
            if (comm.IsOcvInERange(*Settings->ERange, Settings->IsCEToGroundConnection()) != 1 &&
                foundation::MsgBoxYNW("OCV potential is not in selected ERange !\r\nErange must be modified "
                                      "accordingly.\r\nContinue anyway ?",
                                      "Warning") != platform::IDYES)
                ok = false;
            break;
        default:
            ok = false;
            break;
        }
        if (r == 4 && series4 && Settings->RecordOptions.U8(TRecordOptions::oRecExtCtrl) != 0) {
            ok = false;
            text = "Custom ERange not Allowed with record option \"External Control\" selected ";
        }
        if (!text.empty()) msg = text;
        return ok;
    });
}

bool TTechnique::TestBandwidth(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestBandwidth", {p1, p2, p3, p4}, false, [&] {
        const auto b = static_cast<int32_t>(VarToInt64(FileParams->GetValue(p1, 0)));
        switch (Comm(DeviceComm).IsBandwidthAllowed(b)) {
        case 1:
            return true;
        case 0:
            msg = "Selected Bandwidth not allowed";
            return false;
        case 2:
            msg = "Selected Bandwidth not allowed for all selected channels";
            return false;
        default:
            return false;
        }
    });
}

namespace {

// A recording step of a scan: `Step` in `Unit` (such as "mV") at `Rate` in `RateUnit` (such as "mV/s"),
// the scan a second in the step's unit (`PerSecond`), the step's parameter (its title, and its own unit
// in the step's: 0.001 for a step typed in V and told in mV).
struct TScanStep {
    double Step = 0;
    const char* Unit = "";
    double Rate = 0;
    std::string RateUnit;
    double PerSecond = 0;
    double ParameterPerUnit = 1;
    std::string Title;
};

// A scan samples on the time base: a step of n.x time bases is recorded at the first sample at or after
// each step, so at steps of n and n + 1 time bases. Told when a time base is more than a tenth of the
// step asked; a step within a millionth of a whole number of time bases is even.
std::string UnevenRecordingNote(const TScanStep& s, double interval, double tb) {
    constexpr double kToldShare = 0.1, kWhole = 1e-6;
    const double n = interval / tb;
    const double below = std::floor(n + kWhole), above = std::ceil(n - kWhole);
    if (below == above || tb < kToldShare * interval) return {};
    const double perBase = tb * s.PerSecond; // scan a time base, in the step's unit
    return foundation::FormatPrintf(
        "Recording every %g %s at %g %s: the instrument samples every %g us (%g %s of scan), so the "
        "points will be recorded at uneven steps of %g and %g %s. Record every %g or %g %s for even "
        "steps.",
        s.Step, s.Unit, s.Rate, s.RateUnit.c_str(), tb * 1e6, perBase, s.Unit, below * perBase,
        above * perBase, s.Unit, below * perBase, above * perBase, s.Unit);
}

// The instrument records at most one point per time base `tb`: a step shorter than that is refused (msg),
// a longer one passes with `note` telling the uneven steps it records (empty when even).
bool JudgeRecordingStep(const TScanStep& s, double tb, std::string& note, std::string& msg) {
    constexpr double kSlack = 1e-6;
    if (!(tb > 0) || !(s.Step > 0) || !(s.PerSecond > 0)) return true;
    const double interval = s.Step / s.PerSecond;
    if (interval >= tb * (1 - kSlack)) {
        note = UnevenRecordingNote(s, interval, tb);
        return true;
    }
    msg =
        foundation::FormatPrintf(
            "Recording every %g %s at %g %s asks for a point every %g us, the time base is %g us: %s must be "
            ">= %g",
            s.Step, s.Unit, s.Rate, s.RateUnit.c_str(), interval * 1e6, tb * 1e6, s.Title.c_str(),
            tb * s.PerSecond * s.ParameterPerUnit)
            .substr(0, kMsgCapacity);
    return false;
}

} // namespace

bool TTechnique::TestdEdt(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    FRecordingNote.clear();
    return Guarded<bool>(kTechniqueChecksClass, "TestdEdt", {p1, p2, p3, p4}, false, [&] {
        // With the recording step p2 (V): the instrument records at most one point per time base, so a scan
        // that asks for a point every dE / (dE/dt) seconds, less than that, records fewer points than it
        // says (every other one missing) without a word. p3: the scan rate's unit (mV/s without; its factor
        // turns it into V/s), p4: the box that turns the recording by potential on (always on without).
        if (p2 < 0 || !DeviceComm || !DeviceComm->IsConnected() || !KernelParams) return true;
        if (p4 >= 0 && VarToDouble(FileParams->GetValue(p4, 0)) == 0) return true;
        const double dE = std::fabs(PCNumber(p2, 0));
        const double unit = p3 >= 0
                                ? 1000.0 * foundation::CvtUnitToDflt(
                                               foundation::kUnitKindScanRate,
                                               static_cast<uint8_t>(VarToInt64(FileParams->GetValue(p3, 0))))
                                : 1.0;
        double rate = 0; // mV/s, the fastest step
        for (const catalogue::TVariant& v : FileParams->GetValues(p1))
            rate = std::max(rate, std::fabs(VarToDouble(v) * unit));
        if (!(dE > 0) || !(rate > 0)) return true;
        return JudgeRecordingStep({dE * 1000, "mV", rate, "mV/s", rate, 0.001, FileParams->GetTitle(p2)},
                                  RunTimeBase(), FRecordingNote, msg);
    });
}

double TTechnique::RunTimeBase() {
    // The time base the run will load, with its margins for the range, the averaging and the recordings;
    // a technique without "tb" in its header runs on its file's.
    if (!PCToKernel()) return 0;
    return KernelParams->IsIndexValid(HeaderIdx[TParamsHeaderIdx::tb], 0)
               ? VarToDouble(KernelParams->GetValue(HeaderIdx[TParamsHeaderIdx::tb], 0))
               : KernelParams->TimeBase();
}

bool TTechnique::TestRecordPeriods(std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestRecordPeriods", {}, false, [&] {
        if (!DeviceComm || !DeviceComm->IsConnected() || !KernelParams) return true;
        if (!PCToKernel()) return true;
        // The shortest interval asked and the time base it runs on, over both kernel sets.
        double period = 0, base = 0;
        auto scan = [&](const TKernelParameters* set,
                        std::initializer_list<const TParamsHeaderIdx*> headers) {
            if (!set) return;
            double tb = 0;
            for (const TParamsHeaderIdx* h : headers) {
                const int32_t i = (*h)[TParamsHeaderIdx::tb];
                const double t = set->IsIndexValid(i, 0) ? VarToDouble(set->GetValue(i, 0)) : 0.0;
                if (t > 0 && (tb == 0 || t < tb)) tb = t;
            }
            if (!(tb > 0)) tb = set->TimeBase();
            if (!(tb > 0)) return;
            for (const char* name : {"Record_every_dT", "Record_every_dTr"}) {
                const int32_t i = set->IndexOf(name);
                if (i < 0) continue;
                const int32_t steps = set->IsPerStep(i) ? std::max(set->GetNbSteps(), 1) : 1;
                for (int32_t k = 0; k < steps; ++k) {
                    if (!set->IsIndexValid(i, k)) continue;
                    const double p = VarToDouble(set->GetValue(i, k));
                    if (p > 0 && p < tb * (1 - 1e-6) && (period == 0 || p / tb < period / base)) {
                        period = p;
                        base = tb;
                    }
                }
            }
        };
        scan(KernelParams.get(), {&HeaderIdx, &HeaderIdx2});
        scan(KernelParams2.get(), {&HeaderIdxSlv});
        if (period == 0) return true;
        msg = foundation::FormatPrintf(
                  "Recording every %g us asks for a point more often than the time base of "
                  "%g us: the recording interval must be >= %g s",
                  period * 1e6, base * 1e6, base)
                  .substr(0, kMsgCapacity);
        return false;
    });
}
bool TTechnique::TestdIdt(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    FRecordingNote.clear();
    return Guarded<bool>(kTechniqueChecksClass, "TestdIdt", {p1, p2, p3, p4}, false, [&] {
        // A current scan at p1 (per step, in its unit p2) recording every p3 (in its unit p4): the
        // instrument samples on its time base as in a potential scan (TestdEdt).
        if (p1 < 0 || p2 < 0 || p3 < 0 || p4 < 0 || !DeviceComm || !DeviceComm->IsConnected() ||
            !KernelParams)
            return true;
        const auto unitOf = [&](int32_t p, int32_t step) {
            return static_cast<uint8_t>(VarToInt64(FileParams->GetValue(p, step)));
        };
        const double dI = std::fabs(PCNumber(p3, 0));
        const uint8_t dIUnit = unitOf(p4, 0);
        const double amps = foundation::CvtUnitToDflt(foundation::kUnitKindCurrent, dIUnit);
        // The fastest step, as typed and in amperes a second.
        double rate = 0, fastest = 0;
        uint8_t rateUnit = 0;
        const int32_t steps = static_cast<int32_t>(FileParams->GetValues(p1).size());
        for (int32_t k = 0; k < steps; ++k) {
            const double typed = std::fabs(PCNumber(p1, k));
            const double perSecond =
                typed * foundation::CvtUnitToDflt(foundation::kUnitKindCurrentRate, unitOf(p2, k));
            if (perSecond > fastest) {
                fastest = perSecond;
                rate = typed;
                rateUnit = unitOf(p2, k);
            }
        }
        if (!(dI > 0) || !(fastest > 0) || !(amps > 0)) return true;
        const std::string unit = foundation::GetTextFromUnit(foundation::kUnitKindCurrent, dIUnit);
        return JudgeRecordingStep({dI, unit.c_str(), rate,
                                   foundation::GetTextFromUnit(foundation::kUnitKindCurrentRate, rateUnit),
                                   fastest / amps, 1, FileParams->GetTitle(p3)},
                                  RunTimeBase(), FRecordingNote, msg);
    });
}
bool TTechnique::TestIAverage(int32_t, int32_t, int32_t, int32_t, std::string&) {
    return true;
}

bool TTechnique::TestNa(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestNa", {p1, p2, p3, p4}, false, [&] {
        if (PCNumber(p1, 0) > 0) return true;
        msg = "Na must be >= 1";
        return false;
    });
}

bool TTechnique::TestNt(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestNt", {p1, p2, p3, p4}, false, [&] {
        if (PCNumber(p1, 0) > 0) return true;
        msg = "Nt must be >= 1";
        return false;
    });
}

bool TTechnique::TestTPulse(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestTPulse", {p1, p2, p3, p4}, false, [&] {
        auto value = [&](int32_t p) { return PCNumber(p, 0); };
        auto seconds = [&](int32_t p, int32_t unit) {
            return value(p) * foundation::CvtUnitToDflt(
                                  kTime, static_cast<uint8_t>(VarToInt64(FileParams->GetValue(unit, 0))));
        };
        std::string text;
        switch (TestExpCode()) {
        case expcode::DPV:
        case expcode::NPV:
        case expcode::RNPV:
            if (value(p1) - value(p2) <= 0) text = "ST must be superior to PW";
            break;
        case expcode::SWV:
            if (value(p1) == 0) text = "PW must be superior to 0";
            break;
        case expcode::DNPV:
            if (value(p1) - value(p2) - value(p3) <= 0) text = "ST must be superior to PPW + PW";
            break;
        case expcode::DPA:
            if (value(p1) - value(p2) - value(p3) <= 0) text = "P must be superior to PPW + PW";
            break;
        case expcode::ABS:
            if (seconds(p1, p2) < 0.0000999999) text = "Recording period must be superior or equal 100 us";
            break;
        case expcode::FLUO:
        case expcode::ABSFLUO:
            if (value(p2) > 100)
                text = "PW must be < 100us ";
            else if (seconds(p1, p3) < 10 * value(p2) * 0.000001)
                text = TestExpCode() == expcode::FLUO ? "Recording period must be superior or equal 400 us"
                                                      : "Recording period must be superior to 400 us";
            break;
        case expcode::DABS:
            if (seconds(p1, p2) < 0.00007999992) text = "Recording period must be superior or equal 80 us";
            break;
        default:
            break;
        }
        if (text.empty()) return true;
        msg = text;
        return false;
    });
}

bool TTechnique::TestEPulse(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestEPulse", {p1, p2, p3, p4}, false, [&] {
        const double v = PCNumber(p1, 0);
        std::string text;
        switch (TestExpCode()) {
        case expcode::DPV:
        case expcode::SWV:
        case expcode::DNPV:
            if (v == 0) text = "SH must be different from 0";
            break;
        case expcode::NPV:
        case expcode::RNPV:
            if (v == 0) text = "PH must be different from 0";
            break;
        case expcode::DPA:
            if (v == 0) text = "PPH must be different from 0";
            break;
        case expcode::FLUO:
            if (v > 100) text = "PH must be inferior to 100 mA";
            break;
        default:
            break;
        }
        if (text.empty()) return true;
        msg = text;
        return false;
    });
}

bool TTechnique::TestIRCompMode(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    return Guarded<bool>(kTechniqueChecksClass, "TestIRCompMode", {p1, p2, p3, p4}, false, [&] {
        const auto mode = static_cast<int32_t>(VarToInt64(FileParams->GetValue(p1, 0)));
        switch (Comm(DeviceComm).IsIRCompModeAllowed(mode)) {
        case 0:
            msg = "Selected compensation mode not allowed for this device";
            return false;
        case 2:
            msg = "Selected compensation mode not allowed for all selected channels";
            return false;
        default:
            return true;
        }
    });
}

} // namespace lu::techniques
