#include "app/AppStartup.h"

#include "app/AppServices.h"
#include "analysis/AnalysisSession.h"
#include "app/ProgramSettings.h"
#include "simulation/SimulationSession.h"
#include "analysis/ui/DeleteShotsDialog.h"
#include "analysis/ui/TeeAnalysis.h"
#include "instruments/DeviceErrors.h"

#include "datafiles/VarCatalogue.h"
#include "foundation/Services.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/OnlineCheck.h"
#include "experiments/ui/AboutForm.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "foundation/CodeConverters.h"
#include "foundation/GlobalTables.h"
#include "foundation/GlobalsLog.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/LuTechID.h"
#include "foundation/OptionsFile.h"
#include "foundation/RefElectrodes.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "foundation/WindowMessages.h"
#include "graphs/model/GraphModel.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ScreenRatio.h"
#include "graphs/windows/ui/AnalysisTargets.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/Ondlib_func.h"
#include "instruments/TechniqueLoading.h"
#include "platform/ui/QtFileChooserService.h"
#include "platform/ui/ScreenFit.h"
#include "simulation/SimulationServices.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "techniques/model/TechniqueFactory.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Services.h"
#include "textio/ExportTarget.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/QtMessageBoxService.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace lu::app {
namespace {

constexpr const char* kProductTitle = "Ondrix Luvenor";
constexpr const char* kVersionCaption = "Ondrix Luvenor V5.56";
constexpr const char* kVersionStartText = "Application start: Ondrix Luvenor v5.56";

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        foundation::MyHandleExceptionAdv(std::current_exception());
        return false;
    }
}

void InitialiseSubsystems(int argc, const char* const* argv) {
    platform::SetCommandLine(argc, argv);
    // Foundation.
    foundation::InitialiseFormatting();     // locale separators, ASCII unit texts
    foundation::InitialiseFolders();        // program folder, debug mode
    foundation::InitialiseApplicationLog(); // the log beside the program and its named lock
    foundation::InitialiseGeneralLogs();
    foundation::InitialiseSettingChoices();
    foundation::InitialiseGlobalTables(); // leaves the program when the tables cannot be had
    foundation::InitialiseCodeConverters();
    foundation::InitialiseTechIDTable();
    foundation::InitialiseOptionsFile();
    foundation::InitRefElectrodes();
    techniques::InitialiseTechniqueFactory();
    // Services that later subsystems give the foundation.
    graphs::InitialiseGraphModel(); // formula engine, graph types, representations of the techniques
    instruments::InitialiseInstrumentCatalogue();
    graphs::InitialiseGraphRepresentations();
    graphs::InitialiseScreenRatio();
    instruments::InitialiseRunPath(); // device error manager
    foundation::SetProgramKind(0);
}

void FinaliseSubsystems() {
    experiments::FinaliseExperimentList();
    instruments::FreeOndlibLibrary(); // after the last connection went with its experiment
    instruments::FinaliseRunPath();
    // The file selection window and any graph window left go with the program; a program started
    // again in this process (the tests) makes its own from its own settings.
    graphs::GraphWinManager().Reset();
    graphs::FinaliseGraphModel();
    foundation::FinaliseRefElectrodes();
    foundation::FinaliseOptionsFile();
    foundation::FinaliseCodeConverters();
    foundation::FinaliseGlobalTables();
    foundation::FinaliseApplicationLog();
}

std::string BuildDateText(const char* compilerDate) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char month[4] = {};
    int day = 0, year = 0;
    if (!compilerDate || std::sscanf(compilerDate, "%3s %d %d", month, &day, &year) != 3)
        return std::string();
    for (int m = 0; m < 12; ++m) {
        if (std::strcmp(month, kMonths[m]) == 0)
            return std::to_string(day) + "/" + std::to_string(m + 1) + "/" + std::to_string(year);
    }
    return std::string();
}

namespace {

// What saves and exports killed on the way (a crash, a logout that did not wait) left in the folders the
// program writes: the settings, the options, the layouts and the log in the user's folders, the exports
// and results beside the data files (the folder last used, the default data folder). Whatever their age:
// what a live copy of the program still writes or uses, it holds, and that stays.
void RemoveTemporariesOfKilledSaves() {
    // The temporaries of the atomic saves (platform/Files.h) and of the text exports (textio/ExportTarget.h).
    constexpr const char* kSaveTemporaryPrefix = ".~lu";
    const std::vector<foundation::TTemporaryName> kinds = {{kSaveTemporaryPrefix, ""},
                                                           {kSaveTemporaryPrefix, ".tmp"},
                                                           {textio::kTextExportTempPrefix, ".tmp"},
                                                           {textio::kDigiElchTempPrefix, ".tmp"},
                                                           {textio::kMergedTempPrefix, ".tmp"}};
    std::set<std::string> folders;
    for (const platform::EUserFolder kind :
         {platform::EUserFolder::Config, platform::EUserFolder::State, platform::EUserFolder::Cache})
        folders.insert(foundation::WritableFolder(kind));
    folders.insert(foundation::WindowsFolder());
    folders.insert(foundation::DataFolder());
    folders.insert(foundation::GetDataDir());
    for (const std::string& folder : folders)
        if (!folder.empty()) foundation::RemoveUnheldTemporaries(folder, kinds);
}

} // namespace

std::string MainWindowTitle(bool debugMode) {
    return std::string(kVersionCaption) + (debugMode ? " - [DEBUG]" : "");
}

TProgram::TProgram(const TProgramOptions& options) {
    QApplication::setApplicationName(QString::fromLatin1(kProductTitle));
    ScreenFit = std::make_unique<platform::TScreenFit>();
    qApp->installEventFilter(ScreenFit.get());
    if (!options.MessageBoxes) OwnBoxes = std::make_unique<platform::TQtMessageBoxService>();
    if (!options.FileChoosers) OwnChoosers = std::make_unique<platform::TQtFileChooserService>();
    Boxes = options.MessageBoxes ? options.MessageBoxes : OwnBoxes.get();
    Choosers = options.FileChoosers ? options.FileChoosers : OwnChoosers.get();
    InternetCheck = std::make_unique<experiments::TInternetManager>();
    InternetCheck->ProgramDir = foundation::ProgramFolder();
    Simulation = std::make_unique<simulation::TSimulationSession>();
    OptionsSections = std::make_unique<TProgramSettings>(foundation::UserSettings(), InternetCheck->Settings,
                                                         Simulation->UserCircuits);
    // The web server of the online check: configurable, none by default (the installed fallback file
    // then decides).
    if (const char* web = std::getenv("LU_WEB_BASE_URL")) experiments::SetWebServerAddresses(web, "");
    Graphs = std::make_unique<experiments::TGraphWindowServices>();
    AnalysisTargets = std::make_unique<graphs::TGraphWindowsTargets>(graphs::GraphWinManager());
    Analysis = std::make_unique<analysis::TAnalysisSession>(*AnalysisTargets, Offer);
    InstallServices(*this);
    // The device error manager was made before the application: its one-second timer starts now.
    if (instruments::TDeviceErrorsManager* errors = instruments::DeviceErrorsManager())
        errors->EnableTimer(true);
    editors::InitialiseTechniqueForms();
    if (!foundation::DebugMode()) {
        Splash = std::make_unique<experiments::TfLuAbout>();
        Splash->SetSplashMode();
        Splash->show();
        Splash->repaint();
        QApplication::processEvents();
    }
    foundation::WriteLogMessage("Info", std::string(52, '*'));
    foundation::WriteLogMessage("Info", std::string(kVersionStartText) + "  " + BuildDateText());
    // The graph types come first: the graph the main window builds starts from the default one.
    graphs::LoadGraphTypes();
    // The browser's graph frame docks the graph window as the main window is built.
    Form = std::make_unique<experiments::TfMainForm>(Splash.get(), OptionsSections->Sections());
    // The graph windows' buttons show the tools last chosen (read from the options file just now).
    graphs::GraphWinManager().RestoreToolButtons();
    InstallWindowServices(*this);
    LogPendingSeams(); // debug mode: what is not built yet, by name (the debug window shows it too)
    catalogue::CheckTechniqueTables(catalogue::TechniqueTables()); // the row check, once the window exists
    RemoveTemporariesOfKilledSaves();
}

TProgram::~TProgram() {
    foundation::GuardedVoid("TProgram", "Close", {}, [&] {
        if (instruments::TDeviceErrorsManager* errors = instruments::DeviceErrorsManager()) {
            errors->EnableTimer(false);
            errors->RemoveObservers();
        }
        foundation::FoundationServices().DebugLines.Unbind();
        analysis::ReleaseAnalysisWindow(); // it draws on the graphs
        analysis::ReleaseDeleteShots();    // and so does the shots dialog
        // The graph window docked in the main window goes first, while the window around it is whole.
        if (Graphs) Graphs->CloseGraphWindow();
        Form.reset();
        Splash.reset();
    });
    RemoveServices();
    Analysis.reset();
    AnalysisTargets.reset();
    Graphs.reset();
    OptionsSections.reset();
    Simulation.reset(); // after the settings that write its circuits
    InternetCheck.reset();
    OwnChoosers.reset();
    OwnBoxes.reset();
    qApp->removeEventFilter(ScreenFit.get());
}

namespace {

// How often a close asked for by a termination signal is tried again while something holds it up.
constexpr int kTerminationRetryMs = 200;

// One try of a close asked for by a termination signal: a modal window open on top is closed (as its
// Cancel or the window's frame would) and the main window is closed once none is left. True when
// nothing is left to try: the main window has closed, or it refused after start-up.
bool CloseForTermination(experiments::TfMainForm& form) {
    if (!form.isVisible()) return true;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != &form) {
        // The close of the main window waits for the next try, once the dialog's own loop has ended.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return false;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    form.CloseOnTermination();
    return !form.isVisible() || form.StartupDone();
}

} // namespace

struct TTerminationClose::TImpl {
    explicit TImpl(experiments::TfMainForm& form)
        : Signals([this, &form](int) {
              if (!CloseForTermination(form)) Retry.start();
          }) {
        Retry.setInterval(kTerminationRetryMs);
        QObject::connect(&Retry, &QTimer::timeout, [this, &form] {
            if (CloseForTermination(form)) Retry.stop();
        });
    }
    QTimer Retry;
    platform::TTerminationSignals Signals;
};

TTerminationClose::TTerminationClose(experiments::TfMainForm& form) : Impl(std::make_unique<TImpl>(form)) {}

TTerminationClose::~TTerminationClose() = default;

bool TTerminationClose::Active() const {
    return Impl->Signals.Active();
}

int RunProgram(int argc, char** argv) {
    int rc = 1;
    TApplication app(argc, argv);
    // The start-up's own messages (no memory for the tables, no data folder) reach the user too.
    platform::TQtMessageBoxService startupBoxes;
    platform::PlatformServices().MessageBoxes.Bind(&startupBoxes);
    InitialiseSubsystems(argc, argv);
    try {
        TProgram program;
        program.MainForm().show();
        // A desktop logout (SIGTERM) closes the window as the user would, so that what a normal close
        // saves is saved, without waiting on any question. A dialog open at that moment (start-up's file
        // selection or error box, any modal window) is closed first, and the close is tried again until
        // start-up, which refuses it, has ended.
        TTerminationClose termination(program.MainForm());
        rc = app.exec();
    } catch (...) {
        // Failures outside any event handler (creating the main window, leaving the loop).
        foundation::MyHandleExceptionAdv(std::current_exception());
    }
    FinaliseSubsystems();
    platform::PlatformServices().MessageBoxes.Unbind();
    return rc;
}

} // namespace lu::app
