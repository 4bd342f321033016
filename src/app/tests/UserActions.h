#pragma once
// What a user does to a control, done as the user does it: a click where the control takes it, keys typed
// into a field, an item chosen from a list opened with the mouse. Each first clicks the tabs that hold the
// control, then asserts that the user could reach it (shown and enabled) and that the action took. A control
// of the technique form that the browser still shows for a run that has started or ended since fails the
// test (UserShowTabs): the browser makes that form anew at its next look at the run, once a second, and a
// test acting on it crashed in the rare run in which that look fell within the action.
#include <QString>

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QModelIndex;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;
class QTabBar;
class QTabWidget;
class QWidget;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::app::test {

// The tab of every tab page that holds the control clicked, outermost first, so that the control shows.
void UserShowTabs(QWidget* control);
// As UserShowTabs, as far as the tabs are shown and enabled (a choice greys or hides the tabs it does not
// use; the controls there stay out of reach).
void UserShowReachableTabs(QWidget* control);
// The tab of the page at `index` clicked in the tab bar (the tabs holding the tab widget clicked first).
void UserClickTab(QTabWidget* tabs, int index);
// The tab at `index` of a tab bar standing alone clicked.
void UserClickTab(QTabBar* bar, int index);
// A click on the button where it takes clicks (a check box's or radio button's box and label).
void UserClick(QAbstractButton* button);
// A check box or radio button brought to `ticked` by a click, when it is not so already.
void UserTick(QAbstractButton* box, bool ticked = true);
// The list opened with a click and the entry showing `text` clicked in it.
void UserPick(QComboBox* box, const QString& text);
// The list opened with a click and the entry of the row clicked (an entry whose text shows twice).
void UserPickRow(QComboBox* box, int row);
// Everything in the field selected and `text` typed over it; `enter` presses Return afterwards.
void UserType(QWidget* field, const QString& text, bool enter = false);
// The field left with Tab, as a user moves on to the next one (an edit is taken on leaving).
void UserLeave(QWidget* field);
// A click (or a double click) on the item of the view.
void UserClickItem(QAbstractItemView* view, const QModelIndex& index, bool doubleClick = false);
// A click on the first item of the view whose text in `column` is `text`.
void UserClickText(QAbstractItemView* view, const QString& text, int column = 0, bool doubleClick = false);
// A click on the view's cell, then `text` typed: the first key opens the cell's editor when the view edits
// on a key (a double click opens it otherwise; a cell that takes keys only gets them), the rest go to the
// editor, and Return ends the edit.
void UserTypeInCell(QAbstractItemView* view, const QModelIndex& index, const QString& text);
// The scroll bar brought to `value` with clicks on its arrows, a step a click.
void UserScrollTo(QScrollBar* bar, int value);
// A click on the item of the tree (its branch opened and scrolled to first, as a user does).
void UserClickTreeItem(QTreeWidget* tree, QTreeWidgetItem* item);
// The check box of the view's item brought to `checked` by a click on it, when it is not so already.
void UserCheckItem(QAbstractItemView* view, const QModelIndex& index, bool checked = true);

// A number typed into a number edit: a click opens its box, the old text is replaced, then Enter commits
// it (`enter`) or Tab leaves the box, which commits it too.
void UserTypeNumber(foundation::TNumEdit* edit, const QString& text, bool enter = true);
// The pointer moved onto the row of an open list, which highlights it as it does for a user.
void UserHover(QAbstractItemView* view, const QModelIndex& index);

} // namespace lu::app::test
