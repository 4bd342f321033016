/*
 * Turns a graph setup record into the values of a properties dialog and back, and keeps the list
 * of graph styles edited there. Opening copies a setup or a style into Working, RecordToForm fills
 * Form from it, and Push, when set, runs afterwards; the way back is Pull, then FormToRecord.
 * Stored bytes are range-checked when read and again when written. EditedStyle tells which style
 * takes the values on show, so these must be stored before another style is loaded. Style edits
 * stay in the model's own Styles until Ok, which checks the axis scales before it writes anything.
 */
#include "graphs/windows/GraphPropertiesForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuGuards.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "foundation/RefElectrodes.h"
#include "foundation/UserSettings.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/windows/AxisRules.h"
#include "graphs/windows/ScreenRatio.h"
#include "graphs/windows/TraceDisplayRules.h"
#include "platform/InputQueryService.h"
#include "platform/MessageBoxService.h"

namespace lu::graphs {

// ---- tables -------------------------------------------------------------------------------------------

const std::array<TMarkerEntry, kMarkerEntries>& MarkerTable() {
    // An entry's position is the marker item of a trace slot, while Code is what the record
    // stores, and the two differ: item 4 stores code 10. Hollow shapes reuse the filled shape's
    // code with the flag set, so item 8 is code 1, hollow. The array size must follow
    // kMarkerEntries.
    static const std::array<TMarkerEntry, kMarkerEntries> table{{
        {0, "Rectangle", false},
        {1, "Circle", false},
        {2, "Triangle", false},
        {3, "Down triangle", false},
        {10, "Left triangle", false},
        {11, "Right triangle", false},
        {7, "Diamond", false},
        {0, "Rectangle", true},
        {1, "Circle", true},
        {2, "Triangle", true},
        {3, "Down triangle", true},
        {10, "Left triangle", true},
        {11, "Right triangle", true},
        {7, "Diamond", true},
        {4, "Cross", false},
        {5, "Diag cross", false},
        {6, "Star", false},
        {8, "Small dot", false},
    }};
    return table;
}

// Searches for code and hollow flag together; a non-zero flag counts as hollow. A pair without an
// entry gives item 0: code 4 with the flag set does, since the cross has no hollow form.
int MarkerItemOf(uint8_t code, uint8_t hollow) {
    const auto& table = MarkerTable();
    for (int i = 0; i < kMarkerEntries; ++i)
        if (table[static_cast<size_t>(i)].Code == code &&
            table[static_cast<size_t>(i)].Hollow == (hollow != 0))
            return i;
    return 0;
}

// The order is that of PlotItem: 0 draws lines, 1 points, 2 both. TraceStyleToSlot,
// SlotToTraceStyle and UndersamplingAllowed rely on these numbers.
const std::vector<std::string>& PlotStyleNames() {
    static const std::vector<std::string> names{"Lines", "Markers", "Lines + Markers"};
    return names;
}

const std::vector<std::string>& FontStyleNames() {
    static const std::vector<std::string> names{"Standard", "Bold", "Italic", "Bold + IItalic"};
    return names;
}

// The first four items are the stored dock positions 0 to 3. A legend that is not docked is shown
// as kLegendCustomItem whatever its stored position.
const std::vector<std::string>& LegendPositionNames() {
    static const std::vector<std::string> names{"Left", "Right", "Top", "Bottom", "Custom..."};
    return names;
}

// The record stores an index into the list built here, so another order or another fill option
// would change what existing records mean. The length of the list is also the range
// UnitItemOrFallback accepts.
std::vector<std::string> UnitComboItems(EUnitCombo combo) {
    foundation::TComboItems items;
    switch (combo) {
    case ucTime:
        foundation::FillTimeUnits(&items, false, false);
        break;
    case ucPotential:
        foundation::FillVoltageUnits(&items);
        break;
    case ucCurrent:
        foundation::FillCurrentUnits(&items);
        break;
    case ucCharge:
        foundation::FillChargeUnits(&items, 5, 11);
        break;
    case ucFrequency:
        foundation::FillFrequencyUnits(&items, true);
        break;
    case ucResistance:
        foundation::FillResistanceUnits(&items, true, false);
        break;
    case ucPower:
        foundation::FillPowerUnits(&items);
        break;
    case ucEnergy:
        foundation::FillEnergyUnits(&items, true);
        break;
    case ucCapacity:
        foundation::FillCapacitanceUnits(&items);
        break;
    case ucPowerDiv:
    case ucEnergyDiv:
        foundation::FillMassUnitsOrNone(&items);
        break;
    case ucResistanceDiv:
        foundation::FillAreaUnitsOrNone(&items);
        break;
    case ucCurrentDiv:
    case ucChargeDiv:
    case ucCapacityDiv:
        foundation::FillAreaOrMassUnits(&items);
        break;
    default:
        break;
    }
    return items.Items;
}

// These are item indexes, not units, so they must be revised together with the lists of
// UnitComboItems. They serve both for a stored index outside its list and for ResetUnits.
int UnitComboFallback(EUnitCombo combo) {
    switch (combo) {
    case ucTime:
        return 3;
    case ucCurrent:
    case ucCharge:
    case ucEnergy:
        return 1;
    case ucFrequency:
    case ucResistance:
    case ucCapacity:
        return 2;
    default:
        return 0;
    }
}

// With a list of five items a stored 4 is kept, while 5 or a negative index gives the chooser's
// fallback. The list is built anew on each call just to learn its length.
int UnitItemOrFallback(EUnitCombo combo, int stored) {
    const int count = static_cast<int>(UnitComboItems(combo).size());
    return stored >= 0 && stored < count ? stored : UnitComboFallback(combo);
}

std::string RefElectrodeLabel(int electrode) {
    return foundation::FormatPrintf("%.3f",
                                    static_cast<double>(foundation::GetRefElectrodePotential(electrode))) +
           " V";
}

// Tries the listed families first, then asks hasFace, which may be empty. `listed` becomes true
// only for a stored name that hasFace accepts although `families` lacks it. Otherwise the first
// family is taken, or an empty name when there is none, which FormToRecord later writes as Arial.
std::string ShownFontName(const std::vector<std::string>& families, const std::string& stored,
                          const std::function<bool(const std::string&)>& hasFace, bool& listed) {
    listed = false;
    if (!stored.empty()) {
        if (std::find(families.begin(), families.end(), stored) != families.end()) return stored;
        if (hasFace && hasFace(stored)) {
            listed = true;
            return stored;
        }
    }
    return families.empty() ? std::string() : families.front();
}

// ---- axes ---------------------------------------------------------------------------------------------

void AxisStyleToForm(const TAxisStyle& a, TAxisForm& f) {
    // FormToAxisStyle and CheckAxisScale both pass over an axis that is not visible, so without
    // this the axis would be neither checked nor written back.
    f.Visible = true;
    f.Title = a.Title.Str();
    // TitleAuto and AutoScale are stored the other way round from the form's flags: 0 means the
    // user's own title and a manual scale.
    f.OwnTitle = a.TitleAuto == 0;
    f.ManualScale = a.AutoScale == 0;
    f.Min = a.Min;
    f.Max = a.Max;
    f.Scientific = a.ScientNotation != 0;
    f.Inverted = a.Inverted != 0;
    f.ProcessOn = a.ProcessID != kProcessNone;
    // The record counts processes from 1 and the chooser from 0, so ID 4 becomes item 3. An ID
    // outside 1..9 shows the first item, while ProcessOn depends only on the comparison with
    // kProcessNone.
    f.ProcessItem = a.ProcessID >= 1 && a.ProcessID <= 9 ? a.ProcessID - 1 : 0;
    f.Formula = a.ProcessExpr.Str();
    f.Grid = a.DrawGrid != 0;
    f.GridColor = a.GridColor;
    f.GridStyle = a.GridStyle <= 5 ? a.GridStyle : 0;
}

// An axis that is not visible keeps its whole record. The range repair at the end needs the final
// process and limits, so it must stay behind the assignments of both.
void FormToAxisStyle(const TAxisForm& f, TAxisStyle& a) {
    if (!f.Visible) return;
    a.TitleAuto = f.OwnTitle ? 0 : 1;
    // The title is cut to 100 bytes and the formula below to 40. Taking a part from position 0 is
    // valid for an empty string too.
    a.Title = std::string_view(f.Title).substr(0, 100);
    // With automatic scale the form's limits are not written and the record keeps the ones it had.
    if (f.ManualScale) {
        a.Min = f.Min;
        a.Max = f.Max;
    }
    a.AutoScale = f.ManualScale ? 0 : 1;
    a.ScientNotation = f.Scientific ? 1 : 0;
    a.Inverted = f.Inverted ? 1 : 0;
    // Reverses the shift made on reading: item 3 is stored as 4. A process switched off, or an
    // item outside 0..8, is stored as 0.
    a.ProcessID =
        !f.ProcessOn || f.ProcessItem < 0 || f.ProcessItem > 8 ? 0 : static_cast<uint8_t>(f.ProcessItem + 1);
    a.ProcessExpr = std::string_view(f.Formula).substr(0, 40);
    a.DrawGrid = f.Grid ? 1 : 0;
    a.GridColor = f.GridColor;
    a.GridStyle = static_cast<uint8_t>(f.GridStyle >= 0 && f.GridStyle <= 5 ? f.GridStyle : 0);
    if (a.ProcessID == kProcessLogSpacing) { // logarithmic spacing needs a positive range
        // Limits of -5 and -1 become 1 and 10; limits of -5 and 100 become 10 and 100. Ok refuses
        // such limits on a manual scale, but they can still arrive here through ControlsToRecord,
        // which makes no check, or from a record on automatic scale.
        if (a.Min < 0 && a.Max < 0) {
            a.Min = 1;
            a.Max = 10;
        } else if (a.Min < 0) {
            a.Min = a.Max / 10;
        }
    }
    // Keeps Min no larger than Max in the record: limits typed as 100 and 1 are stored as 1 and
    // 100 when a style is stored without the check made by Ok.
    if (a.Min > a.Max) std::swap(a.Min, a.Max);
}

// to_chars without a format gives the fewest digits that read back as the same double, independent
// of the locale: 0.1 stays 0.1. The buffer has room for any double in this form, and the text is
// not zero-terminated, hence the end pointer.
std::string ShortestFloatText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Only a visible axis with a manual scale can fail. The message is written only on failure, and an
// axisNumber other than the three known ones is named just "Axis".
bool CheckAxisScale(const TAxisForm& f, int axisNumber, std::string& message) {
    if (!f.Visible || !f.ManualScale) return true;
    const std::string name = axisNumber == kAxisX    ? "X-axis"
                             : axisNumber == kAxisY1 ? "Y1-axis"
                             : axisNumber == kAxisY2 ? "Y2-axis"
                                                     : "Axis";
    // Equal limits fail here, and so does a NaN, because every ordered comparison with it is
    // false; both end in the last message.
    if (f.Max > f.Min) {
        // ProcessItem counts from 0, hence the + 1 before comparing it with a process ID. The
        // maximum is tested first: -5 to -1 reports the maximum, -5 to 100 the minimum.
        if (!(f.ProcessOn && f.ProcessItem + 1 == kProcessLogSpacing)) return true;
        if (!(f.Max > 0)) {
            message = name + " scale error : maximum=" + ShortestFloatText(f.Max) +
                      " must be > 0 in logarithm mode !";
            return false;
        }
        if (!(f.Min > 0)) {
            message = name + " scale error : minimum=" + ShortestFloatText(f.Min) +
                      " must be > 0 in logarithm mode !";
            return false;
        }
        return true;
    }
    message = name + " scale error : maximum=" + ShortestFloatText(f.Max) +
              " must be > to minimum=" + ShortestFloatText(f.Min) + " !";
    return false;
}

// ---- trace slots ----------------------------------------------------------------------------------------

void TraceStyleToSlot(const TTraceLineStyle& s, TTraceSlotForm& slot) {
    slot.UnderSampling = s.UnderSampling != 0;
    slot.LineColor = s.LineColor;
    slot.MarkerColor = s.PointsColor;
    // Both flags give item 2 and points alone item 1. A style with neither flag shows as lines,
    // matching SlotToTraceStyle, which never stores a trace that draws nothing.
    slot.PlotItem = s.DrawLines && s.DrawPoints ? 2 : (s.DrawLines || !s.DrawPoints) ? 0 : 1;
    slot.LineSize = std::clamp<int>(s.LineSize, 1, 10);
    slot.MarkerSize = std::clamp<int>(s.PointsSize, 1, 10);
    slot.MarkerItem = MarkerItemOf(s.PointsStyle, s.HollowPoints);
    slot.LineStyle = s.LineStyle <= 5 ? s.LineStyle : 0;
    // Has to follow the assignment of PlotItem, on which the rule depends: a stored under-sampling
    // flag is dropped for a trace with markers.
    ApplyPlotStyleRule(slot);
}

// Writes only the fields the slot knows, so others in the style keep their values. Numbers are
// limited again here because the slot may have been changed since it was read.
void SlotToTraceStyle(const TTraceSlotForm& slot, TTraceLineStyle& s) {
    s.LineColor = slot.LineColor;
    s.LineSize = static_cast<uint8_t>(std::clamp(slot.LineSize, 1, 10));
    s.PointsSize = static_cast<uint8_t>(std::clamp(slot.MarkerSize, 1, 10));
    s.PointsColor = slot.MarkerColor;
    s.DrawPoints = slot.PlotItem == 1 || slot.PlotItem == 2 ? 1 : 0;
    // Uses the DrawPoints just set, so an item outside 0..2 ends up drawing lines.
    s.DrawLines = slot.PlotItem == 0 || slot.PlotItem == 2 || !s.DrawPoints ? 1 : 0;
    // Not a choice in the slot but derived: set for a trace of lines alone, cleared as soon as
    // points are drawn.
    s.FastDisplay = s.DrawLines && !s.DrawPoints ? 1 : 0;
    s.UnderSampling = slot.UnderSampling && UndersamplingAllowed(slot) ? 1 : 0;
    s.LineStyle = static_cast<uint8_t>(slot.LineStyle >= 0 && slot.LineStyle <= 5 ? slot.LineStyle : 0);
    if (slot.MarkerItem >= 0 && slot.MarkerItem < kMarkerEntries) {
        const TMarkerEntry& e = MarkerTable()[static_cast<size_t>(slot.MarkerItem)];
        s.PointsStyle = e.Code;
        s.HollowPoints = e.Hollow ? 1 : 0;
    } else {
        // No table entry has code 9, so MarkerItemOf shows such a style as item 0 at the next
        // reading.
        s.PointsStyle = 9;
        s.HollowPoints = 0;
    }
}

// Stores the slot into the style being left before it loads the next one. Calling it with the
// current index therefore just commits the slot, as FormToRecord does; an index out of range
// commits and leaves no trace selected.
void SelectTraceSlot(TGraphPropertiesForm& f, int index) {
    if (f.SelectedTrace >= 0 && f.SelectedTrace < kMaxTraces)
        SlotToTraceStyle(f.Slot, f.TraceStyles[static_cast<size_t>(f.SelectedTrace)]);
    f.SelectedTrace = index >= 0 && index < kMaxTraces ? index : -1;
    if (f.SelectedTrace >= 0) TraceStyleToSlot(f.TraceStyles[static_cast<size_t>(f.SelectedTrace)], f.Slot);
}

// The markers follow the line colour, so a different marker colour has to be set after this call.
void ChangeLineColor(TTraceSlotForm& slot, uint32_t color) {
    slot.LineColor = color;
    slot.MarkerColor = color;
}

// Under-sampling is allowed for lines alone. TraceStyleToSlot applies the rule on reading and
// SlotToTraceStyle on writing.
bool UndersamplingAllowed(const TTraceSlotForm& slot) {
    return slot.PlotItem == 0;
}

void ApplyPlotStyleRule(TTraceSlotForm& slot) {
    if (!UndersamplingAllowed(slot)) slot.UnderSampling = false;
}

// ---- units --------------------------------------------------------------------------------------------

namespace {

struct TUnitBytes {
    uint8_t TGraphUnits::*Use;
    EUnitBox Box;
};

// Stored byte of each unit chooser.
uint8_t TGraphUnits::*UnitByte(EUnitCombo combo) {
    // Members are named by pointer so that UnitsToForm and FormToUnits loop over the same mapping
    // and cannot drift apart. The default branch serves ucResistanceDiv; a new chooser without its
    // own case would overwrite that byte.
    switch (combo) {
    case ucTime:
        return &TGraphUnits::Unit_time;
    case ucPotential:
        return &TGraphUnits::Unit_E;
    case ucCurrent:
        return &TGraphUnits::Unit_I;
    case ucCurrentDiv:
        return &TGraphUnits::Unit_I_div;
    case ucCharge:
        return &TGraphUnits::Unit_Q;
    case ucChargeDiv:
        return &TGraphUnits::Unit_Q_div;
    case ucFrequency:
        return &TGraphUnits::Unit_freq;
    case ucResistance:
        return &TGraphUnits::Unit_R;
    case ucPower:
        return &TGraphUnits::Unit_W;
    case ucPowerDiv:
        return &TGraphUnits::Unit_W_div;
    case ucEnergy:
        return &TGraphUnits::Unit_energy;
    case ucEnergyDiv:
        return &TGraphUnits::Unit_energy_div;
    case ucCapacity:
        return &TGraphUnits::Unit_capacity;
    case ucCapacityDiv:
        return &TGraphUnits::Unit_capacity_div;
    default:
        return &TGraphUnits::Unit_R_div;
    }
}

// The default branch is the box that converts potentials to another reference electrode. A further
// box needs its own case, or it would share this flag.
uint8_t TGraphUnits::*UseByte(EUnitBox box) {
    switch (box) {
    case ubTime:
        return &TGraphUnits::Use_unit_time;
    case ubPotential:
        return &TGraphUnits::Use_unit_E;
    case ubCurrent:
        return &TGraphUnits::Use_unit_I;
    case ubCharge:
        return &TGraphUnits::Use_unit_Q;
    case ubFrequency:
        return &TGraphUnits::Use_unit_freq;
    case ubResistance:
        return &TGraphUnits::Use_unit_R;
    case ubPower:
        return &TGraphUnits::Use_unit_W;
    case ubEnergy:
        return &TGraphUnits::Use_unit_energy;
    case ubCapacity:
        return &TGraphUnits::Use_unit_capacity;
    default:
        return &TGraphUnits::CvtPotToRef2;
    }
}

} // namespace

void UnitsToForm(const TGraphUnits& u, TGraphPropertiesForm& f) {
    for (int b = 0; b < kUnitBoxes; ++b)
        f.UnitOn[static_cast<size_t>(b)] = u.*UseByte(static_cast<EUnitBox>(b)) != 0;
    for (int c = 0; c < kUnitCombos; ++c)
        f.UnitItem[static_cast<size_t>(c)] =
            UnitItemOrFallback(static_cast<EUnitCombo>(c), u.*UnitByte(static_cast<EUnitCombo>(c)));
    // The stored index may lie beyond the electrodes now known; with 5 electrodes a stored 5 shows
    // the first one.
    const int count = foundation::RefElectrodeCount();
    f.RefElectrode = u.Ref2Indx < count ? u.Ref2Indx : 0;
}

// The upper limit for an item is what a byte holds, not the length of its list; UnitsToForm checks
// against the list when it reads. An item of -1, nothing chosen, stores the chooser's fallback.
void FormToUnits(const TGraphPropertiesForm& f, TGraphUnits& u) {
    for (int b = 0; b < kUnitBoxes; ++b)
        u.*UseByte(static_cast<EUnitBox>(b)) = f.UnitOn[static_cast<size_t>(b)] ? 1 : 0;
    for (int c = 0; c < kUnitCombos; ++c) {
        const int item = f.UnitItem[static_cast<size_t>(c)];
        u.*UnitByte(static_cast<EUnitCombo>(c)) = static_cast<uint8_t>(
            item >= 0 && item <= 255 ? item : UnitComboFallback(static_cast<EUnitCombo>(c)));
    }
    u.Ref2Indx = static_cast<uint8_t>(std::clamp(f.RefElectrode, 0, 255));
}

// Changes the form alone. The record follows when FormToRecord runs.
void ResetUnits(TGraphPropertiesForm& f) {
    f.UnitOn.fill(false);
    for (int c = 0; c < kUnitCombos; ++c)
        f.UnitItem[static_cast<size_t>(c)] = UnitComboFallback(static_cast<EUnitCombo>(c));
    f.RefElectrode = 0;
}

// ---- whole record -------------------------------------------------------------------------------------

void RecordToForm(const TGraphSetup& w, TGraphPropertiesForm& f) {
    // A stored value out of range is shown as the nearest or a default one, and FormToRecord then
    // writes the value shown: a font size of 0 is shown as 6 and stored as 6.
    f.XY1Proportional = w.Style.XY1prop != 0;
    f.ShiftY = HasStackedYAxes(w);
    f.HideOCV = w.Style.HideOCVpts != 0;
    f.Title = w.Style.Text.Str();
    const TChartLook& l = w.Look;
    f.BackColor = l.BackColor;
    f.AxesFontName = l.AxesFontName.Str();
    f.AxesFontSize = std::clamp<int>(l.AxesFontSize, 6, 20);
    f.TitleVisible = l.TitleVisible != 0;
    f.TitleFontName = l.TitleFontName.Str();
    f.TitleColor = l.TitleColor;
    f.TitleFontSize = std::clamp<int>(l.TitleFontSize, 6, 20);
    f.TitleFontStyle = l.TitleFontStyle <= 3 ? l.TitleFontStyle : 0;
    f.LegendVisible = l.LegendVisible != 0;
    f.LegendBackColor = l.LegendBackColor;
    f.LegendFontName = l.LegendFontName.Str();
    f.LegendFontSize = std::clamp<int>(l.LegendFontSize, 6, 20);
    f.LegendTransparency = std::min<int>(l.LegendTransparency, 100);
    // Dock positions 0..3 are shown as they are; a docked legend with position 7 shows item 1,
    // "Right".
    f.LegendPosition =
        l.LegendDock == 0 ? kLegendCustomItem : (l.LegendDockPosition <= 3 ? l.LegendDockPosition : 1);
    f.LegendFontStyle = l.LegendFontStyle <= 3 ? l.LegendFontStyle : 0;
    f.OriginVisible = l.ShowOrigin != 0;
    f.OriginStyle = l.OriginStyle <= 5 ? l.OriginStyle : 0;
    f.OriginColor = l.OriginColor;
    f.OriginSize = std::clamp<int>(l.OriginSize, 1, 10);
    AxisStyleToForm(w.XAxis, f.Axes[0]);
    AxisStyleToForm(w.Y1Axis, f.Axes[1]);
    AxisStyleToForm(w.Y2Axis, f.Axes[2]);
    for (int i = 0; i < kMaxTraces; ++i)
        f.TraceStyles[static_cast<size_t>(i)] = w.Traces[static_cast<size_t>(i)].Line;
    // Deselects first, because SelectTraceSlot would otherwise store the slot of the previous
    // record over the first style it left, just copied from this one.
    f.SelectedTrace = -1;
    SelectTraceSlot(f, 0);
    UnitsToForm(w.Units, f);
}

void FormToRecord(TGraphPropertiesForm& f, TGraphSetup& w) {
    // Must come before the styles are copied, or the last changes to the selected trace would be
    // lost. This is also why the form is not const.
    SelectTraceSlot(f, f.SelectedTrace); // the slot's controls into its style
    for (int i = 0; i < kMaxTraces; ++i)
        w.Traces[static_cast<size_t>(i)].Line = f.TraceStyles[static_cast<size_t>(i)];
    w.Style.HideOCVpts = f.HideOCV ? 1 : 0;
    w.Style.XY1prop = f.XY1Proportional ? 1 : 0;
    w.Style.Text = std::string_view(f.Title).substr(0, 100);
    // The form holds no style name, so the record leaves here without one. Code that stores
    // Working into an existing style calls CopyStyleName first, and AddStyle sets name and flag
    // itself.
    w.Style.GraphReprName = "";
    w.Style.GraphReprPredefined = 0;
    FormToAxisStyle(f.Axes[0], w.XAxis);
    FormToAxisStyle(f.Axes[1], w.Y1Axis);
    FormToAxisStyle(f.Axes[2], w.Y2Axis);
    SetStackedYAxes(w, f.ShiftY, 50);
    TChartLook& l = w.Look;
    l.BackColor = f.BackColor;
    l.AxesFontName = f.AxesFontName.empty() ? std::string("Arial") : f.AxesFontName;
    l.AxesFontSize = static_cast<uint8_t>(std::clamp(f.AxesFontSize, 6, 20));
    l.TitleVisible = f.TitleVisible ? 1 : 0;
    l.TitleFontName = f.TitleFontName.empty() ? std::string("Arial") : f.TitleFontName;
    l.TitleColor = f.TitleColor;
    l.TitleFontSize = static_cast<uint8_t>(std::clamp(f.TitleFontSize, 6, 20));
    l.TitleFontStyle =
        static_cast<uint8_t>(f.TitleFontStyle >= 0 && f.TitleFontStyle <= 3 ? f.TitleFontStyle : 0);
    l.LegendVisible = f.LegendVisible ? 1 : 0;
    l.LegendBackColor = f.LegendBackColor;
    l.LegendFontName = f.LegendFontName.empty() ? std::string("Arial") : f.LegendFontName;
    l.LegendFontSize = static_cast<uint8_t>(std::clamp(f.LegendFontSize, 6, 20));
    l.LegendTransparency = static_cast<uint8_t>(std::clamp(f.LegendTransparency, 0, 100));
    // LegendDock alone decides on reading whether the custom item is shown; the position matters
    // only for a docked legend.
    l.LegendDock = f.LegendPosition == kLegendCustomItem ? 0 : 1;
    l.LegendDockPosition =
        static_cast<uint8_t>(f.LegendPosition >= 0 && f.LegendPosition <= 4 ? f.LegendPosition : 2);
    l.LegendFontStyle =
        static_cast<uint8_t>(f.LegendFontStyle >= 0 && f.LegendFontStyle <= 3 ? f.LegendFontStyle : 0);
    l.ShowOrigin = f.OriginVisible ? 1 : 0;
    l.OriginColor = f.OriginColor;
    l.OriginSize = static_cast<uint8_t>(std::clamp(f.OriginSize, 1, 10));
    l.OriginStyle = static_cast<uint8_t>(f.OriginStyle >= 0 && f.OriginStyle <= 5 ? f.OriginStyle : 0);
    FormToUnits(f, w.Units);
}

// ---- display options ------------------------------------------------------------------------------------

void OptionsToForm(TGraphPropertiesForm& f) {
    // Normalizes a copy, so opening the dialog does not change the user settings. The scroll
    // values are taken straight from the settings.
    TFastDisplayOptions o = CurrentFastDisplayOptions();
    NormalizeFastDisplayOptions(o);
    const auto& s = foundation::UserSettings();
    f.Options = {o.FastDiplayTraces,  o.FastDiplayPoints, o.UnderSampleTrace,
                 o.UnderSamplePoints, s.ScrollGraph,      s.ScrollGraphPoints};
    f.AppliedCurrentConv = AppliedCurrentConv();
    f.ScreenRatio = CurrentScreenRatioName();
}

namespace {
// Limits before narrowing: 3000000000 becomes 2147483647, where a plain cast would give a negative
// count, and -5 becomes 0.
int32_t ToCount(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 2147483647));
}
} // namespace

void FormToOptions(const TGraphPropertiesForm& f) {
    ApplyScreenRatioName(f.ScreenRatio);
    SetAppliedCurrentConv(f.AppliedCurrentConv);
    auto& s = foundation::UserSettings();
    s.FastDiplayTraces = f.Options.FastDisplay;
    // Set before the under-sampling count, which is compared with it below: with fast display from
    // 500 points, an under-sampling count of 200 is stored as 500.
    s.FastDiplayPoints = std::max(ToCount(f.Options.FastDisplayPoints), 10);
    s.UnderSampleTrace = f.Options.UnderSample;
    s.UnderSamplePoints = ToCount(f.Options.UnderSamplePoints);
    s.ScrollGraph = f.Options.Scroll;
    s.ScrollGraphPoints = ToCount(f.Options.ScrollPoints);
    if (s.UnderSamplePoints < 10)
        s.UnderSamplePoints = 10;
    else if (s.UnderSamplePoints < s.FastDiplayPoints)
        s.UnderSamplePoints = s.FastDiplayPoints;
    if (s.ScrollGraphPoints < 10) s.ScrollGraphPoints = 10;
    // Stored as the next opening shows them (under-sampling takes fast display with it), so that OK with
    // nothing changed writes them back as they were.
    NormalizeUserFastDisplayOptions();
}

// Raising the fast display count can carry the under-sampling count along: 500 against 200 makes
// both 500. The minimum of 10 is applied first so that the second step compares with the final
// value.
void LeaveFastDisplayPoints(TDisplayOptionsForm& o) {
    if (o.FastDisplayPoints < 10) o.FastDisplayPoints = 10;
    LeaveUnderSamplePoints(o);
}

void LeaveUnderSamplePoints(TDisplayOptionsForm& o) {
    if (o.UnderSamplePoints < o.FastDisplayPoints) o.UnderSamplePoints = o.FastDisplayPoints;
}

// The click handlers read the state after the click. Under-sampling goes off together with fast
// display, but switching fast display on does not bring it back.
void ClickFastDisplay(TDisplayOptionsForm& o) {
    if (!o.FastDisplay) o.UnderSample = false;
}

// Under-sampling and scrolling exclude each other: this and ClickScroll clear the other box, so
// the one ticked last stays.
void ClickUnderSample(TDisplayOptionsForm& o) {
    if (o.UnderSample) o.Scroll = false;
}

void ClickScroll(TDisplayOptionsForm& o) {
    if (o.Scroll) o.UnderSample = false;
}

// ---- the model ----------------------------------------------------------------------------------------

void TGraphPropertiesModel::ControlsToRecord() {
    // Pull runs first, because FormToRecord reads Form and not the controls.
    if (Pull) Pull();
    FormToRecord(Form, Working);
}

void TGraphPropertiesModel::RecordToControls() {
    RecordToForm(Working, Form);
    if (Push) Push();
}

// Finds the style that equals the graph's setup, so that the dialog opens with it selected.
// Without a match no style is selected and EditedStyle is -1, so later edits reach no style by
// accident.
void TGraphPropertiesModel::OpenForGraph(const TGraphSetup& graphSetup, const TGraphSetupList& list) {
    HasGraph = true;
    StylesChanged = false;
    StylesRenumbered = false;
    list.GetCurrent(ListCurrent);
    list.GetStylesForGraph(Styles, DefaultStyle, graphSetup);
    Working = graphSetup;
    int match = -1;
    for (int i = 0; i < static_cast<int>(Styles.size()) && match < 0; ++i) {
        // The names are made equal before comparing, so that a graph that differs from a style in
        // name only still matches it.
        CopyStyleName(Working, Styles[static_cast<size_t>(i)]);
        if (SameGraphSetup(Working, Styles[static_cast<size_t>(i)])) match = i;
    }
    if (match < 0) Working = graphSetup; // no style: the graph's own name stays
    // Filled before RecordToControls, whose Push would otherwise run while the options in Form are
    // still old.
    OptionsToForm(Form);
    FillStyleCombo(match);
    EditedStyle = match;
    RecordToControls();
}

// A requested index outside the list opens the first style. With an empty list LoadStyle finds no
// style at 0 and takes the list's current setup.
void TGraphPropertiesModel::OpenForList(const TGraphSetupList& list, int requested) {
    HasGraph = false;
    StylesChanged = false;
    StylesRenumbered = false;
    list.GetCurrent(ListCurrent);
    list.GetStyles(Styles, DefaultStyle);
    if (requested < 0 || requested >= static_cast<int>(Styles.size())) requested = 0;
    OptionsToForm(Form);
    LoadStyle(requested);
}

// Keeps selection and UseStyles in step: a valid index switches the use of styles on, any other
// clears both.
void TGraphPropertiesModel::FillStyleCombo(int index) {
    SelectedStyle = StyleIsValid(index) ? index : -1;
    UseStyles = SelectedStyle >= 0;
    if (Styles.empty()) UseStyles = false;
    if (StylesShown) StylesShown();
}

// Replaces Working and Form without storing what was on show; a caller that wants to keep it calls
// StoreIntoStyle first, as SelectStyle does.
void TGraphPropertiesModel::LoadStyle(int index) {
    if (StyleIsValid(index)) {
        Working = Styles[static_cast<size_t>(index)];
        FillStyleCombo(index);
        RecordToControls();
        EditedStyle = index;
        return;
    }
    // For an index without a style the default style is shown, or the list's current setup when
    // there is no default. EditedStyle still gets the invalid index, so storing by EditedStyle
    // does not write later changes into the default style.
    Working = StyleIsValid(DefaultStyle) ? Styles[static_cast<size_t>(DefaultStyle)] : ListCurrent;
    FillStyleCombo(DefaultStyle);
    RecordToControls();
    EditedStyle = index;
}

// Checks the index before reading the controls, so an invalid one leaves Working alone too.
void TGraphPropertiesModel::StoreIntoStyle(int index) {
    if (!StyleIsValid(index)) return;
    ControlsToRecord();
    StoreWorkingInto(index);
}

// Expects Working to be up to date already, which is why Ok can call it right after FormToRecord.
// The style keeps its name, and StylesChanged is set only for a real difference, so an unchanged
// list is not saved.
void TGraphPropertiesModel::StoreWorkingInto(int index) {
    if (!StyleIsValid(index)) return;
    TGraphSetup& style = Styles[static_cast<size_t>(index)];
    CopyStyleName(Working, style);
    if (!SameGraphSetup(Working, style)) {
        style = Working;
        StylesChanged = true;
    }
}

void TGraphPropertiesModel::SelectStyle(int index) {
    StoreIntoStyle(EditedStyle);
    LoadStyle(index);
}

std::string TGraphPropertiesModel::StyleItemText(int index) const {
    if (!StyleIsValid(index)) return std::string();
    std::string text = Styles[static_cast<size_t>(index)].Style.GraphReprName.Str();
    if (index == DefaultStyle) text += " *";
    return text;
}

bool TGraphPropertiesModel::StyleIsPredefined(int index) const {
    return StyleIsValid(index) && Styles[static_cast<size_t>(index)].Style.GraphReprPredefined != 0;
}

// While styles are not in use, only Add can be offered, and only for an empty list.
TGraphPropertiesModel::TStyleButtons TGraphPropertiesModel::StyleButtons() const {
    TStyleButtons b;
    // With no style at all the user starts the list from the look shown.
    b.Add = Styles.empty();
    if (!UseStyles) return b;
    const bool selected = StyleIsValid(SelectedStyle);
    b.Combo = true;
    b.Add = true;
    b.Default = selected;
    // A predefined style can be deleted only in debug mode.
    b.Delete = selected && (!StyleIsPredefined(SelectedStyle) || DebugMode);
    b.Save = true;
    return b;
}

void TGraphPropertiesModel::ChooseStyles(bool useStyles) {
    UseStyles = useStyles && !Styles.empty();
    if (StylesShown) StylesShown();
}

// Asks until the name is usable or the query is cancelled; `name` is the proposal and changes only
// on success. Each round starts again from the proposal.
bool TGraphPropertiesModel::AskStyleName(std::string& name) {
    for (;;) {
        std::string answer = name;
        if (!platform::InputQueries().InputQuery("Graph style name", "Name", answer)) return false;
        const size_t first = answer.find_first_not_of(" \t");
        const size_t last = answer.find_last_not_of(" \t");
        // Spaces and tabs at both ends are removed, and an answer of blanks becomes empty. An
        // empty answer, or one emptied after the warning, leads to another round.
        answer = first == std::string::npos ? std::string() : answer.substr(first, last - first + 1);
        if (answer.find_first_of(",|") != std::string::npos) {
            foundation::MyMessageBox("Characters ',' and '|' not allowed !", "Warning",
                                     platform::MB_OK | platform::MB_ICONWARNING);
            answer.clear();
        }
        if (!answer.empty()) {
            name = answer.substr(0, 20);
            return true;
        }
    }
}

void TGraphPropertiesModel::AddStyle() {
    // Taken before the style is appended, so n is its index afterwards: with 3 styles the proposal
    // is "style 4" and index 3 is loaded.
    const int n = static_cast<int>(Styles.size());
    // Stored first so that a copy of the edited style includes the changes on show. They stay
    // stored even if the name query is then cancelled.
    StoreIntoStyle(EditedStyle);
    std::string name = "style " + std::to_string(n + 1);
    if (!AskStyleName(name)) return;
    uint8_t predefined = 0;
    if (DebugMode && foundation::MyMessageBox("Predefined graph style ?", "[DEBUG]", platform::MB_YESNO) ==
                         platform::IDYES)
        predefined = 1;
    if (Styles.empty()) ControlsToRecord(); // the first style takes the look shown
    // The new style copies the selected one, else the default one; the first style of all takes
    // Working, and a list with neither a selection nor a default gives ListCurrent.
    TGraphSetup added = StyleIsValid(SelectedStyle)  ? Styles[static_cast<size_t>(SelectedStyle)]
                        : StyleIsValid(DefaultStyle) ? Styles[static_cast<size_t>(DefaultStyle)]
                        : Styles.empty()             ? Working
                                                     : ListCurrent;
    added.Style.GraphReprName = name;
    added.Style.GraphReprPredefined = predefined;
    Styles.push_back(added);
    StylesChanged = true;
    StylesRenumbered = true;
    LoadStyle(n);
}

void TGraphPropertiesModel::DeleteStyle() {
    const int i = SelectedStyle;
    if (!StyleIsValid(i)) return;
    if (foundation::MyMessageBox("Delete selected graph style ?", "Question",
                                 platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
        return;
    if (i == DefaultStyle) {
        foundation::MyMessageBox("No more default graph style selected !\r\nPlease select a new one.",
                                 "Information", platform::MB_OK | platform::MB_ICONINFORMATION);
        // The default is an index, so it must follow the removal: with default 4, deleting style 2
        // makes it 3, and deleting the default itself leaves none.
        DefaultStyle = -1;
    } else if (DefaultStyle > i) {
        --DefaultStyle;
    }
    Styles.erase(Styles.begin() + i);
    StylesChanged = true;
    StylesRenumbered = true;
    EditedStyle = -1; // the edits of the removed style go with it
    // The next style has moved to the freed index and is shown. After deleting the last one, the
    // new last is shown: removing index 2 of 3 loads 1.
    LoadStyle(i < static_cast<int>(Styles.size()) ? i : static_cast<int>(Styles.size()) - 1);
    if (Styles.empty()) FillStyleCombo(-1);
}

// Changes only the model's index; list and user settings get it in Ok.
void TGraphPropertiesModel::SetDefaultStyle() {
    if (!StyleIsValid(SelectedStyle)) return;
    if (foundation::MyMessageBox("Set selected graph style as default ?", "Question",
                                 platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
        return;
    DefaultStyle = SelectedStyle;
    if (StylesShown) StylesShown();
}

// Stores into the model's copy of the selected style; the list itself is written in Ok.
void TGraphPropertiesModel::SaveStyle() {
    if (foundation::MyMessageBox("Update selected graph style ?", "Question",
                                 platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
        return;
    StoreIntoStyle(SelectedStyle);
}

// Renames the selected style and gives it the look on show; no style is added, so the indexes stay
// valid. A cancelled query changes nothing.
void TGraphPropertiesModel::SaveStyleAs() {
    const int i = SelectedStyle;
    if (!StyleIsValid(i)) return;
    std::string name = Styles[static_cast<size_t>(i)].Style.GraphReprName.Str();
    if (!AskStyleName(name)) return;
    ControlsToRecord();
    CopyStyleName(Working, Styles[static_cast<size_t>(i)]);
    Working.Style.GraphReprName = name;
    Styles[static_cast<size_t>(i)] = Working;
    StylesChanged = true;
    FillStyleCombo(i);
}

// Returns false only for a refused scale, with the message and the axis number 1..3 of the first
// failure; nothing but Form has changed by then. After the checks the result is true regardless of
// how the guarded step went.
bool TGraphPropertiesModel::Ok(TGraphSetupList& list, const std::function<void(const TGraphSetup&)>& apply,
                               std::string& message, int& failedAxis) {
    if (Pull) Pull();
    for (int a = 0; a < 3; ++a)
        if (!CheckAxisScale(Form.Axes[static_cast<size_t>(a)], a + 1, message)) {
            failedAxis = a + 1;
            return false;
        }
    failedAxis = 0;
    const auto refused = [] {
        foundation::MyMessageBox("Can not modify the properties of the graph selected !",
                                 kGraphPropertiesCaption, platform::MB_OK | platform::MB_ICONWARNING);
    };
    foundation::GuardedVoid("TGraphPropertiesWin", "bOKClick", {}, refused, [&] {
        FormToRecord(Form, Working);
        FormToOptions(Form);
        // For a graph the look goes into the style selected, for a list into the one being edited.
        // With no valid index it goes into no style, and Working still reaches the graph through
        // apply.
        StoreWorkingInto(HasGraph ? SelectedStyle : EditedStyle);
        // With no default style left, new graphs start from the built-in defaults. The default is an
        // index into the dialog's styles: it names the same style in the list only when the list takes
        // those styles or no style was added or removed.
        if (UseStyles || !StylesRenumbered) {
            list.CurrentIndex = DefaultStyle;
            foundation::UserSettings().DefaultGraphType = DefaultStyle;
        }
        // Style changes are handed to the list and saved only while styles are in use; otherwise
        // they end with the dialog.
        if (StylesChanged && UseStyles) {
            list.SetStyles(Styles);
            foundation::TellWhenNotSaved(list.SaveToProgramFolder(), "the graph styles",
                                         foundation::WritableFolder(platform::EUserFolder::Config));
            list.SaveToWindowsFolder();
        }
        if (HasGraph && apply) apply(Working);
    });
    return true;
}

} // namespace lu::graphs
