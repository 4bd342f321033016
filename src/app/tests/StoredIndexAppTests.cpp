// Numbers the program reads back from its options file and uses as an index, a count or a size: a file
// edited by hand or damaged holds any text there. Whatever a key holds, the program starts, every page of
// the analysis window opens, and its lists show one of their entries.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/MultiExpPages.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/VarCatalogue.h"
#include "experiments/ui/MainForm.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/IniFile.h"
#include "platform/ui/QtText.h"

namespace lu::app::test {
namespace {

constexpr const char* kStoredIndexOptions = "bin/OndrixLuvenor.ini";
// Lists that rightly show no entry on a graph of one file: the second file to subtract is chosen among
// the other files shown.
const std::set<QString> kStoredIndexUnchosen = {QStringLiteral("cmboFile2_DIFF")};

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
    std::vector<std::pair<std::string, std::string>> keys;
    {
        platform::TIniFile ini(Tmp.Root() + kStoredIndexOptions);
        for (const std::string& section : ini.ReadSections())
            for (const auto& [key, value] : ini.ReadSectionValues(section))
                keys.emplace_back(section, key);
    }
    std::set<std::string> sections;
    for (const auto& [section, key] : keys)
        sections.insert(section);
    ASSERT_TRUE(sections.count("Multi-exponential simulation")) << written.substr(0, 2000);
    ASSERT_TRUE(sections.count("CVsim"));
    Boxes.AllowUnscripted(); // what the start says of a value it refuses
    const std::vector<std::string> hostile = {
        "-1", "0", "-2147483648",           "2147483647", "-9223372036854775809", "NaN", "inf", "-1E300",
        "",   "x", std::string(10'000, '9')};
    for (const std::string& text : hostile) {
        SCOPED_TRACE("every key = " + text.substr(0, 24) + (text.size() > 24 ? "..." : ""));
        Tmp.WriteFile(kStoredIndexOptions, written);
        {
            platform::TIniFile ini(Tmp.Root() + kStoredIndexOptions);
            for (const auto& [section, key] : keys)
                ini.WriteString(section, key, text);
            ASSERT_TRUE(ini.UpdateFile());
        }
        ASSERT_NE(StartShowingAFile(), nullptr);
        const std::vector<std::string> blank = OpenEveryAnalysisPage();
        EXPECT_TRUE(blank.empty()) << ::testing::PrintToString(blank);
    }
    std::printf("[ KEYS     ] %zu keys of %zu sections, %zu hostile texts\n", keys.size(), sections.size(),
                hostile.size());
}

} // namespace
} // namespace lu::app::test
