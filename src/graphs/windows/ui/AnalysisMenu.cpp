// The graph window's Analysis button and its drop-down menu of the analysis tools, grouped by field.
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "foundation/AnalysisSettings.h"
#include "foundation/UserSettings.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

struct TAnalysisMenuItem {
    const char* Name;
    const char* Caption;
    int Tool;
};
struct TAnalysisSubmenu {
    const char* Name;
    const char* Caption;
    std::vector<TAnalysisMenuItem> Items;
};

const std::vector<TAnalysisSubmenu>& AnalysisMenuTable() {
    using namespace foundation;
    static const std::vector<TAnalysisSubmenu> table = {
        {"mnuMath",
         "Math",
         {{"mnuMinMax", "Min Max...", kToolMinMax},
          {"mnuLinearFit", "Linear Fit...", kToolLinearFit},
          {"mnuCircleFit", "Circle Fit...", kToolCircleFit},
          {"mnuLinearInterpolation", "Linear Interpolation...", kToolLinearInterpolation},
          {"mnuSubstractFiles", "Subtract Files...", kToolSubtractFiles},
          {"mnuIntegral", "Integral...", kToolIntegral},
          {"mnuFourierAnalysis", "Fourier Transform...", kToolFourier},
          {"mnuFilter", "Filter...", kToolFilter},
          {"mnuMultiExpSim", "Multi-exponential Sim...", kToolMultiExpSim},
          {"mnuMultiExpFit", "Multi-exponential fit...", kToolMultiExpFit}}},
        {"mnuGeneralElectrochemistryAnalysis",
         "General Electrochemistry",
         {{"mnuPeakAnalysis", "Peak Analysis...", kToolPeakAnalysis},
          {"mnuWaveAnalysis", "Wave Analysis...", kToolWaveAnalysis},
          {"mnuCVsim", "CV Sim ...", kToolCVsim}}},
        {"mnuEISanalysis",
         "Electrochemical Impedance Spectroscopy",
         {{"mnuZfit", "Z fit...", kToolZfit},
          {"mnuZSim", "Z Sim...", kToolZsim},
          {"mnuMottSchottky", "Mott-Schottky...", kToolMottSchottky},
          {"mnuKK", "Kramers-Kronig...", kToolKramersKronig}}},
        {"mnuPhotovoltaicFuelCells",
         "Photovoltaic / Fuel Cells",
         {{"PhotovoltaicFit1", "Photovoltaic Analysis...", kToolPhotovoltaicFit}}},
        {"mnuCorrosionAnalysis",
         "Corrosion",
         {{"mnuTafelFit", "Tafel Fit...", kToolTafelFit},
          {"mnuRpFit", "Rp Fit...", kToolRpFit},
          {"mnuCorrSim", "Corr. Sim...", kToolCorrSim},
          {"mnuRpvsSinAmplFit", "VASP Fit...", kToolRpSinAmplFit},
          {"mnuHarmonicsAnalysis", "CASP Fit...", kToolHarmonics},
          {"mnuENA", "Electrochemical Noise Analysis...", kToolENA}}},
    };
    return table;
}

QString PlainCaption(const QAction* a) {
    return a->text().remove('&');
}

// The first leaf item, depth first, whose caption equals `caption` (without "&", any case).
QAction* FindMenuItem(const QMenu* menu, const QString& caption) {
    if (caption.isEmpty()) return nullptr;
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* found = FindMenuItem(a->menu(), caption)) return found;
        } else if (!a->isSeparator() && a->isVisible() &&
                   PlainCaption(a).compare(QString(caption).remove('&'), Qt::CaseInsensitive) == 0) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

void TTeeGraphWin::BuildAnalysisMenu() {
    btnAnalysis = new QToolButton(ToolBarGraph);
    btnAnalysis->setObjectName("btnAnalysis");
    btnAnalysis->setText("Fit"); // short, like the other captions of the first row
    btnAnalysis->setToolTip("Analysis");
    ToolBarGraph->addWidget(btnAnalysis);
    popupMnuAnalysis = new QMenu(this);
    popupMnuAnalysis->setObjectName("popupMnuAnalysis");
    btnAnalysis->setMenu(popupMnuAnalysis);
    btnAnalysis->setPopupMode(QToolButton::MenuButtonPopup);
    for (const TAnalysisSubmenu& sub : AnalysisMenuTable()) {
        QMenu* menu = popupMnuAnalysis->addMenu(QString::fromLatin1(sub.Caption));
        menu->setObjectName(QString::fromLatin1(sub.Name));
        menu->menuAction()->setObjectName(QString::fromLatin1(sub.Name));
        for (const TAnalysisMenuItem& item : sub.Items) {
            QAction* a = menu->addAction(QString::fromLatin1(item.Caption));
            a->setObjectName(QString::fromLatin1(item.Name));
            connect(a, &QAction::triggered, this, [this, a, tool = item.Tool] {
                if (auto show = GraphModelServices().ShowAnalysis.Get()) show(tool);
                SetLastAnalysisItem(a);
            });
        }
    }
    popupMnuAnalysis->addSeparator();
    QAction* results = popupMnuAnalysis->addAction("Show Analysis Results...");
    results->setObjectName("mnuShowAnalysisResults");
    connect(results, &QAction::triggered, this, [] {
        if (auto show = GraphModelServices().ShowAnalysisResults.Get()) show();
    });
    connect(btnAnalysis, &QToolButton::clicked, this, [this] {
        if (QAction* a = FindMenuItem(popupMnuAnalysis, platform::FromWin1252(LastAnalysisCaption)))
            a->trigger();
        else
            btnAnalysis->showMenu();
    });
}

void TTeeGraphWin::SetLastAnalysisItem(QAction* item) {
    if (!item) return;
    const QString caption = PlainCaption(item);
    if (caption.compare(platform::FromWin1252(LastAnalysisCaption), Qt::CaseInsensitive) == 0) return;
    LastAnalysisCaption = platform::ToWin1252(caption);
    btnAnalysis->setToolTip(caption);
    foundation::UserSettings().LastFitSelected = LastAnalysisCaption;
}

} // namespace lu::graphs
