#include "editors/RecordCriteriaRules.h"

#include <cmath>

#include "editors/FormValues.h"
#include "editors/LimitTestRules.h"
#include "catalogue/FileParameters.h"

namespace lu::editors {

void WriteRecordOff(catalogue::TFileParameters& params, int32_t valueSlot, int32_t unitSlot) {
    if (params.GetNbSteps() == 0) return;
    auto write = [&](int32_t slot, double number) {
        if (slot < 0 || slot >= params.count()) return;
        params.SetValue(slot, ValueLike(params.GetValue(slot, 0), params.GetType(slot), number));
    };
    write(valueSlot, kRecordOffValue);
    write(unitSlot, 0);
}

std::optional<double> SlaveRecordInterval(double dEmV, double scanRateMVs) {
    if (scanRateMVs == 0.0) return std::nullopt;
    const double interval = dEmV / scanRateMVs;
    if (!std::isfinite(interval)) return std::nullopt;
    return interval;
}

double CvLinearInterval(bool recordOnDE, double dEmV, double scanRate, double unitFactorToVs, double dt) {
    if (!recordOnDE) return dt;
    return (dEmV * 0.001) / (scanRate * unitFactorToVs);
}

std::optional<int32_t> CvLinearCodeFor(double interval, double standardTimeBase) {
    if (std::isnan(interval) || interval == 0.0) return std::nullopt;
    return interval >= standardTimeBase ? kCvLinearStandardCode : kCvLinearFastCode;
}

double LimitCvLinearScanRate(double rate, double unitFactorToVs) {
    if (unitFactorToVs <= 0.0 || !std::isfinite(unitFactorToVs)) return rate;
    if (rate * unitFactorToVs > 1000000.0) return 1000000.0 / unitFactorToVs;
    if (rate * unitFactorToVs < 0.0001) return 0.0001 / unitFactorToVs;
    return rate;
}

uint32_t ChargeLimitWord(bool active, uint8_t sign) {
    return PackLimitTest({active, 0, sign, kTestVarCharge});
}

TChargeLimit ReadChargeLimitWord(uint32_t word) {
    const TLimitTest test = UnpackLimitTest(word);
    return {test.Active, test.Sign};
}

} // namespace lu::editors
