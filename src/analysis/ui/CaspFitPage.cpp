#include "analysis/ui/CaspFitPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "analysis/AnalysisTools.h"
#include "analysis/FourierTool.h"
#include "foundation/ui/LuUtilsUi.h"
#include "analysis/ResultFiles.h"
#include "numerics/VrMathSpectra.h"
#include "numerics/VrMathStats.h"
#include "analysis/ui/FourierToolPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "catalogue/SinusoidalSettings.h"

namespace lu::analysis {

using namespace numerics;

namespace {

// Number of frequencies in the list that runs from 0 to kCaspListSpan times fs. Spread evenly with
// both ends included, 101 values over 10 fs are fs / 10 apart and fall on fs, 2 fs and 3 fs, so
// the two constants have to be changed together.
constexpr int kCaspFrequencies = 101;
constexpr double kCaspListSpan = 10;
// Relative tolerance, so a detected 10.05 mV still counts as a simulated 10 mV.
constexpr float kCaspSameSettings = 0.01f;
// Index passed to CurrentUnitName for Icorr; it goes with the factor 1000 applied to Icorr in
// Calculate.
constexpr uint8_t kCaspMicroAmpere = 2;
const char* const kCaspCaption = "Harmonic analysis error";

// Size in pixels. EweSinusPicture derives its axes and curve from these, but the margins for the
// captions are fixed, so a much smaller picture leaves no room for the sine.
constexpr int kCaspPictureWidth = 220, kCaspPictureHeight = 112;

std::string CaspSig(double v) {
    return foundation::FormatSignificant(v, 4, false);
}

} // namespace

// Tries the sources in turn and stops at the first one that answers, so the spectrum is computed
// only when none of the file settings can be used. va and fs are written only on success: after a
// false return the caller still has its own values.
bool DetectCASPSignal(const TCorrSimSettings& sim, graphs::TTrace& trace,
                      const graphs::TTraceValueDynArray& points, float& va, float& fs) {
    const std::string& file = trace.FileRecord.FileName;
    float freq = 0, amplitude = 0, e1 = 0, e2 = 0;
    uint8_t ref1 = 0, ref2 = 0;
    if (catalogue::ReadCASPFileSettings(file, freq, amplitude)) {
        fs = freq;
        va = amplitude;
    } else if (catalogue::ReadLASVFileSettings(file, freq, e1, e2, ref1, ref2) && ref1 == ref2) {
        // Limits with different references cannot be subtracted, hence the ref1 == ref2 test
        // above. Half the distance between the limits is the amplitude, and 1000 turns V into mV:
        // -0.01 V and 0.01 V give 10 mV.
        va = std::fabs(e2 - e1) * 0.5f * 1000;
        fs = freq;
    } else if (catalogue::ReadCASP2FileSettings(file, freq, amplitude)) {
        fs = freq;
        va = amplitude;
    } else {
        int timeCol = 0, eweCol = 0;
        // The spectrum needs both time and Ewe from the file, whatever variables the trace itself
        // plots.
        if (!datafiles::FindVarPosition(trace.FileVariables, datafiles::kVarTime_s, timeCol) ||
            !datafiles::FindVarPosition(trace.FileVariables, datafiles::kVarEwe_V, eweCol) || points.empty())
            return false;
        std::vector<float> t, e;
        // One unreadable point ends the detection, since a gap would distort the resampled signal.
        for (const graphs::TTraceValue& p : points) {
            double time = 0;
            float ewe = 0;
            if (!datafiles::GetPointValue(p.DataIndex, timeCol, trace.FileVariables, trace.FileRecord,
                                          time) ||
                !datafiles::GetPointSingle(p.DataIndex, eweCol, trace.FileVariables, trace.FileRecord, ewe))
                return false;
            t.push_back(static_cast<float>(time));
            e.push_back(ewe);
        }
        const auto n = static_cast<int32_t>(t.size());
        numerics::TDynArrayOfSingle regular;
        int32_t count = n;
        double dt = 0;
        // SpectrumAt takes a single time step, so the samples are first brought onto a regular
        // grid with step dt.
        if (!numerics::Resample(e, t, n, true, false, regular, count, dt)) return false;
        // Without this the constant part of Ewe, often far larger than the sine, would win the
        // search for the largest component at or near frequency 0.
        numerics::RemoveMean(regular);
        const double fmax = 0.5 / dt;
        // About half as many frequencies as samples, rounded down to an even number. Fewer than 4
        // samples give 0 and are refused below, which also keeps the division by nf - 1 valid.
        const int32_t nf = 2 * (count / 4);
        if (nf < 2) return false;
        numerics::DVector f(static_cast<size_t>(nf)), c, s, m;
        // Even steps from 0 up to half the sampling rate. With 1000 samples and dt = 0.01 s, nf is
        // 500 and the list runs from 0 to 50 Hz in steps of about 0.1 Hz, which is also the
        // resolution of the detected fs.
        for (int32_t i = 0; i < nf; ++i)
            f[static_cast<size_t>(i)] = i * fmax / (nf - 1);
        if (!numerics::SpectrumAt(regular, count, dt, f, c, s, m, nf)) return false;
        double best = 0, bestF = 0;
        // The strict comparison keeps the lower frequency when two components are equally large.
        for (int32_t i = 0; i < nf; ++i)
            if (m[static_cast<size_t>(i)] > best) {
                best = m[static_cast<size_t>(i)];
                bestF = f[static_cast<size_t>(i)];
            }
        fs = static_cast<float>(bestF);
        // The amplitude is taken as twice the magnitude and converted from V to mV: a peak of
        // 0.005 gives 10 mV.
        va = static_cast<float>(2 * best * 1000);
    }
    // The simulated file gives back the simulation's own amplitude and frequency.
    const std::string dataDir = foundation::GetDataDir();
    // Both values have to match, and the file has to be the simulation's own output, before the
    // settings replace what was detected. This removes the small error of the spectrum's frequency
    // steps.
    if (!dataDir.empty() && std::filesystem::is_directory(dataDir) &&
        foundation::SameText(file, SimulatedFileName(foundation::kToolCorrSim)) &&
        foundation::SameSingleRel(va, sim.E0, kCaspSameSettings) &&
        foundation::SameSingleRel(fs, sim.fs, kCaspSameSettings)) {
        va = sim.E0;
        fs = sim.fs;
    }
    return true;
}

// Draws on a transparent ground, so only the ink colour has to suit the widget behind it. Pixel y
// grows downwards, which is why the amplitude is subtracted from mid.
QPixmap EweSinusPicture(const QColor& ink) {
    const int w = kCaspPictureWidth, h = kCaspPictureHeight;
    QPixmap picture(w, h);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPointSize(8);
    p.setFont(font);
    const QPen thin(ink, 1), dashed(ink, 1, Qt::DashLine), thick(ink, 1.6);
    // Axes: Ewe upwards, t to the right; Ecorr dashed through the middle of the sine.
    const int left = 40, waveRight = w - 40, top = 14, axis = h - 28, mid = (top + axis) / 2;
    // With the 220 x 112 picture, axis is 84 and mid is 49, so the amplitude is 70 / 2 - 4 = 31
    // pixels and the span 180 - 40 - 6 = 134. The margin of 4 keeps the troughs off the time axis.
    const int amplitude = (axis - top) / 2 - 4, span = waveRight - left - 6;
    p.setPen(thin);
    p.drawLine(left, axis, left, top - 8);
    p.drawLine(left, axis, w - 8, axis);
    p.drawText(left - 30, top, "Ewe");
    p.drawText(w - 14, axis - 4, "t");
    p.drawText(0, mid + 4, "Ecorr");
    p.setPen(dashed);
    p.drawLine(left, mid, w - 30, mid);
    // Two periods of the sine.
    QPainterPath wave;
    wave.moveTo(left, mid);
    // The argument runs over 4 pi across the span, one line segment per pixel.
    for (int x = 1; x <= span; ++x)
        wave.lineTo(left + x, mid - amplitude * std::sin(2 * std::numbers::pi * 2.0 * x / span));
    p.setPen(thick);
    p.drawPath(wave);
    // Va: from Ecorr up to the crests' level, on the right.
    const int crest1 = left + span / 8, crest2 = crest1 + span / 2, bracket = w - 30;
    // Two periods fill the span, so the first crest lies at an eighth of it and the next one half
    // a span further: 40 + 16 = 56 and 56 + 67 = 123. A different number of periods needs new
    // fractions here.
    p.setPen(dashed);
    p.drawLine(crest2, mid - amplitude, bracket, mid - amplitude);
    p.setPen(thin);
    p.drawLine(bracket, mid, bracket, mid - amplitude);
    p.drawLine(bracket - 3, mid - amplitude, bracket + 3, mid - amplitude);
    p.drawLine(bracket - 3, mid, bracket + 3, mid);
    p.drawText(bracket + 6, mid - amplitude / 2 + 4, "Va");
    // One period, from crest to crest, under the time axis.
    const int under = axis + 8;
    p.drawLine(crest1, under, crest2, under);
    p.drawLine(crest1, under - 3, crest1, under + 3);
    p.drawLine(crest2, under - 3, crest2, under + 3);
    p.drawText((crest1 + crest2) / 2 - 10, under + 14, "1/fs");
    return picture;
}

// Builds the widgets only; the values come from LoadSettings. The object names match the member
// names.
TCaspFitPage::TCaspFitPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolHarmonics, parent) {
    Selection = AddSelectionBox("HAR");
    auto* input = new QGroupBox(" Input potential ", this);
    auto* in = new QVBoxLayout(input);
    cbAutoDetect_HAR = new QCheckBox("Auto detect", input);
    cbAutoDetect_HAR->setObjectName("cbAutoDetect_HAR");
    in->addWidget(cbAutoDetect_HAR);
    // Makes one caption, value and unit row. The spin box rounds to three decimals and refuses
    // negative values, so whatever is put into it, by hand or by detection, is read back in that
    // form.
    auto edit = [&](const char* caption, const char* name, const char* unit) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, input));
        auto* e = new QDoubleSpinBox(input);
        e->setObjectName(name);
        e->setDecimals(3);
        e->setRange(0, 1e9);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        row->addWidget(e);
        row->addWidget(new QLabel(unit, input));
        in->addLayout(row);
        return e;
    };
    neE0_HAR = edit("Va :", "neE0_HAR", "mV");
    nefs_HAR = edit("fs :", "nefs_HAR", "Hz");
    img_HAR = new QLabel(input);
    img_HAR->setObjectName("img_HAR");
    img_HAR->setPixmap(EweSinusPicture(palette().color(QPalette::WindowText)));
    in->addWidget(img_HAR, 0, Qt::AlignHCenter);
    Layout->addWidget(input);
    auto* outputs = new QGroupBox(" Outputs ", this);
    auto* out = new QVBoxLayout(outputs);
    constexpr QChar delta(0x03B4), beta(0x03B2);
    ldI1_HAR = AddGreekValueRow(outputs, out, delta, "I1 :", "ldI1_HAR");
    ldI2_HAR = AddGreekValueRow(outputs, out, delta, "I2 :", "ldI2_HAR");
    ldI3_HAR = AddGreekValueRow(outputs, out, delta, "I3 :", "ldI3_HAR");
    // A null QChar stands for a row without a Greek letter in front of its caption.
    auto plain = [&](const char* caption, const char* name) {
        return AddGreekValueRow(outputs, out, QChar(), caption, name);
    };
    lIcorr_HAR = plain("Icorr :", "lIcorr_HAR");
    lba_HAR = plain("ba :", "lba_HAR");
    lbc_HAR = plain("bc :", "lbc_HAR");
    lbetaa_HAR = AddGreekValueRow(outputs, out, beta, "a :", "lbetaa_HAR");
    lbetac_HAR = AddGreekValueRow(outputs, out, beta, "c :", "lbetac_HAR");
    lError_HAR = plain("error ~", "lError_HAR");
    Layout->addWidget(outputs);
    Layout->addStretch(1);
    connect(cbAutoDetect_HAR, &QCheckBox::toggled, this, [this] { EnableDFTControls(true); });
}

// The value edits are open only while the page is enabled and auto detection is off, so a call
// with true does not necessarily unlock them.
void TCaspFitPage::EnableDFTControls(bool enabled) {
    cbAutoDetect_HAR->setEnabled(enabled);
    neE0_HAR->setEnabled(enabled && !cbAutoDetect_HAR->isChecked());
    nefs_HAR->setEnabled(enabled && !cbAutoDetect_HAR->isChecked());
}

// The old setting is passed along with each spin box so that the rounding of the display does not
// wear down a more precise stored value.
bool TCaspFitPage::StoreSettings() {
    THarmonicsSettings& s = Session.Settings.Harmonics;
    s.AutoDetect = cbAutoDetect_HAR->isChecked();
    // Shown with three decimals: a value the user left as it showed stays as it was.
    s.E0 = static_cast<float>(foundation::SpinValueOrStored(*neE0_HAR, s.E0));
    s.fs = static_cast<float>(foundation::SpinValueOrStored(*nefs_HAR, s.fs));
    return true;
}

void TCaspFitPage::LoadSettings() {
    const THarmonicsSettings& s = Session.Settings.Harmonics;
    cbAutoDetect_HAR->setChecked(s.AutoDetect);
    neE0_HAR->setValue(s.E0);
    nefs_HAR->setValue(s.fs);
    // Needed even though the check box is connected to the same method: toggled is not emitted
    // when the loaded state equals the present one.
    EnableDFTControls(true);
}

void TCaspFitPage::ClearResults() {
    Selection.Clear("....");
    for (QLabel* l :
         {ldI1_HAR, ldI2_HAR, ldI3_HAR, lIcorr_HAR, lba_HAR, lbc_HAR, lbetaa_HAR, lbetac_HAR, lError_HAR}) {
        l->setText(kNotComputed);
        // Drops the warning colour of an earlier run, which would otherwise stay on the new text.
        l->setStyleSheet({});
    }
}

// Reads the widgets rather than a kept result, so the report shows what the page shows, including
// the marker for values not computed.
TTextLines TCaspFitPage::ResultsText(const std::string& date) const {
    TTextLines list{ResultsHeader("CASP fit", date)};
    AddSelectionLines(Selection.Texts(), true, false, false, list);
    list.push_back("Input potential:");
    list.push_back("   E0 : " + platform::ToWin1252(QString::number(neE0_HAR->value(), 'f', 3)) + " mV");
    list.push_back("   fs : " + platform::ToWin1252(QString::number(nefs_HAR->value(), 'f', 3)) + " Hz");
    list.push_back("Ouput:");
    list.push_back("   dI1 : " + LabelText(ldI1_HAR));
    list.push_back("   dI2 : " + LabelText(ldI2_HAR));
    list.push_back("   dI3 : " + LabelText(ldI3_HAR));
    list.push_back("   Icorr : " + LabelText(lIcorr_HAR));
    list.push_back("   ba : " + LabelText(lba_HAR));
    list.push_back("   bc : " + LabelText(lbc_HAR));
    list.push_back("   beta a : " + LabelText(lbetaa_HAR));
    list.push_back("   beta c : " + LabelText(lbetac_HAR));
    list.emplace_back();
    return list;
}

// Returns true only when all labels have been filled. A cancelled question or a run that RunDft
// gives up returns false without a further message, while an exception is reported in a message
// box.
bool TCaspFitPage::Calculate(TTeeAnalysisFrm& frm, graphs::IAnalysisGraph* graph,
                             graphs::IAnalysisTrace* trace, bool autoCalc) {
    EnableDFTControls(false);
    frm.EnableButtons(false, foundation::kToolHarmonics);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor undoes the locking and the wait cursor on every way out, including the early
    // return and the exceptions caught below. The override cursors are stacked by Qt, so each set
    // needs exactly one restore.
    struct TRestore {
        TTeeAnalysisFrm& Frm;
        TCaspFitPage& Page;
        ~TRestore() {
            Page.EnableDFTControls(true);
            Frm.EnableButtons(true, foundation::kToolHarmonics);
            QApplication::restoreOverrideCursor();
        }
    } restore{frm, *this};
    // Saves the entered values before the run; the hook saves again if detection replaces them.
    StoreSettings();
    ClearResults();
    TDftRun run;
    run.Page = EDftPage::Harmonics;
    run.Params.WindowType = 0;
    run.Params.Automatic = false;
    run.Params.FreqMin = 0;
    // Provisional frequency and range from the spin box; the AfterPoints hook replaces both when
    // auto detection is on.
    run.SineFrequency = nefs_HAR->value();
    run.Params.FreqMax = kCaspListSpan * run.SineFrequency;
    run.Params.NbFreq = kCaspFrequencies;
    run.Automatic = autoCalc;
    run.Labels = &Selection;
    // Makes sure the trace shows current against time, asking the user before changing it. False
    // means the user declined.
    run.BeforePoints = [](graphs::IAnalysisGraph* g, graphs::IAnalysisTrace* t) {
        graphs::TTrace& model = t->ModelTrace();
        int column = 0;
        int current = datafiles::kVarI_mA;
        // Files without the plain current column fall back on the mean current.
        if (!datafiles::FindVarPosition(model.FileVariables, current, column))
            current = datafiles::kVarMeanI_mA;
        graphs::TTraceParams info = t->GetInfo();
        if (info.XVar == datafiles::kVarTime_s && info.YVar == current) return true;
        // Checked before the question is asked, so the user is not offered a change the file
        // cannot support.
        if (!datafiles::FindVarPosition(model.FileVariables, datafiles::kVarTime_s, column) ||
            !datafiles::FindVarPosition(model.FileVariables, current, column))
            throw TSpectrumError("Cannot set graph to I vs. time representation");
        if (foundation::MyMessageBox("Change to I vs. t representation ?", foundation::kProductCaption,
                                     platform::MB_OKCANCEL | platform::MB_ICONWARNING) != platform::IDOK)
            return false;
        info.XVar = datafiles::kVarTime_s;
        info.YVar = static_cast<uint16_t>(current);
        // The new variables have to be set on the trace before the graph is refreshed, or the old
        // representation would be redrawn.
        t->SetInfo(info);
        g->SelectTrace(t);
        g->RefreshTraces();
        return true;
    };
    // Settles the sine once the points are known, because detection may need them for the
    // spectrum.
    run.AfterPoints = [this](graphs::IAnalysisTrace* t, const graphs::TTraceValueDynArray& points,
                             TDftRun& r) {
        if (!cbAutoDetect_HAR->isChecked()) return true;
        float va = static_cast<float>(neE0_HAR->value()), fs = static_cast<float>(nefs_HAR->value());
        if (DetectCASPSignal(Session.Settings.CorrSim, t->ModelTrace(), points, va, fs)) {
            // Going through the spin boxes rounds the values to three decimals; the run and the
            // final computation then use the same figures as the page shows.
            neE0_HAR->setValue(va);
            nefs_HAR->setValue(fs);
            StoreSettings();
        } else if (foundation::MyMessageBox(
                       "Cannot get E0 and fs from input file.\r\nContinue analysis with entered values ?",
                       foundation::kProductCaption,
                       platform::MB_OKCANCEL | platform::MB_ICONWARNING) != platform::IDOK) {
            return false;
        }
        // Also runs when the user goes on with the entered values. The upper limit has to follow
        // the frequency so that the harmonics stay inside the list.
        r.SineFrequency = nefs_HAR->value();
        r.Params.FreqMax = kCaspListSpan * r.SineFrequency;
        return true;
    };
    try {
        if (!RunDft(Session, graph, trace, run)) return false;
        double i1 = 0, i2 = 0, i3 = 0;
        // Uses the frequency left in run by the hook, not the one entered at the start.
        FindHarmonics(run.Result, run.SineFrequency, i1, i2, i3);
        const TCaspResult c = CorrosionFromHarmonics(i1, i2, i3, neE0_HAR->value());
        ldI1_HAR->setText(platform::FromWin1252(CaspSig(c.I1) + " mA"));
        ldI2_HAR->setText(platform::FromWin1252(CaspSig(c.I2) + " mA"));
        ldI3_HAR->setText(platform::FromWin1252(CaspSig(c.I3) + " mA"));
        // From mA to µA: 0.0123 is shown as 12.3. The betas below go from V to mV with the same
        // factor.
        lIcorr_HAR->setText(platform::FromWin1252(CaspSig(c.Icorr * 1000) + " " +
                                                  foundation::CurrentUnitName(kCaspMicroAmpere)));
        lba_HAR->setText(platform::FromWin1252(CaspSig(c.Ba) + " V-1"));
        lbc_HAR->setText(platform::FromWin1252(CaspSig(c.Bc) + " V-1"));
        lbetaa_HAR->setText(platform::FromWin1252(CaspSig(c.BetaA * 1000) + " mV"));
        lbetac_HAR->setText(platform::FromWin1252(CaspSig(c.BetaC * 1000) + " mV"));
        lError_HAR->setText(platform::FromWin1252(CaspSig(c.ErrorPercent) + " %"));
        // Quality 2 turns all results red, 1 dark red, and other values leave the default style.
        const int quality = CaspResultQuality(c);
        const QString colour = quality == 2 ? "color: #ff0000;" : quality == 1 ? "color: #800000;" : "";
        for (QLabel* l :
             {ldI1_HAR, ldI2_HAR, ldI3_HAR, lIcorr_HAR, lba_HAR, lbc_HAR, lbetaa_HAR, lbetac_HAR, lError_HAR})
            l->setStyleSheet(colour);
        return true;
    } catch (const std::exception& e) {
        foundation::MyMessageBox(std::string(e.what()) + " !", kCaspCaption, platform::MB_ICONWARNING);
        return false;
    }
}

} // namespace lu::analysis
