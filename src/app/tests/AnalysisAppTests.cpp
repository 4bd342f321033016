// The analysis window reached from a graph window of the assembled program: the Analysis button's menu,
// a Line Fit on the marked points of a loaded data file, Copy and Save into the fit results file.
#include "AppFixture.h"
#include "FullDiskFolder.h"
#include "UserActions.h"
#include "analysis/AnalysisSession.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QTest>

#include "analysis/Services.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/TafelFitPage.h"
#include "analysis/ui/TraceTools.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include <QCheckBox>
#include <QTimer>
#include <QPointer>
#include <QProgressDialog>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include "platform/NamedMutex.h"
#include "analysis/ResultFiles.h"
#include "analysis/ResultsText.h"
#include "analysis/ui/AnalysisResults.h"
#include "analysis/ui/LinearInterpolationPage.h"
#include "foundation/ui/NumEdit.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DataModule.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/LeBytes.h"
#include "fileio/XLQfileIO.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuLOG.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "platform/FileChooserService.h"
#include "platform/MessageBoxService.h"
#include "platform/Services.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuFormat.h"
#include "foundation/UserSettings.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeePrint.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "foundation/OptionsFile.h"

namespace lu::app::test {
namespace {

// A results file of `count` line fits, the n-th saved at 14:0n with slope n, each block's slope after `lead`.
std::string AnalysisAppLineFits(int count, const std::string& lead = "") {
    // With a count of 0 only the header line and its blank line come back. The minute is written
    // as "0" plus n, so the times stay well formed for n from 1 to 9. A lead has to bring its own
    // line end, as "results:\r\n" does, or the slope would continue its line.
    std::string fit = "Ondrix fit results file\r\n\r\n";
    for (int n = 1; n <= count; ++n)
        fit += "=== Line Fit (03/07/25 14:0" + std::to_string(n) + ") ===\r\n" + lead +
               "   slope = " + std::to_string(n) + "\r\n\r\n";
    return fit;
}

// Read in binary so that the \r\n line ends the tests compare arrive unchanged. A file that cannot
// be opened gives an empty text, the same as an empty file, so a test that needs the file to exist
// has to check that separately.
std::string AnalysisAppFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The part must not be empty, since an empty one is found at each position of the
// text.
size_t AnalysisAppCount(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The files of the folder whose names begin with `prefix` (the results windows' working copies).
std::vector<std::string> AnalysisAppFilesNamed(const std::string& folder, const std::string& prefix) {
    // Gives full paths, from this folder alone and not from those below it. The directory iterator
    // promises no order, so a caller can compare the list directly only when it expects one name
    // or none.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix)) names.push_back(entry.path().string());
    return names;
}

// The steps shared by the tests of the analysis window. Both helpers return nullptr instead of
// failing the test themselves, so a caller asserts on the result before it uses the trace. Start
// and ShowMainWindow come first, since the graph windows belong to the running program.
class AnalysisApp : public AppTest {
protected:
    // A graph window showing Ewe against time of data/<name>, its trace selected.
    graphs::TChartTrace* ShowCellFile(const std::string& name) {
        // The file is shown through the fixture, then the last trace of the active graph is taken
        // and selected. On a graph that already holds traces, an earlier one is therefore not
        // returned. No active graph or an empty one gives nullptr.
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        ShowFileWithAxes(Tmp.Root() + "data/", name, 4, 6);
        graphs::TTeeGraph* g = manager.GetActiveGraph();
        if (!g || g->TraceCount() == 0) return nullptr;
        graphs::TChartTrace* trace = g->Traces()->At(g->TraceCount() - 1);
        g->Traces()->SelectTrace(trace);
        return trace;
    }
    // The main window's graph showing data/cell.kxr, whose Ewe rises by 0.01 V a second from -0.2 V, with
    // the analysis window open on Line Fit; the trace, or nullptr.
    graphs::TChartTrace* OpenLineFitOnARisingPotential() {
        // The data folder has to exist before the file is written and shown. Sixty points are made
        // with t = i and Ewe = -0.2 + 0.01 i, so point 20 lies at 0 V. A missing trace and a menu
        // entry that opened no window both give nullptr, so a caller that got a trace may use
        // AnalysisWindow() at once.
        Start();
        ShowMainWindow();
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                      }));
        graphs::TChartTrace* trace = ShowCellFile("cell.kxr");
        if (!trace) return nullptr;
        graphs::GraphWinManager().GetActiveWin()->findChild<QAction*>("mnuLinearFit")->trigger();
        return analysis::AnalysisWindow() ? trace : nullptr;
    }
};

// A data file of time, Ewe and <I> recorded by an instrument of that model code.
bool WriteModelFile(const std::string& path, int modelCode, int points) {
    using namespace datafiles;
    // The file is made in two steps: CreateDataFile writes it from the settings and the variable
    // list, then AppendDataToFile adds the rows. The model code goes into the instrument block
    // before creation, because the settings are handed over there. False means that one of the two
    // steps failed.
    TFileSettings s;
    s.ExpCode = 6;
    InitCellCharacteristics(s.CellChar);
    s.Instrument.SetU8(TInstrumentBlock::oModelCode, static_cast<uint8_t>(modelCode));
    TFileVarRec h;
    for (int id : {4, 6, 11})
        h.VarIds[h.NbVar++] = static_cast<uint16_t>(id);
    TDataFileRec rec;
    rec.FileName = path;
    int handle = -1;
    int64_t size = 0;
    std::string error;
    const bool created = CreateDataFile(rec, handle, h, s, false, true, size, error);
    // Closed before the outcome is looked at, so the early return leaves no open handle behind.
    // The append below works from the file record and is not given this handle.
    CloseFileSafe(handle);
    if (!created) return false;
    std::vector<uint8_t> bytes;
    // Each row follows the order of the variable list: time as an 8-byte double, then Ewe and <I>
    // as 4-byte floats, 16 bytes in all. Thirty points make 480 bytes. The floats reuse the first
    // half of the 8-byte buffer, so only 4 bytes are copied for them.
    for (int i = 0; i < points; ++i) {
        uint8_t b[8];
        PutF64(b, i);
        bytes.insert(bytes.end(), b, b + 8);
        for (float v : {static_cast<float>(0.01 * i), static_cast<float>(1e-3 * i)}) {
            PutF32(b, v);
            bytes.insert(bytes.end(), b, b + 4);
        }
    }
    return AppendDataToFile(bytes.data(), static_cast<int32_t>(bytes.size()), h, 1, rec);
}

// The open dialog answering with the files given, one per question, then cancelling.
class TAnalysisAppChooser final : public platform::IFileChooserService {
public:
    // Takes the place of the bound file chooser for as long as it lives, and the destructor puts
    // the former one back. Nested choosers must therefore end in the reverse order of their
    // making. A window that asks for a file on opening has to be made after this object.
    TAnalysisAppChooser() : Previous(platform::PlatformServices().FileChoosers.Get()) {
        platform::PlatformServices().FileChoosers.Bind(this);
    }
    ~TAnalysisAppChooser() override { platform::PlatformServices().FileChoosers.Bind(Previous); }
    // The single-file question is declined each time; the scripted answers serve ChooseOpenFiles
    // alone.
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override {
        return std::nullopt;
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override {
        // Answers are used from the front and removed: with two paths set, the first question gets
        // the first path, the second gets the second, and a third gets the empty answer that
        // stands for Cancel.
        if (Answers.empty()) return {};
        platform::TOpenFilesAnswer a{{Answers.front()}, 1};
        Answers.erase(Answers.begin());
        return a;
    }
    std::vector<std::string> Answers;
    platform::IFileChooserService* Previous;
};

// A page with a circuit combo, standing for the impedance pages of the simulation tools.
class TCircuitPageFake : public analysis::TAnalysisPage {
public:
    // The combo is a child of the page, so Qt deletes it with the page. It holds three circuits,
    // which makes rows 0 to 2 valid on each page of this class, and a row picked on one can be set
    // on another.
    TCircuitPageFake(analysis::TAnalysisSession& session, int tool, QWidget* parent)
        : TAnalysisPage(session, tool, parent), Combo(new QComboBox(this)) {
        Combo->addItems({"R1+C1", "R1+R2/C2", "R1+Q1"});
        Combo->setCurrentIndex(0);
    }
    // The window reaches the combo through this override; the test uses the same way to pick a row
    // and to read the one carried over.
    QComboBox* CircuitCombo() const override { return Combo; }
    QComboBox* Combo;
};

// Follows one fit from the menu to the file. The order matters: the window is first opened on
// another tool, so that Line Fit has to switch it, and the points are marked only after the tool
// is chosen.
TEST_F(AnalysisApp, LineFitOnMarkedPointsFromTheAnalysisButtonIsDrawnShownCopiedAndSaved) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/cell.kxr";
    // Ewe rises by 0.01 V a second from -0.2 V.
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                  }));
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 6);
    graphs::TTeeGraphWin* window = manager.GetActiveWin();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
    graphs::TChartTrace* trace = g->Traces()->At(0);
    g->Traces()->SelectTrace(trace);

    // The menu offers Line Fit, Photovoltaic Analysis and the results window, never the switched-off tools.
    auto* menu = window->findChild<QMenu*>("popupMnuAnalysis");
    ASSERT_NE(menu, nullptr);
    // Each action must exist and be hidden. The existence is asserted first, so a renamed action
    // fails here with its name instead of being called through a null pointer.
    for (const char* hidden : {"mnuSmooth", "mnuQCMsim", "mnuQCMfit", "mnuCVfit", "mnuKinetics"}) {
        ASSERT_NE(menu->findChild<QAction*>(hidden), nullptr) << hidden;
        EXPECT_FALSE(menu->findChild<QAction*>(hidden)->isVisible()) << hidden;
    }
    ASSERT_NE(window->findChild<QAction*>("mnuShowAnalysisResults"), nullptr);
    auto* pv = window->findChild<QAction*>("PhotovoltaicFit1");
    ASSERT_NE(pv, nullptr);
    // Opens the window on tool 27, which the title confirms. Line Fit is then chosen while this
    // window is open, so the checks that follow also cover the change of tool in place.
    pv->trigger();
    ASSERT_NE(analysis::AnalysisWindow(), nullptr);
    EXPECT_EQ(analysis::AnalysisWindow()->CurrentTool(), 27);
    EXPECT_EQ(analysis::AnalysisWindow()->windowTitle(), " Photovoltaic analysis");

    auto* lineFit = window->findChild<QAction*>("mnuLinearFit");
    ASSERT_NE(lineFit, nullptr);
    lineFit->trigger();
    auto* button = window->findChild<QToolButton*>("btnAnalysis");
    ASSERT_NE(button, nullptr);
    // Picking a tool from the menu makes it the button's own: the tooltip and the stored user
    // setting both hold its name, and the click further down relies on that.
    EXPECT_EQ(button->toolTip(), "Linear Fit...");
    EXPECT_EQ(foundation::UserSettings().LastFitSelected, "Linear Fit...");
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    EXPECT_TRUE(frm->isVisible());
    EXPECT_EQ(frm->windowTitle(), " Line Fit");
    EXPECT_FALSE(frm->btSave->isEnabled()) << "nothing to save before a calculation";
    EXPECT_EQ(window->MouseMode(), 2) << "the graph window selects points";

    // The button repeats Line Fit without the menu.
    frm->SetupToolPage(3);
    button->click(); // the main window's graph panel stays hidden offscreen
    EXPECT_EQ(frm->CurrentTool(), 0);

    // Both ends are included, so 10 to 40 marks 31 points. The offset is still the value at t = 0,
    // which lies outside the marks: the line passes -0.1 V at 10 s and reaches -0.2 V at 0 s.
    ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
    // Counted before the click, because the chart already holds items of its own; the check is on
    // the growth, not on a total.
    const int itemsBefore = g->DataChart2D()->itemCount();
    UserClick(frm->findChild<QPushButton*>("btCalculate"));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    std::string xUnit, yUnit, ratio, product;
    // The expected texts take their units from the trace itself: the ratio text follows the slope
    // and the Y unit follows the offset. Only the numbers, 0.01 and -0.2 to four significant
    // digits, are fixed by the test.
    trace->ModelTrace().GetAxisTexts(xUnit, yUnit, ratio, product);
    auto label = [&](const char* name) { return frm->findChild<QLabel*>(name)->text().toStdString(); };
    EXPECT_EQ(label("lbSlope_LF"), foundation::FormatSignificant(0.01, 4, false) + ratio);
    EXPECT_EQ(label("lbOffset_LF"), foundation::FormatSignificant(-0.2, 4, false) + yUnit);
    EXPECT_EQ(label("lbCorrelation_LF"), "1");
    EXPECT_EQ(label("lbCursor1Index_LF"), "10");
    EXPECT_EQ(label("lbCursor2Index_LF"), "40");
    EXPECT_EQ(label("lbNbPts_LF"), "31");
    EXPECT_GT(g->DataChart2D()->itemCount(), itemsBefore) << "the fit line is drawn";
    EXPECT_TRUE(frm->btSave->isEnabled());
    frm->grab().save(QString::fromStdString(ShotPath("app-analysis-line-fit.png")));
    g->DataChart2D()->toPixmap(640, 480).save(
        QString::fromStdString(ShotPath("app-analysis-line-fit-graph.png")));

    UserClick(frm->btCopyRes);
    const std::string copied = QApplication::clipboard()->text().toStdString();
    // rfind with position 0 asks whether the text begins with the part, without searching the
    // rest.
    EXPECT_EQ(copied.rfind("=== Line Fit (", 0), 0u) << copied;
    EXPECT_NE(copied.find("\r\n   slope = "), std::string::npos) << copied;

    // Two saves in a row have to add two blocks below one header: the second appends and neither
    // replaces the first nor is dropped as a duplicate. The total of 31 points found twice shows
    // that both blocks are complete.
    UserClick(frm->btSave);
    UserClick(frm->btSave);
    const std::string fit = AnalysisAppFileText(Tmp.Root() + "data/cell.fit");
    EXPECT_EQ(fit.rfind("Ondrix fit results file\r\n\r\n=== Line Fit (", 0), 0u) << fit;
    EXPECT_EQ(AnalysisAppCount(fit, "=== Line Fit ("), 2u);
    EXPECT_EQ(AnalysisAppCount(fit, "   total points = 31\r\n"), 2u);

    frm->close();
    // Pending events are run before the window is looked up again, so a deletion that was posted
    // has taken place. The frm pointer must not be used after this.
    QApplication::processEvents();
    EXPECT_EQ(analysis::AnalysisWindow(), nullptr) << "the window is freed when it closes";
}

// With marked points and the analysis window open, the print page's second column is the analysis: the
// results of the window's current tool; once the window is closed it is the comments again.
TEST_F(AnalysisApp, ThePrintPageShowsTheResultsOfTheOpenAnalysisWindow) {
    // The same print entry is opened twice on one graph, with the analysis window open and then
    // closed, so the differences seen in the dialog come from that window and not from the graph.
    graphs::TChartTrace* trace = OpenLineFitOnARisingPotential();
    ASSERT_NE(trace, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserClick(frm->findChild<QPushButton*>("btCalculate"));
    // Set inside the dialog's checks. If the menu opened no dialog, none of those checks would run
    // and none could fail; the flag turns that into a failure.
    bool printed = false;
    RunModal<graphs::TTeePrintFrm>(g->PopupMnu2D()->findChild<QAction*>("mnuPrint"),
                                   [&](graphs::TTeePrintFrm& w) {
                                       printed = true;
                                       EXPECT_EQ(w.PageControl1->tabText(2).toStdString(), "Analysis");
                                       EXPECT_EQ(w.cbPrintComments->text().toStdString(), "Print Analysis");
                                       const std::string memo = w.EditorComments->toPlainText().toStdString();
                                       EXPECT_EQ(memo.rfind("=== Line Fit (", 0), 0u) << memo;
                                       // The editor gives its text back with plain \n line ends,
                                       // so the part looked for differs from the \r\n form that
                                       // the clipboard and the results file hold.
                                       EXPECT_NE(memo.find("\n   slope = "), std::string::npos) << memo;
                                       EXPECT_NE(memo.find("total points = 31"), std::string::npos) << memo;
                                   });
    EXPECT_TRUE(printed);
    frm->close();
    QApplication::processEvents();
    ASSERT_EQ(analysis::AnalysisWindow(), nullptr);
    RunModal<graphs::TTeePrintFrm>(
        g->PopupMnu2D()->findChild<QAction*>("mnuPrint"), [&](graphs::TTeePrintFrm& w) {
            EXPECT_EQ(w.PageControl1->tabText(2).toStdString(), "Comments");
            EXPECT_EQ(w.EditorComments->toPlainText().toStdString().rfind("Ondrix Luvenor software, V", 0),
                      0u);
        });
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Fills several pages by hand, calculates a Line Fit, and sees which values are wiped. Then it
// changes the unit of the potential and expects new results without another click on Calculate.
TEST_F(AnalysisApp, CalculateClearsTheMeasuringPagesOnlyAndTheGraphsRebuildCalculatesAgain) {
    graphs::TChartTrace* trace = OpenLineFitOnARisingPotential();
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    EXPECT_EQ(frm->btPseudoCapa->toolTip(), "replace Q/R by\nequivalents C/R");

    // What the Tafel and photovoltaic pages show before another page calculates.
    auto* tafel = static_cast<analysis::TTafelFitPage*>(frm->Page(foundation::kToolTafelFit));
    // Three kinds of value are planted, none of them 0 or the empty mark, so a reset shows. The
    // fit results of the Tafel page are to be cleared, its weight and surface are to stay, and the
    // labels of the photovoltaic page and of lbCursor1Index_AD are to keep their text.
    tafel->neEcorr_TA->SetValueNoBeep(-250);
    tafel->neIcorr_TA->SetValueNoBeep(1.5);
    tafel->neBa_TA->SetValueNoBeep(60);
    tafel->neBc_TA->SetValueNoBeep(120);
    tafel->neEqWeight_TA->SetValueNoBeep(27.9);
    tafel->neSurfaceArea_TA->SetValueNoBeep(2);
    tafel->lbChi2_TA->setText("0.5");
    tafel->lbCR_TA->setText("1.25");
    QLabel* isc = frm->Page(foundation::kToolPhotovoltaicFit)->findChild<QLabel*>("lIsc_PF");
    ASSERT_NE(isc, nullptr);
    isc->setText("4.2 mA");
    QLabel* averaged = frm->findChild<QLabel*>("lbCursor1Index_AD");
    ASSERT_NE(averaged, nullptr);
    averaged->setText("7");

    ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    std::string xUnit, yUnit, ratio, product;
    trace->ModelTrace().GetAxisTexts(xUnit, yUnit, ratio, product);
    auto label = [&](const char* name) { return frm->findChild<QLabel*>(name)->text().toStdString(); };
    EXPECT_EQ(label("lbSlope_LF"), foundation::FormatSignificant(0.01, 4, false) + ratio);
    // Cleared number fields hold 0 and cleared labels show four dots. The object name is added to
    // each check because one loop covers several controls, and a failure has to say which one it
    // was.
    for (const foundation::TNumEdit* e :
         {tafel->neEcorr_TA, tafel->neIcorr_TA, tafel->neBa_TA, tafel->neBc_TA})
        EXPECT_EQ(e->Value(), 0) << e->objectName().toStdString();
    for (const QLabel* l : {tafel->lbTraceName_TA, tafel->lbChi2_TA, tafel->lbChiN_TA, tafel->lbCR_TA})
        EXPECT_EQ(l->text(), "....") << l->objectName().toStdString();
    EXPECT_EQ(tafel->neEqWeight_TA->Value(), 27.9) << "the cell's values stay";
    EXPECT_EQ(tafel->neSurfaceArea_TA->Value(), 2);
    EXPECT_EQ(isc->text(), "4.2 mA") << "a page outside the measuring ones keeps its results";
    EXPECT_EQ(averaged->text(), "7");
    EXPECT_EQ(frm->findChild<QLabel*>("lbCursor1Index_INT")->text(), "....");

    // The potential shown in mV rebuilds the traces: the open Line Fit calculates again on the marked points.
    bool ran = false;
    // Registered before the menu entry is triggered, because the modal dialog holds up that call
    // until it closes. The handler then works the dialog from inside its own event loop.
    WhenModalShows<graphs::TGraphPropertiesWin>([&](graphs::TGraphPropertiesWin& w) {
        UserClick(Find<QPushButton>(&w, "pnlUnits"));
        UserTick(Find<QCheckBox>(&w, "cbE"));
        auto* unit = Find<QComboBox>(&w, "cmbo_unit_E");
        UserPick(unit, "mV");
        UserClick(Find<QPushButton>(&w, "bOK"));
        ran = true;
        // If OK did not close the dialog it is rejected here, so the modal loop ends and the
        // checks below report the trouble instead of the test hanging.
        if (w.isVisible()) w.reject();
    });
    g->PopupMnu2D()->findChild<QAction*>("mnuGraphProperties")->trigger();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    // The axis texts are read again because the unit has changed. The same line in mV has a slope
    // of 0.01 x 1000 = 10 and an offset of -0.2 x 1000 = -200, and the count of 31 shows that the
    // marks outlived the rebuild.
    trace->ModelTrace().GetAxisTexts(xUnit, yUnit, ratio, product);
    EXPECT_EQ(label("lbSlope_LF"), foundation::FormatSignificant(10, 4, false) + ratio);
    EXPECT_EQ(label("lbOffset_LF"), foundation::FormatSignificant(-200, 4, false) + yUnit);
    EXPECT_EQ(label("lbNbPts_LF"), "31");
    frm->close();
    QApplication::processEvents();
}

// Two kinds of refusal are told apart: the switched-off tools are refused in silence, while a
// running fit and an unknown tool each bring a message. No window may exist after any of them.
TEST_F(AnalysisApp, SwitchedOffToolsNeverOpenAndARunningFitRefusesTheWindow) {
    Start();
    ShowMainWindow();
    for (int tool : {9, 17, 18, 26})
        EXPECT_FALSE(analysis::ShowAnalysis(Program->AnalysisSession(), tool)) << tool;
    EXPECT_EQ(analysis::AnalysisWindow(), nullptr);
    EXPECT_TRUE(Boxes.Texts().empty());
    // The flag is set by hand to stand for a fit in progress, and taken back before tool 30 is
    // tried. Left set, it could refuse that call as well, and the message about an unknown tool
    // would not be reached.
    Program->AnalysisSession().TafelMinimizing = true;
    EXPECT_FALSE(analysis::ShowAnalysis(Program->AnalysisSession(), 0));
    Program->AnalysisSession().TafelMinimizing = false;
    EXPECT_FALSE(analysis::ShowAnalysis(Program->AnalysisSession(), 30));
    ASSERT_EQ(Boxes.Texts().size(), 2u);
    EXPECT_EQ(Boxes.Texts()[0], "Cannot load the analysis window while a fit is running !");
    EXPECT_EQ(Boxes.Texts()[1], "Unknown analysis selected !");
    EXPECT_EQ(analysis::AnalysisWindow(), nullptr);
}

TEST_F(AnalysisApp, WindowPositionIsKeptAndAnOffScreenOneComesBackAt100) {
    Start();
    ShowMainWindow();
    const std::string iniPath = platform::ExecutableFolder() + foundation::kOptionsFileName;
    {
        // The position is stored before the window is first opened, since it is looked up at
        // opening. UpdateFile puts the values on disk, and the block ends the writer's life before
        // the program reads the same file.
        platform::TIniFile ini(iniPath);
        ini.WriteInteger("Position", "AnalysisFrm_Left", -5);
        ini.WriteInteger("Position", "AnalysisFrm_Top", 200);
        ASSERT_TRUE(ini.UpdateFile());
    }
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 0));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    // Each coordinate is judged by itself: the left edge of -5 is replaced by 100, while the top
    // of 200 is valid and kept.
    EXPECT_EQ(frm->pos(), QPoint(100, 200));
    frm->move(300, 250);
    frm->close();
    QApplication::processEvents();
    // A new reader is made after the close, so the values come from what the window has written
    // and not from those planted above.
    platform::TIniFile ini(iniPath);
    EXPECT_EQ(ini.ReadInteger("Position", "AnalysisFrm_Left", 0), 300);
    EXPECT_EQ(ini.ReadInteger("Position", "AnalysisFrm_Top", 0), 250);
}

TEST_F(AnalysisApp, LineFitOnPointsOfOneXDrawsNothingAndLogsTheRegressionError) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Every point at t = 5 s.
    Tmp.WriteFile("data/flat.kxr", graphs::test::DataFileBytes({4, 6, 11}, 40, 6, [](int var, int i) {
                      return var == 4 ? 5.0 : var == 6 ? 0.01 * i : 1e-3 * i;
                  }));
    // With a single X value the spread of X is zero, so the slope has no value. Sixteen points are
    // marked, from 5 to 20, which rules out a lack of points as the cause.
    graphs::TChartTrace* trace = ShowCellFile("flat.kxr");
    ASSERT_NE(trace, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 0));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_TRUE(trace->ModelTrace().SelectRange(5, 20));
    const int itemsBefore = g->DataChart2D()->itemCount();
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    // The failure is quiet on screen: the labels keep their empty mark, no line is added, Save
    // stays off and no box appears. The log is the one place where the reason is told.
    EXPECT_EQ(frm->findChild<QLabel*>("lbSlope_LF")->text(), "....");
    EXPECT_EQ(frm->findChild<QLabel*>("lbCorrelation_LF")->text(), "....");
    EXPECT_EQ(g->DataChart2D()->itemCount(), itemsBefore) << "no line";
    EXPECT_FALSE(frm->btSave->isEnabled());
    bool logged = false;
    // The whole log is searched, because start-up and loading may have written other entries
    // before and after this one.
    for (const auto& e : foundation::ApplicationLogEntries())
        logged = logged || e.Text == "Linear regression calculus error : invalid points !";
    EXPECT_TRUE(logged);
}

// On a logarithmic Y axis the Line Fit regresses log10(y): I = 10^(0.05 t - 3) mA gives slope 0.05 and offset
// -3. The trace leaves out the points of I = 0 (every fifth): the fit counts the points it shows.
TEST_F(AnalysisApp, LineFitOnALogarithmicAxisRegressesTheLogarithms) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // The exponent rises by 0.05 a point: at i = 20 it is 0.05 x 20 - 3 = -2, a current of 0.01
    // mA. The zeros at 0, 5, 10 and so on have no logarithm; 12 of the 60 points are such.
    Tmp.WriteFile("data/log.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      if (var == 4) return double(i);
                      if (var == 6) return 0.01 * i;
                      return i % 5 == 0 ? 0.0 : std::pow(10.0, 0.05 * i - 3);
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "log.kxr", 4, 11);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    graphs::TChartTrace* trace = g->Traces()->At(0);
    g->Traces()->SelectTrace(trace);
    // The process of the Y axis is changed and the traces are refreshed before any point is
    // marked, so the marks below refer to the trace as it is shown, without the zeros.
    g->Controler()->SetAxisProcesses(0, 8, 0);
    g->RefreshTraces();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 0));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    // The range counts shown points: 44 - 3 + 1 = 42, the number expected below. Were it counted
    // in rows of the file, the eight zeros from row 5 to row 40 would be missing and 34 would
    // remain.
    ASSERT_TRUE(trace->ModelTrace().SelectRange(3, 44));
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    std::string xUnit, yUnit, ratio, product;
    trace->ModelTrace().GetAxisTexts(xUnit, yUnit, ratio, product);
    auto label = [&](const char* name) { return frm->findChild<QLabel*>(name)->text().toStdString(); };
    EXPECT_EQ(label("lbSlope_LF"), foundation::FormatSignificant(0.05, 4, false) + ratio);
    EXPECT_EQ(label("lbOffset_LF"), foundation::FormatSignificant(-3, 4, false) + yUnit);
    EXPECT_EQ(label("lbCorrelation_LF"), "1");
    EXPECT_EQ(label("lbNbPts_LF"), "42");
}

// Results saved, then the disks fill up: Save again into the data file's fit results file, and a
// simulation into the data folder, are told as failures, the fit results file keeps what it held and the
// graph shows no simulated trace.
TEST_F(AnalysisApp, SavingResultsAndASimulationToAFullDiskAreTold) {
    // One save succeeds first, so there is a results file to lose. The text read back after it is
    // the reference for the check that a failed save changes nothing.
    graphs::TChartTrace* trace = OpenLineFitOnARisingPotential();
    ASSERT_NE(trace, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
    UserClick(frm->btCalculate);
    UserClick(frm->btSave);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string fit = Tmp.Root() + "data/cell.fit";
    const std::string saved = AnalysisAppFileText(fit);
    ASSERT_EQ(AnalysisAppCount(saved, "=== Line Fit ("), 1u);

    // Made only now, after the good save, and kept until the test ends. Where the system does not
    // let such a folder be made, the test is skipped with the reason rather than failed.
    lu::test::TFullDiskFolder disk(Tmp.Root() + "data");
    if (!disk.Made()) GTEST_SKIP() << disk.Why();
    UserClick(frm->btSave);
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    // The message names the file and gives the system's own reason, and that reason is taken from
    // the folder helper so that the wording is not fixed here.
    EXPECT_EQ(Boxes.Texts()[0],
              "The results could not be written to " + fit + " : " + disk.SystemReason() + " !");
    EXPECT_EQ(AnalysisAppFileText(fit), saved);
    Boxes.Clear();

    // The name is asked for beforehand, so that the folder the simulation writes to can be made
    // and filled up before Calculate runs. This time a failure to set it up is an error, because
    // the first full folder has already worked.
    const std::string simulated = analysis::SimulatedFileName(foundation::kToolCorrSim);
    std::filesystem::create_directories(std::filesystem::path(simulated).parent_path());
    lu::test::TFullDiskFolder simulations(std::filesystem::path(simulated).parent_path().string());
    ASSERT_TRUE(simulations.Made()) << simulations.Why();
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCorrSim));
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NE(Boxes.Texts()[0].find(simulations.SystemReason()), std::string::npos) << Boxes.Texts()[0];
    // Each trace is compared by its file name rather than by count, so the one left over from the
    // Line Fit does not disturb the check.
    for (int i = 0; i < g->TraceCount(); ++i)
        EXPECT_FALSE(foundation::SameText(g->Traces()->At(i)->DataFileName(), simulated));
    Boxes.Clear();
}

TEST_F(AnalysisApp, FilesOfARestrictedInstrumentModelAllowOnlyTheSimpleTools) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // The model code is the one thing that sets this file apart from an ordinary one of time, Ewe
    // and <I>, so the refusals below come from the instrument and not from the data.
    ASSERT_TRUE(WriteModelFile(Tmp.Root() + "data/wd41.kxr", 8, 30));
    graphs::TChartTrace* trace = ShowCellFile("wd41.kxr");
    ASSERT_NE(trace, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 0));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_TRUE(trace->ModelTrace().SelectRange(2, 20));
    // The allowed tool is tried first on the same marks. It shows that the file and the selection
    // are good enough for a calculation, which gives the later refusals their meaning.
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(frm->btSave->isEnabled()) << "Line Fit runs";

    for (int tool : {1, 11}) { // a fit, and a simulation while a trace is active
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool));
        // Cleared after the tool is opened and before the click, so the count of one belongs to
        // Calculate alone. Shown() is used here since the caption is checked along with the text.
        Boxes.Clear();
        UserClick(frm->btCalculate);
        ASSERT_EQ(Boxes.Shown().size(), 1u) << tool;
        EXPECT_EQ(Boxes.Shown()[0].Text, "This analysis is not allowed on files created with a Wd-41 !\r\n");
        EXPECT_EQ(Boxes.Shown()[0].Caption, "Warning");
    }

    // Minimize needs a trace, then goes to the page: Tafel Fit refuses a trace that is no Tafel plot.
    Boxes.Clear();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 5));
    ASSERT_TRUE(frm->btMinimize->isVisible());
    // The trace shows Ewe against time, so the Tafel page itself refuses it. The whole list is
    // compared: the warning about the instrument must not appear along with the page's message.
    frm->btMinimizeClick();
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{
                  "Tafel fit error : you must select Log|I| vs. Ewe or Ewe vs. Log|I| representations !"});
}

TEST_F(AnalysisApp, TheCircuitFollowsTheUserAndClosingWritesOnlyTheShownToolsSettings) {
    Start();
    ShowMainWindow();
    analysis::AnalysisServices().ZFitPage.Bind(
        [](analysis::TAnalysisSession& session, QWidget* parent) -> analysis::TAnalysisPage* {
            return new TCircuitPageFake(session, 10, parent);
        });
    analysis::AnalysisServices().ZSimPage.Bind(
        [](analysis::TAnalysisSession& session, QWidget* parent) -> analysis::TAnalysisPage* {
            return new TCircuitPageFake(session, 11, parent);
        });
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    EXPECT_EQ(frm->windowTitle(), " Z Fit");
    EXPECT_TRUE(frm->btPseudoCapa->isVisible());
    EXPECT_FALSE(frm->btCalculate->isVisible());
    // The row is carried both ways: 2 from Z Fit to Z Sim, then 1 back from Z Sim to Z Fit. Two
    // different rows, neither of them the starting 0, keep a page's first state from passing for a
    // carried one.
    UserPickRow(frm->Page(10)->CircuitCombo(), 2);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 11));
    EXPECT_EQ(frm->Page(11)->CircuitCombo()->currentIndex(), 2) << "Z Fit's circuit carried to Z Sim";
    UserPickRow(frm->Page(11)->CircuitCombo(), 1);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    EXPECT_EQ(frm->Page(10)->CircuitCombo()->currentIndex(), 1);

    // Tool 15 is shown and then left for Line Fit, so at closing it is no longer the current page.
    // Its settings have to be written because it was shown at some time, not because it is on top.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 15));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 0));
    EXPECT_TRUE(frm->ToolShown(15));
    EXPECT_FALSE(frm->ToolShown(5));
    // The page's controls are what the window writes.
    static_cast<analysis::TLinearInterpolationPage*>(frm->Page(15))->neNbPts_INTPL->SetValue(250);
    // A Tafel setting is changed in the session although its page was not shown. The missing
    // section further down then proves that showing the page decides what is written, not whether
    // a value differs.
    Program->AnalysisSession().Settings.Tafel.nfuncmax = 77;
    frm->close();
    QApplication::processEvents();
    ASSERT_EQ(analysis::AnalysisWindow(), nullptr);
    platform::TIniFile ini(platform::ExecutableFolder() + foundation::kOptionsFileName);
    EXPECT_EQ(ini.ReadInteger("Linear Interpolation", "INTPL_NbPts", 0), 250);
    EXPECT_TRUE(ini.SectionExists("Zfit")) << "the impedance pages were shown";
    EXPECT_FALSE(ini.SectionExists("Tafel")) << "never shown, not written";
    EXPECT_FALSE(ini.SectionExists("CVsim"));
}

// The whole life of the results window is scripted inside the replaced modal run, which executes
// during the trigger of the menu entry. Steps build on each other: each move starts from the block
// where the one before it stopped.
TEST_F(AnalysisApp, TheAnalysisResultsWindowBrowsesPrunesSavesAndPrints) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 20, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                  }));
    std::string fit = AnalysisAppLineFits(3, "results:\r\n");
    Tmp.WriteFile("data/cell.fit", fit);
    ASSERT_NE(ShowCellFile("cell.kxr"), nullptr);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);

    const std::string pdf = Tmp.Root() + "results.pdf";
    // The program's print set-up and modal run, scripted here and given back at the end.
    const analysis::TResultsPrintSetup keptPrint = analysis::AnalysisServices().ResultsPrintSetup.Get();
    // Asserted because they are put back at the end; the bound functions refer to locals of this
    // test and must not stay in the services after it.
    const analysis::TResultsShowModal keptShow = analysis::AnalysisServices().ResultsShowModal.Get();
    ASSERT_TRUE(keptPrint && keptShow);
    // Output goes to a PDF file, so no printer and no dialog are needed. Returning true lets the
    // printing go on; the size check at the end reads the file it made.
    analysis::AnalysisServices().ResultsPrintSetup.Bind([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    });
    bool shown = false;
    analysis::AnalysisServices().ResultsShowModal.Bind([&](analysis::TAnalysisResultsWin& w) -> int {
        w.show();
        shown = true;
        auto memo = [&] { return w.MemoFit->toPlainText().toStdString(); };
        EXPECT_EQ(w.lFitFile->text(), "cell.kxr");
        EXPECT_EQ(w.lFitTitle->text(), "=== Line Fit (03/07/25 14:01) ===");
        EXPECT_EQ(w.lFitNb->text(), "") << "not counted yet";
        EXPECT_TRUE(w.bNext->isEnabled());
        // The total is known once the window has walked to the end of the file. Asking for block 7
        // of 3 forces that walk, stops at the last block and fills in "/3".
        UserType(w.nCurFit, "7", true);
        EXPECT_EQ(w.CurrentBlock(), 3) << "past the end shows the last block";
        EXPECT_EQ(w.lFitNb->text(), "/3");
        UserClick(w.bHome);
        EXPECT_EQ(w.lFitTitle->text(), "=== Line Fit (03/07/25 14:01) ===");
        UserClick(w.bEnd);
        EXPECT_EQ(w.lFitTitle->text(), "=== Line Fit (03/07/25 14:03) ===");
        EXPECT_FALSE(w.bNext->isEnabled());

        // One step back from block 3 leads to block 2, and the next clicks delete it. The memo
        // shows the body without its title, starting with the lead that the file was made with.
        UserClick(w.bPrevious);
        EXPECT_EQ(memo(), "results:\n   slope = 2");
        // The answer is queued before the click because the question comes up inside it. The
        // removal touches the window's working copy: the count drops to 2 and Save becomes
        // possible, while the results file is still as it was.
        Boxes.Answer({platform::IDOK});
        UserClick(w.bDelete);
        EXPECT_EQ(w.lFitNb->text(), "/2");
        EXPECT_TRUE(w.bSave->isEnabled());
        EXPECT_EQ(AnalysisAppFileText(Tmp.Root() + "data/cell.fit"), fit) << "nothing saved yet";
        Boxes.Answer({platform::IDYES});
        UserClick(w.bSave);
        EXPECT_FALSE(w.bSave->isEnabled());
        const std::string saved = AnalysisAppFileText(Tmp.Root() + "data/cell.fit");
        // The pattern includes the blank line before a title, so it also checks the spacing: the
        // first block follows the header's blank line and the second follows the blank line of the
        // first.
        EXPECT_EQ(AnalysisAppCount(saved, "\r\n\r\n=== Line Fit ("), 2u) << saved;
        EXPECT_EQ(saved.find("slope = 2"), std::string::npos) << saved;

        w.resize(460, 300);
        w.grab().save(QString::fromStdString(ShotPath("app-analysis-results.png")));
        UserClick(w.bPrint);
        UserClick(w.bExit);
        return 0;
    });
    window->findChild<QAction*>("mnuShowAnalysisResults")->trigger();
    analysis::AnalysisServices().ResultsShowModal.Bind(keptShow);
    analysis::AnalysisServices().ResultsPrintSetup.Bind(keptPrint);
    EXPECT_TRUE(shown);
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
    // The window is closed by now, and its working copy has to go with it, leaving the data folder
    // with the files of the user.
    EXPECT_TRUE(AnalysisAppFilesNamed(Tmp.Root() + "data", "cell.~fit").empty())
        << "the working copy is gone";
}

TEST_F(AnalysisApp, AResultsFileThatCannotBeReplacedKeepsSaveAndWarns) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 20, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                  }));
    ASSERT_NE(ShowCellFile("cell.kxr"), nullptr);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    const std::string fitPath = Tmp.Root() + "data/cell.fit";
    std::string fit = AnalysisAppLineFits(2, "results:\r\n");
    const analysis::TResultsShowModal keptShow = analysis::AnalysisServices().ResultsShowModal.Get();
    struct TFailedSave {
        bool DeleteAll; // else one result deleted: the working copy replaces the file
        std::string Warning;
    };
    // The expected reason is asked of the system rather than written out, so the test holds
    // whatever language its messages have.
    const std::string isFolder = std::strerror(EISDIR);
    // Saving takes one of two ways. With one of two blocks deleted, the working copy replaces the
    // results file; with both gone, the file itself is deleted. Each way has its own warning, so
    // both are driven through the same script.
    for (const TFailedSave& c :
         {TFailedSave{false, "Cannot save the analysis results to " + fitPath + " : " + isFolder + " !"},
          TFailedSave{true, "Cannot delete " + fitPath + " : " + isFolder + " !"}}) {
        // The round before leaves a folder at this path, which a plain file could not be written
        // over; it is removed with its content first.
        std::filesystem::remove_all(fitPath);
        Tmp.WriteFile("data/cell.fit", fit);
        bool shown = false;
        analysis::AnalysisServices().ResultsShowModal.Bind([&](analysis::TAnalysisResultsWin& w) -> int {
            w.show();
            shown = true;
            Boxes.Answer({platform::IDOK});
            UserClick((c.DeleteAll ? w.bDeleteAll : w.bDelete));
            EXPECT_TRUE(w.bSave->isEnabled());
            // The results file became a folder holding a file: it can be neither replaced nor deleted.
            std::filesystem::remove(fitPath);
            std::filesystem::create_directories(fitPath + "/held");
            // The box of the deletion is forgotten before the save, so the list compared below
            // starts with the save question and ends with the warning.
            Boxes.Clear();
            Boxes.Answer({platform::IDYES});
            UserClick(w.bSave);
            EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{"Save analysis results ?", c.Warning}));
            EXPECT_TRUE(w.bSave->isEnabled()) << "the deletions are kept for another save";
            // Closing offers the save again; a failed one keeps the window open.
            Boxes.Clear();
            Boxes.Answer({platform::IDYES});
            UserClick(w.bExit);
            EXPECT_EQ(Boxes.Texts(),
                      (std::vector<std::string>{"Save the analysis results before closing the window ?",
                                                c.Warning}));
            EXPECT_EQ(w.result(), 0) << "still open";
            Boxes.Clear();
            // No gives up the deletions, and the window closes without trying the save a third
            // time.
            Boxes.Answer({platform::IDNO});
            UserClick(w.bExit);
            return 0;
        });
        window->findChild<QAction*>("mnuShowAnalysisResults")->trigger();
        analysis::AnalysisServices().ResultsShowModal.Bind(keptShow);
        EXPECT_TRUE(shown) << c.Warning;
        Boxes.Clear();
    }
}

TEST_F(AnalysisApp, EveryFailedSaveOfTheAnalysisWindowIsToldAndAWaitOnTheFileCanBeCancelled) {
    graphs::TChartTrace* trace = OpenLineFitOnARisingPotential();
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
    UserClick(frm->btCalculate);
    ASSERT_TRUE(frm->btSave->isEnabled());
    const std::string fitPath = Tmp.Root() + "data/cell.fit";
    // The wait for the file's lock shows; the user cancels it each time.
    struct TCancelTheWait final : QObject {
        // Sees events of the whole program while installed on the application, and acts on one:
        // the showing of the progress dialog named LockWait. Its text is noted there, since the
        // dialog may be gone when the checks run.
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* dialog = qobject_cast<QProgressDialog*>(watched);
            if (dialog && event->type() == QEvent::Show &&
                dialog->objectName() == QStringLiteral("LockWait")) {
                Texts.push_back(dialog->labelText().toStdString());
                QPointer<QProgressDialog> shown(dialog);
                // The click is put off by a zero timer, so it comes when the dialog is fully shown
                // and its events are being handled. The dialog may be deleted before that; the
                // guarded pointer is then null and no click is made.
                QTimer::singleShot(0, dialog, [shown] {
                    if (auto* cancel = shown ? shown->findChild<QPushButton*>() : nullptr) UserClick(cancel);
                });
            }
            // False lets the event go on to the dialog, which still has to show itself.
            return false;
        }
        std::vector<std::string> Texts;
    } cancelling;
    qApp->installEventFilter(&cancelling);
    struct TCase {
        const char* What;
        bool LockHeld; // else a folder holding a file stands in the results file's place
        std::string Reason;
    };
    const std::string lockFile = platform::LockFileBeside(fitPath);
    // Two causes of a failed save: a folder that cannot be replaced, told with the system's
    // reason, and a lock held elsewhere, told with the program's own sentence about the cancelled
    // wait and the lock file.
    for (const TCase& c :
         {TCase{"a folder in its place", false, std::strerror(EISDIR)},
          TCase{"another copy saving", true,
                "the save was cancelled while another program kept the file busy (it holds the lock file " +
                    lockFile + ")"}}) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove_all(fitPath);
        int held = -1;
        if (c.LockHeld) {
            // Held as another copy of the program holds it while it saves.
            held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(held, 0);
            // Without waiting: if something else already held the lock, the test would fail here
            // at once instead of standing still.
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        } else {
            std::filesystem::create_directories(fitPath + "/held");
        }
        Boxes.Clear();
        cancelling.Texts.clear();
        // Three attempts in a row, because a repeated failure must be told as fully as the first.
        // Three equal messages are expected, and nothing that counts as a saved file.
        for (int i = 0; i < 3; ++i)
            UserClick(frm->btSave);
        EXPECT_EQ(Boxes.Texts(),
                  std::vector<std::string>(3, analysis::FitResultsSaveFailure(fitPath, c.Reason)));
        // The wait is shown for the lock alone: three texts when it is held, and a list of length
        // 0, whose text does not matter, for the folder case.
        EXPECT_EQ(cancelling.Texts, std::vector<std::string>(c.LockHeld ? 3 : 0,
                                                             "Waiting for another program to finish saving " +
                                                                 fitPath + " ..."));
        EXPECT_FALSE(std::filesystem::is_regular_file(fitPath)) << "nothing was saved";
        EXPECT_TRUE(frm->btSave->isEnabled());
        // Closing the only descriptor releases the lock; in the folder case none was opened and
        // held is still -1.
        if (held >= 0) ::close(held);
        // Once the file is free, a save goes through in silence.
        Boxes.Clear();
        // Clears the folder of the first case out of the way. The save that follows starts from no
        // results file at all, and has to make one without showing a box.
        std::filesystem::remove_all(fitPath);
        UserClick(frm->btSave);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_TRUE(std::filesystem::is_regular_file(fitPath));
    }
    qApp->removeEventFilter(&cancelling);
    Boxes.Clear();
    frm->close();
    QApplication::processEvents();
}

TEST_F(AnalysisApp, DeletingTheOnlyResultAndSavingDeletesTheResultsFile) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // One results file holds a single block and the other holds no title line. The data files
    // named below are not written: the window finds the results by the name beside them.
    Tmp.WriteFile("data/one.fit",
                  "Ondrix fit results file\r\n\r\n=== RMS (01/02/25 10:00) ===\r\n   RMS = 1\r\n");
    Tmp.WriteFile("data/two.fit", "not a results file\r\n");
    // No trace: the window asks for a data file at once.
    TAnalysisAppChooser chooser;
    // Set before the window is made, since it asks on opening. The first path answers that
    // question, and the second is there for the Open button.
    chooser.Answers = {Tmp.Root() + "data/one.kxr", Tmp.Root() + "data/two.kxr"};
    analysis::TAnalysisResultsWin w;
    w.show();
    EXPECT_EQ(w.DataFileName(), Tmp.Root() + "data/one.kxr");
    EXPECT_EQ(w.BlockCount(), 1) << "the walk reached the end";
    Boxes.Answer({platform::IDOK});
    // Removing the only block leaves the count at 0 and the memo with its notice, but the results
    // file is still on disk until a save.
    UserClick(w.bDelete);
    EXPECT_EQ(w.MemoFit->toPlainText(), "*** no analysis result ***");
    EXPECT_EQ(w.lFitNb->text(), "/0");
    // A results file that cannot be deleted is reported, and the window keeps the deletion unsaved.
    std::filesystem::rename(Tmp.Root() + "data/one.fit", Tmp.Root() + "data/one.keep");
    std::filesystem::create_directories(Tmp.Root() + "data/one.fit/locked");
    Boxes.Answer({platform::IDYES});
    UserClick(w.bOpen);
    // The last text is looked at because the earlier questions are still on the list.
    EXPECT_EQ(Boxes.Texts().back(),
              "Cannot delete " + Tmp.Root() + "data/one.fit : " + std::strerror(EISDIR) + " !");
    EXPECT_TRUE(w.bSave->isEnabled());
    EXPECT_EQ(w.DataFileName(), Tmp.Root() + "data/one.kxr") << "no other file opened";
    std::filesystem::remove_all(Tmp.Root() + "data/one.fit");
    std::filesystem::rename(Tmp.Root() + "data/one.keep", Tmp.Root() + "data/one.fit");
    // Opening another file asks to save first: Yes deletes the results file.
    Boxes.Answer({platform::IDYES});
    // The same click now succeeds: with no block left, saving means deleting one.fit. The window
    // then goes on to two.fit, where the lack of a title line gives the same notice and a count of
    // 0.
    UserClick(w.bOpen);
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/one.fit"));
    EXPECT_EQ(w.MemoFit->toPlainText(), "*** no analysis result ***") << "a foreign file holds no result";
    EXPECT_EQ(w.lFitNb->text(), "/0");
}

// Another copy of the program saves a fit into the results file while this one's results window prunes
// it: the save removes the block the user removed and keeps the other copy's, which the window then shows.
TEST_F(AnalysisApp, TheResultsWindowsSaveKeepsABlockAnotherCopyAddedMeanwhile) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    std::string fit = AnalysisAppLineFits(3);
    Tmp.WriteFile("data/cell.fit", fit);
    analysis::TAnalysisResultsWin w(Tmp.Root() + "data/cell.kxr");
    w.show();
    // Added after the window has opened, so the block stands in the results file while the window
    // goes on with what it had read. A save that only copied the window's state over the file
    // would lose it.
    ASSERT_TRUE(analysis::AppendFitResults(Tmp.Root() + "data/cell.fit",
                                           {"=== RMS (03/07/25 14:04) ===", "   RMS = 4", ""}));
    // Moves to block 2. The two answers queued next are used in turn, OK for the removal and Yes
    // for the save.
    UserClick(w.bNext);
    Boxes.Answer({platform::IDOK, platform::IDYES});
    UserClick(w.bDelete);
    UserClick(w.bSave);
    EXPECT_FALSE(w.bSave->isEnabled());
    const std::string saved = AnalysisAppFileText(Tmp.Root() + "data/cell.fit");
    // The whole text is compared: block 2 is gone, the added RMS block stands last, one blank line
    // separates the blocks and none follows the last.
    EXPECT_EQ(saved, "Ondrix fit results file\r\n\r\n=== Line Fit (03/07/25 14:01) ===\r\n   slope = 1\r\n"
                     "\r\n=== Line Fit (03/07/25 14:03) ===\r\n   slope = 3\r\n"
                     "\r\n=== RMS (03/07/25 14:04) ===\r\n   RMS = 4\r\n");
    // After the save the window works on the merged file: 3 blocks less 1 plus 1 makes 3 again,
    // and End leads to the block of the other copy.
    UserClick(w.bEnd);
    EXPECT_EQ(w.lFitTitle->text(), "=== RMS (03/07/25 14:04) ===");
    EXPECT_EQ(w.lFitNb->text(), "/3");
    // Removing the other copy's block too and saving again leaves the user's two.
    Boxes.Answer({platform::IDOK, platform::IDYES});
    UserClick(w.bDelete);
    UserClick(w.bSave);
    // Counts titles that follow a line end, whatever their kind, so a Line Fit and an RMS block
    // would both be found. The questions compared next carry the block's number at the time of the
    // click, 2 and then 3.
    EXPECT_EQ(AnalysisAppCount(AnalysisAppFileText(Tmp.Root() + "data/cell.fit"), "\r\n=== "), 2u);
    EXPECT_EQ(Boxes.Texts(),
              (std::vector<std::string>{"Remove analysis result 2 ?", "Save analysis results ?",
                                        "Remove analysis result 3 ?", "Save analysis results ?"}));
}

// Two results windows on one data file (two copies of the program, or one): each prunes a working copy
// of its own, so one's removals, its closing and its leaving unsaved never reach the other's save.
TEST_F(AnalysisApp, TwoResultsWindowsOnOneDataFileKeepWorkingCopiesOfTheirOwn) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    std::string fit = AnalysisAppLineFits(3);
    Tmp.WriteFile("data/cell.fit", fit);
    // Held by a pointer so that it can be destroyed halfway through the test, while the second
    // window, a plain local, lives on.
    auto first = std::make_unique<analysis::TAnalysisResultsWin>(Tmp.Root() + "data/cell.kxr");
    analysis::TAnalysisResultsWin second(Tmp.Root() + "data/cell.kxr");
    first->show();
    second.show();
    EXPECT_NE(first->WorkingCopy(), second.WorkingCopy());
    // The first window removes block 1 and is closed without saving.
    Boxes.Answer({platform::IDOK});
    UserClick(first->bDelete);
    // The second removes block 2 of the file as it is and saves.
    UserClick(second.bNext);
    EXPECT_EQ(second.lFitTitle->text(), "=== Line Fit (03/07/25 14:02) ===");
    Boxes.Answer({platform::IDOK});
    UserClick(second.bDelete);
    // No leaves the removal of block 1 unsaved, and the window is then destroyed. Its working copy
    // has to vanish with it, while that of the second window must stay, as the list of one name
    // shows.
    Boxes.Answer({platform::IDNO});
    UserClick(first->bExit);
    first.reset();
    EXPECT_EQ(AnalysisAppFilesNamed(Tmp.Root() + "data", "cell.~fit"),
              std::vector<std::string>{second.WorkingCopy()});
    Boxes.Answer({platform::IDYES});
    UserClick(second.bSave);
    // Block 1 is in the file because the first window's removal was given up; block 2 is missing
    // because the second window's was saved.
    EXPECT_EQ(AnalysisAppFileText(Tmp.Root() + "data/cell.fit"),
              "Ondrix fit results file\r\n\r\n=== Line Fit (03/07/25 14:01) ===\r\n   slope = 1\r\n"
              "\r\n=== Line Fit (03/07/25 14:03) ===\r\n   slope = 3\r\n");
    EXPECT_EQ(Boxes.Texts(),
              (std::vector<std::string>{"Remove analysis result 1 ?", "Remove analysis result 2 ?",
                                        "Save the analysis results before closing the window ?",
                                        "Save analysis results ?"}));
}

// A link planted where a deletion once wrote its temporary ("<data>.~~it") while the window is open:
// removing a block writes through a new file of its own, and the file the link points to stays as it was.
TEST_F(AnalysisApp, ALinkPlantedBesideTheResultsNeverTakesTheWindowsWrites) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    std::string fit = AnalysisAppLineFits(3);
    Tmp.WriteFile("data/cell.fit", fit);
    // Lies outside the data folder and has a known text, so any write that went through the link
    // would show there.
    Tmp.WriteFile("precious.txt", "the user's own text\r\n");
    analysis::TAnalysisResultsWin w(Tmp.Root() + "data/cell.kxr");
    w.show();
    // Made after the window has opened and before the removal, the moment at which a file of that
    // name would be used.
    std::filesystem::create_symlink(Tmp.Root() + "precious.txt", Tmp.Root() + "data/cell.~~it");
    Boxes.Answer({platform::IDOK});
    UserClick(w.bDelete);
    EXPECT_EQ(w.lFitTitle->text(), "=== Line Fit (03/07/25 14:02) ===") << "block 1 removed";
    // Three checks belong together: the text behind the link is unchanged, the link itself is
    // still a link and was not replaced, and the removal did take place, with 2 of 3 blocks left
    // in the working copy.
    EXPECT_EQ(AnalysisAppFileText(Tmp.Root() + "precious.txt"), "the user's own text\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(Tmp.Root() + "data/cell.~~it"));
    EXPECT_EQ(AnalysisAppCount(AnalysisAppFileText(w.WorkingCopy()), "=== Line Fit"), 2u);
}

TEST_F(AnalysisApp, SelectionHelpersKeepOneCycleShowATraceAloneAndReadStoredValues) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Cycles 1, 2 and 3 of ten points each.
    Tmp.WriteFile("data/cycles.kxr", graphs::test::DataFileBytes({4, 6, 11, 24}, 30, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.01 * i : var == 11 ? 1e-3 * i : 1 + i / 10;
                  }));
    Tmp.WriteFile("data/other.kxr", graphs::test::DataFileBytes({4, 6, 11}, 10, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.02 * i : 1e-3;
                  }));
    // The other file is shown first, so the trace under test has index 1 and ShowTraceAlone has a
    // second trace to remove at the end.
    ASSERT_NE(ShowCellFile("other.kxr"), nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/cycles.kxr", 4, 6), nullptr);
    ASSERT_EQ(g->TraceCount(), 2);
    graphs::TChartTrace* trace = g->Traces()->At(1);
    g->Traces()->SelectTrace(trace);

    // The marks run over a change of cycle: 12 to 19 lie in cycle 2 and 20 to 25 in cycle 3. The
    // helpers settle on cycle 2, where the marks begin.
    ASSERT_TRUE(trace->ModelTrace().SelectRange(12, 25));
    graphs::TTraceValueDynArray points;
    bool contiguous = false;
    ASSERT_TRUE(trace->ModelTrace().GetAnalysisPoints(true, points, contiguous, false));
    int32_t cycle = 0;
    EXPECT_TRUE(analysis::GetSelectionCycle(trace->ModelTrace(), points, cycle));
    EXPECT_EQ(cycle, 2);
    // Cuts the points down to the given cycle, 8 of the 14 marked, and highlights that cycle on
    // the trace; the points and the trace's information are both changed by the call.
    analysis::CheckSingleCycle(&g->AnalysisTarget(), trace, points, contiguous, cycle);
    EXPECT_EQ(cycle, 2);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front().DataIndex, 12);
    EXPECT_EQ(points.back().DataIndex, 19) << "only the marked points of cycle 2";
    EXPECT_EQ(trace->GetInfo().HLightSel, 2);
    EXPECT_EQ(trace->GetInfo().HLightNum, 2);

    // Stored values come back for an axis shown processed; a variable the file lacks is an error.
    g->Controler()->SetAxisProcesses(0, 8, 0);
    g->RefreshTraces();
    for (auto& p : points)
        p.Y = -1;
    analysis::ReloadOriginalData(trace->ModelTrace(), points);
    EXPECT_FLOAT_EQ(static_cast<float>(points.front().X), 12.0f) << "X is not processed: kept";
    EXPECT_FLOAT_EQ(static_cast<float>(points.front().Y), 0.12f);
    // Variable 80 is not among the columns 4, 6, 11 and 24 of the file, so there is nothing to
    // read for Y and the call throws.
    graphs::TTraceParams info = trace->ModelTrace().GetInfo();
    info.YVar = 80;
    trace->ModelTrace().SetInfo(info);
    EXPECT_THROW(analysis::ReloadOriginalData(trace->ModelTrace(), points), analysis::TReloadError);

    // Sets the axes to variables 4 and 11, which also takes the trace off the unknown variable set
    // above. The trace object stays the same, so the pointer held here is still good.
    EXPECT_TRUE(analysis::ShowTraceAlone(&g->AnalysisTarget(), trace, 4, 11, 0, 0));
    ASSERT_EQ(g->TraceCount(), 1) << "the other file's trace is gone";
    EXPECT_EQ(g->Traces()->At(0), trace);
    EXPECT_EQ(trace->GetInfo().YVar, 11);
}

// Circle Fit on the marked points of an arc draws its circle on the chart at each paint, with the zoom of
// the moment, and the circle goes with the analysis window.
TEST_F(AnalysisApp, CircleFitDrawsItsCircleThroughTheZoomAndTheCircleGoesWithTheWindow) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // The upper half of a circle with centre (30, 0) and radius 20: x runs from 10 to 50, and y is
    // 0 at both ends and 20 at x = 30.
    Tmp.WriteFile("data/arc.kxr", graphs::test::DataFileBytes({4, 6, 11}, 41, 6, [](int var, int i) {
                      const double x = 10 + i;
                      return var == 4 ? x : var == 6 ? std::sqrt(400.0 - (x - 30) * (x - 30)) : 1e-3 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "arc.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    graphs::TChartTrace* trace = g->Traces()->At(0);
    g->Traces()->SelectTrace(trace);
    window->findChild<QAction*>("mnuCircleFit")->trigger();
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    // The axes are made proportional before the fit, through the dialog as a user does it. With
    // unequal scales, points at one distance from the centre would not form a round arc on the
    // screen.
    RunGraphPropertiesOf(
        nullptr,
        [](graphs::TGraphPropertiesWin& w) {
            UserClick(Find<QPushButton>(&w, "pnlAxes"));
            UserTick(Find<QCheckBox>(&w, "ckbXY1proportional"));
        },
        true);
    ASSERT_TRUE(trace->ModelTrace().SelectRange(0, 40));
    UserClick(frm->findChild<QPushButton*>("btCalculate"));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    QCustomPlot* chart = g->DataChart2D();
    // Grabbing the chart paints it at once, and the circle is planned during a paint. Each change
    // below needs its own grab, or the check would read the plan of the paint before.
    chart->grab();
    EXPECT_TRUE(g->LastCirclePlan().Circle);
    // A view that the arc still crosses: at x = 20 it stands at the root of 300, about 17.3, and
    // at x = 30 it reaches 20, both between 10 and 25.
    chart->xAxis->setRange(20, 40);
    chart->yAxis->setRange(10, 25);
    chart->grab();
    EXPECT_TRUE(g->LastCirclePlan().Circle) << "the circle follows the zoom";
    frm->close();
    QApplication::processEvents();
    // One more paint after the window has gone; the plan must now be without a circle, though the
    // trace and its marks are still on the graph.
    chart->grab();
    EXPECT_FALSE(g->LastCirclePlan().Circle) << "the circle goes with the analysis window";
}
} // namespace
} // namespace lu::app::test
