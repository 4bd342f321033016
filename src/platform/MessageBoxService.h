#pragma once
// The one way logic reaches the user: message boxes, questions and beeps go through this service.
// The Qt implementation (platform/ui) shows real boxes; tests install a scripted one. Texts are
// Windows-1252 bytes. Until a service is installed, a headless one answers with the neutral button
// and writes the text to standard error.
#include <cstdint>
#include <string>

namespace lu::platform {

// Button results, numbered as the system's message boxes number them.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Flags of a message box: buttons in the low nibble, icon in the next one.
enum : uint32_t {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_ABORTRETRYIGNORE = 0x02,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

enum class EBeepKind { Default, Error, Exclamation };

// Kinds of the dialog with a "Do not show this message again" check box.
enum class EDialogType { Warning, Error, Information, Confirmation, Custom };

// Buttons of that dialog, as a set of bits.
enum : uint32_t { DLG_YES = 1, DLG_NO = 2, DLG_OK = 4, DLG_CANCEL = 8 };

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    // Shows a box and returns the button pressed (IDOK ...). Never throws.
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) = 0;
    // The dialog with the "&Do not show this message again" check box. The box starts ticked when
    // showAgain is false; afterwards showAgain is true exactly when it is not ticked. Returns the
    // button pressed (IDOK ...).
    virtual int ShowDontShowAgain(const std::string& text, const std::string& caption, EDialogType type,
                                  uint32_t buttons, bool& showAgain) = 0;
    virtual void Beep(EBeepKind kind) = 0;
};

// The bound service (PlatformServices().MessageBoxes), or the headless one.
IMessageBoxService& MessageBoxes();

// The neutral answer of a box with these flags: OK for OK boxes, No for Yes/No, Cancel otherwise.
int NeutralAnswer(uint32_t flags);

} // namespace lu::platform
