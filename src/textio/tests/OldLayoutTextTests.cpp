// Parameter tables printed with the labels of older layouts (impedance, IR compensation, PCGA, Trigger Out,
// Wait) read back through the parameter table reader: the labels decide the layout and its converter; and
// one table of every layout history, as the older versions laid it out, whose values land in the fields
// of their meaning.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/LeBytes.h"
#include "datafiles/Services.h"
#include "foundation/LuFormat.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "techniques/history/LayoutEngine.h"
#include "textio/ParamTable.h"
#include "textio/ParamTextReader.h"

namespace lu::textio {
namespace {

namespace hcat = lu::catalogue;

// Pads with blanks up to kParamColumnWidth, so that the label and its values start at fixed column
// positions. A text that is already as wide or wider comes back uncut and pushes the cells behind
// it to the right, so the columns of a row only line up while its texts are shorter than the
// column.
std::string OldLayoutCell(const std::string& text) {
    std::string t = text;
    if (t.size() < kParamColumnWidth) t.append(kParamColumnWidth - t.size(), ' ');
    return t;
}

// The "Ns" line of two sequences.
std::string OldLayoutSequences() {
    // The number of values here sets the number of sequences the tests expect back: sequences 0
    // and 1 give NbSweep 2. TriggerOutLayout0 also reads a table without this line and then
    // expects 1.
    return OldLayoutCell("Ns") + OldLayoutCell("0") + OldLayoutCell("1") + "\r\n";
}

// The lines of a table of two sequences printed with the labels of `labels`: every value "2", durations
// "0:00:02", and the values given for some labels.
std::string OldLayoutTable(const std::vector<std::string>& labels, const std::vector<uint8_t>& types,
                           const std::map<std::string, std::string>& values) {
    // The "Ns" line goes first, and the label lines follow in the order of `labels`. `labels` and
    // `types` run in parallel, so `types` must hold at least as many entries as `labels`.
    std::string text = OldLayoutSequences();
    for (size_t i = 0; i < labels.size(); ++i) {
        // Only the two h:m:s types count as durations. A label of another time type, such as
        // DoubleHM, would be printed as a plain "2" unless `values` gives it a text.
        const bool duration = types[i] == hcat::ptype::DoubleHMS || types[i] == hcat::ptype::SingleHMS;
        // The lookup goes by label text, not by position. A label that occurs more than once gets
        // the same given value at each place, and a key that the label set doesn't contain is
        // simply unused. The tests rely on this when they pass one map to label sets with
        // different spellings.
        const auto given = values.find(labels[i]);
        // A given value wins over the duration form, so a caller who overrides a duration label
        // must write the text in the form that type is printed in.
        const std::string v = given != values.end() ? given->second : duration ? "0:00:02" : "2";
        // Both sequences get the same text. A test on these tables can therefore check that a
        // value reaches both records, but not that the two sequences are kept apart; the tables in
        // kOlderTables use different values for that.
        text += OldLayoutCell(labels[i]) + OldLayoutCell(v) + OldLayoutCell(v) + "\r\n";
    }
    return text;
}

// Gives the tests a temporary folder, recorded message boxes and two ways into the parameter code.
// SetLabels fetches the labels and types of an older layout, OldLayoutTable turns them into text,
// ReadOld writes that text to a file and reads it back into a block, and FieldSingle picks one
// float out of the block. GoogleTest builds a new fixture for each test, so folder, boxes and
// extras start afresh every time.
class OldLayoutText : public ::testing::Test {
protected:
    // Both settings live outside the fixture and have to be in place before a table is read. The
    // tables write fractions with a point ("0.5", "1.25"), so the separator is set explicitly
    // instead of being left to whatever was set before.
    void SetUp() override {
        foundation::SetDecimalSeparator('.');
        // The data file services reach the range names through a bindable hook, which is connected
        // here to the instruments module. TearDown unbinds it again, so the binding doesn't carry
        // over into tests that run afterwards.
        datafiles::DataFilesServices().CurrentRangeName.Bind(
            [](int entry) { return instruments::CurrentRangeName(entry); });
    }
    void TearDown() override { datafiles::DataFilesServices().CurrentRangeName.Unbind(); }

    // The labels and types a label set prints for `code`.
    static std::pair<std::vector<std::string>, std::vector<uint8_t>> SetLabels(const char* name, int code) {
        // FillLabelSet writes into a whole set of title tables indexed by technique code, of which
        // only the row of `code` is used below. The tables live on the heap and are released on
        // return, which is why the labels and types are copied out into vectors.
        auto tables = std::make_unique<history::TOldTitleTables>();
        const history::TLabelSet* set = history::FindLabelSet(name);
        // EXPECT is used because the ASSERT macros return without a value and so only compile in
        // functions returning void. An unknown name therefore doesn't end the function, and the
        // null check on the next line is needed before the set is dereferenced.
        EXPECT_NE(set, nullptr) << name;
        if (set) history::FillLabelSet(*set, *tables);
        std::vector<std::string> labels;
        std::vector<uint8_t> types;
        // Titles and Types are filled side by side up to Counts[code], so entry i of both vectors
        // describes the same printed line. OldLayoutTable depends on that pairing.
        for (int i = 0; i < tables->Counts[code]; ++i) {
            labels.push_back(tables->Titles[code][i]);
            types.push_back(tables->Types[code][i]);
        }
        return {labels, types};
    }
    // Returns the reader's verdict instead of asserting it, because WaitOlderSpellings needs a
    // table that is refused. The steps around the reader are only EXPECTs, since the function
    // returns a value. Calls within one test write the same file name, so a later table replaces
    // the earlier one.
    bool ReadOld(int code, const std::string& body, datafiles::TParamBlock& block) {
        // The table stands between two foreign lines. The line in front is there for the single
        // read before the parameter reader starts, and "after" makes the table end at a line that
        // is no parameter instead of at the end of the file.
        Folder.WriteFile("old.txt", "Technique : old\r\n" + body + "after\r\n");
        TTextLineSource source;
        EXPECT_TRUE(OpenTextLineSource(source, Folder.Root() + "old.txt"));
        // One line has to be read before the parameter reader takes over the source; the test of
        // kOlderTables does the same. Leaving this step out would hand the reader a source in a
        // different position.
        EXPECT_TRUE(ReadNextTextLine(source));
        // Extras supplies the two potential-range values that the older layouts don't print. They
        // come back in the converted block, for example as field 14 of PCGA.
        const bool ok = ReadTechniqueParamsText(catalogue::TechniqueTables(), source, code, block, true, true,
                                                TRunInstrument{}, Extras);
        CloseTextLineSource(source);
        return ok;
    }
    // Records of the sequences follow one another without gaps. StepSize with the full parameter
    // count gives the length of one record, and StepSize with `field` gives the bytes in front of
    // that field. In the Trigger Out block below a record is 5 bytes, one byte and a float, so
    // field 1 of sequence 1 starts at 5 + 1 = 6. The four bytes are read as a float whatever the
    // stored type is, so `field` must be a single; CurrentFieldValue handles the other types.
    static float FieldSingle(const datafiles::TParamBlock& b, int code, int sweep, int field) {
        const int size = hcat::StepSize(code, hcat::TechniqueTables().NB_PARAM_GRID[code],
                                        hcat::TechniqueTables().PARAM_TYPE_FILE);
        return datafiles::GetF32(b.pBuf.data() + sweep * size +
                                 hcat::StepSize(code, field, hcat::TechniqueTables().PARAM_TYPE_FILE));
    }

    test::TTempProgramFolder Folder;
    // Collects the texts of message boxes raised while a table is read. Two tests check at their
    // end that it is still empty, which shows that the older layouts were accepted without a
    // message.
    test::TScriptedMessageBoxes Boxes;
    // The two values differ from each other and have different signs, so a converter that swapped
    // them would be noticed. Both are exact in binary, so they can be compared with == after the
    // trip through the block.
    const float Extras[2] = {-2.5f, 7.5f};
};

// "Va (mV)" is an amplitude (SPEIS layout 3, ZIR layout 2, tried first); "Vpp (mV)" a peak-to-peak value.
TEST_F(OldLayoutText, AmplitudeLabelDecidesTheLayout) {
    // VaField is the index in the current layout, not in the older one, and Va is the amplitude
    // expected there for both sequences.
    struct TCase {
        const char* LabelSet;
        int Code;
        int VaField;
        float Va;
    };
    // All cases print 20 for the amplitude. Under "Va (mV)" it is already an amplitude and stays
    // 20; under "Vpp (mV)" it is peak to peak and the conversion halves it to 10. A table taken
    // for the wrong layout would thus be off by a factor of two even though it read without an
    // error.
    for (const TCase& c :
         {TCase{"SetSPEISOldTitles3", 45, 16, 20.0f}, TCase{"SetSPEISOldTitles2", 45, 16, 10.0f},
          TCase{"SetSPEISOldTitles0", 45, 16, 10.0f}, TCase{"SetZIROldTitles2", 50, 4, 20.0f},
          TCase{"SetZIROldTitles1", 50, 4, 10.0f}, TCase{"SetZIROldTitles0", 50, 4, 10.0f}}) {
        SCOPED_TRACE(c.LabelSet);
        const auto [labels, types] = SetLabels(c.LabelSet, c.Code);
        datafiles::TParamBlock block;
        // Both spellings are given, and the label set at hand picks up the one it contains. If
        // neither label were in the set, the default "2" would be printed and the check on Va
        // would fail.
        ASSERT_TRUE(
            ReadOld(c.Code, OldLayoutTable(labels, types, {{"Va (mV)", "20"}, {"Vpp (mV)", "20"}}), block));
        // An ASSERT, because the loop below computes positions for two records in the buffer; with
        // fewer sequences it would read past the end.
        ASSERT_EQ(block.NbSweep, 2);
        // The block must hold the current number of parameters, whatever number of lines the older
        // table had. FieldSingle works with the current record size, so its positions are right
        // only for a converted block.
        EXPECT_EQ(block.NbParam, hcat::TechniqueTables().NB_PARAM_GRID[c.Code]);
        for (int s = 0; s < 2; ++s)
            EXPECT_FLOAT_EQ(FieldSingle(block, c.Code, s, c.VaField), c.Va);
    }
    EXPECT_TRUE(Boxes.Texts().empty());
}

// PCGA layout 0 in U notation (the fifth attempt) converts exactly like the E notation.
TEST_F(OldLayoutText, PCGAUNotation) {
    constexpr int kPCGA = 5;
    // Holds the E and the U spelling of the same two quantities with equal values, so that both
    // label sets print the same numbers and any difference in the blocks would come from the
    // labels. The negative signs matter for the checks on fields 0 and 2 below.
    const std::map<std::string, std::string> values = {
        {"dEs (mV)", "-4"}, {"dUs (mV)", "-4"}, {"dEi (mV)", "-150"}, {"dUi (mV)", "-150"}};
    datafiles::TParamBlock e, u;
    const auto [eLabels, eTypes] = SetLabels("SetPCGAOldTitles0", kPCGA);
    const auto [uLabels, uTypes] = SetLabels("SetPCGAOldTitles0b", kPCGA);
    ASSERT_TRUE(ReadOld(kPCGA, OldLayoutTable(eLabels, eTypes, values), e));
    ASSERT_TRUE(ReadOld(kPCGA, OldLayoutTable(uLabels, uTypes, values), u));
    // Compares the raw bytes of both sequences, so fields that aren't looked at one by one are
    // covered too. The next checks then need to look at only one of the two blocks.
    EXPECT_EQ(u.pBuf, e.pBuf);
    // The step was printed as -4 and is stored as 4: the conversion drops its sign. Sequence 1 is
    // read here and below, so a wrong record length would show up as well.
    EXPECT_FLOAT_EQ(FieldSingle(u, kPCGA, 1, 0), 4.0f);
    // The initial potential keeps its sign but changes its unit: -150 mV is stored as -150 / 1000
    // = -0.15 V.
    EXPECT_FLOAT_EQ(FieldSingle(u, kPCGA, 1, 2), -0.15f);
    // Nothing in the table prints this field. The converter fills it with the first of the two
    // extras passed to the reader.
    EXPECT_FLOAT_EQ(FieldSingle(u, kPCGA, 1, 14), Extras[0]);
}

// Trigger Out: the one line of layout 0 converts (a 1 ms delay); with the delay line it is the current
// layout under its older label.
TEST_F(OldLayoutText, TriggerOutLayout0) {
    constexpr int kTO = 38;
    datafiles::TParamBlock block;
    // The table has a single parameter line, on in sequence 0 and off in sequence 1, so the delay
    // of the current layout has to come from the converter.
    ASSERT_TRUE(ReadOld(kTO,
                        OldLayoutSequences() + OldLayoutCell("ttl out") + OldLayoutCell("1") +
                            OldLayoutCell("0") + "\r\n",
                        block));
    // Two records of 5 bytes: the trigger byte, then the delay as a little-endian float,
    // 0x3A83126F. The delay is filled in for sequence 1 too, although its trigger is 0.
    const std::vector<uint8_t> converted = {1, 0x6F, 0x12, 0x83, 0x3A, 0, 0x6F, 0x12, 0x83, 0x3A}; // 0.001f
    // Vector equality also compares the length, so this proves that the block holds exactly two
    // records of the current layout and nothing behind them.
    EXPECT_EQ(block.pBuf, converted);
    // The same block is passed in again, still holding the two sequences of the first read.
    // NbSweep 1 below shows that the new table replaces the old contents and isn't added to them.
    ASSERT_TRUE(ReadOld(kTO,
                        OldLayoutCell("ttl out") + OldLayoutCell("1") + "\r\n" + OldLayoutCell("td (h:m:s)") +
                            OldLayoutCell("0:00:02") + "\r\n",
                        block));
    EXPECT_EQ(block.NbSweep, 1);
    // The delay starts at byte 1, right after the one-byte trigger. "0:00:02" is stored as 2
    // seconds, not as the 1 ms that the layout without a delay line receives.
    EXPECT_FLOAT_EQ(datafiles::GetF32(block.pBuf.data() + 1), 2.0f);
}

// Wait: the older spellings of layout 1 convert; "date  (m/d/y)" must keep its two blanks.
TEST_F(OldLayoutText, WaitOlderSpellings) {
    constexpr int kWait = 28;
    // The bindings are not const here, unlike in the other tests, because one label is respelled
    // below for the second read.
    auto [labels, types] = SetLabels("SetPLwaitOldTitles", kWait);
    // Has to be an ASSERT: labels[6] is written to further down, and the index is only valid if
    // the set has the expected size.
    ASSERT_EQ(labels.size(), 14u);
    datafiles::TParamBlock block;
    // Only "dt (s)" differs from the default texts, so 0.5 can be told from its neighbours when it
    // turns up in field 10 of the current layout. It is the last of the 14 rows in the table "Wait
    // 1", so the field does not simply keep its row number.
    ASSERT_TRUE(ReadOld(kWait, OldLayoutTable(labels, types, {{"dt (s)", "0.5"}}), block));
    EXPECT_EQ(block.NbParam, hcat::TechniqueTables().NB_PARAM_GRID[kWait]);
    EXPECT_FLOAT_EQ(FieldSingle(block, kWait, 1, 10), 0.5f);
    // One blank fewer is enough for the table to be refused. The same spelling is accepted in the
    // table "Wait 1" below, where it stands among other labels, so it is the combination of labels
    // that counts and not this label taken alone.
    labels[6] = "date (m/d/y)";
    // Only the return value is checked. After a refused table nothing is assumed about the block,
    // which still held the result of the first read when it was passed in.
    EXPECT_FALSE(ReadOld(kWait, OldLayoutTable(labels, types, {}), block));
}

// Parameter tables printed by older versions, one of every layout history, written here value by value
// as those versions laid them out: each value lands in the current field the older layout's conversion
// gives it (copied fields, the two potential-range extras and constants; choice fields are not checked),
// two sequences each. A CV ADV table of the old layout lists its fields in another order than the stored
// block of that layout: its values go where their labels say. Old fields that the label sets list as
// integers but whose bytes go unchanged into a current single (the pulse techniques' "Meas I from (%)" and
// "to (%)") read as the numbers printed.
namespace vcat = lu::catalogue;

// One expected result, as a double whatever type the field has in the block. The expected numbers
// are whole numbers or multiples of 0.25, which both float and double hold exactly, so the test
// can compare with == and needs no tolerance. New entries should keep to such numbers; 0.1 stored
// as a single, for instance, would not equal the double 0.1.
struct TFieldValue {
    // Counted from 0 in the current layout, so it often differs from the row in Rows. In "CV 3"
    // the label "Ei (V)" is the fifth row but lands in field 0, because the four rows before it
    // have no place in front of it any more.
    int Field;        // current field
    double Values[2]; // in sequences 0 and 1
};

// One older layout with what its conversion must produce. To add a table, write its rows in the
// printed order and list the current fields to check; the test builds the text, reads it and
// compares, and needs no change itself.
struct TOlderTable {
    const char* Name;
    // Index into the current technique tables. It goes to the reader and is used again to find the
    // parameter count, field types and titles, so a wrong code would spoil both the reading and
    // the check.
    int Code;
    // Numbers tell which row they come from. Singles hold the row number times 0.25 in sequence 0
    // and 10 more in sequence 1, while counts and durations use the row number itself: in "CV 3"
    // row 5 is 1.25 and 11.25, and row 11, "N", is 11 and 111. A value in the wrong field can thus
    // be traced to its row. Each row, the last one too, must end in a newline, and a label must
    // not contain '|'.
    const char* Rows; // "label|value|value" lines, in the older layout's order
    // Fields that are left out are not checked. "ZIR 1" prints a Vpp but lists no field 4; its
    // halving is checked in AmplitudeLabelDecidesTheLayout. An entry can also stand for a value
    // that no row prints: in "CA own 0" field 3 is the constant 3 in both sequences, and "dI", the
    // fourth row, therefore moves to field 4.
    std::vector<TFieldValue> Expected;
};

// clang-format off
const TOlderTable kOlderTables[] = {
    // CV 3: CopyCVparam3_4
    {"CV 3", 6,
        "tR (h:m:s)|0:00:1|0:00:11\n"
        "dER/dt (mV/h)|0.5|10.5\n"
        "dER (mV)|0.75|10.75\n"
        "dtR (s)|1|11\n"
        "Ei (V)|1.25|11.25\n"
        "vs.|0|0\n"
        "dE/dt (mV/s)|1.75|11.75\n"
        "E1 (V)|2|12\n"
        "vs.|0|0\n"
        "Step percent|0|0\n"
        "N|11|111\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "E2 (V)|3.5|13.5\n"
        "vs.|0|0\n"
        "nc cycles|16|116\n"
        "Reverse Scan|0|1\n"
        "Ef (V)|4.5|14.5\n"
        "vs.|0|0\n",
        {{0, 1.25, 11.25}, {2, 1.75, 11.75}, {3, 2.0, 12.0}, {6, 11.0, 111.0}, {7, -2.5, -2.5}, {8, 7.5, 7.5}, {11, 3.5, 13.5}, {13, 16.0, 116.0}, {14, 0.0, 1.0}, {15, 4.5, 14.5}}},
    // CA 5: CopyCAparam5_6
    {"CA 5", 24,
        "tR (h:m:s)|0:00:1|0:00:11\n"
        "dER/dt (mV/h)|0.5|10.5\n"
        "dER (mV)|0.75|10.75\n"
        "dtR (s)|1|11\n"
        "Ei (V)|1.25|11.25\n"
        "vs.|0|0\n"
        "ti (h:m:s)|0:00:7|0:00:17\n"
        "Imax|2|12\n"
        "unit Imax|0|0\n"
        "Imin|2.5|12.5\n"
        "unit Imin|0|0\n"
        "dQM|3|13\n"
        "unit dQM|0|0\n"
        "record|0|0\n"
        "dI|3.75|13.75\n"
        "unit dI|0|0\n"
        "dQ|4.25|14.25\n"
        "unit dQ|0|0\n"
        "dt (s)|4.75|14.75\n"
        "dta (s)|5|15\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "goto Ns'|23|123\n"
        "nc cycles|24|124\n",
        {{0, 1.25, 11.25}, {2, 7.0, 17.0}, {3, 2.0, 12.0}, {5, 2.5, 12.5}, {7, 3.0, 13.0}, {10, 3.75, 13.75}, {12, 4.25, 14.25}, {14, 4.75, 14.75}, {15, 5.0, 15.0}, {16, -2.5, -2.5}, {17, 7.5, 7.5}, {20, 23.0, 123.0}, {21, 24.0, 124.0}}},
    // PEIS 6: CopyZPOTparam6_7
    {"PEIS 6", 29,
        "Multi Sine|0|1\n"
        "E (V)|0.5|10.5\n"
        "vs.|0|0\n"
        "tE (h:m:s)|0:00:4|0:00:14\n"
        "record|0|1\n"
        "dI|1.5|11.5\n"
        "unit dI|0|0\n"
        "dt (s)|2|12\n"
        "fi|2.25|12.25\n"
        "unit fi|0|0\n"
        "ff|2.75|12.75\n"
        "unit ff|0|0\n"
        "Sel Nd|0|1\n"
        "Nd|14|114\n"
        "Nt|15|115\n"
        "Log|1|0\n"
        "Va (mV)|4.25|14.25\n"
        "pw|4.5|14.5\n"
        "Na|19|119\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "corr|1|0\n"
        "nc cycles|23|123\n"
        "goto Ns'|24|124\n"
        "nr cycles|25|125\n"
        "inc. cycle|1|0\n",
        {{0, 0.0, 1.0}, {1, 0.5, 10.5}, {3, 4.0, 14.0}, {4, 0.0, 1.0}, {5, 1.5, 11.5}, {7, 2.0, 12.0}, {8, 2.25, 12.25}, {10, 2.75, 12.75}, {12, 0.0, 1.0}, {13, 14.0, 114.0}, {14, 15.0, 115.0}, {15, 1.0, 0.0}, {16, 4.25, 14.25}, {17, 4.5, 14.5}, {18, 19.0, 119.0}, {19, -2.5, -2.5}, {20, 7.5, 7.5}, {23, 1.0, 0.0}, {24, 23.0, 123.0}, {25, 24.0, 124.0}, {26, 25.0, 125.0}, {27, 1.0, 0.0}}},
    // SGEIS 2: CopySGEISparam2_3
    {"SGEIS 2", 46,
        "Multi Sine|0|1\n"
        "Ii|0.5|10.5\n"
        "unit Ii|0|0\n"
        "vs.|0|0\n"
        "ts (h:m:s)|0:00:5|0:00:15\n"
        "record|1|0\n"
        "dE (mV)|1.75|11.75\n"
        "dt (s)|2|12\n"
        "fi|2.25|12.25\n"
        "unit fi|0|0\n"
        "ff|2.75|12.75\n"
        "unit ff|0|0\n"
        "Sel Nd|0|1\n"
        "Nd|14|114\n"
        "Nt|15|115\n"
        "Log|1|0\n"
        "Ia|4.25|14.25\n"
        "unit Ia|0|0\n"
        "pw|4.75|14.75\n"
        "Na|20|120\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "corr|0|1\n"
        "If|6|16\n"
        "unit If|0|0\n"
        "vs.|0|0\n"
        "N|27|127\n",
        {{0, 0.0, 1.0}, {1, 0.5, 10.5}, {4, 5.0, 15.0}, {5, 1.0, 0.0}, {6, 1.75, 11.75}, {7, 2.0, 12.0}, {8, 2.25, 12.25}, {10, 2.75, 12.75}, {12, 0.0, 1.0}, {13, 14.0, 114.0}, {14, 15.0, 115.0}, {15, 1.0, 0.0}, {16, 4.25, 14.25}, {18, 4.75, 14.75}, {19, 20.0, 120.0}, {20, -2.5, -2.5}, {21, 7.5, 7.5}, {24, 0.0, 1.0}, {25, 6.0, 16.0}, {28, 27.0, 127.0}}},
    // DPV 1: CopyDPVparam1_2
    {"DPV 1", 34,
        "Ei (V)|0.25|10.25\n"
        "vs.|0|0\n"
        "ti (h:m:s)|0:00:3|0:00:13\n"
        "Ev (V)|1|11\n"
        "vs.|0|0\n"
        "PH (mV)|1.5|11.5\n"
        "PW (ms)|1.75|11.75\n"
        "SH (mV)|2|12\n"
        "ST (ms)|2.25|12.25\n"
        "Step percent|0|0\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "Reverse Scan|0|1\n"
        "Ef (V)|3.5|13.5\n"
        "vs.|0|0\n",
        {{0, 0.25, 10.25}, {2, 3.0, 13.0}, {3, 1.0, 11.0}, {5, 1.5, 11.5}, {6, 1.75, 11.75}, {7, 2.0, 12.0}, {8, 2.25, 12.25}, {10, -2.5, -2.5}, {11, 7.5, 7.5}, {14, 0.0, 1.0}, {15, 3.5, 13.5}}},
    // MP 4: CopyMPparam4_5
    {"MP 4", 22,
        "Mode|0|1\n"
        "tR (h:m:s)|0:00:2|0:00:12\n"
        "dER/dt (mV/h)|0.75|10.75\n"
        "dER (mV)|1|11\n"
        "dtR (s)|1.25|11.25\n"
        "Es (V)|1.5|11.5\n"
        "vs.|0|0\n"
        "ts (h:m:s)|0:00:8|0:00:18\n"
        "dE/dt (mV/s)|2.25|12.25\n"
        "Ei (V)|2.5|12.5\n"
        "vs.|0|0\n"
        "Ef (V)|3|13\n"
        "vs.|0|0\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "record|0|0\n"
        "dIp|4.25|14.25\n"
        "unit dIp|0|0\n"
        "dQp|4.75|14.75\n"
        "unit dQp|0|0\n"
        "dtp (s)|5.25|15.25\n"
        "dts (s)|5.5|15.5\n"
        "step percent|0|0\n"
        "N|24|124\n"
        "dQM|6.25|16.25\n"
        "unit dQM|0|0\n"
        "Imax|6.75|16.75\n"
        "unit Imax|0|0\n"
        "Imin|7.25|17.25\n"
        "unit Imin|0|0\n"
        "goto Ns'|31|131\n"
        "nc cycles|32|132\n",
        {{0, 0.0, 1.0}, {1, 2.0, 12.0}, {2, 0.75, 10.75}, {3, 1.0, 11.0}, {4, 1.25, 11.25}, {5, 1.5, 11.5}, {7, 8.0, 18.0}, {8, 2.25, 12.25}, {9, 2.5, 12.5}, {11, 3.0, 13.0}, {13, -2.5, -2.5}, {14, 7.5, 7.5}, {18, 4.25, 14.25}, {20, 4.75, 14.75}, {22, 5.25, 15.25}, {23, 5.5, 15.5}, {25, 24.0, 124.0}, {26, 6.25, 16.25}, {28, 6.75, 16.75}, {30, 7.25, 17.25}, {32, 31.0, 131.0}, {33, 32.0, 132.0}}},
    // MG 4: CopyMGparam4_5
    {"MG 4", 21,
        "Mode|0|1\n"
        "tR (h:m:s)|0:00:2|0:00:12\n"
        "dER/dt (mV/h)|0.75|10.75\n"
        "dER (mV)|1|11\n"
        "dtR (s)|1.25|11.25\n"
        "Is|1.5|11.5\n"
        "unit Is|0|0\n"
        "vs.|0|0\n"
        "ts (h:m:s)|0:00:9|0:00:19\n"
        "dI/dt (mA/s)|2.5|12.5\n"
        "dI|2.75|12.75\n"
        "unit dI|0|0\n"
        "dt (s)|3.25|13.25\n"
        "Ii|3.5|13.5\n"
        "unit Ii|0|0\n"
        "vs.|0|0\n"
        "If|4.25|14.25\n"
        "unit If|0|0\n"
        "vs.|0|0\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "dEp (mV)|5.5|15.5\n"
        "dtp (s)|5.75|15.75\n"
        "dqp|6|16\n"
        "unit dqp|0|0\n"
        "EL (V)|6.5|16.5\n"
        "dQM|6.75|16.75\n"
        "unit dQM|0|0\n"
        "goto Ns'|29|129\n"
        "nc cycles|30|130\n",
        {{0, 0.0, 1.0}, {1, 2.0, 12.0}, {2, 0.75, 10.75}, {3, 1.0, 11.0}, {4, 1.25, 11.25}, {5, 1.5, 11.5}, {8, 9.0, 19.0}, {9, 2.5, 12.5}, {10, 2.75, 12.75}, {12, 3.25, 13.25}, {13, 3.5, 13.5}, {16, 4.25, 14.25}, {21, -2.5, -2.5}, {22, 7.5, 7.5}, {23, 5.5, 15.5}, {24, 5.75, 15.75}, {25, 6.0, 16.0}, {27, 6.5, 16.5}, {28, 6.75, 16.75}, {30, 29.0, 129.0}, {31, 30.0, 130.0}}},
    // Wait 1: CopyPL_WAITparam1_2
    {"Wait 1", 28,
        "Set|0|1\n"
        "Control|0.5|10.5\n"
        "select|0|1\n"
        "td (h:m:s)|0:00:4|0:00:14\n"
        "from|0|1\n"
        "tech. num.|0|0\n"
        "date (m/d/y)|0|0\n"
        "date (h:m:s)|0|0\n"
        "dEL/dt (mV/h)|2.25|12.25\n"
        "record|1|0\n"
        "dE (mV)|2.75|12.75\n"
        "dI|3|13\n"
        "unit dI|0|0\n"
        "dt (s)|3.5|13.5\n",
        {{0, 0.0, 1.0}, {1, 4.0, 14.0}, {2, 0.0, 1.0}, {6, 1.0, 0.0}, {7, 2.75, 12.75}, {8, 3.0, 13.0}, {10, 3.5, 13.5}}},
    // ZIR 1: CopyZIRparam1_2
    {"ZIR 1", 50,
        "E (V)|0.25|10.25\n"
        "vs.|0|0\n"
        "f|0.75|10.75\n"
        "unit f|0|0\n"
        "Vpp (mV)|1.25|11.25\n"
        "pw|1.5|11.5\n"
        "Na|7|107\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "comp. level (%)|0|0\n"
        "use results|0|1\n",
        {{0, 0.25, 10.25}, {2, 0.75, 10.75}, {5, 1.5, 11.5}, {6, 7.0, 107.0}, {7, -2.5, -2.5}, {8, 7.5, 7.5}, {12, 0.0, 1.0}}},
    // PCGA 3: CopyPCGAparam3_4
    {"PCGA 3", 5,
        "dEs (mV)|0.25|10.25\n"
        "dts (h:m:s)|0:00:2|0:00:12\n"
        "Ei (mV)|0.75|10.75\n"
        "vs.|0|0\n"
        "Ef (V)|1.25|11.25\n"
        "vs.|0|0\n"
        "If|1.75|11.75\n"
        "unit If|0|0\n"
        "dq|2.25|12.25\n"
        "unit dq|0|0\n"
        "dtq (s)|2.75|12.75\n"
        "dQM|3|13\n"
        "unit dQM|0|0\n"
        "dxM|3.5|13.5\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "tR (h:m:s)|0:00:17|0:00:27\n"
        "dER/dt (mV/h)|4.5|14.5\n"
        "dER (mV)|4.75|14.75\n"
        "dtR (s)|5|15\n"
        "EL (V)|5.25|15.25\n"
        "vs.|0|0\n"
        "goto Ns'|23|123\n"
        "nc cycles|24|124\n",
        {{0, 0.25, 10.25}, {1, 2.0, 12.0}, {2, 0.75, 10.75}, {4, 1.25, 11.25}, {6, 1.75, 11.75}, {8, 2.25, 12.25}, {10, 2.75, 12.75}, {11, 3.0, 13.0}, {13, 3.5, 13.5}, {14, -2.5, -2.5}, {15, 7.5, 7.5}, {18, 17.0, 27.0}, {19, 4.5, 14.5}, {20, 4.75, 14.75}, {21, 5.0, 15.0}, {22, 5.25, 15.25}, {24, 23.0, 123.0}, {25, 24.0, 124.0}}},
    // GCPL 6: CopyGCPLparam6_7
    {"GCPL 6", 4,
        "Is|0.25|10.25\n"
        "unit Is|0|0\n"
        "vs.|0|0\n"
        "t1 (h:m:s)|0:00:4|0:00:14\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "dE1 (mV)|1.75|11.75\n"
        "dt1 (s)|2|12\n"
        "EM (V)|2.25|12.25\n"
        "tM (h:m:s)|0:00:10|0:00:20\n"
        "Im|2.75|12.75\n"
        "unit Im|0|0\n"
        "E range min (V)|3.25|13.25\n"
        "E range max (V)|3.5|13.5\n"
        "dq|3.75|13.75\n"
        "unit dq|0|0\n"
        "dtq (s)|4.25|14.25\n"
        "dQM|4.5|14.5\n"
        "unit dQM|0|0\n"
        "dxM|5|15\n"
        "tR (h:m:s)|0:00:21|0:00:31\n"
        "dER/dt (mV/h)|5.5|15.5\n"
        "dER (mV)|5.75|15.75\n"
        "dtR (s)|6|16\n"
        "EL (V)|6.25|16.25\n"
        "goto Ns'|26|126\n"
        "nc cycles|27|127\n",
        {{0, 0.0, 0.0}, {1, 0.25, 10.25}, {4, 1.0, 1.0}, {5, 0.0, 0.0}, {6, 4.0, 14.0}, {9, 1.75, 11.75}, {10, 2.0, 12.0}, {11, 2.25, 12.25}, {12, 10.0, 20.0}, {13, 2.75, 12.75}, {15, 3.25, 13.25}, {16, 3.5, 13.5}, {17, 3.75, 13.75}, {19, 4.25, 14.25}, {20, 4.5, 14.5}, {22, 5.0, 15.0}, {23, 21.0, 31.0}, {24, 5.5, 15.5}, {25, 5.75, 15.75}, {26, 6.0, 16.0}, {27, 6.25, 16.25}, {28, 26.0, 126.0}, {29, 27.0, 127.0}}},
    // GCPL2 5: CopyGCPL2param5_6
    {"GCPL2 5", 12,
        "Is|0.25|10.25\n"
        "unit Is|0|0\n"
        "vs.|0|0\n"
        "t1 (h:m:s)|0:00:4|0:00:14\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "E range min (V)|1.75|11.75\n"
        "E range max (V)|2|12\n"
        "dE1 (mV)|2.25|12.25\n"
        "dt1 (s)|2.5|12.5\n"
        "EM (V)|2.75|12.75\n"
        "dQM|3|13\n"
        "unit dQM|0|0\n"
        "dxM|3.5|13.5\n"
        "ELw (V)|3.75|13.75\n"
        "ELc (V)|4|14\n"
        "tR (h:m:s)|0:00:17|0:00:27\n"
        "dER/dt (mV/h)|4.5|14.5\n"
        "dER (mV)|4.75|14.75\n"
        "dtR (s)|5|15\n"
        "EL (V)|5.25|15.25\n"
        "goto Ns'|22|122\n"
        "nc cycles|23|123\n",
        {{0, 0.0, 0.0}, {1, 0.25, 10.25}, {4, 1.0, 1.0}, {5, 0.0, 0.0}, {6, 4.0, 14.0}, {9, 1.75, 11.75}, {10, 2.0, 12.0}, {11, 2.25, 12.25}, {12, 2.5, 12.5}, {13, 2.75, 12.75}, {14, 3.0, 13.0}, {16, 3.5, 13.5}, {17, 3.75, 13.75}, {18, 4.0, 14.0}, {19, 17.0, 27.0}, {20, 4.5, 14.5}, {21, 4.75, 14.75}, {22, 5.0, 15.0}, {23, 5.25, 15.25}, {24, 22.0, 122.0}, {25, 23.0, 123.0}}},
    // GCPL4 4: CopyGCPL4param4_5
    {"GCPL4 4", 33,
        "Is|0.25|10.25\n"
        "unit Is|0|0\n"
        "vs.|0|0\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "dE (mV)|1.5|11.5\n"
        "dt (s)|1.75|11.75\n"
        "EM (V)|2|12\n"
        "Im|2.25|12.25\n"
        "unit Im|0|0\n"
        "E range min (V)|2.75|12.75\n"
        "E range max (V)|3|13\n"
        "dq|3.25|13.25\n"
        "unit dq|0|0\n"
        "dI|3.75|13.75\n"
        "unit dI|0|0\n"
        "ts (h:m:s)|0:00:17|0:00:27\n"
        "dQM|4.5|14.5\n"
        "unit dQM|0|0\n"
        "DxM|5|15\n"
        "tR (h:m:s)|0:00:21|0:00:31\n"
        "dER/dt (mV/h)|5.5|15.5\n"
        "dER (mV)|5.75|15.75\n"
        "dtR (s)|6|16\n"
        "EL (V)|6.25|16.25\n"
        "goto Ns'|26|126\n"
        "nc cycles|27|127\n",
        {{0, 0.0, 0.0}, {1, 0.25, 10.25}, {4, 1.0, 1.0}, {5, 0.0, 0.0}, {8, 1.5, 11.5}, {9, 1.75, 11.75}, {10, 2.0, 12.0}, {11, 2.25, 12.25}, {13, 2.75, 12.75}, {14, 3.0, 13.0}, {15, 3.25, 13.25}, {17, 3.75, 13.75}, {19, 17.0, 27.0}, {20, 4.5, 14.5}, {22, 5.0, 15.0}, {23, 21.0, 31.0}, {24, 5.5, 15.5}, {25, 5.75, 15.75}, {26, 6.0, 16.0}, {27, 6.25, 16.25}, {28, 26.0, 126.0}, {29, 27.0, 127.0}}},
    // CLD 1: CopyCLDparam1_2
    {"CLD 1", 35,
        "R|0.25|10.25\n"
        "unit R|0|0\n"
        "tM (h:m:s)|0:00:3|0:00:13\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "dE (mV)|1.5|11.5\n"
        "dq|1.75|11.75\n"
        "unit dq|0|0\n"
        "dt (s)|2.25|12.25\n"
        "EM (V)|2.5|12.5\n"
        "dQM|2.75|12.75\n"
        "unit dQM|0|0\n"
        "DxM|3.25|13.25\n"
        "tR (h:m:s)|0:00:14|0:00:24\n"
        "dER/dt (mV/h)|3.75|13.75\n"
        "dER (mV)|4|14\n"
        "dtR (s)|4.25|14.25\n"
        "EL (V)|4.5|14.5\n",
        {{0, 0.25, 10.25}, {2, 3.0, 13.0}, {5, -2.5, -2.5}, {6, 7.5, 7.5}, {7, 1.5, 11.5}, {8, 1.75, 11.75}, {10, 2.25, 12.25}, {11, 2.5, 12.5}, {12, 2.75, 12.75}, {14, 3.25, 13.25}, {15, 14.0, 24.0}, {16, 3.75, 13.75}, {17, 4.0, 14.0}, {18, 4.25, 14.25}, {19, 4.5, 14.5}}},
    // CPP 2: CopyCPPparam2_3
    {"CPP 2", 23,
        "tR (h:m:s)|0:00:1|0:00:11\n"
        "dER/dt (mV/h)|0.5|10.5\n"
        "dER (mV)|0.75|10.75\n"
        "dtR (s)|1|11\n"
        "dE/dt (mV/s)|1.25|11.25\n"
        "Ei (V)|1.5|11.5\n"
        "vs.|0|0\n"
        "EL (V)|2|12\n"
        "vs.|0|0\n"
        "Ip|2.5|12.5\n"
        "unit Ip|0|0\n"
        "tb (s)|3|13\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "record|0|0\n"
        "dI|4|14\n"
        "unit dI|0|0\n"
        "tI (s)|4.5|14.5\n"
        "step percent|0|0\n"
        "N|20|120\n"
        "Hold EL|0|1\n"
        "Reverse Scan|1|0\n"
        "Ef (V)|5.75|15.75\n"
        "vs.|0|0\n"
        "If|6.25|16.25\n"
        "unit If|0|0\n",
        {{0, 1.0, 11.0}, {1, 0.5, 10.5}, {2, 0.75, 10.75}, {3, 1.0, 11.0}, {4, 1.25, 11.25}, {5, 1.5, 11.5}, {7, 2.0, 12.0}, {9, 2.5, 12.5}, {11, 3.0, 13.0}, {12, -2.5, -2.5}, {13, 7.5, 7.5}, {17, 4.0, 14.0}, {19, 4.5, 14.5}, {21, 20.0, 120.0}, {22, 0.0, 1.0}, {23, 1.0, 0.0}, {24, 5.75, 15.75}, {26, 6.25, 16.25}}},
    // CPT 2: CopyCPTparam2_3
    {"CPT 2", 17,
        "Ti (\xB0" "C)|0.25|10.25\n"
        "dT0 (\xB0" "C)|0.5|10.5\n"
        "dt0 (h:m)|0:3|0:4\n"
        "t0 (h:m)|0:4|0:5\n"
        "dTR0 (\xB0" "C)|1.25|11.25\n"
        "dER0 (mV)|1.5|11.5\n"
        "dtR0 (m:s)|7:00|8:00\n"
        "dE/dt (mV/s)|2|12\n"
        "Ei (V)|2.25|12.25\n"
        "vs.|0|0\n"
        "Ep (V)|2.75|12.75\n"
        "vs.|0|0\n"
        "tp (h:m)|0:13|0:14\n"
        "It|3.5|13.5\n"
        "unit It|0|0\n"
        "td (s)|4|14\n"
        "Ic|4.25|14.25\n"
        "unit Ic|0|0\n"
        "tc (s)|4.75|14.75\n"
        "record|0|0\n"
        "dIp|5.25|15.25\n"
        "unit dIp|0|0\n"
        "dtp (s)|5.75|15.75\n"
        "step percent|0|0\n"
        "N|25|125\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "Te (\xB0" "C)|7|17\n"
        "Stop T\xB0" " Ctrl|0|1\n"
        "Apply Tf|1|0\n"
        "Tf (\xB0" "C)|7.75|17.75\n"
        "Ts (\xB0" "C)|8|18\n"
        "TL (\xB0" "C)|8.25|18.25\n"
        "Ts2 (\xB0" "C)|8.5|18.5\n"
        "dT1 (\xB0" "C)|8.75|18.75\n"
        "dt1 (h:m)|0:36|0:37\n"
        "t1 (h:m)|0:37|0:38\n"
        "dTR1 (\xB0" "C)|9.5|19.5\n"
        "dER1 (mV)|9.75|19.75\n"
        "dtR1 (m:s)|40:00|41:00\n",
        {{0, 0.25, 10.25}, {1, 0.5, 10.5}, {2, 180.0, 240.0}, {3, 240.0, 300.0}, {4, 1.25, 11.25}, {5, 1.5, 11.5}, {6, 420.0, 480.0}, {7, 2.0, 12.0}, {8, 2.25, 12.25}, {10, 2.75, 12.75}, {12, 780.0, 840.0}, {13, 3.5, 13.5}, {15, 4.0, 14.0}, {16, 4.25, 14.25}, {18, 4.75, 14.75}, {20, 5.25, 15.25}, {22, 5.75, 15.75}, {24, 25.0, 125.0}, {25, -2.5, -2.5}, {26, 7.5, 7.5}, {29, 7.0, 17.0}, {30, 0.0, 1.0}, {31, 1.0, 0.0}, {32, 7.75, 17.75}, {33, 8.0, 18.0}, {34, 8.25, 18.25}, {35, 8.5, 18.5}, {36, 8.75, 18.75}, {37, 2160.0, 2220.0}, {38, 2220.0, 2280.0}, {39, 9.5, 19.5}, {40, 9.75, 19.75}, {41, 2400.0, 2460.0}}},
    // MPSP 2: CopyMPSPparam2_3
    {"MPSP 2", 7,
        "tR (h:m:s)|0:00:1|0:00:11\n"
        "dER/dt (mV/h)|0.5|10.5\n"
        "dER (mV)|0.75|10.75\n"
        "dtR (s)|1|11\n"
        "Ei (V)|1.25|11.25\n"
        "vs.|0|0\n"
        "ti (h:m:s)|0:00:7|0:00:17\n"
        "record|0|0\n"
        "dI|2.25|12.25\n"
        "unit dI|0|0\n"
        "tI (s)|2.75|12.75\n"
        "dta (s)|3|13\n"
        "Ip|3.25|13.25\n"
        "unit Ip|0|0\n"
        "tb (s)|3.75|13.75\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n",
        {{0, 1.0, 11.0}, {1, 0.5, 10.5}, {2, 0.75, 10.75}, {3, 1.0, 11.0}, {4, 1.25, 11.25}, {6, 7.0, 17.0}, {8, 2.25, 12.25}, {10, 2.75, 12.75}, {11, 3.0, 13.0}, {12, 3.25, 13.25}, {14, 3.75, 13.75}, {15, -2.5, -2.5}, {16, 7.5, 7.5}}},
    // ZVC 2: CopyZVCparam2_3
    {"ZVC 2", 10,
        "tR1 (h:m:s)|0:00:1|0:00:11\n"
        "dER1/dt (mV/h)|0.5|10.5\n"
        "dER1 (mV)|0.75|10.75\n"
        "dtR1 (s)|1|11\n"
        "ti (h:m:s)|0:00:5|0:00:15\n"
        "IM|1.5|11.5\n"
        "unit IM|0|0\n"
        "tb (s)|2|12\n"
        "record|0|0\n"
        "dQ|2.5|12.5\n"
        "unit dQ|0|0\n"
        "dtq (s)|3|13\n"
        "dQM|3.25|13.25\n"
        "unit dQM|0|0\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "tR2 (h:m:s)|0:00:17|0:00:27\n"
        "dER2/dt (mV/h)|4.5|14.5\n"
        "dER2 (mV)|4.75|14.75\n"
        "dtR2 (s)|5|15\n"
        "nc|21|121\n"
        "QT|5.5|15.5\n"
        "unit QT|0|0\n",
        {{0, 1.0, 11.0}, {1, 0.5, 10.5}, {2, 0.75, 10.75}, {3, 1.0, 11.0}, {4, 5.0, 15.0}, {5, 1.5, 11.5}, {7, 2.0, 12.0}, {9, 2.5, 12.5}, {11, 3.0, 13.0}, {12, 3.25, 13.25}, {14, -2.5, -2.5}, {15, 7.5, 7.5}, {18, 17.0, 27.0}, {19, 4.5, 14.5}, {20, 4.75, 14.75}, {21, 5.0, 15.0}, {22, 21.0, 121.0}, {23, 5.5, 15.5}}},
    // SOCV 0: CopySOCVparam0_1
    {"SOCV 0", 41,
        "tR (h:m:s)|0:00:1|0:00:11\n"
        "dER/dt (mV/h)|0.5|10.5\n"
        "Em (mV)|0.75|10.75\n"
        "tb (s)|1|11\n"
        "Analog In #|0|0\n"
        "comp|0|0\n"
        "Lim|1.75|11.75\n"
        "dER (mV)|2|12\n"
        "dtR (s)|2.25|12.25\n",
        {{0, 1.0, 11.0}, {1, 0.5, 10.5}, {2, 0.75, 10.75}, {3, 1.0, 11.0}, {6, 1.75, 11.75}, {7, 2.0, 12.0}, {8, 2.25, 12.25}, {9, -2.5, -2.5}, {10, 7.5, 7.5}}},
    // SMP 1: CopySMPparam1_2
    {"SMP 1", 42,
        "Mode|0|1\n"
        "tR (h:m:s)|0:00:2|0:00:12\n"
        "dER/dt (mV/h)|0.75|10.75\n"
        "Em (mV)|1|11\n"
        "tb (s)|1.25|11.25\n"
        "Analog In #|0|0\n"
        "comp|0|0\n"
        "LR|2|12\n"
        "dER (mV)|2.25|12.25\n"
        "dtR (s)|2.5|12.5\n"
        "Es (V)|2.75|12.75\n"
        "vs.|0|0\n"
        "ts (h:m:s)|0:00:13|0:00:23\n"
        "Ei (V)|3.5|13.5\n"
        "vs.|0|0\n"
        "Ef (V)|4|14\n"
        "vs.|0|0\n"
        "scan|0|0\n"
        "a|4.75|14.75\n"
        "b|5|15\n"
        "c|5.25|15.25\n"
        "d|5.5|15.5\n"
        "e|5.75|15.75\n"
        "I Range|0|0\n"
        "Bandwidth|0|0\n"
        "record|0|0\n"
        "dIp|6.75|16.75\n"
        "unit dIp|0|0\n"
        "dQp|7.25|17.25\n"
        "unit dQp|0|0\n"
        "dtp (s)|7.75|17.75\n"
        "dts (s)|8|18\n"
        "step percent|0|0\n"
        "N|34|134\n"
        "dQM|8.75|18.75\n"
        "unit dQM|0|0\n"
        "Imax|9.25|19.25\n"
        "unit Imax|0|0\n"
        "Imin|9.75|19.75\n"
        "unit Imin|0|0\n"
        "Analog In #|0|0\n"
        "comp|0|0\n"
        "Lp|10.75|20.75\n"
        "tp (s)|11|21\n"
        "goto Ns'|45|145\n"
        "nc cycles|46|146\n",
        {{0, 0.0, 1.0}, {1, 2.0, 12.0}, {2, 0.75, 10.75}, {3, 1.0, 11.0}, {4, 1.25, 11.25}, {7, 2.0, 12.0}, {8, 2.25, 12.25}, {9, 2.5, 12.5}, {10, 2.75, 12.75}, {12, 13.0, 23.0}, {13, 3.5, 13.5}, {15, 4.0, 14.0}, {18, 4.75, 14.75}, {19, 5.0, 15.0}, {20, 5.25, 15.25}, {21, 5.5, 15.5}, {22, 5.75, 15.75}, {23, -2.5, -2.5}, {24, 7.5, 7.5}, {28, 6.75, 16.75}, {30, 7.25, 17.25}, {32, 7.75, 17.75}, {33, 8.0, 18.0}, {35, 34.0, 134.0}, {36, 8.75, 18.75}, {38, 9.25, 19.25}, {40, 9.75, 19.75}, {44, 10.75, 20.75}, {45, 11.0, 21.0}, {46, 45.0, 145.0}, {47, 46.0, 146.0}}},
    // CA own 0: CopyCALUparam0_1
    {"CA own 0", 54,
        "Ewe (V)|0.25|10.25\n"
        "vs. init.|1|0\n"
        "t (s)|0.75|10.75\n"
        "dI|1|11\n"
        "unit dI|0|0\n"
        "dt (s)|1.5|11.5\n"
        "nc cycles|7|107\n"
        "I Range|8|108\n"
        "E Range|9|109\n"
        "Bandwidth|10|110\n",
        {{0, 0.25, 10.25}, {1, 1.0, 0.0}, {2, 0.75, 10.75}, {3, 3.0, 3.0}, {4, 1.0, 11.0}, {6, 1.5, 11.5}, {7, 7.0, 107.0}, {8, 8.0, 108.0}, {9, 9.0, 109.0}, {10, 10.0, 110.0}}},
    // DPV own 0: CopyDPVLUparam0_1
    {"DPV own 0", 70,
        "Ei (V)|0.25|10.25\n"
        "vs. init.|1|0\n"
        "tR (s)|0.75|10.75\n"
        "Ef (V)|1|11\n"
        "vs. init.|0|1\n"
        "PH (mV)|1.5|11.5\n"
        "PW (ms)|1.75|11.75\n"
        "SH (mV)|2|12\n"
        "ST (ms)|2.25|12.25\n"
        "Meas I from (%)|10|110\n"
        "to (%)|11|111\n"
        "I Range|12|112\n"
        "E Range|13|113\n"
        "Bandwidth|14|114\n",
        {{0, 0.25, 10.25}, {1, 1.0, 0.0}, {2, 0.75, 10.75}, {3, 3.0, 3.0}, {4, 1.0, 11.0}, {5, 0.0, 1.0}, {6, 1.5, 11.5}, {7, 1.75, 11.75}, {8, 2.0, 12.0}, {9, 2.25, 12.25}, {10, 10.0, 110.0}, {11, 11.0, 111.0}, {12, 12.0, 112.0}, {13, 13.0, 113.0}, {14, 14.0, 114.0}}},
    // CV ADV 0: each value goes to the current field of its label ("ti (s)", "tf (s)", "Trigger",
    // "Meas I from (%)" and "to (%)" move), "Average" 0.
    {"CV ADV 0", 69,
        "Ei (V)|0.25|10.25\n"
        "vs. init.|1|0\n"
        "E1 (V)|0.75|10.75\n"
        "vs. init.|1|0\n"
        "E2 (V)|1.25|11.25\n"
        "vs. init.|1|0\n"
        "Ef (V)|1.75|11.75\n"
        "vs. init.|1|0\n"
        "dE/dt (mV/s)|2.25|12.25\n"
        "dE (V)|2.5|12.5\n"
        "Meas I from (%)|2.75|12.75\n"
        "to (%)|3|13\n"
        "tf (s)|3.25|13.25\n"
        "ti (s)|3.5|13.5\n"
        "dI|3.75|13.75\n"
        "unit dI|0|0\n"
        "dt (s)|4.25|14.25\n"
        "Trigger|1|0\n"
        "nc cycles|19|119\n"
        "I Range|20|120\n"
        "E Range|21|121\n"
        "Bandwidth|22|122\n",
        {{0, 0.25, 10.25}, {1, 1.0, 0.0}, {2, 0.75, 10.75}, {3, 1.0, 0.0}, {4, 1.25, 11.25}, {5, 1.0, 0.0}, {6, 1.75, 11.75}, {7, 1.0, 0.0}, {8, 3.5, 13.5}, {9, 3.25, 13.25}, {10, 1.0, 0.0}, {11, 2.25, 12.25}, {12, 2.5, 12.5}, {13, 0.0, 0.0}, {14, 3.75, 13.75}, {16, 4.25, 14.25}, {17, 2.75, 12.75}, {18, 3.0, 13.0}, {19, 19.0, 119.0}, {20, 20.0, 120.0}, {21, 21.0, 121.0}, {22, 22.0, 122.0}}},
    // LP own 1: CopyLPLUparam1_2
    {"LP own 1", 77,
        "tR (s)|0.25|10.25\n"
        "dER (V)|0.5|10.5\n"
        "dtR (s)|0.75|10.75\n"
        "Ei (V)|1|11\n"
        "vs. init.|0|1\n"
        "EL (V)|1.5|11.5\n"
        "vs. init.|0|1\n"
        "dE/dt (mV/s)|2|12\n"
        "dE (V)|2.25|12.25\n"
        "Average|1|0\n"
        "Meas I from (%)|2.75|12.75\n"
        "to (%)|3|13\n"
        "I Range|13|113\n"
        "E Range|14|114\n"
        "Bandwidth|15|115\n",
        {{0, 0.25, 10.25}, {1, 3.0, 3.0}, {2, 0.5, 10.5}, {3, 0.75, 10.75}, {4, 1.0, 11.0}, {5, 0.0, 1.0}, {6, 1.5, 11.5}, {7, 0.0, 1.0}, {8, 2.0, 12.0}, {9, 2.25, 12.25}, {10, 1.0, 0.0}, {11, 2.75, 12.75}, {12, 3.0, 13.0}, {13, 13.0, 113.0}, {14, 14.0, 114.0}, {15, 15.0, 115.0}}},
    // GEIS own 0: CopyGEISLUparam0_1
    {"GEIS own 0", 61,
        "Is|0.25|10.25\n"
        "Is unit|0|0\n"
        "vs. init.|0|1\n"
        "t (s)|1|11\n"
        "dE (V)|1.25|11.25\n"
        "dt (s)|1.5|11.5\n"
        "fi|1.75|11.75\n"
        "fi unit|0|0\n"
        "ff|2.25|12.25\n"
        "ff unit|0|0\n"
        "Nt|11|111\n"
        "Linear|1|0\n"
        "Ia|3.25|13.25\n"
        "Ia unit|0|0\n"
        "pw|3.75|13.75\n"
        "Na|16|116\n"
        "Corr|0|1\n"
        "I Range|18|118\n"
        "Bandwidth|19|119\n",
        {{0, 0.25, 10.25}, {2, 0.0, 1.0}, {3, 1.0, 11.0}, {4, 3.0, 3.0}, {5, 1.25, 11.25}, {6, 1.5, 11.5}, {7, 1.75, 11.75}, {9, 2.25, 12.25}, {11, 11.0, 111.0}, {12, 1.0, 0.0}, {13, 3.25, 13.25}, {15, 3.75, 13.75}, {16, 16.0, 116.0}, {17, 0.0, 1.0}, {18, 18.0, 118.0}, {19, 19.0, 119.0}}},
};
// clang-format on

std::string OlderTableText(const char* rows) {
    // The padding must match OldLayoutCell, since both kinds of table go through the same reader.
    // A change to the column form has to be made in both places.
    auto cell = [](const std::string& text) {
        std::string t = text;
        if (t.size() < kParamColumnWidth) t.append(kParamColumnWidth - t.size(), ' ');
        return t;
    };
    std::string text = cell("Ns") + cell("0") + cell("1") + "\r\n";
    std::string all = rows;
    size_t start = 0;
    // Walks row by row; `start` reaches the size of the text just after the last newline, which
    // ends the loop. An empty text gives a table with only the "Ns" line.
    while (start < all.size()) {
        // Relies on the newline that closes each row. Without it `end` would be npos, and `end +
        // 1` below would wrap to 0 and start the walk again from the first row.
        const size_t end = all.find('\n', start);
        const std::string line = all.substr(start, end - start);
        // For "dER/dt (mV/h)|0.5|10.5" the separators are at 13 and 17. The label is then the
        // first 13 characters, the value of sequence 0 the 3 characters from 14, and that of
        // sequence 1 everything from 18 on.
        const size_t a = line.find('|'), b = line.find('|', a + 1);
        text +=
            cell(line.substr(0, a)) + cell(line.substr(a + 1, b - a - 1)) + cell(line.substr(b + 1)) + "\r\n";
        start = end + 1;
    }
    return text;
}

// The value of current field `field` of sweep `sweep`, by its stored type.
double CurrentFieldValue(const datafiles::TParamBlock& block, int code, int sweep, int field) {
    const auto& t = vcat::TechniqueTables();
    // Length of one sequence's record in the current layout. As in FieldSingle, it must be taken
    // from the same type table as the field offset, or the position would drift with each
    // sequence.
    const int size = vcat::StepSize(code, t.NB_PARAM_GRID[code], t.PARAM_TYPE_FILE);
    const uint8_t* p = block.pBuf.data() + sweep * size + vcat::StepSize(code, field, t.PARAM_TYPE_FILE);
    // The type decides both how many bytes are read and how they are interpreted. Widening to
    // double loses nothing for the types handled here, so one expected value format serves them
    // all.
    switch (t.PARAM_TYPE_FILE[code][field]) {
    case vcat::ptype::Double:
    case vcat::ptype::DoubleHMS:
    case vcat::ptype::DoubleHM:
    case vcat::ptype::DoubleMS:
        // Durations come back in seconds whatever form they were printed in: in "CPT 2" the h:m
        // text "0:3" is expected as 180 and the m:s text "7:00" as 420.
        return datafiles::GetF64(p);
    case vcat::ptype::Word:
        return datafiles::GetU16(p);
    case vcat::ptype::SmallInt:
        return datafiles::GetI16(p);
    case vcat::ptype::Integer:
        return datafiles::GetI32(p);
    case vcat::ptype::Cardinal:
        return datafiles::GetU32(p);
    case vcat::ptype::Byte:
    case vcat::ptype::Selection:
    case vcat::ptype::ModeByte:
    case vcat::ptype::CheckBox:
        // These four kinds take one byte, so a ticked box compares as 1.0 and an unticked one as
        // 0.0.
        return datafiles::GetU8(p);
    default:
        // Covers the types stored as a 4-byte float, such as SingleHMS. A new type of another size
        // or format needs its own case above, otherwise its bytes would be taken for a float here.
        return datafiles::GetF32(p);
    }
}

// Runs each table through the same path as ReadOld, but written out here so that the steps can be
// ASSERTs and the table text can be shown on failure. A table that can't be read ends the whole
// test, while a wrong field value is only recorded, so one run lists all wrong fields of the
// tables it reaches.
TEST_F(OldLayoutText, EachValueLandsInTheFieldOfItsMeaning) {
    for (const TOlderTable& c : kOlderTables) {
        // The checks below are the same lines for each table, so without this trace a failure
        // message would not name the layout it belongs to.
        SCOPED_TRACE(c.Name);
        const std::string text = OlderTableText(c.Rows);
        Folder.WriteFile("older.txt", "Technique : older\r\n" + text + "after\r\n");
        TTextLineSource source;
        ASSERT_TRUE(OpenTextLineSource(source, Folder.Root() + "older.txt"));
        ASSERT_TRUE(ReadNextTextLine(source));
        datafiles::TParamBlock block;
        // The result is kept instead of being asserted at once, because a failed ASSERT leaves the
        // function and would skip closing the source.
        const bool read = ReadTechniqueParamsText(vcat::TechniqueTables(), source, c.Code, block, true, true,
                                                  TRunInstrument{}, Extras);
        CloseTextLineSource(source);
        ASSERT_TRUE(read) << text;
        // This check and the next one protect the loops below: the buffer positions are computed
        // for two records with the current number of parameters and are only inside the buffer if
        // both hold.
        ASSERT_EQ(block.NbSweep, 2);
        ASSERT_EQ(block.NbParam, vcat::TechniqueTables().NB_PARAM_GRID[c.Code]);
        // Compares exactly, which works because of how the numbers in kOlderTables are chosen. The
        // message adds the field's current title, so a misplaced value can be read against the
        // labels in Rows without looking up the index.
        for (const TFieldValue& e : c.Expected)
            for (int s = 0; s < 2; ++s)
                EXPECT_EQ(CurrentFieldValue(block, c.Code, s, e.Field), e.Values[s])
                    << "field " << e.Field << " " << vcat::TechniqueTables().PARAM_TITLE[c.Code][e.Field]
                    << ", sequence " << s;
    }
    // Checked once after the loop, for all tables together. The collected texts are printed on
    // failure, since the number of boxes alone would not tell which table caused them.
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::textio
