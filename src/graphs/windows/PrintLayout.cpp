/*
 * Computes page positions in whole pixels from percentages, millimetres and the chart's
 * proportions. ProportionalMargins derives margins from a chart's size, ChartAspect turns margins
 * into a height over width, and GraphRectangle sizes the graph from such an aspect. LogColumn and
 * CommentsColumn hang from the Bottom of that rectangle, so it has to be computed first. Nothing
 * is kept between calls.
 */
#include "graphs/windows/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lu::graphs {

namespace {

constexpr int kPageTopPct = 4;       // the graph starts 4 % of the page height from the top
constexpr int kColumnEdgePct = 4;    // the columns keep 4 % of the page free on each side
constexpr int kColumnBottomPct = 96; // and end at 96 % of its height
constexpr int kMinPrintMarginPct = 15;

int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits so that it cannot overflow; the quotient is cut towards
    // zero: 630 * 15 / 100 gives 94.
    return c == 0 ? 0 : static_cast<int>(static_cast<int64_t>(a) * b / c);
}

} // namespace

int PageMm(int n, int resolution) {
    // 10 mm at 300 pixels per inch: 300 * 10 * 10 / 254 = 118.1, so 118.
    return static_cast<int>(std::lround(static_cast<double>(resolution) * 10.0 * n / 254.0));
}

double ChartAspect(int pageWidth, int pageHeight, int leftPct, int topPct, int rightPct, int bottomPct) {
    const int height = MulDiv(pageHeight, 100 - bottomPct, 100) - MulDiv(pageHeight, topPct, 100);
    const int width = MulDiv(pageWidth, 100 - rightPct, 100) - MulDiv(pageWidth, leftPct, 100);
    return width > 0 ? static_cast<double>(height) / width : 1.0;
}

void ProportionalMargins(int chartWidth, int chartHeight, int pageWidth, int pageHeight, int& leftPct,
                         int& topPct, int& rightPct, int& bottomPct) {
    leftPct = topPct = rightPct = bottomPct = kMinPrintMarginPct;
    if (chartWidth <= 0 || chartHeight <= 0 || pageWidth <= 0 || pageHeight <= 0) return;
    const double usable = (100.0 - 2 * kMinPrintMarginPct) / 100.0;
    const double chartRatio = static_cast<double>(chartHeight) / chartWidth;
    const double w = pageWidth * usable, h = pageHeight * usable;
    if (w * chartRatio <= h) { // the width limits: the height margins grow
        // A chart of 800 x 600 on a page of 630 x 891: w = 441 needs a height of 330.75, which
        // fits in 623.7, so (891 - 330.75) / 891 / 2 gives 31 % above and below.
        const double freePct = 100.0 * (pageHeight - w * chartRatio) / pageHeight / 2;
        topPct = bottomPct = static_cast<int>(std::lround(freePct));
    } else {
        const double freePct = 100.0 * (pageWidth - h / chartRatio) / pageWidth / 2;
        leftPct = rightPct = static_cast<int>(std::lround(freePct));
    }
}

TPageRect GraphRectangle(int pageWidth, int pageHeight, int position, double aspect, bool portraitChart) {
    const int p = position > kMaxGraphSize || position < 0 ? kDefaultGraphSize : position;
    TPageRect r;
    r.Top = MulDiv(pageHeight, kPageTopPct, 100);
    if (portraitChart) {
        // Here the height leads: Bottom runs from 30 % of the page height at position 0 to 90 % at
        // 30, and the width follows from the aspect, centred.
        r.Bottom = static_cast<int>(std::lround(0.3 * pageHeight + p * 2.0 * pageHeight / 100.0));
        const double w = aspect > 0 ? (r.Bottom - r.Top) / aspect : 0;
        r.Left = static_cast<int>(std::lround((pageWidth - w) / 2));
        r.Right = pageWidth - r.Left;
    } else {
        // Here the width leads: position 15 leaves 15 % of the page free on each side, position 30
        // nothing.
        r.Left = MulDiv(pageWidth, kMaxGraphSize - p, 100);
        r.Right = pageWidth - r.Left;
        r.Bottom = r.Top + static_cast<int>(std::lround((r.Right - r.Left) * aspect));
    }
    return r;
}

TPageRect LogColumn(int pageWidth, int pageHeight, const TPageRect& graph, int resolution) {
    return {MulDiv(pageWidth, kColumnEdgePct, 100), graph.Bottom + PageMm(10, resolution),
            pageWidth / 2 - PageMm(5, resolution), MulDiv(pageHeight, kColumnBottomPct, 100)};
}

TPageRect CommentsColumn(int pageWidth, int pageHeight, const TPageRect& graph, int resolution) {
    return {pageWidth / 2 + PageMm(5, resolution), graph.Bottom + PageMm(10, resolution),
            MulDiv(pageWidth, 100 - kColumnEdgePct, 100), MulDiv(pageHeight, kColumnBottomPct, 100)};
}

} // namespace lu::graphs
