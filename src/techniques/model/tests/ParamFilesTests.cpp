// Kernel parameter files: the cipher, the checksum line and the reader of named values.
#include <fstream>
#include <functional>
#include <random>
#include <tuple>

#include "TechModelFixture.h"
#include "techniques/model/EncryptionFile.h"
#include "techniques/model/KernelParameters.h"

namespace lu::techniques::test {
namespace {

using H = TParamsHeaderIdx;

// Plain and ciphered test files go through Path into the temporary root, while WriteWithChecksum
// writes into OemDir, the directory in which a kernel set looks for its file. A file written with
// WriteBytes is therefore not seen by TKernelParameters.
class ParamFilesTest : public TechModelTest {
protected:
    std::string Path(const std::string& name) const { return Tmp.Root() + name; }
    // Binary mode keeps ciphered bytes and "\r\n" exactly as given. The stream closes when the
    // method returns, so the cipher can open the file straight afterwards.
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened gives an empty vector, just as an empty file does. The tests
    // therefore assert the result of CryptFile before they compare contents.
    std::vector<uint8_t> ReadBytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A file whose checksum line is off by `delta`.
    void WriteWithChecksum(const std::string& name, const std::vector<std::string>& lines,
                           int32_t delta) const {
        std::string plain;
        for (const auto& l : lines)
            plain += l + "\r\n";
        // The sum is altered before the text is ciphered, so with a delta of 1 the file still
        // deciphers to readable lines and only the comparison of the checksum fails.
        plain += std::to_string(vqc::LinesChecksum(lines) + delta) + "\r\n";
        std::vector<uint8_t> bytes(plain.begin(), plain.end());
        vqc::CryptBytes(bytes, VqcPassword(), true);
        std::ofstream out(OemDir() + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(ParamFilesTest, CryptFileRoundTripsAnyLength) {
    const TEncryptionFile cipher(VqcPassword());
    std::mt19937 random(7);
    // The lengths cover an empty file, an odd count below one block, exactly one block, one block
    // plus a single byte, and two blocks plus 1809 bytes. The odd lengths leave a last byte
    // without a partner for a 16-bit word.
    for (size_t length : {size_t{0}, size_t{7}, size_t{4096}, size_t{4097}, size_t{10001}}) {
        std::vector<uint8_t> plain(length);
        for (auto& b : plain)
            b = static_cast<uint8_t>(random());
        WriteBytes("plain", plain);
        ASSERT_TRUE(cipher.CryptFile(Path("plain"), Path("ciphered"), true));
        ASSERT_TRUE(cipher.CryptFile(Path("ciphered"), Path("back"), false));
        EXPECT_EQ(ReadBytes("back"), plain) << length;
        // An empty file ciphers to an empty file, so only longer inputs can differ from their
        // plain text.
        if (length > 0) {
            EXPECT_NE(ReadBytes("ciphered"), plain) << length;
        }
    }
    // The key runs on across blocks of 4096 bytes: zero word 2048 is stored as K + 2048.
    WriteBytes("zeros", std::vector<uint8_t>(4098, 0));
    ASSERT_TRUE(cipher.CryptFile(Path("zeros"), Path("zeros.vqc"), true));
    const auto c = ReadBytes("zeros.vqc");
    const uint32_t k = TEncryptionFile::TextSum(VqcPassword());
    // The 4098 zero bytes make 2049 words, and word 2048 starts at byte 4096, the first of the
    // second block. A key restarted per block would give K here. Words are stored low byte first
    // and wrap at 16 bits: a K of 65000 would give 67048 - 65536 = 1512.
    EXPECT_EQ(c[4096] | (c[4097] << 8), static_cast<int>((k + 2048) & 0xFFFF));
    EXPECT_FALSE(cipher.CryptFile(Path("missing"), Path("out"), true));
}

TEST_F(ParamFilesTest, CheckFileRemovesAGoodChecksumLineOnly) {
    const TEncryptionFile cipher(VqcPassword());
    const std::vector<std::string> lines = {"tb\t5;", "x\t1;"};
    const std::string good = vqc::MakePlainText(lines);
    WriteBytes("good.txt", {good.begin(), good.end()});
    // CheckFile changes the file it checks: when the sum matches, the last line is cut off and the
    // rest stays as it was, "\r\n" included.
    EXPECT_TRUE(cipher.CheckFile(Path("good.txt")));
    const std::string stripped = "tb\t5;\r\nx\t1;\r\n";
    EXPECT_EQ(ReadBytes("good.txt"), std::vector<uint8_t>(stripped.begin(), stripped.end()));
    const std::string bad = "tb\t5;\r\n12\r\n";
    WriteBytes("bad.txt", {bad.begin(), bad.end()});
    EXPECT_FALSE(cipher.CheckFile(Path("bad.txt")));
    // The text is 11 bytes long, 7 for the value line and 4 for the "12" line. A size still at 11
    // shows that the failed check did not cut the last line.
    EXPECT_EQ(ReadBytes("bad.txt").size(), bad.size());
    EXPECT_FALSE(cipher.CheckFile(Path("none.txt")));
}

TEST_F(ParamFilesTest, ReaderMatchesExactNamesAndSkipsUnreadableValues) {
    // The order of the lines matters. "tbx" stands before "tb" to catch a match on the beginning
    // of a name, and the unreadable "12a" stands before 12 to show that the search goes on to a
    // later line of the same name.
    WriteVqc("ca.vqc", {"technique\t101;", "tbx\t5;", "tb\t12a;", "tb\t12;", "neg\t-1;", "nosemi\t4"});
    TKernelParameters set(101, nullptr);
    int32_t value = 0;
    ASSERT_TRUE(set.GetValueVQCFile("tb", value));
    EXPECT_EQ(value, 12);
    // Success is told by the returned bool alone, so -1 is an ordinary value and not a sign of
    // failure.
    ASSERT_TRUE(set.GetValueVQCFile("neg", value));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(set.GetValueVQCFile("nosemi", value));
    EXPECT_FALSE(set.GetValueVQCFile("TB", value));
    EXPECT_FALSE(set.GetValueVQCFile("absent", value));
    // The file is deciphered in memory: nothing is written beside it.
    auto count = [&] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(OemDir()))
            ++n;
        return n;
    };
    const size_t before = count();
    EXPECT_TRUE(set.GetValueVQCFile("tb", value));
    EXPECT_EQ(count(), before);
}

TEST_F(ParamFilesTest, GeneratedFilesGiveTheirTimeBase) {
    TKernelParameters ca(101, nullptr);
    EXPECT_FLOAT_EQ(ca.TimeBase(), 2e-5f);
    EXPECT_EQ(ca.ParamFile(), OemDir() + "ca.vqc");
    TKernelParameters loop(150, nullptr);
    EXPECT_FLOAT_EQ(loop.TimeBase(), 2e-5f);
}

TEST_F(ParamFilesTest, Series4ModelsReadTheirOwnFile) {
    // The two files hold different time bases, so the value read tells which file was opened.
    WriteVqc("ca.vqc", {TbLine(0.00002f)});
    WriteVqc("ca4.vqc", {TbLine(0.00003f)});
    TFakeCapabilities comm;
    for (const auto& [model, name, tb] :
         {std::tuple{12, "ca4.vqc", 0.00003f}, std::tuple{5, "ca.vqc", 0.00002f}}) {
        // The model has to be set before the set is constructed, because the time base is already
        // there right after construction and comes from the file chosen for that model.
        comm.Model = model;
        TKernelParameters set(101, &comm);
        EXPECT_EQ(set.VqcFilePath(), OemDir() + name);
        EXPECT_FLOAT_EQ(set.TimeBase(), tb);
    }
}

TEST_F(ParamFilesTest, BadFilesKeepThePreviousTimeBase) {
    WriteVqc("ca.vqc", {TbLine(0.00002f)});
    TKernelParameters set(101, nullptr);
    H header;
    set.AddParamsHeader(header, {}, 0);
    ASSERT_FLOAT_EQ(set.TimeBase(), 0.00002f);

    struct TCase {
        const char* What;
        std::function<void()> Spoil;
        // An empty text means that the log is not looked at for this case.
        std::string LogLine;
    };
    const std::string path = OemDir() + "ca.vqc";
    const TCase cases[] = {
        {"checksum", [&] { WriteWithChecksum("ca.vqc", {TbLine(0.00005f)}, 1); },
         "TKernelParameters.GetValueVQCFile Checksum failed on " + path},
        {"garbled", [&] { std::ofstream(path, std::ios::binary | std::ios::trunc) << "\x01\x02garbage"; },
         "TKernelParameters.GetValueVQCFile Checksum failed on " + path},
        {"truncated", [&] { std::filesystem::resize_file(path, 3); },
         "TKernelParameters.GetValueVQCFile Checksum failed on " + path},
        {"missing", [&] { std::filesystem::remove(path); },
         "TKernelParameters.GetValueVQCFile cannot read " + path},
        {"not a number", [&] { WriteVqc("ca.vqc", {"tb\t-1;"}); }, ""},
    };
    // Each round restores a good file, spoils it and converts again with the same set. In the
    // "checksum" case the spoiled file holds 0.00005, so accepting it in spite of its sum would
    // show in both comparisons below.
    for (const TCase& c : cases) {
        WriteVqc("ca.vqc", {TbLine(0.00002f)});
        c.Spoil();
        set.Convert(101);
        EXPECT_FLOAT_EQ(set.TimeBase(), 0.00002f) << c.What;
        // The kept value must also be in the "tb" parameter of the header, not only in the member
        // that TimeBase returns.
        EXPECT_FLOAT_EQ(static_cast<float>(catalogue::VarToDouble(set.GetValue(header[H::tb]))), 0.00002f)
            << c.What;
        if (!c.LogLine.empty()) {
            const auto lines = ErrorLines();
            ASSERT_FALSE(lines.empty()) << c.What;
            // Only the last line is compared, so whatever was logged before it does not matter.
            EXPECT_EQ(lines.back(), c.LogLine) << c.What;
        }
    }
}

TEST_F(ParamFilesTest, TechniquesWithoutFileReadNothing) {
    TKernelParameters none(999, nullptr);
    EXPECT_TRUE(none.ParamFile().empty());
    int32_t value = 0;
    EXPECT_FALSE(none.GetValueVQCFile("tb", value));
    EXPECT_EQ(none.TimeBase(), 0.0f);
    // The slave set knows the path of its file, yet its time base stays at 0 after construction,
    // unlike that of the sets above that have a file.
    TKernelParametersSlv slave(109);
    EXPECT_EQ(slave.ParamFile(), OemDir() + "stackpeisslave.vqc");
    EXPECT_EQ(slave.TimeBase(), 0.0f);
}

} // namespace
} // namespace lu::techniques::test
