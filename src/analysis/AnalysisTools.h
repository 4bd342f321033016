#pragma once
// The analysis tools by number (the analysis window's pages) and their captions. What the tools share
// while the program runs is the analysis session (AnalysisSession.h).
#include <array>
#include <string>

namespace lu::analysis {

inline constexpr int kAnalysisToolCount = 30;

// The page captions, by tool number.
extern const std::array<const char*, kAnalysisToolCount> kAnalysisPageCaptions;

} // namespace lu::analysis
