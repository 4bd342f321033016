// A value the user did not change is stored back as it was: a field that shows fewer decimals than the
// stored value holds does not write its rounded text back when its window is confirmed or left, and a
// field the user did change is stored as typed.
#include "AppFixture.h"
#include "CellCharFileApp.h"
#include "UserActions.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/TechniqueCodes.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/LogModule.h"
#include "datafiles/Recording.h"
#include "datafiles/tests/RawFileMaker.h"
#include "foundation/GlobalTables.h"
#include "datafiles/SettingsModule.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "instruments/ui/LuERangeFrm.h"
#include "techniques/model/Technique.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "textio/ui/ExpTextWin.h"

namespace lu::app::test {
namespace {

using KeptCell = datafiles::TCellCharacteristics;

class KeptValuesApp : public TCellCharFileApp {};

// A CV recorded with a surface and a mass of more decimals than the editor shows; "Edit Surface and
// Mass..." of the graph's menu confirmed with nothing changed leaves the file as it was, and with one
// field typed over stores that field as typed and the other as it was.
TEST_F(KeptValuesApp, TheSurfaceAndMassEditorConfirmedStoresOnlyWhatTheUserTyped) {
    const TRecordedCv recorded = RecordCvWithSurfaceAndMass("kept.kxr");
    ASSERT_NE(recorded.Graph, nullptr);
    const std::string& file = recorded.File;
    {
        KeptCell cell;
        int16_t code = 0;
        ASSERT_TRUE(datafiles::LoadCellCharOfFile(file, cell, code));
        ASSERT_EQ(cell.F32(KeptCell::oSurface), 0.0707f);
        ASSERT_EQ(cell.F32(KeptCell::oCharMass), 0.0123456f);
    }
    graphs::TTeeGraph* graph = recorded.Graph;
    const auto edit = [&](const char* surface) {
        graph->PopupMnu2DPopup();
        RunModal<graphs::TfWarnSufMassWin>(graph->PopupMnu2D()->findChild<QAction*>("mnuEditSurfaceMass"),
                                           [&](graphs::TfWarnSufMassWin& w) {
                                               auto* field = Find<foundation::TNumEdit>(&w, "neSurfaceArea");
                                               EXPECT_EQ(field->Text(), "0.071");
                                               if (surface) UserTypeNumber(field, surface);
                                               UserClick(Find<QPushButton>(&w, "btnOK"));
                                           });
    };

    const std::string before = StoredCellCharBytes(file);
    edit(nullptr);
    EXPECT_EQ(StoredCellCharBytes(file), before) << "OK with nothing changed";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    edit("0.072");
    KeptCell cell;
    int16_t code = 0;
    ASSERT_TRUE(datafiles::LoadCellCharOfFile(file, cell, code));
    EXPECT_EQ(cell.F32(KeptCell::oSurface), 0.072f) << "the surface typed";
    EXPECT_EQ(cell.F32(KeptCell::oCharMass), 0.0123456f) << "the mass not changed";
}

// A custom potential range of more decimals than the range dialog shows (three), as the settings of a data
// file loaded bring it: "Custom" picked again and the dialog confirmed with nothing typed keeps both limits,
// which the next run's file holds; a limit typed is stored as typed, the other as it was.
TEST_F(KeptValuesApp, TheCustomPotentialRangeDialogConfirmedStoresOnlyWhatTheUserTyped) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    datafiles::TERangeDef& range = *e.Technique(0)->Settings->ERange;
    range.RangeIndex = 4;
    range.Emin = -1.23456f;
    range.Emax = 1.98765f;
    editors::TTechniqueForm* ca = ShowTechniqueForm(0);
    ASSERT_NE(ca, nullptr);
    auto* list = Find<QComboBox>(ca, "cmbo_ERange");
    const auto confirm = [&](const char* emin) {
        bool shown = false;
        WhenModalShows<instruments::TfERangeFrm>([&](instruments::TfERangeFrm& dialog) {
            shown = true;
            auto* edtEmax = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("EdtEmax"));
            EXPECT_EQ(edtEmax->text().toStdString(), "1.988");
            if (emin)
                UserType(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("EdtEmin")),
                         QString::fromLatin1(emin), true);
            UserClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOK")));
        });
        UserPickRowByKeys(*list, list->findText(QStringLiteral("Custom"), Qt::MatchStartsWith));
        EXPECT_TRUE(shown);
    };
    const auto fileRange = [&](const std::string& name) {
        const std::vector<std::string> files = RunToItsEnd(e, name);
        EXPECT_EQ(files.size(), 1u);
        const TFileHardware stored = files.empty() ? TFileHardware{} : ReadFileHardware(files[0]);
        using A = datafiles::TAdvancedParams;
        return std::pair{stored.AdvParams.F32(A::oEweMin), stored.AdvParams.F32(A::oEweMax)};
    };
    confirm(nullptr);
    EXPECT_EQ(fileRange("range1.kxr"), std::pair(-1.23456f, 1.98765f)) << "OK with nothing typed";
    // The form is editable again once the program has seen the run end.
    ASSERT_TRUE(lu::test::PumpUntil(
        [&] {
            ca = ShowTechniqueForm(0);
            list = ca ? ca->findChild<QComboBox*>(QStringLiteral("cmbo_ERange")) : nullptr;
            return list && list->isEnabled();
        },
        10000));
    confirm("-1.5");
    EXPECT_EQ(fileRange("range2.kxr"), std::pair(-1.5f, 1.98765f)) << "the lower limit typed";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

// An impedance file exported as a Stelvane conductivity file with the cell constant the options hold
// (1.23456 cm-1, shown 1.235): Export with the field as it showed computes with the stored constant and
// keeps it in the options.
TEST_F(KeptValuesApp, TheTextExportKeepsAStoredCellConstantItShowsRounded) {
    Start();
    ShowMainWindow();
    foundation::SharedOptions().TextExportKcell = 1.23456f; // as the options file gave it
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::vector<std::vector<double>> points = {{0, 1000, 10, 1}, {1, 500, 40, 1}};
    datafiles::test::TRawFile raw;
    ASSERT_TRUE(datafiles::test::MakeRawFile(Tmp.Root() + "data/kept.kxr", 29, {4, 32, 37, 38}, points, raw));
    ShowFileWithAxes(Tmp.Root() + "data/", "kept.kxr", 37, 38);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(raw.Name);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    bool shown = false;
    WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& win) {
        shown = true;
        UserPick(win.cbEISFormat, "Stelvane Conductivity Ascii File (*.sva)");
        EXPECT_EQ(win.ne_cond_k->Text(), "1.235");
        UserClick(win.bExport);
        UserClick(win.bClose);
    });
    window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuExportAsText")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(foundation::SharedOptions().TextExportKcell, 1.23456f);
    std::ifstream in(Tmp.Root() + "data/kept.sva", std::ios::binary);
    const std::string sva((std::istreambuf_iterator<char>(in)), {});
    size_t at = sva.find("\"_DATA\"\r\n");
    ASSERT_NE(at, std::string::npos) << sva;
    const size_t tab = sva.find('\t', at + 9);
    ASSERT_NE(tab, std::string::npos);
    EXPECT_NEAR(std::strtod(sva.c_str() + tab + 1, nullptr), 1.23456 / 10 * 1e3, 1e-3) << sva.substr(at, 60);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
