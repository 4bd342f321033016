// The graph window's Analysis button and its drop-down menu of the analysis tools, grouped by field, with
// their function-key shortcuts and pictures. The entries of the tools that the program's mode or a build
// switch keeps closed are carried hidden and shown only when the program offers them.
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "foundation/AnalysisSettings.h"
#include "foundation/ToolOffer.h"
#include "foundation/UserSettings.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/MenuImages.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

// What offers an entry: always, a build switch, or the kinetics mode.
enum class EOffer { Always, Smooth, QcmSim, QcmFit, CvFit, Kinetics };
// What an entry does: open the analysis window on its tool, or run one of the shot tools.
enum class ECommand { ShowTool, DeleteShots, AverageShots };

// One entry of the table. Name becomes the action's object name, by which popupMnuAnalysisPopup
// finds it again, so it must be unique within its submenu. Caption is also what the settings
// remember as the last choice; after a rewording, a saved caption no longer matches and the
// fallback is used.
struct TAnalysisMenuItem {
    const char* Name;
    const char* Caption;
    // Read only by ShowTool; the two shot commands carry kNoTool.
    int Tool;
    QKeyCombination Shortcut; // none when empty
    EMenuImage Image;
    EOffer Offer = EOffer::Always;
    ECommand Command = ECommand::ShowTool;
};
// A submenu has an offer of its own on top of those of its entries. When it is hidden,
// FindMenuItem does not look inside, so its entries cannot be repeated from the button even if
// their own offer is Always.
struct TAnalysisSubmenu {
    const char* Name;
    const char* Caption;
    EMenuImage Image;
    EOffer Offer;
    std::vector<TAnalysisMenuItem> Items;
};

// The default combination marks an entry without a key; BuildAnalysisMenu compares with it before
// setting a shortcut.
constexpr QKeyCombination kNoKey{};
// The Math tools use Shift with a function key and the other fields the bare key, so Shift+F1 and
// F1 open different tools. A new entry must not reuse a combination, since Qt runs neither action
// when a shortcut is ambiguous.
constexpr QKeyCombination Shift(Qt::Key key) {
    return QKeyCombination(Qt::ShiftModifier, key);
}
constexpr QKeyCombination Key(Qt::Key key) {
    return QKeyCombination(key);
}
constexpr int kNoTool = -1;

// Built once, on the first call. BuildAnalysisMenu creates the menu from this table and
// popupMnuAnalysisPopup walks it again to set visibility, so an entry added here needs no other
// registration. Its order is both the order on screen and the order in which FindMenuItem
// searches.
const std::vector<TAnalysisSubmenu>& AnalysisMenuTable() {
    using namespace foundation;
    using I = EMenuImage;
    static const std::vector<TAnalysisSubmenu> table = {
        {"mnuMath",
         "Math",
         I::Math,
         EOffer::Always,
         {{"mnuMinMax", "Min Max...", kToolMinMax, Shift(Qt::Key_F1), I::MinMax},
          {"mnuLinearFit", "Linear Fit...", kToolLinearFit, Shift(Qt::Key_F2), I::LinearFit},
          {"mnuCircleFit", "Circle Fit...", kToolCircleFit, Shift(Qt::Key_F3), I::CircleFit},
          {"mnuLinearInterpolation", "Linear Interpolation...", kToolLinearInterpolation, Shift(Qt::Key_F5),
           I::LinearInterpolation},
          {"mnuSubstractFiles", "Subtract Files...", kToolSubtractFiles, Shift(Qt::Key_F6), I::SubtractFiles},
          {"mnuIntegral", "Integral...", kToolIntegral, Shift(Qt::Key_F7), I::Integral},
          {"mnuFourierAnalysis", "Fourier Transform...", kToolFourier, Shift(Qt::Key_F8), I::Fourier},
          {"mnuFilter", "Filter...", kToolFilter, Shift(Qt::Key_F9), I::Filter},
          {"mnuSmooth", "Smooth...", kToolSmooth, kNoKey, I::Smooth, EOffer::Smooth},
          {"mnuMultiExpSim", "Multi-exponential Sim...", kToolMultiExpSim, kNoKey, I::MultiExpSim},
          {"mnuMultiExpFit", "Multi-exponential fit...", kToolMultiExpFit, kNoKey, I::MultiExpFit}}},
        {"mnuGeneralElectrochemistryAnalysis",
         "General Electrochemistry",
         I::Electrochemistry,
         EOffer::Always,
         {{"mnuPeakAnalysis", "Peak Analysis...", kToolPeakAnalysis, Key(Qt::Key_F1), I::PeakAnalysis},
          {"mnuWaveAnalysis", "Wave Analysis...", kToolWaveAnalysis, Key(Qt::Key_F2), I::WaveAnalysis},
          {"mnuCVsim", "CV Sim ...", kToolCVsim, kNoKey, I::CVsim},
          {"mnuCVfit", "CV Fit...", kToolCVfit, kNoKey, I::CVfit, EOffer::CvFit},
          {"mnuQCMsim", "QCM Sim...", kToolQcmSim, kNoKey, I::QcmSim, EOffer::QcmSim},
          {"mnuQCMfit", "QCM Fit...", kToolQcmFit, kNoKey, I::QcmFit, EOffer::QcmFit}}},
        {"mnuEISanalysis",
         "Electrochemical Impedance Spectroscopy",
         I::Impedance,
         EOffer::Always,
         {{"mnuZfit", "Z fit...", kToolZfit, Key(Qt::Key_F6), I::Zfit},
          {"mnuZSim", "Z Sim...", kToolZsim, Key(Qt::Key_F7), I::Zsim},
          {"mnuMottSchottky", "Mott-Schottky...", kToolMottSchottky, Key(Qt::Key_F5), I::MottSchottky},
          {"mnuKK", "Kramers-Kronig...", kToolKramersKronig, Key(Qt::Key_F8), I::KramersKronig}}},
        {"mnuPhotovoltaicFuelCells",
         "Photovoltaic / Fuel Cells",
         I::Photovoltaic,
         EOffer::Always,
         {{"PhotovoltaicFit1", "Photovoltaic Analysis...", kToolPhotovoltaicFit, kNoKey,
           I::PhotovoltaicAnalysis}}},
        {"mnuCorrosionAnalysis",
         "Corrosion",
         I::Corrosion,
         EOffer::Always,
         {{"mnuTafelFit", "Tafel Fit...", kToolTafelFit, Key(Qt::Key_F4), I::TafelFit},
          {"mnuRpFit", "Rp Fit...", kToolRpFit, Key(Qt::Key_F3), I::RpFit},
          {"mnuCorrSim", "Corr. Sim...", kToolCorrSim, kNoKey, I::CorrSim},
          {"mnuRpvsSinAmplFit", "VASP Fit...", kToolRpSinAmplFit, kNoKey, I::VaspFit},
          {"mnuHarmonicsAnalysis", "CASP Fit...", kToolHarmonics, kNoKey, I::CaspFit},
          {"mnuENA", "Electrochemical Noise Analysis...", kToolENA, Key(Qt::Key_F9), I::NoiseAnalysis}}},
        {"mnuKinetics",
         "Kinetics",
         I::Kinetics,
         EOffer::Kinetics,
         {{"mnuAveragePoints", "Average Points...", kToolAverageDisplay, kNoKey, I::AveragePoints},
          {"mnuRMSnoise", "RMS Noise...", kToolRMS, kNoKey, I::RmsNoise},
          {"mnuDeleteShots", "Delete Shots...", kNoTool, kNoKey, I::DeleteShots, EOffer::Always,
           ECommand::DeleteShots},
          {"mnuAverageShots", "Average Shots...", kNoTool, kNoKey, I::AverageShots, EOffer::Always,
           ECommand::AverageShots}}},
    };
    return table;
}

// Turns an offer into yes or no for the program's present state. A new EOffer value needs a case
// here, otherwise it falls through to false and its entry stays hidden.
bool Offered(EOffer offer, const foundation::TToolOffer& program) {
    switch (offer) {
    case EOffer::Always:
        return true;
    case EOffer::Smooth:
        return program.Smooth;
    case EOffer::QcmSim:
        return program.QcmSim;
    case EOffer::QcmFit:
        return program.QcmFit;
    case EOffer::CvFit:
        return program.CvFit;
    case EOffer::Kinetics:
        return program.OffersKinetics();
    }
    return false;
}

// The tools are reached through services that may not be bound. Get then yields nothing to call
// and the command does nothing. Only ShowTool uses `tool`.
void RunCommand(ECommand command, int tool) {
    const TGraphModelServices& seams = GraphModelServices();
    switch (command) {
    case ECommand::ShowTool:
        if (auto show = seams.ShowAnalysis.Get()) show(tool);
        return;
    case ECommand::DeleteShots:
        if (auto show = seams.ShowDeleteShots.Get()) show();
        return;
    case ECommand::AverageShots:
        if (auto average = seams.AverageShots.Get()) average();
        return;
    }
}

// "&" marks the mnemonic letter in a Qt caption. It is removed so that captions compare and are
// saved as the user reads them.
QString PlainCaption(const QAction* a) {
    return a->text().remove('&');
}

// The first offered leaf item, depth first, whose caption equals `caption` (without "&", any case).
QAction* FindMenuItem(const QMenu* menu, const QString& caption) {
    // Nothing remembered yet means no match, so the callers go to their fallback.
    if (caption.isEmpty()) return nullptr;
    for (QAction* a : menu->actions()) {
        // Hidden entries are passed over, so a tool that is no longer offered cannot be started by
        // its remembered caption. The result therefore depends on popupMnuAnalysisPopup having run
        // first.
        if (a->isSeparator() || !a->isVisible()) continue;
        if (a->menu()) {
            // An empty result from one submenu must not end the search, so it returns only on a
            // match and otherwise goes on to the next entry.
            if (QAction* found = FindMenuItem(a->menu(), caption)) return found;
        } else if (PlainCaption(a).compare(QString(caption).remove('&'), Qt::CaseInsensitive) == 0) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

// Creates the button and all entries, offered or not, and leaves visibility to
// popupMnuAnalysisPopup. Objects are created once and later only shown or hidden, so the
// connections and shortcuts made here last as long as the window.
void TTeeGraphWin::BuildAnalysisMenu() {
    btnAnalysis = new QToolButton(ToolBarGraph);
    btnAnalysis->setObjectName("btnAnalysis");
    btnAnalysis->setText("Fit"); // short, like the other captions of the first row
    btnAnalysis->setToolTip("Analysis");
    btnAnalysis->setIcon(MenuImage(EMenuImage::Analysis));
    ToolBarGraph->addWidget(btnAnalysis);
    popupMnuAnalysis = new QMenu(this);
    popupMnuAnalysis->setObjectName("popupMnuAnalysis");
    btnAnalysis->setMenu(popupMnuAnalysis);
    // Splits the button: its arrow opens the menu, while a press on the button itself emits
    // clicked and repeats the last tool.
    btnAnalysis->setPopupMode(QToolButton::MenuButtonPopup);
    for (const TAnalysisSubmenu& sub : AnalysisMenuTable()) {
        QMenu* menu = popupMnuAnalysis->addMenu(MenuImage(sub.Image), QString::fromLatin1(sub.Caption));
        menu->setObjectName(QString::fromLatin1(sub.Name));
        // The menu and the action that represents it in the parent are two objects; both get the
        // name.
        menu->menuAction()->setObjectName(QString::fromLatin1(sub.Name));
        for (const TAnalysisMenuItem& item : sub.Items) {
            QAction* a = menu->addAction(MenuImage(item.Image), QString::fromLatin1(item.Caption));
            a->setObjectName(QString::fromLatin1(item.Name));
            if (item.Shortcut != kNoKey) {
                // The keys work while the window (or one of its graphs) has the focus.
                a->setShortcut(QKeySequence(item.Shortcut));
                a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                // A shortcut with this context listens on the widgets that hold the action. In the
                // menu alone it would not react while the window has the focus.
                addAction(a);
            }
            // Menu choice, function key and the button's repeat all arrive here through triggered,
            // so each of them also becomes the last tool.
            connect(a, &QAction::triggered, this, [this, a, command = item.Command, tool = item.Tool] {
                RunCommand(command, tool);
                SetLastAnalysisItem(a);
            });
        }
    }
    popupMnuAnalysis->addSeparator();
    // Not in the table: no offer hides this entry, and choosing it does not change the tool on the
    // button.
    QAction* results =
        popupMnuAnalysis->addAction(MenuImage(EMenuImage::AnalysisResults), "Show Analysis Results...");
    results->setObjectName("mnuShowAnalysisResults");
    connect(results, &QAction::triggered, this, [] {
        if (auto show = GraphModelServices().ShowAnalysisResults.Get()) show();
    });
    // What the program offers can change while the window is open, so visibility is worked out
    // anew at each opening.
    connect(popupMnuAnalysis, &QMenu::aboutToShow, this, [this] { popupMnuAnalysisPopup(); });
    // Visibility is refreshed before the search because FindMenuItem skips hidden entries. If the
    // remembered tool is no longer offered, or none is remembered, the menu opens instead.
    connect(btnAnalysis, &QToolButton::clicked, this, [this] {
        popupMnuAnalysisPopup();
        if (QAction* a = FindMenuItem(popupMnuAnalysis, platform::FromWin1252(LastAnalysisCaption)))
            a->trigger();
        else
            btnAnalysis->showMenu();
    });
    // Sets the first visibility, so entries that are not offered are hidden before the menu has
    // ever been opened.
    popupMnuAnalysisPopup();
}

void TTeeGraphWin::popupMnuAnalysisPopup() {
    // Without a bound service the default-constructed offer decides.
    foundation::TToolOffer offer;
    if (auto programOffer = GraphModelServices().ToolOffer.Get()) offer = programOffer();
    for (const TAnalysisSubmenu& sub : AnalysisMenuTable()) {
        QMenu* menu = popupMnuAnalysis->findChild<QMenu*>(QString::fromLatin1(sub.Name));
        if (!menu) continue;
        // A submenu is hidden through its menu action, the entry that stands for it in the parent
        // menu.
        menu->menuAction()->setVisible(Offered(sub.Offer, offer));
        // addAction on a menu makes the menu the action's parent, so findChild on this submenu
        // reaches exactly its own entries.
        for (const TAnalysisMenuItem& item : sub.Items)
            if (QAction* a = menu->findChild<QAction*>(QString::fromLatin1(item.Name)))
                a->setVisible(Offered(item.Offer, offer));
    }
}

// Puts the remembered tools back on the Analysis and scale buttons. Visibility comes first,
// because a caption is only found among visible entries. If the saved one is missing or not
// offered, the buttons fall back to mnuLinearFit and mnuAutoScaleAllAxes.
void TTeeGraphWin::RestoreToolButtons() {
    popupMnuAnalysisPopup();
    const foundation::TUserSettings& settings = foundation::UserSettings();
    QAction* fit = FindMenuItem(popupMnuAnalysis, platform::FromWin1252(settings.LastFitSelected));
    // The saved caption stays as the user left it until another item is chosen.
    ShowLastAnalysisItem(fit ? fit : popupMnuAnalysis->findChild<QAction*>("mnuLinearFit"));
    // The scale menu is searched the same way, so it must already have been built when this runs.
    QAction* scale = FindMenuItem(popupMnuAutoScale, platform::FromWin1252(settings.LastScaleSelected));
    ShowLastScaleItem(scale ? scale : popupMnuAutoScale->findChild<QAction*>("mnuAutoScaleAllAxes"));
}

// For a choice made by the user: it updates the button and also writes the settings.
// RestoreToolButtons calls ShowLastAnalysisItem directly, so that a fallback does not overwrite
// the saved choice.
void TTeeGraphWin::SetLastAnalysisItem(QAction* item) {
    if (!item) return;
    ShowLastAnalysisItem(item);
    foundation::UserSettings().LastFitSelected = LastAnalysisCaption;
}

// Changes only the button and LastAnalysisCaption, which the button's click later uses to find the
// entry again.
void TTeeGraphWin::ShowLastAnalysisItem(QAction* item) {
    if (!item) return;
    const QString caption = PlainCaption(item);
    // The same tool chosen again leaves icon and tooltip as they are. On the first call
    // LastAnalysisCaption does not match yet, so the button gets its picture.
    if (caption.compare(platform::FromWin1252(LastAnalysisCaption), Qt::CaseInsensitive) == 0) return;
    // Kept in Windows-1252, as the settings hold it; readers convert it back with FromWin1252
    // before searching.
    LastAnalysisCaption = platform::ToWin1252(caption);
    // An entry without a picture gets the general Analysis one, so the button is not left blank.
    btnAnalysis->setIcon(item->icon().isNull() ? MenuImage(EMenuImage::Analysis) : item->icon());
    btnAnalysis->setToolTip(caption);
}

} // namespace lu::graphs
