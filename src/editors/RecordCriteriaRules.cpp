/*
 * Derives recording settings of CV linear and of the paired techniques from their stored
 * parameters and writes the results back. FollowFormRules applies both derivations to a technique.
 * For CV linear the control runs from interval to experiment code to variant, and the variant then
 * adjusts acquisition, averaging and current range. For a pair, the second interval is read or
 * computed from step 0 and spread over the steps. The remaining routines work on plain numbers or
 * packed words.
 */
#include "editors/RecordCriteriaRules.h"

#include <cmath>
#include <memory>

#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"
#include "editors/FormValues.h"
#include "editors/LimitTestRules.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/NumEntry.h"
#include "techniques/model/Capabilities.h"
#include "techniques/model/KernelParameters.h"
#include "techniques/model/Technique.h"
#include "techniques/model/TechniqueFactory.h"

#include "ondlib_codes.h"

namespace lu::editors {

void WriteRecordOff(catalogue::TFileParameters& params, int32_t valueSlot, int32_t unitSlot) {
    // The new values are modelled on step 0, so a list without one has to leave before it is read.
    if (params.GetNbSteps() == 0) return;
    // Each slot is checked on its own: a negative or unknown unit slot is skipped while the
    // threshold is still written.
    auto write = [&](int32_t slot, double number) {
        if (slot < 0 || slot >= params.count()) return;
        params.SetValue(slot, ValueLike(params.GetValue(slot, 0), params.GetType(slot), number));
    };
    write(valueSlot, kRecordOffValue);
    write(unitSlot, 0);
}

// Millivolts over mV/s give seconds directly: 10 mV at 20 mV/s is 0.5 s.
std::optional<double> SlaveRecordInterval(double dEmV, double scanRateMVs) {
    if (scanRateMVs == 0.0) return std::nullopt;
    const double interval = dEmV / scanRateMVs;
    if (!std::isfinite(interval)) return std::nullopt;
    bool outOfRange = false;
    return foundation::RoundAndClamp(true, 5, false, interval, 0.00001, 2000000000.0, 0.0, false, outOfRange,
                                     true, "");
}

// Both operands are brought to volts: 5 mV at 100 mV/s (factor 0.001) is 0.005 / 0.1 = 0.05 s. A
// zero rate is not caught here, because CvLinearCodeFor settles the infinite or undefined
// quotient.
double CvLinearInterval(bool recordOnDE, double dEmV, double scanRate, double unitFactorToVs, double dt) {
    if (!recordOnDE) return dt;
    return (dEmV * 0.001) / (scanRate * unitFactorToVs);
}

// An infinite interval compares above the time base and so gets the standard code. With a base of
// 0.001 s, 0.001 s is still standard and 0.0009 s is fast.
std::optional<int32_t> CvLinearCodeFor(double interval, double standardTimeBase) {
    if (std::isnan(interval) || interval == 0.0) return std::nullopt;
    return interval >= standardTimeBase ? kCvLinearStandardCode : kCvLinearFastCode;
}

// The limits are tested in V/s but returned in the caller's unit: with factor 0.001, a rate of 2
// 000 000 000 is 2 000 000 V/s and comes back as 1 000 000 000. Zero and negative rates rise to
// the lower limit, and a factor that is not positive and finite leaves the rate alone.
double LimitCvLinearScanRate(double rate, double unitFactorToVs) {
    if (unitFactorToVs <= 0.0 || !std::isfinite(unitFactorToVs)) return rate;
    if (rate * unitFactorToVs > 1000000.0) return 1000000.0 / unitFactorToVs;
    if (rate * unitFactorToVs < 0.0001) return 0.0001 / unitFactorToVs;
    return rate;
}

namespace {

// A value of a technique's step 0 by its entry name; 0 when it has none.
double FirstStepValue(const catalogue::TFileParameters& p, const char* entry) {
    const int32_t slot = catalogue::TechniqueTables().OwnSlot(p.ExpCode(), entry);
    return slot >= 0 && p.GetNbSteps() > 0 ? NumberOf(p.GetValue(slot, 0)) : 0.0;
}

// An entry the technique lacks is passed over silently, so callers need not check for it first.
void SetEveryStepValue(catalogue::TFileParameters& p, const char* entry, double number) {
    const int32_t slot = catalogue::TechniqueTables().OwnSlot(p.ExpCode(), entry);
    if (slot >= 0 && p.GetNbSteps() > 0)
        p.SetValue(slot, ValueLike(p.GetValue(slot, 0), p.GetType(slot), number));
}

// Includes the test for a parameter list, so callers may dereference FileParams once this is true.
bool IsCvLinear(const techniques::TTechnique& t) {
    const int32_t code = t.GetExpCode();
    return t.FileParams && (code == kCvLinearStandardCode || code == kCvLinearFastCode);
}

// The entries of a pair's master interval (or, for the CV and CA pair, none) and of its second one.
struct TPairIntervalEntries {
    // Null means the interval has to be computed from dE and the scan rate instead of being read.
    const char* Master;
    const char* Second;
};
std::optional<TPairIntervalEntries> PairIntervalEntries(int32_t code) {
    switch (code) {
    case catalogue::expcode::CVCA:
        return TPairIntervalEntries{nullptr, "dt (s)"};
    case catalogue::expcode::CPCA:
        return TPairIntervalEntries{"dE (V) / dt (s)", "unit dI / dt (s)"};
    case catalogue::expcode::CACA:
        return TPairIntervalEntries{"unit dI / dt (s)", "unit dI / dt (s) #2"};
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<double> PairSecondInterval(const techniques::TTechnique& t) {
    if (!t.FileParams) return std::nullopt;
    const std::optional<TPairIntervalEntries> entries = PairIntervalEntries(t.GetExpCode());
    if (!entries) return std::nullopt;
    const catalogue::TFileParameters& p = *t.FileParams;
    if (p.GetNbSteps() == 0) return std::nullopt;
    if (entries->Master) return FirstStepValue(p, entries->Master);
    // dE is stored in volts and the rate in mV/s, hence the factor 1000: 0.01 V at 20 mV/s gives
    // 10 / 20 = 0.5 s.
    return SlaveRecordInterval(FirstStepValue(p, "dE (V)") * 1000.0, FirstStepValue(p, "dE/dt (mV/s)"));
}

bool FollowPairSecondInterval(techniques::TTechnique& t) {
    const std::optional<double> interval = PairSecondInterval(t);
    if (!interval) return false;
    catalogue::TFileParameters& p = *t.FileParams;
    // The lookup is dereferenced unchecked because PairSecondInterval gave a value, which it does
    // only for a known pair. This relies on the list and the technique carrying the same code.
    const int32_t slot =
        catalogue::TechniqueTables().OwnSlot(p.ExpCode(), PairIntervalEntries(p.ExpCode())->Second);
    if (slot < 0) return false;
    const catalogue::TVariant value = ValueLike(p.GetValue(slot, 0), p.GetType(slot), *interval);
    bool changed = false;
    // Every step is compared, since a later one may differ while step 0 already matches. The
    // comparison uses the converted value, the form in which it would be stored.
    for (int32_t step = 0; step < p.GetNbSteps(); ++step)
        changed = changed || p.GetValue(slot, step) != value;
    return changed && p.SetValue(slot, value);
}

bool FollowFormRules(techniques::TTechnique& t) {
    // Both results are taken before they are combined: calling the rules inside the || would skip
    // the second whenever the first changed something.
    const bool variant = ChooseCvLinearVariant(t);
    const bool interval = FollowPairSecondInterval(t);
    return variant || interval;
}

// A fast technique cannot tell the standard time base itself, so a temporary standard technique is
// made for the reading and released on return.
double CvLinearStandardTimeBase(const techniques::TTechnique& t) {
    if (t.GetExpCode() == kCvLinearStandardCode && t.KernelParams) return t.KernelParams->TimeBase();
    const std::unique_ptr<techniques::TTechnique> standard =
        techniques::TechniqueFactory().CreateTech(catalogue::techid::CVANALOG, nullptr);
    return standard && standard->KernelParams ? standard->KernelParams->TimeBase() : 0.0;
}

int32_t CvLinearFastIRange(const techniques::TTechnique& t, int32_t range) {
    namespace irange = ondlib::irange;
    // Without a connection `allowed` is false for each range, so an automatic range falls through
    // the whole loop to 1 A, while a fixed one is returned before it.
    const bool connected = t.DeviceComm && t.DeviceComm->IsConnected();
    const auto allowed = [&](int32_t r) {
        // The question is put for the fast code, whatever variant the technique has at the moment.
        return connected && t.DeviceComm->IsIRangeAllowed(r, false, kCvLinearFastCode) == 1;
    };
    // Without an instrument a fixed range stays: none can be told to be refused.
    if (range != irange::Auto && (!connected || allowed(range))) return range;
    // From the widest range down.
    for (const int32_t r : {irange::I1A, irange::I100mA, irange::I10mA, irange::I1mA, irange::I100uA,
                            irange::I10uA, irange::I1uA, irange::I100nA, irange::I10nA, irange::I1nA,
                            irange::I100pA, irange::I10pA, irange::I1pA})
        if (allowed(r)) return r;
    return irange::I1A;
}

bool SetCvLinearVariant(techniques::TTechnique& t, int32_t code, uint8_t standardAutoIRange) {
    // The code changes first: if that fails, the flag and the parameters below are not touched.
    if (!IsCvLinear(t) || !t.ChangeExpCode(code)) return false;
    const bool fast = code == kCvLinearFastCode;
    catalogue::TFileParameters& p = *t.FileParams;
    t.AutoIRangeAllowed = fast ? 0 : standardAutoIRange;
    SetEveryStepValue(p, "Acq us", fast ? 1 : 0);
    if (fast) {
        SetEveryStepValue(p, "Average", 0);
        // The range of step 0 decides for the whole technique and replaces those of later steps.
        SetEveryStepValue(p, "I Range",
                          CvLinearFastIRange(t, static_cast<int32_t>(FirstStepValue(p, "I Range"))));
    }
    return true;
}

bool ChooseCvLinearVariant(techniques::TTechnique& t) {
    if (!IsCvLinear(t)) return false;
    const catalogue::TFileParameters& p = *t.FileParams;
    // dE goes from stored volts to millivolts because CvLinearInterval expects them, and the unit
    // index is turned into a factor to V/s.
    const double interval =
        CvLinearInterval(FirstStepValue(p, "Checked dE") != 0, FirstStepValue(p, "dE (V)") * 1000.0,
                         FirstStepValue(p, "dE/dt"),
                         foundation::CvtUnitToDflt(foundation::kUnitKindScanRate,
                                                   static_cast<uint8_t>(FirstStepValue(p, "Unit dE/dt"))),
                         FirstStepValue(p, "dt (s)"));
    const int32_t code = CvLinearCodeFor(interval, CvLinearStandardTimeBase(t))
                             .value_or(CvLinearCodeOfFlag(FirstStepValue(p, "Acq us") != 0));
    // The variant is applied even when the code stays, as the instrument may refuse the present
    // range. The state before is kept so that only a new code or a new step 0 range counts as a
    // change.
    const int32_t before = t.GetExpCode();
    const double rangeBefore = FirstStepValue(p, "I Range");
    // The standard variant takes the automatic-range flag both variants are made with.
    return SetCvLinearVariant(t, code, 1) &&
           (t.GetExpCode() != before || FirstStepValue(p, "I Range") != rangeBefore);
}

uint32_t ChargeLimitWord(bool active, uint8_t sign) {
    return PackLimitTest({active, 0, sign, kTestVarCharge});
}

// Only the active bit and the sign are handed back; the logic and the variable in the word are
// ignored.
TChargeLimit ReadChargeLimitWord(uint32_t word) {
    const TLimitTest test = UnpackLimitTest(word);
    return {test.Active, test.Sign};
}

} // namespace lu::editors
