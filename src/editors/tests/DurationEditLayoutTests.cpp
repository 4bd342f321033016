// The duration edits of the forms, laid out as the technique frame shows them: in every unit the value
// box can be seen and typed into. A picture of the forms stays in the build folder.
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>

#include "FormTestSupport.h"
#include "editors/TimeEditRules.h"
#include "editors/ui/TimeEditCombo.h"
#include "platform/ui/QtText.h"

namespace lu::editors::test {
namespace {

class DurationEdits : public FormTest {};

std::string ShotPath(const char* name) {
    const char* bin = std::getenv("LU_BIN_DIR");
    return std::string(bin && *bin ? bin : ".") + "/../" + name;
}

// Picks the unit as a user does: the list's own activation.
void PickUnit(TTimeEditCombo& control, int32_t unit) {
    QComboBox* list = control.UnitList();
    const int index = list->findText(platform::FromWin1252(TimeUnitListText(unit, false)));
    ASSERT_GE(index, 0) << unit;
    list->setCurrentIndex(index);
    emit list->activated(index);
    QApplication::processEvents();
}

// The box the user types into for the control's unit.
QWidget* ValueBox(TTimeEditCombo& control) {
    if (control.MaskEdit()) return control.MaskEdit();
    return control.NumEdit();
}

// Types into the value box and commits with Enter; the control then reads `expected`.
void TypeValue(TTimeEditCombo& control, int32_t unit, double expected) {
    if (unit == kTimeUnitHms) {
        QLineEdit* mask = control.MaskEdit();
        mask->setFocus();
        mask->selectAll();
        QTest::keyClicks(mask, "010203");
        QTest::keyClick(mask, Qt::Key_Return);
    } else {
        foundation::TNumEdit* edit = control.NumEdit();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        ASSERT_NE(edit->Editor(), nullptr);
        ASSERT_TRUE(edit->Editor()->isVisible());
        EXPECT_GT(edit->Editor()->width(), 0);
        edit->Editor()->selectAll();
        QTest::keyClicks(edit->Editor(), unit == 0 || unit == 5 ? "12" : "12.5");
        QTest::keyClick(edit->Editor(), Qt::Key_Return);
    }
    EXPECT_DOUBLE_EQ(control.GetValue(), expected) << "unit " << unit;
}

TEST_F(DurationEdits, EveryFormShowsAnEditableValueBoxInEveryUnit) {
    std::vector<QPixmap> pictures;
    int formsWithDurations = 0;
    for (const TTechniqueFormList::TFormDef& def : TechniqueFormList().FormDefs()) {
        SCOPED_TRACE(def.TechID);
        auto technique = MakeTechnique(def.TechID, 1);
        std::unique_ptr<TTechniqueForm> form(CreateTechniqueForm(&Device, technique.get(), true));
        ASSERT_NE(form, nullptr);
        // As the technique frame docks it: the form at the size its layout asks for.
        form->adjustSize();
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The control declares no meta-object of its own: found among the frames.
        std::vector<TTimeEditCombo*> durations;
        for (QFrame* frame : form->findChildren<QFrame*>())
            if (auto* duration = dynamic_cast<TTimeEditCombo*>(frame)) durations.push_back(duration);
        if (durations.empty()) continue;
        ++formsWithDurations;
        for (TTimeEditCombo* control : durations) {
            for (int32_t unit = 0; unit <= kTimeUnitHms; ++unit) {
                SCOPED_TRACE(unit);
                PickUnit(*control, unit);
                ASSERT_EQ(control->GetTimeUnit(), unit);
                QWidget* box = ValueBox(*control);
                ASSERT_NE(box, nullptr);
                EXPECT_TRUE(box->isVisible());
                // Room for at least four digits of the font.
                EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(QStringLiteral("0000")))
                    << box->objectName().toStdString();
                EXPECT_GE(box->height(), box->fontMetrics().height());
                TypeValue(*control, unit,
                          unit == kTimeUnitHms     ? 3723.0
                          : unit == 0 || unit == 5 ? 12.0
                                                   : 12.5);
            }
            PickUnit(*control, kTimeUnitSec);
            control->SetValue(10);
        }
        pictures.push_back(form->grab());
    }
    EXPECT_GE(formsWithDurations, 3); // OCV, CA and CP at least
    EXPECT_TRUE(Boxes.Texts().empty());
    // The forms one above the other, for the eye.
    int width = 0, height = 0;
    for (const QPixmap& p : pictures) {
        width = std::max(width, p.width());
        height += p.height();
    }
    QPixmap all(width, height);
    all.fill(Qt::white);
    QPainter painter(&all);
    int y = 0;
    for (const QPixmap& p : pictures) {
        painter.drawPixmap(0, y, p);
        y += p.height();
    }
    painter.end();
    all.save(QString::fromStdString(ShotPath("duration-edits.png")));
}

} // namespace
} // namespace lu::editors::test
