// Numbers the program reads back from its options file and uses as an index, a count or a size: a file
// edited by hand or damaged holds any text there. Whatever a key holds, the program starts, every page of
// the analysis window opens, and its lists show one of their entries.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "analysis/Services.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/AnalysisResults.h"
#include "analysis/ui/MultiExpPages.h"
#include "analysis/ui/TeeAnalysis.h"
#include "app/AppStartup.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/VarCatalogue.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "ScriptedInputQueries.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/ReportWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "simulation/ui/CVSimExWin.h"
#include "simulation/ui/CVSimPage.h"
#include "simulation/ui/CVFitPage.h"
#include "textio/ui/CustomUnitsWin.h"
#include "textio/ui/ImportTextWin.h"

namespace lu::app::test {
namespace {

constexpr const char* kStoredIndexOptions = "bin/OndrixLuvenor.ini";
// Lists that rightly show no entry on a graph of one file: the second file to subtract is chosen among
// the other files shown. The styles list of Graph Properties shows none while the graph's own style is
// none of the list's.
// The import window shows no format until a file's text lets it guess one.
const std::set<QString> kStoredIndexUnchosen = {
    QStringLiteral("cmboFile2_DIFF"), QStringLiteral("cmboGraphType"), QStringLiteral("cFileFormat")};

// The hostile texts a key is given: numbers below and above every width, zero, not a number, nothing, a
// word and ten kilobytes; numbers that fit the narrow widths but lie past the end of a short list (an
// index of 2 into two entries, the ends of a byte and of 16 bits); and each of `sizes` (the number of
// entries of a list the program shows: an index one past its last).
std::vector<std::string> HostileTexts(const std::set<int>& sizes = {}) {
    std::vector<std::string> texts = {"-1",
                                      "0",
                                      "-2147483648",
                                      "2147483647",
                                      "-9223372036854775809",
                                      "NaN",
                                      "inf",
                                      "-1E300",
                                      "",
                                      "x",
                                      std::string(10'000, '9'),
                                      "2",
                                      "255",
                                      "256",
                                      "-2",
                                      "32767",
                                      "65535"};
    for (int size : sizes)
        if (std::find(texts.begin(), texts.end(), std::to_string(size)) == texts.end())
            texts.push_back(std::to_string(size));
    return texts;
}

std::string Shortened(const std::string& text) {
    return text.substr(0, 24) + (text.size() > 24 ? "..." : "");
}

// The keys of an ini file ("section", "key"), in file order.
std::vector<std::pair<std::string, std::string>> KeysOf(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> keys;
    platform::TIniFile ini(path);
    for (const std::string& section : ini.ReadSections())
        for (const auto& [key, value] : ini.ReadSectionValues(section))
            keys.emplace_back(section, key);
    return keys;
}

// The ini file `path` as `written`, with every key of `keys` given `text`.
void GiveEveryKey(const std::string& path, const std::string& written,
                  const std::vector<std::pair<std::string, std::string>>& keys, const std::string& text) {
    ASSERT_TRUE(platform::ReplaceFileAtomically(path, written));
    platform::TIniFile ini(path);
    for (const auto& [section, key] : keys)
        ini.WriteString(section, key, text);
    ASSERT_TRUE(ini.UpdateFile());
}

class StoredIndexApp : public AppTest {
protected:
    // The program made afresh on the options file there is, its main window shown, and a file of time,
    // Ewe and I shown in its graph (the analysis pages work on its trace): the graph window.
    graphs::TTeeGraphWin* StartShowingAFile() {
        StartAfresh();
        ShowMainWindow();
        if (!std::filesystem::exists(Tmp.Root() + "data/shown.kxr"))
            Tmp.WriteFile("data/shown.kxr",
                          graphs::test::DataFileBytes({4, 6, 11}, 40, 6, [](int var, int i) {
                              return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                          }));
        ShowFileWithAxes(Tmp.Root() + "data/", "shown.kxr", 4, 6);
        return graphs::GraphWinManager().GetActiveWin();
    }
    // Every page of the analysis window opened in turn, as the graph's analysis menu opens it, then the
    // window closed. The lists of the window that showed none of their entries on a page ("page: list").
    // The files a fresh installation holds in the program folder: the examples file, the report's template
    // and the factory graph style.
    void InstallFactoryFiles() {
        const char* bin = std::getenv("LU_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        std::filesystem::create_directories(Tmp.ProgramFolder());
        for (const char* name : {"Ondrix.ini", "DefaultReport.rep"})
            std::filesystem::copy_file(std::string(bin) + "/" + name, Tmp.ProgramFolder() + name,
                                       std::filesystem::copy_options::overwrite_existing);
        graphs::TGraphSetup factory;
        graphs::InitGraphSetup(factory);
        factory.Style.GraphReprName = "Standard";
        factory.Style.GraphReprPredefined = 1;
        ASSERT_TRUE(graphs::WriteGraphStyleFile(Tmp.ProgramFolder() + "GraphType1.kgr_", factory));
    }
    // The program ended as a user ends it: its window closed, then its subsystems finalised (the graph
    // styles are saved then), so that files planted afterwards are read by the next start alone.
    void EndProgram() {
        if (!Started) return;
        Program->MainForm().close();
        Program.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinaliseSubsystems();
        Started = false;
    }
    graphs::TTeeGraph* Graph() { return graphs::GraphWinManager().GetActiveGraph(); }
    QAction* ChartItem(const char* name) {
        graphs::TTeeGraph* g = Graph();
        if (!g) return nullptr;
        g->PopupMnu2DPopup(); // the chart's menu as it opens
        return g->PopupMnu2D()->findChild<QAction*>(QString::fromLatin1(name));
    }
    // The lists of `owner` that show none of their entries; the number of entries of each is kept in
    // ListSizes.
    std::vector<std::string> BlankLists(QWidget& owner, const std::string& where) {
        std::vector<std::string> blank;
        for (QComboBox* list : owner.findChildren<QComboBox*>()) {
            ListSizes.insert(list->count());
            if (list->count() > 0 && list->currentIndex() < 0 &&
                !kStoredIndexUnchosen.count(list->objectName()))
                blank.push_back(where + ": " + list->objectName().toStdString());
        }
        return blank;
    }
    std::set<int> ListSizes; // the numbers of entries of the lists seen
    // The examples window of the CV Sim (25) or CV Fit (26) page, as its button opens it: every example
    // shown in turn, the user's taken with "Select"; the lists of the window and of the page that show
    // none of their entries.
    std::vector<std::string> VisitCvExamples(int tool) {
        OfferEveryTool();
        EXPECT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool)) << tool;
        Pump(5);
        analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow();
        if (!window) return {"no analysis window"};
        QWidget* page = window->Page(tool);
        QPushButton* button = nullptr;
        if (auto* sim = dynamic_cast<simulation::TCVSimPage*>(page)) button = sim->Mech.bExample;
        if (auto* fit = dynamic_cast<simulation::TCVFitPage*>(page)) button = fit->Mech.bExample;
        if (!button) return {"no examples button on page " + std::to_string(tool)};
        int shown = 0;
        WhenModalShows<simulation::TCVsimExWin>([&](simulation::TCVsimExWin& w) {
            // The built-in examples, the first custom ones and the last (a count at its bound lists ten
            // thousand); then the first custom one (the user's) is taken, the last when there is none.
            for (int row = 0; row < w.lbTitle->count(); ++row) {
                if (row > simulation::kCVBuiltInExamples + 1 && row + 1 < w.lbTitle->count()) continue;
                w.lbTitle->setCurrentRow(row);
                Pump(1);
                ++shown;
            }
            if (w.lbTitle->count() > simulation::kCVBuiltInExamples)
                UserClickItem(w.lbTitle, w.lbTitle->model()->index(simulation::kCVBuiltInExamples, 0));
            if (w.bSelect->isEnabled())
                UserClick(w.bSelect);
            else
                UserClick(w.bClose);
        });
        UserClick(button);
        Pump(5);
        EXPECT_GT(shown, 0) << tool;
        std::vector<std::string> blank =
            BlankLists(*page, std::string(analysis::kAnalysisPageCaptions[tool]));
        UserClick(window->btClose);
        EXPECT_TRUE(lu::test::PumpUntil([&] { return !analysis::AnalysisWindow(); }, 2000));
        return blank;
    }
    // File > "Import Data File..." and its "Custom Variables" window, opened as a user opens them, each
    // closed as it opened; the lists of both that show none of their entries.
    std::vector<std::string> VisitImportWindows() {
        QAction* menu = Program->MainForm().findChild<QAction*>("mnuImportDataFile");
        if (!menu) return {"no Import Data File"};
        std::vector<std::string> blank;
        bool shown = false, units = false;
        WhenModalShows<textio::TImportTextWin>([&](textio::TImportTextWin& win) {
            shown = true;
            blank = BlankLists(win, "Import Data File");
            WhenModalShows<textio::TCustomUnitsWin>([&](textio::TCustomUnitsWin& w) {
                units = true;
                for (const std::string& b : BlankLists(w, "Custom Variables"))
                    blank.push_back(b);
                w.reject();
            });
            UserClick(Find<QPushButton>(&win, "bCustomiUnits"));
            UserClick(Find<QPushButton>(&win, "bClose"));
        });
        menu->trigger();
        if (!shown || !units) blank.push_back("the import windows did not open");
        return blank;
    }
    std::vector<std::string> OpenEveryAnalysisPage() {
        OfferEveryTool();
        std::vector<std::string> blank;
        for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
            EXPECT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool)) << tool;
            Pump(5);
            analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow();
            if (!window) continue;
            for (const std::string& b :
                 BlankLists(*window->Page(tool), std::string(analysis::kAnalysisPageCaptions[tool])))
                blank.push_back(b);
        }
        if (analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow()) {
            UserClick(window->btClose);
            EXPECT_TRUE(lu::test::PumpUntil([&] { return !analysis::AnalysisWindow(); }, 2000));
        }
        return blank;
    }
};

// A unit below the variables' ids in the multi-exponential simulation's section (a hand-edited file): the
// analysis window opens on Linear Fit as the graph's menu asks, and the simulation's page shows its
// default units, time on X and Ewe on Y.
TEST_F(StoredIndexApp, ANegativeUnitOfTheMultiExponentialSimulationStillOpensTheAnalysisWindow) {
    Tmp.WriteFile(kStoredIndexOptions, "[Multi-exponential simulation]\r\nXUnit=-2147483648\r\nYUnit=-1\r\n");
    graphs::TTeeGraphWin* window = StartShowingAFile();
    ASSERT_NE(window, nullptr);
    for (const char* item : {"mnuLinearFit", "mnuMultiExpSim"}) {
        QAction* action = window->popupMnuAnalysis->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        ASSERT_NE(analysis::AnalysisWindow(), nullptr) << item;
        EXPECT_TRUE(lu::test::PumpUntil([] { return analysis::AnalysisWindow()->isVisible(); }, 2000));
    }
    auto* page = dynamic_cast<analysis::TMultiExpSimPage*>(
        analysis::AnalysisWindow()->Page(analysis::AnalysisWindow()->CurrentTool()));
    ASSERT_NE(page, nullptr);
    const auto& names = datafiles::VarCatalogue().VAR_NAME;
    EXPECT_EQ(platform::ToWin1252(page->cbUnitX_MES->currentText()), names[4]);
    EXPECT_EQ(platform::ToWin1252(page->cbUnitY_MES->currentText()), names[6]);
}

// The hostile texts are tried in this many groups, each a test of its own.
constexpr int kStoredIndexGroups = 3;

// A text the program reads as a number ("0.1", "-3", "1E5").
bool IsNumberText(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

class StoredIndexGroupApp : public StoredIndexApp, public ::testing::WithParamInterface<int> {};

// Every key of the options file the program wrote (every analysis page shown once, so that their sections
// are there too), given a hostile text of every kind at once: numbers below and above every width, numbers
// past the end of a list, zero, not a number, nothing, a word and ten kilobytes. The program starts on each
// file and opens every analysis page, the import window and its custom variables (the custom units and
// the import settings are kept in the options file); none of their lists is left without an entry.
TEST_P(StoredIndexGroupApp, EveryKeyOfTheOptionsFileHoldingAHostileValueStillOpensEveryAnalysisPage) {
    ASSERT_NE(StartShowingAFile(), nullptr);
    EXPECT_TRUE(OpenEveryAnalysisPage().empty());
    EXPECT_TRUE(VisitImportWindows().empty());
    EndProgram();
    const std::string written = Tmp.ReadFile(kStoredIndexOptions);
    const auto keys = KeysOf(Tmp.Root() + kStoredIndexOptions);
    std::set<std::string> sections;
    for (const auto& [section, key] : keys)
        sections.insert(section);
    ASSERT_TRUE(sections.count("Multi-exponential simulation")) << written.substr(0, 2000);
    ASSERT_TRUE(sections.count("CVsim"));
    ASSERT_TRUE(sections.count("External Device")); // the custom units
    ASSERT_TRUE(sections.count("Text Importation"));
    Boxes.AllowUnscripted(); // what the start says of a value it refuses
    const std::vector<std::string> hostile = HostileTexts(ListSizes);
    for (size_t t = static_cast<size_t>(GetParam()); t < hostile.size(); t += kStoredIndexGroups) {
        const std::string& text = hostile[t];
        SCOPED_TRACE("every key = " + Shortened(text));
        GiveEveryKey(Tmp.Root() + kStoredIndexOptions, written, keys, text);
        ASSERT_NE(StartShowingAFile(), nullptr);
        std::vector<std::string> blank = OpenEveryAnalysisPage();
        for (const std::string& b : VisitImportWindows())
            blank.push_back(b);
        EXPECT_TRUE(blank.empty()) << ::testing::PrintToString(blank);
        EndProgram(); // before the next file is planted
    }
    std::printf("[ KEYS     ] %zu keys of %zu sections, %zu hostile texts\n", keys.size(), sections.size(),
                hostile.size());
}

// The files the program writes beside its options file and the data files, each key given every hostile
// text in turn (a number to every key that holds a number, so that a record is read with its other keys
// as the program wrote them; any other text to every key): the examples file (a CV example added by the
// user) and a data file's report (written by OK in the report window). The program starts on them, shows a
// file, opens the examples window of the CV Sim and CV Fit pages and shows every example, takes the last,
// and opens the report: nothing is left without an entry, and neither file is overwritten without a word.
TEST_P(StoredIndexGroupApp, EveryKeyOfTheExamplesFileAndOfAReportHoldingAHostileValueStillOpensTheirWindows) {
    InstallFactoryFiles();
    ASSERT_NE(StartShowingAFile(), nullptr);
    WhenModalShows<simulation::TCVsimExWin>([](simulation::TCVsimExWin& w) {
        UserClick(w.bAdd);
        UserClick(w.bClose);
    });
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    UserClick(dynamic_cast<simulation::TCVSimPage*>(analysis::AnalysisWindow()->Page(25))->Mech.bExample);
    BlankLists(*analysis::AnalysisWindow()->Page(25), "CV Sim"); // the sizes of its lists
    Boxes.Answer({platform::IDYES});                             // a report made for the file
    RunModal<graphs::TReportWin>(ChartItem("mnuReport"), [](graphs::TReportWin& w) {
        ASSERT_FALSE(w.Edits.empty());
        UserType(w.Edits.front(), QStringLiteral("Jane"));
        UserClick(Find<QPushButton>(&w, "bOK"));
    });
    EndProgram();
    struct TFile {
        std::string Path, Written;
        std::vector<std::pair<std::string, std::string>> Keys, Numbers;
    };
    std::vector<TFile> files;
    for (const std::string& path : {Tmp.ProgramFolder() + "Ondrix.ini", Tmp.Root() + "data/shown.rep"}) {
        TFile f{path, Tmp.ReadFile(path.substr(Tmp.Root().size())), KeysOf(path), {}};
        platform::TIniFile ini(path);
        for (const auto& key : f.Keys)
            if (IsNumberText(ini.ReadString(key.first, key.second, ""))) f.Numbers.push_back(key);
        files.push_back(std::move(f));
    }
    ASSERT_NE(files[0].Written.find("Custom1."), std::string::npos) << files[0].Written.substr(0, 400);
    ASSERT_FALSE(files[0].Numbers.empty());
    ASSERT_NE(files[1].Written.find("=Jane"), std::string::npos) << files[1].Written.substr(0, 400);
    Boxes.AllowUnscripted();
    const std::vector<std::string> hostile = HostileTexts(ListSizes);
    for (size_t t = static_cast<size_t>(GetParam()); t < hostile.size(); t += kStoredIndexGroups) {
        const std::string& text = hostile[t];
        const bool number = IsNumberText(text);
        SCOPED_TRACE(std::string(number ? "every number key = " : "every key = ") + Shortened(text));
        for (const TFile& f : files)
            GiveEveryKey(f.Path, f.Written, number ? f.Numbers : f.Keys, text);
        std::vector<std::string> planted;
        for (const TFile& f : files)
            planted.push_back(Tmp.ReadFile(f.Path.substr(Tmp.Root().size())));
        ASSERT_NE(StartShowingAFile(), nullptr);
        Boxes.Clear();
        std::vector<std::string> blank = VisitCvExamples(25);
        for (const std::string& b : VisitCvExamples(26))
            blank.push_back(b);
        int edits = 0;
        RunModal<graphs::TReportWin>(
            ChartItem("mnuReport"), [&](graphs::TReportWin& w) { edits = static_cast<int>(w.Edits.size()); });
        EXPECT_GT(edits, 0);
        EXPECT_TRUE(blank.empty()) << ::testing::PrintToString(blank);
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(Tmp.ReadFile(files[i].Path.substr(Tmp.Root().size())) == planted[i] ||
                        !Boxes.Texts().empty())
                << files[i].Path << ": overwritten without a word";
        EndProgram(); // before the next files are planted
    }
}

INSTANTIATE_TEST_SUITE_P(TextGroups, StoredIndexGroupApp, ::testing::Range(0, kStoredIndexGroups));

// The experiment settings file a run leaves beside its data files: the data files of OCV and CA, and the
// values of the ohmic drop compensation, the trigger and the loop stored inline. Every key of one family
// (the stored values; the technique entries with their counts) given each hostile text, File > "Load
// Settings..." loads the file or refuses it in messages a person can read; each technique of the
// experiment then shows its form with every list on one of its entries, and the file stays as it was.
TEST_F(StoredIndexApp, EveryKeyOfARunsSettingsFileHoldingAHostileValueLoadsOrIsToldAndShowsEveryForm) {
    namespace techid = catalogue::techid;
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser =
        StartWithTechniques({techid::OCV, techid::MIR, techid::TOS, techid::TO, techid::LOOP, techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.TechniqueCount(), 6);
    const auto formLists = [&](const std::string& where) {
        std::vector<std::string> blank;
        for (int i = 0; i < e.TechniqueCount(); ++i) {
            editors::TTechniqueForm* form = ShowTechniqueForm(i);
            if (!form) {
                blank.push_back(where + ": technique " + std::to_string(i) + " shows no form");
                continue;
            }
            for (const std::string& b : BlankLists(*form, where + ": " + form->objectName().toStdString()))
                blank.push_back(b);
        }
        return blank;
    };
    EXPECT_TRUE(formLists("as added").empty());
    ASSERT_FALSE(RunToItsEnd(e, "run.kxr").empty());
    const std::string kxs = Tmp.Root() + "data/run.kxs";
    const std::string written = Tmp.ReadFile("data/run.kxs");
    std::vector<std::pair<std::string, std::string>> values, entries;
    for (const auto& key : KeysOf(kxs))
        (key.second.starts_with("PARAM") ? values : entries).push_back(key);
    ASSERT_GE(values.size(), 4u) << written;
    ASSERT_GE(entries.size(), 8u) << written;
    QAction* load = nullptr;
    for (QAction* a : Program->MainForm().findChildren<QAction*>())
        if (a->text() == QStringLiteral("Load Settings...")) load = a;
    ASSERT_NE(load, nullptr);
    Boxes.AllowUnscripted();
    std::vector<std::string> faults;
    int loaded = 0, told = 0;
    const std::vector<std::string> hostile = HostileTexts(ListSizes);
    for (const auto& [family, keys] : {std::pair{"values", values}, std::pair{"entries", entries}}) {
        for (const std::string& text : hostile) {
            const std::string where = std::string("every key of the ") + family + " = " + Shortened(text);
            SCOPED_TRACE(where);
            GiveEveryKey(kxs, written, keys, text);
            const std::string planted = Tmp.ReadFile("data/run.kxs");
            browser.ForceSelection(5);
            Boxes.Clear();
            {
                TOneFileChooser chooser(kxs);
                load->trigger();
                Pump(20);
            }
            (Boxes.Texts().empty() ? loaded : told) += 1;
            for (const std::string& box : Boxes.Texts())
                ExpectReadableMessage(box);
            for (const std::string& b : formLists(where))
                faults.push_back(b);
            if (Tmp.ReadFile("data/run.kxs") != planted)
                faults.push_back(where + ": the file was written over");
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    std::printf("[ KEYS     ] %zu values and %zu entries, %zu hostile texts: %d loaded, %d told\n",
                values.size(), entries.size(), hostile.size(), loaded, told);
    e.CloseConnection();
}

// The results file of a data file (Save of the analysis window, here a line fit saved twice), made hostile
// as a text of blocks can be: its head line alone or gone, twenty thousand blocks, a header never ended,
// lines of ten kilobytes, of zeros, of 0xFF bytes and of numbers no number holds, headers glued on one
// line. "Show Analysis Results..." opens on it and its buttons and block number go through it as a user
// goes (the end, back, the start, on, a block number past the end and below the start); each time the
// window shows a block or says there is none, and the file is left as it was when the user leaves
// without saving.
TEST_F(StoredIndexApp, AResultsFileHoldingHostileBlocksIsWalkedThroughAndLeftAsItWas) {
    graphs::TTeeGraphWin* window = StartShowingAFile();
    ASSERT_NE(window, nullptr);
    window->findChild<QAction*>("mnuLinearFit")->trigger();
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    graphs::TTeeGraph* g = Graph();
    ASSERT_TRUE(g && g->TraceCount() > 0);
    graphs::TChartTrace* trace = g->Traces()->At(g->TraceCount() - 1);
    g->Traces()->SelectTrace(trace);
    ASSERT_TRUE(trace->ModelTrace().SelectRange(5, 30)); // the points marked
    UserClick(frm->btCalculate);
    ASSERT_TRUE(frm->btSave->isEnabled());
    UserClick(frm->btSave);
    UserClick(frm->btSave);
    UserClick(frm->btClose);
    ASSERT_TRUE(lu::test::PumpUntil([] { return !analysis::AnalysisWindow(); }, 2000));
    const std::string fitPath = "data/shown.fit";
    const std::string written = Tmp.ReadFile(fitPath);
    const size_t second = written.rfind("=== ");
    ASSERT_NE(second, std::string::npos) << written;
    const std::string head = written.substr(0, written.find("\r\n") + 2);
    const std::string block = written.substr(second);
    std::string many = head, glued = head;
    for (int i = 0; i < 20'000; ++i)
        many += "\r\n" + block;
    for (int i = 0; i < 50; ++i)
        glued += block.substr(0, block.find("\r\n"));
    glued += "\r\n";
    const struct {
        const char* What;
        std::string Text;
    } files[] = {
        {"the head line alone", head},
        {"no head line", written.substr(head.size())},
        {"twenty thousand blocks", many},
        {"a header never ended", head + "\r\n=== Line Fit (" + std::string(10'000, '(') + "\r\n"},
        {"lines of ten kilobytes", head + "\r\n" + block + std::string(10'000, 'x') + "\r\n"},
        {"zeros", head + "\r\n" + block + std::string(300, '\0') + "\r\n"},
        {"0xFF bytes", head + "\r\n" + block + std::string(300, '\xFF') + "\r\n"},
        {"numbers no number holds", head + "\r\n" + block + "   slope = 1E99999 NaN -inf\r\n"},
        {"headers glued on one line", glued},
        {"nothing", std::string()},
    };
    Boxes.AllowUnscripted();
    for (const auto& file : files) {
        SCOPED_TRACE(file.What);
        Tmp.WriteFile(fitPath, file.Text);
        std::vector<std::string> faults;
        bool shown = false;
        const analysis::TResultsShowModal kept = analysis::AnalysisServices().ResultsShowModal.Get();
        analysis::AnalysisServices().ResultsShowModal.Bind([&](analysis::TAnalysisResultsWin& w) -> int {
            w.show();
            Pump(5);
            shown = true;
            const auto look = [&](const std::string& after) {
                // A block shows its title and its lines (a block of a title alone shows none); without
                // blocks the window says there is none.
                if (w.MemoFit->toPlainText().isEmpty() && w.lFitTitle->text().isEmpty())
                    faults.push_back(after + ": nothing shown");
            };
            look("opened");
            for (QToolButton* b : {w.bEnd, w.bPrevious, w.bHome, w.bNext}) {
                if (b->isEnabled()) UserClick(b);
                look(b->objectName().toStdString());
            }
            for (const char* number : {"2147483647", "0"}) {
                if (!w.nCurFit->isEnabled()) break;
                UserType(w.nCurFit, QString::fromLatin1(number), true);
                look(std::string("block ") + number);
            }
            Boxes.Answer({platform::IDNO}); // leaving without saving
            UserClick(w.bExit);
            return 0;
        });
        window->findChild<QAction*>("mnuShowAnalysisResults")->trigger();
        analysis::AnalysisServices().ResultsShowModal.Bind(kept);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        for (const std::string& box : Boxes.Texts())
            ExpectReadableMessage(box);
        Boxes.Clear();
        EXPECT_TRUE(Tmp.ReadFile(fitPath) == file.Text) << "written over";
    }
}

// A file's graph style beside it and a style added to the styles list (Graph Properties), their stored
// setups filled with bytes that make every field hostile at once (zero, all ones: -1 and not a number,
// 0x80: the most negative, 0x7F: the largest, digits) or followed by ten kilobytes more. The program shows
// the file on its style, opens the chart's menu and Graph Properties, and shows every style of the list:
// no list is left without an entry, and the styles list stays readable and is not written over without a
// word, whether it was put in place before the program started or while it ran.
TEST_F(StoredIndexApp, AGraphStyleFileAndAStyleListHoldingHostileFieldsStillShowTheGraphAndItsProperties) {
    InstallFactoryFiles();
    ASSERT_NE(StartShowingAFile(), nullptr);
    {
        lu::test::TScriptedInputQueries queries;
        queries.Type("Mine");
        RunModal<graphs::TGraphPropertiesWin>(ChartItem("mnuGraphProperties"),
                                              [](graphs::TGraphPropertiesWin& w) {
                                                  UserTick(Find<QRadioButton>(&w, "rbtnGraphStyles"));
                                                  UserClick(Find<QToolButton>(&w, "btnAddGraphType"));
                                                  UserClick(Find<QPushButton>(&w, "bOK"));
                                              });
    }
    EndProgram();
    const std::vector<std::string> paths = {graphs::GraphStyleFileName(Tmp.Root() + "data/shown.kxr"),
                                            Tmp.ProgramFolder() + "GraphType2.kgr"};
    std::vector<std::string> written;
    for (const std::string& path : paths) {
        written.push_back(platform::ReadWholeFile(path).value_or(""));
        ASSERT_EQ(written.back().size(), graphs::kStyleFileSize) << path;
    }
    constexpr size_t kPayload = graphs::kStyleFileSize - graphs::kStylePayloadSize;
    // Every byte of the four stored setups given `byte`, but for each setup's trace count (at 2805 in it),
    // which keeps its value: a count out of its range refuses the whole file, leaving every other field
    // unread.
    const auto filled = [](const std::string& w, char byte) {
        std::string f = w.substr(0, kPayload) + std::string(w.size() - kPayload, byte);
        for (size_t g = 0; g < 4; ++g) {
            const size_t count = kPayload + g * graphs::kStoredSetupSize + 2805;
            f.replace(count, 4, w.substr(count, 4));
        }
        return f;
    };
    const struct {
        const char* What;
        std::function<std::string(const std::string&)> Make;
        bool Read; // the file is still read (its fields reach the program)
    } patterns[] = {
        {"zeros", [&](const std::string& w) { return filled(w, '\0'); }, true},
        {"0xFF", [&](const std::string& w) { return filled(w, '\xFF'); }, true},
        {"0x80", [&](const std::string& w) { return filled(w, '\x80'); }, true},
        {"0x7F", [&](const std::string& w) { return filled(w, '\x7F'); }, true},
        {"digits", [&](const std::string& w) { return filled(w, '9'); }, true},
        {"10 kB more", [](const std::string& w) { return w + std::string(10'000, '\xFF'); }, true},
    };
    Boxes.AllowUnscripted();
    for (const auto& pattern : patterns) {
        SCOPED_TRACE(pattern.What);
        std::vector<std::string> planted;
        for (size_t i = 0; i < paths.size(); ++i) {
            planted.push_back(pattern.Make(written[i]));
            ASSERT_TRUE(platform::ReplaceFileAtomically(paths[i], planted.back()));
            graphs::TGraphSetup setup;
            EXPECT_EQ(graphs::ReadGraphStyleFile(paths[i], setup), pattern.Read) << paths[i];
        }
        ASSERT_NE(StartShowingAFile(), nullptr);
        Boxes.Clear();
        std::vector<std::string> blank;
        int styles = 0;
        RunModal<graphs::TGraphPropertiesWin>(
            ChartItem("mnuGraphProperties"), [&](graphs::TGraphPropertiesWin& w) {
                for (const std::string& b : BlankLists(w, "Graph Properties"))
                    blank.push_back(b);
                UserTick(Find<QRadioButton>(&w, "rbtnGraphStyles"));
                auto* list = Find<QComboBox>(&w, "cmboGraphType");
                for (int i = 0; i < list->count(); ++i, ++styles) {
                    UserPickRow(list, i);
                    Pump(1);
                    for (const std::string& b : BlankLists(w, "style " + list->itemText(i).toStdString()))
                        blank.push_back(b);
                }
            });
        EXPECT_GE(styles, 2);
        EXPECT_NE(ChartItem("mnuGraphProperties"), nullptr);
        EXPECT_TRUE(blank.empty()) << ::testing::PrintToString(blank);
        EndProgram(); // before the next files are planted
        // The styles list stays readable and is not written over without a word. (The graph's style beside
        // the data file records how its graph was last shown: the program writes it whenever the graph
        // closes.)
        graphs::TGraphSetup stored;
        EXPECT_TRUE(graphs::ReadGraphStyleFile(paths[1], stored)) << paths[1];
        EXPECT_TRUE(platform::ReadWholeFile(paths[1]).value_or("") == planted[1] || !Boxes.Texts().empty())
            << paths[1] << ": overwritten without a word, planted before the start";
        // The same styles list put in place while the program runs (by hand, or by another copy of the
        // program): the program ends without writing over it without a word.
        ASSERT_TRUE(platform::ReplaceFileAtomically(paths[1], written[1]));
        ASSERT_NE(StartShowingAFile(), nullptr);
        ASSERT_TRUE(platform::ReplaceFileAtomically(paths[1], planted[1]));
        Boxes.Clear();
        EndProgram();
        EXPECT_TRUE(platform::ReadWholeFile(paths[1]).value_or("") == planted[1] || !Boxes.Texts().empty())
            << paths[1] << ": overwritten without a word, planted while the program ran";
    }
}

} // namespace
} // namespace lu::app::test
