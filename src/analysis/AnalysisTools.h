#pragma once
// The analysis tools by number (the analysis window's pages): their captions and build switches. What
// the tools share while the program runs is the analysis session (AnalysisSession.h).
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

} // namespace lu::analysis
