#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "FaultProcess.h"
#include "RawFileMaker.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DataFilesReport.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/RecordedFiles.h"
#include "datafiles/Recording.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/Services.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuUtils.h"
#include "foundation/RefElectrodes.h"
#include "platform/HiddenMark.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;
namespace fs = std::filesystem;

namespace {

class ProcessedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        lu::foundation::InitRefElectrodes();
        lu::foundation::InitialiseGlobalTables();
    }
    void TearDown() override { lu::foundation::InitialiseGlobalTables(); }
    std::string Path(const std::string& name) const { return Folder.Root() + name; }
    // A CA-like raw file of n points: time, <I>, Ewe.
    void MakeCa(const std::string& name, int n, TRawFile& raw) {
        std::vector<std::vector<double>> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back({i * 1.0, 2.0, 1.5});
        ASSERT_TRUE(MakeRawFile(Path(name), 3, {4, 11, 6}, pts, raw));
    }
    // Marks the companion as old, so that a rewrite shows in its time.
    void Age(const std::string& file) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24));
    }
    bool Rewritten(const std::string& file) {
        return fs::last_write_time(file) > fs::file_time_type::clock::now() - std::chrono::hours(1);
    }
    // The run records `name` on channel 1, entry 1, with `points` points kept in the tables.
    void Record(const std::string& name, int32_t points) {
        auto& device = lu::foundation::DeviceTable(1);
        lu::foundation::DeviceFlags().ChannelPresent[0] = true;
        device.Active = 1;
        device.EntryCount = 1;
        lu::foundation::ChannelFileTable(1, 1).FileData.FileName = name;
        lu::foundation::ChannelFileTable(1, 1).FileVariables.NbPoints = points;
    }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(ProcessedFilesTest, OnePointCompanionWithoutSettings) {
    TRawFile raw;
    MakeCa("run.kxr", 1, raw);
    TFileVarRec ph;
    TDataFileRec pr;
    ASSERT_TRUE(BuildProcessedFile(Ids({7, 13}), raw.Header, raw.Rec, pr, ph));
    EXPECT_EQ(raw.Rec.ProcessedFailed, 0);
    EXPECT_EQ(pr.FileName, Path("run.~kxp"));
    EXPECT_EQ(ph.NbPoints, 1);
    std::vector<TModuleEntry> modules;
    std::string error;
    ASSERT_TRUE(ListModules(Path("run.~kxp"), modules, error)) << error;
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].Header.ShortName, kDataShort);

    // The companion is left without the hidden mark, also one it carried before a rebuild.
    EXPECT_FALSE(lu::platform::IsFileHidden(Path("run.~kxp")));
    std::string reason;
    if (lu::platform::HiddenMarkSupported(Folder.Root(), reason)) {
        ASSERT_TRUE(lu::platform::SetFileHidden(Path("run.~kxp"), true));
        ASSERT_TRUE(BuildProcessedFile(Ids({7, 13, 74}), raw.Header, raw.Rec, pr, ph));
        EXPECT_EQ(ph.NbVar, 3);
        EXPECT_FALSE(lu::platform::IsFileHidden(Path("run.~kxp")));
    }
}

TEST_F(ProcessedFilesTest, ReusedWhileCoveringRebuiltWhenTheRawFileGrew) {
    TRawFile raw;
    MakeCa("run.kxr", 3, raw);
    const std::string companion = Path("run.~kxp");
    TFileVarRec ph;
    TDataFileRec pr;
    ASSERT_TRUE(BuildProcessedFile(Ids({7, 13}), raw.Header, raw.Rec, pr, ph));
    Age(companion);

    // A variable the companion holds: nothing is rewritten, also for a caller that starts afresh.
    ASSERT_TRUE(BuildProcessedFile(Ids({13}), raw.Header, raw.Rec, pr, ph));
    TFileVarRec fh;
    TDataFileRec fr;
    ASSERT_TRUE(BuildProcessedFile(Ids({7}), raw.Header, raw.Rec, fr, fh));
    EXPECT_FALSE(Rewritten(companion));
    EXPECT_EQ(fh.NbVar, 2);

    // A missing variable is added and the companion rewritten whole.
    ASSERT_TRUE(BuildProcessedFile(Ids({74}), raw.Header, raw.Rec, pr, ph));
    EXPECT_TRUE(Rewritten(companion));
    EXPECT_EQ(ph.NbVar, 3);
    Age(companion);

    // The raw file grew and is not being recorded: rebuilt with every point.
    ASSERT_TRUE(AppendPoints(raw, {{3, 2, 1.5}, {4, 2, 1.5}}));
    ASSERT_TRUE(BuildProcessedFile(Ids({13}), raw.Header, raw.Rec, pr, ph));
    EXPECT_TRUE(Rewritten(companion));
    EXPECT_EQ(ph.NbPoints, 5);
    double q = 0;
    ASSERT_TRUE(ValueAt(companion, 13, 4, q));
    EXPECT_NEAR(q, 4 * 2.0 / 3600, 1e-12);
}

TEST_F(ProcessedFilesTest, FileBeingRecordedKeepsItsCompanionUntilAVariableIsMissing) {
    TRawFile raw;
    MakeCa("live.kxr", 2, raw);
    Record(raw.Name, 2);
    const std::string companion = Path("live.~kxp");
    TFileVarRec ph;
    TDataFileRec pr;
    ASSERT_TRUE(BuildProcessedFile(Ids({7}), raw.Header, raw.Rec, pr, ph));
    auto& entry = lu::foundation::DeviceTable(1).Entries[0];
    EXPECT_EQ(entry.ProcessedAvailable, 1);
    EXPECT_EQ(entry.FileVariables.NbPoints, 2);
    Age(companion);

    ASSERT_TRUE(AppendPoints(raw, {{2, 2, 1.5}}));
    Record(raw.Name, 3);
    ASSERT_TRUE(BuildProcessedFile(Ids({7}), raw.Header, raw.Rec, pr, ph));
    EXPECT_FALSE(Rewritten(companion));
    EXPECT_EQ(ph.NbPoints, 2);

    // The automatic text export has no writer yet: it fails and the channel stops asking for it.
    lu::foundation::DeviceTable(1).AutoTextExport = 1;
    ASSERT_TRUE(BuildProcessedFile(Ids({13}), raw.Header, raw.Rec, pr, ph));
    EXPECT_TRUE(Rewritten(companion));
    EXPECT_EQ(ph.NbPoints, 3);
    EXPECT_EQ(lu::foundation::DeviceTable(1).AutoTextExport, 0);
    EXPECT_EQ(entry.FileVariables.NbVar, 2);
}

// The recording fills the channel tables: the files of a channel from the start of its run, their point
// counts with every append, and no longer counted as recorded when the channel's run ends.
TEST_F(ProcessedFilesTest, TheRecordingKeepsTheChannelTablesOfItsFiles) {
    TRawFile raw, other;
    MakeCa("rec.kxr", 2, raw);
    MakeCa("other.kxr", 1, other);
    std::array<uint8_t, 602> cell{};
    cell[0] = 7;
    BeginChannelRecording(3, {{std::string(), 0}, {raw.Name, 54}}, &cell);
    BeginChannelRecording(0, {{raw.Name, 54}}, nullptr);  // no such channel: nothing
    BeginChannelRecording(17, {{raw.Name, 54}}, nullptr); // likewise
    int c = 0, f = 0;
    ASSERT_TRUE(lu::foundation::FindChannelOfFile(raw.Name, 255, c, f));
    EXPECT_EQ(c, 3);
    EXPECT_EQ(f, 2);
    EXPECT_FALSE(lu::foundation::FindChannelOfFile(other.Name, 255, c, f));
    EXPECT_EQ(lu::foundation::DeviceTable(3).CellChar[0], 7);
    EXPECT_EQ(lu::foundation::ChannelFileTable(3, 2).FileData.ExpCode, 54);
    EXPECT_GT(lu::foundation::DeviceTable(3).Entries[1].StartTime, 40000.0);

    // Each append of the run leaves its point count in the tables; a companion built meanwhile is kept.
    std::string reason;
    const std::vector<uint8_t> point(static_cast<size_t>(raw.Rec.PointSize), 0);
    ASSERT_TRUE(AppendDataToSaveFile(raw.Name, raw.Header, point.data(), raw.Rec.PointSize, reason))
        << reason;
    EXPECT_EQ(lu::foundation::ChannelFileTable(3, 2).FileVariables.NbPoints, 3);
    ASSERT_TRUE(AppendDataToSaveFile(other.Name, other.Header, point.data(), 0, reason)) << reason;
    TFileVarRec ph;
    TDataFileRec pr;
    ASSERT_TRUE(BuildProcessedFile(Ids({7}), raw.Header, raw.Rec, pr, ph));
    EXPECT_EQ(lu::foundation::DeviceTable(3).Entries[1].ProcessedAvailable, 1);
    const std::string companion = Path("rec.~kxp");
    Age(companion);
    ASSERT_TRUE(AppendDataToSaveFile(raw.Name, raw.Header, point.data(), raw.Rec.PointSize, reason))
        << reason;
    TFileVarRec grown;
    TDataFileRec grownRec;
    ASSERT_TRUE(OpenDataFile(raw.Name, grown, grownRec, 0));
    ASSERT_TRUE(BuildProcessedFile(Ids({7}), grown, raw.Rec, pr, ph));
    EXPECT_FALSE(Rewritten(companion)) << "kept while the file records";

    // Another file list on the channel (another run took it): the end of the first run leaves it.
    EndChannelRecording(3, {{raw.Name, 54}});
    EXPECT_TRUE(lu::foundation::FindChannelOfFile(raw.Name, 255, c, f));
    EndChannelRecording(3, {{std::string(), 0}, {raw.Name, 54}});
    EXPECT_FALSE(lu::foundation::FindChannelOfFile(raw.Name, 255, c, f));
    EXPECT_EQ(lu::foundation::ChannelFileTable(3, 2).FileData.FileName, raw.Name) << "still named";
    ASSERT_TRUE(BuildProcessedFile(Ids({7}), grown, raw.Rec, pr, ph));
    EXPECT_TRUE(Rewritten(companion)) << "complete once the run is over";
    EXPECT_EQ(ph.NbPoints, 4);
}

// A writer killed after its points reached the file, before it wrote their 4-byte count, with the
// recording's writer and with the data-file writer: the reader and the companion built from the file
// count every point it left. The data-file writer's next append, from a header that knew of them or not,
// goes after them; the recording's goes after the stored count (points past it are those of a failed
// append, which the recording writes again).
TEST_F(ProcessedFilesTest, PointsOfAnAppendKilledBeforeTheirCountAreKept) {
    for (const bool recording : {true, false}) {
        const std::string name = recording ? "killed_rec.kxr" : "killed_file.kxr";
        TRawFile raw;
        MakeCa(name, 2, raw);
        std::vector<uint8_t> three;
        for (int i = 2; i < 5; ++i) {
            const auto p = EncodePoint(raw.Header, raw.Rec, {i * 1.0, 2.0, 1.5});
            three.insert(three.end(), p.begin(), p.end());
        }
        const auto size = static_cast<int32_t>(three.size());
        const auto end = lu::test::RunUntilKilled(lu::test::EKillAt::WriteOfBytes, 4, [&] {
            std::string reason;
            TFileVarRec h = raw.Header;
            TDataFileRec r = raw.Rec;
            return recording ? AppendDataToSaveFile(raw.Name, raw.Header, three.data(), size, reason)
                             : AppendDataToFile(three.data(), size, h, 0, r);
        });
        if (end == lu::test::EChildEnd::NotStarted) GTEST_SKIP() << "this system cannot kill at a write";
        ASSERT_EQ(end, lu::test::EChildEnd::Killed) << name;
        const std::string bytes = Folder.ReadFile(name);
        const auto offset = static_cast<size_t>(raw.Rec.DataOffset);
        const auto pointSize = static_cast<size_t>(raw.Rec.PointSize);
        ASSERT_EQ(bytes.size(), offset + 5 * pointSize) << name;
        EXPECT_EQ(GetI32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset - 405), 2) << name;

        TFileVarRec h;
        TDataFileRec r;
        ASSERT_TRUE(OpenFileData(raw.Name, h, r)) << name;
        EXPECT_EQ(h.NbPoints, 5) << name;
        TFileVarRec ph;
        TDataFileRec pr;
        ASSERT_TRUE(BuildProcessedFile(Ids({4, 7}), h, r, pr, ph)) << name;
        EXPECT_EQ(ph.NbPoints, 5) << name;
        double t = -1;
        ASSERT_TRUE(ValueAt(pr.FileName, 4, 4, t)) << name;
        EXPECT_EQ(t, 4.0) << name;

        // The header the killed writer started from still says 2 points.
        const auto next = EncodePoint(raw.Header, raw.Rec, {5.0, 2.0, 1.5});
        std::string reason;
        ASSERT_TRUE(recording ? AppendDataToSaveFile(raw.Name, raw.Header, next.data(),
                                                     static_cast<int32_t>(next.size()), reason)
                              : AppendDataToFile(next.data(), static_cast<int32_t>(next.size()), raw.Header,
                                                 0, raw.Rec))
            << name << reason;
        ASSERT_TRUE(OpenFileData(raw.Name, h, r)) << name;
        const std::vector<double> times =
            recording ? std::vector<double>{0, 1, 5} : std::vector<double>{0, 1, 2, 3, 4, 5};
        ASSERT_EQ(h.NbPoints, static_cast<int32_t>(times.size())) << name;
        for (int32_t i = 0; i < h.NbPoints; ++i) {
            ASSERT_TRUE(ValueAt(raw.Name, 4, i, t)) << name << i;
            EXPECT_EQ(t, times[static_cast<size_t>(i)]) << name;
        }
        TakeDataLogLines();
    }
}

// An append that meets a full disk inside its points, with the recording's writer and with the data-file
// writer, leaves the file as it was (no point of it counted, nothing after the counted points), so the
// same points written again once there is room are in the file once, in order.
TEST_F(ProcessedFilesTest, AnAppendThatMeetsAFullDiskIsTakenBackAndWrittenOnceOnItsRetry) {
    for (const bool recording : {true, false}) {
        const std::string name = recording ? "full_rec.kxr" : "full_file.kxr";
        TRawFile raw;
        MakeCa(name, 2, raw);
        std::vector<uint8_t> three;
        for (int i = 2; i < 5; ++i) {
            const auto p = EncodePoint(raw.Header, raw.Rec, {i * 1.0, 2.0, 1.5});
            three.insert(three.end(), p.begin(), p.end());
        }
        const auto size = static_cast<int32_t>(three.size());
        const std::string before = Folder.ReadFile(name);
        const auto append = [&] {
            std::string reason;
            TFileVarRec h = raw.Header;
            TDataFileRec r = raw.Rec;
            return recording ? AppendDataToSaveFile(raw.Name, raw.Header, three.data(), size, reason)
                             : AppendDataToFile(three.data(), size, h, 0, r);
        };
        // Room for one and a half of the three points.
        const auto end = lu::test::RunWithFileSizeLimit(
            static_cast<int64_t>(before.size()) + raw.Rec.PointSize * 3 / 2, append);
        if (end == lu::test::EChildEnd::NotStarted) GTEST_SKIP() << "this system cannot limit a file's size";
        ASSERT_EQ(end, lu::test::EChildEnd::Failed) << name;
        EXPECT_EQ(Folder.ReadFile(name), before) << name;
        TFileVarRec h;
        TDataFileRec r;
        ASSERT_TRUE(OpenFileData(raw.Name, h, r)) << name;
        EXPECT_EQ(h.NbPoints, 2) << name;
        ClearFileRecord(h, r);

        ASSERT_TRUE(append()) << name;
        ASSERT_TRUE(OpenFileData(raw.Name, h, r)) << name;
        ASSERT_EQ(h.NbPoints, 5) << name;
        for (int32_t i = 0; i < 5; ++i) {
            double t = -1;
            ASSERT_TRUE(ValueAt(raw.Name, 4, i, t)) << name << i;
            EXPECT_EQ(t, i) << name;
        }
        ClearFileRecord(h, r);
        TakeDataLogLines();
    }
}

// A file cut at any length of its data module, whose count and module length still agree, holds only
// the whole points that reached the disk: the reader and the companion built from it count those and
// no more.
TEST_F(ProcessedFilesTest, AFileCutInsideItsDataModuleCountsOnlyItsWholePoints) {
    TRawFile raw;
    MakeCa("whole.kxr", 3, raw);
    const std::string full = Folder.ReadFile("whole.kxr");
    const int32_t dataOffset = raw.Rec.DataOffset;
    const int32_t pointSize = raw.Rec.PointSize;
    ASSERT_EQ(static_cast<size_t>(dataOffset + 3 * pointSize), full.size());
    const size_t moduleStart = static_cast<size_t>(dataOffset) - 405 - 57;
    for (size_t n = moduleStart; n <= full.size(); ++n) {
        Folder.WriteFile("cut.kxr", full.substr(0, n));
        std::error_code error;
        fs::remove(Path("cut.~kxp"), error);
        TFileVarRec h;
        TDataFileRec r;
        const bool opened = OpenFileData(Path("cut.kxr"), h, r);
        if (n < static_cast<size_t>(dataOffset)) {
            EXPECT_FALSE(opened) << n; // the data header itself is cut
            continue;
        }
        ASSERT_TRUE(opened) << n;
        const int32_t whole = static_cast<int32_t>((n - static_cast<size_t>(dataOffset)) / pointSize);
        EXPECT_EQ(h.NbPoints, whole) << n;
        double t = -1;
        for (int32_t i = 0; i < whole; ++i) {
            ASSERT_TRUE(GetPointValue(i, 1, h, r, t)) << n;
            EXPECT_EQ(t, i) << n;
        }
        EXPECT_FALSE(GetPointValue(whole, 1, h, r, t)) << n;
        TFileVarRec ph;
        TDataFileRec pr;
        ASSERT_TRUE(BuildProcessedFile(Ids({4, 7}), h, r, pr, ph)) << n;
        EXPECT_EQ(r.ProcessedFailed, 0) << n;
        EXPECT_EQ(ph.NbPoints, whole) << n;
    }
}

// A companion whose slots after its listed ids hold what the catalogue does not know (1028, FF FF): once a
// graph asks for a variable the companion lacks, it is added to the list, and those slots must not
// become variables of it (they indexed the derived-variable tables out of their bounds).
TEST_F(ProcessedFilesTest, IdsAfterTheListOfACompanionAreNoVariables) {
    TRawFile raw;
    MakeCa("run.kxr", 3, raw);
    const std::string companion = Path("run.~kxp");
    {
        TFileVarRec ph;
        TDataFileRec pr;
        ASSERT_TRUE(BuildProcessedFile(Ids({7}), raw.Header, raw.Rec, pr, ph));
        ASSERT_EQ(ph.NbVar, 1);
    }
    std::string bytes = Folder.ReadFile("run.~kxp");
    std::vector<TModuleEntry> modules;
    std::string error;
    ASSERT_TRUE(ListModules(companion, modules, error)) << error;
    ASSERT_EQ(modules.size(), 1u);
    const size_t firstId = static_cast<size_t>(modules[0].DataPos) + 5; // after the count and NbVar
    // Slot 1 ends the list (0); the slots after it hold what no list names.
    for (const auto& [slot, junk] : {std::pair<size_t, uint16_t>{2, 1028}, {3, 0xFFFF}, {4, 4}})
        PutU16(reinterpret_cast<uint8_t*>(&bytes[firstId + 2 * slot]), junk);
    Folder.WriteFile("run.~kxp", bytes);

    TFileVarRec h;
    TDataFileRec r;
    ASSERT_TRUE(OpenFileDataCache(companion, h, r));
    EXPECT_EQ(h.NbVar, 1);
    EXPECT_TRUE(std::all_of(h.VarIds.begin() + 1, h.VarIds.end(), [](uint16_t id) { return id == 0; }));
    TFileVarRec ph;
    TDataFileRec pr;
    ASSERT_TRUE(BuildProcessedFile(Ids({7, 13}), raw.Header, raw.Rec, pr, ph));
    EXPECT_EQ(raw.Rec.ProcessedFailed, 0);
    ASSERT_EQ(ph.NbVar, 2);
    EXPECT_EQ(ph.VarIds[0], 7);
    EXPECT_EQ(ph.VarIds[1], 13);
}

TEST_F(ProcessedFilesTest, FailedBuildKeepsThePreviousHeaderAndRemovesWhatItWrote) {
    TRawFile raw;
    MakeCa("cut.kxr", 4, raw);
    TFileVarRec ph;
    TDataFileRec pr;
    ASSERT_TRUE(BuildProcessedFile(Ids({7}), raw.Header, raw.Rec, pr, ph));
    const TFileVarRec before = ph;

    // The raw file is cut short while its companion is built again.
    fs::resize_file(raw.Name, fs::file_size(raw.Name) - 30);
    raw.Header.NbPoints = 4;
    ASSERT_TRUE(BuildProcessedFile(Ids({13}), raw.Header, raw.Rec, pr, ph));
    EXPECT_EQ(raw.Rec.ProcessedFailed, 1);
    EXPECT_EQ(ph.NbVar, before.NbVar);
    EXPECT_EQ(ph.NbPoints, before.NbPoints);
    EXPECT_FALSE(DataFileExists(Path("cut.~kxp")));
    EXPECT_FALSE(TakeDataLogLines().empty());

    // Nothing to do: no raw name, no variables, no raw file.
    TRawFile none;
    TDataFileRec emptyRec;
    EXPECT_FALSE(BuildProcessedFile(Ids({7}), raw.Header, emptyRec, pr, ph));
    EXPECT_FALSE(BuildProcessedFile(Ids({}), raw.Header, raw.Rec, pr, ph));
    TDataFileRec gone = raw.Rec;
    gone.FileName = Path("gone.kxr");
    EXPECT_FALSE(BuildProcessedFile(Ids({7}), raw.Header, gone, pr, ph));
}

TEST_F(ProcessedFilesTest, CleanupDeletesOnlyHiddenOrphans) {
    std::string reason;
    if (!lu::platform::HiddenMarkSupported(Folder.Root(), reason)) GTEST_SKIP() << reason;
    auto make = [&](const std::string& name, bool hidden) {
        std::ofstream(Path(name)) << "x";
        if (hidden) {
            ASSERT_TRUE(lu::platform::SetFileHidden(Path(name), true));
        }
    };
    make("run.kgr", true);        // orphan: deleted
    make("GraphType1.kgr", true); // predefined: kept
    make("plain.kgr", false);     // not marked: kept
    make("kept.kxr", false);
    make("kept.~kxp", true); // its raw file is there: kept
    make("old.~kxp", true);  // orphan: deleted
    make("t.kgt", true);     // orphan of a text file: deleted
    auto& seam = DataFilesServices().IsPredefinedStyleFile;
    seam.Bind([](const std::string& f) { return ExtractFileName(f) == "GraphType1.kgr"; });
    CleanupHiddenCompanions(Folder.Root());
    seam.Unbind();
    EXPECT_FALSE(fs::exists(Path("run.kgr")));
    EXPECT_TRUE(fs::exists(Path("GraphType1.kgr")));
    EXPECT_TRUE(fs::exists(Path("plain.kgr")));
    EXPECT_TRUE(fs::exists(Path("kept.~kxp")));
    EXPECT_FALSE(fs::exists(Path("old.~kxp")));
    EXPECT_FALSE(fs::exists(Path("t.kgt")));
    EXPECT_FALSE(lu::platform::IsFileHidden(Path("plain.kgr")));
    EXPECT_FALSE(lu::platform::SetFileHidden(Path("missing.kgr"), true));
}

// A data file named with its extension in capitals (copied from another system, or so typed) keeps its
// hidden companions: its graph style is "CELL.kgr" beside "CELL.KXR", and the clean-up took it for a style
// whose data file was gone.
TEST_F(ProcessedFilesTest, CleanupKeepsTheCompanionsOfADataFileWhateverTheCaseOfItsExtension) {
    std::string reason;
    if (!lu::platform::HiddenMarkSupported(Folder.Root(), reason)) GTEST_SKIP() << reason;
    const std::pair<const char*, const char*> cases[] = {{"CELL.KXR", "CELL.kgr"},
                                                         {"Run.Kxr", "Run.~kxp"},
                                                         {"Proc.KXP", "Proc.kgp"},
                                                         {"Text.KXT", "Text.kgt"}};
    for (const auto& [data, companion] : cases) {
        std::ofstream(Path(data)) << "x";
        std::ofstream(Path(companion)) << "the user's style";
        ASSERT_TRUE(lu::platform::SetFileHidden(Path(companion), true));
    }
    CleanupHiddenCompanions(Folder.Root());
    for (const auto& [data, companion] : cases)
        EXPECT_TRUE(fs::exists(Path(companion))) << companion << " beside " << data;
}

TEST_F(ProcessedFilesTest, NamesAndSavedFileChecks) {
    struct TExt {
        std::string Name, Ext, Result;
        bool Changed;
    } exts[] = {
        {"data", ".kxt", "data.kxt", true},     {"data.kxr", ".kxt", "data.kxt", true},
        {"data.kxr", ".kx", "data.kxr", false}, {"DATA.KXT", ".kxt", "DATA.KXT", false},
        {"run.kxr", ".~kxp", "run.~kxp", true}, {"a.b/run", ".kxt", "a.b/run.kxt", true},
    };
    for (const auto& c : exts) {
        std::string name = c.Name;
        EXPECT_EQ(ChangeFileExtS(name, 255, c.Ext), c.Changed) << c.Name;
        EXPECT_EQ(name, c.Result);
    }
    std::string cr;
    EXPECT_TRUE(MakeCRProcessedName("run.kxr", cr, 255));
    EXPECT_EQ(cr, "run_cR.kxp");
    EXPECT_TRUE(MakeCRProcessedName("run_cR.kxp", cr, 255));
    EXPECT_EQ(cr, "run_cR.kxp");
    EXPECT_EQ(ShortenFileName("C:\\data\\set\\run.kxr", 40), "C:\\data\\set\\run.kxr");
    EXPECT_EQ(ShortenFileName("C:\\data\\long folder\\set\\run.kxr", 20), "C:\\data\\...\\run.kxr");
    EXPECT_EQ(ShortenFileName("C:\\averyveryverylongname.kxr", 12), "C:\\averyveryverylongname.kxr");

    TFileVarRec empty;
    std::string message;
    EXPECT_FALSE(CheckSavedFile(empty, "", 2, message));
    EXPECT_EQ(message, "No saved file defined on channel 2 !");
    EXPECT_FALSE(CheckSavedFile(empty, "x.kxr", 2, message));
    EXPECT_EQ(message, "Channel 2 saved file (x.kxr) does not exist !");
    // A file whose header cannot be read: cut, oversized count, garbage.
    TRawFile raw;
    MakeCa("x.kxr", 2, raw);
    fs::resize_file(raw.Name, 60);
    EXPECT_FALSE(CheckSavedFile(empty, raw.Name, 2, message));
    EXPECT_EQ(message, "Invalid saved file header (" + raw.Name + ") on channel 2 !");
    EXPECT_TRUE(Boxes.Texts().empty());
}

} // namespace

namespace {

// Another account that may write a folder where a companion is saved (a style beside a shared data file)
// puts a link to a file of the user's at the companion's name just as the mark is set: the mark never
// passes through the link, so the clean-up of the user's own folder never takes that file for a companion
// whose data file is gone.
TEST_F(ProcessedFilesTest, AMarkSetThroughALinkNeverReachesTheLinkedFileNorHasItCleanedUp) {
    std::string reason;
    if (!lu::platform::HiddenMarkSupported(Folder.Root(), reason)) GTEST_SKIP() << reason;
    Folder.WriteFile("private/result.kxp", "the user's processed data");
    Folder.WriteFile("shared/readme.txt", "");
    const std::string mine = Path("private/result.kxp");
    const std::string planted = Path("shared/cell.kgr");
    ASSERT_EQ(::symlink(mine.c_str(), planted.c_str()), 0);
    EXPECT_FALSE(lu::platform::SetFileHidden(planted, true));
    EXPECT_FALSE(lu::platform::IsFileHidden(mine));
    CleanupHiddenCompanions(Path("private/"));
    EXPECT_TRUE(fs::exists(mine)) << "the user's file was removed as a companion left behind";
    // A link to a marked file is no mark itself: it is left to the account that put it there.
    ASSERT_TRUE(lu::platform::SetFileHidden(mine, true));
    EXPECT_FALSE(lu::platform::IsFileHidden(planted));
    CleanupHiddenCompanions(Path("shared/"));
    EXPECT_TRUE(fs::is_symlink(planted));
}

} // namespace
