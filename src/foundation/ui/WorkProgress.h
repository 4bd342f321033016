#pragma once
// Progress of long work done on the user's thread (loading a large settings file, making the files of a
// run, loading its techniques into the instrument): once the work has lasted kShowAfterMs, a window-modal
// progress window shows over `parent`, and from then on the event loop runs every kPumpEveryMs, so the
// program's windows stay painted and its timers run while input to the windows below waits for the end
// (nothing the user does can reach the work half done). Short work shows nothing and runs no event loop.
// The work reports through Step(done, total), which the library routines take as their progress
// callback. The window cannot be closed or cancelled by the user: the end of the work closes it.
#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

namespace lu::foundation {

class TWorkProgress {
public:
    TWorkProgress(QWidget* parent, const QString& label);
    ~TWorkProgress();
    TWorkProgress(const TWorkProgress&) = delete;
    TWorkProgress& operator=(const TWorkProgress&) = delete;

    // The work has done `done` steps of `total`; the first call starts the clock.
    void Step(int32_t done, int32_t total);

    static constexpr int kShowAfterMs = 400;
    static constexpr int kPumpEveryMs = 40;

private:
    QWidget* Parent;
    QString Label;
    QElapsedTimer Clock;
    qint64 LastPump = 0;
    // Made once the work has lasted kShowAfterMs.
    std::unique_ptr<QProgressDialog> Dialog;
};

} // namespace lu::foundation
