/*
 * Checks how ini files are read, edited and saved, mostly by comparing whole files byte for byte,
 * so that key spelling, line order and line ends count as much as values. Writes, deletions and
 * erasures first change only the object, whose reads see them at once; UpdateFile then applies
 * them to the file as it stands on disk. Directed tests cover layout, number forms, merging,
 * refusals and the size limit. The last test sends random edits both to TIniFile and to a slow
 * list-of-lines model, TPlainIniText, and demands the same text from both after each edit.
 */
#include "platform/IniFile.h"

#include "platform/Files.h"

#include "TempProgramFolder.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using namespace lu::platform;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Must stay declared before Path, whose initializer calls Tmp.Root(); members are built in
    // declaration order.
    lu::test::TTempProgramFolder Tmp;
    std::string Path = Tmp.Root() + "settings.ini";
    std::string Bytes() const { return ReadWholeFile(Path).value_or("<missing>"); }
};

// The rules of the file applied plainly to one list of lines, section and key searched from the top each
// time: what the object must give, whatever it keeps to find keys fast.
class TPlainIniText {
public:
    // Splits without losing a byte: "a\r\nb" becomes {"a", "\r\n"} and {"b", ""}. A last line
    // without a line feed gets an empty end, which Write has to complete before anything can
    // follow it.
    explicit TPlainIniText(const std::string& bytes) {
        for (size_t start = 0; start < bytes.size();) {
            size_t lf = bytes.find('\n', start);
            if (lf == std::string::npos) lf = bytes.size();
            // A carriage return belongs to the line end only when a line feed really follows; at
            // the very end of the bytes it stays in the text. The test lf > start keeps lf - 1
            // from wrapping below zero when the first line is empty.
            const size_t end = lf > start && bytes[lf - 1] == '\r' && lf < bytes.size() ? lf - 1 : lf;
            Lines.push_back({bytes.substr(start, end - start), bytes.substr(end, lf + 1 - end)});
            // After an unterminated last line this is one past the size, which ends the loop.
            start = lf + 1;
        }
    }
    std::string Bytes() const {
        std::string out;
        for (const auto& [text, eol] : Lines)
            out += text + eol;
        return out;
    }
    // Three cases: the key exists and its line is replaced, only the section exists and a line is
    // inserted, or neither exists and a section is appended at the end.
    void Write(const std::string& section, const std::string& key, const std::string& value) {
        const auto [title, end] = Range(section);
        const size_t line = title == npos ? npos : KeyLine(title, end, key);
        if (line != npos) {
            // The name is taken from the old line, so its spelling survives while indentation and
            // spaces around the equal sign go: "  ScrollGraph = 0 " becomes "ScrollGraph=1". The
            // line end is a separate field and is left alone. Name cannot be empty here, since
            // KeyLine matched through it.
            Lines[line].first = *Name(Lines[line].first, '=') + "=" + value;
        } else if (title != npos) {
            // Finds the place just after the last line of the section that is not blank, so blank
            // lines before the next title stay below the new key. With [A], x=1, a blank and [B]
            // at 0 to 3, the new line goes in at 2.
            size_t at = title + 1;
            for (size_t i = title + 1; i < end; ++i)
                if (!Trimmed(Lines[i].first).empty()) at = i + 1;
            // The line above may be the unterminated last one of the file; without an end, the new
            // key would run on from it. The index is valid because at is at least title + 1.
            if (Lines[at - 1].second.empty()) Lines[at - 1].second = "\r\n";
            Lines.insert(Lines.begin() + static_cast<ptrdiff_t>(at), {key + "=" + value, "\r\n"});
        } else {
            // The order matters: the last line is ended first, then a blank separator is added
            // unless that line is already blank. An empty list gets neither, so a new file starts
            // directly with its title.
            if (!Lines.empty() && Lines.back().second.empty()) Lines.back().second = "\r\n";
            if (!Lines.empty() && !Trimmed(Lines.back().first).empty()) Lines.push_back({"", "\r\n"});
            Lines.push_back({"[" + section + "]", "\r\n"});
            Lines.push_back({key + "=" + value, "\r\n"});
        }
    }
    // The line (from 1) of the key in the first section of that name.
    std::optional<size_t> Line(const std::string& section, const std::string& key) const {
        const auto [title, end] = Range(section);
        const size_t line = title == npos ? npos : KeyLine(title, end, key);
        if (line == npos) return std::nullopt;
        return line + 1;
    }
    // Removes only the first matching line, so a duplicate further down becomes the one found
    // next. An absent section or key changes nothing.
    void Delete(const std::string& section, const std::string& key) {
        const auto [title, end] = Range(section);
        const size_t line = title == npos ? npos : KeyLine(title, end, key);
        if (line != npos) Lines.erase(Lines.begin() + static_cast<ptrdiff_t>(line));
    }
    // Takes the title and everything up to the next title, comments and blank lines included. A
    // later section of the same name then becomes the first, and so the one that counts.
    void Erase(const std::string& section) {
        const auto [title, end] = Range(section);
        if (title != npos)
            Lines.erase(Lines.begin() + static_cast<ptrdiff_t>(title),
                        Lines.begin() + static_cast<ptrdiff_t>(end));
    }

private:
    static constexpr size_t npos = std::string::npos;
    // Carriage returns are trimmed too, because one that is not followed by a line feed stays in
    // the text of its line. Blank text returns early, as substr would throw on npos.
    static std::string Trimmed(std::string_view s) {
        const size_t b = s.find_first_not_of(" \t\r");
        return b == npos ? std::string() : std::string(s.substr(b, s.find_last_not_of(" \t\r") + 1 - b));
    }
    // An opening bracket is enough, with or without a closing one. A key such as "[k" therefore
    // turns into a title line once it is written.
    static bool IsTitle(const std::string& text) { return Trimmed(text).starts_with('['); }
    // The trimmed text before `end` of a line that is no comment or title; nothing without `end`.
    static std::optional<std::string> Name(const std::string& text, char end) {
        // Cutting at the first `end` makes "a=b=c" a key named "a". A key asked for as "a=b" is
        // thus not found again, and each write of it adds another line.
        const std::string t = Trimmed(text);
        const size_t at = t.find(end);
        if (t.empty() || t[0] == ';' || at == npos) return std::nullopt;
        return Trimmed(t.substr(0, at));
    }
    // Gives the index of the first matching title and the index one past its section, or npos
    // twice. The name is the trimmed text up to the first closing bracket, or the whole rest
    // without one: " [ S ] " and "[S]x" are both S, and "[" has an empty name. The asked name is
    // compared untrimmed.
    std::pair<size_t, size_t> Range(const std::string& section) const {
        for (size_t i = 0; i < Lines.size(); ++i) {
            if (!IsTitle(Lines[i].first)) continue;
            const std::string t = Trimmed(Lines[i].first).substr(1);
            if (!SameTextW1252(Trimmed(t.substr(0, t.find(']'))), section)) continue;
            size_t end = i + 1;
            while (end < Lines.size() && !IsTitle(Lines[end].first))
                ++end;
            return {i, end};
        }
        return {npos, npos};
    }
    // Looks only between the title and the end of its section and returns the first match, so
    // later duplicates are hidden. Lines such as "=x", which have an empty name, are skipped.
    size_t KeyLine(size_t title, size_t end, const std::string& key) const {
        for (size_t i = title + 1; i < end; ++i) {
            const auto name = Name(Lines[i].first, '=');
            if (name && !name->empty() && SameTextW1252(*name, key)) return i;
        }
        return npos;
    }
    // Only the last line may have an empty end; the constructor produces no other case and Write
    // completes that end before adding a line after it.
    std::vector<std::pair<std::string, std::string>> Lines; // text, end of line
};

} // namespace

TEST_F(IniFileTest, NewFileIsWrittenWithCrLfAndABlankLineBeforeEachLaterSection) {
    {
        TIniFile ini(Path);
        EXPECT_FALSE(ini.Existed());
        ini.WriteString("Configuration", "SoftwareVersion", "5.56");
        ini.WriteInteger("Configuration", "USBport", -3);
        ini.WriteBool("Configuration", "AutoReconnect", true);
        ini.WriteBool("Configuration", "Browser", false);
        ini.WriteInteger("IHM", "SplitterGraphSize", 30);
        // Comes after a key of [IHM] but must land under [Configuration], above the blank line
        // that separates the two sections.
        ini.WriteString("Configuration", "IPAddress", "127.0.0.1");
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(Bytes(),
              "[Configuration]\r\nSoftwareVersion=5.56\r\nUSBport=-3\r\nAutoReconnect=1\r\nBrowser=0\r\n"
              "IPAddress=127.0.0.1\r\n\r\n[IHM]\r\nSplitterGraphSize=30\r\n");
}

TEST_F(IniFileTest, RewriteKeepsUnknownLinesTheirOrderAndTheirLineEnds) {
    // Mixes both kinds of line end, a key before any title, a line without an equal sign and a
    // last line without an end, so that a rewrite which normalised any of them would show in the
    // bytes.
    const std::string original = "; written by hand\n"
                                 "orphan=1\r\n"
                                 "[options]\r\n"
                                 "  ScrollGraph = 0 \r\n"
                                 "Unknown=\xB5V\r\n"
                                 "no equal sign here\r\n"
                                 "\r\n"
                                 "[Other]\n"
                                 "x=1";
    Tmp.WriteFile("settings.ini", original);
    TIniFile ini(Path);
    EXPECT_TRUE(ini.Existed());
    EXPECT_TRUE(ini.Readable());
    ini.WriteBool("OPTIONS", "scrollgraph", true);  // replaced where it stands, spelling kept
    ini.WriteInteger("Options", "NewKey", 7);       // after the last line of the section
    ini.WriteString("other", "y", "2");             // last line had no end of line
    ini.WriteString("\xC9t\xE9", "Cl\xE9", "\xE9"); // new section at the end
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Bytes(), "; written by hand\n"
                       "orphan=1\r\n"
                       "[options]\r\n"
                       "ScrollGraph=1\r\n"
                       "Unknown=\xB5V\r\n"
                       "no equal sign here\r\n"
                       "NewKey=7\r\n"
                       "\r\n"
                       "[Other]\n"
                       "x=1\r\n"
                       "y=2\r\n"
                       "\r\n"
                       "[\xC9t\xE9]\r\n"
                       "Cl\xE9=\xE9\r\n");
    // Windows-1252 letters match without regard to case too.
    EXPECT_EQ(TIniFile(Path).ReadString("\xE9T\xC9", "CL\xC9", "?"), "\xE9");
    // Keys before any section belong to none.
    EXPECT_EQ(TIniFile(Path).ReadString("", "orphan", "none"), "none");
}

// An ini over given bytes writes nowhere; its writes, deletions and erasures, handed to a file's object in
// their order, change that file as they would have changed it directly.
TEST_F(IniFileTest, AnIniOverTextWritesNowhereAndHandsItsWritesToAFile) {
    const auto composed = TIniFile::OverText("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    composed->WriteInteger("A", "x", 5);
    composed->DeleteKey("A", "y");
    composed->EraseSection("B");
    composed->WriteString("C", "w", "new");
    EXPECT_EQ(composed->Contents(), "[A]\r\nx=5\r\n\r\n[C]\r\nw=new\r\n");
    // No file stands behind this object, so the update fails; the pending changes must survive
    // that, since they are handed over below.
    EXPECT_FALSE(composed->UpdateFile());
    // Sections and keys stand in another order here, with one key the composed text never had.
    // Changes replayed by name still come out right; changes replayed by position, or a copy of
    // the composed text, would not.
    ASSERT_TRUE(ReplaceFileAtomically(Path, "[B]\r\nz=3\r\n[A]\r\ny=2\r\nx=0\r\nkept=1\r\n"));
    {
        TIniFile file(Path);
        composed->CopyPendingTo(file);
        EXPECT_TRUE(file.UpdateFile());
    }
    EXPECT_EQ(Bytes(), "[A]\r\nx=5\r\nkept=1\r\n\r\n[C]\r\nw=new\r\n");
}

TEST_F(IniFileTest, ReadsTrimQuotesAndFallBackToDefaults) {
    // Covers matching quotes of both kinds, a lone quote that has to stay, a key without a value,
    // a repeated key and a repeated section.
    Tmp.WriteFile("settings.ini", "[S]\r\nq=\"  quoted  \"\r\nsingle='a'\r\nhalf=\"a\r\nempty=\r\n"
                                  "dup=first\r\ndup=second\r\n[S]\r\nlater=1\r\n");
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("s", "Q", "d"), "  quoted  ");
    EXPECT_EQ(ini.ReadString("S", "single", "d"), "a");
    EXPECT_EQ(ini.ReadString("S", "half", "d"), "\"a");
    // A key that is present but empty gives the empty text; the default is only for a key that is
    // absent.
    EXPECT_EQ(ini.ReadString("S", "empty", "d"), "");
    EXPECT_EQ(ini.ReadString("S", "dup", "d"), "first");
    EXPECT_EQ(ini.ReadString("S", "missing", "d"), "d");
    EXPECT_EQ(ini.ReadString("Nope", "q", "d"), "d");
    EXPECT_TRUE(ini.ValueExists("S", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("S", "later")); // only the first section of a name counts
    EXPECT_EQ(ini.ReadSection("s"), (std::vector<std::string>{"q", "single", "half", "empty", "dup"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"S"}));
}

TEST_F(IniFileTest, IntegersBooleansAndFloatsAsTheProgramReadsThem) {
    Tmp.WriteFile("settings.ini",
                  "[N]\r\n"
                  "dec=-42\r\nhex=0x1F\r\ndollar=$FFFFFFFF\r\nbad=12abc\r\nbig=2147483648\r\n"
                  "min=-2147483648\r\nt=5\r\nf=0\r\nword=yes\r\n"
                  "comma=0,5\r\npoint=0.5\r\nexp=1E-20\r\nnan=nan\r\ntwo=1.2.3\r\nblank= \r\n");
    TIniFile ini(Path);
    struct TIntCase {
        const char* Key;
        int32_t Expected;
    };
    // Hexadecimal may fill all 32 bits, so $FFFFFFFF reads as -1, while the decimal 2147483648 is
    // one above the largest int32_t and gives the default 9, as does the partly numeric "12abc".
    for (const TIntCase& c : {TIntCase{"dec", -42},
                              {"hex", 31},
                              {"dollar", -1},
                              {"bad", 9},
                              {"big", 9},
                              {"min", INT32_MIN},
                              {"absent", 9}})
        EXPECT_EQ(ini.ReadInteger("N", c.Key, 9), c.Expected) << c.Key;
    EXPECT_TRUE(ini.ReadBool("N", "t", false));
    EXPECT_FALSE(ini.ReadBool("N", "f", true));
    // "yes" is no number, so the default comes back; asking with both defaults shows that the word
    // itself decides nothing.
    EXPECT_TRUE(ini.ReadBool("N", "word", true));
    EXPECT_FALSE(ini.ReadBool("N", "word", false));
    // Either decimal separator is read, whatever the one set for writing. Text that is not one
    // whole number, such as "1.2.3" or a blank, gives the default.
    EXPECT_EQ(ini.ReadFloat("N", "comma", 9), 0.5);
    EXPECT_EQ(ini.ReadFloat("N", "point", 9), 0.5);
    EXPECT_EQ(ini.ReadFloat("N", "exp", 9), 1e-20);
    EXPECT_EQ(ini.ReadFloat("N", "nan", 9), 9);
    EXPECT_EQ(ini.ReadFloat("N", "two", 9), 9);
    EXPECT_EQ(ini.ReadFloat("N", "blank", 9), 9);
}

TEST(IniFloat, GeneralFormWithFifteenDigitsAndTheGivenSeparator) {
    struct TCase {
        double Value;
        char Sep;
        const char* Text;
    };
    // Pairs stand on each side of the switch to an exponent: 0.0001 is plain and 0.00001 is 1E-5;
    // 123456789012345 fills the fifteen digits and 1e15 needs sixteen. A float widened to double
    // shows its own rounding error, hence 0.100000001490116.
    const TCase cases[] = {
        {static_cast<double>(0.1f), '.', "0.100000001490116"},
        {0.1, '.', "0.1"},
        {0.5, ',', "0,5"},
        {0, '.', "0"},
        {-25, '.', "-25"},
        {1e-20, '.', "1E-20"},
        {1.5e-7, ',', "1,5E-7"},
        {0.0001, '.', "0.0001"},
        {0.00001, '.', "1E-5"},
        {1e20, '.', "1E20"},
        {123456789012345.0, '.', "123456789012345"},
        {1e15, '.', "1E15"},
        {static_cast<double>(0.205f), '.', "0.204999998211861"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FormatIniFloat(c.Value, c.Sep), c.Text);
        const auto back = ParseIniFloat(c.Text);
        ASSERT_TRUE(back.has_value()) << c.Text;
        // Fifteen digits do not always restore the exact double, so the error allowed is relative.
        // For zero it is zero, and the value must come back exactly.
        EXPECT_NEAR(*back, c.Value, std::fabs(c.Value) * 1e-14) << c.Text;
    }
    EXPECT_EQ(FormatIniFloat(std::nan(""), '.'), "NAN");
    // Several of these, such as "inf" and "0x10", would be accepted by strtod, and "1,000.5" shows
    // that a comma is a decimal separator and not a thousands mark.
    for (const char* bad : {"", "-", ".", "e5", "1e", "inf", "0x10", "1 2", "1,000.5"})
        EXPECT_FALSE(ParseIniFloat(bad).has_value()) << bad;
    EXPECT_EQ(ParseIniFloat(" -.5 ").value(), -0.5);
    EXPECT_EQ(ParseIniFloat("+3,25e+2").value(), 325);
}

TEST_F(IniFileTest, FloatsAreWrittenWithTheProcessSeparator) {
    SetIniDecimalSeparator(',');
    {
        // UpdateFile is not called: the bytes checked below are there because the object saves its
        // pending writes when it goes out of scope.
        TIniFile ini(Path);
        ini.WriteFloat("F", "v", 2.5);
    }
    // The separator is shared by the whole process, so it is put back before later tests run. The
    // read below then shows that "2,5" is understood even while the point is set.
    SetIniDecimalSeparator('.');
    EXPECT_EQ(Bytes(), "[F]\r\nv=2,5\r\n");
    EXPECT_EQ(TIniFile(Path).ReadFloat("F", "v", 0), 2.5);
}

TEST_F(IniFileTest, DeleteKeyEraseSectionAndLineBreaksInValues) {
    Tmp.WriteFile("settings.ini", "[A]\r\nk=1\r\nj=2\r\n\r\n[B]\r\nx=1\r\n\r\n[C]\r\ny=1\r\n");
    TIniFile ini(Path);
    ini.DeleteKey("a", "K");
    ini.DeleteKey("a", "absent");
    ini.EraseSection("b");
    // Each character of the line break becomes one space, giving two; kept as it is, the break
    // would turn the rest of the value into a line of its own.
    ini.WriteString("C", "text", "two\r\nlines");
    EXPECT_FALSE(ini.SectionExists("B"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Bytes(), "[A]\r\nj=2\r\n\r\n[C]\r\ny=1\r\ntext=two  lines\r\n");
}

TEST_F(IniFileTest, WritersOfOneFileKeepEachOthersKeys) {
    // Both objects are opened before the file exists, so neither knows of the other's key. The
    // second update has to start from the file as the first left it, or it would drop a=1.
    TIniFile first(Path);
    TIniFile second(Path);
    first.WriteString("Options", "a", "1");
    second.WriteString("Position", "AnalysisFrm_Left", "10");
    ASSERT_TRUE(first.UpdateFile());
    ASSERT_TRUE(second.UpdateFile());
    EXPECT_EQ(Bytes(), "[Options]\r\na=1\r\n\r\n[Position]\r\nAnalysisFrm_Left=10\r\n");
    EXPECT_EQ(second.ReadString("Options", "a", ""), "1"); // it sees the merged file afterwards
}

TEST_F(IniFileTest, UnchangedContentIsNotRewritten) {
    Tmp.WriteFile("settings.ini", "[A]\r\nk=1\r\n");
    const auto before = std::filesystem::last_write_time(Path);
    // Setting the time an hour back makes a rewrite visible even where file times are coarse, as
    // it would bring the time back to now.
    std::filesystem::last_write_time(Path, before - std::chrono::hours(1));
    TIniFile ini(Path);
    // The same value as in the file: the update reports success yet leaves the file time alone.
    ini.WriteInteger("A", "k", 1);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(std::filesystem::last_write_time(Path), before - std::chrono::hours(1));
}

TEST_F(IniFileTest, UnreadableOrUnwritableFilesGiveDefaultsAndChangeNothing) {
    // A folder where the file should be: it exists but cannot be read.
    std::filesystem::create_directories(Path);
    {
        TIniFile ini(Path);
        EXPECT_TRUE(ini.Existed());
        EXPECT_FALSE(ini.Readable());
        EXPECT_EQ(ini.ReadInteger("A", "k", 4), 4);
        ini.WriteInteger("A", "k", 1);
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_EQ(ini.ReadInteger("A", "k", 4), 1); // the pending write is still seen
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path));

    // The update must fail without creating the missing folders on the way.
    TIniFile nowhere(Tmp.Root() + "missing/folder/settings.ini");
    nowhere.WriteInteger("A", "k", 1);
    EXPECT_FALSE(nowhere.UpdateFile());
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "missing"));
}

// A file past the size limit (a crafted file, or another file given the name) is neither read nor written:
// every read gives its default, a write says why and leaves the file as it was. One at the limit is read.
TEST_F(IniFileTest, AFileLargerThanAnyTheProgramWritesIsNeitherReadNorWritten) {
    // The head ends with a semicolon, so the filler is one long comment and k=7 remains readable.
    // Subtracting the head's length makes the file exactly as long as the limit.
    const std::string head = "[A]\r\nk=7\r\n;";
    std::string bytes = head + std::string(static_cast<size_t>(kIniFileSizeLimit) - head.size(), 'x');
    Tmp.WriteFile("settings.ini", bytes);
    {
        const TIniFile atTheLimit(Path);
        EXPECT_FALSE(atTheLimit.TooLarge());
        EXPECT_EQ(atTheLimit.ReadInteger("A", "k", 4), 7);
    }
    bytes += "x";
    Tmp.WriteFile("settings.ini", bytes);
    TIniFile ini(Path);
    EXPECT_TRUE(ini.Existed());
    EXPECT_TRUE(ini.TooLarge());
    EXPECT_FALSE(ini.Readable());
    EXPECT_EQ(ini.ReadInteger("A", "k", 4), 4);
    EXPECT_TRUE(ini.ReadSections().empty());
    ini.WriteInteger("A", "k", 1);
    EXPECT_FALSE(ini.UpdateFile());
    // The size in the message is the limit plus the one byte added above: 8 * 1024 * 1024 + 1 =
    // 8388609. Changing the limit means changing this text.
    EXPECT_EQ(ini.LastUpdateError(), "the file is 8388609 bytes, larger than any settings file the program "
                                     "writes (at most 8 MB)");
    // Compared inside EXPECT_TRUE, so a failure prints the short message instead of two texts of 8
    // MB.
    EXPECT_TRUE(Bytes() == bytes) << "the file is left as it was";
}

// Random files of titles, keys, comments and blanks, odd names among them, changed at random: after every
// change the object's text is the plain rules' text, and what it reads is what a fresh reading of that text
// gives; its writes put into the file give the same text again.
TEST_F(IniFileTest, KeptKeyPlacesGiveWhatThePlainRulesGive) {
    const std::vector<std::string> lines = {"[S]", "[s]",    " [ S ] ",   "[T]", "[S]x",  "[\xC9]", "[",
                                            "k=1", "K = 2",  "  k=\"q\"", "j=",  "a=b=c", "=x",     ";k=1",
                                            "k",   "\xE9=1", "",          "  ",  "\t"};
    // Includes names that do not read back as written: "S]x" is written as "[S]x]", whose name
    // ends at the first bracket and is S.
    const std::vector<std::string> sections = {"S", "s", " S", "T", "\xC9", "\xE9", "S]x", "U", ""};
    const std::vector<std::string> keys = {"k",  "K",  "j",    "a",  "a=b", "[k",
                                           ";k", " k", "\xE9", "n1", "n2",  "n3"};
    const std::vector<std::string> values = {"1", "v", "\"q\"", ""};
    // The fixed seed repeats the same sequence on each run of a build, so the file and step named
    // in a failure can be reached again.
    std::mt19937 random(20261214);
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int file = 0; file < 40; ++file) {
        std::string bytes;
        for (int n = static_cast<int>(random() % 25); n > 0; --n)
            bytes += pick(lines) + (random() % 3 == 0 ? "\n" : "\r\n");
        // About half of the files lose their last line end, two bytes or one, to exercise adding
        // after an unterminated line.
        if (random() % 2 && !bytes.empty()) bytes.resize(bytes.size() - (bytes.ends_with("\r\n") ? 2 : 1));
        Tmp.WriteFile("settings.ini", bytes);
        TPlainIniText plain(bytes);
        TIniFile ini(Path);
        for (int step = 0; step < 60; ++step) {
            const std::string section = pick(sections), key = pick(keys);
            // One step in ten erases a section, two delete a key and seven write, so files tend to
            // grow and later steps have something to find.
            switch (random() % 10) {
            case 0:
                ini.EraseSection(section), plain.Erase(section);
                break;
            case 1:
            case 2:
                ini.DeleteKey(section, key), plain.Delete(section, key);
                break;
            default: {
                const std::string value = pick(values);
                ini.WriteString(section, key, value), plain.Write(section, key, value);
            }
            }
            ASSERT_EQ(ini.Contents(), plain.Bytes()) << "file " << file << " step " << step;
            // The text is compared after each step, but the costlier check of all sections and
            // keys runs on every tenth, six times per file.
            if (step % 10 != 9) continue;
            // A new object has only this text to go by, so a difference from it points to key
            // places that went stale in the edited object.
            Tmp.WriteFile("fresh.ini", ini.Contents());
            const TIniFile fresh(Tmp.Root() + "fresh.ini");
            ASSERT_EQ(ini.ReadSections(), fresh.ReadSections());
            for (const std::string& s : sections) {
                ASSERT_EQ(ini.ReadSectionValues(s), fresh.ReadSectionValues(s)) << s;
                for (const std::string& k : keys) {
                    ASSERT_EQ(ini.ReadString(s, k, "?"), fresh.ReadString(s, k, "?")) << s << " " << k;
                    ASSERT_EQ(ini.LineOf(s, k), plain.Line(s, k)) << s << " " << k;
                    ASSERT_EQ(fresh.LineOf(s, k), plain.Line(s, k)) << s << " " << k;
                }
            }
        }
        // The file still holds the starting bytes, so this replays all the edits of the run on it
        // and must reach the model's text again.
        ASSERT_TRUE(ini.UpdateFile());
        ASSERT_EQ(Bytes(), plain.Bytes()) << "file " << file;
    }
}
