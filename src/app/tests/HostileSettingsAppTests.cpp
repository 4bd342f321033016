// File > "Load Settings..." on crafted settings files: more techniques than an experiment holds, a data
// file's path of megabytes, a file of hundreds of megabytes, a path cut short and followed by random
// bytes. Each is refused (or loaded) with one short message a person can read, saying what is wrong and
// where, the experiment keeps what it had, and the log takes one line where it took one per key.
#include "AppFixture.h"
#include "UserActions.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "catalogue/TechniqueCodes.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuLOG.h"
#include "foundation/OptionsFile.h"
#include "foundation/ui/WorkProgress.h"
#include "platform/FileChooserService.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/Win1252.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

namespace techid = catalogue::techid;

class HostileSettingsApp : public AppTest {
protected:
    // The program with an experiment of OCV and CV, chosen in the tree as a user adds them.
    experiments::TExperiment& StartWithTwoTechniques() {
        Start();
        Form = &ShowMainWindow();
        experiments::TBrowser& browser = *Form->Browser();
        browser.ForceSelection(4);
        EXPECT_TRUE(browser.RemoveTechniques());
        EXPECT_TRUE(AddTechniqueFromTree(techid::OCV));
        EXPECT_TRUE(AddTechniqueFromTree(techid::CV));
        return *browser.GetCurExperiment();
    }
    // File > "Load Settings..." with the open dialog answering `path`; the boxes it showed.
    std::vector<std::string> LoadSettings(const std::string& path) {
        QAction* load = nullptr;
        for (QAction* a : Form->findChildren<QAction*>())
            if (a->text() == QStringLiteral("Load Settings...")) load = a;
        EXPECT_NE(load, nullptr);
        if (!load) return {};
        Form->Browser()->ForceSelection(5);
        Boxes.Clear();
        LogBefore = foundation::ApplicationLogEntries().size();
        {
            TOneFileChooser chooser(path);
            load->trigger();
            Pump(50);
        }
        return Boxes.Texts();
    }
    // The log's entries written since the last LoadSettings began.
    std::vector<foundation::TLogEntry> NewLogEntries() const {
        const auto all = foundation::ApplicationLogEntries();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(LogBefore, all.size())), all.end()};
    }
    static void ExpectOCVAndCV(const experiments::TExperiment& e) {
        ASSERT_EQ(e.TechniqueCount(), 2);
        EXPECT_EQ(e.Technique(0)->GetTechID(), techid::OCV);
        EXPECT_EQ(e.Technique(1)->GetTechID(), techid::CV);
    }

    experiments::TfMainForm* Form = nullptr;
    size_t LogBefore = 0;
};

constexpr const char* kHostileSettingsHead = "ONDRIX LUVENOR SETTING FILE\r\n[TECHNIQUES]\r\n";

// TECHNIQUE0 .. TECHNIQUE99999, every one a loop whose values are missing: refused at once with the key that
// goes past what an experiment holds and its line; the experiment keeps its techniques and the log takes the
// box alone. Up to that many, the file loads and the keys that kept their defaults take one log line.
TEST_F(HostileSettingsApp, LoadSettingsRefusesMoreTechniquesThanAnExperimentHoldsAndLogsABurstAsOneLine) {
    experiments::TExperiment& e = StartWithTwoTechniques();
    const auto write = [&](const std::string& name, int count) {
        std::string text = kHostileSettingsHead;
        for (int i = 0; i < count; ++i)
            text += "TECHNIQUE" + std::to_string(i) + "=150\r\n";
        Tmp.WriteFile(name, text);
        return Tmp.Root() + name;
    };
    const std::string many = write("many.kxs", 100'000);
    const auto boxes = LoadSettings(many);
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot load settings of file " + many +
                                              " ! It lists more techniques than an experiment holds (2000): "
                                              "line 2003, TECHNIQUE2000."});
    ExpectOCVAndCV(e);
    EXPECT_EQ(NewLogEntries().size(), 1u);

    const std::string full = write("full.kxs", experiments::kMaxExperimentTechniques);
    EXPECT_TRUE(LoadSettings(full).empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(e.TechniqueCount(), experiments::kMaxExperimentTechniques);
    EXPECT_EQ(e.Technique(1999)->GetTechID(), techid::LOOP);
    std::vector<std::string> told;
    for (const foundation::TLogEntry& entry : NewLogEntries())
        if (entry.Text.find("missing or unreadable") != std::string::npos) told.push_back(entry.Text);
    ASSERT_EQ(told.size(), 1u) << "one line for the burst";
    EXPECT_EQ(told[0],
              "Settings file " + full +
                  ": 4000 keys missing or unreadable, the default values are kept: PARAM00, PARAM01, "
                  "PARAM10, PARAM11, PARAM20, PARAM21, PARAM30, PARAM31, PARAM40, PARAM41 and 3990 "
                  "more");
}

// Loading the most techniques an experiment holds takes a while: a progress window shows over the main
// window, counting up to its end, the program's timers keep running meanwhile, and the window goes with the
// work. Every loop comes with the values its file gives.
TEST_F(HostileSettingsApp, LoadSettingsOfTheMostTechniquesShowsProgressAndKeepsTheWindowAnswering) {
    experiments::TExperiment& e = StartWithTwoTechniques();
    std::string text = kHostileSettingsHead;
    for (int i = 0; i < experiments::kMaxExperimentTechniques; ++i) {
        const std::string n = std::to_string(i);
        text += "TECHNIQUE" + n + "=150\r\nPARAM" + n + "0=1\r\nPARAM" + n + "1=" + std::to_string(i + 7) +
                "\r\n";
    }
    Tmp.WriteFile("most.kxs", text);
    struct TProgressWatch final : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (auto* dialog = qobject_cast<QProgressDialog*>(watched);
                dialog && event->type() == QEvent::Show &&
                dialog->objectName() == QStringLiteral("WorkProgress")) {
                Dialog = dialog;
                Shown = true;
                Parent = dialog->parentWidget();
            }
            return false;
        }
        QPointer<QProgressDialog> Dialog;
        bool Shown = false;
        QWidget* Parent = nullptr;
    } watch;
    qApp->installEventFilter(&watch);
    int ticks = 0, ticksWhileShown = 0, largestShown = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (watch.Dialog && watch.Dialog->isVisible()) {
            ++ticksWhileShown;
            largestShown = std::max(largestShown, watch.Dialog->value());
        }
    });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    const auto boxes = LoadSettings(Tmp.Root() + "most.kxs");
    const qint64 took = clock.elapsed();
    ticker.stop();
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    // A load that lasts beyond the moment the window waits for shows it (a fast machine may finish first).
    if (took > foundation::TWorkProgress::kShowAfterMs + 600) {
        EXPECT_TRUE(watch.Shown) << "no progress showed in " << took << " ms";
        EXPECT_EQ(watch.Parent, Form);
        EXPECT_GE(ticksWhileShown, 2) << "the timers ran " << ticks << " times in " << took << " ms";
        EXPECT_GT(largestShown, 0);
    }
    EXPECT_FALSE(watch.Dialog && watch.Dialog->isVisible()) << "the progress window went with the work";
    ASSERT_EQ(e.TechniqueCount(), experiments::kMaxExperimentTechniques);
    int differing = 0;
    for (int i = 0; i < experiments::kMaxExperimentTechniques; ++i) {
        const techniques::TTechnique* t = e.Technique(i);
        if (t->GetTechID() != techid::LOOP || catalogue::VarToDouble(t->FileParams->GetValue(0, 0)) != 1 ||
            catalogue::VarToDouble(t->FileParams->GetValue(1, 0)) != i + 7)
            ++differing;
    }
    EXPECT_EQ(differing, 0);
}

// A data file's path of five million characters (one of ten million makes the file larger than any the
// program writes): the refusal names its line and key and shows the start and the end of the path, not the
// path.
TEST_F(HostileSettingsApp, LoadSettingsShowsAShortExcerptOfAHugeDataFilePath) {
    experiments::TExperiment& e = StartWithTwoTechniques();
    const std::string path = "/data/" + std::string(5'000'000, 'p') + "/cell.kxr";
    Tmp.WriteFile("long.kxs", std::string(kHostileSettingsHead) + "TECHNIQUE0=" + path + "\r\n");
    const auto boxes = LoadSettings(Tmp.Root() + "long.kxs");
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& box = boxes[0];
    EXPECT_LT(box.size(), 400u);
    ExpectReadableMessage(box);
    const std::string start =
        "Cannot load settings of file " + Tmp.Root() +
        "long.kxs ! These data files cannot be loaded:\r\nline 3, TECHNIQUE0 = /data/ppp";
    EXPECT_EQ(box.rfind(start, 0), 0u) << box;
    EXPECT_NE(box.find("ppp...ppp"), std::string::npos) << box;
    EXPECT_NE(box.find("ppp/cell.kxr : file does not exist"), std::string::npos) << box;
    for (const foundation::TLogEntry& entry : NewLogEntries())
        EXPECT_LT(entry.Text.size(), 400u);
    ExpectOCVAndCV(e);
}

// A raw data file whose settings cannot be read (a settings module cut to its technique's code, a file of
// other bytes given the extension), chosen in "Load Settings...": refused with the reason, and the experiment
// keeps its techniques (they were all removed before the file was read).
TEST_F(HostileSettingsApp, LoadSettingsOfAnUnreadableRawDataFileKeepsTheExperiment) {
    experiments::TExperiment& e = StartWithTwoTechniques();
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string Box;
    };
    const TCase cases[] = {
        {"cut.kxr", graphs::test::DataFileBytes({4, 6, 8}, 5, 6, [](int, int i) { return i; }),
         "Cannot read file cut.kxr setting !"},
        {"other.kxr", std::string(3000, 'x'), "Cannot read file other.kxr header !"},
    };
    for (const TCase& c : cases) {
        Tmp.WriteFile(c.Name, c.Bytes);
        const auto boxes = LoadSettings(Tmp.Root() + c.Name);
        ASSERT_EQ(boxes.size(), 1u) << c.Name << ::testing::PrintToString(boxes);
        EXPECT_EQ(boxes[0].rfind(c.Box, 0), 0u) << boxes[0];
        ExpectOCVAndCV(e);
    }
}

// A settings file named with its extension in capitals ("EXP.KXS", copied from another system), which the
// open dialog offers under "Experiment files (*.kxs)": it loads, where choosing it did nothing and said
// nothing.
TEST_F(HostileSettingsApp, LoadSettingsOfAFileNamedInCapitalsLoadsIt) {
    experiments::TExperiment& e = StartWithTwoTechniques();
    Tmp.WriteFile("EXP.KXS",
                  std::string(kHostileSettingsHead) + "TECHNIQUE0=150\r\nPARAM00=1\r\nPARAM01=3\r\n");
    EXPECT_TRUE(LoadSettings(Tmp.Root() + "EXP.KXS").empty());
    ASSERT_EQ(e.TechniqueCount(), 1);
    EXPECT_EQ(e.Technique(0)->GetTechID(), techid::LOOP);
}

// A settings file of 300 MB (the program writes a few kilobytes) is refused unread, the experiment unchanged.
TEST_F(HostileSettingsApp, LoadSettingsRefusesAFileLargerThanAnyTheProgramWrites) {
    experiments::TExperiment& e = StartWithTwoTechniques();
    const std::string big = Tmp.Root() + "big.kxs";
    Tmp.WriteFile("big.kxs", std::string(kHostileSettingsHead) + "TECHNIQUE0=150\r\n");
    std::filesystem::resize_file(big, 300'000'000);
    EXPECT_EQ(
        LoadSettings(big),
        std::vector<std::string>{"Cannot load settings of file " + big +
                                 " ! The file is 300000000 bytes, larger than any experiment settings file "
                                 "the program writes (at most 8 MB)."});
    ExpectOCVAndCV(e);
    EXPECT_EQ(platform::FileSize(big), 300'000'000);
}

// A settings file cut in the middle of a data file's path, random bytes after it: the box says which line and
// key holds what cannot be loaded, with the entry's readable start and its length in bytes (not a line of
// accented characters), and the log's line is the same.
TEST_F(HostileSettingsApp, LoadSettingsOfAPathCutAndFollowedByRandomBytesSaysWhereInOnePrintableLine) {
    experiments::TExperiment& e = StartWithTwoTechniques();
    std::mt19937 random(20261216);
    std::string garbage;
    while (garbage.size() < 1500) {
        const char c = static_cast<char>(random() % 256);
        if (c != '\r' && c != '\n') garbage += c; // one line: the whole of it is the value
    }
    const std::string cut = Tmp.Root() + "data/cv_scan_0";
    Tmp.WriteFile("cut.kxs", std::string(kHostileSettingsHead) +
                                 "TECHNIQUE0=150\r\nPARAM00=1\r\nPARAM01=2\r\nTECHNIQUE1=" + cut + garbage);
    // The readable start: the plain characters before the first other byte.
    const std::string entry = cut + garbage;
    const std::string start =
        entry.substr(0, static_cast<size_t>(std::find_if(entry.begin(), entry.end(),
                                                         [](char c) { return c < 0x20 || c > 0x7E; }) -
                                            entry.begin()));
    ASSERT_LT(start.size(), platform::kNameStartChars);
    const auto boxes = LoadSettings(Tmp.Root() + "cut.kxs");
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& box = boxes[0];
    ExpectReadableMessage(box);
    EXPECT_EQ(box.rfind("Cannot load settings of file " + Tmp.Root() +
                            "cut.kxs ! These data files cannot be loaded:\r\nline 6, TECHNIQUE1 = " + start +
                            "... (",
                        0),
              0u)
        << box;
    EXPECT_NE(
        box.find(" bytes) : file does not exist (the entry holds bytes no file name shows: a damaged file?)"),
        std::string::npos)
        << box;
    EXPECT_TRUE(std::all_of(box.begin(), box.end(), [](char c) { return c > 0; }))
        << "no accented characters";
    EXPECT_LT(box.size(), 250u + Tmp.Root().size() * 2);
    const auto logged = NewLogEntries();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().Text, box + " -> 1");
    ExpectOCVAndCV(e);
}

// The open dialog: every request kept; answers with `Answer` (nothing: the user cancels).
class THostileChooser final : public platform::IFileChooserService {
public:
    THostileChooser() : Previous(platform::PlatformServices().FileChoosers.Get()) {
        platform::PlatformServices().FileChoosers.Bind(this);
    }
    ~THostileChooser() override { platform::PlatformServices().FileChoosers.Bind(Previous); }
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest& r) override {
        Requests.push_back(r);
        if (Answer.empty()) return std::nullopt;
        return Answer;
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest& r) override {
        Requests.push_back(r);
        if (Answer.empty()) return {};
        return {{Answer}, AnswerFilter};
    }
    std::vector<platform::TOpenFileRequest> Requests;
    std::string Answer;
    int AnswerFilter = 1;

private:
    platform::IFileChooserService* Previous;
};

// The extensions a request's filter offers, each with its 1-based entry ("*.*" as ".txt").
std::vector<std::pair<std::string, int>> HostileFilterExtensions(const std::string& filter) {
    std::vector<std::pair<std::string, int>> found;
    const std::vector<std::string> parts = foundation::SplitIniFields(filter, '|');
    for (size_t i = 1; i < parts.size(); i += 2)
        for (const std::string& pattern : foundation::SplitIniFields(parts[i], ';')) {
            const auto dot = pattern.rfind('.');
            if (dot == std::string::npos) continue;
            const std::string ext = pattern.substr(dot) == ".*" ? ".txt" : pattern.substr(dot);
            found.emplace_back(ext, static_cast<int>(i / 2 + 1));
        }
    return found;
}

// Every reader the main window's File menu reaches through an open dialog (the menu's entries, and the
// buttons of a window an entry opens, taken from the program) given a file of every kind its dialog offers,
// named with control characters and garbage inside: every box and log line it shows is a short printable
// excerpt of what it quotes.
TEST_F(HostileSettingsApp, EveryFileMenuReaderTellsOfAHostileFileInReadableMessages) {
    StartWithTwoTechniques();
    Boxes.AllowUnscripted();
    std::mt19937 random(20261217);
    std::string garbage;
    while (garbage.size() < 1500)
        garbage += static_cast<char>(random() % 256);
    // Any modal window an action opens (a file selection, a question) is closed as soon as it shows, but for
    // the window whose buttons are being walked.
    QDialog* walked = nullptr;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal && modal != walked) modal->reject();
    });
    const auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        for (const std::string& box : Boxes.Texts())
            ExpectReadableMessage(box);
        for (const foundation::TLogEntry& entry : NewLogEntries())
            EXPECT_LT(entry.Text.size(), 600u) << platform::ReadableExcerpt(entry.Text, 400);
        Boxes.Clear();
        LogBefore = foundation::ApplicationLogEntries().size();
    };
    int readers = 0, files = 0;
    // Runs `act` once with no answer; when it asked for a file, once more for every kind it offers, the
    // open dialog answering a hostile file of that kind.
    const auto sweep = [&](const std::string& what, const std::function<void()>& act) {
        THostileChooser chooser;
        act();
        Pump(20);
        if (chooser.Requests.empty()) return false;
        ++readers;
        const platform::TOpenFileRequest request = chooser.Requests.front();
        for (const auto& [ext, entry] : HostileFilterExtensions(request.Filter)) {
            const std::string name = "hostile \x1B[7m\x7F\x01\t" + std::string(150, 'n') + ext;
            const std::string path = Tmp.Root() + name;
            std::ofstream(path, std::ios::binary)
                << "ONDRIX LUVENOR SETTING FILE\r\n[TECHNIQUES]\r\nTECHNIQUE0=" + garbage + "\r\n" + garbage;
            chooser.Answer = path;
            chooser.AnswerFilter = entry;
            Boxes.Clear();
            LogBefore = foundation::ApplicationLogEntries().size();
            act();
            Pump(50);
            check(what + " " + ext);
            ++files;
        }
        return true;
    };
    QMenu* fileMenu = nullptr;
    for (QAction* a : Form->menuBar()->actions())
        if (a->text() == QStringLiteral("&File")) fileMenu = a->menu();
    ASSERT_NE(fileMenu, nullptr);
    for (QAction* action : fileMenu->actions()) {
        if (action->isSeparator() || action->objectName() == QStringLiteral("mnuExit")) continue;
        const std::string what = action->text().toStdString();
        closer.start();
        const bool asked = sweep(what, [&] { action->trigger(); });
        closer.stop();
        if (asked) continue;
        // It opened a window (modal: it runs inside the trigger): its buttons, each clicked once, the
        // open dialog answering a hostile file for those that ask for one.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!window) return;
            walked = window;
            for (QPushButton* button : window->findChildren<QPushButton*>()) {
                if (!window->isVisible()) break;
                if (!button->isVisible() || !button->isEnabled()) continue;
                closer.start();
                sweep(what + " > " + button->text().toStdString(), [&] { UserClick(button); });
                closer.stop();
            }
            walked = nullptr;
            if (window->isVisible()) window->reject();
        });
        action->trigger();
        check(what);
    }
    EXPECT_GE(readers, 3) << "Load Settings, Load Data File and the import window's Load";
    std::printf("[ READERS  ] %d open dialogs, %d hostile files\n", readers, files);
}

// A data file whose rest period reads 3e38 days (a number its field stores, but more seconds than the
// instrument's numbers hold), loaded through its settings file: the next run is refused with a box naming
// the technique and the kernel parameter, and nothing runs (before, the instrument was sent an infinite
// duration).
TEST_F(HostileSettingsApp, ARunOfADurationBeyondTheInstrumentsNumbersIsRefusedNamingIt) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    StartWithTechniques({techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    Form = &Program->MainForm();
    experiments::TExperiment& e = *Form->Browser()->GetCurExperiment();
    const std::vector<std::string> names = RunToItsEnd(e, "ocv.kxr");
    ASSERT_EQ(names.size(), 1u);
    // The stored parameters: "tR (s)" 1.0 in seconds (3), "dER (V)" 0.1; now 3e38 in days (0).
    std::optional<std::string> bytes = platform::ReadWholeFile(names[0]);
    ASSERT_TRUE(bytes.has_value());
    const std::string stored("\x00\x00\x80\x3F\x03\xCD\xCC\xCC\x3D", 9);
    const size_t at = bytes->find(stored);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes->find(stored, at + 1), std::string::npos);
    bytes->replace(at, 5, std::string("\xE6\xB1\x61\x7F\x00", 5)); // 3e38 as a single, unit day
    Tmp.WriteFile("data/" + std::filesystem::path(names[0]).filename().string(), *bytes);

    // A settings file naming the data file, as Load Settings reads one.
    Tmp.WriteFile("ocv.kxs", std::string(kHostileSettingsHead) + "TECHNIQUE0=" + names[0] + "\r\n");
    const std::string settings = Tmp.Root() + "ocv.kxs";
    EXPECT_TRUE(LoadSettings(settings).empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(e.TechniqueCount(), 1);
    ASSERT_EQ(e.Technique(0)->GetTechID(), techid::OCV);
    EXPECT_FLOAT_EQ(static_cast<float>(catalogue::VarToDouble(e.Technique(0)->FileParams->GetValue(0, 0))),
                    3e38f);
    auto* run = Find<QPushButton>(Form, "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    Boxes.Clear();
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/long.kxr");
        UserClick(run);
    }
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 20000));
    const std::vector<std::string> boxes = Boxes.Texts();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_NE(boxes[0].find("Cannot convert the parameters of the OCV technique (kernel parameter "
                            "\"Rest_time_T\": value out of the single-precision range)"),
              std::string::npos)
        << boxes[0];
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/long.kxr"));
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
