/*
 * Lets the user pick raw data files, an output folder and a name prefix, then hands them to
 * RunBatchFiles, which works on the browser through a small host object. The files are kept twice:
 * in run order in Files, and in the dialog's order in the list box. A click on Run reads the boxes
 * as they stand at that moment. Choosing files or a folder also moves the shared data folder,
 * where the file dialog opens and where the output goes when no folder was picked.
 */
#include "experiments/ui/BatchForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <filesystem>

#include "experiments/BatchRun.h"
#include "experiments/LuExperiment.h"
#include "experiments/MainFormLogic.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "platform/FileChooserService.h"
#include "platform/Folders.h"
#include "platform/ui/QtText.h"

namespace lu::experiments {
namespace {

// Answers the batch run's requests with the browser's own methods, so the tree, the panes and the
// experiment change together as they do when the user acts. It holds only a reference, so the
// browser must outlive it.
class TBrowserBatchHost : public IBatchHost {
public:
    explicit TBrowserBatchHost(TBrowser& browser) : Browser(browser) {}
    TExperiment* CurrentExperiment() override { return Browser.GetCurExperiment(); }
    bool RemoveTechniques() override { return Browser.RemoveTechniques(); }
    bool AddTechniquesOfFile(const std::string& file) override {
        // This call also stores what the shown pane holds before it moves to another node. In the
        // next call the first -1 says that the technique comes from the file, the second that it
        // goes to the end, and false leaves the tree's current node alone.
        Browser.ForceSelection(4);
        return Browser.AddTechnique(-1, file, -1, false);
    }
    bool RunBatch(instruments::TDeviceSynchroList& synchro) override { return Browser.RunBatch(synchro); }
    void WaitWhileRunning() override {
        TExperiment* e = Browser.GetCurExperiment();
        // The current experiment is asked for again on each turn, because the events handled in
        // between can change the selection or remove the experiment; with none current the wait
        // ends. The pause of 100 ms keeps this to about ten looks a second at most.
        while (e && e->IsRunning()) {
            QApplication::processEvents(QEventLoop::AllEvents, 100);
            QThread::msleep(100);
            e = Browser.GetCurExperiment();
        }
        Browser.UpdateControls();
    }

private:
    TBrowser& Browser;
};

} // namespace

TfBatchFilesSelectionFrm::TfBatchFilesSelectionFrm(TBrowser& browser, QWidget* parent)
    : QDialog(parent), Browser(browser) {
    setObjectName(QStringLiteral("fBatchFilesSelectionFrm"));
    setWindowTitle(QStringLiteral("Batch Files Selection"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Batch Files List")));
    lstboxBatchFiles = new QListWidget;
    lstboxBatchFiles->setObjectName(QStringLiteral("lstboxBatchFiles"));
    layout->addWidget(lstboxBatchFiles, 1);
    auto* select = new QPushButton(QStringLiteral("Select..."));
    select->setObjectName(QStringLiteral("btnSelectBatchFiles"));
    layout->addWidget(select);
    auto* dir = new QHBoxLayout;
    dir->addWidget(new QLabel(QStringLiteral("Output folder")));
    edtOutputDir = new QLineEdit;
    edtOutputDir->setObjectName(QStringLiteral("edtOutputDir"));
    edtOutputDir->setReadOnly(true);
    dir->addWidget(edtOutputDir, 1);
    auto* dirButton = new QPushButton(QStringLiteral("..."));
    dirButton->setObjectName(QStringLiteral("btnSelectDir"));
    dir->addWidget(dirButton);
    layout->addLayout(dir);
    auto* prefix = new QHBoxLayout;
    prefix->addWidget(new QLabel(QStringLiteral("Prefix")));
    edtPrefix = new QLineEdit;
    edtPrefix->setObjectName(QStringLiteral("edtPrefix"));
    prefix->addWidget(edtPrefix, 1);
    layout->addLayout(prefix);
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("Run"));
    run->setObjectName(QStringLiteral("sbtnRun"));
    auto* stop = new QPushButton(QStringLiteral("Stop"));
    stop->setObjectName(QStringLiteral("sbtnStop"));
    buttons->addWidget(run);
    buttons->addWidget(stop);
    layout->addLayout(buttons);
    // Paths go between the dialogs, the boxes and the run as the file system names them (not as stored
    // texts): a folder named with an accent is the same folder on the disk.
    // The program's own open chooser offers the files whose names are not UTF-8 too.
    ChooseFiles = [] {
        platform::TOpenFileRequest request;
        request.Title = "KXR Files Selection";
        request.Filter = "KXR File (*.kxr)|*.kxr";
        request.InitialDir = foundation::DataFolder();
        request.AllowMultiSelect = true;
        return platform::FileChoosers().ChooseOpenFiles(request).Files;
    };
    ChooseFolder = [this] {
        // The window opens on the output folder chosen before, while it exists; else where the last data
        // file dialog was.
        std::string folder = platform::FileNameOf(edtOutputDir);
        if (folder.empty() || !platform::FolderExists(folder)) folder = foundation::DataFolder();
        const QString start = platform::DialogPath(folder);
        return platform::DialogAnswer(
            QFileDialog::getExistingDirectory(this, QStringLiteral("Directory Selection"), start));
    };
    // The two chooser members are called at the click and not copied here, so a function put in
    // them after the construction is the one used.
    connect(select, &QPushButton::clicked, this, [this] { SetChosenFiles(ChooseFiles()); });
    connect(dirButton, &QPushButton::clicked, this, [this] { btnSelectDirClick(); });
    connect(run, &QPushButton::clicked, this, [this] { sbtnRunClick(); });
    // TBrowser::Stop acts on every connected experiment, not only on the one the batch is running.
    connect(stop, &QPushButton::clicked, this, [this] { Browser.Stop(); });
}

void TfBatchFilesSelectionFrm::SetChosenFiles(const std::vector<std::string>& chosen) {
    foundation::GuardedVoid("TfBatchFilesSelectionFrm", "btnSelectBatchFilesClick", {}, [&] {
        // No files means a cancelled dialog: the earlier choice stays, and front() below is sure
        // of an element.
        if (chosen.empty()) return;
        Files = BatchRunOrder(chosen);
        lstboxBatchFiles->clear();
        for (const std::string& f : chosen)
            lstboxBatchFiles->addItem(platform::FromFileName(f));
        // The first file's folder becomes the data folder, with a closing slash: /data/a.kxr gives
        // /data/.
        foundation::SetDataFolder(std::filesystem::path(chosen.front()).parent_path().string() + "/");
    });
}

void TfBatchFilesSelectionFrm::btnSelectDirClick() {
    foundation::GuardedVoid("TfBatchFilesSelectionFrm", "btnSelectDirClick", {}, [&] {
        std::string folder = ChooseFolder ? ChooseFolder() : std::string();
        if (folder.size() > 255) folder.resize(255);
        // The box follows the answer even when it is empty. A run then takes the data folder,
        // which an empty answer leaves as it was.
        platform::SetFileNameText(edtOutputDir, folder);
        if (!folder.empty()) foundation::SetDataFolder(folder + "/");
    });
}

int TfBatchFilesSelectionFrm::sbtnRunClick() {
    TBrowserBatchHost host(Browser);
    // The prefix starts the names of the files the run writes.
    // With no output folder chosen the files go to the data folder, not to the folder the program was
    // started from.
    std::string folder = platform::FileNameOf(edtOutputDir);
    if (folder.empty()) folder = foundation::DataFolder();
    // encodeName turns the prefix into the bytes the file system uses, the form the folder and the
    // file names already have.
    return RunBatchFiles(host, Files, folder, QFile::encodeName(edtPrefix->text()).toStdString());
}

} // namespace lu::experiments
