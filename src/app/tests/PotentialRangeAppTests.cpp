// "Custom" in a technique's potential-range list in the assembled program: the range dialog keeps the
// limits within the instrument's span and shows the resolutions; Cancel changes nothing, OK gives the
// technique its range, which the run's data file keeps.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "catalogue/TechniqueCodes.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/Recording.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/LuERangeFrm.h"
#include "techniques/model/Technique.h"
#include "catalogue/FileParameters.h"

namespace lu::app::test {
namespace {

// Picks "Custom" in the list and, in the dialog, types the two limits; the dialog's texts afterwards.
struct TRangeDialogSeen {
    std::vector<std::string> Scale;
    double Emin = 0, Emax = 0;
    std::string Control, Measure;
};
TRangeDialogSeen PickCustomRange(QComboBox& list, double emin, double emax, bool ok) {
    TRangeDialogSeen seen;
    bool shown = false;
    WhenModalShows<instruments::TfERangeFrm>([&](instruments::TfERangeFrm& shownDialog) {
        instruments::TfERangeFrm* dialog = &shownDialog;
        EXPECT_EQ(dialog->windowTitle().toStdString(), "E Range");
        for (const char* name : {"lblmax", "lblmax_2", "lblmin_2", "lblmin"})
            seen.Scale.push_back(dialog->findChild<QLabel*>(QString::fromLatin1(name))->text().toStdString());
        auto* edtEmin = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("EdtEmin"));
        auto* edtEmax = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("EdtEmax"));
        UserType(edtEmax, QString::number(emax), true);
        UserType(edtEmin, QString::number(emin), true);
        seen.Emin = edtEmin->value();
        seen.Emax = edtEmax->value();
        seen.Control =
            dialog->findChild<QLineEdit*>(QStringLiteral("EdControlResolution"))->text().toStdString();
        seen.Measure =
            dialog->findChild<QLineEdit*>(QStringLiteral("EdMeasureResolution"))->text().toStdString();
        UserClick(dialog->findChild<QPushButton*>(ok ? QStringLiteral("btnOK") : QStringLiteral("btnClose")));
        if (dialog->isVisible()) dialog->reject();
        shown = true;
    });
    const int custom = list.findText(QStringLiteral("Custom"), Qt::MatchStartsWith);
    EXPECT_GE(custom, 0);
    UserPickRowByKeys(list, custom);
    EXPECT_TRUE(shown);
    return seen;
}

// The potential-range code the technique's parameters store; -1 without one.
int64_t StoredRangeCode(const techniques::TTechnique& technique) {
    const catalogue::TFileParameters& params = *technique.FileParams;
    for (int32_t p = 0; p < params.count(); ++p)
        if (params.GetTitle(p) == "E Range") {
            const auto values = params.GetValues(p);
            return values.empty() ? -1 : catalogue::VarToInt64(values[0]);
        }
    return -1;
}

TEST_F(AppTest, ACustomPotentialRangeIsKeptInItsSpanAndReachesTheDataFile) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(200.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    editors::TTechniqueForm* ca = ShowTechniqueForm(0);
    ASSERT_NE(ca, nullptr);
    auto* list = Find<QComboBox>(ca, "cmbo_ERange");
    const std::string shownBefore = list->currentText().toStdString();
    const datafiles::TERangeDef& range = *e.Technique(0)->Settings->ERange;
    const float eminBefore = range.Emin, emaxBefore = range.Emax;
    const int32_t indexBefore = range.RangeIndex;
    const int64_t codeBefore = StoredRangeCode(*e.Technique(0));
    ASSERT_NE(codeBefore, -1);

    // The simulated instrument is not of the fixed-range series: limits of 20 V, at most 20 V apart,
    // so a lower limit of -15 V brings the upper one down to 5 V. Cancel keeps the technique's range.
    TRangeDialogSeen seen = PickCustomRange(*list, -15, 10, false);
    EXPECT_EQ(seen.Scale, (std::vector<std::string>{"20", "10", "-10", "-20"}));
    EXPECT_DOUBLE_EQ(seen.Emin, -15);
    EXPECT_DOUBLE_EQ(seen.Emax, 5);
    EXPECT_FLOAT_EQ(range.Emin, eminBefore);
    EXPECT_FLOAT_EQ(range.Emax, emaxBefore);
    EXPECT_EQ(list->currentText().toStdString(), shownBefore);
    // ... also once the form has stored its values.
    ASSERT_TRUE(ca->ReadParameters());
    EXPECT_EQ(StoredRangeCode(*e.Technique(0)), codeBefore);
    EXPECT_EQ(range.RangeIndex, indexBefore);

    // -1..1 V: half span 1.025 V, control resolution 2 x 1.025 / 65535 V, measured on the 2.5 V range.
    seen = PickCustomRange(*list, -1, 1, true);
    EXPECT_EQ(seen.Control, "31.28");
    EXPECT_EQ(seen.Measure, "76.30");
    EXPECT_EQ(range.RangeIndex, 4);
    EXPECT_FLOAT_EQ(range.Emin, -1.0f);
    EXPECT_FLOAT_EQ(range.Emax, 1.0f);
    EXPECT_EQ(list->currentText().toStdString(), "Custom: [-1V; 1V]");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    const std::vector<std::string> files = RunToItsEnd(e, "range.kxr");
    ASSERT_EQ(files.size(), 1u);
    int32_t techID = 0;
    datafiles::TParamBlock block;
    datafiles::TTechniqueSettings stored(0);
    std::string reason;
    ASSERT_TRUE(datafiles::GetParamsFromFile(files[0], techID, block, stored, reason)) << reason;
    using A = datafiles::TAdvancedParams;
    EXPECT_EQ(stored.AdvParams.U8(A::oEweRangeSet), 1);
    EXPECT_FLOAT_EQ(stored.AdvParams.F32(A::oEweMin), -1.0f);
    EXPECT_FLOAT_EQ(stored.AdvParams.F32(A::oEweMax), 1.0f);
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
