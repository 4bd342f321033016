// Parameter tables printed with the labels of older layouts (impedance, IR compensation, PCGA, Trigger Out,
// Wait) read back through the parameter table reader: the labels decide the layout and its converter.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/LeBytes.h"
#include "datafiles/Services.h"
#include "foundation/LuFormat.h"
#include "techniques/catalogue/ParamCodes.h"
#include "techniques/catalogue/TechniqueCatalogue.h"
#include "techniques/catalogue/TechniqueTables.h"
#include "techniques/history/LayoutEngine.h"
#include "textio/ParamTable.h"
#include "textio/ParamTextReader.h"

namespace lu::textio {
namespace {

namespace hcat = lu::catalogue;

std::string OldLayoutCell(const std::string& text) {
    std::string t = text;
    if (t.size() < kParamColumnWidth) t.append(kParamColumnWidth - t.size(), ' ');
    return t;
}

// The "Ns" line of two sequences.
std::string OldLayoutSequences() {
    return OldLayoutCell("Ns") + OldLayoutCell("0") + OldLayoutCell("1") + "\r\n";
}

// The lines of a table of two sequences printed with the labels of `labels`: every value "2", durations
// "0:00:02", and the values given for some labels.
std::string OldLayoutTable(const std::vector<std::string>& labels, const std::vector<uint8_t>& types,
                           const std::map<std::string, std::string>& values) {
    std::string text = OldLayoutSequences();
    for (size_t i = 0; i < labels.size(); ++i) {
        const bool duration = types[i] == hcat::ptype::DoubleHMS || types[i] == hcat::ptype::SingleHMS;
        const auto given = values.find(labels[i]);
        const std::string v = given != values.end() ? given->second : duration ? "0:00:02" : "2";
        text += OldLayoutCell(labels[i]) + OldLayoutCell(v) + OldLayoutCell(v) + "\r\n";
    }
    return text;
}

class OldLayoutText : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::SetDecimalSeparator('.');
        datafiles::DataFilesServices().CurrentRangeName.Bind(
            [](int entry) { return instruments::CurrentRangeName(entry); });
    }
    void TearDown() override { datafiles::DataFilesServices().CurrentRangeName.Unbind(); }

    // The labels and types a label set prints for `code`.
    static std::pair<std::vector<std::string>, std::vector<uint8_t>> SetLabels(const char* name, int code) {
        auto tables = std::make_unique<history::TOldTitleTables>();
        const history::TLabelSet* set = history::FindLabelSet(name);
        EXPECT_NE(set, nullptr) << name;
        if (set) history::FillLabelSet(*set, *tables);
        std::vector<std::string> labels;
        std::vector<uint8_t> types;
        for (int i = 0; i < tables->Counts[code]; ++i) {
            labels.push_back(tables->Titles[code][i]);
            types.push_back(tables->Types[code][i]);
        }
        return {labels, types};
    }
    bool ReadOld(int code, const std::string& body, datafiles::TParamBlock& block) {
        Folder.WriteFile("old.txt", "Technique : old\r\n" + body + "after\r\n");
        TTextLineSource source;
        EXPECT_TRUE(OpenTextLineSource(source, Folder.Root() + "old.txt"));
        EXPECT_TRUE(ReadNextTextLine(source));
        const bool ok = ReadTechniqueParamsText(catalogue::TechniqueTables(), source, code, block, true, true,
                                                TRunInstrument{}, Extras);
        CloseTextLineSource(source);
        return ok;
    }
    static float FieldSingle(const datafiles::TParamBlock& b, int code, int sweep, int field) {
        const int size = hcat::StepSize(code, hcat::TechniqueTables().NB_PARAM_GRID[code],
                                        hcat::TechniqueTables().PARAM_TYPE_FILE);
        return datafiles::GetF32(b.pBuf.data() + sweep * size +
                                 hcat::StepSize(code, field, hcat::TechniqueTables().PARAM_TYPE_FILE));
    }

    test::TTempProgramFolder Folder;
    test::TScriptedMessageBoxes Boxes;
    const float Extras[2] = {-2.5f, 7.5f};
};

// "Va (mV)" is an amplitude (SPEIS layout 3, ZIR layout 2, tried first); "Vpp (mV)" a peak-to-peak value.
TEST_F(OldLayoutText, AmplitudeLabelDecidesTheLayout) {
    struct TCase {
        const char* LabelSet;
        int Code;
        int VaField;
        float Va;
    };
    for (const TCase& c :
         {TCase{"SetSPEISOldTitles3", 45, 16, 20.0f}, TCase{"SetSPEISOldTitles2", 45, 16, 10.0f},
          TCase{"SetSPEISOldTitles0", 45, 16, 10.0f}, TCase{"SetZIROldTitles2", 50, 4, 20.0f},
          TCase{"SetZIROldTitles1", 50, 4, 10.0f}, TCase{"SetZIROldTitles0", 50, 4, 10.0f}}) {
        SCOPED_TRACE(c.LabelSet);
        const auto [labels, types] = SetLabels(c.LabelSet, c.Code);
        datafiles::TParamBlock block;
        ASSERT_TRUE(
            ReadOld(c.Code, OldLayoutTable(labels, types, {{"Va (mV)", "20"}, {"Vpp (mV)", "20"}}), block));
        ASSERT_EQ(block.NbSweep, 2);
        EXPECT_EQ(block.NbParam, hcat::TechniqueTables().NB_PARAM_GRID[c.Code]);
        for (int s = 0; s < 2; ++s)
            EXPECT_FLOAT_EQ(FieldSingle(block, c.Code, s, c.VaField), c.Va);
    }
    EXPECT_TRUE(Boxes.Texts().empty());
}

// PCGA layout 0 in U notation (the fifth attempt) converts exactly like the E notation.
TEST_F(OldLayoutText, PCGAUNotation) {
    constexpr int kPCGA = 5;
    const std::map<std::string, std::string> values = {
        {"dEs (mV)", "-4"}, {"dUs (mV)", "-4"}, {"dEi (mV)", "-150"}, {"dUi (mV)", "-150"}};
    datafiles::TParamBlock e, u;
    const auto [eLabels, eTypes] = SetLabels("SetPCGAOldTitles0", kPCGA);
    const auto [uLabels, uTypes] = SetLabels("SetPCGAOldTitles0b", kPCGA);
    ASSERT_TRUE(ReadOld(kPCGA, OldLayoutTable(eLabels, eTypes, values), e));
    ASSERT_TRUE(ReadOld(kPCGA, OldLayoutTable(uLabels, uTypes, values), u));
    EXPECT_EQ(u.pBuf, e.pBuf);
    EXPECT_FLOAT_EQ(FieldSingle(u, kPCGA, 1, 0), 4.0f);
    EXPECT_FLOAT_EQ(FieldSingle(u, kPCGA, 1, 2), -0.15f);
    EXPECT_FLOAT_EQ(FieldSingle(u, kPCGA, 1, 14), Extras[0]);
}

// Trigger Out: the one line of layout 0 converts (a 1 ms delay); with the delay line it is the current
// layout under its older label.
TEST_F(OldLayoutText, TriggerOutLayout0) {
    constexpr int kTO = 38;
    datafiles::TParamBlock block;
    ASSERT_TRUE(ReadOld(kTO,
                        OldLayoutSequences() + OldLayoutCell("ttl out") + OldLayoutCell("1") +
                            OldLayoutCell("0") + "\r\n",
                        block));
    const std::vector<uint8_t> converted = {1, 0x6F, 0x12, 0x83, 0x3A, 0, 0x6F, 0x12, 0x83, 0x3A}; // 0.001f
    EXPECT_EQ(block.pBuf, converted);
    ASSERT_TRUE(ReadOld(kTO,
                        OldLayoutCell("ttl out") + OldLayoutCell("1") + "\r\n" + OldLayoutCell("td (h:m:s)") +
                            OldLayoutCell("0:00:02") + "\r\n",
                        block));
    EXPECT_EQ(block.NbSweep, 1);
    EXPECT_FLOAT_EQ(datafiles::GetF32(block.pBuf.data() + 1), 2.0f);
}

// Wait: the older spellings of layout 1 convert; "date  (m/d/y)" must keep its two blanks.
TEST_F(OldLayoutText, WaitOlderSpellings) {
    constexpr int kWait = 28;
    auto [labels, types] = SetLabels("SetPLwaitOldTitles", kWait);
    ASSERT_EQ(labels.size(), 14u);
    datafiles::TParamBlock block;
    ASSERT_TRUE(ReadOld(kWait, OldLayoutTable(labels, types, {{"dt (s)", "0.5"}}), block));
    EXPECT_EQ(block.NbParam, hcat::TechniqueTables().NB_PARAM_GRID[kWait]);
    EXPECT_FLOAT_EQ(FieldSingle(block, kWait, 1, 10), 0.5f);
    labels[6] = "date (m/d/y)";
    EXPECT_FALSE(ReadOld(kWait, OldLayoutTable(labels, types, {}), block));
}

} // namespace
} // namespace lu::textio
