// The cipher, checksum line and value reader of the kernel parameter files, and the technique table.
#include "SimulatedInstruments.h"
#include "TechniqueTable.h"
#include "VqcFile.h"
#include "vqc_key.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lu::vqc {
namespace {

// The key is checked for its form only: eight lowercase letters, then eight digits.
TEST(VqcFile, PasswordHasTheAgreedForm) {
    const std::string key = KVqcPassword;
    // Asserted rather than expected, because the loops below index sixteen characters and would
    // run past the end of a shorter key.
    ASSERT_EQ(key.size(), 16u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(key[i])));
    for (size_t i = 8; i < 16; ++i)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(key[i])));
}

TEST(VqcFile, EncipherThenDecipherGivesBackTheBytes) {
    // The sizes cover an empty buffer, a lone byte, one whole word, and odd lengths with a last
    // byte outside any word. 4096 and 4097 bytes stand at and just past 2048 words, and 10001 is
    // both long and odd.
    for (const size_t size : {0u, 1u, 2u, 7u, 4096u, 4097u, 10001u}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 37 + 11);
        auto copy = bytes;
        CryptBytes(copy, KVqcPassword, true);
        // An empty buffer has nothing to change, and a single byte moves only by the low byte of
        // the key sum, which could be zero. A difference is therefore demanded from two bytes up.
        if (size >= 2) {
            EXPECT_NE(copy, bytes);
        }
        CryptBytes(copy, KVqcPassword, false);
        EXPECT_EQ(copy, bytes) << size;
    }
}

TEST(VqcFile, KeySequenceRunsOnPerWordAcrossBlocks) {
    // Word i is stored as w + K + i; the odd last byte as b + K + i (mod 256).
    const uint32_t k = TextSum(KVqcPassword);
    // Zero bytes make the enciphered output equal to the key sequence itself. 4099 bytes are words
    // 0 to 2048 followed by one odd byte, number 2049 in the sequence.
    std::vector<uint8_t> bytes(4099, 0);
    CryptBytes(bytes, KVqcPassword, true);
    // Reads word i with its low byte first.
    const auto word = [&](size_t i) { return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    EXPECT_EQ(word(0), static_cast<uint16_t>(k));
    // Word 2048 starts at byte 4096. A sequence that restarted there would give k again instead of
    // k + 2048.
    EXPECT_EQ(word(2048), static_cast<uint16_t>(k + 2048));
    EXPECT_EQ(bytes.back(), static_cast<uint8_t>(k + 2049));
}

// The sum is taken over the characters' Unicode values, not over the raw bytes. Byte 0x80 counts
// as 0x20AC (8364) and not as 128, while 0xB5 has the same value in both.
TEST(VqcFile, TextSumCountsUtf16CodeUnitsOfWindows1252) {
    EXPECT_EQ(TextSum("AB"), 65u + 66u);
    EXPECT_EQ(TextSum("\x80"), 0x20ACu); // the euro sign
    EXPECT_EQ(TextSum("\xB5"), 0xB5u);
}

TEST(VqcFile, ChecksumLineIsCheckedAndRemoved) {
    std::vector<std::string> lines;
    // MakePlainText appends the checksum line and CheckPlainText takes it off again, so the two
    // original lines come back without it.
    EXPECT_TRUE(CheckPlainText(MakePlainText({"tb\t1;", "x"}), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"tb\t1;", "x"}));
    const int32_t sum = LinesChecksum({"tb\t1;", "x"});
    // Bare line feeds and a checksum without a final line end are accepted as well as the CR LF
    // form.
    EXPECT_TRUE(CheckPlainText("tb\t1;\nx\n" + std::to_string(sum), lines));
    // A sum that is off by one is refused. The list still held two lines from the call before, so
    // the next check shows that a failure empties it.
    EXPECT_FALSE(CheckPlainText("tb\t1;\r\nx\r\n" + std::to_string(sum + 1) + "\r\n", lines));
    EXPECT_TRUE(lines.empty());
    // The checksum must be a number to its last character: 12a is not read as 12.
    EXPECT_FALSE(CheckPlainText("tb\t1;\r\nx\r\n12a\r\n", lines));
    EXPECT_FALSE(CheckPlainText("", lines));
    EXPECT_TRUE(CheckPlainText("0", lines)); // fewer than two lines: the sum is 0
    // This number has only digits but does not fit in 32 bits, and it is refused rather than
    // wrapped.
    EXPECT_FALSE(CheckPlainText("99999999999", lines));
}

TEST(VqcFile, ValueReaderFollowsTheLineRules) {
    // For "tb", the reader must pass over a longer name (tbx), a value with a trailing letter
    // (12a) and a line that starts with a tab. It then takes the first line that fits, 12, and not
    // the later 13.
    const std::vector<std::string> lines = {"tbx\t5;", "tb\t12a;",         "\tb\t3;",  "tb\t12;",
                                            "tb\t13;", "big\t4294967297;", "neg\t-5;", "nosemi\t7"};
    EXPECT_EQ(FindValue(lines, "tb"), 12);
    // 4294967297 is 2^32 + 1, so its low half is 1.
    EXPECT_EQ(FindValue(lines, "big"), 1); // low 32 bits of a 64-bit value
    EXPECT_EQ(FindValue(lines, "neg"), -5);
    // Without the closing semicolon a line gives no value. Names are compared with their case, and
    // an empty name finds nothing.
    EXPECT_FALSE(FindValue(lines, "nosemi").has_value());
    EXPECT_FALSE(FindValue(lines, "TB").has_value());
    EXPECT_FALSE(FindValue(lines, "").has_value());
}

TEST(VqcFile, SeriesFourNamesInsertTheDigitBeforeTheExtension) {
    EXPECT_EQ(Series4FileName("ca.vqc"), "ca4.vqc");
    // The dot in the folder name /a.b/ must not be taken for the start of an extension. With no
    // dot in the file name itself, the digit goes at the end.
    EXPECT_EQ(Series4FileName("/a.b/stackpeismaster.vqc"), "/a.b/stackpeismaster4.vqc");
    EXPECT_EQ(Series4FileName("/a.b/noext"), "/a.b/noext4");
}

// The libraries read the instruments' file beside them; installed without one there
// (<prefix>/lib/OndrixLuvenor/oem/), they read the installation's factory copy.
TEST(SimulatedInstruments, FileBesideTheLibrariesElseTheInstallationsFactoryCopy) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "oemfolders-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and the
    // root path can be formed only after it.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string root = tmpl + "/";
    const std::string installed = root + "lib/OndrixLuvenor/oem/";
    const std::string factory = root + "share/OndrixLuvenor/oem/simulated-instruments.ini";
    const std::string copied = root + "opt/oem/";
    // Neither folder exists yet, so both answers follow from the form of the path: the installed
    // layout leads to the share folder, and another folder leads to a file beside the libraries
    // even though none is there.
    EXPECT_EQ(SimulatedInstrumentsFile(installed), factory);
    EXPECT_EQ(SimulatedInstrumentsFile(copied), copied + "simulated-instruments.ini");
    fs::create_directories(installed);
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the next check. It now takes precedence over the factory copy.
    std::ofstream(installed + "simulated-instruments.ini") << "[127.0.0.9]\n";
    EXPECT_EQ(SimulatedInstrumentsFile(installed), installed + "simulated-instruments.ini");
    fs::remove_all(root);
}

TEST(TechniqueTable, BlocksExpandHeadersAndRoundTripThroughTheFileLines) {
    std::istringstream in(R"(# comment
file x.vqc
techid 101
model ca
tb 2e-5
param Voltage_step f step
header 1,2,3,4,5
process 0 2 159,158,6,8,24
end
file y.vqc
like x.vqc
techid 109
dataid 108
role slave
end
)");
    std::vector<TTechniqueFileSpec> specs;
    std::string error;
    ASSERT_TRUE(ParseTechniqueTable(in, specs, error)) << error;
    ASSERT_EQ(specs.size(), 2u);
    // One parameter from the param line and 24 from the header line, in that order: index 0 is
    // Voltage_step and the header's tb follows at index 1.
    EXPECT_EQ(specs[0].Params.size(), 1u + 24u);
    EXPECT_EQ(specs[0].Params[1].Name, "tb");
    EXPECT_EQ(specs[0].Params.back().Name, "raux2");
    // The second block takes its content from the first through "like" and then replaces the
    // technique id and adds a data id and a role. Its parameter count must therefore match.
    EXPECT_EQ(specs[1].DataTechID, 108);
    EXPECT_TRUE(specs[1].Slave);
    EXPECT_EQ(specs[1].Params.size(), specs[0].Params.size());
    TTechniqueFileSpec back;
    // The derived block is the one written and read back, so inherited values (time base, process
    // columns, parameters) are shown to survive the trip as well as its own.
    ASSERT_TRUE(ParseVqcLines(MakeVqcLines(specs[1]), back, error)) << error;
    EXPECT_EQ(back.TechID, 109);
    EXPECT_EQ(back.DataTechID, 108);
    EXPECT_TRUE(back.Slave);
    EXPECT_EQ(back.TimeBase_s, 2e-5f);
    ASSERT_EQ(back.Processes.size(), 1u);
    EXPECT_EQ(back.Processes[0].Columns, (std::vector<int32_t>{159, 158, 6, 8, 24}));
    ASSERT_NE(back.FindParam("Voltage_step"), nullptr);
    EXPECT_TRUE(back.FindParam("Voltage_step")->PerStep);
    // No param line declares these two names. They come from the header expansion, and their types
    // must survive in the file lines.
    EXPECT_EQ(back.FindParam("E_Range")->Type, KParamInteger);
    EXPECT_EQ(back.FindParam("m21")->Type, KParamBoolean);
}

TEST(TechniqueTable, HeaderWithoutBitsAndWithASuffix) {
    const auto none = HeaderParams({}, 0);
    std::vector<std::string> names;
    for (const auto& p : none)
        names.push_back(p.Name);
    // These six parameters are present even with no header bits, and their order is part of the
    // check.
    EXPECT_EQ(names, (std::vector<std::string>{"tb", "ib", "ce", "xctr", "raux1", "raux2"}));
    // The second argument counts from zero while the suffix counts from one: 0 gives tb, 1 gives
    // tb_2.
    EXPECT_EQ(HeaderParams({}, 1).front().Name, "tb_2");
}

TEST(TechniqueTable, MalformedTablesAndLinesAreRefusedWithTheirLine) {
    const char* bad[] = {
        "techid 1\n",                                        // outside a block
        "file a.vqc\ntechid 1\n",                            // not ended
        "file a.vqc\nparam x q\nend\n",                      // bad type
        "file a.vqc\ntechid 1\nparam x f\nparam x i\nend\n", // duplicate
        "file a.vqc\ntechid 1\nprocess 10 2 1\nend\n",       // process out of range
        "file a.vqc\nend\n",                                 // no technique id
        "file a.vqc\nlike b.vqc\nend\n",                     // unknown block
        "file a.vqc\ntechid 1\ntb -1\nend\n",                // bad time base
    };
    for (const char* text : bad) {
        std::istringstream in(text);
        std::vector<TTechniqueFileSpec> specs;
        std::string error;
        EXPECT_FALSE(ParseTechniqueTable(in, specs, error)) << text;
        // rfind with position 0 matches only at the start, so this asks that the message begins
        // with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << text;
    }
    TTechniqueFileSpec spec;
    std::string error;
    EXPECT_FALSE(ParseVqcLines({"tb\t1;"}, spec, error)); // no technique line
    EXPECT_FALSE(ParseVqcLines({"technique\t1;", "param\tx\tz\tone;"}, spec, error));
    EXPECT_FALSE(ParseVqcLines({"technique\t1;", "process\t0\t2\t1,x;"}, spec, error));
    // A line with an unknown first word is passed over, as long as the technique line is there.
    EXPECT_TRUE(ParseVqcLines({"technique\t1;", "some other line"}, spec, error));
}

} // namespace
} // namespace lu::vqc
