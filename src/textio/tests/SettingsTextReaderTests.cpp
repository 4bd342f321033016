// The settings description read back: the first line and the technique line, full descriptions
// written by the description writer (with "." and "," as separator), hand-made lines for the value
// rules, truncated and malformed texts, and text logs with their change entries.
#include <gtest/gtest.h>

#include <cmath>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/LeBytes.h"
#include "datafiles/Services.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "foundation/SettingChoices.h"
#include "instruments/InstrumentCatalogue.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "textio/SettingsTextReader.h"

using namespace lu;
using namespace lu::textio;

namespace {

class SettingsTextReaderTest : public ::testing::Test {
protected:
    void SetUp() override {}
    int Check(const std::string& text, int16_t& code, bool skipLine = false) {
        Folder.WriteFile("log.txt", text);
        TTextLineSource source;
        const int result = CheckSettingsHeader(source, Folder.Root() + "log.txt", "Ondrix LOG FILE",
                                               "XLQ LOG FILE", skipLine, true, code);
        Line = source.Line;
        CloseTextLineSource(source);
        return result;
    }
    test::TTempProgramFolder Folder;
    test::TScriptedMessageBoxes Boxes;
    std::string Line;
};

TEST_F(SettingsTextReaderTest, HeaderAndTechnique) {
    const std::string cv = catalogue::TechniqueTables().OrgrmString[6];
    struct TCase {
        std::string Text;
        int Result;
        int Code;
    };
    const TCase cases[] = {
        {"Ondrix LOG FILE\r\n\r\n" + cv + "\r\nRun on channel : 1\r\n", shOk, 6},
        {"ondrix log file\r\nCyclic Voltametry\r\nRun on channel : 1\r\n", shOk, 6},
        {"XLQ LOG FILE\r\nPotentio Electrochmical Impedance Spectroscopy\r\nRun on channel : 1\r\n", shOk,
         29},
        {"Ondrix LOG FILE\r\n" + catalogue::TechniqueTables().OrgrmString[115], shOk, 115},
        {"ondrix luvenor setting file\r\n" + cv + "\r\n", shSettingsFile, 0},
        {"\r\nOndrix LOG FILE\r\n" + cv + "\r\nRun on channel : 1\r\n", shFailed, 0},
        {"Ondrix LOG FILE\n" + cv + "\nRun on channel : 1\n", shFailed, 0},
        {"Ondrix LOG FILE\r\nNo such technique\r\nRun on channel : 1\r\n", shFailed, 0},
        {"Ondrix LOG FILE\r\n" + cv, shFailed, 0},
        {"", shFailed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        int16_t code = -1;
        EXPECT_EQ(Check(c.Text, code), c.Result);
        EXPECT_EQ(code, c.Code);
    }
    // A text data file's header line count is passed over; the state stands on the line after the technique.
    int16_t code = 0;
    EXPECT_EQ(
        Check("Ondrix LOG FILE\r\nNb header lines : 9\r\n" + cv + "\r\nRun on channel : 1\r\n", code, true),
        shOk);
    EXPECT_EQ(Line, "Run on channel : 1");
}

TEST(SettingsTextLines, LabelsAndValues) {
    std::string a = "untouched", b, c;
    EXPECT_TRUE(ParseLabelValue("\tEwe min = -10.5 V", "\tEwe min = ", " V", a));
    EXPECT_EQ(a, "-10.5");
    EXPECT_TRUE(ParseLabelValue("User : ", "User : ", "", a));
    EXPECT_EQ(a, "");
    a = "untouched";
    EXPECT_FALSE(ParseLabelValue("\tEwe min = -10.5 mV", "\tEwe max = ", " V", a));
    EXPECT_FALSE(ParseLabelValue("Ewe", "Ewe = ", "", a));
    EXPECT_EQ(a, "untouched");
    // Matched on the first 255 characters only: a suffix beyond them is not seen.
    const std::string longLine = "Comments : " + std::string(300, 'x') + " end";
    EXPECT_FALSE(ParseLabelValue(longLine, "Comments : ", " end", a));
    ASSERT_TRUE(ParseLabelValue(longLine, "Comments : ", "", a));
    EXPECT_EQ(a.size(), 255u - 11u);

    // The last separator before the suffix splits the two values.
    ASSERT_TRUE(ParseTwoLabelValues("Reference electrode : Ag (AgCl) (0.197 V)",
                                    "Reference electrode : ", " (", " V)", a, b));
    EXPECT_EQ(a, "Ag (AgCl)");
    EXPECT_EQ(b, "0.197");
    EXPECT_FALSE(ParseTwoLabelValues("Run on channel : 3", "Run on channel : ", " (SN ", ")", a, b));

    ASSERT_TRUE(ParseThreeLabelValues("Loop 2 from point number 40 to 59", "Loop ", " from point number ",
                                      " to ", a, b, c));
    EXPECT_EQ(a, "2");
    EXPECT_EQ(b, "40");
    EXPECT_EQ(c, "59");
    EXPECT_FALSE(ParseThreeLabelValues("Loop 2 from point number 40", "Loop ", " from point number ", " to ",
                                       a, b, c));
    EXPECT_FALSE(ParseThreeLabelValues("Loop 2 to 40 from point number 59", "Loop ", " from point number ",
                                       " to ", a, b, c));
}

namespace cat = lu::catalogue;
using datafiles::TAdvancedParams;
using datafiles::TCellCharacteristics;
using datafiles::TExtDevConfig;

constexpr int kDescCvCode = 6;
constexpr int kDescPauseCode = 115;
constexpr int kDescModel = 1;

std::vector<std::string> DescLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

class SettingsDescriptionReaderTest : public SettingsTextReaderTest {
protected:
    void SetUp() override {
        SettingsTextReaderTest::SetUp();
        instruments::InitialiseInstrumentCatalogue(); // the range names, as the program has them
        foundation::SetDecimalSeparator('.');
        datafiles::DataFilesServices().CurrentRangeName.Bind(
            [](int entry) { return instruments::CurrentRangeName(entry); });
    }
    void TearDown() override {
        foundation::SetDecimalSeparator('.');
        datafiles::DataFilesServices().CurrentRangeName.Unbind();
    }
    // A run of CV with every block of the description filled.
    static datafiles::TLogHead FullHead() {
        using A = TAdvancedParams;
        using C = TCellCharacteristics;
        using E = TExtDevConfig;
        datafiles::TLogHead h;
        h.ExpCode = kDescCvCode;
        h.LogRecord.SetU8(TRunChannelInfo::oChannel, 2);
        h.LogRecord.SetI32(TRunChannelInfo::oSerial, 12);
        for (int c : {1, 2})
            h.LogRecord.SetU8(TRunChannelInfo::oGroupFlags + static_cast<size_t>(c - 1), 1);
        h.LogRecord.SetU8(TRunChannelInfo::oGroupKind, 1);
        h.LogRecord.SetStr(TRunChannelInfo::oUserName, 31, "operator");
        h.AdvParams.SetU8(A::oComplianceSet, 1);
        h.AdvParams.SetI8(A::oComplianceOffset, -5);
        h.AdvParams.SetU8(A::oAutoCompliance, 1);
        h.AdvParams.SetU8(A::oConnectionSet, 1);
        h.AdvParams.SetConnectionMode(1);
        h.AdvParams.SetU8(A::oEweRangeSet, 1);
        h.AdvParams.SetEweCtrlRange(-2.5f, 4.25f);
        h.AdvParams.SetU8(A::oFilterSet, 1);
        h.AdvParams.SetU8(A::oFilter, 1);
        h.AdvParams.SetU8(A::oLimitsSet, 1);
        const size_t l = A::oLimits;
        for (size_t flag : {0, 1, 2, 3})
            h.AdvParams.SetU8(l + flag, 1);
        h.AdvParams.SetF32(l + 8, -1.5f);
        h.AdvParams.SetF32(l + 12, 2.25f);
        h.AdvParams.SetF32(l + 16, 12.5f);
        h.AdvParams.SetF32(l + 20, 7200.0f);
        h.AdvParams.SetF32(l + 28, 0.1f);
        h.AdvParams.SetU8(l + 40, 1);
        h.AdvParams.SetU8(l + 41, 1);
        h.AdvParams.SetF32(l + 44, 0.75f);
        h.AdvParams.SetU8(A::oGroundSet, 1);
        h.AdvParams.SetU8(A::oGround, 1);
        h.IRComp.SetU8(datafiles::TIRCompensation::oPresent, 1);
        h.IRComp.SetU8(datafiles::TIRCompensation::oSelected, 1);
        h.IRComp.SetF32(datafiles::TIRCompensation::oResistance, 12.5f);
        datafiles::PutF64(h.RunInfo.Bytes.data() + TRunRecord::oStart, 46000.5);
        h.RunInfo.SetStr(TRunRecord::oPath, 255, "/data/run/cv.kxr");
        h.RunInfo.SetStr(TRunRecord::oHost, 50, "bench");
        h.RunInfo.SetStr(TRunRecord::oAddress, 50, "192.168.0.7");
        h.RunInfo.SetStr(TRunRecord::oSoftware, 6, "6.95");
        h.RunInfo.SetStr(TRunRecord::oServer, 6, "1.20");
        h.RunInfo.SetStr(TRunRecord::oInterpreter, 6, "3.10");
        h.RunInfo.SetU8(TRunRecord::oModel, kDescModel);
        h.RunInfo.SetStr(TRunRecord::oSerial, 16, "0042");
        datafiles::InitCellCharacteristics(h.CellChar);
        h.CellChar.SetStr(C::oMaterial, 80, "Pt");
        h.CellChar.SetStr(C::oInitialState, 80, "polished");
        h.CellChar.SetStr(C::oElectrolyte, 80, "KCl 0.1 M");
        h.CellChar.SetStr(C::oComments, 255, "first line\r\nsecond line");
        h.CellChar.SetU8(C::oBatteryFlag, 1);
        h.CellChar.SetF32(C::oMassActive, 12.5f);
        h.CellChar.SetF32(C::oXStart, 0.5f);
        h.CellChar.SetF32(C::oMolWeight, 96.25f);
        h.CellChar.SetF32(C::oAtomicWeight, 6.941f);
        h.CellChar.SetF32(C::oX0, 0.25f);
        h.CellChar.SetI16(C::oElectrons, 2);
        h.CellChar.SetF32(C::oCapacity, 2000.0f);
        h.CellChar.SetU8(C::oCapacityUnit, 0);
        h.CellChar.SetU8(C::oAmplifier, 2);
        h.CellChar.SetStr(C::oRefName, 50, "Ag (AgCl)");
        h.CellChar.SetF32(C::oRefPotential, 0.197f);
        h.CellChar.SetF32(C::oSurface, 1.5f);
        h.CellChar.SetU8(C::oSurfaceUnit, 3);
        h.CellChar.SetF32(C::oCharMass, 0.25f);
        h.CellChar.SetU8(C::oMassUnit, 2);
        h.RecordOptions.SetU8(datafiles::TRecordOptions::oRecEce, 1);
        h.RecordOptions.SetU8(datafiles::TRecordOptions::oRecAin1, 1);
        h.RecordOptions.SetU8(datafiles::TRecordOptions::oRecCharge, 1);
        h.Instrument.SetU8(datafiles::TInstrumentBlock::oAverageI, 1);
        h.Instrument.SetU8(datafiles::TInstrumentBlock::oAverageCount, 5);
        h.Instrument.SetU8(datafiles::TInstrumentBlock::oAverageAll, 1);
        h.Instrument.SetU8(datafiles::TInstrumentBlock::oFilePerLoop, 1);
        h.Instrument.SetU8(datafiles::TInstrumentBlock::oModelCode, kDescModel);
        h.Params = CvBlock(2);
        (void)E::oKind;
        return h;
    }
    static datafiles::TParamBlock CvBlock(int sweeps) {
        datafiles::TParamBlock b;
        b.NbSweep = static_cast<uint16_t>(sweeps);
        b.NbParam = cat::TechniqueTables().NB_PARAM_GRID[kDescCvCode];
        b.BufSize = cat::AllocParamBuffer(b.pBuf, kDescCvCode, sweeps, cat::TechniqueTables().PARAM_TYPE_FILE,
                                          b.NbParam);
        std::fill(b.pBuf.begin(), b.pBuf.end(), uint8_t{0});
        const int step = cat::StepSize(kDescCvCode, b.NbParam, cat::TechniqueTables().PARAM_TYPE_FILE);
        for (int s = 0; s < sweeps; ++s) {
            int offset = s * step;
            for (int p = 0; p < b.NbParam; ++p) {
                if (cat::TechniqueTables().PARAM_TYPE_FILE[kDescCvCode][p] == cat::ptype::Single)
                    datafiles::PutF32(b.pBuf.data() + offset, 0.5f * static_cast<float>(p + s) - 1.0f);
                // Range names repeat ("10 mA" is rows 1, 11 and others): the range is the "10 mA" that the
                // description's instrument, with its amplifier, offers, which a written "10 mA" reads back
                // as.
                if (cat::TechniqueTables().PARAM_KIND[kDescCvCode][p] == cat::pkind::IRange)
                    b.pBuf[static_cast<size_t>(offset)] = uint8_t{10};
                offset += cat::ParamTypeSize(kDescCvCode, p, cat::TechniqueTables().PARAM_TYPE_FILE);
            }
        }
        return b;
    }
    static TExtDevConfig Thermostat() {
        using E = TExtDevConfig;
        TExtDevConfig d;
        datafiles::ClearExtDevConfig(d);
        d.SetU8(E::oKind, instruments::extkind::Thermostat);
        d.SetU8(E::oDevice, 1);
        d.SetU8(E::oOutUsed, 1);
        d.SetStr(E::oOutTitle, 23,
                 "T/\xB0"
                 "C");
        d.SetU8(E::oOutMode, 1);
        d.SetF32(E::oQtyMin, 5);
        d.SetF32(E::oQtyMax, 95);
        d.SetF32(E::oOutMin, 4);
        d.SetF32(E::oOutMax, 20);
        d.SetU8(E::oAin2, 1);
        d.SetStr(E::oAin2 + E::oAinTitle, 23, "flow/mL");
        d.SetF32(E::oAin2 + E::oAinQtyMax, 10);
        d.SetF32(E::oAin2 + E::oAinVoltMax, 5);
        return d;
    }
    // The full description of `head` as a file target (with the log header) and as lines.
    std::string WriteLog(const std::string& name, const datafiles::TLogHead& head, const TExtDevConfig& dev,
                         const datafiles::TTextIDstrDynArray& units) {
        datafiles::TSettingsOutput out;
        out.Target = datafiles::stFile;
        EXPECT_TRUE(WriteRunInfo(cat::TechniqueTables(), out, "Ondrix LOG FILE", Folder.Root() + name, head,
                                 dev, units));
        return Folder.Root() + name;
    }
    static std::vector<std::string> Lines(const datafiles::TLogHead& head, const TExtDevConfig& dev,
                                          const datafiles::TTextIDstrDynArray& units) {
        TLinesTarget memo;
        datafiles::TSettingsOutput out;
        out.Target = datafiles::stList;
        out.Form = &memo;
        EXPECT_TRUE(WriteRunInfo(cat::TechniqueTables(), out, "", "", head, dev, units));
        return memo.Lines;
    }
    // A hand-made description of a Pause (no parameter lines): `run` after the user line, `device` after
    // the address line.
    static std::string Pause(const std::string& run, const std::string& device = "",
                             const std::string& channel = "Run on channel : 3\r\n") {
        return "Ondrix LOG FILE\r\n\r\n" + cat::TechniqueTables().OrgrmString[kDescPauseCode] + "\r\n\r\n" +
               channel + "User : me\r\n" + run +
               "Acquisition started on : 12/14/2026 10:20:30\r\nSaved on :\r\n\tFile : a.kxr\r\n"
               "\tDirectory : /d/\r\n\tHost : h\r\nAddress : here\r\n" +
               device + "end\r\n";
    }
    bool ReadText(const std::string& text, TSettingsText& s) {
        Folder.WriteFile("desc.kxl", text);
        return ReadSettingsFile(Folder.Root() + "desc.kxl", s);
    }
};

// A full description written by the writer reads back into records that hold what was put into them
// and that the writer prints the same, whatever the decimal separator of the writing and of the reading.
TEST_F(SettingsDescriptionReaderTest, WrittenDescriptionReadsBack) {
    const datafiles::TLogHead head = FullHead();
    const TExtDevConfig dev = Thermostat();
    const datafiles::TTextIDstrDynArray units{"pH", "O2/%"};
    for (char writing : {'.', ','}) {
        SCOPED_TRACE(writing);
        foundation::SetDecimalSeparator(writing);
        const std::string path = WriteLog("run.kxl", head, dev, units);
        const auto written = Lines(head, dev, units);
        foundation::SetDecimalSeparator(writing == '.' ? ',' : '.');
        TSettingsText s;
        ASSERT_TRUE(ReadSettingsFile(path, s));
        foundation::SetDecimalSeparator(writing);
        EXPECT_EQ(Lines(s.LogHead(), s.ExtDevice, s.CustomUnits), written);
        // The records read back hold what was put into them, as the description holds it: the user name
        // with the NUL the reader appends to a short one, the run record with the 16 channels and 20 ms time
        // base of a description without its configuration line. (The recording options read their values
        // of recordings left off as the reader's defaults: they are left to the lines above.)
        datafiles::TLogRecord channel = head.LogRecord;
        channel.SetStr(TRunChannelInfo::oUserName, TRunChannelInfo::kUserNameCapacity,
                       std::string("operator") + '\0');
        datafiles::TRunInfoRecord run = head.RunInfo;
        run.SetU8(TRunRecord::oChannels, 16);
        run.SetU8(TRunRecord::oTimeBase, 20);
        EXPECT_EQ(s.CellChar.Bytes, head.CellChar.Bytes);
        EXPECT_EQ(s.AdvParams.Bytes, head.AdvParams.Bytes);
        EXPECT_EQ(s.IRComp.Bytes, head.IRComp.Bytes);
        EXPECT_EQ(s.RunOptions.Bytes, head.Instrument.Bytes);
        EXPECT_EQ(s.RunChannel.Bytes, channel.Bytes);
        EXPECT_EQ(s.RunRecord.Bytes, run.Bytes);
        EXPECT_EQ(s.ExtDevice.Bytes, dev.Bytes);

        EXPECT_EQ(s.ExpCode, kDescCvCode);
        EXPECT_EQ(s.ModelCode(), kDescModel);
        EXPECT_TRUE(s.ModelKnown);
        EXPECT_TRUE(s.AmpKnown);
        EXPECT_EQ(s.CellChar.U8(TCellCharacteristics::oAmplifier), 2);
        EXPECT_EQ(s.CellChar.U8(TCellCharacteristics::oCable), 255);
        EXPECT_EQ(s.RunChannel.U8(TRunChannelInfo::oGroupKind), 1);
        EXPECT_EQ(s.RunChannel.I32(TRunChannelInfo::oSerial), 12);
        EXPECT_DOUBLE_EQ(RunStartTime(s.RunRecord), 46000.5);
        EXPECT_EQ(s.RunRecord.Str(TRunRecord::oPath, 255), "/data/run/cv.kxr");
        EXPECT_EQ(s.AdvParams.ComplianceCentre(), -5);
        EXPECT_FLOAT_EQ(s.AdvParams.F32(TAdvancedParams::oLimits + 20), 7200.0f);
        EXPECT_FLOAT_EQ(s.AdvParams.F32(TAdvancedParams::oLimits + 28), 0.1f);
        EXPECT_EQ(s.Params.NbSweep, 2);
        EXPECT_EQ(s.Params.pBuf, head.Params.pBuf);
        EXPECT_EQ(s.CustomUnits, units);
        EXPECT_EQ(s.ExtDevice.InputTitle(2), "flow/mL");
    }
}

// Every number of the cell's description, given values with more digits than the description shows and
// values it shows whole, is written and read back: each holds what was put in, to the three decimals its
// line gives it (in the unit the line names: the battery capacity in each of the twelve charge units), a
// single to single precision.
TEST_F(SettingsDescriptionReaderTest, EveryNumberOfTheCellDescriptionReadsBackAsPutIn) {
    using C = TCellCharacteristics;
    // The factor from mA.h to each charge unit, exact: A.h, mA.h, uA.h, nA.h, pA.h, fA.h, kC, C, mC, uC, nC,
    // pC.
    const double toUnit[12] = {1e-3, 1, 1e3, 1e6, 1e9, 1e12, 0.0036, 3.6, 3600, 3.6e6, 3.6e9, 3.6e12};
    const std::vector<double> values = {0.5, 12.345, 2000.0, 0.125, 1234.5678, 7.0e-4, 98765.4321};
    struct TField {
        const char* Name;
        size_t Offset;
        int CapacityUnit; // -1: not the capacity
        bool Battery;
    };
    std::vector<TField> fields = {{"mass of active material", C::oMassActive, -1, true},
                                  {"x", C::oXStart, -1, true},
                                  {"molecular weight", C::oMolWeight, -1, true},
                                  {"atomic weight", C::oAtomicWeight, -1, true},
                                  {"xo", C::oX0, -1, true},
                                  {"reference potential", C::oRefPotential, -1, true},
                                  {"surface", C::oSurface, -1, true},
                                  {"characteristic mass", C::oCharMass, -1, true},
                                  {"equivalent weight", C::oEqWeight, -1, false},
                                  {"density", C::oDensity, -1, false}};
    for (int unit = 0; unit < 12; ++unit)
        fields.push_back({"battery capacity", C::oCapacity, unit, true});
    const TExtDevConfig dev = Thermostat();
    std::vector<std::string> differences;
    int tried = 0;
    for (const TField& f : fields)
        for (double value : values) {
            datafiles::TLogHead head = FullHead();
            head.CellChar.SetU8(C::oBatteryFlag, f.Battery ? 1 : 0);
            const double factor = f.CapacityUnit >= 0 ? toUnit[f.CapacityUnit] : 1.0;
            if (f.CapacityUnit >= 0)
                head.CellChar.SetU8(C::oCapacityUnit, static_cast<uint8_t>(f.CapacityUnit));
            // The value put in, in the field's stored unit (mA.h for the capacity).
            const float put = static_cast<float>(value / factor);
            head.CellChar.SetF32(f.Offset, put);
            TSettingsText s;
            ASSERT_TRUE(ReadSettingsFile(WriteLog("cell.kxl", head, dev, {}), s)) << f.Name;
            ++tried;
            // Three decimals of the value in the line's unit, brought back to the stored unit.
            const double shown = std::round(static_cast<double>(put) * factor * 1000.0) / 1000.0;
            const float held = static_cast<float>(shown / factor), back = s.CellChar.F32(f.Offset);
            if (back != held)
                differences.push_back(
                    std::string(f.Name) +
                    (f.CapacityUnit >= 0
                         ? " in " + foundation::ChargeUnitName(static_cast<uint8_t>(f.CapacityUnit))
                         : std::string()) +
                    ": put " + std::to_string(put) + ", held " + std::to_string(held) + ", read " +
                    std::to_string(back));
        }
    EXPECT_EQ(tried, 22 * 7);
    for (const std::string& d : differences)
        ADD_FAILURE() << d;
}

// The value rules of the blocks, on hand-made lines.
TEST_F(SettingsDescriptionReaderTest, ValueRules) {
    using A = TAdvancedParams;
    using C = TCellCharacteristics;
    // Compliance spans and the Ewe control range that follows the offset.
    struct TCompliance {
        const char* Line;
        bool Set;
        int Offset;
    };
    for (const auto& c : {TCompliance{"CE vs. WE compliance from -10 V to 10 V", true, 0},
                          TCompliance{"CE vs. WE compliance from -20 V to 20 V", true, 0},
                          TCompliance{"CE vs. WE compliance from -5 V to 15 V", true, -5},
                          TCompliance{"CE vs. WE compliance from 0 V to 20 V", true, -10},
                          TCompliance{"CE vs. WE compliance from -15 V to 5 V", true, 5},
                          TCompliance{"CE vs. WE compliance from -15 V to 15 V", false, 0}}) {
        SCOPED_TRACE(c.Line);
        TSettingsText s;
        ASSERT_TRUE(ReadText(Pause(std::string(c.Line) + "\r\nChannel : Grounded\r\n"), s));
        EXPECT_EQ(s.AdvParams.U8(A::oComplianceSet), c.Set ? 1 : 0);
        EXPECT_EQ(s.AdvParams.ComplianceCentre(), c.Offset);
        EXPECT_EQ(s.AdvParams.U8(A::oGroundSet), 1); // the next item got the next line
        EXPECT_EQ(s.AdvParams.U8(A::oEweRangeSet), 0);
        EXPECT_FLOAT_EQ(s.AdvParams.EweCtrlMin(), static_cast<float>(c.Offset - 10));
        EXPECT_FLOAT_EQ(s.AdvParams.EweCtrlMax(), static_cast<float>(c.Offset + 10));
    }

    TSettingsText s;
    ASSERT_TRUE(ReadText(Pause("Experiment Limits :\r\n\t|Q-Qo| = 1 mA.h\r\n\tfor t > 500 ms\r\n"
                               "IR compensation : -3.5 ohms\r\n",
                               "Ondrix for windows v6.95 (software)\r\nComments : one\r\nComments : two\r\n"
                               "Battery capacity : 2 A.h\r\nCustom units :\r\n   number :0\r\n",
                               "Run on channel : 3\r\nGrouped channel(s) : 1, 2, word, 17\r\n"),
                         s));
    EXPECT_EQ(s.RunChannel.I32(TRunChannelInfo::oSerial), -1);
    for (int c = 1; c <= 16; ++c)
        EXPECT_EQ(s.RunChannel.U8(TRunChannelInfo::oGroupFlags + static_cast<size_t>(c - 1)), c <= 3 ? 1 : 0)
            << c;
    EXPECT_FLOAT_EQ(s.AdvParams.F32(A::oLimits + 20), 3600.0f);
    EXPECT_FLOAT_EQ(s.AdvParams.F32(A::oLimits + 28), 0.5f);
    EXPECT_EQ(s.AdvParams.U8(A::oLimitsSet), 1);
    EXPECT_EQ(s.IRComp.U8(datafiles::TIRCompensation::oSelected), 1);
    EXPECT_FLOAT_EQ(s.IRComp.F32(datafiles::TIRCompensation::oResistance), 0.0f);
    // Without a configuration line: 16 channels, 20 ms, and the line goes on to the versions.
    EXPECT_EQ(s.RunRecord.U8(TRunRecord::oChannels), 16);
    EXPECT_EQ(s.RunRecord.U8(TRunRecord::oTimeBase), 20);
    EXPECT_EQ(s.RunRecord.Str(TRunRecord::oSoftware, 6), "6.95");
    EXPECT_TRUE(s.AmpKnown);
    EXPECT_FALSE(s.ModelKnown);
    EXPECT_FLOAT_EQ(s.CellChar.F32(C::oCapacity), 2000.0f);
    EXPECT_EQ(s.CellChar.U8(C::oCapacityUnit), 0);
    EXPECT_EQ(s.CellChar.U8(C::oCable), 255);
    EXPECT_EQ(s.CellChar.Str(C::oComments, 255), "one\r\ntwo");
    EXPECT_TRUE(s.CustomUnits.empty());
    EXPECT_EQ(s.Params.NbSweep, 1);
    EXPECT_EQ(s.Params.NbParam, 0);
}

// Own techniques carry the long names of the older ones they succeed ("Cyclic Voltammetry" is 6 and 57,
// "Cyclic Voltammetry Advanced" 51 and 69): a written description of each own technique reads back as
// that technique, into records that the writer prints the same.
TEST_F(SettingsDescriptionReaderTest, TechniquesOfOneLongNameReadBackAsWritten) {
    const auto& tables = cat::TechniqueTables();
    // The later technique of each name whose table differs from the earlier one's (where the tables are
    // the same, as for LOOP, TI and the two CV Linear codes, the text cannot tell them apart).
    auto sameTable = [&](int a, int b) {
        if (tables.NB_PARAM_GRID[a] != tables.NB_PARAM_GRID[b]) return false;
        for (int p = 0; p < tables.NB_PARAM_GRID[a]; ++p)
            if (tables.PARAM_TITLE[a][p] != tables.PARAM_TITLE[b][p]) return false;
        return true;
    };
    // Trigger In (88) records no data: no description is written for it.
    constexpr int kTriggerIn = 88;
    std::vector<int> codes{6, 51};
    for (int code = 1; code <= cat::kMaxExpCode; ++code)
        for (int earlier = 1; earlier < code && code != kTriggerIn; ++earlier)
            if (!tables.OrgrmString[code].empty() &&
                tables.OrgrmString[earlier] == tables.OrgrmString[code] && !sameTable(earlier, code)) {
                codes.push_back(code);
                break;
            }
    EXPECT_EQ(codes.size(), 22u) << ::testing::PrintToString(codes);
    for (const int code : codes) {
        SCOPED_TRACE(code);
        datafiles::TLogHead head = FullHead();
        head.ExpCode = static_cast<int16_t>(code);
        datafiles::TParamBlock& b = head.Params;
        b.NbSweep = 1;
        b.NbParam = tables.NB_PARAM_GRID[code];
        b.BufSize = cat::AllocParamBuffer(b.pBuf, code, 1, tables.PARAM_TYPE_FILE, b.NbParam);
        std::fill(b.pBuf.begin(), b.pBuf.end(), uint8_t{0});
        for (int p = 0; p < b.NbParam; ++p)
            if (tables.PARAM_TYPE_FILE[code][p] == cat::ptype::Single)
                datafiles::PutF32(b.pBuf.data() + cat::StepSize(code, p, tables.PARAM_TYPE_FILE),
                                  0.5f * static_cast<float>(p + 1));
        TSettingsText s;
        ASSERT_TRUE(ReadSettingsFile(WriteLog("named.kxl", head, Thermostat(), {}), s));
        EXPECT_EQ(s.ExpCode, code);
        EXPECT_EQ(Lines(s.LogHead(), s.ExtDevice, s.CustomUnits), Lines(head, Thermostat(), {}));
    }
}

// Whole descriptions written by older versions. CA: its table has "t (s)" (seconds) where the current one
// has "t" with its unit. CV ADV: its table lists "Meas I from (%)" and "to (%)" after "dE (V)", then
// "tf (s)", "ti (s)", "dI" to "dt (s)" and "Trigger", without "Average". Each reads as a run of its
// technique whose current fields hold the values of their labels.
TEST_F(SettingsDescriptionReaderTest, WholeDescriptionsWithAnOlderTable) {
    struct TOlderDescription {
        int Code;
        std::vector<std::pair<std::string, std::string>> Rows; // label, value
        std::vector<std::pair<int, double>> Expected;          // current field, value
    };
    const TOlderDescription cases[] = {
        {54,
         {{"Ewe (V)", "0.4"},
          {"vs. init.", "1"},
          {"t (s)", "30"},
          {"dI", "5"},
          {"unit dI", "mA"},
          {"dt (s)", "0.5"},
          {"nc cycles", "3"},
          {"I Range", "6"},
          {"E Range", "2"},
          {"Bandwidth", "5"}},
         // Ewe (V), vs. init., t, unit t (seconds), dI, dt (s), nc cycles, I Range, E Range, Bandwidth.
         {{0, 0.4}, {1, 1}, {2, 30}, {3, 3}, {4, 5}, {6, 0.5}, {7, 3}, {8, 6}, {9, 2}, {10, 5}}},
        {69,
         {{"Ei (V)", "0.1"},   {"vs. init.", "0"},        {"E1 (V)", "0.8"},
          {"vs. init.", "0"},  {"E2 (V)", "-0.4"},        {"vs. init.", "1"},
          {"Ef (V)", "0.2"},   {"vs. init.", "0"},        {"dE/dt (mV/s)", "50"},
          {"dE (V)", "0.002"}, {"Meas I from (%)", "40"}, {"to (%)", "90"},
          {"tf (s)", "3"},     {"ti (s)", "7"},           {"dI", "5"},
          {"unit dI", "mA"},   {"dt (s)", "0.25"},        {"Trigger", "1"},
          {"nc cycles", "4"},  {"I Range", "6"},          {"E Range", "2"},
          {"Bandwidth", "5"}},
         // Ei, vs., E1, vs., E2, vs., Ef, vs., ti, tf, Trigger, dE/dt, dE, Average, dI, unit dI, dt,
         // Meas I from, to, nc cycles, I Range, E Range, Bandwidth.
         {{0, 0.1},
          {4, -0.4},
          {5, 1},
          {8, 7},
          {9, 3},
          {10, 1},
          {11, 50},
          {12, 0.002},
          {13, 0},
          {14, 5},
          {16, 0.25},
          {17, 40},
          {18, 90},
          {19, 4},
          {20, 6},
          {21, 2},
          {22, 5}}},
    };
    const auto& tables = cat::TechniqueTables();
    for (const TOlderDescription& c : cases) {
        SCOPED_TRACE(c.Code);
        datafiles::TLogHead head = FullHead();
        head.ExpCode = static_cast<int16_t>(c.Code);
        head.Params.NbSweep = 1;
        head.Params.NbParam = tables.NB_PARAM_GRID[c.Code];
        head.Params.BufSize =
            cat::AllocParamBuffer(head.Params.pBuf, c.Code, 1, tables.PARAM_TYPE_FILE, head.Params.NbParam);
        std::fill(head.Params.pBuf.begin(), head.Params.pBuf.end(), uint8_t{0});
        WriteLog("older.kxl", head, Thermostat(), {});
        std::string table;
        for (const auto& [label, value] : c.Rows)
            table += label + std::string(label.size() < 20 ? 20 - label.size() : 0, ' ') + value + "\r\n";
        // The written table (one sequence: no "Ns" line) runs from the first label to "Bandwidth".
        std::string text = Folder.ReadFile("older.kxl");
        const size_t first = text.find("\r\n" + c.Rows.front().first);
        ASSERT_NE(first, std::string::npos) << text;
        const size_t lastLine = text.find("\r\nBandwidth", first);
        ASSERT_NE(lastLine, std::string::npos);
        const size_t end = text.find("\r\n", lastLine + 2);
        text.replace(first + 2, end - first, table);
        TSettingsText s;
        ASSERT_TRUE(ReadText(text, s)) << text;
        EXPECT_EQ(s.ExpCode, c.Code);
        ASSERT_EQ(s.Params.NbSweep, 1);
        for (const auto& [field, value] : c.Expected) {
            const uint8_t* p = s.Params.pBuf.data() + cat::StepSize(c.Code, field, tables.PARAM_TYPE_FILE);
            const uint8_t type = tables.PARAM_TYPE_FILE[c.Code][field];
            if (type == cat::ptype::Single)
                EXPECT_FLOAT_EQ(datafiles::GetF32(p), static_cast<float>(value)) << field;
            else if (type == cat::ptype::Integer)
                EXPECT_EQ(datafiles::GetI32(p), static_cast<int32_t>(value)) << field;
            else
                EXPECT_EQ(*p, static_cast<uint8_t>(value)) << field;
        }
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Truncated and malformed descriptions fail without a message; values that do not convert are logged.
TEST_F(SettingsDescriptionReaderTest, TruncatedAndMalformedDescriptionsFail) {
    const std::string path = WriteLog("full.kxl", FullHead(), Thermostat(), {"pH"});
    const std::string text = Folder.ReadFile("full.kxl");
    TSettingsText s;
    ASSERT_TRUE(ReadSettingsFile(path, s));
    // Cut after every line but the last.
    const auto lines = DescLines(text);
    std::string cut;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        cut += lines[k] + "\r\n";
        SCOPED_TRACE(lines[k]);
        EXPECT_FALSE(ReadText(cut, s));
    }
    // A value that does not convert, in a field of each kind.
    const std::pair<std::string, std::string> bad[] = {
        {"Run on channel : 3", "Run on channel : three"},
        {"Acquisition started on : 12/14/2026 10:20:30", "Acquisition started on : 13/45/2026 10:20:30"},
        {"Address : here\r\n", "Address : here\r\nConfiguration : x channels / 20 ms\r\n"},
        {"User : me\r\n", "User : me\r\nCE vs. WE compliance from -1e V to 9 V\r\n"},
        {"User : me\r\n", "User : me\r\nIR compensation : 1,2,3 ohms\r\n"},
        {"Address : here\r\n", "Address : here\r\nBattery capacity : 2..0 A.h\r\n"},
        {"Address : here\r\n", "Address : here\r\nCustom units :\r\n   number :many\r\n"},
        {"Address : here\r\n",
         "Address : here\r\nCustom units :\r\n   number :99999\r\n   custom unit 1 : x\r\n"},
        // Numbers beyond what a single holds.
        {"Address : here\r\n", "Address : here\r\nRecord auxiliary input 1 with resolution : 1e39 mV\r\n"},
        {"Address : here\r\n",
         "Address : here\r\nExternal device configuration :\r\n   device type : Other\r\n"
         "   device name : x\r\n   Analog IN 1 : \r\n      unit : pH\r\n"
         "      max : -4e38 at 10 V\r\n      min : 0 at 0 V\r\n"},
    };
    for (const auto& [from, to] : bad) {
        std::string t = Pause("");
        t.replace(t.find(from), from.size(), to);
        SCOPED_TRACE(to);
        EXPECT_FALSE(ReadText(t, s));
    }
    EXPECT_TRUE(Boxes.Texts().empty());
    // An unknown type code is a programming fault: it is shown.
    Boxes.Answer({1});
    TTypedValue v;
    EXPECT_FALSE(GetStrToType("1", 99, v));
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"GetStrToType() : unknown VarType value (= 99) !"});
}

// Every kind of external device comes back from its text with its device, so that the block still counts
// as in use (a microbalance or a temperature probe read through the thermostats' names came back as none).
TEST_F(SettingsDescriptionReaderTest, EveryExternalDeviceKindComesBackWithItsDevice) {
    namespace ek = instruments::extkind;
    const std::pair<uint8_t, uint8_t> devices[] = {
        {ek::Thermostat, 1},   {ek::Thermostat, 7},   {ek::RotatingElectrode, 1}, {ek::RotatingElectrode, 4},
        {ek::Microbalance, 1}, {ek::Microbalance, 2}, {ek::TempProbe, 1},         {ek::TempProbe, 2}};
    for (const auto& [kind, device] : devices) {
        SCOPED_TRACE(instruments::GetAccessoryName(kind, device));
        TExtDevConfig dev = Thermostat();
        dev.SetU8(TExtDevConfig::oKind, kind);
        dev.SetU8(TExtDevConfig::oDevice, device);
        TSettingsText s;
        ASSERT_TRUE(ReadSettingsFile(WriteLog("device.kxl", FullHead(), dev, {}), s));
        EXPECT_EQ(s.ExtDevice.U8(TExtDevConfig::oKind), kind);
        EXPECT_EQ(s.ExtDevice.U8(TExtDevConfig::oDevice), device);
        EXPECT_TRUE(datafiles::IsExtDevConfigUsed(s.ExtDevice));
    }
}

// A text log: the description, then change entries each starting from the state the earlier ones left;
// a date without seconds, an entry cut by the end of the file, and the rendering of the whole log.
TEST_F(SettingsDescriptionReaderTest, TextLogChanges) {
    const datafiles::TLogHead head = FullHead();
    const std::string path = WriteLog("log.kxl", head, Thermostat(), {});
    datafiles::TLogChange change;
    change.DateTime = 46001.25;
    change.CellChar = head.CellChar;
    change.CellChar.SetStr(TCellCharacteristics::oElectrolyte, 80, "NaCl");
    change.Instrument = head.Instrument;
    change.Params = head.Params;
    datafiles::PutF32(change.Params.pBuf.data(), 3.5f);
    datafiles::TLogChange previous = change;
    previous.CellChar = head.CellChar;
    previous.Params = head.Params;
    datafiles::TSettingsOutput out;
    out.Target = datafiles::stFile;
    ASSERT_TRUE(
        WriteSettingsChange(cat::TechniqueTables(), out, kDescModel, previous, change, kDescCvCode, path));
    std::string text = Folder.ReadFile("log.kxl");
    text += "\r\nModify on : 12/14/2026 11:00:15\r\nIR compensation : unselected\r\nComments : cut";
    Folder.WriteFile("log.kxl", text);

    TSettingsHistoryReader reader;
    datafiles::TLogHead read;
    ASSERT_TRUE(reader.ReadSettingsText(path, read));
    EXPECT_EQ(read.ExpCode, kDescCvCode);
    datafiles::TLogChange first, second, none;
    bool end = false;
    ASSERT_TRUE(reader.ReadSettingsChange(first, end));
    EXPECT_FALSE(end);
    EXPECT_NEAR(first.DateTime, 46001.25, 1e-9); // written without seconds
    EXPECT_EQ(first.CellChar.Str(TCellCharacteristics::oElectrolyte, 80), "NaCl");
    EXPECT_EQ(first.CellChar.Str(TCellCharacteristics::oMaterial, 80), "Pt");
    EXPECT_FLOAT_EQ(datafiles::GetF32(first.Params.pBuf.data()), 3.5f);
    EXPECT_EQ(first.IRComp.U8(datafiles::TIRCompensation::oPresent), 0);
    // Cut by the end of the file: read, then the end.
    ASSERT_TRUE(reader.ReadSettingsChange(second, end));
    EXPECT_FALSE(end);
    double expected = 0;
    ASSERT_TRUE(foundation::TryEncodeDateTime(2026, 12, 14, 11, 0, 15, 0, expected));
    EXPECT_NEAR(second.DateTime, expected, 1e-9);
    EXPECT_EQ(second.IRComp.U8(datafiles::TIRCompensation::oPresent), 1);
    EXPECT_EQ(second.CellChar.Str(TCellCharacteristics::oElectrolyte, 80), "NaCl");
    EXPECT_FALSE(reader.ReadSettingsChange(none, end));
    EXPECT_TRUE(end);

    // The log renders its settings and its changes.
    TLinesTarget memo;
    datafiles::TSettingsOutput shown;
    shown.Target = datafiles::stList;
    shown.Form = &memo;
    TSettingsHistoryWriter writer(cat::TechniqueTables(), shown, "", "", Thermostat(), {});
    TSettingsHistoryReader again;
    ASSERT_TRUE(datafiles::RenderTextLogFile(path, again, writer));
    const auto& lines = memo.Lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Electrolyte : KCl 0.1 M"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Electrolyte : NaCl"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "IR compensation : unselected"), lines.end());
}

} // namespace