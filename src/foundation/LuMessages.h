#pragma once
// Message boxes and reports. The logged boxes beep, show (through the message-box service) and log
// "<text> -> <button>" under a kind that names the box; the plain boxes beep and show without logging.
// Main thread only. Texts are Windows-1252.
#include <cstdint>
#include <string>

#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"

namespace lu::foundation {

int MsgBoxYNC(const std::string& text, const std::string& caption); // "MessageBox YNC", flags 35
int MsgBoxYN(const std::string& text, const std::string& caption);  // "MessageBox YN", flags 36
int MsgBoxYNW(const std::string& text, const std::string& caption); // "MessageBox YNW", flags 52
int MsgBoxError(const std::string& text);                         // "MessageBox E", caption "Error", flags 16
int MsgBoxI(const std::string& text, const std::string& caption); // "MessageBox I", flags 64
int MsgBoxW(const std::string& text, const std::string& caption); // "MessageBox W", flags 48
int MsgBoxE(const std::string& text, const std::string& caption); // "MessageBox E", flags 48
// At most 20 lines shown, then CR LF ".... (too many errors)"; logs "MessageBox W" then "MessageBox E".
int MsgBoxErrorList(const std::string& text, const std::string& caption);

int MyMessageBoxEx(const std::string& text, const std::string& caption, uint32_t flags, bool beep);
int MyMessageBox(const std::string& text, const std::string& caption, uint32_t flags);

// Reports: shown as a warning box (caption "Ondrix") when interactive and not quiet, else written
// to the general log (WriteLog).
void ReportMessageEx(const std::string& msg, bool interactive, bool withCheckBox, uint8_t callbackArg,
                     bool& showAgain);
void ReportMessage(const std::string& msg, bool interactive, uint8_t callbackArg);
void ReportMessageDefault(const std::string& msg, bool interactive);
int MessageDlgDontShowAgain(const std::string& msg, const std::string& caption, platform::EDialogType type,
                            uint32_t buttons, bool beep, bool& showAgain);

// "Cannot save <what> in <path>: <why>.\r\nThe file is left as it was." (name and reason as readable
// excerpts): a save of the user's settings that failed.
std::string NotSavedText(const std::string& what, const std::string& path, const std::string& why);
// Shows NotSavedText as a warning box when the save failed; the outcome's own truth.
bool TellWhenNotSaved(const platform::TSaveOutcome& saved, const std::string& what, const std::string& path);

// The product name used as the caption of the standard boxes.
inline constexpr const char* kProductCaption = "Ondrix";

} // namespace lu::foundation
