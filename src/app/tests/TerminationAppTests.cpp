// The assembled program, run as a process of its own, ended by a desktop logout (SIGTERM): whatever
// it shows at that moment, it closes as a user's close would, saving its settings, within seconds. What
// saves and exports of an earlier run killed on the way left goes when the program starts.
#include "AppFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "experiments/LuExperiment.h"
#include "experiments/ui/MainForm.h"
#include "foundation/OptionsFile.h"
#include "platform/Files.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The text of the first file of that name below the folder; empty when there is none.
std::string TerminationFileText(const std::string& folder, const std::string& name) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == name) {
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        }
    return {};
}

constexpr int kTerminationStartUpSeconds = 8;

TEST(ProgramTermination, ALogoutDuringAStartUpErrorBoxInDebugModeEndsTheProgramAndSavesItsSettings) {
    const char* bin = std::getenv("LU_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string root = home.path().toStdString();
    // A file named on the command line that is no data file: start-up shows an error box.
    const std::string bad = root + "/bad.kxr";
    std::ofstream(bad, std::ios::binary) << "no data file";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    for (const char* xdg :
         {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.path() + "/" + QString(xdg).toLower();
        fs::create_directories(folder.toStdString());
        fs::permissions(folder.toStdString(), fs::perms::owner_all);
        env.insert(xdg, folder);
    }
    env.insert("TMPDIR", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(env);
    // Its output is not read: a pipe left full would hold the program up.
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments{QString::fromStdString(bad)};
    arguments.prepend("debug");
    program.start(QString::fromStdString(std::string(bin) + "/OndrixLuvenor"), arguments);
    ASSERT_TRUE(program.waitForStarted(30000));
    // Start-up shows the box some seconds after the start (the splash screen's time). A logout that
    // comes sooner finds start-up refusing the close, which must then be tried again as well.
    std::this_thread::sleep_for(std::chrono::seconds(kTerminationStartUpSeconds));
    EXPECT_TRUE(TerminationFileText(root + "/xdg_config_home", "OndrixLuvenor.ini").empty())
        << "nothing saved before the close";
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    const bool ended = program.waitForFinished(10000);
    EXPECT_TRUE(ended);
    if (!ended) {
        program.kill();
        program.waitForFinished(10000);
        return;
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(TerminationFileText(root + "/xdg_config_home", "OndrixLuvenor.ini").empty());
}

} // namespace

namespace lu::app::test {
namespace {

constexpr int kTerminationTimeVar = 4;

// A desktop logout or shutdown (SIGTERM) while a run records: the program closes at once without asking
// whether to leave the running experiment (nobody is there to answer, and the session ends it by force
// soon after), with every point the instrument measured up to then in the run's file, the file's count
// right, and its options saved. On the stepped clock of the simulated instrument a 10 s OCV recording
// every 10 ms, ended after 3 s, holds the 301 points from 0 to 3 s.
TEST_F(AppTest, ALogoutWhileARunRecordsClosesWithoutAskingAndKeepsEveryPointAndTheSettings) {
    experiments::TExperiment* running = RunOcvOnASteppedClock("10", "logout.kxr");
    ASSERT_NE(running, nullptr);
    experiments::TExperiment& e = *running;
    experiments::TfMainForm& form = Program->MainForm();
    TTerminationClose termination(form); // as main has it
    ASSERT_TRUE(termination.Active());
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(lu::test::SimCtl().AdvanceClock(0.5), 0);
        Pump(300);
    }
    // The last half second is measured just before the logout: its points wait in the instrument.
    ASSERT_EQ(lu::test::SimCtl().AdvanceClock(0.5), 0);
    const std::string options = foundation::OptionsFilePath();
    std::filesystem::remove(options);
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 1u);

    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !form.isVisible(); }, 30000)) << "the window closed";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(std::filesystem::exists(options)) << "the options saved";
    // What the program's end does once its loop has left.
    Program.reset();
    const auto values = ReadFileValues(files[0], {kTerminationTimeVar});
    ASSERT_TRUE(values.count(kTerminationTimeVar));
    const std::vector<double>& times = values.at(kTerminationTimeVar);
    ASSERT_EQ(times.size(), 301u);
    for (size_t k = 0; k < times.size(); ++k)
        EXPECT_NEAR(times[k], 0.01 * static_cast<double>(k), 1e-4) << k;
}

// Whatever their age, unless a live copy of the program holds them (a save still writing, a window's
// working copy) or they were made an instant ago; in the user's folders and in the data folder last used
// ("results", remembered in the options file).
TEST_F(AppTest, TheStartRemovesWhatKilledSavesAndExportsOfAnEarlierRunLeft) {
    namespace fs = std::filesystem;
    const std::string results = Tmp.Root() + "results/";
    Tmp.WriteFile("bin/" + std::string(foundation::kOptionsFileName),
                  "[File]\r\nLoadPath=" + results + "\r\n");
    const auto now = fs::file_time_type::clock::now();
    const auto old = now - std::chrono::minutes(5), recent = now - std::chrono::seconds(10);
    const struct {
        std::string Path;
        fs::file_time_type Written;
        bool Held;
        bool Goes;
    } files[] = {{Tmp.BackupFolder() + ".~luAAAAAA", old, false, true},
                 {Tmp.BackupFolder() + ".~luBBBBBB.tmp", old, false, true},
                 {Tmp.ProgramFolder() + ".~luCCCCCC", old, false, true},
                 {Tmp.ProgramFolder() + ".~kxtDDDDDD.tmp", old, false, true},
                 {results + ".~luFFFFFF", recent, false, true},
                 {results + ".~kxtGGGGGG.tmp", recent, false, true},
                 {results + ".~luHHHHHH", old, true, false},
                 {results + ".~luIIIIII", now, false, false},
                 {Tmp.BackupFolder() + "notes.~lu", old, false, false},
                 {Tmp.ProgramFolder() + ".~kxtEEEE.tmp", old, false, false}};
    std::vector<std::unique_ptr<platform::TTemporaryHold>> holds; // another copy's
    for (const auto& f : files) {
        fs::create_directories(fs::path(f.Path).parent_path());
        std::ofstream(f.Path, std::ios::binary) << std::string(4096, 'x');
        fs::last_write_time(f.Path, f.Written);
        if (f.Held) {
            holds.push_back(std::make_unique<platform::TTemporaryHold>());
            ASSERT_TRUE(holds.back()->Hold(f.Path));
        }
    }
    Start();
    ASSERT_EQ(foundation::OptionsFilePath(), Tmp.ProgramFolder() + foundation::kOptionsFileName);
    for (const auto& f : files)
        EXPECT_EQ(fs::exists(f.Path), !f.Goes) << f.Path;
}

} // namespace
} // namespace lu::app::test
