// What the impedance pages say of a value they cannot read and of the cycles a run could not save.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "analysis/ResultFiles.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "simulation/MottSchottky.h"
#include "simulation/ZPageMessages.h"

namespace {

using namespace lu::simulation;

// Mott-Schottky on points whose 1/C² or potential is no number in the file names the value, as the Z fit
// does; a point beyond the file is only named.
TEST(ZPageMessages, MottSchottkySaysWhichValueOfAPointIsNoNumber) {
    namespace df = lu::datafiles;
    QTemporaryDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::vector<double>> cols(3);
    lu::graphs::TTraceValueDynArray points;
    for (int i = 0; i < 6; ++i) {
        const double e = 0.6 + 0.05 * i;
        cols[0].push_back(i == 4 ? nan : e);
        cols[1].push_back(i == 2 ? nan : 1.41e5 * (e - 0.5));
        cols[2].push_back(1);
        points.push_back({double(i), double(i), i, i});
    }
    const std::string file = dir.path().toStdString() + "/ms.kxp";
    ASSERT_TRUE(lu::analysis::WriteTitledResultFile(
        file, {kMsVarMeanEwe, df::kVarCs2_uF2, df::kVarCycleNumber}, {}, cols));
    df::TFileVarRec header;
    df::TDataFileRec rec;
    ASSERT_TRUE(df::OpenFileData(file, header, rec));
    const struct {
        int32_t Point;
        const char* Told;
    } cases[] = {
        {2, "cannot read point 2: its Cs-2 is no number"},
        {4, "cannot read point 4: its <Ewe> is no number"},
        {10, "cannot read point 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Point);
        std::vector<std::string> block;
        try {
            MottSchottkyOfPoints(header, rec, {points[0], {0, 0, c.Point, c.Point}}, "1 kHz", {}, "", block);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.Told);
        }
    }
}

TEST(ZPageMessages, CyclesAreListedByTheirRuns) {
    const struct {
        std::vector<int32_t> Cycles;
        const char* Text;
    } cases[] = {
        {{3}, "cycle 3"},        {{2, 3, 4, 5}, "cycles 2 to 5"},
        {{4, 5}, "cycles 4, 5"}, {{6, 2, 4, 5}, "cycles 2, 4 to 6"},
        {{1, 3}, "cycles 1, 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CyclesText(c.Cycles), c.Text);
    EXPECT_EQ(UnsavedCyclesText("/d/a.fit", {2, 3}, "the file is read-only for this account"),
              "The results of cycles 2, 3 could not be written to /d/a.fit : the file is read-only for this "
              "account !");
}

} // namespace
