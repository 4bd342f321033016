// A graph window kept in a window context and rebuilt from it; the active graph's commands reached
// through the window manager.
#include "graphs/model/GraphContext.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

#include "GraphWindowTestSupport.h"

#include <QPushButton>

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

class GraphWinContextTest : public GraphWindowFixture {
protected:
    std::string File(const std::string& name) {
        return WriteTimeEweFile(Folder, name, 20, 6, [](int i) { return double(i); });
    }
};

TEST_F(GraphWinContextTest, AWindowIsRebuiltFromItsContextAndLeftAloneWhenItShowsTheSame) {
    TTeeGraphWin* w = FrameWindow();
    const std::string a = File("a.kxr"), b = File("b.kxr"), c = File("c.kxr");
    w->SetGraphCount(2);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), a, kTimeVar, kEweVar), nullptr);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), a, kTimeVar, kEweVar), nullptr); // kept twice
    ASSERT_NE(ShowFileTrace(w->GetGraph(2), b, kTimeVar, kEweVar), nullptr);
    TGraphWinContext saved;
    w->SaveToContext(&saved);
    EXPECT_EQ(saved.UsedGraphs, 2);
    EXPECT_EQ(saved.Contexts[0].FileNames, (std::vector<std::string>{a, a}));
    EXPECT_EQ(saved.Contexts[1].FileNames, std::vector<std::string>{b});

    // The same content: nothing is reloaded (the traces stay the same objects).
    TChartTrace* kept = w->GetGraph(2)->Traces()->At(0);
    w->LoadFromContext(&saved);
    EXPECT_EQ(w->GetGraph(2)->Traces()->At(0), kept);

    // Another content: the window goes back to what the context holds.
    w->SetGraphCount(1);
    w->GetGraph(1)->ClearTraces(true);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), c, kTimeVar, kEweVar), nullptr);
    w->LoadFromContext(&saved);
    ASSERT_EQ(w->GraphCount(), 2);
    TGraphWinContext now;
    w->SaveToContext(&now);
    EXPECT_TRUE(now.IsSame(saved));
    EXPECT_FALSE(w->ShowsFile(c));

    // A context of no graph leaves one empty graph; a missing context changes nothing.
    w->LoadFromContext(nullptr);
    EXPECT_EQ(w->GraphCount(), 2);
    const TGraphWinContext empty;
    w->LoadFromContext(&empty);
    EXPECT_EQ(w->GraphCount(), 1);
    EXPECT_EQ(w->GetGraph(1)->TraceCount(), 0);
}

TEST_F(GraphWinContextTest, EditSurfaceAndMassRunsTheActiveGraphsCommand) {
    TTeeGraphWin* w = FrameWindow();
    const std::string a = File("a.kxr");
    w->SetGraphCount(1);
    ASSERT_NE(ShowFileTrace(w->GetGraph(1), a, kTimeVar, kEweVar), nullptr);
    std::vector<std::string> edited;
    GraphModelServices().SurfaceMassEditor.Bind(
        [&](lu::datafiles::TDataFileRec& file) { edited.push_back(file.FileName); });
    TGraphPropertiesWin& dialog = GraphPropertiesWin();
    QPushButton* button = dialog.findChild<QPushButton*>("bEditSurfMass");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(edited, std::vector<std::string>{a});
    // Without an active graph nothing happens.
    GraphWinManager().Reset();
    button->click();
    EXPECT_EQ(edited.size(), 1u);
    GraphModelServices().SurfaceMassEditor.Unbind();
}

} // namespace
