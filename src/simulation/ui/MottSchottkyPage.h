#pragma once
// The Mott-Schottky page of the analysis window: one straight line through 1/C² against the potential
// for every frequency trace of the analysed file, over the cycles of the marked points, with the
// flatband potential and the donor density of each written into the page's memo.
class QWidget;

namespace lu::analysis {
class TAnalysisPage;
}

namespace lu::simulation {

// The page (the analysis window's page factory).
analysis::TAnalysisPage* MakeMottSchottkyPage(analysis::TAnalysisSession& session, QWidget* parent);

} // namespace lu::simulation
