// A trace drawn from its reduced points looks the same as the chart library drawing all of them with
// the same pen, anti-aliasing and sampling: each case is rendered offscreen both ways at 800 x 600,
// then again after a zoom into a tenth of the range and after a resize.
#include "graphs/windows/ui/ChartReduction.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace lu::graphs;

namespace {

// Two pixels count as different when a colour channel differs by more than this.
constexpr int kChannelTolerance = 64;
// A time trace is drawn from the very points the library's own sampling draws: the same image.
constexpr int kTimePixelsAllowed = 0;
// A trace going back and forth is drawn through lines that pass within a tenth of a pixel of every
// dropped point: they light the same pixels. The library blends each segment of a thin anti-aliased
// line on its own, so a line cut into many segments shorter than a pixel comes out lighter than the
// same line in a few long segments: the shade of the lit pixels is not compared, only that a pixel
// lit in one picture is lit in the other. A few pixels at the edge of the line may tip over.
constexpr int kCurvePixelsAllowed = 8;
// A pixel is lit with more ink than kLit and blank with less than kBlank.
constexpr int kLit = 64, kBlank = 16;

struct TImageDifference {
    int Differing = 0; // pixels of another colour
    int WorstChannel = 0;
    int Unmatched = 0;  // pixels the line lights in one picture and leaves blank in the other
    int LinePixels = 0; // of the full picture
};

// How far a pixel is from the white background: the line's weight there.
int Ink(QRgb p) {
    return 255 - std::min({qRed(p), qGreen(p), qBlue(p)});
}

bool IsLine(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qBlue(p) > qRed(p) + 64; // the trace's dark blue
}

TImageDifference Difference(const QImage& a, const QImage& b, QImage* diff = nullptr) {
    TImageDifference d;
    if (a.size() != b.size()) {
        d.Differing = a.width() * a.height();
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
            d.WorstChannel = std::max(d.WorstChannel, c);
            const int inkA = Ink(p), inkB = Ink(q);
            if ((inkA > kLit && inkB < kBlank) || (inkB > kLit && inkA < kBlank)) ++d.Unmatched;
            if (c <= kChannelTolerance) continue;
            ++d.Differing;
            if (diff) diff->setPixel(x, y, qRgb(255, 0, 0));
        }
    return d;
}

// One chart drawing the trace reduced, one the chart library alone given every point, drawn as the
// trace's plottable is (pen, anti-aliasing) with the library's own sampling of an undersampled line.
struct TChartPair {
    QCustomPlot Reduced, Full;
    TTraceHost ModelHost; // a chart of its own: no list, the trace draws its rebuilds itself
    TTrace Model{&ModelHost};
    std::unique_ptr<TChartTrace> R;
    QCPAbstractPlottable* F = nullptr;
    double MostKept = 0.1; // share of the points that the reduced plottable may hold
    QTemporaryDir Dir;
    // fromFile: the points are written to a data file (time and Ewe, or Ewe and I) that the trace
    // reads, drawing the model's arrays as they are; they come back as the file stores them.
    TChartPair(std::vector<double>& x, std::vector<double>& y, bool fromFile = false) {
        for (QCustomPlot* c : {&Reduced, &Full}) {
            c->resize(800, 600);
            c->xAxis->setVisible(true);
            c->yAxis->setVisible(true);
        }
        InitGraphSetup(ModelHost.Setup);
        R = std::make_unique<TChartTrace>(&Reduced, Model);
        TTraceLineStyle style;
        style.DrawLines = 1;
        style.LineSize = 1;
        style.FastDisplay = 1;
        style.LineColor = 0x800000; // dark blue
        style.UnderSampling = 1;
        if (fromFile) {
            ReadFromFile(x, y);
            x.assign(R->XValues().begin(), R->XValues().end());
            y.assign(R->YValues().begin(), R->YValues().end());
            EXPECT_TRUE(R->WithoutNullPoints());
        } else {
            R->SetPoints(x, y);
        }
        R->SetLineStyle(style);
        if (R->IsCurve()) {
            auto* c = new QCPCurve(Full.xAxis, Full.yAxis);
            QVector<QCPCurveData> data;
            for (size_t i = 0; i < x.size(); ++i)
                data.append(QCPCurveData(double(i), x[i], y[i]));
            c->data()->set(data, true);
            F = c;
        } else {
            QCPGraph* g = Full.addGraph();
            QVector<QCPGraphData> data;
            double lastKey = 0;
            for (size_t i = 0; i < x.size(); ++i) {
                if (std::isnan(x[i]) || std::isnan(y[i]))
                    data.append(QCPGraphData(lastKey, qQNaN()));
                else
                    data.append(QCPGraphData(lastKey = x[i], y[i]));
            }
            g->data()->set(data, true);
            g->setAdaptiveSampling(true);
            F = g;
        }
        F->setPen(R->Plottable()->pen());
        F->setAntialiased(R->Plottable()->antialiased());
        SetRanges(Range(x), Range(y));
    }
    void ReadFromFile(const std::vector<double>& x, const std::vector<double>& y) {
        const bool time = std::is_sorted(x.begin(), x.end());
        const int xVar = time ? 4 : 6, yVar = time ? 6 : 8;
        const std::string path = Dir.filePath("trace.kxr").toStdString();
        const std::string bytes = test::DataFileBytes({xVar, yVar}, int(x.size()), 6, [&](int var, int i) {
            return var == xVar ? x[size_t(i)] : y[size_t(i)];
        });
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        lu::foundation::TFileVarRec vars;
        lu::foundation::TDataFileRec file;
        ASSERT_TRUE(lu::datafiles::OpenFileData(path, vars, file));
        R->SetFile(vars, file);
        TTraceParams params;
        params.XVar = static_cast<uint16_t>(xVar);
        params.YVar = static_cast<uint16_t>(yVar);
        R->SetInfo(params);
        ASSERT_TRUE(R->Rebuild());
        ASSERT_EQ(R->PointCount(), int(x.size()) - int(std::count_if(y.begin(), y.end(), [](double v) {
                                       return std::isnan(v);
                                   })));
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
        EXPECT_TRUE(R->Plottable()->antialiased()) << name; // the user's look: anti-aliased lines
        EXPECT_LT(R->PlottableDataCount(), R->PointCount() * MostKept) << name;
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

// A voltammogram of 200,000 points: ten cycles sweeping up and down, with noise (0.001: a fifth of a
// pixel at 800 x 600).
void Voltammogram(std::vector<double>& x, std::vector<double>& y, double sigma) {
    std::mt19937 gen(12);
    std::normal_distribution<double> noise(0, sigma);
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

struct TImageCase {
    const char* Name;
    bool Time;
    double Noise;    // of the voltammogram
    double MostKept; // share of the points the reduced plottable may hold
    bool FromFile = false;
};

class ReductionImage : public ::testing::TestWithParam<TImageCase> {};

TEST_P(ReductionImage, ReducedLooksLikeFull) {
    const TImageCase& c = GetParam();
    std::vector<double> x, y;
    if (c.Time)
        TimeTrace(x, y);
    else
        Voltammogram(x, y, c.Noise);
    TChartPair pair(x, y, c.FromFile);
    pair.MostKept = c.MostKept;
    EXPECT_EQ(pair.R->IsCurve(), !c.Time);
    const std::string kind = c.Name;
    auto check = [&](const TImageDifference& d, const std::string& name) {
        SCOPED_TRACE(name);
        EXPECT_GT(d.LinePixels, 1000);
        if (c.Time)
            EXPECT_LE(d.Differing, kTimePixelsAllowed) << "worst channel " << d.WorstChannel;
        else
            EXPECT_LE(d.Unmatched, kCurvePixelsAllowed) << "shade differs in " << d.Differing;
    };
    check(pair.Compare(800, 600, (kind + "-whole").c_str()), kind + " whole");
    const QCPRange xr = TChartPair::Range(x), yr = TChartPair::Range(y);
    if (c.Time)
        pair.ZoomToTenth(xr.center(), yr.center());
    else
        pair.ZoomToTenth(x[5000], y[5000]); // the top of the first peak
    check(pair.Compare(800, 600, (kind + "-zoomed").c_str()), kind + " zoomed");
    pair.SetRanges(TChartPair::Range(x), TChartPair::Range(y));
    check(pair.Compare(523, 377, (kind + "-resized").c_str()), kind + " resized");
}

// A noisy voltammogram wanders across pixels point by point: much of it must stay.
INSTANTIATE_TEST_SUITE_P(TimeAndVoltammogram, ReductionImage,
                         ::testing::Values(TImageCase{"time", true, 0, 0.1},
                                           TImageCase{"time-from-file", true, 0, 0.1, true},
                                           TImageCase{"cv-from-file", false, 0.0001, 0.1, true},
                                           TImageCase{"cv", false, 0.0001, 0.1},
                                           TImageCase{"noisy-cv", false, 0.001, 0.7}),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace

namespace {

// A live trace gains points a thousand at a time: the plottable holds what one reduction of all of
// them holds; a trace no longer undersampled gets every point back at the next drawing.
TEST(ChartReduction, LiveAppendsAndStyleChanges) {
    std::vector<double> x, y;
    TimeTrace(x, y);
    QCustomPlot live, whole;
    TTrace models[2] = {TTrace(nullptr), TTrace(nullptr)};
    std::vector<std::unique_ptr<TChartTrace>> traces;
    for (QCustomPlot* c : {&live, &whole}) {
        c->resize(800, 600);
        c->xAxis->setRange(0, 2100);
        c->yAxis->setRange(-2, 2);
        c->replot();
        traces.push_back(std::make_unique<TChartTrace>(c, models[traces.size()]));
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
