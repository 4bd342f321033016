/*
 * Lists the entries of the application log in a window and writes the listed rows to a text file
 * the user picks. ShowLogWindow builds the form, fills it once and runs it modally, so entries
 * logged while it is open do not appear. The Save menu item asks for a path and hands it to
 * SaveToFile; its refusal or failure comes back as a reason, which Save throws so that the handler
 * given to the guard can show it.
 */
#include "foundation/ui/LogForm.h"

#include "foundation/LuException.h"
#include "foundation/LuGuards.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"

#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace lu::foundation {

TfLOGform::TfLOGform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fLOGform"));
    setWindowTitle(QStringLiteral("Messages File"));
    resize(700, 450);
    auto* menu = new QMenuBar(this);
    QAction* save = menu->addAction(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("mnuSave"));
    connect(save, &QAction::triggered, this, [this] { Save(); });
    ListViewLog = new QTreeWidget(this);
    ListViewLog->setObjectName(QStringLiteral("ListViewLog"));
    ListViewLog->setRootIsDecorated(false);
    ListViewLog->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Kind"), QStringLiteral("Text")});
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(ListViewLog);
}

void TfLOGform::Fill() {
    // Repainting is held back while the rows are rebuilt, so a long log is not redrawn row by row.
    ListViewLog->setUpdatesEnabled(false);
    ListViewLog->clear();
    for (const TLogEntry& e : ApplicationLogEntries())
        new QTreeWidgetItem(ListViewLog, {platform::FromWin1252(e.Time), platform::FromWin1252(e.Kind),
                                          platform::FromWin1252(e.Text)});
    ListViewLog->setUpdatesEnabled(true);
}

bool TfLOGform::SaveToFile(const std::string& path, std::string* reason) const {
    // The messages shown are the log's newest: saved over the log itself they would cut it.
    if (platform::IsSameFile(path, ApplicationLogPath())) {
        if (reason) *reason = "it is the messages file shown";
        return false;
    }
    std::string text;
    for (int i = 0; i < ListViewLog->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListViewLog->topLevelItem(i);
        // A row of "10:15", "Info" and "Started" becomes "[10:15] Info > Started" and CR LF. The
        // whole text is gathered first, so the file is replaced in one step.
        text += "[" + platform::ToWin1252(item->text(0)) + "] " + platform::ToWin1252(item->text(1)) + " > " +
                platform::ToWin1252(item->text(2)) + "\r\n";
    }
    return platform::ReplaceFileAtomically(path, text, reason);
}

void TfLOGform::Save() {
    // The user asked for the file: a save that fails is told, not only logged.
    GuardedVoid(
        "TfLOGform", "Save1Click", {},
        [] { MsgBoxW("Cannot save the messages: " + DescribeCurrentFailure() + " !", kProductCaption); },
        [this] {
            const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save"), QString(),
                                                              QStringLiteral("TXT File (*.txt)"), nullptr,
                                                              QFileDialog::DontUseNativeDialog);
            // An empty path means that the file dialog was cancelled: nothing is written and
            // nothing is told.
            if (path.isEmpty()) return;
            std::string reason;
            // The path takes the encoding Qt uses for file names, unlike the row texts, which are
            // written in Windows-1252.
            const std::string file = QFile::encodeName(path).toStdString();
            if (!SaveToFile(file, &reason))
                throw EResult::CreateText("cannot write " + platform::ReadableName(file) + " (" + reason +
                                          ")");
        });
}

void ShowLogWindow(const std::string& title) {
    GuardedVoid("", "ShowLogWindow", {title}, [&] {
        TfLOGform form;
        form.Fill();
        if (!title.empty()) form.setWindowTitle(platform::FromWin1252(title));
        form.exec();
    });
}

} // namespace lu::foundation
