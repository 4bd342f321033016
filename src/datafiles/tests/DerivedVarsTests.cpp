#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "RawFileMaker.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/DerivedVars.h"
#include "datafiles/ProcessedFiles.h"
#include "foundation/GlobalTables.h"
#include "foundation/RefElectrodes.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;

namespace {

class DerivedVarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        lu::foundation::InitRefElectrodes();
        lu::foundation::InitialiseGlobalTables();
    }
    std::string Path(const std::string& name) const { return Folder.Root() + name; }
    // Builds the companion of `raw` for the ids; the processed header and record come back.
    bool Build(TRawFile& raw, std::initializer_list<int> ids, TFileVarRec& ph, TDataFileRec& pr) {
        const TFileVarRec requested = Ids(ids);
        return BuildProcessedFile(requested, raw.Header, raw.Rec, pr, ph) && raw.Rec.ProcessedFailed == 0;
    }
    double At(TFileVarRec& ph, TDataFileRec& pr, int id, int32_t i) {
        int k = 0;
        double v = std::numeric_limits<double>::quiet_NaN();
        if (FindVarPosition(ph, id, k)) GetPointValue(i, k, ph, pr, v);
        return v;
    }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

// Half cycles from mode and ox/red: the cycle grows by 0.5 at each ox/red change and the charge and
// energy accumulators start again at the half-integer values.
TEST_F(DerivedVarsTest, HalfCyclesFromModeAndOxRed) {
    // mode, ox/red, time, dq (mA.h), Ewe
    TRawFile raw;
    ASSERT_TRUE(MakeRawFile(Path("gcpl.kxr"), 4, {1, 2, 4, 7, 6},
                            {{1, 0, 0, 1, 2},
                             {1, 0, 1, 1, 2},
                             {1, 1, 2, -1, 2},
                             {1, 1, 3, -1, 2},
                             {1, 0, 4, 1, 2},
                             {1, 0, 5, 1, 2},
                             {1, 1, 6, -1, 2}},
                            raw));
    TFileVarRec ph;
    TDataFileRec pr;
    ASSERT_TRUE(Build(raw, {24, 40, 41, 123, 124, 437, 439, 440, 13}, ph, pr));
    ASSERT_EQ(ph.NbPoints, 7);
    struct TRow {
        double Cycle, QCharge, QDischarge, ECharge, EDischarge, TimeCycle, TimeCharge, TimeDischarge, Q;
    };
    const TRow rows[] = {
        {0, 1, 0, 0.002, 0, 0, 0, -1, 1},      {0, 2, 0, 0.004, 0, 1, 1, -1, 2},
        {0.5, 0, 1, 0, -0.002, 0, -1, 0, 1},   {0.5, 0, 2, 0, -0.004, 1, -1, 1, 0},
        {1, 1, 2, 0.002, -0.004, 2, 0, -1, 1}, {1, 2, 2, 0.004, -0.004, 3, 1, -1, 2},
        {1.5, 0, 1, 0, -0.002, 0, -1, 0, 1},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const TRow& r = rows[i];
        EXPECT_DOUBLE_EQ(At(ph, pr, 24, i), r.Cycle);
        EXPECT_DOUBLE_EQ(At(ph, pr, 40, i), r.QCharge);
        EXPECT_DOUBLE_EQ(At(ph, pr, 41, i), r.QDischarge);
        EXPECT_NEAR(At(ph, pr, 123, i), r.ECharge, 1e-12);
        EXPECT_NEAR(At(ph, pr, 124, i), r.EDischarge, 1e-12);
        EXPECT_DOUBLE_EQ(At(ph, pr, 437, i), r.TimeCycle);
        EXPECT_DOUBLE_EQ(At(ph, pr, 439, i), r.TimeCharge);
        EXPECT_DOUBLE_EQ(At(ph, pr, 440, i), r.TimeDischarge);
        EXPECT_DOUBLE_EQ(At(ph, pr, 13, i), r.Q);
    }
}

// A file whose clock starts late (a technique after others) measures its step, charge, discharge and
// cycle times from its own first point; the steps follow the ox/red bit as 0 when the file does not
// store it.
TEST_F(DerivedVarsTest, TimesSinceAStartCountFromTheFilesFirstPoint) {
    struct TLateCase {
        const char* Name;
        std::initializer_list<int> Stored;
        std::vector<std::vector<double>> Points;
        std::initializer_list<int> Requested;
        std::map<int, std::vector<double>> Expected;
    };
    const TLateCase cases[] = {
        // mode, time, dq, cycle number
        {"cycle number",
         {1, 4, 7, 24},
         {{1, 100, 1, 0}, {1, 101, 1, 0}, {1, 102, 1, 0}},
         {437, 438, 439, 440},
         {{437, {0, 1, 2}}, {438, {0, 1, 2}}, {439, {0, 1, 2}}, {440, {-1, -1, -1}}}},
        // counter inc., time, dq
        {"counter inc.",
         {65, 4, 7},
         {{0, 5, -1}, {0, 6, -1}, {0, 7, -1}},
         {437, 438, 439, 440},
         {{437, {0, 1, 2}}, {438, {0, 1, 2}}, {439, {-1, -1, -1}}, {440, {0, 1, 2}}}},
        // time, <I> (mA): one hour of 1 mA between points is 1 mA.h; the charge before the first
        // point counts from time 0
        {"charge from the current",
         {4, 11},
         {{100, 1}, {3700, 1}, {7300, 1}},
         {13, 438},
         {{13, {100.0 / 3600, 1 + 100.0 / 3600, 2 + 100.0 / 3600}}, {438, {0, 3600, 7200}}}},
    };
    int n = 0;
    for (const TLateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRawFile raw;
        ASSERT_TRUE(MakeRawFile(Path("late" + std::to_string(n++) + ".kxr"), 4, c.Stored, c.Points, raw));
        TFileVarRec ph;
        TDataFileRec pr;
        ASSERT_TRUE(Build(raw, c.Requested, ph, pr));
        ASSERT_EQ(ph.NbPoints, 3);
        for (const auto& [id, values] : c.Expected)
            for (int i = 0; i < 3; ++i)
                EXPECT_DOUBLE_EQ(At(ph, pr, id, i), values[static_cast<size_t>(i)]) << id << " at " << i;
    }
}

// The charge from time and a mean current; the energy from that charge and Ewe; a rest point (mode 3)
// with a stored dq adds no charge and has no current slope; equal times give a slope of 0.
TEST_F(DerivedVarsTest, ChargeEnergyAndCurrentSlope) {
    TRawFile ca;
    ASSERT_TRUE(MakeRawFile(Path("ca.kxr"), 3, {4, 11, 6}, {{0, 1, 2}, {3600, 1, 2}}, ca));
    TFileVarRec ph;
    TDataFileRec pr;
    ASSERT_TRUE(Build(ca, {7, 74, 13, 132}, ph, pr));
    EXPECT_DOUBLE_EQ(At(ph, pr, 7, 0), 0);
    EXPECT_DOUBLE_EQ(At(ph, pr, 7, 1), 1);
    EXPECT_NEAR(At(ph, pr, 74, 1), 0.002, 1e-12);
    EXPECT_DOUBLE_EQ(At(ph, pr, 13, 1), 1);
    EXPECT_FLOAT_EQ(At(ph, pr, 132, 0), 0);

    // mode, ox/red, time, dq, I: point 1 rests with a stored dq; points 2 and 3 share their time.
    TRawFile rest;
    ASSERT_TRUE(MakeRawFile(
        Path("rest.kxr"), 4, {1, 2, 4, 7, 8},
        {{1, 0, 0, 1, 0}, {3, 0, 1, 5, 10}, {1, 0, 2, 1, 20}, {1, 0, 2, 1, 30}, {1, 0, 3, 1, 40}}, rest));
    TFileVarRec rh;
    TDataFileRec rr;
    ASSERT_TRUE(Build(rest, {7, 13, 132}, rh, rr));
    EXPECT_DOUBLE_EQ(At(rh, rr, 7, 1), 0);
    EXPECT_DOUBLE_EQ(At(rh, rr, 13, 1), 1);
    EXPECT_FLOAT_EQ(At(rh, rr, 132, 1), 0);
    EXPECT_FLOAT_EQ(At(rh, rr, 132, 0), 10); // (10 - 0) / (1 - 0)
    // After a rest the slope to the next point, here at the same time: 0 rather than an infinity.
    EXPECT_FLOAT_EQ(At(rh, rr, 132, 2), 0);
    EXPECT_FLOAT_EQ(At(rh, rr, 132, 3), 0);  // equal times on the left: 0 as well
    EXPECT_FLOAT_EQ(At(rh, rr, 132, 4), 10); // the last point: the slope from the one before

    TRawFile one;
    ASSERT_TRUE(MakeRawFile(Path("one.kxr"), 3, {4, 8}, {{0, 5}}, one));
    TFileVarRec oh;
    TDataFileRec orr;
    ASSERT_TRUE(Build(one, {132, 4}, oh, orr));
    EXPECT_EQ(oh.NbPoints, 1);
    EXPECT_FLOAT_EQ(At(oh, orr, 132, 0), 0);
}

// What a derived variable needs of the raw file, and the warnings when it is missing.
TEST_F(DerivedVarsTest, SourceChecksNameWhatIsMissing) {
    TRawFile cv;
    ASSERT_TRUE(MakeRawFile(Path("cv.kxr"), 6, {4, 6, 11}, {{0, 0.1, 1}}, cv));
    TColumnMap map;
    double factor = 0, x0 = 0;
    Boxes.Answer({lu::platform::IDOK});
    EXPECT_FALSE(CheckDerivedSources(cv.Header, Ids({24}), cv.Name, map, factor, x0));
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0],
              "Cannot find mode or ox/red variable(s) into " + cv.Name + " file to calculate cycle number !");
    // Nothing is built either.
    TFileVarRec ph;
    TDataFileRec pr;
    Boxes.Clear();
    Boxes.Answer({lu::platform::IDOK});
    EXPECT_TRUE(BuildProcessedFile(Ids({24}), cv.Header, cv.Rec, pr, ph));
    EXPECT_EQ(cv.Rec.ProcessedFailed, 1);
    EXPECT_FALSE(DataFileExists(Path("cv.~kxp")));
    Boxes.Clear();

    TCellCharacteristics cell;
    InitCellCharacteristics(cell);
    TRawFile noBattery;
    ASSERT_TRUE(MakeRawFile(Path("nb.kxr"), 4, {4, 7}, {{0, 1}}, noBattery, &cell));
    Boxes.Answer({lu::platform::IDOK});
    EXPECT_FALSE(CheckDerivedSources(noBattery.Header, Ids({14}), noBattery.Name, map, factor, x0));
    EXPECT_EQ(Boxes.Texts().back(),
              "Do not find battery cell characteristics information into the raw " + noBattery.Name + " !");
    Boxes.Clear();

    cell.SetU8(TCellCharacteristics::oBatteryFlag, 1);
    cell.SetI16(TCellCharacteristics::oElectrons, 0);
    TRawFile noElectrons;
    ASSERT_TRUE(MakeRawFile(Path("ne.kxr"), 4, {4, 7}, {{0, 1}}, noElectrons, &cell));
    Boxes.Answer({lu::platform::IDOK});
    EXPECT_FALSE(CheckDerivedSources(noElectrons.Header, Ids({14}), noElectrons.Name, map, factor, x0));
    EXPECT_EQ(Boxes.Texts().back(), "Cannot calculate x !");
    Boxes.Clear();

    cell.SetI16(TCellCharacteristics::oElectrons, 1);
    cell.SetF32(TCellCharacteristics::oMassActive, 0);
    TRawFile noMass;
    ASSERT_TRUE(MakeRawFile(Path("nm.kxr"), 4, {4, 7}, {{0, 1}}, noMass, &cell));
    Boxes.Answer({lu::platform::IDOK});
    EXPECT_FALSE(CheckDerivedSources(noMass.Header, Ids({14}), noMass.Name, map, factor, x0));
    EXPECT_EQ(Boxes.Texts().back(), "Cannot calculate x !");
    Boxes.Clear();

    cell.SetF32(TCellCharacteristics::oMassActive, 10);
    cell.SetF32(TCellCharacteristics::oXStart, 0);
    cell.SetF32(TCellCharacteristics::oMolWeight, 100);
    cell.SetF32(TCellCharacteristics::oX0, 0.5f);
    TRawFile battery;
    ASSERT_TRUE(MakeRawFile(Path("bat.kxr"), 4, {4, 7}, {{0, 1}, {1, 1}}, battery, &cell));
    EXPECT_TRUE(CheckDerivedSources(battery.Header, Ids({14}), battery.Name, map, factor, x0));
    EXPECT_NEAR(factor, -100.0 / (10 * 0.001 * 26801.5), 1e-9);
    EXPECT_FLOAT_EQ(x0, 0.5);
    EXPECT_EQ(map[7], 2);
    EXPECT_EQ(map[8], -1);
}

TEST_F(DerivedVarsTest, ElectrodeAreaFallsBackToTheDefault) {
    struct TCase {
        float Value;
        uint8_t Unit;
        double Cm2;
        bool Default;
    } cases[] = {
        {0, 0, 0.196, true}, {0.001f, 2, 0.196, true}, {1, 6, 0.196, true},
        {1, 3, 0.01, false}, {2, 2, 2, false},         {0.001f, 5, 0.196, true},
    };
    for (const auto& c : cases) {
        TDataFileRec rec;
        rec.Area = c.Value;
        rec.AreaUnit = c.Unit;
        bool isDefault = false;
        EXPECT_NEAR(GetElectrodeAreaCm2(rec, isDefault), c.Cm2, 1e-6) << c.Value << " " << int(c.Unit);
        EXPECT_EQ(isDefault, c.Default) << c.Value << " " << int(c.Unit);
    }
}

} // namespace
