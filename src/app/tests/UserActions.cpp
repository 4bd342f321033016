#include "UserActions.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <vector>

#include <gtest/gtest.h>

namespace lu::app::test {
namespace {

std::string UserName(const QWidget* w) {
    return w ? w->objectName().toStdString() : std::string("(none)");
}

// Where a check box or radio button takes a click: its box and label, not the empty width beside them.
QPoint UserClickPoint(QAbstractButton* button) {
    const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    if (!check && !radio) return button->rect().center();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect area = button->style()->subElementRect(
        check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, button);
    return area.isValid() ? area.center() : button->rect().center();
}

// Where an item takes a click: the middle of the part of it the view shows (a narrow list cuts wide items).
QPoint UserItemPoint(QAbstractItemView* view, const QModelIndex& index) {
    const QRect shown = view->visualRect(index).intersected(view->viewport()->rect());
    return shown.isValid() ? shown.center() : view->visualRect(index).center();
}

// Ctrl+A as a keyboard gives it: its text is the control character, not the letter (a field that refuses
// letters still takes it).
void UserSelectAllKeys(QWidget* field) {
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_A, QString(QChar(0x01)), Qt::ControlModifier);
}

} // namespace

namespace {
// The tab widgets that hold the control, each with its page that does, innermost first.
std::vector<std::pair<QTabWidget*, QWidget*>> TabPagesHolding(QWidget* control) {
    std::vector<std::pair<QTabWidget*, QWidget*>> pages;
    for (QWidget* p = control; p; p = p->parentWidget())
        if (QWidget* stack = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(p) >= 0)
                pages.emplace_back(tabs, p);
    return pages;
}
} // namespace

namespace {
// A control of the technique form that the browser shows for a run that has started or ended since: the
// browser's next look at the run (once a second) makes the form anew, and the control goes with it, under
// whatever the test then does with it. Acting on it is a fault of the test, told every time rather than in
// the rare run in which that look falls within the action.
void ExpectFormKept(QWidget* control) {
    QWidget* form = control;
    while (form && !dynamic_cast<editors::TTechniqueForm*>(form))
        form = form->parentWidget();
    if (!form) return;
    const auto* main = dynamic_cast<const experiments::TfMainForm*>(form->window());
    experiments::TBrowser* browser = main ? main->Browser() : nullptr;
    if (!browser || browser->RightFrame()->TechFrame()->Form() != form) return;
    EXPECT_FALSE(browser->RunStateBehind())
        << UserName(control)
        << " is on the technique form shown for a run that has started or ended since: the browser makes "
           "the form anew at its next look at the run (wait until the run's end shows, as Run enabled again)";
}
} // namespace

void UserShowTabs(QWidget* control) {
    ASSERT_NE(control, nullptr);
    ExpectFormKept(control);
    const std::vector<std::pair<QTabWidget*, QWidget*>> pages = TabPagesHolding(control);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        QTabBar* bar = it->first->tabBar();
        const int tab = it->first->indexOf(it->second);
        ASSERT_TRUE(bar->isVisible()) << UserName(it->first) << " is not shown";
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        ASSERT_EQ(it->first->currentIndex(), tab) << UserName(it->first) << " did not show the tab";
    }
}

void UserShowReachableTabs(QWidget* control) {
    ASSERT_NE(control, nullptr);
    const std::vector<std::pair<QTabWidget*, QWidget*>> pages = TabPagesHolding(control);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        const int tab = it->first->indexOf(it->second);
        if (!it->first->isVisible() || !it->first->isTabEnabled(tab) || !it->first->isTabVisible(tab)) return;
        UserClickTab(it->first, tab);
    }
}

void UserClickTab(QTabWidget* tabs, int index) {
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, tabs->count()) << UserName(tabs);
    UserShowTabs(tabs);
    QTabBar* bar = tabs->tabBar();
    ASSERT_TRUE(bar->isVisible()) << UserName(tabs) << " is not shown";
    ASSERT_TRUE(tabs->isTabEnabled(index)) << UserName(tabs) << " greys the tab " << index;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index) << UserName(tabs) << " did not show the tab";
}

void UserClickTab(QTabBar* bar, int index) {
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, bar->count()) << UserName(bar);
    UserShowTabs(bar);
    ASSERT_TRUE(bar->isVisible()) << UserName(bar) << " is not shown";
    ASSERT_TRUE(bar->isTabEnabled(index)) << UserName(bar) << " greys the tab " << index;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    ASSERT_EQ(bar->currentIndex(), index) << UserName(bar) << " did not take the click";
}

void UserClick(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    UserShowTabs(button);
    ASSERT_TRUE(button->isVisible()) << UserName(button) << " is not shown";
    ASSERT_TRUE(button->isEnabled()) << UserName(button) << " is greyed";
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, UserClickPoint(button));
}

void UserTick(QAbstractButton* box, bool ticked) {
    ASSERT_NE(box, nullptr);
    if (box->isChecked() == ticked) return;
    UserClick(box);
    ASSERT_EQ(box->isChecked(), ticked) << UserName(box) << " did not take the click";
}

namespace {

// The list opened with a click on the box (or as the style opens it).
void UserOpenList(QComboBox* box) {
    QAbstractItemView* view = box->view();
    if (view->isVisible()) return;
    box->setFocus();
    QTest::mouseClick(box, Qt::LeftButton);
    if (!view->isVisible()) box->showPopup(); // a style that opens the list on press only
    ASSERT_TRUE(view->isVisible()) << UserName(box) << " did not open its list";
    // Under a window manager the list is a window of its own, mapped a little later.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window(), 2000))
        << UserName(box) << "'s list never showed";
}

// The entry of `row` chosen in the box's list: clicked, or, when the list scrolled under the pointer or
// took the release as the opening click's, reached with the arrow keys in the open list and Return.
void UserPickAt(QComboBox* box, int row) {
    UserShowTabs(box);
    ASSERT_TRUE(box->isVisible()) << UserName(box) << " is not shown";
    ASSERT_TRUE(box->isEnabled()) << UserName(box) << " is greyed";
    ASSERT_GE(row, 0);
    ASSERT_LT(row, box->count()) << UserName(box);
    UserOpenList(box);
    QAbstractItemView* view = box->view();
    const QModelIndex index = view->model()->index(row, box->modelColumn(), box->rootModelIndex());
    view->scrollTo(index);
    QApplication::processEvents();
    const QPoint at = UserItemPoint(view, index);
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    if (box->currentIndex() == row && !view->isVisible()) return;
    UserOpenList(box);
    for (int guard = box->count(); view->currentIndex().row() != row && guard > 0; --guard)
        QTest::keyClick(view, view->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(view->currentIndex().row(), row) << UserName(box) << " did not reach the entry with the keys";
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    if (view->isVisible()) box->hidePopup();
    ASSERT_EQ(box->currentIndex(), row) << UserName(box) << " did not take the pick";
}

} // namespace

void UserPick(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    const int row = box->findText(text);
    ASSERT_GE(row, 0) << UserName(box) << " offers no \"" << text.toStdString() << "\"";
    UserPickAt(box, row);
    ASSERT_EQ(box->currentText(), text) << UserName(box) << " did not take the pick";
}

void UserPickRow(QComboBox* box, int row) {
    ASSERT_NE(box, nullptr);
    UserPickAt(box, row);
}

namespace {
// Keys typed: letters beyond ASCII (an accent, a Cyrillic or Chinese letter) come as the key a keyboard
// of that language sends, with the letter as its text.
void UserKeys(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(target, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
} // namespace

void UserType(QWidget* field, const QString& text, bool enter) {
    ASSERT_NE(field, nullptr);
    UserShowTabs(field);
    ASSERT_TRUE(field->isVisible()) << UserName(field) << " is not shown";
    ASSERT_TRUE(field->isEnabled()) << UserName(field) << " is greyed";
    field->setFocus();
    UserSelectAllKeys(field);
    UserKeys(field, text);
    if (enter) QTest::keyClick(field, Qt::Key_Return);
}

void UserLeave(QWidget* field) {
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Tab);
    QApplication::processEvents();
}

void UserClickItem(QAbstractItemView* view, const QModelIndex& index, bool doubleClick) {
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(index.isValid()) << UserName(view);
    UserShowTabs(view);
    ASSERT_TRUE(view->isVisible()) << UserName(view) << " is not shown";
    view->scrollTo(index);
    QApplication::processEvents();
    const QPoint at = UserItemPoint(view, index);
    if (doubleClick) {
        // A double click is a click and its second press, as the window system delivers it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
}

void UserClickText(QAbstractItemView* view, const QString& text, int column, bool doubleClick) {
    ASSERT_NE(view, nullptr);
    const QModelIndexList found = view->model()->match(view->model()->index(0, column), Qt::DisplayRole, text,
                                                       1, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << UserName(view) << " lists no \"" << text.toStdString() << "\"";
    UserClickItem(view, found.first(), doubleClick);
}

void UserTypeInCell(QAbstractItemView* view, const QModelIndex& index, const QString& text) {
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isEnabled()) << UserName(view) << " is greyed";
    UserClickItem(view, index);
    ASSERT_EQ(view->currentIndex(), index) << UserName(view) << " did not take the click";
    // While the cell is edited, keys go to its editor: the view's child that holds the focus.
    auto target = [view]() -> QWidget* {
        QWidget* focus = view->focusWidget();
        return focus && view->viewport()->isAncestorOf(focus) ? focus : view;
    };
    const auto triggers = view->editTriggers();
    if (!(triggers & QAbstractItemView::AnyKeyPressed) && (triggers & QAbstractItemView::DoubleClicked)) {
        // A view that edits on a double click only: the cell's editor opened so, its text replaced.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, UserItemPoint(view, index));
        ASSERT_NE(target(), view) << UserName(view) << " opened no editor";
        UserSelectAllKeys(target());
    }
    for (const QChar c : text)
        UserKeys(target(), QString(c));
    if (QWidget* editor = target(); editor != view) QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

void UserScrollTo(QScrollBar* bar, int value) {
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(value, bar->minimum()) << UserName(bar);
    ASSERT_LE(value, bar->maximum()) << UserName(bar);
    if (bar->value() == value) return;
    ASSERT_TRUE(bar->isVisible()) << UserName(bar) << " is not shown";
    ASSERT_TRUE(bar->isEnabled()) << UserName(bar) << " is greyed";
    for (int guard = bar->maximum() - bar->minimum() + 1; bar->value() != value && guard > 0; --guard) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        option.subControls = QStyle::SC_All;
        const QStyle::SubControl arrow =
            bar->value() < value ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine;
        const QRect at = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
        ASSERT_TRUE(at.isValid()) << UserName(bar) << " shows no arrow";
        const int before = bar->value();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at.center());
        ASSERT_NE(bar->value(), before) << UserName(bar) << " did not take the click on its arrow";
    }
    ASSERT_EQ(bar->value(), value) << UserName(bar);
}

void UserClickTreeItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(item, nullptr);
    UserShowTabs(tree);
    ASSERT_TRUE(tree->isVisible()) << UserName(tree) << " is not shown";
    ASSERT_TRUE(tree->isEnabled()) << UserName(tree) << " is greyed";
    tree->scrollToItem(item);
    QApplication::processEvents();
    const QRect rect = tree->visualItemRect(item);
    ASSERT_TRUE(rect.isValid()) << UserName(tree) << " does not show the item";
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      UserItemPoint(tree, tree->indexFromItem(item)));
    QApplication::processEvents();
    ASSERT_EQ(tree->currentItem(), item) << UserName(tree) << " did not take the click";
}

void UserCheckItem(QAbstractItemView* view, const QModelIndex& index, bool checked) {
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(index.isValid()) << UserName(view);
    const auto state = [&] { return index.data(Qt::CheckStateRole).toInt() == Qt::Checked; };
    if (state() == checked) return;
    UserShowTabs(view);
    ASSERT_TRUE(view->isVisible()) << UserName(view) << " is not shown";
    ASSERT_TRUE(view->isEnabled()) << UserName(view) << " is greyed";
    view->scrollTo(index);
    QApplication::processEvents();
    // Where the item draws its check box.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = index.data(Qt::DisplayRole).toString();
    option.checkState = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    const QPoint at = box.isValid() ? box.center() : option.rect.center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    ASSERT_EQ(state(), checked) << UserName(view) << " did not take the click on the check box";
}

void UserTypeNumber(foundation::TNumEdit* edit, const QString& text, bool enter) {
    ASSERT_NE(edit, nullptr);
    UserShowTabs(edit);
    ASSERT_TRUE(edit->isVisible()) << UserName(edit) << " is not shown";
    ASSERT_TRUE(edit->isEnabled()) << UserName(edit) << " is greyed";
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    QWidget* box = edit->Editor();
    ASSERT_NE(box, nullptr) << UserName(edit) << " opened no box";
    UserSelectAllKeys(box);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, enter ? Qt::Key_Return : Qt::Key_Tab);
    QApplication::processEvents();
}

void UserHover(QAbstractItemView* view, const QModelIndex& index) {
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible()) << "the list is not open";
    view->scrollTo(index);
    // From the row's edge to its middle: a list takes a pointer that moves over it, not one put there.
    QTest::mouseMove(view->viewport(), view->visualRect(index).topLeft() + QPoint(1, 1));
    QTest::mouseMove(view->viewport(), view->visualRect(index).center());
    QApplication::processEvents();
    ASSERT_EQ(view->currentIndex(), index)
        << "the row under the pointer is not highlighted: " << view->currentIndex().row() << " for "
        << index.row() << " at " << view->visualRect(index).y() << " in " << view->viewport()->height();
}

} // namespace lu::app::test
