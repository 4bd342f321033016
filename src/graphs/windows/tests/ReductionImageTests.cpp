// A trace drawn from its reduced points looks the same as drawn from all of them: each case is
// rendered offscreen both ways at 800 x 600, then again after a zoom into a tenth of the range and
// after a resize.
#include "graphs/windows/ui/ChartReduction.h"
#include "graphs/windows/ui/ChartTrace.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace lu::graphs;

namespace {

// Two pixels count as different when a colour channel differs by more than this (the axis labels
// are anti-aliased; the fast line itself is drawn with the plain pen).
constexpr int kChannelTolerance = 64;
// Where a line runs steeply through a pixel column the rasterizer picks, from the segments it is
// given, which of two touching pixels closes a staircase step; a few such pixels may differ. A pixel
// drawn with no line pixel of the other picture next to it is a real difference: none is allowed.
constexpr int kPixelsAllowed = 16;
// A trace going back and forth is drawn through many more staircase steps (each pixel the line
// crosses is one), so there it is a share of the line's pixels that may take the other step.
constexpr double kStepShareAllowed = 0.1;

struct TImageDifference {
    int Differing = 0; // pixels of another colour
    int Stray = 0;     // of those, pixels with no line pixel of the other picture next to them
    int LinePixels = 0;
};

bool IsLine(const QImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return false;
    const QRgb p = image.pixel(x, y);
    return qBlue(p) > qRed(p) + 64; // the trace's dark blue
}

bool LineNear(const QImage& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (IsLine(image, x + dx, y + dy)) return true;
    return false;
}

TImageDifference Difference(const QImage& a, const QImage& b, QImage* diff = nullptr) {
    TImageDifference d;
    if (a.size() != b.size()) {
        d.Differing = d.Stray = a.width() * a.height();
        return d;
    }
    const QImage ia = a.convertToFormat(QImage::Format_RGB32);
    const QImage ib = b.convertToFormat(QImage::Format_RGB32);
    if (diff) *diff = QImage(a.size(), QImage::Format_RGB32), diff->fill(Qt::white);
    for (int y = 0; y < ia.height(); ++y)
        for (int x = 0; x < ia.width(); ++x) {
            const QRgb p = ia.pixel(x, y), q = ib.pixel(x, y);
            if (IsLine(ib, x, y)) ++d.LinePixels;
            const int c = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (c <= kChannelTolerance) continue;
            ++d.Differing;
            const bool stray = IsLine(ia, x, y) ? !LineNear(ib, x, y) : !LineNear(ia, x, y);
            if (stray) ++d.Stray;
            if (diff) diff->setPixel(x, y, stray ? qRgb(255, 0, 0) : qRgb(0, 160, 0));
        }
    return d;
}

// One chart drawing the trace reduced, one drawing every point, with the same axes.
struct TChartPair {
    QCustomPlot Reduced, Full;
    std::unique_ptr<TChartTrace> R, F;
    TChartPair(const std::vector<double>& x, const std::vector<double>& y) {
        for (QCustomPlot* c : {&Reduced, &Full}) {
            c->resize(800, 600);
            c->xAxis->setVisible(true);
            c->yAxis->setVisible(true);
        }
        R = std::make_unique<TChartTrace>(&Reduced);
        F = std::make_unique<TChartTrace>(&Full);
        TTraceLineStyle style;
        style.DrawLines = 1;
        style.LineSize = 1;
        style.FastDisplay = 1;
        style.LineColor = 0x800000; // dark blue
        style.UnderSampling = 1;
        R->SetLineStyle(style);
        style.UnderSampling = 0; // every point, no sampling by the chart library either
        F->SetLineStyle(style);
        R->SetPoints(x, y);
        F->SetPoints(x, y);
        SetRanges(Range(x), Range(y));
    }
    static QCPRange Range(const std::vector<double>& v) {
        double lo = INFINITY, hi = -INFINITY;
        for (double a : v)
            if (!std::isnan(a)) lo = std::min(lo, a), hi = std::max(hi, a);
        const double pad = (hi - lo) * 0.05;
        return {lo - pad, hi + pad};
    }
    void SetRanges(QCPRange x, QCPRange y) {
        for (QCustomPlot* c : {&Reduced, &Full}) {
            c->xAxis->setRange(x);
            c->yAxis->setRange(y);
        }
    }
    // Zooms both charts into a tenth of their ranges around a point.
    void ZoomToTenth(double cx, double cy) {
        const QCPRange x = Reduced.xAxis->range(), y = Reduced.yAxis->range();
        SetRanges({cx - x.size() / 20, cx + x.size() / 20}, {cy - y.size() / 20, cy + y.size() / 20});
    }
    // Draws both at the size; the reduction must have taken part.
    TImageDifference Compare(int width, int height, const char* name) {
        const QImage a = Reduced.toPixmap(width, height).toImage();
        const QImage b = Full.toPixmap(width, height).toImage();
        // The voltammogram's noise moves most points to another quarter pixel; the time trace keeps
        // four points a column at most.
        EXPECT_LT(R->PlottableDataCount(), R->PointCount() / (R->IsCurve() ? 1.1 : 10)) << name;
        EXPECT_EQ(F->PlottableDataCount(), F->PointCount()) << name;
        QImage diff;
        const TImageDifference n = Difference(a, b, &diff);
        if (qEnvironmentVariableIsSet("LU_KEEP_CHART_IMAGES")) {
            const QString base = qEnvironmentVariable("LU_KEEP_CHART_IMAGES") + "/" + name;
            a.save(base + "-reduced.png");
            b.save(base + "-full.png");
            diff.save(base + "-diff.png");
        }
        return n;
    }
};

// A time trace of 200,000 points with noise far finer than a pixel column.
void TimeTrace(std::vector<double>& x, std::vector<double>& y) {
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0, 0.05);
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        x.push_back(i * 0.01);
        y.push_back(std::sin(i * 2e-4) + 0.3 * std::sin(i * 3e-3) + noise(gen));
    }
    for (int i = 120000; i < 121000; ++i) // a gap of null points
        y[static_cast<size_t>(i)] = std::nan("");
}

// A voltammogram of 200,000 points: ten cycles sweeping up and down, with noise.
void Voltammogram(std::vector<double>& x, std::vector<double>& y) {
    std::mt19937 gen(12);
    std::normal_distribution<double> noise(0, 0.001);
    const int n = 200000, half = 10000;
    for (int i = 0; i < n; ++i) {
        const int k = i % (2 * half);
        const double e = k < half ? k / double(half) : 2.0 - k / double(half);
        const double drift = 0.02 * (i / (2 * half));
        x.push_back(e - 0.5);
        y.push_back((k < half ? 1 : -1) * std::exp(-20 * (e - 0.5) * (e - 0.5)) + 0.1 * e + drift +
                    noise(gen));
    }
}

class ReductionImage : public ::testing::TestWithParam<int> {};

TEST_P(ReductionImage, ReducedLooksLikeFull) {
    std::vector<double> x, y;
    const bool time = GetParam() == 0;
    if (time)
        TimeTrace(x, y);
    else
        Voltammogram(x, y);
    TChartPair pair(x, y);
    EXPECT_EQ(pair.R->IsCurve(), !time);
    const std::string kind = time ? "time" : "cv";
    auto check = [&](const TImageDifference& d, const std::string& name) {
        SCOPED_TRACE(name);
        EXPECT_GT(d.LinePixels, 1000);
        EXPECT_EQ(d.Stray, 0);
        if (time)
            EXPECT_LE(d.Differing, kPixelsAllowed);
        else
            EXPECT_LE(d.Differing, kStepShareAllowed * d.LinePixels);
    };
    check(pair.Compare(800, 600, (kind + "-whole").c_str()), kind + " whole");
    const QCPRange xr = TChartPair::Range(x), yr = TChartPair::Range(y);
    if (time)
        pair.ZoomToTenth(xr.center(), yr.center());
    else
        pair.ZoomToTenth(x[5000], y[5000]); // the top of the first peak
    check(pair.Compare(800, 600, (kind + "-zoomed").c_str()), kind + " zoomed");
    pair.SetRanges(TChartPair::Range(x), TChartPair::Range(y));
    check(pair.Compare(523, 377, (kind + "-resized").c_str()), kind + " resized");
}

INSTANTIATE_TEST_SUITE_P(TimeAndVoltammogram, ReductionImage, ::testing::Values(0, 1));

} // namespace

namespace {

// A live trace gains points a thousand at a time: the plottable holds what one reduction of all of
// them holds; a trace no longer undersampled gets every point back at the next drawing.
TEST(ChartReduction, LiveAppendsAndStyleChanges) {
    std::vector<double> x, y;
    TimeTrace(x, y);
    QCustomPlot live, whole;
    std::vector<std::unique_ptr<TChartTrace>> traces;
    for (QCustomPlot* c : {&live, &whole}) {
        c->resize(800, 600);
        c->xAxis->setRange(0, 2100);
        c->yAxis->setRange(-2, 2);
        c->replot();
        traces.push_back(std::make_unique<TChartTrace>(c));
        TTraceLineStyle style;
        style.DrawLines = style.LineSize = style.FastDisplay = style.UnderSampling = 1;
        traces.back()->SetLineStyle(style);
    }
    TChartTrace& t = *traces[0];
    t.SetPoints({x.begin(), x.begin() + 1000}, {y.begin(), y.begin() + 1000});
    for (size_t from = 1000; from < x.size(); from += 1000) {
        const auto to = static_cast<std::ptrdiff_t>(std::min(x.size(), from + 1000));
        t.AppendPoints({x.begin() + std::ptrdiff_t(from), x.begin() + to},
                       {y.begin() + std::ptrdiff_t(from), y.begin() + to});
    }
    traces[1]->SetPoints(x, y);
    ASSERT_FALSE(t.IsCurve());
    EXPECT_EQ(t.PointCount(), static_cast<int>(x.size()));
    EXPECT_LT(t.PlottableDataCount(), 4 * 800 + 1100);
    EXPECT_EQ(t.PlottableDataCount(), traces[1]->PlottableDataCount());
    double lo = 0, hi = 0;
    ASSERT_TRUE(t.DataRange(true, lo, hi));
    EXPECT_EQ(hi, x.back());

    TTraceLineStyle style = t.GetLineStyle();
    style.UnderSampling = 0;
    t.SetLineStyle(style);
    live.replot();
    EXPECT_EQ(t.PlottableDataCount(), static_cast<int>(x.size()));
    style.UnderSampling = 1;
    t.SetLineStyle(style);
    live.replot();
    EXPECT_EQ(t.PlottableDataCount(), traces[1]->PlottableDataCount());
}

} // namespace
