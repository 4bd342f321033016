/*
 * Checks how a wanted variable id is matched to what a data file or technique offers: the id
 * itself, an equivalent, or one that can be computed or derived. The tests of ids work on header
 * records built in memory, while those of standard variables and frequencies write small raw files
 * into the fixture's temporary folder and read them back. Titles and units come last, taken from
 * built-in names, a device configuration and a list of custom titles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "RawFileMaker.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/DerivedVars.h"
#include "datafiles/VarAvailability.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFormat.h"
#include "foundation/RefElectrodes.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;

namespace {

class VarAvailabilityTest : public ::testing::Test {
protected:
    void SetUp() override { lu::foundation::InitRefElectrodes(); }
    static TDataFileRec Rec(int code) {
        TDataFileRec r;
        r.ExpCode = static_cast<int16_t>(code);
        return r;
    }
    // The name is appended straight to Root(), with no separator added here.
    std::string Path(const std::string& name) const { return Folder.Root() + name; }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(VarAvailabilityTest, EquivalentsAndCompatiblePairs) {
    int found = 0;
    EXPECT_TRUE(FindEquivVar(8, Ids({11}), found));
    EXPECT_EQ(found, 11);
    EXPECT_TRUE(FindEquivVar(6, Ids({103}), found));
    EXPECT_EQ(found, 103);
    EXPECT_FALSE(FindEquivVar(4, Ids({6, 8}), found));
    TVarEquivGroup group;
    int slotCount = 0;
    EXPECT_TRUE(GetVarEquivGroup(7, group, slotCount));
    EXPECT_EQ(slotCount, 6);
    EXPECT_EQ(group[0], 13);
    EXPECT_FALSE(GetVarEquivGroup(4, group, slotCount));
    EXPECT_EQ(slotCount, 0);

    // Equivalence is the narrower relation: 37 and 100 are compatible without being equivalent,
    // while the equivalent pairs listed here are compatible too. An id also counts as equivalent
    // to itself, as 440 shows.
    struct TPair {
        int A, B;
        bool Equivalent, Compatible;
    } pairs[] = {{37, 100, false, true}, {37, 38, false, false}, {38, 115, false, true},
                 {8, 104, true, true},   {99, 36, false, true},  {440, 440, true, true},
                 {8, 6, false, false},   {100, 114, true, true}};
    for (const auto& p : pairs) {
        EXPECT_EQ(AreEquivVars(p.A, p.B), p.Equivalent) << p.A << "," << p.B;
        EXPECT_EQ(AreCompatibleVars(p.A, p.B), p.Compatible) << p.A << "," << p.B;
    }
    EXPECT_EQ(ImZVarOfReZ(37), 38);
    EXPECT_EQ(ImZVarOfReZ(340), 370);
    EXPECT_EQ(ImZVarOfReZ(6), 0);
    EXPECT_TRUE(AreBothReZVars(110, 432));
}

TEST_F(VarAvailabilityTest, HeaderAdditions) {
    TFileVarRec h = Ids({4, 6});
    // Adding an id the header already holds succeeds without storing it twice, so the count stays
    // at 2. Ids outside the catalogue, here 0 and 441, are refused.
    EXPECT_TRUE(AddVarToHeader(6, h));
    EXPECT_EQ(h.NbVar, 2);
    EXPECT_FALSE(AddVarToHeader(441, h));
    EXPECT_FALSE(AddVarToHeader(0, h));
    int position = 0;
    EXPECT_TRUE(AddVarToHeaderPos(8, h, position));
    // Positions count from 1: the header held 4 and 6, so 8 becomes the third.
    EXPECT_EQ(position, 3);
    // All 200 slots are taken by ids 1 to 200. A new id is then refused with position -1, yet
    // adding 200 still succeeds because it needs no slot.
    TFileVarRec full;
    for (int k = 0; k < 200; ++k)
        full.VarIds[static_cast<size_t>(k)] = static_cast<uint16_t>(k + 1);
    full.NbVar = 200;
    EXPECT_FALSE(AddVarToHeaderPos(300, full, position));
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(AddVarToHeader(200, full)); // already there
    // An id goes into target only when neither record has it: 4 is already in h, and 13 is refused
    // the second time because the first call put it in target.
    TFileVarRec target;
    EXPECT_FALSE(AddVarIfAbsent(4, h, target));
    EXPECT_TRUE(AddVarIfAbsent(13, h, target));
    EXPECT_FALSE(AddVarIfAbsent(13, h, target));
}

TEST_F(VarAvailabilityTest, AvailableStoredComputedOrDerived) {
    // Available concerns the id itself, Found the id that can serve for it. With 4 and 7 stored
    // under code 3, variable 8 is not available but 11 is found; 13 is served by 7 there, yet by
    // itself under code 4.
    struct TCase {
        int Id;
        TFileVarRec Header;
        int Code;
        bool Available;
        int Found; // with every kind allowed (control/V is read by the traces themselves)
    } cases[] = {
        {19, Ids({1, 5}), 3, true, 0},     {19, Ids({5}), 3, false, 0},    {11, Ids({4, 7}), 3, true, 11},
        {8, Ids({4, 7}), 3, false, 11},    {70, Ids({6, 8}), 3, true, 70}, {37, Ids({35, 36}), 93, true, 37},
        {80, Ids({37, 33}), 93, true, 80}, {66, Ids({4}), 13, true, 66},   {13, Ids({4, 7}), 4, true, 13},
        {13, Ids({4, 7}), 3, false, 7},    {14, Ids({4, 7}), 4, false, 0}, {121, Ids({35, 37}), 3, true, 121},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        EXPECT_EQ(IsVarAvailable(c.Id, c.Header, Rec(c.Code)), c.Available);
        // Starting from -1 shows that a failed search writes 0 and does not leave the caller's
        // value in place.
        int found = -1;
        EXPECT_EQ(FindAvailableVarAnyKind(c.Id, c.Header, Rec(c.Code), found), c.Found != 0);
        EXPECT_EQ(found, c.Found);
    }
    int found = 0;
    EXPECT_FALSE(FindAvailableVar(13, Ids({4, 7}), Rec(4), found, false, true, false));
    EXPECT_TRUE(FindAvailableVar(13, Ids({4, 7}), Rec(4), found, true, false, false));

    // A technique's recorded ids: ids outside the catalogue are left out, the kinds allowed hold.
    EXPECT_TRUE(RecordedVarsProvide(13, 4, {4, 7, 9999}, false, false, true, found));
    EXPECT_EQ(found, 13);
    EXPECT_FALSE(RecordedVarsProvide(13, 4, {4, 7}, false, true, false, found));
    EXPECT_EQ(found, 0);
    // The first switch lets the recorded 11 stand in for its equivalent 8. With all three switches
    // off, the same ids provide nothing.
    EXPECT_TRUE(RecordedVarsProvide(8, 3, {4, 11}, true, false, false, found));
    EXPECT_EQ(found, 11);
    EXPECT_FALSE(RecordedVarsProvide(8, 3, {4, 11}, false, false, false, found));

    // The same record is passed to all three calls, so the count going from 2 back to 0 shows that
    // each call starts the list afresh instead of appending to it.
    TFileVarRec added;
    AddTechniqueChargeVars(Ids({4, 7}), 5, true, added, true);
    EXPECT_EQ(added.NbVar, 2);
    AddTechniqueChargeVars(Ids({4, 7, 13}), 5, false, added, true);
    EXPECT_EQ(added.NbVar, 0);
    AddTechniqueChargeVars(Ids({4, 7}), 6, true, added, true);
    EXPECT_EQ(added.NbVar, 0);
}

TEST_F(VarAvailabilityTest, StandardVariablesAndFrequencies) {
    TRawFile peis, cv, cvOk;
    ASSERT_TRUE(MakeRawFile(Path("peis.kxr"), 93, {4, 37}, {{0, 1}}, peis));
    // The two files of code 6 differ in their last variable alone: with 6 the standard set is
    // incomplete, with 11 it is complete.
    ASSERT_TRUE(MakeRawFile(Path("cv.kxr"), 6, {1, 2, 65, 4, 6}, {{0, 0, 0, 0, 0}}, cv));
    ASSERT_TRUE(MakeRawFile(Path("cv2.kxr"), 6, {1, 2, 65, 4, 11}, {{0, 0, 0, 0, 0}}, cvOk));
    EXPECT_TRUE(HasStandardVars(peis.Rec));
    EXPECT_FALSE(HasStandardVars(cv.Rec));
    EXPECT_TRUE(HasStandardVars(cvOk.Rec));
    TDataFileRec missing;
    missing.FileName = Path("none.kxr");
    EXPECT_FALSE(HasStandardVars(missing));

    TRawFile eis;
    // A point whose frequency is not set (NaN) is passed over, not the end of the list.
    const double unset = std::numeric_limits<double>::quiet_NaN();
    // 1000.5 lies within one per thousand of 1000 and is dropped, as are the zero and the unset
    // value. 1002 is 2 away, more than the 1 allowed, so it is listed, and the last two points
    // repeat known values.
    ASSERT_TRUE(MakeRawFile(Path("f.kxr"), 93, {4, 32},
                            {{0, 1000}, {1, 1000.5}, {2, 0}, {3, unset}, {4, 1002}, {5, 1000}, {6, 1002}},
                            eis));
    // These copies must be taken before the first read, so that the later read of the shortened
    // file starts from a header still claiming seven points.
    TFileVarRec cutHeader = eis.Header;
    TDataFileRec cutRec = eis.Rec; // nothing read yet
    lu::foundation::TSingleList list;
    GetFileFrequencies(eis.Header, eis.Rec, list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_FLOAT_EQ(list.Items()[0], 1000);
    EXPECT_FLOAT_EQ(list.Items()[1], 1002);

    // A file cut inside its fifth point, its header still claiming seven: the four whole points only.
    std::filesystem::resize_file(eis.Name, std::filesystem::file_size(eis.Name) - 2 * eis.Rec.PointSize - 3);
    GetFileFrequencies(cutHeader, cutRec, list);
    // The four whole points hold 1000, 1000.5, 0 and NaN, which leaves one frequency. The list is
    // reused, so a count of 1 also shows that the earlier entries were cleared.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(cutHeader.NbPoints, 4);
}

// The frequencies of a file, each listed once in the order they first come: a value within one part per
// thousand (of the smaller) of one listed before is the same frequency; a value that is not positive is the
// same only as itself. Checked against that rule applied to every pair, on values that chain, repeat,
// change sign and run to infinity.
TEST_F(VarAvailabilityTest, FrequenciesAreListedOnceInTheOrderTheyCome) {
    // Compares a value with the listed ones, not with those dropped on the way. In the chain
    // below, 1000.9 falls to 1000, but 1001.8 is 1.8 away from 1000 and is listed; 1002.7 then
    // falls to 1001.8, 999.1 falls to 1000, and 998.2 is listed. The result is 1000, 1001.8,
    // 998.2.
    const auto byTheRule = [](const std::vector<float>& values) {
        std::vector<float> listed;
        for (float v : values) {
            if (v == 0 || std::isnan(v)) continue;
            if (std::none_of(listed.begin(), listed.end(),
                             [v](float f) { return lu::foundation::SameSinglePerMil(f, v); }))
                listed.push_back(v);
        }
        return listed;
    };
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<float>> cases = {
        {1000, 1000.9f, 1001.8f, 1002.7f, 999.1f, 998.2f}, // a chain: each close to the one before
        {-5, -5, -5.001f, 5, 5.004f, 5.006f, -inf, inf, inf, -inf},
        {1e-30f, 1.0009e-30f, 3e38f, 2.999e38f, 1e-45f, 1.4e-45f},
    };
    uint32_t seed = 5;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int k = 0; k < 3; ++k) {
        std::vector<float> values;
        for (int i = 0; i < 400; ++i) {
            const float base = static_cast<float>(next() % 50) + 1.0f;
            // The base runs from 1 to 50, with a negative sign for about one value in seven, and
            // the factor from 1 to 1.0032 in steps of 0.0004. Two steps apart is within the
            // tolerance and three steps is beyond it, so many values fall close to either side of
            // the limit.
            values.push_back((next() % 7 == 0 ? -1.0f : 1.0f) * base *
                             (1.0f + 0.0004f * static_cast<float>(next() % 9)));
        }
        cases.push_back(values);
    }
    int n = 0;
    for (const std::vector<float>& values : cases) {
        SCOPED_TRACE(n);
        std::vector<std::vector<double>> points;
        for (size_t i = 0; i < values.size(); ++i)
            points.push_back({static_cast<double>(i), static_cast<double>(values[i])});
        TRawFile file;
        ASSERT_TRUE(MakeRawFile(Path("freq" + std::to_string(n++) + ".kxr"), 93, {4, 32}, points, file));
        lu::foundation::TSingleList list;
        GetFileFrequencies(file.Header, file.Rec, list);
        // The comparison is exact in both value and order. It can be, because widening a float to
        // double loses nothing and NaN, which never equals itself, is not listed.
        EXPECT_EQ(list.Items(), byTheRule(values));
    }
}

TEST_F(VarAvailabilityTest, TitlesAndUnits) {
    // The literal is split because F is a hexadecimal digit and would otherwise be read as part of
    // the \xB5 escape.
    EXPECT_EQ(BuildVarTitle(125, nullptr, true, nullptr), "C charge/\xB5"
                                                          "F");
    lu::foundation::AsciiMicro = true;
    EXPECT_EQ(BuildVarTitle(125, nullptr, true, nullptr), "C charge/uF");
    // AsciiMicro is shared state, so it has to be put back for the titles that follow. A failed
    // EXPECT does not end the test, so this line is still reached.
    lu::foundation::AsciiMicro = false;
    EXPECT_EQ(BuildVarTitle(16, nullptr, true, nullptr), "An IN 1/V");
    EXPECT_EQ(BuildVarTitle(61, nullptr, true, nullptr), "An IN 2/V min");
    EXPECT_EQ(BuildVarTitle(441, nullptr, true, nullptr), "");

    // Analog input 1 is enabled by the in-use byte at the start of its own entry.
    TExtDevConfig cfg;
    ClearExtDevConfig(cfg);
    cfg.SetInputTitle(1, "pH/u");
    EXPECT_EQ(BuildVarTitle(16, &cfg, true, nullptr), "An IN 1/V");
    cfg.SetInputFlag(1, true);
    EXPECT_EQ(BuildVarTitle(16, &cfg, true, nullptr), "pH/u");
    EXPECT_EQ(GetVarUnit(16, &cfg, nullptr), "u");
    EXPECT_EQ(BuildVarTitle(17, &cfg, true, nullptr), "An IN 2/V");
    cfg.SetInputFlag(0, true);
    cfg.SetInputTitle(0, "speed/rpm");
    // Input 0 lends the control variable its unit but not its name: "speed/rpm" gives
    // "control/rpm".
    EXPECT_EQ(BuildVarTitle(75, &cfg, true, nullptr), "control/rpm");

    const TTextIDstrDynArray custom = {"flow/mL"};
    EXPECT_EQ(BuildVarTitle(134, nullptr, false, &custom), "flow/mL");
    EXPECT_EQ(GetVarUnit(134, nullptr, &custom), "mL");
    EXPECT_EQ(GetCustomVarTitle(135, custom), "");

    // A slash takes precedence over brackets, so "Re(Z)/Ohm" splits at the slash. A bracketed unit
    // leaves the space before it in the name, and a title that starts with the slash stays whole
    // as a name while still giving its unit.
    struct TSplit {
        std::string Title, Name, Unit;
    } splits[] = {{"Ewe/V", "Ewe", "V"},
                  {"Re(Z)/Ohm", "Re(Z)", "Ohm"},
                  {"x (mol)", "x ", "mol"},
                  {"/V", "/V", "V"},
                  {"time", "time", ""}};
    for (const auto& s : splits) {
        EXPECT_EQ(VarTitleName(s.Title), s.Name) << s.Title;
        EXPECT_EQ(VarTitleUnit(s.Title), s.Unit) << s.Title;
    }
}

} // namespace
