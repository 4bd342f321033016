#include "analysis/ui/TeeAnalysis.h"

#include <QClipboard>
#include <QComboBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "analysis/ResultFiles.h"
#include "analysis/LinearRegression.h"
#include "analysis/Services.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/MultiExpPages.h"
#include "analysis/ui/QcmPages.h"
#include "analysis/ui/RpFitPage.h"
#include "analysis/ui/TafelFitPage.h"
#include "analysis/ui/VaspFitPage.h"
#include "analysis/ui/LinearInterpolationPage.h"
#include "analysis/ui/SubtractFilesPage.h"
#include "analysis/ui/MeasurementPages.h"
#include "analysis/ui/CaspFitPage.h"
#include "analysis/ui/FilterToolPage.h"
#include "analysis/ui/FourierToolPage.h"
#include "analysis/ui/NoiseAnalysisPage.h"
#include "datafiles/DataFileOpen.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/windows/ui/AnalysisTargets.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "foundation/ui/LockWait.h"
#include "foundation/ui/LuUtilsUi.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/NamedMutex.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ScreenFit.h"
#include "platform/Win1252.h"

namespace lu::analysis {

using graphs::IAnalysisGraph;
using graphs::IAnalysisTrace;
using platform::FromWin1252;
using platform::ToWin1252;

namespace {

const char* const kCleared = "....";
constexpr int kMouseModeSelection = 2;
constexpr int kDefaultWindowPos = 400, kOffScreenWindowPos = 100;
// How far the window manager and the screen fit may shift a window the program placed (its frame's
// decoration at most).
constexpr int kPlacementSlack = 48;
// How often, and how many times, a window just shown looks whether the window manager has framed it.
constexpr int kFrameLookMs = 50;
constexpr int kFrameLooks = 40;
// The points of the active graph a tool window placed beside it looks at (taken evenly along its traces).
constexpr size_t kPlacementPoints = 20000;
const char* const kPositionSection = "Position";

std::string AnalysisIniFileName() {
    return foundation::OptionsFilePath();
}

// A saved coordinate below 0 or beyond the screen puts the window back at 100.
int OnScreen(int value, int extent) {
    return value < 0 || value > extent ? kOffScreenWindowPos : value;
}

QPointer<TTeeAnalysisFrm>& WindowRef() {
    static QPointer<TTeeAnalysisFrm> window;
    return window;
}

void AnalysisWarning(const std::string& text) {
    foundation::MsgBoxW(text, foundation::kProductCaption);
}

std::string Significant(double value) {
    return foundation::FormatSignificant(value, 4, false);
}

bool PageHasNoResultsButtons(int tool) {
    return tool == foundation::kToolKramersKronig || tool == foundation::kToolSubtractFiles ||
           tool == foundation::kToolFilter;
}

bool PageCopiesNothing(int tool) {
    return tool == foundation::kToolFourier || tool == foundation::kToolLinearInterpolation ||
           tool == foundation::kToolSubtractFiles;
}

// Copy and Save are offered where the page makes a results block (not Smooth's nor CV Fit's); Save only once
// a calculation gave results a file takes (a button that would save nothing is not offered).
bool PageCopiesResults(int tool) {
    return !PageCopiesNothing(tool) && tool != foundation::kToolSmooth && tool != foundation::kToolCVfit;
}

// The pages whose selection and result labels a calculation clears first (the other pages keep what they
// show until their own tool runs again).
constexpr int kPagesClearedByCalculate[] = {
    foundation::kToolLinearFit,    foundation::kToolCircleFit,    foundation::kToolIntegral,
    foundation::kToolMinMax,       foundation::kToolRpFit,        foundation::kToolTafelFit,
    foundation::kToolPeakAnalysis, foundation::kToolWaveAnalysis, foundation::kToolENA};

std::string NowForResults() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FitResultsDate(local);
}

} // namespace

TLineFitPage::TLineFitPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolLinearFit, parent) {
    Selection = AddSelectionBox("LF");
    auto* results = new QLabel("results:", this);
    Layout->addWidget(results);
    lbSlope_LF = AddValueRow("slope =", "lbSlope_LF", kNotComputed);
    lbOffset_LF = AddValueRow("offset =", "lbOffset_LF", kNotComputed);
    lbCorrelation_LF = AddValueRow("correlation =", "lbCorrelation_LF", kNotComputed);
    Layout->addStretch(1);
}

void TLineFitPage::ClearResults() {
    Selection.Clear(kCleared);
    for (QLabel* l : {lbSlope_LF, lbOffset_LF, lbCorrelation_LF})
        l->setText(kCleared);
}

TTextLines TLineFitPage::ResultsText(const std::string& date) const {
    return LineFitResultsText(Selection.Texts(), LabelText(lbSlope_LF), LabelText(lbOffset_LF),
                              LabelText(lbCorrelation_LF), date);
}

// ---- the window ------------------------------------------------------------------------------------

// The pages of the tools built beside the window; a tool without one shows the empty page.
static TAnalysisPage* MakeBuiltInPage(TAnalysisSession& session, int tool, QWidget* parent) {
    switch (tool) {
    case foundation::kToolLinearFit:
        return new TLineFitPage(session, parent);
    case foundation::kToolCorrSim:
        return new TCorrSimPage(session, parent);
    case foundation::kToolTafelFit:
        return new TTafelFitPage(session, parent);
    case foundation::kToolRpFit:
        return new TRpFitPage(session, parent);
    case foundation::kToolRpSinAmplFit:
        return new TVaspFitPage(session, parent);
    case foundation::kToolMultiExpSim:
        return new TMultiExpSimPage(session, parent);
    case foundation::kToolMultiExpFit:
        return new TMultiExpFitPage(session, parent);
    case foundation::kToolQcmSim:
        return new TQcmSimPage(session, parent);
    case foundation::kToolQcmFit:
        return new TQcmFitPage(session, parent);
    case foundation::kToolLinearInterpolation:
        return new TLinearInterpolationPage(session, parent);
    case foundation::kToolSubtractFiles:
        return new TSubtractFilesPage(session, parent);
    case foundation::kToolCircleFit:
        return new TCircleFitPage(session, parent);
    case foundation::kToolIntegral:
    case foundation::kToolAverageDisplay:
    case foundation::kToolRMS:
        return new TIntegralPage(session, tool, parent);
    case foundation::kToolMinMax:
        return new TMinMaxPage(session, parent);
    case foundation::kToolPeakAnalysis:
        return new TPeakAnalysisPage(session, parent);
    case foundation::kToolWaveAnalysis:
        return new TWaveAnalysisPage(session, parent);
    case foundation::kToolPhotovoltaicFit:
        return new TPhotovoltaicPage(session, parent);
    case foundation::kToolSmooth:
        return new TSmoothPage(session, parent);
    case foundation::kToolFilter:
        return new TFilterToolPage(session, parent);
    case foundation::kToolFourier:
        return new TFourierToolPage(session, parent);
    case foundation::kToolENA:
        return new TNoiseAnalysisPage(session, parent);
    case foundation::kToolHarmonics:
        return new TCaspFitPage(session, parent);
    default:
        return new TAnalysisPage(session, tool, parent);
    }
}

TTeeAnalysisFrm::TTeeAnalysisFrm(TAnalysisSession& session, QWidget* parent)
    : QWidget(parent, Qt::Tool), Session(session) {
    setObjectName("TeeAnalysisFrm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(" Unknown Analysis");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The pages scroll when the screen is too small for the whole page; the buttons stay in view.
    sbPages = new QScrollArea(this);
    sbPages->setObjectName("sbPages");
    sbPages->setWidgetResizable(true);
    sbPages->setFrameShape(QFrame::NoFrame);
    Notebook1 = new QStackedWidget;
    Notebook1->setObjectName("Notebook1");
    sbPages->setWidget(Notebook1);
    layout->addWidget(sbPages, 1);
    for (int tool = 0; tool < kAnalysisToolCount; ++tool) {
        TAnalysisPage* page = nullptr;
        if (TAnalysisPageFactory factory = AnalysisServices().PageFactory(tool))
            page = factory(Session, Notebook1);
        if (!page) page = MakeBuiltInPage(Session, tool, Notebook1);
        Notebook1->addWidget(page);
    }
    plButtons = new QWidget(this);
    plButtons->setObjectName("plButtons");
    auto* grid = new QGridLayout(plButtons);
    grid->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char* name, const char* caption, int row, int col) {
        auto* b = new QPushButton(QString::fromLatin1(caption), plButtons);
        b->setObjectName(QString::fromLatin1(name));
        grid->addWidget(b, row, col);
        return b;
    };
    btCalculate = button("btCalculate", "&Calculate", 0, 0);
    btCopyRes = button("btCopyRes", "Co&py", 0, 1);
    btSave = button("btSave", "&Save", 0, 2);
    btClose = button("btClose", "Cl&ose", 0, 3);
    btMinimize = button("btMinimize", "&Minimize", 1, 0);
    btStop = button("btStop", "&Stop", 1, 1);
    btPseudoCapa = button("btPseudoCapa", "&PseudoC", 1, 2);
    btPseudoCapa->setToolTip("replace Q/R by\nequivalents C/R");
    layout->addWidget(plButtons);
    // The pages show trace and variable names ("<I> vs. Ewe") and units: never markup.
    platform::PlainTextLabels(Notebook1);
    connect(btCalculate, &QPushButton::clicked, this, [this] { Calculate(false); });
    connect(btCopyRes, &QPushButton::clicked, this, [this] { CopyResults(); });
    connect(btSave, &QPushButton::clicked, this, [this] { SaveResults(); });
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btStop, &QPushButton::clicked, this, [this] { Session.Stop.RequestStop(); });
    connect(btMinimize, &QPushButton::clicked, this, [this] { btMinimizeClick(); });
    connect(btPseudoCapa, &QPushButton::clicked, this, [this] {
        if (TAnalysisPage* page = Page(CurrentTool())) page->PseudoCapacitance();
    });
    try {
        platform::TIniFile ini(AnalysisIniFileName());
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                              : QRect(0, 0, 1024, 768);
        move(OnScreen(ini.ReadInteger(kPositionSection, "AnalysisFrm_Left", kDefaultWindowPos),
                      screen.width()),
             OnScreen(ini.ReadInteger(kPositionSection, "AnalysisFrm_Top", kDefaultWindowPos),
                      screen.height()));
        // Where the user last left it, else beside the data it asks to select.
        FUserPlaced = ini.ValueExists(kPositionSection, "AnalysisFrm_Left") ||
                      ini.ValueExists(kPositionSection, "AnalysisFrm_Top");
        for (int tool = 0; tool < kAnalysisToolCount; ++tool)
            ReadAnalysisToolSettings(tool, ini, Session.Settings);
    } catch (const std::exception&) {
        move(kDefaultWindowPos, kDefaultWindowPos); // unreadable settings keep their defaults
    }
    FToolShown.fill(false);
    Session.Stop.Reset();
    Session.CvFitRunning = false;
    ClearResultLabels();
    for (int tool = 0; tool < kAnalysisToolCount; ++tool) {
        Page(tool)->LoadSettings();
        if (foundation::AsciiMicro)
            for (QLabel* label : Page(tool)->UnitLabels())
                foundation::LabelToAscii(label);
    }
    Session.Results.ClearLastResult();
    Session.Results.ResultsSourceFile.clear();
    Session.ZFitMinimizing = Session.TafelMinimizing = Session.QcmFitMinimizing = false;
}

TTeeAnalysisFrm::~TTeeAnalysisFrm() {
    if (WindowRef() == this) WindowRef() = nullptr;
}

TAnalysisPage* TTeeAnalysisFrm::Page(int tool) const {
    return static_cast<TAnalysisPage*>(Notebook1->widget(tool));
}

int TTeeAnalysisFrm::CurrentTool() const {
    return Notebook1->currentIndex();
}

void TTeeAnalysisFrm::SetupToolPage(int tool) {
    using namespace foundation;
    setWindowTitle(" Unknown Analysis");
    if (tool < 0 || tool >= kAnalysisToolCount) return;
    Session.Targets().ClearAllCursors();
    Notebook1->setCurrentIndex(tool);
    setWindowTitle(QString(" ") + QString::fromLatin1(kAnalysisPageCaptions[tool]));
    UpdateAnalysisSelection();
    const bool minimize = tool == kToolTafelFit || tool == kToolZfit || tool == kToolQcmFit ||
                          tool == kToolRpSinAmplFit || tool == kToolMultiExpFit || tool == kToolCVfit;
    btMinimize->setVisible(minimize);
    btMinimize->setEnabled(tool == kToolZfit || tool == kToolQcmFit || tool == kToolMultiExpFit ||
                           tool == kToolCVfit);
    btCopyRes->setVisible(!PageHasNoResultsButtons(tool));
    btSave->setVisible(!PageHasNoResultsButtons(tool));
    btCopyRes->setEnabled(PageCopiesResults(tool));
    btSave->setEnabled(false);
    btStop->setEnabled(false); // nothing runs yet
    btStop->setVisible(tool == kToolFilter || tool == kToolRpSinAmplFit || tool == kToolMultiExpFit ||
                       tool == kToolCVfit || tool == kToolLinearInterpolation);
    btCalculate->setVisible(tool != kToolZfit && tool != kToolMultiExpFit);
    btPseudoCapa->setVisible(tool == kToolZfit);
    ResizeToPage(tool);
    Session.Targets().SetMouseMode(kMouseModeSelection);
    Session.Results.LastResultSource.clear();
    Session.Results.LastResultFile.clear();
    Page(tool)->PageShown();
}

void TTeeAnalysisFrm::ClearResultLabels() {
    for (int tool : kPagesClearedByCalculate)
        Page(tool)->ClearResults();
}

void TTeeAnalysisFrm::ResizeToPage(int tool) {
    // Only the shown page counts in the pages' size: the others are ignored, so that a short page
    // does not open as tall as the tallest one.
    for (int i = 0; i < Notebook1->count(); ++i)
        Notebook1->widget(i)->setSizePolicy(i == tool ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                            i == tool ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    Notebook1->updateGeometry();
    const TAnalysisPage* page = Page(tool);
    const QSize wanted = page->sizeHint().expandedTo(page->minimumSizeHint());
    const QMargins margins = layout()->contentsMargins();
    // Wide enough for the title bar to show the page's whole name ("Kramers-Kronig" was cut).
    const int width = std::max({page->ClientWidth(), wanted.width() + margins.left() + margins.right(),
                                plButtons->minimumSizeHint().width() + margins.left() + margins.right(),
                                platform::WholeTitleClientWidth(this)});
    const int height = margins.top() + wanted.height() + layout()->spacing() +
                       plButtons->sizeHint().height() + margins.bottom();
    // A page taller than the screen scrolls: its scroll bar takes its room beside the page.
    const QScreen* screen = this->screen();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const bool scrolls = screen && height + titleBar > screen->availableGeometry().height();
    resize(width + (scrolls ? sbPages->verticalScrollBar()->sizeHint().width() : 0), height);
    platform::FitWindowToScreen(this);
}

void TTeeAnalysisFrm::ProgramPlaced() {
    FSinceProgramMove.start();
    if (std::find(FProgramPlaces.begin(), FProgramPlaces.end(), pos()) == FProgramPlaces.end())
        FProgramPlaces.push_back(pos());
}

bool TTeeAnalysisFrm::AwayFromProgramPlaces() const {
    // The window manager shifts a window by its frame's decoration, and the toolkit may read a frame
    // still being built: a move the user made goes further.
    return std::none_of(FProgramPlaces.begin(), FProgramPlaces.end(), [&](const QPoint& placed) {
        const QPoint moved = pos() - placed;
        return std::abs(moved.x()) <= kPlacementSlack && std::abs(moved.y()) <= kPlacementSlack;
    });
}

void TTeeAnalysisFrm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The program's own moves (the toolkit tells them as it makes them), and every move while the window
    // settles, are places the program gave; a later move of the window system elsewhere is the user's.
    const bool settling = !Settled();
    if (!event->spontaneous()) {
        ProgramPlaced();
    } else if (settling) {
        if (std::find(FProgramPlaces.begin(), FProgramPlaces.end(), pos()) == FProgramPlaces.end())
            FProgramPlaces.push_back(pos());
    } else if (isVisible() && AwayFromProgramPlaces()) {
        FUserPlaced = true;
    }
}

void TTeeAnalysisFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A size the program gives has the window manager place the window again.
    if (!event->spontaneous()) FSinceProgramMove.start();
}

void TTeeAnalysisFrm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ProgramPlaced();
    FFrameLooks = kFrameLooks;
    LookForFrame();
}

void TTeeAnalysisFrm::LookForFrame() {
    QTimer::singleShot(kFrameLookMs, this, [this] {
        if (!isVisible() || FUserPlaced || FFrameLooks <= 0) return;
        --FFrameLooks;
        if (platform::WindowDecoration(this) != FPlacedDecoration) {
            FFrameLooks = 0;
            PlaceBesideActiveGraph();
            return;
        }
        LookForFrame();
    });
}

void TTeeAnalysisFrm::PlaceBesideActiveGraph() {
    if (FUserPlaced) return;
    const graphs::TTeeGraph* graph = graphs::TGraphAnalysisTarget::GraphOf(Session.Targets().ActiveGraph());
    if (!graph || !graph->isVisible()) return;
    // Beside the graph where there is room, else where it hides the least of the graph window's controls
    // (the panel's "<>" included), then of the points this graph draws (a Nyquist plot's high frequencies
    // are as much the data as the rest), of the labels of the axes that read the graphs, then of the points
    // the other graphs of the window draw (a view above or below the active graph shows data too, and so
    // does a graph's 3D view above its 2D chart).
    std::vector<const graphs::TTeeGraph*> graphsShown{graph};
    const graphs::IGraphWindowHost* host = graph->GraphWin();
    for (int slot = 1; host && slot <= host->GraphCount(); ++slot)
        if (const graphs::TTeeGraph* other = host->GetGraph(slot);
            other && other != graph && other->isVisible())
            graphsShown.push_back(other);
    platform::TKeptOnScreen kept;
    for (const graphs::TTeeGraph* shown : graphsShown) {
        kept.Graphs.push_back(platform::ScreenRectOf(QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size())));
        for (const QPoint& p : shown->DrawnPointsOnScreen(kPlacementPoints))
            (shown == graph ? kept.Points : kept.OtherPoints).push_back(platform::ScreenPointOf(p));
        for (const QRect& labels : shown->AxisLabelsOnScreen())
            kept.Labels.push_back(platform::ScreenRectOf(labels));
        for (const QPoint& p : shown->View3DPointsOnScreen(kPlacementPoints))
            kept.OtherPoints.push_back(platform::ScreenPointOf(p));
    }
    if (host)
        for (const QRect& control : host->ControlsOnScreen())
            kept.Controls.push_back(platform::ScreenRectOf(control));
    platform::PlaceWindowHidingLeast(this, kept);
    FPlacedDecoration = platform::WindowDecoration(this);
}

void TTeeAnalysisFrm::EnableButtons(bool enabled, int tool) {
    // Stop is offered only while a tool runs that it stops: a page that offers it enables it after this.
    btStop->setEnabled(false);
    btCalculate->setEnabled(enabled);
    btClose->setEnabled(enabled);
    btMinimize->setEnabled(enabled);
    btCopyRes->setEnabled(enabled && PageCopiesResults(tool));
    btSave->setEnabled(enabled && PageCopiesResults(tool) && !Session.Results.ResultsSourceFile.empty());
}

void TTeeAnalysisFrm::Calculate(bool autoCalc) {
    if (FCalculating) return;
    FCalculating = true;
    struct TGuard {
        bool& flag;
        ~TGuard() { flag = false; }
    } guard{FCalculating};
    ClearResultLabels();
    const int tool = CurrentTool();
    IAnalysisGraph* graph = nullptr;
    IAnalysisTrace* trace = nullptr;
    const bool traceOptional = tool == foundation::kToolZsim || tool == foundation::kToolQcmSim ||
                               tool == foundation::kToolCorrSim || tool == foundation::kToolMultiExpSim ||
                               tool == foundation::kToolCVsim;
    if (!GetActiveGraphAndTrace(Session.Targets(), graph, trace, traceOptional)) return;
    // The tool takes what the files hold now: one another program replaced since it was drawn is read again
    // first (and told), its marks gone with its old points.
    if (graph && !FMinimizing && !Session.AnyFitRunning()) graph->FollowReplacedFiles();
    if (trace) {
        const int model = FileModelCode(trace->FileRecord().FileName);
        if (!ToolAllowedForModel(tool, model)) {
            foundation::MsgBoxW(ModelRefusalText(model), "Warning");
            return;
        }
    }
    if (tool < 0 || tool >= kAnalysisToolCount) {
        AnalysisWarning("Unknown analysis selected !");
        return;
    }
    // The trace's file is named before the tool runs: Corr. Sim may remove the trace from its graph.
    const std::string traceFile = trace ? trace->DataFileName() : std::string();
    // The data the results come from, as the file is now (the tool reads it as it stands).
    const std::string traceData = trace ? trace->FileRecord().FileName : std::string();
    const platform::TFileStamp traceStamp = platform::FileStampOf(traceData);
    // A graph or trace closed while a long tool lets the message loop run ends the tool at its next check.
    // Meanwhile the graph is marked busy as a fit marks it (a Calculate within a fit leaves the fit's mark).
    struct TBusyGraph {
        graphs::TAnalysisGraphRef Graph;
        ~TBusyGraph() {
            if (IAnalysisGraph* g = Graph.Get()) g->SetFitRunning(false);
        }
    } busy{graphs::TAnalysisGraphRef(FMinimizing || Session.AnyFitRunning() ? nullptr : graph)};
    if (IAnalysisGraph* g = busy.Graph.Get()) g->SetFitRunning(true);
    if (!Page(tool)->Calculate(*this, graph, trace, autoCalc)) return;
    const bool simulated = tool == foundation::kToolZsim || tool == foundation::kToolMultiExpSim || !trace;
    Session.Results.ResultsSourceFile = simulated ? Session.Results.LastResultFile : traceFile;
    Session.Results.ResultsDataFile = simulated ? std::string() : traceData;
    Session.Results.ResultsDataStamp = simulated ? platform::TFileStamp{} : traceStamp;
    btSave->setEnabled(PageCopiesResults(tool) && !Session.Results.ResultsSourceFile.empty());
    if (!autoCalc && graph) graph->FocusParentForm();
}

void TTeeAnalysisFrm::btMinimizeClick() {
    IAnalysisGraph* graph = nullptr;
    IAnalysisTrace* trace = nullptr;
    if (!GetActiveGraphAndTrace(Session.Targets(), graph, trace, false)) return;
    if (graph && !FMinimizing && !Session.AnyFitRunning()) graph->FollowReplacedFiles();
    // Not every fit counts among the running ones: the window stays open until its Minimize returns.
    // (The same button stops a running fit, so the flag is restored, not cleared.)
    const bool wasMinimizing = FMinimizing;
    FMinimizing = true;
    struct TGuard {
        bool& flag;
        bool was;
        ~TGuard() { flag = was; }
    } guard{FMinimizing, wasMinimizing};
    // Every fit marks the graph it works on busy until it ends: what would replace, remove or rebuild its
    // traces waits meanwhile. A Stop pressed during the fit leaves the mark to the fit that runs.
    struct TBusyGraph {
        graphs::TAnalysisGraphRef Graph;
        ~TBusyGraph() {
            if (IAnalysisGraph* g = Graph.Get()) g->SetFitRunning(false);
        }
    } busy{graphs::TAnalysisGraphRef(wasMinimizing ? nullptr : graph)};
    if (IAnalysisGraph* g = busy.Graph.Get()) g->SetFitRunning(true);
    Page(CurrentTool())->Minimize(*this, graph, trace);
}

bool TTeeAnalysisFrm::GetToolSettings(int tool) {
    return tool >= 0 && tool < kAnalysisToolCount && ToolHasSettings(tool) && Page(tool)->StoreSettings();
}

bool TTeeAnalysisFrm::ToolShown(int tool) const {
    return tool >= 0 && tool < kAnalysisToolCount && FToolShown[static_cast<size_t>(tool)];
}

void TTeeAnalysisFrm::WriteToolSettings() {
    try {
        std::vector<int> tools; // the settings of each page shown, taken from it once
        for (int tool = 0; tool < kAnalysisToolCount; ++tool)
            if (ToolShown(tool) && GetToolSettings(tool)) tools.push_back(tool);
        const bool placed = FUserPlaced;
        const auto compose = [&](platform::TIniFile& ini) {
            for (const int tool : tools)
                WriteAnalysisToolSettings(tool, ini, Session.Settings);
            if (placed) {
                ini.WriteInteger(kPositionSection, "AnalysisFrm_Left", x());
                ini.WriteInteger(kPositionSection, "AnalysisFrm_Top", y());
            }
        };
        // Through the options file's one writer, which keeps what this copy knows of the file.
        const std::string path = AnalysisIniFileName();
        if (!tools.empty() || placed)
            foundation::TellWhenNotSaved(foundation::WriteOptionsIni(path, compose), "the analysis settings",
                                         path);
    } catch (const std::exception&) {
    }
    if (QComboBox* combo = Page(CurrentTool())->CircuitCombo())
        foundation::UserSettings().CurCircuit = combo->currentIndex();
}

bool TLineFitPage::Calculate(TTeeAnalysisFrm&, IAnalysisGraph* graph, IAnalysisTrace* trace, bool) {
    TLineFitPage* page = this;
    try {
        if (!graph || !trace) throw std::runtime_error("no trace selected");
        graph->ClearCursorsAndTools();
        bool logX = false, logY = false;
        GetTraceLogModes(trace, logX, logY);
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        if (!trace->ModelTrace().GetAnalysisPoints(true, points, contiguous, false) || points.empty())
            return false;
        TRegressionResult r;
        if (!LinearRegression(points, logX, logY, r)) return false;
        graph->DrawFitLine(trace, false, r.Slope, r.Offset, points.front().X, points.back().X, false);
        std::string xUnit, yUnit, ratioUnit, productUnit;
        ShowSelectionInfo(trace, points, page->Selection, xUnit, yUnit, ratioUnit, productUnit);
        page->lbSlope_LF->setText(FromWin1252(Significant(r.Slope) + ratioUnit));
        page->lbOffset_LF->setText(FromWin1252(Significant(r.Offset) + yUnit));
        page->lbCorrelation_LF->setText(r.CorrelationValid ? FromWin1252(Significant(r.Correlation))
                                                           : kNotComputed);
        if (contiguous) trace->ModelTrace().SelectRange(points.front().TraceIndex, points.back().TraceIndex);
        return true;
    } catch (const std::exception& e) {
        AnalysisWarning(std::string("Line fit error : ") + e.what() + " !");
        return false;
    }
}

void TTeeAnalysisFrm::GetResultsText(TTextLines& list) const {
    list = Page(CurrentTool())->ResultsText(NowForResults());
    // Results of a file another program replaced or wrote anew since say so under their title.
    const TAnalysisResultFiles& r = Session.Results;
    if (list.empty() || r.ResultsDataFile.empty() ||
        platform::FileStampOf(r.ResultsDataFile) == r.ResultsDataStamp)
        return;
    std::string when;
    if (r.ResultsDataStamp.ModifiedNs > 0) {
        const std::time_t at = static_cast<std::time_t>(r.ResultsDataStamp.ModifiedNs / 1000000000);
        std::tm local{};
        localtime_r(&at, &local);
        when = " (last written " + FitResultsDate(local) + ")";
    }
    list.insert(list.begin() + 1, "   Computed from " + platform::ReadableName(r.ResultsDataFile) +
                                      " as it was" + when + ": the file was replaced or changed since.");
}

void TTeeAnalysisFrm::CopyResults() {
    if (PageCopiesNothing(CurrentTool())) return;
    TTextLines list;
    GetResultsText(list);
    if (list.empty()) return;
    QGuiApplication::clipboard()->setText(platform::FromMessageText(JoinResultsLines(list)));
}

void TTeeAnalysisFrm::SaveResults() {
    const int tool = CurrentTool();
    if (PageCopiesNothing(tool)) return;
    if (tool == foundation::kToolSmooth) {
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        return;
    }
    const std::string source = Session.Results.ResultsSourceFile;
    if (source.empty()) return;
    const std::string fitFile = FitResultsFileName(source);
    // A block that would not say what the page shows is not appended.
    if (std::string why; !Page(tool)->ResultsSavable(why)) {
        AnalysisWarning(FitResultsSaveFailure(fitFile, why));
        return;
    }
    TTextLines list;
    GetResultsText(list);
    // Another copy of the program saving into the same file keeps its lock for a while: the wait shows, and
    // the user may give it up. Every save that fails is told, each time.
    platform::TNamedMutex lock(platform::TBesideFile{fitFile});
    std::string reason;
    const foundation::ELockWait wait =
        foundation::TakeLockShowingTheWait(this, lock,
                                           FromWin1252("Waiting for another program to finish saving ") +
                                               platform::FromFileName(fitFile) + QStringLiteral(" ..."),
                                           std::chrono::milliseconds(platform::kFileUpdateWaitMs), &reason);
    bool saved = false;
    if (wait == foundation::ELockWait::Held) {
        // The save takes the same lock again on this thread, which it then holds already.
        saved = AppendFitResults(fitFile, list, &reason, source);
        lock.Release();
    } else if (wait == foundation::ELockWait::Busy) {
        reason = lock.BusyText();
    } else if (wait == foundation::ELockWait::Cancelled) {
        reason = "the save was cancelled while another program kept the file busy (it holds the lock file " +
                 platform::ReadableName(lock.LockFilePath()) + ")";
    }
    if (!saved) AnalysisWarning(FitResultsSaveFailure(fitFile, reason));
}

void TTeeAnalysisFrm::closeEvent(QCloseEvent* event) {
    // A long tool lets the message loop run: the window must outlive it.
    if (FCalculating || FMinimizing || Session.AnyFitRunning()) {
        event->ignore();
        return;
    }
    Session.Targets().ClearAllCursors();
    Session.Results.LastResultSource.clear();
    Session.Results.LastResultFile.clear();
    WriteToolSettings();
    event->accept();
}

// ---- entries ---------------------------------------------------------------------------------------

TTeeAnalysisFrm* AnalysisWindow() {
    return WindowRef().data();
}

void ReleaseAnalysisWindow() {
    delete WindowRef().data();
}

bool ShowAnalysis(TAnalysisSession& session, int tool, QWidget* owner) {
    if (session.Offer().SwitchedOff(tool)) return false;
    // A page's Minimize or Calculate that lets the message loop run keeps its page too: another page shown
    // meanwhile would hide the Stop button of the fit and offer a second calculation beside it.
    const TTeeAnalysisFrm* open = WindowRef();
    if (session.AnyFitRunning() || (open && (open->FMinimizing || open->FCalculating))) {
        AnalysisWarning("Cannot load the analysis window while a fit is running !");
        return false;
    }
    if (tool < 0 || tool >= kAnalysisToolCount) {
        AnalysisWarning("Unknown analysis selected !");
        return false;
    }
    try {
        // The chosen circuit follows the user between the impedance pages.
        int circuit = -1;
        if (WindowRef())
            if (QComboBox* combo = WindowRef()->Page(WindowRef()->CurrentTool())->CircuitCombo())
                circuit = combo->currentIndex();
        // A tool window of the owner: it stays in front of it while the user marks points on its graphs.
        if (!WindowRef()) WindowRef() = new TTeeAnalysisFrm(session, owner);
        TTeeAnalysisFrm* window = WindowRef();
        window->SetupToolPage(tool);
        if (QComboBox* combo = window->Page(tool)->CircuitCombo(); combo && circuit >= 0)
            combo->setCurrentIndex(circuit);
        window->PlaceBesideActiveGraph();
        window->show();
        window->raise();
        window->FToolShown[static_cast<size_t>(tool)] = true;
        return true;
    } catch (const std::exception&) {
        AnalysisWarning("Cannot show analysis form !");
        return false;
    }
}

void AnalysisCalculate(bool autoCalc) {
    if (TTeeAnalysisFrm* w = AnalysisWindow()) w->Calculate(autoCalc);
}

void UpdateAnalysisSelection() {
    if (TTeeAnalysisFrm* w = AnalysisWindow()) w->Page(w->CurrentTool())->UpdateSelection();
}

bool AnalysisWindowResultsText(std::string& text) {
    text.clear();
    const TTeeAnalysisFrm* w = AnalysisWindow();
    if (!w) return false;
    TTextLines lines;
    w->GetResultsText(lines);
    for (size_t k = 0; k < lines.size(); ++k)
        text += (k ? "\n" : "") + lines[k];
    return true;
}

IAnalysisTrace* FindTraceByFileName(IAnalysisGraph* graph, const std::string& fileName) {
    if (!graph || !graph->Setup() || fileName.empty()) return nullptr;
    for (int i = 0; i < graph->TraceCount(); ++i) {
        IAnalysisTrace* t = graph->TraceAt(i);
        if (foundation::SameText(t->DataFileName(), fileName)) return t;
    }
    return nullptr;
}

void FindResultTrace(const TAnalysisResultFiles& state, IAnalysisGraph* graph, IAnalysisTrace*& trace) {
    if (!graph || !trace || state.LastResultSource.empty()) return;
    if (!foundation::SameText(trace->DataFileName(), state.LastResultFile)) return;
    if (!platform::FileExists(state.LastResultSource)) return;
    if (IAnalysisTrace* source = FindTraceByFileName(graph, state.LastResultSource)) trace = source;
}

void FindMeasuredTrace(IAnalysisGraph* graph, IAnalysisTrace*& trace) {
    if (!graph || !trace) return;
    const std::string shown = trace->DataFileName();
    for (int i = 0; i < graph->TraceCount(); ++i) {
        IAnalysisTrace* t = graph->TraceAt(i);
        const std::string source = t->DataFileName();
        if (foundation::SameText(source, shown) || !platform::FileExists(source)) continue;
        for (int tool = 0; tool < kAnalysisToolCount; ++tool) {
            std::string name;
            if (MakeResultFileName(source, tool, t->GetInfo(), name, false) &&
                foundation::SameText(name, shown)) {
                trace = t;
                return;
            }
        }
    }
}

bool GetActiveGraphAndTrace(const graphs::IAnalysisTargets& targets, IAnalysisGraph*& graph,
                            IAnalysisTrace*& trace, bool traceOptional) {
    graph = targets.ActiveGraph();
    trace = graph ? targets.ActiveTrace() : nullptr;
    if (!graph) {
        AnalysisWarning("No graph selected !");
        return false;
    }
    if (!trace && !traceOptional) {
        AnalysisWarning("No trace selected !");
        return false;
    }
    return true;
}

void ShowSelectionInfo(IAnalysisTrace* trace, const std::vector<graphs::TTraceValue>& points,
                       const TSelectionLabels& labels, std::string& xUnit, std::string& yUnit,
                       std::string& ratioUnit, std::string& productUnit) {
    xUnit = yUnit = ratioUnit = productUnit = "";
    if (!trace) return;
    trace->ModelTrace().GetAxisTexts(xUnit, yUnit, ratioUnit, productUnit);
    if (labels.TraceName) labels.TraceName->setText(FromWin1252(trace->ModelTrace().GetCaption()));
    if (points.empty()) {
        for (QLabel* l : {labels.Cursor1Index, labels.Cursor1X, labels.Cursor1Y, labels.Cursor2Index,
                          labels.Cursor2X, labels.Cursor2Y, labels.NbPts})
            if (l) l->clear();
        return;
    }
    const auto& a = points.front();
    const auto& b = points.back();
    labels.Cursor1Index->setText(QString::number(a.DataIndex));
    labels.Cursor1X->setText(FromWin1252(Significant(a.X) + xUnit));
    labels.Cursor1Y->setText(FromWin1252(Significant(a.Y) + yUnit));
    labels.Cursor2Index->setText(QString::number(b.DataIndex));
    labels.Cursor2X->setText(FromWin1252(Significant(b.X) + xUnit));
    labels.Cursor2Y->setText(FromWin1252(Significant(b.Y) + yUnit));
    // The count is that of the points the tool worked on: hidden points and the gap between two kept zones
    // lie inside the index span but were not used.
    if (labels.NbPts) labels.NbPts->setText(QString::number(points.size()));
}

void GetTraceLogModes(IAnalysisTrace* trace, bool& logX, bool& logY) {
    if (!trace) return;
    graphs::TAxisStyle x, y;
    trace->ModelTrace().GetAxisStyles(x, y);
    logX = x.ProcessID == graphs::kProcessLogSpacing;
    logY = y.ProcessID == graphs::kProcessLogSpacing;
}

} // namespace lu::analysis
