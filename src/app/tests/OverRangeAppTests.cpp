// Points measured beyond a range, end to end: a GEIS on its factory values on the shipped simulated
// instrument (1 mA on a cell of up to 6.4 kOhm, on the +-2.5 V range) records the lines the range held
// marked with the flag "error"; the run's end, the file's comments (its LOG) and the application log say how
// many and where; Z Fit and Kramers-Kronig leave them aside and say so. The oracle is the same cell measured
// at 10 uA, which no range holds.
#include "AppFixture.h"
#include "UserActions.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <map>

#include "analysis/AnalysisSession.h"
#include "analysis/ui/TeeAnalysis.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/DataModule.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarIds.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/SettingWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/ui/QtText.h"
#include "simulation/ui/ZFitPage.h"

namespace lu::app::test {
namespace {

// One recorded file, by variable id, every point.
struct TRecorded {
    std::map<int, std::vector<double>> Values;
    size_t Points = 0;
};

TRecorded ReadRecorded(const std::string& file, const std::vector<int>& ids) {
    TRecorded r;
    datafiles::TFileVarRec header{};
    datafiles::TDataFileRec rec;
    if (!datafiles::OpenFileData(file, header, rec)) {
        ADD_FAILURE() << "cannot open " << file;
        return r;
    }
    r.Points = static_cast<size_t>(header.NbPoints);
    for (const int id : ids) {
        int column = 0;
        if (!datafiles::FindVarPosition(header, id, column)) {
            ADD_FAILURE() << file << " records no variable " << id;
            continue;
        }
        for (int32_t i = 0; i < header.NbPoints; ++i) {
            double v = 0;
            EXPECT_TRUE(datafiles::GetPointValue(i, column, header, rec, v)) << i;
            r.Values[id].push_back(v);
        }
    }
    datafiles::ClearFileRecord(header, rec);
    return r;
}

class OverRangeApp : public AppTest {
protected:
    // The current experiment's GEIS run into data/<name> on a cell at rest; its file.
    std::string RunGeis(experiments::TExperiment& e, const std::string& name) {
        EXPECT_EQ(lu::test::SimCtl().RestartCell("127.0.0.1", 0), 0);
        std::filesystem::create_directories(Tmp.Root() + "data");
        auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
        EXPECT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        {
            lu::test::TOneSaveAnswer save(Tmp.Root() + "data/" + name);
            UserClick(run);
        }
        EXPECT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the run ends";
        Pump(50); // the end's message reaches the main window
        // The next run's values are typed into the form shown once the end shows.
        EXPECT_TRUE(WaitUntilTheEndShows(e));
        const std::vector<std::string> files = e.GetFilesName();
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? std::string() : files.front();
    }
};

TEST_F(OverRangeApp, GeisOnItsFactoryValuesMarksAndTellsThePointsItsRangeHeld) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::GEIS});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    const std::string clipped = RunGeis(e, "geis.kxr");
    ASSERT_FALSE(clipped.empty());
    const std::vector<std::string> told = Boxes.Texts();
    Boxes.Clear();

    // The same cell at 10 uA: no range holds any line.
    editors::TTechniqueForm* form = ShowTechniqueForm(0);
    ASSERT_NE(form, nullptr);
    auto* ia = Find<foundation::TNumEdit>(form, "ne_AmplitudeIa");
    ASSERT_NE(ia, nullptr);
    UserTypeNumber(ia, "0.01"); // mA
    const std::string exact = RunGeis(e, "geis-10uA.kxr");
    ASSERT_FALSE(exact.empty());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();

    using namespace datafiles;
    const std::vector<int> ids = {kVarError, kVarFreq_Hz, kVarAbsZ_Ohm, kVarEwe_V};
    TRecorded a = ReadRecorded(clipped, ids), b = ReadRecorded(exact, ids);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(a.Points, b.Points);
    // Every line the range held is marked, and only those: a line whose wave of 1 mA on the cell's |Z| (as
    // measured at 10 uA) reaches past the room the +-2.5 V range leaves around the level. Unmarked lines give
    // the impedance of the 10 uA run (the cell rests between the runs a time the sped-up clock does not
    // repeat: within 1 %); marked ones read lower, the range having cut their wave.
    int marked = 0;
    double low = 1e9, high = 0;
    for (size_t i = 0; i < a.Points; ++i) {
        const double f = a.Values[kVarFreq_Hz][i];
        EXPECT_EQ(b.Values[kVarError][i], 0) << i;
        if (f <= 0) { // the polarisation before the lines
            EXPECT_EQ(a.Values[kVarError][i], 0) << i;
            continue;
        }
        const double zA = a.Values[kVarAbsZ_Ohm][i], zB = b.Values[kVarAbsZ_Ohm][i];
        const double wave = 1e-3 * zB, room = 2.5 - std::fabs(a.Values[kVarEwe_V][i]);
        ASSERT_GT(std::fabs(wave / room - 1), 0.02) << f << " Hz: no line at the edge of the range";
        EXPECT_EQ(a.Values[kVarError][i] != 0, wave > room) << f << " Hz: " << zA << " Ohm, at 10 uA " << zB;
        if (a.Values[kVarError][i] == 0) {
            EXPECT_NEAR(zA / zB, 1.0, 1e-2) << f << " Hz";
            continue;
        }
        EXPECT_LT(zA / zB, 0.98) << f << " Hz";
        ++marked;
        low = std::min(low, f);
        high = std::max(high, f);
    }
    EXPECT_EQ(marked, 8) << "the 8 lowest frequencies";

    // The run's end, the file's comments and the application log say it.
    char range[64];
    std::snprintf(range, sizeof range, "at %.4g Hz to %.4g Hz", low, high);
    const std::string text = "8 of " + std::to_string(a.Points) +
                             " points were measured beyond a range (E overflow), " + range +
                             ": their values are what the range held, not the cell's; the variable "
                             "\"error\" marks them";
    EXPECT_EQ(told, std::vector<std::string>{"Channel 1, " + clipped + ": " + text});
    std::string comment;
    EXPECT_TRUE(ReadCommentsModule(clipped, comment));
    EXPECT_EQ(comment, text);
    EXPECT_FALSE(ReadCommentsModule(exact, comment)) << comment;

    // The LOG of the file shows it.
    ShowFileWithAxes(Tmp.Root() + "data/", "geis.kxr", kVarReZ_Ohm, kVarMinusImZ_Ohm);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_GE(g->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
    g->Traces()->SelectTrace(g->Traces()->At(g->TraceCount() - 1));
    QString log;
    RunModal<graphs::TSettingWin>(g->PopupMnu2D()->findChild<QAction*>("mnuLOG"),
                                  [&](graphs::TSettingWin& w) { log = w.Memo->toPlainText(); });
    EXPECT_TRUE(log.contains(platform::FromWin1252("General Comments : " + text))) << log.toStdString();

    // Z Fit leaves the marked points aside and says so.
    char aside[96];
    std::snprintf(aside, sizeof aside, "8 points measured beyond a range left aside (%.4g Hz to %.4g Hz)",
                  low, high);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<simulation::TZFitPage*>(frm->Page(10));
    ASSERT_NE(page, nullptr);
    UserPick(page->cModel_ZF, "R1+C2/(R2+W2)");
    UserClick(page->Button1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    auto* zfit = page->findChild<QLabel*>("lAside_ZF");
    ASSERT_NE(zfit, nullptr);
    EXPECT_EQ(zfit->text().toStdString(), aside);
    const size_t analysed = page->Selection.NbPts->text().toULongLong();
    EXPECT_EQ(static_cast<int>(analysed) + 8, 51) << "the 51 lines but the 8 held";
    EXPECT_EQ(page->ChiSquares.PointCount, static_cast<int>(analysed));
    EXPECT_EQ(ReadRecorded(Tmp.Root() + "data/geis_zfit.kxp", {kVarFreq_Hz}).Points, analysed);
    std::string note;
    for (const std::string& line : page->ResultsText("today"))
        if (line.find("note: ") != std::string::npos) note = line;
    EXPECT_NE(note.find(aside), std::string::npos) << note;

    // So does Kramers-Kronig.
    g->Traces()->SelectTrace(g->Traces()->At(0));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 12));
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    auto* kk = analysis::AnalysisWindow()->findChild<QLabel*>("lAside_KK");
    ASSERT_NE(kk, nullptr);
    EXPECT_EQ(kk->text().toStdString(), aside);
    EXPECT_EQ(ReadRecorded(Tmp.Root() + "data/geis_kk.kxp", {kVarFreq_Hz}).Points, analysed);
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

} // namespace
} // namespace lu::app::test
