/*
 * Keeps a combo box, a text edit and a count label in step with the loops and cycles a file has.
 * Both filling the controls for a file and reacting to a new combo entry end in Apply, which shows
 * the selection or falls back to "all" when the file cannot offer it. Changing the combo from code
 * fires its change signal, so a flag shared by every box is lowered meanwhile and the handler does
 * nothing.
 */
#include "datafiles/ui/LoopCycleSelection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include "datafiles/DataModule.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::datafiles {

namespace {

// One flag for the whole program rather than one per box, which suffices as long as the controls
// are used from a single thread.
bool Filled = true;

struct TFileChoices {
    int32_t Loops = 0;
    int32_t Cycles = 0, LastCycle = 0;
};

// The file is queried anew on each call. An empty name gives zero counts, which leaves "all" as
// the only choice.
TFileChoices ChoicesOf(const std::string& fileName) {
    TFileChoices c;
    if (fileName.empty()) return c;
    c.Loops = GetFileLoopCount(fileName);
    int32_t first = 0;
    c.Cycles = GetFileCycleRange(fileName, first, c.LastCycle);
    return c;
}

// The combo must already hold its entries. An empty text leaves the edit as it is, so switching
// between loop and cycle keeps what the user typed.
void Apply(TLoopCycleSelection& sel, const TFileChoices& c, const TLoopCycleControls& w,
           const std::string& text) {
    if (sel.Kind == TLoopCycleSelection::Loops && c.Loops > 1) {
        foundation::SelectComboText(w.Combo, "loop", true);
        // Loops are numbered from 0, so a file with 4 loops shows "/ 3". Cycles use the last
        // number reported for the file, since their range need not start at 0.
        SetSelectionEdit(w.Edit, w.CountLabel, true, "/ " + std::to_string(c.Loops - 1));
    } else if (sel.Kind == TLoopCycleSelection::Cycles && c.Cycles > 1) {
        foundation::SelectComboText(w.Combo, "cycle", true);
        SetSelectionEdit(w.Edit, w.CountLabel, true, "/ " + std::to_string(c.LastCycle));
    } else {
        // The caller's selection is changed too, so a kind the file cannot offer does not linger
        // behind a combo showing "all". Index 0 is that entry because it is added first.
        sel.Kind = TLoopCycleSelection::All;
        sel.Count = 0;
        if (w.Combo) w.Combo->setCurrentIndex(0);
        SetSelectionEdit(w.Edit, w.CountLabel, false, "");
        if (w.Edit) w.Edit->clear();
        return;
    }
    if (w.Edit && !text.empty()) w.Edit->setText(platform::FromWin1252(text));
}

} // namespace

bool LoopCycleSelectionFilled() {
    return Filled;
}

void SetSelectionEdit(QLineEdit* edit, QLabel* label, bool enabled, const std::string& labelText) {
    if (edit) {
        edit->setEnabled(enabled);
        // The window colour and the button-face colour of the style, never the edit's own palette,
        // which holds the button face once it has been disabled.
        const QPalette style = QApplication::palette(edit);
        // Starting from the edit's own palette keeps its other colours; the background alone is
        // replaced.
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, style.color(enabled ? QPalette::Base : QPalette::Button));
        edit->setPalette(p);
    }
    if (label) label->setText(platform::FromWin1252(labelText));
}

void EnableSelectionControls(const TLoopCycleControls& c, bool enabled) {
    if (c.Combo) c.Combo->setEnabled(enabled);
    if (c.Edit) c.Edit->setEnabled(enabled);
    if (c.CountLabel) c.CountLabel->setEnabled(enabled);
    if (c.Caption) c.Caption->setEnabled(enabled);
}

void ShowLoopCycleSelection(const std::string& fileName, TLoopCycleSelection& sel, const std::string& text,
                            const std::function<void(bool)>& enable, const TLoopCycleControls& w) {
    Filled = false;
    const TFileChoices c = ChoicesOf(fileName);
    // This has to come before Apply: the callback may enable the edit, and Apply then disables it
    // again when the selection is "all".
    if (enable) enable(c.Loops > 1 || c.Cycles > 1);
    if (w.Combo) {
        w.Combo->clear();
        w.Combo->addItem("all");
        if (c.Loops > 1) w.Combo->addItem("loop");
        if (c.Cycles > 1) w.Combo->addItem("cycle");
    }
    Apply(sel, c, w, text);
    Filled = true;
}

void UpdateLoopCycleSelection(const std::string& fileName, TLoopCycleSelection& sel,
                              const TLoopCycleControls& w) {
    if (!w.Combo) return;
    // The entries are matched by their text, so "loop" and "cycle" must stay the same here, in
    // Apply and where the combo is filled, and are not translated.
    const QString item = w.Combo->currentText();
    sel.Kind = item == "loop"    ? TLoopCycleSelection::Loops
               : item == "cycle" ? TLoopCycleSelection::Cycles
                                 : TLoopCycleSelection::All;
    // The earlier value is restored instead of true, so a call made while the controls are being
    // filled does not end that state too soon.
    const bool was = Filled;
    Filled = false;
    Apply(sel, ChoicesOf(fileName), w, "");
    Filled = was;
}

TLoopCycleSelectionBox::TLoopCycleSelectionBox(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    Check = new QCheckBox(tr("Select"), this);
    Controls.Caption = new QLabel(tr("Show"), this);
    Controls.Combo = new QComboBox(this);
    Controls.Edit = new QLineEdit(this);
    Controls.CountLabel = new QLabel(this);
    Controls.Edit->setPlaceholderText("0-3;5");
    for (QWidget* w : {static_cast<QWidget*>(Check), static_cast<QWidget*>(Controls.Caption),
                       static_cast<QWidget*>(Controls.Combo), static_cast<QWidget*>(Controls.Edit),
                       static_cast<QWidget*>(Controls.CountLabel)})
        row->addWidget(w);
    // Without the check, clearing and refilling the combo would come back here and overwrite
    // Current with whichever entry was shown for a moment.
    connect(Controls.Combo, &QComboBox::currentIndexChanged, this, [this] {
        if (LoopCycleSelectionFilled()) UpdateLoopCycleSelection(FileName, Current, Controls);
    });
}

void TLoopCycleSelectionBox::SetFile(const std::string& fileName, const TLoopCycleSelection& selection,
                                     const std::string& text) {
    FileName = fileName;
    Current = selection;
    // Current is passed by reference and may come back as All. The check box is not among
    // Controls, so the callback enables it separately; its tick is left alone.
    ShowLoopCycleSelection(
        fileName, Current, text,
        [this](bool on) {
            EnableSelectionControls(Controls, on);
            Check->setEnabled(on);
        },
        Controls);
}

bool TLoopCycleSelectionBox::Selection(bool exporting, const std::string& displayName,
                                       TLoopCycleSelection& selection) {
    bool checked = Check->isChecked();
    if (!checked) Current.Kind = TLoopCycleSelection::All;
    const bool ok = CheckLoopCycleSelection(FileName, displayName, Current, exporting, checked,
                                            platform::ToWin1252(Controls.Edit->text()));
    Check->setChecked(checked);
    // The caller's selection is written on success only, so a cancelled check leaves it untouched.
    if (ok) selection = Current;
    return ok;
}

} // namespace lu::datafiles
