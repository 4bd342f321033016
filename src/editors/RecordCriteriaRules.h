#pragma once
// The rules of the second wave of forms that are not tied to a widget: the record-on-change criteria
// switched off by their check boxes, the slave interval of the CV and CA pair, the acquisition mode
// and scan-rate limits of CV linear, and the charge limit word of the chrono-coulometry.
#include <cstdint>
#include <optional>

#include "catalogue/TechniqueCodes.h"

namespace lu::catalogue {
class TFileParameters;
}
namespace lu::techniques {
class TTechnique;
}

namespace lu::editors {

// The threshold a switched-off record criterion is given (in its unit: never reached).
inline constexpr double kRecordOffValue = 50000.0;

// Writes the off value into `valueSlot` of every step and, when `unitSlot` is 0 or more, the unit
// index 0 (A) into it: the kernel never records on that change. A list without a step or a slot it
// lacks is left alone.
void WriteRecordOff(catalogue::TFileParameters& params, int32_t valueSlot, int32_t unitSlot);

// The slave of the CV and CA pair records every time the master has moved by its potential step:
// dE (mV) / scan rate (mV/s), in seconds, as its read-only field shows it (to 0.00001 s, within 0 and
// 2 000 000 000 s). None when the rate is 0 or the quotient is not a number.
std::optional<double> SlaveRecordInterval(double dEmV, double scanRateMVs);
// The interval a pair's second channel records at, as its form shows it in its read-only field: for the
// CV and CA pair the master's dE over its scan rate (SlaveRecordInterval), for the CP and CA and the CA
// and CA pairs the master's own interval. None for any other technique and for a scan rate of 0 (the
// stored interval then stands).
std::optional<double> PairSecondInterval(const techniques::TTechnique& t);
// Stores PairSecondInterval into the second part's interval of every step, as reading the form does, so
// that a pair run without its form read (added and run at once, loaded from a settings file) records its
// second channel at the interval the form shows. False when the technique stays as it was.
bool FollowPairSecondInterval(techniques::TTechnique& t);
// What a technique's form derives from its other values while it is shown (ChooseCvLinearVariant,
// FollowPairSecondInterval), applied as a run is validated, before it makes its files and loads its
// techniques. False when the technique stays as it was.
bool FollowFormRules(techniques::TTechnique& t);

// CV linear: the two experiment codes of its standard and fast variants.
inline constexpr int32_t kCvLinearStandardCode = catalogue::expcode::CVANALOG;
inline constexpr int32_t kCvLinearFastCode = catalogue::expcode::UCVANALOG;

// The recording interval of CV linear (seconds): dE / rate with the potential-step criterion, else
// the recording period; infinite for a zero rate, not a number when dE is 0 too.
double CvLinearInterval(bool recordOnDE, double dEmV, double scanRate, double unitFactorToVs, double dt);
// The code the interval asks for: the standard code from the standard time base up, the fast one
// below it; none when the interval is 0 or not a number (the code stays).
std::optional<int32_t> CvLinearCodeFor(double interval, double standardTimeBase);
// The variant a CV linear technique records itself as in its "Acq us" flag (set with the variant and stored
// in its block): where the interval asks for none (a recording period of 0), the variant stays that of the
// values read, so that a block read back into a technique made as the other variant runs as it was given.
inline int32_t CvLinearCodeOfFlag(bool acquisitionUs) {
    return acquisitionUs ? kCvLinearFastCode : kCvLinearStandardCode;
}
// The scan rate as stored: kept between 0.0001 and 1 000 000 V/s in the unit of factor
// `unitFactorToVs`.
double LimitCvLinearScanRate(double rate, double unitFactorToVs);
// The time base (seconds) of the standard variant: the technique's own when it is the standard one, else
// that of a standard technique made for it; 0 when none can be made.
double CvLinearStandardTimeBase(const techniques::TTechnique& t);
// The current range the fast variant runs on, which has no automatic range: `range` when the
// technique's instrument allows it there (any fixed range without a connected instrument), else "1 A"
// (where a technique without automatic range starts) when allowed, else the widest fixed range
// allowed; "1 A" when the instrument allows none.
int32_t CvLinearFastIRange(const techniques::TTechnique& t, int32_t range);
// Moves a CV linear technique to the variant of `code` (kCvLinearStandardCode or kCvLinearFastCode)
// and its parameters with it: the fast variant records every microsecond it may ("Acq us"), without
// "Average", automatic current range or a range the instrument refuses it (CvLinearFastIRange); the
// standard one gets `standardAutoIRange` as its automatic-range flag. False when the move fails.
bool SetCvLinearVariant(techniques::TTechnique& t, int32_t code, uint8_t standardAutoIRange);
// The variant the recording interval stored in a CV linear technique asks for, as its form chooses it
// while it is shown (CvLinearCodeFor against CvLinearStandardTimeBase), so that a technique run without
// its form ever shown (added and run at once, loaded from a settings file) runs as the form would have
// left it. False for any other technique and when the technique stays as it was.
bool ChooseCvLinearVariant(techniques::TTechnique& t);

// The charge limit word of the chrono-coulometry: active bit, the "OR" logic, the comparison sign
// (0 "<", 1 ">") and the charge variable.
uint32_t ChargeLimitWord(bool active, uint8_t sign);
struct TChargeLimit {
    bool Active = false;
    uint8_t Sign = 0;
};
TChargeLimit ReadChargeLimitWord(uint32_t word);

} // namespace lu::editors
