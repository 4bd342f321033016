#pragma once
// What the graph properties dialog shows and collects, as plain values: one form state per opening,
// filled from a graph setup and the program-wide display options, and collected back into a setup.
// The dialog only copies this state into its controls and back; every rule of the dialog (the
// marker and plot tables, the unit lists and their fallbacks, the axis checks of OK, the limits of
// the display options, the graph-style management) lives here and is tested without widgets.
//
// The bytes of the setup that the dialog does not edit pass through unchanged: collecting starts
// from the setup that was shown. Out-of-range stored bytes show the fallback of their control.
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphs/model/GraphSetup.h"
#include "graphs/model/GraphSetupList.h"

namespace lu::graphs {

// ---- tables -------------------------------------------------------------------------------------------

// The 18 entries of the marker chooser: chart marker code, name, hollow.
struct TMarkerEntry {
    uint8_t Code;
    const char* Name;
    bool Hollow;
};
inline constexpr int kMarkerEntries = 18;
const std::array<TMarkerEntry, kMarkerEntries>& MarkerTable();
// The first entry of that code and hollow flag; 0 ("Rectangle") when none.
int MarkerItemOf(uint8_t code, uint8_t hollow);

// "Lines", "Markers", "Lines + Markers".
const std::vector<std::string>& PlotStyleNames();
// "Standard", "Bold", "Italic", "Bold + IItalic".
const std::vector<std::string>& FontStyleNames();
// "Left", "Right", "Top", "Bottom", "Custom...".
const std::vector<std::string>& LegendPositionNames();
inline constexpr int kLegendCustomItem = 4;

// The units page: ten quantities with a use box (and the potential against another electrode).
enum EUnitBox {
    ubTime,
    ubPotential,
    ubCurrent,
    ubCharge,
    ubFrequency,
    ubResistance,
    ubPower,
    ubEnergy,
    ubCapacity,
    ubRefElectrode,
    kUnitBoxes
};
// The unit choosers, in the order of the stored bytes they edit.
enum EUnitCombo {
    ucTime,
    ucPotential,
    ucCurrent,
    ucCurrentDiv,
    ucCharge,
    ucChargeDiv,
    ucFrequency,
    ucResistance,
    ucPower,
    ucPowerDiv,
    ucEnergy,
    ucEnergyDiv,
    ucCapacity,
    ucCapacityDiv,
    ucResistanceDiv,
    kUnitCombos
};
// The items of a unit chooser (ASCII forms while AsciiMicro is set) and its fallback item.
std::vector<std::string> UnitComboItems(EUnitCombo combo);
int UnitComboFallback(EUnitCombo combo);
// The stored item when it is one of the chooser's, else its fallback.
int UnitItemOrFallback(EUnitCombo combo, int stored);
// The potential of the electrode against the normal hydrogen electrode: "%.3f" + " V".
std::string RefElectrodeLabel(int electrode);

// The name shown for a stored font name: the name itself when it is among the families or the system
// draws it with a face (`hasFace`: installed or substituted); otherwise the first family ("" without
// families). `listed` tells whether the name must be added to the families.
std::string ShownFontName(const std::vector<std::string>& families, const std::string& stored,
                          const std::function<bool(const std::string&)>& hasFace, bool& listed);

// ---- form state ---------------------------------------------------------------------------------------

struct TAxisForm {
    bool Visible = true;
    bool OwnTitle = false; // "Title :"
    std::string Title;
    bool ManualScale = false; // "Scale :"
    double Min = 0, Max = 0;
    bool Scientific = false;
    bool Inverted = false;
    bool ProcessOn = false;
    int ProcessItem = 0; // process code - 1; -1 none
    std::string Formula;
    bool Grid = false;
    uint32_t GridColor = 0;
    int GridStyle = 0; // pen style code
};

// The style controls of the trace page for the selected slot.
struct TTraceSlotForm {
    bool UnderSampling = false;
    uint32_t LineColor = 0;
    uint32_t MarkerColor = 0;
    int PlotItem = 0; // PlotStyleNames
    int LineSize = 1; // 1..10
    int MarkerSize = 1;
    int MarkerItem = 0; // MarkerTable, any other value: no marker
    int LineStyle = 0;  // pen style code
};

struct TDisplayOptionsForm {
    bool FastDisplay = true;
    int64_t FastDisplayPoints = 10000;
    bool UnderSample = true;
    int64_t UnderSamplePoints = 25000;
    bool Scroll = false;
    int64_t ScrollPoints = 20000;
};

struct TGraphPropertiesForm {
    // traces page
    // A message's text each: the trace's caption, then its file's name as a window shows it (NameAsShown).
    std::array<std::string, kMaxTraces> TraceNames;
    std::array<TTraceLineStyle, kMaxTraces> TraceStyles{};
    int SelectedTrace = -1;
    TTraceSlotForm Slot;
    bool HideOCV = false;
    TDisplayOptionsForm Options;
    // axes page
    std::array<TAxisForm, 3> Axes; // X, Y1, Y2
    bool XY1Proportional = false;
    bool ShiftY = false;
    std::string AxesFontName;
    int AxesFontSize = 10;
    bool OriginVisible = false;
    uint32_t OriginColor = 0;
    int OriginStyle = 0;
    int OriginSize = 1;
    // graph page
    std::string Title;
    uint32_t BackColor = 0;
    bool TitleVisible = false;
    std::string TitleFontName;
    uint32_t TitleColor = 0;
    int TitleFontSize = 10;
    int TitleFontStyle = 0; // FontStyleNames, -1 none
    bool LegendVisible = false;
    uint32_t LegendBackColor = 0;
    std::string LegendFontName;
    int LegendFontSize = 10;
    int LegendFontStyle = 0;
    int LegendTransparency = 0; // 0..100
    int LegendPosition = 1;     // LegendPositionNames, -1 none
    // units page
    std::array<bool, kUnitBoxes> UnitOn{};
    std::array<int, kUnitCombos> UnitItem{};
    int RefElectrode = 0;
    // options page
    bool AppliedCurrentConv = true;
    std::string ScreenRatio = "auto";
};

// ---- mapping ------------------------------------------------------------------------------------------

void AxisStyleToForm(const TAxisStyle& style, TAxisForm& form);
// Collects one axis (nothing for a hidden one): cuts, the logarithmic-spacing range and the swap.
void FormToAxisStyle(const TAxisForm& form, TAxisStyle& style);
// The check of OK for one axis (1 X, 2 Y1, 3 Y2, other: "Axis"): true when it passes, else the message.
bool CheckAxisScale(const TAxisForm& form, int axisNumber, std::string& message);
// The shortest text that reads back as the value.
std::string ShortestFloatText(double value);

void TraceStyleToSlot(const TTraceLineStyle& style, TTraceSlotForm& slot);
// Writes the slot's controls over the style (the bytes it does not edit stay).
void SlotToTraceStyle(const TTraceSlotForm& slot, TTraceLineStyle& style);
// Stores the controls into the selected slot and shows slot `index` (-1: none).
void SelectTraceSlot(TGraphPropertiesForm& form, int index);
// A new line colour is also the marker colour.
void ChangeLineColor(TTraceSlotForm& slot, uint32_t color);
// Per-trace undersampling is for plain lines only: off for the other plot styles.
bool UndersamplingAllowed(const TTraceSlotForm& slot);
void ApplyPlotStyleRule(TTraceSlotForm& slot);

void UnitsToForm(const TGraphUnits& units, TGraphPropertiesForm& form);
void FormToUnits(const TGraphPropertiesForm& form, TGraphUnits& units);
void ResetUnits(TGraphPropertiesForm& form);

// Everything the setup shows (the trace names stay as they are).
void RecordToForm(const TGraphSetup& setup, TGraphPropertiesForm& form);
// Collects the form over the setup: the selected slot first, then every edited field; the graph
// type's name is emptied and its predefined flag cleared.
void FormToRecord(TGraphPropertiesForm& form, TGraphSetup& setup);

// ---- display options -----------------------------------------------------------------------------------

// The program's options as the dialog shows them (made consistent first, the program's unchanged).
void OptionsToForm(TGraphPropertiesForm& form);
// The program's options from the form, with the limits of OK.
void FormToOptions(const TGraphPropertiesForm& form);
// Leaving the fast-display field: at least 10; the undersampling count at least the fast-display one.
void LeaveFastDisplayPoints(TDisplayOptionsForm& options);
void LeaveUnderSamplePoints(TDisplayOptionsForm& options);
// The check boxes: lines-only off also stops undersampling; undersampling and scrolling exclude each other.
void ClickFastDisplay(TDisplayOptionsForm& options);
void ClickUnderSample(TDisplayOptionsForm& options);
void ClickScroll(TDisplayOptionsForm& options);

// ---- graph styles -------------------------------------------------------------------------------------

// The dialog's copy of the graph types and what OK does with it. `Pull` collects the controls into
// Form, `Push` shows Form in the controls (both optional: tests work on Form directly).
class TGraphPropertiesModel {
public:
    // Graph mode: the graph's setup, the styles merged with its data, the style equal to it selected.
    void OpenForGraph(const TGraphSetup& graphSetup, const TGraphSetupList& list);
    // List mode: style `requested` of the list (the first when out of range).
    void OpenForList(const TGraphSetupList& list, int requested);

    // Form -> Working (after Pull), and Working -> Form (then Push).
    void ControlsToRecord();
    void RecordToControls();

    // Style management.
    void FillStyleCombo(int index);
    void LoadStyle(int index);
    void StoreIntoStyle(int index);
    void SelectStyle(int index); // the combo's change
    void AddStyle();
    void DeleteStyle();
    void SetDefaultStyle();
    void SaveStyle();
    void SaveStyleAs();
    void ChooseStyles(bool useStyles); // the two radio buttons
    // The combo's text of style i (" *" after the default one) and whether it is predefined.
    std::string StyleItemText(int index) const;
    bool StyleIsPredefined(int index) const;
    bool StyleIsValid(int index) const { return index >= 0 && index < static_cast<int>(Styles.size()); }

    struct TStyleButtons {
        bool Combo = false, Add = false, Delete = false, Default = false, Save = false;
    };
    TStyleButtons StyleButtons() const;

    // OK: the axis checks (false with the message and the failing axis 1..3), then the collection,
    // the styles, the list's current index and files, the program options and `apply` (graph mode).
    // A failure after the checks is reported and OK still ends (true).
    bool Ok(TGraphSetupList& list, const std::function<void(const TGraphSetup&)>& apply, std::string& message,
            int& failedAxis);

    TGraphPropertiesForm Form;
    TGraphSetup Working;
    TGraphSetupDynArray Styles;
    TGraphSetup ListCurrent; // the list's current setup when opened
    int DefaultStyle = -1;
    int EditedStyle = -1;
    int SelectedStyle = -1; // the combo's item
    bool StylesChanged = false;
    bool StylesRenumbered = false; // a style added or removed: the indexes differ from the list's
    bool UseStyles = false;        // "Predefined Graph Style" chosen
    bool StylesAllowed = true;     // the radio buttons enabled
    bool HasGraph = false;
    bool DebugMode = false;
    std::function<void()> Pull;
    std::function<void()> Push;
    std::function<void()> StylesShown; // the combo and buttons to refresh

private:
    bool AskStyleName(std::string& name);
    void StoreWorkingInto(int index);
};

// The caption of the dialog's boxes and of the name question.
inline constexpr const char* kGraphPropertiesCaption = "Graph properties";

} // namespace lu::graphs
