#include "foundation/ui/WorkProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>

namespace lu::foundation {

namespace {

// Neither Escape nor the window's close button stop the work: it would go on behind a hidden window.
class TUnstoppableProgress final : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    void reject() override {}
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

TWorkProgress::TWorkProgress(QWidget* parent, const QString& label) : Parent(parent), Label(label) {}

TWorkProgress::~TWorkProgress() {
    if (Dialog) Dialog->hide();
}

void TWorkProgress::Step(int32_t done, int32_t total) {
    if (!Clock.isValid()) {
        Clock.start();
        return;
    }
    const qint64 now = Clock.elapsed();
    if (now < kShowAfterMs || now - LastPump < kPumpEveryMs) return;
    LastPump = now;
    if (!Dialog) {
        Dialog = std::make_unique<TUnstoppableProgress>(Label, QString(), 0, std::max(total, 1), Parent);
        Dialog->setObjectName(QStringLiteral("WorkProgress"));
        Dialog->setWindowTitle(QStringLiteral("Ondrix Luvenor"));
        // Input to the windows below waits while the event loop runs for the work.
        Dialog->setWindowModality(Qt::WindowModal);
        Dialog->setCancelButton(nullptr);
        Dialog->setAutoClose(false);
        Dialog->setAutoReset(false);
        Dialog->setMinimumDuration(0);
        Dialog->show();
    }
    if (total > 0 && Dialog->maximum() != total) Dialog->setMaximum(total);
    Dialog->setValue(std::clamp(done, 0, std::max(total, 1)));
    QCoreApplication::processEvents();
}

} // namespace lu::foundation
