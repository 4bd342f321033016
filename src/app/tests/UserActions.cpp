#include "UserActions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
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

} // namespace

void UserShowTabs(QWidget* control) {
    ASSERT_NE(control, nullptr);
    std::vector<std::pair<QTabWidget*, QWidget*>> pages; // innermost first
    for (QWidget* p = control; p; p = p->parentWidget())
        if (QWidget* stack = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(p) >= 0)
                pages.emplace_back(tabs, p);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        QTabBar* bar = it->first->tabBar();
        const int tab = it->first->indexOf(it->second);
        ASSERT_TRUE(bar->isVisible()) << UserName(it->first) << " is not shown";
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        ASSERT_EQ(it->first->currentIndex(), tab) << UserName(it->first) << " did not show the tab";
    }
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

void UserPick(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    UserShowTabs(box);
    ASSERT_TRUE(box->isVisible()) << UserName(box) << " is not shown";
    ASSERT_TRUE(box->isEnabled()) << UserName(box) << " is greyed";
    const int row = box->findText(text);
    ASSERT_GE(row, 0) << UserName(box) << " offers no \"" << text.toStdString() << "\"";
    box->setFocus();
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* view = box->view();
    if (!view->isVisible()) box->showPopup(); // a style that opens the list on press only
    ASSERT_TRUE(view->isVisible()) << UserName(box) << " did not open its list";
    // Under a window manager the list is a window of its own, mapped a little later.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window(), 2000)) << UserName(box) << "'s list never showed";
    const QModelIndex index = view->model()->index(row, box->modelColumn(), box->rootModelIndex());
    view->scrollTo(index);
    QApplication::processEvents();
    const QPoint at = UserItemPoint(view, index);
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (view->isVisible()) box->hidePopup();
    ASSERT_EQ(box->currentText(), text) << UserName(box) << " did not take the pick";
}

void UserType(QWidget* field, const QString& text, bool enter) {
    ASSERT_NE(field, nullptr);
    UserShowTabs(field);
    ASSERT_TRUE(field->isVisible()) << UserName(field) << " is not shown";
    ASSERT_TRUE(field->isEnabled()) << UserName(field) << " is greyed";
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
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

} // namespace lu::app::test
