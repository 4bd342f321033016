#pragma once
// The current-limit warning shown when an experiment connects to a Tz-11 or Tz-13 whose channel 1
// board is not one of the high-current boards (versions 8, 9, 10, 13, 14). The window layer installs
// the form (TfMsgCurrentLimitBoards, with its "Show message next time" box bound to the
// ShowTzboardWarning user setting); without one the text is shown in the box with "Do not show this
// message again", which writes the same setting.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lu::instruments {
class TDeviceComm;
}

namespace lu::experiments {

// The form's message for a board version: 250 mA for versions 0, 1 and 3, 400 mA otherwise.
std::string CurrentLimitBoardsText(int32_t boardVersion);

// The message to show after a connection, or nothing: the option is on, the instrument is connected,
// its model is 13 or 14, the connection is not of kind 3, channel 1 is plugged and its information was
// read, and the board version is not 8, 9, 10, 13 or 14.
std::optional<std::string> CurrentLimitWarningFor(bool optionOn, bool connected, int32_t modelCode,
                                                  uint8_t connectionKind, bool channel1Plugged,
                                                  bool infosRead, int32_t boardVersion);

// Shows the form modally with the text (main thread): ExperimentsServices().CurrentLimitForm.
using TCurrentLimitForm = std::function<void(const std::string& text)>;

// After a connection: reads channel 1's information (errors not shown) and shows the warning when due.
void ShowCurrentLimitWarning(instruments::TDeviceComm& comm);

} // namespace lu::experiments
