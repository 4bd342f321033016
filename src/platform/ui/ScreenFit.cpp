#include "platform/ui/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace lu::platform {

namespace {

// One side of the frame placed in [low, low + room): the start kept, else moved back just enough.
int FittedStart(int start, int length, int low, int room) {
    if (length >= room) return low;
    return std::clamp(start, low, low + room - length);
}

} // namespace

QRect FittedFrame(const QRect& frame, const QMargins& decoration, const QSize& minimumSize,
                  const QRect& area) {
    const int minWidth = minimumSize.width() + decoration.left() + decoration.right();
    const int minHeight = minimumSize.height() + decoration.top() + decoration.bottom();
    const int width = std::max(std::min(frame.width(), area.width()), minWidth);
    const int height = std::max(std::min(frame.height(), area.height()), minHeight);
    return QRect(FittedStart(frame.x(), width, area.x(), area.width()),
                 FittedStart(frame.y(), height, area.y(), area.height()), width, height);
}

void FitWindowToScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect inner = window->geometry();
    QRect frame = window->frameGeometry();
    QMargins decoration(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    if (decoration.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint)) {
        // Not shown yet: the window manager's frame is unknown; a title bar is reserved above.
        decoration.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
        frame = inner.marginsAdded(decoration);
    }
    const QRect fitted = FittedFrame(frame, decoration, window->minimumSize(), screen->availableGeometry());
    if (fitted == frame) return;
    const QRect client = fitted.marginsRemoved(decoration);
    if (client.size() != inner.size()) window->resize(client.size());
    if (client.topLeft() != inner.topLeft()) window->move(fitted.topLeft());
}

bool TScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool ||
                                   type == Qt::Sheet || type == Qt::SplashScreen))
            FitWindowToScreen(widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lu::platform
