#include "platform/ui/ScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace lu::platform {

namespace {

// One side of the frame placed in [low, low + room): the start kept, else moved back just enough.
int FittedStart(int start, int length, int low, int room) {
    if (length >= room) return low;
    return std::clamp(start, low, low + room - length);
}

// The decoration the window manager has put around a shown window; null before it is known (and while
// the window manager is still building the frame, which is then smaller than the window).
QMargins KnownDecoration(const QWidget* window) {
    const QRect inner = window->geometry();
    const QRect frame = window->frameGeometry();
    if (!frame.contains(inner)) return {};
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

QScreen* ScreenOf(const QWidget* window, const QPoint& at) {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen;
}

bool Fittable(const QWidget* window) {
    return window && window->isWindow() &&
           !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Made no larger than the free area; moved into it too when `move`.
void FitWindow(QWidget* window, bool move) {
    if (!Fittable(window)) return;
    const QRect area = AvailableArea(window);
    if (area.isEmpty()) return;
    const QMargins decoration = WindowDecoration(window);
    // A top-level window's position is its frame's, also before the window manager has framed it: the
    // frame goes where the window was moved, the window itself below its title bar.
    const QRect frame(window->pos(), window->size().grownBy(decoration));
    const QRect fitted = FittedFrame(frame, decoration, window->minimumSize(), area);
    if (fitted == frame) return;
    const QSize client = fitted.size().shrunkBy(decoration);
    if (client != window->size()) window->resize(client);
    if (move && fitted.topLeft() != frame.topLeft()) window->move(fitted.topLeft());
}

bool FittedKind(const QWidget* widget) {
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool ||
                                  type == Qt::Sheet || type == Qt::SplashScreen);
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

QRect FrameBeside(const QSize& size, const QRect& avoid, const QRect& area) {
    const int w = std::min(size.width(), area.width());
    const int h = std::min(size.height(), area.height());
    const auto inside = [&](int x, int y) {
        return QRect(FittedStart(x, w, area.x(), area.width()), FittedStart(y, h, area.y(), area.height()), w,
                     h);
    };
    const int right = area.x() + area.width() - w, bottom = area.y() + area.height() - h;
    const QRect candidates[] = {inside(avoid.x() + avoid.width(), avoid.y()),
                                inside(avoid.x() - w, avoid.y()),
                                inside(avoid.x(), avoid.y() + avoid.height()),
                                inside(avoid.x(), avoid.y() - h),
                                inside(right, bottom),
                                inside(area.x(), bottom),
                                inside(right, area.y()),
                                inside(area.x(), area.y())};
    const auto hidden = [&](const QRect& r) {
        const QRect common = r.intersected(avoid);
        return static_cast<long long>(common.width()) * common.height();
    };
    const QRect* best = &candidates[0];
    for (const QRect& c : candidates)
        if (hidden(c) < hidden(*best)) best = &c;
    return *best;
}

QRect FrameNear(const QRect& wanted, const QRect& avoid, const QRect& area) {
    const int w = std::min(wanted.width(), area.width());
    const int h = std::min(wanted.height(), area.height());
    const auto inside = [&](int x, int y) {
        return QRect(FittedStart(x, w, area.x(), area.width()), FittedStart(y, h, area.y(), area.height()), w,
                     h);
    };
    const QRect there = inside(wanted.x(), wanted.y());
    if (avoid.isEmpty() || !there.intersects(avoid)) return there;
    const QRect candidates[] = {inside(avoid.x() + avoid.width(), there.y()),
                                inside(avoid.x() - w, there.y()),
                                inside(there.x(), avoid.y() + avoid.height()),
                                inside(there.x(), avoid.y() - h), FrameBeside(QSize(w, h), avoid, area)};
    const auto hidden = [&](const QRect& r) {
        const QRect common = r.intersected(avoid);
        return static_cast<long long>(common.width()) * common.height();
    };
    const auto distance = [&](const QRect& r) { return (r.topLeft() - there.topLeft()).manhattanLength(); };
    const QRect* best = &candidates[0];
    for (const QRect& c : candidates)
        if (hidden(c) < hidden(*best) || (hidden(c) == hidden(*best) && distance(c) < distance(*best)))
            best = &c;
    return *best;
}

QMargins WindowDecoration(const QWidget* window) {
    if (window->windowFlags() & Qt::FramelessWindowHint) return {};
    const QMargins own = KnownDecoration(window);
    if (!own.isNull()) return own;
    if (const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        parent && parent->isVisible() && !(parent->windowState() & Qt::WindowFullScreen)) {
        const QMargins theirs = KnownDecoration(parent);
        if (!theirs.isNull()) return theirs;
    }
    return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0);
}

QRect AvailableArea(const QWidget* window) {
    const QScreen* screen = ScreenOf(window, window->geometry().center());
    return screen ? screen->availableGeometry() : QRect();
}

int WholeTitleClientWidth(const QWidget* window) {
    QFont bold = window->font();
    bold.setBold(true);
    // The icon, the three buttons and the gaps between them: at most a title bar's height each.
    constexpr int kTitleBarCells = 5;
    constexpr int kLeastTitleBar = 20;
    const int bar =
        std::max(kLeastTitleBar, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    return QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + kTitleBarCells * bar;
}

void FitWindowToScreen(QWidget* window) {
    FitWindow(window, true);
}

void PlaceWindowHidingLeast(QWidget* window, const TKeptOnScreen& kept) {
    if (!Fittable(window)) return;
    const TScreenRect first = kept.Graphs.empty() ? TScreenRect{} : kept.Graphs.front();
    const QScreen* screen = ScreenOf(window, QPoint(first.X + first.Width / 2, first.Y + first.Height / 2));
    if (!screen) return;
    const QSize frame = window->size().grownBy(WindowDecoration(window));
    const QRect area = screen->availableGeometry();
    const TScreenRect placed = FrameHidingLeast(frame.width(), frame.height(), kept, ScreenRectOf(area));
    window->move(placed.X, placed.Y);
}

TScreenRect ScreenRectOf(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

TScreenPoint ScreenPointOf(const QPoint& p) {
    return {p.x(), p.y()};
}

void PlaceWindowNear(QWidget* window, const QPoint& centre, const QRect& avoid) {
    if (!Fittable(window)) return;
    const QScreen* screen = ScreenOf(window, centre);
    if (!screen) return;
    const QMargins decoration = WindowDecoration(window);
    QRect wanted(QPoint(0, 0), window->size().grownBy(decoration));
    wanted.moveCenter(centre);
    window->move(FrameNear(wanted, avoid, screen->availableGeometry()).topLeft());
}

void TScreenFit::FitToNewFrame(TSettling& settling) {
    // A frame that changed, or a window still (or again) where the program put it; a window the user has
    // moved meanwhile stays where the user puts it.
    const QMargins known = KnownDecoration(settling.Window);
    if (known.isNull()) return;
    const bool ours = std::find(settling.Placed.begin(), settling.Placed.end(), settling.Window->pos()) !=
                      settling.Placed.end();
    if (known == settling.Fitted && !ours && settling.Size == settling.Window->size()) return;
    settling.Fitted = known;
    settling.Size = settling.Window->size();
    FitWindow(settling.Window, settling.Window->testAttribute(Qt::WA_Moved));
    if (settling.Centred) CentreOverParent(settling.Window);
    settling.Placed.push_back(settling.Window->pos());
}

void TScreenFit::CentreOverParent(QWidget* window) {
    // The toolkit centres a dialog as it is shown, with the size it has then (before its layout has
    // settled) and a guess of the decoration (the frames of other windows, else a fixed one): with the
    // frame and the size the window manager has drawn, the frame goes over the centre of its window's.
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!Fittable(window) || !parent || !parent->isVisible() || KnownDecoration(parent).isNull()) return;
    const QRect frame = window->frameGeometry();
    QRect centred(QPoint(0, 0), frame.size());
    centred.moveCenter(parent->frameGeometry().center());
    const QRect area = AvailableArea(window);
    if (area.isEmpty()) return;
    const QRect fitted = FittedFrame(centred, {}, {0, 0}, area);
    if (fitted.topLeft() != frame.topLeft()) window->move(fitted.topLeft());
}

void TScreenFit::TitleBarIntoArea(QWidget* window) {
    // The toolkit may have put the window itself where its frame was meant to go, before the frame was
    // known: a title bar above the free area can be neither read nor dragged. Moved down no further than
    // it takes, once the window has long settled (while it settles, a dialog may still read at the origin
    // before it is centred).
    if (!Fittable(window) || KnownDecoration(window).isNull()) return;
    const QRect frame = window->frameGeometry();
    const QRect area = AvailableArea(window);
    if (!area.isEmpty() && frame.top() < area.top() && frame.height() <= area.height())
        window->move(frame.left(), area.top());
}

void TScreenFit::LookForFrame(QWidget* window, int looksLeft) {
    QTimer::singleShot(kFrameLookMs, this, [this, shown = QPointer<QWidget>(window), looksLeft] {
        const auto settling = std::find_if(Settling.begin(), Settling.end(),
                                           [&](const TSettling& s) { return s.Window == shown; });
        if (!shown || settling == Settling.end()) return;
        FitToNewFrame(*settling);
        if (looksLeft > 1) {
            LookForFrame(shown, looksLeft - 1);
        } else {
            Settling.erase(settling);
            TitleBarIntoArea(shown);
        }
    });
}

bool TScreenFit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize && type != QEvent::Paint &&
         type != QEvent::Hide) ||
        !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !FittedKind(widget)) return QObject::eventFilter(watched, event);
    const auto settling = std::find_if(Settling.begin(), Settling.end(),
                                       [&](const TSettling& s) { return s.Window == widget; });
    if (type == QEvent::Show) {
        // A window placed by the program is fitted where it is; one that places itself as it is shown (a
        // dialog centred over its window, a window the window manager places) keeps its place and is
        // only made smaller here.
        FitWindow(widget, widget->testAttribute(Qt::WA_Moved));
        if (settling == Settling.end()) {
            // A dialog over its window that the program did not place is centred by the toolkit.
            const bool centred = widget->parentWidget() && qobject_cast<QDialog*>(widget) &&
                                 !widget->testAttribute(Qt::WA_Moved);
            Settling.push_back({widget, false, centred, {}, widget->size(), {widget->pos()}});
            LookForFrame(widget, kFrameLooks);
        }
    } else if (settling != Settling.end()) {
        if (type == QEvent::Hide) {
            Settling.erase(settling);
        } else if (!KnownDecoration(widget).isNull()) {
            // Framed: a window the program has placed, also as it was shown, is fitted again with the
            // frame the window manager has drawn (which may still grow while it builds it).
            FitToNewFrame(*settling);
        } else if (type == QEvent::Paint && !settling->Painted) {
            // Drawn before the window manager tells its frame (or without one): fitted with the
            // decoration expected, and again once the frame is known.
            settling->Painted = true;
            FitWindow(widget, widget->testAttribute(Qt::WA_Moved));
            settling->Placed.push_back(widget->pos());
        }
    }
    Settling.erase(std::remove_if(Settling.begin(), Settling.end(),
                                  [](const TSettling& s) { return s.Window.isNull(); }),
                   Settling.end());
    return QObject::eventFilter(watched, event);
}

} // namespace lu::platform
