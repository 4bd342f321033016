/*
 * Writes small data files of mode, potential and current, reopens them, and checks how the
 * corrosion potential and the fitting window around it are found. FindEcorr looks for the
 * potential in a range of points, and NarrowRpRange then moves the ends of that range in place, or
 * returns false with a message. The curves follow simple formulas, so the expected point indices
 * and potentials can be worked out by hand. The last test needs no file and turns a fitted line
 * straight into Rp, Ecorr and Icorr.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "analysis/ResultFiles.h"
#include "analysis/RpFit.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"

using namespace lu::analysis;

namespace {

// A file of mode, Ewe and I with `count` points.
struct TRpFile {
    // OpenFileData fills both records together, and the later calls need the pair from the same
    // file.
    lu::datafiles::TFileVarRec Header;
    lu::datafiles::TDataFileRec Rec;
};
TRpFile RpFile(const std::string& name, int count,
               const std::function<void(int, double&, double&, double&)>& point) {
    std::vector<std::vector<double>> columns(3);
    for (int i = 0; i < count; ++i) {
        double mode = 1, e = 0, current = 0;
        point(i, mode, e, current);
        columns[0].push_back(mode);
        columns[1].push_back(e);
        columns[2].push_back(current);
    }
    TRpFile f;
    // EXPECT is used because an ASSERT cannot return from a function that yields a value. The ids
    // 1, 6 and 8 put potential second and current third, hence the positions 2 and 3 passed beside
    // ids 6 and 8 below.
    EXPECT_TRUE(WriteResultFile(name, {1, 6, 8}, columns, false));
    EXPECT_TRUE(lu::datafiles::OpenFileData(name, f.Header, f.Rec));
    return f;
}

} // namespace

TEST(RpFit, EcorrComesFromTheOpenCircuitPeriodOrTheChangeOfSign) {
    lu::test::TTempProgramFolder folder;
    // 20 open-circuit points drifting from 0.25 V, then a rising sweep through zero current at 0.3 V.
    TRpFile ocv = RpFile(folder.Root() + "ocv.kxr", 60, [](int i, double& mode, double& e, double& current) {
        mode = i < 20 ? 3 : 1;
        e = i < 20 ? 0.25 + 0.005 * i : 0.01 * i;
        current = i < 20 ? 0 : e - 0.3;
    });
    int32_t lastOcv = -1;
    double ecorr = 0;
    // The current also changes sign, at point 30 and 0.3 V, but the open-circuit period wins:
    // points 9 to 19 average to the value at 14, which is 0.32 V.
    ASSERT_EQ(FindEcorr(ocv.Header, ocv.Rec, 2, 3, 0, 59, lastOcv, ecorr), kRpEcorrFound);
    EXPECT_EQ(lastOcv, 19);
    EXPECT_NEAR(ecorr, 0.25 + 0.005 * 14, 1e-6) << "the mean of the last 11 open-circuit points";
    EXPECT_EQ(FindEcorr(ocv.Header, ocv.Rec, 2, 3, 0, 15, lastOcv, ecorr), kRpEcorrOcvOnly);
    int32_t first = 0, last = 59;
    std::string message;
    ASSERT_TRUE(NarrowRpRange(ocv.Header, ocv.Rec, 6, 8, 2, 3, 0.025, "ocv.kxr", ecorr, first, last, message))
        << message;
    // Open-circuit points 10 to 18, at 0.30 to 0.34 V, also lie within 25 mV of 0.32 V, so a
    // choice by potential alone would take them in.
    EXPECT_GE(first, 20) << "the window starts after the open-circuit period";
    // Both ends are input and output, so they are set again before a new range is tried. Points 0
    // to 15 are all open circuit.
    first = 0;
    last = 15;
    EXPECT_FALSE(
        NarrowRpRange(ocv.Header, ocv.Rec, 6, 8, 2, 3, 0.025, "ocv.kxr", ecorr, first, last, message));
    EXPECT_EQ(message, "Cannot perform Rp calculus on an OCV period !");
    EXPECT_FALSE(
        NarrowRpRange(ocv.Header, ocv.Rec, 4, 8, 2, 3, 0.025, "ocv.kxr", ecorr, first, last, message));
    EXPECT_EQ(message, "Cannot perform operation on variables selected !");

    // I = 10 (E - 0.1) mA, E rising from 0 to 0.2 V by 1 mV (mode 1 throughout).
    TRpFile line =
        RpFile(folder.Root() + "line.kxr", 201, [](int i, double& mode, double& e, double& current) {
            mode = 1;
            e = 0.001 * i;
            current = 10 * (e - 0.1);
        });
    ASSERT_EQ(FindEcorr(line.Header, line.Rec, 2, 3, 0, 200, lastOcv, ecorr), kRpEcorrFound);
    EXPECT_NEAR(ecorr, 0.1, 1e-6);
    first = 0;
    last = 200;
    // 24.5 mV keeps clear of the 32-bit rounding of the stored potentials.
    ASSERT_TRUE(
        NarrowRpRange(line.Header, line.Rec, 6, 8, 2, 3, 0.0245, "line.kxr", ecorr, first, last, message));
    // The limits are 0.0755 and 0.1245 V, so points 76 to 124 lie inside. The result reaches one
    // point further on each side, to 0.075 and 0.125 V.
    EXPECT_EQ(first, 75);
    EXPECT_EQ(last, 125);
    // The sign changes only at the last point of the range.
    EXPECT_EQ(FindEcorr(line.Header, line.Rec, 2, 3, 0, 100, lastOcv, ecorr), kRpEcorrNotFound);
    first = 0;
    last = 100;
    EXPECT_FALSE(
        NarrowRpRange(line.Header, line.Rec, 6, 8, 2, 3, 0.025, "line.kxr", ecorr, first, last, message));
    EXPECT_EQ(message, "Cannot find Ecorr into line.kxr !");

    TRpFile falling =
        RpFile(folder.Root() + "down.kxr", 201, [](int i, double& mode, double& e, double& current) {
            mode = 1;
            e = 0.2 - 0.001 * i;
            current = 10 * (e - 0.1);
        });
    first = 0;
    last = 200;
    ASSERT_TRUE(NarrowRpRange(falling.Header, falling.Rec, 6, 8, 2, 3, 0.025, "down.kxr", ecorr, first, last,
                              message));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 200) << "a falling sweep keeps the whole selection";
}

TEST(RpFit, RpEcorrAndSternGearyIcorrFromTheLine) {
    // I = 10 (E - 0.1) mA: slope 10 mA/V, offset -1 mA.
    const TRpValues v = RpFitValues(10, -1, 1, 1, 120, 120);
    // Rp is 1000 / 10 = 100 ohm, and the line crosses zero current at 1 / 10 V, given as 100 mV.
    EXPECT_NEAR(v.Rp, 100, 1e-12);
    EXPECT_NEAR(v.Ecorr, 100, 1e-12);
    ASSERT_TRUE(v.IcorrValid);
    // With 2.3 standing for ln 10, 120 * 120 / (2.3 * 240 * 100) is 0.26087 mA, given in µA.
    EXPECT_NEAR(v.Icorr, 260.8695652173913, 1e-9);
    EXPECT_FALSE(RpFitValues(10, -1, 1, 1, 120, -120).IcorrValid) << "beta a + beta c = 0 leaves Icorr";
    EXPECT_EQ(RpFitValues(0, -1, 1, 1, 120, 120).Rp, 0);
    // Displayed in mV and µA the same line gives the same Rp.
    EXPECT_NEAR(RpFitValues(10, -1000, 1e-3, 1e-3, 120, 120).Rp, 100, 1e-9);
}
