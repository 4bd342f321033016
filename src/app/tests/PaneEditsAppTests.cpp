// Edits made in the experiment tree's panes reach the very next run: the data file's header describes the
// cell and the hardware the user has just given, not those of the run before.
#include "AppFixture.h"
#include "UserActions.h"

#include "catalogue/TechniqueCodes.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/Recording.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "instruments/ui/DeviceSelectionForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace lu::app::test {
namespace {

// Types `text` into a number edit as a user does: a click opens its editor, the old text is replaced.
void PaneEditTypeNumber(foundation::TNumEdit* edit, const char* text) {
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    edit->Editor()->selectAll();
    QTest::keyClicks(edit->Editor(), QString::fromLatin1(text));
}

void PaneEditTypeLine(QLineEdit* edit, const char* text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

struct TPaneEdit {
    const char* Name;
    // Selects the tree node of the pane (1: experiment, 2: device) and edits it as a user does.
    std::function<void(experiments::TfMainForm&)> Edit;
    // Checks what the data file's header holds.
    std::function<void(const datafiles::TTechniqueSettings&)> Check;
};

TEST_F(AppTest, AnEditInTheCellOrDevicePaneReachesTheHeaderOfTheNextRunsFile) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    // A series-4 instrument: its recording options can be chosen.
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    using C = datafiles::TCellCharacteristics;
    using R = datafiles::TRecordOptions;
    const std::vector<TPaneEdit> edits = {
        {"surface and mass",
         [](experiments::TfMainForm& form) {
             UserClickTreeItem(form.Browser()->Tree(), form.Browser()->CurSelection().ExpNode);
             PaneEditTypeNumber(Find<foundation::TNumEdit>(&form, "edtSurface"), "0.0707");
             PaneEditTypeNumber(Find<foundation::TNumEdit>(&form, "edtMass"), "0.0123456");
             QTest::mouseClick(Find<QLineEdit>(&form, "edtMaterial"), Qt::LeftButton);
         },
         [](const datafiles::TTechniqueSettings& s) {
             EXPECT_EQ(s.CellChar.F32(C::oSurface), 0.0707f);
             EXPECT_EQ(s.CellChar.F32(C::oCharMass), 0.0123456f);
         }},
        {"electrolyte and surface",
         [](experiments::TfMainForm& form) {
             UserClickTreeItem(form.Browser()->Tree(), form.Browser()->CurSelection().ExpNode);
             PaneEditTypeLine(Find<QLineEdit>(&form, "edtElectrolyte"), "KCl");
             PaneEditTypeNumber(Find<foundation::TNumEdit>(&form, "edtSurface"), "2");
             QTest::mouseClick(Find<QLineEdit>(&form, "edtMaterial"), Qt::LeftButton);
         },
         [](const datafiles::TTechniqueSettings& s) {
             EXPECT_EQ(s.CellChar.Str(C::oElectrolyte, 80), "KCl");
             EXPECT_EQ(s.CellChar.F32(C::oSurface), 2.0f);
         }},
        {"CE to ground",
         [](experiments::TfMainForm& form) {
             UserClickTreeItem(form.Browser()->Tree(), form.Browser()->CurSelection().DeviceNode);
             auto* connection = Find<QComboBox>(form.Browser()->DeviceSelPane(), "cmbElectConn");
             ASSERT_TRUE(connection->isEnabled());
             QStringList shown;
             int ce = -1;
             for (int i = 0; i < connection->count(); ++i) {
                 shown << connection->itemText(i);
                 if (connection->itemText(i).startsWith(QStringLiteral("CE"), Qt::CaseInsensitive)) ce = i;
             }
             ASSERT_GE(ce, 0) << shown.join(QStringLiteral(", ")).toStdString();
             UserPick(connection, connection->itemText(ce));
         },
         [](const datafiles::TTechniqueSettings& s) { EXPECT_TRUE(s.IsCEToGroundConnection()); }},
        {"record Analog IN 1",
         [](experiments::TfMainForm& form) {
             UserClickTreeItem(form.Browser()->Tree(), form.Browser()->CurSelection().DeviceNode);
             auto* ain1 = Find<QCheckBox>(form.Browser()->DeviceSelPane(), "ckbAin1");
             ASSERT_TRUE(ain1->isEnabled());
             ASSERT_FALSE(ain1->isChecked());
             ain1->click();
         },
         [](const datafiles::TTechniqueSettings& s) { EXPECT_EQ(s.RecordOptions.U8(R::oRecAin1), 1); }},
    };
    int run = 0;
    for (const TPaneEdit& edit : edits) {
        SCOPED_TRACE(edit.Name);
        edit.Edit(Program->MainForm());
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<std::string> files = RunToItsEnd(e, "pane" + std::to_string(++run) + ".kxr");
        ASSERT_EQ(files.size(), 1u);
        int32_t techID = 0;
        datafiles::TParamBlock block;
        datafiles::TTechniqueSettings stored(0);
        std::string reason;
        ASSERT_TRUE(datafiles::GetParamsFromFile(files[0], techID, block, stored, reason)) << reason;
        edit.Check(stored);
    }
}

} // namespace
} // namespace lu::app::test
