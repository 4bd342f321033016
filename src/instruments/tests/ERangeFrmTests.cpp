// The potential-range dialog, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "instruments/ui/LuERangeFrm.h"

using lu::datafiles::TERangeDef;
using lu::instruments::TERangeSpinEdit;
using lu::instruments::TfERangeFrm;

namespace {

// The index 2 is a marker. The dialog works out its own index, 4 in the cases here, so a 2 that
// survives shows that the caller's range was left alone.
TERangeDef Range(float emin, float emax) {
    TERangeDef def;
    def.RangeIndex = 2;
    def.Emin = emin;
    def.Emax = emax;
    return def;
}

// Looks for a label first and then for a line edit of that name. A name that fits neither gives
// "<missing>", so the comparison fails with a readable text instead of using a null pointer.
QString Text(QWidget& form, const char* name) {
    if (auto* label = form.findChild<QLabel*>(name)) return label->text();
    if (auto* edit = form.findChild<QLineEdit*>(name)) return edit->text();
    return "<missing>";
}

// Types a value into a spin edit and presses Enter.
void Enter(TfERangeFrm& form, const char* name, const char* value) {
    // ASSERT_NE needs a void function and leaves only this helper, so the calling test goes on
    // after a missing spin edit.
    auto* spin = form.findChild<TERangeSpinEdit*>(name);
    ASSERT_NE(spin, nullptr);
    spin->setFocus();
    // The whole text is selected so that the typed characters replace the old value instead of
    // being inserted into it.
    spin->selectAll();
    QTest::keyClicks(spin, value);
    QTest::keyClick(spin, Qt::Key_Return);
}

TEST(ERangeFrm, ScaleOfAGen4ModelWithAndWithoutHighVoltage) {
    TfERangeFrm plain(Range(-10, 10), 54, 12, false);
    // The four labels stand at the full limit, half of it, minus half and minus the full limit:
    // 10, 5, -5 and -10 here, and 50, 25, -25 and -50 with high voltage.
    EXPECT_EQ(Text(plain, "lblmax"), "10");
    EXPECT_EQ(Text(plain, "lblmax_2"), "5");
    EXPECT_EQ(Text(plain, "lblmin_2"), "-5");
    EXPECT_EQ(Text(plain, "lblmin"), "-10");
    EXPECT_EQ(plain.findChild<TERangeSpinEdit*>("EdtEmin")->minimum(), -10.0);
    EXPECT_EQ(plain.findChild<TERangeSpinEdit*>("EdtEmax")->maximum(), 10.0);
    EXPECT_FLOAT_EQ(plain.Range().Emin, -10.0f);
    EXPECT_FLOAT_EQ(plain.Range().Emax, 10.0f);
    // The range went in with index 2, so the 4 is worked out by the form and not copied.
    EXPECT_EQ(plain.Range().RangeIndex, 4);

    TfERangeFrm high(Range(-1, 1), 54, 12, true);
    EXPECT_EQ(Text(high, "lblmax"), "50");
    EXPECT_EQ(Text(high, "lblmax_2"), "25");
    EXPECT_EQ(Text(high, "lblmin_2"), "-25");
    EXPECT_EQ(Text(high, "lblmin"), "-50");
    // k = 6: six times the control resolution of the plain board.
    EXPECT_EQ(Text(high, "EdControlResolution"), "187.69");
}

TEST(ERangeFrm, ResolutionsOfOneVoltEachSide) {
    TfERangeFrm form(Range(-1, 1), 54, 12, false);
    // Six times 31.28 would be 187.68, but the high-voltage form above shows 187.69. The factor is
    // therefore applied to the unrounded resolution, and rounding to two decimals comes last.
    EXPECT_EQ(Text(form, "EdControlResolution"), "31.28");
    EXPECT_EQ(Text(form, "EdMeasureResolution"), "76.30");
    EXPECT_TRUE(form.findChild<QLabel*>("LabelCtrlResolution")->isEnabled());
}

TEST(ERangeFrm, GalvanostaticTechniqueHasNoResolutions) {
    // Only the technique code differs from the test before, 56 in place of 54. The values become
    // empty and their captions are greyed, so no old number can be taken for a valid one.
    TfERangeFrm form(Range(-1, 1), 56, 12, false);
    EXPECT_EQ(Text(form, "EdControlResolution"), "");
    EXPECT_EQ(Text(form, "EdMeasureResolution"), "");
    EXPECT_FALSE(form.findChild<QLabel*>("LabelCtrlResolution")->isEnabled());
    EXPECT_FALSE(form.findChild<QLabel*>("LabelMeasureResolution")->isEnabled());
}

TEST(ERangeFrm, SpanOfOtherModelsIsTwentyVolts) {
    TfERangeFrm form(Range(-10, 10), 54, 5, false);
    form.show();
    // With this model the limits reach -20 V, and it is the distance between them that is held to
    // 20 V. The model used above stops at -10 and 10 instead.
    EXPECT_EQ(form.findChild<TERangeSpinEdit*>("EdtEmin")->minimum(), -20.0);
    Enter(form, "EdtEmin", "-15");
    EXPECT_FLOAT_EQ(form.Range().Emin, -15.0f);
    // Emin -15 with Emax 10 would span 25 V, so the other limit gives way: -15 + 20 = 5. The limit
    // just typed is kept, and the Emax edit shows the moved value.
    EXPECT_FLOAT_EQ(form.Range().Emax, 5.0f);
    EXPECT_DOUBLE_EQ(form.findChild<TERangeSpinEdit*>("EdtEmax")->value(), 5.0);
    // Emax below Emin: back to the previous Emax.
    Enter(form, "EdtEmax", "-16");
    EXPECT_FLOAT_EQ(form.Range().Emax, 5.0f);
    // The arrows check too.
    form.findChild<TERangeSpinEdit*>("EdtEmax")->stepBy(1000);
    // A thousand steps raise Emax by one volt, from 5 to 6. The span would then be 21 V, so Emin
    // follows from -15 to 6 - 20 = -14.
    EXPECT_FLOAT_EQ(form.Range().Emax, 5.0f + 1.0f);
    EXPECT_FLOAT_EQ(form.Range().Emin, -14.0f);
}

TEST(ERangeFrm, BarFollowsTheLimits) {
    TfERangeFrm form(Range(0, 5), 54, 12, false);
    form.show();
    QFrame* bar = form.findChild<QFrame*>("pnERange");
    QFrame* container = form.findChild<QFrame*>("pnERangeContainer");
    ASSERT_NE(bar, nullptr);
    // The container stands for 10 V at its top down to -10 V at its bottom. The range 0 to 5 V
    // therefore starts a quarter of the way down and ends at the middle. In a container 200 pixels
    // high the bar would start at 50 and be 49 high, one pixel less than the quarter.
    EXPECT_EQ(bar->y(), container->height() / 4);
    EXPECT_EQ(bar->height(), container->height() / 4 - 1);
}

TEST(ERangeFrm, OkCopiesTheRangeAndCancelLeavesIt) {
    TERangeDef def = Range(-10, 10);
    // EditErange blocks until its dialog closes, so the keystrokes must be queued before the call.
    // The timer fires inside the dialog's own event loop, where the form is the active modal
    // widget.
    QTimer::singleShot(0, [] {
        auto* form = dynamic_cast<TfERangeFrm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        Enter(*form, "EdtEmin", "-1");
        Enter(*form, "EdtEmax", "1");
        QTest::mouseClick(form->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(lu::instruments::EditErange(def, 54, 12, false));
    // The index changes along with the limits: the caller's 2 becomes the form's 4.
    EXPECT_EQ(def.RangeIndex, 4);
    EXPECT_FLOAT_EQ(def.Emin, -1.0f);
    EXPECT_FLOAT_EQ(def.Emax, 1.0f);

    TERangeDef kept = Range(-2.5f, 2.5f);
    QTimer::singleShot(0, [] {
        auto* form = dynamic_cast<TfERangeFrm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        // The value is entered before Escape, so the form's own range has already changed when it
        // is cancelled. The caller's unchanged -2.5 shows that the dialog edits a copy.
        Enter(*form, "EdtEmin", "-3");
        QTest::keyClick(form, Qt::Key_Escape);
    });
    EXPECT_FALSE(lu::instruments::EditErange(kept, 54, 12, false));
    EXPECT_EQ(kept.RangeIndex, 2);
    EXPECT_FLOAT_EQ(kept.Emin, -2.5f);
    EXPECT_FLOAT_EQ(kept.Emax, 2.5f);
}

} // namespace
