// The Kramers-Kronig page of the analysis window in the assembled program, tried on spectra that hold a
// value it cannot transform after a test of a sound spectrum.
#include <QApplication>
#include <QLabel>
#include <complex>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "UserActions.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/VarIds.h"
#include "foundation/GlobalTables.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"

namespace lu::app::test {
namespace {

constexpr int kSpectrumPoints = 43;
constexpr int16_t kImpedanceExpCode = 29; // an impedance technique
constexpr int kSpoiledPoint = 8;

// 20 Ohm in series with 20 uF parallel to 150 Ohm, at 6 frequencies a decade from 100 kHz down.
double SpectrumFrequency(int i) {
    return static_cast<double>(static_cast<float>(1e5 * std::pow(10.0, -i / 6.0)));
}
std::complex<double> CellImpedance(double f) {
    const double w = 2 * 3.14159265358979323846 * f;
    return 20.0 + 1.0 / (std::complex<double>(0, w * 2e-5) + 1.0 / 150.0);
}

// The spectrum written as data/<name> with its frequency, Re(Z), -Im(Z), Re(Y) and Im(Y), the variable
// `spoiled` of point kSpoiledPoint replaced by `value` (no variable when `spoiled` is 0).
std::string SpectrumBytes(int spoiled, double value) {
    using namespace datafiles;
    return graphs::test::DataFileBytes(
        {kVarFreq_Hz, kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarReY_InvOhm, kVarImY_InvOhm}, kSpectrumPoints,
        kImpedanceExpCode, [=](int var, int i) {
            if (i == kSpoiledPoint && var == spoiled) return value;
            const double f = SpectrumFrequency(i);
            const std::complex<double> z = CellImpedance(f);
            switch (var) {
            case kVarFreq_Hz:
                return f;
            case kVarReZ_Ohm:
                return z.real();
            case kVarMinusImZ_Ohm:
                return -z.imag();
            case kVarReY_InvOhm:
                return (1.0 / z).real();
            default:
                return (1.0 / z).imag();
            }
        });
}

class KramersKronigApp : public AppTest {
protected:
    // data/<name> holding `bytes` shown as y against x, its trace selected, and the test run by a click on
    // Calculate: the four deviations the page shows then.
    std::vector<std::string> TestSpectrum(const std::string& name, const std::string& bytes, int x, int y) {
        Tmp.WriteFile("data/" + name, bytes);
        ShowFileWithAxes(Tmp.Root() + "data/", name, x, y);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        if (!g || g->TraceCount() == 0) return {};
        g->Traces()->SelectTrace(g->Traces()->At(g->TraceCount() - 1));
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolKramersKronig)) return {};
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        UserClick(frm->btCalculate);
        std::vector<std::string> deviations;
        for (const char* label :
             {"lAverDeltaReZ_KK", "lAverDeltaImZ_KK", "lAverDeltaModZ_KK", "lAverDeltaPhaseZ_KK"})
            if (auto* l = frm->Page(foundation::kToolKramersKronig)->findChild<QLabel*>(label))
                deviations.push_back(l->text().toStdString());
        return deviations;
    }
};

// A point whose value is no number in the file (read but not decoded) or infinite was told without a figure
// of its own spectrum, but the page went on showing the deviations of the spectrum tested before; an
// infinite value was no failure at all: the deviations came out "nan %" and "inf %". Either is now one box
// naming the point and the value, and the page shows no deviation.
TEST_F(KramersKronigApp, AValueItCannotTransformIsToldAndLeavesNoDeviations) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    using namespace datafiles;
    const double noNumber = std::numeric_limits<double>::quiet_NaN();
    const double infinite = std::numeric_limits<double>::infinity();
    const struct {
        const char* Case;
        int Spoiled;
        double Value;
        int X, Y; // the plot tested
        const char* Told;
    } cases[] = {
        {"an admittance plot whose -Im(Z) is no number", kVarMinusImZ_Ohm, noNumber, kVarReY_InvOhm,
         kVarImY_InvOhm, "Kramers-Kronig error : cannot read point 8: its -Im(Z) is no number !"},
        {"an admittance plot whose Re(Z) is infinite", kVarReZ_Ohm, infinite, kVarReY_InvOhm, kVarImY_InvOhm,
         "Kramers-Kronig error : cannot read point 8: its Re(Z) is no number !"},
        {"a Nyquist plot whose frequency is infinite", kVarFreq_Hz, infinite, kVarReZ_Ohm, kVarMinusImZ_Ohm,
         "Kramers-Kronig error : cannot read point 8: its freq is no number !"},
    };
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::string sound = "sound" + std::to_string(++file) + ".kxr";
        const std::vector<std::string> before = TestSpectrum(sound, SpectrumBytes(0, 0), c.X, c.Y);
        ASSERT_EQ(before.size(), 4u);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        for (const std::string& d : before)
            EXPECT_NE(d.find(" %"), std::string::npos) << d;
        Boxes.Clear();
        const std::string spoiled = "spoiled" + std::to_string(file) + ".kxr";
        const std::vector<std::string> after =
            TestSpectrum(spoiled, SpectrumBytes(c.Spoiled, c.Value), c.X, c.Y);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{c.Told});
        Boxes.Clear();
        EXPECT_EQ(after, std::vector<std::string>(4, "....")) << "no deviation of another spectrum";
    }
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

} // namespace
} // namespace lu::app::test
