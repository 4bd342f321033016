#pragma once
// Wave Analysis: plateau lines fitted to both ends of a sigmoidal wave, the bisector of their angle as
// drawn on the screen (so the plot's shape and the pixel aspect count), and the half-wave potential where
// the curve crosses it. Refusals come back as the text to show.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphs/model/Trace.h"

namespace lu::analysis {

// The two plateau ranges (trace indices, each in increasing order): range 1 the points within the first
// 20 % of the x span, range 2 from the last point before 80 % of it to the end.
bool DefineWaveRanges(const graphs::TTraceValueDynArray& points, std::array<int32_t, 2>& range1,
                      std::array<int32_t, 2>& range2, std::string& error);

// x per pixel over y per pixel (the y scale times the pixel aspect: pixel width over pixel height in mm).
double WaveScaleRatio(double xMin, double xMax, double yMin, double yMax, int plotWidth, int plotHeight,
                      double pixelAspect);

// The bisector of the two lines as they appear with that scale ratio, through their intersection; the
// mean line of two parallel lines.
void WaveBisector(double slope1, double offset1, double slope2, double offset2, double scaleRatio,
                  double& slope, double& offset);

// The first crossing of the line with the series' segments between the two indices (a NaN y is a hidden
// point); false with "Cannot find E1/2 value on the selected points !".
bool SearchHalfWavePotential(const std::vector<double>& xs, const std::vector<double>& ys, int32_t fromIndex,
                             int32_t toIndex, double slope, double offset, double& e, std::string& error);

// Which limiting value a label shows: i(l,a) takes the high-potential plateau's value when its sign suits
// the current convention (positive oxidation: >= 0), i(l,c) the other one's (positive oxidation: <= 0).
bool WaveAnodicShown(double value, bool positiveOxidation);
bool WaveCathodicShown(double value, bool positiveOxidation);

} // namespace lu::analysis
