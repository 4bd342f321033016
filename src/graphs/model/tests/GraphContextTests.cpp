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

// A technique shown in four graphs (a multiplexer technique's electrodes) leaves the window: the graphs
// that showed only its files go, the window keeps one graph; a graph that keeps other files stays, moved up.
TEST(GraphContext, GraphsThatShowedOnlyDeletedFilesGo) {
    TGraphWinContext c;
    c.UsedGraphs = 4;
    c.Contexts[0].FileNames = {"/d/mux_1.kxr"};
    c.Contexts[1].FileNames = {"/d/mux_2.kxr"};
    c.Contexts[2].FileNames = {"/d/mux_3.kxr", "/d/cv.kxr"};
    c.Contexts[3].FileNames = {"/d/mux_4.kxr"};
    c.Contexts[2].Setup.Traces[0].Params.XVar = 6;
    TGraphWinContext all = c;
    c.DeleteFiles({"/d/mux_1.kxr", "/d/mux_2.kxr", "/d/mux_3.kxr", "/d/mux_4.kxr"});
    EXPECT_EQ(c.UsedGraphs, 1);
    EXPECT_EQ(c.Contexts[0].FileNames, (std::vector<std::string>{"/d/cv.kxr"}));
    EXPECT_EQ(c.Contexts[0].Setup.Traces[0].Params.XVar, 6);
    EXPECT_TRUE(c.Contexts[1].FileNames.empty());
    all.DeleteFiles({"/d/mux_1.kxr", "/d/mux_2.kxr", "/d/mux_3.kxr", "/d/mux_4.kxr", "/d/cv.kxr"});
    EXPECT_EQ(all.UsedGraphs, 1) << "the window keeps one graph";
    EXPECT_TRUE(all.Contexts[0].FileNames.empty());
}
