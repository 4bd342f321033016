#pragma once
// Windows kept inside the area of their screen that the desktop leaves free (panels and docks excluded),
// so that a dialog's buttons are never off-screen on a small screen.
//
// A window wider or taller than that area is made smaller (down to its minimum size: a window whose
// contents cannot shrink lets them scroll), then moved so that its whole frame lies in the area. A
// window that fits is left where it is. The frame counts the window manager's decoration once it is
// known; before that it is taken as the decoration of the window's parent window (the main window's,
// which the window manager gives its other windows too), else as a title bar of the style's height.
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <vector>

#include "platform/WindowPlacement.h"

class QWidget;

namespace lu::platform {

// The frame (decoration included) that a window of frame `frame` takes in `area`: no larger than the
// area, its width and height at least the window's minimum plus the decoration, moved as little as
// possible to lie inside it (its top-left corner inside whenever the minimum is larger than the area).
QRect FittedFrame(const QRect& frame, const QMargins& decoration, const QSize& minimumSize,
                  const QRect& area);

// Where a frame of `size` goes in `area` to hide the least of `avoid`: beside it (right, left, below,
// above, in that order) where the area has room, else where it covers the smallest part of it.
QRect FrameBeside(const QSize& size, const QRect& avoid, const QRect& area);

// Where a frame wanted at `wanted` goes in `area` to hide the least of `avoid`: where it was wanted (moved
// inside the area) when that hides none of it, else moved straight beside it (right, left, below,
// above) as little as it takes, else where it covers the smallest part of it.
QRect FrameNear(const QRect& wanted, const QRect& avoid, const QRect& area);

// The window manager's decoration around a top-level window: the real one once the window is framed,
// else the one expected (see above).
QMargins WindowDecoration(const QWidget* window);

// The free area of the screen a window is on (the screen under its centre, else its own, else the
// primary one); empty without a screen.
QRect AvailableArea(const QWidget* window);

// The client width a top-level window needs for the window manager to write its whole title in its
// title bar: the title in a bold face of the window's font, beside room for the window's icon and its
// three buttons.
int WholeTitleClientWidth(const QWidget* window);

// Resizes and moves a top-level window into the available area of its screen (the screen under its
// centre, else the primary one), when it does not fit there. Maximised and full-screen windows are left
// as they are.
void FitWindowToScreen(QWidget* window);

// Puts a top-level window (not shown yet) where it hides the least of `kept` on the screen of the first of
// its graphs (FrameHidingLeast), its frame inside the free area.
void PlaceWindowHidingLeast(QWidget* window, const TKeptOnScreen& kept);

// A rectangle and a point of the screen as the placement routines take them.
TScreenRect ScreenRectOf(const QRect& r);
TScreenPoint ScreenPointOf(const QPoint& p);

// Puts a top-level window (not shown yet) with its frame centred on `centre` (global coordinates),
// inside the free area of its screen, moved off `avoid` when that hides part of it (FrameNear).
void PlaceWindowNear(QWidget* window, const QPoint& centre, const QRect& avoid);

// Fits every top-level window as it is shown (dialogs, tool windows, the main window); menus, tool tips
// and other pop-ups are left alone. A window the program placed (before or as it is shown) is fitted
// then, as it is first drawn, and again for a while after it is shown as the window manager frames it; a
// window placed for it (a dialog centred over its parent, a window the window manager places) keeps its place
// and is only made smaller, but for a title bar above the free area, which is moved down into it; a dialog
// the toolkit centred over its window is centred again as the window manager frames it and its layout
// gives it its size (the toolkit centres it with the size it has as it is shown and a guessed frame).
// Installed on the application by the program.
class TScreenFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Looks every kFrameLookMs, `looksLeft` times, at the frame the window manager has drawn around the
    // window (it may tell it, or let it grow, without the window moving) and fits the window to it.
    void LookForFrame(QWidget* window, int looksLeft);
    static constexpr int kFrameLookMs = 50;
    static constexpr int kFrameLooks = 40;
    // Windows shown, checked again once the window manager has framed them (and once drawn before).
    struct TSettling {
        QPointer<QWidget> Window;
        bool Painted = false;
        bool Centred = false;       // a dialog the toolkit centres over its window as it is shown
        QMargins Fitted;            // the window manager's frame the window was last fitted to
        QSize Size;                 // the window's size then
        std::vector<QPoint> Placed; // where the program has put the window
    };
    std::vector<TSettling> Settling;
    // Fits the window again when the window manager's frame around it is known and not the one it was
    // last fitted to.
    static void FitToNewFrame(TSettling& settling);
    // A dialog centred by the toolkit is centred again over its window with the frame and the size it
    // was given (moved no further than into the free area).
    static void CentreOverParent(QWidget* window);
    // A window (placed for the program or by it) whose frame's top stands above the free area is moved
    // down into it.
    static void TitleBarIntoArea(QWidget* window);
};

} // namespace lu::platform
