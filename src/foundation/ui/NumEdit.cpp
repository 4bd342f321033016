/*
 * Implements a number field made of two widgets: a frame that paints the value as text, and a line
 * edit laid over it while the user types. Focus or a left click on the frame calls ActivateEditor,
 * which commits and frees the box edited before and opens a new one. Typed characters are filtered
 * first, changes of the text are mirrored into the frame's value, and Return or leaving the box
 * commits. One shared record names the control in edit mode and holds two guard flags. The text
 * may show fewer decimals than the value holds, so code that sets the text takes care to restore
 * the value afterwards.
 */
#include "foundation/ui/NumEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "foundation/LuFormat.h"
#include "foundation/NumEntry.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::foundation {

namespace {

// The character codes the key handlers pass for the keys that are no characters.
constexpr char kKeyBackspace = 8, kKeyReturn = 13, kKeyEscape = 27;

// Shared by every control: the one in edit mode, the re-entry guard of its activation, and the switch
// that keeps the inner box's change handling quiet while it is being set up.
struct {
    QPointer<TNumEdit> Active;
    bool Activating = false;
    bool SuppressChange = false;
} gNumEdits;

void Beep() {
    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

// The font colour, turned into a readable one when it equals the background.
QColor ContrastColor(const QColor& font, const QColor& background, const QColor& buttonFace) {
    if (font.rgb() != background.rgb()) return font;
    if (font.rgb() == QColor(0x80, 0x80, 0x80).rgb()) return buttonFace;
    if (font.rgb() == QColor(Qt::black).rgb()) return QColor(Qt::white);
    if (font.rgb() == QColor(Qt::white).rgb()) return QColor(Qt::black);
    return font;
}

bool ReadEntry(const std::string& text, double& value) {
    return TryStrToFloat(text, DecimalSeparator(), value);
}

} // namespace

// ---- TLocalEdit -----------------------------------------------------------------------------------------

TLocalEdit::TLocalEdit(TNumEdit* owner) : QLineEdit(owner), Owner(owner) {
    setFrame(false);
    // textChanged also comes for texts set by the program, textEdited only for the user's edits.
    // Edited therefore tells whether the text or the stored Value is the one to trust at the
    // commit.
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    connect(this, &QLineEdit::textEdited, this, [this] {
        Edited = true;
        if (Owner) Owner->FKept = false; // the user's entry replaces the stored value
    });
}

std::string TLocalEdit::TextWin1252() const {
    return platform::ToWin1252(text());
}
void TLocalEdit::SetTextWin1252(const std::string& text) {
    setText(platform::FromWin1252(text));
}

// Judges a key against the text that would be left once it replaces the selection. With "2.5"
// selected in "12.5", start is 1 and length 3, so "1" is passed on; with everything selected, the
// empty text is.
bool TLocalEdit::IsKeyAccepted(char32_t key) const {
    std::string remaining;
    if (!hasSelectedText()) {
        remaining = TextWin1252();
    } else if (selectedText().size() != text().size()) {
        const QString all = text();
        const int start = selectionStart();
        const int length = static_cast<int>(selectedText().size());
        remaining = platform::ToWin1252(all.left(start) + all.mid(start + length));
    }
    return IsNumEditKey(key, ValueReal, PassOn, remaining, MinValue, MaxValue, PassKey);
}

// Ends an entry: takes the value from the text if the user edited it, puts the text into its final
// form and makes the result the value Escape returns to. With 1.23456 shown as 1.23 and nothing
// typed, 1.23456 is committed. OnNewValue fires at each commit, even when the value is the same as
// before.
double TLocalEdit::CommitText() {
    std::string entry = TextWin1252();
    // A text the user has not touched is the shown form of the value: reading it back would round a
    // value that holds more decimals than are shown.
    const double v = Edited
                         ? ParseNumEditText(entry, ValueReal, PassTxt, Sep10, CancelBeep, ValueSuppr0,
                                            ValueExp, ValueDigits, MinValue, MaxValue, ValuePrecision, Value)
                         : Value;
    if (DoublesDiffer(v, Value)) Value = v;
    SavedValue = v;
    // The two differ only when parsing rewrote the entry; setting an equal text again is avoided.
    if (entry != TextWin1252()) SetTextWin1252(entry);
    // The rewritten text shows the committed value; its change handling read the value back from it, which
    // would round a value with more decimals than shown.
    Value = v;
    if (Owner) Owner->FValue = v;
    Edited = false;
    // From here on Escape restores this state of the kept flag together with SavedValue.
    if (Owner) SavedKept = Owner->FKept;
    if (Owner) Owner->Fire(Owner->OnNewValue);
    return v;
}

// Shows a value in the box and makes it the one Escape returns to. The text is formatted from a
// rounded and limited copy, while Value gets the number as given.
void TLocalEdit::SetEditValue(double value) {
    if (DoublesDiffer(value, Value)) {
        double shown = value;
        std::string text;
        RoundClampFormat(shown, ValueReal, ValueDigits, text, PassTxt, Sep10, CancelBeep, ValueSuppr0,
                         ValueExp, MinValue, MaxValue, ValuePrecision);
        SetTextWin1252(text);
        // Must follow the setting of the text, whose change handling has just put the number read
        // from that text into Value.
        Value = value;
        SavedValue = value;
        Edited = false;
    }
    if (Owner) Owner->Fire(Owner->OnNewValue);
}

// Handles one key before the line edit sees it. True means that the key is still to be processed;
// on false it was used up or refused, and key is 0.
bool TLocalEdit::KeyPress(char& key) {
    if (key == kKeyReturn || key == kKeyEscape) {
        if (key == kKeyEscape) {
            SetEditValue(SavedValue);
            // What was typed is undone: a stored value kept before stands for the shown one again.
            if (Owner) Owner->FKept = SavedKept;
        } else
            CommitText();
        // Return and Escape live on only for an OnKeyPress handler; without one they end here.
        if (!Owner || !Owner->OnKeyPress) key = 0;
        if (HideOnEnter) {
            hide();
            if (Owner && Owner->FButton) Owner->FButton->hide();
        }
        return key != 0;
    }
    if (PassOn && key == PassKey) {
        // Set by hand, because a text set by the program does not raise textEdited, and an
        // unedited text would not be parsed at the commit.
        Edited = true;
        if (Owner) Owner->FKept = false;
        SetTextWin1252(PassTxt);
        SetDoubleUndefined(Value);
        key = 0;
        return false;
    }
    if (!IsKeyAccepted(static_cast<unsigned char>(key))) {
        key = 0;
        if (!CancelBeep) Beep();
        return false;
    }
    // Typing over the pass text replaces it.
    if (PassOn && IsDoubleUndefined(Value)) clear();
    return true;
}

// Turns a Qt key event into the one-byte code the filter works with, lets KeyPress and then the
// owner's OnKeyPress judge it, and only then changes the text. Keys that leave the code at 0 skip
// all of this.
void TLocalEdit::keyPressEvent(QKeyEvent* event) {
    char key = 0;
    bool plainKey = false;
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        key = kKeyReturn;
    } else if (event->key() == Qt::Key_Escape) {
        key = kKeyEscape;
    } else if (event->key() == Qt::Key_Backspace) {
        key = kKeyBackspace;
        plainKey = true;
    } else if (!event->text().isEmpty() && !(event->modifiers() & commandKeys) &&
               event->text()[0].unicode() >= 32) {
        const char16_t ch = event->text()[0].unicode();
        const std::string byte = platform::ToWin1252(QString(QChar(ch)));
        if (byte == "?" && ch != u'?') {
            // No single-byte character: never accepted.
            if (!CancelBeep) Beep();
            event->accept();
            return;
        }
        key = byte[0];
        plainKey = true;
    }
    if (key == 0) { // navigation, deletion, clipboard: the standard handling, unfiltered
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Accepted even when the key is refused below: otherwise Return or Escape would travel on to
    // the dialog and press its default button or close it.
    event->accept();
    const char typed = key;
    if (!KeyPress(key)) return;
    if (Owner && Owner->OnKeyPress) {
        // The handler may destroy the control and this box with it; after the call, members may be
        // touched only if the pointer is still set.
        QPointer<TLocalEdit> self(this);
        Owner->OnKeyPress(*Owner, key);
        // A handler refuses a key by setting it to 0.
        if (!self || key == 0) return;
    }
    // Return and Escape were passed on for the handler's sake only; they are not typed into the
    // text.
    if (!plainKey || key == kKeyReturn || key == kKeyEscape) return;
    // An unchanged key goes on as the original event. If the handler exchanged it, say a comma for
    // a point, the new character is inserted instead.
    if (key == typed)
        QLineEdit::keyPressEvent(event);
    else if (key == kKeyBackspace)
        backspace();
    else
        insert(platform::FromWin1252(std::string(1, key)));
}

void TLocalEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a menu is not leaving the box.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    if (Owner) Owner->EditorExit();
}

// Follows the text while it is being typed and mirrors the result into the owner. The pass text
// means undefined, an empty text 0, and a text that is no number yet, such as a lone minus sign,
// leaves the last value. The text itself is not corrected: with limits 0 and 100, typing 250 makes
// the value 100 while the box still reads 250.
void TLocalEdit::TextChanged() {
    if (gNumEdits.SuppressChange) return;
    const std::string s = RemoveBlanks(TextWin1252());
    double v = Value;
    if (s == PassTxt) {
        SetDoubleUndefined(v);
    } else if (s.empty()) {
        v = 0;
    } else if (IsFloatText(s)) {
        double read = 0;
        if (ReadEntry(s, read)) {
            bool clamped = false;
            // Limits count only when the maximum lies above the minimum; two equal ones mean that
            // there is no limit.
            if (MaxValue > MinValue) {
                if (read < MinValue) {
                    read = MinValue;
                    clamped = true;
                } else if (read > MaxValue) {
                    read = MaxValue;
                    clamped = true;
                }
            }
            // Integers are also held within 32 bits: 3000000000 without limits becomes 2147483647.
            // A limited value is rounded, since the limit may have a fraction; a text that is no
            // integer leaves the last value.
            if (!ValueReal) {
                if (read > 2147483647.0) {
                    read = 2147483647.0;
                    clamped = true;
                } else if (read < -2147483648.0) {
                    read = -2147483648.0;
                    clamped = true;
                }
                if (clamped)
                    read = std::nearbyint(read);
                else if (!IsIntegerText(s) || !ReadEntry(s, read))
                    read = Value;
            }
            v = read;
        }
    }
    if (DoublesDiffer(v, Value)) Value = v;
    if (!Owner) return;
    Owner->Caption = TextWin1252();
    Owner->FValue = Value;
    Owner->update();
    // Fires for each handled change of the text, even when the number stays the same.
    Owner->Fire(Owner->OnChange);
}

// ---- TNumEdit -------------------------------------------------------------------------------------------

TNumEdit::TNumEdit(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    resize(57, 21);
    SetTabStop(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // Without tracking, mouseMoveEvent would come only while a button is held, and the hint would
    // not be set by mere hovering.
    setMouseTracking(true);
    FormatCaption();
}

TNumEdit::~TNumEdit() {
    // The box is a child and is destroyed after this body has run. Cutting its link keeps a late
    // focus or text event from reaching a half-destroyed owner.
    if (FEdit) FEdit->Owner = nullptr;
    if (gNumEdits.Active == this) gNumEdits.Active = nullptr;
}

TNumEdit* TNumEdit::Active() {
    return gNumEdits.Active;
}

void TNumEdit::Fire(const std::function<void(TNumEdit&)>& event) {
    if (event) event(*this);
}

void TNumEdit::SetTabStop(bool on) {
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void TNumEdit::FormatCaption() {
    if (IsDoubleUndefined(FValue)) {
        Caption = PassText();
    } else {
        uint8_t digits = ValueReal ? FValueDigits : ZeroDigits;
        Caption = FormatNumEditText(digits, ValueExp, ValueSuppr0, FValue, Sep10, PassText());
        // An integer is formatted with ZeroDigits, which must not replace the digits set for real
        // values.
        if (ValueReal) FValueDigits = digits;
    }
    update();
}

// Sets the value from the program's side. FValue takes the number as rounding and limiting leave
// it, not the one given. OnChange fires only when the value differs from the present one,
// OnNewValue on each call.
void TNumEdit::SetValue(double value) {
    if (DoublesDiffer(value, FValue)) {
        double shown = value;
        std::string text;
        RoundClampFormat(shown, ValueReal, FValueDigits, text, PassText(), Sep10, CancelBeep, ValueSuppr0,
                         ValueExp, FMinValue, FMaxValue, FValuePrecision);
        Caption = text;
        FValue = shown;
        FKept = false;
        update();
        Fire(OnChange);
        if (FEdit) {
            // The open box shows the value with its digits: its change handling would read the shown
            // text back into the value and round one that holds more decimals than are shown.
            const bool quiet = gNumEdits.SuppressChange;
            // The former state is put back afterwards instead of false, so a caller that had
            // silenced the handling already finds it still silenced.
            gNumEdits.SuppressChange = true;
            FEdit->SetTextWin1252(text);
            gNumEdits.SuppressChange = quiet;
            FValue = shown;
            FEdit->Value = FValue;
            FEdit->ValueExp = ValueExp;
            FEdit->Edited = false;
        }
    }
    Fire(OnNewValue);
}

void TNumEdit::SetValueNoBeep(double value) {
    CancelBeep = true;
    SetValue(value);
    CancelBeep = false;
}

void TNumEdit::ShowStoredValue(double value) {
    // Comes first because SetValue clears FKept when the value changes; the kept value must be
    // recorded after it.
    SetValueNoBeep(value);
    // A value beyond a limit shows as the limit, and the limit is what is stored back.
    const bool limited =
        FMaxValue > FMinValue && !IsDoubleUndefined(value) && !(value >= FMinValue && value <= FMaxValue);
    // With limits 0 and 10, a stored 12 shows as 10 and is not kept, while 1.23456 shown as 1.23
    // is. An undefined value lies beyond no limit and is kept.
    FKept = !limited;
    FKeptValue = value;
}

void TNumEdit::SetMaxValue(double value) {
    if (value == FMaxValue) return;
    FMaxValue = value;
    // Pulls the present value to the new limit: 50 becomes 40 when the maximum drops to 40 above a
    // minimum of 0, and the events of SetValue fire. An undefined value stays undefined.
    if (!IsDoubleUndefined(FValue) && FValue > value) SetValue(value);
}

void TNumEdit::SetMinValue(double value) {
    if (value == FMinValue) return;
    FMinValue = value;
    if (!IsDoubleUndefined(FValue) && FValue < value) SetValue(value);
}

// Formats the value again after a setting was changed directly, in the frame and in an open box.
// It works on FValue itself, so limits and precision are applied to it too, but neither OnChange
// nor OnNewValue fires.
void TNumEdit::RefreshText() {
    std::string text;
    RoundClampFormat(FValue, ValueReal, FValueDigits, text, PassText(), Sep10, CancelBeep, ValueSuppr0,
                     ValueExp, FMinValue, FMaxValue, FValuePrecision);
    Caption = text;
    update();
    if (FEdit) {
        const bool quiet = gNumEdits.SuppressChange;
        gNumEdits.SuppressChange = true;
        FEdit->SetTextWin1252(text);
        gNumEdits.SuppressChange = quiet;
        FEdit->Value = FValue;
        FEdit->ValueExp = ValueExp;
        FEdit->Edited = false;
    }
}

void TNumEdit::SetValueDigits(uint8_t digits) {
    if (digits == FValueDigits) return;
    // Too large a number is cut to the maximum and still put to use; the beep comes after the
    // caption is up to date.
    const bool cut = digits > kMaxNumEditDigits;
    FValueDigits = cut ? kMaxNumEditDigits : digits;
    std::string text;
    RoundClampFormat(FValue, ValueReal, FValueDigits, text, PassText(), Sep10, CancelBeep, ValueSuppr0,
                     ValueExp, FMinValue, FMaxValue, FValuePrecision);
    Caption = text;
    update();
    if (cut) Beep(); // a programming slip: not silenced by CancelBeep
}

void TNumEdit::SetValuePrecision(double precision) {
    if (precision == FValuePrecision) return;
    FValuePrecision = precision;
    std::string text;
    RoundClampFormat(FValue, ValueReal, FValueDigits, text, PassText(), Sep10, CancelBeep, ValueSuppr0,
                     ValueExp, FMinValue, FMaxValue, FValuePrecision);
    Caption = text;
    update();
}

void TNumEdit::SetShowButtons(bool show) {
    if (show == FShowButtons) return;
    FShowButtons = show;
    updateGeometry();
    // The arrows are made by ActivateEditor. If the box was opened without them, switching them on
    // shows them at the next opening.
    if (FEdit && FButton) FButton->setVisible(show);
    LayoutEditor();
    update();
}

void TNumEdit::SetSelectedColor(const QColor& color) {
    if (color == FSelectedColor) return;
    FSelectedColor = color;
    update();
}

std::string TNumEdit::GetHintText() const {
    std::string hint;
    if (FMaxValue > FMinValue) {
        auto limitText = [this](double limit) {
            uint8_t digits = FValueDigits;
            bool exponent = ValueExp || std::fabs(limit) > 1e20;
            return FormatNumEditText(digits, exponent, true, limit, Sep10, PassText());
        };
        // Where 0 means cancel, the smallest real entry is one step of the precision: with a
        // minimum of 0 and a precision of 0.1, the hint names 0.1 as the minimum and 0 as the
        // cancel entry.
        const double low = (FMinValue == 0 && !PassOn && ZeroCancel) ? FValuePrecision : FMinValue;
        hint = "max : " + limitText(FMaxValue) + "\r\n" + "min : " + limitText(low);
    }
    if (PassOn || ZeroCancel) {
        if (!hint.empty()) hint += "\r\n";
        hint += PassOn ? "cancel : pass" : "cancel : 0";
    }
    return hint;
}

void TNumEdit::Step(double delta) {
    if (!FEdit || !FButton) return;
    if (FEdit->isReadOnly()) {
        if (!CancelBeep) Beep();
        return;
    }
    // The sum is limited like any other value: one step of 1 up from 9.5 with a maximum of 10 ends
    // at 10.
    SetValue(FValue + delta);
    Fire(OnIncDec);
    Fire(OnChange);
}

void TNumEdit::IncValue() {
    Step(Increment);
}
void TNumEdit::DecValue() {
    Step(-Increment);
}

int TNumEdit::GetMinHeight() const {
    if (!FEdit || !FButton) return 10;
    const int boxHeight = FEdit->fontMetrics().height();
    const int systemHeight = QFontMetrics(QApplication::font()).height();
    // With both fonts 16 pixels high this gives 16 + 4 + 4 + 2 = 26; with 20 for the box and 14
    // for the system, 20 + 3 + 4 + 2 = 29, as the quarter is cut to whole pixels.
    return boxHeight + std::min(systemHeight, boxHeight) / 4 + 4 * 1 + 2;
}

namespace {

// Frame, the text's side margins and the arrows, around `digits` digits of the font.
QSize NumEditSize(const TNumEdit& edit, int digits, bool buttons) {
    // With digits 7 pixels wide and a frame of 1, ten digits and the arrows need 70 + 2 + 4 + 16 =
    // 92 pixels. The floor of 57 holds only from ten digits on, so the minimum size for four
    // digits without arrows may be as small as 34.
    const QFontMetrics metrics = edit.fontMetrics();
    const int frame = 2 * edit.frameWidth();
    const int width =
        metrics.horizontalAdvance(QString(digits, QLatin1Char('0'))) + frame + 4 + (buttons ? 16 : 0);
    const int height = std::max(21, metrics.height() + frame + 4);
    return {std::max(width, digits >= 10 ? 57 : 0), height};
}

} // namespace

QSize TNumEdit::sizeHint() const {
    return NumEditSize(*this, 10, FShowButtons);
}

QSize TNumEdit::minimumSizeHint() const {
    return NumEditSize(*this, 4, FShowButtons);
}

void TNumEdit::ActivateEditor() {
    // Committing the old box runs handlers, and moving the focus raises focus events; both can
    // lead back here. A nested call returns at once, so that two boxes are not opened.
    if (gNumEdits.Activating) return;
    gNumEdits.Activating = true;

    // The control last in edit mode, this one included, commits its box and frees it with its arrows:
    // a box that leaving hid is never shown again, a new one takes its place.
    TLocalEdit* oldBox = nullptr;
    if (TNumEdit* previous = gNumEdits.Active) {
        if (TLocalEdit* box = previous->FEdit) {
            // Done while the box still knows its owner, so that OnNewValue reaches the control
            // being left.
            previous->FValue = box->CommitText();
            previous->ValueExp = box->ValueExp;
            previous->Caption = box->TextWin1252();
            previous->update();
            previous->FEdit = nullptr;
            // From now on the old box's loss of focus, caused by the new box below, no longer
            // calls EditorExit on its control.
            box->Owner = nullptr;
            oldBox = box;
        }
        if (previous->FButton) {
            previous->FButton->hide();
            previous->FButton->deleteLater();
            previous->FButton = nullptr;
        }
        previous->SetTabStop(true);
    }

    if (!FEdit && !FButton) {
        auto* box = new TLocalEdit(this);
        FEdit = box;
        // The box works on copies of the control's settings, taken anew at each opening.
        box->MinValue = FMinValue;
        box->MaxValue = FMaxValue;
        box->Increment = Increment;
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, FSelectedColor);
        palette.setColor(QPalette::Text,
                         ContrastColor(ColorEnable, FSelectedColor, this->palette().color(QPalette::Button)));
        box->setPalette(palette);
        box->ValueReal = ValueReal;
        box->ValueDigits = FValueDigits;
        box->setReadOnly(false);
        box->setObjectName("t" + objectName());
        if (MaxLength > 0) box->setMaxLength(MaxLength);
        box->ValueExp = ValueExp;
        box->ValueSuppr0 = ValueSuppr0;
        box->ValuePrecision = FValuePrecision;
        box->PassTxt = PassText();
        // Silenced so that opening the box neither fires OnChange nor replaces the full value by
        // the one read from the caption.
        gNumEdits.SuppressChange = true;
        box->Value = FValue;
        box->SavedValue = FValue;
        box->SavedKept = FKept;
        box->SetTextWin1252(Caption);
        box->Edited = false;
        gNumEdits.SuppressChange = false;
        box->CancelBeep = CancelBeep;
        box->HideOnEnter = HideOnEnter;
        box->Sep10 = Sep10;
        box->PassOn = PassOn;
        box->PassKey = PassKey;
        box->show();
        box->setFocus(Qt::OtherFocusReason);
        if (AutoSelect) box->selectAll();
        if (FShowButtons) {
            auto* spin = new QWidget(this);
            spin->setObjectName("spin");
            for (const bool up : {true, false}) {
                auto* arrow = new QToolButton(spin);
                arrow->setObjectName(up ? "up" : "down");
                arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
                // The arrows must not take the focus: that would count as leaving the box, which
                // would be committed and hidden by a click meant to step its value.
                arrow->setFocusPolicy(Qt::NoFocus);
                connect(arrow, &QToolButton::clicked, this, [this, up] { up ? IncValue() : DecValue(); });
            }
            spin->show();
            FButton = spin;
        }
    }
    // Freed once the new box holds the focus, so that the focus never wanders off meanwhile.
    if (oldBox) {
        oldBox->hide();
        oldBox->deleteLater();
    }
    LayoutEditor();
    gNumEdits.Active = this;
    // While the box is open the frame takes no focus, or Shift+Tab from the box could land on its
    // own frame and open it again.
    SetTabStop(false);
    gNumEdits.Activating = false;
}

// Runs when the user leaves the box: commits, formats the caption anew and returns to the painted
// form. The box is hidden but not deleted, since this is called from its own focus event; the next
// ActivateEditor, on whichever control, frees it.
void TNumEdit::EditorExit() {
    if (FEdit) {
        FValue = FEdit->CommitText();
        ValueExp = FEdit->ValueExp;
    }
    FormatCaption();
    if (FEdit) {
        FEdit->ValueExp = ValueExp;
        FEdit->SetTextWin1252(Caption);
        FEdit->hide();
    }
    if (FButton) FButton->hide();
    // Lets the frame take the focus again, so that Tab or a click can reopen the box.
    SetTabStop(true);
}

void TNumEdit::LayoutEditor() {
    if (!FEdit) return;
    const QRect client = contentsRect();
    const int top = client.top() + (height() >= 20 ? 1 : 0);
    if (FButton && FShowButtons) {
        // Sixteen pixels go to the arrows: a client width of 55 splits into 39 for the box, a gap
        // of 1 and 15 for the arrows.
        FEdit->setGeometry(client.left(), top, client.width() - 16, client.height() - (top - client.top()));
        FButton->setGeometry(client.left() + FEdit->width() + 1, client.top(), 15, client.height());
        // The two arrows share the button's height.
        const int half = client.height() / 2;
        // An odd height gives the spare pixel to the lower arrow: 19 splits into 9 and 10.
        if (auto* up = FButton->findChild<QToolButton*>("up")) up->setGeometry(0, 0, 15, half);
        if (auto* down = FButton->findChild<QToolButton*>("down"))
            down->setGeometry(0, half, 15, client.height() - half);
    } else {
        FEdit->setGeometry(client.left(), top, client.width(), client.height() - (top - client.top()));
    }
}

void TNumEdit::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Button);
    painter.setPen(ContrastColor(isEnabled() ? ColorEnable : ColorDisable, background, background));
    // Drawn in edit mode as well; the open box is a child and lies over it.
    painter.drawText(contentsRect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     platform::FromWin1252(Caption));
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Focus first, as a click does on the platform: the box being left commits before this one opens.
    if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus(Qt::MouseFocusReason);
    // The focus may already have opened the box for this very press.
    if (!(gNumEdits.Active == this && FEdit && !FEdit->isHidden())) ActivateEditor();
    // Puts the cursor where the click fell, converted to the box's coordinates. This also ends the
    // selection AutoSelect made, so a click places the cursor while Tab selects all.
    if (FEdit)
        FEdit->setCursorPosition(FEdit->cursorPositionAt(FEdit->mapFrom(this, event->position().toPoint())));
}

void TNumEdit::mouseMoveEvent(QMouseEvent* event) {
    QFrame::mouseMoveEvent(event);
    // A tool tip that is already there, set by the program or by an earlier move, is kept.
    if (toolTip().isEmpty()) {
        const std::string hint = GetHintText();
        if (!hint.empty()) setToolTip(platform::FromWin1252(hint));
    }
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    ActivateEditor();
}

void TNumEdit::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (FEdit && FButton && height() < GetMinHeight()) {
        // Resizing raises this event again, now with enough height, and that call does the layout;
        // hence the return.
        resize(width(), GetMinHeight());
        return;
    }
    LayoutEditor();
    FormatCaption();
}

void TNumEdit::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

void SetNumEditAutoDigits(TNumEdit* edit, uint8_t digits, double value) {
    if (!edit) return;
    int d = digits;
    double precision = std::pow(10.0, -d);
    // Adds digits in steps of three until the value is no smaller than the precision: 0.0005 with
    // 2 digits goes from 0.01 to 0.00001 and ends at 5 digits.
    while (std::fabs(value) < precision && d < kMaxNumEditDigits) {
        d += 3;
        precision = std::pow(10.0, -d);
    }
    // Digits and precision are set before the value; with the old ones, rounding could already
    // have lost a small value.
    edit->SetValueDigits(static_cast<uint8_t>(d));
    edit->SetValuePrecision(precision);
    edit->SetValue(value);
}

void SetNumEditsEnabled(const std::vector<TNumEdit*>& edits, bool enabled) {
    for (TNumEdit* edit : edits)
        if (edit) edit->setEnabled(enabled);
}

} // namespace lu::foundation
