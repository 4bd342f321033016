// Matrix configuration files, the electrode selection in the multiplexer parameters and the grid cells.
#include <gtest/gtest.h>

#include <memory>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "editors/DataGrid.h"
#include "editors/LuMatrixConfig.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuLOG.h"
#include "foundation/LuTechID.h"
#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCatalogue.h"

namespace lu::editors::test {
namespace {

std::string MatrixXml(const std::string& matriceAttrs, const std::string& entries,
                      const std::string& rootAttrs = R"(company="varnolith" type="matrixconfigfile")") {
    return "<?xml version=\"1.0\"?>\n<fileinfo " + rootAttrs + ">\n<matrice " + matriceAttrs + ">\n" +
           entries + "</matrice>\n</fileinfo>\n";
}
// The pad number serves as electrode number too, and the row as well number. Without withWell the
// idwell attribute is left out, which makes the entry incomplete.
std::string Entry(int row, int col, int pad, bool withWell = true) {
    return "<elec Row=\"" + std::to_string(row) + "\" Col=\"" + std::to_string(col) + "\" numelec=\"" +
           std::to_string(pad) + "\" numpad=\"" + std::to_string(pad) + "\"" +
           (withWell ? " idwell=\"" + std::to_string(row) + "\"" : std::string()) + "/>\n";
}
std::string Repeat(const std::string& text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t k = 0; k < times; ++k)
        out += text;
    return out;
}
// An electrode with `count` attributes of distinct names (letters: "a", "b", ..., "ba", ...) beside its
// own five.
std::string WideElectrode(int count) {
    std::string element = R"(<elec Row="0" Col="0" numelec="1" numpad="1" idwell="0")";
    for (int k = 0; k < count; ++k) {
        std::string name;
        // Writes k in base 26 with letters as digits; testing for an empty name lets k = 0 still
        // give "a", and 26 gives "ba". Up to 100,000 the names have at most four letters, so they
        // cannot repeat or meet the element's own attributes, which would make the XML malformed
        // for another reason.
        for (int n = k; name.empty() || n > 0; n /= 26)
            name.insert(name.begin(), static_cast<char>('a' + n % 26));
        element += " " + name + "=\"\"";
    }
    return element + "/>\n";
}
const std::string k2x2 = R"(configname="Plate A" colonne="2" ligne="2" nbelec="4" nbwell="1")";

class MatrixConfig : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted boxes are in place before the log and the tables are set up, and TearDown
        // lets them go only after the log is closed.
        Boxes = std::make_unique<lu::test::TScriptedMessageBoxes>();
        foundation::InitialiseApplicationLog();
        foundation::InitialiseCodeConverters();
        foundation::InitialiseTechIDTable();
    }
    void TearDown() override {
        foundation::FinaliseApplicationLog();
        Boxes.reset();
    }
    // Searches the whole log, not just the latest entries, so it suits tests in which any
    // occurrence counts.
    static bool LogHas(const std::string& text) {
        for (const auto& entry : foundation::ApplicationLogEntries())
            if (entry.Text.find(text) != std::string::npos) return true;
        return false;
    }

    lu::test::TTempProgramFolder Tmp;
    std::unique_ptr<lu::test::TScriptedMessageBoxes> Boxes;

    // Returns the full path for LoadConfig. An existing file of that name is replaced, which lets
    // a loop reuse one name for all its cases.
    std::string Write(const std::string& name, const std::string& xml) {
        Tmp.WriteFile("Matrix/" + name, xml);
        return Tmp.Root() + "Matrix/" + name;
    }
    std::string Full2x2() {
        return Write("full.mtrx",
                     MatrixXml(k2x2, Entry(0, 0, 1) + Entry(0, 1, 2) + Entry(1, 0, 3) + Entry(1, 1, 4)));
    }
    // The MUX parameter list with its 32 "Electrode" steps.
    static std::unique_ptr<catalogue::TFileParameters> MuxParams() {
        auto params = std::make_unique<catalogue::TFileParameters>(catalogue::TechniqueTables(), 94);
        // Each step carries one 32-bit mask, so 32 steps cover 32 * 32 = 1024 pads.
        params->SetNbSteps(32);
        for (int32_t p = 0; p < params->count(); ++p)
            params->SetValue(p, catalogue::TVariant(int32_t(0)));
        return params;
    }
    // Parameter 0 holds the masks and k is the step. Narrowing to 32 bits keeps the bit pattern,
    // so a mask with bit 31 set comes out negative.
    static int32_t Electrode(const catalogue::TFileParameters& params, int32_t k) {
        return static_cast<int32_t>(catalogue::VarToInt64(params.GetValue(0, k)));
    }
};

TEST_F(MatrixConfig, LoadsAWellFormedFileAndTheEmptyName) {
    TMatrixConfig config(Full2x2());
    EXPECT_EQ(config.GetConfigName(), "Plate A");
    EXPECT_EQ(config.GetNbCols(), 2);
    EXPECT_EQ(config.GetNbRows(), 2);
    EXPECT_EQ(config.GetNbElec(), 4);
    // At takes the column first and the row second, the reverse of Entry. At(1, 0) is therefore
    // the cell written by Entry(0, 1, 2), with pad 2.
    const TElectrode* e = config.GetMatrix().At(1, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->NumPad, 2);
    EXPECT_EQ(e->Defined, 1);
    EXPECT_EQ(e->Selected, 0);

    // An empty name is a request to clear the matrix, not a failed load: size, name and selection
    // go.
    config.LoadConfig("");
    EXPECT_EQ(config.GetNbCols(), 0);
    EXPECT_EQ(config.GetConfigName(), "");
    EXPECT_EQ(config.GetMatrix().NbCells(), 0);
    EXPECT_EQ(config.GetMatrix().GetNbElecSelected(), 0);
    EXPECT_NE(config.GetFileName(), ""); // the stored name stays
}

TEST_F(MatrixConfig, MalformedFilesChangeNothingOrStopWhereTheyFail) {
    // A good 2 x 2 plate is loaded first, so that every refused file has something it could
    // damage.
    TMatrixConfig config(Full2x2());
    struct TCase {
        const char* Name;
        std::string Xml;
        const char* Logged; // nullptr: nothing logged
    };
    // Each entry has a single fault. Where the header is at fault it names plate "B" or another
    // size, so a partial takeover would show. The oversized one asks for 100000 * 100000 cells,
    // ten thousand million, which no 32-bit count can hold.
    const std::vector<TCase> cases = {
        {"company", MatrixXml(k2x2, Entry(0, 0, 1), R"(company="other" type="matrixconfigfile")"), nullptr},
        {"type", MatrixXml(k2x2, Entry(0, 0, 1), R"(company="varnolith" type="graph")"), nullptr},
        {"nbwell", MatrixXml(R"(configname="B" colonne="3" ligne="3" nbelec="9")", Entry(0, 0, 1)),
         "Not Enable to read matrix configuration file : Bad format !"},
        {"oversized",
         MatrixXml(R"(configname="B" colonne="100000" ligne="100000" nbelec="1" nbwell="1")", ""),
         "Not Enable to read matrix configuration file : Bad format !"},
        {"negative", MatrixXml(R"(configname="B" colonne="-2" ligne="3" nbelec="1" nbwell="1")", ""),
         "Not Enable to read matrix configuration file : Bad format !"},
        {"not xml", "<fileinfo company=\"varnolith\"", "LoadConfig"},
        {"text size", MatrixXml(R"(configname="B" colonne="two" ligne="3" nbelec="1" nbwell="1")", ""),
         "LoadConfig"},
        // Deeply nested elements overflowed the stack while the tree was freed: refused unread.
        {"nested", MatrixXml(k2x2, Repeat("<a>", 100000) + Repeat("</a>", 100000)),
         "matrix configuration file nested deeper than 16 levels: not read"},
        {"nested unclosed", MatrixXml(k2x2, Repeat("<a>", 100000)),
         "matrix configuration file nested deeper than 16 levels: not read"},
        // 100,000 attributes in one element kept a parser busy for a minute: refused before parsing.
        {"wide element", MatrixXml(k2x2, WideElectrode(100000)),
         "matrix configuration file refused: an element with more than 16 attributes (line 4)"},
        {"over a mebibyte", MatrixXml(k2x2, Entry(0, 0, 1) + "<!--" + std::string(1024 * 1024, ' ') + "-->"),
         "matrix configuration file refused: larger than 1048576 bytes: not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Remembers the log length, because several cases expect the same text and an entry left
        // by an earlier case must not count.
        const size_t before = foundation::ApplicationLogEntries().size();
        const std::string path = Write(std::string(c.Name) + ".mtrx", c.Xml);
        config.LoadConfig(path);
        // The file name is taken over even when the content is refused, whereas the plate and its
        // four cells stay as they were.
        EXPECT_EQ(config.GetFileName(), path);
        EXPECT_EQ(config.GetConfigName(), "Plate A");
        EXPECT_EQ(config.GetMatrix().NbCells(), 4);
        const auto entries = foundation::ApplicationLogEntries();
        if (c.Logged) {
            bool found = false;
            for (size_t k = before; k < entries.size(); ++k) // the entries this load wrote
                found = found || entries[k].Text.find(c.Logged) != std::string::npos;
            EXPECT_TRUE(found);
        } else {
            // A file of another company or type is passed over silently, so not one entry may be
            // added.
            EXPECT_EQ(entries.size(), before);
        }
    }
    config.LoadConfig(Tmp.Root() + "Matrix/missing.mtrx");
    EXPECT_EQ(config.GetMatrix().NbCells(), 4);
}

TEST_F(MatrixConfig, AnIncompleteOrMisplacedEntryStopsTheReading) {
    struct TCase {
        const char* Name;
        std::string Bad;
        const char* Logged;
    };
    const TCase cases[] = {
        {"without idwell", Entry(1, 0, 3, false), "Enable to read matrix configuration file : Bad format !"},
        {"outside the matrix", Entry(5, 0, 3), "Enable to read matrix configuration file : Bad format !"},
        // A pad that is not a number stopped the whole file: the entries before it were lost too.
        {"not a number",
         R"(<elec Row="1" Col="0" numelec="3" numpad="x3" idwell="1"/>)"
         "\n",
         "attribute numpad of elec is not an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Two good entries come before the faulty one and one good entry after it, which shows
        // both what is kept and where reading ends.
        TMatrixConfig config(
            Write("partial.mtrx", MatrixXml(k2x2, Entry(0, 0, 1) + Entry(0, 1, 2) + c.Bad + Entry(1, 1, 4))));
        const auto& m = config.GetMatrix();
        EXPECT_EQ(m.At(0, 0)->Defined, 1);
        // Entries read before the fault stay in the matrix. This differs from a fault in the
        // header, where the whole previous plate is kept.
        EXPECT_EQ(m.At(1, 0)->Defined, 1);
        EXPECT_EQ(m.At(1, 0)->NumPad, 2);
        EXPECT_EQ(m.At(0, 1)->Defined, 0);
        EXPECT_EQ(m.At(1, 1)->Defined, 0); // after the faulty entry: not read
        EXPECT_TRUE(LogHas(c.Logged));
        EXPECT_TRUE(LogHas("InitElectrodesMatrix"));
    }
}

TEST_F(MatrixConfig, SelectionTravelsInTheElectrodeBitMasks) {
    // A 32 x 32 plate, pad = 32 row + column + 1.
    std::string entries;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            entries += Entry(r, c, 32 * r + c + 1);
    TMatrixConfig config(
        Write("big.mtrx",
              MatrixXml(R"(configname="P" colonne="32" ligne="32" nbelec="1024" nbwell="1")", entries)));
    ASSERT_EQ(config.GetMatrix().NbCells(), 1024);
    struct TCase {
        int32_t Pad;
        int32_t Value;
        uint32_t Bits;
    };
    // Pad p sits in step (p - 1) / 32 at bit (p - 1) % 32. Pad 33 gives step 1, bit 0; pad 32
    // gives step 0, bit 31; pad 1024 gives step 31, bit 31. The cases are thus the edges of the
    // masks.
    for (const auto& c :
         std::vector<TCase>{{1, 0, 1u}, {33, 1, 1u}, {32, 0, 0x80000000u}, {1024, 31, 0x80000000u}}) {
        SCOPED_TRACE(c.Pad);
        for (int r = 0; r < 32; ++r)
            for (int col = 0; col < 32; ++col)
                config.GetMatrix().At(col, r)->Selected = 0;
        config.GetMatrix().FindByNumPad(c.Pad)->Selected = 1;
        auto params = MuxParams();
        config.UpdateToParams(*params);
        for (int32_t k = 0; k < 32; ++k)
            EXPECT_EQ(static_cast<uint32_t>(Electrode(*params, k)), k == c.Value ? c.Bits : 0u) << k;
        // And back.
        config.GetMatrix().FindByNumPad(c.Pad)->Selected = 0;
        config.UpdateFromParams(*params);
        EXPECT_EQ(config.GetMatrix().GetNbElecSelected(), 1);
        EXPECT_EQ(config.GetMatrix().FindByNumPad(c.Pad)->Selected, 1);
    }
    for (int r = 0; r < 32; ++r)
        for (int col = 0; col < 32; ++col)
            config.GetMatrix().At(col, r)->Selected = 0;
    config.GetMatrix().FindByNumPad(32)->Selected = 1;
    auto params = MuxParams();
    config.UpdateToParams(*params);
    // Pad 32 alone sets bit 31, and the pattern 0x80000000 read as a signed 32-bit number is
    // -2147483648.
    EXPECT_LT(Electrode(*params, 0), 0); // only the sign bit
}

TEST_F(MatrixConfig, DuplicatePadsAndPadsOutOfReach) {
    TMatrixConfig config(
        Write("dup.mtrx", MatrixXml(k2x2, Entry(0, 0, 7) + Entry(1, 1, 7) + Entry(0, 1, 2000))));
    auto& m = config.GetMatrix();
    // The scan goes (0, 0), (0, 1), (1, 0), (1, 1) and a later match replaces an earlier one, so
    // of the two cells with pad 7 the one at (1, 1) wins.
    EXPECT_EQ(m.FindByNumPad(7), m.At(1, 1)); // the last of the column-then-row scan
    m.At(1, 0)->Selected = 1;                 // pad 2000: never reached through the parameters
    auto params = MuxParams();
    // Pad 7 is bit (7 - 1) % 32 = 6 of step 0.
    params->SetValue(0, 0, catalogue::TVariant(int32_t(1 << 6))); // pad 7
    config.UpdateFromParams(*params);
    EXPECT_EQ(m.At(1, 1)->Selected, 1);
    EXPECT_EQ(m.At(0, 0)->Selected, 0);
    // Pads above 1024 have no bit in the masks, so UpdateFromParams leaves their cells alone
    // instead of clearing them.
    EXPECT_EQ(m.At(1, 0)->Selected, 1);
}

TEST_F(MatrixConfig, GridCellsFollowTheMatrix) {
    TMatrixConfig config(Full2x2());
    config.GetMatrix().At(1, 1)->Selected = 1;
    TDataGrid grid(2, 2);
    config.GetMatrix().ConvertElecMatrixToGrid(grid);
    EXPECT_EQ(grid.Cell(1, 1)->Selected, 1);
    EXPECT_EQ(grid.Cell(1, 1)->Number, 4);
    EXPECT_EQ(grid.Cell(0, 1)->Defined, 1);
    // Both corners belong to the rectangle, so this covers the whole 2 x 2 grid, including the
    // cell at (1, 1) that was selected above.
    grid.ClearSelectionRect(0, 0, 1, 1);
    grid.Cell(0, 0)->Selected = 1;
    config.GetMatrix().UpdateElecMatrixFromGrid(grid);
    EXPECT_EQ(config.GetMatrix().At(0, 0)->Selected, 1);
    EXPECT_EQ(config.GetMatrix().At(1, 1)->Selected, 0);
    TDataGrid other(3, 1);
    // Had the size not been compared, this unselected cell would clear the one at (0, 0) in the
    // matrix.
    other.Cell(0, 0)->Selected = 0;
    config.GetMatrix().UpdateElecMatrixFromGrid(other); // another size: nothing
    EXPECT_EQ(config.GetMatrix().At(0, 0)->Selected, 1);
    TDataGrid copy;
    // The target starts without cells of its own and takes both the size and the cell contents
    // from the source.
    copy.Assign(grid);
    EXPECT_EQ(copy.NbCols(), 2);
    EXPECT_EQ(copy.Cell(0, 0)->Selected, 1);
}

} // namespace
} // namespace lu::editors::test
