/*
 * Checks the scan that runs ahead of an XML parser, first on texts in memory and then through
 * files. The text cases compare the whole refusal, so both the limit and the reported line are
 * fixed by them. The file cases add the byte cap and names that lead to no regular file.
 */
#include "fileio/XmlText.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>

using namespace lu::fileio;

namespace {

// One start tag of `count` attributes of distinct names (a0="" a1="" ...).
std::string WideTag(int count) {
    // Every attribute brings exactly one "=" outside quotes, so the scan's count equals `count`.
    std::string tag = "<wide";
    for (int k = 0; k < count; ++k)
        tag += " a" + std::to_string(k) + "=\"\"";
    return tag + "/>";
}

} // namespace

TEST(XmlText, RefusesOnlyTagsOverTheAttributeLimit) {
    struct TCase {
        const char* Name;
        std::string Text;
        int Limit;
        std::string Refusal; // empty: accepted
    };
    const std::vector<TCase> cases = {
        {"at the limit", "<a x=\"1\" y='2' z = \"3\"/>", 3, ""},
        {"over the limit", "<a x=\"1\" y='2' z = \"3\"/>", 2,
         "an element with more than 2 attributes (line 1)"},
        {"the line of the tag", "<r>\r\n<a/>\n\n  <b\nx=\"1\" y=\"2\"></b></r>", 1,
         "an element with more than 1 attributes (line 4)"},
        {"quoted values count no attribute", "<a x=\"=>'=\" y='\"=>'/><b c=\"1\">=<!-- = --></b>", 2, ""},
        {"declaration, comment, section, instruction",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- <a x=\"1\" y=\"2\"> --><r><![CDATA[<a x=1 y=2>]]>"
         "<?pi a=1 b=2?></r>",
         1, ""},
        {"end tags and text", "<r a=\"1\">x = y</r>", 1, ""},
        {"document type without declarations", "<!DOCTYPE r SYSTEM \"r[.dtd\"><r a=\"1\"/>", 1, ""},
        {"document type with declarations",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ATTLIST r a CDATA \"x\">]><r/>", 64,
         "a document type with declarations of its own (line 2)"},
        {"unterminated quote", "<a x=\"1 y=\"2\" z=\"3", 1, ""},
        {"malformed text is the parser's", "<<a = = >", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlRefusal(c.Text, c.Limit), c.Refusal) << c.Name;
}

// A parser takes minutes over a tag of 200,000 attributes; the scan refuses it at once.
TEST(XmlText, ATagOfManyAttributesIsRefusedBeforeAnyParser) {
    const std::string text = "<?xml version=\"1.0\"?>\n<r>\n" + WideTag(200000) + "\n</r>\n";
    EXPECT_EQ(XmlRefusal(text, 64), "an element with more than 64 attributes (line 3)");
}

TEST(XmlText, ReadsFilesWithinTheByteCapOnly) {
    lu::test::TTempProgramFolder tmp;
    std::string reason;
    tmp.WriteFile("small.xml", "<r a=\"1\"/>");
    // The text is exactly 10 bytes long, so a cap of 10 still accepts it and the cap of 9 below
    // does not.
    const auto text = ReadXmlFileForParser(tmp.Root() + "small.xml", 10, 1, reason);
    ASSERT_TRUE(text.has_value()) << reason;
    EXPECT_EQ(*text, "<r a=\"1\"/>");
    EXPECT_EQ(reason, "");
    EXPECT_FALSE(ReadXmlFileForParser(tmp.Root() + "small.xml", 9, 1, reason));
    EXPECT_EQ(reason, "larger than 9 bytes: not read");
    EXPECT_FALSE(ReadXmlFileForParser(tmp.Root() + "small.xml", 10, 0, reason));
    EXPECT_EQ(reason, "an element with more than 0 attributes (line 1)");
    EXPECT_FALSE(ReadXmlFileForParser(tmp.Root() + "missing.xml", 10, 1, reason));
    EXPECT_EQ(reason, "cannot read the file");
    // A name that leads to what never ends or waits for a writer: refused unread.
    ASSERT_EQ(::mkfifo((tmp.Root() + "pipe.xml").c_str(), 0600), 0);
    // Reading through this link would never reach an end, so the refusal has to come before any
    // read.
    std::filesystem::create_symlink("/dev/zero", tmp.Root() + "zero.xml");
    for (const char* name : {"pipe.xml", "zero.xml"}) {
        EXPECT_FALSE(ReadXmlFileForParser(tmp.Root() + name, 10, 1, reason)) << name;
        EXPECT_EQ(reason, "cannot read the file") << name;
    }
}
