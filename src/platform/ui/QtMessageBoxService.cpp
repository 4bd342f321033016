/*
 * Shows message boxes described by Windows-style flags as Qt boxes and turns the button pressed
 * back into a Windows result code. Both kinds of box take the same path: a call from a worker
 * thread is first carried over to the main thread, then the icon, texts and buttons are set, the
 * box is widened for its caption, and it runs modally. The widening comes last because it adds a
 * row to the finished layout.
 */
#include "platform/ui/QtMessageBoxService.h"

#include "platform/Win1252.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QThread>

namespace lu::platform {
namespace {

// The box wide enough for the window manager to write its whole caption in the title bar ("Electrochemical
// Noise Analysis error" was cut to "Electrochem...nalysis error"): a box takes the width its text and
// buttons need, so a spacer across its layout holds the caption's. Called once the box is built.
void HoldWholeCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const QMargins margins = grid->contentsMargins();
    // The margins lie outside the grid's cells, so they come off the spacer's share: a client
    // width of 400 with margins of 10 on each side needs a spacer of 380.
    const int width = WholeTitleClientWidth(&box) - margins.left() - margins.right();
    // A new last row across every column, of no height, so only the width of the box is affected.
    // The layout owns the spacer from here on.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// The flag of the system's message boxes that makes the second button the default (No of Yes/No).
constexpr uint32_t kSecondButtonDefault = 0x100;

QMessageBox::Icon IconOf(uint32_t flags) {
    // The icon is one number in these four bits, not a set of flags: MB_ICONWARNING (0x30)
    // contains the bits of both MB_ICONERROR (0x10) and MB_ICONQUESTION (0x20), so testing single
    // bits would confuse them.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int ResultOf(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        // Anything that is not one of the buttons above counts as a cancel.
        return IDCANCEL;
    }
}

} // namespace

QString TQtMessageBoxService::ShownText(const std::string& text) {
    return FromMessageText(ReadableMessage(text));
}

int TQtMessageBoxService::ShowMessageBox(const std::string& text, const std::string& caption,
                                         uint32_t flags) {
    // A box asked for from a worker thread is shown by the main thread; the worker waits for the answer.
    if (qApp && QThread::currentThread() != qApp->thread()) {
        // Stands as the answer unless the call below runs and replaces it.
        int result = NeutralAnswer(flags);
        // Capturing by reference is sound only because the blocking connection keeps this frame
        // alive until the lambda has finished. The main thread must be processing events, or the
        // worker waits on. In the second call the thread test fails, so the box is built there.
        QMetaObject::invokeMethod(
            qApp, [&] { result = ShowMessageBox(text, caption, flags); }, Qt::BlockingQueuedConnection);
        return result;
    }
    QMessageBox box(IconOf(flags), ShownText(caption), ShownText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText); // texts name variables ("<I>"), never markup
    // The low four bits hold the button set as a number. MB_OK is 0 and shares the default branch
    // with values not listed.
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_ABORTRETRYIGNORE:
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MB_RETRYCANCEL:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // A box with a single button has no second one to prefer. Flags 0x104, for example, are
    // MB_YESNO (4) plus 0x100, so No becomes the default.
    if ((flags & kSecondButtonDefault) && box.buttons().size() >= 2) {
        const QMessageBox::StandardButton second =
            (flags & 0x0F) == MB_YESNO || (flags & 0x0F) == MB_YESNOCANCEL ? QMessageBox::No
                                                                           : QMessageBox::Cancel;
        if (QAbstractButton* b = box.button(second)) box.setDefaultButton(qobject_cast<QPushButton*>(b));
    }
    HoldWholeCaption(box);
    return ResultOf(box.exec());
}

int TQtMessageBoxService::ShowDontShowAgain(const std::string& text, const std::string& caption,
                                            EDialogType type, uint32_t buttons, bool& showAgain) {
    if (qApp && QThread::currentThread() != qApp->thread()) {
        // The lambda writes showAgain through the caller's reference before the worker resumes, so
        // the worker reads the new value without further locking.
        int result = IDOK;
        QMetaObject::invokeMethod(
            qApp, [&] { result = ShowDontShowAgain(text, caption, type, buttons, showAgain); },
            Qt::BlockingQueuedConnection);
        return result;
    }
    QMessageBox::Icon icon = QMessageBox::Warning;
    switch (type) {
    case EDialogType::Error:
        icon = QMessageBox::Critical;
        break;
    case EDialogType::Information:
        icon = QMessageBox::Information;
        break;
    case EDialogType::Confirmation:
        icon = QMessageBox::Question;
        break;
    case EDialogType::Custom:
        icon = QMessageBox::NoIcon;
        break;
    default:
        break;
    }
    QMessageBox box(icon, ShownText(caption), ShownText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QMessageBox::StandardButtons sb;
    if (buttons & DLG_YES) sb |= QMessageBox::Yes;
    if (buttons & DLG_NO) sb |= QMessageBox::No;
    if (buttons & DLG_OK) sb |= QMessageBox::Ok;
    if (buttons & DLG_CANCEL) sb |= QMessageBox::Cancel;
    // With none of the four button bits set, the box still gets OK.
    box.setStandardButtons(sb ? sb : QMessageBox::StandardButtons(QMessageBox::Ok));
    auto* check = new QCheckBox(QStringLiteral("&Do not show this message again"));
    check->setObjectName(QStringLiteral("cbDontShowAgain"));
    // The box ticked means the opposite of showAgain, hence the negation here and again after
    // exec. The flag is updated whichever button closes the box, Cancel included.
    check->setChecked(!showAgain);
    box.setCheckBox(check);
    HoldWholeCaption(box);
    const int result = ResultOf(box.exec());
    showAgain = !check->isChecked();
    return result;
}

// Qt has one beep, so the kind makes no difference.
void TQtMessageBoxService::Beep(EBeepKind) {
    QApplication::beep();
}

} // namespace lu::platform
