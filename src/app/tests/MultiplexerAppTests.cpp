// A multiplexer run as the user builds it: a matrix configuration chosen from the program's "Matrix"
// folder, its electrodes selected on the grid, the multiplexer loop closing the sequence; the run
// records every selected pad in turn into a file named after the configuration, and the settings file
// keeps the configuration's file name.
#include "AppFixture.h"
#include "UserActions.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <sys/stat.h>

#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/VarnolithGrid.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "editors/LuMatrixConfig.h"
#include "foundation/LuLOG.h"
#include "platform/Files.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

namespace techid = catalogue::techid;
constexpr int kPadNumberVar = 209;

TEST_F(AppTest, AMultiplexerRunRecordsTheElectrodesSelectedOnTheGridInTurn) {
    // On the instrument's own clock the run lasts about three seconds: the current-values panel refreshes
    // once a second, and a quickened run (its end hastened by how fast the simulated cell computes) could
    // end before the first refresh and show no pad at all.
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(1.0), 0);
    PlugMultiplexerBoard();
    ASSERT_FALSE(HasFatalFailure());
    const std::string matrix = WritePlateMatrix(Tmp);
    // The multiplexer opens the sequence and brings its closing loop; the measurement goes between.
    experiments::TBrowser& browser = StartWithTechniques({techid::MUX, techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TfMainForm& form = Program->MainForm();
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.TechniqueCount(), 3);
    ASSERT_EQ(e.Technique(0)->GetTechID(), techid::MUX);
    ASSERT_EQ(e.Technique(1)->GetTechID(), techid::OCV);
    ASSERT_EQ(e.Technique(2)->GetTechID(), techid::MUXLOOP);

    SelectThePlatesElectrodes(ShowTechniqueForm(0));
    ASSERT_FALSE(HasFatalFailure());

    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/plate.kxr");
        UserClick(run);
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    // The current-values panel follows the pad the run measures on, as the recorded data arrive.
    auto* padLabel = Find<QLabel>(&form, "lblPad");
    std::vector<double> shownPads;
    ASSERT_TRUE(lu::test::PumpUntil(
        [&] {
            bool number = false;
            const double pad = padLabel->text().toDouble(&number);
            // The pad arrives with the recorded data; the panel shows its row on its once-a-second
            // refresh, which a short run may end before (checked below).
            if (number && (shownPads.empty() || shownPads.back() != pad)) shownPads.push_back(pad);
            return !e.IsRunning();
        },
        120000));
    const std::vector<std::string> names = e.GetFilesName();
    ASSERT_EQ(names.size(), 3u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], "");
    EXPECT_EQ(names[2], "");
    EXPECT_EQ(std::filesystem::path(names[1]).filename().string(), "plate_P3_02_OCV.kxr");
    const auto values = ReadFileValues(names[1], {kPadNumberVar});
    ASSERT_TRUE(values.count(kPadNumberVar));
    std::vector<double> pads;
    for (const double pad : values.at(kPadNumberVar))
        if (pads.empty() || pads.back() != pad) pads.push_back(pad);
    EXPECT_EQ(pads, (std::vector<double>{1, 5, 33}));
    // Each pad the panel showed is one the file records, in the file's order.
    ASSERT_FALSE(shownPads.empty()) << "the panel never showed a pad";
    EXPECT_TRUE(lu::test::PumpUntil([&] { return padLabel->isVisible(); }, 3000))
        << "the pad row stays hidden";
    auto next = pads.begin();
    for (const double pad : shownPads) {
        next = std::find(next, pads.end(), pad);
        EXPECT_NE(next, pads.end()) << "shown pads " << ::testing::PrintToString(shownPads);
    }

    const auto text = platform::ReadWholeFile(Tmp.Root() + "data/plate.kxs");
    ASSERT_TRUE(text.has_value());
    for (const std::string& line : {std::string("TECHNIQUE0=154"), "FILENAME0=" + matrix,
                                    "TECHNIQUE1=" + names[1], std::string("TECHNIQUE2=160")})
        EXPECT_NE(text->find("\r\n" + line + "\r\n"), std::string::npos) << line << " in\n" << *text;
    e.CloseConnection();
}

// The settings file's keys join position, parameter and step: the multiplexer's 32 step values at
// position 1 take the keys of the closing loop's parameters at position 10. The experiment still runs
// and records; the settings file leaves the shared keys out and says so.
TEST_F(AppTest, AMultiplexerExperimentWhoseSettingsKeysMeetStillRuns) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    PlugMultiplexerBoard();
    ASSERT_FALSE(HasFatalFailure());
    WritePlateMatrix(Tmp);
    std::vector<int32_t> techniques{techid::MUX};
    techniques.insert(techniques.end(), 9, techid::OCV);
    experiments::TBrowser& browser = StartWithTechniques(techniques);
    ASSERT_FALSE(HasFatalFailure());
    experiments::TfMainForm& form = Program->MainForm();
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.TechniqueCount(), 11);
    ASSERT_EQ(e.Technique(1)->GetTechID(), techid::OCV);
    // The first measurement moved above the multiplexer with the Up button.
    ASSERT_NE(ShowTechniqueForm(1), nullptr);
    Find<QToolButton>(&form, "btnUp")->click();
    Pump(20);
    ASSERT_EQ(e.Technique(0)->GetTechID(), techid::OCV);
    ASSERT_EQ(e.Technique(1)->GetTechID(), techid::MUX);
    ASSERT_EQ(e.Technique(10)->GetTechID(), techid::MUXLOOP);
    SelectThePlatesElectrodes(ShowTechniqueForm(1));
    ASSERT_FALSE(HasFatalFailure());

    const std::vector<std::string> names = RunToItsEnd(e, "keys.kxr");
    ASSERT_EQ(names.size(), 11u);
    for (const int k : {0, 2, 9}) {
        ASSERT_FALSE(names[static_cast<size_t>(k)].empty()) << k;
        EXPECT_FALSE(ReadFileValues(names[static_cast<size_t>(k)], {4})[4].empty())
            << names[static_cast<size_t>(k)];
    }
    const auto text = platform::ReadWholeFile(Tmp.Root() + "data/keys.kxs");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("\r\nTECHNIQUE1=154\r\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("\r\nTECHNIQUE10=160\r\n"), std::string::npos) << *text;
    EXPECT_EQ(text->find("\r\nPARAM100="), std::string::npos) << *text;
    EXPECT_NE(text->find("\r\n; PARAM100 not stored: shared by parameters of the techniques at positions 1 "
                         "and 10\r\n"),
              std::string::npos)
        << *text;
    e.CloseConnection();
}

// An entry of the "Matrix" folder that is no file (a named pipe, a link to a device that never ends) is
// not read: picking it answers at once, with an empty grid, and the log says why.
TEST_F(AppTest, AMatrixEntryThatIsNoFileIsNotReadWhenPicked) {
    PlugMultiplexerBoard();
    ASSERT_FALSE(HasFatalFailure());
    WritePlateMatrix(Tmp);
    const std::string folder = Tmp.ProgramFolder() + "Matrix/";
    ASSERT_EQ(::mkfifo((folder + "pipe.mtrx").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder + "zero.mtrx");
    experiments::TBrowser& browser = StartWithTechniques({techid::MUX, techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    editors::TTechniqueForm* mux = ShowTechniqueForm(0);
    SelectThePlatesElectrodes(mux);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(e.MatrixConfigOf(*e.Technique(0)).GetMatrix().NbCells(), 3);
    auto* files = Find<QComboBox>(mux, "cmboMatrixFile");
    for (const char* name : {"pipe", "zero"}) {
        SCOPED_TRACE(name);
        const size_t logged = foundation::ApplicationLogEntries().size();
        UserPickRow(files, files->findText(QString::fromLatin1(name)));
        Pump(20);
        const editors::TMatrixConfig& config = e.MatrixConfigOf(*e.Technique(0));
        EXPECT_EQ(config.GetFileName(), folder + name + ".mtrx");
        EXPECT_EQ(config.GetMatrix().NbCells(), 0);
        bool told = false;
        const auto entries = foundation::ApplicationLogEntries();
        for (size_t k = logged; k < entries.size(); ++k)
            told = told || entries[k].Text.find("cannot read the file") != std::string::npos;
        EXPECT_TRUE(told);
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

// The electrodes chosen on a configuration stay chosen when another copy of the program (or another user)
// replaces the configuration's file with one that lacks some of their pads, and the form is shown again:
// nothing is unselected without a word; the configuration is read again when the user picks it.
TEST_F(AppTest, TheElectrodesChosenStayWhenAnotherCopyReplacesTheConfigurationFile) {
    PlugMultiplexerBoard();
    ASSERT_FALSE(HasFatalFailure());
    WritePlateMatrix(Tmp);
    experiments::TBrowser& browser = StartWithTechniques({techid::MUX, techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.Technique(0)->GetTechID(), techid::MUX);
    SelectThePlatesElectrodes(ShowTechniqueForm(0)); // pads 1, 5 and 33
    ASSERT_FALSE(HasFatalFailure());
    ShowTechniqueForm(1);
    const auto chosen = [&] {
        const catalogue::TFileParameters& p = *e.Technique(0)->FileParams;
        std::vector<double> values;
        for (int32_t i = 0; i < p.count(); ++i)
            for (const catalogue::TVariant& v : p.GetValues(i))
                values.push_back(catalogue::VarToDouble(v));
        return values;
    };
    const std::vector<double> before = chosen();
    // The other copy's file: the third electrode on pad 40 instead of 33.
    Tmp.WriteFile("bin/Matrix/plate.mtrx",
                  "<fileinfo company=\"varnolith\" type=\"matrixconfigfile\"><matrice configname=\"P3\" "
                  "colonne=\"3\" ligne=\"1\" nbelec=\"3\" nbwell=\"1\"><e Row=\"0\" Col=\"0\" "
                  "numelec=\"1\" numpad=\"1\" idwell=\"0\"/><e Row=\"0\" Col=\"1\" numelec=\"2\" "
                  "numpad=\"5\" idwell=\"0\"/><e Row=\"0\" Col=\"2\" numelec=\"3\" numpad=\"40\" "
                  "idwell=\"0\"/></matrice></fileinfo>");
    ASSERT_NE(ShowTechniqueForm(0), nullptr);
    ShowTechniqueForm(1);
    EXPECT_EQ(chosen(), before) << "the electrode on pad 33 was unselected";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// The multiplexer loop moved above its multiplexer: Run says the sequence is invalid and starts nothing.
TEST_F(AppTest, AMultiplexerLoopMovedAboveItsMultiplexerIsRefusedAtRun) {
    PlugMultiplexerBoard();
    ASSERT_FALSE(HasFatalFailure());
    WritePlateMatrix(Tmp);
    experiments::TBrowser& browser = StartWithTechniques({techid::MUX, techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TfMainForm& form = Program->MainForm();
    experiments::TExperiment& e = *browser.GetCurExperiment();
    SelectThePlatesElectrodes(ShowTechniqueForm(0));
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowserSelection s;
    std::string why;
    ASSERT_TRUE(browser.GetCurSelection(s, why) && s.TechsNode) << why;
    UserClickTreeItem(browser.Tree(), s.TechsNode->child(2));
    UserClick(Find<QToolButton>(&form, "btnUp"));
    UserClick(Find<QToolButton>(&form, "btnUp"));
    ASSERT_EQ(e.Technique(0)->GetTechID(), techid::MUXLOOP);
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/moved.kxr");
        UserClick(run);
    }
    Pump(50);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Cannot run experiment: Invalid configuration MUX techniques !"});
    EXPECT_FALSE(e.IsRunning());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Tmp.Root() + "data"))
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
