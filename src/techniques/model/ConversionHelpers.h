#pragma once
// What every conversion routine does with the two views of its technique: reads PC parameters by the
// entries of the technique's index record and writes kernel parameters by name. A missing entry or
// kernel parameter raises, so the conversion fails as a whole instead of sending a half-filled set.
#include <cstdint>
#include <string>

#include "techniques/model/KernelParameters.h"
#include "techniques/model/Technique.h"

namespace lu::techniques {

// Unit kinds of CvtUnitToDflt.
inline constexpr uint8_t kUnitTime = 1, kUnitCurrent = 3, kUnitFrequency = 5, kUnitCurrentRate = 11;

// What a step controls: the "Pot / Gal" choice of the modular pulse, sent as the kernel's "Mode_step".
namespace stepmode {
inline constexpr int32_t Potential = 0;
inline constexpr int32_t Current = 1;
} // namespace stepmode

class TConvert {
public:
    explicit TConvert(TTechnique& technique);

    TTechnique& T;
    TKernelParameters& Master;

    int32_t Steps() const; // the PC list's step count
    int32_t Slot(const std::string& entry) const;
    double Value(const std::string& entry, int32_t step = 0) const;
    int32_t Int(const std::string& entry, int32_t step = 0) const;
    catalogue::TDynArrayOfVariant Values(const std::string& entry) const;
    // CvtUnitToDflt(kind, the unit entry's value at that step).
    double Factor(uint8_t kind, const std::string& unitEntry, int32_t step = 0) const;

    // Index of a kernel parameter of a set (the master set by default).
    static int32_t K(const TKernelParameters& set, const std::string& name);
    int32_t K(const std::string& name) const { return K(Master, name); }
    void Set(const std::string& name, const TVariant& value, int32_t step = 0) {
        Set(Master, name, value, step);
    }
    static void Set(TKernelParameters& set, const std::string& name, const TVariant& value, int32_t step = 0);
    void SetValues(const std::string& name, const catalogue::TDynArrayOfVariant& values);
    // The header's "Bandwidth" from the PC "Bandwidth".
    void SetBandwidth();
    // The closing sequence on the master header: SetIRange ("I Range"), SetERange ("E Range", when the
    // technique has a potential range), SetHardSettings, AdaptAndSetTimeBase. The range calls write what
    // the time base reads, so the order is fixed.
    void CloseRanges(bool averaging, bool potentialRange = true);
};

} // namespace lu::techniques
