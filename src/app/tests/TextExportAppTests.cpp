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
#include <functional>
#include <map>

#include "MainWindowDriver.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DataModule.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/VarIds.h"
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

// The rows of a text from the line that begins with `title` and a tab (that line first), cut at the tabs
// (an empty text for an empty cell).
std::vector<std::vector<std::string>> RowsFromTitle(const std::string& text, const std::string& title) {
    std::vector<std::vector<std::string>> cells;
    for (size_t at = text.find("\r\n" + title + "\t"); at != std::string::npos && at + 2 < text.size();) {
        const size_t end = std::min(text.find("\r\n", at + 2), text.size());
        cells.emplace_back();
        for (size_t from = at + 2;;) {
            const size_t tab = std::min(text.find('\t', from), end);
            cells.back().push_back(text.substr(from, tab - from));
            if (tab == end) break;
            from = tab + 1;
        }
        at = end;
    }
    return cells;
}

// "Export as Text..." of the active graph's menu.
void TriggerExportAsText() {
    graphs::GraphWinManager()
        .GetActiveGraph()
        ->PopupMnu2D()
        ->findChild<QAction*>("mnuExportAsText")
        ->trigger();
}

// "Export as Text..." of the active graph's menu: the export window's Load answered with `files`, `choose`
// done in the window, Export and Close clicked; whether the window showed.
bool ExportTextFromActiveGraph(const std::vector<std::string>& files,
                               const std::function<void(textio::TExpTextWin&)>& choose) {
    bool shown = false;
    WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& win) {
        shown = true;
        {
            TFilesChooser chooser(files);
            UserClick(win.bLoad);
        }
        choose(win);
        UserClick(win.bExport);
        UserClick(win.bClose);
    });
    TriggerExportAsText();
    return shown;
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

// The numbers of a text's data lines: from the line after the one that starts with `after` (from the first
// line when empty), each line split at tabs or at " , "; the lines up to the first without a number.
std::vector<std::vector<double>> ExportedRows(const std::string& text, const std::string& after) {
    std::vector<std::vector<double>> rows;
    size_t at = 0;
    if (!after.empty()) {
        const size_t line = text.rfind(after, 0) == 0 ? 0 : text.find("\n" + after);
        if (line == std::string::npos) return rows;
        at = text.find('\n', line + 1);
        at = at == std::string::npos ? text.size() : at + 1;
    }
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::vector<double> row;
        const std::string line = text.substr(at, end - at);
        for (const char* p = line.c_str(); *p;) {
            char* next = nullptr;
            const double v = std::strtod(p, &next);
            if (next == p) break;
            row.push_back(v);
            p = next;
            while (*p == '\t' || *p == ' ' || *p == ',')
                ++p;
        }
        if (row.empty()) break;
        rows.push_back(row);
        at = end + 2;
    }
    return rows;
}

// A column of an export: the variable (its catalogue type keeps the values) and the values the file's own
// points give it (stored values as the file holds them, computed ones by their closed forms from those).
struct TExportedColumn {
    int Id;
    std::vector<double> Expected;
};

// Every export of the text export window read back against the values of the data files it was given: the
// program's text, the ZSimpWin and ZView columns, the Stelvane conductivity, the DigiElch voltammogram and
// several files merged into one text, each with automatic and with fixed digits. The columns the files
// store, the variables computed from them (the power from Ewe and I; Re(Z), -Im(Z) and the admittance from
// |Z| and its phase, also in the impedance and conductivity files of a file that stores only those; the
// conductivity from Re(Z)) and the charge of a cycling file's processed companion (as that data file holds
// it). With automatic digits a value reads back as its type holds it; with fixed digits within half the last
// decimal.
TEST_F(TextExportApp, EveryExportFormatReadsBackAsTheValuesOfTheFile) {
    namespace dv = datafiles;
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string data = Tmp.Root() + "data/";
    constexpr int kPoints = 8;
    // Values that take every digit of their type; the times on a quarter-second grid (two decimals).
    const std::vector<double> awkward = {0.123456789, -98765.4321, 1.23456789e-7, 1023.99994,
                                         1000.00006,  -2.5e-4,     0.0,           31.4159265};
    std::map<std::string, std::vector<int>> storedIds; // the variables each file stores, in order
    const auto fileOf = [&](const std::string& name, int expCode, const std::vector<int>& ids,
                            const std::function<double(int id, int i)>& value, double firstTime = 0.75) {
        std::vector<std::vector<double>> points;
        for (int i = 0; i < kPoints; ++i) {
            std::vector<double> point;
            for (int id : ids)
                point.push_back(id == dv::kVarTime_s ? 0.25 * i + firstTime
                                                     : static_cast<double>(static_cast<float>(value(id, i))));
            points.push_back(point);
        }
        datafiles::test::TRawFile raw;
        EXPECT_TRUE(datafiles::test::MakeRawFile(Tmp.Root() + "data/" + name, expCode, ids, points, raw));
        datafiles::ClearFileRecord(raw.Header, raw.Rec);
        storedIds[raw.Name] = ids;
        return raw.Name;
    };
    const auto at = [&](int i) { return awkward[static_cast<size_t>(i % kPoints)]; };
    constexpr int kOldPeis = 29, kOldCv = 6, kGcpl = 4;
    // Re(Z) and -Im(Z) stored, with Ewe and <I> (the power computed).
    const std::string z = fileOf("z.kxr", kOldPeis, {4, 32, 37, 38, 6, 11}, [&](int id, int i) {
        return id == 32   ? 1e5 / std::pow(3.7, i)
               : id == 37 ? 10.0 + std::fabs(at(i)) + 1e-3 * i
               : id == 38 ? at(i + 3)
               : id == 6  ? at(i)
                          : at(i + 5);
    });
    // |Z| and its phase stored (Re(Z), -Im(Z) and the admittance computed).
    const std::string polar = fileOf("polar.kxr", kOldPeis, {4, 32, 36, 35}, [&](int id, int i) {
        return id == 32 ? 1e4 / std::pow(2.3, i) : id == 36 ? 5.0 + 123.456789 * i : -87.654321 + 11.1 * i;
    });
    const std::string cv =
        fileOf("cv.kxr", kOldCv, {4, 6, 11}, [&](int id, int i) { return id == 6 ? at(i) : at(i + 2); });
    // Recorded an eighth of a second after each point of the others (merged between their rows).
    const std::string later = fileOf(
        "later.kxr", kOldCv, {4, 11, 6}, [&](int id, int i) { return id == 6 ? at(i + 1) : at(i + 4); },
        0.875);
    const std::string cycling = fileOf("gcpl.kxr", kGcpl, {4, 6, 8, 7}, [&](int id, int i) {
        return id == 6   ? 3.0 + 0.01234567 * i
               : id == 8 ? 1.5 - 0.25 * i
                         : 1.234567e-4 * (i + 1) * (i % 3 - 1);
    });
    const auto values = [](const std::string& file, int id) { return ReadFileValues(file, {id})[id]; };
    // The polar file's |Z| and phase (radians): Re(Z) and -Im(Z) by their closed forms.
    const std::vector<double> polarM = values(polar, 36), polarPhase = values(polar, 35);
    const auto rad = [=](size_t i) { return polarPhase[i] * M_PI / 180.0; };
    std::vector<double> polarRe, polarMinusIm;
    for (size_t i = 0; i < kPoints; ++i) {
        polarRe.push_back(polarM[i] * std::cos(rad(i)));
        polarMinusIm.push_back(-polarM[i] * std::sin(rad(i)));
    }
    const auto computed = [&](int id, const std::function<double(size_t)>& of) {
        TExportedColumn column{id, {}};
        for (size_t i = 0; i < kPoints; ++i)
            column.Expected.push_back(of(i));
        return column;
    };
    const auto power = [&](const std::string& file, int current) {
        const std::vector<double> e = values(file, 6), in = values(file, current);
        return computed(dv::kVarP_W, [=](size_t i) { return std::fabs(e[i] * in[i]) * 1e-3; });
    };
    // The columns of the program's own text of a file, by the catalogue's titles.
    const auto ownColumns = [&](const std::string& file, const std::vector<int>& ids) {
        std::vector<TExportedColumn> c;
        for (int id : ids)
            c.push_back({id, values(file, id)});
        if (file == z) c.push_back(power(z, 11));
        if (file == cycling) {
            c.push_back(power(cycling, 8));
            // The charge of the processed companion, as that data file holds it.
            c.push_back({dv::kVarQMinusQo_mAh,
                         values(data + "gcpl" + datafiles::kProcessedExt, dv::kVarQMinusQo_mAh)});
        }
        if (file == polar) {
            const std::vector<double>& m = polarM;
            c.push_back({37, polarRe});
            c.push_back({38, polarMinusIm});
            c.push_back(computed(119, [=](size_t i) { return std::cos(-rad(i)) / m[i]; }));
            c.push_back(computed(120, [=](size_t i) { return std::sin(-rad(i)) / m[i]; }));
            c.push_back(computed(121, [=](size_t i) { return 1 / m[i]; }));
            c.push_back(computed(122, [=](size_t i) { return -polarPhase[i]; }));
        }
        return c;
    };
    const double kcell = 0.35; // typed; the options keep it as a single
    struct TExportRound {
        const char* Format; // the entry of the format list
        bool DigiElch;
        const char* Digits; // the entry of the digits list
        std::vector<std::string> Files;
        const char* Extension;
        const char* After; // the line before the data lines
    };
    const char* own = "Ondrix Text Format (*.kxt)";
    const char* zsimpwin = "ZSimWin Format (*.txt)";
    const char* zview = "Zview Format (*.txt)";
    const char* stelvane = "Stelvane Conductivity Ascii File (*.sva)";
    const std::vector<TExportRound> rounds = {
        {own, false, "Auto", {z, polar, cv, cycling}, ".kxt", "time/s\t"},
        {own, false, "3", {z, polar, cv, cycling}, ".kxt", "time/s\t"},
        // ZSimpWin's first line counts the points.
        {zsimpwin, false, "Auto", {z, polar}, ".txt", "8"},
        {zsimpwin, false, "4", {z, polar}, ".txt", "8"},
        {zview, false, "Auto", {z, polar}, ".txt", ""},
        {zview, false, "2", {z, polar}, ".txt", ""},
        {stelvane, false, "Auto", {z, polar}, ".sva", "\"_DATA\""},
        {stelvane, false, "5", {z, polar}, ".sva", "\"_DATA\""},
        {own, true, "Auto", {cv}, ".use", "number of E(V), I(A) couples"},
        {own, true, "3", {cv}, ".use", "number of E(V), I(A) couples"},
    };
    static_assert(kPoints == 8);
    ShowFileWithAxes(data, "z.kxr", 37, 38);
    ASSERT_NE(graphs::GraphWinManager().GetActiveGraph(), nullptr);
    int checked = 0;
    std::vector<std::string> faults;
    // A value read back against the file's: with automatic digits (half 0) as the variable's type holds it
    // (a single to its 24 bits, a double to its 53), with fixed digits within half the last decimal.
    const auto readsBack = [&](const std::string& where, int id, size_t point, double read, double expected,
                               double half) {
        const bool isSingle = dv::VarCatalogue().VAR_TYPE[static_cast<size_t>(id)] == dv::kVarSingle;
        const double typed = std::fabs(expected) * (isSingle ? 1.2e-7 : 1e-13);
        ++checked;
        if (!(std::fabs(read - expected) <= half * (1 + 1e-9) + typed + 1e-300))
            faults.push_back(where + ": " + dv::VarCatalogue().VAR_NAME[static_cast<size_t>(id)] +
                             " of point " + std::to_string(point) + " reads back " + std::to_string(read) +
                             " for " + foundation::FormatGeneral(expected, 17, '.'));
    };
    for (const TExportRound& round : rounds) {
        const std::string name =
            std::string(round.Format) + (round.DigiElch ? " DigiElch" : "") + ", " + round.Digits + " digits";
        for (const std::string& file : round.Files)
            std::filesystem::remove(foundation::RemoveExtension(file) + round.Extension);
        std::filesystem::remove(data + "gcpl" + datafiles::kProcessedExt);
        const bool shown = ExportTextFromActiveGraph(round.Files, [&](textio::TExpTextWin& win) {
            UserPick(win.cbEISFormat, QString::fromLatin1(round.Format));
            UserTick(win.cbDigiElchFormat, round.DigiElch);
            UserPick(win.cbNbDigits, QString::fromLatin1(round.Digits));
            if (win.ne_cond_k->isEnabled()) UserTypeNumber(win.ne_cond_k, "0.35");
        });
        ASSERT_TRUE(shown) << name;
        EXPECT_TRUE(Boxes.Texts().empty()) << name << ": " << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        const bool fixed = std::string(round.Digits) != "Auto";
        const double half = fixed ? 0.5 * std::pow(10.0, -std::atoi(round.Digits)) : 0;
        for (const std::string& file : round.Files) {
            const std::string target = foundation::RemoveExtension(file) + round.Extension;
            const std::string text = TextFileContents(target);
            std::vector<TExportedColumn> columns;
            std::vector<int> places; // the text's column of each expected column
            if (round.DigiElch) {
                const std::vector<double> in = values(cv, 11);
                columns = {{6, values(cv, 6)}, computed(11, [=](size_t i) { return -1e-3 * in[i]; })};
                places = {0, 1};
            } else if (round.Format == zsimpwin || round.Format == zview) {
                // The polar file's Re(Z) and -Im(Z) computed from |Z| and its phase; Im(Z) is -(-Im(Z)).
                const std::vector<double> im = file == polar ? polarMinusIm : values(z, 38);
                columns = {{32, values(file, 32)},
                           {37, file == polar ? polarRe : values(z, 37)},
                           computed(38, [=](size_t i) { return -im[i]; })};
                places = {0, 1, 2};
            } else if (round.Format == stelvane) {
                // The conductivity in the unit the file names.
                const size_t unit = text.find("Conductivity/");
                const std::string prefix = unit == std::string::npos ? "?" : text.substr(unit + 13, 1);
                const double factor = prefix == "S" ? 1 : prefix == "m" ? 1e3 : prefix == "n" ? 1e9 : 1e6;
                const std::vector<double> re = file == polar ? polarRe : values(z, 37);
                columns = {{4, values(file, 4)}, computed(dv::kVarConductivity_Spcm, [=](size_t i) {
                               return static_cast<float>(kcell) / re[i] * factor;
                           })};
                places = {0, 1};
            } else {
                columns = ownColumns(file, storedIds.at(file));
                // The titles line, by the catalogue's titles.
                const size_t line = text.find("\ntime/s\t");
                const std::string titles =
                    line == std::string::npos ? ""
                                              : text.substr(line + 1, text.find("\r\n", line + 1) - line - 1);
                std::vector<std::string> names;
                for (size_t from = 0; from <= titles.size();) {
                    const size_t tab = std::min(titles.find('\t', from), titles.size());
                    names.push_back(titles.substr(from, tab - from));
                    from = tab + 1;
                }
                for (const TExportedColumn& c : columns) {
                    const auto it = std::find(names.begin(), names.end(),
                                              dv::VarCatalogue().VAR_NAME[static_cast<size_t>(c.Id)]);
                    places.push_back(it == names.end() ? -1 : static_cast<int>(it - names.begin()));
                }
            }
            const std::vector<std::vector<double>> rows = ExportedRows(text, round.After);
            if (rows.size() != kPoints) {
                faults.push_back(name + ", " + target + ": " + std::to_string(rows.size()) +
                                 " lines of values\n" + text.substr(0, 400));
                continue;
            }
            for (size_t k = 0; k < columns.size(); ++k) {
                const TExportedColumn& c = columns[k];
                if (places[k] < 0 || c.Expected.size() != kPoints) {
                    faults.push_back(name + ", " + target + ": no column " +
                                     dv::VarCatalogue().VAR_NAME[static_cast<size_t>(c.Id)]);
                    continue;
                }
                for (size_t i = 0; i < kPoints; ++i)
                    readsBack(name + ", " + target, c.Id, i, rows[i][static_cast<size_t>(places[k])],
                              c.Expected[i], half);
            }
        }
    }

    // The files merged into one text ("Export all files into a single (*.txt) file"): every stored column
    // of every file titled with the file's number, each point of a file on the row of its abscissa (the
    // time, or the frequency when every file has one), the file's cells empty on the other rows.
    struct TMergedRound {
        std::vector<std::string> Files;
        const char* Digits;
        int Abscissa;
    };
    const std::vector<TMergedRound> merges = {
        {{cv, later, cycling, z}, "Auto", dv::kVarTime_s},
        {{cv, later, cycling, z}, "3", dv::kVarTime_s},
        {{z, polar}, "Auto", dv::kVarFreq_Hz},
        {{z, polar}, "4", dv::kVarFreq_Hz},
    };
    const std::string merged = data + "merged.txt";
    for (const TMergedRound& round : merges) {
        const std::string name =
            "merged " + std::to_string(round.Files.size()) + " files, " + round.Digits + " digits";
        std::filesystem::remove(merged);
        const TOneSaveAnswer save(merged);
        const bool shown = ExportTextFromActiveGraph(round.Files, [&](textio::TExpTextWin& win) {
            UserTick(win.cAllinOne);
            UserPick(win.cbNbDigits, QString::fromLatin1(round.Digits));
        });
        ASSERT_TRUE(shown) << name;
        EXPECT_TRUE(Boxes.Texts().empty()) << name << ": " << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        const double half =
            std::string(round.Digits) == "Auto" ? 0 : 0.5 * std::pow(10.0, -std::atoi(round.Digits));
        // The title line and the rows after it.
        const std::string text = TextFileContents(merged);
        const std::string abscissa = dv::VarCatalogue().VAR_NAME[static_cast<size_t>(round.Abscissa)];
        const std::vector<std::vector<std::string>> cells = RowsFromTitle(text, abscissa);
        if (cells.size() < 2) {
            faults.push_back(name + ": no rows under a title line " + abscissa + "\n" + text.substr(0, 400));
            continue;
        }
        const auto number = [&](size_t row, size_t place) {
            return place < cells[row].size() ? std::strtod(cells[row][place].c_str(), nullptr) : NAN;
        };
        std::vector<int> filesOfRow(cells.size(), 0);
        for (size_t s = 0; s < round.Files.size(); ++s) {
            const std::string where = name + ", file " + std::to_string(s + 1);
            std::vector<int> ids;
            std::vector<size_t> places;
            for (int id : storedIds.at(round.Files[s])) {
                const std::string title =
                    dv::VarCatalogue().VAR_NAME[static_cast<size_t>(id)] + std::to_string(s + 1);
                const auto it = std::find(cells[0].begin(), cells[0].end(), title);
                if (id == round.Abscissa) continue;
                if (it == cells[0].end()) {
                    faults.push_back(where + ": no column " + title);
                    continue;
                }
                ids.push_back(id);
                places.push_back(static_cast<size_t>(it - cells[0].begin()));
            }
            std::vector<int> read = ids;
            read.push_back(round.Abscissa);
            std::map<int, std::vector<double>> values = ReadFileValues(round.Files[s], read);
            size_t point = 0;
            for (size_t r = 1; r < cells.size(); ++r) {
                size_t filled = 0;
                for (size_t place : places)
                    filled += place < cells[r].size() && !cells[r][place].empty();
                if (filled == 0) continue;
                if (filled != places.size() || point >= kPoints) {
                    faults.push_back(where + ": row " + std::to_string(r) + " holds " +
                                     std::to_string(filled) + " of its " + std::to_string(places.size()) +
                                     " cells (point " + std::to_string(point) + ")");
                    break;
                }
                ++filesOfRow[r];
                readsBack(where, round.Abscissa, point, number(r, 0), values[round.Abscissa][point], half);
                for (size_t k = 0; k < ids.size(); ++k)
                    readsBack(where, ids[k], point, number(r, places[k]), values[ids[k]][point], half);
                ++point;
            }
            if (point != kPoints)
                faults.push_back(where + ": " + std::to_string(point) + " rows for its " +
                                 std::to_string(kPoints) + " points");
        }
        // The rows follow the abscissa (times rising, frequencies falling), each holding some file's point.
        for (size_t r = 1; r < cells.size(); ++r) {
            if (filesOfRow[r] == 0) faults.push_back(name + ": row " + std::to_string(r) + " holds no point");
            if (r > 1 && (round.Abscissa == dv::kVarTime_s ? number(r, 0) < number(r - 1, 0)
                                                           : number(r, 0) > number(r - 1, 0)))
                faults.push_back(name + ": row " + std::to_string(r) + " out of order");
        }
    }
    std::cout << rounds.size() + merges.size() << " exports, " << checked << " values read back\n";
    RecordProperty("Values", checked);
    EXPECT_GT(checked, 500);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << checked << "\n"
                                << ::testing::PrintToString(faults);
}

} // namespace

// Files of several loops and of different shapes (point counts, variables and their order) exported whole,
// loop by loop (each file its own loops) and in the user's units (mV, uA), each text read back against the
// values of its file: a loop's text holds that loop's points and no other, each column found by its
// variable's name, and a value in the user's units is the file's times the unit's factor.
TEST_F(TextExportApp, LoopsShapesAndUserUnitsReadBackAsTheValuesOfTheFile) {
    namespace dv = datafiles;
    Start();
    ShowMainWindow();
    const std::string data = Tmp.Root() + "data/";
    std::filesystem::create_directories(data);
    struct TShapedFile {
        std::string Name;
        std::vector<int> Ids;
        datafiles::TLoopTable Loops; // the first point of each loop, then the point count (empty: none)
        int Points;
        std::string Chosen; // the loops exported from it ("" : the file has none)
    };
    const std::vector<TShapedFile> shaped = {
        {"three", {4, 6, 11}, {0, 5, 12, 18}, 18, "0-2"},
        {"two", {4, 11, 6, 8}, {0, 4, 13}, 13, "1"},
        {"plain", {4, 6}, {}, 7, ""},
    };
    std::vector<std::string> files;
    for (size_t f = 0; f < shaped.size(); ++f) {
        const TShapedFile& s = shaped[f];
        std::vector<std::vector<double>> points;
        for (int i = 0; i < s.Points; ++i) {
            std::vector<double> point;
            for (const int id : s.Ids)
                point.push_back(id == dv::kVarTime_s ? 0.5 * i + 0.25
                                                     : static_cast<float>(0.123457 * (id + 1) * (i + 1) -
                                                                          0.7 * f + 1e-3 * i * i));
            points.push_back(point);
        }
        datafiles::test::TRawFile raw;
        ASSERT_TRUE(datafiles::test::MakeRawFile(data + s.Name + ".kxr", 6, s.Ids, points, raw));
        datafiles::ClearFileRecord(raw.Header, raw.Rec);
        if (!s.Loops.empty()) {
            ASSERT_TRUE(datafiles::AppendLoopModule(raw.Name, s.Loops, false));
        }
        files.push_back(raw.Name);
    }
    ShowFileWithAxes(data, "three.kxr", 4, 6);
    ASSERT_NE(graphs::GraphWinManager().GetActiveGraph(), nullptr);
    std::vector<std::string> faults;
    int checked = 0;
    // The points [first, end) of file `f` read back from `target`, each value times its unit's factor.
    const auto readBack = [&](const std::string& round, size_t f, const std::string& target, int first,
                              int end, const std::function<double(int id)>& factor) {
        const std::string where = round + ", " + target.substr(data.size());
        const std::string text = TextFileContents(target);
        const std::vector<std::vector<double>> rows = ExportedRows(text, "time/s\t");
        if (rows.size() != static_cast<size_t>(end - first)) {
            faults.push_back(where + ": " + std::to_string(rows.size()) + " lines of values for its " +
                             std::to_string(end - first) + " points");
            return;
        }
        const size_t line = text.find("\ntime/s\t");
        const std::string titles = text.substr(line + 1, text.find("\r\n", line + 1) - line - 1);
        const std::map<int, std::vector<double>> values = ReadFileValues(files[f], shaped[f].Ids);
        for (const int id : shaped[f].Ids) {
            // The column by its variable's name (the unit is the user's).
            const std::string title = dv::VarCatalogue().VAR_NAME[static_cast<size_t>(id)];
            const std::string name = title.substr(0, title.find('/') + 1);
            int place = -1, column = 0;
            for (size_t from = 0; from <= titles.size(); ++column) {
                const size_t tab = std::min(titles.find('\t', from), titles.size());
                if (titles.compare(from, name.size(), name) == 0 && place < 0) place = column;
                from = tab + 1;
            }
            if (place < 0) {
                faults.push_back(where + ": no column " + name + " in " + titles);
                continue;
            }
            for (int i = first; i < end; ++i) {
                const double expected = values.at(id)[static_cast<size_t>(i)] * factor(id);
                const double read = rows[static_cast<size_t>(i - first)][static_cast<size_t>(place)];
                ++checked;
                if (!(std::fabs(read - expected) <= 1e-6 * std::fabs(expected) + 1e-12))
                    faults.push_back(where + ": " + title + " of point " + std::to_string(i) +
                                     " reads back " + foundation::FormatGeneral(read, 10, '.') + " for " +
                                     foundation::FormatGeneral(expected, 10, '.'));
            }
        }
    };
    const auto none = [](int) { return 1.0; };
    const auto clear = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(data))
            if (entry.path().extension() == ".kxt") std::filesystem::remove(entry.path());
    };
    // Whole, in the stored units.
    clear();
    ASSERT_TRUE(ExportTextFromActiveGraph(files, [](textio::TExpTextWin&) {}));
    for (size_t f = 0; f < shaped.size(); ++f)
        readBack("whole", f, data + shaped[f].Name + ".kxt", 0, shaped[f].Points, none);
    // Loop by loop: each file with loops its own choice.
    clear();
    ASSERT_TRUE(ExportTextFromActiveGraph(files, [&](textio::TExpTextWin& win) {
        for (size_t f = 0; f < shaped.size(); ++f) {
            if (shaped[f].Chosen.empty()) continue;
            UserClickItem(win.ListBox1, win.ListBox1->model()->index(static_cast<int>(f), 0));
            UserPick(win.cbHLightSel, "loop");
            UserType(win.tHLightSel, QString::fromStdString(shaped[f].Chosen));
        }
    }));
    for (size_t f = 0; f < shaped.size(); ++f) {
        const TShapedFile& s = shaped[f];
        if (s.Chosen.empty()) {
            readBack("loops", f, data + s.Name + ".kxt", 0, s.Points, none);
            continue;
        }
        const int from = s.Chosen[0] - '0', to = s.Chosen.back() - '0';
        for (int loop = 0; loop + 1 < static_cast<int>(s.Loops.size()); ++loop) {
            const std::string target = data + s.Name + "_" + std::to_string(loop) + ".kxt";
            if (loop < from || loop > to) {
                if (std::filesystem::exists(target)) faults.push_back("loops: " + target + " not asked for");
                continue;
            }
            readBack("loops", f, target, static_cast<int>(s.Loops[static_cast<size_t>(loop)]),
                     static_cast<int>(s.Loops[static_cast<size_t>(loop) + 1]), none);
        }
    }
    // Whole, in the user's units: each file's graph style shows potentials in mV and currents in uA.
    for (const std::string& file : files) {
        graphs::TGraphSetup style;
        graphs::GraphSetupList().GetCurrent(style);
        style.Units.Use_unit_E = 1;
        style.Units.Unit_E = 1;
        style.Units.Use_unit_I = 1;
        style.Units.Unit_I = 2;
        style.Units.Unit_I_div = 0;
        ASSERT_TRUE(graphs::WriteGraphStyleFile(graphs::GraphStyleFileName(file), style));
    }
    clear();
    ASSERT_TRUE(
        ExportTextFromActiveGraph(files, [](textio::TExpTextWin& win) { UserTick(win.rUsersUnits); }));
    for (size_t f = 0; f < shaped.size(); ++f)
        readBack("user's units", f, data + shaped[f].Name + ".kxt", 0, shaped[f].Points,
                 [](int id) { return id == dv::kVarTime_s ? 1.0 : 1000.0; });
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    RecordProperty("Values", checked);
    EXPECT_GT(checked, 200);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << checked << "\n"
                                << ::testing::PrintToString(faults);
}

// Every format of the text export window exported loop by loop and cycle by cycle, and impedance files
// of several frequency sweeps merged into one text, each text read back against the points of its file:
// an output of a loop or a cycle holds that loop's or cycle's points, its first and last included, and no
// other (a count the format writes, ZSimpWin's and DigiElch's, counts them); in the merged text every
// point of every file comes once, in its order, with its values, and a row holds points of one sweep of
// the files (the merge on the frequency goes sweep by sweep).
TEST_F(TextExportApp, EveryFormatReadsBackLoopByLoopCycleByCycleAndSweepBySweep) {
    namespace dv = datafiles;
    Start();
    ShowMainWindow();
    const std::string data = Tmp.Root() + "data/";
    std::filesystem::create_directories(data);
    // Three sweeps of seven points; the cycles change every five points, across the sweeps' boundaries,
    // and the last cycle holds one point.
    constexpr int kPoints = 21;
    const dv::TLoopTable loops = {0, 7, 14, 21};
    const auto loopOf = [&](int i) {
        int l = 0;
        while (static_cast<size_t>(l + 2) < loops.size() && static_cast<int>(loops[l + 1]) <= i)
            ++l;
        return l;
    };
    const auto make = [&](const std::string& name, int expCode, const std::vector<int>& ids,
                          const std::function<double(int id, int i)>& value) {
        std::vector<std::vector<double>> points;
        for (int i = 0; i < kPoints; ++i) {
            std::vector<double> point;
            for (const int id : ids)
                point.push_back(id == dv::kVarTime_s        ? 0.5 * i + 0.25
                                : id == dv::kVarCycleNumber ? i / 5
                                                            : static_cast<float>(value(id, i)));
            points.push_back(point);
        }
        datafiles::test::TRawFile raw;
        EXPECT_TRUE(datafiles::test::MakeRawFile(data + name, expCode, ids, points, raw));
        datafiles::ClearFileRecord(raw.Header, raw.Rec);
        EXPECT_TRUE(datafiles::AppendLoopModule(raw.Name, loops, false));
        return raw.Name;
    };
    constexpr int kOldPeis = 29, kOldCv = 6;
    const auto sweep = [](int i, double shift) { return 1e5 / std::pow(3.0, i % 7) * (i % 2 ? shift : 1.0); };
    const std::string eis = make("eis.kxr", kOldPeis, {4, 32, 37, 38, 6, 11, 24}, [&](int id, int i) {
        return id == 32   ? sweep(i, 1.0)
               : id == 37 ? 10.0 + 1.234567 * i
               : id == 38 ? 0.3 * i - 2.5
                          : 1e-3 * i;
    });
    const std::string eis2 = make("eis2.kxr", kOldPeis, {4, 32, 37, 38, 24}, [&](int id, int i) {
        return id == 32 ? sweep(i, 1.2) : id == 37 ? 20.0 + 0.7654321 * i : 1.5 - 0.1 * i;
    });
    const std::string cv = make("cv.kxr", kOldCv, {4, 6, 11, 24}, [&](int id, int i) {
        return id == 6 ? 0.1 * std::sin(i) : 1e-3 * std::cos(0.7 * i);
    });
    const auto values = [](const std::string& file, int id) { return ReadFileValues(file, {id})[id]; };
    ShowFileWithAxes(data, "eis.kxr", 37, 38);
    ASSERT_NE(graphs::GraphWinManager().GetActiveGraph(), nullptr);
    std::vector<std::string> faults;
    int checked = 0, outputs = 0;
    // A value as its type holds it.
    const auto readsBack = [&](const std::string& where, int id, int point, double read, double expected) {
        const bool isSingle = dv::VarCatalogue().VAR_TYPE[static_cast<size_t>(id)] == dv::kVarSingle;
        ++checked;
        if (!(std::fabs(read - expected) <= std::fabs(expected) * (isSingle ? 1.2e-7 : 1e-13) + 1e-300))
            faults.push_back(where + ": " + dv::VarCatalogue().VAR_NAME[static_cast<size_t>(id)] +
                             " of point " + std::to_string(point) + " reads back " +
                             foundation::FormatGeneral(read, 10, '.') + " for " +
                             foundation::FormatGeneral(expected, 10, '.'));
    };
    const char* own = "Ondrix Text Format (*.kxt)";
    const char* zsimpwin = "ZSimWin Format (*.txt)";
    const char* zview = "Zview Format (*.txt)";
    const char* stelvane = "Stelvane Conductivity Ascii File (*.sva)";
    struct TFormat {
        const char* Format;
        bool DigiElch;
        std::string File;
        const char* Extension;
        const char* After; // the line before the data lines
    };
    // Every entry of the window's format list, with the impedance file (the program's own also with the
    // voltammogram, and with the DigiElch box ticked).
    std::vector<std::string> entries;
    WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& win) {
        for (int k = 0; k < win.cbEISFormat->count(); ++k)
            entries.push_back(win.cbEISFormat->itemText(k).toStdString());
        UserClick(win.bClose);
    });
    TriggerExportAsText();
    std::vector<TFormat> formats;
    for (const std::string& entry : entries) {
        const char* format = entry == own        ? own
                             : entry == zsimpwin ? zsimpwin
                             : entry == zview    ? zview
                             : entry == stelvane ? stelvane
                                                 : nullptr;
        if (!format) {
            ADD_FAILURE() << "the format " << entry << " has no reading here";
            continue;
        }
        formats.push_back({format, false, eis,
                           format == own        ? ".kxt"
                           : format == stelvane ? ".sva"
                                                : ".txt",
                           format == own        ? "time/s\t"
                           : format == stelvane ? "\"_DATA\""
                                                : ""});
        if (format == own) {
            formats.push_back({own, false, cv, ".kxt", "time/s\t"});
            formats.push_back({own, true, cv, ".use", "number of E(V), I(A) couples"});
        }
    }
    EXPECT_EQ(formats.size(), 6u);
    for (const TFormat& f : formats)
        for (const char* kind : {"loop", "cycle"}) {
            const std::string round = std::string(f.Format) + (f.DigiElch ? " DigiElch" : "") + " by " + kind;
            const bool byLoop = std::string(kind) == "loop";
            const int outputsOfFile = byLoop ? static_cast<int>(loops.size()) - 1 : (kPoints - 1) / 5 + 1;
            const std::string base = foundation::RemoveExtension(f.File);
            for (int k = 0; k < outputsOfFile; ++k)
                std::filesystem::remove(base + "_" + std::to_string(k) + f.Extension);
            ASSERT_TRUE(ExportTextFromActiveGraph({f.File}, [&](textio::TExpTextWin& win) {
                UserPick(win.cbEISFormat, QString::fromLatin1(f.Format));
                UserTick(win.cbDigiElchFormat, f.DigiElch);
                UserPick(win.cbNbDigits, "Auto");
                if (win.ne_cond_k->isEnabled()) UserTypeNumber(win.ne_cond_k, "0.35");
                UserClickItem(win.ListBox1, win.ListBox1->model()->index(0, 0));
                UserPick(win.cbHLightSel, QString::fromLatin1(kind));
                UserType(win.tHLightSel, QString::fromStdString("0-" + std::to_string(outputsOfFile - 1)));
            })) << round;
            EXPECT_TRUE(Boxes.Texts().empty()) << round << ": " << ::testing::PrintToString(Boxes.Texts());
            Boxes.Clear();
            for (int k = 0; k < outputsOfFile; ++k) {
                const std::string target = base + "_" + std::to_string(k) + f.Extension;
                const std::string where = round + ", " + target.substr(data.size());
                // The points of the loop or cycle, in order.
                std::vector<int> points;
                for (int i = 0; i < kPoints; ++i)
                    if (byLoop ? loopOf(i) == k : i / 5 == k) points.push_back(i);
                if (!std::filesystem::exists(target)) {
                    faults.push_back(where + ": not written");
                    continue;
                }
                ++outputs;
                const std::string text = TextFileContents(target);
                std::vector<TExportedColumn> columns;
                std::vector<int> places;
                std::string after = f.After;
                if (f.Format == zsimpwin) {
                    // The first line counts the points.
                    const std::string count = text.substr(0, text.find("\r\n"));
                    if (std::atoi(count.c_str()) != static_cast<int>(points.size()))
                        faults.push_back(where + ": the first line counts " + count + " points for its " +
                                         std::to_string(points.size()));
                    after = count;
                }
                if (f.DigiElch) {
                    const size_t line = text.find(f.After);
                    const int count =
                        line == std::string::npos ? -1 : std::atoi(text.c_str() + text.find(':', line) + 1);
                    if (count != static_cast<int>(points.size()))
                        faults.push_back(where + ": " + std::to_string(count) + " couples counted for its " +
                                         std::to_string(points.size()) + " points");
                    const std::vector<double> in = values(cv, 11);
                    columns = {{6, values(cv, 6)}, {11, {}}};
                    for (const double v : in)
                        columns[1].Expected.push_back(-1e-3 * v);
                    places = {0, 1};
                } else if (f.Format == zsimpwin || f.Format == zview) {
                    columns = {{32, values(eis, 32)}, {37, values(eis, 37)}, {38, {}}};
                    for (const double v : values(eis, 38))
                        columns[2].Expected.push_back(-v);
                    places = {0, 1, 2};
                } else if (f.Format == stelvane) {
                    const size_t unit = text.find("Conductivity/");
                    const std::string prefix = unit == std::string::npos ? "?" : text.substr(unit + 13, 1);
                    const double factor = prefix == "S" ? 1 : prefix == "m" ? 1e3 : prefix == "n" ? 1e9 : 1e6;
                    columns = {{4, values(eis, 4)}, {dv::kVarConductivity_Spcm, {}}};
                    for (const double re : values(eis, 37))
                        columns[1].Expected.push_back(static_cast<float>(0.35) / re * factor);
                    places = {0, 1};
                } else {
                    const size_t line = text.find("\ntime/s\t");
                    const std::string titles =
                        line == std::string::npos
                            ? ""
                            : text.substr(line + 1, text.find("\r\n", line + 1) - line - 1);
                    std::vector<std::string> names;
                    for (size_t from = 0; from <= titles.size();) {
                        const size_t tab = std::min(titles.find('\t', from), titles.size());
                        names.push_back(titles.substr(from, tab - from));
                        from = tab + 1;
                    }
                    const std::vector<int> ids = f.File == eis ? std::vector<int>{4, 32, 37, 38, 6, 11, 24}
                                                               : std::vector<int>{4, 6, 11, 24};
                    for (const int id : ids) {
                        columns.push_back({id, values(f.File, id)});
                        const auto it = std::find(names.begin(), names.end(),
                                                  dv::VarCatalogue().VAR_NAME[static_cast<size_t>(id)]);
                        places.push_back(it == names.end() ? -1 : static_cast<int>(it - names.begin()));
                    }
                }
                const std::vector<std::vector<double>> rows = ExportedRows(text, after);
                if (rows.size() != points.size()) {
                    faults.push_back(where + ": " + std::to_string(rows.size()) +
                                     " lines of values for its " + std::to_string(points.size()) +
                                     " points\n" + text.substr(0, 300));
                    continue;
                }
                for (size_t c = 0; c < columns.size(); ++c) {
                    if (places[c] < 0 || columns[c].Expected.size() != kPoints) {
                        faults.push_back(where + ": no column " +
                                         dv::VarCatalogue().VAR_NAME[static_cast<size_t>(columns[c].Id)]);
                        continue;
                    }
                    for (size_t r = 0; r < points.size(); ++r)
                        readsBack(where, columns[c].Id, points[r], rows[r][static_cast<size_t>(places[c])],
                                  columns[c].Expected[static_cast<size_t>(points[r])]);
                }
            }
        }

    // The two impedance files merged: on the frequency, sweep by sweep.
    const std::string merged = data + "merged.txt";
    std::filesystem::remove(merged);
    {
        const TOneSaveAnswer save(merged);
        ASSERT_TRUE(ExportTextFromActiveGraph({eis, eis2}, [&](textio::TExpTextWin& win) {
            UserTick(win.cAllinOne);
            UserPick(win.cbNbDigits, "Auto");
        }));
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
    const std::string text = TextFileContents(merged);
    const std::vector<std::vector<std::string>> cells = RowsFromTitle(text, "freq/Hz");
    ASSERT_GT(cells.size(), 1u) << text.substr(0, 400);
    std::vector<int> sweepOfRow(cells.size(), -1);
    const std::vector<std::string> mergedFiles = {eis, eis2};
    for (size_t s = 0; s < mergedFiles.size(); ++s) {
        const std::string where = "merged, file " + std::to_string(s + 1);
        std::vector<int> ids;
        std::vector<size_t> places;
        for (const int id :
             s == 0 ? std::vector<int>{4, 37, 38, 6, 11, 24} : std::vector<int>{4, 37, 38, 24}) {
            const std::string title =
                dv::VarCatalogue().VAR_NAME[static_cast<size_t>(id)] + std::to_string(s + 1);
            const auto it = std::find(cells[0].begin(), cells[0].end(), title);
            if (it == cells[0].end()) {
                faults.push_back(where + ": no column " + title);
                continue;
            }
            ids.push_back(id);
            places.push_back(static_cast<size_t>(it - cells[0].begin()));
        }
        int point = 0;
        for (size_t r = 1; r < cells.size(); ++r) {
            size_t filled = 0;
            for (const size_t place : places)
                filled += place < cells[r].size() && !cells[r][place].empty();
            if (filled == 0) continue;
            if (filled != places.size() || point >= kPoints) {
                faults.push_back(where + ": row " + std::to_string(r) + " holds " + std::to_string(filled) +
                                 " of its " + std::to_string(places.size()) + " cells (point " +
                                 std::to_string(point) + ")");
                break;
            }
            // A row holds points of one sweep of the files.
            if (sweepOfRow[r] >= 0 && sweepOfRow[r] != loopOf(point))
                faults.push_back(where + ": row " + std::to_string(r) + " holds point " +
                                 std::to_string(point) + " of sweep " + std::to_string(loopOf(point)) +
                                 " beside a point of sweep " + std::to_string(sweepOfRow[r]));
            sweepOfRow[r] = loopOf(point);
            readsBack(where, dv::kVarFreq_Hz, point, std::strtod(cells[r][0].c_str(), nullptr),
                      values(mergedFiles[s], dv::kVarFreq_Hz)[static_cast<size_t>(point)]);
            for (size_t k = 0; k < ids.size(); ++k)
                readsBack(where, ids[k], point, std::strtod(cells[r][places[k]].c_str(), nullptr),
                          values(mergedFiles[s], ids[k])[static_cast<size_t>(point)]);
            ++point;
        }
        if (point != kPoints)
            faults.push_back(where + ": " + std::to_string(point) + " rows for its " +
                             std::to_string(kPoints) + " points");
    }
    // The sweeps follow one another.
    for (size_t r = 2; r < cells.size(); ++r)
        if (sweepOfRow[r] < sweepOfRow[r - 1])
            faults.push_back("merged: row " + std::to_string(r) + " goes back to sweep " +
                             std::to_string(sweepOfRow[r]));
    std::cout << outputs << " outputs and a merge, " << checked << " values read back\n";
    EXPECT_EQ(outputs, static_cast<int>(formats.size()) * (3 + 5));
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << checked << "\n"
                                << ::testing::PrintToString(faults);
}

// Files merged into one text where one file's time is not a number, or is infinite, at some points: the
// export ends, leaving those points out, and the rows of the times that both files have are whole.
TEST_F(TextExportApp, MergingAFileWhoseTimeIsNotANumberAtSomePointsEnds) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const auto file = [&](const std::string& name, const std::vector<double>& times) {
        std::vector<std::vector<double>> points;
        for (double t : times)
            points.push_back({t, 0.5});
        datafiles::test::TRawFile raw;
        EXPECT_TRUE(datafiles::test::MakeRawFile(Tmp.Root() + "data/" + name, 6, {4, 6}, points, raw));
        datafiles::ClearFileRecord(raw.Header, raw.Rec);
        return raw.Name;
    };
    const std::string holes = file("holes.kxr", {0, 1, std::nan(""), 2, INFINITY, 3});
    const std::string plain = file("plain.kxr", {0, 1, 2, 3});
    const std::string merged = Tmp.Root() + "data/merged.txt";
    const lu::test::TOneSaveAnswer save(merged);
    Boxes.Answer({platform::IDOK}); // the files differ in length: blank cells
    ASSERT_TRUE(ExportTextFromActiveGraph({holes, plain},
                                          [&](textio::TExpTextWin& win) { UserTick(win.cAllinOne); }));
    const std::string text = TextFileContents(merged);
    const size_t title = text.find("time/s\tEwe/V1\tEwe/V2\r\n");
    ASSERT_NE(title, std::string::npos) << text.substr(0, 300);
    EXPECT_EQ(text.substr(title + 22),
              "0.00\t0.5\t0.5\r\n1.00\t0.5\t0.5\r\n2.00\t0.5\t0.5\r\n3.00\t0.5\t0.5\r\n");
}

} // namespace lu::app::test
