/*
 * Collects the readable text of a data file (its history or settings, then its comments) and
 * shows, copies or prints it in the settings window. WriteFileText produces one kind of text for
 * whichever output it is given: a line collector for the screen or a document for the printer.
 * RenderFirstFileText tries the kinds in order and reports which one it used. The window holds its
 * files in three lists that run parallel to the combo box, and SelectedFile checks that they agree
 * before an index is used. The graph's menu handler fills the window from its traces and, while it
 * is open, passes it new point counts after each drawing of the chart.
 */
#include "graphs/windows/ui/SettingWin.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

#include "datafiles/DataFileOpen.h"
#include "datafiles/LogHistory.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/ui/SettingsPrinter.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "graphs/model/Services.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

// Collects the lines of a settings listing.
class TLinesTarget final : public datafiles::ISettingsLineTarget {
public:
    // Only a reference is kept, so the vector has to outlive the target. Lines are added after
    // whatever it already holds.
    explicit TLinesTarget(std::vector<std::string>& lines) : Lines(lines) {}
    bool Write(int, int&, int, const std::string& line) override {
        Lines.push_back(line);
        // Collecting always reports success, so a failed rendering to lines comes from the reading
        // side and not from this target.
        return true;
    }

private:
    std::vector<std::string>& Lines;
};

// The result holds the address of the target, which must therefore stay alive as long as the
// output is used.
datafiles::TSettingsOutput LinesOutput(TLinesTarget& target) {
    datafiles::TSettingsOutput out;
    out.Target = datafiles::stList;
    out.Form = &target;
    return out;
}

// Works on a copy, as the extension is changed in place. When the change is refused the result is
// empty, which WriteFileText treats as having no text log.
std::string TextLogName(const std::string& base) {
    std::string name = base;
    return datafiles::ChangeFileExtS(name, 4096, ".kxl") ? name : std::string();
}

// What the viewer shows of a file: its history (the LOG module, else the text log beside it), else its
// settings description.
enum class EFileText { LogModule, TextLog, Settings, None };

// Writes the file's text of one kind to `out` (a printer's document is ended): false when the file has
// no such text or a line could not be written.
bool WriteFileText(EFileText kind, const std::string& dataFile, const std::string& textLogBase,
                   datafiles::TSettingsOutput& out) {
    if (kind == EFileText::Settings) {
        // The service may be unbound; that counts as a file without settings text.
        const auto write = GraphModelServices().WriteFileSettings.Get();
        const bool ok = write && write(out, dataFile);
        // The document is ended whether or not the writing succeeded. A target of another type
        // gives null from the cast and is left as it is.
        if (auto* document = dynamic_cast<datafiles::ISettingsDocument*>(out.Form)) document->End();
        return ok;
    }
    const auto makeWriter = GraphModelServices().HistoryWriter.Get();
    if (!makeWriter) return false;
    if (kind == EFileText::LogModule) {
        // The factory may return no writer, which counts as failure. The writer is held here until
        // the rendering has returned.
        std::unique_ptr<datafiles::ISettingsHistoryWriter> writer = makeWriter(out, dataFile);
        return writer && datafiles::RenderDataFileLog(dataFile, *writer);
    }
    // The text log is looked for beside textLogBase, which can differ from dataFile: for a
    // processed file being built it is the channel's raw file.
    const std::string textLog = TextLogName(textLogBase);
    const auto makeReader = GraphModelServices().HistoryReader.Get();
    if (textLog.empty() || !makeReader || !platform::FileExists(textLog)) return false;
    std::unique_ptr<datafiles::ISettingsHistoryReader> reader = makeReader();
    std::unique_ptr<datafiles::ISettingsHistoryWriter> writer = makeWriter(out, dataFile);
    return reader && writer && datafiles::RenderTextLogFile(textLog, *reader, *writer);
}

// Accepts both kinds of slash: "C:\data\run1.kxp" gives "run1.kxp". A name without a folder comes
// back unchanged, and a path ending in a slash gives an empty text.
std::string WithoutFolderName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first of the kinds that the file has, its lines appended; None when it has none of them.
EFileText RenderFirstFileText(std::initializer_list<EFileText> kinds, const std::string& dataFile,
                              const std::string& textLogBase, std::vector<std::string>& lines) {
    for (EFileText kind : kinds) {
        // Each kind writes to its own vector, so lines left by a failed attempt do not get mixed
        // with the text of the next kind.
        std::vector<std::string> got;
        TLinesTarget target(got);
        datafiles::TSettingsOutput out = LinesOutput(target);
        if (WriteFileText(kind, dataFile, textLogBase, out)) {
            lines.insert(lines.end(), got.begin(), got.end());
            return kind;
        }
        // A LOG module that is there but cannot be read to its end: what was read is shown and the
        // user is told the history stops there; with nothing read, the next kind follows the word.
        if (kind == EFileText::LogModule && datafiles::HasLogModule(dataFile)) {
            const std::string name = WithoutFolderName(dataFile);
            const bool headRead = !got.empty();
            lines.insert(lines.end(), got.begin(), got.end());
            lines.push_back(headRead ? "The settings history of " + platform::ReadableName(name) +
                                           " is cut: the changes after these could not be read."
                                     : "The settings history of " + platform::ReadableName(name) +
                                           " could not be read.");
            // Without any line read the loop goes on, so the text log or the settings can still
            // follow the message.
            if (headRead) return kind;
        }
    }
    return EFileText::None;
}

// The order is the order of preference. The first list stops before the settings, so RenderFileLog
// is false for a file that has only a settings description.
constexpr std::initializer_list<EFileText> kHistoryKinds = {EFileText::LogModule, EFileText::TextLog};
constexpr std::initializer_list<EFileText> kFileTextKinds = {EFileText::LogModule, EFileText::TextLog,
                                                             EFileText::Settings};

// The raw file a channel records while it builds the processed file of that name (any case): the
// channel file table's file of the entry; empty when no active channel builds it.
std::string RawFileOfProcessedFile(const std::string& processed) {
    try {
        // The lock is held for the whole search. The returned name is copied before the lock is
        // released, so the caller does not depend on the tables afterwards.
        std::lock_guard lock(foundation::ChannelTablesLock());
        if (!foundation::GlobalTablesReady()) return {};
        for (int c = 1; c <= foundation::kChannelCount; ++c) {
            const foundation::TDeviceRecord& device = foundation::DeviceTable(c);
            if (device.Active == 0) continue;
            // The recorded entry count is capped at kFileEntryCount. Channels and entries are
            // numbered from 1, while the Entries array starts at 0, hence the e - 1 below.
            const int last = std::min<int>(device.EntryCount, foundation::kFileEntryCount);
            for (int e = 1; e <= last; ++e)
                if (foundation::SameText(device.Entries[static_cast<size_t>(e - 1)].FileData.FileName,
                                         processed))
                    return foundation::ChannelFileTable(c, e).FileData.FileName;
        }
    } catch (...) {
    }
    return {};
}

bool IsProcessedFileName(const std::string& name) {
    // Slashes are searched for along with the dot, so a dot in a folder name is not taken for an
    // extension: in "old.kxp/run1" the last match is the slash, and the answer is false.
    const size_t dot = name.find_last_of("./\\");
    return dot != std::string::npos && name[dot] == '.' && foundation::SameText(name.substr(dot), ".KXP");
}

} // namespace

bool RenderFileLog(const std::string& dataFile, const std::string& textLogBase,
                   std::vector<std::string>& lines) {
    return RenderFirstFileText(kHistoryKinds, dataFile, textLogBase, lines) != EFileText::None;
}

bool RenderFileHistory(const foundation::TDataFileRec& file, std::vector<std::string>& lines) {
    try {
        // The text log lies beside the raw file: a processed file that a channel is building takes
        // the log of the channel's raw file.
        std::string base = file.UserFileName.empty() ? file.FileName : file.UserFileName;
        if (IsProcessedFileName(file.FileName)) {
            const std::string raw = RawFileOfProcessedFile(file.FileName);
            // For a processed file the user's file name is not used: the base is the channel's raw
            // file, or the processed file itself when no active channel builds it.
            base = raw.empty() ? file.FileName : raw;
        }
        return RenderFirstFileText(kFileTextKinds, file.FileName, base, lines) != EFileText::None;
    } catch (...) {
        return false;
    }
}

bool WriteFileComments(const std::string& dataFile, std::vector<std::string>& lines) {
    std::string comment;
    // Without a comments module the lines are left untouched, so the caller can tell "no comments"
    // from an empty comment.
    if (!datafiles::ReadCommentsModule(dataFile, comment)) return false;
    // Writes straight into the caller's lines, after the history or settings already there.
    TLinesTarget target(lines);
    datafiles::TSettingsOutput out = LinesOutput(target);
    datafiles::WriteSettingsLines(out, "", "General Comments : " + comment);
    return true;
}

TSettingWin::TSettingWin(QWidget* parent) : QDialog(parent) {
    setObjectName("SettingWin");
    setWindowTitle("Settings");
    setSizeGripEnabled(true);
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel("File", this));
    cbFileName = new QComboBox(this);
    cbFileName->setObjectName("cbFileName");
    cbFileName->setMinimumWidth(280);
    top->addWidget(cbFileName);
    lInfo = new QLabel(this);
    lInfo->setObjectName("lInfo");
    top->addWidget(lInfo, 1);
    layout->addLayout(top);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    // Long lines are not wrapped and the font has a fixed pitch, so text laid out in columns stays
    // aligned. The style hint lets Qt choose another monospaced font where the named one is
    // absent.
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    Memo->setFont(font);
    layout->addWidget(Memo, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* copy = new QPushButton("C&opy", this);
    copy->setObjectName("bCopy");
    auto* print = new QPushButton("&Print", this);
    print->setObjectName("bPrint");
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("bClose");
    close->setDefault(true);
    for (QPushButton* b : {copy, print, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // The activated signal comes only from a choice by the user. Code that sets the index has to
    // call cbFileNameClick itself, as mnuLOGClick does.
    connect(cbFileName, &QComboBox::activated, this, [this] { cbFileNameClick(); });
    connect(copy, &QPushButton::clicked, this, [this] { bCopyClick(); });
    connect(print, &QPushButton::clicked, this, [this] { bPrintClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Memo->setFocus();
}

// The three lists and the combo box are emptied together, because one index is used for all of
// them.
void TSettingWin::ClearFiles() {
    FilePaths.clear();
    PointCounts.clear();
    UserPaths.clear();
    cbFileName->clear();
}

void TSettingWin::AddFile(const std::string& path, const std::string& pointCount, const std::string& name,
                          const std::string& userPath) {
    // Two paths are kept per file: the text is rendered from the first, while the size, the text
    // log and the titles use the user's path. When no user path is given, both are the same.
    FilePaths.push_back(path);
    PointCounts.push_back(pointCount);
    UserPaths.push_back(userPath.empty() ? path : userPath);
    cbFileName->addItem(platform::FromFileName(name));
}

int TSettingWin::SelectedFile() const {
    const int i = cbFileName->currentIndex();
    const size_t n = FilePaths.size();
    // Gives -1 when nothing is selected or when the lists and the combo box differ in length. The
    // callers return at once on a negative index, so an index from here is valid in all three
    // lists.
    if (i < 0 || PointCounts.size() != n || UserPaths.size() != n ||
        static_cast<int>(n) != cbFileName->count())
        return -1;
    return i;
}

void TSettingWin::cbFileNameClick() {
    ShowSelectedFile(false);
}

void TSettingWin::FollowPointCounts(const std::vector<std::string>& counts) {
    // A set of another length cannot be matched to the files by index and is ignored.
    if (counts.size() != PointCounts.size()) return;
    const int i = SelectedFile();
    // Compared before the stored counts are replaced. If the second file is selected and only the
    // first has grown, the new counts are kept but nothing is rendered again.
    const bool changed = i >= 0 && counts[static_cast<size_t>(i)] != PointCounts[static_cast<size_t>(i)];
    PointCounts = counts;
    if (changed) ShowSelectedFile(true);
}

// Renders the selected file anew. With `again` set, a text equal to the one shown is not put into
// the memo, so the reader's scroll position and selection survive a refresh that brings nothing
// new.
void TSettingWin::ShowSelectedFile(bool again) {
    const int i = SelectedFile();
    if (i < 0) return;
    const std::string& path = FilePaths[static_cast<size_t>(i)];
    const std::string& userPath = UserPaths[static_cast<size_t>(i)];
    const int64_t size = platform::FileSize(userPath);
    // A negative size, which marks a size that could not be read, is shown as 0 bytes.
    lInfo->setText(platform::FromWin1252(
        PointCounts[static_cast<size_t>(i)] + " points (" +
        foundation::InsertDigitSeparators(std::to_string(size < 0 ? 0 : size)) + " bytes)"));
    std::vector<std::string> lines;
    const EFileText text = RenderFirstFileText(kFileTextKinds, path, userPath, lines);
    if (text == EFileText::Settings)
        setWindowTitle(platform::FromFileName(WithoutFolderName(userPath)) + QStringLiteral(" Settings"));
    else if (text != EFileText::None)
        setWindowTitle(cbFileName->currentText() + " LOG");
    // Comments are added below whatever was found. They name the window only when there is neither
    // history nor settings.
    const bool comments = WriteFileComments(path, lines);
    if (comments && text == EFileText::None)
        setWindowTitle(platform::FromFileName(WithoutFolderName(userPath)) + QStringLiteral(" Comments"));
    if (text != EFileText::None || comments) {
        std::string joined;
        for (size_t k = 0; k < lines.size(); ++k)
            joined += (k ? "\n" : "") + lines[k];
        // This `text` is the joined string and hides the EFileText of the same name declared
        // above.
        const QString text = platform::FromWin1252(joined);
        if (again && Memo->toPlainText() == text) return;
        Memo->setPlainText(text);
        // A newly set text is shown from its first line.
        Memo->moveCursor(QTextCursor::Start);
    } else {
        Memo->setPlainText(platform::FromMessageText("*** Do not find LOG and settings into " +
                                                     platform::NameAsShown(userPath) + " file ***"));
        setWindowTitle("LOG");
    }
}

void TSettingWin::bCopyClick() {
    // The whole text is copied whatever was selected before, and it remains selected afterwards.
    Memo->selectAll();
    QApplication::clipboard()->setText(Memo->toPlainText());
}

void TSettingWin::bPrintClick() {
    if (SelectedFile() < 0) return;
    QPrinter printer(QPrinter::HighResolution);
    const auto dialog = GraphWinServices().PrintDialog.Get();
    // A bound dialog service takes the place of Qt's print dialog. A refusal from either one ends
    // here, before a document is begun.
    if (dialog ? !dialog(printer) : QPrintDialog(&printer, this).exec() != QDialog::Accepted) return;
    PrintFile(printer);
}

bool TSettingWin::PrintFile(QPrinter& printer) {
    const int i = SelectedFile();
    if (i < 0) return false;
    // Override cursors are stacked, so this call needs its matching restore below; no return may
    // be added between the two.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string& path = FilePaths[static_cast<size_t>(i)];
    const std::string& userPath = UserPaths[static_cast<size_t>(i)];
    datafiles::TSettingsPrinter document(printer);
    datafiles::TSettingsOutput out;
    out.Target = datafiles::stPrinter;
    out.Form = &document;
    // The history when there is one, else the settings, laid out for the printer (the parameter table
    // in columns); else what the memo holds, in the same layout, page after page.
    std::vector<std::string> probe;
    const EFileText text = RenderFirstFileText(kFileTextKinds, path, userPath, probe);
    bool ok = false;
    if (text != EFileText::None) {
        ok = WriteFileText(text, path, userPath, out);
    } else if (document.Open(out.X, out.LineHeight)) {
        ok = true;
        const QStringList memo = Memo->toPlainText().split('\n');
        for (const QString& line : memo)
            ok = ok && datafiles::WriteSettingsLine(out, platform::ToWin1252(line));
    }
    document.End();
    // Printed is asked only after End, when the document is complete. The cursor is restored
    // before the message, so the box does not appear under a wait cursor.
    ok = ok && document.Printed();
    QApplication::restoreOverrideCursor();
    if (!ok)
        foundation::MyMessageBox("Printing failed !", "Error", platform::MB_OK | platform::MB_ICONWARNING);
    return ok;
}

void TTeeGraph::mnuLOGClick() {
    if (!Traces2D) return;
    TSettingWin window(this);
    window.ShowLog = true;
    window.ClearFiles();
    std::string selectedName;
    std::vector<std::string> listed;
    // The files the graph shows: its traces, and the file of its 3D view while that is shown.
    const auto shownTraces = [this] {
        std::vector<TChartTrace*> traces;
        for (int i = 0; Traces2D && i < Traces2D->Count(); ++i)
            traces.push_back(Traces2D->At(i));
        for (int i = 0; Show3D && Traces3D && i < Traces3D->Count(); ++i)
            traces.push_back(Traces3D->At(i));
        return traces;
    };
    // While the 3D view is shown its first trace decides which file is selected at the start,
    // otherwise the selected 2D trace does. With no chosen trace the name stays empty and the
    // first file is taken.
    const TChartTrace* chosen =
        Show3D && Traces3D && Traces3D->Count() > 0 ? Traces3D->At(0) : Traces2D->SelectedTrace();
    for (TChartTrace* trace : shownTraces()) {
        const std::string shownName = trace->DataFileName();
        if (shownName.empty()) continue;
        const std::string name = WithoutFolderName(shownName);
        // Noted before the test for duplicates, so a chosen trace that is the second one of a
        // listed file still selects that file.
        if (trace == chosen) selectedName = name;
        bool known = false;
        for (const std::string& l : listed)
            known = known || foundation::SameText(l, shownName);
        // Several traces of one file give one entry. The full names are compared, so files of the
        // same name in different folders are both listed.
        if (known) continue;
        listed.push_back(shownName);
        window.AddFile(trace->FileRecord().FileName,
                       foundation::InsertDigitSeparators(std::to_string(trace->FilePointCount())), name,
                       shownName);
    }
    const int at = window.cbFileName->findText(platform::FromFileName(selectedName));
    // With no file listed the combo box stays without a selection, and the call below returns
    // without rendering.
    window.cbFileName->setCurrentIndex(at >= 0 ? at : 0);
    window.cbFileNameClick();
    // While the window is open the chart goes on reading the files being recorded: each of its drawings
    // gives the listed files' point counts again.
    connect(DataChart2D(), &QCustomPlot::afterReplot, &window, [&window, listed, shownTraces] {
        std::vector<std::string> counts;
        const std::vector<TChartTrace*> traces = shownTraces();
        for (const std::string& file : listed) {
            const TChartTrace* first = nullptr;
            // Takes the first trace of the file, found by the same name comparison that built the
            // list.
            for (size_t i = 0; !first && i < traces.size(); ++i)
                if (foundation::SameText(traces[i]->DataFileName(), file)) first = traces[i];
            if (!first) return; // the trace went: the window keeps what it shows
            counts.push_back(foundation::InsertDigitSeparators(std::to_string(first->FilePointCount())));
        }
        window.FollowPointCounts(counts);
    });
    // A bound service shows the window in place of exec. The window lives on this function's
    // stack, so it is gone once either call has returned.
    const auto modal = GraphWinServices().SettingWinModal.Get();
    if (modal)
        modal(window);
    else
        window.exec();
}

} // namespace lu::graphs
