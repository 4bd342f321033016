// What a user can use while a run goes on and once it has ended, in every window a run touches: every
// control of the experiment tree's panes (cell, device, channel, techniques, and the technique with its form)
// and of the current-values strip, the main window's menus (each opened as the user opens it), its tool bar,
// Run and Stop, every graph window with its tool bar, the menus dropped from it and each graph's menu, and
// the analysis window on each page its menu offers (every tool switched on), during a real run on the
// simulated instrument; the graph window of a graph a fit or a Calculate that lets the user in works on while
// it runs, with every key the program's windows bind pressed meanwhile; CV Sim's page during a real
// simulation. Each table names every control the user reaches there and why it is enabled or greyed
// while running and after; a control the program has and the table lacks fails, and so does a row the program
// no longer has, so a new control is swept too. What stays enabled during a run is used as a user does, and
// the program refuses what the run forbids.
#include "AppFixture.h"
#include "BuildPaths.h"
#include "MainWindowDriver.h"
#include "UserActions.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cctype>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/LinearInterpolationPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/LuFolders.h"
#include "foundation/LuTechID.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "instruments/ui/CollapsibleSection.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "instruments/ui/LuCmbo.h"
#include "simulation/ui/CVSimPage.h"
#include "simulation/ui/CVFitPage.h"
#include "simulation/CVSimExamples.h"
#include "simulation/SimulationSession.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/QcmPages.h"
#include "analysis/ui/TafelFitPage.h"
#include "analysis/ui/VaspFitPage.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "simulation/CVFit.h"
#include "analysis/ui/TraceTools.h"
#include "foundation/ToolOffer.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"
#include "simulation/ui/ZFitPage.h"
#include "SimulatorControl.h"

namespace lu::app::test {
namespace {

// Why a control is enabled or greyed while the experiment runs and once it has stopped.
enum class TRunUse {
    Locked,     // greyed while it runs (the run started with what it holds), enabled once stopped
    Refused,    // enabled in both; while it runs the tree refuses the change, saying why, and nothing changes
    Free,       // enabled in both: it shows, reads or copies, or folds a bar; the run does not concern it
    Sent,       // enabled in both: while it runs, "Update" sends the technique's edits to its channels
    Connection, // greyed in both: it follows the open connection (Disconnect first), not the run
    Withdrawn,  // its pane is not shown while it runs (the node shows the graph), enabled once stopped
    Unreached,  // never shown here: the advanced ethernet view, which a connected instrument does not open
    Asked,      // enabled in both: while it runs it asks first whether to go on, and the run goes on
    Own,        // follows its own rule (the data shown, the page's choices), which the run does not concern:
                // shown while it runs as it is once stopped
    Off,        // hidden in both: an item this program keeps out of its menus
    Idle,       // greyed in both here: it waits for something the sweep does not make (a selection, a zoom)
    Running,    // enabled only while it runs (Stop)
    Waits,      // greyed while it runs; once it has ended it follows its own rule (a selection of points)
    Data,       // follows the data the window's graphs show (how many files, which graph is active), in both
};

enum class TShown { Enabled, Greyed, Hidden };

TShown ShownWhile(TRunUse use, bool running) {
    switch (use) {
    case TRunUse::Locked:
        return running ? TShown::Greyed : TShown::Enabled;
    case TRunUse::Refused:
    case TRunUse::Free:
    case TRunUse::Sent:
        return TShown::Enabled;
    case TRunUse::Connection:
    case TRunUse::Idle:
        return TShown::Greyed;
    case TRunUse::Asked:
        return TShown::Enabled;
    case TRunUse::Withdrawn:
        return running ? TShown::Hidden : TShown::Enabled;
    case TRunUse::Running:
        return running ? TShown::Enabled : TShown::Greyed;
    case TRunUse::Waits:
        return running ? TShown::Greyed : TShown::Hidden;
    case TRunUse::Own: // compared with how it shows once stopped
    case TRunUse::Data:
    case TRunUse::Off:
    case TRunUse::Unreached:
        break;
    }
    return TShown::Hidden;
}

const char* ShownText(TShown s) {
    return s == TShown::Enabled ? "enabled" : s == TShown::Greyed ? "greyed" : "hidden";
}

// A control of a pane a run touches, by its pane ("cell", "device", "channel", "techniques" for the tree's
// panes, "strip" for the current-values strip) and its name.
struct TRunPaneControl {
    const char* Pane;
    const char* Name;
    TRunUse Use;
};

// Every control the panes hold in debug mode (which shows every control), on a connected series-4
// instrument with two channels ticked:
// - the cell pane describes the cell the run's files were written with: read-only while it runs;
// - the device pane: the channel ticks, the master channel and Disconnect stay enabled and the tree
//   refuses them while it runs; the recording options and the hardware lists (and "Apply Configuration",
//   which writes them to the channels) are locked, and so is "Load flash...", which restarts the board;
//   the discovery choices follow the connection;
// - the channel pane only reads the channel (its values and its messages): free during a run;
// - the techniques pane gives way to the graph while the experiment runs;
// - the strip's channel list is locked on the running channels; its arrows only choose which channel
//   it shows;
// - the technique pane (the first technique's node) keeps its form open to typed changes, which
//   "Update" sends: only the form's instrument selectors are greyed while it runs (the form's own
//   controls are taken from the form and compared with what they were before the run).
// What both tables of the graph windows name: the items of the tool bar's drop-down menus, what the program
// keeps out of them and of the graph's menu (the kinetics tools, the items the tool bar carries; the tools
// the build switches keep closed, which the run's sweep switches on), and the 3D view's buttons, which show
// only with it (it needs a graph of one file).
constexpr const char* kAutoScaleItems =
    "btnAutoScale>mnuAutoScaleAllAxes btnAutoScale>mnuAutoScaleXAxis btnAutoScale>mnuAutoScaleY1Axis "
    "btnAutoScale>mnuAutoScaleY2Axis";
constexpr const char* kAnalysisItems =
    "btnAnalysis>mnuMath btnAnalysis>mnuMath>mnuMinMax btnAnalysis>mnuMath>mnuLinearFit "
    "btnAnalysis>mnuMath>mnuCircleFit btnAnalysis>mnuMath>mnuLinearInterpolation "
    "btnAnalysis>mnuMath>mnuSubstractFiles btnAnalysis>mnuMath>mnuIntegral "
    "btnAnalysis>mnuMath>mnuFourierAnalysis "
    "btnAnalysis>mnuMath>mnuFilter btnAnalysis>mnuMath>mnuMultiExpSim btnAnalysis>mnuMath>mnuMultiExpFit "
    "btnAnalysis>mnuGeneralElectrochemistryAnalysis "
    "btnAnalysis>mnuGeneralElectrochemistryAnalysis>mnuPeakAnalysis "
    "btnAnalysis>mnuGeneralElectrochemistryAnalysis>mnuWaveAnalysis "
    "btnAnalysis>mnuGeneralElectrochemistryAnalysis>mnuCVsim btnAnalysis>mnuEISanalysis "
    "btnAnalysis>mnuEISanalysis>mnuZfit btnAnalysis>mnuEISanalysis>mnuZSim "
    "btnAnalysis>mnuEISanalysis>mnuMottSchottky "
    "btnAnalysis>mnuEISanalysis>mnuKK btnAnalysis>mnuPhotovoltaicFuelCells "
    "btnAnalysis>mnuPhotovoltaicFuelCells>PhotovoltaicFit1 btnAnalysis>mnuCorrosionAnalysis "
    "btnAnalysis>mnuCorrosionAnalysis>mnuTafelFit btnAnalysis>mnuCorrosionAnalysis>mnuRpFit "
    "btnAnalysis>mnuCorrosionAnalysis>mnuCorrSim btnAnalysis>mnuCorrosionAnalysis>mnuRpvsSinAmplFit "
    "btnAnalysis>mnuCorrosionAnalysis>mnuHarmonicsAnalysis btnAnalysis>mnuCorrosionAnalysis>mnuENA "
    "btnAnalysis>mnuShowAnalysisResults";
// The tools the build switches keep closed: offered in the run's sweep (every tool switched on), hidden in
// the fit's.
constexpr const char* kSwitchedToolItems =
    "btnAnalysis>mnuMath>mnuSmooth btnAnalysis>mnuGeneralElectrochemistryAnalysis>mnuCVfit "
    "btnAnalysis>mnuGeneralElectrochemistryAnalysis>mnuQCMsim "
    "btnAnalysis>mnuGeneralElectrochemistryAnalysis>mnuQCMfit";
constexpr const char* kHiddenGraphItems =
    "btnAnalysis>mnuKinetics "
    "PopupMnu2D>mnu2DAdvancedProperties PopupMnu2D>mnuZoom PopupMnu2D>mnuAutoScale PopupMnu2D>mnuAnalysis "
    "PopupMnu2D>mnuDisplayChannelSettings PopupMnu2D>mnuLoadSettingsOnChannelGen";
constexpr const char* kCuttingPlanButtons = "sbtnCuttingPlan sbPrevious sbNext";

const TRunPaneControl kRunPaneControls[] = {
    {"cell", "edtMaterial", TRunUse::Locked},
    {"cell", "edtInitialState", TRunUse::Locked},
    {"cell", "edtElectrolyte", TRunUse::Locked},
    {"cell", "memComments", TRunUse::Locked},
    {"cell", "cmbRefElectrode", TRunUse::Locked},
    {"cell", "edtSurface", TRunUse::Locked},
    {"cell", "cmbSurfaceUnit", TRunUse::Locked},
    {"cell", "edtMass", TRunUse::Locked},
    {"cell", "cmbMassUnit", TRunUse::Locked},
    {"device", "barChannelsHeader", TRunUse::Free},
    {"device", "lstChannels", TRunUse::Refused},
    {"device", "mniSelectAll", TRunUse::Refused},
    {"device", "mniUnselectAll", TRunUse::Refused},
    {"device", "cmbMaster", TRunUse::Refused},
    {"device", "barRecordHeader", TRunUse::Free},
    {"device", "ckbEce", TRunUse::Locked},
    {"device", "ckbAin1", TRunUse::Locked},
    {"device", "ckbAin2", TRunUse::Locked},
    {"device", "ckbExtControl", TRunUse::Locked},
    {"device", "ckbControl", TRunUse::Locked},
    {"device", "ckbCharge", TRunUse::Locked},
    {"device", "ckbIRange", TRunUse::Locked},
    {"device", "cmbEceRange", TRunUse::Locked},
    {"device", "cmbAin1Range", TRunUse::Locked},
    {"device", "cmbAin2Range", TRunUse::Locked},
    {"device", "barDeviceHeader", TRunUse::Free},
    {"device", "btnRefresh", TRunUse::Connection},
    {"device", "btnModify", TRunUse::Connection},
    {"device", "rbOnline", TRunUse::Connection},
    {"device", "grdDevices", TRunUse::Connection},
    {"device", "rbCustomIP", TRunUse::Connection},
    {"device", "edtIPAddress", TRunUse::Connection},
    {"device", "rbOffline", TRunUse::Connection},
    {"device", "cmbVirtual", TRunUse::Connection},
    {"device", "btnConnect", TRunUse::Refused},
    {"device", "btnInfo", TRunUse::Free},
    {"device", "btnLoadFlash", TRunUse::Locked},
    {"device", "edtAdvIP", TRunUse::Unreached},
    {"device", "edtNetmask", TRunUse::Unreached},
    {"device", "edtGateway", TRunUse::Unreached},
    {"device", "btnModifyDevice", TRunUse::Unreached},
    {"device", "btnClose", TRunUse::Unreached},
    {"device", "barHardwareHeader", TRunUse::Free},
    {"device", "cmbElectConn", TRunUse::Locked},
    {"device", "cmbFilter", TRunUse::Locked},
    {"device", "cmbChMode", TRunUse::Locked},
    {"device", "cmbUlc", TRunUse::Locked},
    {"device", "btnApply", TRunUse::Locked},
    {"channel", "grdChannelInfos", TRunUse::Free},
    {"channel", "grdChannelStatus", TRunUse::Free},
    {"channel", "memMessages", TRunUse::Free},
    {"channel", "btnGet", TRunUse::Free},
    {"channel", "btnCopy", TRunUse::Free},
    {"channel", "btnClear", TRunUse::Free},
    {"techniques", "TreeViewTechniques", TRunUse::Withdrawn},
    {"techniques", "btnFileSelection", TRunUse::Withdrawn},
    {"technique", "qt_tabwidget_tabbar", TRunUse::Free},
    {"technique", "btnUpdate", TRunUse::Sent},
    {"technique", "mmotech", TRunUse::Free},
    {"strip", "cmbChannel", TRunUse::Locked},
    {"strip", "btnChUp", TRunUse::Free},
    {"strip", "btnChDown", TRunUse::Free},
    // The main window, beyond the tree's panes (menu items by their path from where the user opens them):
    // - Run and Stop, and what changes the list of techniques, follow the run; Up and Down wait for a
    //   second technique, and the items the Add button's menu keeps for the tree (or the advanced interface)
    //   are hidden;
    // - "Load Settings..." would replace the running techniques: greyed while they run;
    // - "Load Data File..." and "Exit" ask first while an experiment runs; the batch window refuses to run
    //   a running experiment;
    // - the rest opens windows of their own that leave the run alone (the options, the representations, the
    //   log, the help, an import into a file the user names) or does nothing ("Channels Calibration...").
    {"main", "TreeView", TRunUse::Free},
    {"main", "qt_toolbar_ext_button", TRunUse::Own},
    {"main", "btnAdd", TRunUse::Free},
    {"main", "btnRemove", TRunUse::Locked},
    {"main", "btnUp btnDown", TRunUse::Idle},
    {"main", "btnRunBatch", TRunUse::Refused},
    {"main", "sbtnRun", TRunUse::Locked},
    {"main", "sbtnStop", TRunUse::Running},
    {"main", "sbtnExpand", TRunUse::Free},
    {"main", "File Config Help", TRunUse::Free},
    {"main", "File>Load_Settings...", TRunUse::Locked},
    {"main", "File>mnuLoadDataFile File>mnuExit", TRunUse::Asked},
    {"main", "File>mnuImportDataFile", TRunUse::Free},
    {"main",
     "Config>Options... Config>mnuRepresentations Config>mnuChannelsCalibration Config>Messages_File...",
     TRunUse::Free},
    {"main",
     "Help>Manuals Help>Varnolith_Home_Page... Help>Check_for_Updates... Help>Newsletter... Help>About...",
     TRunUse::Free},
    {"main", "btnAdd>Add_Technique... TreeView>Add_Technique... TreeView>Remove", TRunUse::Locked},
    {"main",
     "btnAdd>Add_Experiment... btnAdd>Move_Up btnAdd>Move_Down btnAdd>Remove TreeView>Add_Experiment...",
     TRunUse::Off},
    {"main", "TreeView>Move_Up TreeView>Move_Down", TRunUse::Idle},
    // Every graph window (menu items by their path from the button or chart that opens them): what it shows
    // and how is the user's to change while the run goes on, and the run's files stay as they are written:
    // - "Edit Surface and Mass..." leaves a file being recorded as it is, saying why;
    // - the zoom, a second graph, a selection, comments and the 3D view (which needs one file) wait for the
    //   user, the cycle controls for a file with cycles, the impedance copies for an impedance file;
    // - the 3D view's buttons show only with it; the items the program keeps out of its menus are hidden.
    {"graph", "qt_toolbar_ext_button", TRunUse::Own},
    {"graph",
     "btnScroll btnCursorSnap btnSelection btnZoomIn btnZoomOut btnAutoScale btnAnalysis cmboRepresentation",
     TRunUse::Free},
    {"graph", "btnZoomBack chkCycleLoopSelection cmboCycleLoopSelection neCycleLoopSelection sbLess sbMore",
     TRunUse::Idle},
    {"graph", kCuttingPlanButtons, TRunUse::Unreached},
    {"graph", kAutoScaleItems, TRunUse::Free},
    {"graph", kAnalysisItems, TRunUse::Free},
    {"graph", kSwitchedToolItems, TRunUse::Free},
    {"graph", kHiddenGraphItems, TRunUse::Off},
    {"graph",
     "PopupMnu2D>mnuPlotItem PopupMnu2D>mnuPlotItem>* PopupMnu2D>mnuPlotItem>mnuPlotSelector "
     "PopupMnu2D>mnuComments "
     "PopupMnu2D>mnuComments>mnuAddComment PopupMnu2D>mnuHideOCVpoints PopupMnu2D>mnuFilesSelection "
     "PopupMnu2D>mnuLoadFiles PopupMnu2D>mnuAddFiles PopupMnu2D>mnuRemoveTrace PopupMnu2D>mnuSaveDataFileAs "
     "PopupMnu2D>mnuLOG PopupMnu2D>mnuReport PopupMnu2D>mnuActiveTrace PopupMnu2D>mnuActiveTrace>* "
     "PopupMnu2D>mnuAddGraph PopupMnu2D>mnuCopy PopupMnu2D>mnuCopy>mnuCopyGraph "
     "PopupMnu2D>mnuCopy>mnuCopyData "
     "PopupMnu2D>mnuCopy>mnuCopyGraphAdv PopupMnu2D>mnuPrint PopupMnu2D>mnuGraphProperties "
     "PopupMnu2D>mnuExportAsText",
     TRunUse::Free},
    {"graph", "PopupMnu2D>mnuEditSurfaceMass", TRunUse::Refused},
    {"graph", "PopupMnu2D>mnuComments>mnuPastefromclipboard", TRunUse::Own},
    {"graph",
     "PopupMnu2D>mnu3D PopupMnu2D>mnuComments>mnuDeleteComment PopupMnu2D>mnuComments>mnuDeleteAllComments "
     "PopupMnu2D>mnuComments>mnuEditComment PopupMnu2D>mnuHideSelectedPts PopupMnu2D>mnuShowAllPts "
     "PopupMnu2D>mnuRemoveGraph PopupMnu2D>mnuCopy>mnuCopyZSimpWin PopupMnu2D>mnuCopy>mnuCopyCondecon",
     TRunUse::Idle},
    // The analysis window on the running file's trace: every page reads the points shown and writes only its
    // own result files, so each control, and each of the window's buttons, shows while the run goes on as it
    // does once it has stopped (by the page's own rules).
    {"page *", "btCalculate btMinimize btCopyRes btSave btClose btStop btPseudoCapa", TRunUse::Own},
    {"page Min Max", "", TRunUse::Own},
    {"page Line Fit", "", TRunUse::Own},
    {"page Circle Fit", "chkBxIterative", TRunUse::Own},
    {"page Linear Interpolation", "sbUpdateSel_INTPL rbDX_INTPL neDX_INTPL rbNbPts_INTPL neNbPts_INTPL",
     TRunUse::Own},
    {"page Subtract Files",
     "cmboFile1_DIFF cmboFile2_DIFF rbFile1Sampling_DIFF rbFile2Sampling_DIFF rbFile12Sampling_DIFF "
     "rbNbPtsSampling_DIFF rbTimeSampling_DIFF neNbPtsSampling_DIFF cPtsPerDecade_DIFF cbLogSpacing_DIFF "
     "neTimeSampling_DIFF",
     TRunUse::Own},
    {"page Integral", "", TRunUse::Own},
    {"page Fourier Transform", "cmboApoWin_FOUR cbFreqAuto_FOUR neFreqMin_FOUR neFreqMax_FOUR neNbFreq_FOUR",
     TRunUse::Own},
    {"page Filter",
     "cmboMethod_FIL neFc_FIL cUnit_Fc_FIL neFcR_FIL cUnit_FcR_FIL cmboApoWin_FIL neWindow_FIL sbWinLess_FIL "
     "sbWinMore_FIL neOrder_FIL sbOrderLess_FIL sbOrderMore_FIL",
     TRunUse::Own},
    {"page Multi-Exponential Sim",
     "sbDecN_MES sbIncN_MES neN_MES GridParam_MES cbUnitX_MES cbUnitY_MES neXmin_MES neXmax_MES neNbPts_MES "
     "cbAddNoise_MES ne_NoiseLevel_MES",
     TRunUse::Own},
    {"page Multi-Exponential Fit",
     "sbDecN_MEF sbIncN_MEF neN_MEF GridParam_MEF cmboInitMethod_MEF bCalculate_MEF", TRunUse::Own},
    {"page Peak Analysis",
     "cbDrawResultingTrace rbNoBaseline_PA rbLinearBaseline_PA cmboLinearBaseline_PA rbPolyBaseline_PA "
     "qt_tabwidget_tabbar",
     TRunUse::Own},
    {"page Wave Analysis", "qt_tabwidget_tabbar", TRunUse::Own},
    {"page CV Sim",
     "cbMecanism_CVS bExample_CVS cGeometry_CVS neRadius_CVS neTemp_CVS neRohm_CVS neCdl_CVS cSanType_CVS "
     "neVb_CVS "
     "neE1_CVS neE2_CVS neNbal_CVS neEi_CVS neNperBal_CVS cbAddNoise_CVS neINoise_CVS cINoiseUnit_CVS "
     "neEweNoise_CVS cbOxydation_E5_CVS nez_E5_CVS neE0_E5_CVS nek0_E5_CVS neaf_E5_CVS neDB_E5_CVS "
     "cbOxydation_E4_CVS nez_E4_CVS neE0_E4_CVS nek0_E4_CVS neaf_E4_CVS neDB_E4_CVS cbOxydation_E3_CVS "
     "nez_E3_CVS "
     "neE0_E3_CVS nek0_E3_CVS neaf_E3_CVS neDB_E3_CVS cbOxydation_E2_CVS nez_E2_CVS neE0_E2_CVS nek0_E2_CVS "
     "neaf_E2_CVS neDB_E2_CVS cbOxydation_E1_CVS nez_E1_CVS neE0_E1_CVS nek0_E1_CVS neaf_E1_CVS neDA_E1_CVS "
     "neDB_E1_CVS neCA0_E1_CVS neCB0_E1_CVS qt_tabwidget_tabbar",
     TRunUse::Own},
    {"page Z Fit",
     "cModel_ZF bEditModel_ZF bShowCircuit_ZF GridParam_ZF cbCycle_ZF cMethod_ZF cbRandomizeCycle_ZF "
     "neNbIterRand_ZF cmboStopIterOption_ZF tStopIter_ZF cChi2Weight_ZF Button1",
     TRunUse::Own},
    {"page Z Sim",
     "n_fi_ZS n_ff_ZS n_N_ZS c_unit_fi_ZS c_unit_ff_ZS cb_N_opt_ZS cb_lin_log_ZS cModel_ZS bEditModel_ZS "
     "bShowCircuit_ZS GridParam_ZS",
     TRunUse::Own},
    {"page Mott-Schottky", "neDielectricCst_MS neTemperature_MS neSurfaceArea_MS MemoMottSchottky",
     TRunUse::Own},
    {"page Kramers-Kronig", "", TRunUse::Own},
    {"page Photovoltaic analysis", "nePS_PF neS_PF", TRunUse::Own},
    {"page Tafel Fit",
     "cbSelEcorr_TA neEcorr_TA cbSelIcorr_TA neIcorr_TA cbSelBc_TA neBc_TA cbSelBa_TA neBa_TA neEqWeight_TA "
     "neDensity_TA neSurfaceArea_TA CRunit_TA neFtol_TA neFuncMax_TA bDefault_TA",
     TRunUse::Own},
    {"page Rp Fit", "neRange_RP neBetac_RP neBetaa_RP", TRunUse::Own},
    {"page Corr. Sim",
     "neEcorr_CS neIcorr_CS rbUseBeta_CS rbUseB_CS neBa_CS neBc_CS cmbOutput_CS neE0_CS nefs_CS neVaMin_CS "
     "neVaMax_CS nedE_CS neNbPts_CS cbAddNoise_CS neNoiseLevel_CS neNoiseLevelEwe_CS",
     TRunUse::Own},
    {"page VASP Fit", "rbUseBeta_RS rbUseB_RS GridParam_RS", TRunUse::Own},
    {"page CASP Fit", "cbAutoDetect_HAR neE0_HAR nefs_HAR", TRunUse::Own},
    {"page Noise Analysis",
     "cmboEweTimeDeriveCorr_ENA cmboITimeDeriveCorr_ENA cbCycleSel_ENA cmboMethod_ENA cmboApoWin_ENA "
     "neMEMorder_ENA",
     TRunUse::Own},
    // The tools the build switches keep closed, switched on for the sweep.
    {"page Smooth", "tSmooothWindow_SM", TRunUse::Own},
    {"page QCM Sim",
     "rbUseEiRRsLCsCp_QS rbUseBCDEF_QS nEi_QS nR_QS nRs_QS nL_QS nCs_Qs nCp_QS tB_QS tC_QS tD_QS tE_QS tF_QS "
     "cbNormalize_QS n_fi_QS n_ff_QS n_N_QS c_Unit_fi_QS c_Unit_ff_QS cb_N_opt_QS cb_lin_log_QS "
     "cbAddNoise_QS neNoiseLevel_QS",
     TRunUse::Own},
    {"page QCM Fit",
     "cbEi_QF nEi_QF cbR_QF nR_QF cbRs_QF nRs_QF cbL_QF nL_QF cbCs_QF nCs_QF cbCp_QF nCp_QF bDefault_QF "
     "cbMethod_QF cbCalcWithBCDEF n_ftol_QF n_nfuncmax_QF n_nfunc_refresh",
     TRunUse::Own},
    {"page CV Fit",
     "cbMecanism_CVF bExample_CVF neMaxIT_CVF neMaxH_CVF neMaxM_CVF neMaxS_CVF neftol_CVF bDefaultFitOpt_CVF "
     "cGeometry_CVF neRadius_CVF neTemp_CVF neRohm_CVF neCdl_CVF cb_Radius_CVF cb_Temperature_CVF "
     "cb_Rohm_CVF cb_Cdl_CVF cbOxydation_E5_CVF nez_E5_CVF neE0_E5_CVF nek0_E5_CVF neaf_E5_CVF neDB_E5_CVF "
     "cb_E5_E0_CVF cb_E5_k0_CVF cb_E5_af_CVF cb_E5_DB_CVF cbOxydation_E4_CVF nez_E4_CVF neE0_E4_CVF "
     "nek0_E4_CVF neaf_E4_CVF neDB_E4_CVF cb_E4_E0_CVF cb_E4_k0_CVF cb_E4_af_CVF cb_E4_DB_CVF "
     "cbOxydation_E3_CVF nez_E3_CVF neE0_E3_CVF nek0_E3_CVF neaf_E3_CVF neDB_E3_CVF cb_E3_E0_CVF "
     "cb_E3_k0_CVF cb_E3_af_CVF cb_E3_DB_CVF cbOxydation_E2_CVF nez_E2_CVF neE0_E2_CVF nek0_E2_CVF "
     "neaf_E2_CVF neDB_E2_CVF cb_E2_E0_CVF cb_E2_k0_CVF cb_E2_af_CVF cb_E2_DB_CVF cbOxydation_E1_CVF "
     "nez_E1_CVF neE0_E1_CVF nek0_E1_CVF neaf_E1_CVF neDA_E1_CVF neDB_E1_CVF neCA0_E1_CVF neCB0_E1_CVF "
     "cb_E1_E0_CVF cb_E1_k0_CVF cb_E1_af_CVF cb_E1_DB_CVF cb_E1_CA0_CVF cb_E1_DA_CVF qt_tabwidget_tabbar",
     TRunUse::Own},
};

const char* const kRunPanes[] = {"cell", "device", "channel", "techniques", "technique", "strip"};

// The graph window of a graph an analysis fit works on, while the fit runs ("running") and once it has ended.
// - the view (scroll, zoom, scales, cursors), the comments, copies, prints and exports, and a second graph
//   stay the user's;
// - the representation box and the "Plot" submenu, the cycle controls, and what would replace, remove,
//   rename or rebuild the traces the fit works on (the files, the points hidden or shown, the surface and
//   mass, the trace chosen) wait for its end; the Selector, the graph properties and the analysis menu's
//   pages refuse it, saying why.
const TRunPaneControl kFitGraphControls[] = {
    {"fit",
     "qt_toolbar_ext_button PopupMnu2D>mnuComments>mnuPastefromclipboard PopupMnu2D>mnuCopy>mnuCopyZSimpWin "
     "PopupMnu2D>mnuCopy>mnuCopyCondecon",
     TRunUse::Own},
    {"fit", "btnScroll btnCursorSnap btnSelection btnZoomIn btnZoomOut btnAutoScale", TRunUse::Free},
    {"fit", "cmboRepresentation", TRunUse::Locked},
    {"fit", "btnZoomBack chkCycleLoopSelection cmboCycleLoopSelection neCycleLoopSelection sbLess sbMore",
     TRunUse::Idle},
    {"fit", kCuttingPlanButtons, TRunUse::Unreached},
    {"fit", kAutoScaleItems, TRunUse::Free},
    {"fit", kAnalysisItems, TRunUse::Refused},
    {"fit", "btnAnalysis PopupMnu2D>mnuFilesSelection PopupMnu2D>mnuGraphProperties", TRunUse::Refused},
    {"fit", kSwitchedToolItems, TRunUse::Off},
    {"fit", kHiddenGraphItems, TRunUse::Off},
    {"fit",
     "PopupMnu2D>mnuPlotItem PopupMnu2D>mnuHideOCVpoints "
     "PopupMnu2D>mnuLoadFiles "
     "PopupMnu2D>mnuAddFiles PopupMnu2D>mnuRemoveTrace PopupMnu2D>mnuSaveDataFileAs "
     "PopupMnu2D>mnuEditSurfaceMass "
     "PopupMnu2D>mnuActiveTrace",
     TRunUse::Locked},
    {"fit", "PopupMnu2D>mnuHideSelectedPts", TRunUse::Waits},
    {"fit", "PopupMnu2D>mnuPlotItem>* PopupMnu2D>mnuPlotItem>mnuPlotSelector PopupMnu2D>mnuActiveTrace>*",
     TRunUse::Free}, // reached once the fit has ended
    {"fit",
     "PopupMnu2D>mnuComments PopupMnu2D>mnuComments>mnuAddComment PopupMnu2D>mnuLOG PopupMnu2D>mnuReport "
     "PopupMnu2D>mnuAddGraph PopupMnu2D>mnuCopy PopupMnu2D>mnuCopy>mnuCopyGraph "
     "PopupMnu2D>mnuCopy>mnuCopyData "
     "PopupMnu2D>mnuCopy>mnuCopyGraphAdv PopupMnu2D>mnuPrint PopupMnu2D>mnuExportAsText",
     TRunUse::Free},
    {"fit",
     "PopupMnu2D>mnu3D PopupMnu2D>mnuComments>mnuDeleteComment PopupMnu2D>mnuComments>mnuDeleteAllComments "
     "PopupMnu2D>mnuComments>mnuEditComment PopupMnu2D>mnuShowAllPts PopupMnu2D>mnuRemoveGraph",
     TRunUse::Idle},
};

// The controls a user operates under `w`, found in the widget tree: buttons and boxes, fields, lists, tab
// bars and sliders (a control's own parts, such as a list's scroll bars or a number edit's editor, are not
// counted).
void CollectRunPaneControls(QWidget* w, std::vector<QWidget*>& out) {
    for (QObject* child : w->children()) {
        auto* c = qobject_cast<QWidget*>(child);
        if (!c || c->isWindow() || qobject_cast<QScrollBar*>(c)) continue;
        if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QLineEdit*>(c) ||
            qobject_cast<QTabBar*>(c) || qobject_cast<QAbstractSpinBox*>(c) ||
            qobject_cast<QAbstractItemView*>(c) || qobject_cast<QPlainTextEdit*>(c) ||
            qobject_cast<QTextEdit*>(c) || qobject_cast<QAbstractSlider*>(c) ||
            dynamic_cast<foundation::TNumEdit*>(c)) {
            out.push_back(c);
            continue;
        }
        CollectRunPaneControls(c, out);
    }
}

std::string RunPaneControlName(QWidget* c) {
    if (!c->objectName().isEmpty()) return c->objectName().toStdString();
    const auto* b = qobject_cast<QAbstractButton*>(c);
    return std::string("(unnamed ") + c->metaObject()->className() + " '" +
           (b ? b->text().toStdString() : std::string()) + "')";
}

// Types `text` into a number edit as a user does: a click opens its editor, the old text is replaced, Return.
void RunLockTypeNumber(foundation::TNumEdit* edit, const char* text) {
    ASSERT_NE(edit, nullptr);
    UserShowTabs(edit);
    ASSERT_TRUE(edit->isVisible() && edit->isEnabled());
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    ASSERT_NE(edit->Editor(), nullptr);
    edit->Editor()->selectAll();
    QTest::keyClicks(edit->Editor(), QString::fromLatin1(text));
    QTest::keyClick(edit->Editor(), Qt::Key_Return);
}

// A row of a list box clicked as a user does (the list opened with a click first), whether or not the
// program then keeps the choice.
void RunLockClickRow(QComboBox* box, int row) {
    ASSERT_TRUE(box->isVisible() && box->isEnabled());
    QTest::mouseClick(box, Qt::LeftButton);
    if (!box->view()->isVisible()) box->showPopup(); // a style that opens the list on press only
    ASSERT_TRUE(box->view()->isVisible());
    const QModelIndex index = box->view()->model()->index(row, box->modelColumn(), box->rootModelIndex());
    box->view()->scrollTo(index);
    const QPoint at = box->view()->visualRect(index).center();
    QTest::mouseMove(box->view()->viewport(), at);
    QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Pump(20);
    if (box->view()->isVisible()) box->hidePopup();
}

// A control or menu item of a window, named as the table names it, and how the user finds it.
struct TSeenControl {
    std::string Name;
    TShown Shown;
};

TShown ShownOf(const QWidget* c) {
    return !c->isVisible() ? TShown::Hidden : c->isEnabled() ? TShown::Enabled : TShown::Greyed;
}

TShown ShownOf(const QAction* a) {
    return !a->isVisible() ? TShown::Hidden : a->isEnabled() ? TShown::Enabled : TShown::Greyed;
}

// The menus that fill themselves with the data shown as they open (the representations that fit the files,
// the traces): their items are one row of the table.
bool FilledAsItOpens(const QMenu* menu) {
    return menu->objectName() == "mnuPlot" || menu->objectName() == "mnuActiveTrace" ||
           menu->title() == "Manuals";
}

std::string ItemName(const QMenu* menu, const QAction* a) {
    if (!a->objectName().isEmpty()) return a->objectName().toStdString();
    if (a->menu() && !a->menu()->objectName().isEmpty()) return a->menu()->objectName().toStdString();
    if (FilledAsItOpens(menu)) return "*";
    return a->text().remove('&').replace(' ', '_').toStdString(); // a row of the table names several
}

// The pointer moved onto the item of the open menu until the menu takes it as its current item (a menu lets a
// pointer on its way to an open submenu pass over other items for a moment).
void PointAt(QMenu* menu, QAction* item) {
    const QPoint at = menu->actionGeometry(item).center();
    lu::test::PumpUntil(
        [&] {
            QTest::mouseMove(menu, at - QPoint(2, 0));
            QTest::mouseMove(menu, at);
            QApplication::processEvents();
            return menu->activeAction() == item;
        },
        5000);
}

// The items of the shown menu as the user finds them, named after the path to them: a submenu shown and
// enabled is opened by moving the pointer onto its item and pressing the arrow key (rather than waiting for
// the style's delay), read, and closed with Escape.
void ReadShownMenu(QMenu* menu, const std::string& path, std::vector<TSeenControl>& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const std::string name = path + ">" + ItemName(menu, a);
        out.push_back({name, ShownOf(a)});
        QMenu* sub = a->menu();
        // An empty submenu (no manual installed) opens nothing.
        if (!sub || !a->isVisible() || !a->isEnabled() || sub->actions().isEmpty()) continue;
        PointAt(menu, a);
        if (!sub->isVisible()) QTest::keyClick(menu, Qt::Key_Right); // the item under the pointer, opened
        if (!lu::test::PumpUntil([&] { return sub->isVisible(); }, 5000)) {
            ADD_FAILURE() << name << " did not open";
            continue;
        }
        ReadShownMenu(sub, name, out);
        QTest::keyClick(sub, Qt::Key_Escape);
        lu::test::PumpUntil([&] { return !sub->isVisible(); }, 2000);
    }
}

// The menu that `open` shows (as the user opens it: a click, which may not return before the menu closes),
// read, then closed with Escape; its items named after `path`.
std::vector<TSeenControl> ReadMenu(QMenu* menu, const std::string& path, const std::function<void()>& open) {
    std::vector<TSeenControl> out;
    bool read = false;
    auto* timer = new QTimer(menu);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, menu, [&, timer] {
        if (!menu->isVisible()) return;
        timer->stop();
        ReadShownMenu(menu, path, out);
        read = true;
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    timer->start();
    open();
    EXPECT_TRUE(lu::test::PumpUntil([&] { return read; }, 10000)) << path << " did not open";
    timer->stop();
    timer->deleteLater();
    lu::test::PumpUntil([&] { return !menu->isVisible(); }, 2000);
    return out;
}

// The item at the end of `path` (item texts, submenus first) chosen as the user chooses it from the menu
// that `open` shows: the pointer onto each submenu's item, then a click on the item.
void UserChooseFromMenu(QMenu* menu, const std::vector<QString>& path, const std::function<void()>& open) {
    bool chosen = false;
    auto* timer = new QTimer(menu);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, menu, [&, timer] {
        if (!menu->isVisible()) return;
        timer->stop();
        QMenu* at = menu;
        for (size_t k = 0; k < path.size(); ++k) {
            QAction* item = nullptr;
            for (QAction* a : at->actions())
                if (a->text().remove('&') == path[k]) item = a;
            if (!item) break;
            PointAt(at, item);
            if (k + 1 == path.size()) {
                QTest::mouseClick(at, Qt::LeftButton, {}, at->actionGeometry(item).center());
                chosen = true;
                return;
            }
            QMenu* sub = item->menu();
            if (!sub) break;
            if (!sub->isVisible()) QTest::keyClick(at, Qt::Key_Right);
            if (!lu::test::PumpUntil([&] { return sub->isVisible(); }, 5000)) break;
            at = sub;
        }
        ADD_FAILURE() << path.back().toStdString() << " could not be chosen";
        menu->close();
    });
    timer->start();
    open();
    EXPECT_TRUE(lu::test::PumpUntil([&] { return chosen; }, 10000)) << path.back().toStdString();
    timer->stop();
    timer->deleteLater();
    lu::test::PumpUntil([&] { return !menu->isVisible(); }, 2000);
}

// A click on the arrow of a tool button whose menu drops from it.
void ClickMenuArrow(QToolButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
}

// A right click on the widget, and the context menu request the window system makes of it.
void RightClick(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &request);
}

class ControlsDuringRunApp : public AppTest {
protected:
    experiments::TBrowser& RunLockBrowser() { return *Program->MainForm().Browser(); }
    // The pane shown as the user shows it (its tree node clicked, every bar it folds opened), or the strip.
    QWidget* ShowRunPane(const std::string& pane) {
        experiments::TfMainForm& form = Program->MainForm();
        QTreeWidget* tree = RunLockBrowser().Tree();
        QTreeWidgetItem* experiment = tree->topLevelItem(0);
        EXPECT_NE(experiment, nullptr);
        if (!experiment || pane == "strip") return form.findChild<QWidget*>(QStringLiteral("pnlCurValues"));
        QTreeWidgetItem* node = pane == "cell"        ? experiment
                                : pane == "device"    ? experiment->child(0)
                                : pane == "channel"   ? experiment->child(0)->child(0)
                                : pane == "technique" ? experiment->child(1)->child(0)
                                                      : experiment->child(1);
        EXPECT_NE(node, nullptr) << pane;
        if (!node) return nullptr;
        UserClickTreeItem(tree, node);
        Pump(20);
        if (pane == "cell") return form.findChild<QWidget*>(QStringLiteral("CellCharPane"));
        if (pane == "channel") return form.findChild<QWidget*>(QStringLiteral("ChannelInfoPane"));
        if (pane == "techniques") return RunLockBrowser().TechSelPane();
        if (pane == "technique") return RunLockBrowser().RightFrame()->TechFrame();
        QWidget* device = RunLockBrowser().DeviceSelPane();
        for (QWidget* w : device->findChildren<QWidget*>())
            if (auto* bar = dynamic_cast<instruments::TCollapsibleSection*>(w);
                bar && !bar->IsExpanded() && bar->Header()->isEnabled())
                UserClick(bar->Header());
        return device;
    }
    // Every control of every pane against the table: its state, what the table lacks and what it names
    // that the pane no longer has.
    void ExpectRunPanes(bool running) {
        const char* state = running ? " while running" : " once stopped";
        for (const char* pane : kRunPanes) {
            QWidget* root = ShowRunPane(pane);
            ASSERT_NE(root, nullptr) << pane;
            const editors::TTechniqueForm* form = pane == std::string("technique")
                                                      ? RunLockBrowser().RightFrame()->TechFrame()->Form()
                                                      : nullptr;
            // The controls and the items of the pane's pop-up menus, each with how the user finds it.
            struct TFound {
                std::string Name;
                TShown Shown;
                bool InForm, Selector;
            };
            std::vector<TFound> found;
            std::vector<QWidget*> controls;
            CollectRunPaneControls(root, controls);
            for (QWidget* c : controls) {
                if (root->isVisible()) UserShowTabs(c); // a control on another tab page is reached by its tab
                bool selector = false;
                if (form)
                    for (instruments::TCmboManager* m : form->Selectors())
                        selector = selector || m->ComboBox() == c;
                found.push_back({RunPaneControlName(c),
                                 !c->isVisible()  ? TShown::Hidden
                                 : c->isEnabled() ? TShown::Enabled
                                                  : TShown::Greyed,
                                 form && form->isAncestorOf(c), selector});
            }
            for (QMenu* menu : root->findChildren<QMenu*>())
                for (QAction* a : menu->actions())
                    if (!a->isSeparator())
                        found.push_back({a->objectName().isEmpty()
                                             ? "(unnamed menu item '" + a->text().toStdString() + "')"
                                             : a->objectName().toStdString(),
                                         !a->isVisible()  ? TShown::Hidden
                                         : a->isEnabled() ? TShown::Enabled
                                                          : TShown::Greyed,
                                         form && form->isAncestorOf(menu), false});
            std::set<std::string> seen;
            int formIndex = 0;
            for (const TFound& f : found) {
                if (f.InForm) {
                    const std::string key = std::to_string(formIndex++) + " " + f.Name;
                    const auto before = FormShownBefore.find(key);
                    if (before == FormShownBefore.end()) {
                        EXPECT_FALSE(running) << "the technique form has no " << key << " before the run";
                        FormShownBefore[key] = f.Shown;
                        continue;
                    }
                    const TShown expected = running && f.Selector && before->second == TShown::Enabled
                                                ? TShown::Greyed
                                                : before->second;
                    EXPECT_STREQ(ShownText(f.Shown), ShownText(expected))
                        << "technique form: " << key << state;
                    continue;
                }
                seen.insert(f.Name);
                const TRunPaneControl* row = nullptr;
                for (const TRunPaneControl& r : kRunPaneControls)
                    if (pane == std::string(r.Pane) && f.Name == r.Name) row = &r;
                if (!row) {
                    ADD_FAILURE() << pane << " pane: " << f.Name << " is not in the table";
                    continue;
                }
                EXPECT_STREQ(ShownText(f.Shown), ShownText(ShownWhile(row->Use, running)))
                    << pane << " pane: " << f.Name << state;
            }
            if (form) {
                EXPECT_GT(formIndex, 0) << "technique form" << state;
                EXPECT_EQ(formIndex, static_cast<int>(FormShownBefore.size())) << "technique form" << state;
            }
            for (const TRunPaneControl& r : kRunPaneControls) {
                if (pane == std::string(r.Pane)) {
                    EXPECT_TRUE(seen.count(r.Name)) << pane << " pane has no " << r.Name;
                }
            }
        }
        // The windows beyond the tree's panes: the main window always, the graph windows and the analysis
        // window once a run has shown its files there.
        std::vector<std::pair<std::string, std::vector<TSeenControl>>> windows{{"main", SweepMainWindow()}};
        if (running || RunShown) {
            RunShown = true;
            windows.emplace_back("graph", SweepGraphWindows());
            for (auto& page : SweepAnalysisWindow())
                windows.push_back(std::move(page));
        }
        for (const auto& [window, found] : windows) {
            ExpectWindow(window, found, running);
            if (window.rfind("page ", 0) == 0) {
                EXPECT_TRUE(std::any_of(std::begin(kRunPaneControls), std::end(kRunPaneControls),
                                        [&](const TRunPaneControl& r) { return window == r.Pane; }))
                    << window << " is not in the table";
            }
        }
        // Every page of the table was offered and swept.
        if (!RunShown) return;
        for (const TRunPaneControl& r : kRunPaneControls) {
            const std::string pane = r.Pane;
            if (pane.rfind("page ", 0) != 0 || pane == "page *") continue;
            EXPECT_TRUE(
                std::any_of(windows.begin(), windows.end(), [&](const auto& w) { return w.first == pane; }))
                << "the analysis menu offers no " << pane << state;
        }
    }

    // The controls of a window against the table, as ExpectRunPanes does for the panes; a row of the kind
    // "Own" is compared with how the control showed while the run went on.
    void ExpectWindow(const std::string& window, const std::vector<TSeenControl>& found, bool running,
                      std::span<const TRunPaneControl> table = kRunPaneControls) {
        const char* state = running ? " while running" : " once stopped";
        if (std::getenv("LU_RUN_CENSUS"))
            for (const TSeenControl& f : found)
                std::printf("%s | %s | %s\n", window.c_str(), f.Name.c_str(), ShownText(f.Shown));
        std::map<std::string, TShown> seen;
        for (const TSeenControl& f : found) {
            seen[f.Name] = f.Shown;
            const TRunPaneControl* row = WindowRow(table, window, f.Name);
            if (!row) {
                ADD_FAILURE() << window << ": " << f.Name << " is not in the table";
                continue;
            }
            if (row->Use == TRunUse::Own) {
                const std::string key = window + " " + f.Name;
                if (running) {
                    OwnWhileRunning[key] = f.Shown;
                } else if (const auto it = OwnWhileRunning.find(key); it != OwnWhileRunning.end()) {
                    EXPECT_STREQ(ShownText(it->second), ShownText(f.Shown))
                        << window << ": " << f.Name << " while running against once stopped";
                }
                continue;
            }
            if ((row->Use == TRunUse::Waits && !running) || row->Use == TRunUse::Data) continue;
            EXPECT_STREQ(ShownText(f.Shown), ShownText(ShownWhile(row->Use, running)))
                << window << ": " << f.Name << state;
        }
        // Each row's controls are there, but for the items of a submenu the user cannot open (greyed or
        // hidden).
        for (const TRunPaneControl& r : table) {
            if (!OfWindow(r, window)) continue;
            for (const std::string& name : RowNames(r)) {
                const size_t parent = name.rfind('>');
                const auto submenu =
                    parent == std::string::npos ? seen.end() : seen.find(name.substr(0, parent));
                if (submenu != seen.end() && submenu->second != TShown::Enabled) continue;
                // A menu filled as it opens may have nothing to offer (no representation fits the file).
                if (name.size() > 2 && name.compare(name.size() - 2, 2, ">*") == 0) continue;
                EXPECT_TRUE(seen.count(name)) << window << " has no " << name;
            }
        }
    }
    // Whether the row is of the window (a row of "page *" is of every page of the analysis window).
    static bool OfWindow(const TRunPaneControl& r, const std::string& window) {
        return window == r.Pane || (std::string(r.Pane) == "page *" && window.rfind("page ", 0) == 0);
    }
    // The names a row stands for (a row of a page names every control of it, apart by spaces).
    static std::vector<std::string> RowNames(const TRunPaneControl& r) {
        std::vector<std::string> names;
        std::istringstream words{std::string(r.Name)};
        for (std::string w; words >> w;)
            names.push_back(w);
        return names;
    }
    static const TRunPaneControl* WindowRow(std::span<const TRunPaneControl> table, const std::string& window,
                                            const std::string& name) {
        for (const TRunPaneControl& r : table)
            if (OfWindow(r, window))
                for (const std::string& n : RowNames(r))
                    if (n == name) return &r;
        return nullptr;
    }

    // The main window: the experiment pane's controls (the tree, its tool bar, Run and Stop) and the graph
    // panel's button; the menus of the menu bar, each opened with a click on its title; the experiment pane's
    // menu, dropped from Add and opened with a right click on the tree's current node.
    std::vector<TSeenControl> SweepMainWindow() {
        experiments::TfMainForm& form = Program->MainForm();
        std::vector<TSeenControl> found;
        std::vector<QWidget*> controls;
        CollectRunPaneControls(form.findChild<QWidget*>(QStringLiteral("pnlBrowser")), controls);
        controls.push_back(Find<QWidget>(&form, "sbtnExpand"));
        for (QWidget* c : controls)
            found.push_back({RunPaneControlName(c), ShownOf(c)});
        const auto append = [&](const std::vector<TSeenControl>& items) {
            found.insert(found.end(), items.begin(), items.end());
        };
        QMenuBar* bar = form.menuBar();
        for (QAction* title : bar->actions()) {
            const std::string name = title->text().remove('&').toStdString();
            found.push_back({name, ShownOf(title)});
            if (title->menu() && title->isVisible() && title->isEnabled())
                append(ReadMenu(title->menu(), name, [&] {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
                }));
        }
        auto* add = Find<QToolButton>(&form, "btnAdd");
        if (add->isVisible() && add->isEnabled())
            append(ReadMenu(add->menu(), "btnAdd", [&] { QTest::mouseClick(add, Qt::LeftButton); }));
        QTreeWidget* tree = RunLockBrowser().Tree();
        if (QTreeWidgetItem* node = tree->currentItem())
            append(ReadMenu(add->menu(), "TreeView",
                            [&] { RightClick(tree->viewport(), tree->visualItemRect(node).center()); }));
        return found;
    }

    // Every graph window shown: its controls, the menus dropped from its tool bar's arrows, and each graph's
    // menu opened with a right click on its chart.
    std::vector<TSeenControl> SweepGraphWindows() {
        std::vector<TSeenControl> found;
        const auto append = [&](const std::vector<TSeenControl>& items) {
            found.insert(found.end(), items.begin(), items.end());
        };
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        for (int i = 0; i < manager.Count(); ++i) {
            graphs::TTeeGraphWin* w = manager.GetWin(i);
            if (!w || !w->isVisible()) continue;
            ++GraphWindowsSwept;
            std::vector<QWidget*> controls;
            CollectRunPaneControls(w, controls);
            for (QWidget* c : controls)
                found.push_back({RunPaneControlName(c), ShownOf(c)});
            for (QToolButton* b : {w->btnAutoScale, w->btnAnalysis})
                if (b->isVisible() && b->isEnabled())
                    append(ReadMenu(b->menu(), b->objectName().toStdString(), [&] { ClickMenuArrow(b); }));
            for (int slot = 1; slot <= w->GraphCount(); ++slot) {
                QWidget* chart = w->GetGraph(slot)->DataChart2D();
                append(ReadMenu(w->GetGraph(slot)->findChild<QMenu*>(QStringLiteral("PopupMnu2D")),
                                "PopupMnu2D", [&] { RightClick(chart, chart->rect().center()); }));
            }
        }
        return found;
    }

    // The analysis window, opened on each page the active graph window's analysis menu offers, as the user
    // chooses it there: each page's controls (on every tab of it) by page, and the window's own buttons.
    std::vector<std::pair<std::string, std::vector<TSeenControl>>> SweepAnalysisWindow() {
        std::vector<std::pair<std::string, std::vector<TSeenControl>>> pages;
        graphs::TTeeGraphWin* w = graphs::GraphWinManager().GetActiveWin();
        if (!w || !w->btnAnalysis->isVisible()) return pages;
        // The items offered, as the menu showed them when the graph windows were swept.
        std::vector<std::vector<QString>> offered;
        for (QAction* sub : w->popupMnuAnalysis->actions())
            if (sub->menu() && sub->isVisible() && sub->isEnabled())
                for (QAction* item : sub->menu()->actions())
                    if (!item->isSeparator() && !item->menu() && item->isVisible() && item->isEnabled())
                        offered.push_back({sub->text().remove('&'), item->text().remove('&')});
        for (const std::vector<QString>& path : offered) {
            UserChooseFromMenu(w->popupMnuAnalysis, path, [&] { ClickMenuArrow(w->btnAnalysis); });
            analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
            EXPECT_NE(frm, nullptr) << path.back().toStdString();
            EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
            Boxes.Clear();
            if (!frm) continue;
            const int tool = frm->CurrentTool();
            ++PagesSwept;
            std::vector<TSeenControl> found;
            std::vector<QWidget*> controls;
            CollectRunPaneControls(frm->Page(tool), controls);
            for (QWidget* c : controls) {
                UserShowReachableTabs(c);
                found.push_back({RunPaneControlName(c), ShownOf(c)});
            }
            // The window's buttons, as the page shows them.
            controls.clear();
            CollectRunPaneControls(frm, controls);
            for (QWidget* c : controls)
                if (!frm->Notebook1->isAncestorOf(c)) found.push_back({RunPaneControlName(c), ShownOf(c)});
            pages.emplace_back(std::string("page ") + analysis::kAnalysisPageCaptions[tool],
                               std::move(found));
        }
        return pages;
    }
    // The data file written into the data folder and shown in the graph beside the first technique's form
    // (shown as the user shows it), y against x, its trace chosen; the graph.
    graphs::TTeeGraph* ShowFileBesideTheForm(const std::string& name, const std::string& bytes, int x,
                                             int y) {
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/" + name, bytes);
        EXPECT_NE(ShowTechniqueForm(0), nullptr);
        ShowFileWithAxes(Tmp.Root() + "data/", name, x, y);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        EXPECT_TRUE(g && g->TraceCount() > 0 && graphs::GraphWinManager().GetActiveWin()->isVisible());
        if (g && g->TraceCount() > 0) g->Traces()->SelectTrace(g->Traces()->At(0));
        return g && g->TraceCount() > 0 ? g : nullptr;
    }
    // The item at the end of `path` chosen from the active graph window's analysis menu.
    static void ChooseFromAnalysisMenu(const std::vector<QString>& path) {
        graphs::TTeeGraphWin* w = graphs::GraphWinManager().GetActiveWin();
        UserChooseFromMenu(w->popupMnuAnalysis, path, [&] { ClickMenuArrow(w->btnAnalysis); });
    }
    // Minimize (or `start`) clicked on the analysis window and `act` run once `running` holds on a turn of
    // the event loop, which the fit lets run between its steps; whether it ran before the fit ended.
    static bool WhileTheFitRuns(analysis::TTeeAnalysisFrm& frm, const std::function<bool()>& running,
                                const std::function<void()>& act, QAbstractButton* start = nullptr) {
        bool ran = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, &frm, [&] {
            if (!running()) return;
            watch.stop();
            act();
            ran = true;
        });
        watch.start();
        UserClick(start ? start : frm.btMinimize);
        watch.stop();
        return ran;
    }
    // Whether a run has been started (the graph and analysis windows are swept from then on), what the rows
    // of the kind "Own" showed while it ran, and how much was swept.
    bool RunShown = false;
    std::map<std::string, TShown> OwnWhileRunning;
    int GraphWindowsSwept = 0, PagesSwept = 0;
    // How each control of the technique form showed before the run, by its place in the form and its name.
    std::map<std::string, TShown> FormShownBefore;
    template <class T> T* RunPaneControl(const char* pane, const char* name) {
        QWidget* root = ShowRunPane(pane);
        return root ? Find<T>(root, name) : nullptr;
    }
};

TEST_F(ControlsDuringRunApp, EveryControlOfTheWindowsARunTouchesIsEnabledAsTheRunAllows) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(1.0), 0);
    // A series-4 instrument: its recording options and "Apply Configuration" are offered.
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    Start({"debug"});
    OfferEveryTool(); // the pages the build switches keep closed are swept too
    // The technique's description, shown on the technique pane's second page.
    const std::string description =
        std::filesystem::path(foundation::TechIDTable().GetVQCFName(100, false, false)).stem().string();
    std::ofstream(foundation::GetTechniquesDir() + description + ".txt") << "Open circuit voltage";
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = RunLockBrowser();
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(100)); // OCV, resting ten minutes
    editors::TTechniqueForm* ocv = ShowTechniqueForm(0);
    ASSERT_NE(ocv, nullptr);
    auto* rest = Find<editors::TTimeEditCombo>(ocv, "tecmbo_Duration");
    ASSERT_NE(rest, nullptr);
    lu::test::TypeDuration(*rest, "min", "10");
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.DeviceComm().Selection().GetCount(), 2);
    ExpectRunPanes(false);
    ASSERT_FALSE(HasFatalFailure());

    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/locks.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    // The strip shows the run once its next update has seen it.
    auto* channel = Find<QComboBox>(&form, "cmbChannel");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !channel->isEnabled(); }, 5000));
    QApplication::clipboard()->clear(); // "Paste from Clipboard" follows it, the same both times
    ExpectRunPanes(true);
    ASSERT_FALSE(HasFatalFailure());

    // Locked: a click on a greyed recording box ticks nothing, and the run's settings stay as its files
    // were written.
    using R = datafiles::TRecordOptions;
    const datafiles::TRecordOptions recorded = e.GetSaveOpt();
    auto* ece = RunPaneControl<QCheckBox>("device", "ckbEce");
    ASSERT_NE(ece, nullptr);
    ASSERT_FALSE(ece->isChecked());
    QTest::mouseClick(ece, Qt::LeftButton, {}, QPoint(6, ece->height() / 2));
    Pump(20);
    EXPECT_FALSE(ece->isChecked());
    EXPECT_EQ(e.GetSaveOpt().U8(R::oRecEce), recorded.U8(R::oRecEce));
    // Nor does a click on the greyed "Load flash..." load a firmware into the running instrument.
    const std::string firmware = Tmp.Root() + "board.flash";
    std::ofstream(firmware, std::ios::binary) << "firmware";
    {
        TOneFileChooser answer(firmware);
        auto* flash = RunPaneControl<QPushButton>("device", "btnLoadFlash");
        ASSERT_NE(flash, nullptr);
        QTest::mouseClick(flash, Qt::LeftButton);
        Pump(20);
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(e.IsRunning());

    // Refused: what stays enabled in the device pane is refused by the tree, saying why, and nothing changes.
    auto* ticks = RunPaneControl<QListWidget>("device", "lstChannels");
    ASSERT_GT(ticks->count(), 2);
    UserClickItem(ticks, ticks->model()->index(2, 0));
    QTest::keyClick(ticks->viewport(), Qt::Key_Space);
    Pump(20);
    const std::vector<std::string> channelsRefused{
        "Cannot add/remove selected channel(s): experiment is still running !"};
    EXPECT_EQ(Boxes.Texts(), channelsRefused);
    EXPECT_EQ(ticks->item(2)->checkState(), Qt::Unchecked);
    Boxes.Clear();
    // "Select All" of the list's pop-up menu, opened with a right click: refused the same way.
    auto* menu = Find<QMenu>(ticks->parentWidget(), "mnuChannels");
    {
        // The right click, and the context menu event the window system makes of it.
        const QPoint at = ticks->visualItemRect(ticks->item(0)).center();
        QTest::mouseClick(ticks->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, ticks->viewport()->mapToGlobal(at));
        QApplication::sendEvent(ticks->viewport(), &request);
    }
    ASSERT_TRUE(lu::test::PumpUntil([&] { return menu->isVisible(); }, 2000));
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(Find<QAction>(menu, "mniSelectAll")).center());
    Pump(20);
    EXPECT_EQ(Boxes.Texts(), channelsRefused);
    EXPECT_EQ(ticks->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(e.DeviceComm().Selection().GetCount(), 2);
    Boxes.Clear();
    auto* master = RunPaneControl<QComboBox>("device", "cmbMaster");
    ASSERT_GT(master->count(), 1);
    const int32_t masterBefore = e.DeviceComm().Selection().MasterChannel();
    const QString masterShown = master->currentText();
    RunLockClickRow(master, master->currentIndex() == 1 ? 0 : 1);
    EXPECT_EQ(Boxes.Texts(), channelsRefused);
    EXPECT_EQ(e.DeviceComm().Selection().MasterChannel(), masterBefore);
    EXPECT_EQ(master->currentText(), masterShown);
    EXPECT_EQ(e.DeviceComm().Selection().GetCount(), 2);
    Boxes.Clear();
    UserClick(RunPaneControl<QPushButton>("device", "btnConnect"));
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot remove device: experiment is still running !"});
    EXPECT_TRUE(e.DeviceComm().IsConnected());
    EXPECT_TRUE(e.IsRunning());
    Boxes.Clear();

    // Free: the channel pane reads the running channel's messages, copies them and clears its text.
    ASSERT_EQ(lu::test::SimCtl().QueueMessage("127.0.0.1", 0, "Rest reached 1 min"), 0);
    auto* messages = RunPaneControl<QPlainTextEdit>("channel", "memMessages");
    UserClick(Find<QPushButton>(messages->parentWidget(), "btnGet"));
    EXPECT_TRUE(messages->toPlainText().contains(QStringLiteral("Rest reached 1 min")))
        << messages->toPlainText().toStdString();
    QApplication::clipboard()->clear();
    UserClick(Find<QPushButton>(messages->parentWidget(), "btnCopy"));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Rest reached 1 min")));
    UserClick(Find<QPushButton>(messages->parentWidget(), "btnClear"));
    EXPECT_TRUE(messages->toPlainText().isEmpty());
    EXPECT_TRUE(e.IsRunning());

    UserClick(Find<QPushButton>(&form, "sbtnStop"));
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000));
    ASSERT_TRUE(lu::test::PumpUntil([&] { return channel->isEnabled(); }, 5000));
    QApplication::clipboard()->clear();
    ExpectRunPanes(false);
    ASSERT_FALSE(HasFatalFailure());
    // Stopped, the strip shows the channel the user picks, and keeps it through its next updates.
    UserPick(channel, "2");
    Pump(700);
    EXPECT_EQ(channel->currentText(), "2");
    // Stopped, the cell pane takes what the user types, and the recording box reaches the settings.
    auto* material = RunPaneControl<QLineEdit>("cell", "edtMaterial");
    UserType(material, "Pt");
    UserLeave(material);
    ShowRunPane("device");
    ShowRunPane("cell"); // the pane shows what the experiment kept
    EXPECT_EQ(material->text(), "Pt");
    UserTick(RunPaneControl<QCheckBox>("device", "ckbEce"));
    EXPECT_EQ(e.GetSaveOpt().U8(R::oRecEce), 1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// ---- every fit's windows while it runs --------------------------------------------------------------

// The items the analysis menu shows once the options switch every tool on (the pages the program builds but
// keeps closed by default, and the kinetics tools): refused while a fit runs, as the others are.
constexpr const char* kSwitchedAnalysisItems =
    "btnAnalysis>mnuMath>mnuSmooth btnAnalysis>mnuGeneralElectrochemistryAnalysis>mnuCVfit "
    "btnAnalysis>mnuGeneralElectrochemistryAnalysis>mnuQCMsim "
    "btnAnalysis>mnuGeneralElectrochemistryAnalysis>mnuQCMfit btnAnalysis>mnuKinetics "
    "btnAnalysis>mnuKinetics>mnuAveragePoints btnAnalysis>mnuKinetics>mnuRMSnoise "
    "btnAnalysis>mnuKinetics>mnuDeleteShots btnAnalysis>mnuKinetics>mnuAverageShots";
constexpr const char* kHiddenGraphMenuItems =
    "PopupMnu2D>mnu2DAdvancedProperties PopupMnu2D>mnuZoom PopupMnu2D>mnuAutoScale PopupMnu2D>mnuAnalysis "
    "PopupMnu2D>mnuDisplayChannelSettings PopupMnu2D>mnuLoadSettingsOnChannelGen";

// The graph window of a graph a fit works on, with every tool switched on: the table of a fit's graph with
// the switched items refused as the rest of the analysis menu.
std::vector<TRunPaneControl> SwitchedOnFitGraphControls() {
    std::vector<TRunPaneControl> rows;
    for (const TRunPaneControl& r : kFitGraphControls)
        if (std::string(r.Name) != kHiddenGraphItems && std::string(r.Name) != kSwitchedToolItems)
            rows.push_back(r);
    rows.push_back({"fit", kSwitchedAnalysisItems, TRunUse::Refused});
    rows.push_back({"fit", kHiddenGraphMenuItems, TRunUse::Off});
    return rows;
}

// The controls of a fit's page the user keeps while the fit runs, by page, and why: everything else of the
// page and every button of the window is greyed but the one that reads "Stop", which is enabled only then.
// A tab bar shows another tab of the page and stays as it was.
struct TFitFreeControls {
    int Tool;
    const char* Names;
};
const TFitFreeControls kFitFreeControls[] = {
    // What only shows the model, and the choice of what to draw: the fit does not read them.
    {foundation::kToolZfit, "bShowCircuit_ZF"},
};

// What a user does to start a fit: the page, and whether its minimisation lets the user in before it ends.
struct TFitCase {
    int Tool;
    bool LetsUserIn; // false: it holds the event loop until it ends (its questions are modal)
    bool HasStop;    // a button of the window reads "Stop" while it runs (QCM Fit's window has none)
};
// Every page whose window shows Minimize, with every tool switched on (the census test checks the list
// against the program).
const TFitCase kFitCases[] = {
    {foundation::kToolZfit, true, true},         {foundation::kToolTafelFit, false, false},
    {foundation::kToolCVfit, true, true},        {foundation::kToolQcmFit, true, false},
    {foundation::kToolRpSinAmplFit, true, true}, {foundation::kToolMultiExpFit, true, true},
};

class FitControlsApp : public ControlsDuringRunApp {
protected:
    // The program with its main window shown and every analysis tool switched on, as the options switch
    // them on.
    void StartWithEveryTool() {
        Start();
        ShowMainWindow();
        foundation::TToolOffer& offer = Program->ToolOffer();
        offer.Smooth = offer.QcmSim = offer.QcmFit = offer.CvFit = true;
        offer.ProgramMode = foundation::kProgramModeKinetics;
    }
    // The page chosen from the active graph window's analysis menu by its caption; the window.
    analysis::TTeeAnalysisFrm* ChoosePage(int tool) {
        graphs::TTeeGraphWin* w = graphs::GraphWinManager().GetActiveWin();
        for (QAction* sub : w->popupMnuAnalysis->actions())
            if (sub->menu())
                for (QAction* item : sub->menu()->actions())
                    if (item->text()
                            .remove('&')
                            .remove(QStringLiteral("..."))
                            .trimmed()
                            .compare(QString::fromLatin1(analysis::kAnalysisPageCaptions[tool]),
                                     Qt::CaseInsensitive) == 0) {
                        ChooseFromAnalysisMenu({sub->text().remove('&'), item->text().remove('&')});
                        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
                        if (frm && frm->CurrentTool() == tool) return frm;
                    }
        ADD_FAILURE() << analysis::kAnalysisPageCaptions[tool] << " is not offered";
        return nullptr;
    }
    // The trace of the file a simulation page wrote, selected in the graph.
    static bool SelectTraceOf(graphs::TTeeGraph* g, const std::string& file) {
        graphs::TChartTrace* t = g->ChartTraceOf(analysis::FindTraceByFileName(&g->AnalysisTarget(), file));
        if (t) g->Traces()->SelectTrace(t);
        return t != nullptr;
    }
    // A ramp of twenty points (time, Ewe, I) shown beside the form.
    graphs::TTeeGraph* ShowRamp() {
        return ShowFileBesideTheForm(
            "ramp.kxr",
            graphs::test::DataFileBytes({4, 6, 11}, 20, 6,
                                        [](int var, int i) {
                                            return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                                        }),
            4, 6);
    }
    // The file the fit works on shown and its page opened and set up as a user sets it up for a fit that
    // takes a while; the graph, null after a failure.
    graphs::TTeeGraph* PrepareFit(int tool) {
        using namespace foundation;
        if (tool == kToolZfit) {
            // 20 Ohm in series with 20 uF parallel to 150 Ohm, from 100 kHz down, six points a decade.
            graphs::TTeeGraph* g = ShowFileBesideTheForm(
                "eis.kxr",
                graphs::test::DataFileBytes(
                    {32, 37, 38}, 37, 29,
                    [](int var, int i) {
                        const double f = 1e5 * std::pow(10.0, -i / 6.0);
                        const std::complex<double> z =
                            20.0 + 1.0 / (std::complex<double>(0, 2 * M_PI * f * 2e-5) + 1.0 / 150.0);
                        return var == 32 ? f : var == 37 ? z.real() : -z.imag();
                    }),
                37, 38);
            analysis::TTeeAnalysisFrm* frm = g ? ChoosePage(tool) : nullptr;
            if (!frm) return nullptr;
            auto* page = dynamic_cast<simulation::TZFitPage*>(frm->Page(tool));
            UserPick(page->cModel_ZF, "R1+C2/R2");
            UserPickRow(page->cMethod_ZF, 3); // Randomize + Simplex
            UserTypeNumber(page->neNbIterRand_ZF, "100000");
            return g;
        }
        graphs::TTeeGraph* g = ShowRamp();
        if (!g) return nullptr;
        if (tool == kToolMultiExpFit) return ChoosePage(tool) ? g : nullptr;
        // The other fits work on what a simulation page wrote: Corr. Sim's I against Ewe or Rp against the
        // sine amplitude, QCM Sim's response, CV Sim's voltammogram.
        const int sim = tool == kToolCVfit ? kToolCVsim : tool == kToolQcmFit ? kToolQcmSim : kToolCorrSim;
        analysis::TTeeAnalysisFrm* frm = ChoosePage(sim);
        if (!frm) return nullptr;
        if (sim == kToolCorrSim) {
            auto* page = static_cast<analysis::TCorrSimPage*>(frm->Page(sim));
            if (tool == kToolRpSinAmplFit) UserPickRow(page->cmbOutput_CS, 1);
        } else if (sim == kToolCVsim) {
            simulation::TSimulationSession& simulation = Program->SimulationSession();
            simulation::TCVsimParam example;
            if (!simulation::LoadCVsimExample(simulation.Examples, 0, simulation::kCVSimPage, example))
                return nullptr;
            simulation.CVsim = example;
            dynamic_cast<simulation::TCVSimPage*>(frm->Page(sim))->ShowCVsimParams();
        }
        UserClick(frm->btCalculate);
        if (!SelectTraceOf(g, analysis::SimulatedFileName(sim))) return nullptr;
        frm = ChoosePage(tool);
        if (!frm) return nullptr;
        if (tool == kToolTafelFit) {
            Boxes.Answer({platform::IDYES}); // the switch to log|I| against Ewe
            UserClick(frm->btCalculate);
            Boxes.Clear();
            auto* page = static_cast<analysis::TTafelFitPage*>(frm->Page(tool));
            for (QCheckBox* box :
                 {page->cbSelEcorr_TA, page->cbSelIcorr_TA, page->cbSelBa_TA, page->cbSelBc_TA})
                UserTick(box);
            UserTypeNumber(page->neBa_TA, "300");
        } else if (tool == kToolCVfit) {
            auto* page = dynamic_cast<simulation::TCVFitPage*>(frm->Page(tool));
            UserTick(page->findChild<QCheckBox*>("cb_E1_E0_CVF"));
            CvFitTypeNumber(page->Mech.Steps[0].neE0, "0.25");
            Boxes.Answer({platform::IDYES}); // Minimize's switch to I against Ewe
        } else if (tool == kToolQcmFit) {
            auto* page = static_cast<analysis::TQcmFitPage*>(frm->Page(tool));
            UserPickRow(page->cbMethod_QF, analysis::kQcmSimplex);
            for (QCheckBox* box : {page->cbRs_QF, page->cbL_QF, page->cbCs_QF, page->cbCp_QF})
                UserTick(box);
            UserTypeNumber(page->nRs_QF, "90");
        } else if (tool == kToolRpSinAmplFit) {
            auto* page = static_cast<analysis::TVaspFitPage*>(frm->Page(tool));
            analysis::TRpSinAmplSettings start;
            start.Icorr = 25;
            start.Ba = 100;
            start.Bc = 150;
            page->SetVaspSettings(start, true);
            UserClick(frm->btCalculate);    // Minimize follows a first comparison
            Boxes.Answer({platform::IDOK}); // Minimize rewrites the model file Calculate wrote
        }
        return g;
    }
    static void CvFitTypeNumber(foundation::TNumEdit* edit, const char* text) {
        UserShowTabs(edit);
        UserTypeNumber(edit, QString::fromLatin1(text));
    }
    // The file the calculation works on shown and its page opened and set up; the graph, null after a
    // failure.
    graphs::TTeeGraph* PrepareLongCalculate(int tool) {
        if (tool == foundation::kToolFilter) {
            // Four thousand points of a noisy sine: the filter reports its progress as it goes.
            graphs::TTeeGraph* g = ShowFileBesideTheForm(
                "noisy.kxr",
                graphs::test::DataFileBytes({4, 6, 11}, 4000, 6,
                                            [](int var, int i) {
                                                return var == 4   ? 0.01 * i
                                                       : var == 6 ? 0.1 * std::sin(0.01 * i) +
                                                                        0.01 * ((i * 7919) % 13)
                                                                  : 1e-3 * std::cos(0.02 * i);
                                            }),
                4, 6);
            return g && ChoosePage(tool) ? g : nullptr;
        }
        if (tool == foundation::kToolENA) {
            // Three cycles of 256 noisy points each, analysed cycle by cycle: the page waits between them.
            graphs::TTeeGraph* g = ShowFileBesideTheForm(
                "noise.kxr",
                graphs::test::DataFileBytes({4, 6, 8, 24}, 768, 6,
                                            [](int var, int i) {
                                                const double noise = ((i * 7919) % 101) / 101.0 - 0.5;
                                                return var == 4   ? 0.01 * i
                                                       : var == 6 ? 0.2 + 1e-4 * noise
                                                       : var == 8 ? 1e-3 * noise * std::cos(0.3 * i)
                                                                  : static_cast<double>(i / 256);
                                            }),
                4, 6);
            if (!g) return nullptr;
            ChooseFromAnalysisMenu({"Corrosion", "Electrochemical Noise Analysis..."});
            analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
            if (!frm || frm->CurrentTool() != tool) return nullptr;
            UserPick(Find<QComboBox>(frm->Page(tool), "cbCycleSel_ENA"), "all");
            return g;
        }
        graphs::TTeeGraph* g = ShowRamp();
        analysis::TTeeAnalysisFrm* frm = g ? ChoosePage(tool) : nullptr;
        if (!frm) return nullptr;
        if (tool == foundation::kToolLinearInterpolation) {
            // A grid of many points: the page shows the share written and takes Stop as it writes.
            auto* page = dynamic_cast<analysis::TLinearInterpolationPage*>(frm->Page(tool));
            UserTick(page->rbNbPts_INTPL);
            RunLockTypeNumber(page->neNbPts_INTPL, "300000");
            return g;
        }
        // Many scans of many points (the most a simulation takes): long enough to be used while it runs.
        auto* page = dynamic_cast<simulation::TCVSimPage*>(frm->Page(tool));
        RunLockTypeNumber(page->neNbal_CVS, "25");
        RunLockTypeNumber(page->neNperBal_CVS, "4000");
        std::filesystem::remove(analysis::SimulatedFileName(tool));
        return g;
    }
    // The analysis window's controls on its page and its own buttons. A control on a tab the page does not
    // show counts as shown unless it is hidden itself (a fit greys the tab bars of the page it works on).
    std::vector<TSeenControl> SweepFitPage(analysis::TTeeAnalysisFrm& frm, int tool) {
        std::vector<TSeenControl> found;
        std::vector<QWidget*> controls;
        CollectRunPaneControls(frm.Page(tool), controls);
        for (QWidget* c : controls)
            found.push_back({RunPaneControlName(c), c->isHidden()    ? TShown::Hidden
                                                    : c->isEnabled() ? TShown::Enabled
                                                                     : TShown::Greyed});
        controls.clear();
        CollectRunPaneControls(&frm, controls);
        for (QWidget* c : controls)
            if (!frm.Notebook1->isAncestorOf(c)) {
                // The button that stops the fit is the one shown that reads "Stop".
                const auto* b = qobject_cast<QPushButton*>(c);
                const bool stop = b && b->isVisible() && b->text().remove('&') == "Stop";
                found.push_back({RunPaneControlName(c) + (stop ? " (Stop)" : ""), ShownOf(c)});
            }
        return found;
    }
    // The page's controls during the fit against how they showed before it: greyed but for the page's free
    // controls and the tab bars (as before) and the button that reads "Stop" (enabled).
    void ExpectFitPage(const TFitCase& fit, const std::vector<TSeenControl>& before,
                       const std::vector<TSeenControl>& during) {
        const int tool = fit.Tool;
        std::set<std::string> free;
        for (const TFitFreeControls& f : kFitFreeControls)
            if (f.Tool == tool)
                for (const std::string& n : RowNames({"", f.Names, TRunUse::Free}))
                    free.insert(n);
        ASSERT_EQ(before.size(), during.size()) << "the page's controls changed during the fit";
        int stops = 0;
        for (size_t k = 0; k < during.size(); ++k) {
            const std::string& name = during[k].Name;
            if (std::getenv("LU_RUN_CENSUS"))
                std::printf("fit %d | %s | %s -> %s\n", tool, name.c_str(), ShownText(before[k].Shown),
                            ShownText(during[k].Shown));
            const bool stop = name.size() > 7 && name.compare(name.size() - 7, 7, " (Stop)") == 0;
            stops += stop ? 1 : 0;
            const TShown expected = stop                                ? TShown::Enabled
                                    : free.count(name)                  ? before[k].Shown
                                    : before[k].Shown == TShown::Hidden ? TShown::Hidden
                                                                        : TShown::Greyed;
            EXPECT_STREQ(ShownText(during[k].Shown), ShownText(expected))
                << analysis::kAnalysisPageCaptions[tool] << ": " << name << " during the fit";
        }
        EXPECT_EQ(stops, fit.HasStop ? 1 : 0)
            << analysis::kAnalysisPageCaptions[tool] << ": the buttons that read Stop";
    }
    // No button that reads "Stop" is enabled while nothing runs.
    static void ExpectNoStopOffered(const std::vector<TSeenControl>& page, const char* when) {
        for (const TSeenControl& c : page)
            if (c.Name.size() > 7 && c.Name.compare(c.Name.size() - 7, 7, " (Stop)") == 0) {
                EXPECT_STREQ(ShownText(c.Shown), "greyed") << c.Name << " " << when;
            }
    }
    // The traces of `g` as a calculation finds them: each trace's model, file, variables and points, and its
    // file's size and time.
    static std::vector<std::string> TracesUnder(graphs::TTeeGraph* g) {
        std::vector<std::string> traces;
        for (int k = 0; g && g->Traces() && k < g->Traces()->Count(); ++k) {
            const graphs::TChartTrace* t = g->Traces()->At(k);
            const std::string file = t->DataFileName();
            std::error_code error;
            const auto size = std::filesystem::file_size(file, error);
            const auto time = std::filesystem::last_write_time(file, error).time_since_epoch().count();
            std::ostringstream row;
            row << static_cast<const void*>(&t->ModelTrace()) << " " << file << " " << t->GetCaption() << " "
                << t->PointCount() << " points, file " << size << " bytes at " << time;
            traces.push_back(row.str());
        }
        return traces;
    }
    // What one key or one routine did while `during` ran on `g`'s trace, as the window would hand it on:
    // none may change or remove the traces of `g` or their files, ask the user whether to go on (a question
    // means the command was let in) or open a window (a modal one, a menu or one of its own). A refusal
    // tells why in a message. The watch closes what opened.
    class TBusyWatch {
    public:
        TBusyWatch(lu::test::TScriptedMessageBoxes& boxes, graphs::TTeeGraph* g, std::string during)
            : Boxes(boxes), Graph(g), During(std::move(during)) {
            Closer.setInterval(10);
            QObject::connect(&Closer, &QTimer::timeout, [this] { CloseWhatOpened(); });
            Closer.start();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible()) Shown.insert(top);
        }
        // `act` done and its outcome checked against the traces before it.
        void Check(const std::string& name, const std::function<void()>& act) {
            const std::vector<std::string> before = TracesUnder(Graph);
            Boxes.Clear();
            Opened.clear();
            act();
            CloseWhatOpened();
            EXPECT_TRUE(Graph) << name << " removed the graph under " << During;
            EXPECT_EQ(TracesUnder(Graph), before) << name << " changed the traces under " << During;
            for (const lu::test::TShownBox& box : Boxes.Shown())
                EXPECT_EQ(box.Flags & 0x0F, static_cast<uint32_t>(platform::MB_OK))
                    << name << " asked \"" << box.Text << "\" while " << During
                    << " ran: the command was let in";
            EXPECT_EQ(Opened, "") << name << " opened a window while " << During << " ran";
            Boxes.Clear();
        }

    private:
        void CloseWhatOpened() {
            for (int k = 0; k < 5; ++k) {
                QWidget* w = QApplication::activePopupWidget();
                if (!w) w = QApplication::activeModalWidget();
                if (!w)
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (top->isVisible() && !Shown.count(top) && !qobject_cast<QMenu*>(top)) w = top;
                if (!w) return;
                Opened += (Opened.empty() ? "" : ", ") + std::string(w->metaObject()->className());
                w->close();
                if (w->isVisible()) w->hide();
            }
        }
        lu::test::TScriptedMessageBoxes& Boxes;
        QPointer<graphs::TTeeGraph> Graph;
        std::string During, Opened;
        std::set<QPointer<QWidget>> Shown;
        QTimer Closer;
    };
    // The clipboard as it was, put back when this goes: a key or a routine that copies (as the user may while
    // a fit runs) leaves the windows compared before and after the sweep as they were ("Paste from
    // Clipboard" follows it).
    class TKeptClipboard {
    public:
        TKeptClipboard() {
            const QMimeData* m = QApplication::clipboard()->mimeData();
            if (!m) return;
            Empty = m->formats().isEmpty();
            if (m->hasImage()) Image = m->imageData();
            if (m->hasText()) Text = m->text();
            for (const QString& f : m->formats())
                if (f != QStringLiteral("text/plain") && f != QStringLiteral("application/x-qt-image"))
                    Data.emplace_back(f, m->data(f));
        }
        ~TKeptClipboard() {
            if (Empty) {
                QApplication::clipboard()->clear();
                return;
            }
            auto* m = new QMimeData;
            for (const auto& [format, data] : Data)
                m->setData(format, data);
            if (Image.isValid()) m->setImageData(Image);
            if (!Text.isNull()) m->setText(Text);
            QApplication::clipboard()->setMimeData(m);
        }
        TKeptClipboard(const TKeptClipboard&) = delete;
        TKeptClipboard& operator=(const TKeptClipboard&) = delete;

    private:
        bool Empty = true;
        QVariant Image;
        QString Text;
        std::vector<std::pair<QString, QByteArray>> Data;
    };
    // Every key the program's windows bind (the key sequences of their actions and their shortcuts), pressed
    // while `during` runs on `g`'s trace, each against the watch's rules. A key whose command is greyed does
    // nothing. The keys pressed and those greyed.
    std::pair<int, int> PressEveryBoundKey(graphs::TTeeGraph* g, const std::string& during) {
        std::vector<std::pair<QObject*, QKeySequence>> keys;
        std::set<QObject*> seen;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const QList<QAction*> own = top->actions();
            std::vector<QAction*> actions(own.begin(), own.end());
            for (QAction* a : top->findChildren<QAction*>())
                actions.push_back(a);
            for (QAction* a : actions)
                if (seen.insert(a).second)
                    for (const QKeySequence& key : a->shortcuts())
                        keys.emplace_back(a, key);
            for (QShortcut* sc : top->findChildren<QShortcut*>())
                if (seen.insert(sc).second) keys.emplace_back(sc, sc->key());
        }
        TBusyWatch watch(Boxes, g, during);
        int pressed = 0, greyed = 0;
        for (const auto& [target, key] : keys) {
            auto* action = qobject_cast<QAction*>(target);
            auto* shortcut = qobject_cast<QShortcut*>(target);
            const std::string name =
                (target->objectName().isEmpty() && action ? action->text().remove('&') : target->objectName())
                    .toStdString() +
                " (" + key.toString().toStdString() + ")";
            if (action ? !action->isEnabled() || !action->isVisible() : !shortcut->isEnabled()) {
                ++greyed;
                continue;
            }
            ++pressed;
            watch.Check(name, [&, target = target, key = key] {
                QShortcutEvent event(key, 0, false);
                QCoreApplication::sendEvent(target, &event);
                Pump(5);
            });
        }
        EXPECT_GE(pressed + greyed, 20) << "the program's windows bind too few keys: were they found?";
        return {pressed, greyed};
    }
    // The keys the windows handle themselves (key handlers and filters, which no action or shortcut names):
    // every key of the keyboard, alone and with each modifier, sent to the focus widget of every window shown
    // (to the window where none has the focus) and to `g`'s chart with the pointer over it (the keys a chart
    // takes itself: Delete on a chosen comment, the arrows, the keypad's + and -), while `during` runs on
    // `g`'s trace, each against the watch's rules. A button's own keys (those that click it) are left out:
    // what its click does, the controls sweep does. The keys sent.
    int PressEveryHandledKey(graphs::TTeeGraph* g, const std::string& during) {
        std::vector<QPointer<QWidget>> targets;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !qobject_cast<QMenu*>(top))
                targets.emplace_back(top->focusWidget() ? top->focusWidget() : top);
        const QPointer<graphs::TTeeGraph> graph(g);
        targets.emplace_back(g->DataChart2D());
        const std::function<bool()> over = g->MouseOverGraphTest;
        g->MouseOverGraphTest = [] { return true; };
        std::vector<int> keys;
        for (int key = Qt::Key_Escape; key <= Qt::Key_Help; ++key)
            keys.push_back(key);
        for (int key = Qt::Key_Space; key <= Qt::Key_AsciiTilde; ++key)
            if (key < Qt::Key_QuoteLeft || key > Qt::Key_Z + 0x20) keys.push_back(key); // letters once
        const Qt::KeyboardModifiers modifiers[] = {
            Qt::NoModifier,  Qt::ShiftModifier,  Qt::ControlModifier,
            Qt::AltModifier, Qt::KeypadModifier, Qt::ControlModifier | Qt::ShiftModifier};
        TBusyWatch watch(Boxes, g, during);
        const TKeptClipboard clipboard;
        int sent = 0;
        for (const QPointer<QWidget>& target : targets) {
            if (!target) continue;
            const bool button = qobject_cast<QAbstractButton*>(target.data()) != nullptr;
            const QWidget* window = target->window();
            const std::string where = (window->objectName().isEmpty() ? window->metaObject()->className()
                                                                      : window->objectName().toStdString()) +
                                      "'s " + RunPaneControlName(target);
            for (const int key : keys)
                for (const Qt::KeyboardModifiers mods : modifiers) {
                    if (button && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
                                   key == Qt::Key_Select))
                        continue;
                    if (!target) break;
                    const bool typed =
                        key <= Qt::Key_AsciiTilde && !(mods & (Qt::ControlModifier | Qt::AltModifier));
                    QString text;
                    if (typed) {
                        const QChar c(key);
                        text = mods & Qt::ShiftModifier ? c.toUpper() : c.toLower();
                    }
                    const std::string name = QKeySequence(key | mods.toInt()).toString().toStdString() +
                                             (mods & Qt::KeypadModifier ? " (keypad)" : "") + " to " + where;
                    ++sent;
                    watch.Check(name, [&] {
                        QKeyEvent down(QEvent::KeyPress, key, mods, text);
                        QCoreApplication::sendEvent(target, &down);
                        if (!target) return;
                        QKeyEvent up(QEvent::KeyRelease, key, mods, text);
                        QCoreApplication::sendEvent(target, &up);
                        QCoreApplication::processEvents();
                    });
                }
        }
        if (graph) {
            graph->MouseOverGraphTest = over;
            // The user takes back the zooms and scrolls of the keys, as before them.
            auto* back = graph->window()->findChild<QAbstractButton*>(QStringLiteral("btnZoomBack"));
            for (int k = 0; back && back->isEnabled() && k < 500; ++k)
                UserClick(back);
        }
        return sent;
    }
    // The routine of every item and control the graph windows grey while `during` runs on `g`'s trace (no
    // user reaches it, code does: a key, a message, another window), each run against the watch's rules:
    // each checks the graph's busy mark itself. A list is moved to its next entry, an item or a button
    // triggered as a click would. The routines run.
    int CallEveryGreyedRoutine(graphs::TTeeGraph* g, const std::string& during) {
        std::vector<std::pair<std::string, QPointer<QObject>>> greyed;
        // An item of a greyed submenu is greyed with it.
        const std::function<void(QMenu*, const std::string&, bool)> items =
            [&](QMenu* menu, const std::string& path, bool greyedMenu) {
                if (!menu) return;
                for (QAction* a : menu->actions()) {
                    if (a->isSeparator() || !a->isVisible()) continue;
                    const QString own = a->menu() ? a->menu()->objectName() : a->objectName();
                    const std::string name =
                        path + ">" + (own.isEmpty() ? a->text().remove('&') : own).toStdString();
                    if (a->menu())
                        items(a->menu(), name, greyedMenu || !a->isEnabled());
                    else if (greyedMenu || !a->isEnabled())
                        greyed.emplace_back(name, a);
                }
            };
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        for (int i = 0; i < manager.Count(); ++i) {
            graphs::TTeeGraphWin* w = manager.GetWin(i);
            if (!w || !w->isVisible()) continue;
            std::vector<QWidget*> controls;
            CollectRunPaneControls(w, controls);
            for (QWidget* c : controls)
                if (!c->isEnabled() && c->isVisible() &&
                    (qobject_cast<QComboBox*>(c) || qobject_cast<QAbstractButton*>(c)))
                    greyed.emplace_back(RunPaneControlName(c), c);
            for (QToolButton* b : {w->btnAutoScale, w->btnAnalysis})
                items(b->menu(), b->objectName().toStdString(), !b->isEnabled());
            for (int slot = 1; slot <= w->GraphCount(); ++slot)
                items(w->GetGraph(slot)->findChild<QMenu*>(QStringLiteral("PopupMnu2D")), "PopupMnu2D",
                      false);
        }
        TBusyWatch watch(Boxes, g, during);
        const TKeptClipboard clipboard;
        int called = 0;
        for (const auto& [name, object] : greyed) {
            if (!object) continue;
            ++called;
            watch.Check("the routine of the greyed " + name, [&, object = object] {
                if (auto* list = qobject_cast<QComboBox*>(object.data())) {
                    // As a pick: the entry changes, and the list tells it was picked.
                    const int next = (list->currentIndex() + 1) % std::max(list->count(), 1);
                    list->setCurrentIndex(next);
                    QMetaObject::invokeMethod(list, "activated", Q_ARG(int, next));
                } else if (auto* button = qobject_cast<QAbstractButton*>(object.data())) {
                    QMetaObject::invokeMethod(button, "clicked", Q_ARG(bool, !button->isChecked()));
                } else if (auto* a = qobject_cast<QAction*>(object.data())) {
                    QMetaObject::invokeMethod(a, "triggered",
                                              Q_ARG(bool, a->isCheckable() ? !a->isChecked() : false));
                }
                Pump(5);
            });
        }
        return called;
    }
    // The fit on its page: started with Minimize, and while it runs both windows swept, the Selector and the
    // analysis menu refused, then Stop; once it has ended, both windows as before it.
    void SweepFit(const TFitCase& fit) {
        SCOPED_TRACE(analysis::kAnalysisPageCaptions[fit.Tool]);
        StartWithEveryTool();
        graphs::TTeeGraph* g = PrepareFit(fit.Tool);
        ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        ASSERT_TRUE(frm && frm->CurrentTool() == fit.Tool);
        ASSERT_TRUE(frm->btMinimize->isVisible() && frm->btMinimize->isEnabled());
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        Boxes.AllowUnscripted(); // a fit that rewrites its earlier file asks once
        const std::vector<TRunPaneControl> graphTable = SwitchedOnFitGraphControls();
        const std::vector<TSeenControl> pageBefore = SweepFitPage(*frm, fit.Tool);
        ExpectNoStopOffered(pageBefore, "before the fit");
        const std::vector<TSeenControl> graphBefore = SweepGraphWindows();
        const bool swept = WhileTheFitRuns(
            *frm, [&] { return !frm->btClose->isEnabled(); }, // every fit greys Close until it ends
            [&] {
                Boxes.Clear();
                EXPECT_TRUE(g->FitRunning) << "the fit marks its graph busy";
                ExpectFitPage(fit, pageBefore, SweepFitPage(*frm, fit.Tool));
                // The keys first: a menu opened greys its items, a key reaches them without it.
                const std::string during = analysis::kAnalysisPageCaptions[fit.Tool] + std::string("'s fit");
                PressEveryBoundKey(g, during);
                ExpectWindow("fit", SweepGraphWindows(), true, graphTable);
                // The menus just read show what the fit greys: the routines behind those items, then the
                // keys the windows handle themselves.
                EXPECT_GT(CallEveryGreyedRoutine(g, during), 0);
                EXPECT_GT(PressEveryHandledKey(g, during), 1000);
                // What stays enabled and waits for the fit says so: the Selector, and a page of the menu.
                QWidget* chart = g->DataChart2D();
                UserChooseFromMenu(g->findChild<QMenu*>(QStringLiteral("PopupMnu2D")), {"Selector"},
                                   [&] { RightClick(chart, chart->rect().center()); });
                ChooseFromAnalysisMenu({"Math", "Linear Fit..."});
                EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{
                                             "Operation canceled while a fit is running !",
                                             "Cannot load the analysis window while a fit is running !"}));
                EXPECT_EQ(frm->CurrentTool(), fit.Tool);
                Boxes.Clear();
                for (QPushButton* b : {frm->btStop, frm->btMinimize})
                    if (b->isVisible() && b->isEnabled() && b->text().remove('&') == "Stop") {
                        UserClick(b);
                        break;
                    }
            });
        EXPECT_EQ(swept, fit.LetsUserIn)
            << "whether the fit lets the user in before it ends: " << ::testing::PrintToString(Boxes.Texts());
        EXPECT_FALSE(g->FitRunning);
        Boxes.Clear();
        const std::vector<TSeenControl> pageAfter = SweepFitPage(*frm, fit.Tool);
        ASSERT_EQ(pageAfter.size(), pageBefore.size());
        ExpectNoStopOffered(pageAfter, "once the fit has ended");
        // Nothing the user had before the fit stays greyed after it (the results' buttons follow the result).
        for (size_t k = 0; k < pageAfter.size(); ++k)
            if (pageBefore[k].Shown == TShown::Enabled) {
                EXPECT_NE(pageAfter[k].Shown, TShown::Greyed)
                    << pageAfter[k].Name << " once the fit has ended";
            }
        ExpectWindow("fit", SweepGraphWindows(), false, graphTable);
        frm->close();
    }
};

// Every page whose window offers Minimize, with every tool switched on, is one of the fits swept below.
TEST_F(FitControlsApp, EveryFitTheAnalysisWindowOffersIsSwept) {
    StartWithEveryTool();
    ASSERT_NE(ShowRamp(), nullptr);
    std::vector<int> offered, swept;
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), tool)) continue;
        if (analysis::AnalysisWindow()->btMinimize->isVisible()) offered.push_back(tool);
    }
    for (const TFitCase& c : kFitCases)
        swept.push_back(c.Tool);
    std::sort(swept.begin(), swept.end());
    EXPECT_EQ(offered, swept);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    analysis::AnalysisWindow()->close();
}

// During each fit, both windows: the analysis window's page and buttons (greyed but Stop and what the fit
// does not read) and the graph window of the graph it works on, which the fit marks busy: every control and
// item of its tool bar's menus and of the graph's menu against the fit's table. What would replace, remove or
// rebuild the traces the fit works on waits for its end; the Selector and the analysis menu's pages say so.
// Once it has ended, nothing the user had before it stays greyed. One program start a fit (a test each).
class FitSweepApp : public FitControlsApp, public ::testing::WithParamInterface<TFitCase> {};

TEST_P(FitSweepApp, LeavesTheUserWhatTheFitAllows) {
    SweepFit(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryFit, FitSweepApp, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<TFitCase>& info) {
                             std::string name;
                             for (const char* c = analysis::kAnalysisPageCaptions[info.param.Tool]; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// ---- the Calculates that let the user in while they work ------------------------------------------------

// The Calculates that let messages through as they work (to show their progress and take Stop), by the source
// of the page whose routine lets them through; each is set up as a user sets it up for a calculation that
// takes a while.
struct TLongCalculate {
    int Tool;
    const char* Source;
};
const TLongCalculate kLongCalculates[] = {
    {foundation::kToolFilter, "analysis/ui/FilterToolPage.cpp"},
    {foundation::kToolCVsim, "simulation/ui/CVSimPage.cpp"},
    {foundation::kToolENA, "analysis/ui/NoiseAnalysisPage.cpp"},
    {foundation::kToolLinearInterpolation, "analysis/ui/LinearInterpolationPage.cpp"},
};
// The other sources of the analysis and simulation windows that let messages through, and where they are
// swept or why not here.
const std::pair<const char*, const char*> kOtherLongWork[] = {
    {"simulation/ui/ZFitPageMinimize.cpp", "Z Fit's Minimize: a fit, swept by FitSweepApp"},
    {"analysis/ui/MultiExpPages.cpp", "Multi-exponential fit's Minimize: a fit, swept by FitSweepApp"},
    {"analysis/ui/VaspFitPage.cpp", "VASP Fit's Minimize: a fit, swept by FitSweepApp"},
    {"simulation/ui/CVFitPage.cpp", "CV Fit's Minimize: a fit, swept by FitSweepApp"},
    {"analysis/ui/DeleteShotsDialog.cpp",
     "Delete Shots: a window of its own that reads and writes the files it chose, no graph's trace"},
};

// Every source of the analysis and simulation windows whose routines let messages through while they work
// is one of the Calculates swept below or named above.
TEST(LongCalculateCensusApp, EveryCalculateThatLetsMessagesThroughIsSwept) {
    const std::filesystem::path src = std::filesystem::path(LU_SOURCE_DIR) / "src";
    std::set<std::string> found, named;
    for (const char* library : {"analysis", "simulation"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(src / library)) {
            const std::string rel = std::filesystem::relative(entry.path(), src).generic_string();
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp" ||
                rel.find("tests/") != std::string::npos)
                continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.find("processEvents(") != std::string::npos ||
                text.find("WaitProcessingMessages(") != std::string::npos)
                found.insert(rel);
        }
    for (const TLongCalculate& c : kLongCalculates)
        named.insert(c.Source);
    for (const auto& [source, why] : kOtherLongWork)
        named.insert(source);
    EXPECT_EQ(found, named)
        << "a source that lets messages through while it works and no row names, or a row "
           "whose source no longer does";
}

class LongCalculateSweepApp : public FitControlsApp, public ::testing::WithParamInterface<TLongCalculate> {};

// During each Calculate that lets the user in, the graph window of the graph it works on against the fit's
// table (what would replace, remove or rebuild its traces waits for the end or is refused, saying why) and
// every key the program's windows bind pressed: none changes the traces under the calculation or lets a
// command in. Once it has ended, the graph window as before it.
TEST_P(LongCalculateSweepApp, LeavesTheUserOnlyWhatTheCalculationAllows) {
    const TLongCalculate& c = GetParam();
    const std::string caption = analysis::kAnalysisPageCaptions[c.Tool];
    SCOPED_TRACE(caption);
    StartWithEveryTool();
    graphs::TTeeGraph* g = PrepareLongCalculate(c.Tool);
    ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_TRUE(frm && frm->CurrentTool() == c.Tool);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    Boxes.AllowUnscripted();
    // The fit's table, but the graph shows one file: its 3D view is offered, and refused while the
    // calculation works (once the result's file shows beside it, it is greyed). Noise Analysis shows its
    // results in graphs of their own beside the file's, each with its menu: what follows their data (the 3D
    // view, the removal of a graph, which the graph's mark refuses, the cycles, the copy to the equivalent
    // circuit tool) is left to the keys below, which press what each offers.
    std::list<std::string> names; // the rows' names stay where they are as rows are added
    const bool results = c.Tool == foundation::kToolENA;
    std::vector<std::pair<std::string, TRunUse>> moved = {
        {"PopupMnu2D>mnu3D", results ? TRunUse::Data : TRunUse::Refused}};
    if (results)
        for (const char* name :
             {"PopupMnu2D>mnuRemoveGraph", "chkCycleLoopSelection", "cmboCycleLoopSelection",
              "neCycleLoopSelection", "sbLess", "sbMore", "PopupMnu2D>mnuCopy>mnuCopyCondecon"})
            moved.emplace_back(name, TRunUse::Data);
    std::vector<TRunPaneControl> graphTable;
    for (const TRunPaneControl& r : SwitchedOnFitGraphControls()) {
        std::string row;
        for (const std::string& name : RowNames(r))
            if (std::none_of(moved.begin(), moved.end(), [&](const auto& m) { return m.first == name; }))
                row += (row.empty() ? "" : " ") + name;
        names.push_back(row);
        graphTable.push_back({r.Pane, names.back().c_str(), r.Use});
    }
    for (const auto& [name, use] : moved)
        graphTable.push_back({"fit", name.c_str(), use});
    std::vector<TRunPaneControl> graphTableAfter = graphTable;
    if (!results) graphTableAfter[graphTable.size() - moved.size()].Use = TRunUse::Idle; // the 3D view
    int pressed = 0;
    const bool swept = WhileTheFitRuns(
        *frm, [&] { return g->FitRunning; }, // the window marks the graph busy while a Calculate works
        [&] {
            Boxes.Clear();
            // The keys first: a menu opened greys its items, a key reaches them without it.
            pressed = PressEveryBoundKey(g, caption + "'s Calculate").first;
            ExpectWindow("fit", SweepGraphWindows(), true, graphTable);
            EXPECT_GT(CallEveryGreyedRoutine(g, caption + "'s Calculate"), 0);
            EXPECT_GT(PressEveryHandledKey(g, caption + "'s Calculate"), 1000);
            Boxes.Clear();
        },
        frm->btCalculate);
    EXPECT_TRUE(swept) << "the calculation ended before the user could act: "
                       << ::testing::PrintToString(Boxes.Texts());
    EXPECT_GT(pressed, 0);
    EXPECT_FALSE(g->FitRunning);
    ExpectWindow("fit", SweepGraphWindows(), false, graphTableAfter);
    Boxes.Clear();
    frm->close();
}

INSTANTIATE_TEST_SUITE_P(EveryLongCalculate, LongCalculateSweepApp, ::testing::ValuesIn(kLongCalculates),
                         [](const ::testing::TestParamInfo<TLongCalculate>& info) {
                             std::string name;
                             for (const char* c = analysis::kAnalysisPageCaptions[info.param.Tool]; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// ---- the questions of a run ------------------------------------------------------------------------------

// Every fit and every Calculate that lets the user in (the lists above, which their censuses check against
// the program), each run over a result file of an earlier run.
struct TQuestionRun {
    int Tool;
    bool Fit; // started with Minimize (and stopped at its first display), else with Calculate (to its end)
};
void PrintTo(const TQuestionRun& run, std::ostream* os) {
    *os << analysis::kAnalysisPageCaptions[run.Tool] << (run.Fit ? "'s Minimize" : "'s Calculate");
}
std::vector<TQuestionRun> QuestionRuns() {
    std::vector<TQuestionRun> runs;
    for (const TFitCase& f : kFitCases)
        runs.push_back({f.Tool, true});
    for (const TLongCalculate& c : kLongCalculates)
        runs.push_back({c.Tool, false});
    return runs;
}
// The runs among them that replace a result file of an earlier run after a question: the sweep below fails
// when one of them does not ask (so that it does not pass by asking nothing).
const int kRunsAskingToRewrite[] = {foundation::kToolCVfit, foundation::kToolRpSinAmplFit,
                                    foundation::kToolMultiExpFit, foundation::kToolFilter,
                                    foundation::kToolCVsim};

class RunQuestionsApp : public FitControlsApp, public ::testing::WithParamInterface<TQuestionRun> {
protected:
    // The number a label starts with (0 when none): "120 (Randomize)", "4000 / 100000".
    static int LeadingNumber(const QString& text) {
        int n = 0;
        for (QChar c : text) {
            if (!c.isDigit()) break;
            n = 10 * n + c.digitValue();
        }
        return n;
    }
    // The labels (or bars) of the run's results on its page, as the user sees them before and after it, by
    // their names; the last one counts the run's work.
    static std::vector<QWidget*> ResultLabels(analysis::TTeeAnalysisFrm& frm, int tool) {
        static const std::pair<int, std::vector<const char*>> kResults[] = {
            {foundation::kToolRpSinAmplFit, {"lChi2_RS", "lChiN_RS", "lIter_RS"}},
            {foundation::kToolCVfit, {"lChi2_CVF", "lChiN_CVF", "lNbIt_CVF"}},
            {foundation::kToolMultiExpFit, {"lChi2_MEF", "lChiN_MEF", "lNbIt_MEF"}},
            {foundation::kToolZfit, {"lChi2_ZF", "lChiN_ZF", "lNbIt_ZF"}},
            {foundation::kToolQcmFit, {"lChi2_QF", "lnbIt_QF"}},
            {foundation::kToolFilter, {"pgGlobal_FIL"}},
            {foundation::kToolCVsim, {"lN_CVS"}},
            {foundation::kToolENA, {"lbCycleNum_ENA"}},
            {foundation::kToolLinearInterpolation, {"pbWrite_INTPL"}},
        };
        std::vector<QWidget*> found;
        for (const auto& [own, names] : kResults)
            if (own == tool)
                for (const char* name : names)
                    found.push_back(Find<QWidget>(frm.Page(tool), name));
        return found;
    }
    static std::vector<std::string> Shown(analysis::TTeeAnalysisFrm& frm, int tool) {
        std::vector<std::string> texts;
        for (QWidget* w : ResultLabels(frm, tool)) {
            if (auto* label = qobject_cast<QLabel*>(w)) texts.push_back(label->text().toStdString());
            if (auto* bar = qobject_cast<QProgressBar*>(w)) texts.push_back(std::to_string(bar->value()));
        }
        return texts;
    }
    // What the run had done by now, as its page shows it: the evaluations or iterations it counts, the
    // share or the points done, the cycle analysed; for CV Fit (which shows its iterations once a chunk is
    // written) how many of its fitted values had left `cvStart`. Tafel's Minimize shows nothing before it
    // ends (it holds the event loop; its questions come before it): 0.
    int WorkDone(analysis::TTeeAnalysisFrm& frm, int tool, const numerics::TSimplexPoint& cvStart) {
        if (tool == foundation::kToolCVfit) {
            const numerics::TSimplexPoint now =
                simulation::CVfitParamsToVector(Program->SimulationSession().CVfit);
            int moved = 0;
            for (size_t k = 0; k < now.size(); ++k)
                moved += now[k] != cvStart[k] ? 1 : 0;
            return moved;
        }
        const std::vector<QWidget*> labels = ResultLabels(frm, tool);
        if (labels.empty()) return 0;
        if (auto* bar = qobject_cast<QProgressBar*>(labels.back())) return bar->value();
        const QString text = static_cast<QLabel*>(labels.back())->text();
        if (tool == foundation::kToolCVsim) return text.contains(" / ") ? LeadingNumber(text) : 0;
        if (tool == foundation::kToolENA) return text.startsWith(QStringLiteral("....")) ? 0 : 1;
        return LeadingNumber(text);
    }
    // The result file of the run on the graph's selected trace.
    static std::string ResultFileOf(graphs::TTeeGraph* g, int tool) {
        if (const std::string simulated = analysis::SimulatedFileName(tool); !simulated.empty())
            return simulated;
        const graphs::TChartTrace* trace = g->Traces()->SelectedTrace();
        if (!trace && g->Traces()->Count() > 0) trace = g->Traces()->At(0);
        std::string name;
        if (!trace || tool == foundation::kToolENA || tool == foundation::kToolLinearInterpolation ||
            !analysis::MakeResultFileName(datafiles::GetFileOrigName(trace->FileRecord()), tool,
                                          trace->GetInfo(), name, false))
            return {};
        return name;
    }
};

// A run over the result file of an earlier run asks every question (anything but a plain message) before it
// starts, when it has done nothing yet: "Rewrite <file> ?" comes then, Cancel keeps the file and the page as
// they were, and OK asks once for the whole run, whose displays then rewrite the file.
TEST_P(RunQuestionsApp, AsksBeforeTheRunStarts) {
    const TQuestionRun run = GetParam();
    const int tool = run.Tool;
    SCOPED_TRACE(analysis::kAnalysisPageCaptions[tool]);
    StartWithEveryTool();
    graphs::TTeeGraph* g = run.Fit ? PrepareFit(tool) : PrepareLongCalculate(tool);
    ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
    Boxes.AllowUnscripted(); // the plain messages of a run (its notes) are not what this looks at
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_TRUE(frm && frm->CurrentTool() == tool);
    const std::string result = ResultFileOf(g, tool);
    const bool asks = std::count(std::begin(kRunsAskingToRewrite), std::end(kRunsAskingToRewrite), tool) > 0;
    ASSERT_TRUE(!asks || !result.empty());
    if (!result.empty() && !std::filesystem::exists(result))
        std::ofstream(result, std::ios::binary) << "kept";
    const auto bytesOf = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string kept = result.empty() ? std::string() : bytesOf(result);
    const std::vector<std::string> before = Shown(*frm, tool);
    // CV Fit's values as the user typed them, as its run reads them from the page.
    if (tool == foundation::kToolCVfit)
        dynamic_cast<simulation::TCVFitPage*>(frm->Page(tool))->ReadCVfitSelection();
    const numerics::TSimplexPoint cvStart =
        simulation::CVfitParamsToVector(Program->SimulationSession().CVfit);
    // What the run had done as each box opened, in the order of the boxes.
    std::vector<int> doneAtBox;
    Boxes.OnShown([&](const std::string&) { doneAtBox.push_back(WorkDone(*frm, tool, cvStart)); });
    const std::string rewrite =
        result.empty() ? std::string() : "Rewrite " + platform::ReadableName(result) + " ?";
    const auto asked = [&](const char* pass) {
        int rewrites = 0;
        const std::vector<lu::test::TShownBox> boxes = Boxes.Shown();
        EXPECT_EQ(boxes.size(), doneAtBox.size());
        for (size_t k = 0; k < boxes.size() && k < doneAtBox.size(); ++k) {
            // A plain message (OK alone) asks nothing; any other box is a question.
            if ((boxes[k].Flags & 0x0F) == platform::MB_OK) continue;
            EXPECT_EQ(doneAtBox[k], 0)
                << pass << ": \"" << boxes[k].Text << "\" opened once the run had worked";
            rewrites += boxes[k].Text == rewrite ? 1 : 0;
        }
        EXPECT_EQ(rewrites, asks ? 1 : 0) << pass << ": " << ::testing::PrintToString(Boxes.Texts());
        doneAtBox.clear();
        Boxes.Clear();
    };
    QPushButton* start = run.Fit ? frm->btMinimize : frm->btCalculate;
    // A fit is stopped at its first display (a question it asks in its middle comes before), a Calculate
    // runs to its end.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        for (QPushButton* b : {frm->btStop, frm->btMinimize})
            if (b->isVisible() && b->isEnabled() && b->text().remove('&') == "Stop") {
                UserClick(b);
                return;
            }
    });
    if (run.Fit) stop.start(0);

    // Cancel (CV Fit first asks to switch to I against Ewe: Yes).
    Boxes.Answer({tool == foundation::kToolCVfit ? platform::IDYES : platform::IDCANCEL, platform::IDCANCEL});
    UserClick(start);
    asked("Cancel");
    if (asks) {
        EXPECT_EQ(bytesOf(result), kept) << "Cancel keeps the file";
        // CV Sim's points label shows the count of its grid once the parameters are read, run or not.
        if (tool != foundation::kToolCVsim) {
            EXPECT_EQ(Shown(*frm, tool), before) << "Cancel keeps the page as it was";
        }
    }

    // OK: asked once, and the run writes its result.
    Boxes.Answer({platform::IDOK});
    UserClick(start);
    asked("OK");
    stop.stop();
    Boxes.OnShown(nullptr);
    if (asks) {
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        EXPECT_TRUE(datafiles::OpenFileData(result, header, rec)) << "the run wrote its result";
    }
    frm->close();
}

INSTANTIATE_TEST_SUITE_P(EveryRun, RunQuestionsApp, ::testing::ValuesIn(QuestionRuns()),
                         [](const ::testing::TestParamInfo<TQuestionRun>& info) {
                             std::string name;
                             for (const char* c = analysis::kAnalysisPageCaptions[info.param.Tool]; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// While a page's Minimize runs (a multi-exponential fit, which lets the user in between its steps), the
// analysis menu's pages wait for it, as they wait for the fits the program counts as running: the window
// keeps the fit's page, whose buttons but Stop stay greyed, and says why.
TEST_F(ControlsDuringRunApp, ThePagesOfTheAnalysisMenuWaitForTheMinimizeThatRuns) {
    Start();
    ShowMainWindow();
    ASSERT_NE(ShowFileBesideTheForm("ramp.kxr",
                                    graphs::test::DataFileBytes({4, 6, 11}, 20, 6,
                                                                [](int var, int i) {
                                                                    return var == 4   ? i
                                                                           : var == 6 ? 0.01 * i
                                                                                      : 1e-3 * i;
                                                                }),
                                    4, 6),
              nullptr);
    ChooseFromAnalysisMenu({"Math", "Multi-exponential fit..."});
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    ASSERT_EQ(frm->CurrentTool(), foundation::kToolMultiExpFit);
    ASSERT_TRUE(frm->btMinimize->isEnabled());
    const bool chosen = WhileTheFitRuns(
        *frm, [&] { return frm->btStop->isEnabled(); },
        [&] {
            Boxes.AllowUnscripted();
            ChooseFromAnalysisMenu({"Math", "Linear Fit..."});
            EXPECT_EQ(Boxes.Texts(),
                      std::vector<std::string>{"Cannot load the analysis window while a fit is running !"});
            Boxes.Clear();
            EXPECT_EQ(frm->CurrentTool(), foundation::kToolMultiExpFit);
            EXPECT_FALSE(frm->btCalculate->isEnabled());
            UserClick(frm->btStop);
        });
    ASSERT_TRUE(chosen) << "the fit ended before the user could act";
    // Once it has ended, the menu's pages open again.
    ChooseFromAnalysisMenu({"Math", "Linear Fit..."});
    EXPECT_EQ(frm->CurrentTool(), foundation::kToolLinearFit);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    frm->close();
}

// CV Sim's page while it simulates: the window's buttons, the mechanism, its panel of tabs (the steps and the
// setup with the scan), the examples and the initial concentration and potential are locked, and come back
// once it is done. A click on the greyed Calculate starts nothing.
TEST_F(ControlsDuringRunApp, CvSimLocksItsMechanismAndButtonsWhileItSimulates) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 6, 8);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* page = dynamic_cast<simulation::TCVSimPage*>(frm->Page(25));
    ASSERT_NE(page, nullptr);
    // Many scans of many points (the most a simulation takes): long enough to be used while it runs.
    RunLockTypeNumber(page->neNbal_CVS, "25");
    RunLockTypeNumber(page->neNperBal_CVS, "4000");

    struct TCvSimRow {
        const char* Name;
        QWidget* Control;
        bool Running, Stopped;
    };
    const std::vector<TCvSimRow> rows = {
        {"Calculate", frm->btCalculate, false, true},
        {"Close", frm->btClose, false, true},
        {"Copy results", frm->btCopyRes, false, true},
        {"Save", frm->btSave, false, true},
        {"mechanism", page->Mech.cbMecanism, false, true},
        {"mechanism panel", page->Mech.PageControl, false, true},
        {"Example", page->Mech.bExample, false, true},
        {"CB0", page->Mech.neCB0, false, true},
        {"Ei", page->neEi_CVS, false, true},
        {"scan rate", page->neVb_CVS, false, true},
        {"number of scans", page->neNbal_CVS, false, true},
        {"points per scan", page->neNperBal_CVS, false, true},
    };
    const auto states = [&] {
        std::vector<bool> s;
        for (const TCvSimRow& r : rows)
            s.push_back(r.Control->isEnabled());
        return s;
    };
    std::vector<bool> running;
    int calculations = 0;
    bool pressedGreyed = false;
    QTimer::singleShot(0, [&] {
        running = states();
        // The user presses the greyed Calculate: nothing starts.
        QTest::mouseClick(frm->btCalculate, Qt::LeftButton);
        pressedGreyed = true;
    });
    const std::string file = analysis::SimulatedFileName(25);
    std::filesystem::remove(file);
    QObject::connect(frm->btCalculate, &QPushButton::clicked, [&] { ++calculations; });
    UserClick(frm->btCalculate);
    EXPECT_TRUE(pressedGreyed) << "the simulation ended before the user could act";
    EXPECT_EQ(calculations, 1);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<bool> stopped = states();
    ASSERT_EQ(running.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(running[k], rows[k].Running) << rows[k].Name << " while simulating";
        EXPECT_EQ(stopped[k], rows[k].Stopped) << rows[k].Name << " once done";
    }
    frm->close();
}

} // namespace
} // namespace lu::app::test
