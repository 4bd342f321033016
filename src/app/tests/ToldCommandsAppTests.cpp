// Every file command a user reaches in the main window and its graph (load, open, import, export, save,
// print, copy) made to fail as a user meets failures: the file chosen is missing, holds random bytes, or is
// to be written on a disk with no room left. Whatever failed is told in a box, never only written to the
// log, and a file the user named is never silently not read or not written.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArrayView>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "FullDiskFolder.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ResultsText.h"
#include "analysis/ui/TeeAnalysis.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "experiments/ui/AboutForm.h"
#include "experiments/ui/MainForm.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtMessageBoxService.h"
#include "foundation/LuLOG.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/FileChooserService.h"
#include "platform/Files.h"
#include "platform/NamedMutex.h"
#include "platform/Services.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"

namespace lu::app::test {
namespace {

namespace fs = std::filesystem;

// The chooser of the file to open, answering the failing file and noting that it was asked.
class TFailingChooser final : public platform::IFileChooserService {
public:
    explicit TFailingChooser(std::string path) : Path(std::move(path)) {
        Previous = platform::PlatformServices().FileChoosers.Get();
        platform::PlatformServices().FileChoosers.Bind(this);
    }
    ~TFailingChooser() override { platform::PlatformServices().FileChoosers.Bind(Previous); }
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override {
        ++Asked;
        return Path;
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override {
        ++Asked;
        return {{Path}, 1};
    }
    std::string Path;
    int Asked = 0;

private:
    platform::IFileChooserService* Previous = nullptr;
};

// A file action a window of the command's own offers (a button naming one), clicked as a user does: what it
// told and logged, and whether a chooser it showed was answered with the failing file.
struct TWindowStep {
    std::string Name; // "<window class> / <button text> (<object name>)"
    bool Told = false;
    std::string Logged;
    bool OpenNamed = false, SaveNamed = false;
};

// What a command met while it ran: the choosers shown (answered with the failing file) and the windows it
// opened on the way, with what each of their file actions did.
struct TMet {
    int OpenAnswers = 0; // choosers answered with the failing file to open
    int SaveAnswers = 0; // choosers answered with the failing file to write
    std::vector<std::string> Windows;
    std::vector<TWindowStep> Steps;
};

// What one run of a command told and logged, and what it met.
struct TMetRun {
    bool Told = false;
    std::string Logged; // errors and exceptions logged meanwhile
    bool Wrote = false; // some file of the test's folders was made or changed meanwhile
    TMet Met;
    std::vector<std::string> Texts; // the texts of the boxes it showed
};

// The files under a folder, each with its size and time of last change.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> FilesUnder(const std::string& folder) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error))
            files[it->path().string()] = {it->file_size(error), it->last_write_time(error)};
    return files;
}

// The buttons of a window that name a file action (by their text, name or tip), shown and enabled.
std::vector<QPointer<QAbstractButton>> FileActionButtons(QWidget& window) {
    static const QRegularExpression verb(
        QStringLiteral("(load|open|import|export|save|print|copy|browse|example|shot|picture|\\.\\.\\.)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<QPointer<QAbstractButton>> found;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
        if (!b->isVisible() || !b->isEnabled()) continue;
        const QString text = b->text().remove(QLatin1Char('&'));
        if (verb.match(text).hasMatch() || verb.match(b->objectName()).hasMatch() ||
            verb.match(b->toolTip()).hasMatch())
            found.emplace_back(b);
    }
    return found;
}

// Answers every modal window the command opens as long as it lives: a file chooser with `openPath` or
// `savePath`; any other window as a user goes through it: a field holding a file's name takes the failing
// file, then each of its buttons that names a file action is clicked in turn (its choosers answered with the
// failing files), then the button that does what the window is for, then Cancel.
class TModalDriver {
public:
    TModalDriver(std::string openPath, std::string savePath, TMet& met,
                 const lu::test::TScriptedMessageBoxes& boxes, const int& serviceAsked)
        : OpenPath(std::move(openPath)), SavePath(std::move(savePath)), Met(met), Boxes(boxes),
          ServiceAsked(serviceAsked) {
        Timer.setInterval(0);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Turn(); });
        Timer.start();
    }
    ~TModalDriver() {
        Timer.stop();
        for (int i = 0; i < 20 && QApplication::activeModalWidget(); ++i)
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    }

private:
    void Turn() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        auto* d = qobject_cast<QDialog*>(w);
        if (!d) return;
        // What a window's answer opens runs from the event loop, not from within this turn (the timer
        // does not fire again while its turn runs).
        if (auto* chooser = qobject_cast<QFileDialog*>(d); chooser && Answered.insert(d).second) {
            const bool save = chooser->acceptMode() == QFileDialog::AcceptSave;
            ++(save ? Met.SaveAnswers : Met.OpenAnswers);
            std::string path = save ? SavePath : OpenPath;
            if (save && !chooser->defaultSuffix().isEmpty())
                path += "." + chooser->defaultSuffix().toStdString();
            // A path the dialog cannot list (not UTF-8) is typed in its name field as the windows show it.
            auto* typed = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (typed && !QByteArrayView(path).isValidUtf8())
                typed->setText(platform::FromFileName(path));
            else
                chooser->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
            return;
        }
        if (Answered.insert(d).second) {
            Met.Windows.push_back(d->metaObject()->className());
            // A field holding a file's name takes the failing file (with its extension).
            static const QRegularExpression named(QStringLiteral("(^/|\\.[A-Za-z0-9]{2,4}$)"));
            for (QLineEdit* field : d->findChildren<QLineEdit*>())
                if (field->isVisible() && field->isEnabled() && !field->isReadOnly() &&
                    named.match(field->text()).hasMatch()) {
                    const QString ext = QFileInfo(field->text()).suffix();
                    UserType(field, platform::FromFileName(SavePath) + (ext.isEmpty() ? "" : "." + ext));
                }
            QPointer<QDialog> held(d);
            QMetaObject::invokeMethod(
                d, [this, held] { Walk(held); }, Qt::QueuedConnection);
            return;
        }
    }
    // The window's file actions in turn, each judged on its own; then what the window is for; then Cancel.
    void Walk(const QPointer<QDialog>& window) {
        if (!window) return;
        const std::string name = window->metaObject()->className();
        std::vector<QPointer<QAbstractButton>> buttons = FileActionButtons(*window);
        static const QRegularExpression doing(QStringLiteral("^(OK|Save|Export|Import|Load|Open|Print)$"),
                                              QRegularExpression::CaseInsensitiveOption);
        QPointer<QAbstractButton> last;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->isVisible() && b->isEnabled() &&
                (b->isDefault() || doing.match(b->text().remove(QLatin1Char('&'))).hasMatch()))
                if (!last || b->isDefault()) last = b;
        if (last && std::find(buttons.begin(), buttons.end(), last) == buttons.end()) buttons.push_back(last);
        for (const QPointer<QAbstractButton>& b : buttons) {
            if (!window || !window->isVisible()) return;
            if (!b || !b->isVisible() || !b->isEnabled()) continue;
            TWindowStep step;
            step.Name = name + " / " + b->text().remove(QLatin1Char('&')).toStdString() + " (" +
                        b->objectName().toStdString() + ")";
            const TLogMark newest = MarkLog();
            const size_t told = Boxes.Texts().size();
            const int opened = Met.OpenAnswers + ServiceAsked, saved = Met.SaveAnswers;
            b->click();
            QApplication::processEvents();
            step.Told = Boxes.Texts().size() > told;
            step.Logged = ErrorsLoggedSince(newest);
            // A browse button ("...") only chooses the name the window's own action then uses.
            const bool chooses = b->text() == QStringLiteral("...") ||
                                 b->objectName().contains(QStringLiteral("Browse"), Qt::CaseInsensitive);
            step.OpenNamed = !chooses && Met.OpenAnswers + ServiceAsked > opened;
            step.SaveNamed = !chooses && Met.SaveAnswers > saved;
            Met.Steps.push_back(step);
        }
        if (window && window->isVisible()) window->reject();
    }
    std::string OpenPath, SavePath;
    TMet& Met;
    const lu::test::TScriptedMessageBoxes& Boxes;
    const int& ServiceAsked;
    std::set<QDialog*> Answered;
    QTimer Timer;
};

// The program's actions of a file command: every action of the main window (its menus, the graph's menus
// and buttons) whose text names one, taken from the assembled program.
std::vector<QAction*> FileCommands(QWidget& root) {
    static const QRegularExpression verb(QStringLiteral("\\b(load|open|import|export|save|print|copy)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (QMenu* menu : root.findChildren<QMenu*>())
        emit menu->aboutToShow();
    std::vector<QAction*> found;
    for (QAction* a : root.findChildren<QAction*>()) {
        const QString text = a->text().remove(QLatin1Char('&'));
        // The tools that work on files name them in their entries' names ("Delete Shots...": mnuDeleteShots).
        static const QRegularExpression tool(QStringLiteral("(Shots|Files)"));
        if (a->isSeparator() || a->menu() || !a->isEnabled() ||
            (!verb.match(text).hasMatch() && !tool.match(a->objectName()).hasMatch()))
            continue;
        if (std::find(found.begin(), found.end(), a) == found.end()) found.push_back(a);
    }
    return found;
}

// Whether a file of that path, with or without an extension, was written.
bool WroteAny(const std::string& path) {
    const fs::path p(path);
    std::error_code error;
    if (!fs::is_directory(p.parent_path(), error)) return false;
    for (const auto& entry : fs::directory_iterator(p.parent_path(), error))
        if (entry.path().filename().string().starts_with(p.filename().string())) return true;
    return false;
}

std::string NameOf(const QAction* a) {
    return a->text().remove(QLatin1Char('&')).toStdString() + " (" + a->objectName().toStdString() + ")";
}

// A data file of that many points: time, Ewe and I.
std::string Cell(int points) {
    return graphs::test::DataFileBytes({4, 6, 8}, points, 6, [](int var, int i) {
        return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
    });
}

class ToldCommandsApp : public AppTest {
protected:
    void StartWithCell() {
        Start();
        ShowMainWindow();
        fs::create_directories(Tmp.ProgramFolder() + "data");
        Tmp.WriteFile("bin/data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                      }));
        ShowFileWithAxes(Tmp.ProgramFolder() + "data/", "cell.kxr", 4, 6);
    }
    TMetRun RunCommand(const std::function<void()>& act, const std::string& open, const std::string& save) {
        const TLogMark newest = MarkLog();
        const auto before = FilesUnder(Tmp.Root());
        Boxes.Clear();
        TMetRun run;
        {
            TFailingChooser chooser(open);
            TModalDriver driver(open, save, run.Met, Boxes, chooser.Asked);
            act();
            QApplication::processEvents();
            run.Met.OpenAnswers += chooser.Asked;
        }
        run.Told = !Boxes.Texts().empty();
        run.Logged = ErrorsLoggedSince(newest);
        run.Wrote = FilesUnder(Tmp.Root()) != before;
        for (const std::string& t : Boxes.Texts())
            ExpectReadableMessage(t);
        run.Texts = Boxes.Texts();
        Boxes.Clear();
        return run;
    }
};

constexpr const char* kFullDisk = "a disk with no room left";
// Each failing command runs this many times in a row: a failure is told every time, not only the first.
constexpr int kTimes = 2;
const char* const kTimeNames[kTimes] = {"", " (the second time)"};

// The faults of one run of a command `where` (and of the file actions of the windows it opened): a failure
// only logged, a file named that was neither read nor written with nothing said (a file to write counts
// on a full disk only: a save chooser refuses a missing folder by itself), or a failure told the first time
// and not again. `toldBefore` keeps what each was told at its first run. A command that `writes` by itself
// (into a file of its own, no chooser asked) and wrote no file at all counts as one that named a file it
// could not write. A window of the command's own may show a file it read whatever it holds (a preview):
// there, only a missing file to open counts as one that could not be read.
void JudgeRun(const TMetRun& run, const std::string& where, bool fullDisk, const std::string& open,
              const std::string& save, int time, std::map<std::string, bool>& toldBefore,
              std::vector<std::string>& faults, bool writes = false) {
    const bool openMissing = !fs::exists(open);
    const auto judge = [&](const std::string& name, bool told, const std::string& logged, bool openNamed,
                           bool saveNamed) {
        const std::string at = name + kTimeNames[time];
        if (time == 0) toldBefore[name] = told;
        bool fault = true;
        if (!told && !logged.empty())
            faults.push_back(at + ": only logged:" + logged);
        else if (!told && (openNamed || (saveNamed && fullDisk)) && !WroteAny(save))
            faults.push_back(at + ": the file named was neither read nor written, and nothing said so");
        else if (!told && toldBefore[name])
            faults.push_back(at + ": told the first time only");
        else
            fault = false;
        return fault;
    };
    bool stepFault = false;
    for (const TWindowStep& step : run.Met.Steps)
        stepFault = judge(where + " / " + step.Name, step.Told, step.Logged, step.OpenNamed && openMissing,
                          step.SaveNamed) ||
                    stepFault;
    // A command that opened windows is judged by their steps; what it does after them, by the log.
    const bool windows = !run.Met.Windows.empty();
    if (!stepFault)
        judge(where, run.Told, run.Logged, !windows && run.Met.OpenAnswers > 0,
              (writes && !run.Wrote) || (!windows && run.Met.SaveAnswers > 0));
}

TEST_F(ToldCommandsApp, EveryFileCommandThatFailsIsToldInABoxNotOnlyLogged) {
    StartWithCell();
    ASSERT_FALSE(HasFatalFailure());
    fs::create_directories(Tmp.Root() + "full");
    lu::test::TFullDiskFolder disk(Tmp.Root() + "full");
    if (!disk.Made()) GTEST_SKIP() << disk.Why();
    Tmp.WriteFile("random.kxr", std::string("\x13\x97\xfe\x01 not a file of this program \x80\x81", 36));
    struct TFailure {
        const char* What;
        std::string Open; // the file an open command is given
        std::string Save; // the file a save command is given
    };
    const TFailure failures[] = {
        {"a missing file", Tmp.Root() + "gone/missing.kxr", Tmp.Root() + "gone/missing"},
        {"a file of random bytes", Tmp.Root() + "random.kxr", Tmp.Root() + "full/written"},
        {kFullDisk, Tmp.Root() + "full/none.kxr", Tmp.Root() + "full/written"},
    };
    std::vector<std::string> faults;
    std::set<std::string> windows;
    std::map<std::string, bool> toldBefore;
    int commands = 0, steps = 0;
    for (const TFailure& failure : failures) {
        for (QAction* command : FileCommands(Program->MainForm())) {
            ++commands;
            for (int time = 0; time < kTimes; ++time) {
                const TMetRun run = RunCommand([command] { command->trigger(); }, failure.Open, failure.Save);
                for (const TWindowStep& step : run.Met.Steps)
                    windows.insert(NameOf(command) + " / " + step.Name);
                steps += static_cast<int>(run.Met.Steps.size());
                JudgeRun(run, NameOf(command) + " with " + failure.What,
                         failure.What == std::string(kFullDisk), failure.Open, failure.Save, time, toldBefore,
                         faults);
            }
        }
    }
    EXPECT_GT(commands, 0);
    std::cout << commands << " failing commands, " << steps
              << " file actions of the windows they open: " << ::testing::PrintToString(windows) << "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << commands << " failing commands not told:\n"
                                << ::testing::PrintToString(faults);
}

// Where a text quotes the test's folder `root` (a path of it) or a file named after `folder` (the name's
// ASCII end after it), whether the folder's letters are there as the file system names them: the path
// component after the root is the folder or a plain ASCII name of the test's own (the program's folder,
// "full"), and an end follows the folder's letters. Each quote found is counted in `quotes`.
std::string MisquotedFolder(const QString& shown, const QString& root, const QString& folder,
                            const std::vector<QString>& ends, int& quotes) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]*[A-Za-z0-9][A-Za-z0-9_.-]*$"));
    for (qsizetype at = shown.indexOf(root); at >= 0; at = shown.indexOf(root, at + 1)) {
        ++quotes;
        const QString rest = shown.mid(at + root.size());
        const QString component = rest.left(rest.indexOf(QRegularExpression(QStringLiteral("[/ \\r\\n]"))));
        if (component != folder && !plain.match(component).hasMatch())
            return "\"" + component.toStdString() + "\" after the test's folder";
    }
    for (const QString& end : ends)
        for (qsizetype at = shown.indexOf(end); at >= 0; at = shown.indexOf(end, at + 1)) {
            ++quotes;
            if (at < folder.size() || shown.mid(at - folder.size(), folder.size()) != folder)
                return "\"" +
                       shown.mid(std::max<qsizetype>(0, at - folder.size()), folder.size()).toStdString() +
                       "\" before \"" + end.toStdString() + "\"";
        }
    return {};
}

// The analysis window's own file commands, on each of its pages (the analysis and simulation tools, those
// the build switches keep closed too): every button and menu entry of the window that names a file action
// (save, load, open, import, export, print, copy, examples, shots), with a result made first where the page
// makes one, on a trace whose file lies on a disk with no room left (the results saved beside it cannot be
// written), the choosers it shows answered with the failing files, the windows it opens answered through
// their own controls. Whatever failed is told in a box, every time, never only logged; a save that wrote
// nothing is told. The folder and the files are named with accented and Chinese letters: a box that quotes
// one of their paths shows it as the file system names it.
TEST_F(ToldCommandsApp, EveryFileCommandOfTheAnalysisWindowThatFailsIsToldEveryTime) {
    Start();
    ShowMainWindow();
    OfferEveryTool();
    const std::string named = "Donn\xC3\xA9"
                              "es-\xE6\x95\xB0\xE6\x8D\xAE"; // Données-数据
    const std::string full = Tmp.Root() + named + "/";
    fs::create_directories(full);
    Tmp.WriteFile(named + "/" + named + "-cell.kxr",
                  graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                  }));
    lu::test::TFullDiskFolder disk(full);
    if (!disk.Made()) GTEST_SKIP() << disk.Why();
    ShowFileWithAxes(full, named + "-cell.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* graph = window->GetActiveGraph();
    ASSERT_TRUE(graph && graph->TraceCount() > 0);
    Boxes.AllowUnscripted();
    const TZoneChoiceAnswer zones;
    Tmp.WriteFile("random.kxr", std::string("\x13\x97\xfe\x01 not a file of this program \x80\x81", 36));
    const std::string open = Tmp.Root() + "random.kxr", save = full + named + "-written";
    int quotes = 0;
    std::vector<std::string> misquoted;
    // The run judged, and each of its boxes that quotes the folder or a file of it looked at as it shows.
    const auto judged = [&](const TMetRun& run, const std::string& name) {
        for (const std::string& text : run.Texts) {
            const QString shown = platform::TQtMessageBoxService::ShownText(text);
            const std::string wrong =
                MisquotedFolder(shown, QString::fromStdString(Tmp.Root()), QString::fromStdString(named),
                                {QStringLiteral("-cell"), QStringLiteral("-written")}, quotes);
            if (!wrong.empty()) misquoted.push_back(name + ": " + wrong + ": " + shown.toStdString());
        }
        return run;
    };
    static const QRegularExpression verb(
        QStringLiteral("(load|open|import|export|save|print|copy|example|shot|picture)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto names = [](const QObject* o, const QString& text, const QString& tip) {
        return verb.match(text).hasMatch() || verb.match(o->objectName()).hasMatch() ||
               verb.match(tip).hasMatch();
    };
    std::vector<std::string> faults;
    std::set<std::string> seen;
    std::map<std::string, bool> toldBefore;
    int commands = 0;
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        graph->Traces()->SelectTrace(graph->Traces()->At(0));
        graphs::GraphModelServices().ShowAnalysis.Get()(tool);
        Pump(20);
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        ASSERT_NE(frm, nullptr) << tool;
        const std::string page = analysis::kAnalysisPageCaptions[tool];
        // The page's result first (a simulation writes its file): what fails there is told too.
        if (frm->btCalculate->isVisible() && frm->btCalculate->isEnabled()) {
            ++commands;
            for (int time = 0; time < kTimes; ++time)
                JudgeRun(judged(RunCommand([frm] { UserClick(frm->btCalculate); }, open, save), page),
                         page + " / Calculate (btCalculate)", true, open, save, time, toldBefore, faults);
        }
        std::vector<std::pair<std::string, std::function<void()>>> found;
        for (QAbstractButton* b : frm->findChildren<QAbstractButton*>()) {
            const QString text = b->text().remove(QLatin1Char('&'));
            if (!b->isVisible() || !b->isEnabled() ||
                (!qobject_cast<QToolButton*>(b) && !qobject_cast<QPushButton*>(b)))
                continue;
            if (!names(b, text, b->toolTip())) continue;
            QPointer<QAbstractButton> held(b);
            found.emplace_back(text.toStdString() + " (" + b->objectName().toStdString() + ")", [held] {
                if (held && held->isVisible() && held->isEnabled()) UserClick(held.data());
            });
        }
        for (QAction* a : frm->findChildren<QAction*>()) {
            const QString text = a->text().remove(QLatin1Char('&'));
            if (a->isSeparator() || a->menu() || !a->isEnabled() || !names(a, text, a->toolTip())) continue;
            QPointer<QAction> held(a);
            found.emplace_back(NameOf(a), [held] {
                if (held) held->trigger();
            });
        }
        for (const auto& [name, act] : found) {
            ++commands;
            seen.insert(name);
            static const QRegularExpression writing(QStringLiteral("^(save|export)"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const bool writes = writing.match(QString::fromStdString(name)).hasMatch();
            for (int time = 0; time < kTimes; ++time)
                JudgeRun(judged(RunCommand(act, open, save), page + " / " + name), page + " / " + name, true,
                         open, save, time, toldBefore, faults, writes);
            if (analysis::AnalysisWindow() != frm) break; // a command closed the window
        }
    }
    std::cout << commands << " failing commands of the analysis window: " << ::testing::PrintToString(seen)
              << "\n";
    EXPECT_GT(commands, analysis::kAnalysisToolCount);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << commands << " failing commands not told:\n"
                                << ::testing::PrintToString(faults);
    EXPECT_GT(quotes, 0);
    EXPECT_TRUE(misquoted.empty()) << misquoted.size() << " boxes quote a path otherwise than named:\n"
                                   << ::testing::PrintToString(misquoted);
    if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
}

// Every box a failing file command of the main window and its graph shows, and every line it logs, quotes a
// path as the file system names it, in a folder named with accented, Cyrillic and Chinese letters and in one
// copied from a Latin-1 disk: the file to open there is missing or holds random bytes, the file to write is
// on a disk with no room left, each named with the folder's letters. So do the tools a graph offers on a file
// of the folder when they fail or ask: its report (none yet, then one the trash cannot take), the analysis
// results saved beside it where a folder holds the name of their lock file, and the file replaced by another
// program. The box's text is taken as the program's box shows it; a log line, as its bytes read as a
// message's text.
TEST_F(ToldCommandsApp, EveryBoxAndLogLineOfAFailingFileCommandQuotesItsPathAsNamed) {
    StartWithCell();
    ASSERT_FALSE(HasFatalFailure());
    const char* const folders[] = {"Donn\xC3\xA9"
                                   "es",
                                   "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5",
                                   "\xE6\x95\xB0\xE6\x8D\xAE",
                                   "Donn\xE9"
                                   "es"};
    const QString root = QString::fromStdString(Tmp.Root());
    const std::vector<QString> ends = {QStringLiteral("-cell"), QStringLiteral("-written")};
    std::vector<std::string> faults;
    std::set<std::string> quoting;
    int commands = 0, texts = 0, quotes = 0;
    // The boxes shown and the lines logged since the mark, each looked at.
    const auto judge = [&](const char* folder, const std::string& name, const std::vector<std::string>& boxes,
                           const TLogMark& mark) {
        std::vector<std::pair<std::string, QString>> shown;
        for (const std::string& text : boxes)
            shown.emplace_back("box", platform::TQtMessageBoxService::ShownText(text));
        const std::vector<foundation::TLogEntry> log = foundation::ApplicationLogEntries();
        for (size_t i = std::min(mark.Count, log.size()); i < log.size(); ++i)
            shown.emplace_back("log", QString::fromStdString(platform::MessageTextToUtf8(log[i].Text)));
        for (const auto& [kind, text] : shown) {
            ++texts;
            const int before = quotes;
            const std::string wrong =
                MisquotedFolder(text, root, platform::FromFileName(folder), ends, quotes);
            if (quotes > before) quoting.insert(name + " (" + kind + ")");
            if (!wrong.empty())
                faults.push_back(name + ", " + kind + ": " + wrong + ": " + text.toStdString());
        }
    };
    for (const char* folder : folders) {
        const std::string dir = Tmp.Root() + folder + "/";
        fs::create_directories(dir + "full");
        lu::test::TFullDiskFolder disk(dir + "full");
        if (!disk.Made()) GTEST_SKIP() << disk.Why();
        Tmp.WriteFile(std::string(folder) + "/" + folder + "-cell.kxr",
                      std::string("\x13\x97\xfe\x01 not a file of this program \x80\x81", 36));
        const std::string opens[] = {dir + folder + "-cell.kxr", dir + "gone/" + folder + "-cell.kxr"};
        const std::string save = dir + "full/" + folder + "-written";
        for (const std::string& open : opens)
            for (QAction* command : FileCommands(Program->MainForm())) {
                ++commands;
                const TLogMark mark = MarkLog();
                judge(folder, NameOf(command),
                      RunCommand([command] { command->trigger(); }, open, save).Texts, mark);
            }
    }
    // The graph's tools on a file of each folder.
    for (const char* folder : folders) {
        const std::string dir = Tmp.Root() + folder + "/";
        // A file of the folder shown in a graph, its trace selected, for the graph's tools.
        const std::string file = std::string(folder) + "-cell-shown.kxr", path = dir + file;
        Tmp.WriteFile(std::string(folder) + "/" + file, Cell(40));
        ShowFileWithAxes(dir, file, 4, 6);
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(path);
        ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
        graphs::TTeeGraph* graph = window->GetActiveGraph();
        ASSERT_NE(graph, nullptr);
        const auto selectFile = [graph, path] {
            for (int i = 0; i < graph->Traces()->Count(); ++i)
                if (graph->Traces()->At(i)->FileRecord().FileName == path)
                    graph->Traces()->SelectTrace(graph->Traces()->At(i));
            return graph->Traces()->SelectedTrace() &&
                   graph->Traces()->SelectedTrace()->FileRecord().FileName == path;
        };
        ASSERT_TRUE(selectFile());
        const std::string noTrash = Tmp.Root() + "no-trash/";
        Tmp.WriteFile("no-trash/Trash", "a file where the trash's folder would be");
        const struct {
            const char* Name;
            std::function<void()> Act;
        } tools[] = {
            {"Report... (mnuReport) of a file with no report",
             [&] { graph->PopupMnu2D()->findChild<QAction*>("mnuReport")->trigger(); }},
            {"Report... (mnuReport) / Delete (bDelete), the trash unable to take the report",
             [&] {
                 Tmp.WriteFile(std::string(folder) + "/" + folder + "-cell-shown.rep",
                               "[Notes]\r\nOperator=me\r\n");
                 const char* data = std::getenv("XDG_DATA_HOME");
                 const std::string kept = data ? data : "";
                 ::setenv("XDG_DATA_HOME", noTrash.c_str(), 1);
                 Boxes.Answer({platform::IDYES});
                 QTimer::singleShot(0, [] {
                     if (QWidget* w = QApplication::activeModalWidget())
                         if (auto* b = w->findChild<QPushButton*>(QStringLiteral("bDelete"))) UserClick(b);
                 });
                 graph->PopupMnu2D()->findChild<QAction*>("mnuReport")->trigger();
                 if (data)
                     ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
                 else
                     ::unsetenv("XDG_DATA_HOME");
             }},
            {"Min Max... (mnuMinMax) / Save (btSave), a folder at the name of the results' lock file",
             [&] {
                 fs::create_directories(platform::LockFileBeside(analysis::FitResultsFileName(path)));
                 UserMarksBand(graph, window, 2, 30);
                 window->findChild<QAction*>("mnuMinMax")->trigger();
                 analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
                 if (!frm) return;
                 UserClick(frm->btCalculate);
                 UserClick(frm->btSave);
                 frm->close();
             }},
            {"the graphs' refresh after another program replaced the file",
             [&] {
                 platform::ReplaceFileAtomically(path, Cell(30));
                 graphs::GraphWinManager().RefreshShownFiles();
             }},
        };
        for (const auto& tool : tools) {
            ++commands;
            ASSERT_TRUE(selectFile()) << tool.Name;
            const TLogMark mark = MarkLog();
            Boxes.Clear();
            tool.Act();
            Pump(20);
            const int before = quotes;
            judge(folder, tool.Name, Boxes.Texts(), mark);
            if (quotes == before)
                faults.push_back(std::string(tool.Name) + " in " + folder +
                                 ": no box or log line quotes the path");
            Boxes.Clear();
        }
    }
    std::cout << commands << " failing commands, " << texts << " texts, " << quotes << " quotes of a path by "
              << ::testing::PrintToString(quoting) << "\n";
    EXPECT_GT(quotes, 3);
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts quote a path otherwise than named:\n"
                                << ::testing::PrintToString(faults);
}

// Every box shown as the program's own service shows it (a real window, closed again at once), the answer
// taken from the test's scripted service; for each, whether the user saw it: shown, and no splash over it.
class TRealBoxes final : public platform::IMessageBoxService {
public:
    explicit TRealBoxes(platform::IMessageBoxService& scripted) : Scripted(scripted) {
        Previous = platform::PlatformServices().MessageBoxes.Get();
        platform::PlatformServices().MessageBoxes.Bind(this);
    }
    ~TRealBoxes() override { platform::PlatformServices().MessageBoxes.Bind(Previous); }
    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
        const int answer = Scripted.ShowMessageBox(text, caption, flags);
        Watch(text);
        Real.ShowMessageBox(text, caption, flags);
        return answer;
    }
    int ShowDontShowAgain(const std::string& text, const std::string& caption, platform::EDialogType type,
                          uint32_t buttons, bool& showAgain) override {
        const int answer = Scripted.ShowDontShowAgain(text, caption, type, buttons, showAgain);
        bool again = showAgain;
        Watch(text);
        Real.ShowDontShowAgain(text, caption, type, buttons, again);
        return answer;
    }
    void Beep(platform::EBeepKind kind) override { Scripted.Beep(kind); }
    // The boxes the user could not see, with why.
    std::vector<std::string> Unseen;
    int Shown = 0;

private:
    // Looks at the box once it shows, then closes it.
    void Watch(const std::string& text) {
        auto* timer = new QTimer;
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, text] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            timer->stop();
            timer->deleteLater();
            ++Shown;
            if (!box->isVisible()) Unseen.push_back("\"" + text + "\": the box is not shown");
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* about = dynamic_cast<experiments::TfLuAbout*>(w);
                    about && about->IsSplash() && about->isVisible())
                    Unseen.push_back("\"" + text + "\": the splash shows over it");
            box->reject();
        });
        timer->start();
    }
    platform::IMessageBoxService& Scripted;
    platform::IMessageBoxService* Previous = nullptr;
    platform::TQtMessageBoxService Real;
};

// What can go wrong as the program starts, each told in a box the user sees above the splash.
TEST_F(AppTest, EveryBoxOfTheStartShowsAboveTheSplash) {
    struct TCase {
        const char* What;
        std::function<void()> Spoil; // before the start
    };
    const TCase cases[] = {
        {"an options file larger than any the program writes",
         [&] {
             Tmp.WriteFile("bin/OndrixLuvenor.ini", "[Options]\r\n");
             std::filesystem::resize_file(Tmp.ProgramFolder() + "OndrixLuvenor.ini", 9u << 20);
         }},
        {"the techniques folder missing",
         [&] { std::filesystem::remove_all(Tmp.ProgramFolder() + "techniques"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Spoil();
        StartAfresh();
        TRealBoxes boxes(Boxes);
        ShowMainWindow();
        EXPECT_GE(boxes.Shown, 1) << "nothing told";
        EXPECT_TRUE(boxes.Unseen.empty()) << ::testing::PrintToString(boxes.Unseen);
        Boxes.Clear();
    }
}

} // namespace
} // namespace lu::app::test
