// The settings description on the printer: a PDF of a short description with its parameter table, and
// the columns of the table as drawn.
#include <gtest/gtest.h>

#include "catalogue/TechniqueTables.h"

#include <QPrinter>
#include <filesystem>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/LeBytes.h"
#include "datafiles/tests/TestTables.h"
#include "textio/ParamTable.h"
#include "textio/SettingsDescription.h"
#include "datafiles/ui/SettingsPrinter.h"

using namespace lu;
using namespace lu::textio;
namespace cat = lu::catalogue;

namespace {

// The tables are filled for this code alone, so the blocks and heads of these tests must use it.
constexpr int kPrintCode = 6;

// Notes where each text is drawn; widths are 10 units a character.
class TRecordingPrinter : public datafiles::ISettingsLineTarget, public ISettingsDocument {
public:
    // Comparable as a whole, so that a test can check position, text and drawing order in one
    // comparison.
    struct TDrawn {
        int X, Y;
        std::string Text;
        bool operator==(const TDrawn&) const = default;
    };
    // The expected coordinates build on these two numbers: the first column is at 80 and the rows
    // are 12 apart.
    bool Open(int& x, int& lineHeight) override {
        x = 80;
        lineHeight = 12;
        return true;
    }
    int TextWidth(const std::string& text) override { return 10 * static_cast<int>(text.size()); }
    // Leaves y as it is, although it could change it. The steps of 12 between the recorded rows
    // therefore come from the caller.
    bool Write(int x, int& y, int, const std::string& line) override {
        Drawn.push_back({x, y, line});
        return true;
    }
    std::vector<TDrawn> Drawn;
};

// The parameter count is derived: four values over two sequences make two parameters. The number
// of values must be a multiple of `sweeps`, and `sweeps` must not be zero, as it is the divisor.
datafiles::TParamBlock PrintBlock(std::initializer_list<float> values, int sweeps) {
    datafiles::TParamBlock b;
    b.NbSweep = static_cast<uint16_t>(sweeps);
    b.NbParam = static_cast<uint16_t>(values.size() / static_cast<size_t>(sweeps));
    for (float v : values) {
        uint8_t bytes[4];
        datafiles::PutF32(bytes, v);
        b.pBuf.insert(b.pBuf.end(), bytes, bytes + 4);
    }
    b.BufSize = static_cast<int32_t>(b.pBuf.size());
    return b;
}

class SettingsPrinterTest : public ::testing::Test {
protected:
    // Tables of the test's own, with the rows it defines.
    std::unique_ptr<lu::catalogue::TTechniqueTables> Tables = lu::catalogue::BuildTechniqueTables(false);
    // Declared after Tables, which it dereferences while the fixture is built.
    lu::catalogue::TTechniqueTables& T = *Tables;
    void SetUp() override {
        datafiles::test::DefineSingles(T, kPrintCode, 2);
        T.OrgrmString[kPrintCode] = "Cyclic Voltammetry";
        T.PARAM_TITLE[kPrintCode][0] = "Ei (V)";
        T.PARAM_TITLE[kPrintCode][1] = "E1 (V)";
        // One decimal, so 0.3f is drawn as "0.3".
        T.PARAM_PRECISION[kPrintCode][0] = T.PARAM_PRECISION[kPrintCode][1] = 1;
    }
    test::TTempProgramFolder Folder;
    test::TScriptedMessageBoxes Boxes;
};

TEST_F(SettingsPrinterTest, TableColumnsAndUnchangedRowTitles) {
    TRecordingPrinter printer;
    TSettingsOutput out;
    out.Target = datafiles::stPrinter;
    out.Form = &printer;
    // DisplayParameter is called directly here, so the target has to be opened first to give the
    // output its left edge and line height.
    ASSERT_TRUE(OpenSettingsTarget(out, "", nullptr));
    // The values are listed sequence by sequence: the first parameter goes from 0.2 to 0.3 in the
    // second sequence, and the other three values stay.
    const auto before = PrintBlock({0.1f, 1.0f, 0.2f, 1.0f}, 2),
               after = PrintBlock({0.1f, 1.0f, 0.3f, 1.0f}, 2);
    ASSERT_TRUE(DisplayParameter(T, out, 0, kPrintCode, after, &before, true));
    // Columns of the widest text ("Ei (V)" and five blanks: 110); the unchanged row keeps its title.
    using D = TRecordingPrinter::TDrawn;
    // The columns start at 80, 80 + 110 = 190 and 190 + 110 = 300. In the changed row the
    // unchanged cell is still drawn, as an empty text, while the unchanged row draws its title and
    // no cells.
    EXPECT_EQ(printer.Drawn, (std::vector<D>{{80, 0, "Ns"},
                                             {190, 0, "0"},
                                             {300, 0, "1"},
                                             {80, 12, "Ei (V)"},
                                             {190, 12, ""},
                                             {300, 12, "0.3"},
                                             {80, 24, "E1 (V)"}}));
}

TEST_F(SettingsPrinterTest, ShortDescriptionPrintedToPdf) {
    const std::string pdf = Folder.Root() + "settings.pdf";
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setOutputFileName(QString::fromStdString(pdf));
    datafiles::TSettingsPrinter printer(qprinter);
    TSettingsOutput out;
    out.Target = datafiles::stPrinter;
    out.Form = &printer;
    datafiles::TFileSettings settings;
    settings.ExpCode = kPrintCode;
    datafiles::InitCellCharacteristics(settings.CellChar);
    datafiles::ClearExtDevConfig(settings.ExtDevice);
    settings.Params = PrintBlock({0.1f, 1.0f}, 1);
    ASSERT_TRUE(WriteSettingsDescription(T, out, "", settings, true));
    // Nothing in the test sets these two, so values above zero show that the description call
    // opened the printer itself.
    EXPECT_GT(out.X, 0);
    EXPECT_GT(out.LineHeight, 0);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // Tells a written document from an empty file; what is on the page is not checked.
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);
}

TEST_F(SettingsPrinterTest, FullDescriptionWithAChangePrintedToPdf) {
    const std::string pdf = Folder.Root() + "history.pdf";
    QPrinter qprinter(QPrinter::HighResolution);
    qprinter.setOutputFormat(QPrinter::PdfFormat);
    qprinter.setOutputFileName(QString::fromStdString(pdf));
    datafiles::TSettingsPrinter printer(qprinter);
    TSettingsOutput out;
    out.Target = datafiles::stPrinter;
    out.Form = &printer;
    datafiles::TExtDevConfig device;
    datafiles::ClearExtDevConfig(device);
    // The writer is given the output once, and the run information and the change then go through
    // it into the same document.
    TSettingsHistoryWriter writer(T, out, "", "", device, {"speed/rpm"});
    datafiles::TLogHead head;
    head.ExpCode = kPrintCode;
    datafiles::InitCellCharacteristics(head.CellChar);
    head.LogRecord.SetU8(TRunChannelInfo::oChannel, 3);
    head.LogRecord.SetI32(TRunChannelInfo::oSerial, 12);
    head.Params = PrintBlock({0.1f, 1.0f}, 1);
    ASSERT_TRUE(writer.WriteRunInfo(head));
    datafiles::TLogChange before, after;
    // Same cell and different parameters: the change entry rests on the first value going from 0.1
    // to 0.2.
    before.CellChar = after.CellChar = head.CellChar;
    before.Params = head.Params;
    after.Params = PrintBlock({0.2f, 1.0f}, 1);
    after.DateTime = 46000.5;
    ASSERT_TRUE(writer.WriteSettingsChange(before, after, kPrintCode));
    // The document has to be ended before the file is looked at, since a PDF is complete only when
    // printing has finished.
    writer.EndDocument();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);
}

} // namespace
