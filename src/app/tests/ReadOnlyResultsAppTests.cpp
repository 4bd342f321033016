// A result file the user made read-only (its write permission taken off, to keep it) beside an impedance
// spectrum: the next Calculate or Save of the impedance pages keeps it as it is, and the box says why.
#include "AppFixture.h"
#include "UserActions.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/ui/TeeAnalysis.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "simulation/ui/ZFitPage.h"

namespace lu::app::test {
namespace {

constexpr int kReadOnlySpectrumPoints = 31;
constexpr int16_t kReadOnlySpectrumExpCode = 29; // an impedance technique

// Frequency, Re(Z), -Im(Z), |Z| and phase: the variables of the spectrum.
const std::vector<int> kReadOnlySpectrumVars = {32, 37, 38, 36, 35};

// The value of variable `var` at point `i` of a spectrum of 20 Ohm in series with 20 uF parallel to 150 Ohm,
// from 100 kHz down, 5 frequencies a decade.
double ReadOnlySpectrumValue(int var, int i) {
    const double f = static_cast<double>(static_cast<float>(1e5 * std::pow(10.0, -i / 5.0)));
    const std::complex<double> j(0, 1);
    const std::complex<double> z = 20.0 + 1.0 / (j * 2.0 * 3.14159265358979323846 * f * 2e-5 + 1.0 / 150.0);
    const double values[] = {f, z.real(), -z.imag(), std::abs(z), std::arg(z) * 180 / 3.14159265358979323846};
    const auto at = std::find(kReadOnlySpectrumVars.begin(), kReadOnlySpectrumVars.end(), var);
    return values[at - kReadOnlySpectrumVars.begin()];
}

class ReadOnlyResultsApp : public AppTest {
protected:
    // data/spectrum.kxr shown as -Im(Z) against Re(Z), its trace selected; false when it does not show.
    bool ShowSpectrumFile() {
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/spectrum.kxr",
                      graphs::test::DataFileBytes(kReadOnlySpectrumVars, kReadOnlySpectrumPoints,
                                                  kReadOnlySpectrumExpCode, ReadOnlySpectrumValue));
        ShowFileWithAxes(Tmp.Root() + "data/", "spectrum.kxr", 37, 38);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        if (!g || g->TraceCount() == 0) return false;
        g->Traces()->SelectTrace(g->Traces()->At(0));
        return true;
    }
};

// A save puts a new file in place by a rename, which the permissions of the file it replaces do not stop: a
// result the user had made read-only was replaced by the next Calculate or Save without a word. Each writer
// of the impedance pages keeps it now, with its permissions, and its one box names the file and says why.
TEST_F(ReadOnlyResultsApp, AReadOnlyResultOfTheImpedancePagesIsKeptAndTheBoxSaysWhy) {
    Start();
    ShowMainWindow();
    ASSERT_TRUE(ShowSpectrumFile()) << ::testing::PrintToString(Boxes.Texts());
    // The Z Fit page's circuit evaluated at its values (Calculate), as a user does before a Save.
    const auto zfitCalculate = [this] {
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
        auto* page = dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(10));
        ASSERT_NE(page, nullptr);
        UserType(page->cModel_ZF->lineEdit(), "R1+C2/R2");
        UserClick(page->Button1);
    };
    struct TWriter {
        const char* File;             // in data/
        std::function<void()> Before; // what the user did before, the file still writable
        std::function<void()> Act;
    };
    const TWriter writers[] = {
        {"spectrum_zfit.kxp", [] {}, zfitCalculate},
        {"spectrum_kk.kxp", [] {},
         [this] {
             ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 12));
             UserClick(analysis::AnalysisWindow()->btCalculate);
         }},
        {"spectrum.fit", zfitCalculate, [] { UserClick(analysis::AnalysisWindow()->btSave); }},
    };
    namespace fs = std::filesystem;
    for (const TWriter& w : writers) {
        SCOPED_TRACE(w.File);
        const std::string path = Tmp.Root() + "data/" + w.File;
        fs::remove(path);
        w.Before();
        ASSERT_FALSE(HasFatalFailure());
        Boxes.Clear();
        const std::string kept = std::string("kept by the user: ") + w.File + "\r\n";
        Tmp.WriteFile(std::string("data/") + w.File, kept);
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        w.Act();
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<std::string> texts = Boxes.Texts();
        ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
        EXPECT_NE(texts[0].find(w.File), std::string::npos) << texts[0];
        EXPECT_NE(texts[0].find("read-only"), std::string::npos) << texts[0];
        Boxes.Clear();
        EXPECT_EQ(Tmp.ReadFile(std::string("data/") + w.File), kept);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    }
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

} // namespace
} // namespace lu::app::test
