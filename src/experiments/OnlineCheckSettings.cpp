/*
 * Carries the online check's three remembered values between the options file and the settings
 * object the section refers to.
 */
#include "experiments/OnlineCheckSettings.h"

#include "foundation/OptionsFile.h"

namespace lu::experiments {

void TOnlineCheckSection::Read(const platform::TIniFile& ini) {
    Values.UpdateFrequency = static_cast<uint8_t>(ini.ReadInteger("Update", "Frequency", 0));
    // Without the key, day 0 (30/12/1899) stands for a notice long past.
    Values.PreviousTest = foundation::ReadIniFloat(ini, "Update", "PreviousTest", 0);
    Values.NewsletterVersion = ini.ReadInteger("Newsletter", "version", 0);
}

// Sections and keys must match those in Read, or a saved value comes back as 0.
void TOnlineCheckSection::Write(platform::TIniFile& ini) const {
    ini.WriteInteger("Update", "Frequency", Values.UpdateFrequency);
    foundation::WriteIniFloat(ini, "Update", "PreviousTest", Values.PreviousTest);
    ini.WriteInteger("Newsletter", "version", Values.NewsletterVersion);
}

} // namespace lu::experiments
