/*
 * Drives the calculator dialog the way a user does: keystrokes, clicks and text changes go to
 * child widgets found by object name, and the checks read the live result, the error label, the
 * caret and the dialog result. The fixture starts the shared formula parser before a test and ends
 * it afterwards. Prepare comes first in a test, because it sets the starting expression and
 * whether the variable is x or y.
 */
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/ui/Calculator.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace lu::graphs;

namespace {

class CalculatorTest : public ::testing::Test {
protected:
    void SetUp() override { InitialiseFormulaParser(); }
    void TearDown() override { FinaliseFormulaParser(); }
    // Gives null when no child has both this object name and this class, so the tests depend on
    // the widgets' names as well as their types.
    template <class T> T* Find(const char* name) { return Dialog.findChild<T*>(name); }
    TfTeeParser Dialog;
};

TEST_F(CalculatorTest, KeyFilterAndLiveResult) {
    Dialog.Prepare("", true);
    auto* edit = Find<QLineEdit>("lblExpression");
    ASSERT_TRUE(edit);
    // X is lowered to x, while y, s, ^ and the comma are dropped, which leaves 2*x+1.
    QTest::keyClicks(edit, "2*X+ys1^,");
    EXPECT_EQ(edit->text(), "2*x+1");
    Find<QLineEdit>("edtVariableValue")->setText("3");
    EXPECT_EQ(Find<QLineEdit>("edtFxResult")->text(), "7");
    EXPECT_EQ(Find<QLabel>("lblerror")->text(), "...");
    // setText sends no key events, so the filter does not act here. With x still 3 the divisor is
    // 0.
    edit->setText("1/(x-3)");
    EXPECT_EQ(Find<QLineEdit>("edtFxResult")->text(), "NAN");
    edit->setText("exp(x*1000)");
    EXPECT_EQ(Find<QLineEdit>("edtFxResult")->text(), "Inf");
    edit->setText("((x)");
    EXPECT_EQ(Find<QLineEdit>("edtFxResult")->text(), "...");
    EXPECT_EQ(Find<QLabel>("lblerror")->text(), "unequal brackets");
    edit->setText("x/1000000");
    EXPECT_EQ(Find<QLineEdit>("edtFxResult")->text(), "3e-06");
}

TEST_F(CalculatorTest, VariableLetterFollowsTheAxis) {
    Dialog.Prepare("", false);
    auto* edit = Find<QLineEdit>("lblExpression");
    QTest::keyClicks(edit, "xY");
    EXPECT_EQ(edit->text(), "y");
    EXPECT_EQ(Find<QLabel>("lblFx")->text(), "f(y)");
    EXPECT_EQ(Find<QToolButton>("btnXvar")->text(), "y");
}

TEST_F(CalculatorTest, InsertTextCaretRules) {
    Dialog.Prepare("x+1", true);
    auto* edit = Find<QLineEdit>("lblExpression");
    edit->selectAll();
    // The selected x+1 moves inside the brackets. The caret lands just before the closing one:
    // position 8 of 9 characters, here and for 2*logN(;) below.
    Dialog.InsertText("sqrt()");
    EXPECT_EQ(edit->text(), "sqrt(x+1)");
    EXPECT_EQ(edit->cursorPosition(), 8);
    edit->setText("2*");
    edit->setCursorPosition(2);
    Dialog.InsertText("logN(;)");
    EXPECT_EQ(edit->text(), "2*logN(;)");
    EXPECT_EQ(edit->cursorPosition(), 8);
    edit->setText("");
    Dialog.InsertText("");
    EXPECT_EQ(edit->text(), " ");
    // A functions menu entry inserts the text before its tab.
    const auto actions = Dialog.FunctionsMenu()->actions();
    ASSERT_GE(actions.size(), 29);
    EXPECT_TRUE(actions[0]->text().startsWith("exp()\t"));
    edit->setText("");
    actions[0]->trigger();
    EXPECT_EQ(edit->text(), "exp()");
}

TEST_F(CalculatorTest, OkNeedsAnExpression) {
    // Blanks alone do not count as an expression, so OK leaves the result at 0. The second click
    // accepts, and the expression comes back trimmed.
    Dialog.Prepare("   ", true);
    Find<QPushButton>("btOK")->click();
    EXPECT_EQ(Dialog.result(), 0);
    EXPECT_FALSE(Dialog.isVisible());
    Find<QLineEdit>("lblExpression")->setText(" 2*x ");
    Find<QPushButton>("btOK")->click();
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Dialog.GetExpression(), "2*x");
}

} // namespace
