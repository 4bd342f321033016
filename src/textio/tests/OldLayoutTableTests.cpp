// Technique parameter tables printed with the labels of an older layout, family by family, read back
// through the text reader: each converts to the block that its converter makes of the same old values.
// The tables are rendered here, value by value (selections by the names a printed table gives them), with the
// kinds the reader has in hand when it tries the set (those of the sets tried before it stay where the set
// gives none).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ParamValueTexts.h"
#include "datafiles/Services.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "catalogue/ValueVocabulary.h"
#include "techniques/history/LayoutEngine.h"
#include "techniques/history/LayoutFamilies.h"
#include "textio/ParamTable.h"
#include "textio/ParamTextReader.h"

namespace lu::textio::oldlayouts {
namespace {

namespace cat = lu::catalogue;
namespace pk = lu::catalogue::pkind;
namespace pt = lu::catalogue::ptype;

const float kOldTableExtras[2] = {-2.5f, 7.5f};
constexpr int kSequences = 2;

std::string OldTableCell(const std::string& text) {
    std::string t = text;
    if (t.size() < kParamColumnWidth) t.append(kParamColumnWidth - t.size(), ' ');
    return t;
}

// The current slot holding byte i of a block (sweeps one after the other).
std::string SlotAt(int code, size_t i) {
    size_t sweep = 0;
    for (int k = 0; k < cat::TechniqueTables().NB_PARAM_GRID[code]; ++k)
        sweep += cat::TypeWidth(cat::TechniqueTables().PARAM_TYPE_FILE[code][k]);
    if (sweep == 0) return "?";
    size_t at = i % sweep, offset = 0;
    for (int k = 0; k < cat::TechniqueTables().NB_PARAM_GRID[code]; ++k) {
        const size_t w = cat::TypeWidth(cat::TechniqueTables().PARAM_TYPE_FILE[code][k]);
        if (at < offset + w)
            return std::to_string(k) + " " + cat::TechniqueTables().PARAM_TITLE[code][k] + " type " +
                   std::to_string(cat::TechniqueTables().PARAM_TYPE_FILE[code][k]) + " kind " +
                   std::to_string(cat::TechniqueTables().PARAM_KIND[code][k]);
        offset += w;
    }
    return "?";
}

std::string Number(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

// One old value of slot `slot` in sequence `s`: its stored bytes and the text a table shows for it.
void OldValue(int code, uint8_t type, uint8_t kind, int slot, int s, std::vector<uint8_t>& bytes,
              std::string& text) {
    uint8_t b[8] = {};
    const double x = 0.25 * (slot + 1) + s;
    switch (type) {
    case pt::Byte:
    case pt::Selection:
    case pt::ModeByte:
    case pt::CheckBox: {
        uint8_t v = static_cast<uint8_t>((slot + s) % 3);
        text = std::to_string(v);
        if (type == pt::Byte && kind != 0 && kind != pk::IRange) {
            // A value every vocabulary holds, written as the printed table names it.
            v = static_cast<uint8_t>(s % 2);
            if (kind == pk::CurrentUnit || kind == pk::ChargeUnit) v = static_cast<uint8_t>(1 + s);
            if (kind == pk::EReference) v = static_cast<uint8_t>((slot + s) % 5);
            const std::string named = datafiles::ParamValueToText(cat::TechniqueTables(), code, slot, s,
                                                                  nullptr, nullptr, false, kind, v);
            if (!named.empty()) text = named;
        }
        bytes.push_back(v);
        return;
    }
    case pt::None: // an empty row
        text.clear();
        return;
    case pt::SingleDate:
        datafiles::PutF32(b, static_cast<float>(45000 + slot + s));
        text = foundation::SafeDateToStr(45000 + slot + s);
        bytes.insert(bytes.end(), b, b + 4);
        return;
    case pt::SingleTime:
        datafiles::PutF32(b, static_cast<float>(0.25 + 0.125 * s));
        text = foundation::SafeTimeToStr(0.25 + 0.125 * s);
        bytes.insert(bytes.end(), b, b + 4);
        return;
    case pt::Integer:
        datafiles::PutI32(b, slot + 10 * s);
        text = std::to_string(slot + 10 * s);
        bytes.insert(bytes.end(), b, b + 4);
        return;
    case pt::Double:
        datafiles::PutF64(b, x);
        text = Number(x);
        bytes.insert(bytes.end(), b, b + 8);
        return;
    case pt::DoubleHMS:
    case pt::SingleHMS:
        text = "0:0:" + Number(x);
        break;
    case pt::DoubleHM:
    case pt::SingleHM:
        text = "0:" + std::to_string(slot + s + 1);
        break;
    case pt::DoubleMS:
    case pt::SingleMS:
        text = "0:" + std::to_string(slot + s + 1);
        break;
    default:
        datafiles::PutF32(b, static_cast<float>(x));
        text = Number(x);
        bytes.insert(bytes.end(), b, b + 4);
        return;
    }
    // Durations: seconds, minutes times 60, or seconds.
    const double seconds = type == pt::DoubleHM || type == pt::SingleHM   ? 60.0 * (slot + s + 1)
                           : type == pt::DoubleMS || type == pt::SingleMS ? slot + s + 1
                                                                          : x;
    if (cat::TypeWidth(type) == 8) {
        datafiles::PutF64(b, seconds);
        bytes.insert(bytes.end(), b, b + 8);
    } else {
        datafiles::PutF32(b, static_cast<float>(seconds));
        bytes.insert(bytes.end(), b, b + 4);
    }
}

class OldLayoutTables : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::SetDecimalSeparator('.');
        datafiles::DataFilesServices().CurrentRangeName.Bind(
            [](int entry) { return instruments::CurrentRangeName(entry); });
    }
    void TearDown() override { datafiles::DataFilesServices().CurrentRangeName.Unbind(); }

    // Prints a table of two sequences with the labels of `set` (for technique `code`), reads it through
    // the text reader and compares with the block the set's converter makes of the same old values.
    void ReadOldTable(const history::TLabelSet& set, int16_t code) {
        SCOPED_TRACE(::testing::Message() << set.Name << " code " << code);
        // The labels of this set and the kinds the reader holds when it reaches it.
        auto kinds = std::make_unique<history::TOldTitleTables>();
        const history::TConverterRecord* converter = nullptr;
        for (const history::TResolvedAttempt& a : history::TextAttempts(code)) {
            history::FillLabelSet(*a.LabelSet, *kinds);
            if (a.LabelSet == &set) {
                converter = a.Converter;
                break;
            }
        }
        ASSERT_NE(converter, nullptr);
        // The types the reader reads the table with.
        history::ReadCopiedIntegersAsSingles(*converter, code, catalogue::TechniqueTables(), *kinds);
        const std::span<const history::TOldSlot> oldSlots = history::LabelSetSlots(set);
        datafiles::TParamBlock old;
        old.NbSweep = kSequences;
        old.NbParam = static_cast<uint16_t>(oldSlots.size());
        std::vector<std::string> lines(oldSlots.size());
        std::string text = OldTableCell("Ns");
        for (int s = 0; s < kSequences; ++s) {
            text += OldTableCell(std::to_string(s));
            for (size_t i = 0; i < oldSlots.size(); ++i) {
                std::string cell;
                OldValue(code, kinds->Types[code][i], kinds->Kinds[code][i], static_cast<int>(i), s, old.pBuf,
                         cell);
                if (s == 0) lines[i] = OldTableCell(kinds->Titles[code][i]);
                lines[i] += OldTableCell(cell);
            }
        }
        text += "\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        old.BufSize = static_cast<int32_t>(old.pBuf.size());
        Folder.WriteFile("old.txt", "Technique : test\r\n" + text + "after\r\n");
        datafiles::TParamBlock read;
        const auto readText = [&] {
            TTextLineSource source;
            if (!OpenTextLineSource(source, Folder.Root() + "old.txt") || !ReadNextTextLine(source))
                return false;
            const bool ok = ReadTechniqueParamsText(catalogue::TechniqueTables(), source, code, read, true,
                                                    true, {}, kOldTableExtras);
            CloseTextLineSource(source);
            return ok;
        };
        if (old.pBuf.size() != static_cast<size_t>(kSequences * converter->OldSweepSize)) {
            // The set does not describe the fields its converter reads: the table is refused.
            EXPECT_FALSE(readText()) << text;
            Refused.push_back(set.Name);
            return;
        }

        datafiles::TParamBlock want;
        want.NbSweep = kSequences;
        want.NbParam = converter->NbParam;
        want.pBuf.assign(static_cast<size_t>(kSequences * converter->SweepSize), 0);
        want.BufSize = static_cast<int32_t>(want.pBuf.size());
        ASSERT_TRUE(history::RunConverter(*converter, want, old, converter->SweepSize,
                                          converter->OldSweepSize, kOldTableExtras));

        const bool ok = readText();
        if (set.Base) {
            TTextLineSource source;
            // A table in the second spelling of a layout is not read with the first.
            auto base = std::make_unique<history::TOldTitleTables>();
            history::FillLabelSet(*history::FindLabelSet(set.Base), *base);
            const TParamTables first{base->Counts, base->Titles, &base->Types, base->Kinds};
            ASSERT_TRUE(OpenTextLineSource(source, Folder.Root() + "old.txt"));
            ASSERT_TRUE(ReadNextTextLine(source));
            datafiles::TParamBlock none;
            EXPECT_FALSE(ReadParamTable(source, code, none, true, true, first, TableIRangeSet({})));
            CloseTextLineSource(source);
        }
        ASSERT_TRUE(ok) << text;
        EXPECT_EQ(read.NbSweep, kSequences);
        EXPECT_EQ(read.NbParam, converter->NbParam);
        ASSERT_EQ(read.pBuf.size(), want.pBuf.size());
        for (size_t i = 0; i < want.pBuf.size(); ++i)
            ASSERT_EQ(int(read.pBuf[i]), int(want.pBuf[i]))
                << "byte " << i << " (" << SlotAt(code, i) << ")\n"
                << text;
    }

    // Every label set of these families, for each of its techniques; the number of tables read.
    int ReadEachOldTable(std::initializer_list<const history::TLayoutFamily*> families) {
        int tables = 0;
        for (const history::TLayoutFamily* family : families)
            for (const history::TLabelSet& set : family->LabelSets) {
                if (set.External) continue; // filled by the catalogue, not rendered here
                for (int16_t code : set.Codes) {
                    if (code == 0) break;
                    ReadOldTable(set, code);
                    ++tables;
                }
            }
        return tables;
    }

    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
    std::vector<std::string> Refused; // label sets whose tables the reader refuses
};

TEST_F(OldLayoutTables, EachOldLabelSetReadsToItsConvertedBlock) {
    // 63 label sets, the layout-6 set of GCPL in three rows.
    EXPECT_EQ(
        ReadEachOldTable({&history::GcplLayouts(), &history::Gcpl2And3Layouts(), &history::Gcpl4And5Layouts(),
                          &history::BatteryDischargeLayouts(), &history::CorrosionPolarizationLayouts(),
                          &history::PittingTemperatureLayouts(), &history::MultielectrodePittingLayouts()}),
        65);
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(OldLayoutTables, EachOldLabelSetOfTheChronoImpedancePulseAndModularFamilies) {
    EXPECT_EQ(ReadEachOldTable({&history::ChronoLayouts(), &history::ImpedanceLayouts(),
                                &history::StaircaseImpedanceLayouts(), &history::PulseLayouts(),
                                &history::ModularPotentioLayouts(), &history::ModularGalvanoLayouts(),
                                &history::TriggerWaitLayouts(), &history::IRCompensationLayouts(),
                                &history::PCGALayouts()}),
              62);
    EXPECT_TRUE(Refused.empty()) << ::testing::PrintToString(Refused);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

TEST_F(OldLayoutTables, EachOldLabelSetOfTheVoltammetryZeroCurrentCorrelationSpecialAndOwnFamilies) {
    EXPECT_EQ(ReadEachOldTable({&history::VoltammetryLayouts(), &history::SinusoidalLayouts(),
                                &history::ZeroCurrentLayouts(), &history::CorrelationStepLayouts(),
                                &history::SpecialModularLayouts(), &history::OwnChronoLayouts(),
                                &history::OwnSweepPulseLayouts(), &history::OwnCorrosionLayouts(),
                                &history::OwnImpedanceLayouts()}),
              70);
    // PSP layout 0 included: its table reads to the block its converter makes.
    EXPECT_TRUE(Refused.empty()) << ::testing::PrintToString(Refused);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::textio::oldlayouts
