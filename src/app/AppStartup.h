#pragma once
// The program's start-up and shutdown, written out in order.
#include <QApplication>
#include <string>

namespace lu::app {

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

// The build date as day/month/year without leading zeros ("Aug 26 2014" -> "26/8/2014"); the
// compiler's date text by default.
std::string BuildDateText(const char* compilerDate = __DATE__);

// The main window's caption: "Ondrix Luvenor V5.56", with " - [DEBUG]" in debug mode.
std::string MainWindowTitle(bool debugMode);

// Initialises every subsystem in order, shows the main window and runs the message loop.
// Returns the process exit code.
int RunProgram(int argc, char** argv);

} // namespace lu::app
