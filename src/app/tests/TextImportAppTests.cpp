// Importing another vendor's text file in the assembled program: File > "Import Data File..." opens
// the import window, which loads the file, previews it, guesses its format, imports it with progress,
// lists the output and shows it in a graph window; its custom units follow the units window.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <unistd.h>

#include "datafiles/DataModule.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarIds.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuFormat.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"
#include "platform/ui/QtFileChooserService.h"
#include "textio/ForeignFormats.h"
#include "textio/ui/CustomUnitsWin.h"
#include "textio/ui/ImportTextWin.h"

namespace lu::app::test {
namespace {

class TTextImportChooser final : public platform::IFileChooserService {
public:
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override {
        return Answer.Files.empty() ? std::nullopt : std::optional<std::string>(Answer.Files.front());
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest& request) override {
        Filters.push_back(request.Filter);
        return Answer;
    }
    platform::TOpenFilesAnswer Answer;
    std::vector<std::string> Filters;
};

std::string WidgetText(QWidget* root, const char* name) {
    if (auto* label = root->findChild<QLabel*>(QString::fromLatin1(name))) return label->text().toStdString();
    if (auto* box = root->findChild<QComboBox*>(QString::fromLatin1(name)))
        return box->currentText().toStdString();
    return "<" + std::string(name) + " missing>";
}

void Click(QWidget* root, const char* name) {
    if (auto* button = root->findChild<QPushButton*>(QString::fromLatin1(name)))
        UserClick(button);
    else
        ADD_FAILURE() << name;
}

// File > "Import Data File..." with automatic detection: Load picks `input` (the text files' filter),
// `afterLoad` acts in the window, Import runs and Close ends it. The lines of the window's output list.
std::vector<std::string> ImportThroughTheWindow(experiments::TfMainForm& form, const std::string& input,
                                                const std::function<void(QDialog&)>& afterLoad) {
    foundation::UserSettings().AutoDetectVariables = true;
    TTextImportChooser chooser;
    chooser.Answer.Files = {input};
    chooser.Answer.FilterIndex = 22; // the text files
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    std::vector<std::string> listed;
    WhenModalShows<QDialog>([&](QDialog& win) {
        Click(&win, "bLoad");
        afterLoad(win);
        Click(&win, "bImport");
        auto* list = win.findChild<QListWidget*>(QStringLiteral("lbImport"));
        for (int r = 0; list && r < list->count(); ++r)
            listed.push_back(list->item(r)->text().toStdString());
        Click(&win, "bClose");
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
    platform::PlatformServices().FileChoosers.Bind(before);
    return listed;
}

TEST_F(AppTest, ImportDataFileWindowImportsAndDisplaysAForeignTextFile) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    const std::string input = Tmp.Root() + "cell.dta";
    std::ofstream(input, std::ios::binary) << "EXPLAIN\r\nCURVE\tTABLE\r\n"
                                              "\tPt\tTime\tPotential\tCurrent\r\n\t0\t0.5\t0.10\t0.001\r\n"
                                              "\t1\t1.0\t0.20\t0.002\r\n";
    foundation::CustomUnitList() = {"Flow/ml"};
    foundation::UserSettings().AutoDetectVariables = false;
    foundation::UserSettings().NumberOfColumns = 2;
    foundation::UserSettings().ColumnVariables[0] = 31; // "Flow/ml"
    foundation::UserSettings().ColumnVariables[1] = 0;

    // The file selection window that a new graph shows is accepted as a user does.
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    const auto showLegend = manager.ShowLegendModal;
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, 4, 6); // Ewe against time
        UserClick(legend.bOK);
        return legend.result();
    };
    TTextImportChooser chooser;
    chooser.Answer.Files = {input};
    chooser.Answer.FilterIndex = 8; // "Gamry files (*.DTA)"
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);

    std::string caption, preview, format, outputs, columns;
    int progress = -1;
    WhenModalShows<QDialog>([&](QDialog& shownWin) {
        auto* win = &shownWin;
        caption = win->windowTitle().toStdString();
        // The custom units window renames the unit of column 1: its column then reads over.
        WhenModalShows<textio::TCustomUnitsWin>([](textio::TCustomUnitsWin& shownUnits) {
            auto* units = &shownUnits;
            auto* list = units->findChild<QListWidget*>(QStringLiteral("ListBox1"));
            UserClickItem(list, list->model()->index(0, 0));
            UserClick(units->findChild<QPushButton*>(QStringLiteral("bAdd")));
            UserType(units->findChild<QLineEdit*>(QStringLiteral("tName")), QStringLiteral("Pressure"));
            UserType(units->findChild<QLineEdit*>(QStringLiteral("tUnit")), QStringLiteral("bar"));
            UserClick(units->findChild<QPushButton*>(QStringLiteral("bOK")));
        });
        Click(win, "bCustomiUnits");
        columns = WidgetText(win, "lColumns");
        Click(win, "bLoad");
        preview = WidgetText(win, "lLine1");
        format = WidgetText(win, "cFileFormat");
        Click(win, "bImport");
        if (auto* list = win->findChild<QListWidget*>(QStringLiteral("lbImport")); list && list->count() > 0)
            outputs = list->item(0)->text().toStdString();
        if (auto* bar = win->findChild<QProgressBar*>(QStringLiteral("ProgressBar1")))
            progress = bar->value();
        Click(win, "bDisplay");
        if (win->isVisible()) win->reject();
    });
    QAction* menu = form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"));
    ASSERT_NE(menu, nullptr);
    menu->trigger();
    platform::PlatformServices().FileChoosers.Bind(before);
    manager.ShowLegendModal = showLegend;

    EXPECT_EQ(caption, "Import Data File");
    EXPECT_EQ(foundation::CustomUnitList(), (std::vector<std::string>{"Flow/ml", "Pressure/bar"}));
    EXPECT_EQ(columns, "Flow/ml Time/s ");
    EXPECT_EQ(preview, "EXPLAIN");
    EXPECT_EQ(format, "Gamry");
    const std::string output = Tmp.Root() + "cell.kxr";
    EXPECT_EQ(outputs,
              "File 1 : cell.kxr   (2 points, " +
                  foundation::InsertDigitSeparators(std::to_string(std::filesystem::file_size(output))) +
                  " bytes)");
    EXPECT_EQ(progress, 100);
    EXPECT_NE(graphs::GraphWinManager().FindFileWin(output), nullptr);
    ASSERT_FALSE(chooser.Filters.empty());
    EXPECT_EQ(chooser.Filters[0].substr(0, 24), "Chi files (*.TXT)|*.TXT|");
}

// Import of a two-column CSV, then Display: the file selection window opens with the imported file's first
// column ticked on X and its second on Y1 (it opened with nothing ticked and "Custom"), as the boxes show
// them, and OK draws the file on those axes, every point of it.
TEST_F(AppTest, ImportDisplayShowsTheImportedFileOnTheAxesItsColumnsGive) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    const std::string input = Tmp.Root() + "scan.csv";
    std::ofstream(input, std::ios::binary) << "Ewe/V,I/mA\r\n0.10,0.5\r\n0.20,0.7\r\n0.30,1.2\r\n";
    foundation::UserSettings().AutoDetectVariables = true;
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    const auto showLegend = manager.ShowLegendModal;
    std::vector<std::string> xTicked, y1Ticked, y2Ticked;
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        legend.show();
        for (size_t r = 0; r < legend.cX.size(); ++r) {
            const std::string row = legend.lUnit[r]->isVisible() ? legend.lUnit[r]->text().toStdString() : "";
            if (legend.cX[r]->isChecked()) xTicked.push_back(row);
            if (legend.cY1[r]->isChecked()) y1Ticked.push_back(row);
            if (legend.cY2[r]->isChecked()) y2Ticked.push_back(row);
        }
        UserClick(legend.bOK);
        return legend.result();
    };
    TTextImportChooser chooser;
    chooser.Answer.Files = {input};
    chooser.Answer.FilterIndex = 22; // the text files
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    WhenModalShows<QDialog>([&](QDialog& win) {
        Click(&win, "bLoad");
        Click(&win, "bImport");
        Click(&win, "bDisplay");
        if (win.isVisible()) win.reject();
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
    platform::PlatformServices().FileChoosers.Bind(before);
    manager.ShowLegendModal = showLegend;

    EXPECT_EQ(xTicked, std::vector<std::string>{"Ewe/V"});
    EXPECT_EQ(y1Ticked, std::vector<std::string>{"I/mA"});
    EXPECT_TRUE(y2Ticked.empty()) << ::testing::PrintToString(y2Ticked);
    const std::string output = Tmp.Root() + "scan.kxr";
    graphs::TTeeGraph* g = manager.GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    graphs::TChartTrace* trace = g->Traces()->At(0);
    EXPECT_EQ(trace->DataFileName(), output);
    EXPECT_EQ(trace->GetInfo().XVar, datafiles::kVarEwe_V);
    EXPECT_EQ(trace->GetInfo().YVar, datafiles::kVarI_mA);
    EXPECT_EQ(trace->ModelTrace().Main.Count(), 3);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A plain CSV loaded with automatic detection keeps the sign of its currents whatever filter the open
// dialog showed: only a format the user picks changes the convention. Before Import the window shows
// the title's columns and their separator; the CSV is listed under the text filter.
TEST_F(AppTest, ImportedCsvKeepsTheCurrentSign) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    const std::string input = Tmp.Root() + "cell.csv";
    std::ofstream(input, std::ios::binary) << "time/s,Ewe/V,I/mA\r\n0.5,0.10,0.049917\r\n"
                                              "1.0,0.20,-0.012500\r\n";
    ASSERT_EQ(foundation::UserSettings().CurrentConv, 0);
    struct TCase {
        int Filter;
        const char* What;
    };
    // "All files"; the text filter; the Chi filter still shown while the CSV's name was typed.
    for (const TCase& c :
         {TCase{23, "all files"}, TCase{22, "text files"}, TCase{1, "Chi filter left shown"}}) {
        std::filesystem::remove(Tmp.Root() + "cell.kxr");
        TTextImportChooser chooser;
        chooser.Answer.Files = {input};
        chooser.Answer.FilterIndex = c.Filter;
        platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
        platform::PlatformServices().FileChoosers.Bind(&chooser);
        std::string columnCount, columns, separator, format;
        bool positiveOxidation = false;
        WhenModalShows<QDialog>([&](QDialog& shownWin) {
            auto* win = &shownWin;
            Click(win, "bLoad");
            columnCount = win->findChild<QLineEdit*>(QStringLiteral("tColNb"))->text().toStdString();
            columns = WidgetText(win, "lColumns");
            separator = WidgetText(win, "cColSep");
            format = WidgetText(win, "cFileFormat");
            positiveOxidation =
                win->findChild<QRadioButton*>(QStringLiteral("rbEuropeanCurrentConv"))->isChecked();
            if (c.Filter == 23) win->grab().save(QString::fromStdString(ShotPath("import-dialog.png")));
            Click(win, "bImport");
            Click(win, "bClose");
        });
        form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
        platform::PlatformServices().FileChoosers.Bind(before);

        EXPECT_EQ(columnCount, "3") << c.What;
        EXPECT_EQ(columns, "time/s,Ewe/V,I/mA") << c.What;
        EXPECT_EQ(separator, ",") << c.What;
        EXPECT_EQ(format, "") << c.What; // no format's layout reads commas with positive oxidation
        EXPECT_TRUE(positiveOxidation) << c.What;
        EXPECT_EQ(foundation::UserSettings().CurrentConv, 0) << c.What;
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        ASSERT_TRUE(datafiles::OpenFileDataCache(Tmp.Root() + "cell.kxr", header, rec)) << c.What;
        int k = 0;
        ASSERT_TRUE(datafiles::FindVarInHeader(datafiles::kVarI_mA, header, k)) << c.What;
        double first = 0, second = 0;
        ASSERT_TRUE(datafiles::GetPointValue(0, k, header, rec, first));
        ASSERT_TRUE(datafiles::GetPointValue(1, k, header, rec, second));
        EXPECT_NEAR(first, 0.049917, 1e-7) << c.What;
        EXPECT_NEAR(second, -0.0125, 1e-7) << c.What;
    }
    // The text filter takes the CSV.
    EXPECT_TRUE(textio::FileNameMatchesPatterns(input, "*.TXT;*.CSV"));
    EXPECT_NE(std::string(textio::kImportFileFilter).find("|Text files (*.TXT, *.CSV)|*.TXT;*.CSV|"),
              std::string::npos);
}

// The two column edits take digits only, yet let Tab and Shift+Tab move on and Escape close the window.
TEST_F(AppTest, TheColumnEditsLetTheKeyboardLeaveAndEscapeCloses) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    bool shown = false;
    int result = -1;
    WhenModalShows<QDialog>([&](QDialog& shownWin) {
        auto* win = &shownWin;
        shown = true;
        QObject::connect(win, &QDialog::finished, [&](int r) { result = r; });
        [&] {
            QApplication::setActiveWindow(win);
            ASSERT_TRUE(QTest::qWaitForWindowActive(win));
            auto* detect = win->findChild<QCheckBox*>(QStringLiteral("cbAutoDetect"));
            ASSERT_NE(detect, nullptr);
            UserTick(detect, false); // the column edits take input by hand only
            for (const char* name : {"tColNb", "tCurCol"}) {
                auto* edit = win->findChild<QLineEdit*>(QString::fromLatin1(name));
                ASSERT_NE(edit, nullptr) << name;
                edit->setFocus();
                ASSERT_TRUE(edit->hasFocus()) << name;
                const QString before = edit->text();
                const int beeps = Boxes.Beeps();
                QTest::keyClick(edit, Qt::Key_A);
                EXPECT_EQ(edit->text(), before) << name;
                EXPECT_EQ(Boxes.Beeps(), beeps + 1) << name;
                QTest::keyClick(edit, Qt::Key_Tab);
                EXPECT_FALSE(edit->hasFocus()) << name << ": Tab moves on";
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
                EXPECT_FALSE(edit->hasFocus()) << name << ": Shift+Tab moves back";
                EXPECT_EQ(Boxes.Beeps(), beeps + 1) << name;
            }
            auto* count = win->findChild<QLineEdit*>(QStringLiteral("tColNb"));
            count->setFocus();
            QTest::keyClick(count, Qt::Key_Escape);
        }();
        if (win->isVisible()) win->done(-2);
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(result, QDialog::Rejected) << "Escape closes the window from the edit";
}

// The import window's filters were written for names that ignore case: the open dialog lists "data.txt"
// under "*.TXT" and "run.o2w" under "*.O?W", and leaves out what no pattern takes.
// A long import can be stopped: while it runs the Import button reads "Stop" and is the only control
// that takes input; stopping lists the cancellation, leaves no half output, and gives the window back.
// A long text without a title line ends with its message at once rather than holding the window.
TEST_F(AppTest, ARunningImportStopsOnTheUsersWordAndATextWithoutTitlesEndsAtOnce) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    const std::string input = Tmp.Root() + "long.txt", dashes = Tmp.Root() + "dashes.txt";
    {
        std::ofstream out(input, std::ios::binary);
        out << "time/s\tEwe/V\tI/mA\r\n";
        for (int i = 0; i < 20000; ++i)
            out << i * 0.001 << "\t0.5\t0.001\r\n";
        std::ofstream(dashes, std::ios::binary) << std::string(400'000, '-');
        // A first block of points, then a second title with no point under it: the import ends at that
        // title, near the end of the text, and keeps the first block.
        std::ofstream second(Tmp.Root() + "second.txt", std::ios::binary);
        second << "time/s\tEwe/V\tI/mA\r\n";
        for (int i = 0; i < 2000; ++i)
            second << i * 0.001 << "\t0.5\t0.001\r\n";
        second << "time/s\tEwe/V\tI/mA\r\n";
        for (int i = 0; i < 100; ++i)
            second << "none\r\n";
    }
    foundation::UserSettings().AutoDetectVariables = true;
    TTextImportChooser chooser;
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    std::string during, after, stopped, refused;
    bool closeEnabledDuring = true, closedDuring = false, closeEnabledAfter = false;
    int failedProgress = -1, secondProgress = -1;
    std::string secondFailure;
    WhenModalShows<textio::TImportTextWin>([&](textio::TImportTextWin& shownWin) {
        auto* win = &shownWin;
        chooser.Answer.Files = {input};
        chooser.Answer.FilterIndex = 22; // text files
        Click(win, "bLoad");
        auto* import = win->findChild<QPushButton*>(QStringLiteral("bImport"));
        // Events go through from the run's first line: the user tries to close, then stops.
        QTimer::singleShot(0, [&, win, import] {
            during = import->text().toStdString();
            closeEnabledDuring = win->findChild<QPushButton*>(QStringLiteral("bClose"))->isEnabled();
            win->reject();
            closedDuring = !win->isVisible();
            UserClick(import);
        });
        UserClick(import);
        after = import->text().toStdString();
        closeEnabledAfter = win->findChild<QPushButton*>(QStringLiteral("bClose"))->isEnabled();
        auto* list = win->findChild<QListWidget*>(QStringLiteral("lbImport"));
        if (list && list->count() > 0) stopped = list->item(list->count() - 1)->text().toStdString();
        chooser.Answer.Files = {dashes};
        Click(win, "bLoad");
        UserClick(import);
        if (list && list->count() > 0) refused = list->item(0)->text().toStdString();
        failedProgress = win->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value();
        chooser.Answer.Files = {Tmp.Root() + "second.txt"};
        Click(win, "bLoad");
        UserClick(import);
        if (list && list->count() > 0) secondFailure = list->item(list->count() - 1)->text().toStdString();
        secondProgress = win->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value();
        Click(win, "bClose");
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
    platform::PlatformServices().FileChoosers.Bind(before);

    EXPECT_EQ(during, "&Stop");
    EXPECT_FALSE(closeEnabledDuring);
    EXPECT_FALSE(closedDuring);
    EXPECT_EQ(after, "&Import");
    EXPECT_TRUE(closeEnabledAfter);
    EXPECT_EQ(stopped, "Importation canceled by the user !");
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "long.kxr"));
    EXPECT_EQ(refused, "Do not find variables titles into " + dashes + " !");
    EXPECT_EQ(failedProgress, 0) << "a failed import made nothing";
    // The second title would begin a block replacing the first block's output: the first stays whole.
    EXPECT_EQ(secondFailure, "That line and the 100 lines after it were not imported.");
    EXPECT_EQ(secondProgress, 100);
    const std::vector<std::string> boxes = Boxes.Texts();
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Do not find variables titles into " + dashes + " !",
                         "The points end at line 2002 of " + Tmp.Root() +
                             "second.txt : \"time/s Ewe/V I/mA\" is not a point.\r\nThat line and the 100 "
                             "lines after it were not imported."}));
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileDataCache(Tmp.Root() + "second.kxr", header, rec));
    EXPECT_EQ(header.NbPoints, 2000);
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "dashes.kxr"));
}

// A line that is no point in the middle of the data (a "NaN" where a number stands) ends the points
// there, as the user is told: the window lists and a box says the line's number and text, the output
// holds every row before it, and a further run of points never takes the place of the output made by
// the same import (it asked "Replace ... file ?" of its own output, and Yes lost the rows before).
TEST_F(AppTest, ImportTellsTheLineWhereItsPointsEnd) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    struct TCase {
        const char* File;
        const char* Format; // picked in the window; "" keeps the automatic detection on
        const char* Title;  // the title line, or "" for a text of numbers alone
        int Points;         // the rows before the bad line
        int BadLine;
    };
    const TCase cases[] = {{"titled.txt", "", "time/s\tEwe/V\tI/mA", 2, 4},
                           {"numbers.txt", "PowerCV (Ewe/V, I/A)", "", 3, 4},
                           {"late.txt", "", "time/s\tEwe/V\tI/mA", 37, 39}};
    for (const TCase& c : cases) {
        const std::string input = Tmp.Root() + c.File;
        const std::string output = foundation::RemoveExtension(input) + ".kxr";
        std::string badText;
        {
            std::ofstream out(input, std::ios::binary);
            int line = 0;
            if (*c.Title) {
                out << c.Title << "\r\n";
                ++line;
            }
            for (int i = 0; line < 40; ++i) {
                ++line;
                const std::string row = *c.Title ? std::to_string(i) + "\t0." + std::to_string(i) + "\t1.5"
                                                 : "0." + std::to_string(i) + "\t1.5";
                if (line == c.BadLine) {
                    badText = *c.Title ? std::to_string(i) + " NaN 1.5" : "0." + std::to_string(i) + " NaN";
                    out << (*c.Title ? std::to_string(i) + "\tNaN\t1.5" : "0." + std::to_string(i) + "\tNaN")
                        << "\r\n";
                } else {
                    out << row << "\r\n";
                }
            }
        }
        const std::vector<std::string> listed = ImportThroughTheWindow(form, input, [&](QDialog& win) {
            if (*c.Format) UserPick(win.findChild<QComboBox*>(QStringLiteral("cFileFormat")), c.Format);
        });

        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        EXPECT_TRUE(datafiles::OpenFileDataCache(output, header, rec)) << c.File;
        EXPECT_EQ(header.NbPoints, c.Points) << c.File;
        int k = 0;
        EXPECT_TRUE(datafiles::FindVarInHeader(datafiles::kVarEwe_V, header, k)) << c.File;
        for (int i = 0; i < std::min(c.Points, header.NbPoints); ++i) {
            double ewe = 0;
            ASSERT_TRUE(datafiles::GetPointValue(i, k, header, rec, ewe)) << c.File;
            EXPECT_NEAR(ewe, std::stod("0." + std::to_string(i)), 1e-6) << c.File << " point " << i;
        }
        const std::string told = "The points end at line " + std::to_string(c.BadLine) + " of " + input +
                                 " : \"" + badText + "\" is not a point.";
        const std::string rest = c.BadLine == 39
                                     ? std::string("That line and the line after it were not imported.")
                                     : "That line and the " + std::to_string(40 - c.BadLine) +
                                           " lines after it were not imported.";
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{told + "\r\n" + rest}) << c.File;
        Boxes.Clear();
        EXPECT_EQ(listed.size(), 3u) << c.File << ": " << ::testing::PrintToString(listed);
        if (listed.size() != 3) continue;
        EXPECT_EQ(listed[0].substr(0, listed[0].find("   (")),
                  "File 1 : " + output.substr(output.find_last_of('/') + 1))
            << c.File;
        EXPECT_NE(listed[0].find("(" + std::to_string(c.Points) + " points, "), std::string::npos) << c.File;
        EXPECT_EQ(listed[1], told) << c.File;
        EXPECT_EQ(listed[2], rest) << c.File;
    }
}

// What the import leaves out it tells, in the window's list beside the outputs and in one box at the end:
// rows after a remark that ended a block's points, up to the next block (their lines, and where the import
// goes on), and a row whose impedance, derived from its values, lies beyond what the file stores (from a
// current of almost nothing), or a current in amperes whose milliamperes lie beyond it (with the columns
// typed and picked by hand). Every other row is in the outputs as the text gives it, and no value of them
// is an infinity.
TEST_F(AppTest, ImportTellsTheRowsItLeavesOut) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    struct TCase {
        const char* File;
        std::string Text;
        std::function<void(QDialog&)> Columns;            // set in the window after Load
        std::vector<std::pair<const char*, int>> Outputs; // each output and its points
        std::vector<std::string> Told;                    // the notes, before the file's name and after it
    };
    const auto byHand = [](QDialog& win) {
        UserClick(win.findChild<QCheckBox*>(QStringLiteral("cbAutoDetect")));
        UserType(win.findChild<QLineEdit*>(QStringLiteral("tColNb")), QStringLiteral("2"));
        for (const auto& [column, type] : {std::pair{"1", "Ewe/V"}, std::pair{"2", "I/A"}}) {
            UserType(win.findChild<QLineEdit*>(QStringLiteral("tCurCol")), QString::fromLatin1(column));
            UserPick(win.findChild<QComboBox*>(QStringLiteral("cColVar")), QString::fromLatin1(type));
        }
    };
    const TCase cases[] = {
        {"blocks.txt",
         "Channel no: 1\r\ntime/s\tEwe/V\tI/mA\r\n1\t0.1\t1.5\r\n2\t0.2\t1.5\r\n# pause\r\n3\t0.3\t1.5\r\n"
         "4\t0.4\t1.5\r\nChannel no: 2\r\ntime/s\tEwe/V\tI/mA\r\n5\t0.5\t1.5\r\n6\t0.6\t1.5\r\n",
         [](QDialog&) {},
         {{"blocks_1.kxr", 2}, {"blocks_2.kxr", 2}},
         {"The points end at line 5 of ", " : \"# pause\" is not a point.\r\nThat line and the 3 lines after "
                                          "it were not imported; the import goes "
                                          "on at line 9."}},
        {"spectrum.txt",
         "freq/Hz\t|Ewe|/V\t|I|/A\tPhase(Z)/deg\r\n1000\t0.01\t0.001\t-45\r\n100\t1\t1e-39\t-45\r\n"
         "10\t0.01\t0.001\t-45\r\n",
         [](QDialog&) {},
         {{"spectrum.kxr", 1}},
         {"The points end at line 3 of ", " : \"100 1 1e-39 -45\" is not a point : the |Z|/Ohm it gives "
                                          "lies beyond what the file stores.\r\n"
                                          "That line and the line after it were not imported."}},
        {"amperes.txt",
         "0.1\t0.001\r\n0.2\t1e36\r\n0.3\t0.003\r\n",
         byHand,
         {{"amperes.kxr", 1}},
         {"The points end at line 2 of ", " : \"0.2 1e36\" is not a point : its value of column 2 (I/mA) "
                                          "lies beyond what the file stores.\r\n"
                                          "That line and the line after it were not imported."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string input = Tmp.Root() + c.File;
        std::ofstream(input, std::ios::binary) << c.Text;
        const std::vector<std::string> listed = ImportThroughTheWindow(form, input, c.Columns);
        const std::string told = c.Told[0] + input + c.Told[1];
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{told});
        Boxes.Clear();
        // The list: each output with its points, the note's two lines after the output before them.
        std::vector<std::string> expected;
        for (size_t o = 0; o < c.Outputs.size(); ++o) {
            const std::string output = Tmp.Root() + c.Outputs[o].first;
            expected.push_back(
                "File " + std::to_string(o + 1) + " : " + c.Outputs[o].first + "   (" +
                std::to_string(c.Outputs[o].second) + " points, " +
                foundation::InsertDigitSeparators(std::to_string(
                    std::filesystem::exists(output) ? std::filesystem::file_size(output) : 0)) +
                " bytes)");
            if (o == 0) {
                expected.push_back(told.substr(0, told.find("\r\n")));
                expected.push_back(told.substr(told.find("\r\n") + 2));
            }
            datafiles::TFileVarRec header;
            datafiles::TDataFileRec rec;
            ASSERT_TRUE(datafiles::OpenFileDataCache(output, header, rec)) << output;
            EXPECT_EQ(header.NbPoints, c.Outputs[o].second) << output;
            for (int i = 0; i < header.NbPoints; ++i)
                for (int k = 1; k <= header.NbVar; ++k) {
                    double v = 0;
                    EXPECT_TRUE(datafiles::GetPointValue(i, k, header, rec, v) && std::isfinite(v))
                        << output << " point " << i << " value " << k << ": " << v;
                }
        }
        EXPECT_EQ(listed, expected);
    }
    // The rows kept are the text's: the second block's first row, the first spectrum point.
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileDataCache(Tmp.Root() + "blocks_2.kxr", header, rec));
    double ewe = 0;
    EXPECT_TRUE(datafiles::GetPointValue(0, 2, header, rec, ewe));
    EXPECT_FLOAT_EQ(static_cast<float>(ewe), 0.5f);
    ASSERT_TRUE(datafiles::OpenFileDataCache(Tmp.Root() + "spectrum.kxr", header, rec));
    int k = 0;
    ASSERT_TRUE(datafiles::FindVarInHeader(datafiles::kVarAbsZ_Ohm, header, k));
    double modulus = 0;
    EXPECT_TRUE(datafiles::GetPointValue(0, k, header, rec, modulus));
    EXPECT_FLOAT_EQ(static_cast<float>(modulus), 10.0f);
}

// A text the run cannot read, or that holds nothing, is refused with its reason in a box and in the
// window's list (the Import button did nothing at all), and no output is written.
TEST_F(AppTest, ImportSaysWhyItCannotReadTheText) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    enum class TMishap { Empty, GoneAfterLoad, FolderAfterLoad, NotReadable };
    struct TCase {
        const char* File;
        TMishap Mishap;
        const char* First; // before the file's name
        const char* Why;   // "" where the system's words vary
    };
    std::vector<TCase> cases = {
        {"empty.txt", TMishap::Empty, "Do not find points into ", "error : the file is empty"},
        {"gone.txt", TMishap::GoneAfterLoad, "Cannot read ", "error : No such file or directory"},
        {"folder.txt", TMishap::FolderAfterLoad, "Cannot read ", ""}};
    // Only another account meets a file it may not read (the superuser reads every file).
    if (geteuid() != 0)
        cases.push_back({"locked.txt", TMishap::NotReadable, "Cannot read ", "error : Permission denied"});
    for (const TCase& c : cases) {
        const std::string input = Tmp.Root() + c.File;
        const std::string output = foundation::RemoveExtension(input) + ".kxr";
        {
            std::ofstream out(input, std::ios::binary);
            if (c.Mishap != TMishap::Empty) out << "Ewe/V\tI/mA\r\n0.1\t1.0\r\n0.2\t2.0\r\n";
        }
        if (c.Mishap == TMishap::NotReadable)
            std::filesystem::permissions(input, std::filesystem::perms::none);
        const std::vector<std::string> listed = ImportThroughTheWindow(form, input, [&](QDialog&) {
            if (c.Mishap == TMishap::GoneAfterLoad || c.Mishap == TMishap::FolderAfterLoad)
                std::filesystem::remove(input);
            if (c.Mishap == TMishap::FolderAfterLoad) std::filesystem::create_directory(input);
        });

        const std::string first = c.First + input + " !";
        const std::vector<std::string> boxes = Boxes.Texts();
        Boxes.Clear();
        ASSERT_EQ(boxes.size(), 1u) << c.File << ": " << ::testing::PrintToString(boxes);
        ASSERT_EQ(listed.size(), 2u) << c.File << ": " << ::testing::PrintToString(listed);
        EXPECT_EQ(listed[0], first) << c.File;
        if (*c.Why)
            EXPECT_EQ(listed[1], c.Why) << c.File;
        else
            EXPECT_TRUE(listed[1].rfind("error : ", 0) == 0 && listed[1].size() > 8 &&
                        listed[1].find("unexplained") == std::string::npos)
                << c.File << ": " << listed[1];
        EXPECT_EQ(boxes[0], listed[0] + "\r\n" + listed[1]) << c.File;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.File;
    }
}

TEST_F(AppTest, OpenDialogFiltersIgnoreCase) {
    const std::string folder = Tmp.Root() + "texts/";
    std::filesystem::create_directories(folder);
    for (const char* name : {"data.txt", "run.o2w", "other.dat"})
        std::ofstream(folder + name) << "1\t2\r\n";
    QStringList listed;
    auto look = [&](const char* filter) {
        listed.clear();
        WhenModalShows<QFileDialog>([&](QFileDialog& shownDialog) {
            auto* dialog = &shownDialog;
            auto* model = dialog->findChild<QFileSystemModel*>();
            QElapsedTimer clock;
            clock.start();
            while (model && clock.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                const QModelIndex root = model->index(QString::fromStdString(folder));
                if (model->rowCount(root) > 0 && !model->canFetchMore(root)) break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
            if (model) {
                const QModelIndex root = model->index(QString::fromStdString(folder));
                for (int r = 0; r < model->rowCount(root); ++r)
                    listed << model->index(r, 0, root).data().toString();
            }
            dialog->reject();
        });
        platform::TOpenFileRequest request;
        request.Filter = filter;
        request.InitialDir = folder;
        platform::TQtFileChooserService().ChooseOpenFile(request);
        listed.sort();
        return listed.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(look("Chi files (*.TXT)|*.TXT"), "data.txt");
    EXPECT_EQ(look("GPES files (*.O?W))|*.O?W"), "run.o2w");
}

// A text that no format's layout reads (random bytes), loaded while the open dialog still shows the Chi
// filter, leaves the format and the current convention as the user had them: the next CSV keeps the sign
// of its currents and the options keep the user's convention. A text laid out as the filter's format
// (a comma title line under the Chi filter) takes that format and its convention.
TEST_F(AppTest, ATextOfNoKnownLayoutLeavesTheFormatAndTheConvention) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    const std::string noise = Tmp.Root() + "noise.txt", csv = Tmp.Root() + "cell.csv",
                      chi = Tmp.Root() + "chi.txt";
    {
        std::mt19937 bytes(104);
        std::string text(4096, '\0');
        for (char& c : text)
            c = static_cast<char>(bytes() & 0xFF);
        std::ofstream(noise, std::ios::binary) << text;
        const char* clean = "time/s,Ewe/V,I/mA\r\n0.5,0.10,0.39734\r\n1.0,0.20,-0.012500\r\n";
        std::ofstream(csv, std::ios::binary) << clean;
        std::ofstream(chi, std::ios::binary) << clean;
    }
    ASSERT_EQ(foundation::UserSettings().CurrentConv, 0);
    TTextImportChooser chooser;
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    struct TSeen {
        std::string Format;
        bool Oxidation = false;
    };
    TSeen opened, afterNoise, afterImport, afterCsv;
    std::string refused;
    auto look = [](QDialog* win) {
        return TSeen{WidgetText(win, "cFileFormat"),
                     win->findChild<QRadioButton*>(QStringLiteral("rbEuropeanCurrentConv"))->isChecked()};
    };
    WhenModalShows<QDialog>([&](QDialog& shownWin) {
        auto* win = &shownWin;
        opened = look(win);
        chooser.Answer.Files = {noise};
        chooser.Answer.FilterIndex = 1; // "Chi files (*.TXT)", as the dialog opens
        Click(win, "bLoad");
        afterNoise = look(win);
        Click(win, "bImport");
        if (auto* list = win->findChild<QListWidget*>(QStringLiteral("lbImport")); list && list->count() > 0)
            refused = list->item(0)->text().toStdString();
        afterImport = look(win);
        chooser.Answer.Files = {csv};
        chooser.Answer.FilterIndex = 22; // text files
        Click(win, "bLoad");
        afterCsv = look(win);
        Click(win, "bImport");
        Click(win, "bClose");
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();

    EXPECT_EQ(refused, "Do not find variables titles into " + noise + " !");
    EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{refused}));
    for (const TSeen& seen : {afterNoise, afterImport, afterCsv}) {
        EXPECT_NE(seen.Format, "Chi");
        EXPECT_TRUE(seen.Oxidation);
    }
    EXPECT_EQ(afterNoise.Format, opened.Format);
    EXPECT_EQ(foundation::UserSettings().CurrentConv, 0);
    EXPECT_NE(foundation::UserSettings().FileFmtIndx, 0);
    const auto values = ReadFileValues(Tmp.Root() + "cell.kxr", {datafiles::kVarI_mA});
    ASSERT_EQ(values.at(datafiles::kVarI_mA).size(), 2u);
    EXPECT_NEAR(values.at(datafiles::kVarI_mA)[0], 0.39734, 1e-6);
    EXPECT_NEAR(values.at(datafiles::kVarI_mA)[1], -0.0125, 1e-6);

    // The same lines under the Chi filter in a ".txt": laid out as Chi says, they take Chi.
    TSeen chiSeen;
    WhenModalShows<QDialog>([&](QDialog& shownWin) {
        auto* win = &shownWin;
        chooser.Answer.Files = {chi};
        chooser.Answer.FilterIndex = 1;
        Click(win, "bLoad");
        chiSeen = look(win);
        win->reject();
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
    platform::PlatformServices().FileChoosers.Bind(before);
    EXPECT_EQ(chiSeen.Format, "Chi");
    EXPECT_FALSE(chiSeen.Oxidation);
}

// After a text is loaded the format box says how the text is read: the format whose layout it has (a tab
// text with titles: "CView ZView", the first of those that read it), the format the user chose when the
// text has its layout, or, for a text of no known format's layout (a comma text with titles), that it is
// read as a plain text as the controls above set it; never nothing. A tab text loaded under the filter of a
// comma format (Chi, the dialog's first) is not taken for that format: the user's current convention stays.
TEST_F(AppTest, ImportFormatBoxSaysHowTheLoadedTextIsRead) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    const std::string csv = Tmp.Root() + "cell.csv", tab = Tmp.Root() + "cell.txt";
    std::ofstream(csv, std::ios::binary) << "time/s,Ewe/V,I/mA\r\n0.5,0.10,0.39734\r\n1.0,0.20,-0.0125\r\n";
    std::ofstream(tab, std::ios::binary)
        << "time/s\tEwe/V\tI/mA\r\n0.5\t0.10\t0.39734\r\n1.0\t0.20\t-0.0125\r\n";
    foundation::UserSettings().AutoDetectVariables = true;
    TTextImportChooser chooser;
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    const std::string plain = "Plain text, read as set above";
    struct TLoad {
        std::string File;
        int Filter;
        int Picked; // the row the user picks before loading, -1 for none
        std::string Shown;
    };
    const std::vector<TLoad> loads = {
        {csv, 22, -1, plain}, {tab, 1, -1, "CView ZView"},  {tab, 22, -1, "CView ZView"},
        {csv, 23, -1, plain}, {tab, 23, -1, "CView ZView"}, {tab, 23, 15, "PowerCV (Ewe/V, I/A)"},
    };
    std::vector<std::string> shown;
    std::vector<bool> oxidation;
    WhenModalShows<QDialog>([&](QDialog& win) {
        auto* box = win.findChild<QComboBox*>(QStringLiteral("cFileFormat"));
        for (const TLoad& load : loads) {
            if (load.Picked >= 0) UserPickRow(box, load.Picked);
            chooser.Answer.Files = {load.File};
            chooser.Answer.FilterIndex = load.Filter;
            Click(&win, "bLoad");
            // What the closed list shows: its current entry, or its placeholder when it has none.
            shown.push_back(
                (box->currentIndex() >= 0 ? box->currentText() : box->placeholderText()).toStdString());
            oxidation.push_back(
                win.findChild<QRadioButton*>(QStringLiteral("rbEuropeanCurrentConv"))->isChecked());
            if (shown.size() == 1) Click(&win, "bImport");
        }
        win.reject();
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
    platform::PlatformServices().FileChoosers.Bind(before);
    ASSERT_EQ(shown.size(), loads.size());
    for (size_t i = 0; i < loads.size(); ++i) {
        EXPECT_EQ(shown[i], loads[i].Shown) << loads[i].File << " under filter " << loads[i].Filter;
        EXPECT_TRUE(oxidation[i]) << loads[i].File << " under filter " << loads[i].Filter
                                  << " changed the current convention";
    }
    EXPECT_EQ(foundation::UserSettings().CurrentConv, 0);
    // The plain text is imported as its title line says.
    const auto values = ReadFileValues(Tmp.Root() + "cell.kxr", {datafiles::kVarI_mA});
    ASSERT_EQ(values.at(datafiles::kVarI_mA).size(), 2u);
    EXPECT_NEAR(values.at(datafiles::kVarI_mA)[1], -0.0125, 1e-6);
}

} // namespace
} // namespace lu::app::test
