/*
 * Checks how tool settings travel to and from an ini file: replacement of unusable values,
 * defaults for absent keys, key order, prefixes, bounded counts, and a round trip over tool
 * numbers 0 to 29. The fixture gives each test a fresh settings object and its own temporary
 * folder. Several tests write inside an inner block, so that the writing TIniFileP is destroyed
 * before the file is read again.
 */
#include "analysis/AnalysisToolSettings.h"
#include "foundation/LuFormat.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::analysis;
using lu::foundation::SetDecimalSeparator;

namespace {

class AnalysisToolSettingsTest : public ::testing::Test {
protected:
    // The expected texts use a decimal point, so the separator is set before each test instead of
    // depending on what ran earlier.
    void SetUp() override { SetDecimalSeparator('.'); }
    void Write(const std::string& text) { Tmp.WriteFile("bin/a.ini", text); }
    std::string Text() const { return Tmp.ReadFile("bin/a.ini"); }

    TAnalysisToolSettings Settings;
    lu::test::TTempProgramFolder Tmp;
    // Must stay declared after Tmp, since members are initialised in declaration order and this
    // one calls Tmp. It names the same file as "bin/a.ini" in Write and Text.
    const std::string Path = Tmp.ProgramFolder() + "a.ini";
};

} // namespace

TEST_F(AnalysisToolSettingsTest, ImpedanceFitAndSimulationCorrections) {
    // The keys are present but hold values that must be replaced, so this covers correction, not
    // absence. The units change along with the frequencies: fi_unit 4 comes back as 1 and ff_unit
    // 1 as 3.
    Write("[Zfit]\r\nZfit_ErrRel=0\r\nZfit_NbIt=0\r\nZfit_StopOpt=5\r\nZfit_Rnd_NbIt=0\r\n"
          "[Zsim]\r\nZsim_fi=0\r\nZsim_fi_unit=4\r\nZsim_ff=0,0\r\nZsim_ff_unit=1\r\nZsim_NbPts=0\r\n");
    const TIniFileP ini(Path);
    ReadAnalysisToolSettings(10, ini, Settings);
    ReadAnalysisToolSettings(11, ini, Settings);
    const auto& z = Settings.Zfit;
    EXPECT_EQ(z.ErrRel, 0.001f);
    EXPECT_EQ(z.NbIt, 5000);
    EXPECT_EQ(z.StopOpt, 1);
    EXPECT_EQ(z.RndNbIt, 10000);
    // The text has no method key, so 3 is the value kept without one.
    EXPECT_EQ(z.method, 3);
    const auto& s = Settings.Zsim;
    EXPECT_EQ(s.fi, 100.0f);
    EXPECT_EQ(s.fi_unit, 1);
    EXPECT_EQ(s.ff, 1.0f);
    EXPECT_EQ(s.ff_unit, 3);
    EXPECT_EQ(s.NbPts, 10);
}

TEST_F(AnalysisToolSettingsTest, ZfitIsWrittenWithTheStopOptionLast) {
    {
        TIniFileP ini(Path);
        WriteAnalysisToolSettings(10, ini, Settings);
        WriteAnalysisToolSettings(7, ini, Settings); // no settings: nothing written
    }
    // The whole text is compared, so key order and line ends count, and any section added by tool
    // 7 would fail the test. ErrRel shows the float 0.001f widened to double and printed with 15
    // significant digits.
    EXPECT_EQ(Text(),
              "[Zfit]\r\nSelCycle=0\r\nmethod=3\r\nRandCycle=0\r\nChi2Weight=1\r\nZfit_Rnd_NbIt=10000\r\n"
              "Zfit_NbIt=5000\r\nZfit_ErrRel=0.00100000004749745\r\nZfit_StopOpt=1\r\n");
}

TEST_F(AnalysisToolSettingsTest, MechanismWritesTheStepsItUsesAndChainsDiffusionCoefficients) {
    auto& m = Settings.CVsim.Mechanism;
    m.Mechanism = "EC";
    m.Steps[0].DB = 7e-6f;
    m.Steps[1].z = 2; // step 2 is not written for one electron transfer
    {
        TIniFileP ini(Path);
        WriteAnalysisToolSettings(25, ini, Settings);
        // The same mechanism goes into a second section under a prefix, which lets several sets
        // share one section.
        WriteCVMechanismSettings(ini, "Examples", "Ex1_", m);
    }
    const TIniFileP ini(Path);
    EXPECT_TRUE(ini.ValueExists("CVsim", "E1.DB"));
    EXPECT_FALSE(ini.ValueExists("CVsim", "E2.z"));
    // An empty section would pass this loop, so the two checks after it are needed to show that
    // keys were written.
    for (const auto& key : ini.ReadSection("Examples"))
        EXPECT_EQ(key.rfind("Ex1_", 0), 0u) << key;
    EXPECT_TRUE(ini.ValueExists("Examples", "Ex1_E1.CA0"));
    EXPECT_TRUE(ini.ValueExists("Examples", "Ex1_Cdl"));

    TCVMechanismSettings back;
    // A leftover value that the file does not hold: reading has to reset it to 0, not keep 3.
    back.Steps[1].CA0 = 3;
    ReadCVMechanismSettings(ini, "CVsim", "", back);
    EXPECT_EQ(back.Mechanism, "EC");
    EXPECT_EQ(back.Steps[0].DB, 7e-6f);
    EXPECT_EQ(back.Steps[1].z, -1); // the default
    EXPECT_EQ(back.Steps[1].CA0, 0.0f);
    // Each step's DA must equal the DB of the step before, so the 7e-6 stored for the first step
    // also comes back as the second step's DA.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(back.Steps[i].DA, back.Steps[i - 1].DB) << i;

    // A mechanism longer than ten letters is cut to ten on reading.
    Tmp.WriteFile("bin/b.ini", "[CVsim]\r\nmechanism=EEEEEEEEEEEE\r\n");
    ReadCVMechanismSettings(TIniFileP(Tmp.ProgramFolder() + "b.ini"), "CVsim", "", back);
    EXPECT_EQ(back.Mechanism, "EEEEEEEEEE");
    TIniFileP b(Tmp.ProgramFolder() + "b.ini");
    WriteCVMechanismSettings(b, "CVsim", "", back); // ten letters: still only five steps
    EXPECT_TRUE(b.ValueExists("CVsim", "E5.DB"));
    EXPECT_FALSE(b.ValueExists("CVsim", "E6.z"));
}

TEST_F(AnalysisToolSettingsTest, SelectedVariablesOfTheVoltammetryFit) {
    // SelVar1 is absent although the count is 3. The gap is filled with 255 and not closed up, so
    // 7 keeps its position.
    Write("[CVfit]\r\nSelVarNb=3\r\nSelVar0=4\r\nSelVar2=7\r\nftol=1e-8\r\n");
    ReadAnalysisToolSettings(26, TIniFileP(Path), Settings);
    const auto& f = Settings.CVfit;
    EXPECT_EQ(f.SelVar, (std::vector<uint8_t>{4, 255, 7}));
    EXPECT_EQ(f.ftol, 1e-8f);
    EXPECT_EQ(f.MaxIT, 1000);
    {
        TIniFileP ini(Path);
        WriteAnalysisToolSettings(26, ini, Settings);
    }
    // The filler is written out like a real entry, so positions survive the next read as well.
    EXPECT_EQ(TIniFileP(Path).ReadString("CVfit", "SelVar1", ""), "255");

    Write("[CVfit]\r\nSelVarNb=2000000000\r\n"); // an absurd count is bounded
    ReadAnalysisToolSettings(26, TIniFileP(Path), Settings);
    EXPECT_EQ(Settings.CVfit.SelVar.size(), 255u);
}

TEST_F(AnalysisToolSettingsTest, EveryToolReadsBackWhatItWrote) {
    auto& s = Settings;
    // A field left at its default would pass even if it were never written, so values added here
    // should differ from their defaults.
    s.Interpolation.Sampling = 0.25f;
    s.Tafel.ftol = 1e-12;
    s.ENA.MEMorder = -3;
    s.Fourier.AutoFreq = false;
    s.FileSubstraction.dt = 2.5f;
    s.Filter.Fc = 0.1f;
    s.CorrSim.EweNoiseLevel = 0.3f;
    s.RpSinAmpl.sel_Bc = false;
    s.MultiExpSim.k[5] = 6.5f;
    s.MultiExpFit.sel_k[5] = false;
    s.Harmonics.fs = 3;
    s.CVsim.Scan.E2 = -1.25f;
    s.Photovoltaic.S = 12;
    // A copy is needed because s is a reference to Settings, which is reset before reading.
    const TAnalysisToolSettings written = s;
    {
        TIniFileP ini(Path);
        // The range includes numbers that have no settings, which must pass through both loops
        // harmlessly.
        for (int tool = 0; tool < 30; ++tool)
            WriteAnalysisToolSettings(tool, ini, Settings);
    }
    // Resetting through the alias clears Settings itself, so the changed values can only come back
    // from the file.
    s = TAnalysisToolSettings();
    const TIniFileP ini(Path);
    for (int tool = 0; tool < 30; ++tool)
        ReadAnalysisToolSettings(tool, ini, Settings);
    EXPECT_EQ(s.Interpolation.Sampling, written.Interpolation.Sampling);
    EXPECT_EQ(s.Tafel.ftol, written.Tafel.ftol);
    EXPECT_EQ(s.ENA.MEMorder, -3);
    EXPECT_FALSE(s.Fourier.AutoFreq);
    EXPECT_EQ(s.FileSubstraction.dt, 2.5f);
    // Exact equality is intended: 0.1f has to survive the conversion to text and back without
    // losing a bit.
    EXPECT_EQ(s.Filter.Fc, 0.1f);
    EXPECT_EQ(s.Filter.method, 1);
    EXPECT_EQ(s.CorrSim.EweNoiseLevel, 0.3f);
    EXPECT_FALSE(s.RpSinAmpl.sel_Bc);
    EXPECT_EQ(s.MultiExpSim.k[5], 6.5f);
    EXPECT_FALSE(s.MultiExpFit.sel_k[5]);
    EXPECT_EQ(s.Harmonics.fs, 3.0f);
    EXPECT_EQ(s.CVsim.Scan.E2, -1.25f);
    EXPECT_EQ(s.Photovoltaic.S, 12.0f);
    // Tools are identified by number, and an empty section name means that the number has no
    // settings.
    EXPECT_EQ(AnalysisToolSection(19), "Filter");
    EXPECT_EQ(AnalysisToolSection(1), "");
    EXPECT_EQ(AnalysisToolSection(0), "") << "Line Fit keeps no settings";
    EXPECT_EQ(AnalysisToolSection(15), "Linear Interpolation");
}
