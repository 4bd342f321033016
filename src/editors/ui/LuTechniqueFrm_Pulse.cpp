/*
 * Builds the parameter forms of seven pulse and sweep techniques from static tables: a definition
 * lists the fields with their limits, and its rows are sentences whose {name} placeholders say
 * where each control goes. Five voltammetries share one head, one set of rows and one form class,
 * which also keeps a scan rate label in step with two of the edits; CVA and DPA have tables of
 * their own and no such label. Construction runs in a fixed order: build the controls, hook the
 * change handlers, then display the technique's parameters, which also fills the label.
 */
#include "editors/ui/LuTechniqueFrm_Pulse.h"

#include <QLabel>
#include <algorithm>
#include <string>

#include "foundation/LuException.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"

namespace lu::editors {

namespace {

using K = EFieldKind;
using S = EScope;

// Widths, times and periods in ms, stored as singles: the limit is the single nearest below 2e12, so that the
// longest value a user can type is stored as typed (2e12 itself would be stored as 1999999991808).
constexpr double kLongMs = 1999999991808.0;

// Limits are -50 to 50 V with six decimals, so the default step of 0.000001 moves the last digit.
// A form may pass a coarser step without changing limits or decimals.
TFieldDef Potential(const char* name, const char* entry, double step = 0.000001) {
    return WithStep(NumField(name, entry, S::All, -50, 50, 6), step);
}

TFieldDef Reference(const char* name, const char* entry) {
    return ListField(K::VersusE, name, entry, S::All);
}

// The caller picks the lower limit: 0 lets the height be switched off, while 0.1, the smallest
// value one decimal can show, rules out zero. The upper limit of 50000 mV equals the 50 V of the
// potentials.
TFieldDef MilliVolts(const char* name, const char* entry, double min) {
    return NumField(name, entry, S::All, min, 50000, 1);
}

// Whole milliseconds from 0 up to kLongMs; zero is accepted.
TFieldDef Milliseconds(const char* name, const char* entry) {
    return NumField(name, entry, S::All, 0, kLongMs, 0);
}

std::vector<TFieldDef> MeasureFromTo() {
    return {NumField("ne_MeasureFrom", "Meas I from (%)", S::All, 0, 100, 0),
            NumField("ne_MeasureTo", "to (%)", S::All, 0, 100, 0)};
}

// Ei, its rest, Ef: the head of the five voltammetries.
std::vector<TFieldDef> ScanHead(double potentialStep) {
    return {Potential("ne_Ei", "Ei (V)", potentialStep), Reference("cmboEiVSEUnit", "Ei (V) / vs. init."),
            DurationField("tecmbo_Duration", "ti", "ti unit", S::All),
            Potential("ne_Ef", "Ef (V)", potentialStep), Reference("cmboEfVSEUnit", "Ef (V) / vs. init.")};
}

// Shared by the voltammetries, CVA and DPA, so a change of wording here shows in all seven forms.
// The placeholders must match the control names that RangeSelectors creates.
constexpr const char* kPulseRangeRows[] = {"I Range  = {cmbo_IRange}", "E Range  = {cmbo_ERange}",
                                           "Bandwidth  = {cmbo_Bandwidth}"};

// The wording of the five voltammetries; the lines of fields a technique lacks place nothing.
std::vector<const char*> VoltammetryRows() {
    // This is the full set of 13 rows, of which VoltammetryDef removes those a technique can't
    // fill. The last placeholder names a label, not a field, so it is served by the Labels of the
    // definition.
    return {"Set Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}",
            "Rest for ti = {tecmbo_Duration}",
            "Scan from Ei to Ef = {ne_Ef} V Vs. {cmboEfVSEUnit}",
            "with pulse height PH = {ne_PH} mV",
            "prepulse width PPW = {ne_PPW} ms",
            "pulse width PW = {ne_PW} ms",
            "step height SH = {ne_SH} mV",
            "step time ST = {ne_ST} ms",
            "Measure I from {ne_MeasureFrom} % of each step to {ne_MeasureTo} % of each step",
            kPulseRangeRows[0],
            kPulseRangeRows[1],
            kPulseRangeRows[2],
            "Scan rate = {lbl_ScanRate}"};
}

// The pulses argument decides both which fields exist and which rows stay. SWV passes PH, PW and
// SH, so the PPW and ST rows go and 11 of 13 remain; DNPV passes all five and keeps every row.
TFormDef VoltammetryDef(const char* className, const char* caption, std::vector<TFieldDef> pulses,
                        double potentialStep) {
    std::vector<const char*> rows = VoltammetryRows();
    // Lines whose field the technique lacks.
    std::erase_if(rows, [&](const char* row) {
        // Only these three are optional: PH and PW belong to all five techniques, so their rows
        // are never tested. A new optional field must be added here, or its row stays in forms
        // that lack it.
        for (const char* field : {"ne_PPW", "ne_SH", "ne_ST"}) {
            // Searching with both braces matches the whole placeholder, so a longer name that
            // merely begins with "ne_SH" would not count.
            if (std::string(row).find(std::string("{") + field + "}") == std::string::npos) continue;
            // True drops the row. The first optional name found settles it, which is enough
            // because a row holds at most one of the three.
            return std::none_of(pulses.begin(), pulses.end(),
                                [&](const TFieldDef& f) { return std::string(field) == f.Name; });
        }
        return false;
    });
    // Fields are joined in the order head, pulses, measuring window, ranges, whatever the order of
    // the rows, since rows find their controls by name. The label text is a placeholder until the
    // first UpdateScanRate.
    return TFormDef{.ClassName = className,
                    .Caption = caption,
                    .Fields =
                        JoinFields({ScanHead(potentialStep), pulses, MeasureFromTo(), RangeSelectors(true)}),
                    .Rows = rows,
                    .Labels = {{"lbl_ScanRate", "0.0 mV/s"}}};
}

// The differential pulse form tells a failure of its display or read-back in an error box.
TFormDef DpvFormDef() {
    TFormDef def = VoltammetryDef("TfTechniqueFrm_DPV", "DPV",
                                  {MilliVolts("ne_PH", "PH (mV)", 0), Milliseconds("ne_PW", "PW (ms)"),
                                   MilliVolts("ne_SH", "SH (mV)", 0.1), Milliseconds("ne_ST", "ST (ms)")},
                                  0.000001);
    def.ErrorBoxes = true;
    return def;
}

// Built once, on the first call, and then shared by every form of this kind; the reference stays
// valid until static objects are destroyed. The other definitions below work the same way.
const TFormDef& DpvDef() {
    static const TFormDef def = DpvFormDef();
    return def;
}

// There is no step time here, so the scan rate is taken from the step height and the pulse width.
const TFormDef& SwvDef() {
    static const TFormDef def =
        VoltammetryDef("TfTechniqueFrm_SWV", "SWV",
                       {MilliVolts("ne_PH", "PH (mV)", 0), Milliseconds("ne_PW", "PW (ms)"),
                        MilliVolts("ne_SH", "SH (mV)", 0.1)},
                       0.000001);
    return def;
}

// With no step height, the pulse height takes its place in the scan rate and starts at 0.1. The
// potentials step by 0.001 V, the one difference in fields from RNPV, which steps by 0.000001 V.
const TFormDef& NpvDef() {
    static const TFormDef def =
        VoltammetryDef("TfTechniqueFrm_NPV", "NPV",
                       {MilliVolts("ne_PH", "PH (mV)", 0.1), Milliseconds("ne_PW", "PW (ms)"),
                        Milliseconds("ne_ST", "ST (ms)")},
                       0.001);
    return def;
}

const TFormDef& RnpvDef() {
    static const TFormDef def =
        VoltammetryDef("TfTechniqueFrm_RNPV", "RNPV",
                       {MilliVolts("ne_PH", "PH (mV)", 0.1), Milliseconds("ne_PW", "PW (ms)"),
                        Milliseconds("ne_ST", "ST (ms)")},
                       0.000001);
    return def;
}

// The only one of the five with a prepulse width.
const TFormDef& DnpvDef() {
    static const TFormDef def =
        VoltammetryDef("TfTechniqueFrm_DNPV", "DNPV",
                       {MilliVolts("ne_PH", "PH (mV)", 0), Milliseconds("ne_PPW", "PPW (ms)"),
                        Milliseconds("ne_PW", "PW (ms)"), MilliVolts("ne_SH", "SH (mV)", 0.1),
                        Milliseconds("ne_ST", "ST (ms)")},
                       0.000001);
    return def;
}

// The rows follow the reading order of the form and not that of the fields. The spelling
// "ckbTiggerEnabled" occurs in both the field and its row and must stay identical in the two. The
// dE entry is named in volts while its row reads mV, hence MilliVoltField instead of MilliVolts;
// its limit of 20000 is 20 V.
const TFormDef& CvaDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_CVA",
        .Caption = "CV Advanced",
        .Fields = JoinFields({{Potential("ne_Ei", "Ei (V)"), Reference("cmboEiVSEUnit", "Ei (V) / vs. init."),
                               Potential("ne_E1", "E1 (V)"), Reference("cmboE1VSEUnit", "E1 (V) / vs. init."),
                               Potential("ne_E2", "E2 (V)"), Reference("cmboE2VSEUnit", "E2 (V) / vs. init."),
                               Potential("ne_Ef", "Ef (V)"), Reference("cmboEfVSEUnit", "Ef (V) / vs. init."),
                               NumField("ne_ti", "ti (s)", S::All, 0, kBigCount, 5),
                               NumField("ne_tf", "tf (s)", S::All, 0, kBigCount, 5),
                               CheckField("ckbTiggerEnabled", "Trigger", ""),
                               NumField("ne_ScanRate", "dE/dt (mV/s)", S::All, 0, kBigCount, 3),
                               MilliVoltField("ne_RecordEveryDE", "dE (V)", S::All, 0, 20000, 3),
                               CheckField("cbAverageOverDE", "Average", "Average"),
                               NumField("ne_RecordEveryDI", "dI", S::All, 0, 1000, 3),
                               ListField(K::CurrentUnit, "cmbodIUnit", "unit dI", S::All),
                               NumField("ne_RecordEveryDt", "dt (s)", S::All, 0, kBigCount, 5)},
                              MeasureFromTo(),
                              {NumField("ne_NumberOfCycles", "nc cycles", S::All, 0, kBigCount, 0)},
                              RangeSelectors(true)}),
        .Rows = {"Initial Potential Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}",
                 "Vertex Potential E1 = {ne_E1} V Vs. {cmboE1VSEUnit}",
                 "Vertex Potential E2 = {ne_E2} V Vs. {cmboE2VSEUnit}",
                 "Final Potential Ef = {ne_Ef} V Vs. {cmboEfVSEUnit}", "Scan with dE/dt = {ne_ScanRate} mV/s",
                 "Record every dE = {ne_RecordEveryDE} mV {cbAverageOverDE}",
                 "Measure I from {ne_MeasureFrom} % of step to {ne_MeasureTo} % of step",
                 "Hold Ef for tf = {ne_tf} s", "Apply Ei for ti = {ne_ti} s",
                 "Record every dI = {ne_RecordEveryDI} {cmbodIUnit} or dt = {ne_RecordEveryDt} s",
                 "Trigger enabled {ckbTiggerEnabled}", "Repeat nc = {ne_NumberOfCycles} times",
                 kPulseRangeRows[0], kPulseRangeRows[1], kPulseRangeRows[2]}};
    return def;
}

// Two durations, ti and tp, each carry their own unit entry. The prepulse height may be 0 but the
// pulse height starts at 0.1. The reference entry here is plain "vs. init.", without the "Ei (V) /
// " prefix the other forms use, so the Reference calls are not interchangeable.
const TFormDef& DpaDef() {
    static const TFormDef def{
        .ClassName = "TfTechniqueFrm_DPA",
        .Caption = "DPA",
        .Fields = JoinFields(
            {{Potential("ne_Ei", "Ei (V)"), Reference("cmboEiVSEUnit", "vs. init."),
              DurationField("tecmbo_Duration", "ti", "ti unit", S::All), MilliVolts("ne_PPH", "PPH (mV)", 0),
              Milliseconds("ne_PPW", "PPW (ms)"), MilliVolts("ne_PH", "PH (mV)", 0.1),
              Milliseconds("ne_PW", "PW (ms)"), Milliseconds("ne_P", "P (ms)"),
              DurationField("tecmbo_pDuration", "tp", "tp unit", S::All)},
             MeasureFromTo(),
             RangeSelectors(true)}),
        .Rows = {"Set Ei = {ne_Ei} V Vs. {cmboEiVSEUnit}", "Rest for ti = {tecmbo_Duration}",
                 "Apply waveform with prepulse height PPH = {ne_PPH} mV, prepulse width PPW = {ne_PPW} ms,",
                 "pulse height PH = {ne_PH} mV, pulse width PW = {ne_PW} ms,",
                 "pulse period P = {ne_P} ms, for tp = {tecmbo_pDuration}",
                 "Measure I from {ne_MeasureFrom} % of each step to {ne_MeasureTo} % of each step",
                 kPulseRangeRows[0], kPulseRangeRows[1], kPulseRangeRows[2]}};
    return def;
}

} // namespace

// CVA and DPA show no computed value, so the general table form serves them without change
// handlers.
LU_TABLE_FORM_BODY(TfTechniqueFrm_CVA, CvaDef)
LU_TABLE_FORM_BODY(TfTechniqueFrm_DPA, DpaDef)

// ---- TPulseVoltammetryForm --------------------------------------------------------------------------

TPulseVoltammetryForm::TPulseVoltammetryForm(const TFormDef& def, EPulseRate rate, const char* handlerName,
                                             instruments::IFormDevice* deviceComm,
                                             techniques::TTechnique* technique)
    : TTableForm(def, deviceComm, technique), Rate(rate), HandlerName(handlerName) {
    // Must come first: the lookups below find controls by name, and one that doesn't exist yet
    // would be skipped silently, leaving the label without updates.
    Build();
    // With both flags false the rate uses step height and step time. The pairs are SH and ST for
    // DPV and DNPV, SH and PW for SWV, PH and ST for NPV and RNPV.
    const bool width = rate == EPulseRate::StepHeightPerTwoWidths;
    const bool pulse = rate == EPulseRate::PulseHeightPerStepTime;
    // The two names chosen here must be the ones UpdateScanRate reads; otherwise an edit could
    // change the rate without refreshing the label. The handler captures this, so it is valid only
    // while the form lives.
    for (const char* name : {pulse ? "ne_PH" : "ne_SH", width ? "ne_PW" : "ne_ST"})
        if (auto* edit = dynamic_cast<foundation::TNumEdit*>(ControlNamed(name)))
            edit->OnChange = [this](foundation::TNumEdit&) { UpdateScanRate(); };
}

// The label is refreshed even when the base display returns false, so it matches whatever the
// edits then hold; the base result is passed on unchanged.
bool TPulseVoltammetryForm::DisplayParameters() {
    const bool shown = TTableForm::DisplayParameters();
    UpdateScanRate();
    return shown;
}

// Runs inside a guard given the form's class name and HandlerName. That name is fixed per form, so
// "ne_SHchange" is also used when the step time changed or when DisplayParameters made the call.
void TPulseVoltammetryForm::UpdateScanRate() {
    foundation::GuardedVoid(FormClassName(), HandlerName, {}, [&] {
        // A missing control, or one that isn't a number edit, counts as 0.
        auto value = [this](const char* name) {
            auto* edit = dynamic_cast<foundation::TNumEdit*>(ControlNamed(name));
            return edit ? edit->Value() : 0.0;
        };
        // Height in mV and period in ms go on as typed. For SWV with SH = 5 and PW = 20 the call
        // receives 5 and 20: the width is not doubled here, and Rate tells PulseScanRateText which
        // case applies.
        const double height = value(Rate == EPulseRate::PulseHeightPerStepTime ? "ne_PH" : "ne_SH");
        const double period = value(Rate == EPulseRate::StepHeightPerTwoWidths ? "ne_PW" : "ne_ST");
        if (auto* label = dynamic_cast<QLabel*>(ControlNamed("lbl_ScanRate")))
            label->setText(platform::FromWin1252(PulseScanRateText(Rate, height, period)));
    });
}

// DisplayParameters is called from the final class's constructor, after the base has built the
// controls and set the handlers, so the first display already has a label to fill.
#define LU_PULSE_FORM_BODY(NAME, DEF, RATE, HANDLER)                                                         \
    NAME::NAME(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique)                      \
        : TPulseVoltammetryForm(DEF(), EPulseRate::RATE, HANDLER, deviceComm, technique) {                   \
        DisplayParameters();                                                                                 \
    }                                                                                                        \
    TFormClass NAME::FormClass() {                                                                           \
        return {#NAME, &CreateTableForm<NAME>};                                                              \
    }

// The rate must suit the fields of the definition beside it: a rate that reads ne_ST paired with
// SwvDef would find no such edit and compute with a period of 0.
LU_PULSE_FORM_BODY(TfTechniqueFrm_DPV, DpvDef, StepHeightPerStepTime, "ne_SHchange")
LU_PULSE_FORM_BODY(TfTechniqueFrm_SWV, SwvDef, StepHeightPerTwoWidths, "ne_SHchange")
LU_PULSE_FORM_BODY(TfTechniqueFrm_NPV, NpvDef, PulseHeightPerStepTime, "ne_PHchange")
LU_PULSE_FORM_BODY(TfTechniqueFrm_RNPV, RnpvDef, PulseHeightPerStepTime, "ne_PHchange")
LU_PULSE_FORM_BODY(TfTechniqueFrm_DNPV, DnpvDef, StepHeightPerStepTime, "ne_SHchange")

#undef LU_PULSE_FORM_BODY

} // namespace lu::editors
