// Picking again what the import and print windows show changes nothing on each kind of file that changes
// what they enable: the import window once for each kind of text (columns set by hand, a title line with
// another separator, a text longer or wider than the preview, a format its filter chooses, an impedance
// set, loops), loaded and then imported; the print window once for each kind of file shown (a plain file,
// an impedance spectrum, a file with marked points and their analysis, a recorded run with its LOG). Each
// kind must reach a state that no kind before reached (but the spectrum, which the print window shows as it
// shows the plain file); in each state, every choice the window enables is picked again
// (and the choices a tick or another entry brings into reach), with what the window shows, what the program
// stores and the file the import writes (the page the print composes) compared; then what Close stores and
// what the import writes, or what Cancel keeps, after every choice picked again against without.
#include "RepickAppFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPicture>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <numbers>

#include "datafiles/LoopIndexes.h"
#include "graphs/windows/PrintLayout.h"
#include "graphs/windows/ui/TeePrint.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"

namespace lu::app::test {
namespace {

// The open dialog of the import window: answers the file and the filter it was chosen under.
class TRepickTextChooser final : public platform::IFileChooserService {
public:
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override {
        return Answer.Files.empty() ? std::nullopt : std::optional<std::string>(Answer.Files.front());
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override { return Answer; }
    platform::TOpenFilesAnswer Answer;
};

// What a window enables and shows beside its values: each list, button, tick, field, scroll bar and tab of
// it, greyed or hidden, with the entries a list offers and the texts of its ticks and tabs.
std::string RepickEnabledState(QWidget& window) {
    std::string text;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window) continue;
        const bool shown = qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w) ||
                           qobject_cast<QLineEdit*>(w) || qobject_cast<QScrollBar*>(w) ||
                           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabWidget*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w);
        if (!shown || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        text += RepickPath(w, &window) + (w->isEnabled() ? "" : " greyed") + (w->isHidden() ? " hidden" : "");
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text += " " + b->text().toStdString();
        if (auto* c = qobject_cast<QComboBox*>(w)) text += " " + std::to_string(c->count()) + " entries";
        if (auto* l = qobject_cast<QListWidget*>(w)) text += " " + std::to_string(l->count()) + " rows";
        if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            text += e->toPlainText().isEmpty() ? " empty" : " text";
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                text += " | " + t->tabText(i).toStdString();
        if (auto* s = qobject_cast<QScrollBar*>(w)) text += s->maximum() > s->minimum() ? " scrolls" : "";
        text += "\n";
    }
    return text;
}

// The sweep's counts and what it found.
void RepickKindsReport(const TRepickSweep& sweep, const std::vector<std::string>& swept,
                       const std::vector<std::string>& drifting) {
    ::testing::Test::RecordProperty("States", static_cast<int>(swept.size()));
    ::testing::Test::RecordProperty("Picked", sweep.Picked);
    std::cout << swept.size() << " states swept, " << sweep.Reached.size()
              << " choice controls picked again (" << sweep.Picked
              << " picks): " << ::testing::PrintToString(swept) << "\n";
    EXPECT_GT(sweep.Picked, static_cast<int>(swept.size()));
    EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                      << ::testing::PrintToString(sweep.Faults);
    EXPECT_TRUE(drifting.empty()) << ::testing::PrintToString(drifting);
}

} // namespace

class RepickDialogKindsApp : public RepickApp {};

// The import window (File > "Import Data File...") on each kind of text that changes what it enables or
// shows: loaded, then imported with its first output clicked. The window's other fields, the stored options
// and the files the import writes stay as they are when a choice is picked again; Close after every choice
// picked again stores what it stores without, and the import writes the same files.
TEST_F(RepickDialogKindsApp, PickingAgainTheShownChoiceOfTheImportWindowOnEachKindOfTextChangesNothing) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    Boxes.AllowUnscripted();
    QAction* item = form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"));
    ASSERT_NE(item, nullptr);
    TRepickTextChooser chooser;
    platform::IFileChooserService* chooserBefore = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    struct TRestore {
        platform::IFileChooserService* Chooser;
        ~TRestore() { platform::PlatformServices().FileChoosers.Bind(Chooser); }
    } restore{chooserBefore};

    const auto rows = [](int count, const std::function<std::string(int)>& row) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += row(i) + "\r\n";
        return text;
    };
    struct TKind {
        const char* Name;
        const char* File;
        std::string Text;
        int Filter;  // the open dialog's filter the file is chosen under (1-based)
        bool Manual; // the columns set by hand: "Automatic detection" unticked, Tab, two columns typed
    };
    const std::vector<TKind> kinds = {
        {"numbers without a title, columns set by hand", "hand.txt",
         rows(3, [](int i) { return std::to_string(i) + "\t0." + std::to_string(i + 1); }), 23, true},
        {"a title line with semicolons, longer than the preview", "semi.csv",
         "time/s;Ewe/V;I/mA\r\n" +
             rows(12, [](int i) { return std::to_string(i) + ";0." + std::to_string(i) + ";1.5"; }),
         22, false},
        {"an impedance set wider than the preview", "spectrum.txt",
         "freq/Hz\tRe(Z)/Ohm\t-Im(Z)/Ohm\t|Z|/Ohm\tPhase(Z)/deg\r\n" +
             rows(4,
                  [](int i) {
                      return std::to_string(100000 >> i) + ".0000000000001\t10.00000000000002\t5."
                                                           "00000000000003\t11.1803398874989\t-26.5650511770";
                  }),
         23, false},
        {"a format its filter chooses", "cell.dta",
         "EXPLAIN\r\nCURVE\tTABLE\r\n\tPt\tTime\tPotential\tCurrent\r\n\t0\t0.5\t0.10\t0.001\r\n"
         "\t1\t1.0\t0.20\t0.002\r\n",
         8, false},
        {"loops of two protocols (two outputs)", "loops.txt",
         "Protocol index: 0\r\nLoop no: 0\r\nTime\tEwe(V)\r\n1\t0.1\r\nLoop no: "
         "1\r\nTime\tEwe(V)\r\n2\t0.2\r\n"
         "Protocol index: 1\r\nTime\tEwe(V)\r\n3\t0.3\r\n4\t0.4\r\n",
         23, false},
    };
    const std::string folder = Tmp.Root() + "import/";
    std::filesystem::create_directories(folder);
    std::set<std::string> inputs;
    for (const TKind& kind : kinds) {
        Tmp.WriteFile(std::string("import/") + kind.File, kind.Text);
        inputs.insert(folder + kind.File);
    }
    // The outputs of a run before go, so that the next run writes them anew (no "Replace" box).
    const auto removeOutputs = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (!inputs.count(entry.path().string())) std::filesystem::remove(entry.path());
    };
    const auto find = [](QWidget& w, const char* name) {
        return w.findChild<QWidget*>(QString::fromLatin1(name));
    };
    TRepickSweep sweep;
    std::vector<std::string> swept, drifting;
    std::set<std::string> states;
    for (const TKind& kind : kinds) {
        chooser.Answer.Files = {folder + kind.File};
        chooser.Answer.FilterIndex = kind.Filter;
        const std::string where = std::string("import window on ") + kind.Name;
        bool newState = false;
        // One use of the window: the columns as the kind has them, Load, Import, the first output clicked,
        // Close; each stage (loaded, imported) walked (mode 1), its shown choices picked again (0) or
        // neither (-1). What the program then stores.
        const auto session = [&](int mode) {
            removeOutputs();
            RepickSession(
                [item] { item->trigger(); },
                [&](QWidget& w) {
                    UserTick(qobject_cast<QAbstractButton*>(find(w, "cbAutoDetect")), !kind.Manual);
                    if (kind.Manual) {
                        UserPick(qobject_cast<QComboBox*>(find(w, "cColSep")), QStringLiteral("Tab"));
                        UserType(find(w, "tColNb"), QStringLiteral("2"));
                        for (int column = 1; column <= 2; ++column) {
                            UserType(find(w, "tCurCol"), QString::number(column));
                            UserPickRow(qobject_cast<QComboBox*>(find(w, "cColVar")),
                                        column - 1); // time, Ewe
                        }
                    }
                    // A stage of the window: in the walk (mode 1) a state no kind before reached is looked
                    // for, and the window is swept with the choices a tick or another entry brings into reach
                    // too.
                    const auto stage = [&](const std::string& name, bool reaching) {
                        if (mode == 1) newState = states.insert(RepickEnabledState(w)).second || newState;
                        if (mode < 0) return;
                        TRepickTarget target;
                        target.Root = &w;
                        target.Where = where + ", " + name;
                        target.Depth = mode == 1 && reaching ? 1 : 0;
                        target.VisitWindows = false;
                        target.Stored = [this] { return RepickWorld(); };
                        RepickSweepWindow(target, Boxes, sweep);
                        if (mode == 1) swept.push_back(target.Where);
                    };
                    UserClick(qobject_cast<QAbstractButton*>(find(w, "bLoad")));
                    auto* format = qobject_cast<QComboBox*>(find(w, "cFileFormat"));
                    auto* separator = qobject_cast<QComboBox*>(find(w, "cColSep"));
                    auto* automatic = qobject_cast<QAbstractButton*>(find(w, "cbAutoDetect"));
                    auto* oxidation = qobject_cast<QAbstractButton*>(find(w, "rbEuropeanCurrentConv"));
                    auto* reduction = qobject_cast<QAbstractButton*>(find(w, "rbAmericanCurrentConv"));
                    const int formatShown = format->currentIndex();
                    const QString separatorShown = separator->currentText();
                    const bool automaticShown = automatic->isChecked(),
                               oxidationShown = oxidation->isChecked();
                    stage("loaded", true);
                    // What the walk's other entries and ticks left otherwise, set back as a user sets it back
                    // (the format first: it brings its own columns).
                    if (formatShown >= 0 && format->currentIndex() != formatShown)
                        UserPickRow(format, formatShown);
                    UserTick(automatic, automaticShown);
                    if (separator->currentText() != separatorShown) UserPick(separator, separatorShown);
                    UserClick(oxidationShown ? oxidation : reduction);
                    UserClick(qobject_cast<QAbstractButton*>(find(w, "bImport")));
                    if (auto* outputs = qobject_cast<QListWidget*>(find(w, "lbImport"));
                        outputs && outputs->count())
                        UserClickItem(outputs, outputs->model()->index(0, 0));
                    stage("imported", true);
                    UserClick(qobject_cast<QAbstractButton*>(find(w, "bClose")));
                });
            return RepickWorld();
        };
        session(1);
        EXPECT_TRUE(newState) << where << ": no state that the kinds before did not reach";
        const std::string first = session(-1), second = session(-1);
        if (first != second)
            drifting.push_back(where + "\n" + RepickLineDifferences(first, second));
        else if (const std::string picked = session(0); picked != second)
            sweep.Faults.push_back(where + ": Close and the import after picking again store otherwise\n" +
                                   RepickLineDifferences(second, picked));
    }
    removeOutputs();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    RepickKindsReport(sweep, swept, drifting);
}

// The print window (the graph's "Print...") on each kind of file that changes what it shows: a plain file,
// an impedance spectrum, a file of cycles with marked points and a line fitted to them (the second column is
// the analysis), and a recorded run (its LOG). Every choice it shows (and the graph's size) moved off its
// value as a user moves it, then each picked again: the window's other fields, the page it composes for the
// printer and what the program stores stay as they are; Cancel after every choice picked again keeps what it
// keeps without.
TEST_F(RepickDialogKindsApp, PickingAgainTheShownChoiceOfThePrintWindowOnEachKindOfFileChangesNothing) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    Boxes.AllowUnscripted();
    const std::string data = Tmp.Root() + "data/";
    std::filesystem::create_directories(data);
    Tmp.WriteFile("data/print-plain.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                  }));
    // Frequencies down from 100 kHz, Re(Z) and -Im(Z) of a resistance beside a capacitance.
    Tmp.WriteFile(
        "data/print-spectrum.kxr",
        graphs::test::DataFileBytes({4, 32, 37, 38, 6, 11}, 60, 29, [](int var, int i) {
            const double f = 1e5 / std::pow(1.3, i), w = 2 * std::numbers::pi * f * 1e-5,
                         r = 100 / (1 + w * w * 1e4);
            return var == 4 ? i : var == 32 ? f : var == 37 ? 10 + r : var == 38 ? r * w * 100 : 1e-3 * i;
        }));
    const auto showFile = [&](const char* name, int x, int y) {
        ShowFileWithAxes(data, name, x, y);
        graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
        if (graph) graph->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
    };
    // A line fitted to the marked middle of the file of cycles: the analysis window stays open.
    const auto fitALine = [&] {
        graphs::TTeeGraphWin* window = ShowCycleFile();
        ASSERT_NE(window, nullptr);
        const TZoneChoiceAnswer zones;
        graphs::TTeeGraph* g = window->GetActiveGraph();
        const QCPRange x = g->DataChart2D()->xAxis->range();
        UserMarksBand(g, window, x.lower + x.size() / 4, x.upper - x.size() / 4);
        g->PopupMnu2D()->findChild<QAction*>("mnuLinearFit")->trigger();
        ASSERT_NE(analysis::AnalysisWindow(), nullptr);
        UserClick(analysis::AnalysisWindow()->btCalculate);
    };
    // A run of an OCV of five seconds on the simulated instrument, its points in the graph.
    const auto record = [&] {
        if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
        ConnectSimulator({1});
        ASSERT_FALSE(HasFatalFailure());
        RecordAFiveSecondOcv(form, "print-run.kxr");
    };
    struct TKind {
        const char* Name;
        std::function<void()> Show;
        bool NewState; // whether the window shows what it showed on no kind before
    };
    // The spectrum shows what the plain file shows (the window follows the file's LOG and the analysis,
    // not the file's kind of data): walked all the same.
    const std::vector<TKind> kinds = {
        {"a plain file", [&] { showFile("print-plain.kxr", 4, 6); }, true},
        {"an impedance spectrum", [&] { showFile("print-spectrum.kxr", 37, 38); }, false},
        {"marked points with a fitted line", fitALine, true},
        {"a recorded run", record, true},
    };
    // The page the window composes for a printer of 96 pixels per inch, as a number.
    const auto page = [](QWidget& w) {
        QPicture picture;
        if (!static_cast<graphs::TTeePrintFrm&>(w).ComposePage(1100, 850, picture, 96))
            return std::string("none");
        return std::to_string(std::hash<std::string>{}(std::string(picture.data(), picture.size())));
    };
    const auto kept = [] {
        const graphs::TPrintChoices& c = graphs::PrintChoices();
        return "print choices: graph " + std::to_string(c.Graph) + ", comments " +
               std::to_string(c.Comments) + ", LOG " + std::to_string(c.Log) + "\n";
    };
    TRepickSweep sweep;
    std::vector<std::string> swept, drifting;
    std::set<std::string> states;
    int moved = 0;
    for (const TKind& kind : kinds) {
        kind.Show();
        ASSERT_FALSE(HasFatalFailure()) << kind.Name;
        graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
        ASSERT_NE(graph, nullptr);
        const std::string where = std::string("print window on ") + kind.Name;
        // One use of the window, Cancel at its end: every choice moved then picked again (mode 1), picked
        // again only (0) or none (-1). What the program then keeps, with the page last composed.
        const auto session = [&](int mode) {
            std::string composed;
            bool printWindow = false;
            RepickSession(
                [graph] { graph->PopupMnu2D()->findChild<QAction*>(QStringLiteral("mnuPrint"))->trigger(); },
                [&](QWidget& w) {
                    printWindow = dynamic_cast<graphs::TTeePrintFrm*>(&w) != nullptr;
                    if (!printWindow) return;
                    std::set<std::string> movedKeys;
                    TRepickTarget target;
                    target.Root = &w;
                    target.Where = where;
                    target.Depth = mode == 1 ? 1 : 0;
                    target.VisitWindows = false;
                    target.Stored = [&] { return RepickWorld() + "page " + page(w) + "\n"; };
                    if (mode == 1) {
                        EXPECT_EQ(states.insert(RepickEnabledState(w)).second, kind.NewState)
                            << where << "\n"
                            << RepickEnabledState(w);
                        target.Moved = &movedKeys;
                        moved += RepickMoveEveryChoice(target, &movedKeys);
                        // The graph's size too, the bar taken to its start with the keyboard.
                        QSlider* size = static_cast<graphs::TTeePrintFrm&>(w).trckbGraphSize;
                        UserShowTabs(size);
                        size->setFocus();
                        QTest::keyClick(size, Qt::Key_Home);
                        moved += size->value() != graphs::kDefaultGraphSize;
                        swept.push_back(where);
                    }
                    if (mode >= 0) RepickSweepWindow(target, Boxes, sweep);
                    composed = page(w);
                    RepickClose(w, false);
                });
            EXPECT_TRUE(printWindow) << where;
            return RepickWorld() + kept() + "page " + composed + "\n";
        };
        graphs::PrintChoices() = {}; // each kind walked from the choices the program starts with
        session(1);
        const std::string first = session(-1), second = session(-1);
        if (first != second) {
            drifting.push_back(where + "\n" + RepickLineDifferences(first, second));
            continue;
        }
        if (const std::string picked = session(0); picked != second)
            sweep.Faults.push_back(where + ": Cancel after picking again keeps otherwise\n" +
                                   RepickLineDifferences(second, picked));
    }
    if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
    if (experiments::TExperiment* e = form.Browser()->GetCurExperiment()) e->CloseConnection();
    EXPECT_GT(moved, 0);
    RepickKindsReport(sweep, swept, drifting);
    graphs::PrintChoices() = {};
}

} // namespace lu::app::test
