#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QClipboard>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "ScriptedMessageBoxes.h"
#include "foundation/LuFormat.h"
#include "foundation/ui/NumEdit.h"

using namespace lu::foundation;

namespace {

// A window with two controls, "ne1" (real, 3 decimals, step 0.001) and "ne2", shown and active so
// that focus moves as it does for a user.
class NumEditWidget : public ::testing::Test {
protected:
    void SetUp() override {
        SavedSeparator = DecimalSeparator();
        SetDecimalSeparator('.');
        auto* layout = new QVBoxLayout(&Window);
        // Takes the focus when the window is shown, so that no control starts in edit mode.
        auto* other = new QLineEdit(&Window);
        other->setObjectName("other");
        layout->addWidget(other);
        First = new TNumEdit(&Window);
        First->setObjectName("ne1");
        First->ValueReal = true;
        First->SetValuePrecision(0.001);
        Second = new TNumEdit(&Window);
        Second->setObjectName("ne2");
        layout->addWidget(First);
        layout->addWidget(Second);
        First->OnChange = [this](TNumEdit&) { ++Changes; };
        First->OnNewValue = [this](TNumEdit&) { ++NewValues; };
        Window.show();
        QApplication::setActiveWindow(&Window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }
    void TearDown() override { SetDecimalSeparator(SavedSeparator); }

    // Clicks the control and returns its inner box.
    TLocalEdit* Open(TNumEdit* edit) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, 5));
        auto* box = Window.findChild<TLocalEdit*>("t" + edit->objectName());
        EXPECT_NE(box, nullptr);
        EXPECT_EQ(TNumEdit::Active(), edit);
        return box;
    }

    static void SelectAllAndType(TLocalEdit* box, const char* keys) {
        box->selectAll();
        QTest::keyClicks(box, keys);
    }

    lu::test::TScriptedMessageBoxes Boxes;
    QWidget Window;
    TNumEdit* First = nullptr;
    TNumEdit* Second = nullptr;
    char SavedSeparator = '.';
    int Changes = 0;
    int NewValues = 0;
};

bool AllOnes(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == ~uint64_t{0};
}

} // namespace

TEST_F(NumEditWidget, NewControlHoldsAnIntegerZero) {
    EXPECT_EQ(Second->Value(), 0.0);
    EXPECT_FALSE(Second->ValueReal);
    EXPECT_EQ(Second->Text(), "0");
    EXPECT_EQ(Second->MinValue(), 0.0);
    EXPECT_EQ(Second->MaxValue(), 0.0);
    Second->SetValue(0.5); // not rounded, shown in exponent form for 0 decimals
    EXPECT_EQ(Second->Value(), 0.5);
    EXPECT_EQ(Second->Text(), "5e-1");
}

TEST_F(NumEditWidget, SetValueRoundsLimitsAndFires) {
    First->SetValue(1.23456);
    EXPECT_EQ(First->Value(), 1.235);
    EXPECT_EQ(First->Text(), "1.235");
    First->SetValue(1.2350000001);
    EXPECT_EQ(First->Value(), 1.2350000001);
    EXPECT_EQ(First->Text(), "1.235");

    First->SetMaxValue(10);
    EXPECT_EQ(Boxes.Beeps(), 0);
    First->SetValue(10.0000005);
    EXPECT_EQ(First->Value(), 10.0);
    EXPECT_EQ(Boxes.Beeps(), 0);
    First->SetValue(10.5);
    EXPECT_EQ(First->Value(), 10.0);
    EXPECT_EQ(Boxes.Beeps(), 1);
    First->SetValueNoBeep(11);
    EXPECT_EQ(Boxes.Beeps(), 1);
    EXPECT_FALSE(First->CancelBeep);

    Changes = NewValues = 0;
    First->SetValue(3);
    First->SetValue(3);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(NewValues, 2);

    First->SetMinValue(5); // the value follows a raised minimum
    EXPECT_EQ(First->Value(), 5.0);

    First->SetValueDigits(20); // cut to 18 with a beep that CancelBeep does not silence
    First->CancelBeep = true;
    EXPECT_EQ(First->ValueDigits(), 18);
    EXPECT_EQ(Boxes.Beeps(), 2);
}

TEST_F(NumEditWidget, HintNamesTheLimits) {
    First->SetMaxValue(10);
    First->ZeroCancel = true;
    EXPECT_EQ(First->GetHintText(), "max : 10\r\nmin : 0.001\r\ncancel : 0");
    First->PassOn = true;
    EXPECT_EQ(First->GetHintText(), "max : 10\r\nmin : 0\r\ncancel : pass");
    First->SetMaxValue(1e30);
    EXPECT_EQ(First->GetHintText().substr(0, 12), "max : 1e30\r\n");
    EXPECT_EQ(Second->GetHintText(), "");
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), First->mapToGlobal(QPointF(6, 6)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(First, &move);
    EXPECT_TRUE(First->toolTip().startsWith("max : 1e30"));
}

TEST_F(NumEditWidget, TypingFollowsTheTextAndEnterCommits) {
    TLocalEdit* box = Open(First);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->hasFocus());
    SelectAllAndType(box, "12.5");
    EXPECT_EQ(First->Value(), 12.5);
    EXPECT_EQ(First->Text(), "12.5");
    NewValues = 0;
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(NewValues, 1);
    EXPECT_EQ(First->Value(), 12.5);

    // Too many decimals: rounded at commit, with a beep.
    SelectAllAndType(box, "1.23456");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), "1.235");
    EXPECT_EQ(First->Value(), 1.235);
    EXPECT_EQ(Boxes.Beeps(), 1);

    // Leaving the box commits and shows the formatted value.
    SelectAllAndType(box, "7");
    QTest::mouseClick(Second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(First->Value(), 7.0);
    EXPECT_EQ(First->Text(), "7.000");
    EXPECT_EQ(TNumEdit::Active(), Second);
}

TEST_F(NumEditWidget, EscapeRestoresTheLastCommit) {
    First->SetValue(2.5);
    TLocalEdit* box = Open(First);
    SelectAllAndType(box, "9");
    EXPECT_EQ(First->Value(), 9.0);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(First->Value(), 2.5);
    EXPECT_EQ(box->text(), "2.500");
}

// A stored value shown rounded stands for itself until the user enters something or a value is set: the
// box opened and left, or Escape after typing, keeps it; typing (the shown text too), the arrows and a value
// set replace it; a value beyond a limit stands for the limit it shows.
TEST_F(NumEditWidget, AStoredValueShownRoundedIsGivenBackUntilTheValueChanges) {
    First->SetShowButtons(true);
    First->SetMaxValue(10);
    First->SetMinValue(0.001);
    const double stored = 0.070699997;
    First->ShowStoredValue(stored);
    EXPECT_EQ(First->Text(), "0.071");
    EXPECT_EQ(First->Value(), 0.071);
    EXPECT_EQ(First->StoredValue(), stored);
    Open(First);
    QTest::mouseClick(Second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(First->StoredValue(), stored) << "opened and left";
    Open(First);
    TLocalEdit* box = First->Editor(); // a box left is replaced by a new one
    SelectAllAndType(box, "5");
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(First->StoredValue(), stored) << "typed, then Escape";
    SelectAllAndType(box, "0.071");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(First->StoredValue(), 0.071) << "the shown text typed";

    First->ShowStoredValue(stored);
    Open(First);
    QTest::mouseClick(First->findChild<QToolButton*>("up"), Qt::LeftButton);
    QTest::mouseClick(First->findChild<QToolButton*>("down"), Qt::LeftButton);
    EXPECT_EQ(First->StoredValue(), First->Value()) << "stepped";
    First->ShowStoredValue(stored);
    First->SetValue(2);
    EXPECT_EQ(First->StoredValue(), 2.0) << "a value set";
    First->ShowStoredValue(12.3456);
    EXPECT_EQ(First->StoredValue(), 10.0) << "beyond the maximum";
}

TEST_F(NumEditWidget, GarbageNeverChangesTheCommittedValue) {
    First->SetValue(4);
    TLocalEdit* box = Open(First);
    box->end(false);
    QTest::keyClicks(box, "abc,/+ x");
    EXPECT_EQ(box->text(), "4.000");
    EXPECT_EQ(First->Value(), 4.0);
    EXPECT_EQ(Boxes.Beeps(), 8);

    // A paste is not filtered: while typing the value keeps its last readable value, and the commit
    // beeps and returns to it.
    QApplication::clipboard()->setText("1-2-3");
    box->selectAll();
    box->paste();
    EXPECT_EQ(First->Value(), 4.0);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(First->Value(), 4.0);
    EXPECT_EQ(box->text(), "4.000");
    EXPECT_EQ(Boxes.Beeps(), 9);

    // Emptying the box is a 0 at once; committing it writes the text of 0.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(First->Value(), 0.0);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), "0.000");
    EXPECT_EQ(First->Value(), 0.0);
}

TEST_F(NumEditWidget, MinusOnlyAfterTheExponentForANonNegativeRange) {
    First->SetMaxValue(100);
    TLocalEdit* box = Open(First);
    box->selectAll();
    QTest::keyClick(box, '-');
    EXPECT_EQ(Boxes.Beeps(), 1);
    EXPECT_EQ(box->text(), "0.000"); // refused: the selection stays
    QTest::keyClicks(box, "1e-3");
    EXPECT_EQ(box->text(), "1e-3");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(First->Value(), 0.001);
    QTest::mouseClick(Second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(First->ValueExp);
    EXPECT_EQ(First->Text(), "1.000e-3");
}

TEST_F(NumEditWidget, PassKeyEntersTheUndefinedValue) {
    First->PassOn = true;
    TLocalEdit* box = Open(First);
    QTest::keyClick(box, 'p');
    EXPECT_EQ(box->text(), "pass");
    EXPECT_TRUE(AllOnes(First->Value()));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(AllOnes(First->Value()));
    QTest::keyClick(box, '5'); // typing replaces the pass text
    EXPECT_EQ(box->text(), "5");
    EXPECT_EQ(First->Value(), 5.0);
    QTest::keyClick(box, 'p');
    QTest::mouseClick(Second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(AllOnes(First->Value()));
    EXPECT_EQ(First->Text(), "pass");

    // Without PassOn the pass key is a letter like any other.
    TLocalEdit* second = Window.findChild<TLocalEdit*>("tne2");
    ASSERT_NE(second, nullptr);
    const int beeps = Boxes.Beeps();
    QTest::keyClick(second, 'p');
    EXPECT_EQ(Boxes.Beeps(), beeps + 1);
    EXPECT_EQ(Second->Value(), 0.0);
}

TEST_F(NumEditWidget, EnterReachesTheFormOnlyWithAHandler) {
    std::vector<int> keys;
    Second->OnKeyPress = [&keys](TNumEdit&, char& key) { keys.push_back(key); };
    TLocalEdit* box = Open(Second);
    SelectAllAndType(box, "79e-1");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(Second->Value(), 7.0);
    EXPECT_EQ(box->text(), "7");
    EXPECT_EQ(keys, (std::vector<int>{'7', '9', 'e', '-', '1', 13}));
}

TEST_F(NumEditWidget, ArrowsStepTheValue) {
    First->SetShowButtons(true);
    First->Increment = 0.5;
    int steps = 0;
    First->OnIncDec = [&steps](TNumEdit&) { ++steps; };
    Open(First);
    auto* up = First->findChild<QToolButton*>("up");
    auto* down = First->findChild<QToolButton*>("down");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(First->Value(), 0.5);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(First->Editor()->text(), "0.500");
}

TEST_F(NumEditWidget, AutoDigitsFollowTheValue) {
    SetNumEditAutoDigits(First, 3, 0.00005);
    EXPECT_EQ(First->ValueDigits(), 6);
    EXPECT_EQ(First->ValuePrecision(), 1e-6);
    EXPECT_EQ(First->Value(), 0.00005);
    EXPECT_EQ(Boxes.Beeps(), 0);
    SetNumEditAutoDigits(Second, 1, 0);
    EXPECT_EQ(Second->ValueDigits(), 18);
    EXPECT_EQ(Boxes.Beeps(), 1);

    SetNumEditsEnabled({First, nullptr, Second}, false);
    EXPECT_FALSE(First->isEnabled());
    EXPECT_FALSE(Second->isEnabled());
}

TEST_F(NumEditWidget, KeysAreJudgedAgainstTheTextWithoutTheSelection) {
    TLocalEdit* box = Open(First);
    SelectAllAndType(box, "1.5");
    QTest::keyClick(box, '.'); // a second separator is refused
    EXPECT_EQ(box->text(), "1.5");
    EXPECT_EQ(Boxes.Beeps(), 1);
    box->setSelection(1, 1); // the selection covers the separator: a new one may replace it
    QTest::keyClick(box, '.');
    EXPECT_EQ(box->text(), "1.5");
    EXPECT_EQ(Boxes.Beeps(), 1);
    box->setSelection(1, 2);
    QTest::keyClick(box, '2');
    EXPECT_EQ(box->text(), "12");
    EXPECT_EQ(First->Value(), 12.0);
}

TEST_F(NumEditWidget, ALowPanelGrowsForItsButtons) {
    auto* alone = new TNumEdit(&Window);
    alone->setObjectName("alone");
    alone->SetShowButtons(true);
    alone->setGeometry(0, 0, 80, 30);
    alone->show();
    QTest::mouseClick(alone, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(alone->SpinButton(), nullptr);
    alone->resize(80, 4);
    EXPECT_EQ(alone->height(), alone->GetMinHeight());
    EXPECT_GT(alone->GetMinHeight(), 10);
}

// Moving between controls and clicking the one being edited again leaves exactly one inner box:
// an activation of the control that already edits must not replace its box.
TEST_F(NumEditWidget, ReactivatingTheEditingControlKeepsItsOneBox) {
    Open(First);
    Open(Second);
    TLocalEdit* again = Open(Second);
    QTest::mouseClick(Second, Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    const auto boxes = Window.findChildren<TLocalEdit*>("t" + Second->objectName());
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.value(0), again);
}

// What a user types and commits with Enter, in a real control with limits (-50 V .. 50 V, 3 decimals),
// with "." as the separator: the committed value, the text shown and the beeps of the platform's beep.
TEST_F(NumEditWidget, CommittedEntriesKeepOrLimitTheValueWithTheirBeeps) {
    struct TCase {
        const char* Typed; // "" empties the box
        double Value;
        const char* Text; // shown once the box is left
        int Beeps;
    };
    const TCase cases[] = {
        {"", 0.0, "0.000", 0},        // an emptied box commits 0
        {"2,5", 25.0, "25.000", 1},   // "," is not the separator: refused with a beep
        {"800", 50.0, "50.000", 1},   // beyond the maximum: the maximum, with a beep
        {"-60", -50.0, "-50.000", 1}, // below the minimum
        {"7", 7.0, "7.000", 0},
    };
    First->SetMaxValue(50);
    First->SetMinValue(-50);
    for (const TCase& c : cases) {
        First->SetValue(2.5);
        Open(First);
        TLocalEdit* box = First->Editor(); // the box of an earlier turn may still await its deletion
        const int beeps = Boxes.Beeps();
        box->selectAll();
        if (*c.Typed)
            QTest::keyClicks(box, c.Typed);
        else
            QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(First->Value(), c.Value) << '"' << c.Typed << '"';
        EXPECT_EQ(Boxes.Beeps() - beeps, c.Beeps) << '"' << c.Typed << '"';
        QTest::mouseClick(Second, Qt::LeftButton, {}, QPoint(5, 5)); // leaving keeps what was committed
        EXPECT_EQ(First->Value(), c.Value) << '"' << c.Typed << '"';
        EXPECT_EQ(First->Text(), c.Text) << '"' << c.Typed << '"';
    }

    // An emptied box left by a click on another control commits the same way.
    First->SetValue(3);
    Open(First);
    TLocalEdit* box = First->Editor();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::mouseClick(Second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(First->Value(), 0.0);
    EXPECT_EQ(First->Text(), "0.000");

    // An emptied box of an undefined value commits 0 too, without a beep.
    First->PassOn = true;
    First->SetValue(lu::foundation::DoubleUndefined());
    Open(First);
    box = First->Editor();
    const int beeps = Boxes.Beeps();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(First->Value(), 0.0);
    EXPECT_EQ(Boxes.Beeps(), beeps);
}

// In a layout the control asks for room for its value: it is never squeezed to nothing beside a
// neighbour that takes what it can.
TEST_F(NumEditWidget, ALayoutGivesTheControlRoomForItsValue) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* edit = new TNumEdit(&row);
    layout->addWidget(edit);
    layout->addWidget(new QLineEdit(&row), 1);
    row.resize(row.minimumSizeHint());
    row.show();
    QApplication::processEvents();
    const int digits = edit->fontMetrics().horizontalAdvance(QStringLiteral("0000"));
    EXPECT_GE(edit->width(), digits);
    EXPECT_GE(edit->height(), edit->fontMetrics().height());
    EXPECT_GE(edit->sizeHint().width(), 57);
    edit->SetShowButtons(true);
    EXPECT_GE(edit->minimumSizeHint().width(), digits + 16);
}
