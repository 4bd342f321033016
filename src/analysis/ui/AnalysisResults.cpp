/*
 * Shows the fit results of one data file block by block, and keeps deletions away from the results
 * file until a save. OpenResultsOf reads the ".fit" file into CopiedText and a working copy, and
 * ShowFit then reads the working copy afresh for each display and sets the controls from it. The
 * navigation clicks change CurFit and leave all bounds to ShowFit. Deletions rewrite or drop the
 * working copy and enable bSave, whose enabled state is the sole record of unsaved changes.
 * SaveWorkingCopy hands the results file's name, the working copy and CopiedText to the save, then
 * takes the saved text as the new CopiedText.
 */
#include "analysis/ui/AnalysisResults.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <climits>
#include <cmath>
#include <filesystem>

#include "analysis/FitResultsFile.h"
#include "analysis/Services.h"
#include "datafiles/ParamValueTexts.h"
#include "datafiles/ui/SettingsLineTargets.h"
#include "graphs/model/AnalysisTarget.h"
#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "platform/FileChooserService.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"

namespace lu::analysis {

namespace {

const char* const kNoResult = "*** no analysis result ***";
// Captions and patterns alternate between the bars. The user's settings keep the chosen entry as
// an index, so adding or moving an entry changes what a remembered index selects.
const char* const kDataFileFilter =
    "Ondrix data files (*.KXR,*.KXP,*.KXT)|*.KXR;*.KXP;*.~KXP;*.KXT|Ondrix raw files (*.KXR)|*.KXR|Ondrix "
    "processed files (*.KXP)|*.KXP;*.~KXP|Ondrix text files (*.KXT)|*.KXT|All files (*.*)|*.*";
// The value of FitCount until a walk has reached the end of the text. It must stay negative: 0
// means that there are no blocks, and bEndClick treats both as "count unknown" with one test.
constexpr int kNotCounted = -1;
// The largest count the number box and the count beside it make room for.
constexpr int kWidestCount = 999999;
constexpr int kPrintFontSize = 10;

// Replaces the last extension alone: "run.1.KXR" with ".fit" gives "run.1.fit". Data files that
// differ in nothing but the extension therefore share one results file.
std::string WithExtension(const std::string& file, const char* ext) {
    std::filesystem::path p(file);
    p.replace_extension(ext);
    return p.generic_string();
}

// Gives the folder with its closing slash, "d/" for "d/run.KXR". A bare name gives an empty text,
// since a lone "/" would mean the root folder.
std::string FolderOf(const std::string& file) {
    const std::string folder = std::filesystem::path(file).parent_path().generic_string();
    return folder.empty() ? folder : folder + "/";
}

void ResultsWarning(const std::string& text) {
    foundation::MsgBoxW(text, foundation::kProductCaption);
}

// The guarded pointer turns null when the window is destroyed, so AnalysisResultsText never
// reaches a dead window although nobody resets it.
QPointer<TAnalysisResultsWin>& OpenWindow() {
    static QPointer<TAnalysisResultsWin> window;
    return window;
}

// Enter in the block number shows that block.
class TEnterFilter : public QObject {
public:
    // The owner is also the QObject parent, so the filter is destroyed with the window it calls.
    explicit TEnterFilter(TAnalysisResultsWin* owner) : QObject(owner), Owner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Owner->nCurFitEnter();
                // Swallows the key, so neither the spin box nor the dialog acts on it. The spin
                // box has then not parsed the typed text, which is why nCurFitEnter does it first.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TAnalysisResultsWin* Owner;
};

} // namespace

// The user's choices go straight into the caller's printer, which is ready for painting when this
// gives true.
bool ResultsPrintDialog(QPrinter& printer) {
    QPrintDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
}

int ExecResultsWindow(TAnalysisResultsWin& window) {
    return window.exec();
}

// Creates all the controls before the first ResetView, which writes to most of them. Without an
// active file the chooser opens from here, before the window is shown; cancelling it leaves a
// window without a data file.
TAnalysisResultsWin::TAnalysisResultsWin(const std::string& activeFile, QWidget* parent) : QDialog(parent) {
    setObjectName("AnalysisResultsWin");
    setWindowTitle("Analysis Results");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const char* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(hint);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    bHome = button("bHome", "first");
    bPrevious = button("bPrevious", "previous");
    nCurFit = new QSpinBox(this);
    nCurFit->setObjectName("nCurFit");
    bar->addWidget(nCurFit);
    lFitNb = new QLabel(this);
    lFitNb->setObjectName("lFitNb");
    bar->addWidget(lFitNb);
    bNext = button("bNext", "next");
    bEnd = button("bEnd", "last");
    bCopy = button("bCopy", "copy");
    bDelete = button("bDelete", "delete");
    bDeleteAll = button("bDeleteAll", "delete all");
    bSave = button("bSave", "save");
    bOpen = button("bOpen", "open");
    bPrint = button("bPrint", "print");
    bExit = button("bExit", "exit");
    bar->addStretch(1);
    layout->addLayout(bar);
    // The number box and the count beside it take the room of six digits whatever they show (no result,
    // results not counted yet, a count): the bar, and the window with it, keep their width, and the
    // buttons stay under the mouse as results are deleted.
    nCurFit->setRange(0, kWidestCount);
    nCurFit->setValue(kWidestCount);
    // A spin box's size hint follows its range, and the range later becomes INT_MAX or the real
    // count. The width is therefore fixed here, while the limit is still six digits.
    nCurFit->setFixedWidth(nCurFit->sizeHint().width());
    lFitNb->setFixedWidth(lFitNb->fontMetrics().horizontalAdvance(QString("/%1").arg(kWidestCount)) +
                          lFitNb->fontMetrics().averageCharWidth());
    auto* fileRow = new QHBoxLayout;
    Label1 = new QLabel("File :", this);
    Label1->setObjectName("Label1");
    lFitFile = new QLabel(this);
    lFitFile->setObjectName("lFitFile");
    fileRow->addWidget(Label1);
    fileRow->addWidget(lFitFile, 1);
    layout->addLayout(fileRow);
    lFitTitle = new QLabel(this);
    lFitTitle->setObjectName("lFitTitle");
    for (QLabel* label : {lFitFile, lFitTitle})
        label->setTextFormat(Qt::PlainText); // a result's title names its variables ("<I> vs. Ewe")
    layout->addWidget(lFitTitle);
    MemoFit = new QPlainTextEdit(this);
    MemoFit->setObjectName("MemoFit");
    MemoFit->setReadOnly(true);
    layout->addWidget(MemoFit, 1);
    resize(460, 380);
    nCurFit->installEventFilter(new TEnterFilter(this));
    connect(bHome, &QToolButton::clicked, this, [this] { bHomeClick(); });
    connect(bPrevious, &QToolButton::clicked, this, [this] { bPreviousClick(); });
    connect(bNext, &QToolButton::clicked, this, [this] { bNextClick(); });
    connect(bEnd, &QToolButton::clicked, this, [this] { bEndClick(); });
    connect(bCopy, &QToolButton::clicked, this, [this] { bCopyClick(); });
    connect(bDelete, &QToolButton::clicked, this, [this] { bDeleteClick(); });
    connect(bDeleteAll, &QToolButton::clicked, this, [this] { bDeleteAllClick(); });
    connect(bSave, &QToolButton::clicked, this, [this] { bSaveClick(); });
    connect(bOpen, &QToolButton::clicked, this, [this] { bOpenClick(); });
    connect(bPrint, &QToolButton::clicked, this, [this] { bPrintClick(); });
    connect(bExit, &QToolButton::clicked, this, [this] { bExitClick(); });

    // Also disables bSave, so that the bOpenClick below does not ask about saving.
    ResetView();
    if (!activeFile.empty()) OpenResultsOf(activeFile);
    // OpenResultsOf sets DataFile even when there is no results file, so a data file that was
    // never analysed shows the empty state instead of the chooser.
    if (DataFile.empty()) bOpenClick();
    DeleteResultTempFiles(".~~it");
}

TAnalysisResultsWin::~TAnalysisResultsWin() {
    // Closing by the frame drops unsaved deletions with the working copy.
    RemoveWorkingCopy();
    DeleteResultTempFiles(".~~it");
}

namespace {
// The start of a working copy's name ("<data>.~fit"), and where the copies lie.
std::string WorkingCopyPrefix(const std::string& dataFile) {
    // For "d/run.KXR" this is "run.~fit". Making a copy and sweeping stale ones both use it, so
    // the sweep looks for the names that Make produces.
    return std::filesystem::path(WithExtension(dataFile, ".~fit")).filename().generic_string();
}
} // namespace

bool TAnalysisResultsWin::WriteWorkingCopy(const std::string& text, std::string* reason) {
    // A folder is chosen for the first write alone; later writes go to the same file until
    // RemoveWorkingCopy.
    if (!Work.Made()) {
        const std::string prefix = WorkingCopyPrefix(DataFile);
        const std::string dataFolder = FolderOf(DataFile);
        // Beside the data file, else (a read-only medium, a folder of somebody else's) where the user
        // may write: the program's temporary folder.
        std::string temp = foundation::TempFolder();
        if (temp.empty()) temp = platform::WritingFolder(platform::EUserFolder::Cache) + "temp/";
        // A bare data file name has no folder part, so the current folder is named explicitly.
        for (const std::string& folder : {dataFolder.empty() ? std::string("./") : dataFolder, temp}) {
            platform::CreateFolders(folder);
            // Working copies of windows that a killed program left: unwritten for a while and held by nobody.
            platform::RemoveStaleTemporaries(folder, prefix, ".tmp");
            // Cleared so that an older error cannot pass for the reason of this attempt.
            errno = 0;
            if (Work.Make(folder, prefix)) break;
            // A second failure replaces the first reason. When the second folder works, the first
            // reason is still in the text, so callers must go by the returned value and not by
            // whether the reason is empty.
            if (reason) *reason = platform::FailureReason();
        }
        if (!Work.Made()) return false;
    }
    const bool written = Work.Rewrite(text);
    if (!written && reason) *reason = platform::FailureReason();
    return written;
}

void TAnalysisResultsWin::RemoveWorkingCopy() {
    Work.Remove();
}

// bSave is left out on purpose: after the last block is deleted there is nothing to copy or
// delete, but the removal still has to be saved.
void TAnalysisResultsWin::SetEditButtons(bool enabled) {
    bDelete->setEnabled(enabled);
    bDeleteAll->setEnabled(enabled);
    bCopy->setEnabled(enabled);
}

// Drops the working copy without asking, so unsaved deletions must have been dealt with before the
// call.
void TAnalysisResultsWin::ResetView() {
    DataFile.clear();
    FitFile.clear();
    Work.Remove();
    CopiedText.reset();
    CurFit = 1;
    FitCount = kNotCounted;
    MemoFit->clear();
    lFitFile->clear();
    lFitTitle->clear();
    lFitNb->clear();
    // The range has to admit 0 before the value is set, since a spin box forces its value into the
    // range.
    nCurFit->setRange(0, INT_MAX);
    nCurFit->setValue(0);
    bSave->setEnabled(false);
    SetEditButtons(false);
}

// Leaves CurFit and FitCount as they are. A caller that changes files runs ResetView first, as
// bOpenClick does; otherwise a count of 0 left by the previous file would make ShowFit stop at the
// empty state.
void TAnalysisResultsWin::OpenResultsOf(const std::string& dataFile) {
    DataFile = dataFile;
    // The data file's name as the file system names it.
    lFitFile->setText(platform::FromFileName(std::filesystem::path(dataFile).filename().string()));
    FitFile = WithExtension(dataFile, ".fit");
    RemoveWorkingCopy();
    CopiedText.reset();
    // One open of the results file's own name: what another account put there (a link to a file of the
    // user's, a FIFO) is told, never copied or waited on.
    errno = 0;
    const platform::TOpenFile fit = platform::OpenFile(FitFile, platform::EOpen::Read, platform::EName::Own);
    // A missing file is the normal case of data without results and gives no warning. Any other
    // failure to open is reported, and the window then shows the empty state.
    if (fit.IsOpen() || errno != ENOENT) {
        std::string reason;
        if (fit.IsOpen()) CopiedText = platform::ReadWholeOpenFile(fit);
        if (!CopiedText) reason = platform::FailureReason();
        if (!CopiedText || !WriteWorkingCopy(*CopiedText, &reason))
            ResultsWarning("Cannot copy " + platform::ReadableName(FitFile) + " : " + reason + " !");
    }
    ShowFit();
}

// Setting the count to 0 makes later ShowFit calls end here at once, until something sets the
// count back to unknown. bSave keeps its state, because this also runs after the last block was
// deleted.
void TAnalysisResultsWin::ShowEmptyState() {
    FitCount = 0;
    for (QToolButton* b : {bHome, bPrevious, bNext, bEnd})
        b->setEnabled(false);
    MemoFit->setPlainText(kNoResult);
    lFitTitle->clear();
    nCurFit->setRange(0, INT_MAX);
    nCurFit->setValue(0);
    nCurFit->setEnabled(false);
    lFitNb->setText("/0");
    SetEditButtons(false);
}

// Runs a second pass when CurFit lies past the last block. With 3 blocks, bEndClick sets CurFit
// and FitCount to INT_MAX; the walk reaches the end and finds 3 headers, CurFit becomes 3, and the
// second pass shows block 3.
void TAnalysisResultsWin::ShowFit() {
    for (;;) {
        MemoFit->clear();
        if (FitCount == 0 || !Work.Made() || Work.Size() <= 0) return ShowEmptyState();
        CurFit = std::max(CurFit, 1);
        // Skipped while the count is unknown, since the minimum with -1 would make the block
        // number negative.
        if (FitCount > 0) CurFit = std::min(CurFit, FitCount);
        const std::optional<std::string> work = Work.Read();
        if (!work) return ShowEmptyState();
        const TFitBlockWalk walk = WalkFitBlocks(*work, CurFit);
        if (!walk.Valid) return ShowEmptyState();
        // The count is learned here alone, from a walk that got to the end. Until then the label
        // beside the number box stays empty.
        if (walk.ReachedEnd) {
            FitCount = walk.Headers;
            if (FitCount > 0 && FitCount < CurFit) {
                CurFit = FitCount;
                continue;
            }
        }
        // A text that is not empty but holds no header ends here with a count of 0.
        if (FitCount == 0) return ShowEmptyState();
        lFitTitle->setText(platform::FromWin1252(walk.Title));
        QStringList lines;
        for (const std::string& line : walk.Lines)
            lines << platform::FromWin1252(line);
        MemoFit->setPlainText(lines.join('\n'));
        const bool counted = FitCount != kNotCounted;
        bHome->setEnabled(CurFit > 1);
        bPrevious->setEnabled(CurFit > 1);
        // With the count unknown there may be more blocks, so next and last stay enabled.
        bNext->setEnabled(!counted || CurFit < FitCount);
        bEnd->setEnabled(!counted || CurFit < FitCount);
        // The range comes before the value, or the limits of the previous display could cut the
        // new number.
        nCurFit->setRange(1, counted ? FitCount : INT_MAX);
        nCurFit->setValue(CurFit);
        nCurFit->setEnabled(!counted || FitCount > 1);
        lFitNb->setText(counted ? QString("/%1").arg(FitCount) : QString());
        SetEditButtons(true);
        return;
    }
}

void TAnalysisResultsWin::bHomeClick() {
    CurFit = 1;
    ShowFit();
}

void TAnalysisResultsWin::bPreviousClick() {
    if (CurFit > 1) --CurFit;
    ShowFit();
}

void TAnalysisResultsWin::bNextClick() {
    // May step past the end while the count is unknown. At block 2 of 2 it asks for block 3;
    // ShowFit then finds the count, returns to 2 and disables the button.
    if (FitCount == kNotCounted || CurFit < FitCount) ++CurFit;
    ShowFit();
}

void TAnalysisResultsWin::bEndClick() {
    // INT_MAX stands for a block that cannot be reached, which forces the walk to the end and so
    // the count. Without a working copy ShowFit sets it back to 0.
    if (FitCount <= 0) FitCount = INT_MAX;
    CurFit = FitCount;
    ShowFit();
}

void TAnalysisResultsWin::nCurFitEnter() {
    // Makes the spin box turn the typed text into its value, which would otherwise still be the
    // previous number.
    nCurFit->interpretText();
    CurFit = nCurFit->value();
    ShowFit();
}

// Callers test for IDCANCEL alone: yes and no both let the action go on, and no gives up the
// deletions. With nothing to save it answers yes without asking.
int TAnalysisResultsWin::AskSaveBefore(const std::string& action) {
    if (!bSave->isEnabled()) return platform::IDYES;
    const int answer = foundation::MsgBoxYNC("Save the analysis results before " + action + " ?",
                                             foundation::kProductCaption);
    if (answer == platform::IDYES) SaveWorkingCopy();
    // A save that failed keeps the working copy and the window: the deletions are not lost.
    if (answer == platform::IDYES && bSave->isEnabled()) return platform::IDCANCEL;
    return answer;
}

void TAnalysisResultsWin::SaveWorkingCopy() {
    if (!bSave->isEnabled()) return;
    // bSave is enabled by deletions alone, so a missing working copy at this point means that all
    // blocks were removed, not that there never was a file.
    const bool allRemoved = !Work.Made();
    errno = 0;
    const std::optional<std::string> work = allRemoved ? std::nullopt : Work.Read();
    if (!allRemoved && !work)
        return ResultsWarning("Cannot save the analysis results to " + platform::ReadableName(FitFile) +
                              " : the working copy " + platform::ReadableName(Work.Name()) +
                              " cannot be read (" + platform::FailureReason() + ") !");
    // An empty `work` asks for the removal of the results file, and not for an empty file.
    const TFitSave save = SaveFitWorkingCopy(FitFile, work, CopiedText);
    if (!save.Saved) {
        ResultsWarning((allRemoved
                            ? "Cannot delete " + platform::ReadableName(FitFile)
                            : "Cannot save the analysis results to " + platform::ReadableName(FitFile)) +
                       " : " + save.Reason + " !");
        return;
    }
    // The next save must compare with what the file holds now; against the old text, removals
    // already saved would be counted again.
    CopiedText = save.Text;
    // AskSaveBefore reads the disabled button as the sign that the save succeeded. The failure
    // paths above return with it still enabled.
    bSave->setEnabled(false);
    if (save.Merged) {
        // Blocks another copy of the program added were kept: the window goes on with the file as it is.
        if (save.Text)
            WriteWorkingCopy(*save.Text);
        else
            RemoveWorkingCopy();
        // The kept blocks change the number of results, and a count of 0 after a full removal
        // would keep ShowFit from showing them.
        FitCount = kNotCounted;
        ShowFit();
    } else if (allRemoved) {
        SetEditButtons(false);
    }
}

// The question is asked here and not in SaveWorkingCopy, because AskSaveBefore has already asked
// its own.
void TAnalysisResultsWin::bSaveClick() {
    if (foundation::MsgBoxYN("Save analysis results ?", foundation::kProductCaption) == platform::IDYES)
        SaveWorkingCopy();
}

void TAnalysisResultsWin::bDeleteClick() {
    const std::string text = "Remove analysis result " + std::to_string(CurFit) + " ?";
    if (foundation::MyMessageBox(text, foundation::kProductCaption,
                                 platform::MB_OKCANCEL | platform::MB_ICONQUESTION) != platform::IDOK)
        return;
    if (!Work.Made()) return;
    // The last block takes the whole working copy with it, which is how SaveWorkingCopy recognises
    // a full removal.
    if (FitCount == 1) {
        RemoveWorkingCopy();
        bSave->setEnabled(true);
        FitCount = 0;
        ShowFit();
        SetEditButtons(false);
        return;
    }
    std::string reason;
    errno = 0;
    const std::optional<std::string> work = Work.Read();
    if (!work) reason = platform::FailureReason();
    // Reading, cutting out the block and rewriting can each fail, and each leaves its own reason
    // for the one warning below. The count and bSave change only after all three succeeded.
    const std::optional<std::string> kept = work ? FitTextWithoutBlock(*work, CurFit, &reason) : std::nullopt;
    const bool removed = kept && Work.Rewrite(*kept);
    if (kept && !removed) reason = platform::FailureReason();
    if (!removed) {
        ResultsWarning("Cannot remove the analysis result from " + platform::ReadableName(Work.Name()) +
                       " : " + reason + " !");
        return;
    }
    bSave->setEnabled(true);
    // CurFit stays, so the block after the deleted one takes its place: deleting 2 of 4 shows the
    // former 3 as 2 of 3. Deleting 4 of 4 leaves a count of 3, and ShowFit lowers CurFit to 3.
    if (FitCount != kNotCounted) --FitCount;
    ShowFit();
}

void TAnalysisResultsWin::bDeleteAllClick() {
    if (foundation::MyMessageBox("Remove all the analysis results ?", foundation::kProductCaption,
                                 platform::MB_OKCANCEL | platform::MB_ICONQUESTION) != platform::IDOK)
        return;
    if (!Work.Made()) return;
    // The results file itself still exists after this; it goes when the user saves.
    RemoveWorkingCopy();
    FitCount = 0;
    ShowFit();
    bSave->setEnabled(true);
    SetEditButtons(false);
}

void TAnalysisResultsWin::bOpenClick() {
    if (AskSaveBefore("opening a new file") == platform::IDCANCEL) return;
    platform::TOpenFileRequest request;
    request.FileName = DataFile;
    request.Filter = kDataFileFilter;
    request.FilterIndex = foundation::UserSettings().LoadFilterIndex;
    request.HideReadOnly = true;
    request.InitialDir = DataFile.empty() ? foundation::DataFolder() : FolderOf(DataFile);
    const platform::TOpenFilesAnswer answer = platform::FileChoosers().ChooseOpenFiles(request);
    // A cancelled chooser returns before anything is dropped, so the current results, and any
    // deletions the user declined to save, stay in the window.
    if (answer.Files.empty()) return;
    const std::string chosen = answer.Files.front();
    foundation::SetDataFolder(FolderOf(chosen));
    foundation::UserSettings().LoadFilterIndex = static_cast<int16_t>(answer.FilterIndex);
    RemoveWorkingCopy();
    // Puts CurFit and FitCount back to their starting values, which OpenResultsOf relies on.
    ResetView();
    OpenResultsOf(chosen);
}

std::string TAnalysisResultsWin::ResultsText() const {
    // The file's name as the window shows it: its characters as the file system names it (a message's text
    // keeps them), a byte of no character marked.
    std::string text =
        "File : " + lFitFile->text().toStdString() + "\r\n" + platform::ToWin1252(lFitTitle->text()) + "\r\n";
    // Splitting an empty text would still give one empty line, so an empty memo is tested for and
    // adds nothing.
    const QString memo = MemoFit->toPlainText();
    if (!memo.isEmpty())
        for (const QString& line : memo.split('\n'))
            text += platform::ToWin1252(line) + "\r\n";
    return text;
}

// Copies the block on show as it stands in the controls, not the whole results file.
void TAnalysisResultsWin::bCopyClick() {
    QApplication::clipboard()->setText(platform::FromMessageText(ResultsText()));
}

void TAnalysisResultsWin::bPrintClick() {
    if (MemoFit->toPlainText().isEmpty()) return;
    QPrinter printer;
    const TResultsPrintSetup setup = AnalysisServices().ResultsPrintSetup.Get();
    // A missing print set-up and a cancelled dialog both end the printing without a message.
    if (!setup || !setup(printer)) return;
    QPainter painter;
    if (!painter.begin(&printer)) return ResultsWarning("Cannot print the analysis results !");
    painter.setFont(QFont("Arial", kPrintFontSize));
    // Measured for the printer and not the screen, whose resolution differs. The indent of eight
    // spaces, the line height and the top margin below all come from these metrics.
    const QFontMetrics metrics(painter.font(), &printer);
    datafiles::TPrinterLineTarget target(printer, painter, painter.viewport().height());
    datafiles::TSettingsOutput out;
    out.Target = datafiles::stPrinter;
    out.Form = &target;
    out.X = metrics.horizontalAdvance(QString(8, ' '));
    out.LineHeight = metrics.height();
    out.Margin = out.LineHeight;
    out.Y = out.Margin;
    std::vector<std::string> lines = {DataFile, "File : " + DataFile, platform::ToWin1252(lFitTitle->text())};
    for (const QString& line : MemoFit->toPlainText().split('\n'))
        lines.push_back(platform::ToWin1252(line));
    // Stops at the first line that cannot be written; the lines already painted stay in the print
    // job.
    for (const std::string& line : lines)
        if (!datafiles::WriteSettingsLine(out, line)) break;
    painter.end();
}

void TAnalysisResultsWin::bExitClick() {
    if (AskSaveBefore("closing the window") == platform::IDCANCEL) return;
    RemoveWorkingCopy();
    accept();
}

void TAnalysisResultsWin::DeleteResultTempFiles(const std::string& extension) {
    // Without a data file the name would be the bare extension, a file in the current folder.
    if (DataFile.empty()) return;
    platform::DeleteFile(WithExtension(DataFile, extension.c_str()));
}

// The constructor may already run the file chooser, so AnalysisResultsText finds no window until
// that is done. Without a modal runner among the services, the window is built and released
// without being shown.
void ShowAnalysisResults(const graphs::IAnalysisTargets& targets) {
    const graphs::IAnalysisTrace* trace = targets.ActiveTrace();
    TAnalysisResultsWin window(trace ? trace->DataFileName() : std::string());
    OpenWindow() = &window;
    if (const TResultsShowModal show = AnalysisServices().ResultsShowModal.Get()) show(window);
}

bool AnalysisResultsText(std::string& text) {
    text.clear();
    if (!OpenWindow()) return false;
    text = OpenWindow()->ResultsText();
    return true;
}

} // namespace lu::analysis
