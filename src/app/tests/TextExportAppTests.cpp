// A CV recorded on the simulated instrument, written out as text as a user does: Save Data File As
// with a text data file name, and the text export window opened from the chart's menu.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QListWidget>
#include <QTimer>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MainWindowDriver.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DataModule.h"
#include "datafiles/LoopIndexes.h"
#include "catalogue/TechniqueTables.h"
#include "catalogue/ParamBlocks.h"
#include "textio/SettingsDescription.h"
#include "datafiles/LogModule.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/tests/RawFileMaker.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuFormat.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"
#include "textio/ui/ExpTextWin.h"

namespace lu::app::test {
namespace {

using lu::test::PumpUntil;
using lu::test::TOneSaveAnswer;

constexpr int32_t kTextCvTechnique = 103;

std::string TextFileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TextExportApp : public AppTest {
protected:
    void TearDown() override {
        graphs::GraphModelServices().SaveDataFileChooser.Unbind();
        AppTest::TearDown();
    }
    // A CV of two cycles recorded on channel 1; its file.
    std::string RecordTextCv() { return RecordCv(kTextCvTechnique, 1, "cvtext.kxr"); }
};

TEST_F(TextExportApp, ARecordedCvIsSavedAsATextDataFile) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    ShowMainWindow();
    const std::string recorded = RecordTextCv();
    ASSERT_FALSE(recorded.empty());

    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        legend.show();
        UserClick(legend.bOK);
        return static_cast<int>(QDialog::Accepted);
    };
    manager.ShowDataFile("", recorded);
    graphs::TTeeGraphWin* window = manager.FindFileWin(recorded);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = window->GetActiveGraph();
    ASSERT_NE(g, nullptr);

    // Save Data File As a text data file: the titles and every point.
    const std::string text = Tmp.Root() + "data/cvtext.kxt";
    graphs::GraphModelServices().SaveDataFileChooser.Bind(
        [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return text; });
    g->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs")->trigger();
    const std::string kxt = TextFileContents(text);
    ASSERT_EQ(kxt.rfind("Ondrix ASCII FILE\r\nNb header lines : ", 0), 0u) << kxt.substr(0, 200);
    const size_t headerLines = std::stoul(kxt.substr(37, 9));
    std::vector<std::string> lines;
    for (size_t at = 0;;) {
        const size_t end = kxt.find("\r\n", at);
        lines.push_back(kxt.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    ASSERT_GT(lines.size(), headerLines);
    // A recording keeps no LOG module beside its points, so the header is the short one: the titles
    // follow the count line.
    EXPECT_EQ(headerLines, 3u) << kxt.substr(0, 600);
    const std::string titles = lines[headerLines - 1];
    EXPECT_NE(titles.find("time/s\t"), std::string::npos) << titles;
    EXPECT_NE(titles.find("Ewe/V"), std::string::npos);
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileDataCache(recorded, header, rec));
    EXPECT_EQ(lines.size() - headerLines, static_cast<size_t>(header.NbPoints));
    // Every data line has the title's columns.
    const auto columns = std::count(titles.begin(), titles.end(), '\t');
    for (size_t i = headerLines; i < lines.size(); ++i)
        ASSERT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), columns) << i;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    // "Export As text..." of the chart menu opens the text export window with the file listed; Export
    // writes the text data file beside it.
    std::filesystem::remove(text);
    QAction* exportAsText = g->PopupMnu2D()->findChild<QAction*>("mnuExportAsText");
    ASSERT_NE(exportAsText, nullptr);
    EXPECT_TRUE(exportAsText->isVisible());
    bool shown = false;
    WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& shownWin) {
        auto* win = &shownWin;
        shown = true;
        EXPECT_EQ(win->windowTitle(), "Text File Exportation");
        ASSERT_EQ(win->ListBox1->count(), 1);
        EXPECT_EQ(win->ListBox1->item(0)->text().toStdString(), recorded);
        UserClick(win->bExport);
        UserClick(win->bClose);
    });
    exportAsText->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(TextFileContents(text), kxt);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A file recorded every millisecond saved as a text data file: every time keeps its own text, which reads
// back as the recorded time (the automatic decimals of the technique would give two).
TEST_F(TextExportApp, MillisecondTimesKeepTheirOwnTexts) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    std::vector<std::vector<double>> points;
    for (int i = 0; i < 500; ++i)
        points.push_back({(2000 + i) / 1000.0, 0.1 + 1e-4 * i, 1.5});
    datafiles::test::TRawFile raw;
    ASSERT_TRUE(datafiles::test::MakeRawFile(Tmp.Root() + "data/fast.kxr", 6, {4, 6, 11}, points, raw));
    ShowFileWithAxes(Tmp.Root() + "data/", "fast.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(raw.Name);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    const std::string text = Tmp.Root() + "data/fast.kxt";
    graphs::GraphModelServices().SaveDataFileChooser.Bind(
        [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return text; });
    window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs")->trigger();
    const std::string kxt = TextFileContents(text);
    const size_t titles = kxt.find("time/s\t");
    ASSERT_NE(titles, std::string::npos) << kxt.substr(0, 300);
    size_t at = kxt.find("\r\n", titles) + 2;
    for (const std::vector<double>& p : points) {
        const size_t tab = kxt.find('\t', at);
        ASSERT_NE(tab, std::string::npos);
        const std::string time = kxt.substr(at, tab - at);
        EXPECT_EQ(std::strtod(time.c_str(), nullptr), p[0]) << time;
        at = kxt.find("\r\n", tab);
        at = at == std::string::npos ? kxt.size() : at + 2;
    }
    EXPECT_EQ(at, kxt.size()) << "one line a point";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    // Times off the grid of whole steps (1 ms steps from 0.3 ms) read back within a hundredth of the step.
    std::vector<std::vector<double>> offGrid;
    for (int i = 0; i < 50; ++i)
        offGrid.push_back({0.0003 + i / 1000.0, 0.1, 1.5});
    datafiles::test::TRawFile shifted;
    ASSERT_TRUE(
        datafiles::test::MakeRawFile(Tmp.Root() + "data/shifted.kxr", 6, {4, 6, 11}, offGrid, shifted));
    ShowFileWithAxes(Tmp.Root() + "data/", "shifted.kxr", 4, 6);
    graphs::TTeeGraphWin* second = graphs::GraphWinManager().FindFileWin(shifted.Name);
    ASSERT_NE(second, nullptr) << ::testing::PrintToString(Boxes.Texts());
    const std::string shiftedText = Tmp.Root() + "data/shifted.kxt";
    graphs::GraphModelServices().SaveDataFileChooser.Bind(
        [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return shiftedText; });
    second->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs")->trigger();
    const std::string skxt = TextFileContents(shiftedText);
    at = skxt.find("\r\n", skxt.find("time/s\t")) + 2;
    for (const std::vector<double>& p : offGrid) {
        const size_t tab = skxt.find('\t', at);
        ASSERT_NE(tab, std::string::npos);
        const std::string time = skxt.substr(at, tab - at);
        EXPECT_NEAR(std::strtod(time.c_str(), nullptr), p[0], 0.01 * 0.001) << time;
        at = skxt.find("\r\n", tab);
        at = at == std::string::npos ? skxt.size() : at + 2;
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// An impedance file exported as a Stelvane conductivity file from the chart's "Export As text...": the
// cell constant is typed in the window in cm-1 with its decimals, and every conductivity is that
// constant over the point's Re(Z), here in mS/cm.
TEST_F(TextExportApp, TheTypedCellConstantMakesTheConductivities) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::vector<double> resistances = {10.0, 20.0, 40.0};
    std::vector<std::vector<double>> points;
    for (size_t i = 0; i < resistances.size(); ++i)
        points.push_back({static_cast<double>(i), 1000.0 / (i + 1), resistances[i], 1.0});
    datafiles::test::TRawFile raw;
    ASSERT_TRUE(datafiles::test::MakeRawFile(Tmp.Root() + "data/cell.kxr", 29, {4, 32, 37, 38}, points, raw));
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 37, 38);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(raw.Name);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    bool shown = false;
    double typed = 0;
    WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& shownWin) {
        auto* win = &shownWin;
        shown = true;
        UserPick(win->cbEISFormat, "Stelvane Conductivity Ascii File (*.sva)");
        foundation::TNumEdit* kcell = win->ne_cond_k;
        EXPECT_TRUE(kcell->isEnabled());
        QTest::mouseClick(kcell, Qt::LeftButton, {}, QPoint(4, kcell->height() / 2));
        if (kcell->Editor()) {
            kcell->Editor()->selectAll();
            QTest::keyClicks(kcell->Editor(), "0.35");
            QTest::keyClick(kcell->Editor(), Qt::Key_Return);
        }
        typed = kcell->Value();
        UserClick(win->bExport);
        UserClick(win->bClose);
    });
    window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuExportAsText")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_NEAR(typed, 0.35, 1e-12);
    const std::string sva = TextFileContents(Tmp.Root() + "data/cell.sva");
    EXPECT_NE(sva.find("\"_UNITY\"\t\"Conductivity/mScm-1\"\r\n"), std::string::npos) << sva.substr(0, 300);
    size_t at = sva.find("\"_DATA\"\r\n");
    ASSERT_NE(at, std::string::npos) << sva;
    at += 9;
    for (double re : resistances) {
        const size_t tab = sva.find('\t', at);
        ASSERT_NE(tab, std::string::npos) << sva.substr(at);
        EXPECT_NEAR(std::strtod(sva.c_str() + tab + 1, nullptr), 0.35 / re * 1e3, 1e-4) << sva.substr(at, 40);
        at = sva.find("\r\n", tab);
        at = at == std::string::npos ? sva.size() : at + 2;
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A file recorded with a pH probe on analog input 1, exported in the user's units: the probe's column
// carries the title the file's graphs give it, and the other columns their own.
TEST_F(TextExportApp, UserUnitsNameTheExternalDevicesInputs) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    datafiles::TFileSettings settings;
    settings.ExpCode = 6;
    datafiles::InitCellCharacteristics(settings.CellChar);
    datafiles::ResetEweCtrlSettings(settings.AdvParams, 0);
    datafiles::ClearExtDevConfig(settings.ExtDevice);
    settings.ExtDevice.SetU8(datafiles::TExtDevConfig::oKind, 3); // "Other"
    settings.ExtDevice.SetU8(datafiles::TExtDevConfig::oDevice, 1);
    settings.ExtDevice.SetInputFlag(1, true);
    settings.ExtDevice.SetInputTitle(1, "pH/u");
    datafiles::test::TRawFile raw;
    raw.Name = Tmp.Root() + "data/probe.kxr";
    raw.Header = datafiles::test::Ids({4, 6, 16});
    raw.Rec.FileName = raw.Name;
    int handle = -1;
    int64_t size = 0;
    std::string error;
    const bool made =
        datafiles::CreateDataFile(raw.Rec, handle, raw.Header, settings, false, true, size, error);
    datafiles::CloseFileSafe(handle);
    ASSERT_TRUE(made) << error;
    ASSERT_TRUE(datafiles::test::AppendPoints(raw, {{0, 0.1, 7.0}, {1, 0.2, 6.5}}));
    ShowFileWithAxes(Tmp.Root() + "data/", "probe.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(raw.Name);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    bool shown = false;
    auto exportInUserUnits = [&] {
        shown = false;
        WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& shownWin) {
            auto* win = &shownWin;
            shown = true;
            UserTick(win->rUsersUnits);
            UserClick(win->bExport);
            UserClick(win->bClose);
        });
        window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuExportAsText")->trigger();
    };
    exportInUserUnits();
    ASSERT_TRUE(shown);
    const std::string kxt = TextFileContents(Tmp.Root() + "data/probe.kxt");
    const size_t titles = kxt.find("\r\ntime/s\t");
    ASSERT_NE(titles, std::string::npos) << kxt;
    EXPECT_EQ(kxt.substr(titles + 2, kxt.find("\r\n", titles + 2) - titles - 2), "time/s\tEwe/V\tpH/u");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    // The file's graphs show potentials in mV: Ewe is exported in mV, the probe's pH as recorded.
    graphs::TGraphSetup style;
    graphs::GraphSetupList().GetCurrent(style);
    style.Units.Use_unit_E = 1;
    style.Units.Unit_E = 1;
    ASSERT_TRUE(graphs::WriteGraphStyleFile(graphs::GraphStyleFileName(raw.Name), style));
    Boxes.Answer({platform::IDYES}); // the text file of the first export is rewritten
    exportInUserUnits();
    ASSERT_TRUE(shown);
    const std::string inMilliVolts = TextFileContents(Tmp.Root() + "data/probe.kxt");
    const size_t mvTitles = inMilliVolts.find("\r\ntime/s\t");
    ASSERT_NE(mvTitles, std::string::npos) << inMilliVolts;
    const size_t row = inMilliVolts.find("\r\n", mvTitles + 2) + 2;
    std::vector<double> values;
    for (const char* at = inMilliVolts.c_str() + row; *at && *at != '\r';) {
        char* end = nullptr;
        values.push_back(std::strtod(at, &end));
        if (end == at) break;
        at = end;
    }
    ASSERT_EQ(values.size(), 3u) << inMilliVolts.substr(mvTitles);
    EXPECT_NEAR(values[1], 100, 1e-3) << "Ewe in mV";
    EXPECT_NEAR(values[2], 7, 1e-6) << "the pH is no potential";
}

// Two voltammograms of four loops in the text export window: the arrow keys move through the list as
// clicks do, each file showing its own choice and indexes (the edit grey only while disabled), and
// each exports what it was given.
TEST_F(TextExportApp, TheArrowKeysShowEachFilesOwnLoops) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    std::vector<std::string> files;
    for (const char* name : {"first.kxr", "second.kxr"}) {
        std::vector<std::vector<double>> points;
        for (int i = 0; i < 4; ++i)
            points.push_back({1.0 * i, 0.1 * i, 1.5});
        datafiles::test::TRawFile raw;
        ASSERT_TRUE(datafiles::test::MakeRawFile(Tmp.Root() + "data/" + name, 6, {4, 6, 11}, points, raw));
        ASSERT_TRUE(datafiles::AppendLoopModule(raw.Name, datafiles::TLoopTable{0, 1, 2, 3, 4}, false));
        files.push_back(raw.Name);
    }
    ShowFileWithAxes(Tmp.Root() + "data/", "first.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(files[0]);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    TOneFileChooser chooser(files[1]);
    bool shown = false;
    WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& shownWin) {
        auto* win = &shownWin;
        shown = true;
        UserClick(win->bAdd);
        ASSERT_EQ(win->ListBox1->count(), 2);
        ASSERT_EQ(win->ListBox1->currentRow(), 1);
        // The loop edit greys while "all" is chosen and turns back to the window colour with "loop".
        const QPalette style = QApplication::palette(win->tHLightSel);
        EXPECT_EQ(win->tHLightSel->palette().color(QPalette::Base), style.color(QPalette::Button));
        UserPick(win->cbHLightSel, "loop");
        EXPECT_TRUE(win->tHLightSel->isEnabled());
        EXPECT_EQ(win->tHLightSel->palette().color(QPalette::Base), style.color(QPalette::Base));
        UserType(win->tHLightSel, "3");
        QTest::keyClick(win->ListBox1, Qt::Key_Up);
        EXPECT_EQ(win->cbHLightSel->currentText().toStdString(), "all");
        EXPECT_EQ(win->tHLightSel->text().toStdString(), "");
        UserPick(win->cbHLightSel, "loop");
        UserType(win->tHLightSel, "0-1");
        QTest::keyClick(win->ListBox1, Qt::Key_Down);
        EXPECT_EQ(win->tHLightSel->text().toStdString(), "3");
        UserClick(win->bExport);
        UserClick(win->bClose);
    });
    window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuExportAsText")->trigger();
    ASSERT_TRUE(shown);
    for (const char* written : {"first_0.kxt", "first_1.kxt", "second_3.kxt"})
        EXPECT_TRUE(std::filesystem::exists(Tmp.Root() + "data/" + written)) << written;
    for (const char* none : {"first_2.kxt", "second_0.kxt", "second_1.kxt", "first.kxt", "second.kxt"})
        EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/" + none)) << none;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// The selection edit takes digits, "-" and ";" only, yet lets Tab and Shift+Tab move on; Escape, from the
// edit or from a button, closes the window as its Close button does.
TEST_F(TextExportApp, TheSelectionEditLetsTheKeyboardLeaveAndEscapeCloses) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    std::vector<std::vector<double>> points;
    for (int i = 0; i < 4; ++i)
        points.push_back({1.0 * i, 0.1 * i, 1.5});
    datafiles::test::TRawFile raw;
    ASSERT_TRUE(datafiles::test::MakeRawFile(Tmp.Root() + "data/keys.kxr", 6, {4, 6, 11}, points, raw));
    ASSERT_TRUE(datafiles::AppendLoopModule(raw.Name, datafiles::TLoopTable{0, 1, 2, 3, 4}, false));
    ShowFileWithAxes(Tmp.Root() + "data/", "keys.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(raw.Name);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    for (const bool fromEdit : {true, false}) {
        int result = -1;
        WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& shownWin) {
            auto* win = &shownWin;
            QObject::connect(win, &QDialog::finished, [&](int r) { result = r; });
            [&] {
                QApplication::setActiveWindow(win);
                ASSERT_TRUE(QTest::qWaitForWindowActive(win));
                UserPick(win->cbHLightSel, "loop");
                ASSERT_TRUE(win->tHLightSel->isEnabled());
                win->tHLightSel->setFocus();
                ASSERT_TRUE(win->tHLightSel->hasFocus());
                const int beeps = Boxes.Beeps();
                QTest::keyClicks(win->tHLightSel, "1x;");
                EXPECT_EQ(win->tHLightSel->text().toStdString(), "1;");
                EXPECT_EQ(Boxes.Beeps(), beeps + 1);
                QTest::keyClick(win->tHLightSel, Qt::Key_Tab);
                EXPECT_FALSE(win->tHLightSel->hasFocus()) << "Tab moves on";
                win->tHLightSel->setFocus();
                QTest::keyClick(win->tHLightSel, Qt::Key_Backtab, Qt::ShiftModifier);
                EXPECT_FALSE(win->tHLightSel->hasFocus()) << "Shift+Tab moves back";
                EXPECT_EQ(Boxes.Beeps(), beeps + 1);
                QWidget* target = win->tHLightSel;
                if (!fromEdit) target = win->bExport;
                target->setFocus();
                QTest::keyClick(target, Qt::Key_Escape);
            }();
            if (win->isVisible()) win->done(-2);
        });
        window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuExportAsText")->trigger();
        EXPECT_EQ(result, QDialog::Accepted) << (fromEdit ? "from the edit" : "from a button");
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A channel asked for the automatic text copy of its file: the processed companion built while the run
// records gets its text data file beside it, and the channel keeps asking.
TEST_F(TextExportApp, TheAutomaticTextCopyOfARecordedFile) {
    Start();
    datafiles::test::TRawFile raw;
    ASSERT_TRUE(datafiles::test::MakeRawFile(Tmp.Root() + "auto.kxr", 6, {4, 11, 6},
                                             {{0, 2.0, 1.5}, {1, 2.0, 1.5}, {2, 2.0, 1.5}}, raw));
    auto& device = foundation::DeviceTable(1);
    foundation::DeviceFlags().ChannelPresent[0] = true;
    device.Active = 1;
    device.EntryCount = 1;
    device.AutoTextExport = 1;
    foundation::ChannelFileTable(1, 1).FileData.FileName = raw.Name;
    foundation::ChannelFileTable(1, 1).FileVariables.NbPoints = 3;
    datafiles::TFileVarRec requested, ph;
    requested.VarIds[0] = 13; // Q-Qo
    requested.NbVar = 1;
    datafiles::TDataFileRec pr;
    ASSERT_TRUE(datafiles::BuildProcessedFile(requested, raw.Header, raw.Rec, pr, ph));
    EXPECT_EQ(device.AutoTextExport, 1);
    const std::string copy = TextFileContents(Tmp.Root() + "auto.kxt");
    EXPECT_EQ(copy.rfind("Ondrix ASCII FILE\r\n", 0), 0u) << copy.substr(0, 100);
    EXPECT_NE(copy.find("(Q-Qo)/mA.h"), std::string::npos) << copy.substr(0, 300);
    device.AutoTextExport = 0;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A run that started between two seconds, exported in absolute time with two decimals from the text
// export window: each time is the start plus the elapsed seconds, the start's own fraction included.
TEST_F(TextExportApp, AbsoluteTimesKeepTheStartsFractionOfASecond) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    datafiles::test::TRawFile raw;
    ASSERT_TRUE(datafiles::test::MakeRawFile(Tmp.Root() + "data/abs.kxr", 6, {4, 11, 6},
                                             {{0, 2.0, 1.5}, {12.5, 2.0, 1.5}, {13.25, 2.0, 1.5}}, raw));
    datafiles::ClearFileRecord(raw.Header, raw.Rec);
    datafiles::TLogHead head;
    head.ExpCode = 6;
    datafiles::InitCellCharacteristics(head.CellChar);
    head.LogRecord.SetI32(textio::TRunChannelInfo::oSerial, -1);
    double start = 0;
    ASSERT_TRUE(foundation::TryEncodeDateTime(2026, 12, 13, 10, 5, 30, 750, start));
    const auto bits = std::bit_cast<uint64_t>(start);
    for (size_t b = 0; b < 8; ++b)
        head.RunInfo.SetU8(textio::TRunRecord::oStart + b, static_cast<uint8_t>(bits >> (8 * b)));
    head.Params.NbSweep = 1;
    head.Params.NbParam = catalogue::TechniqueTables().NB_PARAM_GRID[6];
    head.Params.BufSize = catalogue::AllocParamBuffer(
        head.Params.pBuf, 6, 1, catalogue::TechniqueTables().PARAM_TYPE_FILE, head.Params.NbParam);
    std::fill(head.Params.pBuf.begin(), head.Params.pBuf.end(), uint8_t{0});
    std::vector<datafiles::TLogChange> changes;
    ASSERT_TRUE(datafiles::AppendLogModule(raw.Name, head, changes));

    ShowFileWithAxes(Tmp.Root() + "data/", "abs.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = window->GetActiveGraph();
    ASSERT_NE(g, nullptr);
    bool shown = false;
    WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& shownWin) {
        auto* win = &shownWin;
        shown = true;
        UserClick(win->findChild<QRadioButton*>("rdio_absolute_time"));
        UserPick(win->findChild<QComboBox*>("cbNbDigits"), "2");
        UserClick(win->bExport);
        UserClick(win->bClose);
    });
    g->PopupMnu2D()->findChild<QAction*>("mnuExportAsText")->trigger();
    foundation::SharedOptions().TextExportAbsoluteTime = false;
    EXPECT_TRUE(shown);
    const std::string copy = TextFileContents(Tmp.Root() + "data/abs.kxt");
    std::vector<std::string> times;
    for (size_t at = copy.find("\n12/13/2026"); at != std::string::npos;
         at = copy.find("\n12/13/2026", at + 1))
        times.push_back(copy.substr(at + 1, copy.find('\t', at) - at - 1));
    EXPECT_EQ(times, (std::vector<std::string>{"12/13/2026 10:05:30.75", "12/13/2026 10:05:43.25",
                                               "12/13/2026 10:05:44.00"}))
        << copy;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    // The text opened again shows the recorded times, fractions included.
    ShowFileWithAxes(Tmp.Root() + "data/", "abs.kxt", 4, 6);
    graphs::TTeeGraph* reopened = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(reopened->Traces()->At(0)->DataFileName(), Tmp.Root() + "data/abs.kxt");
    std::vector<double> xs(reopened->Traces()->At(0)->XValues().begin(),
                           reopened->Traces()->At(0)->XValues().end());
    EXPECT_EQ(xs, (std::vector<double>{0, 12.5, 13.25}));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A file whose columns are titled "Analog IN 1/V min", "DQ/mA.h", "Unk10" and "I/A/cm2" (titles that
// begin with another variable's title) saved as a text data file opens again with those variables.
TEST_F(TextExportApp, ATextDataFileOpensAgainWithTheVariablesItWasSavedWith) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::vector<int> ids = {4, 6, 59, 25, 95, 83};
    for (int id : ids)
        ASSERT_FALSE(datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(id)].empty()) << id;
    ASSERT_EQ(datafiles::VarCatalogue().VAR_NAME[59], "Analog IN 1/V min");
    ASSERT_EQ(datafiles::VarCatalogue().VAR_NAME[25], "DQ/mA.h");
    ASSERT_EQ(datafiles::VarCatalogue().VAR_NAME[95], "Unk10");
    ASSERT_EQ(datafiles::VarCatalogue().VAR_NAME[83], "I/A/cm2");
    std::vector<std::vector<double>> points;
    for (int i = 0; i < 4; ++i)
        points.push_back({1.0 * i, 0.5, 0.25 * i, 2.0, 3.0, 4.0});
    datafiles::test::TRawFile raw;
    ASSERT_TRUE(
        datafiles::test::MakeRawFile(Tmp.Root() + "data/titles.kxr", 6, {4, 6, 59, 25, 95, 83}, points, raw));
    ShowFileWithAxes(Tmp.Root() + "data/", "titles.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(raw.Name);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    const std::string text = Tmp.Root() + "data/titles.kxt";
    graphs::GraphModelServices().SaveDataFileChooser.Bind(
        [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return text; });
    window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs")->trigger();
    graphs::GraphModelServices().SaveDataFileChooser.Unbind();
    ASSERT_NE(TextFileContents(text).find("Analog IN 1/V min\tDQ/mA.h\tUnk10\tI/A/cm2"), std::string::npos);

    ShowFileWithAxes(Tmp.Root() + "data/", "titles.kxt", 4, 6);
    graphs::TTeeGraph* reopened = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
    const graphs::TChartTrace* trace = reopened->Traces()->At(0);
    EXPECT_EQ(trace->DataFileName(), text);
    const auto& vars = trace->FileVars();
    EXPECT_EQ(std::vector<int>(vars.VarIds.begin(), vars.VarIds.begin() + vars.NbVar), ids);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
