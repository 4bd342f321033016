// Every page of the analysis window, its Calculate, Minimize and Save clicked on the files that make its own
// checks fail: none, one, two and three points, marked and unmarked, an impedance file without its
// frequency column. Whatever a click does not do is said (a box, or a line in the application log); a click
// that says nothing has produced its result (a result shown, a file written, a trace drawn). No box ends
// on an empty reason.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analysis/AnalysisTools.h"
#include "analysis/Qcm.h"
#include "analysis/ui/MeasurementPages.h"
#include "analysis/ui/QcmPages.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/VarIds.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFolders.h"
#include "foundation/ToolOffer.h"
#include "graphs/model/Trace.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"
#include "simulation/ui/ZFitPage.h"

namespace lu::app::test {
namespace {

namespace fs = std::filesystem;
using namespace lu::datafiles;

// The variables of the files: what every page reads, the frequency left out of the files without it.
const std::vector<int> kTcVars = {kVarMode,        kVarTime_s,       kVarEwe_V,     kVarI_mA,
                                  kVarCycleNumber, kVarFreq_Hz,      kVarAbsEwe_V,  kVarAbsZ_Ohm,
                                  kVarReZ_Ohm,     kVarMinusImZ_Ohm, kVarMeanEwe_V, kVarCs2_uF2};

// Point i of a file: a time, a potential step, a current, the impedance of 10 Ohm in series with 100 Ohm
// and 1 mF at a decade of frequency a point.
double TcValue(int var, int i) {
    const double f = 1000.0 / std::pow(10.0, i), wrc = 2 * M_PI * f * 0.1;
    switch (var) {
    case kVarMode:
        return 1;
    case kVarTime_s:
        return i;
    case kVarEwe_V:
    case kVarMeanEwe_V:
        return 0.1 * i - 0.1;
    case kVarI_mA:
        return 1e-3 * (i + 1);
    case kVarCycleNumber:
        return 0;
    case kVarFreq_Hz:
        return f;
    case kVarAbsEwe_V:
        return 0.01 * (i + 1);
    case kVarAbsZ_Ohm:
        return std::hypot(10.0 + 100.0 / (1 + wrc * wrc), 100.0 * wrc / (1 + wrc * wrc));
    case kVarReZ_Ohm:
        return 10.0 + 100.0 / (1 + wrc * wrc);
    case kVarMinusImZ_Ohm:
        return 100.0 * wrc / (1 + wrc * wrc);
    default:
        return 1e-3 * (i + 2);
    }
}

// The axes a page is given its files on (time and Ewe unless the page needs others), and whether it also
// gets the impedance files without their frequency column.
struct TTcAxes {
    int X = kVarTime_s, Y = kVarEwe_V;
    bool WithoutFrequency = false;
};
TTcAxes TcAxesOf(int tool) {
    switch (tool) {
    case foundation::kToolCircleFit:
    case foundation::kToolZfit:
    case foundation::kToolKramersKronig:
        return {kVarReZ_Ohm, kVarMinusImZ_Ohm, true};
    case foundation::kToolMottSchottky:
        return {kVarMeanEwe_V, kVarCs2_uF2};
    case foundation::kToolRpFit:
    case foundation::kToolTafelFit:
    case foundation::kToolPhotovoltaicFit:
    case foundation::kToolCVfit:
        return {kVarEwe_V, kVarI_mA};
    case foundation::kToolRpSinAmplFit:
        return {kVarAbsEwe_V, kVarAbsZ_Ohm};
    case foundation::kToolQcmFit:
        return {kVarFreq_Hz, kVarAbsZ_Ohm};
    case foundation::kToolHarmonics:
        return {kVarTime_s, kVarI_mA};
    default:
        return {};
    }
}

// What the user sees of a page and of the program's files: every label, table cell and text of the page,
// the files of the data folder with their sizes and times, and the graph's traces.
struct TTcSeen {
    std::map<std::string, std::string> Texts;
    std::map<std::string, std::string> Files;
    int Traces = 0;
};

TTcSeen TcSee(QWidget* page, const std::vector<std::string>& folders, graphs::TTeeGraph* graph) {
    TTcSeen seen;
    int n = 0;
    const auto add = [&](const QObject* o, const QString& text) {
        seen.Texts[o->objectName().toStdString() + "#" + std::to_string(n++)] = text.toStdString();
    };
    for (const QLabel* l : page->findChildren<QLabel*>())
        add(l, l->text());
    for (const QTextEdit* t : page->findChildren<QTextEdit*>())
        add(t, t->toPlainText());
    for (const QPlainTextEdit* t : page->findChildren<QPlainTextEdit*>())
        add(t, t->toPlainText());
    for (const QTableWidget* t : page->findChildren<QTableWidget*>())
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                add(t, t->item(r, c) ? t->item(r, c)->text() : QString());
    for (const std::string& folder : folders) {
        std::error_code error;
        for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
            const auto size = e.file_size(error);
            seen.Files[e.path().string()] =
                std::to_string(size) + "@" +
                std::to_string(e.last_write_time(error).time_since_epoch().count());
        }
    }
    seen.Traces = graph ? graph->TraceCount() : 0;
    return seen;
}

// Whether the click produced a result: a text of the page now shows something else than a placeholder,
// a file was written, a trace came or went.
bool TcProduced(const TTcSeen& before, const TTcSeen& after) {
    if (before.Files != after.Files || before.Traces != after.Traces) return true;
    for (const auto& [name, text] : after.Texts) {
        const auto was = before.Texts.find(name);
        if (was != before.Texts.end() && was->second == text) continue;
        if (!text.empty() && text != "...." && text != analysis::kNotComputed) return true;
    }
    return false;
}

// The reason a box gives: its text without a leading "... error :" and without a closing "!".
std::string TcReason(std::string text) {
    const size_t colon = text.find(" :");
    if (colon != std::string::npos && text.substr(0, colon).find("rror") != std::string::npos)
        text = text.substr(colon + 2);
    while (!text.empty() &&
           (text.back() == '!' || text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A box says why when its reason holds at least two words.
bool TcSaysWhy(const std::string& text) {
    const std::string reason = TcReason(text);
    int words = 0;
    bool inWord = false;
    for (const char c : reason) {
        const bool letter = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (letter && !inWord) ++words;
        inWord = letter;
    }
    return words >= 2;
}

class ToldChecksApp : public AppTest {
protected:
    graphs::TTeeGraphWin* Win() const { return graphs::GraphWinManager().GetActiveWin(); }
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }

    graphs::TChartTrace* TraceOf(const std::string& file) const {
        graphs::TTeeGraph* g = Active();
        for (int i = 0; g && i < g->TraceCount(); ++i)
            if (fs::path(g->Traces()->At(i)->FileRecord().FileName).filename() == file)
                return g->Traces()->At(i);
        return nullptr;
    }

    void SweepPages(int firstTool, int endTool);

    // Files of 0 to 3 points ("few<n>.kxr"), three points of one value each ("flat3.kxr": every span,
    // slope and spread 0), and the impedance files of 1 to 3 points without their frequency
    // ("nofreq<n>.kxr").
    std::vector<std::string> names, withoutFrequency;
    std::map<std::string, int> pointsOf;
    // The first X value of a file on variable x, and its last.
    std::pair<double, double> XSpan(const std::string& file, int x) {
        if (file == "flat3.kxr") return {TcValue(x, 1), TcValue(x, 1)};
        return {TcValue(x, 0), TcValue(x, pointsOf[file] - 1)};
    }
    void WriteFiles() {
        fs::create_directories(Tmp.Root() + "data");
        std::vector<int> noFrequency = kTcVars;
        noFrequency.erase(std::find(noFrequency.begin(), noFrequency.end(), kVarFreq_Hz));
        for (int n = 0; n <= 3; ++n) {
            const std::string name = "few" + std::to_string(n) + ".kxr";
            Tmp.WriteFile("data/" + name,
                          graphs::test::DataFileBytes(kTcVars, n, catalogue::expcode::PEIS, TcValue));
            names.push_back(name);
            pointsOf[name] = n;
            if (n == 0) continue;
            const std::string bare = "nofreq" + std::to_string(n) + ".kxr";
            Tmp.WriteFile("data/" + bare,
                          graphs::test::DataFileBytes(noFrequency, n, catalogue::expcode::PEIS, TcValue));
            withoutFrequency.push_back(bare);
            pointsOf[bare] = n;
        }
        Tmp.WriteFile("data/flat3.kxr",
                      graphs::test::DataFileBytes(kTcVars, 3, catalogue::expcode::PEIS,
                                                  [](int var, int) { return TcValue(var, 1); }));
        names.push_back("flat3.kxr");
        pointsOf["flat3.kxr"] = 3;
    }

    // The main window shown with a technique beside its graph, where the files are shown.
    void StartWithGraph() {
        Start();
        experiments::TfMainForm& main = ShowMainWindow();
        ASSERT_TRUE(AddTechniqueFromTree(103));
        main.Browser()->ForceSelection(5);
        Pump(50);
        OfferEveryTool();
        WriteFiles();
    }

    // The graph emptied from its menu, then the file shown in it with its axes.
    void ShowFile(const std::string& name, const TTcAxes& axes) {
        while (Active() && Active()->TraceCount() > 0) {
            const int before = Active()->TraceCount();
            Boxes.Answer({platform::IDOK});
            Active()->PopupMnu2DPopup();
            QAction* remove = Active()->PopupMnu2D()->findChild<QAction*>("mnuRemoveTrace");
            ASSERT_NE(remove, nullptr);
            remove->trigger();
            ASSERT_EQ(Active()->TraceCount(), before - 1);
        }
        Boxes.Clear();
        ShowFileWithAxes(Tmp.Root() + "data/", name, axes.X, axes.Y, 0, true);
    }
};

// The pages of tools first .. end - 1, each given every file on its axes, unmarked and marked.
void ToldChecksApp::SweepPages(int firstTool, int endTool) {
    StartWithGraph();
    ASSERT_FALSE(HasFatalFailure());
    // Where the pages write: beside the data, and the simulations in the user's data folder.
    const std::vector<std::string> written = {Tmp.Root() + "data", foundation::DataFolder()};
    Boxes.AllowUnscripted();
    const TZoneChoiceAnswer zones;
    // A representation by frequency takes every frequency offered, as the user ticks them all.
    struct TFrequencies {
        TFrequencies() {
            graphs::GraphWinServices().ChooseFrequencies.Bind(
                [](const std::vector<float>& offered, std::vector<float>& checked) {
                    checked = offered;
                    return true;
                });
        }
        ~TFrequencies() { graphs::GraphWinServices().ChooseFrequencies.Unbind(); }
    } frequencies;
    std::vector<std::string> silent, noReason;
    int clicks = 0, pages = 0;
    for (int tool = firstTool; tool < endTool; ++tool) {
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), tool)) continue;
        analysis::AnalysisWindow()->close();
        ++pages;
        const std::string caption = analysis::kAnalysisPageCaptions[tool];
        const TTcAxes axes = TcAxesOf(tool);
        std::vector<std::string> files = names;
        if (axes.WithoutFrequency)
            files.insert(files.end(), withoutFrequency.begin(), withoutFrequency.end());
        for (const std::string& file : files) {
            ShowFile(file, axes);
            ASSERT_FALSE(HasFatalFailure());
            for (const bool marked : {false, true}) {
                if (marked && pointsOf[file] == 0) continue;
                graphs::TTeeGraph* g = Active();
                ASSERT_NE(g, nullptr);
                graphs::TChartTrace* trace = TraceOf(file);
                if (!trace) { // a simulation took the graph for its result
                    ShowFile(file, axes);
                    ASSERT_FALSE(HasFatalFailure());
                    g = Active();
                    trace = TraceOf(file);
                }
                ASSERT_NE(trace, nullptr) << file << ": " << ::testing::PrintToString(Boxes.Texts());
                for (int i = 0; i < g->TraceCount(); ++i)
                    g->Traces()->At(i)->ModelTrace().ClearSelection();
                g->Traces()->SelectTrace(trace);
                if (marked) {
                    const auto [first, last] = XSpan(file, axes.X);
                    const double span = std::fabs(last - first) + 1;
                    UserMarksBand(g, Win(), std::min(first, last) - 0.1 * span,
                                  std::max(first, last) + 0.1 * span);
                    ASSERT_FALSE(HasFatalFailure());
                }
                // The window stays open from one file to the next, as a user keeps it.
                if (!analysis::AnalysisWindow() || analysis::AnalysisWindow()->CurrentTool() != tool) {
                    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool));
                }
                analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
                for (QPushButton* button : {frm->btCalculate, frm->btMinimize, frm->btSave}) {
                    if (!button->isVisible() || !button->isEnabled()) continue;
                    const std::string what = caption + " / " + button->objectName().toStdString() + " on " +
                                             file + (marked ? ", marked" : "");
                    frm->Page(tool)->ClearResults();
                    const TTcSeen before = TcSee(frm->Page(tool), written, Active());
                    const TLogMark logged = MarkLog();
                    Boxes.Clear();
                    UserClick(button);
                    ++clicks;
                    const std::vector<std::string> texts = Boxes.Texts();
                    for (const std::string& text : texts)
                        if (!TcSaysWhy(text)) noReason.push_back(what + ": \"" + text + "\"");
                    if (!analysis::AnalysisWindow()) break;
                    const bool said = !texts.empty() || !ErrorsLoggedSince(logged).empty();
                    if (!said && !TcProduced(before, TcSee(frm->Page(tool), written, Active())))
                        silent.push_back(what);
                }
            }
        }
        if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
    }
    std::cout << clicks << " clicks on " << pages << " pages\n";
    EXPECT_EQ(pages, endTool - firstTool) << "every page opens";
    EXPECT_TRUE(silent.empty()) << silent.size() << " clicks of " << clicks
                                << " neither said why nor gave a result:\n"
                                << ::testing::PrintToString(silent);
    EXPECT_TRUE(noReason.empty()) << "boxes without a reason:\n" << ::testing::PrintToString(noReason);
}

TEST_F(ToldChecksApp, EveryCheckOfTheFirstPagesOnFilesOfFewPointsIsToldOrGivesItsResult) {
    SweepPages(0, analysis::kAnalysisToolCount / 2);
}

TEST_F(ToldChecksApp, EveryCheckOfTheLastPagesOnFilesOfFewPointsIsToldOrGivesItsResult) {
    SweepPages(analysis::kAnalysisToolCount / 2, analysis::kAnalysisToolCount);
}

// Each refusal a user meets on too few points or a file without what the tool reads, with the reason it
// gives; none of them writes a file.
TEST_F(ToldChecksApp, EachRefusalSaysWhyAndWritesNothing) {
    StartWithGraph();
    ASSERT_FALSE(HasFatalFailure());
    using TPrepare = std::function<void(analysis::TAnalysisPage&)>;
    const auto smoothWindow = [](int window) {
        return [window](analysis::TAnalysisPage& page) {
            UserType(static_cast<analysis::TSmoothPage&>(page).tSmooothWindow_SM, QString::number(window));
        };
    };
    const TPrepare randles = [](analysis::TAnalysisPage& page) {
        UserPick(static_cast<simulation::TZFitPage&>(page).cModel_ZF, QStringLiteral("R1+C2/(R2+W2)"));
    };
    const TPrepare everyQcmParameter = [](analysis::TAnalysisPage& page) {
        auto& qcm = static_cast<analysis::TQcmFitPage&>(page);
        UserPickRow(qcm.cbMethod_QF, analysis::kQcmSimplex);
        for (QCheckBox* box : {qcm.cbEi_QF, qcm.cbR_QF, qcm.cbRs_QF, qcm.cbL_QF, qcm.cbCs_QF, qcm.cbCp_QF})
            UserTick(box);
    };
    const TPrepare heuristic = [](analysis::TAnalysisPage& page) {
        auto& qcm = static_cast<analysis::TQcmFitPage&>(page);
        UserPickRow(qcm.cbMethod_QF, analysis::kQcmHeuristic);
        UserTick(qcm.cbRs_QF);
    };
    struct TCase {
        int Tool;
        const char* File;
        bool Minimize;
        TPrepare Prepare;
        std::vector<std::string> Texts;
    };
    const std::vector<TCase> cases = {
        {foundation::kToolKramersKronig,
         "nofreq3.kxr",
         false,
         {},
         {"Kramers-Kronig error : the file has no frequency !"}},
        {foundation::kToolKramersKronig,
         "few1.kxr",
         false,
         {},
         {"Kramers-Kronig error : the transform needs at least 2 points, the selection holds 1 !"}},
        {foundation::kToolSmooth,
         "few3.kxr",
         false,
         smoothWindow(1),
         {"Smooth error : a window of 1 point smooths nothing, the smooth window size must be at least 3 "
          "points !"}},
        // Not offered 1 first, which would be refused the same.
        {foundation::kToolSmooth,
         "few3.kxr",
         false,
         smoothWindow(0),
         {"Smooth error : a window of 0 points smooths nothing, the smooth window size must be at least 3 "
          "points !"}},
        {foundation::kToolSmooth,
         "few1.kxr",
         false,
         {},
         {"Smooth error : the smoothing needs at least 2 points, the selection holds 1 !"}},
        {foundation::kToolRMS,
         "few2.kxr",
         false,
         {},
         {"RMS calculus error : the RMS needs at least 3 points, the selection holds 2 !"}},
        // One box: the selection's own.
        {foundation::kToolPhotovoltaicFit, "few0.kxr", false, {}, {"No selected points !"}},
        {foundation::kToolQcmFit,
         "few1.kxr",
         false,
         {},
         {"QCM sim error : the response needs at least 2 points to be drawn, the selection holds 1 !"}},
        {foundation::kToolQcmFit,
         "few3.kxr",
         true,
         everyQcmParameter,
         {"QCM fit error : 3 points are too few to fit 6 parameters !"}},
        {foundation::kToolQcmFit,
         "few3.kxr",
         true,
         heuristic,
         {"QCM fit error : 3 points are too few to determine the 5 coefficients B, C, D, E and F !"}},
        {foundation::kToolZfit,
         "few1.kxr",
         true,
         randles,
         {"Z fit error : 1 point gives 2 values (real and imaginary parts): too few to fit 4 parameters !"}},
        {foundation::kToolZfit,
         "few2.kxr",
         true,
         randles,
         {"Z fit error : 2 points give 4 values (real and imaginary parts): too few to fit 4 parameters !"}},
    };
    Boxes.AllowUnscripted();
    const std::vector<std::string> written = {Tmp.Root() + "data", foundation::DataFolder()};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(analysis::kAnalysisPageCaptions[c.Tool]) + " on " + c.File);
        ShowFile(c.File, TcAxesOf(c.Tool));
        ASSERT_FALSE(HasFatalFailure());
        graphs::TChartTrace* trace = TraceOf(c.File);
        ASSERT_NE(trace, nullptr);
        Active()->Traces()->SelectTrace(trace);
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), c.Tool));
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        if (c.Prepare) c.Prepare(*frm->Page(c.Tool));
        const TTcSeen before = TcSee(frm->Page(c.Tool), written, Active());
        Boxes.Clear();
        UserClick(c.Minimize ? frm->btMinimize : frm->btCalculate);
        EXPECT_EQ(Boxes.Texts(), c.Texts);
        EXPECT_EQ(TcSee(frm->Page(c.Tool), written, Active()).Files, before.Files) << "nothing written";
        frm->close();
    }
}

} // namespace
} // namespace lu::app::test
