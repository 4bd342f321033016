// The graph window's content kept in a window context (one per experiment in the experiment browser)
// and rebuilt from it.
#include <string>

#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "graphs/model/GraphContext.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/model/Trace.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::graphs {

void TTeeGraphWin::SaveToContext(TGraphWinContext* context) const {
    if (!context) return;
    foundation::GuardedVoid("TTeeGraphWin", "SaveToContext", {}, [&] {
        for (int slot = 1; slot <= 4; ++slot) {
            TTeeGraph* g = GetGraph(slot);
            if (!g || !g->Traces() || !g->Controler()) continue;
            TGraphContext& entry = context->Contexts[static_cast<size_t>(slot - 1)];
            g->Controler()->GetSetup(entry.Setup);
            entry.FileNames.clear();
            for (int i = 0; i < g->Traces()->Count(); ++i) {
                const TChartTrace* t = g->Traces()->At(i);
                if (!t->FileRecord().UserFileName.empty()) continue; // shown from a text file
                entry.FileNames.push_back(t->FileRecord().FileName);
            }
        }
        context->UsedGraphs = GraphCount();
    });
}

void TTeeGraphWin::LoadFromContext(const TGraphWinContext* context) {
    if (!context) return;
    foundation::GuardedVoid("TTeeGraphWin", "LoadFromContext", {}, [&] {
        TGraphWinContext now;
        SaveToContext(&now);
        if (now.IsSame(*context)) return;
        SetGraphCount(context->UsedGraphs > 0 ? context->UsedGraphs : 1);
        for (int slot = 1; slot <= 4; ++slot) {
            TTeeGraph* g = GetGraph(slot);
            if (!g || !g->Traces() || !g->Controler()) continue;
            const TGraphContext& entry = context->Contexts[static_cast<size_t>(slot - 1)];
            // The 3D view shows a file of the graph: one the graph no longer shows leaves it in 2D.
            if (g->Show3D) {
                const TTrace* shown3D = g->Trace3DModel();
                bool kept = false;
                for (const std::string& name : entry.FileNames)
                    kept = kept || (shown3D && foundation::SameText(name, shown3D->DataFileName()));
                if (!kept) g->SetViewMode(false, 0);
            }
            g->LoadFilesWithSetup(entry.FileNames, entry.Setup);
        }
        // The toolbar shows what the graphs now hold (an emptied graph offers no representation).
        UpdateToolbar();
        if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
    });
}

} // namespace lu::graphs
