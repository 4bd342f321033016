// Every file command a user reaches in the main window and its graph (load, open, import, export, save,
// print, copy) made to fail as a user meets failures: the file chosen is missing, holds random bytes, or is
// to be written on a disk with no room left. Whatever failed is told in a box, never only written to the
// log, and a file the user named is never silently not read or not written.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <set>

#include "FullDiskFolder.h"
#include "experiments/ui/AboutForm.h"
#include "experiments/ui/MainForm.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtMessageBoxService.h"
#include "foundation/LuLOG.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"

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
        Asked = true;
        return Path;
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override {
        Asked = true;
        return {{Path}, 1};
    }
    std::string Path;
    bool Asked = false;

private:
    platform::IFileChooserService* Previous = nullptr;
};

// What a command met while it ran: the choosers shown (answered with the failing file) and the windows it
// opened on the way (their default button clicked once, then closed).
struct TMet {
    bool OpenNamed = false; // an open chooser was answered with the failing file
    bool SaveNamed = false; // a save chooser was answered with the failing file
    std::vector<std::string> Windows;
};

// Answers every modal window the command opens as long as it lives: a file chooser with `openPath` or
// `savePath`, any other window with its default button once (OK, Save, Export...), then Cancel.
class TModalDriver {
public:
    TModalDriver(std::string openPath, std::string savePath, TMet& met)
        : OpenPath(std::move(openPath)), SavePath(std::move(savePath)), Met(met) {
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
            (save ? Met.SaveNamed : Met.OpenNamed) = true;
            std::string path = save ? SavePath : OpenPath;
            if (save && !chooser->defaultSuffix().isEmpty())
                path += "." + chooser->defaultSuffix().toStdString();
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
                    UserType(field, QString::fromStdString(SavePath) + (ext.isEmpty() ? "" : "." + ext));
                }
            // Then the button that does what the window is for.
            static const QRegularExpression doing(QStringLiteral("^(OK|Save|Export|Import|Load|Open|Print)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
            QPushButton* chosen = nullptr;
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->isVisible() && b->isEnabled() &&
                    (b->isDefault() || doing.match(b->text().remove(QLatin1Char('&'))).hasMatch()))
                    if (!chosen || b->isDefault()) chosen = b;
            if (chosen) {
                QMetaObject::invokeMethod(chosen, "click", Qt::QueuedConnection);
                return;
            }
        }
        d->reject();
    }
    std::string OpenPath, SavePath;
    TMet& Met;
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
        if (a->isSeparator() || a->menu() || !a->isEnabled() || !verb.match(text).hasMatch()) continue;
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
    // The newest entry of the log (the log keeps the oldest first).
    static std::optional<foundation::TLogEntry> Newest() {
        const std::vector<foundation::TLogEntry> all = foundation::ApplicationLogEntries();
        if (all.empty()) return std::nullopt;
        return all.back();
    }
    // The entries written after `newest`.
    static std::vector<foundation::TLogEntry>
    LoggedSince(const std::optional<foundation::TLogEntry>& newest) {
        const std::vector<foundation::TLogEntry> all = foundation::ApplicationLogEntries();
        std::vector<foundation::TLogEntry> since;
        for (auto e = all.rbegin(); e != all.rend(); ++e) {
            if (newest && e->Time == newest->Time && e->Kind == newest->Kind && e->Text == newest->Text)
                break;
            since.push_back(*e);
        }
        return since;
    }
};

constexpr const char* kFullDisk = "a disk with no room left";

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
    std::set<std::string> reachedByGuess;
    int commands = 0;
    for (const TFailure& failure : failures) {
        for (QAction* command : FileCommands(Program->MainForm())) {
            ++commands;
            const std::optional<foundation::TLogEntry> newest = Newest();
            Boxes.Clear();
            TMet met;
            {
                TFailingChooser chooser(failure.Open);
                TModalDriver driver(failure.Open, failure.Save, met);
                command->trigger();
                QApplication::processEvents();
                met.OpenNamed = met.OpenNamed || chooser.Asked;
            }
            const bool told = !Boxes.Texts().empty();
            std::string logged;
            for (const foundation::TLogEntry& e : LoggedSince(newest))
                if (e.Kind == "Exception" || e.Kind == "Error") logged += " [" + e.Kind + "] " + e.Text;
            // A file the user named that could be neither read nor written is told too. A save chooser
            // refuses a folder that is missing by itself; a window of the command's own is answered by
            // guess (a field holding a file name, the button that does what the window is for), so what
            // comes after it is judged by the log alone.
            const bool named = met.Windows.empty() &&
                               (met.OpenNamed || (met.SaveNamed && std::string(failure.What) == kFullDisk));
            if (!met.Windows.empty()) reachedByGuess.insert(NameOf(command));
            if (!told && !logged.empty())
                faults.push_back(NameOf(command) + " with " + failure.What + ": only logged:" + logged);
            else if (!told && named && !WroteAny(failure.Save))
                faults.push_back(NameOf(command) + " with " + failure.What +
                                 ": the file named was neither read nor written, and nothing said so");
            for (const std::string& t : Boxes.Texts())
                ExpectReadableMessage(t);
            Boxes.Clear();
        }
    }
    EXPECT_GT(commands, 0);
    std::cout << commands
              << " failing commands; answered by guess: " << ::testing::PrintToString(reachedByGuess) << "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << commands << " failing commands not told:\n"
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
