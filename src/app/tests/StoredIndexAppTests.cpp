// Numbers the program reads back from its options file and uses as an index, a count or a size: a file
// edited by hand or damaged holds any text there. Whatever a key holds, the program starts, every page of
// the analysis window opens, and its lists show one of their entries.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/MultiExpPages.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/VarCatalogue.h"
#include "experiments/ui/MainForm.h"
#include "ScriptedInputQueries.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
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

namespace lu::app::test {
namespace {

constexpr const char* kStoredIndexOptions = "bin/OndrixLuvenor.ini";
// Lists that rightly show no entry on a graph of one file: the second file to subtract is chosen among
// the other files shown. The styles list of Graph Properties shows none while the graph's own style is
// none of the list's.
const std::set<QString> kStoredIndexUnchosen = {QStringLiteral("cmboFile2_DIFF"),
                                                QStringLiteral("cmboGraphType")};

// The hostile texts a key is given: numbers below and above every width, zero, not a number, nothing, a
// word and ten kilobytes.
const std::vector<std::string>& HostileTexts() {
    static const std::vector<std::string> texts = {
        "-1", "0", "-2147483648",           "2147483647", "-9223372036854775809", "NaN", "inf", "-1E300",
        "",   "x", std::string(10'000, '9')};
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
    graphs::TTeeGraph* Graph() { return graphs::GraphWinManager().GetActiveGraph(); }
    QAction* ChartItem(const char* name) {
        graphs::TTeeGraph* g = Graph();
        if (!g) return nullptr;
        g->PopupMnu2DPopup(); // the chart's menu as it opens
        return g->PopupMnu2D()->findChild<QAction*>(QString::fromLatin1(name));
    }
    // The lists of `owner` that show none of their entries.
    static std::vector<std::string> BlankLists(QWidget& owner, const std::string& where) {
        std::vector<std::string> blank;
        for (QComboBox* list : owner.findChildren<QComboBox*>())
            if (list->count() > 0 && list->currentIndex() < 0 &&
                !kStoredIndexUnchosen.count(list->objectName()))
                blank.push_back(where + ": " + list->objectName().toStdString());
        return blank;
    }
    // The examples window of the CV Sim (25) or CV Fit (26) page, as its button opens it: every example
    // shown in turn, the last one taken with "Select"; the lists of the window and of the page that show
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
            // thousand).
            for (int row = 0; row < w.lbTitle->count(); ++row) {
                if (row > simulation::kCVBuiltInExamples + 1 && row + 1 < w.lbTitle->count()) continue;
                w.lbTitle->setCurrentRow(row);
                Pump(1);
                ++shown;
            }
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
    std::vector<std::string> OpenEveryAnalysisPage() {
        OfferEveryTool();
        std::vector<std::string> blank;
        for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
            EXPECT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool)) << tool;
            Pump(5);
            analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow();
            if (!window) continue;
            for (QComboBox* list : window->Page(tool)->findChildren<QComboBox*>())
                if (list->count() > 0 && list->currentIndex() < 0 &&
                    !kStoredIndexUnchosen.count(list->objectName()))
                    blank.push_back(std::string(analysis::kAnalysisPageCaptions[tool]) + ": " +
                                    list->objectName().toStdString());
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

// Every key of the options file the program wrote (every analysis page shown once, so that their sections
// are there too), given a hostile text of every kind at once: numbers below and above every width, zero,
// not a number, nothing, a word and ten kilobytes. The program starts on each file and opens every
// analysis page; none of their lists is left without an entry.
TEST_F(StoredIndexApp, EveryKeyOfTheOptionsFileHoldingAHostileValueStillOpensEveryAnalysisPage) {
    ASSERT_NE(StartShowingAFile(), nullptr);
    EXPECT_TRUE(OpenEveryAnalysisPage().empty());
    Program->MainForm().close();
    const std::string written = Tmp.ReadFile(kStoredIndexOptions);
    const auto keys = KeysOf(Tmp.Root() + kStoredIndexOptions);
    std::set<std::string> sections;
    for (const auto& [section, key] : keys)
        sections.insert(section);
    ASSERT_TRUE(sections.count("Multi-exponential simulation")) << written.substr(0, 2000);
    ASSERT_TRUE(sections.count("CVsim"));
    Boxes.AllowUnscripted(); // what the start says of a value it refuses
    const std::vector<std::string>& hostile = HostileTexts();
    for (const std::string& text : hostile) {
        SCOPED_TRACE("every key = " + Shortened(text));
        GiveEveryKey(Tmp.Root() + kStoredIndexOptions, written, keys, text);
        ASSERT_NE(StartShowingAFile(), nullptr);
        const std::vector<std::string> blank = OpenEveryAnalysisPage();
        EXPECT_TRUE(blank.empty()) << ::testing::PrintToString(blank);
    }
    std::printf("[ KEYS     ] %zu keys of %zu sections, %zu hostile texts\n", keys.size(), sections.size(),
                hostile.size());
}

// The files the program writes beside its options file and the data files, each key given every hostile
// text in turn: the examples file (a CV example added by the user) and a data file's report (written by
// OK in the report window). The program starts on them, shows a file, opens the examples window of the CV
// Sim and CV Fit pages and shows every example, takes the last, and opens the report: nothing is left
// without an entry, and neither file is overwritten without a word.
TEST_F(StoredIndexApp, EveryKeyOfTheExamplesFileAndOfAReportHoldingAHostileValueStillOpensTheirWindows) {
    InstallFactoryFiles();
    ASSERT_NE(StartShowingAFile(), nullptr);
    WhenModalShows<simulation::TCVsimExWin>([](simulation::TCVsimExWin& w) {
        UserClick(w.bAdd);
        UserClick(w.bClose);
    });
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    UserClick(dynamic_cast<simulation::TCVSimPage*>(analysis::AnalysisWindow()->Page(25))->Mech.bExample);
    Boxes.Answer({platform::IDYES}); // a report made for the file
    RunModal<graphs::TReportWin>(ChartItem("mnuReport"), [](graphs::TReportWin& w) {
        ASSERT_FALSE(w.Edits.empty());
        UserType(w.Edits.front(), QStringLiteral("Jane"));
        UserClick(Find<QPushButton>(&w, "bOK"));
    });
    Program->MainForm().close();
    struct TFile {
        std::string Path, Written;
        std::vector<std::pair<std::string, std::string>> Keys;
    };
    std::vector<TFile> files;
    for (const std::string& path : {Tmp.ProgramFolder() + "Ondrix.ini", Tmp.Root() + "data/shown.rep"})
        files.push_back({path, Tmp.ReadFile(path.substr(Tmp.Root().size())), KeysOf(path)});
    ASSERT_NE(files[0].Written.find("Custom1."), std::string::npos) << files[0].Written.substr(0, 400);
    ASSERT_NE(files[1].Written.find("=Jane"), std::string::npos) << files[1].Written.substr(0, 400);
    Boxes.AllowUnscripted();
    for (const std::string& text : HostileTexts()) {
        SCOPED_TRACE("every key = " + Shortened(text));
        for (const TFile& f : files)
            GiveEveryKey(f.Path, f.Written, f.Keys, text);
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
        Program->MainForm().close(); // the program ends before the next files are planted
    }
}

// A file's graph style beside it and a style added to the styles list (Graph Properties), their stored
// setups filled with bytes that make every field hostile at once (zero, all ones: -1 and not a number,
// 0x80: the most negative, 0x7F: the largest, digits) or followed by ten kilobytes more. The program shows
// the file on its style, opens the chart's menu and Graph Properties, and shows every style of the list:
// no list is left without an entry, and the styles list stays readable.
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
    Program->MainForm().close();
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
        // The styles list stays readable (the program writes a damaged style back repaired).
        graphs::TGraphSetup stored;
        EXPECT_TRUE(graphs::ReadGraphStyleFile(paths[1], stored)) << paths[1];
        Program->MainForm().close(); // the program ends before the next files are planted
    }
}

} // namespace
} // namespace lu::app::test
