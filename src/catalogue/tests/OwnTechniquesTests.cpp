/*
 * Checks how own techniques are registered in the tables and how their index records map entry
 * names to slots. The application log is started before the tables are built and closed after each
 * test, because registration and the checking functions report failures as log entries of kind
 * "Exception". Tests provoke a failure, then count or read those entries. Since each test has its
 * own tables, rows can be damaged or registered again freely.
 */
#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "catalogue/LayoutData.h"
#include "catalogue/OwnTechniques.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"

namespace lu::catalogue {
namespace {

// The order of the members matters: LogOn starts the log through its initialiser and must stay
// above Tables. TearDown runs before the members are destroyed, so the log is closed while the
// temporary folder still exists.
class OwnTechniquesTest : public ::testing::Test {
protected:
    void TearDown() override { foundation::FinaliseApplicationLog(); }

    // Entries of other kinds are left out and the order is kept, so index 0 is the first failure
    // logged.
    std::vector<std::string> ExceptionLines() const {
        std::vector<std::string> out;
        for (const auto& e : foundation::ApplicationLogEntries())
            if (e.Kind == "Exception") out.push_back(e.Text);
        return out;
    }

    test::TTempProgramFolder Tmp;
    test::TScriptedMessageBoxes Boxes;
    // The tables are built with the log on, so a failing registration shows in ExceptionLines.
    bool LogOn = (foundation::InitialiseApplicationLog(), true);
    std::unique_ptr<TTechniqueTables> Tables = BuildTechniqueTables(false);
    TTechniqueTables& T = *Tables;
};

TEST_F(OwnTechniquesTest, RegistrationLogsNothingAndFillsEveryRecord) {
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ExceptionLines().empty()) << ExceptionLines().front();
    EXPECT_EQ(RegistrationOrder().size(), 59u);
    for (const TRegistration& r : RegistrationOrder()) {
        SCOPED_TRACE(r.Tag);
        const TTechniqueDef* def = FindTechniqueDef(r.Code);
        ASSERT_NE(def, nullptr);
        const TIndexRecord& record = T.IndexRecord(r.Code);
        ASSERT_GE(record.Count(), def->NbParam);
        // Entry i names slot i: the record holds exactly the slots, then spare entries at -1.
        for (size_t i = 0; i < record.Count(); ++i)
            EXPECT_EQ(record.Entry(i), i < def->NbParam ? static_cast<int32_t>(i) : -1) << record.Name(i);
        EXPECT_TRUE(TestRecIndex(record.Values(), record.SizeInBytes()).empty());
    }
}

// A record may have more entries than the technique has parameters: 13 parameters in 16 entries
// leave three spare ones. Techniques with the same layout share one record object, which is why
// addresses are compared and not contents.
TEST_F(OwnTechniquesTest, SpareEntriesAndSharedRecords) {
    for (auto [code, params, entries] : {std::tuple{100, 13, 16}, {101, 14, 16}, {113, 19, 20}}) {
        const TIndexRecord& r = T.IndexRecord(code);
        EXPECT_EQ(static_cast<int>(r.Count()), entries) << code;
        EXPECT_EQ(T.NB_PARAM[code], params);
        EXPECT_EQ(r.Slot("spare 1"), -1);
    }
    for (auto [second, first] : {std::pair{129, 55}, {130, 54}, {131, 56}, {133, 124}})
        EXPECT_EQ(&T.IndexRecord(second), &T.IndexRecord(first)) << second;
    EXPECT_EQ(T.IndexRecord(4).Count(), 0u); // older techniques have none
}

// Code 130 finds its slot through the record it shares with 54. The result is -1 both for an
// unknown name and for a technique without a record, such as 11.
TEST_F(OwnTechniquesTest, SlotsByEntryName) {
    EXPECT_EQ(T.OwnSlot(54, "I Range"), 8);
    EXPECT_EQ(T.OwnSlot(130, "I Range"), 8);
    EXPECT_EQ(T.OwnSlot(57, "E1 (V) / vs. init."), 3);
    EXPECT_EQ(T.OwnSlot(68, entry::LoopNtTimes), 1);
    EXPECT_EQ(T.OwnSlot(57, entry::Bandwidth), 16);
    EXPECT_EQ(T.OwnSlot(83, entry::RcompMode), 2);
    EXPECT_EQ(T.OwnSlot(54, "no such parameter"), -1);
    EXPECT_EQ(T.OwnSlot(11, "I Range"), -1);
}

TEST_F(OwnTechniquesTest, CurrentRangeAndCompensationQueries) {
    // The stale 99 shows that the query replaces the contents of the vector and does not append.
    // When nothing is found it returns false and leaves the vector empty.
    std::vector<int32_t> slots{99};
    EXPECT_TRUE(T.GetIRangeParamIndexes(120, slots));
    EXPECT_EQ(slots, (std::vector<int32_t>{14, 24}));
    EXPECT_TRUE(T.GetIRangeParamIndexes(121, slots));
    EXPECT_EQ(slots, (std::vector<int32_t>{8, 19}));
    EXPECT_TRUE(T.GetIRangeParamIndexes(122, slots));
    EXPECT_EQ(slots, (std::vector<int32_t>{8, 19}));
    EXPECT_TRUE(T.GetIRangeParamIndexes(131, slots));
    EXPECT_EQ(slots, (std::vector<int32_t>{8}));
    // STCC's current range is reported too, so its automatic range is seen.
    EXPECT_TRUE(T.GetIRangeParamIndexes(134, slots));
    EXPECT_EQ(slots, (std::vector<int32_t>{14}));
    EXPECT_FALSE(T.GetIRangeParamIndexes(55, slots));
    EXPECT_TRUE(slots.empty());
    EXPECT_FALSE(T.GetIRangeParamIndexes(76, slots));

    int32_t index = 0;
    EXPECT_TRUE(T.GetRcompModeParamIndex(84, index));
    EXPECT_EQ(index, 6);
    EXPECT_TRUE(T.GetRcompModeParamIndex(83, index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(T.GetRcompModeParamIndex(85, index));
    EXPECT_EQ(index, 7);
    // On failure the index is set to -1, so the 7 of the previous query does not remain.
    EXPECT_FALSE(T.GetRcompModeParamIndex(86, index));
    EXPECT_EQ(index, -1);
}

TEST_F(OwnTechniquesTest, TestRecIndexSizes) {
    // Sizes are in bytes: 251 entries of four bytes are 1004, one entry above the accepted 1000.
    // Zero is refused as well.
    std::vector<int32_t> record(251, 3);
    EXPECT_EQ(TestRecIndex(record, 1004), "Invalid record size");
    EXPECT_EQ(TestRecIndex(record, 0), "Invalid record size");
    EXPECT_EQ(TestRecIndex(record, 1000), "");
    // An entry of 255 is refused although the size is valid, whereas 3 passed and -1, the mark of
    // an unused entry, passes below.
    record[10] = 255;
    EXPECT_EQ(TestRecIndex(record, 1000), "Invalid record index");
    // A size beyond the record reads no further than the record.
    std::vector<int32_t> small(2, -1);
    EXPECT_EQ(TestRecIndex(small, 400), "");
    const auto lines = ExceptionLines();
    // Three of the five calls failed, and each failure logged one line; a passing check logs
    // nothing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("classname.TestRecIndex"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Invalid record size"), std::string::npos) << lines[0];
}

TEST_F(OwnTechniquesTest, TestFileDefinitionReasons) {
    EXPECT_EQ(TestFileDefinition(T, 54), "");
    EXPECT_EQ(TestFileDefinition(T, 135), "Invalid expcode");
    T.OrgrmShortName[54] = "";
    EXPECT_EQ(TestFileDefinition(T, 54), "Invalid OrgrmString[]");
    // Each damaged field is restored before the next is spoiled, so the reason returned belongs to
    // one fault at a time.
    T.OrgrmShortName[54] = "CA";
    T.NB_PARAM_SLOTS[54] = 10;
    EXPECT_EQ(TestFileDefinition(T, 54), "Invalid NB_PARAM[]");
    T.NB_PARAM_SLOTS[54] = 11;
    T.PARAM_TITLE[54][3] = "";
    EXPECT_EQ(TestFileDefinition(T, 54), "Invalid PARAM_TITLE[]");
    EXPECT_EQ(ExceptionLines().size(), 4u);
}

TEST_F(OwnTechniquesTest, DefineFParamRefusesOutOfBounds) {
    // The 42 must survive the three refused calls. Codes 0 and 135 lie outside 1 to 134, and slot
    // 62 is one past the last slot, 61.
    int32_t entry = 42;
    DefineFParam(T, 135, 0, entry, "x", 0, 2, 0, 1.0);
    DefineFParam(T, 54, 62, entry, "x", 0, 2, 0, 1.0);
    DefineFParam(T, 0, 0, entry, "x", 0, 2, 0, 1.0);
    EXPECT_EQ(entry, 42);
    const auto lines = ExceptionLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("classname.DefineFParam"), std::string::npos) << lines[1];

    // A valid call stores the slot number in entry and cuts the title to 20 characters, here
    // dropping the second full stop. A negative precision is kept as it is.
    DefineFParam(T, 117, 5, entry, "A title of 21 chars..", -3, 2, 2, 1.0);
    EXPECT_EQ(entry, 5);
    EXPECT_EQ(T.PARAM_TITLE[117][5], "A title of 21 chars.");
    EXPECT_EQ(T.PARAM_PRECISION[117][5], -3);
}

TEST_F(OwnTechniquesTest, InitFParamCutsNames) {
    InitFParam(T, 117, 3, std::string(81, 'L'), "SEVENCH");
    EXPECT_EQ(T.OrgrmString[117].size(), 80u);
    EXPECT_EQ(T.OrgrmShortName[117], "SEVENC");
    // The count of 3 goes into all three counters, hence the sum of 9.
    EXPECT_EQ(T.NB_PARAM[117] + T.NB_PARAM_GRID[117] + T.NB_PARAM_SLOTS[117], 9);
}

TEST_F(OwnTechniquesTest, ClearFileIndexSetsEveryEntryToMinusOne) {
    std::vector<int32_t> record{1, 2, 3};
    // The size is in bytes: 8 covers two four-byte entries and leaves the third alone.
    ClearFileIndex(record, 8);
    EXPECT_EQ(record, (std::vector<int32_t>{-1, -1, 3}));
    ClearFileIndex(record, 4000); // cut to the record
    EXPECT_EQ(record, (std::vector<int32_t>{-1, -1, -1}));
}

TEST_F(OwnTechniquesTest, AsciiLongNames) {
    // Registering again overwrites the names in place. The flag chooses between a plain "u" and
    // the single byte B5, and passing false brings the byte back.
    RegisterOwnTechniques(T, true);
    EXPECT_EQ(T.TechniqueName(126), "Constant Amplitude Sinusoidal uPolarization");
    EXPECT_EQ(T.TechniqueName(125), "Constant Amplitude Sinusoidal uGalvanopolarization");
    EXPECT_EQ(T.TechniqueName(128), "Variable Amplitude Sinusoidal uPolarization");
    RegisterOwnTechniques(T, false);
    EXPECT_EQ(T.TechniqueName(128), "Variable Amplitude Sinusoidal \xB5Polarization");
    EXPECT_EQ(BuildTechniqueTables(true)->TechniqueName(126), "Constant Amplitude Sinusoidal uPolarization");
    EXPECT_FALSE(DefineFileParam(T, "NOSUCH", false));
    EXPECT_TRUE(DefineFileParam(T, "CA", false));
}

} // namespace
} // namespace lu::catalogue
