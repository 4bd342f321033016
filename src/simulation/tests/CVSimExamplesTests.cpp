// The built-in and custom CV simulation examples, their matching and the parameter description.
#include "foundation/AnalysisSettings.h"
#include "simulation/CVSimExamples.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::simulation;

namespace {

class CVSimExamplesTest : public ::testing::Test {
protected:
    void CreateExamplesFile(const std::string& text = "") { Tmp.WriteFile("bin/Ondrix.ini", text); }
    TCVsimParam LoadedExample(int index, int page = kCVSimPage) const {
        TCVsimParam p;
        EXPECT_TRUE(LoadCVsimExample(State, index, page, p)) << index;
        return p;
    }
    lu::test::TTempProgramFolder Tmp;
    TCVExamplesState State;
};

TEST_F(CVSimExamplesTest, BuiltInExamplesMatchOnlyThemselves) {
    EXPECT_EQ(ReadCustomExampleCount(State), 0); // no examples file
    for (int i = 0; i < kCVBuiltInExamples; ++i) {
        const TCVsimParam p = LoadedExample(i);
        EXPECT_EQ(CVsimParamsFault(p), "") << i;
        // Examples 3 and 4 share their title but not their settings.
        EXPECT_EQ(FindCVsimExample(State, p, kCVSimPage), i) << i;
    }
    TCVsimParam none;
    EXPECT_FALSE(LoadCVsimExample(State, kCVBuiltInExamples, kCVSimPage, none));
    EXPECT_EQ(CVsimExampleTitle(0), "(E), DLSI");
    EXPECT_EQ(CVsimExampleTitle(12), "(EEEEE), DLSI");
    EXPECT_EQ(CVsimExampleComments(0), "");
    EXPECT_EQ(CVsimExampleComments(6).substr(0, 41), "Reduction of quinones in acetonitriles:\r\n");

    TCVsimParam one = LoadedExample(0);
    EXPECT_FLOAT_EQ(one.Steps[0].CA0, 1e-5f);
    one.Steps[0].E0 *= 1 + 1e-7f;
    EXPECT_EQ(FindCVsimExample(State, one, kCVSimPage), 0);
    one.Steps[0].E0 *= 1 + 1e-5f;
    EXPECT_EQ(FindCVsimExample(State, one, kCVSimPage), -1);
    // The fit page compares the mechanism only.
    TCVsimParam scan = LoadedExample(0);
    scan.Rate = 0.2f;
    EXPECT_EQ(FindCVsimExample(State, scan, kCVSimPage), -1);
    EXPECT_EQ(FindCVsimExample(State, scan, kCVFitPage), 0);

    TCVMechanismParam sphere = LoadedExample(5);
    sphere.Geometry = kCVGeometrySpherical;
    sphere.Rohm = 10;
    EXPECT_EQ(CustomExampleTitle(sphere), "(EE), DSSI, Rohm");
    EXPECT_EQ(CustomExampleTitle(LoadedExample(2)), "(E), DLSI, Rohm, Cdl");

    // Without the examples file nothing is written.
    TCVExampleData data;
    data.Count = 1;
    EXPECT_FALSE(WriteCVsimExample(0, ECVExampleWrite::Count, data));
}

TEST_F(CVSimExamplesTest, CustomExamplesAreWrittenReadAndRemoved) {
    CreateExamplesFile();
    ASSERT_EQ(ReadCustomExampleCount(State), 0);
    // Three custom examples: from CV Sim, from CV Fit (no scan keys), from CV Sim.
    const int pages[] = {kCVSimPage, kCVFitPage, kCVSimPage};
    for (int n = 0; n < 3; ++n) {
        TCVsimParam p = LoadedExample(n + 5);
        p.Ei = 0.7f + n;
        TCVExampleData data;
        data.Params = &p;
        data.Page = pages[n];
        const int index = kCVBuiltInExamples + n;
        ASSERT_TRUE(WriteCVsimExample(index, ECVExampleWrite::Settings, data));
        data.Text = "custom " + std::to_string(n + 1);
        ASSERT_TRUE(WriteCVsimExample(index, ECVExampleWrite::Title, data));
        data.Text = "line a" + std::to_string(n) + "\r\nline\nb\r\r\nlast";
        ASSERT_TRUE(WriteCVsimExample(index, ECVExampleWrite::Comments, data));
    }
    TCVExampleData count;
    count.Count = 3;
    ASSERT_TRUE(WriteCVsimExample(0, ECVExampleWrite::Count, count));
    ASSERT_EQ(ReadCustomExampleCount(State), 3);

    EXPECT_EQ(CVsimExampleTitle(14), "custom 2");
    EXPECT_EQ(CVsimExampleComments(13), "line a0\r\nlineb\r\nlast");
    // Written from CV Fit: the scan takes the reader defaults on CV Sim.
    const TCVsimParam fromFit = LoadedExample(14);
    EXPECT_EQ(fromFit.Mechanism, "EE");
    EXPECT_FLOAT_EQ(fromFit.Steps[0].E0, -1.325f);
    EXPECT_EQ(fromFit.PointsPerScan, 100);
    EXPECT_FLOAT_EQ(fromFit.Ei, 0.5f);
    EXPECT_FLOAT_EQ(LoadedExample(15).Ei, 2.7f);
    EXPECT_EQ(FindCVsimExample(State, LoadedExample(15), kCVSimPage), 15);

    ASSERT_TRUE(RemoveCustomCVsimExample(State, 14));
    EXPECT_EQ(State.CustomCount, 2);
    EXPECT_EQ(ReadCustomExampleCount(State), 2);
    EXPECT_EQ(CVsimExampleTitle(14), "custom 3");
    EXPECT_EQ(CVsimExampleComments(14), "line a2\r\nlineb\r\nlast");
    EXPECT_FLOAT_EQ(LoadedExample(14).Ei, 2.7f);
    EXPECT_EQ(LoadedExample(14).Mechanism, "EE");
    TCVsimParam gone;
    EXPECT_FALSE(LoadCVsimExample(State, 15, kCVSimPage, gone));
    EXPECT_FALSE(RemoveCustomCVsimExample(State, 3)); // a built-in example
}

// With as many custom examples as the file may hold, removing the first moves every later one down a
// number in one pass over the file (it took one pass per key written).
TEST_F(CVSimExamplesTest, TheFirstOfTheMostExamplesIsRemoved) {
    std::string text = "[CVsim]\r\nCVsimEx_NbCustom=10000\r\n";
    for (int n = 1; n <= kCVMaxCustomExamples; ++n)
        text += "Custom" + std::to_string(n) + ".title=example " + std::to_string(n) + "\r\nCustom" +
                std::to_string(n) + ".E1.E0=" + std::to_string(n) + "\r\n";
    CreateExamplesFile(text);
    ASSERT_EQ(ReadCustomExampleCount(State), kCVMaxCustomExamples);
    TCVsimParam last = LoadedExample(kCVBuiltInExamples + kCVMaxCustomExamples - 1);
    EXPECT_EQ(CVsimExampleTitles(State).back(), "example 10000");
    EXPECT_EQ(FindCVsimExample(State, last, kCVFitPage), kCVBuiltInExamples + kCVMaxCustomExamples - 1);

    ASSERT_TRUE(RemoveCustomCVsimExample(State, kCVBuiltInExamples));
    ASSERT_EQ(ReadCustomExampleCount(State), kCVMaxCustomExamples - 1);
    const std::vector<std::string> titles = CVsimExampleTitles(State);
    ASSERT_EQ(titles.size(), static_cast<size_t>(kCVBuiltInExamples + kCVMaxCustomExamples - 1));
    EXPECT_EQ(titles[kCVBuiltInExamples], "example 2");
    EXPECT_EQ(titles.back(), "example 10000");
    EXPECT_EQ(FindCVsimExample(State, last, kCVFitPage), kCVBuiltInExamples + kCVMaxCustomExamples - 2);
}

TEST_F(CVSimExamplesTest, ACountBeyondTheExamplesWrittenMovesOnlyWhatIsThere) {
    // Examples 1, 2 and 5 are written; the count says the most. Removing the first moves 2 to 1 and 5 to 4,
    // leaves 2 and 5 as the defaults, and writes no defaults for the thousands of examples never written.
    CreateExamplesFile("[CVsim]\r\nCVsimEx_NbCustom=99999\r\n"
                       "Custom1.title=one\r\nCustom1.E1.E0=0.1\r\n"
                       "custom2.title=two\r\nCustom2.E1.E0=0.2\r\n"
                       "Custom5.title=five\r\nCustom5.E1.E0=0.5\r\nCustom5.NbComments=1\r\n"
                       "Custom5.comment1=fifth\r\nCustom7title=no example\r\n");
    ASSERT_TRUE(RemoveCustomCVsimExample(State, kCVBuiltInExamples));
    EXPECT_EQ(ReadCustomExampleCount(State), kCVMaxCustomExamples - 1);
    const std::vector<std::string> titles = CVsimExampleTitles(State);
    const std::vector<std::string> firstFive(titles.begin() + kCVBuiltInExamples,
                                             titles.begin() + kCVBuiltInExamples + 5);
    EXPECT_EQ(firstFive, (std::vector<std::string>{"two", "", "", "five", ""}));
    EXPECT_FLOAT_EQ(LoadedExample(kCVBuiltInExamples).Steps[0].E0, 0.2f);
    EXPECT_FLOAT_EQ(LoadedExample(kCVBuiltInExamples + 1).Steps[0].E0, 0.2f); // the reader's default
    EXPECT_FLOAT_EQ(LoadedExample(kCVBuiltInExamples + 3).Steps[0].E0, 0.5f);
    EXPECT_EQ(CVsimExampleComments(kCVBuiltInExamples + 3), "fifth");
    EXPECT_EQ(CVsimExampleComments(kCVBuiltInExamples + 4), "");
    EXPECT_FLOAT_EQ(LoadedExample(kCVBuiltInExamples + 4).Steps[0].E0, 0.2f);
    EXPECT_LT(Tmp.ReadFile("bin/Ondrix.ini").size(), 10000u);
}

// A removal moves the scan keys with the rest of each example, also when the CV Fit page opened the
// window: an example would otherwise keep the scan of the one it replaced.
TEST_F(CVSimExamplesTest, RemovalMovesTheScanToo) {
    CreateExamplesFile("[CVsim]\r\nCVsimEx_NbCustom=3\r\n"
                       "Custom1.E1.E0=0.1\r\nCustom1.Ei=0.9\r\n"
                       "Custom2.E1.E0=0.2\r\nCustom2.Ei=0.8\r\n"
                       "Custom3.E1.E0=0.3\r\n"); // written from CV Fit: no scan keys
    ASSERT_EQ(ReadCustomExampleCount(State), 3);
    ASSERT_TRUE(RemoveCustomCVsimExample(State, kCVBuiltInExamples));
    EXPECT_FLOAT_EQ(LoadedExample(kCVBuiltInExamples).Steps[0].E0, 0.2f);
    EXPECT_FLOAT_EQ(LoadedExample(kCVBuiltInExamples).Ei, 0.8f);
    EXPECT_FLOAT_EQ(LoadedExample(kCVBuiltInExamples + 1).Steps[0].E0, 0.3f);
    EXPECT_FLOAT_EQ(LoadedExample(kCVBuiltInExamples + 1).Ei, 0.5f); // the reader's default
}

// Clearing a number behind the count deletes every key of that number, in any spelling, and no other
// number's (Custom10 is not Custom1).
TEST_F(CVSimExamplesTest, ClearingAnExampleDeletesItsKeysOnly) {
    EXPECT_FALSE(ClearCustomCVsimExample(kCVBuiltInExamples)); // no examples file
    CreateExamplesFile("[CVsim]\r\nCVsimEx_NbCustom=1\r\n"
                       "Custom1.E1.E0=0.1\r\nCustom2.Ei=0.9\r\ncustom2.NperBal=333\r\nCustom2.title=old\r\n"
                       "Custom20.Ei=0.7\r\n");
    EXPECT_FALSE(ClearCustomCVsimExample(3)); // a built-in example
    ASSERT_TRUE(ClearCustomCVsimExample(kCVBuiltInExamples + 1));
    EXPECT_EQ(Tmp.ReadFile("bin/Ondrix.ini"),
              "[CVsim]\r\nCVsimEx_NbCustom=1\r\nCustom1.E1.E0=0.1\r\nCustom20.Ei=0.7\r\n");
}

TEST_F(CVSimExamplesTest, MalformedCountsAreBounded) {
    CreateExamplesFile(
        "[CVsim]\r\nCVsimEx_NbCustom=99999999\r\nCustom1.NbComments=abc\r\nCustom1.E1.E0=x\r\n");
    EXPECT_EQ(ReadCustomExampleCount(State), kCVMaxCustomExamples);
    EXPECT_EQ(CVsimExampleComments(13), "");
    EXPECT_FLOAT_EQ(LoadedExample(13).Steps[0].E0, 0.2f); // a non-numeric key reads the default
    CreateExamplesFile("[CVsim]\r\nCVsimEx_NbCustom=-5\r\n");
    EXPECT_EQ(ReadCustomExampleCount(State), 0);
}

TEST_F(CVSimExamplesTest, ParameterDescription) {
    std::vector<std::string> sim, fit;
    const TCVsimParam p = LoadedExample(0);
    CVsimParamsToText(p, sim, kCVSimPage);
    CVsimParamsToText(p, fit, kCVFitPage);
    ASSERT_GE(sim.size(), 5u);
    EXPECT_EQ(sim[0], "Mechanism: E");
    EXPECT_EQ(sim[1], "E:");
    EXPECT_EQ(sim[2], "   Reaction:");
    EXPECT_EQ(sim[3], "      Reduction: A + ze <-> B");
    EXPECT_EQ(sim[4], "      z = 1");
    EXPECT_EQ(fit.back(), "      double layer capacity = 0 uF");
    EXPECT_EQ(sim[fit.size()], "   Potential Scan:");
    EXPECT_NE(std::find(sim.begin(), sim.end(), "      Total number of points ~ 1601"), sim.end());
    EXPECT_EQ(sim.back(), "      Noise level = 0 mA, 0 mV");
}

} // namespace
