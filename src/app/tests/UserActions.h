#pragma once
// What a user does to a control, done as the user does it: a click where the control takes it, keys typed
// into a field, an item chosen from a list opened with the mouse. Each first clicks the tabs that hold the
// control, then asserts that the user could reach it (shown and enabled) and that the action took.
#include <QString>

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QModelIndex;
class QWidget;

namespace lu::app::test {

// The tab of every tab page that holds the control clicked, outermost first, so that the control shows.
void UserShowTabs(QWidget* control);
// A click on the button where it takes clicks (a check box's or radio button's box and label).
void UserClick(QAbstractButton* button);
// A check box or radio button brought to `ticked` by a click, when it is not so already.
void UserTick(QAbstractButton* box, bool ticked = true);
// The list opened with a click and the entry showing `text` clicked in it.
void UserPick(QComboBox* box, const QString& text);
// Everything in the field selected and `text` typed over it; `enter` presses Return afterwards.
void UserType(QWidget* field, const QString& text, bool enter = false);
// The field left with Tab, as a user moves on to the next one (an edit is taken on leaving).
void UserLeave(QWidget* field);
// A click (or a double click) on the item of the view.
void UserClickItem(QAbstractItemView* view, const QModelIndex& index, bool doubleClick = false);
// A click on the first item of the view whose text in `column` is `text`.
void UserClickText(QAbstractItemView* view, const QString& text, int column = 0, bool doubleClick = false);

} // namespace lu::app::test
