#pragma once
// The main window's graph frame: the one graph window of the program, docked into the main window's
// graph panel with one graph, registered as the active window, and the graph timer that refreshes
// it every second while experiments record.
//
// The window lives as long as the frame: removing its last graph leaves it open and empty, so the
// frame and its timer never reach a freed window. Stop() (the main window closing) stops the timer
// first, then writes the companion files and closes the window.
#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

namespace lu::graphs {

class TTeeGraphWin;

class TGraphFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int kGraphTimerMs = 1000;

    explicit TGraphFrame(QWidget* graphPanel, QObject* parent = nullptr);
    ~TGraphFrame() override;

    TTeeGraphWin* Window() const { return Win.data(); }
    QTimer* GraphTimer() const { return Timer; }
    // One tick of the timer: the live refresh of the window (nothing once the program closes).
    void GraphTimerTick();
    void Stop();

private:
    QPointer<TTeeGraphWin> Win;
    QTimer* Timer = nullptr;
};

} // namespace lu::graphs
