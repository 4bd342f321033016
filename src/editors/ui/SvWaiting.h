#pragma once
// The wait window of the optical reference measurement (TfSvWaiting) and the list of the lines it
// recorded (TfSvRefList). The window starts the measurement's thread, keeps the user waiting with a
// cancel button that only asks the thread to end, and closes when the thread has finished: at once
// when the thread says so, or at the latest at its next 1000 ms check.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace lu::editors {

class TThreadRefSv;

class TfSvWaiting final : public QDialog {
public:
    explicit TfSvWaiting(QWidget* parent = nullptr);

    TThreadRefSv* Thread = nullptr; // not owned
    QLabel* lblWait = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* Timer1 = nullptr;

    // Places the window's bottom-right corner at the centre of the work area.
    void PlaceOnWorkArea();
    void Timer1Timer();
    void btnCancelClick();
};

// Runs the thread behind the modal wait window; returns when the thread has finished.
void ShowWaitingWindow(TThreadRefSv& thread);

class TfSvRefList final : public QDialog {
public:
    explicit TfSvRefList(QWidget* parent = nullptr);
};

// Shows the lines in the modal reference list (nothing without a list).
void ShowReferenceList(const std::vector<std::string>* lines);

} // namespace lu::editors
