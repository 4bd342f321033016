#pragma once
// Graph windows without a graph, for tests of the tool pages alone: no active graph or trace, nothing
// reloaded or shown.
#include <string>

#include "analysis/AnalysisSession.h"
#include "graphs/model/AnalysisTarget.h"

namespace lu::test {

class TNoAnalysisTargets : public graphs::IAnalysisTargets {
public:
    graphs::IAnalysisGraph* ActiveGraph() const override { return nullptr; }
    graphs::IAnalysisTrace* ActiveTrace() const override { return nullptr; }
    void ClearAllCursors() override {}
    void SetMouseMode(int) override {}
    void ReloadFile(const std::string&, graphs::IAnalysisGraph*) override {}
    void ReloadFileFrom(const std::string&, graphs::IAnalysisGraph*) override {}
    void ReloadFileEverywhere(const std::string&) override {}
    void ShowFile(const std::string&) override {}
};

// A fresh analysis session over no graph windows, offering what the program offers.
struct TTestAnalysisSession {
    TNoAnalysisTargets Targets;
    foundation::TToolOffer Offer;
    analysis::TAnalysisSession Session{Targets, Offer};
};

} // namespace lu::test
