// Printing and the report through the assembled program: the LOG viewer of a text data file names the
// file the user opened and prints its settings, then the text LOG beside it, through the printer
// layout (the parameter table in columns, the file's lines at twice the margin) to a PDF file or says
// that printing failed; the print page refuses a printer that is gone; the report made from the
// shipped template keeps each label left of its edit. A text data file whose description holds a value
// that does not convert opens and says which line.
#include "AppFixture.h"
#include "UserActions.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <qcustomplot.h>
#include <algorithm>
#include <filesystem>
#include <map>

#include "datafiles/LogHistory.h"
#include "datafiles/tests/RawFileMaker.h"
#include "experiments/ui/AboutForm.h"
#include "foundation/LuFormat.h"
#include "graphs/windows/PrintLayout.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/tests/RecordingPrinter.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/ReportWin.h"
#include "graphs/windows/ui/SettingWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeePrint.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/ParamCodes.h"
#include "datafiles/LeBytes.h"
#include "datafiles/tests/RawFileMaker.h"
#include "graphs/model/Services.h"
#include "catalogue/TechniqueTables.h"
#include "textio/SettingsDescription.h"

namespace lu::app::test {
namespace {

constexpr int kPrintCvCode = 6;

class PrintAndReportApp : public AppTest {
protected:
    void TearDown() override {
        graphs::GraphWinServices().PrintDialog.Unbind();
        AppTest::TearDown();
    }
    // Triggers the chart menu's item and runs `act` on the modal window it opens.
    template <class W>
    void RunChartItem(graphs::TTeeGraph* g, const char* item, const std::function<void(W&)>& act) {
        RunModal<W>(g->PopupMnu2D()->findChild<QAction*>(item), act);
    }
    // The full settings description of a CV recorded on channel 5 into `file`, after `header`.
    void WriteDescription(const std::string& file, const std::string& header) {
        datafiles::TLogHead head;
        head.ExpCode = kPrintCvCode;
        datafiles::InitCellCharacteristics(head.CellChar);
        head.LogRecord.SetU8(textio::TRunChannelInfo::oChannel, 5);
        head.LogRecord.SetI32(textio::TRunChannelInfo::oSerial, -1);
        head.RunInfo.SetU8(textio::TRunRecord::oModel, 2);
        head.RunInfo.SetStr(textio::TRunRecord::oPath, 255, "C:\\data\\described.kxr");
        head.Params.NbSweep = 1;
        head.Params.NbParam = catalogue::TechniqueTables().NB_PARAM_GRID[kPrintCvCode];
        head.Params.BufSize =
            catalogue::AllocParamBuffer(head.Params.pBuf, kPrintCvCode, 1,
                                        catalogue::TechniqueTables().PARAM_TYPE_FILE, head.Params.NbParam);
        ASSERT_GT(head.Params.BufSize, 0);
        std::fill(head.Params.pBuf.begin(), head.Params.pBuf.end(), uint8_t{0});
        datafiles::TSettingsOutput out;
        out.Target = datafiles::stFile;
        ASSERT_TRUE(textio::WriteRunInfo(catalogue::TechniqueTables(), out, header, file, head, {}, {}));
    }
    // Prints the viewer's file on a recording printer: the texts drawn, by line (y) and place (x).
    static std::map<double, std::map<double, std::string>> PrintedRows(graphs::TSettingWin& w) {
        graphs::test::TRecordingPrinter printer;
        EXPECT_TRUE(w.PrintFile(printer));
        std::map<double, std::map<double, std::string>> rows;
        for (const graphs::test::TPrintedText& t : printer.Texts()) {
            EXPECT_EQ(t.Font.family().toStdString(), "Arial");
            EXPECT_FALSE(t.Text.contains('\t')) << t.Text.toStdString();
            rows[t.At.y() + 100000.0 * t.Page][t.At.x()] = t.Text.toStdString();
        }
        return rows;
    }
};

TEST_F(PrintAndReportApp, LogViewerOfATextDataFileNamesItAndPrintsThroughThePrinterLayout) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/described.kxt";
    WriteDescription(file, "Ondrix ASCII FILE\r\nNb header lines : 0");
    const std::string points = "time/s\tEwe/V\tI/mA\r\n0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n";
    Tmp.WriteFile("data/described.kxt", Tmp.ReadFile("data/described.kxt") + points);
    const auto load = [&](const std::string& path) {
        return LoadDataFileFromMenu(path, [](graphs::TLegendWin& legend) {
            UserChooseAxes(legend, 4, 6);
            UserClick(legend.bOK);
            return legend.result();
        });
    };
    ASSERT_EQ(load(file), 1) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->Traces()->SelectedTrace(), nullptr);
    ASSERT_NE(g->Traces()->SelectedTrace()->FileRecord().FileName, file); // read through a converted copy

    std::string printTo;
    graphs::GraphWinServices().PrintDialog.Bind([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printTo));
        return true;
    });
    RunChartItem<graphs::TSettingWin>(g, "mnuLOG", [&](graphs::TSettingWin& w) {
        // The history of the file the user opened, not of the converted copy.
        EXPECT_EQ(w.windowTitle().toStdString(), "described.kxt LOG");
        EXPECT_EQ(w.cbFileName->currentText().toStdString(), "described.kxt");
        EXPECT_EQ(w.lInfo->text().toStdString(),
                  "2 points (" +
                      foundation::InsertDigitSeparators(std::to_string(std::filesystem::file_size(file))) +
                      " bytes)");
        const std::string memo = w.Memo->toPlainText().toStdString();
        EXPECT_EQ(memo.find(".tmp"), std::string::npos) << memo;
        EXPECT_NE(memo.find("Ei (V)   "), std::string::npos) << memo; // one padded line on screen
        w.grab().save(QString::fromStdString(ShotPath("h66-log-viewer-text-file.png")));

        // On paper: the parameter table's values in a column of their own, the file's lines at twice
        // the margin.
        const auto rows = PrintedRows(w);
        ASSERT_FALSE(rows.empty());
        const double margin = rows.begin()->second.begin()->first;
        std::vector<double> valueColumn;
        bool fileLine = false;
        for (const auto& [y, row] : rows) {
            if (row.size() >= 2) valueColumn.push_back(std::next(row.begin())->first);
            for (const auto& [x, text] : row)
                if (text.rfind("File : ", 0) == 0) {
                    fileLine = true;
                    EXPECT_EQ(text, "File : described.kxr");
                    EXPECT_DOUBLE_EQ(x, 2 * margin);
                }
        }
        EXPECT_TRUE(fileLine);
        ASSERT_GE(valueColumn.size(), 5u);
        EXPECT_GT(valueColumn[0], margin);
        EXPECT_EQ(std::count(valueColumn.begin(), valueColumn.end(), valueColumn[0]),
                  static_cast<std::ptrdiff_t>(valueColumn.size()));

        printTo = Tmp.Root() + "data/log.pdf";
        UserClick(Find<QPushButton>(&w, "bPrint"));
        EXPECT_EQ(Tmp.ReadFile("data/log.pdf").rfind("%PDF", 0), 0u);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        printTo = Tmp.Root() + "no-such-folder/log.pdf";
        UserClick(Find<QPushButton>(&w, "bPrint"));
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Printing failed !"});
        Boxes.Clear();
    });

    // A text data file without a description: nothing known of it, under its own name; then the text
    // LOG beside it.
    const std::string plain = Tmp.Root() + "data/plain.kxt";
    Tmp.WriteFile("data/plain.kxt", "Ondrix ASCII FILE\r\nNb header lines : 3\r\n" + points);
    ASSERT_EQ(load(plain), 1) << ::testing::PrintToString(Boxes.Texts());
    g = graphs::GraphWinManager().GetActiveGraph();
    const auto showPlain = [&](graphs::TSettingWin& w) {
        const int at = w.cbFileName->findText("plain.kxt");
        ASSERT_GE(at, 0);
        UserPickRow(w.cbFileName, at);
        w.cbFileNameClick();
    };
    RunChartItem<graphs::TSettingWin>(g, "mnuLOG", [&](graphs::TSettingWin& w) {
        showPlain(w);
        EXPECT_EQ(w.Memo->toPlainText().toStdString(),
                  "*** Do not find LOG and settings into " + plain + " file ***");
        EXPECT_EQ(w.windowTitle().toStdString(), "LOG");
    });
    WriteDescription(Tmp.Root() + "data/plain.kxl", datafiles::kLogFileHeader);
    RunChartItem<graphs::TSettingWin>(g, "mnuLOG", [&](graphs::TSettingWin& w) {
        showPlain(w);
        EXPECT_EQ(w.windowTitle().toStdString(), "plain.kxt LOG");
        EXPECT_EQ(w.Memo->toPlainText().toStdString().rfind(datafiles::kLogFileHeader, 0), 0u);
    });
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A description line whose value does not convert: the points still open, and the user is told which
// file's settings were dropped and at which line (the first, a middle and the last value line).
TEST_F(PrintAndReportApp, ATextDataFileWhoseDescriptionHoldsAValueThatDoesNotConvertOpensAndSaysWhere) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    WriteDescription(Tmp.Root() + "data/spoilt.kxt", "Ondrix ASCII FILE\r\nNb header lines : 0");
    const std::string description = Tmp.ReadFile("data/spoilt.kxt");
    // The value lines of the description before its parameter table: "label : number[ unit]".
    std::vector<std::pair<size_t, size_t>> values; // where the number starts, its length
    for (size_t at = description.find("Run on channel : "), end;
         (end = description.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = description.substr(at, end - at);
        if (line.find("Ei (V)") != std::string::npos) break;
        const size_t eq = line.find(" : ");
        if (eq == std::string::npos) continue;
        const size_t from = eq + 3, to = line.find_first_not_of("0123456789.,-+eE", from);
        if (from < line.size() && to != from && (to == std::string::npos || line[to] == ' '))
            values.emplace_back(at + from, to == std::string::npos ? line.size() - from : to - from);
    }
    ASSERT_GE(values.size(), 3u) << description;
    const std::string points = "time/s\tEwe/V\tI/mA\r\n0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n";
    int n = 0;
    for (const auto& [at, length] : {values.front(), values[values.size() / 2], values.back()}) {
        // A file of its own each time: one already open would not be loaded again.
        const std::string name = "data/spoilt-" + std::to_string(++n) + ".kxt", file = Tmp.Root() + name;
        std::string spoilt = description;
        spoilt.replace(at, length, "1x5");
        const size_t lineStart = spoilt.rfind("\r\n", at) + 2;
        const std::string line = spoilt.substr(lineStart, spoilt.find("\r\n", at) - lineStart);
        SCOPED_TRACE(line);
        Tmp.WriteFile(name, spoilt + points);
        Boxes.Clear();
        ASSERT_EQ(LoadDataFileFromMenu(file,
                                       [](graphs::TLegendWin& legend) {
                                           UserChooseAxes(legend, 4, 6);
                                           UserClick(legend.bOK);
                                           return legend.result();
                                       }),
                  1)
            << ::testing::PrintToString(Boxes.Texts());
        const std::string shown = line.substr(line.find_first_not_of(" \t"));
        EXPECT_EQ(Boxes.Texts(),
                  std::vector<std::string>{"The settings of " + file + " were not read: the line \"" + shown +
                                           "\" holds a value that does not convert. The points are loaded "
                                           "without their settings."});
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->Traces()->SelectedTrace(), nullptr);
        EXPECT_EQ(g->Traces()->SelectedTrace()->FilePointCount(), 2);
    }
}

// A stored value that does not convert is never read as 0 without a word: a value of the data file's
// own parameter table (its settings dropped), of the description of the text log beside it (the data
// file's own settings used instead), of a change entry in either (what it changes keeps its earlier value).
TEST_F(PrintAndReportApp, StoredSettingsWithAValueThatDoesNotConvertSayWhereTheyWereDropped) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const catalogue::TTechniqueTables& t = catalogue::TechniqueTables();
    int slot = 0; // the first stored single of the table, changed by the change entries
    while (t.PARAM_TYPE_FILE[kPrintCvCode][slot] != catalogue::ptype::Single)
        ++slot;
    const std::string label = t.PARAM_TITLE[kPrintCvCode][slot];
    const auto appendChange = [&](const std::string& file) {
        datafiles::TLogChange before;
        datafiles::InitCellCharacteristics(before.CellChar);
        before.Params.NbSweep = 1;
        before.Params.NbParam = t.NB_PARAM_GRID[kPrintCvCode];
        before.Params.BufSize = catalogue::AllocParamBuffer(before.Params.pBuf, kPrintCvCode, 1,
                                                            t.PARAM_TYPE_FILE, before.Params.NbParam);
        std::fill(before.Params.pBuf.begin(), before.Params.pBuf.end(), uint8_t{0});
        datafiles::TLogChange change = before;
        change.DateTime = 46000.5;
        const auto at = static_cast<size_t>(catalogue::StepSize(kPrintCvCode, slot, t.PARAM_TYPE_FILE));
        datafiles::PutF32(change.Params.pBuf.data() + at, 2.5f);
        datafiles::TSettingsOutput out;
        out.Target = datafiles::stFile;
        ASSERT_TRUE(textio::WriteSettingsChange(t, out, 2, before, change, kPrintCvCode, file));
    };
    // The value of the first line of `lineLabel` after `from` becomes "1x5"; the line as the box shows it.
    const auto spoil = [&](const std::string& file, const std::string& from, const std::string& lineLabel) {
        std::string text = Tmp.ReadFile(file);
        const size_t line = text.find("\r\n" + lineLabel, text.find(from)) + 2;
        const size_t value = text.find_first_not_of(' ', line + lineLabel.size());
        text.replace(value, text.find_first_of(" \r", value) - value, "1x5");
        Tmp.WriteFile(file, text);
        const std::string shown = text.substr(line, text.find("\r\n", line) - line);
        return shown.substr(0, shown.find_last_not_of(' ') + 1);
    };
    const std::string points = "time/s\tEwe/V\tI/mA\r\n0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n";
    const char* const dataHeader = "Ondrix ASCII FILE\r\nNb header lines : 0";
    const std::string ends = " holds a value that does not convert. ";
    struct TCase {
        const char* Name;
        bool OwnChange, Log, LogChange;
        const char* SpoiltIn; // "kxt" or "kxl"
        const char* After;    // the spoilt line follows this text
        const char* Line;     // and begins with this label (null: the changed single's)
    };
    const TCase cases[] = {
        {"own-table", false, false, false, "kxt", dataHeader, nullptr},
        {"own-change", true, false, false, "kxt", "Modify on", nullptr},
        {"log-description", false, true, false, "kxl", datafiles::kLogFileHeader, "Run on channel : "},
        {"log-table", false, true, false, "kxl", datafiles::kLogFileHeader, nullptr},
        {"log-change", false, true, true, "kxl", "Modify on", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = std::string("data/") + c.Name, kxt = Tmp.Root() + name + ".kxt",
                          kxl = Tmp.Root() + name + ".kxl";
        WriteDescription(kxt, dataHeader);
        if (c.OwnChange) appendChange(kxt);
        if (c.Log) WriteDescription(kxl, datafiles::kLogFileHeader);
        if (c.LogChange) appendChange(kxl);
        const std::string spoilt = c.SpoiltIn == std::string("kxt") ? name + ".kxt" : name + ".kxl";
        const std::string line = spoil(spoilt, c.After, c.Line ? c.Line : label);
        Tmp.WriteFile(name + ".kxt", Tmp.ReadFile(name + ".kxt") + points);
        Boxes.Clear();
        ASSERT_EQ(LoadDataFileFromMenu(kxt,
                                       [](graphs::TLegendWin& legend) {
                                           UserChooseAxes(legend, 4, 6);
                                           UserClick(legend.bOK);
                                           return legend.result();
                                       }),
                  1)
            << ::testing::PrintToString(Boxes.Texts());
        const std::string told = "the line \"" + line + "\"" + ends;
        const std::map<std::string, std::string> expected = {
            {"own-table", "The settings of " + kxt + " were not read: " + told +
                              "The points are loaded without their settings."},
            {"own-change", "A settings change in " + kxt + " was not read in full: " + told +
                               "What it changes keeps its earlier value."},
            {"log-description", "The settings log " + kxl + " was not read: " + told +
                                    "The points are loaded with the settings of " + kxt + "."},
            {"log-table", "The settings log " + kxl + " was not read: " + told +
                              "The points are loaded with the settings of " + kxt + "."},
            {"log-change", "A settings change in " + kxl + " was not read in full: " + told +
                               "What it changes keeps its earlier value."},
        };
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{expected.at(c.Name)});
    }
}

// The text log beside a recorded file without a LOG module: a change entry that cannot be read is passed
// over by the LOG viewer and the text export as by the conversion (the later change still shown) and
// named; a description refused for a value that does not convert leaves the export without its settings,
// and the user is told.
TEST_F(PrintAndReportApp, ATextLogBesideARecordedFileThatCannotBeReadInFullIsToldAndPassedOver) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const catalogue::TTechniqueTables& t = catalogue::TechniqueTables();
    int slot = 0;
    while (t.PARAM_TYPE_FILE[kPrintCvCode][slot] != catalogue::ptype::Single)
        ++slot;
    const auto appendChange = [&](const std::string& file, double at, float value) {
        datafiles::TLogChange before;
        datafiles::InitCellCharacteristics(before.CellChar);
        before.Params.NbSweep = 1;
        before.Params.NbParam = t.NB_PARAM_GRID[kPrintCvCode];
        before.Params.BufSize = catalogue::AllocParamBuffer(before.Params.pBuf, kPrintCvCode, 1,
                                                            t.PARAM_TYPE_FILE, before.Params.NbParam);
        std::fill(before.Params.pBuf.begin(), before.Params.pBuf.end(), uint8_t{0});
        datafiles::TLogChange change = before;
        change.DateTime = at;
        datafiles::PutF32(change.Params.pBuf.data() +
                              static_cast<size_t>(catalogue::StepSize(kPrintCvCode, slot, t.PARAM_TYPE_FILE)),
                          value);
        datafiles::TSettingsOutput out;
        out.Target = datafiles::stFile;
        ASSERT_TRUE(textio::WriteSettingsChange(t, out, 2, before, change, kPrintCvCode, file));
    };
    // The value of the first line of `label` becomes "1x5"; the line as the messages quote it.
    const auto spoil = [&](const std::string& file, const std::string& label) {
        std::string text = Tmp.ReadFile(file);
        const size_t line = text.find("\r\n" + label) + 2;
        const size_t value = text.find_first_not_of(' ', line + label.size());
        text.replace(value, text.find_first_of(" \r", value) - value, "1x5");
        Tmp.WriteFile(file, text);
        const std::string shown = text.substr(line, text.find("\r\n", line) - line);
        return shown.substr(0, shown.find_last_not_of(' ') + 1);
    };
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    const std::vector<std::vector<double>> points = {{0.0, 0.1, 1.5}, {0.5, 0.2, 1.25}};
    const auto exportText = [&](const std::string& name) {
        datafiles::test::TRawFile raw;
        EXPECT_TRUE(
            datafiles::test::MakeRawFile(Tmp.Root() + "data/" + name + ".kxr", 6, {4, 6, 11}, points, raw));
        ShowFileWithAxes(Tmp.Root() + "data/", name + ".kxr", 4, 6);
        const std::string text = Tmp.Root() + "data/" + name + ".kxt";
        graphs::GraphModelServices().SaveDataFileChooser.Bind(
            [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return text; });
        Boxes.Clear();
        graphs::GraphWinManager()
            .GetActiveGraph()
            ->PopupMnu2D()
            ->findChild<QAction*>("mnuSaveDataFileAs")
            ->trigger();
        graphs::GraphModelServices().SaveDataFileChooser.Unbind();
        return Tmp.ReadFile("data/" + name + ".kxt");
    };

    // Two changes, the first one's date spoilt: the second is shown, the first named where it stood.
    const std::string kxl = Tmp.Root() + "data/passed.kxl";
    WriteDescription(kxl, datafiles::kLogFileHeader);
    appendChange(kxl, 46000.5, 2.5f);
    appendChange(kxl, 46001.5, 3.5f);
    const std::string line = spoil("data/passed.kxl", "Modify on : ");
    const std::string passed = "the line \"" + line + "\" holds a value that does not convert";
    const std::string text = exportText("passed");
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"A settings change in " + kxl + " could not be read (" +
                                                      passed + "): the export is written without it."});
    EXPECT_EQ(count(text, "Modify on"), 1u) << text.substr(0, 3000);
    RunChartItem<graphs::TSettingWin>(graphs::GraphWinManager().GetActiveGraph(), "mnuLOG",
                                      [&](graphs::TSettingWin& w) {
                                          const std::string memo = w.Memo->toPlainText().toStdString();
                                          EXPECT_EQ(count(memo, "\nModify on"), 1u) << memo;
                                          EXPECT_NE(memo.find("\n*** A settings change could not be read (" +
                                                              passed + "): it is passed over ***\n"),
                                                    std::string::npos)
                                              << memo;
                                      });

    // A description refused: the export goes on without the settings, and says so.
    const std::string refusedLog = Tmp.Root() + "data/refused.kxl";
    WriteDescription(refusedLog, datafiles::kLogFileHeader);
    const std::string refused = spoil("data/refused.kxl", "Run on channel : ");
    const std::string refusedText = exportText("refused");
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"The settings log " + refusedLog +
                                                      " was not read: the line \"" + refused +
                                                      "\" holds a value that does not convert. The export "
                                                      "is written without its settings."});
    EXPECT_EQ(refusedText.find("Run on channel"), std::string::npos) << refusedText.substr(0, 3000);
    EXPECT_NE(refusedText.find("time/s"), std::string::npos) << refusedText.substr(0, 3000);
}

TEST_F(PrintAndReportApp, PrintPageRefusesAPrinterGoneAndReportLabelsStayLeftOfTheirEdits) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const auto value = [](int var, int i) { return var == 4 ? 0.1 * i : 0.01 * i; };
    Tmp.WriteFile("data/p.kxr", graphs::test::DataFileBytes({4, 6}, 20, kPrintCvCode, value));
    const std::string path = Tmp.Root() + "data/p.kxr";
    ShowFileWithAxes("", path, 4, 6);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);

    // The printer chosen in the list is no longer there: nothing goes to the PDF file instead.
    RunChartItem<graphs::TTeePrintFrm>(g, "mnuPrint", [&](graphs::TTeePrintFrm& w) {
        UserPick(w.cbxPrinters, "PDF file");
        w.cbxPrinters->addItem("Gone printer");
        UserPick(w.cbxPrinters, "Gone printer");
        UserClick(Find<QPushButton>(&w, "bbtnPrint"));
    });
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"No printer is selected : nothing was printed !"});
    Boxes.Clear();
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/p.pdf"));

    // The shipped template's rows.
    const char* bin = std::getenv("LU_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::filesystem::copy_file(std::string(bin) + "/DefaultReport.rep", graphs::DefaultReportPath(),
                               std::filesystem::copy_options::overwrite_existing);
    Boxes.Answer({platform::IDYES});
    RunChartItem<graphs::TReportWin>(g, "mnuReport", [&](graphs::TReportWin& w) {
        ASSERT_EQ(w.Labels.size(), w.Edits.size());
        bool temperature = false;
        for (size_t i = 0; i < w.Labels.size(); ++i) {
            const std::string key = platform::ToWin1252(w.Labels[i]->text());
            temperature = temperature || key == "Temperature (\xB0"
                                                "C)";
            EXPECT_LT(w.Labels[i]->geometry().right(), w.Edits[i]->x()) << key;
        }
        EXPECT_TRUE(temperature);
        w.grab().save(QString::fromStdString(ShotPath("h66-report.png")));
    });
    Boxes.Clear();
}

// The print page on a printer of 600 pixels per inch: the page is laid out in the printer's pixels
// (the columns at their place, the texts at their size in points), not enlarged by the printer's
// resolution, and the chart is drawn at that resolution; the choices made are kept however the dialog
// is closed.
TEST_F(PrintAndReportApp, PrintPageIsLaidOutAtThePrintersResolutionAndKeepsTheChoices) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/q.kxr", graphs::test::DataFileBytes({4, 6}, 20, kPrintCvCode, [](int var, int i) {
                      return var == 4 ? i : 0.01 * i;
                  }));
    ShowFileWithAxes("", Tmp.Root() + "data/q.kxr", 4, 6);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    RunChartItem<graphs::TTeePrintFrm>(g, "mnuPrint", [&](graphs::TTeePrintFrm& w) {
        w.EditorLOG->setPlainText("first line of the log");
        w.EditorComments->setPlainText("a comment");
        constexpr int kDpi = 600;
        graphs::test::TRecordingPrinter printer(kDpi);
        ASSERT_TRUE(w.PrintPageOn(printer));
        const QRect full = printer.pageLayout().fullRectPixels(kDpi);
        const QPoint origin = printer.pageLayout().paintRectPixels(kDpi).topLeft();
        std::map<std::string, graphs::test::TPrintedText> drawn;
        for (const graphs::test::TPrintedText& t : printer.Texts())
            drawn[t.Text.toStdString()] = t;
        for (const char* text : {"LOG", "first line of the log", "Comments", "a comment"})
            ASSERT_EQ(drawn.count(text), 1u) << text << " " << ::testing::PrintToString(drawn.size());
        const double logLeft = full.width() * 4 / 100 - origin.x();
        const double commentsLeft = full.width() / 2 + graphs::PageMm(5, kDpi) - origin.x();
        EXPECT_NEAR(drawn["LOG"].At.x(), logLeft, 1);
        EXPECT_NEAR(drawn["first line of the log"].At.x(), logLeft, 1);
        EXPECT_NEAR(drawn["Comments"].At.x(), commentsLeft, 1);
        EXPECT_GT(drawn["first line of the log"].At.y(), drawn["LOG"].At.y());
        // The chart is drawn, not pasted as a picture of the screen: its axis title is a text above
        // the columns.
        const std::string axisTitle = g->DataChart2D()->xAxis->label().toStdString();
        ASSERT_FALSE(axisTitle.empty());
        ASSERT_EQ(drawn.count(axisTitle), 1u) << axisTitle;
        EXPECT_LT(drawn[axisTitle].At.y(), drawn["LOG"].At.y());
        EXPECT_LT(drawn["a comment"].At.y(), full.height());
        // 10 and 8 points at 600 pixels per inch.
        const auto pixels = [](const graphs::test::TPrintedText& t) { return t.Font.pixelSize() * t.Scale; };
        EXPECT_NEAR(pixels(drawn["LOG"]), 10 * kDpi / 72.0, 1);
        EXPECT_NEAR(pixels(drawn["first line of the log"]), 8 * kDpi / 72.0, 1);

        // Esc closes the dialog and keeps the boxes as they are.
        UserTick(w.cbPrintLOG, false);
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    });
    RunChartItem<graphs::TTeePrintFrm>(g, "mnuPrint", [&](graphs::TTeePrintFrm& w) {
        EXPECT_FALSE(w.cbPrintLOG->isChecked());
        UserTick(w.cbPrintLOG);
        w.close(); // the window's close button
    });
    EXPECT_TRUE(graphs::PrintChoices().Log);
    graphs::PrintChoices() = {};
}

// One release date: the About window's, and the same under the version on the print page.
TEST_F(PrintAndReportApp, TheAboutWindowAndThePrintPageGiveOneReleaseDate) {
    Start();
    ShowMainWindow();
    experiments::TfLuAbout about;
    about.show();
    Pump(20);
    const QString release = about.findChild<QLabel*>("lblrelease")->text();
    EXPECT_EQ(release, "released on August 26, 2014");
    about.close();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/r.kxr", graphs::test::DataFileBytes({4, 6}, 20, kPrintCvCode, [](int var, int i) {
                      return var == 4 ? i : 0.01 * i;
                  }));
    ShowFileWithAxes("", Tmp.Root() + "data/r.kxr", 4, 6);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    QString comment;
    RunChartItem<graphs::TTeePrintFrm>(
        g, "mnuPrint", [&](graphs::TTeePrintFrm& w) { comment = w.EditorComments->toPlainText(); });
    EXPECT_TRUE(comment.endsWith("\n" + release)) << comment.toStdString();
    Boxes.Clear();
}

} // namespace

// A report written by hand or by another program may hold a value longer than an edit takes (255
// characters): it is shown whole, and OK without a change leaves it as it was (it was cut to 255
// characters). The user's change of another value is stored.
TEST_F(PrintAndReportApp, OkKeepsAReportValueLongerThanAnEditTakes) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const auto value = [](int var, int i) { return var == 4 ? 0.1 * i : 0.01 * i; };
    Tmp.WriteFile("data/r.kxr", graphs::test::DataFileBytes({4, 6}, 20, kPrintCvCode, value));
    const std::string longValue(400, 'x');
    Tmp.WriteFile("data/r.rep", "[Notes]\r\nComments=" + longValue + "\r\nOperator=A\r\n");
    ShowFileWithAxes("", Tmp.Root() + "data/r.kxr", 4, 6);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    RunChartItem<graphs::TReportWin>(g, "mnuReport", [&](graphs::TReportWin& w) {
        ASSERT_EQ(w.Edits.size(), 2u);
        EXPECT_EQ(w.Edits[0]->text().size(), 400);
        w.Edits[1]->selectAll();
        QTest::keyClicks(w.Edits[1], "B");
        UserClick(Find<QPushButton>(&w, "bOK"));
    });
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    platform::TIniFile stored(Tmp.Root() + "data/r.rep");
    EXPECT_EQ(stored.ReadString("Notes", "Comments", ""), longValue);
    EXPECT_EQ(stored.ReadString("Notes", "Operator", ""), "B");
}

// A text data file made of one endless line (sparse: nothing written past its first bytes) is refused
// with a word at the bound, never read whole into memory; the file stays as it is and nothing opens.
TEST_F(PrintAndReportApp, ATextDataFileWithAnEndlessLineIsRefusedAtTheBound) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    WriteDescription(Tmp.Root() + "data/titles.kxt", "Ondrix ASCII FILE\r\nNb header lines : 0");
    const std::string description = Tmp.ReadFile("data/titles.kxt");
    const struct {
        const char* Name;
        std::string Head;
        uintmax_t Size;
    } cases[] = {
        {"first-line", "Ondrix ASCII FILE", uintmax_t{2} << 30},
        {"point-line", description + "time/s\tEwe/V\tI/mA\r\n0.00\t0.1", uintmax_t{64} << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = std::string("data/") + c.Name + ".kxt", file = Tmp.Root() + name;
        Tmp.WriteFile(name, c.Head);
        std::filesystem::resize_file(file, c.Size);
        Boxes.Clear();
        EXPECT_EQ(LoadDataFileFromMenu(file), -1) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{datafiles::TooLongLineMessage(file),
                                                           "Cannot load " + file + " file"}));
        EXPECT_EQ(std::filesystem::file_size(file), c.Size);
        EXPECT_EQ(platform::ReadFileStart(file, c.Head.size()), c.Head);
    }
    // The text log beside a sound text data file: the points open with the file's own settings, and
    // the user learns why the log was passed over.
    const std::string head = "Ondrix LOG FILE\r\n", file = Tmp.Root() + "data/beside.kxt",
                      log = Tmp.Root() + "data/beside.kxl";
    Tmp.WriteFile("data/beside.kxt",
                  description + "time/s\tEwe/V\tI/mA\r\n0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n");
    Tmp.WriteFile("data/beside.kxl", head);
    std::filesystem::resize_file(log, uintmax_t{2} << 30);
    Boxes.Clear();
    EXPECT_EQ(LoadDataFileFromMenu(file,
                                   [](graphs::TLegendWin& legend) {
                                       UserChooseAxes(legend, 4, 6);
                                       UserClick(legend.bOK);
                                       return legend.result();
                                   }),
              1);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{datafiles::TooLongLineMessage(log) +
                                       " The points are loaded with the settings of " + file + "."});
    EXPECT_EQ(std::filesystem::file_size(log), uintmax_t{2} << 30);
}

// A LOG module cut inside its changes: the viewer shows the head and the changes read and says the
// history stops there, never the settings description in its place without a word; the file stays.
TEST_F(PrintAndReportApp, TheLogViewerOfAFileWhoseHistoryIsCutSaysSo) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    datafiles::test::TRawFile raw;
    ASSERT_TRUE(datafiles::test::MakeRawFile(Tmp.Root() + "data/cut.kxr", kPrintCvCode, {4, 11, 6},
                                             {{0, 2.0, 1.5}, {0.5, 2.1, 1.25}}, raw));
    datafiles::ClearFileRecord(raw.Header, raw.Rec);
    datafiles::TLogHead head;
    head.ExpCode = kPrintCvCode;
    datafiles::InitCellCharacteristics(head.CellChar);
    head.LogRecord.SetI32(textio::TRunChannelInfo::oSerial, -1);
    head.Params.NbSweep = 1;
    head.Params.NbParam = catalogue::TechniqueTables().NB_PARAM_GRID[kPrintCvCode];
    head.Params.BufSize = catalogue::AllocParamBuffer(
        head.Params.pBuf, kPrintCvCode, 1, catalogue::TechniqueTables().PARAM_TYPE_FILE, head.Params.NbParam);
    std::fill(head.Params.pBuf.begin(), head.Params.pBuf.end(), uint8_t{0});
    std::vector<datafiles::TLogChange> changes(2);
    for (auto& change : changes) {
        change.CellChar = head.CellChar;
        change.Params = head.Params;
    }
    ASSERT_TRUE(datafiles::AppendLogModule(raw.Name, head, changes));
    // The last change loses its end (the module is the last of the file).
    const uintmax_t size = std::filesystem::file_size(raw.Name) - 8;
    std::filesystem::resize_file(raw.Name, size);

    ShowFileWithAxes(Tmp.Root() + "data/", "cut.kxr", 4, 6);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
    RunChartItem<graphs::TSettingWin>(g, "mnuLOG", [&](graphs::TSettingWin& w) {
        const std::string memo = w.Memo->toPlainText().toStdString();
        EXPECT_NE(memo.find("Ei (V)"), std::string::npos) << memo; // the head read
        EXPECT_NE(
            memo.find("The settings history of cut.kxr is cut: the changes after these could not be read."),
            std::string::npos)
            << memo;
    });
    EXPECT_EQ(std::filesystem::file_size(raw.Name), size);
}

} // namespace lu::app::test
