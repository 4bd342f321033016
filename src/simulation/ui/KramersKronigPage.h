#pragma once
// The Kramers-Kronig page of the analysis window: the mean deviations of the transformed impedance (or
// admittance) of the marked points from the measured one, the computed curve drawn beside the data.
class QWidget;

namespace lu::analysis {
class TAnalysisPage;
}

namespace lu::simulation {

// The page (the analysis window's page factory).
analysis::TAnalysisPage* MakeKramersKronigPage(analysis::TAnalysisSession& session, QWidget* parent);

} // namespace lu::simulation
