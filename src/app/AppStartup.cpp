#include "AppStartup.h"

#include "foundation/GlobalsLog.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/ui/ExceptionForm.h"
#include "platform/Folders.h"
#include "platform/ui/QtMessageBoxService.h"
#include "platform/ui/QtText.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <cstdio>
#include <cstring>

namespace lu::app {
namespace {

constexpr const char* kProductTitle = "Ondrix Luvenor";
constexpr const char* kVersionCaption = "Ondrix Luvenor V5.56";
constexpr const char* kVersionStartText = "Application start: Ondrix Luvenor v5.56";

// Stands in for the main window until the real one exists: its creation and closing write the
// program's start and close lines.
class TPlaceholderMainForm : public QMainWindow {
public:
    TPlaceholderMainForm() {
        setObjectName(QStringLiteral("fMainForm"));
        setWindowTitle(platform::FromWin1252(MainWindowTitle(foundation::DebugMode())));
        resize(1024, 700);
        foundation::WriteLogMessage("Info", std::string(52, '*'));
        foundation::WriteLogMessage("Info", std::string(kVersionStartText) + "  " + BuildDateText());
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        foundation::WriteLogMessage("Info", "Application close");
        QMainWindow::closeEvent(event);
    }
};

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
    foundation::InitialiseFormatting();     // locale separators, ASCII unit texts
    foundation::InitialiseFolders();        // program folder, debug mode
    foundation::InitialiseApplicationLog(); // the log beside the program and its named lock
    foundation::InitialiseGeneralLogs();
    foundation::SetProgramKind(0);
}

void FinaliseSubsystems() {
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

std::string MainWindowTitle(bool debugMode) {
    return std::string(kVersionCaption) + (debugMode ? " - [DEBUG]" : "");
}

int RunProgram(int argc, char** argv) {
    InitialiseSubsystems(argc, argv);
    int rc = 1;
    {
        TApplication app(argc, argv);
        QApplication::setApplicationName(QString::fromLatin1(kProductTitle));
        platform::TQtMessageBoxService boxes;
        platform::SetMessageBoxService(&boxes);
        foundation::InstallErrorDialog();
        try {
            TPlaceholderMainForm mainForm;
            mainForm.show();
            rc = app.exec();
        } catch (...) {
            // Failures outside any event handler (creating the main window, leaving the loop).
            foundation::MyHandleExceptionAdv(std::current_exception());
        }
        foundation::SetErrorDialogHook(nullptr);
        platform::SetMessageBoxService(nullptr);
    }
    FinaliseSubsystems();
    return rc;
}

} // namespace lu::app
