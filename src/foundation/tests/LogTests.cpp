#include "foundation/GlobalsLog.h"
#include "foundation/Services.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/NamedMutex.h"

#include "OtherProcess.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace lu::foundation;

namespace {

constexpr double kHour = 1.0 / 24.0;

// A program folder of its own, a fresh application log and general-log globals, and a clock that
// the test moves by hand.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Now = 41877.5; // 26/08/2014 12:00
        FoundationServices().LogClock.Bind([this] { return Now; });
        InitialiseGeneralLogs();
        InitialiseApplicationLog();
    }
    void TearDown() override {
        FinaliseApplicationLog();
        InitialiseGeneralLogs();
        FoundationServices().LogClock.Bind(nullptr);
    }
    std::string LogText() const { return Tmp.ReadFile("bin/OndrixLuvenor.log"); }
    std::string Stamp() const { return DefaultDateTimeText(Now); }

    lu::test::TTempProgramFolder Tmp;
    double Now = 0;
};

std::vector<std::string> SplitCrLf(const std::string& s) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < s.size()) {
        const auto e = s.find("\r\n", pos);
        if (e == std::string::npos) {
            out.push_back(s.substr(pos));
            break;
        }
        out.push_back(s.substr(pos, e - pos));
        pos = e + 2;
    }
    return out;
}

// A general log of exactly `bytes` bytes made of `lines` CR LF lines numbered from 0.
std::string MakeLog(size_t bytes, int lines) {
    std::string out;
    const size_t per = bytes / static_cast<size_t>(lines);
    for (int i = 0; i < lines; ++i) {
        std::string l = "line " + std::to_string(i) + " ";
        const size_t want = (i == lines - 1 ? bytes - out.size() : per) - 2;
        l.append(want - l.size(), 'x');
        out += l + "\r\n";
    }
    return out;
}

} // namespace

TEST_F(LogTest, ApplicationLogLiesBesideTheProgramAndWritesItsLineFormat) {
    EXPECT_EQ(ApplicationLogPath(), Tmp.ProgramFolder() + "OndrixLuvenor.log");
    WriteLogMessage("Info", "Application start");
    WriteLogMessage("A>B", "t>x \xB5");
    EXPECT_EQ(LogText(), "[" + Stamp() + "]Info>Application start\r\n[" + Stamp() + "]A>>B>t>x \xB5\r\n");

    // Read back on the next start: the doubled ">" is the kind's, the first single one separates.
    FinaliseApplicationLog();
    InitialiseApplicationLog();
    const auto entries = ApplicationLogEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].Time, Stamp());
    EXPECT_EQ(entries[1].Kind, "A>B");
    EXPECT_EQ(entries[1].Text, "t>x \xB5");
}

// A program folder that cannot be written (a read-only installation; here: one that is not there) lost
// every line without a word. The log goes to the user's state folder, which the log's first line names.
TEST_F(LogTest, AProgramFolderThatCannotBeWrittenSendsTheLogToTheUserFolder) {
    FinaliseApplicationLog();
    const std::string readOnly = Tmp.Root() + "installed/bin/";
    lu::platform::SetExecutableFolderOverride(readOnly);
    InitialiseApplicationLog();
    const std::string userLog = Tmp.BackupFolder() + "State/OndrixLuvenor.log";
    EXPECT_EQ(ApplicationLogPath(), userLog);
    WriteLogMessage("Info", "kept");
    const auto lines = SplitCrLf(Tmp.ReadFile("config/State/OndrixLuvenor.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[" + Stamp() + "]Warning>The program folder " + readOnly +
                            " cannot be written: the application log is kept in " + userLog);
    EXPECT_EQ(lines[1], "[" + Stamp() + "]Info>kept");
    EXPECT_FALSE(lu::platform::FolderExists(readOnly));

    // A writable program folder keeps the log beside the program, without a word.
    FinaliseApplicationLog();
    lu::platform::SetExecutableFolderOverride(Tmp.ProgramFolder());
    InitialiseApplicationLog();
    EXPECT_EQ(ApplicationLogPath(), Tmp.ProgramFolder() + "OndrixLuvenor.log");
    EXPECT_TRUE(ApplicationLogEntries().empty());
}

TEST_F(LogTest, ContinuationLinesAndForeignLinesAreSkippedOnReadBack) {
    Tmp.WriteFile("bin/OndrixLuvenor.log",
                  "garbage\r\n[t1]K>first\r\nno bracket ] here\r\n[t2 without close\r\n");
    InitialiseApplicationLog();
    WriteLogMessage("Error", "two\r\nlines");
    EXPECT_EQ(ApplicationLogEntries().size(), 2u);
    FinaliseApplicationLog();
    InitialiseApplicationLog();
    const auto entries = ApplicationLogEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Kind, "K");
    EXPECT_EQ(entries[1].Text, "two");
}

TEST_F(LogTest, ApplicationLogKeepsItsNewestEntriesUpToTheLimit) {
    auto textOf = [](int i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "entry %04d ", i);
        return std::string(buf) + std::string(80, 'y');
    };
    const size_t lineSize = ("[" + Stamp() + "]Info>" + textOf(0) + "\r\n").size();
    for (int i = 0; i < 1000; ++i)
        WriteLogMessage("Info", textOf(i));
    // The newest entries are kept up to the first one whose line makes the sum reach 50,000.
    const size_t kept = (kApplicationLogLimit + lineSize - 1) / lineSize;
    const auto entries = ApplicationLogEntries();
    ASSERT_EQ(entries.size(), kept);
    EXPECT_EQ(entries.back().Text, textOf(999));
    EXPECT_EQ(entries.front().Text, textOf(1000 - static_cast<int>(kept)));
    // The file holds the kept entries and at most as many older lines again, and what is read back from
    // it is kept by the same rule.
    const std::string text = LogText();
    EXPECT_GE(text.size(), kept * lineSize);
    EXPECT_LE(text.size(), kApplicationLogCompactAt);
    EXPECT_EQ(text.size() % lineSize, 0u);
    EXPECT_EQ(SplitCrLf(text).back(), "[" + Stamp() + "]Info>" + textOf(999));
    InitialiseApplicationLog();
    const auto reread = ApplicationLogEntries();
    ASSERT_EQ(reread.size(), kept);
    EXPECT_EQ(reread.front().Text, entries.front().Text);
    EXPECT_EQ(reread.back().Text, entries.back().Text);
    // A line cut short by a crash while it was appended is skipped on the next start.
    Tmp.WriteFile("bin/OndrixLuvenor.log", text + "[" + Stamp());
    InitialiseApplicationLog();
    EXPECT_EQ(ApplicationLogEntries().size(), kept);
}

// A burst of lines past the kept size: each costs an append, and the file is replaced by the kept entries
// only once per limit's worth of lines (a replacement gives the file a new inode), not once per line.
TEST_F(LogTest, ABurstOfLinesCostsAnAppendEachAndARewritePerLimitsWorth) {
    const std::string path = ApplicationLogPath();
    const std::string text(90, 'b');
    const size_t lineSize = ("[" + Stamp() + "]Info>" + text + "\r\n").size();
    constexpr int kLines = 3000;
    int rewrites = 0;
    uint64_t inode = 0;
    for (int i = 0; i < kLines; ++i) {
        WriteLogMessage("Info", text);
        const lu::platform::TFileStamp stamp = lu::platform::FileStampOf(path);
        if (i > 0 && stamp.Inode != inode) ++rewrites;
        inode = stamp.Inode;
        ASSERT_LE(static_cast<size_t>(stamp.Size), kApplicationLogCompactAt) << i;
    }
    const size_t linesPerRewrite = (kApplicationLogCompactAt - kApplicationLogLimit) / lineSize;
    EXPECT_LE(rewrites, kLines / static_cast<int>(linesPerRewrite) + 1);
    EXPECT_GE(rewrites, 1);
    EXPECT_EQ(ApplicationLogEntries().size(), (kApplicationLogLimit + lineSize - 1) / lineSize);
}

// A text far longer than any message keeps its start and its end, and the entry stays within the log.
TEST_F(LogTest, AnEntryOfAHugeTextKeepsItsStartAndItsEnd) {
    std::string text = "start " + std::string(10'000'000, 'x') + " -> 1";
    WriteLogMessage("MessageBox E", text);
    const auto entries = ApplicationLogEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_LE(entries[0].Text.size(), kApplicationLogTextLimit);
    EXPECT_EQ(entries[0].Text.rfind("start xxx", 0), 0u);
    EXPECT_NE(entries[0].Text.find("(10000011 characters)"), std::string::npos);
    EXPECT_EQ(entries[0].Text.substr(entries[0].Text.size() - 5), " -> 1");
    EXPECT_LE(LogText().size(), kApplicationLogTextLimit + 100);
}

TEST_F(LogTest, EntriesOfAnotherInstanceAreKeptWhenItWroteMeanwhile) {
    WriteLogMessage("Info", "ours 1");
    // Another instance started from the same folder appends while we run.
    Tmp.WriteFile("bin/OndrixLuvenor.log", LogText() + "[t]Info>theirs\r\n");
    WriteLogMessage("Info", "ours 2");
    const auto lines = SplitCrLf(LogText());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "[t]Info>theirs");
    EXPECT_EQ(lines[2], "[" + Stamp() + "]Info>ours 2");
}

TEST_F(LogTest, WithoutInitialisationNothingIsWritten) {
    FinaliseApplicationLog();
    WriteLogMessage("Info", "nowhere");
    EXPECT_EQ(LogText(), "");
    EXPECT_TRUE(ApplicationLogEntries().empty());
}

TEST_F(LogTest, DebugLinesReachOnlyARegisteredReceiver) {
    std::vector<std::string> received;
    const char* debugArgs[] = {"OndrixLuvenor", "Debug"};
    lu::platform::SetCommandLine(2, debugArgs);
    InitialiseFolders();
    ASSERT_TRUE(DebugMode());
    WriteLogMessage("Info", "before");
    FoundationServices().DebugLines.Bind([&](const std::string& l) { received.push_back(l); });
    WriteLogMessage("Info", "seen");
    WriteLogMessage("Long", std::string(300, 'z'));
    // Outside debug mode nothing reaches the receiver.
    lu::platform::SetCommandLine(1, debugArgs);
    InitialiseFolders();
    WriteLogMessage("Info", "not in debug mode");
    FoundationServices().DebugLines.Bind(nullptr);
    WriteLogMessage("Info", "after");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], "Info: seen");
    EXPECT_EQ(received[1].size(), 255u);
    EXPECT_EQ(ApplicationLogEntries().size(), 5u); // the file gets every line
}

// Another process holds the log's named lock for longer than a writer waits: the line is dropped;
// once it lets go, lines are written again.
TEST_F(LogTest, ALockHeldByAnotherProcessMakesTheLineDrop) {
    std::string lockName = ApplicationLogPath();
    for (char& c : lockName)
        if (c == '/') c = '_';
    const std::string lockFile = lu::platform::TNamedMutex(lockName).LockFilePath();

    lu::test::TOtherProcess other([&lockFile] {
        if (!lu::platform::FileExists(lockFile)) lu::platform::CreateEmptyFile(lockFile);
        const int handle = lu::platform::OpenFileForLocks(lockFile, true); // kept until the process ends
        for (int tries = 0; handle >= 0 && tries < 1000; ++tries) {
            if (lu::platform::TryLockWholeFile(handle)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    });
    ASSERT_TRUE(other.Holding());
    const auto start = std::chrono::steady_clock::now();
    WriteLogMessage("Info", "dropped");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(kApplicationLogWaitMs));
    other.Quit();

    WriteLogMessage("Info", "kept");
    EXPECT_EQ(LogText(), "[" + Stamp() + "]Info>kept\r\n");
    lu::platform::DeleteFile(lockFile);
}

// A link planted at the name of the log's lock file: the lock can never be had, so the log goes on
// without it and says so once.
TEST_F(LogTest, ALinkAtTheLocksNameIsToldOnceAndTheLogGoesOn) {
    std::string lockName = ApplicationLogPath();
    for (char& c : lockName)
        if (c == '/') c = '_';
    const std::string lockFile = lu::platform::TNamedMutex(lockName).LockFilePath();
    ASSERT_FALSE(lockFile.empty());
    const std::string target = Tmp.Root() + "elsewhere";
    std::filesystem::create_symlink(target, lockFile);
    WriteLogMessage("Info", "first");
    WriteLogMessage("Info", "second");
    std::filesystem::remove(lockFile);
    const std::vector<std::string> lines = SplitCrLf(LogText());
    ASSERT_EQ(lines.size(), 3u) << LogText();
    EXPECT_EQ(lines[0], "[" + Stamp() + "]Info>first");
    EXPECT_EQ(lines[1].rfind("[" + Stamp() +
                                 "]Warning>The application log is written without the lock it "
                                 "shares with the other copies of the program: the lock file " +
                                 lockFile + " cannot be opened: the account ",
                             0),
              0u)
        << lines[1];
    EXPECT_EQ(lines[2], "[" + Stamp() + "]Info>second");
    EXPECT_FALSE(lu::platform::FileExists(target)) << "nothing made through the link";
}

TEST_F(LogTest, WriteLogCutsTheMessageAtCarriageReturns) {
    Tmp.WriteFile("gen.log", "");
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.GeneralLogPath = Tmp.Root() + "gen.log"; });
    std::vector<std::pair<std::string, std::string>> calls;
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) {
        log.Callback = [&](const std::string& prefix, const std::string& line, uint8_t arg) {
            calls.emplace_back(prefix, line);
            EXPECT_EQ(arg, 9);
        };
    });
    WriteLog("a\r\nb\rc", true, true, false, true, 9);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, Stamp() + "   ");
    EXPECT_EQ(calls[0].second, "a");
    EXPECT_EQ(calls[1].second, "b");
    EXPECT_EQ(calls[2].second, "c");
    EXPECT_EQ(Tmp.ReadFile("gen.log"), Stamp() + "   a\r\n" + Stamp() + "   b\r\n" + Stamp() + "   c\r\n");

    calls.clear();
    WriteLog("a\nb\r\r", true, false, false, false, 9); // a lone LF stays; empty pieces are skipped
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "");
    EXPECT_EQ(calls[0].second, "a\nb");

    calls.clear();
    WriteLog("", true, true, false, true, 9);
    EXPECT_TRUE(calls.empty());
}

TEST_F(LogTest, SecondLogAndOwnTimeStamp) {
    ChangeGeneralLogSettings(
        [&](TGeneralLogSettings& log) { log.SecondLogPath = Tmp.Root() + "second.log"; });
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.FileTimeStamp = true; });
    WriteLog("one", false, true, true, false, 1); // no general path: only the second log
    EXPECT_EQ(Tmp.ReadFile("second.log"), Stamp() + "   one\r\n");
    EXPECT_TRUE(
        AppendToLogFile("p", 255, GeneralLogSettings().SecondLogPath, 255, false, std::string(300, 'q')));
    EXPECT_EQ(SplitCrLf(Tmp.ReadFile("second.log")).back(), std::string(254, 'q'));
}

TEST_F(LogTest, AppendWithoutPathOrLineTouchesNothing) {
    EXPECT_TRUE(AppendToLogFile("x", 255, "", 255, false, ""));
    EXPECT_TRUE(AppendToLogFile("", 255, Tmp.Root() + "a.log", 255, false, ""));
    EXPECT_FALSE(lu::platform::FileExists(Tmp.Root() + "a.log"));
    EXPECT_FALSE(AppendToLogFile("x", 255, Tmp.Root() + "no/such/a.log", 255, false, ""));
}

TEST_F(LogTest, GeneralLogRepeatIsWrittenOncePerHour) {
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.GeneralLogPath = Tmp.Root() + "gen.log"; });
    Tmp.WriteFile("gen.log", "start\r\n"); // the filter applies to an existing general log
    auto append = [&](const char* l) {
        return AppendToLogFile(l, 255, GeneralLogSettings().GeneralLogPath, 255, false, "");
    };
    EXPECT_TRUE(append("same"));
    Now += 0.5 * kHour;
    EXPECT_TRUE(append("same")); // skipped
    Now += 0.6 * kHour;          // 1.1 h after the written one
    EXPECT_TRUE(append("same"));
    EXPECT_TRUE(append("other"));
    EXPECT_TRUE(append("same")); // not a repeat of the last line
    EXPECT_EQ(Tmp.ReadFile("gen.log"), "start\r\nsame\r\nsame\r\nother\r\nsame\r\n");

    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.RepeatFilter = false; });
    EXPECT_TRUE(append("same"));
    EXPECT_EQ(SplitCrLf(Tmp.ReadFile("gen.log")).size(), 6u);

    // Other paths are never filtered.
    const std::string other = Tmp.Root() + "other.log";
    Tmp.WriteFile("other.log", "");
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.RepeatFilter = true; });
    for (int i = 0; i < 3; ++i)
        AppendToLogFile("r", 255, other, 255, false, "");
    EXPECT_EQ(Tmp.ReadFile("other.log"), "r\r\nr\r\nr\r\n");
}

TEST_F(LogTest, GeneralLogIsTrimmedPastTwoMillionBytesAndTwentyThousandLines) {
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.GeneralLogPath = Tmp.Root() + "gen.log"; });
    struct {
        int Lines;
        bool Trimmed;
    } cases[] = {{19'999, false}, {20'000, true}};
    for (const auto& c : cases) {
        const std::string before = MakeLog(2'000'001, c.Lines);
        ASSERT_EQ(before.size(), 2'000'001u);
        Tmp.WriteFile("gen.log", before);
        ASSERT_TRUE(AppendToLogFile("new", 255, GeneralLogSettings().GeneralLogPath, 255, false, ""));
        Now += 2 * kHour; // the next case appends the same line
        const auto lines = SplitCrLf(Tmp.ReadFile("gen.log"));
        if (!c.Trimmed) {
            EXPECT_EQ(Tmp.ReadFile("gen.log"), before + "new\r\n");
        } else {
            ASSERT_EQ(lines.size(), 10'001u);
            EXPECT_EQ(lines.front().rfind("line 10000 ", 0), 0u);
            EXPECT_EQ(lines[9'999].rfind("line 19999 ", 0), 0u);
            EXPECT_EQ(lines.back(), "new");
        }
    }
    // Exactly 2,000,000 bytes is not past the limit.
    Tmp.WriteFile("gen.log", MakeLog(2'000'000, 20'000));
    AppendToLogFile("new2", 255, GeneralLogSettings().GeneralLogPath, 255, false, "");
    EXPECT_EQ(SplitCrLf(Tmp.ReadFile("gen.log")).size(), 20'001u);
}

// The general log's lines are counted once past 2,000,000 bytes and then followed through our own appends:
// the append that finds 20,000 lines trims, whoever else wrote the file meanwhile.
TEST_F(LogTest, GeneralLogFollowsItsLineCountThroughItsAppendsAndAnotherWriters) {
    const std::string path = Tmp.Root() + "gen.log";
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) {
        log.GeneralLogPath = path;
        log.RepeatFilter = false;
    });
    Tmp.WriteFile("gen.log", MakeLog(2'000'001, 19'997));
    for (int i = 0; i < 3; ++i) // 19,998 to 20,000 lines: not trimmed before the append
        ASSERT_TRUE(AppendToLogFile("ours " + std::to_string(i), 255, path, 255, false, ""));
    EXPECT_EQ(SplitCrLf(Tmp.ReadFile("gen.log")).size(), 20'000u);
    ASSERT_TRUE(AppendToLogFile("trims", 255, path, 255, false, ""));
    auto lines = SplitCrLf(Tmp.ReadFile("gen.log"));
    ASSERT_EQ(lines.size(), 10'001u);
    EXPECT_EQ(lines[9'999], "ours 2");
    EXPECT_EQ(lines.back(), "trims");

    // Another writer puts lines in (and leaves the last one open): they are counted with ours.
    Tmp.WriteFile("gen.log", MakeLog(2'000'001, 19'998) + "open end");
    ASSERT_TRUE(AppendToLogFile("joins", 255, path, 255, false, "")); // 19,999 lines, the last one joined
    ASSERT_TRUE(AppendToLogFile("last", 255, path, 255, false, ""));  // 20,000
    lines = SplitCrLf(Tmp.ReadFile("gen.log"));
    ASSERT_EQ(lines.size(), 20'000u);
    EXPECT_EQ(lines[19'998], "open endjoins");
    ASSERT_TRUE(AppendToLogFile("trims", 255, path, 255, false, ""));
    EXPECT_EQ(SplitCrLf(Tmp.ReadFile("gen.log")).size(), 10'001u);
}

TEST_F(LogTest, TrimLogFileKeepsTheLastLines) {
    const std::string path = Tmp.Root() + "t.log";
    Tmp.WriteFile("t.log", "a\r\nb\rc\r\nd");
    TrimLogFile(path, 0, 2, 5); // 4 lines: fewer than 5
    EXPECT_EQ(Tmp.ReadFile("t.log"), "a\r\nb\rc\r\nd");
    TrimLogFile(path, 0, 2, 4);
    EXPECT_EQ(Tmp.ReadFile("t.log"), "c\r\nd\r\n");
    TrimLogFile(Tmp.Root() + "missing.log", 0, 2, 0); // nothing to do
    EXPECT_FALSE(lu::platform::FileExists(Tmp.Root() + "missing.log"));
}

TEST_F(LogTest, ConcurrentWritersKeepEveryLineWhole) {
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.GeneralLogPath = Tmp.Root() + "gen.log"; });
    ChangeGeneralLogSettings([&](TGeneralLogSettings& log) { log.RepeatFilter = false; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                WriteLog("thread " + std::to_string(t) + " line " + std::to_string(i), false, true, false,
                         false, 1);
                WriteLogMessage("Info", "t" + std::to_string(t));
            }
        });
    }
    for (auto& th : threads)
        th.join();
    const auto lines = SplitCrLf(Tmp.ReadFile("gen.log"));
    EXPECT_EQ(lines.size(), 200u);
    for (const auto& l : lines)
        EXPECT_EQ(l.rfind("thread ", 0), 0u) << l;
    EXPECT_EQ(ApplicationLogEntries().size(), 200u);
    EXPECT_EQ(SplitCrLf(LogText()).size(), 200u);
}

// A log beside the program far larger than any the program keeps (another program's, or grown by hand) is
// read from its end, where the entries the log keeps are: its start is never read, and the next entry
// leaves the file at the log's own size.
TEST_F(LogTest, AHugeLogTheProgramDidNotWriteIsReadFromItsEnd) {
    FinaliseApplicationLog();
    const std::string path = Tmp.ProgramFolder() + "OndrixLuvenor.log";
    Tmp.WriteFile("bin/OndrixLuvenor.log", "[t0]Info>oldest\r\n");
    std::filesystem::resize_file(path, 1ull << 40); // a terabyte of zeros, not stored on the disk
    std::ofstream(path, std::ios::binary | std::ios::app) << "\r\n[t1]Info>newest\r\n";
    InitialiseApplicationLog();
    const auto entries = ApplicationLogEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Text, "newest");
    WriteLogMessage("Info", "after");
    EXPECT_EQ(LogText(), "[t1]Info>newest\r\n[" + Stamp() + "]Info>after\r\n");
}
