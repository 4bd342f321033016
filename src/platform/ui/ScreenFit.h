#pragma once
// Windows kept inside the area of their screen that the desktop leaves free (panels and docks excluded),
// so that a dialog's buttons are never off-screen on a small screen.
//
// A window wider or taller than that area is made smaller (down to its minimum size: a window whose
// contents cannot shrink lets them scroll), then moved so that its whole frame lies in the area.
// The frame counts the window manager's decoration once it is known; before the first show it is taken
// as a title bar of the style's height.
#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

namespace lu::platform {

// The frame (decoration included) that a window of frame `frame` takes in `area`: no larger than the
// area, its width and height at least the window's minimum plus the decoration, moved as little as
// possible to lie inside it (its top-left corner inside whenever the minimum is larger than the area).
QRect FittedFrame(const QRect& frame, const QMargins& decoration, const QSize& minimumSize,
                  const QRect& area);

// Resizes and moves a top-level window into the available area of its screen (the screen under its
// centre, else the primary one). Maximised and full-screen windows are left as they are.
void FitWindowToScreen(QWidget* window);

// Fits every top-level window as it is shown (dialogs, tool windows, the main window); menus, tool tips
// and other pop-ups are left alone. Installed on the application by the program.
class TScreenFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace lu::platform
