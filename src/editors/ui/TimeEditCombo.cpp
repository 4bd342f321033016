/*
 * Pairs a unit list with one value editor, numeric or masked, that is replaced when the unit
 * changes. RebuildEditor creates the editors: it frees the old one, notes the unit in Unit and
 * puts the new widget before the list. Values are read and written by the unit selected in the
 * list, so SetValue first brings a lagging editor into line. For "hms" the exact duration is kept
 * next to the text it was shown as. The masked edit calls back into the control, which clears
 * those callbacks before the edit is destroyed.
 */
#include "editors/ui/TimeEditCombo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPalette>
#include <algorithm>

#include "editors/TimeEditRules.h"
#include "foundation/LuFormat.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::editors {

namespace {

// Qt mask of an "hms" text whose hours take `hourDigits` digits: the first hour digits optional,
// the last one and the minutes and seconds required.
QString HmsMask(int32_t hourDigits) {
    // A count of 3 gives "009:99:99;_". Counts below 2 are raised to 2, which gives "09:99:99;_".
    return QString(std::max(hourDigits, 2) - 1, QChar('0')) + "9:99:99;_";
}

void SetBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
}

} // namespace

// ---- TVnoMaskEdit ----------------------------------------------------------------------------------

TVnoMaskEdit::TVnoMaskEdit(QWidget* parent) : QLineEdit(parent) {}

TVnoMaskEdit::~TVnoMaskEdit() {
    OnValidateText = nullptr;
    OnEnter = nullptr;
    OnExit = nullptr;
}

void TVnoMaskEdit::ValidateEdit() {
    if (!OnValidateText) return;
    std::string text = platform::ToWin1252(QLineEdit::text());
    OnValidateText(text);
    const QString updated = platform::FromWin1252(text);
    // setText moves the cursor to the end and drops the undo history, so unchanged text is left
    // alone.
    if (updated != QLineEdit::text()) setText(updated);
}

void TVnoMaskEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (OnEnter) OnEnter();
}

void TVnoMaskEdit::focusOutEvent(QFocusEvent* event) {
    // Must come before the base handler, which checks the text against the mask before it emits
    // editingFinished.
    ValidateEdit();
    QLineEdit::focusOutEvent(event);
    if (OnExit) OnExit();
}

void TVnoMaskEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) ValidateEdit();
    QLineEdit::keyPressEvent(event);
}

// ---- TTimeEditCombo ---------------------------------------------------------------------------------

TTimeEditCombo::TTimeEditCombo(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    resize(121, 21);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    List = new QComboBox(this);
    List->setObjectName("cmboUnit");
    List->setEditable(false);
    List->setFixedWidth(50);
    for (const std::string& text : TimeUnitListTexts(foundation::AsciiMicro.load()))
        List->addItem(platform::FromWin1252(text));
    layout->addWidget(List);
    SetGap(10);
    // Only a choice of the user rebuilds the editor here; SetTimeUnit rebuilds it itself.
    // Another unit gets a new editor; the shown unit picked again keeps the value.
    QObject::connect(List, &QComboBox::activated, this, [this](int) {
        if (GetTimeUnit() != Unit) RebuildEditor(GetTimeUnit());
    });
    List->setCurrentIndex(List->findText("sec"));
    // setCurrentIndex does not emit activated, so the first editor has to be built explicitly.
    RebuildEditor(kTimeUnitSec);
}

TTimeEditCombo::~TTimeEditCombo() {
    // The base destructor deletes the child widgets after this class's own members are gone, so
    // nothing may call back into the control from then on.
    QObject::disconnect(List, nullptr, this, nullptr);
    if (Mask) {
        Mask->OnEnter = nullptr;
        Mask->OnExit = nullptr;
        Mask->OnValidateText = nullptr;
    }
}

int TTimeEditCombo::Gap() const {
    return static_cast<QHBoxLayout*>(layout())->spacing();
}
void TTimeEditCombo::SetGap(int gap) {
    static_cast<QHBoxLayout*>(layout())->setSpacing(gap);
}
int TTimeEditCombo::ComboWidth() const {
    return List->width();
}
void TTimeEditCombo::SetComboWidth(int width) {
    List->setFixedWidth(width);
}

double TTimeEditCombo::GetValue() const {
    const int32_t unit = GetTimeUnit();
    if (unit < 0) return 0.0;
    // The test below compares texts, not edits: if a stored 90.4 is overtyped and the shown text
    // is then typed back, the result is 90.4 again.
    if (unit == kTimeUnitHms) {
        if (!Mask) return 0.0;
        // The text shows whole seconds: left as it showed a stored duration, it stands for that duration.
        if (HmsStored && Mask->text() == HmsShown) return *HmsStored;
        return HmsTextToSecondsOrRaise(platform::ToWin1252(Mask->text()));
    }
    return Num ? Num->StoredValue() : 0.0;
}

void TTimeEditCombo::SetValue(double value) {
    const int32_t unit = GetTimeUnit();
    if (value < 0 || unit < 0) {
        SetTimeUnit(kTimeUnitSec);
        return;
    }
    // Code can move the list through UnitList() without activated being emitted, which leaves the
    // editor on the old unit.
    if (unit != Unit) RebuildEditor(unit);
    if (unit == kTimeUnitHms) {
        SetHmsText(value);
        // Has to follow the rebuild, which resets it. HmsShown is read back from the edit, so it
        // holds the text as the mask leaves it, the form GetValue compares.
        HmsStored = value;
        if (Mask) HmsShown = Mask->text();
    } else if (Num) {
        Num->ShowStoredValue(value);
    }
}

int32_t TTimeEditCombo::GetTimeUnit() const {
    if (List->currentIndex() < 0) return -1;
    return TimeUnitFromText(platform::ToWin1252(List->currentText()));
}

// Rebuilds even for the unit already shown, so the value returns to zero, unlike picking the same
// entry by hand.
void TTimeEditCombo::SetTimeUnit(int32_t index) {
    const std::string text = TimeUnitListText(index, foundation::AsciiMicro.load());
    foundation::SelectComboText(List, text, true);
    RebuildEditor(index);
}

// Deletes at once, so it must not run from inside one of the editor's own handlers. The pointers
// are reset because other methods test them to see which editor exists.
void TTimeEditCombo::FreeEditor() {
    if (Mask) {
        Mask->OnEnter = nullptr;
        Mask->OnExit = nullptr;
        Mask->OnValidateText = nullptr;
    }
    delete HmsFrame; // owns the masked edit
    HmsFrame = nullptr;
    Mask = nullptr;
    delete Num;
    Num = nullptr;
}

void TTimeEditCombo::RebuildEditor(int32_t unit) {
    const TTimeUnitDef* def = TimeUnitDef(unit);
    if (!def) {
        unit = kTimeUnitSec;
        def = TimeUnitDef(unit);
    }
    FreeEditor();
    // Otherwise a new editor's "00:00:00" could match an old HmsShown and bring back the earlier
    // duration.
    HmsStored.reset();
    Unit = unit;
    auto* box = static_cast<QHBoxLayout*>(layout());
    if (unit == kTimeUnitHms) {
        HmsFrame = new QFrame(this);
        HmsFrame->setObjectName("pnHms");
        HmsFrame->setFrameShape(QFrame::Box);
        auto* inner = new QHBoxLayout(HmsFrame);
        inner->setContentsMargins(0, 0, 0, 0);
        Mask = new TVnoMaskEdit(HmsFrame);
        Mask->setObjectName("meHms");
        Mask->setFrame(false);
        Mask->setAlignment(Qt::AlignLeft);
        Mask->setInputMask(HmsMask(2));
        Mask->setText("00:00:00");
        Mask->setToolTip("hh:mm:ss");
        Mask->setFont(font());
        // Blanks left in a field count as zeros.
        Mask->OnValidateText = [](std::string& text) { std::replace(text.begin(), text.end(), ' ', '0'); };
        Mask->OnEnter = [this] {
            SavedColor = Mask->palette().color(QPalette::Base);
            SetBackground(Mask, SelectedColor);
        };
        Mask->OnExit = [this] { SetBackground(Mask, SavedColor); };
        inner->addWidget(Mask);
        box->insertWidget(0, HmsFrame, 1);
        HmsFrame->setContentsMargins(0, 2, 0, 2);
    } else {
        Num = new foundation::TNumEdit(this);
        Num->setObjectName("neValue");
        Num->setFont(font());
        Num->ValueReal = def->Real;
        if (def->Real) {
            Num->SetValueDigits(def->Digits);
            Num->SetValuePrecision(def->Precision);
        } else {
            Num->SetValueDigits(0);
        }
        Num->SetSelectedColor(QColor(Qt::yellow));
        Num->SetValue(0.0);
        box->insertWidget(0, Num, 1);
    }
    // A new widget joins the end of the tab chain, behind the list, so it is put in front again
    // after each rebuild.
    setTabOrder(HmsFrame ? static_cast<QWidget*>(Mask) : static_cast<QWidget*>(Num), List);
    update();
}

void TTimeEditCombo::SetHmsText(double seconds) {
    if (!Mask) return;
    // The mask goes first, because text beyond its positions would be cut off.
    Mask->setInputMask(HmsMask(HmsHourDigits(seconds)));
    Mask->setText(platform::FromWin1252(SecondsToHmsText(seconds)));
}

} // namespace lu::editors
