// A graph window kept in a window context and rebuilt from it; the active graph's commands reached
// through the window manager.
#include "graphs/model/GraphContext.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/ReportWin.h"
#include "graphs/windows/ui/SettingWin.h"
#include "graphs/windows/ui/TeePrint.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/VariableUnits.h"
#include "graphs/windows/Services.h"
#include "platform/Folders.h"

#include "GraphWindowTestSupport.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <QClipboard>
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QSlider>
#include <QTabWidget>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

class GraphWinContextTest : public GraphWindowFixture {
protected:
    std::string File(const std::string& name) {
        return WriteTimeEweFile(Folder, name, 20, 6, [](int i) { return double(i); });
    }
};

TEST_F(GraphWinContextTest, AWindowIsRebuiltFromItsContextAndLeftAloneWhenItShowsTheSame) {
    TTeeGraphWin* w = FrameWindow();
    const std::string a = File("a.kxr"), b = File("b.kxr"), c = File("c.kxr");
    w->SetGraphCount(2);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), a, kTimeVar, kEweVar), nullptr);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), a, kTimeVar, kEweVar), nullptr); // kept twice
    ASSERT_NE(ShowFileTrace(w->GetGraph(2), b, kTimeVar, kEweVar), nullptr);
    TGraphWinContext saved;
    w->SaveToContext(&saved);
    EXPECT_EQ(saved.UsedGraphs, 2);
    EXPECT_EQ(saved.Contexts[0].FileNames, (std::vector<std::string>{a, a}));
    EXPECT_EQ(saved.Contexts[1].FileNames, std::vector<std::string>{b});

    // The same content: nothing is reloaded (the traces stay the same objects).
    TChartTrace* kept = w->GetGraph(2)->Traces()->At(0);
    w->LoadFromContext(&saved);
    EXPECT_EQ(w->GetGraph(2)->Traces()->At(0), kept);

    // Another content: the window goes back to what the context holds.
    w->SetGraphCount(1);
    w->GetGraph(1)->ClearTraces(true);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), c, kTimeVar, kEweVar), nullptr);
    w->LoadFromContext(&saved);
    ASSERT_EQ(w->GraphCount(), 2);
    TGraphWinContext now;
    w->SaveToContext(&now);
    EXPECT_TRUE(now.IsSame(saved));
    EXPECT_FALSE(w->ShowsFile(c));

    // A context of no graph leaves one empty graph; a missing context changes nothing.
    w->LoadFromContext(nullptr);
    EXPECT_EQ(w->GraphCount(), 2);
    const TGraphWinContext empty;
    w->LoadFromContext(&empty);
    EXPECT_EQ(w->GraphCount(), 1);
    EXPECT_EQ(w->GetGraph(1)->TraceCount(), 0);
}

TEST_F(GraphWinContextTest, EditSurfaceAndMassRunsTheActiveGraphsCommand) {
    TTeeGraphWin* w = FrameWindow();
    const std::string a = File("a.kxr");
    w->SetGraphCount(1);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), a, kTimeVar, kEweVar), nullptr);
    std::vector<std::string> edited;
    GraphModelServices().SurfaceMassEditor.Bind([&](lu::datafiles::TDataFileRec& file) {
        edited.push_back(file.FileName);
        return false;
    });
    TGraphPropertiesWin& dialog = GraphPropertiesWin();
    QPushButton* button = dialog.findChild<QPushButton*>("bEditSurfMass");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(edited, std::vector<std::string>{a});
    // Without an active graph nothing happens.
    GraphWinManager().Reset();
    button->click();
    EXPECT_EQ(edited.size(), 1u);
    GraphModelServices().SurfaceMassEditor.Unbind();
}

// A time/Ewe file whose settings module holds a cell record of the given stored version and length:
// 1 cm² and 2 g in the record's current layout.
std::string CellRecordFile(const lu::test::TTempProgramFolder& folder, const std::string& name,
                           uint8_t version, int32_t length) {
    using namespace lu::datafiles;
    using C = TCellCharacteristics;
    TCellCharacteristics cell;
    InitCellCharacteristics(cell);
    cell.SetF32(C::oSurface, 1.0f);
    cell.SetU8(C::oSurfaceUnit, 2);
    cell.SetF32(C::oCharMass, 2.0f);
    cell.SetU8(C::oMassUnit, 1);
    std::vector<uint8_t> record(cell.Bytes.begin(), cell.Bytes.end());
    record.resize(static_cast<size_t>(length), 0);
    TByteWriter set;
    set.I16(6);
    set.U8(version);
    set.I32(length);
    set.Raw(record.data(), record.size());
    auto data = lu::datafiles::test::DataHeader(4, {kTimeVar, kEweVar});
    for (int i = 0; i < 4; ++i) {
        uint8_t p[12];
        PutF64(p, i);
        PutF32(p + 8, 0.5f * static_cast<float>(i));
        data.insert(data.end(), p, p + 12);
    }
    lu::datafiles::test::TDataFileBuilder b;
    b.Module(kSetShort, set.Bytes).Module(kDataShort, data, 2);
    folder.WriteFile(name, b.Text());
    return folder.Root() + name;
}

// The editor of the chart command with the program's binding: the dialog takes the values, OK writes
// them into the settings module in place (nothing else of the file changes) unless the file cannot
// take them, which is said; the trace keeps the new values for the session in every case.
TEST_F(GraphWinContextTest, SurfaceAndMassEditorWritesTheFileOrSaysWhy) {
    GraphModelServices().SurfaceMassEditor.Bind(&EditSurfaceMass);
    struct Case {
        const char* what;
        uint8_t version;
        int32_t length;
        bool running;
        double area;         // typed
        const char* message; // the start of the box shown, "" for none
        bool written;
    };
    const Case cases[] = {
        {"current layout", 7, 843, false, 2.5, "", true},
        {"older layout", 3, 759, false, 2.5, "Cannot write the cell characteristics into the file ", false},
        {"being recorded", 7, 843, true, 2.5, "The file ", false},
        {"values the file holds", 7, 843, false, 1.0, "", false},
    };
    TTeeGraphWin* w = FrameWindow();
    w->SetGraphCount(1);
    for (const Case& c : cases) {
        ResetSurfaceMassSession();
        const std::string path = CellRecordFile(Folder, "cell.kxr", c.version, c.length);
        const std::string before = Folder.ReadFile("cell.kxr");
        TChartTrace* trace = ShowFileTrace(w->GetGraph(1), path, kTimeVar, kEweVar);
        ASSERT_NE(trace, nullptr) << c.what;
        GraphModelServices().FileRunning.Bind([&](const std::string&) { return c.running; });
        std::string shown;
        GraphWinServices().SurfaceMassModal.Bind([&](TfWarnSufMassWin& dialog) {
            shown = dialog.findChild<QPlainTextEdit*>("mmoFileName")->toPlainText().toStdString();
            if (c.version == 7) { // the values of the file
                EXPECT_DOUBLE_EQ(dialog.findChild<lu::foundation::TNumEdit*>("neSurfaceArea")->Value(), 1.0);
                EXPECT_EQ(dialog.findChild<QComboBox*>("cmboCharacteristicMassUnit")->currentIndex(), 1);
            }
            dialog.findChild<lu::foundation::TNumEdit*>("neSurfaceArea")->SetValue(c.area);
            dialog.findChild<QComboBox*>("cmboSurfAreaUnit")->setCurrentIndex(2);
            dialog.findChild<QComboBox*>("cmboCharacteristicMassUnit")->setCurrentIndex(-1); // kept
            dialog.findChild<QPushButton*>("btnOK")->click();
            return dialog.result();
        });
        GraphWinManager().ExecuteOnActiveGraph(kChartEditSurfaceMass);
        EXPECT_EQ(shown, path.size() <= 50 ? path : std::string("cell.kxr")) << c.what;
        const std::vector<std::string> texts = Boxes.Texts();
        if (*c.message) {
            ASSERT_EQ(texts.size(), 1u) << c.what;
            EXPECT_EQ(texts[0].rfind(c.message, 0), 0u) << texts[0];
        } else {
            EXPECT_TRUE(texts.empty()) << c.what;
        }
        Boxes.Clear();
        std::string expected = before;
        if (c.written) {
            const size_t at = before.find(std::string("\x06\x00\x07\x4B\x03\x00\x00", 7)) + 7;
            lu::datafiles::PutF32(reinterpret_cast<uint8_t*>(&expected[at + 522]), 2.5f);
        }
        EXPECT_EQ(Folder.ReadFile("cell.kxr"), expected) << c.what;
        const lu::datafiles::TDataFileRec& record = w->GetGraph(1)->Traces()->At(0)->ModelTrace().FileRecord;
        EXPECT_FLOAT_EQ(record.Area, static_cast<float>(c.area)) << c.what;
        EXPECT_EQ(record.AreaSet, 1) << c.what;
        EXPECT_EQ(record.MassSet, 1) << c.what;
        if (c.version == 7) {
            EXPECT_EQ(record.MassUnit, 1) << c.what;
        }
        w->GetGraph(1)->ClearTraces(true);
    }
    // Without a trace the command refuses.
    GraphWinManager().ExecuteOnActiveGraph(kChartEditSurfaceMass);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Cannot update cell characteristics : invalid file selected !"});
    Boxes.Clear();
    GraphWinServices().SurfaceMassModal.Unbind();
    GraphModelServices().FileRunning.Unbind();
    GraphModelServices().SurfaceMassEditor.Unbind();
    ResetSurfaceMassSession();
}

// A history writer and a text-log reader standing for the settings description's: the writer writes
// one line per record it is given.
class TFakeHistoryWriter final : public lu::datafiles::ISettingsHistoryWriter {
public:
    TFakeHistoryWriter(lu::datafiles::TSettingsOutput& out) : Out(out) {}
    bool WriteRunInfo(const lu::datafiles::TLogHead&) override {
        return lu::datafiles::WriteSettingsLine(Out, "Run information");
    }
    bool WriteSettingsChange(const lu::datafiles::TLogChange&, const lu::datafiles::TLogChange&,
                             int) override {
        return lu::datafiles::WriteSettingsLine(Out, "Modify on");
    }

private:
    lu::datafiles::TSettingsOutput& Out;
};
class TFakeHistoryReader final : public lu::datafiles::ISettingsHistoryReader {
public:
    bool ReadSettingsText(const std::string&, lu::datafiles::TLogHead&) override { return true; }
    bool ReadSettingsChange(lu::datafiles::TLogChange&, bool& end) override {
        end = true;
        return true;
    }
};

// The LOG viewer of a chart: one entry per file; each file shows its history (here from the text
// log beside it), else its settings, else its comments, with the caption saying which; a file with
// none of them says so.
TEST_F(GraphWinContextTest, LogViewerShowsHistorySettingsOrComments) {
    using namespace lu::datafiles;
    GraphModelServices().HistoryWriter.Bind([](TSettingsOutput& out, const std::string&) {
        return std::unique_ptr<ISettingsHistoryWriter>(std::make_unique<TFakeHistoryWriter>(out));
    });
    GraphModelServices().HistoryReader.Bind(
        [] { return std::unique_ptr<ISettingsHistoryReader>(std::make_unique<TFakeHistoryReader>()); });
    const std::string withSettings = File("set.kxr");
    GraphModelServices().WriteFileSettings.Bind([&](TSettingsOutput& out, const std::string& file) {
        return file == withSettings && WriteSettingsLine(out, "Technique : test");
    });
    const std::string logged = File("logged.kxr");
    Folder.WriteFile("logged.kxl", std::string("Ondrix LOG FILE\r\n"));
    const std::string plain = File("plain.kxr");
    // A file of comments only.
    lu::datafiles::test::TDataFileBuilder b;
    b.Module(kCommentShort, std::vector<uint8_t>{'h', 'i'});
    Folder.WriteFile("comments.kxr", b.Text());
    const std::string commented = Folder.Root() + "comments.kxr";

    TTeeGraphWin* w = FrameWindow();
    w->SetGraphCount(1);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), logged, kTimeVar, kEweVar), nullptr);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), logged, kTimeVar, kEweVar, true), nullptr);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), withSettings, kTimeVar, kEweVar), nullptr);
    std::vector<std::string> seen;
    QString copied;
    GraphWinServices().SettingWinModal.Bind([&](TSettingWin& window) {
        EXPECT_EQ(window.FilePaths, (std::vector<std::string>{logged, withSettings}));
        EXPECT_EQ(window.PointCounts, (std::vector<std::string>{"20", "20"}));
        EXPECT_EQ(window.cbFileName->currentIndex(), 1); // the selected trace's file
        struct Case {
            std::string path, name, caption, memo;
        };
        const Case cases[] = {
            {logged, "logged.kxr", "logged.kxr LOG", "Run information"},
            {withSettings, "set.kxr", "set.kxr Settings", "Technique : test"},
            {commented, "comments.kxr", "comments.kxr Comments", "General Comments : hi"},
            {plain, "plain.kxr", "LOG", "*** Do not find LOG and settings into " + plain + " file ***"},
        };
        window.ClearFiles();
        for (const Case& c : cases)
            window.AddFile(c.path, "1 234 567", c.name);
        for (int i = 0; i < 4; ++i) {
            const Case& c = cases[i];
            window.cbFileName->setCurrentIndex(i);
            window.cbFileNameClick();
            EXPECT_EQ(window.windowTitle().toStdString(), c.caption);
            EXPECT_EQ(window.Memo->toPlainText().toStdString(), c.memo) << c.name;
        }
        window.findChild<QPushButton*>("bCopy")->click();
        copied = QApplication::clipboard()->text();
        return 0;
    });
    GraphWinManager().ExecuteOnActiveGraph(kChartLog);
    EXPECT_EQ(copied.toStdString(), "*** Do not find LOG and settings into " + plain + " file ***");

    // The size of the file with its digits grouped.
    TSettingWin window;
    Folder.WriteFile("big.kxr", std::string(2345678, 'x'));
    window.AddFile(Folder.Root() + "big.kxr", "1 234 567", "big.kxr");
    window.cbFileName->setCurrentIndex(0);
    window.cbFileNameClick();
    EXPECT_EQ(window.lInfo->text().toStdString(), "1 234 567 points (2 345 678 bytes)");

    // A processed file that a channel builds takes the text log beside the channel's raw file.
    Folder.WriteFile("raw.kxl", std::string("Ondrix LOG FILE\r\n"));
    lu::foundation::TDataFileRec processed;
    processed.FileName = Folder.Root() + "proc.KXP";
    std::vector<std::string> lines;
    EXPECT_FALSE(RenderFileHistory(processed, lines));
    {
        std::lock_guard lock(lu::foundation::ChannelTablesLock());
        auto& device = lu::foundation::DeviceTable(3);
        device.Active = 1;
        device.EntryCount = 2;
        device.Entries[1].FileData.FileName = Folder.Root() + "PROC.kxp";
        lu::foundation::ChannelFileTable(3, 2).FileData.FileName = Folder.Root() + "raw.kxr";
    }
    ASSERT_TRUE(RenderFileHistory(processed, lines));
    EXPECT_EQ(lines, std::vector<std::string>{"Run information"});
    lu::foundation::DeviceTable(3).Active = 0; // an idle channel is not looked at
    lines.clear();
    EXPECT_FALSE(RenderFileHistory(processed, lines));
    GraphWinServices().SettingWinModal.Unbind();
    GraphModelServices().WriteFileSettings.Unbind();
    GraphModelServices().HistoryWriter.Unbind();
    GraphModelServices().HistoryReader.Unbind();
}

// The print page of a chart, printed to a PDF file: nothing without a selected trace; the LOG column
// holds the file's history, the comments column the program's version; the chart loses its frame
// while the dialog is open; the choices last for the run.
TEST_F(GraphWinContextTest, PrintPageGoesToAPdfFile) {
    TTeeGraphWin* w = FrameWindow();
    w->SetGraphCount(1);
    TTeeGraph* graph = w->GetGraph(1);
    int opened = 0;
    const std::string pdf = Folder.Root() + "page.pdf";
    GraphWinServices().PrintModal.Bind([&](TTeePrintFrm& dialog) {
        ++opened;
        EXPECT_FALSE(graph->IsHighlighted());
        EXPECT_EQ(dialog.EditorComments->toPlainText().toStdString().rfind("Ondrix Luvenor software, V", 0),
                  0u);
        EXPECT_NE(dialog.EditorComments->toPlainText().toStdString().find("\nreleased on "),
                  std::string::npos);
        EXPECT_EQ(dialog.EditorLOG->toPlainText().toStdString(), "Technique : test");
        EXPECT_EQ(dialog.PreviewImage().height(),
                  dialog.Printer().pageLayout().orientation() == QPageLayout::Landscape ? 630 : 891);
        dialog.Printer().setOutputFormat(QPrinter::PdfFormat);
        dialog.Printer().setOutputFileName(QString::fromStdString(pdf));
        dialog.cbPrintComments->setChecked(false);
        QPicture page;
        EXPECT_FALSE(dialog.ComposePage(0, 100, page, 96));
        dialog.findChild<QPushButton*>("bbtnPrint")->click();
        return dialog.result();
    });
    GraphWinManager().ExecuteOnActiveGraph(kChartPrint);
    EXPECT_EQ(opened, 0); // no trace
    GraphModelServices().WriteFileSettings.Bind([](lu::datafiles::TSettingsOutput& out, const std::string&) {
        return lu::datafiles::WriteSettingsLine(out, "Technique : test");
    });
    ASSERT_NE(ShowFileTrace(graph, File("p.kxr"), kTimeVar, kEweVar), nullptr);
    graph->SetHighlighted(true);
    GraphWinManager().ExecuteOnActiveGraph(kChartPrint);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(graph->IsHighlighted());
    EXPECT_FALSE(PrintChoices().Comments);
    const std::string bytes = Folder.ReadFile("page.pdf");
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    PrintChoices() = {};
    GraphWinServices().PrintModal.Unbind();
    GraphModelServices().WriteFileSettings.Unbind();
}

// The report beside a data file: offered when missing (No: nothing), made from the template (its
// pages and keys in file order, the automatic file number, Cancel writing nothing), saved by OK
// (a value left "error" not written), reopened, printed as text and sent to the trash.
TEST_F(GraphWinContextTest, ReportFromTheTemplate) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    ::setenv("XDG_DATA_HOME", (Folder.Root() + "share").c_str(), 1); // the trash of this test
    Folder.WriteFile("bin/DefaultReport.rep", "[Experiment]\r\nOperator=\r\nA key of twenty char=x\r\n"
                                              "Sample=error\r\n[result]\r\nFile-No.=\r\nCPT at x \xB5"
                                              "A=\r\n");
    TTeeGraphWin* w = FrameWindow();
    w->SetGraphCount(1);
    const std::string data = File("r.kxr");
    const std::string report = Folder.Root() + "r.rep";
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), data, kTimeVar, kEweVar), nullptr);
    int shown = 0;
    std::function<void(TReportWin&)> act;
    GraphWinServices().ReportModal.Bind([&](TReportWin& window) {
        ++shown;
        act(window);
        return window.result();
    });
    Boxes.Answer({lu::platform::IDNO});
    GraphWinManager().ExecuteOnActiveGraph(kChartReport);
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(Boxes.Texts(), std::vector<std::string>{"No report associated with the file " + data +
                                                      " !\r\nDo you want to create one ?"});
    Boxes.Clear();
    act = [&](TReportWin& window) {
        EXPECT_EQ(window.windowTitle().toStdString(), "Report : " + report);
        EXPECT_FALSE(window.bDelete->isEnabled());
        ASSERT_EQ(window.MainPageControl->count(), 2);
        EXPECT_EQ(window.MainPageControl->tabText(1).toStdString(), "result");
        ASSERT_EQ(window.Edits.size(), 5u);
        EXPECT_EQ(window.Labels[1]->text().toStdString(), "A key of twenty char");
        EXPECT_EQ(window.Labels[1]->width(), 90);
        EXPECT_TRUE(window.Labels[1]->wordWrap());
        EXPECT_FALSE(window.Labels[0]->wordWrap());
        EXPECT_EQ(window.Edits[3]->text().toStdString(), Folder.Root() + "r.kxr");
        EXPECT_EQ(window.Edits[4]->text().toStdString(), "?"); // not a CPT file
        window.Edits[0]->setText("Ann");
        window.findChild<QPushButton*>("bCancel")->click();
    };
    Boxes.Answer({lu::platform::IDYES});
    GraphWinManager().ExecuteOnActiveGraph(kChartReport);
    Boxes.Clear();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(lu::platform::FileExists(report));
    act = [&](TReportWin& window) {
        window.Edits[0]->setText("Ann");
        window.findChild<QPushButton*>("bOK")->click();
    };
    Boxes.Answer({lu::platform::IDYES});
    GraphWinManager().ExecuteOnActiveGraph(kChartReport);
    Boxes.Clear();
    EXPECT_EQ(Folder.ReadFile("r.rep"),
              "[Experiment]\r\nOperator=Ann\r\nA key of twenty char=x\r\n\r\n[result]\r\n"
              "File-No.=" +
                  Folder.Root() +
                  "r.kxr\r\nCPT at x \xB5"
                  "A=?\r\n");
    // Where no trash can be made, Delete leaves the report and says why.
    std::ofstream(Folder.Root() + "not-a-folder") << "x";
    ::setenv("XDG_DATA_HOME", (Folder.Root() + "not-a-folder").c_str(), 1);
    act = [&](TReportWin& window) {
        Boxes.Answer({lu::platform::IDYES});
        window.bDeleteClick();
    };
    GraphWinManager().ExecuteOnActiveGraph(kChartReport);
    ASSERT_EQ(Boxes.Texts().size(), 2u);
    EXPECT_EQ(Boxes.Texts()[1].rfind("Cannot recycle file " + report + " : ", 0), 0u) << Boxes.Texts()[1];
    EXPECT_EQ(Boxes.Texts()[1].back(), '!');
    EXPECT_TRUE(lu::platform::FileExists(report));
    Boxes.Clear();
    ::setenv("XDG_DATA_HOME", (Folder.Root() + "share").c_str(), 1);
    // Reopened: the saved values; the printed text; Delete sends the file to the trash.
    act = [&](TReportWin& window) {
        EXPECT_TRUE(window.bDelete->isEnabled());
        EXPECT_EQ(window.Edits[0]->text().toStdString(), "Ann");
        QTextDocument document;
        window.FillPrintDocument(document);
        const std::string text = document.toPlainText().toStdString();
        EXPECT_NE(text.find("REPORT FILE\n" + report + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Experiment\n\tOperator = Ann\n\tA key of twenty char = x\n"), std::string::npos)
            << text;
        Boxes.Answer({lu::platform::IDYES});
        window.bDeleteClick();
        // A second window while this one is open.
        EXPECT_FALSE(OpenReportFile(report));
    };
    GraphWinManager().ExecuteOnActiveGraph(kChartReport);
    const std::vector<std::string> texts = Boxes.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(
        texts[0], "Send the report file " + [&] {
            std::string u = report;
            for (char& c : u)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return u;
        }() + " to the recycle bin ?");
    EXPECT_EQ(texts[1], "Unexpected error !");
    Boxes.Clear();
    EXPECT_FALSE(lu::platform::FileExists(report));
    EXPECT_TRUE(lu::platform::FileExists(Folder.Root() + "share/Trash/files/r.rep"));
    if (savedData.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    // Without a template.
    std::remove((Folder.Root() + "bin/DefaultReport.rep").c_str());
    EXPECT_FALSE(NewReportFromTemplate(report));
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Can not find the default report file " + DefaultReportPath() + " !"});
    Boxes.Clear();
    GraphWinServices().ReportModal.Unbind();
}

// A trace whose current is shown per area of a file that never gave its area: nothing is shown from
// inside the rebuilds; the editor comes once afterwards, and not again at the next rebuilds.
TEST_F(GraphWinContextTest, AMissingSurfaceIsAskedOnceAfterTheRebuild) {
    ResetSurfaceMassSession();
    GraphModelServices().SurfaceMassEditor.Bind(&EditSurfaceMass);
    GraphModelServices().SurfaceMassRequested.Bind(&QueueSurfaceMassRequests);
    int shown = 0;
    GraphWinServices().SurfaceMassModal.Bind([&](TfWarnSufMassWin&) {
        ++shown;
        return static_cast<int>(QDialog::Rejected);
    });
    TTeeGraphWin* w = FrameWindow();
    w->SetGraphCount(1);
    TTeeGraph* graph = w->GetGraph(1);
    TGraphSetup setup = graph->Controler()->Current();
    setup.Units.Use_unit_I = 1;
    setup.Units.Unit_I_div = 3;
    graph->Controler()->ApplySetup(setup, true);
    Folder.WriteFile("i.kxr", DataFileBytes({kTimeVar, 11}, 10, 6,
                                            [](int var, int i) { return var == kTimeVar ? i : 0.5 * i; }));
    ASSERT_NE(ShowFileTrace(graph, Folder.Root() + "i.kxr", kTimeVar, 11), nullptr);
    graph->TracesList()->RebuildAll(true, true);
    EXPECT_EQ(shown, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    graph->TracesList()->RebuildAll(true, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    GraphWinServices().SurfaceMassModal.Unbind();
    GraphModelServices().SurfaceMassRequested.Unbind();
    GraphModelServices().SurfaceMassEditor.Unbind();
    ResetSurfaceMassSession();
}

// The bytes of a file of technique `expCode` recording the mode, I (mA) and the temperature (°C):
// every point at rest but the potentiostatic one at `potentiostatic` (45.678 °C, 0.0123 mA), the last
// one of mode `lastMode`.
std::string CptFileBytes(int16_t expCode, int points, int potentiostatic, uint8_t lastMode) {
    using namespace lu::datafiles;
    std::vector<uint8_t> data = lu::datafiles::test::DataHeader(points, {kVarMode, kVarI_mA, 29});
    for (int i = 0; i < points; ++i) {
        const uint8_t mode = i == potentiostatic ? 2 : i == points - 1 ? lastMode : 1;
        for (int id : {kVarMode, kVarI_mA, 29}) {
            const double v = id == kVarMode        ? mode
                             : i != potentiostatic ? 0.0
                             : id == kVarI_mA      ? 0.0123
                                                   : 45.678;
            uint8_t b[8] = {};
            const int width = VarStorageWidth(id);
            if (width == 1)
                b[0] = static_cast<uint8_t>(v);
            else if (width == 8)
                PutF64(b, v);
            else
                PutF32(b, static_cast<float>(v));
            data.insert(data.end(), b, b + width);
        }
    }
    std::vector<uint8_t> set(2);
    PutI16(set.data(), expCode);
    lu::datafiles::test::TDataFileBuilder b;
    b.Module(kSetShort, set).Module(kDataShort, data, 2);
    return b.Text();
}

// The report's automatic CPT value: the last potentiostatic point of a critical pitting temperature
// file that ends at rest, found only among the last 5000 points; "?" otherwise and on a cut file.
TEST_F(GraphWinContextTest, CriticalTemperatureOfTheReport) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* expected;
    };
    const std::string found = CptFileBytes(31, 20, 17, 3);
    const Case cases[] = {
        {"found", found,
         "45.68\xB0"
         "C at 12.30\xB5"
         "A"},
        {"another technique", CptFileBytes(6, 20, 17, 3), "?"},
        {"not at rest at the end", CptFileBytes(31, 20, 17, 2), "?"},
        {"too far back", CptFileBytes(31, 5010, 3, 3), "?"},
        {"point 1", CptFileBytes(31, 20, 1, 3), "?"},
        {"cut file", found.substr(0, found.size() - 30), "?"},
    };
    for (const Case& c : cases) {
        Folder.WriteFile("cpt.kxr", c.bytes);
        EXPECT_EQ(CriticalTemperatureText(Folder.Root() + "cpt.kxr"), c.expected) << c.what;
    }
    EXPECT_EQ(CriticalTemperatureText(Folder.Root() + "none.kxr"), "?");
}

// Report files that are not well formed open without harm: duplicate keys, lines without "=", values
// longer than 255 characters (shown whole, so that OK does not cut them), an empty file.
TEST_F(GraphWinContextTest, MalformedReportsOpen) {
    int shown = 0;
    size_t edits = 0;
    int longest = 0;
    GraphWinServices().ReportModal.Bind([&](TReportWin& window) {
        ++shown;
        edits = window.Edits.size();
        for (QLineEdit* e : window.Edits)
            longest = std::max(longest, static_cast<int>(e->text().size()));
        return static_cast<int>(QDialog::Rejected);
    });
    Folder.WriteFile("m.rep",
                     "[A]\r\nk=1\r\nk=2\r\nno equals sign\r\nlong=" + std::string(400, 'v') + "\r\n");
    EXPECT_TRUE(OpenReportFile(Folder.Root() + "m.rep"));
    EXPECT_EQ(edits, 2u);
    EXPECT_EQ(longest, 400);
    Folder.WriteFile("e.rep", "");
    EXPECT_TRUE(OpenReportFile(Folder.Root() + "e.rep"));
    EXPECT_EQ(edits, 0u);
    EXPECT_EQ(shown, 2);
    GraphWinServices().ReportModal.Unbind();
}

} // namespace
