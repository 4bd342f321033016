/*
 * Gives the packed settings records their defaults and reads or writes the external-device entries
 * by number. The accessors turn an entry number into a byte offset through kInputFlagOffsets, and
 * the reset functions zero a record before setting the few fields whose default is not zero.
 */
#include "foundation/SettingsRecords.h"

#include "foundation/ConnectionModes.h"

namespace lu::foundation {

bool TExtDevConfig::InputFlag(size_t input) const {
    return input < kInputCount && U8(kInputFlagOffsets[input]) != 0;
}

void TExtDevConfig::SetInputFlag(size_t input, bool on) {
    if (input < kInputCount) SetU8(kInputFlagOffsets[input], on ? 1 : 0);
}

std::string TExtDevConfig::InputTitle(size_t input) const {
    if (input >= kInputCount) return {};
    // The title's length byte directly follows the flag: for input 1, flag at 44, length at 45,
    // characters at 46 to 68.
    return Str(kInputFlagOffsets[input] + 1, kTitleCapacity);
}

void TExtDevConfig::SetInputTitle(size_t input, const std::string& title) {
    if (input < kInputCount) SetStr(kInputFlagOffsets[input] + 1, kTitleCapacity, title);
}

// A centre of 5 gives -5..15 V; a model with its own range ignores the centre.
void DefaultEweCtrlRange(float& minimum, float& maximum, int8_t complianceCentre, uint8_t connectionMode,
                         uint8_t modelCode) {
    minimum = static_cast<float>(complianceCentre) - 10.0f;
    maximum = static_cast<float>(complianceCentre) + 10.0f;
    auto set = [&](float lo, float hi) {
        minimum = lo;
        maximum = hi;
    };
    if (modelCode == 17) {
        set(0, 10);
    } else if (modelCode == 18) {
        set(0, 6);
    } else if (modelCode == 19) {
        set(0, 50);
    } else if (modelCode == 20) {
        // In other connection modes model 20 keeps the range around the centre.
        if (connectionMode == connmode::HighVoltage) set(-50, 50);
    } else if (modelCode == 21 || (modelCode >= 28 && modelCode <= 42)) {
        if (connectionMode == connmode::LowVoltage14V)
            set(-3, 14);
        else
            set(-3, 10);
    } else if (modelCode == 27) {
        set(0, 5);
    }
}

void ResetEweCtrlSettings(TAdvancedParams& rec, uint8_t modelCode) {
    // Clearing must come first: it would wipe the range, and it makes centre and mode 0 for the
    // call below, so model 21 gets -3..10 here.
    rec.Clear();
    float minimum = 0, maximum = 0;
    DefaultEweCtrlRange(minimum, maximum, rec.ComplianceCentre(), rec.ConnectionMode(), modelCode);
    rec.SetEweCtrlRange(minimum, maximum);
}

void ClearNineByteRecord(TIRCompensation& rec) {
    rec.Clear();
}

void ClearExtDevConfig(TExtDevConfig& rec) {
    rec.Clear();
    // Zero is not the "none" kind, so clearing alone is not enough.
    rec.SetU8(TExtDevConfig::oKind, 2);
}

bool IsExtDevConfigUsed(const TExtDevConfig& rec) {
    if (rec.Kind() == 2 || !rec.Enabled()) return false;
    for (size_t i = 0; i < TExtDevConfig::kInputCount; ++i)
        if (rec.InputFlag(i)) return true;
    return false;
}

} // namespace lu::foundation
