#include "graphs/windows/ui/SettingWin.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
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
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

// Collects the lines of a settings listing.
class TLinesTarget final : public datafiles::ISettingsLineTarget {
public:
    explicit TLinesTarget(std::vector<std::string>& lines) : Lines(lines) {}
    bool Write(int, int&, int, const std::string& line) override {
        Lines.push_back(line);
        return true;
    }

private:
    std::vector<std::string>& Lines;
};

datafiles::TSettingsOutput LinesOutput(TLinesTarget& target) {
    datafiles::TSettingsOutput out;
    out.Target = datafiles::stList;
    out.Form = &target;
    return out;
}

std::string TextLogName(const std::string& base) {
    std::string name = base;
    return datafiles::ChangeFileExtS(name, 4096, ".kxl") ? name : std::string();
}

bool WriteSettingsOf(const std::string& dataFile, std::vector<std::string>& lines) {
    const auto write = GraphModelServices().WriteFileSettings.Get();
    if (!write) return false;
    std::vector<std::string> got;
    TLinesTarget target(got);
    datafiles::TSettingsOutput out = LinesOutput(target);
    if (!write(out, dataFile)) return false;
    lines.insert(lines.end(), got.begin(), got.end());
    return true;
}

std::string WithoutFolderName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The raw file a channel records while it builds the processed file of that name (any case): the
// channel file table's file of the entry; empty when no active channel builds it.
std::string RawFileOfProcessedFile(const std::string& processed) {
    try {
        std::lock_guard lock(foundation::ChannelTablesLock());
        if (!foundation::GlobalTablesReady()) return {};
        for (int c = 1; c <= foundation::kChannelCount; ++c) {
            const foundation::TDeviceRecord& device = foundation::DeviceTable(c);
            if (device.Active == 0) continue;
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
    const size_t dot = name.find_last_of("./\\");
    return dot != std::string::npos && name[dot] == '.' && foundation::SameText(name.substr(dot), ".KXP");
}

} // namespace

bool RenderFileLog(const std::string& dataFile, const std::string& textLogBase,
                   std::vector<std::string>& lines) {
    const auto makeWriter = GraphModelServices().HistoryWriter.Get();
    if (!makeWriter) return false;
    std::vector<std::string> got;
    TLinesTarget target(got);
    datafiles::TSettingsOutput out = LinesOutput(target);
    std::unique_ptr<datafiles::ISettingsHistoryWriter> writer = makeWriter(out, dataFile);
    if (!writer) return false;
    bool ok = datafiles::RenderDataFileLog(dataFile, *writer);
    if (!ok) {
        got.clear();
        const std::string textLog = TextLogName(textLogBase);
        const auto makeReader = GraphModelServices().HistoryReader.Get();
        if (!textLog.empty() && makeReader && platform::FileExists(textLog))
            if (std::unique_ptr<datafiles::ISettingsHistoryReader> reader = makeReader()) {
                writer = makeWriter(out, dataFile);
                ok = writer && datafiles::RenderTextLogFile(textLog, *reader, *writer);
            }
    }
    if (ok) lines.insert(lines.end(), got.begin(), got.end());
    return ok;
}

bool RenderFileHistory(const foundation::TDataFileRec& file, std::vector<std::string>& lines) {
    try {
        // The text log lies beside the raw file: a processed file that a channel is building takes
        // the log of the channel's raw file.
        std::string base = file.UserFileName.empty() ? file.FileName : file.UserFileName;
        if (IsProcessedFileName(file.FileName)) {
            const std::string raw = RawFileOfProcessedFile(file.FileName);
            base = raw.empty() ? file.FileName : raw;
        }
        return RenderFileLog(file.FileName, base, lines) || WriteSettingsOf(file.FileName, lines);
    } catch (...) {
        return false;
    }
}

bool WriteFileComments(const std::string& dataFile, std::vector<std::string>& lines) {
    std::string comment;
    if (!datafiles::ReadCommentsModule(dataFile, comment)) return false;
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
    connect(cbFileName, &QComboBox::activated, this, [this] { cbFileNameClick(); });
    connect(copy, &QPushButton::clicked, this, [this] { bCopyClick(); });
    connect(print, &QPushButton::clicked, this, [this] { bPrintClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Memo->setFocus();
}

void TSettingWin::ClearFiles() {
    FilePaths.clear();
    PointCounts.clear();
    cbFileName->clear();
}

void TSettingWin::AddFile(const std::string& path, const std::string& pointCount, const std::string& name) {
    FilePaths.push_back(path);
    PointCounts.push_back(pointCount);
    cbFileName->addItem(platform::FromWin1252(name));
}

void TSettingWin::cbFileNameClick() {
    const int i = cbFileName->currentIndex();
    if (i < 0 || FilePaths.size() != PointCounts.size() ||
        static_cast<int>(FilePaths.size()) != cbFileName->count())
        return;
    const std::string& path = FilePaths[static_cast<size_t>(i)];
    const std::string shown = platform::ToWin1252(cbFileName->currentText());
    const int64_t size = platform::FileSize(path);
    lInfo->setText(platform::FromWin1252(
        PointCounts[static_cast<size_t>(i)] + " points (" +
        foundation::InsertDigitSeparators(std::to_string(size < 0 ? 0 : size)) + " bytes)"));
    std::vector<std::string> lines;
    const bool history = RenderFileLog(path, path, lines);
    bool settings = false;
    if (history)
        setWindowTitle(platform::FromWin1252(shown + " LOG"));
    else if ((settings = WriteSettingsOf(path, lines)))
        setWindowTitle(platform::FromWin1252(WithoutFolderName(path) + " Settings"));
    const bool comments = WriteFileComments(path, lines);
    if (comments && !history && !settings)
        setWindowTitle(platform::FromWin1252(WithoutFolderName(path) + " Comments"));
    if (history || settings || comments) {
        std::string text;
        for (size_t k = 0; k < lines.size(); ++k)
            text += (k ? "\n" : "") + lines[k];
        Memo->setPlainText(platform::FromWin1252(text));
        Memo->moveCursor(QTextCursor::Start);
    } else {
        Memo->setPlainText(
            platform::FromWin1252("*** Do not find LOG and settings into " + path + " file ***"));
        setWindowTitle("LOG");
    }
}

void TSettingWin::bCopyClick() {
    Memo->selectAll();
    QApplication::clipboard()->setText(Memo->toPlainText());
}

void TSettingWin::bPrintClick() {
    const int i = cbFileName->currentIndex();
    if (i < 0 || FilePaths.size() != PointCounts.size()) return;
    PrintFile(i);
}

bool TSettingWin::PrintFile(int index) {
    QPrinter printer(QPrinter::HighResolution);
    const auto dialog = GraphWinServices().PrintDialog.Get();
    if (dialog ? !dialog(printer) : QPrintDialog(&printer, this).exec() != QDialog::Accepted) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The history when there is one, else the settings, else what the memo holds; every line is
    // printed, page after page.
    std::vector<std::string> lines;
    const std::string& path = FilePaths[static_cast<size_t>(index)];
    if (!RenderFileLog(path, path, lines) && !WriteSettingsOf(path, lines)) {
        const QStringList memo = Memo->toPlainText().split('\n');
        for (const QString& line : memo)
            lines.push_back(platform::ToWin1252(line));
    }
    QPainter painter;
    bool ok = painter.begin(&printer);
    if (ok) {
        painter.setFont(QFont("Arial", 10));
        const int lineHeight = painter.fontMetrics().height();
        const int left = painter.fontMetrics().horizontalAdvance("        ");
        const int bottom = painter.viewport().height();
        int y = lineHeight;
        for (const std::string& line : lines) {
            if (y > bottom && printer.newPage()) y = lineHeight;
            painter.drawText(left, y, platform::FromWin1252(line));
            y += lineHeight;
        }
        ok = painter.end();
    }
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
    for (int i = 0; i < Traces2D->Count(); ++i) {
        TChartTrace* trace = Traces2D->At(i);
        const std::string shownName = trace->DataFileName();
        if (shownName.empty()) continue;
        const std::string name = WithoutFolderName(shownName);
        if (trace == Traces2D->SelectedTrace()) selectedName = name;
        bool known = false;
        for (const std::string& l : listed)
            known = known || foundation::SameText(l, shownName);
        if (known) continue;
        listed.push_back(shownName);
        window.AddFile(trace->FileRecord().FileName,
                       foundation::InsertDigitSeparators(std::to_string(trace->FilePointCount())), name);
    }
    const int at = window.cbFileName->findText(platform::FromWin1252(selectedName));
    window.cbFileName->setCurrentIndex(at >= 0 ? at : 0);
    window.cbFileNameClick();
    const auto modal = GraphWinServices().SettingWinModal.Get();
    if (modal)
        modal(window);
    else
        window.exec();
}

} // namespace lu::graphs
