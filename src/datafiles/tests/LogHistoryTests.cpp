// The settings history of a data file, rendered from its LOG module or from a text log, and the LOG
// module built from a text log.
#include <gtest/gtest.h>

#include <deque>

#include "TempProgramFolder.h"
#include "TestTables.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LogHistory.h"
#include "datafiles/VarCatalogue.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;

namespace {

// Notes what it is asked to write: the masses of the cell characteristics, before and after.
class TNotingWriter : public ISettingsHistoryWriter {
public:
    bool WriteRunInfo(const TLogHead& head) override {
        ++Heads;
        HeadMass = head.CellChar.F32(TCellCharacteristics::oCharMass);
        return true;
    }
    bool WriteSettingsChange(const TLogChange& previous, const TLogChange& change, int expCode) override {
        Changes.push_back({previous.CellChar.F32(TCellCharacteristics::oCharMass),
                           change.CellChar.F32(TCellCharacteristics::oCharMass)});
        Resistances.push_back(change.IRComp.F32(TIRCompensation::oResistance));
        ExpCodes.push_back(expCode);
        return true;
    }
    void EndDocument() override { ++Ends; }
    int Heads = 0, Ends = 0;
    float HeadMass = 0;
    std::vector<std::pair<float, float>> Changes;
    std::vector<float> Resistances;
    std::vector<int> ExpCodes;
};

// A text log as the settings text reader would give it: a head, then the scripted changes.
class TScriptedReader : public ISettingsHistoryReader {
public:
    struct TStep {
        bool Readable = true;
        float Mass = 0;
    };
    bool ReadSettingsText(const std::string&, TLogHead& head) override {
        ++Opened;
        head = Head;
        return true;
    }
    bool ReadSettingsChange(TLogChange& change, bool& end) override {
        end = Steps.empty();
        if (end) return false;
        const TStep step = Steps.front();
        Steps.pop_front();
        InitCellCharacteristics(change.CellChar);
        change.CellChar.SetF32(TCellCharacteristics::oCharMass, step.Mass);
        change.DateTime = 41877.5;
        return step.Readable;
    }
    TLogHead Head;
    std::deque<TStep> Steps;
    int Opened = 0;
};

class LogHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {}
    std::string DataFile(const std::string& name) {
        TFileVarRec h;
        h.VarIds[0] = 4;
        h.NbVar = 1;
        TDataFileRec rec;
        rec.FileName = Folder.Root() + name;
        int handle = -1;
        std::string error;
        EXPECT_TRUE(CreateDataFileDefault(rec, handle, h, {}, error)) << error;
        CloseFileSafe(handle);
        return rec.FileName;
    }
    static TLogHead Head(float mass) {
        TLogHead head;
        head.ExpCode = 9;
        InitCellCharacteristics(head.CellChar);
        head.CellChar.SetF32(TCellCharacteristics::oCharMass, mass);
        return head;
    }
    lu::test::TTempProgramFolder Folder;
};

TEST_F(LogHistoryTest, AFilesHistoryIsRenderedChangeByChangeAgainstTheStateBefore) {
    const std::string path = DataFile("run.kxr");
    TLogHead head = Head(1.0f);
    std::vector<TLogChange> changes(2);
    for (size_t k = 0; k < changes.size(); ++k) {
        InitCellCharacteristics(changes[k].CellChar);
        changes[k].CellChar.SetF32(TCellCharacteristics::oCharMass, 3.0f + 2.0f * static_cast<float>(k));
    }
    ASSERT_TRUE(AppendLogModule(path, head, changes));
    TNotingWriter writer;
    ASSERT_TRUE(RenderDataFileLog(path, writer));
    EXPECT_EQ(writer.Heads, 1);
    EXPECT_FLOAT_EQ(writer.HeadMass, 1.0f);
    EXPECT_EQ(writer.Changes, (std::vector<std::pair<float, float>>{{1.0f, 3.0f}, {3.0f, 5.0f}}));
    EXPECT_EQ(writer.ExpCodes, (std::vector<int>{9, 9}));
    EXPECT_EQ(writer.Ends, 1);

    // Cut inside the last change: the changes before it are rendered, the answer is false.
    const std::string bytes = Folder.ReadFile("run.kxr");
    Folder.WriteFile("cut.kxr", bytes.substr(0, bytes.size() - 10));
    TNotingWriter cut;
    EXPECT_FALSE(RenderDataFileLog(Folder.Root() + "cut.kxr", cut));
    EXPECT_EQ(cut.Changes.size(), 1u);
    // A file without a LOG module, and no file at all: nothing is rendered.
    for (const std::string& none : {DataFile("plain.kxr"), Folder.Root() + "missing.kxr"}) {
        TNotingWriter empty;
        EXPECT_FALSE(RenderDataFileLog(none, empty)) << none;
        EXPECT_EQ(empty.Heads, 0);
        EXPECT_TRUE(empty.Changes.empty());
    }
}

TEST_F(LogHistoryTest, ATextLogIsRenderedWhenItStartsWithALogHeader) {
    TScriptedReader reader;
    reader.Head = Head(1.0f);
    reader.Head.IRComp.SetU8(TIRCompensation::oPresent, 1);
    reader.Head.IRComp.SetF32(TIRCompensation::oResistance, 12.5f);
    for (const char* header : {kLogFileHeader, kOldLogFileHeader}) {
        Folder.WriteFile("run.kxl", std::string(header) + "\r\nsettings...\r\n");
        reader.Steps = {{true, 2.0f}, {true, 4.0f}};
        TNotingWriter writer;
        ASSERT_TRUE(RenderTextLogFile(Folder.Root() + "run.kxl", reader, writer)) << header;
        EXPECT_EQ(writer.Changes, (std::vector<std::pair<float, float>>{{1.0f, 2.0f}, {2.0f, 4.0f}}));
        // Changes without an IR compensation of their own keep the one of the head.
        EXPECT_EQ(writer.Resistances, (std::vector<float>{12.5f, 12.5f}));
    }
    for (const std::string& text : {std::string("Ondrix ASCII FILE\r\n"), std::string()}) {
        Folder.WriteFile("other.kxl", text);
        reader.Opened = 0;
        TNotingWriter writer;
        EXPECT_FALSE(RenderTextLogFile(Folder.Root() + "other.kxl", reader, writer));
        EXPECT_EQ(reader.Opened, 0);
        EXPECT_EQ(writer.Heads, 0);
    }
}

TEST_F(LogHistoryTest, ATextLogBecomesTheLogModuleOfItsConvertedFile) {
    const std::string path = DataFile("text.kxr");
    Folder.WriteFile("text.kxl", std::string(kLogFileHeader) + "\r\n...\r\n");
    TScriptedReader reader;
    reader.Head = Head(1.0f);
    reader.Steps = {{true, 2.0f}, {false, 9.0f}, {true, 4.0f}};
    ASSERT_TRUE(AppendLogModuleFromText(path, Folder.Root() + "text.kxl", reader));
    TNotingWriter writer;
    ASSERT_TRUE(RenderDataFileLog(path, writer));
    // The change the reader could not read is left out.
    EXPECT_EQ(writer.Changes, (std::vector<std::pair<float, float>>{{1.0f, 2.0f}, {2.0f, 4.0f}}));
    // Without a modular file, or with an empty text log, nothing is appended.
    const std::string before = Folder.ReadFile("text.kxr");
    Folder.WriteFile("empty.kxl", "");
    EXPECT_FALSE(AppendLogModuleFromText(path, Folder.Root() + "empty.kxl", reader));
    EXPECT_FALSE(AppendLogModuleFromText(Folder.Root() + "none.kxr", Folder.Root() + "text.kxl", reader));
    EXPECT_EQ(Folder.ReadFile("text.kxr"), before);
}

} // namespace
