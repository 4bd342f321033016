#pragma once
// The about window, also the splash shown while the program starts and closes.
#include <QDialog>
class QLabel;
class QPushButton;
class QTimer;

namespace lu::experiments {

class TfLuAbout : public QDialog {
public:
    explicit TfLuAbout(QWidget* parent = nullptr);
    // Splash: no close button, always on top, Escape does nothing; it hides as soon as a window that waits
    // for the user (modal) shows.
    void SetSplashMode();
    bool IsSplash() const { return Splash; }
    // Fades out (at most 1000 ms), then closes.
    void FadeOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Splash = false;
    QLabel* lblversion = nullptr;
    QLabel* lblrelease = nullptr;
    QLabel* lblRegistered = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* TimerAlphaBlend = nullptr;
};

} // namespace lu::experiments
