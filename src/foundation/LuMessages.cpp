/*
 * Puts up message boxes with preset buttons and icons, and sends reports either to a box or to the
 * general log. The logged boxes share LoggedBox, while the plain ones end in MyMessageBoxEx or,
 * for the dialog with a check box, go to the box service directly. Reports narrow down in steps:
 * ReportMessageDefault supplies the callback argument from the settings, ReportMessage rules out
 * the check box, and ReportMessageEx chooses the destination.
 */
#include "foundation/LuMessages.h"

#include "foundation/GlobalsLog.h"
#include "foundation/LuLOG.h"
#include "platform/Win1252.h"

namespace lu::foundation {

namespace {

using platform::MessageBoxes;

// Beeps, shows and logs "<text> -> <button>" under the box's kind; returns the button.
int LoggedBox(const std::string& text, const std::string& caption, uint32_t flags, const char* kind) {
    MessageBoxes().Beep(platform::EBeepKind::Default);
    const int answer = MessageBoxes().ShowMessageBox(text, caption, flags);
    // Written after the box returns because the entry carries the button, so the log holds nothing
    // about a box that is still open.
    WriteLogMessage(kind, text + " -> " + std::to_string(answer));
    return answer;
}

constexpr int kMaxListLines = 20;

} // namespace

int MsgBoxYNC(const std::string& text, const std::string& caption) {
    return LoggedBox(text, caption, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, "MessageBox YNC");
}

int MsgBoxYN(const std::string& text, const std::string& caption) {
    return LoggedBox(text, caption, platform::MB_YESNO | platform::MB_ICONQUESTION, "MessageBox YN");
}

int MsgBoxYNW(const std::string& text, const std::string& caption) {
    return LoggedBox(text, caption, platform::MB_YESNO | platform::MB_ICONWARNING, "MessageBox YNW");
}

int MsgBoxError(const std::string& text) {
    return LoggedBox(text, "Error", platform::MB_OK | platform::MB_ICONERROR, "MessageBox E");
}

int MsgBoxI(const std::string& text, const std::string& caption) {
    return LoggedBox(text, caption, platform::MB_OK | platform::MB_ICONINFORMATION, "MessageBox I");
}

int MsgBoxW(const std::string& text, const std::string& caption) {
    return LoggedBox(text, caption, platform::MB_OK | platform::MB_ICONWARNING, "MessageBox W");
}

// Logs under the same kind as MsgBoxError, so the kind alone does not tell the two apart in the
// log.
int MsgBoxE(const std::string& text, const std::string& caption) {
    return LoggedBox(text, caption, platform::MB_OK | platform::MB_ICONWARNING, "MessageBox E");
}

int MsgBoxErrorList(const std::string& text, const std::string& caption) {
    std::string shown;
    try {
        int breaks = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // A CR LF that ends the text is not counted: a list of exactly 20 lines is shown whole.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' && i + 2 < text.size()) {
                if (++breaks >= kMaxListLines) {
                    shown += "\r\n.... (too many errors)";
                    break;
                }
            }
            shown += text[i];
        }
    } catch (...) {
    }
    // MsgBoxW already logs the shortened text under its own kind; the entry below adds the same
    // text and button under the error kind.
    const int answer = MsgBoxW(shown, caption);
    WriteLogMessage("MessageBox E", shown + " -> " + std::to_string(answer));
    return answer;
}

int MyMessageBoxEx(const std::string& text, const std::string& caption, uint32_t flags, bool beep) {
    if (beep) MessageBoxes().Beep(platform::EBeepKind::Default);
    return MessageBoxes().ShowMessageBox(text, caption, flags);
}

int MyMessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    return MyMessageBoxEx(text, caption, flags, true);
}

// The order of the tests matters: a non-interactive call is logged with its callback argument even
// in quiet mode, and the quiet setting silences the check-box dialog too. showAgain is handed on
// only in the check-box branch and keeps the caller's value in the others.
void ReportMessageEx(const std::string& msg, bool interactive, bool withCheckBox, uint8_t callbackArg,
                     bool& showAgain) {
    if (!interactive) {
        WriteLogAsSet(msg, callbackArg);
    } else if (GeneralLogSettings().QuietMessages) {
        WriteLogAsSet(msg);
    } else if (withCheckBox) {
        MessageDlgDontShowAgain(msg, kProductCaption, platform::EDialogType::Warning, platform::DLG_OK, true,
                                showAgain);
    } else {
        MyMessageBox(msg, kProductCaption, platform::MB_OK | platform::MB_ICONWARNING);
    }
}

void ReportMessage(const std::string& msg, bool interactive, uint8_t callbackArg) {
    // Only fills the reference parameter; with withCheckBox false it is neither read nor changed.
    bool scratch = true;
    ReportMessageEx(msg, interactive, false, callbackArg, scratch);
}

void ReportMessageDefault(const std::string& msg, bool interactive) {
    ReportMessage(msg, interactive, GeneralLogSettings().CallbackArg);
}

int MessageDlgDontShowAgain(const std::string& msg, const std::string& caption, platform::EDialogType type,
                            uint32_t buttons, bool beep, bool& showAgain) {
    if (beep) {
        // Types other than Error and Confirmation get the default beep, among them the Warning
        // that ReportMessageEx passes.
        const auto kind = type == platform::EDialogType::Error          ? platform::EBeepKind::Error
                          : type == platform::EDialogType::Confirmation ? platform::EBeepKind::Exclamation
                                                                        : platform::EBeepKind::Default;
        MessageBoxes().Beep(kind);
    }
    return MessageBoxes().ShowDontShowAgain(msg, caption, type, buttons, showAgain);
}

std::string NotSavedText(const std::string& what, const std::string& path, const std::string& why) {
    return "Cannot save " + what + " in " + platform::ReadableExcerpt(path) + ": " +
           platform::ReadableExcerpt(why) + ".\r\nThe file is left as it was.";
}

// Goes straight to the box without looking at the quiet setting, so a failed save is shown even
// when reports are only logged.
bool TellWhenNotSaved(const platform::TSaveOutcome& saved, const std::string& what, const std::string& path) {
    if (!saved)
        MyMessageBox(NotSavedText(what, path, saved.Why), kProductCaption,
                     platform::MB_OK | platform::MB_ICONWARNING);
    return static_cast<bool>(saved);
}

} // namespace lu::foundation
