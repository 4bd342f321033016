#pragma once
// An item view whose reaction to a new current item waits until the view has handled the mouse press that
// made it current. The view makes the pressed item current first and takes its selection from the press
// point afterwards: a reaction that changes the layout around the view in between (a wide pane shown
// beside it that narrows the view, a scroll) moves the items away from that point, and the view then
// selects nothing there and leaves no item current. Current items set in code, or by keys, are reacted to
// at once. Main thread only.
#include <QMouseEvent>
#include <functional>
#include <utility>

namespace lu::foundation {

template <class View> class TPressSettledView : public View {
public:
    using View::View;

    // Runs `react` now, or, while the view handles a mouse press, once it has handled it (the last reaction
    // asked during the press runs, once).
    void ReactToCurrent(std::function<void()> react) {
        if (Pressing > 0) {
            Held = std::move(react);
            return;
        }
        react();
    }

    // True while the view handles a mouse press.
    bool HandlingPress() const { return Pressing > 0; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++Pressing;
        View::mousePressEvent(event);
        --Pressing;
        if (Pressing == 0 && Held) {
            std::function<void()> react = std::move(Held);
            Held = nullptr;
            react();
        }
    }

private:
    int Pressing = 0;
    std::function<void()> Held;
};

} // namespace lu::foundation
