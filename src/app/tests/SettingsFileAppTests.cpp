// A run of several techniques leaves its experiment settings file beside its data files, and File >
// "Load Settings..." on that file builds the same technique sequence again, the loop with its values.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"
#include "platform/Files.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

namespace techid = catalogue::techid;

QAction* SettingsMenuItem(QWidget& window, const QString& text) {
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

int64_t SettingsLoopValue(const experiments::TExperiment& e, int32_t position, int32_t param) {
    const auto values = e.Technique(position)->FileParams->GetValues(param);
    return values.empty() ? -1 : catalogue::VarToInt64(values[0]);
}

TEST_F(AppTest, ARunWritesItsSettingsFileAndLoadingItBuildsTheSameSequence) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({techid::OCV, techid::LOOP, techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TfMainForm& form = Program->MainForm();
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.TechniqueCount(), 3);

    // The loop goes back to technique 1 three times, typed in its form.
    editors::TTechniqueForm* loopForm = ShowTechniqueForm(1);
    ASSERT_NE(loopForm, nullptr);
    UserTypeNumber(Find<foundation::TNumEdit>(loopForm, "ne_TechNumber"), "1");
    UserTypeNumber(Find<foundation::TNumEdit>(loopForm, "ne_LoopNtimes"), "3");

    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/seq.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    // At this clock the run may end before the click returns on a loaded machine: that it started shows in
    // the files it made.
    ASSERT_TRUE(e.IsRunning() || !e.GetFilesName().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the run ends by itself";
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 3u) << ::testing::PrintToString(files);
    EXPECT_EQ(files[1], "") << "the loop records nothing";
    for (const std::string& f : {files[0], files[2]})
        EXPECT_GT(platform::FileSize(f), 0) << f;

    const std::string kxs = Tmp.Root() + "data/seq.kxs";
    const auto text = platform::ReadWholeFile(kxs);
    ASSERT_TRUE(text.has_value()) << kxs;
    EXPECT_EQ(text->rfind("ONDRIX LUVENOR SETTING FILE\r\n", 0), 0u) << *text;
    for (const std::string& line :
         {"TECHNIQUE0=" + files[0], std::string("TECHNIQUE1=150"), std::string("PARAM10=1"),
          std::string("PARAM11=3"), "TECHNIQUE2=" + files[2]})
        EXPECT_NE(text->find("\r\n" + line + "\r\n"), std::string::npos) << line << " in\n" << *text;

    // Loaded again on an experiment holding something else: the same three techniques, the loop's
    // values as typed, and nothing asked of the user.
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(techid::CV));
    QAction* load = SettingsMenuItem(form, QStringLiteral("Load Settings..."));
    ASSERT_NE(load, nullptr);
    Boxes.Clear();
    {
        TOneFileChooser chooser(kxs);
        load->trigger();
        Pump(50);
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(e.TechniqueCount(), 3);
    EXPECT_EQ(e.Technique(0)->GetTechID(), techid::OCV);
    EXPECT_EQ(e.Technique(1)->GetTechID(), techid::LOOP);
    EXPECT_EQ(e.Technique(2)->GetTechID(), techid::CA);
    EXPECT_EQ(SettingsLoopValue(e, 1, 0), 1);
    EXPECT_EQ(SettingsLoopValue(e, 1, 1), 3);

    // The same file cut short at each line end past its first technique (a copy stopped on the way):
    // refused with one message, and the experiment keeps its three techniques.
    const std::string cut = Tmp.Root() + "data/cut.kxs";
    const size_t first = text->find("\r\nTECHNIQUE0=");
    ASSERT_NE(first, std::string::npos) << *text;
    int cuts = 0;
    for (size_t end = text->find("\r\n", first + 2); end != std::string::npos && end + 2 < text->size();
         end = text->find("\r\n", end + 2)) {
        SCOPED_TRACE(text->substr(0, end));
        ASSERT_TRUE(platform::ReplaceFileAtomically(cut, text->substr(0, end + 2)));
        Boxes.Clear();
        {
            TOneFileChooser chooser(cut);
            load->trigger();
            Pump(50);
        }
        ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_EQ(Boxes.Texts()[0].rfind("Cannot load settings of file " + cut +
                                             " ! It ends before what it "
                                             "announces: 3 techniques announced, ",
                                         0),
                  0u)
            << Boxes.Texts()[0];
        ASSERT_EQ(e.TechniqueCount(), 3);
        ++cuts;
    }
    EXPECT_GE(cuts, 5);
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
