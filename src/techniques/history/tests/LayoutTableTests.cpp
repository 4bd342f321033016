// Structural checks over every layout table present: they catch transcription slips (a wrong offset,
// width, count or name) without knowing what any technique means.
#include "techniques/history/LayoutConverters.h"
#include "techniques/history/LayoutEngine.h"

#include "ScriptedMessageBoxes.h"
#include "datafiles/StoredParamBlocks.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <gtest/gtest.h>

namespace lu::history {
namespace {

class LayoutTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lu::test::TScriptedMessageBoxes boxes;
        boxes.AllowUnscripted();
    }
    static std::vector<const TConverterRecord*> RowConverters() {
        std::vector<const TConverterRecord*> out;
        for (const TConverterRecord* c : AllConverterRecords())
            if (!c->External) out.push_back(c);
        return out;
    }
};

int SlotAt(std::span<const TOldSlot> slots, int offset) {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].Offset == offset) return static_cast<int>(i);
    return -1;
}

TEST_F(LayoutTables, NamesAreUnique) {
    std::set<std::string> names;
    for (const TConverterRecord* c : AllConverterRecords())
        EXPECT_TRUE(names.insert(c->Name).second) << c->Name;
    for (const TLabelSet* s : AllLabelSets())
        EXPECT_TRUE(names.insert(s->Name).second) << s->Name;
}

TEST_F(LayoutTables, OldLayoutsAreContiguousAndAddUp) {
    for (const TLabelSet* s : AllLabelSets()) {
        SCOPED_TRACE(s->Name);
        for (int16_t code : s->Codes)
            EXPECT_TRUE(code == 0 || (code >= 1 && code <= catalogue::kMaxExpCode));
        EXPECT_GE(s->Codes[0], 1);
        if (s->External) continue;
        if (s->Base) {
            const TLabelSet* base = FindLabelSet(s->Base);
            ASSERT_NE(base, nullptr) << s->Base;
            EXPECT_TRUE(s->Slots.empty());
            EXPECT_EQ(base->Base, nullptr);
            EXPECT_EQ(s->OldSweepSize, base->OldSweepSize);
            EXPECT_EQ(std::vector<int16_t>(s->Codes, s->Codes + 3),
                      std::vector<int16_t>(base->Codes, base->Codes + 3));
            ASSERT_FALSE(s->Patches.empty());
            for (const TLabelPatch& p : s->Patches)
                EXPECT_LT(p.Slot, base->Slots.size());
            continue;
        }
        int offset = 0;
        for (const TOldSlot& slot : s->Slots) {
            EXPECT_EQ(slot.Width, catalogue::TypeWidth(slot.Type)) << slot.Label;
            EXPECT_EQ(slot.Offset, offset) << slot.Label;
            EXPECT_LE(std::string(slot.Label).size(), catalogue::kTitleCapacity) << slot.Label;
            EXPECT_GE(slot.Kind, -1);
            offset += slot.Width;
        }
        EXPECT_EQ(offset, s->OldSweepSize);
        EXPECT_LE(s->Slots.size(), static_cast<size_t>(catalogue::NB_PARAM_MAX));
    }
}

// Each converter writes every current field and every byte of a current sweep once, in the current
// layout of its code.
TEST_F(LayoutTables, RowsTileTheCurrentLayout) {
    for (const TConverterRecord* c : RowConverters()) {
        SCOPED_TRACE(c->Name);
        const int code = c->Code;
        ASSERT_TRUE(code >= 1 && code <= catalogue::kMaxExpCode);
        EXPECT_EQ(c->NbParam, catalogue::TechniqueTables().NB_PARAM_GRID[code]);
        EXPECT_EQ(c->SweepSize, catalogue::StepSize(code, catalogue::TechniqueTables().NB_PARAM_GRID[code],
                                                    catalogue::TechniqueTables().PARAM_TYPE_FILE));
        EXPECT_TRUE(RowsFit(*c));
        std::vector<int> bytes(c->SweepSize, 0), fields(c->NbParam, 0);
        for (const TMapRow& r : c->Rows) {
            SCOPED_TRACE(::testing::Message() << "current field " << int(r.Field));
            ASSERT_LE(r.Field + r.Count, c->NbParam);
            EXPECT_EQ(r.To, catalogue::StepSize(code, r.Field, catalogue::TechniqueTables().PARAM_TYPE_FILE));
            EXPECT_EQ(r.Width, catalogue::StepSize(code, r.Field + r.Count,
                                                   catalogue::TechniqueTables().PARAM_TYPE_FILE) -
                                   r.To);
            if (r.Count == 1)
                EXPECT_EQ(r.Type, catalogue::TechniqueTables().PARAM_TYPE_FILE[code][r.Field]);
            else
                EXPECT_EQ(r.FixUp, EFixUp::Copy);
            for (int f = r.Field; f < r.Field + r.Count; ++f)
                ++fields[static_cast<size_t>(f)];
            for (int b = r.To; b < r.To + r.Width && b < c->SweepSize; ++b)
                ++bytes[static_cast<size_t>(b)];
        }
        for (size_t f = 0; f < fields.size(); ++f)
            EXPECT_EQ(fields[f], 1) << "current field " << f;
        for (size_t b = 0; b < bytes.size(); ++b)
            EXPECT_EQ(bytes[b], 1) << "byte " << b;
    }
}

// Rows that take a value another row chose name a row before them of the right kind.
TEST_F(LayoutTables, LaterRowsReferToEarlierOnes) {
    for (const TConverterRecord* c : RowConverters()) {
        SCOPED_TRACE(c->Name);
        std::map<int, const TMapRow*> byField;
        std::set<int> starts;
        for (const TMapRow& r : c->Rows) {
            SCOPED_TRACE(::testing::Message() << "current field " << int(r.Field));
            if (r.Source == ESource::SelectorOf) {
                ASSERT_TRUE(byField.count(r.From));
                const EFixUp f = byField[r.From]->FixUp;
                EXPECT_TRUE(f != EFixUp::Copy && f != EFixUp::OCFlagToSelector &&
                            f != EFixUp::SelectorByFlag && byField[r.From]->Flag >= 0);
            }
            if (r.Source == ESource::UnitOf) {
                ASSERT_TRUE(byField.count(r.From));
                EXPECT_GT(byField[r.From]->NormLimit, 0);
            }
            if (r.Source == ESource::Current) {
                EXPECT_TRUE(starts.count(r.From));
            }
            if (r.FixUp == EFixUp::EfFromEL) {
                EXPECT_TRUE(starts.count(r.Ref));
            }
            byField[r.Field] = &r;
            if (r.Count == 1) starts.insert(r.To);
        }
    }
}

// Sources start on old field boundaries: a copy reads fields of the widths it writes, a double->single
// an 8-byte field, a flag or choice a 1-byte field.
TEST_F(LayoutTables, SourcesFollowTheOldLayout) {
    for (const TConverterRecord* c : RowConverters()) {
        SCOPED_TRACE(c->Name);
        if (!c->OldLayout) continue;
        const TLabelSet* set = FindLabelSet(c->OldLayout);
        ASSERT_NE(set, nullptr) << c->OldLayout;
        const std::span<const TOldSlot> old = LabelSetSlots(*set);
        EXPECT_EQ(old.size(), c->OldNbParam);
        EXPECT_EQ(set->OldSweepSize, c->OldSweepSize);
        for (const TMapRow& r : c->Rows) {
            SCOPED_TRACE(::testing::Message() << "current field " << int(r.Field));
            auto widthAt = [&](int offset) {
                const int i = SlotAt(old, offset);
                return i < 0 ? -1 : int(old[static_cast<size_t>(i)].Width);
            };
            if (r.Flag >= 0) {
                EXPECT_EQ(widthAt(r.Flag), 1);
            }
            if (r.Flag2 >= 0) {
                EXPECT_EQ(widthAt(r.Flag2), 1);
            }
            if (r.Source != ESource::Old || r.FixUp == EFixUp::OCFlagToSelector) continue;
            if (r.FixUp == EFixUp::DoubleToSingle) {
                EXPECT_EQ(widthAt(r.From), 8);
            }
            if (r.FixUp == EFixUp::Ratio) {
                EXPECT_EQ(widthAt(r.From), 4);
                EXPECT_EQ(widthAt(r.Alt), 8);
            }
            if (r.Alt >= 0 && r.FixUp != EFixUp::Ratio) {
                EXPECT_EQ(widthAt(r.Alt), r.Width);
            }
            if (r.FixUp == EFixUp::Copy) {
                // The old fields of the run have the widths of the current fields, one by one.
                int at = r.From;
                for (int f = r.Field; f < r.Field + r.Count; ++f) {
                    const int w =
                        catalogue::ParamTypeSize(c->Code, f, catalogue::TechniqueTables().PARAM_TYPE_FILE);
                    EXPECT_EQ(widthAt(at), w) << "old +" << at;
                    at += w;
                }
            } else {
                EXPECT_GE(widthAt(r.From), 1) << "old +" << r.From;
            }
        }
    }
}

// Converters that keep the name they had when an earlier layout was current.
const std::set<std::string> kNamedBeforeTheCurrentLayout = {"CopyZIRparam0_2", "CopyZIRparam1_2",
                                                            "CopySPFCparam0_1", "CopySMPparam0_1"};
// Converters of the text reader only: both layouts of their technique carry the same version byte (TTL
// out), or a printed table lists the fields in another order than the stored block (CV ADV).
const std::set<std::string> kTextOnlyConverters = {"CopyTTLOUTparam0_1", "CopyCVALUtable0_1"};

// The registry of the data files names the converters with the same counts and sizes; the block of
// the current version is never converted, and the converter's name ends in that version.
TEST_F(LayoutTables, RegistryRowsAgree) {
    for (const TConverterRecord* c : AllConverterRecords()) {
        SCOPED_TRACE(c->Name);
        const std::string name = c->Name;
        int rows = 0;
        for (int code = 1; code <= catalogue::kMaxExpCode; ++code) {
            std::vector<datafiles::TOldLayout> found;
            for (int v = 0; v < 32; ++v)
                found.push_back(datafiles::FindOldLayout(code, static_cast<uint8_t>(v), -1));
            for (int n = 0; n <= catalogue::NB_PARAM_MAX; ++n)
                found.push_back(datafiles::FindOldLayout(code, 255, n));
            bool names = false;
            for (const datafiles::TOldLayout& l : found) {
                if (l.Converter != c->Name) continue;
                names = true;
                EXPECT_EQ(l.OldCount, c->OldNbParam) << code;
                EXPECT_EQ(l.OldSweepSize, c->OldSweepSize) << code;
                EXPECT_EQ(l.SweepSize, c->SweepSize) << code;
            }
            if (!names) continue;
            ++rows;
            EXPECT_EQ(catalogue::TechniqueTables().NB_PARAM_GRID[code], c->NbParam) << code;
            const uint8_t current = datafiles::ParamBlockVersion(code);
            EXPECT_TRUE(
                datafiles::FindOldLayout(code, current, catalogue::TechniqueTables().NB_PARAM_GRID[code])
                    .Converter.empty())
                << code;
            if (!kNamedBeforeTheCurrentLayout.count(name)) {
                EXPECT_EQ(name.substr(name.rfind('_') + 1), std::to_string(current)) << code;
            }
        }
        EXPECT_EQ(rows == 0, kTextOnlyConverters.count(name) == 1);
        EXPECT_TRUE(FindLayoutConverter(c->Name));
    }
}

TEST_F(LayoutTables, AttemptsPairALabelSetWithItsConverter) {
    auto tables = std::make_unique<TOldTitleTables>();
    for (int code = 1; code <= catalogue::kMaxExpCode; ++code) {
        for (const TResolvedAttempt& a : TextAttempts(code)) {
            ASSERT_NE(a.LabelSet, nullptr) << code;
            ASSERT_NE(a.Converter, nullptr) << code;
            SCOPED_TRACE(::testing::Message() << code << " " << a.LabelSet->Name << " " << a.Converter->Name);
            // A set shared by copies of a technique may write the first code's row only: the copies then
            // parse again with what an earlier attempt left in their rows.
            const std::span<const int16_t> codes(a.LabelSet->Codes);
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
                EXPECT_NE(TextAttempts(code)[0].LabelSet, a.LabelSet);
                continue;
            }
            tables->Counts[code] = 0;
            FillLabelSet(*a.LabelSet, *tables);
            EXPECT_EQ(tables->Counts[code], a.Converter->OldNbParam);
            EXPECT_EQ(catalogue::StepSize(code, tables->Counts[code], tables->Types),
                      a.Converter->OldSweepSize);
            EXPECT_EQ(catalogue::TechniqueTables().NB_PARAM_GRID[code], a.Converter->NbParam);
        }
    }
}

// A printed table is converted in the order of its own labels: the converter of each attempt reads the
// layout that the attempt's label set describes.
TEST_F(LayoutTables, AttemptsConvertInTheOrderOfTheirLabelSet) {
    std::set<std::string> without;
    for (int code = 1; code <= catalogue::kMaxExpCode; ++code)
        for (const TResolvedAttempt& a : TextAttempts(code)) {
            ASSERT_NE(a.LabelSet, nullptr) << code;
            ASSERT_NE(a.Converter, nullptr) << code;
            if (!a.Converter->OldLayout) {
                without.insert(a.Converter->Name);
                continue;
            }
            // A set that respells another describes the other's layout.
            auto layoutOf = [](const TLabelSet* set) {
                return std::string(set->Base ? set->Base : set->Name);
            };
            const TLabelSet* read = FindLabelSet(a.Converter->OldLayout);
            ASSERT_NE(read, nullptr) << a.Converter->OldLayout;
            EXPECT_EQ(layoutOf(read), layoutOf(a.LabelSet)) << code << " " << a.LabelSet->Name;
        }
    EXPECT_TRUE(without.empty()) << ::testing::PrintToString(without);
}

// A respelled row names current slots and spells at least one of them otherwise (a row may also
// write a slot with its current label).
TEST_F(LayoutTables, RespelledRowsNameCurrentSlots) {
    for (int code = 1; code <= catalogue::kMaxExpCode; ++code)
        for (std::span<const TLabelPatch> row : RespelledLabels(code)) {
            int respelled = 0;
            for (const TLabelPatch& p : row) {
                EXPECT_LT(p.Slot, catalogue::TechniqueTables().NB_PARAM_GRID[code]) << code;
                respelled += std::string(p.Label) != catalogue::TechniqueTables().PARAM_TITLE[code][p.Slot];
            }
            EXPECT_GE(respelled, 1) << code;
        }
}

// A label set writes its rows only: the count, labels and types of its slots, and the kinds it gives;
// a kind it does not give keeps what the table held.
TEST_F(LayoutTables, LabelSetsWriteTheirRowsOnly) {
    auto t = std::make_unique<TOldTitleTables>();
    for (auto& row : t->Kinds)
        for (uint8_t& k : row)
            k = 77;
    const TLabelSet* set = FindLabelSet("SetCVOldTitles01b");
    ASSERT_NE(set, nullptr);
    FillLabelSet(*set, *t);
    EXPECT_EQ(t->Counts[6], 18);
    EXPECT_EQ(t->Titles[6][0], "tr (h:m:s)");
    EXPECT_EQ(t->Titles[6][10], "dt (s)");
    EXPECT_EQ(t->Titles[6][13], "filter");
    EXPECT_EQ(t->Titles[6][17], "UL3");
    EXPECT_EQ(t->Types[6][10], 3);
    EXPECT_EQ(t->Kinds[6][0], 77);
    EXPECT_EQ(t->Kinds[6][12], 8);
    EXPECT_EQ(t->Kinds[6][13], 9);
    EXPECT_EQ(t->Titles[6][18], "");
    EXPECT_EQ(t->Counts[51], 0);
    // The OCV set writes the rows of both codes that share the technique.
    FillLabelSet(*FindLabelSet("SetOCVOldTitles0"), *t);
    for (int code : {11, 48}) {
        EXPECT_EQ(t->Counts[code], 4);
        EXPECT_EQ(t->Titles[code][3], "dtR (s)");
        EXPECT_EQ(t->Types[code][0], 7);
        EXPECT_EQ(t->Kinds[code][1], 10);
    }
    // The LASV set is the catalogue's own filler.
    FillLabelSet(*FindLabelSet("SetLASVOldTitles"), *t);
    EXPECT_EQ(t->Counts[91], 14);
}

TEST_F(LayoutTables, TextAttemptsInTheirOrder) {
    std::vector<std::string> cv;
    for (const TResolvedAttempt& a : TextAttempts(6))
        cv.push_back(std::string(a.LabelSet->Name) + " " + a.Converter->Name);
    EXPECT_EQ(cv, (std::vector<std::string>{
                      "SetCVOldTitles3 CopyCVparam3_4", "SetCVOldTitles3b CopyCVparam3_4",
                      "SetCVOldTitles2 CopyCVparam2_4", "SetCVOldTitles2b CopyCVparam2_4",
                      "SetCVOldTitles01 CopyCVparam01_4", "SetCVOldTitles01b CopyCVparam01_4"}));
    for (int code : {11, 48}) {
        ASSERT_EQ(TextAttempts(code).size(), 1u);
        EXPECT_STREQ(TextAttempts(code)[0].Converter->Name, "CopyOCVparam0_1");
    }
    EXPECT_EQ(TextAttempts(40).size(), 2u);
    EXPECT_TRUE(TextAttempts(93).empty());
    // Code 11 alone tries its current layout with the first four labels respelled.
    const auto respelled = RespelledLabels(11);
    ASSERT_EQ(respelled.size(), 1u);
    std::vector<std::string> labels;
    for (const TLabelPatch& p : respelled[0])
        labels.push_back(std::to_string(p.Slot) + " " + p.Label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"0 tr (h:m:s)", "1 dUr/dt (mV/h)", "2 dUr (mV)", "3 dtr (s)"}));
    EXPECT_TRUE(RespelledLabels(48).empty());
}

// Run on a block of three sweeps, every converter writes each byte of each sweep exactly once.
TEST_F(LayoutTables, EveryByteIsWrittenOnce) {
    const float extras[2] = {-1.5f, 2.5f};
    for (const TConverterRecord* c : RowConverters()) {
        SCOPED_TRACE(c->Name);
        datafiles::TParamBlock o, n;
        o.NbSweep = n.NbSweep = 3;
        o.NbParam = c->OldNbParam;
        n.NbParam = c->NbParam;
        o.pBuf.resize(3u * c->OldSweepSize);
        for (size_t i = 0; i < o.pBuf.size(); ++i)
            o.pBuf[i] = static_cast<uint8_t>(i * 7);
        o.BufSize = static_cast<int32_t>(o.pBuf.size());
        n.pBuf.assign(3u * c->SweepSize, 0);
        n.BufSize = static_cast<int32_t>(n.pBuf.size());
        std::vector<uint8_t> written;
        ASSERT_TRUE(RunConverter(*c, n, o, c->SweepSize, c->OldSweepSize, extras, &written));
        ASSERT_EQ(written.size(), n.pBuf.size());
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i], 1) << "byte " << i;
    }
}

struct TRegistryRowForTest {
    int Code;
    uint32_t VersionMask;
    int CountAlt;
    const char* Converter;
    int OldCount;
    int OldSweep;
    int Sweep;
    bool Fallback;
};

const TRegistryRowForTest kRegistryRowsForTest[] = {
#include "datafiles/ParamLayoutRows.inc"
};

// Every converter that the data files' layout table names resolves.
TEST_F(LayoutTables, EveryRegistryNameResolves) {
    std::set<std::string> unresolved, names;
    for (const TRegistryRowForTest& r : kRegistryRowsForTest) {
        names.insert(r.Converter);
        if (!FindLayoutConverter(r.Converter)) unresolved.insert(r.Converter);
    }
    EXPECT_EQ(names.size(), 175u);
    EXPECT_TRUE(unresolved.empty()) << ::testing::PrintToString(unresolved);
    // The text reader's own converter, which no row names.
    EXPECT_TRUE(FindLayoutConverter("CopyTTLOUTparam0_1"));
}

} // namespace
} // namespace lu::history
