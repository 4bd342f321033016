#pragma once
// The duration control of the technique forms: a value editor followed by a drop-down list of time
// units ("\xB5s"/"us", "ms", "sec", "min", "hrs", "hms", "days"). From days to microseconds the editor is
// a numeric edit (TNumEdit); in "hms" it is a masked edit reading hours, minutes and seconds. The
// control never converts between units: a technique stores the number shown and the unit's index
// (editors/TimeEditRules.h); choosing another unit clears the value.
//
// Children (objectName): "cmboUnit" the unit list, "neValue" the numeric edit, "pnHms" and "meHms"
// the frame and masked edit of "hms". At most one editor exists at a time. Main thread only.
#include <QColor>
#include <QFrame>
#include <QLineEdit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QComboBox;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::editors {

// A masked edit that hands its text to OnValidateText (which may rewrite it) before the mask's own
// check when the entry is committed (Enter or leaving the box), and reports focus changes.
class TVnoMaskEdit final : public QLineEdit {
public:
    explicit TVnoMaskEdit(QWidget* parent = nullptr);
    ~TVnoMaskEdit() override;

    std::function<void(std::string& text)> OnValidateText;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

    // Runs OnValidateText on the current text and puts back what it returns.
    void ValidateEdit();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TTimeEditCombo final : public QFrame {
public:
    explicit TTimeEditCombo(QWidget* parent = nullptr);
    ~TTimeEditCombo() override;

    // Units 0..5: the numeric edit's value; "hms": the text in seconds (raises EResult when the text
    // cannot be read); no unit selected: 0. A value given to SetValue and not changed since comes back
    // as it was given, also where the editor shows it with fewer decimals (whole seconds in "hms").
    double GetValue() const;
    // A negative value (or no unit selected) selects "sec" with a fresh editor and leaves 0.
    void SetValue(double value);
    // The index of the selected unit; -1 when none.
    int32_t GetTimeUnit() const;
    // Selects the entry of that unit (none when the index names no unit) and builds its editor (the
    // "sec" editor for an index outside 0..6).
    void SetTimeUnit(int32_t index);

    QColor SelectedColor = QColor(Qt::white); // the masked edit's colour while it has the focus
    int Gap() const;
    void SetGap(int gap);
    int ComboWidth() const;
    void SetComboWidth(int width);

    QComboBox* UnitList() const { return List; }
    foundation::TNumEdit* NumEdit() const { return Num; }
    TVnoMaskEdit* MaskEdit() const { return Mask; }

private:
    void RebuildEditor(int32_t unit);
    void FreeEditor();
    void SetHmsText(double seconds);

    QComboBox* List = nullptr;
    foundation::TNumEdit* Num = nullptr;
    QFrame* HmsFrame = nullptr;
    TVnoMaskEdit* Mask = nullptr;
    QColor SavedColor;
    int32_t Unit = -1; // the unit the editor was built for
    // The duration "hms" shows, and the text it showed it with.
    std::optional<double> HmsStored;
    QString HmsShown;
};

} // namespace lu::editors
