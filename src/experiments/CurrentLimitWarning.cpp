/*
 * Decides whether a fresh connection deserves a warning about the channel board's current limit,
 * and shows it. The decision and the text depend only on the values passed in, so they work
 * without an instrument; ShowCurrentLimitWarning gathers those values from the connection and
 * picks the window.
 */
#include "experiments/CurrentLimitWarning.h"
#include "experiments/Services.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "instruments/AddressKinds.h"
#include "instruments/LuDeviceComm.h"
#include "ondlib_codes.h"

namespace lu::experiments {

std::string CurrentLimitBoardsText(int32_t boardVersion) {
    // Versions outside the 250 mA table all get 400, full-current boards included, so
    // CurrentLimitWarningFor has to rule those out first.
    const char* limit =
        std::ranges::find(ondlib::board::Limit250mA, boardVersion) != std::end(ondlib::board::Limit250mA)
            ? "250"
            : "400";
    return std::string("The channel plugged into the instrument is designed to accept a maximum continuous "
                       "current of ") +
           limit + " mA !";
}

std::optional<std::string> CurrentLimitWarningFor(bool optionOn, bool connected, int32_t modelCode,
                                                  uint8_t connectionKind, bool channel1Plugged,
                                                  bool infosRead, int32_t boardVersion) {
    // infosRead is tested before boardVersion is looked at, since the version means nothing when
    // the read failed.
    if (!optionOn || !connected || (modelCode != ondlib::model::Tz11 && modelCode != ondlib::model::Tz13) ||
        connectionKind == instruments::addresskind::Virtual || !channel1Plugged || !infosRead)
        return std::nullopt;
    if (std::ranges::find(ondlib::board::FullCurrent, boardVersion) != std::end(ondlib::board::FullCurrent))
        return std::nullopt;
    return CurrentLimitBoardsText(boardVersion);
}

void ShowCurrentLimitWarning(instruments::TDeviceComm& comm) {
    foundation::GuardedVoid("TExperiment", "OpenConnection", {}, [&] {
        const bool optionOn = foundation::UserSettings().ShowTzboardWarning;
        const bool connected = comm.IsConnected();
        const int32_t model = comm.GetDeviceCode();
        // Repeats part of the rule early, so that channel 1 is not queried when the answer is
        // already no.
        if (!optionOn || !connected || (model != ondlib::model::Tz11 && model != ondlib::model::Tz13)) return;
        const bool plugged = comm.IsChannelPlugged(1);
        TChannelInfos infos{};
        // The information is read only when the channel is plugged; otherwise infos stays zeroed
        // and read is false, which ends the rule without a text.
        const bool read = plugged && comm.GetChannelInfos(1, infos, false);
        const auto text = CurrentLimitWarningFor(optionOn, connected, model, comm.GetDeviceAddress().Kind,
                                                 plugged, read, infos.BoardVersion);
        if (!text) return;
        const TCurrentLimitForm form = ExperimentsServices().CurrentLimitForm.Get();
        if (form) {
            form(*text);
        } else {
            // Without the form, the box that can be told not to come back, bound to the same option.
            bool showAgain = true;
            foundation::MessageDlgDontShowAgain(*text, "Warning", platform::EDialogType::Warning,
                                                platform::DLG_OK, true, showAgain);
            // showAgain starts true because the option was on to get here; the box may change it,
            // and the result becomes the new setting.
            foundation::UserSettings().ShowTzboardWarning = showAgain;
        }
    });
}

} // namespace lu::experiments
