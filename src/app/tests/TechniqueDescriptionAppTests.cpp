// The "Description" page of the technique frame in the assembled main window: the build puts a text for
// every technique in the techniques folder, named after its kernel parameter file, and the page shows the
// text of the technique chosen in the experiment (no picture ships, so none is shown).
#include "AppFixture.h"
#include "UserActions.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/TechniqueTables.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/LuTechID.h"

namespace lu::app::test {
namespace {

constexpr int32_t kDescCvTechID = 103;
constexpr int32_t kDescTriggerInTechID = 152;

// The techniques folder of the build, beside its oem folder.
std::string BuildTechniquesFolder() {
    return lu::test::BuildOemFolder() + "../techniques/";
}

// A technique of the technique-id table that has a description: its short name, its experiment code and
// the path of its text in the build.
struct TDescribedTechnique {
    std::string ShortName;
    uint16_t Code = 0;
    std::string Text;
};
std::vector<TDescribedTechnique> DescribedTechniques() {
    const auto& table = foundation::TechIDTable();
    std::vector<TDescribedTechnique> out;
    for (int32_t row = 0; row < table.GetCount(); ++row) {
        std::string shortName, category, longName, variant;
        uint16_t code = 0;
        int32_t techID = 0, image = 0;
        EXPECT_TRUE(table.Get(row, shortName, category, longName, code, techID, image, variant));
        if (code == 0) continue;
        const std::string vqc = table.GetVQCFName(techID, false, false);
        EXPECT_FALSE(vqc.empty()) << shortName;
        out.push_back(
            {shortName, code, BuildTechniquesFolder() + std::filesystem::path(vqc).stem().string() + ".txt"});
    }
    return out;
}

class TechniqueDescriptionApp : public AppTest {
protected:
    // The build's descriptions in the program folder of the test, as an installation has them.
    void InstallDescriptions() {
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(BuildTechniquesFolder()))
            if (entry.path().extension() == ".txt")
                fs::copy_file(entry.path(),
                              Tmp.ProgramFolder() + "techniques/" + entry.path().filename().string());
    }
    // The description page after `techID` was added from the tree and chosen in the experiment.
    QPlainTextEdit* DescriptionOf(experiments::TfMainForm& form, int32_t techID) {
        experiments::TBrowser& browser = *form.Browser();
        browser.ForceSelection(4);
        if (!browser.RemoveTechniques() || !AddTechniqueFromTree(techID)) return nullptr;
        browser.ForceSelection(5);
        Pump(20);
        return Find<QPlainTextEdit>(browser.RightFrame(), "mmotech");
    }
};

// Every technique of the technique-id table (those the tree offers, MUX Loop and the second CV Linear,
// which come with another) has its text.
TEST_F(TechniqueDescriptionApp, EveryTechniqueHasADescription) {
    Start();
    int described = 0;
    for (const TDescribedTechnique& t : DescribedTechniques()) {
        EXPECT_TRUE(std::filesystem::exists(t.Text)) << t.ShortName << ": " << t.Text;
        ++described;
    }
    EXPECT_EQ(described, 54);
}

TEST_F(TechniqueDescriptionApp, DescriptionPageShowsTheTextOfTheChosenTechnique) {
    InstallDescriptions();
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    QPlainTextEdit* memo = DescriptionOf(form, kDescCvTechID);
    ASSERT_NE(memo, nullptr);
    auto* tabs = memo->parentWidget() ? memo->parentWidget()->parentWidget() : nullptr;
    while (tabs && !qobject_cast<QTabWidget*>(tabs))
        tabs = tabs->parentWidget();
    ASSERT_NE(tabs, nullptr);
    auto* pages = qobject_cast<QTabWidget*>(tabs);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Description"));
    UserClickTab(pages, 1);
    Pump(20);
    EXPECT_TRUE(memo->isVisible());
    EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("Cyclic Voltammetry (CV)\n")))
        << memo->toPlainText().toStdString();
    EXPECT_GT(memo->toPlainText().size(), 100);
    EXPECT_FALSE(Find<QLabel>(form.Browser()->RightFrame(), "imgtech")->isVisible());
    form.grab().save(QString::fromStdString(ShotPath("technique-description-cv.png")));

    // Another technique replaces the text.
    memo = DescriptionOf(form, kDescTriggerInTechID);
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("Trigger In (TI)\n")))
        << memo->toPlainText().toStdString();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Every shipped description says only what its technique does, held against the technique's parameters:
// an end on a limit or a condition ("ends early when the potential drifts less than a set rate", "until it
// is stable", "with limits") only where the technique has a limit (a test, a pitting, final or largest
// current), a scan only where it has a scan rate.
TEST_F(TechniqueDescriptionApp, EveryDescriptionClaimsOnlyWhatItsTechniqueParametersDo) {
    Start();
    const catalogue::TTechniqueTables& tables = catalogue::TechniqueTables();
    std::vector<std::string> faults;
    int held = 0;
    for (const TDescribedTechnique& t : DescribedTechniques()) {
        const std::string& shortName = t.ShortName;
        const uint16_t code = t.Code;
        std::ifstream in(t.Text, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        bool limit = false, rate = false;
        for (int p = 0; p < tables.NB_PARAM[code]; ++p) {
            const std::string& title = tables.PARAM_TITLE[code][p];
            limit = limit || title.rfind("Test", 0) == 0 || title.rfind("Exit", 0) == 0 || title == "Ip" ||
                    title == "If" || title == "Im";
            rate =
                rate || title.find("dE/dt") != std::string::npos || title.find("dI/dt") != std::string::npos;
        }
        for (const char* claim : {"end early", "ends early", "until it is stable", "with limits",
                                  "limits that", "limits of their own", "limit, then", "threshold"})
            if (text.find(claim) != std::string::npos && !limit)
                faults.push_back(shortName + " claims \"" + claim + "\" but has no limit");
        for (const char* claim : {" scan ", " scan,", " scan;", "scanned", " ramp "})
            if (text.find(claim) != std::string::npos && !rate)
                faults.push_back(shortName + " claims \"" + claim + "\" but has no scan rate");
        ++held;
    }
    EXPECT_EQ(held, 54);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Without an installed text the page hides its memo instead of showing an empty one.
TEST_F(TechniqueDescriptionApp, WithoutItsTextThePageHidesTheMemo) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    QPlainTextEdit* memo = DescriptionOf(form, kDescCvTechID);
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isHidden());
}

} // namespace
} // namespace lu::app::test
