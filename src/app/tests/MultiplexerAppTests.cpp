// A multiplexer run as the user builds it: a matrix configuration chosen from the program's "Matrix"
// folder, its electrodes selected on the grid, the multiplexer loop closing the sequence; the run
// records every selected pad in turn into a file named after the configuration, and the settings file
// keeps the configuration's file name.
#include "AppFixture.h"
#include "UserActions.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/VarnolithGrid.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "platform/Files.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

namespace techid = catalogue::techid;
constexpr int kPadNumberVar = 209;

// The simulated instrument's channels carry a multiplexer board.
void PlugMultiplexerBoard() {
    TChannelInfos board{};
    board.BoardVersion = 3;
    board.FirmwareCode = 2;
    board.FirmwareVersion = 556;
    board.XilinxVersion = 0x0403;
    board.ZBoard = 1;
    board.LinearScanBoard = 1;
    board.MUXBoard = 1;
    board.MemSize = 1 << 20;
    board.MaxIRange = 10;
    board.MinIRange = 1;
    board.MaxBandwidth = 9;
    ASSERT_EQ(lu::test::SimCtl().SetChannelInfos("127.0.0.1", 0, &board), 0);
}

// Three electrodes in a row on pads 1, 5 and 33, in the program's "Matrix" folder; its path.
std::string WritePlateMatrix(lu::test::TTempProgramFolder& folder) {
    folder.WriteFile(
        "bin/Matrix/plate.mtrx",
        "<fileinfo company=\"varnolith\" type=\"matrixconfigfile\"><matrice configname=\"P3\" "
        "colonne=\"3\" ligne=\"1\" nbelec=\"3\" nbwell=\"1\"><e Row=\"0\" Col=\"0\" numelec=\"1\" "
        "numpad=\"1\" idwell=\"0\"/><e Row=\"0\" Col=\"1\" numelec=\"2\" numpad=\"5\" idwell=\"0\"/>"
        "<e Row=\"0\" Col=\"2\" numelec=\"3\" numpad=\"33\" idwell=\"0\"/></matrice></fileinfo>");
    return folder.ProgramFolder() + "Matrix/plate.mtrx";
}

// The multiplexer's form: the configuration picked from its list, the three electrodes selected in the
// selection window (a click on the first, shift and a click on the last).
void SelectThePlatesElectrodes(editors::TTechniqueForm* mux) {
    ASSERT_NE(mux, nullptr);
    auto* files = Find<QComboBox>(mux, "cmboMatrixFile");
    const int entry = files->findText(QStringLiteral("plate"));
    ASSERT_GE(entry, 0);
    UserPickRow(files, entry);
    bool selected = false;
    WhenModalShows<editors::TVarnolithGridSelection>([&](editors::TVarnolithGridSelection& shownWindow) {
        auto* window = &shownWindow;
        editors::TVarnolithGrid* grid = window->VarnolithGrid1;
        const auto centre = [&](int col) {
            return QPoint(col * (grid->DefaultColWidth + grid->GridLineWidth) + grid->DefaultColWidth / 2,
                          grid->DefaultRowHeight / 2);
        };
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, centre(0));
        QTest::mouseClick(grid, Qt::LeftButton, Qt::ShiftModifier, centre(2));
        UserClick(window->findChild<QPushButton*>(QStringLiteral("btnOK")));
        selected = true;
    });
    UserClick(Find<QPushButton>(mux, "btnSelect"));
    ASSERT_TRUE(selected);
}

TEST_F(AppTest, AMultiplexerRunRecordsTheElectrodesSelectedOnTheGridInTurn) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(200.0), 0);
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
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000));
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

} // namespace
} // namespace lu::app::test
