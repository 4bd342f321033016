// The LOG viewer's Print: the history, else the settings, go to the printer as the settings listings
// lay it out (Arial 10, a margin of eight blanks); a file with neither prints the memo's lines in the
// same layout, page after page; a printer that takes no document or loses a page says
// "Printing failed !".
#include "GraphWindowTestSupport.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include "RecordingPrinter.h"
#include "datafiles/LogHistory.h"
#include "datafiles/ModularFile.h"
#include "datafiles/tests/DataFileBuilder.h"
#include "graphs/model/Services.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/SettingWin.h"

namespace lu::graphs::test {
namespace {

using lu::datafiles::ISettingsDocument;
using lu::datafiles::TSettingsOutput;

// Opens the document the way the settings description does, then writes its line.
bool PrintedLine(TSettingsOutput& out, const std::string& line, std::vector<int>& targets) {
    targets.push_back(out.Target);
    auto* document = dynamic_cast<ISettingsDocument*>(out.Form);
    if (document && !document->Open(out.X, out.LineHeight)) return false;
    return lu::datafiles::WriteSettingsLine(out, line);
}

class TPrintHistoryWriter final : public lu::datafiles::ISettingsHistoryWriter {
public:
    TPrintHistoryWriter(TSettingsOutput& out, std::vector<int>& targets) : Out(out), Targets(targets) {}
    bool WriteRunInfo(const lu::datafiles::TLogHead&) override {
        return PrintedLine(Out, "Run information", Targets);
    }
    bool WriteSettingsChange(const lu::datafiles::TLogChange&, const lu::datafiles::TLogChange&,
                             int) override {
        return true;
    }
    void EndDocument() override {
        if (auto* document = dynamic_cast<ISettingsDocument*>(Out.Form)) document->End();
    }

private:
    TSettingsOutput& Out;
    std::vector<int>& Targets;
};

class TPrintHistoryReader final : public lu::datafiles::ISettingsHistoryReader {
public:
    bool ReadSettingsText(const std::string&, lu::datafiles::TLogHead&) override { return true; }
    bool ReadSettingsChange(lu::datafiles::TLogChange&, bool& end) override {
        end = true;
        return true;
    }
};

class LogViewerPrintTest : public GraphWindowFixture {
protected:
    void SetUp() override {
        GraphWindowFixture::SetUp();
        GraphModelServices().HistoryWriter.Bind([this](TSettingsOutput& out, const std::string&) {
            return std::unique_ptr<lu::datafiles::ISettingsHistoryWriter>(
                std::make_unique<TPrintHistoryWriter>(out, Targets));
        });
        GraphModelServices().HistoryReader.Bind([] {
            return std::unique_ptr<lu::datafiles::ISettingsHistoryReader>(
                std::make_unique<TPrintHistoryReader>());
        });
        GraphModelServices().WriteFileSettings.Bind([this](TSettingsOutput& out, const std::string& file) {
            return file == Described && PrintedLine(out, "Technique : test", Targets);
        });
    }
    void TearDown() override {
        GraphWinServices().PrintDialog.Unbind();
        GraphModelServices().WriteFileSettings.Unbind();
        GraphModelServices().HistoryWriter.Unbind();
        GraphModelServices().HistoryReader.Unbind();
        GraphWindowFixture::TearDown();
    }
    // The viewer on one file, shown as the chart form shows it.
    void Show(TSettingWin& window, const std::string& path) {
        window.AddFile(path, "20", path.substr(path.find_last_of('/') + 1));
        window.cbFileName->setCurrentIndex(0);
        window.cbFileNameClick();
    }
    std::string Described;
    std::vector<int> Targets;
};

TEST_F(LogViewerPrintTest, HistorySettingsOrMemoLinesGoThroughThePrinterLayout) {
    Folder.WriteFile("logged.kxl", std::string("Ondrix LOG FILE\r\n"));
    Described = WriteTimeEweFile(Folder, "set.kxr", 20);
    lu::datafiles::test::TDataFileBuilder b;
    b.Module(lu::datafiles::kCommentShort, std::vector<uint8_t>{'h', 'i'});
    Folder.WriteFile("comments.kxr", b.Text());
    struct Case {
        std::string path;
        std::vector<std::string> printed;
    };
    const Case cases[] = {
        {WriteTimeEweFile(Folder, "logged.kxr", 20), {"Run information"}},
        {Described, {"Technique : test"}},
        // Comments alone: the memo's lines.
        {Folder.Root() + "comments.kxr", {"General Comments : hi"}},
    };
    for (const Case& c : cases) {
        TSettingWin window;
        Show(window, c.path);
        Targets.clear();
        TRecordingPrinter printer;
        ASSERT_TRUE(window.PrintFile(printer)) << c.path;
        std::vector<std::string> printed;
        for (const TPrintedText& t : printer.Texts()) {
            printed.push_back(t.Text.toStdString());
            EXPECT_EQ(t.Font.family().toStdString(), "Arial");
            EXPECT_EQ(t.Font.pointSize(), 10);
            EXPECT_EQ(t.Page, 1);
            // Eight blanks of Arial 10 at the printer's resolution.
            const QFontMetrics metrics(QFont("Arial", 10), &printer);
            EXPECT_EQ(t.At.x(), metrics.horizontalAdvance("        "));
        }
        EXPECT_EQ(printed, c.printed) << c.path;
        // The history and the settings are written for the printer, after their probe for the memo.
        for (size_t k = 1; k < Targets.size(); ++k)
            EXPECT_EQ(Targets[k], lu::datafiles::stPrinter) << c.path;
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Lines past the foot of a page go on the next pages, none lost; a page break or a document that
// fails says so.
TEST_F(LogViewerPrintTest, LongMemoPrintsOnSeveralPagesAndFailuresAreSaid) {
    TSettingWin window;
    Show(window, WriteTimeEweFile(Folder, "plain.kxr", 20));
    QStringList lines;
    for (int k = 0; k < 200; ++k)
        lines << QString("line %1").arg(k);
    window.Memo->setPlainText(lines.join('\n'));
    {
        TRecordingPrinter printer;
        ASSERT_TRUE(window.PrintFile(printer));
        ASSERT_EQ(printer.Texts().size(), 200u);
        EXPECT_GE(printer.Pages(), 3);
        const int pageHeight = TRecordingPrintEngine::Layout().paintRectPixels(printer.resolution()).height();
        for (size_t k = 0; k < printer.Texts().size(); ++k) {
            const TPrintedText& t = printer.Texts()[k];
            EXPECT_EQ(t.Text, lines[static_cast<int>(k)]);
            EXPECT_LE(t.At.y(), pageHeight); // the baseline: the line is whole on its page
            if (k > 0 && t.Page != printer.Texts()[k - 1].Page) {
                EXPECT_EQ(t.Page, printer.Texts()[k - 1].Page + 1);
                EXPECT_LT(t.At.y(), printer.Texts()[k - 1].At.y()); // at the top of the new page
            }
        }
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    {
        TRecordingPrinter printer;
        printer.FailPageBreaks();
        EXPECT_FALSE(window.PrintFile(printer));
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Printing failed !"});
        Boxes.Clear();
    }
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(Folder.Root() + "no-such-folder/log.pdf"));
        EXPECT_FALSE(window.PrintFile(printer));
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Printing failed !"});
        Boxes.Clear();
    }
    // Print goes through the print dialog: declined, nothing printed and nothing said.
    int asked = 0;
    GraphWinServices().PrintDialog.Bind([&](QPrinter&) {
        ++asked;
        return false;
    });
    window.findChild<QPushButton*>("bPrint")->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::graphs::test
