/*
 * Keeps one graph window docked in a panel and runs a repeating timer whose ticks ask the window
 * manager to refresh the files on show. The panel is handed to the manager before the window is
 * requested. Stop, which the destructor also calls, ends both and may run twice.
 */
#include "graphs/windows/ui/GraphFrame.h"

#include <QTimer>

#include "foundation/LuUtils.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::graphs {

TGraphFrame::TGraphFrame(QWidget* graphPanel, QObject* parent) : QObject(parent) {
    auto& manager = GraphWinManager();
    manager.SetGraphPanel(graphPanel);
    Win = manager.NewGraphWin(3);
    manager.SetGraphFrameWin(Win);
    Win->AddGraph();
    Timer = new QTimer(this);
    Timer->setObjectName("GraphTimer");
    Timer->setInterval(kGraphTimerMs);
    connect(Timer, &QTimer::timeout, this, [this] { GraphTimerTick(); });
    Timer->start();
}

TGraphFrame::~TGraphFrame() {
    Stop();
}

void TGraphFrame::GraphTimerTick() {
    if (foundation::AppClosing.load() || !Win) return;
    // Every window follows its files, not only this one: a file another copy replaces may be shown in any.
    GraphWinManager().RefreshShownFiles();
}

void TGraphFrame::Stop() {
    if (Timer) Timer->stop();
    if (!Win) return;
    Win->SaveGraphStyles();
    Win->KeepOpenWithoutGraphs = false;
    TTeeGraphWin* window = Win.data();
    // Cleared before the delete, so a later tick or second Stop finds no window and returns.
    Win = nullptr;
    GraphWinManager().SetGraphFrameWin(nullptr);
    GraphWinManager().Remove(window);
    delete window;
}

} // namespace lu::graphs
