#pragma once
// The layout of the printed chart page: where the chart goes for the graph size chosen, and the two
// text columns under it (the LOG on the left, comments or analysis results on the right). All in
// pixels of the page at its resolution.
#include <string>

namespace lu::graphs {

struct TPageRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TPageRect&) const = default;
};

// The graph-size bar runs from 0 to kMaxGraphSize (the whole page width for a landscape chart);
// a position above it is set back to kDefaultGraphSize.
inline constexpr int kMaxGraphSize = 30;
inline constexpr int kDefaultGraphSize = 15;
// The preview page's height in pixels.
inline constexpr int kPreviewHeightPortrait = 891;
inline constexpr int kPreviewHeightLandscape = 630;

// n millimetres at `resolution` pixels per inch, rounded.
int PageMm(int n, int resolution);
// The chart's aspect (its height over its width on the page): the chart's size kept, with the print
// margins in percent of the page.
double ChartAspect(int pageWidth, int pageHeight, int leftPct, int topPct, int rightPct, int bottomPct);
// The graph rectangle on a page W x H for the bar position, the chart's aspect and whether the chart
// is portrait (narrower than high).
TPageRect GraphRectangle(int pageWidth, int pageHeight, int position, double aspect, bool portraitChart);
// The LOG and comments columns under the graph rectangle.
TPageRect LogColumn(int pageWidth, int pageHeight, const TPageRect& graph, int resolution);
TPageRect CommentsColumn(int pageWidth, int pageHeight, const TPageRect& graph, int resolution);
// The print margins (in percent) that keep a chart of w x h pixels in proportion on a page of
// W x H, with at least 15 % on its narrower sides.
void ProportionalMargins(int chartWidth, int chartHeight, int pageWidth, int pageHeight, int& leftPct,
                         int& topPct, int& rightPct, int& bottomPct);

} // namespace lu::graphs
