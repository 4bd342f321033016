#pragma once
// The numeric entry control of the parameter forms, tool pages and dialogs.
//
// At rest a lowered panel shows the value as formatted text. A focus or a click enters edit mode: an
// inner edit box (TLocalEdit, named "t" + the control's name) and, with ShowButtons, an up/down spin
// button ("up" and "down" children of "spin") cover the panel. Only one control of the program is in
// edit mode at a time: activating one commits and frees the inner box of the previous one.
//
// The value is a double that may be undefined (all bits set), shown as PassTxt and entered with
// PassKey when PassOn. Real values are brought to ValuePrecision and shown with ValueDigits decimals;
// limits apply while MaxValue > MinValue. Keys are filtered one by one; typing updates the value at
// once (limited, not rounded), Enter or leaving the box commits (rounded, limited, beeps), Escape
// restores the value of the last commit. The rules live in foundation/NumEntry.h.
// Texts are Windows-1252. Main thread only.
#include <QColor>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QToolButton;

namespace lu::foundation {

class TNumEdit;

// The inner edit box. Its settings are copies of the owner's, taken at activation.
class TLocalEdit final : public QLineEdit {
public:
    explicit TLocalEdit(TNumEdit* owner);

    double MinValue = 0;
    double MaxValue = 0;
    double Increment = 1.0;
    double Value = 0;      // the value being edited
    double SavedValue = 0; // the value at activation or at the last commit (restored by Escape)
    bool ValueReal = false;
    uint8_t ValueDigits = 3;
    double ValuePrecision = 0;
    bool ValueSuppr0 = false;
    bool ValueExp = false;
    bool CancelBeep = false;
    bool HideOnEnter = false;
    bool Sep10 = false;
    bool PassOn = false;
    std::string PassTxt = "pass";
    char PassKey = 'p';
    // The user changed the text since it last showed the value (typing, deleting, pasting).
    bool Edited = false;
    // Whether the owner kept a stored value at activation or at the last commit (restored by Escape).
    bool SavedKept = false;

    // Whether the key may be typed over the current selection.
    bool IsKeyAccepted(char32_t key) const;
    // Reads the text as a committed entry, rewrites it when needed, fires the owner's OnNewValue.
    double CommitText();
    // Shows a value (rounded, limited) and makes it the saved value; fires the owner's OnNewValue.
    void SetEditValue(double value);

    std::string TextWin1252() const;
    void SetTextWin1252(const std::string& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TNumEdit;
    // Handles one typed character; false when it is dropped.
    bool KeyPress(char& key);
    void TextChanged();

    TNumEdit* Owner;
};

class TNumEdit : public QFrame {
public:
    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    // The stored value, the undefined pattern included.
    double Value() const { return FValue; }
    // A value that differs in any bit is rounded, limited (may beep) and shown, and fires OnChange;
    // OnNewValue fires in every case.
    void SetValue(double value);
    // SetValue without beeps; CancelBeep is false afterwards.
    void SetValueNoBeep(double value);
    // A stored value shown as SetValueNoBeep shows it (brought to the step, limited). A value within the
    // limits is kept as given until the value changes: the user types into the box or steps it, or a value
    // is set. StoredValue() then gives it back unrounded, so that a window confirmed or left with nothing
    // changed stores back what it read, not the shown form of it.
    void ShowStoredValue(double value);
    // The value given to ShowStoredValue while it is kept, else Value().
    double StoredValue() const { return FKept ? FKeptValue : FValue; }
    // Whether the value given to ShowStoredValue still stands for the shown one.
    bool KeepsStoredValue() const { return FKept; }

    double MinValue() const { return FMinValue; }
    void SetMinValue(double value); // raises the value to a higher new minimum
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value); // lowers the value to a lower new maximum
    uint8_t ValueDigits() const { return FValueDigits; }
    void SetValueDigits(uint8_t digits); // above 18: 18 with a beep
    double ValuePrecision() const { return FValuePrecision; }
    void SetValuePrecision(double precision);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool show);
    QColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(const QColor& color);

    // Rounds, limits and shows the stored value again, without events.
    void RefreshText();
    // "max : <max>" CR LF "min : <min>" while MaxValue > MinValue, then "cancel : pass" (PassOn) or
    // "cancel : 0" (ZeroCancel); empty when none applies.
    std::string GetHintText() const;
    // The arrows: Value +/- Increment, then OnIncDec and OnChange. Only in edit mode with buttons.
    void IncValue();
    void DecValue();
    int GetMinHeight() const;
    // The control is a box of its own: the size it asks of a layout holds ten digits (and the arrows
    // when ShowButtons), and it never shrinks below four digits, so that a value always shows.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The panel text (Windows-1252).
    const std::string& Text() const { return Caption; }
    TLocalEdit* Editor() const { return FEdit; }
    QWidget* SpinButton() const { return FButton; }
    // The control in edit mode (or last in edit mode), if any.
    static TNumEdit* Active();

    double Increment = 1.0;
    bool ValueReal = false;
    bool ValueSuppr0 = false;
    bool ValueExp = false;
    bool AutoSelect = true;
    int MaxLength = 0;
    QColor ColorEnable = QColor(0, 0, 0);
    QColor ColorDisable = QColor(0x80, 0x80, 0x80);
    bool CancelBeep = false;
    bool HideOnEnter = false;
    bool Sep10 = false;
    bool PassOn = false;
    std::string PassTxt = "pass"; // at most 10 characters are used
    char PassKey = 'p';
    bool ZeroCancel = false;

    std::function<void(TNumEdit&)> OnChange;
    std::function<void(TNumEdit&)> OnNewValue;
    std::function<void(TNumEdit&)> OnIncDec;
    // Sees the keys typed into the inner box (Enter and Escape after the commit); setting the key to
    // 0 drops it. Its presence also lets Enter and Escape through.
    std::function<void(TNumEdit&, char& key)> OnKeyPress;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TLocalEdit;
    std::string PassText() const { return PassTxt.substr(0, 10); }
    void ActivateEditor();
    void EditorExit();
    void LayoutEditor();
    void FormatCaption(); // the panel text of the stored value, ValueExp in place
    void SetTabStop(bool on);
    void Step(double delta);
    void Fire(const std::function<void(TNumEdit&)>& event);

    double FValue = 0;
    bool FKept = false; // FKeptValue stands for the shown value (ShowStoredValue)
    double FKeptValue = 0;
    double FMinValue = 0;
    double FMaxValue = 0;
    uint8_t FValueDigits = 3;
    double FValuePrecision = 0;
    bool FShowButtons = false;
    QColor FSelectedColor = QColor(255, 255, 255);
    std::string Caption;
    TLocalEdit* FEdit = nullptr;
    QWidget* FButton = nullptr;
};

// Chooses the decimals for a value: from `digits`, 3 more while |value| is below 10^-digits (up to
// 18), then ValueDigits, ValuePrecision = 10^-digits and Value.
void SetNumEditAutoDigits(TNumEdit* edit, uint8_t digits, double value);
// Enables or disables every control of the list; null entries are skipped.
void SetNumEditsEnabled(const std::vector<TNumEdit*>& edits, bool enabled);

} // namespace lu::foundation
