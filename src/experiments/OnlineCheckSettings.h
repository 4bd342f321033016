#pragma once
// The online check's section of the options file ("Update" and "Newsletter"): how often it looks for
// a newer version, the day of the last notice and the last newsletter shown. Main thread only.
#include <cstdint>
#include <string>

#include "foundation/SettingsSection.h"

namespace lu::experiments {

// How often the online check looks for a newer version (TOnlineCheckSettings::UpdateFrequency).
namespace updatefreq {
inline constexpr uint8_t Week = 0;     // every 7 days
inline constexpr uint8_t Month = 1;    // every 30 days
inline constexpr uint8_t HalfYear = 2; // every 180 days
} // namespace updatefreq

struct TOnlineCheckSettings {
    uint8_t UpdateFrequency = updatefreq::Week; // updatefreq::
    double PreviousTest = 0;                    // day count of the previous notice
    int32_t NewsletterVersion = 0;
};

class TOnlineCheckSection : public foundation::ISettingsSection {
public:
    explicit TOnlineCheckSection(TOnlineCheckSettings& values) : Values(values) {}
    std::string SectionName() const override { return "Update"; }
    void Read(const platform::TIniFile& ini) override;
    void Write(platform::TIniFile& ini) const override;

private:
    TOnlineCheckSettings& Values;
};

} // namespace lu::experiments
