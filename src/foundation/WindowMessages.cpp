/*
 * Posts text and number messages to windows, unpacks them on the receiving side and shows received
 * errors in a box. Senders refuse a zero handle and report failure by their result; SendMsg pairs
 * with ReadMsg for short texts, SendAnsiMsg with ReadAnsiMsg for whole ones. DisplayErrMsg reads
 * its text through ReadMsg and keeps one box open at a time, sharing gErrorBox with calls that
 * arrive meanwhile.
 */
#include "foundation/WindowMessages.h"
#include "foundation/LuFormat.h"

#include "foundation/LuException.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <string>
#include <vector>

namespace lu::foundation {
namespace {

TLogArg HandleArg(TWindowHandle wnd) {
    return TLogArg(static_cast<int64_t>(wnd), TLogArg::Int64);
}

// The text as a zero-terminated block gives it: up to the first zero byte.
std::string BlockText(const std::string& text) {
    // Without a zero byte find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find('\0'));
}

// The error box of DisplayErrMsg: whether it is open, and the errors that arrived meanwhile, each different
// text once, in their order, shown together once it is closed (a second file that cannot be written must not
// be told only in the log).
struct {
    bool Open = false;
    std::vector<std::string> Waiting;
} gErrorBox;
// Once this many texts wait, a further one goes to the log only.
constexpr size_t kErrorsWaitingKept = 20;

} // namespace

void DeliverOnApplicationThread(TWindowHandle target) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // The queued connection runs the delivery later, from the event loop of the application's
    // thread, even when the caller is on that thread. `target` is captured by value because this
    // function has returned by then.
    QMetaObject::invokeMethod(
        app, [target] { platform::DeliverPendingMessages(target); }, Qt::QueuedConnection);
}

bool TWinMessages::SendMsg(TWindowHandle wnd, uint32_t msg, const std::string& text) {
    return Guarded("TWinMessages", "SendMsg", {HandleArg(wnd), static_cast<int>(msg), text}, false, [&] {
        if (wnd == 0) return false;
        return platform::PostTextMessage(wnd, msg, text.substr(0, kShortStringCapacity));
    });
}

bool TWinMessages::SendMsgParams(TWindowHandle wnd, uint32_t msg, intptr_t wParam, intptr_t lParam) {
    return Guarded("TWinMessages", "SendMsgParams",
                   {HandleArg(wnd), static_cast<int>(msg),
                    TLogArg(static_cast<int64_t>(wParam), TLogArg::Int64),
                    TLogArg(static_cast<int64_t>(lParam), TLogArg::Int64)},
                   false, [&] { return wnd != 0 && platform::PostMessage(wnd, msg, wParam, lParam); });
}

bool TWinMessages::SendAnsiMsg(TWindowHandle wnd, uint32_t msg, const std::string& text) {
    return Guarded("TWinMessages", "SendAnsiMsg", {HandleArg(wnd), static_cast<int>(msg), text}, false,
                   [&] { return wnd != 0 && platform::PostTextMessage(wnd, msg, text); });
}

bool TWinMessages::ReadMsg(const TPostedMessage& message, std::string& dest, size_t maxLength) {
    // Cleared outside the guard, so a failed read leaves an empty text and not the previous one.
    dest.clear();
    return Guarded("TWinMessages", "ReadMsg", {}, false, [&] {
        if (message.WParam == 0 || !message.Text) return false;
        // The zero byte is looked for first, then both limits apply, so the smaller one decides.
        dest = BlockText(*message.Text).substr(0, kShortStringCapacity).substr(0, maxLength);
        return true;
    });
}

bool TWinMessages::ReadMsgParams(const TPostedMessage& message, intptr_t& wParam, intptr_t& lParam) {
    wParam = message.WParam;
    lParam = message.LParam;
    return true;
}

bool TWinMessages::ReadAnsiMsg(const TPostedMessage& message, std::string& dest) {
    dest.clear();
    return Guarded("TWinMessages", "ReadAnsiMsg", {}, false, [&] {
        if (message.WParam == 0 || !message.Text) return false;
        dest = BlockText(*message.Text);
        return true;
    });
}

void DisplayErrMsg(const TPostedMessage& message) {
    GuardedVoid("", "DisplayErrMsg", {}, [&] {
        std::string text;
        if (!TWinMessages().ReadMsg(message, text)) throw EResult::CreateText("Read message failed");
        if (gErrorBox.Open) {
            // Logged at once, since the text may be a repeat or find the waiting list full.
            WriteLogMessage("Error", text);
            if (gErrorBox.Waiting.size() < kErrorsWaitingKept &&
                std::find(gErrorBox.Waiting.begin(), gErrorBox.Waiting.end(), text) ==
                    gErrorBox.Waiting.end())
                gErrorBox.Waiting.push_back(text);
            return;
        }
        gErrorBox.Open = true;
        try {
            std::string shown = text;
            // If "B" and "C" arrive while "A" is shown, the next round shows both in one box,
            // separated by a blank line. The rounds end when nothing has arrived during the last
            // box.
            for (;;) {
                MsgBoxW(shown, "Error");
                // What the box just showed is not shown again.
                std::erase(gErrorBox.Waiting, shown);
                if (gErrorBox.Waiting.empty()) break;
                shown.clear();
                for (const std::string& waiting : gErrorBox.Waiting)
                    shown += (shown.empty() ? "" : "\r\n\r\n") + waiting;
                // Emptied before the next box opens, so the list then holds only what arrives
                // during that box.
                gErrorBox.Waiting.clear();
            }
        } catch (...) {
            // Left set, this flag would make later errors wait for a box that is no longer there.
            gErrorBox.Open = false;
            gErrorBox.Waiting.clear();
            throw;
        }
        gErrorBox.Open = false;
    });
}

} // namespace lu::foundation
