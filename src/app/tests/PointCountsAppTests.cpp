// The count of points beside a result, on every page of the analysis window that shows one: each page is
// given a trace whose counted points differ from the span of its point numbers (points hidden from the
// graph, a cycle chosen, points of the marked stretch left outside the marked zones, values the file does not
// define) and the count it shows is compared with the count of the points the file holds in that selection,
// worked out from the file the test wrote.
#include "AppFixture.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/Services.h"
#include "graphs/model/ui/PtsSelection.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

// The variables of the file (ids of the variable catalogue).
constexpr int kPcMode = 1, kPcTime = 4, kPcEwe = 6, kPcI = 8, kPcDecay = 9, kPcWave = 10, kPcPeak = 11,
              kPcCycle = 24, kPcFreq = 32, kPcAbsEwe = 33, kPcAbsZ = 36, kPcReZ = 37, kPcImZ = 38;
constexpr int kPcPoints = 60, kPcPointsPerCycle = 20;
// The stretch marked (point numbers), the points hidden or undefined in it, and the points of it that rise
// above the marked band.
constexpr int kPcFirst = 22, kPcLast = 38, kPcGapFirst = 25, kPcGapLast = 27, kPcAboveFirst = 24,
              kPcAboveLast = 25;

// What a page is given beside its points.
enum class EPcCase { Hidden, Cycle, Zones, Undefined };
const char* PcCaseName(EPcCase c) {
    switch (c) {
    case EPcCase::Hidden:
        return "points hidden from the graph";
    case EPcCase::Cycle:
        return "a cycle chosen";
    case EPcCase::Zones:
        return "points of the stretch above the marked band";
    default:
        return "values the file does not define";
    }
}

double PcValue(EPcCase c, int var, int i);

// The span of a variable's values over the file as the hidden case has it.
double PcFileSpan(int var) {
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (int i = 0; i < kPcPoints; ++i) {
        lo = std::min(lo, PcValue(EPcCase::Hidden, var, i));
        hi = std::max(hi, PcValue(EPcCase::Hidden, var, i));
    }
    return hi - lo;
}

// The highest value of a variable over the stretch as the hidden case has it.
double PcStretchTop(int var) {
    double top = -std::numeric_limits<double>::max();
    for (int i = kPcFirst; i <= kPcLast; ++i)
        top = std::max(top, PcValue(EPcCase::Hidden, var, i));
    return top;
}

// The value of a variable at point i of the file of a case.
double PcValue(EPcCase c, int var, int i) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const bool gap = i >= kPcGapFirst && i <= kPcGapLast;
    const bool above = c == EPcCase::Zones && i >= kPcAboveFirst && i <= kPcAboveLast;
    const double x = i - 30.0;
    double v = 0;
    switch (var) {
    case kPcMode:
        return i % 10 == 3 ? 1 : 2; // a point in ten is not measured (noise analysis leaves it out)
    case kPcTime:
        return i;
    case kPcCycle:
        return i / kPcPointsPerCycle;
    case kPcFreq: // an RC of 100 Ohm and 1 mF: the points spread evenly over its semicircle
        return 10.0 * std::tan(M_PI * (i + 0.5) / kPcPoints / 2) / (2 * M_PI);
    case kPcEwe:
        v = 0.02 * i - 0.6 + 1e-4 * std::sin(i); // 0 V at point 30 (the photovoltaic short circuit)
        break;
    case kPcI:
        v = 1e-3 * x;
        break;
    case kPcDecay:
        v = 0.2 + 5.0 * std::exp(-i / 15.0);
        break;
    case kPcWave:
        v = 1.0 / (1.0 + std::exp(-(x - 2) / 1.0)) + 0.001 * i; // its half-wave at point 32
        break;
    case kPcPeak:
        v = 0.01 + std::exp(-x * x / 8.0);
        break;
    case kPcAbsEwe:
        v = 0.001 * (i + 1);
        break;
    case kPcAbsZ:
        v = 100.0 + 2.0 * i + 0.01 * i * i;
        break;
    default: { // 10 Ohm in series with 100 Ohm and 1 mF
        const double wrc = 2 * M_PI * PcValue(c, kPcFreq, i) * 0.1;
        v = var == kPcReZ ? 10.0 + 100.0 / (1 + wrc * wrc) : 100.0 * wrc / (1 + wrc * wrc);
    }
    }
    if (c == EPcCase::Undefined && gap) return nan;
    // A point above the band stands above the highest point of the stretch by a third of the values' span.
    return above ? PcStretchTop(var) + PcFileSpan(var) / 3 : v;
}

const std::vector<int> kPcVars = {kPcMode, kPcTime,  kPcEwe,  kPcI,   kPcDecay, kPcWave,
                                  kPcPeak, kPcCycle, kPcFreq, kPcReZ, kPcImZ};

// A page and the trace it is given: the variables on X and Y, and what the user does before Calculate
// (or Minimize) on it.
struct TPcPage {
    int Tool;
    int X, Y;
    std::function<void(analysis::TTeeAnalysisFrm&)> Prepare;
    std::vector<int> Vars = kPcVars;
    // A case the page refuses with this message, showing no count.
    std::map<EPcCase, std::string> Refused = {};
};

class PointCountsApp : public AppTest {
protected:
    graphs::TTeeGraphWin* Win() const { return graphs::GraphWinManager().GetActiveWin(); }
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }

    void MenuItem(const char* name) {
        graphs::TTeeGraph* g = Active();
        ASSERT_NE(g, nullptr);
        g->PopupMnu2DPopup();
        QAction* action = g->PopupMnu2D()->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    void MarkBand(double x0, double x1, double top) { UserMarksBand(Active(), Win(), x0, x1, top); }

    void SweepPages(EPcCase c);

    // The graph showing this file alone, `x` against `y`: the trace shown before removed from the graph's
    // menu, then the file shown with its axes chosen in the file selection window, every variable listed.
    void ShowOnly(const std::string& folder, const std::string& name, int x, int y) {
        while (Active() && Active()->TraceCount() > 0) {
            const int before = Active()->TraceCount();
            Boxes.Answer({platform::IDOK});
            MenuItem("mnuRemoveTrace");
            ASSERT_EQ(Active()->TraceCount(), before - 1);
        }
        // The state and amplitude variables shown among the rows (VASP Fit takes |Ewe| and |Z|).
        ShowFileWithAxes(folder, name, x, y, 0, true);
    }

    // The range of the values of variable `var` over points first..last of the file of case c that are not
    // above the band.
    static std::pair<double, double> PcSpan(EPcCase c, int var, int first, int last) {
        double lo = std::numeric_limits<double>::max(), hi = -lo;
        for (int i = first; i <= last; ++i) {
            const double v = PcValue(c, var, i);
            if (std::isnan(v) || (c == EPcCase::Zones && i >= kPcAboveFirst && i <= kPcAboveLast)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return {lo, hi};
    }

    // The stretch marked with a band over its X values up to the highest of its points (the points of the
    // zones case that rise above stay outside).
    void MarkStretch(EPcCase c, const TPcPage& page) {
        auto [x0, x1] = PcSpan(c, page.X, kPcFirst, kPcLast);
        const auto [y0, y1] = PcSpan(c, page.Y, kPcFirst, kPcLast);
        // The band reaches 0.4 of the way to the neighbours just outside the stretch, and a little
        // above its highest point.
        const auto [b0, b1] = PcSpan(c, page.X, kPcFirst - 1, kPcLast + 1);
        const double dx = 0.4 * std::min(std::fabs(x0 - b0), std::fabs(b1 - x1));
        MarkBand(x0 - dx, x1 + dx, y1 + 0.02 * (y1 - y0));
    }
};

// Every label of the page shown beside a "total points" caption of a form (the count of a selection).
std::vector<QLabel*> PcCountLabels(QWidget* page) {
    std::vector<QLabel*> counts;
    for (QFormLayout* form : page->findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* caption = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
            auto* text = caption ? qobject_cast<QLabel*>(caption->widget()) : nullptr;
            auto* value = field ? qobject_cast<QLabel*>(field->widget()) : nullptr;
            if (text && value && text->text().contains("total points", Qt::CaseInsensitive))
                counts.push_back(value);
        }
    return counts;
}

// The points of the file in the selection a page was given: the stretch marked, without the points hidden
// from the graph, those of another cycle than the one chosen, those the file does not define and those above
// the band (or, where the page takes one zone only, the points of the zone chosen).
std::vector<int> PcSelection(EPcCase c, bool allZones) {
    std::vector<int> points;
    for (int i = kPcFirst; i <= kPcLast; ++i) {
        const bool gap = i >= kPcGapFirst && i <= kPcGapLast;
        const bool above = i >= kPcAboveFirst && i <= kPcAboveLast;
        if ((c == EPcCase::Hidden || c == EPcCase::Undefined) && gap) continue;
        if (c == EPcCase::Cycle && i / kPcPointsPerCycle != 1) continue;
        if (c == EPcCase::Zones && (above || (!allZones && i < kPcAboveFirst))) continue; // the last zone
        points.push_back(i);
    }
    return points;
}

// The count a page shows beside its result for that selection, by what the page works on: the points of
// the selection; for Noise Analysis the measured ones among them (a point in ten is not); for Linear
// Interpolation every point of the file from the first to the last of them (it resamples them all); the two
// ends of a baseline drawn by hand.
std::string PcExpectedCount(int tool, const std::string& label, const std::vector<int>& selection) {
    if (label.find("BL_") != std::string::npos) return "2";
    if (tool == foundation::kToolLinearInterpolation)
        return std::to_string(selection.back() - selection.front() + 1);
    if (tool == foundation::kToolENA) {
        int measured = 0;
        for (int i : selection)
            measured += PcValue(EPcCase::Hidden, kPcMode, i) == 2;
        return std::to_string(measured);
    }
    return std::to_string(selection.size());
}

// Every page of the analysis window that shows a count, given a trace of case c; the count of each compared
// with the points of the file in the selection.
void PointCountsApp::SweepPages(EPcCase c) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    // A technique shows beside the main window's graph, where the files are shown.
    ASSERT_TRUE(AddTechniqueFromTree(103));
    main.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    const auto rpRange = [](analysis::TTeeAnalysisFrm& frm) {
        // A range around Ecorr as wide as the stretch.
        UserTypeNumber(Find<foundation::TNumEdit>(frm.Page(foundation::kToolRpFit), "neRange_RP"), "1000");
    };
    const std::vector<TPcPage> pages = {
        {foundation::kToolLinearFit, kPcTime, kPcEwe, {}},
        {foundation::kToolCircleFit, kPcReZ, kPcImZ,
         [](analysis::TTeeAnalysisFrm&) {
             RunGraphPropertiesOf(
                 nullptr,
                 [](graphs::TGraphPropertiesWin& w) {
                     UserClick(Find<QPushButton>(&w, "pnlAxes"));
                     UserTick(Find<QCheckBox>(&w, "ckbXY1proportional"));
                 },
                 true);
         }},
        {foundation::kToolIntegral, kPcTime, kPcEwe, {}},
        {foundation::kToolMinMax, kPcTime, kPcEwe, {}},
        // Rp Fit reads Ewe and I of every point from the first to the last of the selection from the file.
        {foundation::kToolRpFit,
         kPcEwe,
         kPcI,
         rpRange,
         kPcVars,
         {{EPcCase::Undefined, "Error in reading data file !"}}},
        {foundation::kToolPeakAnalysis, kPcTime, kPcPeak, {}},
        {foundation::kToolWaveAnalysis, kPcTime, kPcWave, {}},
        {foundation::kToolZfit, kPcReZ, kPcImZ, {}},
        {foundation::kToolENA, kPcTime, kPcEwe, {}},
        {foundation::kToolFourier, kPcTime, kPcEwe, {}},
        {foundation::kToolLinearInterpolation, kPcTime, kPcEwe, {}},
        {foundation::kToolFilter, kPcTime, kPcEwe, {}},
        {foundation::kToolRpSinAmplFit, kPcAbsEwe, kPcAbsZ, {}, {kPcTime, kPcCycle, kPcAbsEwe, kPcAbsZ}, {}},
        {foundation::kToolMultiExpFit, kPcTime, kPcDecay, {}},
        {foundation::kToolHarmonics, kPcTime, kPcI, {}},
        {foundation::kToolPhotovoltaicFit, kPcEwe, kPcI, {}},
        // CV Fit simulates the scan over every point of the selection, as Rp Fit reads them.
        {foundation::kToolCVfit,
         kPcEwe,
         kPcI,
         {},
         kPcVars,
         {{EPcCase::Undefined, " CV Fit error : Cannot get point #25 Ewe value !"}}},
        {foundation::kToolSmooth, kPcTime, kPcEwe, {}},
        {foundation::kToolAverageDisplay, kPcTime, kPcEwe, {}},
        {foundation::kToolRMS, kPcTime, kPcEwe, {}},
    };
    // A zone dialog is answered as a user does: every zone when the page takes them all, else the last.
    bool allZones = true;
    const TZoneChoiceAnswer zoneChoice([&](graphs::TTeePtsSelectionFrm& dialog) {
        allZones = dialog.rbAllPoints->isEnabled();
        if (allZones) {
            UserClick(dialog.rbAllPoints);
        } else {
            UserClick(dialog.rbGroup);
            UserType(dialog.spEdZone, QString::number(dialog.spEdZone->maximum()));
        }
    });

    // The pages that show a count, taken from the analysis window (every tool offered).
    OfferEveryTool();
    std::set<int> withCount;
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool));
        if (!PcCountLabels(analysis::AnalysisWindow()->Page(tool)).empty()) withCount.insert(tool);
    }
    analysis::AnalysisWindow()->close();
    int counts = 0;
    for (const TPcPage& page : pages) {
        EXPECT_TRUE(withCount.erase(page.Tool))
            << analysis::kAnalysisPageCaptions[page.Tool] << " shows no count";
        SCOPED_TRACE(std::string(analysis::kAnalysisPageCaptions[page.Tool]) + ", " + PcCaseName(c));
        const std::string name = "p" + std::to_string(page.Tool) + "_" + std::to_string(int(c)) + ".kxr";
        Tmp.WriteFile("data/" + name,
                      graphs::test::DataFileBytes(page.Vars, kPcPoints, 6,
                                                  [c](int var, int i) { return PcValue(c, var, i); }));
        ShowOnly(Tmp.Root() + "data/", name, page.X, page.Y);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(Active()->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
        if (c == EPcCase::Hidden) {
            // The points of the gap marked with a band over the plot's height, then hidden.
            auto [x0, x1] = PcSpan(c, page.X, kPcGapFirst, kPcGapLast);
            auto [b0, b1] = PcSpan(c, page.X, kPcGapFirst - 1, kPcGapLast + 1);
            const double dx = 0.4 * std::min(std::fabs(x0 - b0), std::fabs(b1 - x1));
            MarkBand(x0 - dx, x1 + dx, std::numeric_limits<double>::infinity());
            MenuItem("mnuHideSelectedPts");
        }
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), page.Tool));
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        if (page.Prepare) page.Prepare(*frm);
        if (c == EPcCase::Cycle) {
            ASSERT_TRUE(lu::test::PumpUntil([&] { return Win()->chkCycleLoopSelection->isVisible(); }, 5000));
            UserClick(Win()->chkCycleLoopSelection);
            UserType(Win()->neCycleLoopSelection, "1", true);
        }
        MarkStretch(c, page);
        ASSERT_FALSE(HasFatalFailure());
        Boxes.Clear();
        Boxes.AllowUnscripted();
        allZones = true;
        UserClick(frm->btCalculate->isVisible() ? frm->btCalculate : frm->btMinimize);
        const std::vector<int> selection = PcSelection(c, allZones);
        const auto refused = page.Refused.find(c);
        for (QLabel* label : PcCountLabels(frm->Page(page.Tool))) {
            const std::string name = label->objectName().toStdString(), shown = label->text().toStdString();
            if (refused != page.Refused.end()) {
                EXPECT_EQ(shown.find_first_of("0123456789"), std::string::npos) << name;
                EXPECT_EQ(Boxes.Texts(), std::vector<std::string>({refused->second}));
            } else {
                EXPECT_EQ(shown, PcExpectedCount(page.Tool, name, selection))
                    << name << ", messages " << ::testing::PrintToString(Boxes.Texts());
            }
            ++counts;
        }
        frm->close();
    }
    EXPECT_TRUE(withCount.empty()) << "pages with a count and no trace given: "
                                   << ::testing::PrintToString(withCount);
    EXPECT_EQ(counts, 21);
}

TEST_F(PointCountsApp, EveryPageCountsThePointsOfASelectionWithPointsHidden) {
    SweepPages(EPcCase::Hidden);
}

TEST_F(PointCountsApp, EveryPageCountsThePointsOfTheCycleChosen) {
    SweepPages(EPcCase::Cycle);
}

TEST_F(PointCountsApp, EveryPageCountsThePointsOfTheMarkedZonesAndNoneBetweenThem) {
    SweepPages(EPcCase::Zones);
}

TEST_F(PointCountsApp, EveryPageCountsThePointsOfASelectionWithValuesTheFileDoesNotDefine) {
    SweepPages(EPcCase::Undefined);
}

} // namespace
} // namespace lu::app::test
