/*
 * Translates pen styles between three forms, the byte code, the display name shown in a combo box
 * and the style and dot flag of a chart pen, and adds small helpers for axis precision, cursor
 * readouts and unit comparison. The byte code is the common form, and a code or name outside the
 * table ends up as solid. The display options are read from and written to the user settings
 * directly, so no copy is held here. Calls into the main window fetch their hook from
 * GraphModelServices when needed and do nothing, or answer false, when it is unbound.
 */
#include "graphs/model/GraphOptions.h"
#include "graphs/model/Services.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/LuUnits.h"
#include "foundation/UserSettings.h"

namespace lu::graphs {

namespace {

// The position in this table is the pen style code, so the order must follow EPenStyleCode and the
// bound 5 used below must follow its length.
constexpr const char* kPenNames[] = {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot", "Small Dot"};

} // namespace

void InitialiseGraphOptions() {}

bool AppliedCurrentConv() {
    return foundation::UserSettings().AppliedCurrentConv;
}
void SetAppliedCurrentConv(bool on) {
    foundation::UserSettings().AppliedCurrentConv = on;
}
float ColorAttenuationFactor() {
    return foundation::UserSettings().ColorAttenuationFactor;
}

EPenStyle PenStyleOfCode(uint8_t code) {
    switch (code) {
    case kPenDash:
        return EPenStyle::Dash;
    case kPenDot:
    case kPenSmallDot:
        return EPenStyle::Dot;
    case kPenDashDot:
        return EPenStyle::DashDot;
    case kPenDashDotDot:
        return EPenStyle::DashDotDot;
    default:
        return EPenStyle::Solid;
    }
}

void SetPenStyleCode(uint8_t code, TChartPen& pen) {
    pen.SmallDots = code == kPenSmallDot;
    pen.Style = PenStyleOfCode(code);
}

uint8_t GetPenStyleCode(const TChartPen& pen) {
    // Codes 2 and 5 both give the Dot style, so the flag is tested first; otherwise a pen set from
    // code 5 would read back as 2.
    if (pen.SmallDots) return kPenSmallDot;
    switch (pen.Style) {
    case EPenStyle::Dash:
        return kPenDash;
    case EPenStyle::Dot:
        return kPenDot;
    case EPenStyle::DashDot:
        return kPenDashDot;
    case EPenStyle::DashDotDot:
        return kPenDashDotDot;
    default:
        return kPenSolid;
    }
}

std::string PenStyleName(uint8_t code) {
    return code <= 5 ? kPenNames[code] : kPenNames[0];
}

void FillPenStyleCombo(foundation::IComboItems* combo) {
    if (!combo) return;
    combo->Clear();
    for (const char* name : kPenNames)
        combo->Add(name);
    combo->SetItemIndex(0);
}

void SelectPenStyleInCombo(foundation::IComboItems* combo, uint8_t code) {
    if (!combo) return;
    const std::string name = PenStyleName(code);
    for (int i = 0; i < combo->Count(); ++i)
        if (combo->Item(i) == name) {
            combo->SetItemIndex(i);
            return;
        }
    combo->SetItemIndex(0);
}

uint8_t PenStyleCodeFromCombo(const foundation::IComboItems& combo) {
    if (combo.ItemIndex() < 0) return 0;
    // The code comes from the item's text and not its position, so a combo holding the names in
    // another order still gives the right code.
    const std::string text = combo.Item(combo.ItemIndex());
    for (uint8_t c = 0; c <= 5; ++c)
        if (text == kPenNames[c]) return c;
    return 0;
}

// The smallest precision (from `precision`, in steps of 3, up to past 21) at which low and high
// print differently in exponent form.
int DistinctPrecision(int precision, double low, double high) {
    // Equal, reversed or NaN bounds have no precision to look for. Otherwise, starting from 2,
    // 1.00001 and 1.00002 both print as 1.00e+00 and first differ at 5, which is returned; the
    // stop past 21 ends the loop for bounds that still print alike.
    if (!(low < high)) return precision;
    for (;;) {
        char a[64], b[64];
        std::snprintf(a, sizeof a, "%.*e", precision, low);
        std::snprintf(b, sizeof b, "%.*e", precision, high);
        if (std::strcmp(a, b) != 0 || precision > 21) return precision;
        precision += 3;
    }
}

void SetCursorPoint(TCursorPoint& point, double x, double y) {
    point.X = x;
    point.Y = y;
}

bool SameGraphStyleKey(const TGraphUnits& a, const TGraphUnits& b) {
    return EncodeGraphUnits(a) == EncodeGraphUnits(b);
}

void DotDecimal(std::string& text, char decimalSeparator) {
    for (char& c : text)
        if (c == decimalSeparator) c = '.';
}

bool IsFileRunning(const std::string& fileName) {
    const auto running = GraphModelServices().FileRunning.Get();
    return running && running(fileName);
}

void ShowCursorValues(std::string x, std::string y1, std::string y2, char decimalSeparator) {
    DotDecimal(x, decimalSeparator);
    DotDecimal(y1, decimalSeparator);
    DotDecimal(y2, decimalSeparator);
    if (const auto show = GraphModelServices().CursorValues.Get()) show(x, y1, y2);
}

void NotifyGraphHook() {
    if (const auto hook = GraphModelServices().GraphChange.Get()) hook();
}

} // namespace lu::graphs
