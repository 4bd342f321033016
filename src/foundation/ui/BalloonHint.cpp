/*
 * Builds one frame with an icon, a title and a body label, and reuses it for each hint. ShowText
 * fills the labels, sizes and places the frame, then starts a single-shot timer; the timeout or a
 * mouse press hides the frame without deleting it.
 */
#include "foundation/ui/BalloonHint.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

namespace lu::foundation {

TBalloonHint::TBalloonHint(QWidget* owner) : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    Icon = new QLabel(this);
    Icon->setObjectName(QStringLiteral("balloonIcon"));
    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("balloonTitle"));
    QFont bold = Title->font();
    bold.setBold(true);
    Title->setFont(bold);
    Body = new QLabel(this);
    Body->setObjectName(QStringLiteral("balloonText"));
    // Plain text, so that markup characters in a message are shown and not interpreted.
    Body->setTextFormat(Qt::PlainText);
    grid->addWidget(Icon, 0, 0);
    grid->addWidget(Title, 0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(Body, 1, 0, 1, 2);
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &QWidget::hide);
}

void TBalloonHint::ShowText(const QPoint& globalPos, const QString& title, EBalloonIcon icon,
                            const QString& text, int ms) {
    const QStyle::StandardPixmap kind =
        icon == EBalloonIcon::Error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
    Icon->setPixmap(style()->standardIcon(kind).pixmap(16, 16));
    Title->setText(title);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Body->setText(lines);
    // Sized after the labels have their new contents and before the frame is shown, so it does not
    // appear with the previous hint's size.
    adjustSize();
    move(globalPos);
    show();
    raise();
    // Starting a running QTimer restarts it, so the time counts from the latest call.
    Timer->start(ms);
}

void TBalloonHint::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // The hint is already going, so the pending timeout has nothing left to do.
    Timer->stop();
    hide();
}

} // namespace lu::foundation
