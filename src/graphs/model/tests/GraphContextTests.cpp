#include "graphs/model/GraphContext.h"

#include <gtest/gtest.h>

using namespace lu::graphs;

TEST(GraphContext, SameContextsAndDeletedFiles) {
    TGraphWinContext a, b;
    EXPECT_TRUE(a.IsSame(b));
    a.UsedGraphs = b.UsedGraphs = 1;
    a.Contexts[0].FileNames = {"/data/Run_CV.kxr"};
    b.Contexts[0].FileNames = {"/data/run_cv.KXR"};
    EXPECT_TRUE(a.IsSame(b)) << "a change of case only";
    b.Contexts[0].Setup.Traces[0].Params.XVar = 6;
    EXPECT_FALSE(a.IsSame(b)) << "one byte of a used graph's record";
    b.Contexts[0].Setup = a.Contexts[0].Setup;
    b.Contexts[1].Setup.Traces[0].Params.XVar = 6; // graph 2 is not used
    EXPECT_TRUE(a.IsSame(b));
    b.UsedGraphs = 2;
    EXPECT_FALSE(a.IsSame(b));

    TGraphWinContext c;
    c.Contexts[0].FileNames = {"a", "b"};
    c.Contexts[1].FileNames = {"a", "b", "C", "d", "e_ch2"};
    c.DeleteFiles({"c", "e_ch2"}); // a technique's files on two channels
    EXPECT_EQ(c.Contexts[0].FileNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.Contexts[1].FileNames, (std::vector<std::string>{"a", "b", "d"}));
    // The files the analyses made from the removed file go with it, and only those.
    c.Contexts[2].FileNames = {"/d/cv.kxr",      "/d/peis.kxr",           "/d/PEIS_zfit.kxp",
                               "/d/peis_kk.kxp", "/d/peis_zfitparam.kxp", "/d/peis2_kk.kxp",
                               "/d/peis_kk.kxr", "/e/peis_kk.kxp"};
    c.DeleteFiles({"/d/peis.kxr"});
    EXPECT_EQ(c.Contexts[2].FileNames,
              (std::vector<std::string>{"/d/cv.kxr", "/d/peis2_kk.kxp", "/d/peis_kk.kxr", "/e/peis_kk.kxp"}));
    c.DeleteAllFiles();
    EXPECT_TRUE(c.Contexts[1].FileNames.empty());
}
