#include "AppStartup.h"

#include "platform/Folders.h"
#include "platform/ui/QtMessageBoxService.h"

#include <QApplication>
#include <QMainWindow>

namespace lu::app {

int RunProgram(int argc, char** argv) {
    platform::SetCommandLine(argc, argv);
    QApplication app(argc, argv);
    platform::TQtMessageBoxService boxes;
    platform::SetMessageBoxService(&boxes);

    QMainWindow window;
    window.setObjectName(QStringLiteral("fMainForm"));
    window.setWindowTitle(QStringLiteral("Ondrix Luvenor V5.56"));
    window.resize(1024, 700);
    window.show();
    const int rc = app.exec();
    platform::SetMessageBoxService(nullptr);
    return rc;
}

} // namespace lu::app
