#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/InstanceMarker.h"
#include "platform/NamedMutex.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"

#include <QLineEdit>

#include "FaultProcess.h"
#include "OtherProcess.h"
#include "TempProgramFolder.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <cstring>
#include <cerrno>

using namespace lu::platform;

TEST(Win1252, RoundTripsEveryByteThroughUtf8AndQString) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all);
    EXPECT_EQ(ToWin1252(FromWin1252(all)), all);
    EXPECT_EQ(Win1252ToUtf8("\xB5"
                            "A"),
              "\xC2\xB5"
              "A");                                   // micro sign
    EXPECT_EQ(Win1252ToUtf8("\x80"), "\xE2\x82\xAC"); // euro sign
    EXPECT_EQ(Utf8ToWin1252("\xE4\xB8\xAD"), "?");    // no byte for it
}

// What a message quotes of a text from outside: printable characters as they are, every other byte '?',
// a long text its start and its end.
TEST(Win1252, AnExcerptShowsPrintableCharactersAndTheStartAndEndOfALongText) {
    int printable = 0;
    for (int b = 0; b < 256; ++b)
        printable += IsPrintableWin1252(static_cast<unsigned char>(b)) ? 1 : 0;
    EXPECT_EQ(printable, 256 - 32 - 1 - 5);
    EXPECT_EQ(ReadableExcerpt("/data/cv \xB5"
                              "A.kxr"),
              "/data/cv \xB5"
              "A.kxr");
    EXPECT_EQ(ReadableExcerpt(std::string("a\r\nb\tc\0d\x1B[2J\x7F\x81\x80", 15)), "a??b?c?d?[2J??\x80");
    const std::string path = "/home/user/" + std::string(10'000'000, 'd') + "/cell.kxr";
    const std::string excerpt = ReadableExcerpt(path);
    EXPECT_EQ(excerpt.size(), kExcerptChars);
    EXPECT_EQ(excerpt.rfind("/home/user/ddd", 0), 0u);
    EXPECT_EQ(excerpt.substr(excerpt.size() - 12), "ddd/cell.kxr");
    EXPECT_NE(excerpt.find("d...d"), std::string::npos);
    EXPECT_EQ(ReadableExcerpt(std::string(kExcerptChars, 'e')), std::string(kExcerptChars, 'e'));
    EXPECT_EQ(ReadableExcerpt("abcdefgh", 7), "abc...h");
}

// A name quotes as an excerpt while every byte shows; a name holding a byte no name holds (damaged or
// hostile) shows its plain start and its length in bytes, never the rest.
TEST(Win1252, ADamagedNameShowsItsReadableStartAndItsLength) {
    struct TCase {
        std::string Name;
        std::string Shown;
    };
    const TCase cases[] = {
        {"/data/cv \xB5"
         "A.kxr",
         "/data/cv \\xB5A.kxr"},
        {"/data/Donn\xC3\xA9"
         "es/caf\xE9.kxr",
         "/data/Donn\xC3\xA9"
         "es/caf\\xE9.kxr"},
        {"/data/cv_0\xC3\xA9\x01\xFF" + std::string(1000, '\xE9'), "/data/cv_0... (1014 bytes)"},
        {"\x1B[2Jrm", "... (6 bytes)"},
        {"/" + std::string(200, 'd') + "\t",
         "/" + std::string(51, 'd') + "..." + std::string(25, 'd') + "... (202 bytes)"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReadableName(c.Name), c.Shown) << ReadableExcerpt(c.Name);
}

// A name as a window shows it: its UTF-8 characters as they are, every other byte (one of another code page,
// a control, a C1 control's two bytes) marked by its hex digits, and a backslash that reads as a mark marked
// itself; the name a shown text stands for is the name's own bytes again, whatever they are.
TEST(Win1252, ANameShowsItsCharactersAndMarksEveryOtherByteAndComesBackWhole) {
    struct TCase {
        std::string Name;
        std::string Shown;
    };
    const TCase cases[] = {
        {"/data/Donn\xC3\xA9"
         "es/\xE6\x95\xB0.kxr",
         "/data/Donn\xC3\xA9"
         "es/\xE6\x95\xB0.kxr"},
        {"caf\xE9.kxr", "caf\\xE9.kxr"},
        {"bad_\xFF\xFE\x80.kxr", "bad_\\xFF\\xFE\\x80.kxr"},
        {std::string("a\tb\x1B\x7F\xC2\x85\0", 8), "a\\x09b\\x1B\\x7F\\xC2\\x85\\x00"},
        {"\\x41 \\xZ1 \\x4", "\\x5Cx41 \\xZ1 \\x4"},
        {"\xE6\x95", "\\xE6\\x95"}, // a character cut
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(NameAsShown(c.Name), c.Shown) << ReadableExcerpt(c.Name);
        EXPECT_EQ(NameOfShown(NameAsShown(c.Name)), c.Name) << c.Shown;
    }
    for (int b = 0; b < 256; ++b) {
        const std::string name(1, static_cast<char>(b));
        EXPECT_EQ(NameOfShown(NameAsShown(name)), name) << b;
    }
    EXPECT_EQ(NameOfShown("caf\\xe9"), "caf\xE9");
}

// A Qt file dialog opens only paths that are UTF-8: it starts in the nearest folder it can open, and what it
// answers comes back as the file system names it, a name it was shown first as that name's own bytes. A line
// edit that shows a path gives back the path's bytes, or those of the text typed over it.
TEST(Win1252, AFileDialogStartsWhereItCanAndANameShownComesBackAsItsBytes) {
    EXPECT_EQ(DialogPath("/data/Donn\xC3\xA9"
                         "es/")
                  .toStdString(),
              "/data/Donn\xC3\xA9"
              "es/");
    EXPECT_EQ(DialogPath("/data/Donn\xE9"
                         "es/sub/")
                  .toStdString(),
              "/data/");
    EXPECT_EQ(DialogPath("/data/caf\xE9.kxr").toStdString(), "/data/");
    EXPECT_EQ(DialogAnswer(QStringLiteral("/data/x.kxr")), "/data/x.kxr");
    EXPECT_EQ(DialogAnswer(QStringLiteral("/data/caf\\xE9.kxr"), "/data/caf\xE9.kxr"), "/data/caf\xE9.kxr");
    EXPECT_EQ(DialogAnswer(QStringLiteral("/other/caf\\xE9.kxr"), "caf\xE9.kxr"), "/other/caf\xE9.kxr");
    // A path typed with a marked byte: the bytes it marks, unless the path as typed is there.
    lu::test::TTempProgramFolder folder;
    std::filesystem::create_directories(folder.Root() + "Donn\xE9"
                                                        "es");
    std::filesystem::create_directories(folder.Root() + "a\\x41");
    const QString root = QString::fromStdString(folder.Root());
    EXPECT_EQ(DialogAnswer(root + QStringLiteral("Donn\\xE9es/new.kxr")), folder.Root() + "Donn\xE9"
                                                                                          "es/new.kxr");
    EXPECT_EQ(DialogAnswer(root + QStringLiteral("a\\x41/new.kxr")), folder.Root() + "a\\x41/new.kxr");
    QLineEdit edit;
    SetFileNameText(&edit, "/d/Donn\xE9"
                           "es");
    EXPECT_EQ(edit.text().toStdString(), "/d/Donn\\xE9es");
    EXPECT_EQ(FileNameOf(&edit), "/d/Donn\xE9"
                                 "es");
    edit.setText(edit.text() + QStringLiteral("/sub"));
    EXPECT_EQ(FileNameOf(&edit), "/d/Donn\xE9"
                                 "es/sub");
}

// A message's text: Windows-1252 bytes, with the paths it quotes as the file system names them (UTF-8). A
// path's characters show as named, a stored text's bytes as Windows-1252; a name in another script is no
// damaged name, and an excerpt never cuts one of its characters.
TEST(Win1252, AMessageShowsAQuotedPathAsNamedAndItsOwnBytesAsWindows1252) {
    const std::string chinese = "/data/\xE6\x95\xB0\xE6\x8D\xAE/cv.kxr"; // 数据: 0x8D inside
    EXPECT_EQ(MessageTextToUtf8("I = 5 \xB5"
                                "A in /data/Donn\xC3\xA9"
                                "es !"),
              "I = 5 \xC2\xB5"
              "A in /data/Donn\xC3\xA9"
              "es !");
    EXPECT_EQ(MessageTextToUtf8("\xC9t\xE9 \x80"), "\xC3\x89t\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(MessageTextToUtf8("\xC0\xAF \xED\xA0\x80 \xC2\x85"), // overlong, surrogate, C1 control
              "\xC3\x80\xC2\xAF \xC3\xAD\xC2\xA0\xE2\x82\xAC \xC3\x82\xE2\x80\xA6");
    EXPECT_EQ(ReadableName(chinese), chinese);
    EXPECT_EQ(ReadableExcerpt(chinese), chinese);
    EXPECT_EQ(UnreadablePart("Cannot open " + chinese + " !"), "");
    // Cut inside a character: the character is left out whole.
    EXPECT_EQ(ReadableExcerpt("\xE6\x95\xB0\xE6\x8D\xAE\xE6\x95\xB0\xE6\x8D\xAE", 10), "\xE6\x95\xB0...");
}

// What a box shows whatever its text quotes: printable lines of a readable length, not too many of them.
TEST(Win1252, AMessageShowsPrintableLinesOfAReadableLengthAndNumber) {
    EXPECT_EQ(ReadableMessage("Cannot load a.kxs !\r\nline 3: x\ty\nend"),
              "Cannot load a.kxs !\r\nline 3: x?y\r\nend");
    EXPECT_EQ(ReadableMessage(""), "");
    const std::string shown = ReadableMessage("start " + std::string(10'000'000, '\x1B') + " end");
    EXPECT_EQ(shown.size(), kMessageLineChars);
    EXPECT_EQ(shown.rfind("start ???", 0), 0u);
    EXPECT_EQ(shown.substr(shown.size() - 5), "? end");
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "line " + std::to_string(i) + "\r\n";
    const std::string cut = ReadableMessage(many);
    EXPECT_EQ(cut.substr(cut.size() - 14), "\r\nline 39\r\n...");
}

TEST(Files, ReplaceAtomicallyKeepsNoTemporaryAndReadsBack) {
    lu::test::TTempProgramFolder tmp;
    const std::string path = tmp.Root() + "a.txt";
    ASSERT_TRUE(ReplaceFileAtomically(path, "one"));
    ASSERT_TRUE(ReplaceFileAtomically(path, "two\r\n"));
    EXPECT_EQ(ReadWholeFile(path).value(), "two\r\n");
    EXPECT_EQ(FileSize(path), 5);
    EXPECT_FALSE(ReplaceFileAtomically(tmp.Root() + "missing/a.txt", "x"));
    // Names up to the longest one a folder takes, each replaced twice; nothing else stays beside them.
    ASSERT_TRUE(CreateFolders(tmp.Root() + "long"));
    for (size_t length : {size_t{1}, size_t{246}, size_t{247}, size_t{255}}) {
        const std::string name = tmp.Root() + "long/" + std::string(length - 1, 'n') + "e";
        ASSERT_TRUE(ReplaceFileAtomically(name, "first")) << length;
        ASSERT_TRUE(ReplaceFileAtomically(name, "second")) << length;
        EXPECT_EQ(ReadWholeFile(name).value_or(""), "second") << length;
        ASSERT_TRUE(CopyFileAtomically(path, name)) << length; // a copy over it takes the same road
        EXPECT_EQ(ReadWholeFile(name).value_or(""), "two\r\n") << length;
    }
    EXPECT_FALSE(CopyFileAtomically(tmp.Root() + "missing.txt", path));
    EXPECT_EQ(ReadWholeFile(path).value(), "two\r\n");
    EXPECT_TRUE(SyncFileToDisk(path));
    EXPECT_FALSE(SyncFileToDisk(tmp.Root() + "missing.txt"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Root() + "long"),
                            std::filesystem::directory_iterator()),
              4);
    const std::string t = CreateUniqueTempFile(tmp.Root(), "XLQ");
    EXPECT_TRUE(FileExists(t));
    EXPECT_EQ(ReadWholeFile(t).value(), "");
    // Bytes of every value over several read pieces; a file whose size is not known beforehand.
    std::string big(300'000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 256);
    ASSERT_TRUE(ReplaceFileAtomically(path, big));
    EXPECT_EQ(ReadWholeFile(path).value(), big);
    EXPECT_NE(ReadWholeFile("/proc/self/status").value_or("").find("Pid:"), std::string::npos);
    EXPECT_FALSE(ReadWholeFile(tmp.Root() + "missing.txt").has_value());
    EXPECT_FALSE(ReadWholeFile(tmp.Root()).has_value()); // a folder
}

// A file's stamp: appending and writing it again in place keep its identity and creation time; the
// stamp an append gives is the one read afterwards; a folder or a missing file has none.
TEST(Files, AStampKeepsTheCreationTimeOfAFileWrittenAgainInPlace) {
    lu::test::TTempProgramFolder tmp;
    const std::string path = tmp.Root() + "s.kxr";
    TFileStamp after;
    ASSERT_TRUE(AppendToFile(path, "abc", &after));
    const TFileStamp first = FileStampOf(path);
    EXPECT_EQ(after, first);
    EXPECT_EQ(first.Size, 3);
    EXPECT_NE(first.Inode, 0u);
    tmp.WriteFile("s.kxr", "other bytes");
    const TFileStamp again = FileStampOf(path);
    EXPECT_EQ(again.Inode, first.Inode);
    EXPECT_EQ(again.CreatedNs, first.CreatedNs);
    EXPECT_EQ(again.Size, 11);
    struct statx st {};
    ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &st), 0);
    if (st.stx_mask & STATX_BTIME) // the file system keeps creation times
        EXPECT_EQ(first.CreatedNs, st.stx_btime.tv_sec * 1'000'000'000LL + st.stx_btime.tv_nsec);
    else
        EXPECT_EQ(first.CreatedNs, 0);
    EXPECT_EQ(FileStampOf(tmp.Root()), TFileStamp{});
    EXPECT_EQ(FileStampOf(tmp.Root() + "missing"), TFileStamp{});
}

TEST(Folders, OverridesPointIntoTheTemporaryFolder) {
    lu::test::TTempProgramFolder tmp;
    EXPECT_EQ(ExecutableFolder(), tmp.ProgramFolder());
    EXPECT_EQ(UserBackupFolder(), tmp.BackupFolder());
    EXPECT_TRUE(CreateFolders(tmp.Root() + "x/y/z"));
    EXPECT_TRUE(FolderExists(tmp.Root() + "x/y/z/"));
}

TEST(NamedMutex, NestedOnOneThreadAndExclusiveAcrossThreads) {
    TNamedMutex m("test-nested-" + std::to_string(::getpid()));
    ASSERT_TRUE(m.Acquire(std::chrono::milliseconds(100)));
    ASSERT_TRUE(m.Acquire(std::chrono::milliseconds(100)));
    std::atomic<bool> other{true};
    std::thread t([&] { other = m.Acquire(std::chrono::milliseconds(50)); });
    t.join();
    EXPECT_FALSE(other);
    m.Release();
    m.Release();
    std::thread t2([&] {
        other = m.Acquire(std::chrono::milliseconds(50));
        if (other) m.Release();
    });
    t2.join();
    EXPECT_TRUE(other);
}

// Sets an environment variable for the life of the object.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* name, const std::string* value) : Name(name) {
        if (const char* old = std::getenv(name)) Old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~TEnvironmentVariable() {
        if (Old)
            ::setenv(Name, Old->c_str(), 1);
        else
            ::unsetenv(Name);
    }

private:
    const char* Name;
    std::optional<std::string> Old;
};

// Lock files live in the user's own runtime folder (else a private folder of the user's), readable by
// the user alone, and exist only while the lock is held: nobody else can hold them, none pile up.
// A build tree (or a folder the user owns) keeps what the program writes beside it; an installation
// (<prefix>/bin beside <prefix>/share/OndrixLuvenor) and a folder nobody may write send it to the
// user's XDG folders, their defaults under the home folder when the variables are not set.
TEST(Folders, WhatTheProgramWritesGoesBesideItOrToTheUsersFolders) {
    lu::test::TTempProgramFolder tmp;
    SetUserFoldersOverride("", "");
    const std::string root = tmp.Root();
    const std::string home = root + "home", config = root + "xdg-config", cache = root + "xdg-cache",
                      state = root + "xdg-state";
    TEnvironmentVariable h("HOME", &home);
    struct TCase {
        const char* What;
        bool Xdg;
        const char* Config;
        const char* Cache;
        const char* State;
    };
    for (const TCase& c : {TCase{"XDG variables", true, "xdg-config/", "xdg-cache/", "xdg-state/"},
                           TCase{"defaults", false, "home/.config/", "home/.cache/", "home/.local/state/"}}) {
        TEnvironmentVariable cf("XDG_CONFIG_HOME", c.Xdg ? &config : nullptr);
        TEnvironmentVariable ch("XDG_CACHE_HOME", c.Xdg ? &cache : nullptr);
        TEnvironmentVariable st("XDG_STATE_HOME", c.Xdg ? &state : nullptr);
        const std::string user[] = {root + c.Config + "OndrixLuvenor/", root + c.Cache + "OndrixLuvenor/",
                                    root + c.State + "OndrixLuvenor/"};
        const EUserFolder kinds[] = {EUserFolder::Config, EUserFolder::Cache, EUserFolder::State};

        // A build tree.
        SetExecutableFolderOverride(tmp.ProgramFolder());
        EXPECT_FALSE(IsInstalledLayout()) << c.What;
        EXPECT_EQ(FactoryFolder(), tmp.ProgramFolder()) << c.What;
        EXPECT_EQ(LibraryFolder(), tmp.ProgramFolder()) << c.What;
        for (const EUserFolder kind : kinds)
            EXPECT_EQ(WritingFolder(kind), tmp.ProgramFolder()) << c.What;

        // A copied program folder nobody may write (here: one that is not there).
        SetExecutableFolderOverride(root + "opt/ondrix/");
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(WritingFolder(kinds[k]), user[k]) << c.What << " " << k;

        // An installation, though its folders may be written.
        ASSERT_TRUE(CreateFolders(root + "share/OndrixLuvenor/"));
        SetExecutableFolderOverride(tmp.ProgramFolder());
        EXPECT_TRUE(IsInstalledLayout()) << c.What;
        EXPECT_EQ(FactoryFolder(), root + "share/OndrixLuvenor/") << c.What;
        EXPECT_EQ(LibraryFolder(), root + "lib/OndrixLuvenor/") << c.What;
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(WritingFolder(kinds[k]), user[k]) << c.What << " " << k;
        std::filesystem::remove_all(root + "share");
    }
}

// A save killed on the way leaves its temporary; the next save into the folder removes it, and any other
// temporary of ours not written for a minute that no writer holds, but nothing else.
TEST(Files, ASaveRemovesWhatKilledSavesLeftAndNothingElse) {
    namespace fs = std::filesystem;
    lu::test::TTempProgramFolder tmp;
    const std::string folder = tmp.Root() + "saves/";
    ASSERT_TRUE(CreateFolders(folder));
    const lu::test::EChildEnd end = lu::test::RunUntilKilled(lu::test::EKillAt::Rename, 0, [&] {
        return ReplaceFileAtomically(folder + "settings.ini", "[a]\r\n");
    });
    if (end == lu::test::EChildEnd::NotStarted) GTEST_SKIP() << "this system refuses the fault";
    ASSERT_EQ(end, lu::test::EChildEnd::Killed);
    std::vector<std::string> killed;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        killed.push_back(e.path().string());
    ASSERT_EQ(killed.size(), 1u) << "the killed save's temporary";
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    const struct {
        const char* Name;
        bool Old, Held, Goes;
    } files[] = {{".~luAAAAAA.tmp", true, false, true},   {".~luBBBBBB", true, true, false},
                 {".~luCCCCCC", false, false, false},     {".~luDDDDD", true, false, false},
                 {".~kxtEEEEEE.tmp", true, false, false}, {"settings.~lu", true, false, false},
                 {".~lu12345!", true, false, false},      {".~lu-a b-c.tmp", true, false, false}};
    for (const auto& f : files) {
        tmp.WriteFile("saves/" + std::string(f.Name), "half a save");
        if (f.Old) fs::last_write_time(folder + f.Name, old);
    }
    fs::last_write_time(killed.front(), old);
    const int held = ::open((folder + ".~luBBBBBB").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0); // a save of another program still writing it
    ASSERT_TRUE(ReplaceFileAtomically(folder + "layout.kgl", "layout"));
    EXPECT_FALSE(fs::exists(killed.front()));
    for (const auto& f : files)
        EXPECT_EQ(fs::exists(folder + f.Name), !f.Goes) << f.Name;
    ::close(held);
    ASSERT_TRUE(CopyFileAtomically(folder + "layout.kgl", folder + "copy.kgl"));
    EXPECT_FALSE(fs::exists(folder + ".~luBBBBBB")) << "free now";
    EXPECT_TRUE(fs::exists(folder + ".~luCCCCCC")) << "written a moment ago";
}

TEST(NamedMutex, LockFilesArePrivateAndGoWithTheirLock) {
    lu::test::TTempProgramFolder tmp;
    const std::string runtime = tmp.Root() + "run";
    ASSERT_TRUE(CreateFolders(runtime));
    ::chmod(runtime.c_str(), 0700);
    const std::string temp = tmp.Root() + "tmp";
    ASSERT_TRUE(CreateFolders(temp));
    const std::string none;
    struct TCase {
        const std::string* Runtime;
        std::string Folder;
    };
    const std::string privateTemp = temp + "/OndrixLuvenor-" + std::to_string(::getuid()) + "/";
    for (const TCase& c : {TCase{&runtime, runtime + "/OndrixLuvenor/"}, TCase{nullptr, privateTemp},
                           TCase{&none, privateTemp}}) {
        TEnvironmentVariable r("XDG_RUNTIME_DIR", c.Runtime);
        TEnvironmentVariable t("TMPDIR", &temp);
        TNamedMutex m("ini-/home/someone/settings.ini");
        const std::string path = m.LockFilePath();
        EXPECT_EQ(path.substr(0, c.Folder.size()), c.Folder);
        struct stat folder {};
        ASSERT_EQ(::stat(c.Folder.c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        ASSERT_TRUE(m.Acquire(std::chrono::milliseconds(100)));
        struct stat file {};
        ASSERT_EQ(::stat(path.c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 0777, 0600u);
        m.Release();
        EXPECT_FALSE(FileExists(path));
        ASSERT_TRUE(m.Acquire(std::chrono::milliseconds(100))); // and again
        m.Release();
        EXPECT_FALSE(FileExists(path));
    }
}

// The account running the tests as a refusal names it: "root (0)".
std::string Me() {
    const passwd* account = ::getpwuid(::geteuid());
    const std::string number = std::to_string(::geteuid());
    return account ? std::string(account->pw_name) + " (" + number + ")" : number;
}

// A link planted at the name of a lock file: the lock can never be had, and the reason says so instead of
// naming another program (the settings writers report it).
TEST(NamedMutex, ALinkAtALocksNameIsGivenAsTheReason) {
    lu::test::TTempProgramFolder tmp;
    const std::string runtime = tmp.Root() + "run";
    ASSERT_TRUE(CreateFolders(runtime));
    ::chmod(runtime.c_str(), 0700);
    TEnvironmentVariable r("XDG_RUNTIME_DIR", &runtime);
    const std::string settings = tmp.Root() + "settings.ini";
    TNamedMutex m("ini-" + settings);
    ASSERT_TRUE(m.Acquire(std::chrono::milliseconds(100))); // makes the folder
    m.Release();
    ASSERT_EQ(::symlink((tmp.Root() + "elsewhere").c_str(), m.LockFilePath().c_str()), 0);
    std::string why = "x";
    EXPECT_FALSE(m.Acquire(std::chrono::milliseconds(100), &why));
    EXPECT_EQ(why, "the lock file " + m.LockFilePath() + " cannot be opened: the account " + Me() +
                       " put a symbolic link at its name, which is not a lock file and is not used as one. "
                       "Remove it (or have that account remove it), then try again");
    ::unlink(m.LockFilePath().c_str());
    EXPECT_TRUE(m.Acquire(std::chrono::milliseconds(100), &why));
    EXPECT_EQ(why, "");
    m.Release();

    // The same beside a shared file, whose writers take the lock there: a link, a FIFO or a folder at the
    // lock file's name is told with its maker and the way out, at once (nothing is followed or waited
    // on), and the file is not written.
    const std::string lock = LockFileBeside(settings);
    EXPECT_EQ(lock, tmp.Root() + ".settings.ini.lock");
    const struct {
        const char* What;
        std::function<int()> Plant;
        const char* Told;
    } plants[] = {{"link", [&] { return ::symlink((tmp.Root() + "elsewhere").c_str(), lock.c_str()); },
                   "a symbolic link"},
                  {"fifo", [&] { return ::mkfifo(lock.c_str(), 0600); }, "a FIFO (named pipe)"},
                  {"folder", [&] { return ::mkdir(lock.c_str(), 0700); }, "a folder"}};
    for (const auto& p : plants) {
        ASSERT_EQ(p.Plant(), 0) << p.What;
        std::string reason;
        EXPECT_FALSE(UpdateFileUnderLock(
            settings, [](const std::string*) { return std::string("[a]\r\n"); }, &reason));
        EXPECT_EQ(reason,
                  "the lock file " + lock + " cannot be opened: the account " + Me() + " put " + p.Told +
                      " at its name, which is not a lock file and is not used as one. Remove it (or have "
                      "that account remove it), then try again")
            << p.What;
        EXPECT_FALSE(FileExists(settings)) << p.What;
        std::filesystem::remove(lock);
    }
    EXPECT_TRUE(UpdateFileUnderLock(settings, [](const std::string*) { return std::string("[a]\r\n"); }));
    EXPECT_FALSE(FileExists(lock)) << "gone with its lock";
}

// A hard link to a private file of the user's put at the name of the lock beside a file of a shared folder
// (mode 0777, no sticky bit): it is no lock file of ours, which has one name. The save is told, naming the
// lock file, and the private file keeps its mode (a lock file is opened to the file's writers, here every
// account) and its bytes; once it is gone, the save goes through.
TEST(NamedMutex, AHardLinkAtALocksNameIsNeverTakenForTheLock) {
    lu::test::TTempProgramFolder tmp;
    const std::string shared = tmp.Root() + "shared/";
    ASSERT_TRUE(CreateFolders(shared));
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string mine = tmp.Root() + "thesis.txt";
    tmp.WriteFile("thesis.txt", "unpublished");
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    const std::string settings = shared + "cell.fit";
    const std::string lock = LockFileBeside(settings);
    ASSERT_EQ(::link(mine.c_str(), lock.c_str()), 0);
    std::string reason;
    EXPECT_FALSE(UpdateFileUnderLock(
        settings, [](const std::string*) { return std::string("[a]\r\n"); }, &reason));
    EXPECT_EQ(reason, "the lock file " + lock + " cannot be opened: the account " + Me() +
                          " put a second name of another file (a hard link) at its name, which is not a lock "
                          "file and is not used as one. Remove it (or have that account remove it), then try "
                          "again");
    EXPECT_FALSE(FileExists(settings));
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the private file was opened to every account";
    EXPECT_EQ(ReadWholeFile(mine).value_or(""), "unpublished");
    ASSERT_EQ(::unlink(lock.c_str()), 0);
    EXPECT_TRUE(UpdateFileUnderLock(settings, [](const std::string*) { return std::string("[a]\r\n"); }));
}

// A lock file another account made at the lock's name and holds for good (a regular file, locked): the
// wait ends with that account named and the way out; removed as told, the next save goes through.
TEST(NamedMutex, ALockAnotherAccountHoldsForGoodIsToldWithTheAccountAndTheWayOut) {
    lu::test::TTempProgramFolder tmp;
    const std::string settings = tmp.Root() + "settings.ini";
    const std::string lock = LockFileBeside(settings);
    const int planted = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(planted, 0);
    ASSERT_EQ(::fchown(planted, 65534, 65534), 0);
    ASSERT_EQ(::flock(planted, LOCK_EX | LOCK_NB), 0);
    const passwd* other = ::getpwuid(65534);
    const std::string account = other ? std::string(other->pw_name) + " (65534)" : std::string("65534");
    TNamedMutex m(TBesideFile{settings});
    std::string why = "x";
    EXPECT_FALSE(m.Acquire(std::chrono::milliseconds(50), &why));
    EXPECT_EQ(why, "");
    EXPECT_EQ(m.BusyText(),
              "a program of the account " + account + " keeps the file busy (it holds the lock file " + lock +
                  "): try again once it has saved. If no program of that account is saving the "
                  "file, remove the lock file (or have that account remove it), then try again");
    ::unlink(lock.c_str());
    EXPECT_TRUE(UpdateFileUnderLock(settings, [](const std::string*) { return std::string("[a]\r\n"); }));
    ::close(planted);
    EXPECT_EQ(m.BusyText(), "another program keeps the file busy (it holds the lock file " + lock +
                                "); try again once it has saved");
}

// The lock of a file that several users' copies of the program change (a data folder they share) lies
// beside the file, so that copies with runtime folders of their own, and copies of other accounts, take
// turns: each waits while another holds it. Its file may be opened by the other writers (whatever the
// umask) and goes when the lock is released.
TEST(NamedMutex, ALockBesideASharedFileHoldsForWritersOfEveryRuntimeFolderAndAccount) {
    lu::test::TTempProgramFolder tmp;
    const std::string shared = tmp.Root() + "shared/";
    ASSERT_TRUE(CreateFolders(shared));
    ::chmod(shared.c_str(), 0777);
    const std::string file = shared + "cell.fit";
    const std::string other = tmp.Root() + "other-run";
    ASSERT_TRUE(CreateFolders(other));
    ::chmod(other.c_str(), 0700);
    TNamedMutex mine(TBesideFile{file});
    EXPECT_EQ(mine.LockFilePath(), shared + ".cell.fit.lock");

    // Another runtime folder (another login, another user's program).
    {
        lu::test::TOtherProcess holder([&] {
            ::setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
            TNamedMutex m(TBesideFile{file});
            return m.Acquire(std::chrono::milliseconds(1000));
        });
        ASSERT_TRUE(holder.Holding());
        std::string why = "x";
        EXPECT_FALSE(mine.Acquire(std::chrono::milliseconds(100), &why));
        EXPECT_EQ(why, "") << "held by another writer";
        holder.Quit();
        // Open to every writer of the folder whatever our umask.
        const mode_t mask = ::umask(077);
        EXPECT_TRUE(mine.Acquire(std::chrono::milliseconds(3000)));
        ::umask(mask);
        struct stat st {};
        ASSERT_EQ(::stat(mine.LockFilePath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u);
        mine.Release();
        EXPECT_FALSE(FileExists(mine.LockFilePath()));
    }

    // Another account: only where this test may become one (run as root).
    if (::geteuid() != 0) GTEST_SKIP() << "another account's writer needs the test to run as root";
    constexpr uid_t kNobody = 65534;
    const auto asOtherAccount = [&](const std::function<bool()>& body) {
        return [&, body] {
            ::umask(022); // its lock file is then read-only for us, had we no root's rights
            return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && body();
        };
    };
    ::chmod(tmp.Root().c_str(), 0711);
    if (!lu::test::TOtherProcess(asOtherAccount([&] {
             return ::access(shared.c_str(), W_OK | X_OK) == 0;
         })).Holding())
        GTEST_SKIP() << "another account cannot reach the test's temporary folder";
    {
        lu::test::TOtherProcess holder(asOtherAccount([&] {
            TNamedMutex m(TBesideFile{file});
            return m.Acquire(std::chrono::milliseconds(1000));
        }));
        ASSERT_TRUE(holder.Holding());
        struct stat st {};
        ASSERT_EQ(::stat(mine.LockFilePath().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_FALSE(mine.Acquire(std::chrono::milliseconds(100)));
        holder.Quit();
        EXPECT_TRUE(mine.Acquire(std::chrono::milliseconds(3000)));
        mine.Release();
    }
    // Our lock file, which the other account may only read: it waits on it and is told nothing failed
    // (no reason). (Held by hand: a child forked while this process holds a TNamedMutex would take
    // itself for its holder.)
    const int held = ::open(mine.LockFilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ::fchmod(held, 0644);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_TRUE(lu::test::TOtherProcess(asOtherAccount([&] {
                    TNamedMutex m(TBesideFile{file});
                    std::string why = "x";
                    return !m.Acquire(std::chrono::milliseconds(100), &why) && why.empty();
                })).Holding())
        << "the other account waited on our lock";
    ::close(held);
    ::unlink(mine.LockFilePath().c_str());
}

// Without a runtime folder, a folder of the lock folder's name in the shared temporary folder that is
// not ours and private (made first by somebody else, open to others, a link) is never used: the locks
// go to a private folder in the user's cache folder, and still work.
TEST(NamedMutex, ASharedTemporaryFolderThatIsNotPrivateIsNotUsed) {
    lu::test::TTempProgramFolder tmp;
    const std::string temp = tmp.Root() + "tmp";
    const std::string home = tmp.Root() + "home";
    ASSERT_TRUE(CreateFolders(temp));
    ASSERT_TRUE(CreateFolders(home));
    const std::string name = temp + "/OndrixLuvenor-" + std::to_string(::getuid());
    const std::string elsewhere = tmp.Root() + "elsewhere";
    ASSERT_TRUE(CreateFolders(elsewhere));
    TEnvironmentVariable r("XDG_RUNTIME_DIR", nullptr);
    TEnvironmentVariable t("TMPDIR", &temp);
    TEnvironmentVariable c("XDG_CACHE_HOME", nullptr);
    TEnvironmentVariable h("HOME", &home);
    const std::string own = home + "/.cache/OndrixLuvenor-locks/";
    const std::function<void()> squat[] = {
        [&] { ::mkdir(name.c_str(), 0777), ::chmod(name.c_str(), 0777); },
        [&] { ::symlink(elsewhere.c_str(), name.c_str()); },
    };
    for (const auto& make : squat) {
        make();
        TNamedMutex m("settings");
        EXPECT_EQ(m.LockFilePath().substr(0, own.size()), own);
        struct stat folder {};
        ASSERT_EQ(::stat(own.c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        ASSERT_TRUE(m.Acquire(std::chrono::milliseconds(100)));
        m.Release();
        struct stat squatted {};
        ASSERT_EQ(::lstat(name.c_str(), &squatted), 0);
        EXPECT_NE(squatted.st_mode & 0777, 0700u) << "left as it was found";
        ::rmdir(name.c_str());
        ::unlink(name.c_str());
    }
}

// A holder that releases removes the file; a waiter that opened the old file must not believe it holds
// the lock while a third party holds the new one.
TEST(NamedMutex, AWaiterOnARemovedFileTakesTheNewOne) {
    const std::string name = "test-removed-" + std::to_string(::getpid());
    TNamedMutex m(name);
    const std::string path = m.LockFilePath();
    const int stale = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(stale, 0);
    ::unlink(path.c_str()); // as a releasing holder does
    ASSERT_EQ(::flock(stale, LOCK_EX), 0);
    const int current = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(current, 0);
    ASSERT_EQ(::flock(current, LOCK_EX), 0); // someone holds the file now at the path
    ::flock(stale, LOCK_UN);
    ::close(stale);
    EXPECT_FALSE(m.Acquire(std::chrono::milliseconds(50)));
    ::close(current);
    EXPECT_TRUE(m.Acquire(std::chrono::milliseconds(50)));
    m.Release();
}

TEST(NamedMutex, AnotherProcessHoldingTheLockTimesUsOut) {
    const std::string name = "test-process-" + std::to_string(::getpid());
    lu::test::TOtherProcess other([&] {
        TNamedMutex m(name);
        return m.Acquire(std::chrono::milliseconds(1000)); // held until the process ends
    });
    ASSERT_TRUE(other.Holding());
    TNamedMutex m(name);
    EXPECT_FALSE(m.Acquire(std::chrono::milliseconds(100)));
    other.Quit(); // the process ends without releasing: the lock is freed with it
    EXPECT_TRUE(m.Acquire(std::chrono::milliseconds(3000)));
    m.Release();
}

// A process keeps its marks for as long as it lives, and a process it forks inherits them (the other copy
// here is such a fork): every run of the test marks an installation of its own, or the other copy of a
// repeated run would find its parent's mark and take it for its own.
TEST(InstanceMarker, AnotherCopyOfTheSameInstallationIsSeenOurOwnMarkIsNot) {
    static int run = 0;
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++run);
    const std::string installation = "/opt/test-instance-" + tag + "/bin/";
    lu::test::TOtherProcess other([&] {
        lu::platform::MarkRunningInstance(installation);
        return true;
    });
    ASSERT_TRUE(other.Holding());
    EXPECT_TRUE(lu::platform::IsOtherInstanceRunning(installation));
    EXPECT_TRUE(lu::platform::IsOtherInstanceRunning(installation)); // asking keeps our own mark
    EXPECT_FALSE(lu::platform::IsOtherInstanceRunning(installation + "other/"));
    other.Quit();
    EXPECT_FALSE(lu::platform::IsOtherInstanceRunning(installation)); // the other copy has ended
    // The mark is the user's alone, in the private runtime folder, never in the shared temporary folder.
    const std::string mark =
        lu::platform::PrivateRuntimeFolder() + "OndrixLuvenor-_opt_test-instance-" + tag + "_bin_.instance";
    struct stat st {};
    ASSERT_EQ(::stat(mark.c_str(), &st), 0) << mark;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const char* shared = std::getenv("TMPDIR");
    EXPECT_NE(mark.rfind(std::string(shared && *shared ? shared : "/tmp") + "/OndrixLuvenor-_opt", 0), 0u);
    std::filesystem::remove(mark); // no installation of that name is ever marked again
}

// A file set aside keeps its name in its hidden one, which never begins as the temporaries of saves and
// copies do (".~lu", ".~kxt": swept at the start); held, it is passed by; left by a copy killed meanwhile,
// it is put back under its name byte for byte, or told when its name cannot be known.
TEST(Files, AFileSetAsideIsNeverTakenForATemporaryAndIsPutBackWhenLeft) {
    lu::test::TTempProgramFolder tmp;
    const std::string folder = tmp.Root() + "aside";
    std::filesystem::create_directories(folder);
    const std::string names[] = {"~lu1.kxr", "~kxtA.kxs", "probe.kxr", std::string(240, 'n') + ".kxr"};
    std::vector<TFileAside> asides;
    for (const std::string& name : names) {
        ASSERT_TRUE(ReplaceFileAtomically(folder + "/" + name, "bytes of " + name));
        TFileAside aside;
        std::string reason;
        ASSERT_TRUE(MoveFileAside(folder + "/" + name, aside, reason)) << reason;
        const std::string hidden = std::filesystem::path(aside.Aside).filename().string();
        EXPECT_EQ(hidden.rfind(".replaced-", 0), 0u) << hidden;
        EXPECT_NE(hidden.rfind(".~", 0), 0u) << hidden;
        EXPECT_EQ(NameLeftAside(hidden), name.size() < 200 ? name : std::string()) << hidden;
        EXPECT_FALSE(FileExists(folder + "/" + name));
        asides.push_back(aside);
    }
    for (const char* temporary :
         {".~luAb12Cd.tmp", ".~kxtAb12Cd.tmp", ".replaced-x.kxr.tmp", "replaced-x.kxr.Ab12Cd.tmp"})
        EXPECT_FALSE(NameLeftAside(temporary).has_value()) << temporary;
    EXPECT_TRUE(PutBackFilesLeftAside(folder).empty()) << "held: passed by";
    // As if the program were killed: the holds go, the files stay under their hidden names.
    for (TFileAside& aside : asides)
        ::close(aside.Held);
    const auto left = PutBackFilesLeftAside(folder);
    ASSERT_EQ(left.size(), 4u);
    for (const TLeftAside& l : left) {
        const bool known = !l.Name.empty();
        EXPECT_EQ(l.PutBack, known) << l.Aside;
        if (!known) {
            EXPECT_EQ(l.Reason, "its name is not known");
            EXPECT_TRUE(FileExists(l.Aside));
        }
    }
    for (const std::string& name : names) {
        if (name.size() < 200) {
            EXPECT_EQ(ReadWholeFile(folder + "/" + name).value_or(""), "bytes of " + name);
        }
    }
    // A name taken since: told, both files as they were.
    ASSERT_TRUE(ReplaceFileAtomically(folder + "/taken.kxr", "earlier"));
    TFileAside aside;
    std::string reason;
    ASSERT_TRUE(MoveFileAside(folder + "/taken.kxr", aside, reason)) << reason;
    ::close(aside.Held);
    ASSERT_TRUE(ReplaceFileAtomically(folder + "/taken.kxr", "later"));
    const auto taken = PutBackFilesLeftAside(folder);
    ASSERT_EQ(taken.size(), 2u); // with the one whose name is not known
    const TLeftAside& t = taken[0].Name.empty() ? taken[1] : taken[0];
    EXPECT_FALSE(t.PutBack);
    EXPECT_EQ(t.Reason, "a file of that name exists");
    EXPECT_EQ(ReadWholeFile(t.Aside).value_or(""), "earlier");
    EXPECT_EQ(ReadWholeFile(folder + "/taken.kxr").value_or(""), "later");
    // A second name of another file at a hidden name (a hard link another account put there, to a private
    // file of the user's): never given the name, told.
    const std::string other = folder + "/../private.txt";
    ASSERT_TRUE(ReplaceFileAtomically(other, "private"));
    const std::string planted = folder + "/.replaced-seq.kxs.Ab12Cd.tmp";
    ASSERT_EQ(::link(other.c_str(), planted.c_str()), 0);
    bool seen = false;
    for (const TLeftAside& l : PutBackFilesLeftAside(folder)) {
        if (l.Aside != planted) continue;
        seen = true;
        EXPECT_FALSE(l.PutBack);
        EXPECT_NE(l.Reason.find(FileErrorText(kMoreThanOneName)), std::string::npos) << l.Reason;
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(FileExists(folder + "/seq.kxs")) << "the hard link was given the name";
}
