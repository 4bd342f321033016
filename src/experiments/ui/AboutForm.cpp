/*
 * Builds a frameless window with the program's name, version and release date, and lets the same
 * window serve as a splash. The constructor lays out the widgets and wires a fade timer; showEvent
 * fills in the texts, so they are read afresh at each showing. SetSplashMode sets the Splash flag
 * that eventFilter and keyPressEvent test, and belongs before the showing, since Qt hides a
 * visible window whose flags change. FadeOut starts the timer and waits for it in a loop that lets
 * messages through.
 */
#include "experiments/ui/AboutForm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "experiments/OnlineCheck.h"
#include "foundation/LuFormat.h"
#include "foundation/LuDurations.h"
#include "foundation/LuException.h"
#include "foundation/OptionsFile.h"
#include "foundation/LuUtils.h"

namespace lu::experiments {

TfLuAbout::TfLuAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fLuAbout"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QPalette p = palette();
    // The three bytes are red, green and blue; the trailing note writes the same colour with blue
    // first.
    p.setColor(QPalette::Window, QColor(0x2B, 0x4D, 0x8F)); // $8F4D2B
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    auto* soft = new QLabel(QStringLiteral("Ondrix"), this);
    soft->setObjectName(QStringLiteral("lblSoft"));
    QFont big = soft->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    soft->setFont(big);
    auto* soft2 = new QLabel(QStringLiteral("Luvenor"), this);
    soft2->setFont(big);
    lblRegistered = new QLabel(QString::fromUtf8("\xC2\xAE"), this);
    lblRegistered->setObjectName(QStringLiteral("lblRegistered"));
    lblversion = new QLabel(this);
    lblversion->setObjectName(QStringLiteral("lblversion"));
    lblrelease = new QLabel(this);
    lblrelease->setObjectName(QStringLiteral("lblrelease"));
    auto* www = new QPushButton(QStringLiteral("Varnolith"), this);
    www->setObjectName(QStringLiteral("lwwwVr"));
    www->setFlat(true);
    www->setCursor(Qt::PointingHandCursor);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QWidget* w :
         {static_cast<QWidget*>(soft), static_cast<QWidget*>(soft2), static_cast<QWidget*>(lblRegistered),
          static_cast<QWidget*>(lblversion), static_cast<QWidget*>(lblrelease), static_cast<QWidget*>(www),
          static_cast<QWidget*>(btnClose)})
        layout->addWidget(w);
    resize(420, 260);
    TimerAlphaBlend = new QTimer(this);
    TimerAlphaBlend->setInterval(30);
    // Each tick takes 30 off the opacity counted in 255ths: 255 goes to about 225, then 195, and
    // so on down to about 15. The next tick sets 0 and stops the timer, after some nine ticks or
    // 270 ms. The exact 0 matters, because FadeOut waits for it.
    connect(TimerAlphaBlend, &QTimer::timeout, this, [this] {
        const double alpha = windowOpacity() * 255;
        if (alpha > 30)
            setWindowOpacity((alpha - 30) / 255.0);
        else {
            setWindowOpacity(0);
            TimerAlphaBlend->stop();
        }
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(www, &QPushButton::clicked, this, [] {
        if (IsAcceptedWebUrl(WebBaseURL()))
            QDesktopServices::openUrl(QUrl(QString::fromStdString(WebBaseURL())));
    });
}

void TfLuAbout::showEvent(QShowEvent* event) {
    // An exception here costs some texts but not the window, and it must end here: Qt does not
    // support one leaving an event handler.
    try {
        lblversion->setText(QStringLiteral("v5.56"));
        lblrelease->setText(QString::fromStdString(
            "released on " + foundation::DateToLongText(foundation::kSoftwareReleaseYear,
                                                        foundation::kSoftwareReleaseMonth,
                                                        foundation::kSoftwareReleaseDay)));
        lblRegistered->setVisible(!foundation::AsciiMicro.load());
        // The button is not a member, so it is found by its object name, which must stay the one
        // set in the constructor.
        findChild<QPushButton*>(QStringLiteral("lwwwVr"))->setToolTip(QString::fromStdString(WebBaseURL()));
    } catch (...) {
    }
    QDialog::showEvent(event);
}

void TfLuAbout::SetSplashMode() {
    Splash = true;
    btnClose->hide();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Installed on the application object, the filter sees the events of other windows too, which
    // is how a modal one is noticed.
    qApp->installEventFilter(this);
}

bool TfLuAbout::eventFilter(QObject* watched, QEvent* event) {
    // A window that waits for the user (a box, a question) would open under the splash, which stays above
    // every window, and the program would look hung: the splash goes first.
    if (Splash && event->type() == QEvent::Show && isVisible())
        if (auto* w = qobject_cast<QWidget*>(watched);
            w && w != this && w->isWindow() && w->windowModality() != Qt::NonModal)
            hide();
    // The event still goes on to its target: the splash makes way for the other window and does
    // not hold it back.
    return QDialog::eventFilter(watched, event);
}

void TfLuAbout::keyPressEvent(QKeyEvent* event) {
    // The return comes before the base class is called, because QDialog itself closes on Escape.
    if (Splash) return;
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfLuAbout::FadeOut() {
    TimerAlphaBlend->start();
    QElapsedTimer clock;
    clock.start();
    // The fade's timer ticks every 30 ms: between ticks the wait naps instead of spinning a core.
    while (windowOpacity() > 0 && clock.elapsed() <= 1000)
        foundation::WaitProcessingMessages(5);
    close();
}

} // namespace lu::experiments
