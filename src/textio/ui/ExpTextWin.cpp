/*
 * Exports listed data files as text, either one by one or merged into a single file. Row i of
 * ListBox1 belongs to Records[i], so adding, removing and undoing change both together. Selecting
 * a row shows its loop or cycle choice in the shared controls, and a change there goes back to
 * that record, or to the other rows as well when the same selection is asked for. The separate
 * export first stores the format choices in the shared options, then works out the indexes of a
 * row and hands them one at a time to ExportOneFile, which names, confirms and writes one output.
 */
#include "textio/ui/ExpTextWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "datafiles/DataFileOpen.h"
#include "datafiles/FileAccess.h"
#include "experiments/DataFileNaming.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "foundation/ui/NumEdit.h"
#include "platform/FileIdentity.h"
#include "platform/FileChooserService.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"
#include "catalogue/TechniqueTables.h"
#include "textio/SpecialExports.h"
#include "textio/TextDataExport.h"

namespace lu::textio {
namespace {

constexpr const char* kCaption = "Text File Exportation";
constexpr const char* kOpenFilter = "Ondrix bin files (*.KXR, *.KXP)|*.KXR;*.KXP;*.~KXP|Ondrix raw files "
                                    "(*.KXR)|*.KXR|Ondrix processed files (*.KXP)|*.KXP;*.~KXP";
constexpr const char* kSaveFilter = "Text files (*.TXT)|*.TXT|All files (*.*)|*.*";
// Ten digits are enough for the largest int32_t index, 2147483647, so a wider padding is never
// asked for.
constexpr int kMaxSuffixDigits = 10;

// Records keep the typed indexes as Windows-1252 bytes; ListBox1Click converts them back when it
// shows them.
std::string Text(const QString& s) {
    return platform::ToWin1252(s);
}

// The file list holds paths as the file system names them (any bytes), not stored texts: each entry shows
// its path and keeps the path's bytes beside.
QListWidgetItem* PathItem(const std::string& path) {
    auto* item = new QListWidgetItem(platform::FromFileName(path));
    item->setData(Qt::UserRole, QByteArray::fromStdString(path));
    return item;
}
// File access goes through these bytes and not through the text of the row. The item must exist,
// as null is not checked here.
std::string PathOf(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).toByteArray().toStdString();
}

// The result keeps its dot: "/data/run.kxr" gives ".KXR". A name without a dot gives an empty
// text.
std::string UpperExtension(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // A last dot that stands before the last slash belongs to a folder: "/data.v2/run" has no
    // extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = name.substr(dot);
    // toupper is undefined for negative values, and char may be signed, so bytes above 127 pass
    // through unsigned char first.
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// Counts by dividing: 120 becomes 12, then 1, which makes three digits. Zero counts as one digit,
// since d starts at 1.
int DigitCount(int64_t n) {
    int d = 1;
    for (n = std::llabs(n); n >= 10; n /= 10)
        ++d;
    return d;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && foundation::SameText(text.substr(0, prefix.size()), prefix);
}

} // namespace

// Builds the widgets, gives them their first states, and connects the signals last, so that
// filling the combo boxes runs no handler. The widgets are owned by their Qt parents and need no
// delete.
TExpTextWin::TExpTextWin(QWidget* parent) : QDialog(parent) {
    setObjectName("ExpTextWin");
    setWindowTitle(kCaption);
    auto* main = new QVBoxLayout(this);
    auto* filesRow = new QHBoxLayout;
    main->addLayout(filesRow);
    auto* listColumn = new QVBoxLayout;
    filesRow->addLayout(listColumn, 1);
    listColumn->addWidget(new QLabel("Files :", this));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    listColumn->addWidget(ListBox1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    listColumn->addWidget(ProgressBar1);
    auto* buttons = new QVBoxLayout;
    filesRow->addLayout(buttons);
    auto button = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in one of
        // the edits would then press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(bLoad, "bLoad", "&Load");
    button(bAdd, "bAdd", "&Add");
    button(bRemove, "bRemove", "&Remove");
    button(bUndo, "bUndo", "&Undo");
    button(bExport, "bExport", "&Export");
    button(bClose, "bClose", "&Close");
    buttons->addStretch();
    // With an empty list there is nothing to remove, undo or export. AfterListChange and
    // UpdateUndoRemove enable these buttons later.
    bRemove->setEnabled(false);
    bUndo->setEnabled(false);
    bExport->setEnabled(false);

    auto* format = new QGroupBox(" Format Options (All Files) ", this);
    format->setObjectName("GroupBox2");
    main->addWidget(format);
    auto* grid = new QGridLayout(format);
    grid->addWidget(new QLabel("Time :", format), 0, 0);
    rdio_elapsed_time = new QRadioButton("E&lapsed Time (in s)", format);
    rdio_elapsed_time->setObjectName("rdio_elapsed_time");
    rdio_absolute_time = new QRadioButton("A&bsolute Time (mm/dd/yyyy hh/mm/ss.sss)", format);
    rdio_absolute_time->setObjectName("rdio_absolute_time");
    rdio_elapsed_time->setChecked(true);
    grid->addWidget(rdio_elapsed_time, 0, 1);
    grid->addWidget(rdio_absolute_time, 0, 2);
    grid->addWidget(new QLabel("Impedance :", format), 1, 0);
    cbEISFormat = new QComboBox(format);
    cbEISFormat->setObjectName("cbEISFormat");
    // The position of an entry is its format number: it is stored as TextExportFormat and compared
    // with kFormatStelvane, kFormatZSimpWin and kFormatZView. Reordering the entries without those
    // constants would write one format under the name of another.
    cbEISFormat->addItems({"Ondrix Text Format (*.kxt)", "ZSimWin Format (*.txt)", "Zview Format (*.txt)",
                           "Stelvane Conductivity Ascii File (*.sva)"});
    grid->addWidget(cbEISFormat, 1, 1);
    auto* cond = new QHBoxLayout;
    lcond = new QLabel("Conductivity constant Kcell =", format);
    lcond->setObjectName("lcond");
    ne_cond_k = new foundation::TNumEdit(format);
    ne_cond_k->setObjectName("ne_cond_k");
    ne_cond_k->ValueReal = true; // a cell constant in cm-1 has decimals
    ne_cond_k->SetValueDigits(3);
    ne_cond_k->SetValuePrecision(0.001);
    lcond_unit = new QLabel("cm-1", format);
    lcond_unit->setObjectName("lcond_unit");
    cond->addWidget(lcond);
    cond->addWidget(ne_cond_k);
    cond->addWidget(lcond_unit);
    grid->addLayout(cond, 1, 2);
    grid->addWidget(new QLabel("Cyclic Voltammetry :", format), 2, 0);
    cbDigiElchFormat = new QCheckBox("DigiElch Format", format);
    cbDigiElchFormat->setObjectName("cbDigiElchFormat");
    grid->addWidget(cbDigiElchFormat, 2, 1);
    grid->addWidget(new QLabel("Number Of Digits :", format), 3, 0);
    cbNbDigits = new QComboBox(format);
    cbNbDigits->setObjectName("cbNbDigits");
    // "Auto" is the one entry that is not a number, and NumberOfDigits recognises it by that.
    cbNbDigits->addItem("Auto");
    for (int d = 0; d <= kMaxDigits; ++d)
        cbNbDigits->addItem(QString::number(d));
    grid->addWidget(cbNbDigits, 3, 1);

    gbCyclesLoopsSel = new QGroupBox(" Cycles/loops selection ", this);
    gbCyclesLoopsSel->setObjectName("gbCyclesLoopsSel");
    main->addWidget(gbCyclesLoopsSel);
    auto* sel = new QHBoxLayout(gbCyclesLoopsSel);
    cSameUnits = new QCheckBox("&Same selection for all files", gbCyclesLoopsSel);
    cSameUnits->setObjectName("cSameUnits");
    lHLight = new QLabel("Export", gbCyclesLoopsSel);
    lHLight->setObjectName("lHLight");
    cbHLightSel = new QComboBox(gbCyclesLoopsSel);
    cbHLightSel->setObjectName("cbHLightSel");
    tHLightSel = new QLineEdit(gbCyclesLoopsSel);
    tHLightSel->setObjectName("tHLightSel");
    tHLightSel->setMaxLength(100);
    // The window sees the events of this edit first: eventFilter refuses characters that cannot
    // stand in a list of indexes and colours the edit while it has the focus.
    tHLightSel->installEventFilter(this);
    lHLightNb = new QLabel("/ Nb", gbCyclesLoopsSel);
    lHLightNb->setObjectName("lHLightNb");
    for (QWidget* w :
         std::initializer_list<QWidget*>{cSameUnits, lHLight, cbHLightSel, tHLightSel, lHLightNb})
        sel->addWidget(w);
    gbCyclesLoopsSel->setEnabled(false);

    cAllinOne = new QCheckBox("E&xport all files into a single (*.txt) file", this);
    cAllinOne->setObjectName("cAllinOne");
    main->addWidget(cAllinOne);

    auto* units = new QGroupBox(" Units (All Files) ", this);
    units->setObjectName("GroupBox1");
    main->addWidget(units);
    auto* unitRow = new QHBoxLayout(units);
    unitRow->addWidget(new QLabel("Use", units));
    rDefaultUnits = new QRadioButton("&Default Units", units);
    rDefaultUnits->setObjectName("rDefaultUnits");
    rUsersUnits = new QRadioButton("&User's Units (mV, mA/cm\xC2\xB2, mA.h/g, ...)", units);
    rUsersUnits->setObjectName("rUsersUnits");
    rDefaultUnits->setChecked(true);
    unitRow->addWidget(rDefaultUnits);
    unitRow->addWidget(rUsersUnits);

    // Load replaces the list and Add appends to it; the same method does both.
    connect(bLoad, &QPushButton::clicked, this, [this] { LoadFiles(false); });
    connect(bAdd, &QPushButton::clicked, this, [this] { LoadFiles(true); });
    connect(bRemove, &QPushButton::clicked, this, [this] { bRemoveClick(); });
    connect(bUndo, &QPushButton::clicked, this, [this] { bUndoClick(); });
    connect(bExport, &QPushButton::clicked, this, [this] { bExportClick(); });
    connect(bClose, &QPushButton::clicked, this, [this] { accept(); });
    // The arrow keys move the selected line as a click does.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    // clicked comes from the user only, so the setChecked(false) in ExportFiles does not run this
    // handler.
    connect(cSameUnits, &QCheckBox::clicked, this, [this] { cSameUnitsClick(); });
    // This signal and textChanged also come when code fills the controls, which is why their
    // handlers test LoopCycleSelectionFilled, the current row and SelectedHasChoices before they
    // write to a record.
    connect(cbHLightSel, &QComboBox::currentIndexChanged, this, [this] { cbHLightSelChange(); });
    connect(tHLightSel, &QLineEdit::textChanged, this, [this] { tHLightSelChange(); });
    connect(cAllinOne, &QCheckBox::clicked, this, [this] { cAllinOneClick(); });
    connect(cbEISFormat, &QComboBox::currentIndexChanged, this, [this] { cbEISFormatChange(); });
    // The combo took its first entry before the signal was connected, so the conductivity fields
    // are brought in line by hand.
    cbEISFormatChange();
}

// The choices are read again from the shared options whenever the window is shown, before the base
// class handles the event. A choice changed but not yet used by a separate export is replaced by
// the stored one.
void TExpTextWin::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TExpTextWin::keyPressEvent(QKeyEvent* event) {
    // Escape is the Close button's key: the window closes as that button closes it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        bClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returning true swallows a key; other events continue to the edit through the base class. Digits,
// '-' and ';' are let in, so a text such as 1-3;5 can be typed. What the indexes mean is checked
// only at export, by CheckLoopCycleSelection.
bool TExpTextWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tHLightSel) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString t = key->text();
            // Keys without text, Tab and Shift+Tab (leaving the edit) and Escape (the window's cancel key)
            // do what they do elsewhere in the window.
            const bool navigation = t.isEmpty() || key->key() == Qt::Key_Backspace ||
                                    key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                                    key->key() == Qt::Key_Escape;
            const bool allowed =
                navigation || (t.size() == 1 && (t[0].isDigit() || t[0] == '-' || t[0] == ';'));
            if (!allowed) {
                platform::MessageBoxes().Beep(platform::EBeepKind::Default);
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // The yellow marks the edit while it has the focus, and the window's own base colour
            // comes back when it leaves. The event is not consumed, so the cursor and selection
            // behave as usual.
            QPalette p = tHLightSel->palette();
            p.setColor(QPalette::Base, event->type() == QEvent::FocusIn ? QColor(Qt::yellow)
                                                                        : palette().color(QPalette::Base));
            tHLightSel->setPalette(p);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Brings the shared options into the controls. The way back is in ExportFiles alone, so closing
// the window without a separate export changes no option.
void TExpTextWin::FormShow() {
    const auto& options = foundation::SharedOptions();
    (options.TextExportAbsoluteTime ? rdio_absolute_time : rdio_elapsed_time)->setChecked(true);
    // A stored number beyond the list falls back to the first entry: 7 with four entries shows
    // entry 0.
    cbEISFormat->setCurrentIndex(options.TextExportFormat < cbEISFormat->count() ? options.TextExportFormat
                                                                                 : 0);
    // setCurrentIndex signals nothing when the index stays the same, so the conductivity fields
    // are updated directly.
    cbEISFormatChange();
    // Shown with three decimals; an export with the field as it showed keeps the stored constant.
    ne_cond_k->ShowStoredValue(options.TextExportKcell);
    // The superscript two lies outside ASCII, so the plain "cm2" is used when AsciiMicro is set.
    // The text is chosen at each show, and the option may change in between.
    rUsersUnits->setText(foundation::AsciiMicro ? "&User's Units (mV, mA/cm2, mA.h/g, ...)"
                                                : "&User's Units (mV, mA/cm\xC2\xB2, mA.h/g, ...)");
}

// Zero flags mean a plain warning. The answer of the box is passed on, which ExportOneFile needs
// for its Yes, No or Cancel question.
int TExpTextWin::Warn(const std::string& text, uint32_t flags) {
    return foundation::MyMessageBox(text, kCaption, flags ? flags : platform::MB_ICONWARNING);
}

// The undo lists are left alone here; LoadFiles empties them afterwards through AfterListChange.
void TExpTextWin::ClearFileList() {
    ListBox1->clear();
    Records.clear();
}

// Takes a file by its extension and existence only, without looking at its content as LoadFiles
// does. The undo lists are emptied on each call, also when the name is not listed.
void TExpTextWin::AddFile(const std::string& fileName) {
    const std::string ext = UpperExtension(fileName);
    if (platform::FileExists(fileName) && (ext == ".KXR" || ext == ".KXP")) {
        ListBox1->addItem(PathItem(fileName));
        // The record must be there before the row is selected, because IsValidFileIndex refuses a
        // row that has no record.
        Records.emplace_back();
        ListBox1->setCurrentRow(ListBox1->count() - 1);
        ListBox1Click();
    }
    AfterListChange(true);
}

// Called after files were added. With emptyUndo, earlier removals can no longer be brought back,
// so Undo reaches back to the last load or add at most.
void TExpTextWin::AfterListChange(bool emptyUndo) {
    bRemove->setEnabled(ListBox1->count() > 0);
    // Once enabled, Export stays enabled, even if the rows are removed later. A separate export of
    // an empty list then writes no file, and a merged one warns.
    bExport->setEnabled(bExport->isEnabled() || ListBox1->count() > 0);
    if (emptyUndo) {
        RemovedNames.clear();
        RemovedRecords.clear();
        bUndo->setEnabled(false);
    }
}

// Asks for files, tells the user which of them cannot be exported, and lists the rest. Cancelling,
// or choosing only files that are refused, leaves the list, the records and the undo lists as they
// were.
void TExpTextWin::LoadFiles(bool append) {
    auto& settings = foundation::UserSettings();
    platform::TOpenFileRequest request;
    request.Filter = kOpenFilter;
    request.FilterIndex = settings.LoadFilterIndex;
    request.AllowMultiSelect = true;
    request.InitialDir = foundation::DataFolder();
    const platform::TOpenFilesAnswer answer = platform::FileChoosers().ChooseOpenFiles(request);
    if (answer.Files.empty()) return;
    const std::string& first = answer.Files.front();
    const size_t slash = first.find_last_of("/\\");
    // The slash is kept: for "/data/runs/a.kxr" the folder becomes "/data/runs/", so a bare file
    // name can be put straight behind it.
    if (slash != std::string::npos) foundation::SetDataFolder(first.substr(0, slash + 1));
    settings.LoadFilterIndex = static_cast<int16_t>(answer.FilterIndex);
    // Read again after the change above, because names that come without a folder are completed
    // with it.
    const std::string folder = foundation::DataFolder();
    std::vector<std::string> names;
    // A name with a slash is taken as it is; a bare one gets the data folder in front.
    for (const std::string& f : answer.Files) {
        const std::string name =
            StartsWithNoCase(f, folder) || f.find_first_of("/\\") != std::string::npos ? f : folder + f;
        // Only data files of this program are exported: any other file is told now, and not listed.
        std::string reason = datafiles::UnreadableDataFileReason(name);
        // The kind is looked at only if the first test found nothing, so the message gives the
        // earlier and more exact reason.
        if (reason.empty() && datafiles::GetDataFileKind(name) == 0)
            reason = "It is not a data file of this program.";
        if (reason.empty())
            names.push_back(name);
        else
            Warn("Cannot open the file " + platform::ReadableName(name) + " !\r\n" + reason);
    }
    if (names.empty()) return; // the list stays as it was
    // The old list is dropped only now, when at least one new file is known to be usable.
    if (!append) ClearFileList();
    // No test for duplicates is made: a file added twice has two rows with a selection of its own
    // for each.
    for (const std::string& name : names) {
        ListBox1->addItem(PathItem(name));
        Records.emplace_back();
    }
    ListBox1->setCurrentRow(ListBox1->count() - 1);
    ListBox1Click();
    AfterListChange(true);
}

// Follows a removal or an undo. Unlike AfterListChange it keeps the undo lists and does not touch
// Export.
void TExpTextWin::UpdateUndoRemove() {
    bUndo->setEnabled(!RemovedNames.empty());
    bRemove->setEnabled(ListBox1->count() > 0);
}

// Moves the path and the record of the selected row to the end of the undo lists. bUndoClick takes
// from the same end, so the file removed last comes back first.
void TExpTextWin::bRemoveClick() {
    ProgressBar1->setValue(0);
    const int index = ListBox1->currentRow();
    if (index < 0 || index >= ListBox1->count()) {
        Warn("No file selected !");
        return;
    }
    RemovedNames.push_back(PathOf(ListBox1->item(index)));
    // The record goes first: the line that takes the place shows its own.
    if (index < static_cast<int>(Records.size())) {
        // Copied before the erase, which moves the later records down by one in step with the
        // rows.
        RemovedRecords.push_back(Records[static_cast<size_t>(index)]);
        Records.erase(Records.begin() + index);
    }
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete ListBox1->takeItem(index);
    // The next file moves up into the freed row and is selected. Removing row 2 of three rows
    // leaves a count of 2 and selects row 1; removing the only row selects -1, which means none.
    ListBox1->setCurrentRow(index < ListBox1->count() ? index : ListBox1->count() - 1);
    UpdateUndoRemove();
    // The row number may be the same as before although another file now stands there, so the
    // signal alone cannot be relied on to refresh the controls.
    ListBox1Click();
}

// Brings back the file removed last, with its selection. It goes to the end of the list and not to
// its former row, so the order of export can change.
void TExpTextWin::bUndoClick() {
    if (RemovedNames.empty()) {
        Warn("No file previously suppressed !");
        return;
    }
    ListBox1->addItem(PathItem(RemovedNames.back()));
    RemovedNames.pop_back();
    // The signal of this line comes while the record is still missing, so ListBox1Click finds the
    // row invalid and disables the controls. The call at the end of the method shows the restored
    // selection.
    ListBox1->setCurrentRow(ListBox1->count() - 1);
    if (!RemovedRecords.empty()) {
        Records.push_back(RemovedRecords.back());
        RemovedRecords.pop_back();
    }
    UpdateUndoRemove();
    ListBox1Click();
}

// A row counts only if it has both an item and a record. The current row is -1 when nothing is
// selected, and that is refused too.
bool TExpTextWin::IsValidFileIndex(int index) const {
    return index >= 0 && index < ListBox1->count() && index < static_cast<int>(Records.size()) &&
           !ListBox1->item(index)->text().isEmpty();
}

// Bundles the four controls for the loop and cycle functions of datafiles. These are plain
// pointers; the widgets stay owned by the window.
datafiles::TLoopCycleControls TExpTextWin::Controls() const {
    datafiles::TLoopCycleControls c;
    c.Combo = cbHLightSel;
    c.Edit = tHLightSel;
    c.CountLabel = lHLightNb;
    c.Caption = lHLight;
    return c;
}

// Shows the selection of the current row. It runs on row changes and is also called directly after
// changes to the list or the merge box, so it must give the same result when repeated.
void TExpTextWin::ListBox1Click() {
    const int index = ListBox1->currentRow();
    if (!IsValidFileIndex(index)) {
        gbCyclesLoopsSel->setEnabled(false);
        cSameUnits->setEnabled(false);
        datafiles::EnableSelectionControls(Controls(), false);
        SelectedHasChoices = false;
        return;
    }
    // A reference, so the text cleared below is cleared in the list itself and not in a copy.
    TExportFileSelection& record = Records[static_cast<size_t>(index)];
    // Stays false unless the callback reports loops or cycles to choose from. The two change
    // handlers write nothing while it is false.
    SelectedHasChoices = false;
    datafiles::ShowLoopCycleSelection(
        PathOf(ListBox1->item(index)), record.Selection, record.Text,
        [this](bool has) {
            SelectedHasChoices = has;
            datafiles::EnableSelectionControls(Controls(), has);
        },
        Controls());
    // A file exported whole has no indexes, so a text left from an earlier choice, or copied from
    // another row, is dropped.
    if (record.Selection.Kind == datafiles::TLoopCycleSelection::All) record.Text.clear();
    {
        // The edit shows this file's indexes, also none; showing them changes no record.
        const QSignalBlocker quiet(tHLightSel);
        tHLightSel->setText(platform::FromWin1252(record.Text));
    }
    // A merged export takes whole files, so the selection stays closed while cAllinOne is checked,
    // whatever the file holds.
    const bool enable = !cAllinOne->isChecked() && SelectedHasChoices;
    gbCyclesLoopsSel->setEnabled(enable);
    cSameUnits->setEnabled(enable);
}

// Stores the choice of loops, cycles or whole file. With cSameUnits checked the other rows follow,
// as far as their own files allow.
void TExpTextWin::cbHLightSelChange() {
    const int index = ListBox1->currentRow();
    // While the controls are not filled, or the row is invalid or has no choices, the combo does
    // not hold a choice of the user and must not reach a record.
    if (!datafiles::LoopCycleSelectionFilled() || !IsValidFileIndex(index) ||
        cbHLightSel->currentIndex() < 0 || !SelectedHasChoices)
        return;
    const QString item = cbHLightSel->currentText();
    for (int i = 0; i < static_cast<int>(Records.size()) && i < ListBox1->count(); ++i) {
        if (i != index && !cSameUnits->isChecked()) continue;
        const std::string file = PathOf(ListBox1->item(i));
        auto& sel = Records[static_cast<size_t>(i)].Selection;
        // The controls describe the current file only, so its record is updated from them. The
        // other rows are worked out from their files below.
        if (i == index) {
            datafiles::UpdateLoopCycleSelection(file, sel, Controls());
            continue;
        }
        int32_t first = 0, last = 0;
        // A choice needs at least two loops, or a result of at least 2 from GetFileCycleRange. A
        // file with less is set to whole export, so one selection can be applied to a mixed list.
        if (item == "loop" && datafiles::GetFileLoopCount(file) >= 2)
            sel.Kind = datafiles::TLoopCycleSelection::Loops;
        else if (item == "cycle" && datafiles::GetFileCycleRange(file, first, last) >= 2)
            sel.Kind = datafiles::TLoopCycleSelection::Cycles;
        else
            sel.Kind = datafiles::TLoopCycleSelection::All;
    }
}

// Stores the typed indexes unchecked. Rows set to whole export receive the text too, but
// ExportFiles ignores it for them and ListBox1Click clears it when they are shown.
void TExpTextWin::tHLightSelChange() {
    const int index = ListBox1->currentRow();
    if (!datafiles::LoopCycleSelectionFilled() || !IsValidFileIndex(index) || !SelectedHasChoices) return;
    const std::string text = Text(tHLightSel->text());
    for (int i = 0; i < static_cast<int>(Records.size()); ++i)
        if (i == index || (cSameUnits->isChecked() && IsValidFileIndex(i)))
            Records[static_cast<size_t>(i)].Text = text;
}

// Checking the box copies the choice and indexes of the current row to the others at once.
// Unchecking it changes nothing: the rows keep what they were given and differ only from the next
// edit on.
void TExpTextWin::cSameUnitsClick() {
    if (!cSameUnits->isChecked()) return;
    cbHLightSelChange();
    tHLightSelChange();
}

// The cell constant is open for the Stelvane format only, and stays closed while files are merged.
void TExpTextWin::cbEISFormatChange() {
    const bool stelvane = cbEISFormat->currentIndex() == kFormatStelvane && !cAllinOne->isChecked();
    lcond->setEnabled(stelvane);
    ne_cond_k->setEnabled(stelvane);
    lcond_unit->setEnabled(stelvane);
}

// The merged export is given only the files and the number of digits. The other format choices
// therefore go to their defaults and are locked, while cbNbDigits stays open. Unchecking the box
// opens them again but does not bring back the earlier choices or indexes.
void TExpTextWin::cAllinOneClick() {
    const bool merged = cAllinOne->isChecked();
    if (merged) {
        rdio_elapsed_time->setChecked(true);
        cbEISFormat->setCurrentIndex(0);
        cbDigiElchFormat->setChecked(false);
        rDefaultUnits->setChecked(true);
        for (auto& r : Records) {
            r.Selection.Kind = datafiles::TLoopCycleSelection::All;
            r.Selection.Count = 0;
            r.Text.clear();
        }
    }
    for (QWidget* w : std::initializer_list<QWidget*>{rdio_elapsed_time, rdio_absolute_time, cbEISFormat,
                                                      cbDigiElchFormat, rDefaultUnits, rUsersUnits})
        w->setEnabled(!merged);
    // Needed even when the format was already the first one, because the conductivity fields also
    // depend on cAllinOne.
    cbEISFormatChange();
    ListBox1Click();
}

// "Auto" does not convert and gives kAutoDigits. "0" does convert and is a real choice of no
// digits, so the test is on ok and not on the value.
uint8_t TExpTextWin::NumberOfDigits() const {
    bool ok = false;
    const int d = cbNbDigits->currentText().toInt(&ok);
    return ok ? static_cast<uint8_t>(d) : kAutoDigits;
}

void TExpTextWin::bExportClick() {
    if (cAllinOne->isChecked())
        ExportAllInOne();
    else
        ExportFiles();
}

// Stores the choices, then works down the list. Leaving the loop early is done with break, so the
// wait cursor is put back at the end in those cases too.
void TExpTextWin::ExportFiles() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProgressBar1->setValue(0);
    auto& options = foundation::SharedOptions();
    // Must come before the loop, because ExportOneFile takes the format and the cell constant from
    // these options.
    options.TextExportAbsoluteTime = rdio_absolute_time->isChecked();
    // A combo without a selection has index -1, which would become 255 in the uint8_t; it is
    // stored as 0.
    options.TextExportFormat = static_cast<uint8_t>(std::max(cbEISFormat->currentIndex(), 0));
    options.TextExportKcell = static_cast<float>(ne_cond_k->StoredValue());
    const int lines = std::min<int>(ListBox1->count(), static_cast<int>(Records.size()));
    for (int i = 0; i < lines; ++i) {
        {
            // The line being exported is shown selected; its controls stay as they are.
            const QSignalBlocker quiet(ListBox1);
            ListBox1->setCurrentRow(i);
        }
        const std::string file = PathOf(ListBox1->item(i));
        if (file.empty()) continue;
        TExportFileSelection& record = Records[static_cast<size_t>(i)];
        // CheckLoopCycleSelection gets the flag and may turn it off; the box then follows, so the
        // later files are checked by their own selections.
        bool same = cSameUnits->isChecked();
        const bool go =
            datafiles::CheckLoopCycleSelection(file, file, record.Selection, true, same, record.Text);
        if (!same) cSameUnits->setChecked(false);
        if (!go) break;
        // Gives one output for each index: the ranges 1 to 3 and 5 to 5 write four files. Without
        // typed indexes the file is exported whole, even if loops or cycles were chosen.
        if (record.Selection.Kind != datafiles::TLoopCycleSelection::All && !record.Text.empty()) {
            // A copy keeps the ranges fixed while the outputs are written and message boxes may be
            // open.
            const auto sel = record.Selection;
            // Count is held to the size of the range array. The index k has 64 bits, so stepping
            // past the largest int32_t value cannot overflow.
            for (int r = 0; r < sel.Count && r < datafiles::TLoopCycleSelection::kMaxRanges; ++r)
                for (int64_t k = sel.Ranges[static_cast<size_t>(r)].first;
                     k <= sel.Ranges[static_cast<size_t>(r)].second; ++k)
                    ExportOneFile(file, sel.Kind, static_cast<int32_t>(k));
        } else if (!ExportOneFile(file, datafiles::TLoopCycleSelection::All, 0)) {
            // A whole-file export returns false when the user cancels at the rewrite question.
            // Texts written before that stay.
            break;
        }
        // The share of finished rows: three files give 33, 67 and 100. repaint draws at once,
        // since the loop does not return to the event loop in between.
        ProgressBar1->setValue(static_cast<int>(std::lround((i + 1) * 100.0 / ListBox1->count())));
        ProgressBar1->repaint();
    }
    QApplication::restoreOverrideCursor();
}

// Checks the index against the file, builds the name of the text next to the data file, asks
// before replacing, and writes. The result says whether to go on and not whether a text was
// written.
bool TExpTextWin::ExportOneFile(const std::string& fileName, uint8_t kind, int32_t index) {
    int width = 0;
    if (kind == datafiles::TLoopCycleSelection::Loops) {
        datafiles::TLoopTable table;
        const bool ok = datafiles::GetFileLoops(fileName, table);
        const auto n = static_cast<int64_t>(table.size());
        // A file without a loop table is exported whole under its plain name.
        if (!ok || n == 0) {
            kind = datafiles::TLoopCycleSelection::All;
        } else {
            // A table of n entries gives the loops 0 to n - 2. With n = 12 the index 10 is the
            // last one accepted, and the suffix is two digits wide.
            if (index >= n - 1) return false;
            width = DigitCount(n - 2);
        }
    } else if (kind == datafiles::TLoopCycleSelection::Cycles) {
        int32_t first = 0, last = 0;
        if (datafiles::GetFileCycleRange(fileName, first, last) < 2) {
            kind = datafiles::TLoopCycleSelection::All;
        } else {
            // Cycle numbers need not start at 0, so both ends are tested. The width comes from the
            // last cycle: with 120 as the last, cycle 7 is padded to three digits and the names
            // sort in cycle order.
            if (index < first || index > last) return false;
            width = DigitCount(last);
        }
    }
    std::string target = foundation::RemoveExtension(fileName);
    if (kind != datafiles::TLoopCycleSelection::All)
        target += "_" + foundation::IntToStrZeros(index, std::min(width, kMaxSuffixDigits));
    int16_t code = 0;
    // Read from left to right: the technique is looked up only if the box is checked, and code is
    // used only after a successful read. For other techniques the box has no effect.
    const bool digiElch = cbDigiElchFormat->isChecked() && datafiles::ReadFileTechID(fileName, code) &&
                          catalogue::IsCVTechnique(code);
    const int format = std::max(cbEISFormat->currentIndex(), 0);
    if (format == kFormatStelvane) {
        // Only the file name gets underscores; spaces in folder names must stay, or the path would
        // point elsewhere. "/my data/run 1" becomes "/my data/run_1.sva".
        const size_t slash = target.find_last_of("/\\");
        for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < target.size(); ++i)
            if (target[i] == ' ') target[i] = '_';
        target += ".sva";
    } else if (format == kFormatZSimpWin || format == kFormatZView) {
        // The two impedance formats share one extension, so exporting a file in the second format
        // meets the text of the first and leads to the rewrite question.
        target += ".txt";
    } else {
        target += digiElch ? ".use" : ".kxt";
    }
    // A file already named as its text (a text data file) is never asked about, nor replaced.
    if (platform::IsSameFile(target, fileName)) {
        Warn("Cannot copy " + platform::ReadableName(fileName) + " into text format !\r\nCannot write " +
             platform::ReadableName(target) + ": it is the data file exported");
        // True lets the export continue with the next file after the message.
        return true;
    }
    if (platform::FileExists(target)) {
        const int answer = Warn("File " + platform::ReadableName(target) + " still exists, rewrite it ?",
                                platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
        // Cancel ends the export of a whole-file list, while No skips this text and goes on.
        if (answer == platform::IDCANCEL) return false;
        if (answer == platform::IDNO) return true;
    }
    datafiles::TLoopCycleSelection selection;
    selection.Kind = kind;
    // A single index is handed over as a range with equal ends, in the same type the window uses
    // for longer selections.
    selection.Ranges[0] = {index, index};
    selection.Count = 1;
    bool written = false;
    // Filled by WriteTextDataFile only. A failed DigiElch export leaves it empty, and the message
    // then has no reason line.
    std::string failure;
    if (digiElch) {
        written = ExportDigiElchFile(target, fileName, &selection, NumberOfDigits());
    } else {
        TTextExportRequest request;
        // Format and Kcell come from the options while the extension above comes from the combo.
        // They agree once ExportFiles has stored the choices, so a direct caller has to set the
        // options first.
        const auto& options = foundation::SharedOptions();
        request.Format = options.TextExportFormat;
        request.Kcell = options.TextExportKcell;
        request.Digits = NumberOfDigits();
        request.UserUnits = rUsersUnits->isChecked();
        request.Selection = selection;
        written = WriteTextDataFile(target, fileName, request, &failure);
    }
    // The reason of a failed write follows, with the target named (an earlier target stays as it was).
    if (!written)
        Warn("Cannot copy " + platform::ReadableName(fileName) + " into text format !" +
             (failure.empty() ? "" : "\r\n" + failure));
    // A failed write was reported above and does not stop the files that follow.
    return true;
}

// Checks the number of files, asks for one target and passes the whole list on in row order. Loop
// and cycle selections play no part here.
void TExpTextWin::ExportAllInOne() {
    if (ListBox1->count() == 0) {
        Warn("No file selected !");
        return;
    }
    // Sixteen files are accepted and seventeen refused. Nothing is cut off: the user has to
    // shorten the list.
    if (ListBox1->count() > kMaxMergedFiles) {
        Warn("Cannot export more than " + std::to_string(kMaxMergedFiles) +
             " files into a single *.txt one !");
        return;
    }
    std::vector<std::string> files;
    for (int i = 0; i < ListBox1->count(); ++i)
        files.push_back(PathOf(ListBox1->item(i)));
    experiments::TSaveFileRequest request;
    request.Filter = kSaveFilter;
    // The first file proposes the place and the name: "/data/run.kxr" suggests "run.txt" in
    // "/data/". Without a slash the folder is left empty.
    const size_t slash = files.front().find_last_of("/\\");
    request.InitialDir = slash == std::string::npos ? std::string() : files.front().substr(0, slash + 1);
    request.FileName = datafiles::ExtractFileName(foundation::RemoveExtension(files.front())) + ".txt";
    const std::optional<std::string> target = experiments::SaveFileChooser().ChooseSaveFile(request);
    if (!target) return;
    // Set only after the dialog has closed, so the user does not choose a file under a wait
    // cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ExportMergedText(files, *target, NumberOfDigits(), kCaption);
    QApplication::restoreOverrideCursor();
}

} // namespace lu::textio
