#pragma once
// The pictures of the analysis menu: one per item and submenu, and the analysis button's own (shown
// until an item is chosen); and those of the autoscale menu. Drawn from a table of strokes on a 16 x 16 grid,
// at twice that in pixels.
#include <QIcon>

namespace lu::graphs {

enum class EMenuImage {
    Analysis,
    Math,
    Electrochemistry,
    Impedance,
    Photovoltaic,
    Corrosion,
    Kinetics,
    MinMax,
    LinearFit,
    CircleFit,
    LinearInterpolation,
    SubtractFiles,
    Integral,
    Fourier,
    Filter,
    Smooth,
    MultiExpSim,
    MultiExpFit,
    PeakAnalysis,
    WaveAnalysis,
    CVsim,
    CVfit,
    QcmSim,
    QcmFit,
    Zfit,
    Zsim,
    MottSchottky,
    KramersKronig,
    PhotovoltaicAnalysis,
    TafelFit,
    RpFit,
    CorrSim,
    VaspFit,
    CaspFit,
    NoiseAnalysis,
    AveragePoints,
    RmsNoise,
    DeleteShots,
    AverageShots,
    AnalysisResults,
    AutoScaleAll,
    AutoScaleX,
    AutoScaleY1,
    AutoScaleY2,
    CheckBlue,  // the mark of the representation a graph shows: a user one
    CheckBlack, // the same, another one
};

QIcon MenuImage(EMenuImage image);

} // namespace lu::graphs
