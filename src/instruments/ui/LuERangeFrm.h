#pragma once
// The potential-range dialog ("E Range"): chooses the lower and upper working-electrode potential
// limits of a technique's custom potential range, keeping them ordered and within what the model
// allows, drawing the window on a scale and showing the resolutions of the 16-bit converters. The
// arithmetic lives in instruments/ERangeRules.h.
//
// Controls (objectName): "EdtEmin", "EdtEmax" (spin edits, 3 decimals), "lblmax", "lblmax_2",
// "lblmin_2", "lblmin" (scale labels), "pnERangeContainer" holding the bar "pnERange",
// "EdControlResolution", "EdMeasureResolution" (read-only), "LabelCtrlResolution",
// "LabelMeasureResolution", "lblCtrlResUnit", "lblMeasResUnit", "btnOK", "btnClose".
// Escape and Cancel leave the caller's range unchanged. Main thread only.
#include <QDialog>
#include <QDoubleSpinBox>
#include <cstdint>
#include <functional>

#include "datafiles/ExperimentSettingsRecords.h"
#include "instruments/ERangeRules.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lu::instruments {

// A spin edit that reports its arrow steps (the clicks of its buttons and the arrow keys).
class TERangeSpinEdit final : public QDoubleSpinBox {
public:
    explicit TERangeSpinEdit(QWidget* parent = nullptr);
    std::function<void()> OnStep;
    void stepBy(int steps) override;
};

class TfERangeFrm final : public QDialog {
public:
    TfERangeFrm(const datafiles::TERangeDef& def, int32_t expCode, int32_t deviceCode, bool highVoltage,
                QWidget* parent = nullptr);
    ~TfERangeFrm() override;

    // The dialog's own range (range index 4, the limits being chosen).
    const datafiles::TERangeDef& Range() const { return Def; }
    const TERangeLimits& Limits() const { return FLimits; }
    bool ResolutionsApply() const { return Resolutions; }

    // The limit check after a change of Emax (emaxChanged) or of Emin / the form.
    void CheckERangeSelected(bool emaxChanged);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void DrawBar();
    void UpdateResolutions();

    datafiles::TERangeDef Def;
    int32_t ExpCode = 0;
    int32_t DeviceCode = 255;
    bool HighVoltage = false;
    bool Resolutions = true;
    bool Shown = false;
    TERangeLimits FLimits;

    TERangeSpinEdit* EdtEmin = nullptr;
    TERangeSpinEdit* EdtEmax = nullptr;
    QLabel* Scale[5] = {};
    QFrame* Container = nullptr;
    QFrame* Bar = nullptr;
    QLabel* LabelCtrl = nullptr;
    QLabel* LabelMeas = nullptr;
    QLabel* CtrlUnit = nullptr;
    QLabel* MeasUnit = nullptr;
    QLineEdit* EdCtrl = nullptr;
    QLineEdit* EdMeas = nullptr;
};

// Runs the dialog modally on `def`. On OK `def` becomes range index 4 with the chosen limits; on
// Cancel, Escape or closing it is left unchanged. Failures are logged under "TfERange.EditErange".
// Returns whether OK was pressed.
bool EditErange(datafiles::TERangeDef& def, int32_t expCode, int32_t deviceCode, bool highVoltage);

} // namespace lu::instruments
