#pragma once
// A balloon hint: a small window at a point of the screen with a bold header beside the icon of its kind
// and the text below it. It goes after the time it was shown for, or when the user clicks it.
// Main thread only.
#include <QFrame>
#include <QString>

class QLabel;
class QTimer;

namespace lu::foundation {

enum class EBalloonIcon { Information, Error };

class TBalloonHint final : public QFrame {
public:
    // A child of `owner` (it goes with it), shown as a window of its own. Its parts are named
    // "balloonIcon", "balloonTitle" and "balloonText".
    explicit TBalloonHint(QWidget* owner);

    // Shows the text (lines broken by CR LF or LF) with its top left corner at `globalPos`, for `ms`
    // milliseconds; a balloon already shown takes the new text and starts its time again.
    void ShowText(const QPoint& globalPos, const QString& title, EBalloonIcon icon, const QString& text,
                  int ms);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* Icon = nullptr;
    QLabel* Title = nullptr;
    QLabel* Body = nullptr;
    QTimer* Timer = nullptr;
};

} // namespace lu::foundation
