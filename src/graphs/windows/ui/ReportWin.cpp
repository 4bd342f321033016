/*
 * Shows a report, an ini file lying beside a data file, as a dialog with one tab per section and
 * one edit per key, and writes the edits back on OK. A menu click goes through ShowFileReport,
 * which opens the existing report or offers a new one from the template; both ways meet in
 * RunReport, which loads the window and runs it modally. LoadReport must succeed before the window
 * is used, since BuildPages fills Labels and Edits from it. Those two lists run in parallel, and
 * saving and printing match them by index and by the "page" property. Empty result fields are
 * filled from the data file, including a critical temperature searched backwards through its
 * points.
 */
#include "graphs/windows/ui/ReportWin.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QFontMetrics>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/VarIds.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::graphs {

namespace {

constexpr const char* kReportTemplate = "DefaultReport.rep";
constexpr const char* kMissingValue = "error"; // the default of a key read; never written
constexpr int kMaxReportValue = 255;
constexpr size_t kOneLineKey = 17; // longer keys get a two-line label
constexpr int kEditWidth = 185, kLabelLeft = 20, kLabelColumn = 90, kRowGap = 7;
constexpr int kLabelGap = 6;           // between a one-line label and its edit
constexpr int kCptTemperatureVar = 29; // °C
constexpr uint8_t kModePotentiostatic = 2;
constexpr uint8_t kModeRest = 3;
// Bounds the backward search in FindCriticalTemperature, so a long file is not read to its
// beginning.
constexpr int32_t kCptSearchDepth = 5000;
constexpr uint32_t kSecondButtonDefault = 0x100; // message box flag: No is the default of Yes/No

// RunReport points this at its local window while that is shown. The entry functions use it just
// to refuse a second report.
TReportWin* OpenReport = nullptr; // one report window at a time

// The column of the labels, from their left to the edits: 90 pixels, the room of 17 characters in the
// form's own font; wider when this font needs it, so that a one-line label ends before its edit and a
// longer key fits its two lines.
int LabelColumnWidth(const std::vector<std::string>& keys, const QFontMetrics& metrics) {
    int column = kLabelColumn;
    for (const std::string& key : keys) {
        const QString text = platform::FromWin1252(key);
        // Windows-1252 has one byte per character, so size() counts characters here.
        if (key.size() <= kOneLineKey) {
            column = std::max(column, metrics.horizontalAdvance(text) + kLabelGap);
            continue;
        }
        const int whole = metrics.horizontalAdvance(text);
        const auto lines = [&](int width) {
            // Counts lines by dividing the height of the wrapped text by that of one line. The
            // rectangle is made very tall so that its height sets no limit, and max(1, ...)
            // prevents a division by zero.
            return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height() /
                   std::max(1, metrics.height());
        };
        // Widens by 2 pixels at a time until the key fits two lines. It ends at the latest when
        // the column reaches the unwrapped width. The column carries over from key to key and only
        // grows, so the result suits them all.
        while (column < whole && lines(column) > 2)
            column += 2;
    }
    return column;
}

void ReportError(const std::string& text) {
    foundation::MyMessageBox(text, "Error", platform::MB_OK | platform::MB_ICONERROR);
}

std::string WithExtension(std::string path, const char* ext) {
    datafiles::ChangeFileExtS(path, 4096, ext);
    return path;
}

// Accepts the section name in two languages, as BuildPages does with the keys inside it.
bool IsResultSection(const std::string& section) {
    return foundation::SameText(section, "Result") || foundation::SameText(section, "Resultat");
}

// A ReportModal service, when one is set, receives the loaded window in place of exec(), so the
// window can be driven without a modal loop.
int RunReportWindow(TReportWin& window) {
    const auto modal = GraphWinServices().ReportModal.Get();
    return modal ? modal(window) : window.exec();
}

// Creates the window, loads the file for the report and shows it; one window at a time.
bool RunReport(const std::string& fileToRead, const std::string& reportPath) {
    if (OpenReport) {
        ReportError("Unexpected error !");
        return false;
    }
    TReportWin window(QApplication::activeWindow());
    OpenReport = &window;
    // A refused load has already shown its own message, so the window is simply not run. The
    // function still returns true: its result tells that the window was created, not that the
    // report was shown or saved.
    if (window.LoadReport(fileToRead, reportPath)) RunReportWindow(window);
    OpenReport = nullptr;
    return true;
}

} // namespace

// Sets up the frame and the buttons only; the tab widget stays empty until LoadReport has read a
// file.
TReportWin::TReportWin(QWidget* parent) : QDialog(parent) {
    setObjectName("ReportWin");
    setWindowTitle("Report");
    resize(380, 420);
    auto* layout = new QVBoxLayout(this);
    MainPageControl = new QTabWidget(this);
    MainPageControl->setObjectName("MainPageControl");
    layout->addWidget(MainPageControl, 1);
    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("bOK");
    // Pressing Enter in a field acts as OK.
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("bCancel");
    bDelete = new QPushButton("Delete", this);
    bDelete->setObjectName("bDelete");
    auto* print = new QPushButton("Print", this);
    print->setObjectName("bPrint");
    for (QPushButton* b : {ok, cancel, bDelete, print})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // When saving was refused the dialog stays open with the user's text, so nothing typed is
    // lost.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (bOKClick()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bDelete, &QPushButton::clicked, this, [this] { bDeleteClick(); });
    connect(print, &QPushButton::clicked, this, [this] { bPrintClick(); });
}

TReportWin::~TReportWin() = default;

// Reads from fileToRead but saves to reportPath. For an existing report they are equal; for a new
// one the first is the template.
bool TReportWin::LoadReport(const std::string& fileToRead, const std::string& reportPath) {
    // A window loads once. ReportIni stays set even after a failed read, so a further attempt
    // needs a new window.
    if (ReportIni) {
        ReportError("Can not open the report file " + platform::ReadableName(reportPath) + " !");
        return false;
    }
    // A data file's report is a file the program names itself: what another account put at its name (a
    // link to a file of the user's, a FIFO) is neither read nor waited on. The template is the program's
    // factory file, which an installation may give as a link.
    ReportIni = std::make_unique<platform::TIniFile>(
        fileToRead, fileToRead == reportPath ? platform::EName::Own : platform::EName::Chosen);
    // A file that was not read would show as an empty report whose OK writes nothing: it is not opened.
    if (!ReportIni->Readable()) {
        const int64_t size = platform::FileSize(fileToRead);
        const std::string why = ReportIni->ReadFailure();
        ReportError("The report file " + platform::ReadableExcerpt(fileToRead) + " is not opened: " +
                    (ReportIni->TooLarge()
                         ? "it is " + platform::TooLargeText(size, "report file")
                         : "it cannot be read" + (why.empty() ? std::string() : " (" + why + ")")) +
                    ".\r\nThe file is left as it is.");
        return false;
    }
    // Remembered for bOKClick, which must then not overwrite a report that has appeared in the
    // meantime. It also turns Delete off, as there is no report of this name yet.
    FromTemplate = fileToRead != reportPath;
    // Must be set before BuildPages, which derives the data file's name from it.
    ReportPath = reportPath;
    bDelete->setEnabled(!FromTemplate);
    const bool built = BuildPages();
    // The path is shown as the file system names it.
    setWindowTitle(QStringLiteral("Report : ") + platform::FromFileName(ReportPath));
    return built;
}

// Works in two passes: first the keys of all sections are collected, because one label column has
// to fit every tab, then the pages are laid out with that width.
bool TReportWin::BuildPages() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // QTabWidget::clear() takes the pages out without deleting them, so they are deleted
    // separately. Labels and Edits point to children of those pages and are emptied with them.
    MainPageControl->clear();
    for (QWidget* page : Pages)
        page->deleteLater();
    Pages.clear();
    Labels.clear();
    Edits.clear();
    std::string dataFile = ReportPath;
    // The data file is taken to have the report's name with another extension. If the name can't
    // be changed it becomes empty, and the critical temperature then reads "?".
    if (!datafiles::ChangeFileExtS(dataFile, 4096, ".kxr")) dataFile.clear();
    const std::vector<std::string> sections = ReportIni->ReadSections();
    std::vector<std::vector<std::string>> keys;
    std::vector<std::string> allKeys;
    for (const std::string& section : sections) {
        keys.emplace_back();
        for (const auto& [key, stored] : ReportIni->ReadSectionValues(section)) {
            keys.back().push_back(key);
            allKeys.push_back(key);
        }
    }
    const int column = LabelColumnWidth(allKeys, fontMetrics());
    const int editLeft = kLabelLeft + column;
    for (size_t p = 0; p < sections.size(); ++p) {
        auto* scroll = new QScrollArea(MainPageControl);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Kept visible at all times so that its width can be added to the page's minimum width
        // below.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* box = new QWidget(scroll);
        int q = 0, bottom = 0;
        for (const std::string& key : keys[p]) {
            std::string value = ReportIni->ReadString(sections[p], key, kMissingValue);
            // Only an empty value is filled in, so what the user has stored is not replaced by a
            // computed one.
            if (value.empty() && IsResultSection(sections[p])) {
                // The keys are compared exactly, in either language. The literals further down are
                // split after \xB5 because the following A would otherwise be read as another
                // hexadecimal digit.
                if (key == "File-No." || key == "Fil-nr.")
                    value = dataFile;
                else if (key == "CPT at x \xB5"
                                "A" ||
                         key == "CPT vid x \xB5"
                                "A")
                    value = CriticalTemperatureText(dataFile);
            }
            // A longer value written by another hand is shown whole: cut, OK would store it cut.
            const QString text = platform::FromWin1252(value);
            auto* edit = new QLineEdit(text, box);
            // A value of 40 characters gets the limit 255, one of 300 characters keeps 300. The
            // limit is set after the text, and QLineEdit cuts a text that exceeds it.
            edit->setMaxLength(std::max<int>(kMaxReportValue, static_cast<int>(text.size())));
            // Shows the beginning of a long value instead of its end.
            edit->setCursorPosition(0);
            // The index of the section, which is also the tab's index since each section adds one
            // tab in order. Saving and printing find the field's section through it.
            edit->setProperty("page", static_cast<int>(p));
            const int h = edit->sizeHint().height();
            // Rows are placed by hand. With an edit 22 pixels high, the first row starts at 7 and
            // the next at 1 * (22 + 7) + 7 = 36.
            edit->setGeometry(editLeft, q * (h + kRowGap) + kRowGap, kEditWidth, h);
            auto* label = new QLabel(platform::FromWin1252(key), box);
            label->setProperty("page", static_cast<int>(p));
            const int lh = label->sizeHint().height();
            if (key.size() > kOneLineKey) {
                label->setWordWrap(true);
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                // Centres two lines of text on the edit, so the label may start above it: with h =
                // 22 and lh = 16 the offset is -5.
                label->setGeometry(kLabelLeft, edit->y() + (h - 2 * lh) / 2, column, 2 * lh);
            } else {
                label->setGeometry(kLabelLeft, edit->y() + (h - lh) / 2, label->sizeHint().width(), lh);
            }
            // Both lists grow together here; entry i of one belongs to entry i of the other.
            Labels.push_back(label);
            Edits.push_back(edit);
            bottom = edit->y() + h + kRowGap;
            ++q;
        }
        // The children have fixed positions and no layout, so the box can't work out its own size
        // and the scroll area needs it stated. With the narrowest column the width is 20 + 90 +
        // 185 + 7 = 302.
        box->setMinimumSize(editLeft + kEditWidth + kRowGap, bottom);
        scroll->setWidget(box);
        // No horizontal scroll bar: the page is as wide as its box.
        scroll->setMinimumWidth(box->minimumWidth() + scroll->verticalScrollBar()->sizeHint().width());
        MainPageControl->addTab(scroll, platform::FromWin1252(sections[p]));
        Pages.push_back(scroll);
    }
    QApplication::restoreOverrideCursor();
    return true;
}

// Returns whether the dialog may close. The steps are chained through saved: the first refusal is
// kept, the later steps are skipped and its text is what the user is told.
bool TReportWin::bOKClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The new report is written whole into its place at once: a failure leaves the old file.
    platform::TIniFile target(ReportPath);
    platform::TSaveOutcome saved;
    if (Labels.size() != Edits.size()) saved = platform::SaveRefused("the report's fields do not match");
    // The file is looked at again now, not when the dialog was opened, so a report created while
    // the user was typing is left alone.
    if (FromTemplate && target.Existed())
        saved = platform::SaveRefused("a report of that name was made meanwhile");
    bool ok = static_cast<bool>(saved);
    for (size_t i = 0; ok && i < Edits.size(); ++i) {
        const int page = Edits[i]->property("page").toInt();
        if (page < 0 || page >= MainPageControl->count()) {
            ok = false;
            break;
        }
        // Section and key are read back from the tab title and the label, so these texts must stay
        // exactly as the file spells them; a change made for display would be saved as a new name.
        const std::string section = platform::ToWin1252(MainPageControl->tabText(page));
        const std::string key = platform::ToWin1252(Labels[i]->text());
        const std::string value = platform::ToWin1252(Edits[i]->text());
        // Values equal to the stored ones are not written again. For a new report the keys do not
        // exist yet, so the default is compared and every other text is written, empty ones too.
        if (target.ReadString(section, key, kMissingValue) != value) target.WriteString(section, key, value);
    }
    if (saved && !ok) saved = platform::SaveRefused("a field names a page the report does not have");
    if (saved) saved = target.Save();
    // Restored before the result is reported, so that a message box does not appear under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    return foundation::TellWhenNotSaved(saved, "the report", ReportPath);
}

void TReportWin::bDeleteClick() {
    std::string upper = ReportPath;
    // Upper case is for the question only; the file itself is addressed by ReportPath. The cast to
    // unsigned char is needed because toupper is undefined for negative values, which accented
    // bytes can be.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (foundation::MyMessageBox("Send the report file " + platform::ReadableName(upper) +
                                     " to the recycle bin ?",
                                 platform::ToWin1252(windowTitle()),
                                 platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
        return;
    // To the trash without a second question; a failure says so itself.
    foundation::RecycleFile(ReportPath, false);
    // Closes without going through bOKClick, which would write the report again.
    reject();
}

// Builds the printed text: date, title, path, then each section underlined with its "key = value"
// lines. It uses the edits as they stand, so unsaved changes are printed as well.
void TReportWin::FillPrintDocument(QTextDocument& document) const {
    document.clear();
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    block.setTextIndent(20);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.setBlockFormat(block);
    cursor.setCharFormat(bold);
    cursor.insertText("\n" + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + "\n\n");
    QTextBlockFormat centred = block;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.insertBlock(centred, bold);
    cursor.insertText("REPORT FILE");
    cursor.insertBlock(centred, bold);
    cursor.insertText(platform::FromFileName(ReportPath));
    cursor.insertBlock(block, bold);
    // Stops after the heading when fields can't be paired; bPrintClick tests the same before it
    // calls this.
    if (Labels.size() != Edits.size()) return;
    QTextCharFormat underlined = bold;
    underlined.setFontUnderline(true);
    QTextCharFormat regular;
    for (int page = 0; page < MainPageControl->count(); ++page) {
        cursor.insertBlock(block, bold);
        cursor.insertBlock(block, underlined);
        cursor.insertText(MainPageControl->tabText(page));
        // Goes through all the fields for each page and keeps those of that page, which preserves
        // the order of the keys within a section.
        for (size_t i = 0; i < Labels.size(); ++i)
            if (Labels[i]->property("page").toInt() == page) {
                cursor.insertBlock(block, regular);
                // Key and value are each limited to 255 characters on paper, even where the edit
                // holds a longer value.
                cursor.insertText("\t" + Labels[i]->text().left(kMaxReportValue) + " = " +
                                  Edits[i]->text().left(kMaxReportValue));
            }
    }
}

void TReportWin::bPrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    const auto dialog = GraphWinServices().PrintDialog.Get();
    // A PrintDialog service replaces Qt's dialog and returns true to go on. A cancelled dialog
    // ends the function without a message.
    if (dialog ? !dialog(printer) : QPrintDialog(&printer, this).exec() != QDialog::Accepted) return;
    if (Labels.size() != Edits.size()) {
        ReportError("Unexpected error ! Data will not be printed !");
        return;
    }
    QTextDocument document;
    FillPrintDocument(document);
    document.print(&printer);
}

std::string DefaultReportPath() {
    return platform::WithTrailingSlash(foundation::ProgramFolder()) + kReportTemplate;
}

bool OpenReportFile(const std::string& path) {
    if (OpenReport) {
        ReportError("Unexpected error !");
        return false;
    }
    if (!platform::FileExists(path)) {
        ReportError("Can not open the report file " + platform::ReadableName(path) + " !");
        return false;
    }
    // Passing the same path twice marks this as an existing report.
    return RunReport(path, path);
}

bool NewReportFromTemplate(const std::string& path) {
    if (OpenReport) {
        ReportError("Unexpected error !");
        return false;
    }
    const std::string templatePath = DefaultReportPath();
    if (!platform::FileExists(templatePath)) {
        ReportError("Can not find the default report file " + platform::ReadableName(templatePath) + " !");
        return false;
    }
    // Nothing is created at path yet; the file comes into being when the user presses OK.
    return RunReport(templatePath, path);
}

void ShowFileReport(const std::string& dataFileName, const std::string& userFileName) {
    try {
        // The user's file name takes precedence over the data file's name, so the report is looked
        // for beside that file.
        const std::string name = userFileName.empty() ? dataFileName : userFileName;
        if (name.empty()) return;
        const std::string report = WithExtension(name, ".rep");
        if (platform::FileExists(report)) {
            OpenReportFile(report);
            return;
        }
        if (foundation::MyMessageBox("No report associated with the file " + platform::ReadableName(name) +
                                         " !\r\nDo you want to create one ?",
                                     "Ondrix",
                                     platform::MB_YESNO | platform::MB_ICONQUESTION | kSecondButtonDefault) ==
            platform::IDYES)
            NewReportFromTemplate(report);
    } catch (...) {
    }
}

// Finds the last controlled point before the final rest period and returns its temperature and
// current (mA). Both outputs are 0 whenever it returns false, as they are set only after all the
// reads have succeeded.
bool FindCriticalTemperature(const std::string& dataFile, double& temperature, double& current) {
    temperature = current = 0;
    int16_t expCode = 0;
    if (dataFile.empty() || !platform::FileExists(dataFile) ||
        !datafiles::ReadFileTechID(dataFile, expCode) || expCode != catalogue::expcode::CPT2)
        return false;
    foundation::TFileVarRec vars;
    foundation::TDataFileRec rec;
    // At least one point is required, so that last below is a valid index.
    if (!datafiles::OpenFileData(dataFile, vars, rec) || vars.NbPoints < 1) return false;
    int mode = 0, amps = 0, temp = 0;
    if (!datafiles::FindVarPosition(vars, datafiles::kVarMode, mode) ||
        !datafiles::FindVarPosition(vars, datafiles::kVarI_mA, amps) ||
        !datafiles::FindVarPosition(vars, kCptTemperatureVar, temp))
        return false;
    uint8_t m = 0;
    const int32_t last = vars.NbPoints - 1;
    // The mode is held in the two lowest bits, hence the mask. A run whose last point is not at
    // rest has no result.
    if (!datafiles::GetPointMode(last, mode, vars, rec, m) || (m & 3) != kModeRest) return false;
    // Examines at most 5000 points, counted from the end: with 8000 points it goes from index 7999
    // down to 3000. If the modes end in 2, 3, 3, the two rest points are skipped and the point
    // with mode 2 is taken.
    for (int32_t i = last, examined = 1; i >= 1 && examined <= kCptSearchDepth; --i, ++examined) {
        if (!datafiles::GetPointMode(i, mode, vars, rec, m)) return false;
        if ((m & 3) != kModePotentiostatic) continue;
        float t = 0, c = 0;
        // A match at index 1 counts as no result.
        if (i < 2 || !datafiles::GetPointSingle(i, temp, vars, rec, t) ||
            !datafiles::GetPointSingle(i, amps, vars, rec, c))
            return false;
        temperature = t;
        current = c;
        return true;
    }
    return false;
}

std::string CriticalTemperatureText(const std::string& dataFile) {
    double t = 0, c = 0;
    if (!FindCriticalTemperature(dataFile, t, c)) return "?";
    // The current is stored in mA and shown in microamperes: 54.3 and 0.0125 give 54.30 and 12.50.
    // The text is Windows-1252, which BuildPages converts for display; its literals are split so
    // that C and A are not taken into the escapes before them.
    return foundation::FormatPrintf("%.2f\xB0"
                                    "C at %.2f\xB5"
                                    "A",
                                    t, c * 1000);
}

// Acts on the selected trace of the 2D graph; without one the click does nothing.
void TTeeGraph::mnuReportClick() {
    TChartTrace* trace = Traces2D ? Traces2D->SelectedTrace() : nullptr;
    if (trace) ShowFileReport(trace->FileRecord().FileName, trace->FileRecord().UserFileName);
}

} // namespace lu::graphs
