#pragma once
// The forms of the optical techniques: absorbance (id 1000), fluorescence (1001), dual absorbance
// (1005) and absorbance/fluorescence (1006). Besides their parameters each starts the reference
// measurement (RefMeasurement.h) behind the wait window and shows the reference state: "Reference
// done" (or "HV adjusted") for a stored reference in 0.1 to 9.9, "Reference not done" otherwise.
#include <memory>
#include <string>
#include <vector>

#include "editors/ui/TechniqueFormBuilder.h"

class QPushButton;

namespace lu::editors {

class IRefInstrument;

// "Keep the blank of the high-voltage adjustment": set before the absorbance/fluorescence form's
// "Set HV", cleared before the other measurements. Main thread only.
bool& KeepHVBlank();

// Whether a stored reference value shows the done state.
bool IsReferenceDone(double value);

enum class EOpticalForm { Abs, Fluo, DAbs, AbsFluo };

class TOpticalForm : public TTableForm {
public:
    bool DisplayParameters() override;

    // The measurements of the buttons ("Do Ref" and "Set HV").
    void GetRef();
    void SetHV();
    // The unit lists changed: the bounds of their edits follow.
    void DurationUnitChange();
    void PeriodUnitChange();
    // The limits of the duration and the period in the unit of that row of their lists (0 s, 1 ms, 2 us).
    void ApplyDurationBounds(int unit);
    void ApplyPeriodBounds(int unit);
    void PhOpticalPathChange();
    // The lines of the last measurement.
    const std::vector<std::string>& LastLines() const { return Lines; }
    // Tests give the measurement an instrument of their own (by default the form's connection's).
    IRefInstrument* RefInstrument = nullptr;

protected:
    TOpticalForm(EOpticalForm kind, const TFormDef& def, instruments::IFormDevice* deviceComm,
                 techniques::TTechnique* technique);
    void Finish(); // the Create steps after the table is built

private:
    enum class ERoutine { AbsRef, FluoHV, DAbsRef, AbsFluoRef, AbsFluoHV };
    void Measure(ERoutine routine);
    void UpdateStates();
    void SetLabel(const char* name, const std::string& text);
    void SetStored(const char* entry, double value);
    double Stored(const char* entry) const;

    EOpticalForm Kind;
    std::vector<std::string> Lines;
    std::unique_ptr<IRefInstrument> OwnInstrument;
};

#define LU_OPTICAL_FORM(NAME)                                                                                \
    class NAME final : public TOpticalForm {                                                                 \
    public:                                                                                                  \
        NAME(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);                       \
        static TFormClass FormClass();                                                                       \
    };

LU_OPTICAL_FORM(TfTechniqueFrm_ABS)
LU_OPTICAL_FORM(TfTechniqueFrm_FLUO)
LU_OPTICAL_FORM(TfTechniqueFrm_DABS)
LU_OPTICAL_FORM(TfTechniqueFrm_ABSFLUO)

#undef LU_OPTICAL_FORM

} // namespace lu::editors
