#pragma once
// The private window messages of the program and the packing of their texts.
//
// Worker threads and other code that must not touch a window post numbered messages to the
// window's receiver (platform/PostedMessages.h); a text travels as the message's own copy and is
// read once on the window's thread. The numbers are the program's own message ids.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/PostedMessages.h"

namespace lu::foundation {

using platform::TPostedMessage;
using platform::TWindowHandle;

enum : uint32_t {
    MsgOnlineCheckDone = 6027, // main window: the online check thread finished its check
    MsgShowError = 6031,       // main window, text: an error of a connection working in a thread
    MsgConnectionMode =
        6033, // current-values window, WParam: 0 standard, 1 CE to ground, 2 high voltage, 4 WE to ground
    MsgDeviceConnected = 6034, // current-values window, text: "<device> (SN <serial>)" CR LF <text>
    MsgPadNumber = 6036,       // current-values window, WParam: multiplexer pad number
    MsgDeviceErrors = 6037,    // main window, text: device errors
    MsgOverflowErrors = 6038,  // current-values window, text: overflow errors
    MsgDebugLine = 6124,       // debug window, text: one log line
};

// Packs and unpacks the messages. Every method logs a failure (LogException, class "TWinMessages")
// and returns false; callers turn false into "Send message failed" or "Read message failed".
class TWinMessages {
public:
    // Posts Msg with a copy of the text (cut to 255 characters). False when Wnd is 0 or its
    // receiver is gone.
    bool SendMsg(TWindowHandle wnd, uint32_t msg, const std::string& text);
    // Posts Msg with two integers. False when Wnd is 0 or its receiver is gone.
    bool SendMsgParams(TWindowHandle wnd, uint32_t msg, intptr_t wParam, intptr_t lParam);
    // As SendMsg for a text of any length.
    bool SendAnsiMsg(TWindowHandle wnd, uint32_t msg, const std::string& text);

    // Dest := the message's text up to its first zero byte, at most 255 characters, then cut to
    // maxLength. False (and Dest empty) when WParam is 0 or no text travels with the message.
    bool ReadMsg(const TPostedMessage& message, std::string& dest, size_t maxLength = 255);
    bool ReadMsgParams(const TPostedMessage& message, intptr_t& wParam, intptr_t& lParam);
    // As ReadMsg for a text of any length.
    bool ReadAnsiMsg(const TPostedMessage& message, std::string& dest);
};

// The main window's handling of MsgShowError: shows the text in a warning box captioned "Error".
// A text that arrives while such a box is still open (its event loop delivers it) is written to the
// log under "Error" instead of a second box. Main thread.
void DisplayErrMsg(const TPostedMessage& message);

// The delivery of posted messages by the application's event loop (QCoreApplication) on its thread:
// what the start-up binds as the platform's delivery scheduler.
void DeliverOnApplicationThread(platform::TWindowHandle target);

} // namespace lu::foundation
