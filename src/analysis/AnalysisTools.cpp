/*
 * Supplies the table of page captions that the rest of the program looks up by tool number.
 */
#include "analysis/AnalysisTools.h"

namespace lu::analysis {

// An entry too many fails to compile, while a missing one leaves a null pointer at the end, so
// insertions shift later tools.
const std::array<const char*, kAnalysisToolCount> kAnalysisPageCaptions = {
    "Line Fit",
    "Circle Fit",
    "Integral",
    "Min Max",
    "Rp Fit",
    "Tafel Fit",
    "Peak Analysis",
    "Wave Analysis",
    "Mott-Schottky",
    "Smooth",
    "Z Fit",
    "Z Sim",
    "Kramers-Kronig",
    "Noise Analysis",
    "Fourier Transform",
    "Linear Interpolation",
    "Subtract Files",
    "QCM Sim",
    "QCM Fit",
    "Filter",
    "Corr. Sim",
    "VASP Fit",
    "Multi-Exponential Sim",
    "Multi-Exponential Fit",
    "CASP Fit",
    "CV Sim",
    "CV Fit",
    "Photovoltaic analysis",
    "Average Display",
    "RMS",
};

} // namespace lu::analysis
