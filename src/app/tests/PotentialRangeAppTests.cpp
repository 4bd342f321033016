// "Custom" in a technique's potential-range list in the assembled program: the range dialog keeps the
// limits within the instrument's span and shows the resolutions; Cancel changes nothing, OK gives the
// technique its range, which the run's data file keeps.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAbstractItemView>
#include <QAction>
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
#include <sstream>

#include "catalogue/TechniqueCodes.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/Recording.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/LuERangeFrm.h"
#include "techniques/model/KernelParameters.h"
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

// What the last run gave the instrument and its file for the potential range: the file's hardware
// record (range set, lower and upper limits) and the range parameters of the kernel the run loaded.
std::string RunRange(experiments::TExperiment& e, const std::string& file) {
    int32_t techID = 0;
    datafiles::TParamBlock block;
    datafiles::TTechniqueSettings stored(0);
    std::string reason;
    if (!datafiles::GetParamsFromFile(file, techID, block, stored, reason)) return "unreadable: " + reason;
    using A = datafiles::TAdvancedParams;
    std::ostringstream s;
    s << "file: set " << int{stored.AdvParams.U8(A::oEweRangeSet)} << ", " << stored.AdvParams.F32(A::oEweMin)
      << " .. " << stored.AdvParams.F32(A::oEweMax) << "; kernel:";
    const techniques::TKernelParameters* kernel = e.Technique(0)->KernelParams.get();
    for (int32_t i = 0; kernel && i < kernel->GetCount(); ++i) {
        const techniques::TTechniqueParameter& p = kernel->Parameter(i);
        if (p.Name != "dyn" && p.Name != "dc1" && p.Name != "dc2" && p.Name != "v21" && p.Name != "E_Range" &&
            p.Name != "g21")
            continue;
        s << " " << p.Name << "=";
        for (const techniques::TKernelValue& v : p.Values)
            s << (p.Type == techniques::KSingle    ? static_cast<double>(v.F)
                  : p.Type == techniques::KBoolean ? static_cast<double>(v.B)
                                                   : static_cast<double>(v.I));
    }
    return s.str();
}

// A custom range typed in the range dialog, run: the file and the instrument have it. Another range
// typed, then File > "Load Settings..." of that file and a run: the instrument and the file have the
// file's range again, also where one limit is the full range's own (which the hardware record does not
// count as a set range).
TEST_F(AppTest, ACustomRangeTypedRunsAndComesBackWithTheSettingsOfItsFile) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    const auto typeRange = [&](double emin, double emax) {
        QComboBox* list = nullptr;
        ASSERT_TRUE(lu::test::PumpUntil(
            [&] {
                editors::TTechniqueForm* ca = ShowTechniqueForm(0);
                list = ca ? ca->findChild<QComboBox*>(QStringLiteral("cmbo_ERange")) : nullptr;
                return list && list->isEnabled();
            },
            10000));
        PickCustomRange(*list, emin, emax, true);
    };
    int run = 0;
    for (const auto& [emin, emax] : {std::pair(-5.123, 10.0), std::pair(-10.0, 4.5)}) {
        SCOPED_TRACE(::testing::Message() << emin << " .. " << emax);
        typeRange(emin, emax);
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<std::string> typed = RunToItsEnd(e, "typed" + std::to_string(++run) + ".kxr");
        ASSERT_EQ(typed.size(), 1u);
        const std::string given = RunRange(e, typed[0]);
        std::ostringstream limits;
        limits << emin << " .. " << emax << ";";
        EXPECT_NE(given.find(limits.str()), std::string::npos) << given;

        typeRange(-2, 2);
        ASSERT_FALSE(HasFatalFailure());
        QAction* load = nullptr;
        for (QAction* a : Program->MainForm().findChildren<QAction*>())
            if (a->text() == QStringLiteral("Load Settings...")) load = a;
        ASSERT_NE(load, nullptr);
        {
            TOneFileChooser chooser(typed[0]);
            load->trigger();
            lu::test::Pump(50);
        }
        const std::vector<std::string> loaded = RunToItsEnd(e, "loaded" + std::to_string(run) + ".kxr");
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(RunRange(e, loaded[0]), given) << "the run of the settings loaded from the file";
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
