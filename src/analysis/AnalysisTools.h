#pragma once
// The analysis tools by number (the analysis window's pages) and the state that the tools share while
// the window exists: the running flags of the long fits, the stop request and the files of the last result.
// Main thread only.
#include <array>
#include <string>

namespace lu::analysis {

inline constexpr int kAnalysisToolCount = 30;

// Build switches of tools this program does not offer; nothing changes them.
inline constexpr bool kSmoothEnabled = false;
inline constexpr bool kQcmSimEnabled = false;
inline constexpr bool kQcmFitEnabled = false;
inline constexpr bool kCvFitEnabled = false;

// The page captions, by tool number.
extern const std::array<const char*, kAnalysisToolCount> kAnalysisPageCaptions;

// Whether a build switch keeps the tool closed (Smooth, QCM Sim, QCM Fit, CV Fit).
bool ToolSwitchedOff(int tool);

struct TAnalysisState {
    bool ZFitMinimizing = false, TafelMinimizing = false, QcmFitMinimizing = false, CvFitRunning = false;
    bool StopRequested = false;
    std::string LastResultFile, LastResultSource, ResultsSourceFile;
    bool AnyFitRunning() const {
        return ZFitMinimizing || TafelMinimizing || QcmFitMinimizing || CvFitRunning;
    }
};
TAnalysisState& AnalysisState();

} // namespace lu::analysis
