/*
 * Runs the shot deletion dialog and the averaging of the files shown on a graph. Taking an input
 * file derives the output name, reads the shot list and fills the check list; processing hands the
 * unchecked shots to ProcessShots, whose callback moves the bar and lets window messages through.
 * FRunning and FStopRequested link the two sides: the button that starts a run also asks it to
 * stop, and the other entry points that would disturb a run test FRunning first. Averaging needs
 * no dialog: it gathers the distinct files of the active graph, writes one result and shows it as
 * a reloaded or new trace.
 */
#include "analysis/ui/DeleteShotsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <cerrno>
#include <filesystem>

#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "datafiles/FileAccess.h"
#include "graphs/model/AnalysisTarget.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFormat.h"
#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "graphs/model/Services.h"
#include "platform/FileChooserService.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

using platform::FromWin1252;
using platform::ToWin1252;

namespace {

constexpr int kShotNameWidth = 60;
constexpr int kShotProgressMax = 100;
// Messages are let through at most once in this period during a run, so a click on Stop can wait
// about a second before it is seen.
constexpr qint64 kShotMessagePeriodMs = 1000;
const char* const kShotFilter = "Ondrix bin files (*.KXR, *.KXP)|*.KXR;*.KXP;*.~KXP|Ondrix raw files "
                                "(*.KXR)|*.KXR|Ondrix processed files (*.KXP)|*.KXP;*.~KXP";
const char* const kShotOutputFilter = "Ondrix processed files (*.KXP)|*.KXP";

// The folder of a file, its final separator included; empty for a bare name.
std::string ShotFolderOf(const std::string& file) {
    // Either separator is accepted: "C:\data\a.kxp" gives "C:\data\", and "a.kxp" gives an empty
    // folder.
    const size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// The QPointer turns null by itself when the dialog is destroyed, so a closed dialog is never
// reached through a stale pointer and the next opening creates a new one.
QPointer<TfSvdeleteshot>& ShotDialogRef() {
    static QPointer<TfSvdeleteshot> dialog;
    return dialog;
}

// A path as the file system names it (the letters of any script), its middle left out past the width.
QString ShotShort(const std::string& name) {
    const QString path = platform::FromFileName(name);
    if (path.size() <= kShotNameWidth) return path;
    // With a width of 60, keep is 29: a longer path shows its first 29 and last 29 characters
    // around the dots, so both the drive and the file name's end stay readable.
    const qsizetype keep = kShotNameWidth / 2 - 1;
    return path.left(keep) + QStringLiteral("...") + path.right(keep);
}

} // namespace

TfSvdeleteshot::TfSvdeleteshot(graphs::IAnalysisTargets* targets, QWidget* parent)
    : QDialog(parent), Targets(targets) {
    setObjectName("fSvdeleteshot");
    setWindowTitle("Delete shots");
    // Closing destroys the dialog, whereas hide() leaves it alive with its file and check marks.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* grid = new QGridLayout(this);
    // Puts the caption in the first column and a value label over the other three; the value label
    // is what is returned, so ShowInputFile can fill it later.
    auto label = [&](const char* name, int row, const char* caption) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto* l = new QLabel(kNotComputed, this);
        l->setObjectName(name);
        grid->addWidget(l, row, 1, 1, 3);
        return l;
    };
    lFileName = label("lFileName", 0, "Input :");
    lbOutFile = label("lbOutFile", 1, "Output :");
    lCycles = label("lCycles", 2, "Shots :");
    cbShots = new QListWidget(this);
    cbShots->setObjectName("cbShots");
    cbShots->setToolTip("Check shots to delete");
    cbShots->setFlow(QListView::TopToBottom);
    cbShots->setWrapping(true);
    grid->addWidget(cbShots, 3, 0, 1, 4);
    cbAllShots = new QCheckBox("All shots", this);
    cbAllShots->setObjectName("cbAllShots");
    grid->addWidget(cbAllShots, 4, 0, 1, 2);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, kShotProgressMax);
    grid->addWidget(ProgressBar1, 5, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    bLoad = button("bLoad", "&Load");
    bChange = button("bChange", "&Change");
    bExtract = button("bExtract", "&Process");
    bDisplayProcFile = button("bDisplayProcFile", "&Display");
    bClose = button("bClose", "&Close");
    bExtract->setDefault(true);
    bChange->setEnabled(false);
    bDisplayProcFile->setEnabled(false);
    grid->addLayout(buttons, 6, 0, 1, 4);
    connect(bLoad, &QPushButton::clicked, this, [this] { bLoadClick(); });
    connect(bChange, &QPushButton::clicked, this, [this] { bChangeClick(); });
    connect(bExtract, &QPushButton::clicked, this, [this] { bExtractClick(); });
    connect(bDisplayProcFile, &QPushButton::clicked, this, [this] { bDisplayProcFileClick(); });
    // The button goes through close(), so closeEvent can refuse it during a run.
    connect(bClose, &QPushButton::clicked, this, &QWidget::close);
    // clicked answers the user's click but not a setChecked from code, so only the user's action
    // overwrites the individual marks.
    connect(cbAllShots, &QCheckBox::clicked, this, [this] { cbAllShotsClick(); });
    // With no targets or no active trace the dialog opens without a file and waits for Load.
    if (graphs::IAnalysisTrace* trace = Targets ? Targets->ActiveTrace() : nullptr)
        ShowInputFile(trace->DataFileName());
}

void TfSvdeleteshot::ShowInputFile(const std::string& fileName) {
    InputFile = fileName;
    OutputFile = ProcessedShotFileName(fileName);
    lFileName->setText(ShotShort(InputFile));
    lbOutFile->setText(ShotShort(OutputFile));
    ReadShotList(InputFile, Shots);
    cbShots->clear();
    if (Shots.HasShots())
        for (int32_t s : Shots.Shots) {
            // The item's text is the shot number itself, and bExtractClick parses it back with
            // toInt, so nothing else may be added to the text.
            auto* item = new QListWidgetItem(QString::number(s), cbShots);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Setting a state is also what makes Qt draw the check box. Unchecked means kept, so a
            // freshly loaded file starts with no shot marked for deletion.
            item->setCheckState(Qt::Unchecked);
        }
    // A file without shots can be shown but neither processed nor given another output.
    bExtract->setEnabled(Shots.HasShots());
    bChange->setEnabled(Shots.HasShots());
    ProgressBar1->setValue(0);
    lCycles->setText(FromWin1252(ShotRangeText(Shots)));
}

void TfSvdeleteshot::cbAllShotsClick() {
    const Qt::CheckState state = cbAllShots->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < cbShots->count(); ++i)
        cbShots->item(i)->setCheckState(state);
}

void TfSvdeleteshot::bLoadClick() {
    // The progress callback processes events, so this click can arrive in the middle of a run;
    // loading then would replace the names and shots the run was started with.
    if (FRunning) return;
    // The folder and the filter are those of the program's other data-file dialogs.
    foundation::TUserSettings& settings = foundation::UserSettings();
    platform::TOpenFileRequest request;
    request.Filter = kShotFilter;
    request.FilterIndex = settings.LoadFilterIndex;
    request.InitialDir = foundation::DataFolder();
    platform::TOpenFilesAnswer answer;
    // The lambda's result tells ExecuteOpenDialog whether a file was chosen; the answer itself is
    // kept outside for the code below.
    foundation::ExecuteOpenDialog([&] {
        answer = platform::FileChoosers().ChooseOpenFiles(request);
        return !answer.Files.empty();
    });
    if (answer.Files.empty()) return;
    const std::string& chosen = answer.Files.front();
    foundation::SetDataFolder(ShotFolderOf(chosen));
    settings.LoadFilterIndex = static_cast<int16_t>(answer.FilterIndex);
    ShowInputFile(chosen);
}

void TfSvdeleteshot::bChangeClick() {
    if (FRunning) return;
    graphs::TSaveDataFileRequest request;
    request.Filter = kShotOutputFilter;
    request.InitialDir = ShotFolderOf(OutputFile);
    request.FileName = datafiles::ExtractFileName(OutputFile);
    std::optional<std::string> chosen;
    foundation::ExecuteSaveDialog([&] {
        // The chooser is a service that may not be set; then nothing is chosen and the output
        // stays as it was, just as on Cancel.
        const auto choose = graphs::GraphModelServices().SaveDataFileChooser.Get();
        if (choose) chosen = choose(request);
        return chosen.has_value();
    });
    if (!chosen) return;
    // The shared folder takes the folder the output had when the dialog opened.
    foundation::SetDataFolder(ShotFolderOf(OutputFile));
    // The chosen name goes through the same naming function as the default output, so both follow
    // one rule.
    OutputFile = ProcessedShotFileName(*chosen);
    lbOutFile->setText(ShotShort(OutputFile));
}

void TfSvdeleteshot::bExtractClick() {
    // During a run this is a nested call, made from processEvents inside the callback of the outer
    // call. It only raises the flag; the callback then returns false to ProcessShots.
    if (FRunning) {
        FStopRequested = true;
        return;
    }
    if (!Shots.HasShots()) return;
    // Each number is kept once, in list order: shots 1, 2, 2, 3 with only 3 checked give 1, 2.
    std::vector<int32_t> kept;
    for (int i = 0; i < cbShots->count(); ++i) {
        const int32_t s = cbShots->item(i)->text().toInt();
        if (cbShots->item(i)->checkState() == Qt::Unchecked &&
            std::find(kept.begin(), kept.end(), s) == kept.end())
            kept.push_back(s);
    }
    ProgressBar1->setValue(0);
    // Set before ProcessShots starts, since its first callback may already let a click through.
    FRunning = true;
    FStopRequested = false;
    bExtract->setText("&Stop");
    QElapsedTimer sinceMessages;
    sinceMessages.start();
    std::string message;
    const bool ok = ProcessShots(
        InputFile, OutputFile, kept,
        [&](double done) {
            ProgressBar1->setValue(static_cast<int>(done * kShotProgressMax));
            if (sinceMessages.elapsed() >= kShotMessagePeriodMs) {
                QApplication::processEvents();
                sinceMessages.restart();
            }
            return !FStopRequested;
        },
        message);
    // The running state ends before any message box opens, so the dialog can be used and closed
    // normally again.
    FRunning = false;
    bExtract->setText("&Process");
    if (ok) {
        lbOutFile->setText(ShotShort(OutputFile));
        bDisplayProcFile->setEnabled(true);
    } else if (!message.empty()) {
        // The complaint about identical names is told only in the box, leaving the output name
        // visible for correction; other messages also replace that name in the label. A failure
        // without a message shows nothing.
        if (message != "Processed and Input files must be different !")
            lbOutFile->setText(platform::FromMessageText(message));
        foundation::MsgBoxW(message, foundation::kProductCaption);
    }
}

void TfSvdeleteshot::bDisplayProcFileClick() {
    std::error_code ec;
    // The file is looked for again at each click, as it may have been moved since it was written.
    // The error_code form reports a failure as "not there" instead of throwing.
    if (!std::filesystem::exists(OutputFile, ec)) {
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        return;
    }
    // Only hidden, not closed, so the dialog survives and ShowDeleteShots can bring it back as it
    // was.
    hide();
    if (Targets) Targets->ShowFile(OutputFile);
}

void TfSvdeleteshot::closeEvent(QCloseEvent* event) {
    // Closing would destroy the widgets that the callback of the running ProcessShots still uses.
    if (FRunning) {
        event->ignore();
        return;
    }
    event->accept();
}

void TfSvdeleteshot::reject() {
    // Escape comes here and not through closeEvent, so the same refusal is needed again.
    if (!FRunning) QDialog::reject();
}

void ReleaseDeleteShots() {
    // Deleting a null pointer does nothing, so this may be called when no dialog was ever opened
    // or it is already closed.
    delete ShotDialogRef().data();
}

TfSvdeleteshot* ShowDeleteShots(graphs::IAnalysisTargets& targets) {
    // The targets are used only when a dialog is created; one that still exists keeps its own
    // targets and its present file.
    if (!ShotDialogRef()) ShotDialogRef() = new TfSvdeleteshot(&targets, nullptr);
    ShotDialogRef()->show();
    return ShotDialogRef().data();
}

void AverageShots(graphs::IAnalysisTargets& targets) {
    graphs::IAnalysisGraph* graph = targets.ActiveGraph();
    graphs::IAnalysisTrace* trace = graph ? targets.ActiveTrace() : nullptr;
    if (!graph || !trace) {
        foundation::MsgBoxW(graph ? "No trace selected !" : "No graph selected !", "Average Files Error");
        return;
    }
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    try {
        std::vector<TAverageSource> files;
        for (int i = 0; i < graph->TraceCount(); ++i) {
            graphs::IAnalysisTrace* t = graph->TraceAt(i);
            // Several traces may show one file, which must enter the average once. The first trace
            // met on it supplies the X and Y variables.
            bool listed = false;
            for (const TAverageSource& f : files)
                listed = listed || foundation::SameText(f.OrigName, t->DataFileName());
            if (listed) continue;
            files.push_back({t->ModelTrace().FileRecord.FileName, t->DataFileName(),
                             t->ModelTrace().GetInfo().XVar, t->ModelTrace().GetInfo().YVar});
        }
        TAverageValues result;
        AverageFiles(files, result);
        if (WriteAverageFile(files, result)) {
            const std::string name = AverageFileName(files);
            // If the graph already shows the result of an earlier averaging, that file is reloaded
            // instead of being added as a second trace.
            if (graph->FindFileTrace(name)) {
                targets.ReloadFile(name, nullptr);
            } else {
                datafiles::TFileVarRec header;
                datafiles::TDataFileRec rec;
                // Cleared first so that a code left by some earlier call cannot pass for the
                // reason of this opening's failure.
                errno = 0;
                if (datafiles::OpenFileData(name, header, rec)) {
                    rec.Cache.clear();
                    graph->AddTrace(header, rec, trace->ModelTrace().GetInfo(), false, true);
                } else {
                    // Written, but what stands at its name now cannot be read (another program or account
                    // may have put something else there).
                    foundation::MsgBoxW("The average was written to " + platform::ReadableName(name) +
                                            " but cannot be shown: " + platform::FailureReason() + " !",
                                        "Average Files Error");
                }
            }
        }
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string(e.what()) + " !", "Average files error");
    }
    // Reached after success and after a caught exception alike, so each setOverrideCursor is
    // matched; a missing restore would leave the wait cursor on the whole program.
    QApplication::restoreOverrideCursor();
}

} // namespace lu::analysis
