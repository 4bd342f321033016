// The program's own text data file opened through File > "Load Data File..." of the assembled
// program: the file is converted to a data file and reaches the file selection window of the graphs.
#include "AppFixture.h"

#include "AsciiUnitsGuard.h"

#include <QAction>
#include <QDialog>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "datafiles/DataModule.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/LogModule.h"
#include "datafiles/OpenDataFileDialog.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarIds.h"
#include "foundation/LuFormat.h"
#include "experiments/ui/MainForm.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/TechniqueTables.h"
#include "textio/SettingsDescription.h"

namespace lu::app::test {
namespace {

using TextDataReaderApp = AppTest;

// The file selection window's answer that keeps the converted data file it shows and closes with Cancel.
std::function<int(graphs::TLegendWin&)> KeepConverted(std::string& converted) {
    return [&converted](graphs::TLegendWin& legend) {
        if (legend.Model.Count() >= 1) converted = legend.Model.Slot(1).File.FileName;
        return static_cast<int>(QDialog::Rejected);
    };
}

constexpr int kAppCvCode = 6;

TEST_F(TextDataReaderApp, LoadDataFileOpensATextDataFile) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/cv.kxt";
    Tmp.WriteFile("data/cv.kxt", "Ondrix ASCII FILE\r\nNb header lines : 3\r\ntime/s\tEwe/V\tI/mA\r\n"
                                 "0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n1.00\t0.3\t1\r\n");
    Start();
    ShowMainWindow();
    EXPECT_EQ(LoadDataFileFromMenu(file), 1) << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
    datafiles::ResetOpenDataFileDialog();
}

// The first bytes of a file decide how it is read, not its name: the program's own text file and
// another vendor's text file (its format named by the dialog's filter) open under a modular file's
// extension.
class TFilteredChooser final : public platform::IFileChooserService {
public:
    TFilteredChooser(const std::string& path, int filter)
        : Answer{{path}, filter}, Previous(platform::PlatformServices().FileChoosers.Get()) {
        platform::PlatformServices().FileChoosers.Bind(this);
    }
    ~TFilteredChooser() override { platform::PlatformServices().FileChoosers.Bind(Previous); }
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override {
        return Answer.Files.front();
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override { return Answer; }

private:
    platform::TOpenFilesAnswer Answer;
    platform::IFileChooserService* Previous;
};

TEST_F(TextDataReaderApp, LoadDataFileTakesTextFilesByTheirFirstBytes) {
    constexpr int kGpesChronoFilter =
        13; // "GPES CM (Time/s, I/A)": time/s and I/A in blank-separated columns
    struct TCase {
        const char* Name;
        const char* Text;
        int Filter;
        int Points;
    };
    const TCase cases[] = {
        {"own.kxr",
         "Ondrix ASCII FILE\r\nNb header lines : 3\r\ntime/s\tEwe/V\tI/mA\r\n0.00\t0.1\t1.5\r\n"
         "0.50\t0.2\t1.25\r\n1.00\t0.3\t1\r\n",
         1, 3},
        {"foreign.kxp", "   0.1000   1.000E-03\r\n   0.2000  -2.5E-03\r\n\r\n", kGpesChronoFilter, 2},
    };
    std::filesystem::create_directories(Tmp.Root() + "data");
    Start();
    ShowMainWindow();
    auto& manager = graphs::GraphWinManager();
    const auto previous = manager.ShowLegendModal;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Tmp.WriteFile(std::string("data/") + c.Name, c.Text);
        TFilteredChooser chooser(Tmp.Root() + "data/" + c.Name, c.Filter);
        int files = -1;
        foundation::TDataFileRec shown;
        manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
            files = legend.Model.Count();
            if (files >= 1) shown = legend.Model.Slot(1).File;
            return static_cast<int>(QDialog::Rejected);
        };
        Program->MainForm().findChild<QAction*>("mnuLoadDataFile")->trigger();
        manager.ShowLegendModal = previous;
        EXPECT_EQ(files, 1) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_EQ(shown.UserFileName, Tmp.Root() + "data/" + c.Name);
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        if (!shown.FileName.empty() && datafiles::OpenFileData(shown.FileName, header, rec))
            EXPECT_EQ(header.NbPoints, c.Points);
        else
            ADD_FAILURE() << "no converted file";
        for (const std::string& text : Boxes.Texts())
            EXPECT_EQ(text.find("is not a modular data file"), std::string::npos) << text;
        Boxes.Clear();
    }
    datafiles::ResetOpenDataFileDialog();
}

// The program's own text data file whose current-range column holds a number no 16-bit integer holds, or a
// flag column a value past its bits, opened through File > "Load Data File...": the points end before that
// row, every row before it as written, and the box says the line, the value, its column and what the column
// stores (the number was stored as the missing mark 32767, the flag as the bits its field had of it, without
// a word). "XXX" in the column stays the missing mark the format has for a value the run did not give.
TEST_F(TextDataReaderApp, ANumberItsColumnCannotStoreEndsThePointsWithAWord) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    Start();
    ShowMainWindow();
    struct TCase {
        const char* Name;
        const char* Column;
        const char* Beyond; // the third row's value, or "XXX"
        const char* Range;
    };
    const TCase cases[] = {{"range.kxt", "I Range", "40000", "whole numbers from -32768 to 32767"},
                           {"flag.kxt", "ox/red", "2", "whole numbers from 0 to 1"},
                           {"missing.kxt", "I Range", "XXX", ""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Tmp.Root() + "data/" + c.Name;
        Tmp.WriteFile(std::string("data/") + c.Name,
                      std::string("Ondrix ASCII FILE\r\nNb header lines : 3\r\n") + "time/s\t" + c.Column +
                          "\tEwe/V\r\n0.0\t1\t0.1\r\n0.5\t0\t0.2\r\n" + "1.0\t" + c.Beyond +
                          "\t0.3\r\n1.5\t1\t0.4\r\n");
        std::string converted;
        EXPECT_EQ(LoadDataFileFromMenu(file, KeepConverted(converted)), 1);
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        ASSERT_TRUE(datafiles::OpenFileData(converted, header, rec));
        const bool missing = std::string(c.Beyond) == "XXX";
        ASSERT_EQ(header.NbPoints, missing ? 4 : 2);
        for (int i = 0; i < header.NbPoints; ++i) {
            double column = 0, ewe = 0;
            EXPECT_TRUE(datafiles::GetPointValue(i, 2, header, rec, column));
            EXPECT_TRUE(datafiles::GetPointValue(i, 3, header, rec, ewe));
            EXPECT_EQ(column, i == 2 ? 32767 : i == 1 ? 0 : 1) << "point " << i;
            EXPECT_FLOAT_EQ(static_cast<float>(ewe), 0.1f * static_cast<float>(i + 1)) << "point " << i;
        }
        if (missing)
            EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        else
            EXPECT_EQ(Boxes.Texts(),
                      std::vector<std::string>{"The points of " + file + " end at line 6 : \"1.0 " +
                                               c.Beyond + " 0.3\" holds \"" + c.Beyond + "\" under \"" +
                                               c.Column + "\", beyond what that column stores (" + c.Range +
                                               "). The 2 points before it are loaded; "
                                               "the lines from it on are not."});
        Boxes.Clear();
    }
    datafiles::ResetOpenDataFileDialog();
}

// On a system that writes units in ASCII, a pulse voltammetry text written with the micro sign opens:
// its "I delta" column is recognised (and not stored), the columns after it keep their variables.
TEST_F(TextDataReaderApp, TextDataFileWithMicroSignsOpensOnAsciiSystems) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/dpv.kxt";
    Tmp.WriteFile("data/dpv.kxt", "Ondrix ASCII FILE\r\nNb header lines : 3\r\ntime/s\tEwe/V\tI delta/\xB5"
                                  "A\tI/mA\r\n0.00\t0.1\t15\t1.5\r\n0.50\t0.2\t12.5\t1.25\r\n");
    Start();
    ShowMainWindow();
    const lu::test::TAsciiUnitsGuard ascii;
    std::string converted;
    EXPECT_EQ(LoadDataFileFromMenu(file, KeepConverted(converted)), 1)
        << ::testing::PrintToString(Boxes.Texts());
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(converted, header, rec));
    EXPECT_EQ(std::vector<int>(header.VarIds.begin(), header.VarIds.begin() + header.NbVar),
              (std::vector<int>{datafiles::kVarTime_s, datafiles::kVarEwe_V, datafiles::kVarI_mA}));
    double current = 0;
    EXPECT_TRUE(datafiles::GetPointValue(1, 3, header, rec, current));
    EXPECT_FLOAT_EQ(static_cast<float>(current), 1.25f);
    Boxes.Clear();
    datafiles::ResetOpenDataFileDialog();
}

// One sweep of CV parameters, every byte 0, in the head's parameter block. False when it cannot be made.
bool ZeroCvParameters(datafiles::TLogHead& head) {
    head.Params.NbSweep = 1;
    head.Params.NbParam = catalogue::TechniqueTables().NB_PARAM_GRID[kAppCvCode];
    head.Params.BufSize = catalogue::AllocParamBuffer(
        head.Params.pBuf, kAppCvCode, 1, catalogue::TechniqueTables().PARAM_TYPE_FILE, head.Params.NbParam);
    std::fill(head.Params.pBuf.begin(), head.Params.pBuf.end(), uint8_t{0});
    return head.Params.BufSize > 0;
}

// A text data file with the text log beside it (same name, ".kxl"): the changes the log records after
// the run's start become the LOG module of the converted file, which the settings viewer renders.
TEST_F(TextDataReaderApp, TextLogBesideATextDataFileBecomesItsLogModule) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/logged.kxt";
    const std::string textLog = Tmp.Root() + "data/logged.kxl";
    datafiles::TLogHead head;
    head.ExpCode = kAppCvCode;
    datafiles::InitCellCharacteristics(head.CellChar);
    head.CellChar.SetStr(datafiles::TCellCharacteristics::oElectrolyte, 80, "KCl 3 M");
    head.LogRecord.SetI32(textio::TRunChannelInfo::oSerial, -1);
    head.RunInfo.SetU8(textio::TRunRecord::oModel, 2);
    ASSERT_TRUE(ZeroCvParameters(head));
    datafiles::TSettingsOutput out;
    out.Target = datafiles::stFile;
    ASSERT_TRUE(textio::WriteRunInfo(catalogue::TechniqueTables(), out,
                                     "Ondrix ASCII FILE\r\nNb header lines : 0", file, head, {}, {}));
    Tmp.WriteFile("data/logged.kxt", Tmp.ReadFile("data/logged.kxt") +
                                         "time/s\tEwe/V\tI/mA\r\n0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n");
    ASSERT_TRUE(
        textio::WriteRunInfo(catalogue::TechniqueTables(), out, "Ondrix LOG FILE", textLog, head, {}, {}));
    datafiles::TCellCharacteristics changed = head.CellChar;
    changed.SetStr(datafiles::TCellCharacteristics::oElectrolyte, 80, "KCl 1 M");
    ASSERT_TRUE(textio::WriteCellCharChange(out, 2, head.CellChar, changed, 45000.5, textLog));

    std::string converted;
    EXPECT_EQ(LoadDataFileFromMenu(file, KeepConverted(converted)), 1)
        << ::testing::PrintToString(Boxes.Texts());
    int handle = -1;
    datafiles::TLogHead read;
    int64_t position = 0;
    datafiles::TModuleHeader module;
    ASSERT_TRUE(datafiles::ReadLogModuleHead(handle, converted, true, read, position, module));
    EXPECT_EQ(read.CellChar.Str(datafiles::TCellCharacteristics::oElectrolyte, 80), "KCl 3 M");
    ASSERT_EQ(read.ChangeCount, 1);
    datafiles::TLogChange change;
    EXPECT_TRUE(datafiles::ReadLogChange(handle, read, change));
    datafiles::CloseFileSafe(handle);
    EXPECT_EQ(change.CellChar.Str(datafiles::TCellCharacteristics::oElectrolyte, 80), "KCl 1 M");
    Boxes.Clear();
    datafiles::ResetOpenDataFileDialog();
}

// A text data file with a settings description: the file selection window shows the file with the
// technique and the electrode surface of its description, and the converted file holds its settings.
TEST_F(TextDataReaderApp, LoadedTextDataFileShowsItsSettings) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/described.kxt";
    datafiles::TLogHead head;
    head.ExpCode = kAppCvCode;
    datafiles::InitCellCharacteristics(head.CellChar);
    head.CellChar.SetStr(datafiles::TCellCharacteristics::oElectrolyte, 80, "KCl 3 M");
    head.CellChar.SetF32(datafiles::TCellCharacteristics::oSurface, 2.5f);
    head.CellChar.SetU8(datafiles::TCellCharacteristics::oSurfaceUnit, 3);
    head.LogRecord.SetU8(textio::TRunChannelInfo::oChannel, 5);
    head.LogRecord.SetI32(textio::TRunChannelInfo::oSerial, -1);
    head.RunInfo.SetU8(textio::TRunRecord::oModel, 2);
    ASSERT_TRUE(ZeroCvParameters(head));
    datafiles::TSettingsOutput out;
    out.Target = datafiles::stFile;
    ASSERT_TRUE(textio::WriteRunInfo(catalogue::TechniqueTables(), out,
                                     "Ondrix ASCII FILE\r\nNb header lines : 0", file, head, {}, {}));
    Tmp.WriteFile("data/described.kxt", Tmp.ReadFile("data/described.kxt") +
                                            "time/s\tEwe/V\tI/mA\r\n0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n");

    TOneFileChooser chooser(file);
    auto& manager = graphs::GraphWinManager();
    const auto previous = manager.ShowLegendModal;
    foundation::TDataFileRec shown;
    int files = -1;
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        files = legend.Model.Count();
        if (files >= 1) shown = legend.Model.Slot(1).File;
        return static_cast<int>(QDialog::Rejected);
    };
    QAction* load = Program->MainForm().findChild<QAction*>("mnuLoadDataFile");
    ASSERT_NE(load, nullptr);
    load->trigger();
    manager.ShowLegendModal = previous;
    ASSERT_EQ(files, 1) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(shown.UserFileName, file);
    EXPECT_EQ(shown.ExpCode, kAppCvCode);
    EXPECT_FLOAT_EQ(shown.Area, 2.5f);
    EXPECT_EQ(shown.AreaUnit, 3);
    datafiles::TFileSettings settings;
    int handle = -1;
    ASSERT_TRUE(datafiles::LoadFileSettings(handle, shown.FileName, true, settings));
    EXPECT_EQ(settings.CellChar.Str(datafiles::TCellCharacteristics::oElectrolyte, 80), "KCl 3 M");
    Boxes.Clear();
    datafiles::ResetOpenDataFileDialog();
}

} // namespace
} // namespace lu::app::test
