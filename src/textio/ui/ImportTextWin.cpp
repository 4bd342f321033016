/*
 * Takes a foreign text from its choice to imported data files. Loading shows a short preview and
 * may set separator and columns from the title line; the run then reports progress and outputs
 * through TextImportHooks. Settings live in foundation::UserSettings(), and
 * ReadSettingsFromControls copies the controls there before a guess, a run or Close. Edited
 * controls lead to a guess of the matching format, while a chosen format sets the controls
 * instead. SettingEdits, ChangingColumn, ApplyingDefaults and Guessing keep these two directions
 * from setting each other off.
 */
#include "textio/ui/ImportTextWin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "datafiles/FileAccess.h"
#include "foundation/LuMessages.h"
#include "fileio/XLQfileIO.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUtils.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "platform/FileChooserService.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"
#include "textio/ForeignFormats.h"
#include "textio/ForeignImport.h"
#include "textio/ui/CustomUnitsWin.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::textio {

namespace {

constexpr const char* kClass = "TImportTextWin";
// The constructor fills this many entries of lLines, so that array must not be shorter.
constexpr int kPreviewLines = 5;
constexpr int kListNameLength = 20;
// The lines of a loaded text in which its title line is looked for before the import runs.
constexpr int32_t kTitleSearchLines = 100;
constexpr qint64 kEventsEveryMs = 100; // how often a run lets the window's events through

void DefaultBeep() {
    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

// Separators and format names are compared as Windows-1252 bytes, so texts from the controls are
// converted first.
std::string S(const QString& text) {
    return platform::ToWin1252(text);
}

// The edit's number; `fallback` when it holds none.
int EditNumber(const QLineEdit* edit, int fallback) {
    // toInt fails for an empty edit and for a number too large for int; both give the fallback.
    bool ok = false;
    const int v = edit->text().toInt(&ok);
    return ok ? v : fallback;
}

// Gives the name under which cColSep lists a separator, so the result can be looked up with
// findText. TextToSeparator goes the other way.
std::string SeparatorText(char separator) {
    std::string text;
    foundation::SeparatorToText(separator, text);
    return text;
}

// Sets only the background, taken from the application's palette. A locked edit gets the button
// colour and so looks like part of the window.
void SetColour(QWidget* w, QPalette::ColorRole role) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QApplication::palette().color(role));
    w->setPalette(p);
}

} // namespace

// Builds the three groups of the window, connects the signals and installs the import hooks.
// Stored settings are not read here but in FormShow, at the first show.
TImportTextWin::TImportTextWin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ImportTextWin"));
    setWindowTitle(QStringLiteral("Import From Text"));
    // The default opens the imported file in a graphic window. ExecuteImportTextWin puts its own
    // function here when its caller gave one.
    ShowDataFile = [](const std::string& folder, const std::string& name) {
        graphs::GraphWinManager().ShowDataFile(folder, name);
    };
    // Returns a plain QWidget*, so the callers cast back to the type they have just created in the
    // same expression.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto label = [&](const char* name, const char* text, QWidget* parent) {
        return static_cast<QLabel*>(named(new QLabel(QString::fromLatin1(text), parent), name));
    };
    auto tool = [&](const char* name, const char* text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        return b;
    };

    // Input text file
    auto* input = new QGroupBox(QStringLiteral("Input Text File"), this);
    lTextFileName = label("lTextFileName", "File :", input);
    lTextFileDir = label("lTextFileDir", "Directory :", input);
    lTextFileSize = label("lTextFileSize", "Size :", input);
    bLoad = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Load"), input), "bLoad"));
    pTextLines = static_cast<QFrame*>(named(new QFrame(input), "pTextLines"));
    pTextLines->setFrameShape(QFrame::StyledPanel);
    pTextLines->setMinimumSize(420, 5 * 18 + 8);
    // The labels are placed by hand, 18 pixels apart at y = 4, 22, 40, 58 and 76, because
    // sbTextHorChange slides them sideways and a layout would put them back. The panel height of
    // 98 leaves room for the five.
    for (int i = 0; i < kPreviewLines; ++i) {
        const std::string name = "lLine" + std::to_string(i + 1);
        lLines[static_cast<size_t>(i)] = label(name.c_str(), "", pTextLines);
        lLines[static_cast<size_t>(i)]->move(6, 4 + 18 * i);
        // A QLabel would otherwise guess the format of its text, and a line of the file that looks
        // like markup would be rendered instead of shown.
        lLines[static_cast<size_t>(i)]->setTextFormat(Qt::PlainText);
        // AlignTabbedColumns pads with characters, so the columns line up only if the letters are
        // equally wide.
        lLines[static_cast<size_t>(i)]->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    sbTextFile = static_cast<QScrollBar*>(named(new QScrollBar(Qt::Vertical, input), "sbTextFile"));
    sbTextHor = static_cast<QScrollBar*>(named(new QScrollBar(Qt::Horizontal, input), "sbTextHor"));
    cShowTabAndSpace = static_cast<QCheckBox*>(
        named(new QCheckBox(QStringLiteral("Show Tab and Space"), input), "cShowTabAndSpace"));
    auto* inputGrid = new QGridLayout(input);
    inputGrid->addWidget(lTextFileName, 0, 0);
    inputGrid->addWidget(bLoad, 0, 1);
    inputGrid->addWidget(lTextFileDir, 1, 0);
    inputGrid->addWidget(lTextFileSize, 2, 0);
    inputGrid->addWidget(pTextLines, 3, 0);
    inputGrid->addWidget(sbTextFile, 3, 1);
    inputGrid->addWidget(sbTextHor, 4, 0);
    inputGrid->addWidget(cShowTabAndSpace, 5, 0);

    // Importation parameters
    auto* params = new QGroupBox(QStringLiteral("Importation Parameters"), this);
    cColSep = static_cast<QComboBox*>(named(new QComboBox(params), "cColSep"));
    // The entries are read back by their text through TextToSeparator and found through
    // SeparatorText, so they must be the names those two use.
    cColSep->addItems(
        {QStringLiteral("Tab"), QStringLiteral("Space"), QStringLiteral(";"), QStringLiteral(",")});
    cDecSep = static_cast<QComboBox*>(named(new QComboBox(params), "cDecSep"));
    cDecSep->addItems({QStringLiteral("."), QStringLiteral(",")});
    cbAutoDetect = static_cast<QCheckBox*>(
        named(new QCheckBox(QStringLiteral("Automatic detection"), params), "cbAutoDetect"));
    tColNb = static_cast<QLineEdit*>(named(new QLineEdit(params), "tColNb"));
    tCurCol = static_cast<QLineEdit*>(named(new QLineEdit(params), "tCurCol"));
    IncColNb = tool("IncColNb", "+");
    DecColNb = tool("DecColNb", "-");
    bIncCurCol = tool("bIncCurCol", "+");
    bDecCurCol = tool("bDecCurCol", "-");
    cColVar = static_cast<QComboBox*>(named(new QComboBox(params), "cColVar"));
    lColumns = label("lColumns", "", params);
    lColumns->setTextFormat(Qt::PlainText);
    bCustomiUnits = static_cast<QPushButton*>(
        named(new QPushButton(QStringLiteral("Custom Variables"), params), "bCustomiUnits"));
    cFileFormat = static_cast<QComboBox*>(named(new QComboBox(params), "cFileFormat"));
    // No format's layout matches the settings: the text is read as the controls above say, and the box
    // says so rather than showing nothing.
    cFileFormat->setPlaceholderText(QStringLiteral("Plain text, read as set above"));
    rbEuropeanCurrentConv = static_cast<QRadioButton*>(
        named(new QRadioButton(QStringLiteral("Positive oxidation (standard IUPAC convention)"), params),
              "rbEuropeanCurrentConv"));
    rbAmericanCurrentConv = static_cast<QRadioButton*>(
        named(new QRadioButton(QStringLiteral("Positive reduction (inverted convention)"), params),
              "rbAmericanCurrentConv"));
    auto* pg = new QGridLayout(params);
    pg->addWidget(new QLabel(QStringLiteral("Columns Separator :"), params), 0, 0);
    pg->addWidget(cColSep, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("Decimal Separator :"), params), 0, 2);
    pg->addWidget(cDecSep, 0, 3);
    pg->addWidget(cbAutoDetect, 1, 0, 1, 2);
    pg->addWidget(new QLabel(QStringLiteral("Number of columns"), params), 2, 0);
    auto* nb = new QHBoxLayout;
    nb->addWidget(tColNb);
    nb->addWidget(IncColNb);
    nb->addWidget(DecColNb);
    pg->addLayout(nb, 2, 1);
    pg->addWidget(new QLabel(QStringLiteral("Column :"), params), 2, 2);
    auto* cur = new QHBoxLayout;
    cur->addWidget(tCurCol);
    cur->addWidget(bIncCurCol);
    cur->addWidget(bDecCurCol);
    pg->addLayout(cur, 2, 3);
    pg->addWidget(new QLabel(QStringLiteral("Variable :"), params), 3, 0);
    pg->addWidget(cColVar, 3, 1);
    pg->addWidget(bCustomiUnits, 3, 3);
    pg->addWidget(new QLabel(QStringLiteral("Colums :"), params), 4, 0);
    pg->addWidget(lColumns, 4, 1, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("Text file format :"), params), 5, 0);
    pg->addWidget(cFileFormat, 5, 1, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("Input file current polarity convention :"), params), 6, 0, 1, 4);
    pg->addWidget(rbEuropeanCurrentConv, 7, 0, 1, 4);
    pg->addWidget(rbAmericanCurrentConv, 8, 0, 1, 4);

    // Importation
    auto* run = new QGroupBox(QStringLiteral("Importation"), this);
    lbImport = static_cast<QListWidget*>(named(new QListWidget(run), "lbImport"));
    bImport = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Import"), run), "bImport"));
    bDisplay = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Display"), run), "bDisplay"));
    bDisplay->setToolTip(QStringLiteral("display imported file into a new graphic window"));
    bClose = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Close"), run), "bClose"));
    ProgressBar1 = static_cast<QProgressBar*>(named(new QProgressBar(run), "ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    auto* rg = new QGridLayout(run);
    rg->addWidget(new QLabel(QStringLiteral("Imported File(s) :"), run), 0, 0);
    rg->addWidget(lbImport, 1, 0, 3, 1);
    rg->addWidget(bImport, 1, 1);
    rg->addWidget(bDisplay, 2, 1);
    rg->addWidget(bClose, 3, 1);
    rg->addWidget(ProgressBar1, 4, 0, 1, 2);

    auto* main = new QVBoxLayout(this);
    main->addWidget(input);
    main->addWidget(params);
    main->addWidget(run);

    // Stays off until bLoadClick has a file to import.
    bImport->setEnabled(false);
    tColNb->installEventFilter(this);
    tCurCol->installEventFilter(this);
    connect(bLoad, &QPushButton::clicked, this, [this] { bLoadClick(); });
    connect(sbTextFile, &QScrollBar::valueChanged, this, [this] { sbTextFileChange(); });
    connect(cShowTabAndSpace, &QCheckBox::clicked, this, [this] { sbTextFileChange(); });
    connect(sbTextHor, &QScrollBar::valueChanged, this, [this] { sbTextHorChange(); });
    connect(cbAutoDetect, &QCheckBox::clicked, this, [this] { cbAutoDetectClick(); });
    // activated comes only from a choice of the user, so the setCurrentIndex calls in this class
    // do not come back through this handler.
    connect(cColSep, &QComboBox::activated, this, [this] { cColSepClick(); });
    // textChanged also comes when code sets the text. Code that only shows a value therefore
    // raises SettingEdits around it.
    connect(tColNb, &QLineEdit::textChanged, this, [this] { tColNbChange(); });
    connect(tCurCol, &QLineEdit::textChanged, this, [this] { tCurColChange(); });
    connect(IncColNb, &QToolButton::clicked, this, [this] { IncColNbClick(); });
    connect(DecColNb, &QToolButton::clicked, this, [this] { DecColNbClick(); });
    connect(bIncCurCol, &QToolButton::clicked, this, [this] { bIncCurColClick(); });
    connect(bDecCurCol, &QToolButton::clicked, this, [this] { bDecCurColClick(); });
    connect(cColVar, &QComboBox::activated, this, [this] { cColVarClick(); });
    connect(cFileFormat, &QComboBox::activated, this, [this] { cFileFormatClick(); });
    connect(rbEuropeanCurrentConv, &QRadioButton::clicked, this, [this] { UpdateFormatGuess(); });
    connect(rbAmericanCurrentConv, &QRadioButton::clicked, this, [this] { UpdateFormatGuess(); });
    connect(bCustomiUnits, &QPushButton::clicked, this, [this] { bCustomiUnitsClick(); });
    connect(bImport, &QPushButton::clicked, this, [this] { bImportClick(); });
    connect(bDisplay, &QPushButton::clicked, this, [this] { bDisplayClick(); });
    connect(bClose, &QPushButton::clicked, this, [this] { bCloseClick(); });
    // Last, because the hooks use the widgets made above.
    InstallHooks();
}

// The hooks capture this window, so they are cleared before it is gone; an import started later
// would otherwise call into a destroyed object. The hooks are shared: a newer window takes them
// over, and destroying either window clears them.
TImportTextWin::~TImportTextWin() {
    TextImportHooks() = TTextImportHooks{};
}

// Connects the import run with the window. OnImportBegin resets and locks the controls,
// OnImportDone marks success, and OnImportEnd undoes the locking whether the run succeeded or not.
void TImportTextWin::InstallHooks() {
    TTextImportHooks& h = TextImportHooks();
    h.OnImportBegin = [this](int64_t& progress) {
        progress = 0;
        ProgressPercent = 0;
        // Set again by OnImportDone. If it is still false at the end, the progress bar goes back
        // to 0.
        ImportDone = false;
        ProgressBar1->setValue(0);
        ProgressBar1->repaint();
        lbImport->clear();
        ListCounter = 0;
        FirstOutput.clear();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Nothing but the Stop button takes input while the run lets events through.
        DisabledByRun.clear();
        // bImport stays open because it is the Stop button during the run, and the list of outputs
        // can still be scrolled.
        for (QWidget* w : findChildren<QWidget*>())
            if (w != bImport && w != lbImport && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                w->setEnabled(false);
                // Only widgets disabled here are remembered, so OnImportEnd does not open one that
                // was already locked, such as the column edits under automatic detection.
                DisabledByRun.emplace_back(w);
            }
        // The loop above passes over widgets that take no keyboard focus, such as a scroll bar, so
        // these are named. The isEnabled test keeps a widget from being listed twice.
        for (QWidget* w : std::initializer_list<QWidget*>{sbTextFile, cShowTabAndSpace, bLoad, bClose})
            if (w->isEnabled()) {
                w->setEnabled(false);
                DisabledByRun.emplace_back(w);
            }
        SinceEvents.invalidate();
    };
    h.OnImportLine = [this](int64_t& progress, int64_t fileSize, std::string_view line) {
        // The added 1 stands for the line end, which the line itself does not contain.
        progress += static_cast<int64_t>(line.size()) + 1;
        // Without a size there is no share to work out, and the division below would be by zero.
        if (fileSize <= 0) return;
        // 500 of 2000 bytes give 25. A last line without a line end counts one byte too many, so
        // the result is capped at 100.
        const int percent =
            static_cast<int>(std::min<int64_t>(100, std::llround(progress * 100.0 / fileSize)));
        // Painting only when the whole percent changes keeps a text with a great many lines to
        // about a hundred repaints.
        if (percent != ProgressPercent) {
            ProgressPercent = percent;
            ProgressBar1->setValue(percent);
            ProgressBar1->repaint();
        }
        // The first line lets events through at once, then a few times a second.
        if (IsRunning && (!SinceEvents.isValid() || SinceEvents.elapsed() >= kEventsEveryMs)) {
            // The run occupies the window's own thread. This call is where a click on Stop gets
            // through to bImportClick and where the window is redrawn.
            QApplication::processEvents();
            SinceEvents.start();
        }
    };
    // Shows the columns found in the title line. It also serves ShowDetectedTitle, before a run.
    // SettingEdits is raised so that the new texts do not start the edit handlers.
    h.OnImportTitleLine = [this](const std::string& line, int& columns) {
        SettingEdits = true;
        lColumns->setText(platform::FromWin1252(line));
        tColNb->setText(QString::number(columns));
        // With three columns in the title and column 5 shown, the window goes back to column 1.
        if (columns < EditNumber(tCurCol, 1)) tCurCol->setText(QStringLiteral("1"));
        const int current = std::clamp(EditNumber(tCurCol, 1), 1, kMaxImportColumns);
        // The title's columns are stored as the window now shows them, beside the types the title gave:
        // the options never wait for the next choice of the window to follow the title.
        auto& s = foundation::UserSettings();
        // Clamped before the cast, since a larger count would wrap round in the uint8_t.
        s.NumberOfColumns = static_cast<uint8_t>(std::clamp(columns, 1, kMaxImportColumns));
        s.CurrentColumn = static_cast<uint8_t>(std::clamp(current, 1, int{s.NumberOfColumns}));
        // Columns count from 1 and the array from 0. The value found is a column type, which is
        // also its position in cColVar.
        cColVar->setCurrentIndex(s.ColumnVariables[static_cast<size_t>(current - 1)]);
        SettingEdits = false;
    };
    // One import can write several files. The first is kept for bDisplayClick, and the size shown
    // is read from the written file.
    h.OnImportFileWritten = [this](const datafiles::TFileVarRec& header, const std::string& outputName,
                                   int& counter) {
        ++counter;
        if (counter == 1) FirstOutput = outputName;
        const std::string details =
            "   (" + foundation::InsertDigitSeparators(std::to_string(header.NbPoints)) + " points, " +
            foundation::InsertDigitSeparators(std::to_string(datafiles::FileSizeByName(outputName))) +
            " bytes)";
        AddOutputLine(datafiles::ExtractFileName(outputName), details);
    };
    h.OnImportAborted = [this] {
        lbImport->addItem(QStringLiteral("Importation canceled by the user !"));
        ProgressBar1->setValue(0);
    };
    h.OnImportMessage = [this](const std::string& text) { lbImport->addItem(platform::FromWin1252(text)); };
    h.OnImportDone = [this] {
        ImportDone = true;
        ProgressBar1->setValue(100);
    };
    h.OnImportEnd = [this] {
        // A run that failed made nothing: its progress goes back to 0, as a cancelled one does.
        if (!ImportDone) ProgressBar1->setValue(0);
        // overrideCursor is null when no cursor was pushed, so an end without a begin takes
        // nothing away.
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        // A QPointer turns null when its widget is deleted, so a widget that went away during the
        // run is skipped.
        for (const QPointer<QWidget>& w : DisabledByRun)
            if (w) w->setEnabled(true);
        DisabledByRun.clear();
        SinceEvents.invalidate();
    };
}

// An output reported again updates its row instead of adding a second one. Rows are found by the
// name they contain.
void TImportTextWin::AddOutputLine(const std::string& name, const std::string& details) {
    // The name is the file system's (the letters of any script); the rest is the program's own text.
    const QString shown = platform::FromFileName(name);
    for (int i = 0; i < lbImport->count(); ++i) {
        const QString entry = lbImport->item(i)->text();
        const qsizetype at = entry.indexOf(shown);
        if (at >= 0) {
            // The part before the name, such as "File 2 : ", is kept, so the row does not change
            // its number.
            lbImport->item(i)->setText(entry.left(at) + shown + platform::FromWin1252(details));
            return;
        }
    }
    // Counted apart from the rows, because messages of the run stand in the same list and must not
    // use up numbers.
    ++ListCounter;
    lbImport->addItem(platform::FromWin1252("File " + std::to_string(ListCounter) + " : ") + shown +
                      platform::FromWin1252(details));
}

// FormShow runs at the first show only, so a window that was minimised and restored keeps its file
// and preview. Shown is set first, because UpdateFormatGuess does nothing before that.
void TImportTextWin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

// Refuses typed characters that are not digits in the two number edits. A pasted text does not
// come this way; EditNumber and the clamps deal with what it leaves.
bool TImportTextWin::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == tColNb || watched == tCurCol) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys pressed with Ctrl or Alt carry commands such as copy and paste and pass through,
        // even when they have a text.
        const bool control = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        // Tab and Shift+Tab move on and Escape closes, as everywhere in the window.
        const bool navigation = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
                                key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape;
        if (!text.isEmpty() && !control && !navigation && !text.at(0).isDigit()) {
            DefaultBeep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Starts the window without a file and fills it from the stored settings. The guess comes last,
// because it needs both the settings and the filled list of formats.
void TImportTextWin::FormShow() {
    foundation::GuardedVoid(kClass, "FormShow", {}, [&] {
        SettingEdits = ChangingColumn = ApplyingDefaults = Guessing = false;
        lbImport->clear();
        ProgressBar1->setValue(0);
        FileName.clear();
        FileSize = 0;
        ShowSettings();
        for (QLabel* l : lLines)
            l->clear();
        FirstOutput.clear();
        // Entries stand in the order of ForeignFormatList. bLoadClick uses one number for both, so
        // the list must not be sorted or filtered.
        cFileFormat->clear();
        for (const TFormatEntry& e : ForeignFormatList)
            cFileFormat->addItem(QString::fromLatin1(e.Name));
        auto& s = foundation::UserSettings();
        // -1 means that no format is chosen. A stored index beyond the list is treated the same
        // way instead of selecting something arbitrary.
        if (s.FileFmtIndx < -1 || s.FileFmtIndx >= cFileFormat->count()) s.FileFmtIndx = -1;
        cFileFormat->setCurrentIndex(s.FileFmtIndx);
        // Lets cFileFormatClick tell a new choice from the shown one picked again.
        FormatShown = s.FileFmtIndx;
        GuessFileFormat();
    });
}

// The position in this list is the column type stored in the settings: the built-in names come
// first, and the custom titles begin at kFirstCustomColumnType. Changing the order would change
// the meaning of stored columns.
void TImportTextWin::FillColumnVariableList() {
    const QString selected = cColVar->currentText();
    cColVar->clear();
    for (const char* name : ImportColumnNames)
        cColVar->addItem(QString::fromLatin1(name));
    for (const std::string& title : foundation::CustomUnitList())
        cColVar->addItem(platform::FromWin1252(title));
    // The custom variables stand out in blue.
    for (int i = kFirstCustomColumnType; i < cColVar->count(); ++i)
        cColVar->setItemData(i, QColor(Qt::blue), Qt::ForegroundRole);
    foundation::SetComboItemLimit(cColVar, kFirstCustomColumnType);
    // The selection is found again by its text, since a custom title may have moved. If the title
    // is gone, the callers still set the index from the stored type of the current column.
    const int again = cColVar->findText(selected, Qt::MatchExactly);
    if (again >= 0) cColVar->setCurrentIndex(again);
}

// Shows a value without starting the edit handlers. The former state of the flag is put back
// rather than false, so a caller that raised it itself stays covered.
void TImportTextWin::SetEditValue(QLineEdit* edit, int value) {
    const bool was = SettingEdits;
    SettingEdits = true;
    edit->setText(QString::number(value));
    SettingEdits = was;
}

// Copies the settings into the controls; ReadSettingsFromControls does the opposite. Values out of
// range are corrected in the settings as well, and not only on screen.
void TImportTextWin::ShowSettings() {
    auto& s = foundation::UserSettings();
    // A separator the list does not hold (an options file edited by hand) shows as the one the window
    // then takes: Tab.
    cColSep->setCurrentIndex(
        std::max(cColSep->findText(platform::FromWin1252(SeparatorText(s.ColumnSeparator))), 0));
    lColumns->clear();
    // The count is corrected first because the current column is limited by it: a stored count of
    // 0 with column 7 becomes 1 and 1.
    s.NumberOfColumns = static_cast<uint8_t>(std::clamp<int>(s.NumberOfColumns, 1, kMaxImportColumns));
    s.CurrentColumn = static_cast<uint8_t>(std::clamp<int>(s.CurrentColumn, 1, s.NumberOfColumns));
    SetEditValue(tColNb, s.NumberOfColumns);
    SetEditValue(tCurCol, s.CurrentColumn);
    FillColumnVariableList();
    // A reference, so an unknown type is replaced in the settings too. This must follow
    // FillColumnVariableList, as the number of entries decides which types are known.
    uint8_t& type = s.ColumnVariables[static_cast<size_t>(s.CurrentColumn - 1)];
    if (type >= cColVar->count()) type = kColumnSkip;
    cColVar->setCurrentIndex(type);
    (s.CurrentConv == 0 ? rbEuropeanCurrentConv : rbAmericanCurrentConv)->setChecked(true);
    cbAutoDetect->setChecked(s.AutoDetectVariables);
    // setChecked sends no clicked signal, so the handler that locks or opens the column controls
    // is called here.
    cbAutoDetectClick();
    ShowColumnNames();
}

void TImportTextWin::ReadSettingsFromControls() {
    auto& s = foundation::UserSettings();
    const std::string sep = S(cColSep->currentText());
    // No selection gives an empty text and is taken as Tab.
    s.ColumnSeparator = sep.empty() ? '\t' : foundation::TextToSeparator(sep);
    s.AutoDetectVariables = cbAutoDetect->isChecked();
    // The count comes before the column it limits: with 4 columns, a typed column 9 is stored as
    // 4. An empty edit counts as 1. The edits themselves are not rewritten here.
    s.NumberOfColumns = static_cast<uint8_t>(std::clamp(EditNumber(tColNb, 1), 1, kMaxImportColumns));
    s.CurrentColumn = static_cast<uint8_t>(std::clamp(EditNumber(tCurCol, 1), 1, int{s.NumberOfColumns}));
    s.CurrentConv = rbEuropeanCurrentConv->isChecked() ? 0 : 1;
}

// Lists the chosen variables in column order. Under automatic detection it does nothing, because
// lColumns then holds the title line of the text.
void TImportTextWin::ShowColumnNames() {
    if (cbAutoDetect->isChecked()) return;
    auto& cols = foundation::UserSettings().ColumnVariables;
    const int count = std::clamp(EditNumber(tColNb, 1), 1, kMaxImportColumns);
    std::string text;
    for (int c = 1; c <= count; ++c) {
        uint8_t& type = cols[static_cast<size_t>(c - 1)];
        // type is a reference, so a type without an entry becomes kColumnSkip in the settings as
        // well.
        if (type >= cColVar->count()) type = kColumnSkip;
        // The text is in Windows-1252, where a letter is one byte, so the cut after 20 bytes
        // cannot split a letter.
        text += S(cColVar->itemText(type)).substr(0, kListNameLength) + " ";
    }
    lColumns->setText(platform::FromWin1252(text));
}

// Nothing in the window changes until a file was chosen and found to exist. After that the order
// matters: the filter's format sets the layout first, then the preview is drawn, and the title
// line has the last word on columns and separator.
void TImportTextWin::bLoadClick() {
    foundation::GuardedVoid(kClass, "bLoadClick", {}, [&] {
        auto& s = foundation::UserSettings();
        platform::TOpenFileRequest request;
        request.Title = "Open";
        request.Filter = kImportFileFilter;
        request.FilterIndex = s.OpenDlgFilterIndx;
        request.InitialDir = foundation::DataFolder();
        request.HideReadOnly = true;
        request.AllowMultiSelect = false;
        const platform::TOpenFilesAnswer answer = platform::FileChoosers().ChooseOpenFiles(request);
        if (answer.Files.empty()) return;
        // A file gone since it was chosen is told, and the window keeps the text it showed.
        if (!datafiles::DataFileExists(answer.Files.front())) {
            foundation::MsgBoxError("Cannot open the file " + platform::ReadableName(answer.Files.front()) +
                                    " !\r\nThe file does not exist.");
            return;
        }
        FileName = answer.Files.front();
        const size_t slash = FileName.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
        if (!folder.empty()) foundation::SetDataFolder(folder);
        // The setting is a uint8_t, so the index is limited to 1 to 255 before the cast.
        s.OpenDlgFilterIndx = static_cast<uint8_t>(std::clamp(answer.FilterIndex, 1, 255));
        FileSize = datafiles::FileSizeByName(FileName);
        // The file's name and folder as the file system names them.
        const auto path = [](const std::string& p) { return platform::FromFileName(p); };
        lTextFileName->setText(QStringLiteral("File : ") + path(datafiles::ExtractFileName(FileName)));
        // The last slash is left out for display, except for the root folder, which is nothing but
        // a slash.
        lTextFileDir->setText(QStringLiteral("Directory : ") +
                              path(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder));
        lTextFileSize->setText(platform::FromWin1252(
            "Size : " + foundation::InsertDigitSeparators(std::to_string(FileSize)) + " bytes"));
        bImport->setEnabled(true);
        // The outputs and messages of the run on the file before go with it: Display has nothing to
        // show until this file is imported.
        lbImport->clear();
        ListCounter = 0;
        FirstOutput.clear();
        ProgressBar1->setValue(0);
        if (cbAutoDetect->isChecked()) lColumns->clear();
        // The filter's format is taken only for a text laid out as it says: a text of another layout
        // (or no text at all) leaves the format and the current convention as the user had them.
        const int entry = ImportFormatEntryOfFilter(answer.FilterIndex, FileName);
        // The file is read for its layout only if the filter names a format and that format is not
        // already shown.
        if (entry >= 0 && entry != cFileFormat->currentIndex() &&
            TextHasFormatLayout(FileName, ForeignFormatList[static_cast<size_t>(entry)].Code,
                                kTitleSearchLines)) {
            cFileFormat->setCurrentIndex(entry);
            // setCurrentIndex does not send activated, so the handler is called to bring in the
            // defaults of the format.
            cFileFormatClick();
        }
        const int32_t lines = CountForeignTextLines(FileName);
        // Changing the range and the value would draw the preview several times, and with
        // positions of the former file. With signals blocked, the single call below draws it once.
        sbTextFile->blockSignals(true);
        sbTextFile->setMinimum(1);
        // Five lines or fewer fit into the preview as a whole, so the scroll bar is hidden.
        if (lines < kPreviewLines + 1) {
            sbTextFile->setMaximum(kPreviewLines);
            sbTextFile->setVisible(false);
        } else {
            sbTextFile->setMaximum(lines - kPreviewLines);
            sbTextFile->setVisible(true);
        }
        sbTextFile->setValue(1);
        sbTextFile->blockSignals(false);
        sbTextHor->setValue(0);
        ShowTextPreview();
        if (cbAutoDetect->isChecked()) ShowDetectedTitle();
    });
}

void TImportTextWin::ShowDetectedTitle() {
    // The title line shows its columns (through the run's title hook) and the separator between them;
    // the format guess follows what the text shows. The convention stays as the user left it.
    TImportLayout layout;
    std::string title;
    // The search treats this format in its own way, so it is told whether it is the one shown.
    const bool voltamaster = FormatCodeOfName(S(cFileFormat->currentText())) == kFmtVoltamaster;
    // A result of 0 means that no title was found in the first 100 lines; columns and separator
    // then stay as they are.
    if (FindForeignTitleLine(FileName, kTitleSearchLines, voltamaster, layout, title) == 0) return;
    const auto& s = foundation::UserSettings();
    const char separator = TitleLineSeparator(title, s.ColumnSeparator);
    // A separator that the list does not hold gives index -1, and ReadSettingsFromControls then
    // takes Tab.
    if (separator != s.ColumnSeparator)
        cColSep->setCurrentIndex(cColSep->findText(platform::FromWin1252(SeparatorText(separator))));
    UpdateFormatGuess();
}

void TImportTextWin::sbTextFileChange() {
    ShowTextPreview();
}

// Fills the labels from the position of the vertical bar. The lines are read from the file at each
// call, so none are kept in the window.
void TImportTextWin::ShowTextPreview() {
    for (QLabel* l : lLines)
        l->clear();
    if (FileName.empty()) return;
    const int first = sbTextFile->value();
    std::vector<std::string> lines;
    // Empty lines are dropped and the later ones move up, so fewer than five labels may be filled.
    for (std::string& line : ReadForeignTextLines(FileName, first, first + kPreviewLines - 1))
        if (!line.empty()) lines.push_back(std::move(line));
    // Tab-separated columns stand in columns of the fixed-pitch preview, each title over its values.
    if (!cShowTabAndSpace->isChecked()) lines = AlignTabbedColumns(lines);
    size_t shown = 0;
    for (const std::string& line : lines) {
        if (line.empty() || shown >= lLines.size()) continue;
        std::string text;
        // Spelled-out tabs and spaces show where the columns end. The lines are not aligned in
        // this mode, because alignment would add spaces the file does not have.
        if (cShowTabAndSpace->isChecked()) {
            for (char c : line)
                text += c == '\t'  ? std::string("<Tab>")
                        : c == ' ' ? std::string("<Space>")
                                   : std::string(1, c);
        } else {
            text = line;
        }
        // A line is shown up to 2000 bytes. adjustSize gives the label the full width of its text,
        // over which the horizontal bar moves.
        lLines[shown]->setText(platform::FromWin1252(text.substr(0, 2000)));
        lLines[shown]->adjustSize();
        ++shown;
    }
    UpdateHorizontalScroll();
}

// The 12 pixels are a margin of 6 on both sides. With a widest line of 600 and a panel of 420 the
// bar goes up to 192; there the label starts at -186 and ends at 414, 6 pixels from the edge.
void TImportTextWin::UpdateHorizontalScroll() {
    int widest = 0;
    for (QLabel* l : lLines)
        widest = std::max(widest, l->fontMetrics().horizontalAdvance(l->text()));
    const int client = pTextLines->contentsRect().width();
    if (widest + 12 > client) {
        sbTextHor->setEnabled(true);
        sbTextHor->setMaximum(widest - client + 12);
    } else {
        // Going back to 0 moves the labels to their start through sbTextHorChange, so a short line
        // is not left outside the panel.
        sbTextHor->setValue(0);
        sbTextHor->setMaximum(0);
        sbTextHor->setEnabled(false);
    }
}

void TImportTextWin::sbTextHorChange() {
    for (size_t i = 0; i < lLines.size(); ++i)
        lLines[i]->move(6 - sbTextHor->value(), lLines[i]->y());
}

void TImportTextWin::cFileFormatClick() {
    // The shown format picked again keeps the user's columns: only another format brings its defaults.
    if (cFileFormat->currentIndex() == FormatShown) return;
    // Noted before the defaults are applied, so picking the same format a second time is
    // recognised.
    FormatShown = cFileFormat->currentIndex();
    ApplyFormatDefaults();
}

// Writes the layout of the chosen format into the settings and lets the controls follow.
// ApplyingDefaults stops the guess that ShowSettings would start through cbAutoDetectClick, which
// could replace the format just chosen.
void TImportTextWin::ApplyFormatDefaults() {
    if (ApplyingDefaults || Guessing) return;
    ApplyingDefaults = true;
    if (ApplyImportLayout(FormatCodeOfName(S(cFileFormat->currentText())))) ShowSettings();
    ApplyingDefaults = false;
}

// Switches between columns read from the title and columns set by hand. ShowSettings calls it too,
// so it follows the state of the box and does not assume a click.
void TImportTextWin::cbAutoDetectClick() {
    const bool automatic = cbAutoDetect->isChecked();
    foundation::UserSettings().AutoDetectVariables = automatic;
    if (automatic) {
        lColumns->clear();
    } else {
        ShowColumnNames();
    }
    // The column controls are locked under automatic detection, since the title decides then.
    for (QWidget* w : std::initializer_list<QWidget*>{tColNb, tCurCol}) {
        w->setEnabled(!automatic);
        SetColour(w, automatic ? QPalette::Button : QPalette::Base);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{IncColNb, DecColNb, bIncCurCol, bDecCurCol, cColVar})
        w->setEnabled(!automatic);
    UpdateFormatGuess();
}

void TImportTextWin::cColSepClick() {
    UpdateFormatGuess();
}

// Reacts to the user's typing only. The edit is not corrected at this point, so a number can be
// typed digit by digit.
void TImportTextWin::tColNbChange() {
    if (SettingEdits) return;
    ShowColumnNames();
    UpdateFormatGuess();
}

// Setting the text starts tColNbChange, which refreshes the names and the guess. At the limit the
// number stays and a beep answers.
void TImportTextWin::IncColNbClick() {
    const int v = EditNumber(tColNb, 1);
    if (v + 1 > kMaxImportColumns) return DefaultBeep();
    tColNb->setText(QString::number(std::max(1, v + 1)));
}

void TImportTextWin::DecColNbClick() {
    const int v = EditNumber(tColNb, 1);
    if (v - 1 < 1) return DefaultBeep();
    // A typed number above the limit comes down to the limit in one step.
    tColNb->setText(QString::number(std::min(kMaxImportColumns, v - 1)));
}

void TImportTextWin::bIncCurColClick() {
    const int v = EditNumber(tCurCol, 1);
    // The limit is the number of columns shown now, itself held within the allowed range, so the
    // current column cannot be moved past the last one.
    if (v + 1 > std::clamp(EditNumber(tColNb, 1), 1, kMaxImportColumns)) return DefaultBeep();
    tCurCol->setText(QString::number(std::max(1, v + 1)));
}

void TImportTextWin::bDecCurColClick() {
    const int v = EditNumber(tCurCol, 1);
    if (v - 1 < 1) return DefaultBeep();
    tCurCol->setText(QString::number(v - 1));
}

// Returns the number within its limits and rewrites the edit when it does not show exactly that:
// an empty edit becomes low, and "007" becomes "7". SetEditValue keeps the rewriting from starting
// the handlers again.
int TImportTextWin::ClampEditValue(QLineEdit* edit, int low, int high) {
    const int v = EditNumber(edit, low);
    const int clamped = std::clamp(v, low, high);
    if (clamped != v || edit->text() != QString::number(v)) SetEditValue(edit, clamped);
    return clamped;
}

// Shows the variable of the column just chosen. Both edits are corrected here, the count first,
// because it limits the column.
void TImportTextWin::tCurColChange() {
    if (SettingEdits || ChangingColumn) return;
    ChangingColumn = true;
    const int count = ClampEditValue(tColNb, 1, kMaxImportColumns);
    const int current = ClampEditValue(tCurCol, 1, count);
    uint8_t& type = foundation::UserSettings().ColumnVariables[static_cast<size_t>(current - 1)];
    if (type >= cColVar->count()) type = kColumnSkip;
    cColVar->setCurrentIndex(type);
    ShowColumnNames();
    ChangingColumn = false;
}

// Stores the chosen variable at once. The position in the list is the type itself.
void TImportTextWin::cColVarClick() {
    const int current = std::clamp(EditNumber(tCurCol, 1), 1, kMaxImportColumns);
    const int index = cColVar->currentIndex();
    if (index < 0) return;
    foundation::UserSettings().ColumnVariables[static_cast<size_t>(current - 1)] =
        static_cast<uint8_t>(index);
    ShowColumnNames();
    UpdateFormatGuess();
}

// Custom columns are stored as positions in the list of titles, so after an edit of that list the
// stored numbers may point to other titles. Each custom type is looked up again here, first by its
// title and then by the row it was edited from.
void TImportTextWin::bCustomiUnitsClick() {
    foundation::GuardedVoid(kClass, "bCustomiUnitsClick", {}, [&] {
        // A copy, because the old titles are still needed after the dialog has changed the list.
        const std::vector<std::string> before = foundation::CustomUnitList();
        TCustomUnitsWin units(this);
        if (units.exec() != QDialog::Accepted) return;
        auto& s = foundation::UserSettings();
        s.NumberOfColumns = static_cast<uint8_t>(std::min<int>(s.NumberOfColumns, kMaxImportColumns));
        const auto& after = foundation::CustomUnitList();
        const std::vector<int> sources = units.Sources();
        for (uint8_t& type : s.ColumnVariables) {
            // Built-in types do not depend on the custom list and keep their numbers.
            if (type < kFirstCustomColumnType) continue;
            const size_t k = type - kFirstCustomColumnType;
            // Remains the result for a title that was deleted. Both searches below stop before
            // 256, the first value a uint8_t cannot hold. For example, a title that moved from
            // position 2 to 0 changes from kFirstCustomColumnType + 2 to kFirstCustomColumnType.
            uint8_t mapped = kColumnSkip;
            // A column follows its title where it moved to, or where the user edited it into.
            if (k < before.size())
                for (size_t j = 0; j < after.size() && j + kFirstCustomColumnType < 256; ++j)
                    if (QString::compare(platform::FromWin1252(after[j]), platform::FromWin1252(before[k]),
                                         Qt::CaseInsensitive) == 0) {
                        mapped = static_cast<uint8_t>(kFirstCustomColumnType + j);
                        break;
                    }
            // Only for titles not found by name: sources[j] holds the old position of the new
            // entry j, so a renamed title keeps its columns.
            for (size_t j = 0; mapped == kColumnSkip && j < sources.size() && j < after.size() &&
                               j + kFirstCustomColumnType < 256;
                 ++j)
                if (sources[j] == static_cast<int>(k))
                    mapped = static_cast<uint8_t>(kFirstCustomColumnType + j);
            type = mapped;
        }
        // The list is rebuilt before the index is set, because the new types refer to the new
        // order.
        FillColumnVariableList();
        const int current = std::clamp(EditNumber(tCurCol, 1), 1, kMaxImportColumns);
        cColVar->setCurrentIndex(s.ColumnVariables[static_cast<size_t>(current - 1)]);
        ShowColumnNames();
        UpdateFormatGuess();
    });
}

// Shows the format whose layout fits the settings. GuessFormatCode also gets the format shown now,
// next to the list of matches. Only the box changes: no defaults are applied, so the user's
// columns stay.
void TImportTextWin::GuessFileFormat() {
    Guessing = true;
    const std::vector<int> matches = MatchingFormatCodes();
    const int code = GuessFormatCode(matches, FormatCodeOfName(S(cFileFormat->currentText())));
    // Code 0 means that no format fits; index -1 then shows the placeholder text.
    if (code == 0)
        cFileFormat->setCurrentIndex(-1);
    else
        cFileFormat->setCurrentIndex(
            cFileFormat->findText(platform::FromWin1252(FormatNameOfCode(code)), Qt::MatchExactly));
    FormatShown = cFileFormat->currentIndex();
    Guessing = false;
}

// The controls are stored first, because the guess compares layouts with the settings. Nothing
// happens before the first show or while a format is being applied, when the controls are only
// partly up to date.
void TImportTextWin::UpdateFormatGuess() {
    if (ApplyingDefaults || Guessing || !Shown) return;
    ReadSettingsFromControls();
    GuessFileFormat();
}

// The same button starts and stops a run. The second click arrives inside the first call, through
// the processEvents of OnImportLine, so it only leaves a request and returns.
void TImportTextWin::bImportClick() {
    if (IsRunning) {
        // This asks the run to stop but does not wait. The run ends when it looks at its token,
        // and its hooks then clean up.
        StopSource.request_stop();
        return;
    }
    foundation::GuardedVoid(kClass, "bImportClick", {}, [&] {
        ReadSettingsFromControls();
        const auto& s = foundation::UserSettings();
        IsRunning = true;
        // A stop source cannot be reset once stop was requested, so a new one is made for each
        // run.
        StopSource = std::stop_source();
        bImport->setText(QStringLiteral("&Stop"));
        // The destructor puts the button back on every way out of the block, also when the import
        // throws. Otherwise the window would go on believing that a run is active and refuse to
        // close.
        struct TRunEnd {
            TImportTextWin& Win;
            ~TRunEnd() {
                Win.IsRunning = false;
                Win.bImport->setText(QStringLiteral("&Import"));
            }
        } end{*this};
        ImportForeignText(FileName, std::string(), FormatCodeOfName(S(cFileFormat->currentText())),
                          s.CurrentConv == 1, StopSource.get_token());
    });
}

// Escape ends here. While a run is active it is ignored, since the import is still working with
// this window further down the call stack; the user has to stop it first.
void TImportTextWin::reject() {
    if (!IsRunning) QDialog::reject();
}

// The close box of the window follows the same rule as reject.
void TImportTextWin::closeEvent(QCloseEvent* event) {
    if (IsRunning) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Opens the first output of the last run. The name is empty before a run and after loading another
// text, and the file may have been deleted since; both only beep.
void TImportTextWin::bDisplayClick() {
    if (FirstOutput.empty() || !datafiles::DataFileExists(FirstOutput)) return DefaultBeep();
    const std::string output = FirstOutput;
    // The dialog is hidden and finished before the file is shown, so the new window does not open
    // behind a modal one.
    hide();
    accept();
    // The folder is empty because the output name is handed on as the run gave it; joining the two
    // leaves it unchanged.
    if (ShowDataFile) ShowDataFile(std::string(), output);
}

// Stores the controls and the format for the next time. Leaving with Escape does not pass here, so
// the format index is then not stored.
void TImportTextWin::bCloseClick() {
    ReadSettingsFromControls();
    foundation::UserSettings().FileFmtIndx = cFileFormat->currentIndex();
    accept();
}

// Runs the window modally and deletes it, which also clears the import hooks. With an empty show
// function the default of the constructor stays, and the result opens in a graphic window.
void ExecuteImportTextWin(QWidget* parent, const std::function<void(const std::string& file)>& show) {
    foundation::GuardedVoid("ImportText", "ExecuteImportTextWin", {}, [&] {
        auto* window = new TImportTextWin(parent);
        if (show)
            window->ShowDataFile = [show](const std::string& folder, const std::string& name) {
                // The receiver gets one path, so the two parts are joined here.
                show(folder + name);
            };
        window->setWindowTitle(QStringLiteral("Import Data File"));
        window->exec();
        delete window;
    });
}

} // namespace lu::textio
