#pragma once
// The program's start-up and shutdown, written out in order.
#include <QApplication>
#include <memory>
#include <string>

#include "foundation/ToolOffer.h"

namespace lu::platform {
class TScreenFit;
class IMessageBoxService;
class IFileChooserService;
} // namespace lu::platform

namespace lu::graphs {
class IAnalysisTargets;
} // namespace lu::graphs

namespace lu::analysis {
class TAnalysisSession;
} // namespace lu::analysis

namespace lu::simulation {
struct TSimulationSession;
} // namespace lu::simulation

namespace lu::experiments {
class TfMainForm;
class TfLuAbout;
class TGraphWindowServices;
class TInternetManager;
} // namespace lu::experiments

namespace lu::app {

class TProgramSettings;

// The application object: a failure that leaves an event handler (nobody caught it) goes to the
// exception logger's top-level handler, which logs it and shows the "Application error" dialog,
// instead of crossing the event loop.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Every subsystem's initialisation, in order, before any window exists. Re-runnable.
void InitialiseSubsystems(int argc, const char* const* argv);
// The finalisations, in reverse order.
void FinaliseSubsystems();

// Everything the running program holds while its event loop runs: the dialogs' services, the splash,
// the main window with its graph window, the online check, and every seam bound. Made once a
// QApplication exists (after InitialiseSubsystems); destroying it closes the windows, unbinds the seams
// and leaves the subsystems for FinaliseSubsystems. The start-up test makes one as main does.
// The dialogs' services a test gives the program in place of the real dialogs (not owned).
struct TProgramOptions {
    platform::IMessageBoxService* MessageBoxes = nullptr;
    platform::IFileChooserService* FileChoosers = nullptr;
};

class TProgram {
public:
    explicit TProgram(const TProgramOptions& options = {});
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    experiments::TfMainForm& MainForm() { return *Form; }
    experiments::TGraphWindowServices& GraphWindows() { return *Graphs; }
    experiments::TInternetManager& Internet() { return *InternetCheck; }
    platform::IMessageBoxService& MessageBoxes() { return *Boxes; }
    platform::IFileChooserService& FileChoosers() { return *Choosers; }
    // The sections of the options file.
    TProgramSettings& Settings() { return *OptionsSections; }
    // The analysis window's session: the tools' settings, stop request and last results.
    analysis::TAnalysisSession& AnalysisSession() { return *Analysis; }
    // The simulation tools' session: the CV pages' records, the examples' state and the user circuits.
    simulation::TSimulationSession& SimulationSession() { return *Simulation; }
    // The program's mode and the build switches of the tools it keeps closed: set here at start-up and
    // never changed by the program (tests open the closed tools through it).
    foundation::TToolOffer& ToolOffer() { return Offer; }

private:
    // Every window shown inside the screen's free area (first made, last gone).
    std::unique_ptr<platform::TScreenFit> ScreenFit;
    std::unique_ptr<platform::IMessageBoxService> OwnBoxes;
    std::unique_ptr<platform::IFileChooserService> OwnChoosers;
    platform::IMessageBoxService* Boxes = nullptr;
    platform::IFileChooserService* Choosers = nullptr;
    std::unique_ptr<experiments::TInternetManager> InternetCheck;
    std::unique_ptr<simulation::TSimulationSession> Simulation; // before the settings that write its circuits
    std::unique_ptr<TProgramSettings> OptionsSections;
    foundation::TToolOffer Offer{foundation::kProgramModeStandard};
    std::unique_ptr<experiments::TGraphWindowServices> Graphs;
    std::unique_ptr<graphs::IAnalysisTargets> AnalysisTargets; // the graph windows as the tools see them
    std::unique_ptr<analysis::TAnalysisSession> Analysis;
    std::unique_ptr<experiments::TfLuAbout> Splash;
    std::unique_ptr<experiments::TfMainForm> Form;
};

// The close that a desktop logout or shutdown asks for (SIGTERM), bridged onto the event loop while the
// object lives: a modal window open on top is closed first (as its Cancel or frame would), then the main
// window is closed as a termination (TfMainForm::CloseOnTermination: no question waits for an answer),
// tried again until start-up, which refuses any close, has ended.
class TTerminationClose {
public:
    explicit TTerminationClose(experiments::TfMainForm& form);
    ~TTerminationClose();
    TTerminationClose(const TTerminationClose&) = delete;
    TTerminationClose& operator=(const TTerminationClose&) = delete;
    // False when the signals could not be bridged (another bridge is active).
    bool Active() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

// The build date as day/month/year without leading zeros ("Aug 26 2014" -> "26/8/2014"); the
// compiler's date text by default.
std::string BuildDateText(const char* compilerDate = __DATE__);

// The main window's caption: "Ondrix Luvenor V5.56", with " - [DEBUG]" in debug mode.
std::string MainWindowTitle(bool debugMode);

// Initialises every subsystem in order, shows the main window and runs the message loop.
// Returns the process exit code.
int RunProgram(int argc, char** argv);

} // namespace lu::app
