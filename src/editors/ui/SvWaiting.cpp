/*
 * Runs a reference measurement thread behind a small modal window and shows reference lists in a
 * second dialog. ShowWaitingWindow starts the thread, keeps the window's event loop running and
 * returns only after the thread has been waited for. The window closes when it finds the thread
 * finished, prompted by a call the thread posts or by a one-second timer.
 */
#include "editors/ui/SvWaiting.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "editors/RefMeasurement.h"
#include "platform/ui/QtText.h"

namespace lu::editors {

// The timer is created but not started here; ShowWaitingWindow starts it once Thread is set,
// because a tick without a thread closes the window.
TfSvWaiting::TfSvWaiting(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("fSvWaiting");
    setCursor(Qt::WaitCursor);
    setFixedSize(329, 108);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::Box);
    // The rule names Panel1 because QLabel derives from QFrame: a plain QFrame rule would draw the
    // border around the text as well.
    panel->setStyleSheet("QFrame#Panel1 { background: white; border: 1px solid #C0DCC0; }");
    auto* inner = new QVBoxLayout(panel);
    lblWait = new QLabel("Please wait, checking in progress ...", panel);
    lblWait->setObjectName("lblWait");
    QFont bold = lblWait->font();
    bold.setBold(true);
    lblWait->setFont(bold);
    inner->addWidget(lblWait);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnCancel = new QPushButton("Cancel", panel);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setToolTip("Exit");
    buttons->addWidget(btnCancel);
    inner->addLayout(buttons);
    layout->addWidget(panel);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    QObject::connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfSvWaiting::PlaceOnWorkArea() {
    const QScreen* screen = QApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    move(area.width() / 2 - width(), area.height() / 2 - height());
}

// Reached from the timer and from the thread's posted call, both on the main thread, so either may
// be the one that closes the window.
void TfSvWaiting::Timer1Timer() {
    if (!Thread || Thread->Finished()) accept();
}

void TfSvWaiting::btnCancelClick() {
    if (Thread) Thread->Terminate(); // the window stays until the thread has finished
}

void ShowWaitingWindow(TThreadRefSv& thread) {
    TfSvWaiting window(QApplication::activeWindow());
    window.Thread = &thread;
    window.PlaceOnWorkArea();
    // The posted call may be delivered after this function has returned and the window is gone;
    // the QPointer is null by then and the call does nothing.
    QPointer<TfSvWaiting> guard(&window);
    // The thread only posts its end to the main thread; the window is alive until the thread is joined.
    thread.Start([guard] {
        QMetaObject::invokeMethod(
            qApp,
            [guard] {
                if (guard) guard->Timer1Timer();
            },
            Qt::QueuedConnection);
    });
    window.Timer1->start();
    // A thread that has already finished needs no window. If it ends just after this test, the
    // posted call or the next tick closes the dialog.
    if (!thread.Finished()) window.exec();
    // However the dialog was closed, the Escape key included, the caller gets control back only
    // when the thread has ended.
    thread.WaitFor();
    window.Timer1->stop();
}

TfSvRefList::TfSvRefList(QWidget* parent) : QDialog(parent) {
    setObjectName("fSvRefList");
    setWindowTitle("Reference List");
    auto* layout = new QVBoxLayout(this);
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName("Memo1");
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    layout->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// A null pointer opens nothing, while an empty list opens an empty window.
void ShowReferenceList(const std::vector<std::string>* lines) {
    if (!lines) return;
    TfSvRefList window(QApplication::activeWindow());
    QString text;
    for (const std::string& line : *lines)
        text += platform::FromWin1252(line) + "\n";
    // The text box is found by its object name, so this must match the name given in the
    // constructor.
    window.findChild<QPlainTextEdit*>("Memo1")->setPlainText(text);
    window.exec();
}

} // namespace lu::editors
