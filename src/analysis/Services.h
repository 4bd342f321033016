#pragma once
// What the analysis window needs of later subsystems: the tool pages that the impedance and
// voltammetry tools build (Mott-Schottky, Z Fit, Z Sim, Kramers-Kronig, CV Sim, CV Fit). Each is a
// factory of the page widget, bound by the program's start-up; tests bind their fakes. Unbound, the
// window shows the tool's empty page (its caption only, Calculate produces nothing). The Analysis Results
// window's print set-up and modal run are seams too, so that tests script them.
#include "platform/Seam.h"

#include <functional>

class QPrinter;
class QWidget;

namespace lu::analysis {

class TAnalysisPage; // analysis/ui/AnalysisPage.h
class TAnalysisSession;
class TAnalysisResultsWin; // analysis/ui/AnalysisResults.h

// Makes a tool page as a child of `parent` (the window's page stack).
using TAnalysisPageFactory = std::function<TAnalysisPage*(TAnalysisSession& session, QWidget* parent)>;
// Sets the printer up for the results window's Print; false when the user cancels.
using TResultsPrintSetup = std::function<bool(QPrinter& printer)>;
// Runs the results window modally and gives its result.
using TResultsShowModal = std::function<int(TAnalysisResultsWin& window)>;

struct TAnalysisServices : platform::TSeamList {
    TAnalysisServices() : TSeamList("analysis") {}

    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    TSeam<TAnalysisPageFactory> MottSchottkyPage{*this, "analysis.MottSchottkyPage", ESeam::Required};
    TSeam<TAnalysisPageFactory> ZFitPage{*this, "analysis.ZFitPage", ESeam::Required};
    TSeam<TAnalysisPageFactory> ZSimPage{*this, "analysis.ZSimPage", ESeam::Required};
    TSeam<TAnalysisPageFactory> KramersKronigPage{*this, "analysis.KramersKronigPage", ESeam::Required};
    TSeam<TAnalysisPageFactory> CVSimPage{*this, "analysis.CVSimPage", ESeam::Required};
    TSeam<TAnalysisPageFactory> CVFitPage{*this, "analysis.CVFitPage", ESeam::Required};
    TSeam<TResultsPrintSetup> ResultsPrintSetup{*this, "analysis.ResultsPrintSetup", ESeam::Required};
    TSeam<TResultsShowModal> ResultsShowModal{*this, "analysis.ResultsShowModal", ESeam::Required};

    // The registered factory of a tool's page, or nullptr (the window builds the page itself).
    TAnalysisPageFactory PageFactory(int tool) const;
};

TAnalysisServices& AnalysisServices();

} // namespace lu::analysis
