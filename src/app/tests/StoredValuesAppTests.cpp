// The values the program stores in its options file and beside its data files: every key each writer
// puts into the options file, given every kind of value it can hold, reads back as it was written; a
// value no user changed is written back as it was read, whichever windows were shown; and what a window
// holds when it is left (confirmed, cancelled, hidden, left open or never shown) comes back after a
// restart, read through the window as a user sees it.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/AnalysisToolSettings.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/LinearInterpolationPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "app/ProgramSettings.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/CurrentLimitBoardsForm.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "foundation/ui/NumEdit.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/FileChooserService.h"
#include "platform/IniFile.h"
#include "platform/Services.h"

namespace lu::app::test {
namespace {

// A stored file as the program reads it into its values and writes them out again.
struct TStoredIniFile {
    std::function<void(const std::string&)> Read, Write;
};

// The texts a key is tried with, by the shape of the value the program wrote: integers at the ends of
// every width, reals of every size and either separator, and texts of every kind of character a
// folder, a name or a list holds. A key is tried with the texts of its own shape and a few of another.
const std::vector<std::string>& IniTrialTexts(const std::string& written) {
    static const std::vector<std::string> integers = {"0",          "-1",          "255", "256", "65535",
                                                      "2147483647", "-2147483648", "0.5", "x"};
    static const std::vector<std::string> reals = {
        "0", "-0.001", "0.905", "0,25", "0.123456789012345", "-98765.4321", "1.5E-7", "3.4E38", "1E300", "x"};
    static const std::vector<std::string> texts = {"",
                                                   "R,C",
                                                   "C:\\data\\cell 1\\",
                                                   "\xB5"
                                                   "A \xE9t\xE9 \x80",
                                                   " lead",
                                                   "\"quoted\"",
                                                   "a=b",
                                                   std::string(300, 'z')};
    if (platform::ParseIniInteger(written)) return integers;
    if (platform::ParseIniFloat(written)) return reals;
    return texts;
}

// What a key of the options file holds of a text put into it, by the file's rules: a number as that
// number (a single to single precision, "ColorAttenuationFactor" to its two decimals); an integer kept to
// its field's width (cut to 8, 16 or 32 bits, or stopped at the ends of that width) or held as a flag (any
// number but 0 is 1); a text without the blanks around it and the double quotes enclosing it, cut to 255
// characters; and the keys whose own rules the file gives. `fallback` is what the key holds when the file
// has none. Empty when `held` is none of these.
std::string IniHeldAs(const std::string& key, const std::string& put, const std::string& held,
                      const std::string& fallback) {
    const auto number = platform::ParseIniFloat(put), back = platform::ParseIniFloat(held);
    const auto integer = platform::ParseIniInteger(put), whole = platform::ParseIniInteger(held);
    std::string text = put;
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (key == "[Options] ColorAttenuationFactor" && number && back) { // "%.2f" of its absolute value
        char two[400];
        std::snprintf(two, sizeof two, "%.2f", std::fabs(static_cast<double>(static_cast<float>(*number))));
        return platform::ParseIniFloat(two) == back ? "its two decimals" : "";
    }
    if (key == "[Text Importation] ColumnSeparator") // "Tab", "Space" or the first character
        return held == (text == "Tab" || text == "Space" ? text : text.substr(0, 1)) ? "its first character"
                                                                                     : "";
    if (key == "[Text Importation] NumberOfColmuns" && integer && whole) // 1..116, kept in 8 bits
        return *whole == std::clamp<int64_t>(*integer, 1, 116) ||
                       *whole == std::clamp<int64_t>(static_cast<uint8_t>(*integer), 1, 116)
                   ? "1 to 116"
                   : "";
    if (key.ends_with("] mechanism")) return held == text.substr(0, 10) ? "10 characters" : "";
    if (key == "[Graph] RepresentationAdv1") // the X axis text, at most 40 characters, with the other fields
        return held == text.substr(0, 40) + fallback.substr(fallback.find('|')) ? "40 characters" : "";
    if (key == "[Graph] UserRepresentationArrayNb" && integer && *integer < 0 && held == "0")
        return "no representation";
    if (number && back &&
        (*number == *back || (std::fabs(*number) <= std::numeric_limits<float>::max() &&
                              static_cast<float>(*number) == static_cast<float>(*back))))
        return put == held ? "the same" : "the same number";
    if (integer && whole) {
        const int64_t p = *integer, h = *whole;
        if ((h == 1 && p != 0) || (h == 0 && p == 0)) return "a flag";
        for (const int bits : {8, 16, 32}) {
            const int64_t span = int64_t{1} << bits, cut = ((p % span) + span) % span;
            const int64_t low = -(span / 2), high = span - 1;
            if (h == cut || h == (cut >= span / 2 ? cut - span : cut) ||
                (p > high && (h == high || h == span / 2 - 1)) || (p < low && (h == low || h == 0)) ||
                (p < 0 && p >= low && h == 0))
                return std::to_string(bits) + " bits";
        }
    }
    if (!number && held == text.substr(0, 255)) return put == held ? "the same" : "the text";
    return "";
}

// The families of numbered sections and keys ("Channel 3 filter", "Col2") are tried at their first
// member: the members are read and written by one routine.
std::string IniFamily(const std::string& section, const std::string& key) {
    std::string family;
    for (char c : section + "/" + key)
        if (!(c >= '0' && c <= '9'))
            family += c;
        else if (family.empty() || family.back() != '#')
            family += '#';
    return family;
}

// Every key of the file with its value, in file order.
std::vector<std::pair<std::string, std::pair<std::string, std::string>>> IniKeys(const std::string& path) {
    platform::TIniFile ini(path);
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> keys;
    for (const std::string& section : ini.ReadSections())
        for (auto& [key, value] : ini.ReadSectionValues(section))
            keys.push_back({section, {key, value}});
    return keys;
}

// Other texts for a key the program wrote as `written`, in the order they are tried: an integer one
// up or down (a flag turned over) and further off, a real moved, a text lengthened or replaced.
std::vector<std::string> MovedIniTexts(const std::string& written) {
    if (const auto i = platform::ParseIniInteger(written)) {
        const long long v = *i;
        return {std::to_string(v == 1 ? 0 : v + 1), std::to_string(v - 1), std::to_string(v * 2 + 101)};
    }
    if (platform::ParseIniFloat(written)) return {written + "5", "0.75", "12.5"};
    return {written + "x", "Space", "x"};
}

// The keys of a file by "[section] key", with their values.
std::map<std::string, std::string> IniKeyMap(const std::string& path) {
    std::map<std::string, std::string> keys;
    for (const auto& [section, keyValue] : IniKeys(path))
        keys["[" + section + "] " + keyValue.first] = keyValue.second;
    return keys;
}

// The keys whose values differ between two files, each with both values ("-" for a key missing).
std::map<std::string, std::string> IniDifferences(const std::map<std::string, std::string>& was,
                                                  const std::map<std::string, std::string>& now) {
    std::map<std::string, std::string> differences;
    for (const auto& [key, value] : was)
        if (!now.count(key) || now.at(key) != value)
            differences[key] = value + " -> " + (now.count(key) ? now.at(key) : "-");
    for (const auto& [key, value] : now)
        if (!was.count(key)) differences[key] = "- -> " + value;
    return differences;
}

// How a window was left in a round. A modal window cannot be left open by a user closing the program: a
// logout closes it first as Cancel does.
enum class EStoredLeft { Confirmed, Cancelled, NeverShown };

class StoredValuesApp : public AppTest {
protected:
    // The program made afresh (the one before, if any, is gone), its main window shown.
    void Restart() {
        StartAfresh();
        ShowMainWindow();
    }
    // The options file as the running program reads and writes it: the connection options and panel
    // widths, the sections the subsystems keep (as the program lists them) and the analysis tools'
    // settings (into `tools`).
    TStoredIniFile OptionsStore(analysis::TAnalysisToolSettings& tools) {
        const foundation::TSettingsSections& sections = Program->Settings().Sections();
        foundation::TIniOptions& options = *foundation::GetIniOptions();
        return {[&options, &sections, &tools](const std::string& path) {
                    options.Load(path);
                    foundation::LoadUserSettings(path, sections);
                    platform::TIniFile ini(path);
                    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool)
                        analysis::ReadAnalysisToolSettings(tool, ini, tools);
                },
                [&options, &sections, &tools](const std::string& path) {
                    ASSERT_TRUE(options.Save(path));
                    ASSERT_TRUE(foundation::SaveUserSettings(path, sections));
                    platform::TIniFile ini(path);
                    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool)
                        analysis::WriteAnalysisToolSettings(tool, ini, tools);
                    ASSERT_TRUE(ini.UpdateFile());
                }};
    }
    // What a close after OpenAndLeaveEveryWindow writes that is not the value read, and why.
    static std::map<std::string, std::string> ClosingRules() {
        return {
            // Taken from the current experiment's instrument (none connected here).
            {"[Configuration] Device", "the instrument connected"},
            {"[Configuration] CommType", "the instrument connected"},
            {"[Configuration] IPAddress", "the instrument connected"},
            {"[Configuration] USBport", "the instrument connected"},
            // What the sweep itself does as a user: a file shown with "Same selection for all files" ticked,
            // every item of the analysis menu picked.
            {"[File] LoadPath", "the folder of the file shown"},
            {"[File] SameFileUnits", "ticked in the file selection window"},
            {"[Graph] LastFitSelected", "the analysis menu's item picked last"},
            // A rule of the window: with the reduced form present (CB0 > 0), Ei is the equilibrium potential.
            {"[CVsim] Ei", "computed from CB0 > 0"},
            // Values no entry of their window's list or range offers (only an edited file holds them): the
            // window shows and keeps its own.
            {"[CVsim] mechanism", "no such mechanism"},
            {"[CVfit] mechanism", "no such mechanism"},
            {"[CVfit] SelVarNb", "a selected parameter with no number (no such parameter ticked)"},
            {"[Multi-exponential simulation] XUnit", "no such variable in the list"},
            {"[Multi-exponential simulation] YUnit", "no such variable in the list"},
            {"[Text Importation] ColumnSeparator", "no such separator in the list"},
            {"[Zfit] Zfit_ErrRel", "above the box's range"},
            {"[Zsim] Zsim_ff_unit", "no such unit"}};
    }
    // The data file the window walk shows in the graph.
    static std::string LeftFileBytes() {
        return graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
            return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
        });
    }
    // With it set, a window left is confirmed where it has an OK button, as a user who changed nothing does.
    bool ConfirmWindows = false;
    // The button of a window that confirms it: its "OK" (the shown and enabled one), if any.
    static QAbstractButton* ConfirmButton(QWidget* window) {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            QString text = button->text();
            text.remove(QLatin1Char('&'));
            if (text.compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0 && button->isVisible() &&
                button->isEnabled())
                return button;
        }
        return nullptr;
    }
    // Every window the program offers opened and left as it opened: a file shown in a graph, the technique
    // panel and the device pane, every page of the analysis window (every tool offered, those the build
    // switches keep closed too; closed with its Close), and every
    // window an item of the main window's and the graph window's menus opens ("..." items), cancelled or
    // closed. The names of the windows opened.
    std::vector<std::string> OpenAndLeaveEveryWindow() {
        experiments::TfMainForm& form = Program->MainForm();
        std::vector<std::string> opened;
        Tmp.WriteFile("data/left.kxr", LeftFileBytes());
        ShowFileWithAxes(Tmp.Root() + "data/", "left.kxr", 4, 6);
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
        EXPECT_NE(window, nullptr);
        experiments::TBrowser& browser = *form.Browser();
        UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
        EXPECT_TRUE(
            lu::test::PumpUntil([&] { return browser.RightFrame()->TechPanel()->isVisible(); }, 5000));
        opened.push_back("technique panel");
        browser.ForceSelection(2);
        // The technique node showed its experiment's own graph: the file is shown again for the pages and
        // the graph's menu, which work on its trace.
        ShowFileWithAxes(Tmp.Root() + "data/", "left.kxr", 4, 6);
        OfferEveryTool();
        for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
            EXPECT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool));
            Pump(10);
            opened.push_back(analysis::kAnalysisPageCaptions[tool]);
        }
        if (analysis::TTeeAnalysisFrm* analysisWindow = analysis::AnalysisWindow()) {
            UserClick(analysisWindow->btClose);
            EXPECT_TRUE(lu::test::PumpUntil([&] { return !analysisWindow->isVisible(); }, 2000));
        }
        // The graph's own menu as a right click opens it: its items follow the trace chosen.
        if (graphs::TTeeGraph* graph = window ? window->GetActiveGraph() : nullptr) graph->PopupMnu2DPopup();
        std::vector<QPointer<QAction>> items;
        for (QWidget* owner : std::initializer_list<QWidget*>{&form, window})
            if (owner)
                for (QAction* item : owner->findChildren<QAction*>())
                    if (item->text().endsWith("...") && !item->menu() &&
                        std::find(items.begin(), items.end(), item) == items.end())
                        items.emplace_back(item);
        Boxes.AllowUnscripted();
        for (const QPointer<QAction>& item : items) {
            if (!item || !item->isEnabled()) continue;
            const std::string name = item->text().toStdString();
            QTimer watcher;
            watcher.setInterval(5);
            std::set<QWidget*> confirmed;
            QObject::connect(&watcher, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal) return;
                opened.push_back(name + ": " + modal->metaObject()->className());
                QAbstractButton* ok =
                    ConfirmWindows && !confirmed.count(modal) ? ConfirmButton(modal) : nullptr;
                if (ok) {
                    // A window OK leaves open (a refusal) is cancelled on the next turn. What OK opens is
                    // left by the turns of its own event loop.
                    confirmed.insert(modal);
                    opened.back() += " (OK)";
                    UserClick(ok);
                } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();
                } else {
                    modal->close();
                }
            });
            std::vector<QWidget*> shown;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) shown.push_back(w);
            watcher.start();
            item->trigger();
            QApplication::processEvents();
            watcher.stop();
            for (const QPointer<QWidget>& w : lu::test::TopLevelWindows()) {
                if (!w || !w->isVisible() || std::find(shown.begin(), shown.end(), w.data()) != shown.end())
                    continue;
                opened.push_back(name + ": " + w->metaObject()->className());
                w->close();
            }
            QApplication::processEvents();
        }
        return opened;
    }
    // The graph's "Load Files..." with two files of the data folder chosen (one file already shown or with
    // a graph style would open straight in its graph, without the file selection window), and `act` run
    // on the file selection window it shows; false when the window did not show.
    bool LoadFilesIntoGraph(const std::function<void(graphs::TLegendWin&)>& act) {
        for (const char* name : {"b.kxr", "c.kxr"})
            if (!std::filesystem::exists(Tmp.Root() + "data/" + name))
                Tmp.WriteFile(std::string("data/") + name,
                              graphs::test::DataFileBytes({4, 6, 11}, 20, 6, [](int var, int i) {
                                  return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                              }));
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        graphs::TTeeGraph* graph = manager.GetActiveGraph();
        EXPECT_NE(graph, nullptr);
        if (!graph) return false;
        bool shown = false;
        manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
            shown = true;
            legend.show();
            Pump(10);
            act(legend);
            if (legend.isVisible()) UserClick(legend.bCancel);
            return legend.result();
        };
        {
            TFilesChooser chooser({Tmp.Root() + "data/b.kxr", Tmp.Root() + "data/c.kxr"});
            graph->PopupMnu2DPopup();
            graph->PopupMnu2D()->findChild<QAction*>("mnuLoadFiles")->trigger();
        }
        manager.ShowLegendModal = nullptr;
        return shown;
    }
    // File > "Import Data File..." and `act` run on the import window it shows (cancelled afterwards when
    // still shown); false when it did not show.
    bool OnImportWindow(const std::function<void(QDialog&)>& act) {
        bool shown = false;
        WhenModalShows<QDialog>([&](QDialog& window) {
            shown = true;
            act(window);
            if (window.isVisible()) window.reject();
        });
        QAction* item = Program->MainForm().findChild<QAction*>(QStringLiteral("mnuImportDataFile"));
        EXPECT_NE(item, nullptr);
        if (item) item->trigger();
        return shown;
    }
    // The analysis window on that tool's page, as the graph's analysis menu opens it.
    analysis::TTeeAnalysisFrm* OpenTool(int tool) {
        EXPECT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool));
        analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow();
        EXPECT_TRUE(window && lu::test::PumpUntil([&] { return window->isVisible(); }, 2000));
        return window;
    }
    // A number typed into the edit as a user does: a click into it, the text replaced, Enter.
    static void TypeNumber(foundation::TNumEdit* edit, const char* typed) {
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        ASSERT_NE(edit->Editor(), nullptr);
        edit->Editor()->selectAll();
        QTest::keyClicks(edit->Editor(), typed);
        QTest::keyClick(edit->Editor(), Qt::Key_Return);
    }
    // Each key of the file the store writes, set to each trial text in a copy of the file, the copy read
    // and written: the key then holds what was put in, as the file's rules keep it (IniHeldAs), or (a text
    // the key does not take) what it holds when the file has no such key. The keys that hold anything
    // else are listed; `held` counts each way a key held what was put in. The store's values are read back
    // from its first file at the end.
    std::vector<std::string> SweepKeys(const TStoredIniFile& store, int& tried,
                                       std::map<std::string, int>& held) {
        const std::string folder = Tmp.Root() + "sweep/";
        std::filesystem::create_directories(folder);
        const std::string first = folder + "first.ini", trial = folder + "trial.ini", a = folder + "a.ini";
        store.Write(first);
        const std::string firstText = Tmp.ReadFile("sweep/first.ini");
        std::vector<std::string> differences;
        std::set<std::string> families;
        // The keys `text` of the copy holds once it was read and written ("-" for a key left out).
        const auto readAndWritten = [&](const std::function<void(platform::TIniFile&)>& edit) {
            Tmp.WriteFile("sweep/trial.ini", firstText);
            {
                platform::TIniFile ini(trial);
                edit(ini);
                EXPECT_TRUE(ini.UpdateFile());
            }
            std::filesystem::remove(a);
            store.Read(trial);
            store.Write(a);
            return IniKeyMap(a);
        };
        const auto valueOf = [](const std::map<std::string, std::string>& keys, const std::string& key) {
            return keys.count(key) ? keys.at(key) : std::string("-");
        };
        for (const auto& [section, keyValue] : IniKeys(first)) {
            if (!families.insert(IniFamily(section, keyValue.first)).second) continue;
            const std::string key = "[" + section + "] " + keyValue.first;
            const std::string fallback = valueOf(
                readAndWritten([&](platform::TIniFile& ini) { ini.DeleteKey(section, keyValue.first); }),
                key);
            for (const std::string& text : IniTrialTexts(keyValue.second)) {
                const std::string back = valueOf(readAndWritten([&](platform::TIniFile& ini) {
                                                     ini.WriteString(section, keyValue.first, text);
                                                 }),
                                                 key);
                ++tried;
                std::string way = IniHeldAs(key, text, back, fallback);
                if (way.empty() && (back == fallback || back == "-")) way = "refused";
                if (way.empty())
                    differences.push_back(key + "=" + text.substr(0, 40) + ": " + back.substr(0, 40) + " (" +
                                          fallback.substr(0, 40) + " without the key)");
                else
                    ++held[way];
            }
        }
        store.Read(first);
        return differences;
    }
};

std::string Listed(const std::vector<std::string>& lines) {
    std::string list;
    for (const std::string& line : lines)
        list += line + "\n";
    return list;
}

// The options file: the connection options and panel widths, the sections the subsystems keep (as the
// program lists them) and the analysis tools' settings.
TEST_F(StoredValuesApp, EveryKeyOfTheOptionsFileReadsBackAsItWasWritten) {
    Start();
    ShowMainWindow();
    analysis::TAnalysisToolSettings tools;
    const TStoredIniFile store = OptionsStore(tools);
    int tried = 0;
    std::map<std::string, int> held;
    const std::vector<std::string> differences = SweepKeys(store, tried, held);
    std::cout << tried
              << " values put into the options file's keys, held as: " << ::testing::PrintToString(held)
              << "\n";
    EXPECT_GT(tried, 1000);
    EXPECT_TRUE(differences.empty()) << differences.size() << " of " << tried
                                     << " values read back otherwise:\n"
                                     << Listed(differences);
}

// Every key of the options file, each moved beforehand to another value the program keeps, and the program
// closed twice: started and closed before its window was ever shown, then with every window it offers
// opened and left as it opened. A key then written back otherwise was taken from the state of a window the
// user did not change, or from something else than the windows: those are named with what they follow.
TEST_F(StoredValuesApp, AValueNoUserChangedIsWrittenBackAsItWasReadWhicheverWindowsWereShown) {
    Start();
    ShowMainWindow();
    // Widths a user gave the panels (the defaults are no width: the panels' own apply).
    foundation::GetIniOptions()->SplitterBrowserSize = 300;
    foundation::GetIniOptions()->SplitterGraphSize = 480;
    analysis::TAnalysisToolSettings tools;
    TStoredIniFile store = OptionsStore(tools);
    const std::string folder = Tmp.Root() + "moved/";
    std::filesystem::create_directories(folder);
    const std::string written = folder + "written.ini", moved = folder + "moved.ini";
    store.Write(written);
    const std::map<std::string, std::string> own = IniKeyMap(written);
    // Each key moved to the first of its other texts that the program reads and writes back as another
    // value than its own; all keys at once, a round each.
    std::map<std::string, std::string> keys = own;
    for (int round = 0; round < 3; ++round) {
        {
            platform::TIniFile ini(written);
            for (const auto& [section, keyValue] : IniKeys(written)) {
                const std::string key = "[" + section + "] " + keyValue.first;
                // Reconnecting at start-up stays off, as the fixture's start leaves it.
                if (key == "[Configuration] AutoReconnect" || !own.count(key)) continue;
                if (keys.at(key) == own.at(key))
                    ini.WriteString(section, keyValue.first, MovedIniTexts(own.at(key))[round]);
            }
            ASSERT_TRUE(ini.UpdateFile());
        }
        store.Read(written);
        store.Write(moved);
        store.Read(moved);
        std::filesystem::remove(written);
        store.Write(written);
        keys = IniKeyMap(written);
    }
    EXPECT_EQ(keys, IniKeyMap(moved)) << "the moved values read back as they were written";
    int movedCount = 0;
    for (const auto& [key, value] : keys)
        movedCount += own.count(key) && own.at(key) != value;
    const std::string movedText = Tmp.ReadFile("moved/written.ini");
    Program->MainForm().close();

    std::map<std::string, std::string> following = ClosingRules();
    // On a screen smaller than the window the panels are laid out narrower than their stored widths, and
    // the widths they had on screen are stored (PanelWidthsApp holds them on a 1280 x 800 screen).
    if (QGuiApplication::primaryScreen()->size().width() < 1280) {
        following["[IHM] SplitterBrowserSize"] = "squeezed into a small screen";
        following["[IHM] SplitterGraphSize"] = "squeezed into a small screen";
    }
    std::vector<std::string> opened;
    for (const bool shown : {false, true}) {
        const std::string round = shown ? "every window shown" : "window never shown";
        Tmp.WriteFile("bin/OndrixLuvenor.ini", movedText);
        StartAfresh();
        if (shown) {
            ShowMainWindow();
            opened = OpenAndLeaveEveryWindow();
        } else {
            Program->MainForm().TimerSplashScreenTimer();
        }
        Program->MainForm().close();
        std::map<std::string, std::string> differences =
            IniDifferences(keys, IniKeyMap(Tmp.Root() + "bin/OndrixLuvenor.ini"));
        for (const auto& [key, why] : following)
            differences.erase(key);
        std::vector<std::string> listed;
        for (const auto& [key, change] : differences)
            listed.push_back(key + ": " + change);
        EXPECT_TRUE(differences.empty()) << round << ": " << differences.size() << " of " << movedCount
                                         << " moved values written back otherwise:\n"
                                         << Listed(listed);
    }
    EXPECT_GT(movedCount, 300);
    EXPECT_GE(opened.size(), 30u) << ::testing::PrintToString(opened);
    RecordProperty("Keys", static_cast<int>(keys.size()));
    RecordProperty("Moved", movedCount);
    RecordProperty("Windows", static_cast<int>(opened.size()));
}

// A number moved by a ten-thousandth of itself (0 by a ten-thousandth), as text.
std::string MovedRealText(double v, bool up) {
    char text[40];
    const double moved =
        v == 0 ? (up ? 1.234567e-4 : -1.234567e-4) : v * (up ? 1 + 1.234567e-4 : 1 - 1.234567e-4);
    std::snprintf(text, sizeof text, "%.9G", moved);
    return text;
}

// Every real of the options file (a key whose number the program keeps with its decimals) given more
// decimals than any window shows it with, and every window the program offers opened and confirmed with
// its OK where it has one (closed otherwise) with nothing changed: the program writes the value back as
// a close without those windows does, not as a window showed it. Each real is moved up by a ten-thousandth,
// then down: a value that changed in one round only was brought into its field's range, which the other
// round did not need.
TEST_F(StoredValuesApp, ARealStoredWithMoreDecimalsThanItsWindowShowsIsWrittenBackAsItWasReadAfterOK) {
    Start();
    ShowMainWindow();
    analysis::TAnalysisToolSettings tools;
    TStoredIniFile store = OptionsStore(tools);
    const std::string folder = Tmp.Root() + "decimals/";
    std::filesystem::create_directories(folder);
    const std::string own = folder + "own.ini", moved = folder + "moved.ini", check = folder + "check.ini";
    store.Write(own);
    const std::string ownText = Tmp.ReadFile("decimals/own.ini");
    // The reals: the numbers the program reads and writes back with the decimals they were given.
    const auto moveKeys = [&](const std::set<std::string>& keys, bool up) {
        Tmp.WriteFile("decimals/moved.ini", ownText);
        platform::TIniFile ini(moved);
        for (const auto& [section, keyValue] : IniKeys(own)) {
            const std::string key = "[" + section + "] " + keyValue.first;
            const auto v = platform::ParseIniFloat(keyValue.second);
            if (v && (keys.empty() ? key != "[Configuration] AutoReconnect" : keys.count(key) > 0))
                ini.WriteString(section, keyValue.first, MovedRealText(*v, up));
        }
        EXPECT_TRUE(ini.UpdateFile());
        return Tmp.ReadFile("decimals/moved.ini");
    };
    moveKeys({}, true);
    store.Read(moved);
    store.Write(check);
    store.Read(own);
    std::set<std::string> reals;
    const std::map<std::string, std::string> movedKeys = IniKeyMap(moved), checked = IniKeyMap(check);
    for (const auto& [key, value] : IniKeyMap(own)) {
        const auto was = platform::ParseIniFloat(value);
        const auto asked = movedKeys.count(key) ? platform::ParseIniFloat(movedKeys.at(key)) : std::nullopt;
        const auto kept = checked.count(key) ? platform::ParseIniFloat(checked.at(key)) : std::nullopt;
        if (was && asked && kept && *asked != *was && std::fabs(*kept - *asked) <= 1e-6 * std::fabs(*asked))
            reals.insert(key);
    }
    Program->MainForm().close();

    const std::map<std::string, std::string> following = ClosingRules();
    std::map<std::string, std::string> changed[2];
    std::vector<std::string> opened;
    for (int round = 0; round < 2; ++round) {
        const std::string movedText = moveKeys(reals, round == 0);
        // Closed with no window but the main one shown, then with every window confirmed.
        std::map<std::string, std::string> closed[2];
        for (const bool confirm : {false, true}) {
            Tmp.WriteFile("bin/OndrixLuvenor.ini", movedText);
            StartAfresh();
            ShowMainWindow();
            if (confirm) {
                ConfirmWindows = true;
                opened = OpenAndLeaveEveryWindow();
                ConfirmWindows = false;
                // The data file the graph showed, its surface and mass editor confirmed among the windows.
                EXPECT_EQ(Tmp.ReadFile("data/left.kxr"), LeftFileBytes()) << "the data file shown";
            }
            Program->MainForm().close();
            closed[confirm] = IniKeyMap(Tmp.Root() + "bin/OndrixLuvenor.ini");
        }
        for (const auto& [key, change] : IniDifferences(closed[0], closed[1])) {
            if (!reals.count(key) || following.count(key)) continue;
            // The program keeps most reals as singles: a text of more digits than a single holds reads
            // into the same single as the value written back.
            const auto before = platform::ParseIniFloat(closed[0][key]),
                       after = platform::ParseIniFloat(closed[1][key]);
            if (before && after && static_cast<float>(*before) == static_cast<float>(*after)) continue;
            changed[round][key] = change;
        }
    }
    std::vector<std::string> faults;
    for (const auto& [key, change] : changed[0])
        if (changed[1].count(key))
            faults.push_back(key + ": " + change + " (and " + changed[1].at(key) + ")");
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << reals.size()
                                << " reals written back otherwise:\n"
                                << Listed(faults);
    EXPECT_GT(reals.size(), 50u);
    EXPECT_GE(opened.size(), 30u) << ::testing::PrintToString(opened);
    std::vector<std::string> confirmedWindows;
    for (const std::string& window : opened)
        if (window.find("(OK)") != std::string::npos) confirmedWindows.push_back(window);
    RecordProperty("Reals", static_cast<int>(reals.size()));
    RecordProperty("Windows", static_cast<int>(opened.size()));
    RecordProperty("Confirmed", ::testing::PrintToString(confirmedWindows));
}

// What the file selection window's ticks and the import window's format hold when they are left comes back
// after a restart, read through the window as a user sees it. Each round leaves the window in another way:
// confirmed (OK, Close), cancelled (Cancel, Escape) or never shown in the session. The file selection
// window keeps its two "keep previous" ticks however it is left and the other two on OK. The import window
// takes each change into the settings as it is made and shows the format they match; Close also keeps the
// format picked among those of the same layout.
TEST_F(StoredValuesApp,
       WhatTheFileSelectionAndImportWindowsHoldComesBackAfterARestartWhicheverWayTheyWereLeft) {
    struct TStoredWindow {
        const char* Name;
        // Changes the window to the round's values (a pattern of its choices) and leaves it; what it
        // showed as it was left.
        std::function<std::string(EStoredLeft, int)> Leave;
        // What the window shows when opened.
        std::function<std::string()> Shown;
        // What a cancel keeps of what the window showed as it was left, from what it held before.
        std::function<std::string(const std::string&, const std::string&)> KeptByCancel;
    };
    const auto ticks = [](graphs::TLegendWin& legend) {
        std::string shown;
        for (QCheckBox* box :
             {legend.cSameUnits, legend.cHideStateByte, legend.ckbKeepPrevProc, legend.ckbKeepPrevZoom})
            shown += box->isChecked() ? '1' : '0';
        return shown;
    };
    const auto importShown = [](QDialog& window) {
        return window.findChild<QComboBox*>(QStringLiteral("cFileFormat"))->currentText().toStdString() +
               "|" +
               (window.findChild<QRadioButton*>(QStringLiteral("rbEuropeanCurrentConv"))->isChecked()
                    ? "oxidation"
                    : "reduction");
    };
    const char* formats[] = {"Chi", "Gamry", "FRA"};
    const std::vector<TStoredWindow> windows = {
        {"file selection window",
         [&](EStoredLeft left, int pattern) {
             std::string asLeft;
             EXPECT_TRUE(LoadFilesIntoGraph([&](graphs::TLegendWin& legend) {
                 UserChooseAxes(legend, 4, 6);
                 QCheckBox* boxes[] = {legend.cSameUnits, legend.cHideStateByte, legend.ckbKeepPrevProc,
                                       legend.ckbKeepPrevZoom};
                 for (int b = 0; b < 4; ++b)
                     UserTick(boxes[b], (pattern >> b) & 1);
                 asLeft = ticks(legend);
                 UserClick(left == EStoredLeft::Confirmed ? legend.bOK : legend.bCancel);
             })) << "the file selection window showed";
             return asLeft;
         },
         [&] {
             std::string shown;
             EXPECT_TRUE(LoadFilesIntoGraph([&](graphs::TLegendWin& legend) { shown = ticks(legend); }));
             return shown;
         },
         [](const std::string& before, const std::string& asLeft) {
             return before.substr(0, 2) + asLeft.substr(2);
         }},
        {"import window",
         [&](EStoredLeft left, int pattern) {
             std::string asLeft;
             EXPECT_TRUE(OnImportWindow([&](QDialog& window) {
                 // The convention, then (confirmed rounds) a format, which brings its own layout and
                 // convention; a format sharing its layout with another (FRA) is told apart by the pick.
                 UserTick(window.findChild<QRadioButton*>(pattern & 1
                                                              ? QStringLiteral("rbAmericanCurrentConv")
                                                              : QStringLiteral("rbEuropeanCurrentConv")));
                 if (left == EStoredLeft::Confirmed)
                     UserPick(window.findChild<QComboBox*>(QStringLiteral("cFileFormat")),
                              QString::fromLatin1(formats[pattern % 3]));
                 asLeft = importShown(window);
                 if (left == EStoredLeft::Confirmed)
                     UserClick(window.findChild<QPushButton*>(QStringLiteral("bClose")));
                 else
                     QTest::keyClick(&window, Qt::Key_Escape);
             })) << "the import window showed";
             return asLeft;
         },
         [&] {
             std::string shown;
             EXPECT_TRUE(OnImportWindow([&](QDialog& window) { shown = importShown(window); }));
             return shown;
         },
         [](const std::string&, const std::string& asLeft) { return asLeft; }},
    };
    struct TRound {
        EStoredLeft Left;
        int Pattern;
    };
    const TRound rounds[] = {{EStoredLeft::Confirmed, 0b0101},
                             {EStoredLeft::NeverShown, 0},
                             {EStoredLeft::Cancelled, 0b1010},
                             {EStoredLeft::Confirmed, 0b1010}};
    Restart();
    Tmp.WriteFile("data/a.kxr", graphs::test::DataFileBytes({4, 6, 11}, 20, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "a.kxr", 4, 6);
    std::vector<std::string> stored;
    for (const TStoredWindow& window : windows)
        stored.push_back(window.Shown());
    Program->MainForm().close();
    for (const TRound& round : rounds) {
        const std::string name = "round " + std::to_string(&round - rounds);
        Restart();
        std::vector<std::string> asLeft(windows.size());
        if (round.Left != EStoredLeft::NeverShown)
            for (size_t w = 0; w < windows.size(); ++w)
                asLeft[w] = windows[w].Leave(round.Left, round.Pattern);
        Program->MainForm().close();
        Restart();
        for (size_t w = 0; w < windows.size(); ++w) {
            const std::string expected = round.Left == EStoredLeft::NeverShown ? stored[w]
                                         : round.Left == EStoredLeft::Confirmed
                                             ? asLeft[w]
                                             : windows[w].KeptByCancel(stored[w], asLeft[w]);
            stored[w] = windows[w].Shown();
            EXPECT_EQ(stored[w], expected) << windows[w].Name << ", " << name;
        }
        Program->MainForm().close();
    }
}

// The graph style a file keeps beside it is written from the graph that shows it and comes back when the
// file is opened after a restart, whichever way the graph was left when the program closed: shown, hidden
// behind the device pane (as after every start), never shown in the session (the file not opened), or
// with its change cancelled.
TEST_F(StoredValuesApp, AFilesGraphStyleComesBackAfterARestartWhicheverWayItsGraphWasLeft) {
    enum class EGraphLeft { Shown, Hidden, NeverShown, Cancelled };
    struct TRound {
        EGraphLeft Left;
        const char* Title;
    };
    const TRound rounds[] = {{EGraphLeft::Shown, "Shown at the close"},
                             {EGraphLeft::Hidden, "Hidden at the close"},
                             {EGraphLeft::NeverShown, ""},
                             {EGraphLeft::Cancelled, "Cancelled"}};
    Restart();
    Tmp.WriteFile("data/styled.kxr", graphs::test::DataFileBytes({4, 6, 11}, 20, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                  }));
    // The file opened in the main window's graph (with its graph style once it has one); its graph.
    const auto openStyled = [&]() -> graphs::TTeeGraph* {
        ShowFileWithAxes(Tmp.Root() + "data/", "styled.kxr", 4, 6);
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
        graphs::TTeeGraph* graph = window ? window->GetGraph(1) : nullptr;
        EXPECT_TRUE(graph && graph->TraceCount() == 1);
        return graph && graph->TraceCount() == 1 ? graph : nullptr;
    };
    std::string stored = "Untitled";
    RunGraphPropertiesOf(
        openStyled(),
        [&](graphs::TGraphPropertiesWin& w) {
            UserClick(Find<QPushButton>(&w, "pnlGraph"));
            UserTick(Find<QCheckBox>(&w, "cbTitleVisible"));
            UserType(Find<QLineEdit>(&w, "EdTitle"), QString::fromLatin1(stored.c_str()));
        },
        true);
    Program->MainForm().close();
    for (const TRound& round : rounds) {
        const std::string name = "round " + std::to_string(&round - rounds);
        Restart();
        if (round.Left != EGraphLeft::NeverShown) {
            graphs::TTeeGraph* graph = openStyled();
            ASSERT_NE(graph, nullptr) << name;
            RunGraphPropertiesOf(
                graph,
                [&](graphs::TGraphPropertiesWin& w) {
                    UserClick(Find<QPushButton>(&w, "pnlGraph"));
                    UserType(Find<QLineEdit>(&w, "EdTitle"), QString::fromLatin1(round.Title));
                },
                round.Left != EGraphLeft::Cancelled);
            if (round.Left != EGraphLeft::Cancelled) stored = round.Title;
            if (round.Left == EGraphLeft::Hidden) {
                experiments::TBrowser& browser = *Program->MainForm().Browser();
                UserClickTreeItem(browser.Tree(), browser.CurSelection().DeviceNode);
                ASSERT_FALSE(graph->isVisible()) << name;
            }
        }
        Program->MainForm().close();

        Restart();
        graphs::TTeeGraph* graph = openStyled();
        ASSERT_NE(graph, nullptr) << name;
        EXPECT_EQ(graph->Controler()->Current().Style.Text.Str(), stored) << name;
        Program->MainForm().close();
    }
    // One file with a graph style of its own, loaded again, opens straight in its graph without the file
    // selection window (which is why LoadFilesIntoGraph chooses two files).
    Restart();
    EXPECT_EQ(LoadDataFileFromMenu(Tmp.Root() + "data/styled.kxr"), -1);
    EXPECT_EQ(graphs::GraphWinManager().GetActiveWin()->GetGraph(1)->Controler()->Current().Style.Text.Str(),
              stored);
}

// The current-limit warning's "Show message next time" is kept however the warning is left (OK or its
// frame) and comes back after a restart: the next connection to a channel of a limited board shows the
// warning, ticked, or none once it was unticked. A session without a connection leaves it as it was.
TEST_F(StoredValuesApp, TheCurrentLimitWarningsTickComesBackAfterARestartWhicheverWayItWasLeft) {
    constexpr int32_t kLimitedBoardModel = 13;
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", kLimitedBoardModel, 4), 0);
    TChannelInfos board{};
    board.BoardVersion = 3;
    board.FirmwareCode = 2;
    board.FirmwareVersion = 556;
    ASSERT_EQ(lu::test::SimCtl().SetChannelInfos("127.0.0.1", 0, &board), 0);
    // Channel 1 connected from the device pane (the close of the program ends the connection); what the
    // warning showed ("ticked", "unticked" or "none"), `leave` run on it when it shows.
    const auto connectOnce = [&](const std::function<void(QDialog&)>& leave) {
        std::string shown = "none";
        // The warning rightly stays away in some rounds: the script is stopped once the connection is made.
        const QPointer<QTimer> script = WhenModalShows<experiments::TfMsgCurrentLimitBoards>(
            [&](experiments::TfMsgCurrentLimitBoards& form) {
                shown = form.findChild<QCheckBox*>(QStringLiteral("ckbShowMessage"))->isChecked()
                            ? "ticked"
                            : "unticked";
                leave(form);
                if (form.isVisible()) form.reject();
            });
        ConnectSimulator({1});
        Pump(20);
        delete script.data();
        EXPECT_TRUE(Program->MainForm().Browser()->GetCurExperiment()->DeviceComm().IsConnected());
        return shown;
    };
    struct TRound {
        EStoredLeft Left;
        bool Ticked;
        const char* Expected;
    };
    const TRound rounds[] = {{EStoredLeft::Confirmed, true, "ticked"},
                             {EStoredLeft::NeverShown, false, "ticked"},
                             {EStoredLeft::Cancelled, false, "none"},
                             {EStoredLeft::NeverShown, true, "none"}};
    for (const TRound& round : rounds) {
        const std::string name = "round " + std::to_string(&round - rounds);
        Restart();
        if (round.Left != EStoredLeft::NeverShown) {
            EXPECT_EQ(connectOnce([&](QDialog& form) {
                          UserTick(form.findChild<QCheckBox*>(QStringLiteral("ckbShowMessage")),
                                   round.Ticked);
                          if (round.Left == EStoredLeft::Confirmed)
                              UserClick(form.findChild<QPushButton*>(QStringLiteral("btnOK")));
                          else
                              QTest::keyClick(&form, Qt::Key_Escape);
                      }),
                      "ticked")
                << name;
        }
        Program->MainForm().close();
        Restart();
        EXPECT_EQ(connectOnce([](QDialog& form) { form.reject(); }), round.Expected) << name;
        Program->MainForm().close();
    }
}

// What the analysis window holds when it is left is written at the close and comes back after a
// restart: its place, a tool's setting typed on its page and the circuit chosen on the impedance page.
// Each round leaves the window in another way (closed by the user, still open when the program closes,
// never shown in the session): a window never shown leaves what the round before stored. The panel
// widths have their own tests (PanelWidthsApp).
TEST_F(StoredValuesApp, WhatTheAnalysisWindowHoldsComesBackAfterARestartWhicheverWayItWasLeft) {
    enum class ELeft { ClosedByTheUser, OpenWhenTheProgramCloses, NeverShown };
    struct TRound {
        ELeft Left;
        QPoint MoveTo;
        const char* Points;
        int Circuit;
    };
    const TRound rounds[] = {{ELeft::ClosedByTheUser, {321, 234}, "345", 1},
                             {ELeft::NeverShown, {}, "", 0},
                             {ELeft::OpenWhenTheProgramCloses, {401, 177}, "456", 2},
                             {ELeft::NeverShown, {}, "", 0}};
    struct TStored {
        QPoint At;
        double Points = 0;
        int Circuit = 0;
    };
    std::optional<TStored> stored;
    for (const TRound& round : rounds) {
        const std::string name = "round " + std::to_string(&round - rounds);
        Restart();
        if (round.Left != ELeft::NeverShown) {
            analysis::TTeeAnalysisFrm* window = OpenTool(foundation::kToolLinearInterpolation);
            ASSERT_NE(window, nullptr);
            TypeNumber(static_cast<analysis::TLinearInterpolationPage*>(
                           window->Page(foundation::kToolLinearInterpolation))
                           ->neNbPts_INTPL,
                       round.Points);
            ASSERT_EQ(OpenTool(foundation::kToolZfit), window);
            QComboBox* circuits = window->Page(foundation::kToolZfit)->CircuitCombo();
            ASSERT_GT(circuits->count(), round.Circuit);
            UserPickRow(circuits, round.Circuit);
            UserDragsWindow(window, round.MoveTo); // dragged by its title bar
            ASSERT_FALSE(HasFatalFailure()) << name;
            stored = TStored{window->pos(), std::stod(round.Points), round.Circuit};
            if (round.Left == ELeft::ClosedByTheUser) {
                window->btClose->click();
                ASSERT_TRUE(lu::test::PumpUntil([&] { return !window->isVisible(); }, 2000));
            }
        }
        Program->MainForm().close();
        ASSERT_TRUE(stored.has_value());

        Restart();
        analysis::TTeeAnalysisFrm* window = OpenTool(foundation::kToolLinearInterpolation);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->pos(), stored->At) << name;
        EXPECT_EQ(static_cast<analysis::TLinearInterpolationPage*>(
                      window->Page(foundation::kToolLinearInterpolation))
                      ->neNbPts_INTPL->Value(),
                  stored->Points)
            << name;
        ASSERT_EQ(OpenTool(foundation::kToolZfit), window);
        EXPECT_EQ(window->Page(foundation::kToolZfit)->CircuitCombo()->currentIndex(), stored->Circuit)
            << name;
        stored->At = window->pos(); // the larger page may have moved it onto the screen
        window->btClose->click();
        Program->MainForm().close();
    }
}

} // namespace
} // namespace lu::app::test
