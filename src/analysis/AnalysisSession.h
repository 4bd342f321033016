#pragma once
// The analysis session: what the analysis window and its tools share while the program runs. The
// program's start-up makes one and hands it to the analysis window, which hands it to each tool page
// through its constructor. It holds the tools' remembered settings, the stop request of the long tools,
// the running flags of the fits, the files of the last result and the graph windows the tools work on.
// Main thread only (the stop request may be read from a worker).
#include <string>

#include "analysis/AnalysisToolSettings.h"
#include "analysis/StopToken.h"
#include "analysis/TafelFit.h"
#include "foundation/ToolOffer.h"
#include "platform/Files.h"

namespace lu::graphs {
class IAnalysisTargets;
} // namespace lu::graphs

namespace lu::analysis {

// The files of the last result: the file a tool wrote (LastResultFile) from the data file it analysed
// (LastResultSource), and the file whose fit results file "Save" appends to (ResultsSourceFile).
struct TAnalysisResultFiles {
    std::string LastResultFile, LastResultSource, ResultsSourceFile;
    // The data file the results shown were computed from, as it was then: results copied or saved after
    // another program replaced or rewrote it say which data they came from.
    std::string ResultsDataFile;
    platform::TFileStamp ResultsDataStamp;
    // The last Fourier transform's file and the data file it was made from: the transform run on the DFT
    // trace works on that data file again.
    std::string DftFile, DftSourceFile;
    // A tool wrote `file` from the data file `source` (empty for a simulation).
    void Record(const std::string& source, const std::string& file) {
        LastResultSource = source;
        LastResultFile = file;
    }
    // Forgets the last result (the window turned to another page or closed).
    void ClearLastResult() {
        LastResultFile.clear();
        LastResultSource.clear();
    }
};

// The files of the last noise analysis: the data file analysed and its trend-removed copy (a
// calculation on the trend's trace works on the data file again), and the spectrum and results files
// whose graphs take the next results.
struct TNoiseLastFiles {
    std::string DataFile, TrendFile, PsdFile, ResFile;
};

class TAnalysisSession {
public:
    // `targets` (the graph windows) and `offer` (the program's) outlive the session.
    TAnalysisSession(graphs::IAnalysisTargets& targets, const foundation::TToolOffer& offer)
        : TargetsRef(&targets), OfferRef(&offer) {}
    TAnalysisSession(const TAnalysisSession&) = delete;
    TAnalysisSession& operator=(const TAnalysisSession&) = delete;

    // What the tools analyse: the active graph and trace of the graph windows.
    graphs::IAnalysisTargets& Targets() const { return *TargetsRef; }
    // The tools the program's mode and build switches keep closed.
    const foundation::TToolOffer& Offer() const { return *OfferRef; }

    // The tools' remembered settings (read when the window opens, written when it closes).
    TAnalysisToolSettings Settings;
    TStopToken Stop;
    TAnalysisResultFiles Results;
    // The Tafel Minimize questions already asked, remembered while the program runs.
    TTafelQuestions TafelQuestions;
    TNoiseLastFiles NoiseFiles;

    // The long fits that run with messages let through; the window stays open while any runs.
    bool ZFitMinimizing = false, TafelMinimizing = false, QcmFitMinimizing = false, CvFitRunning = false;
    bool AnyFitRunning() const {
        return ZFitMinimizing || TafelMinimizing || QcmFitMinimizing || CvFitRunning;
    }

private:
    graphs::IAnalysisTargets* TargetsRef;
    const foundation::TToolOffer* OfferRef;
};

} // namespace lu::analysis
