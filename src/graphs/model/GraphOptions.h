#pragma once
// Graph display options and small helpers shared by the graph layer.
//
// The options themselves (fast display, undersampling, scrolling, current convention, colour
// attenuation, last analysis and autoscale captions) are user settings: they live in the settings
// layer (foundation/UserSettings.h), which reads and writes their ini keys; the accessors below read
// them there. The screen ratio and its names belong to the graph windows (graphs/windows/ScreenRatio.h).
//
// Logic only: combo boxes are reached through foundation::IComboItems, chart pens through TChartPen.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "graphs/model/GraphSetup.h"

namespace lu::foundation {
class IComboItems;
}

namespace lu::graphs {

// Start-up of the display options. Re-runnable.
void InitialiseGraphOptions();

bool AppliedCurrentConv(); // false: currents and charges are shown negated
void SetAppliedCurrentConv(bool on);
float ColorAttenuationFactor();

// Pen style codes: 0 "Solid", 1 "Dash", 2 "Dot", 3 "Dash Dot", 4 "Dash Dot Dot", 5 "Small Dot".
enum EPenStyleCode : uint8_t {
    kPenSolid = 0,
    kPenDash = 1,
    kPenDot = 2,
    kPenDashDot = 3,
    kPenDashDotDot = 4,
    kPenSmallDot = 5,
};
enum class EPenStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot };
struct TChartPen {
    EPenStyle Style = EPenStyle::Solid;
    bool SmallDots = false;
    uint32_t Color = 0;
    int Width = 1;
    bool Visible = true;
};
void SetPenStyleCode(uint8_t code, TChartPen& pen); // code 5: dot with small dots; unknown: solid
uint8_t GetPenStyleCode(const TChartPen& pen);
EPenStyle PenStyleOfCode(uint8_t code);
std::string PenStyleName(uint8_t code); // "Solid" for a code outside the table
void FillPenStyleCombo(foundation::IComboItems* combo);
void SelectPenStyleInCombo(foundation::IComboItems* combo, uint8_t code);
uint8_t PenStyleCodeFromCombo(const foundation::IComboItems& combo);

// Decimal places for two axis bounds to print differently ("%.*e"): see the .cpp.
int DistinctPrecision(int precision, double low, double high);

struct TCursorPoint {
    double X = 0, Y = 0;
};
void SetCursorPoint(TCursorPoint& point, double x, double y);
bool SameGraphStyleKey(const TGraphUnits& a, const TGraphUnits& b);
// Replaces every `decimalSeparator` by ".".
void DotDecimal(std::string& text, char decimalSeparator);

// Calls into the main window (GraphModelServices()); without them: false / nothing.
bool IsFileRunning(const std::string& fileName);
void ShowCursorValues(std::string x, std::string y1, std::string y2, char decimalSeparator);

// Asks the graph windows to refresh the active window's tool buttons (GraphModelServices()
// .GraphChange) when bound.
void NotifyGraphHook();

} // namespace lu::graphs
