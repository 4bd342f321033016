#pragma once
// The graph setup: the packed record that describes one chart (look, display units, three axes and
// up to 32 traces). It is the currency of the graph layer and is stored byte for byte in the
// graph-style files, so its parts are encoded field by field, little-endian, at fixed offsets:
//
//   record offset  size        part
//   0              381         TGraphStyle
//   381            375         TChartLook
//   756            26          TGraphUnits
//   782            217         TAxisStyle X      (999 Y1, 1216 Y2)
//   1433           4           trace count, int32 0..32
//   1437           32 x 135    TTraceStyle i at 1437 + 135 (i - 1)  = TTraceLineStyle (18) + TTraceParams
//   (117) total 5757
//
// Short strings keep their whole storage (length byte + capacity bytes), so bytes after a string's
// end survive a read and a write; NormalizeGraphSetup zero-fills them before records are compared.
// Colours are $00BBGGRR values. Booleans are bytes kept as stored.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace lu::graphs {

// The chart's axes by number.
enum EAxisNumber : int { kAxisX = 1, kAxisY1 = 2, kAxisY2 = 3 };

// Legend dock positions (TChartLook::LegendDockPosition).
enum ELegendDock : uint8_t { kLegendLeft = 0, kLegendRight = 1, kLegendTop = 2, kLegendBottom = 3 };

inline constexpr size_t kGraphStyleSize = 381;
inline constexpr size_t kChartLookSize = 375;
inline constexpr size_t kGraphUnitsSize = 26;
inline constexpr size_t kAxisStyleSize = 217;
inline constexpr size_t kTraceLineStyleSize = 18;
inline constexpr size_t kTraceParamsSize = 117;
inline constexpr size_t kTraceStyleSize = kTraceLineStyleSize + kTraceParamsSize;
inline constexpr int kMaxTraces = 32;
inline constexpr size_t kGraphSetupSize = 5757;
inline constexpr size_t kOffChartLook = 381;
inline constexpr size_t kOffGraphUnits = 756;
inline constexpr size_t kOffXAxis = 782;
inline constexpr size_t kOffY1Axis = 999;
inline constexpr size_t kOffY2Axis = 1216;
inline constexpr size_t kOffTraceCount = 1433;
inline constexpr size_t kOffTraces = 1437;

// A length-prefixed single-byte string with room for N characters (N + 1 bytes). Assigning writes
// the length and the characters and leaves the bytes after them as they were.
template <size_t N> struct TShortString {
    std::array<uint8_t, N + 1> Raw{};

    TShortString() = default;
    TShortString(std::string_view s) { Assign(s); } // NOLINT: used like a string
    TShortString& operator=(std::string_view s) {
        Assign(s);
        return *this;
    }
    void Assign(std::string_view s) {
        const size_t n = std::min(s.size(), N);
        Raw[0] = static_cast<uint8_t>(n);
        if (n > 0) std::memcpy(Raw.data() + 1, s.data(), n);
    }
    std::string Str() const {
        return std::string(reinterpret_cast<const char*>(Raw.data() + 1), std::min<size_t>(Raw[0], N));
    }
    size_t Length() const { return Raw[0]; }
    bool Empty() const { return Raw[0] == 0; }
    // Zero-fills the bytes after the current length; a length at or above the capacity changes nothing.
    void ZeroTail() {
        if (Raw[0] >= N) return;
        std::fill(Raw.begin() + 1 + Raw[0], Raw.end(), uint8_t{0});
    }
    bool operator==(const TShortString&) const = default;
};

struct TGraphStyle {
    uint8_t HideOCVpts = 0; // points recorded at open circuit are hidden
    uint8_t XY1prop = 0;    // equal scale on X and Y1
    TShortString<100> Text; // chart title
    TShortString<255> ReservedText;
    TShortString<20> GraphReprName; // name of the graph type
    uint8_t GraphReprPredefined = 0;
    bool operator==(const TGraphStyle&) const = default;
};

struct TChartLook {
    int32_t Left = 0, Top = 0, Height = 0, Width = 0;
    uint8_t WState = 0; // 0 normal, 1 minimised, 2 maximised
    uint32_t BackColor = 0;
    uint8_t TitleVisible = 0;
    uint32_t TitleColor = 0;
    TShortString<100> TitleFontName;
    uint8_t TitleFontSize = 0;
    uint8_t TitleFontStyle = 0; // font style code 0..3
    uint8_t TitleDock = 0;
    int32_t TitlePositionX = 0, TitlePositionY = 0;
    uint8_t LegendVisible = 0;
    uint8_t LegendTransparency = 0; // percent
    uint32_t LegendBackColor = 0;
    TShortString<100> LegendFontName;
    uint8_t LegendFontSize = 0;
    uint8_t LegendFontStyle = 0;
    uint8_t LegendDock = 0;
    uint8_t LegendDockPosition = 0; // 0 left, 1 right, 2 top, 3 bottom
    int32_t LegendPositionX = 0, LegendPositionY = 0;
    TShortString<100> AxesFontName;
    uint8_t AxesFontSize = 0;
    std::array<uint8_t, 9> Reserved{};
    uint8_t ShowOrigin = 0;
    uint32_t OriginColor = 0;
    uint8_t OriginStyle = 0; // line style code
    uint8_t OriginSize = 0;
    bool operator==(const TChartLook&) const = default;
};

// Display units, one byte each, in stored order (see VariableUnits.h for their meaning).
struct TGraphUnits {
    uint8_t Use_unit_time = 0, Unit_time = 0;
    uint8_t Use_unit_E = 0, Unit_E = 0;
    uint8_t Use_unit_I = 0, Unit_I = 0, Unit_I_div = 0;
    uint8_t Use_unit_Q = 0, Unit_Q = 0, Unit_Q_div = 0;
    uint8_t Use_unit_freq = 0, Unit_freq = 0;
    uint8_t Use_unit_R = 0, Unit_R = 0;
    uint8_t Use_unit_W = 0, Unit_W = 0, Unit_W_div = 0;
    uint8_t Use_unit_energy = 0, Unit_energy = 0, Unit_energy_div = 0;
    uint8_t CvtPotToRef2 = 0, Ref2Indx = 0;
    uint8_t Use_unit_capacity = 0, Unit_capacity = 0, Unit_capacity_div = 0;
    uint8_t Unit_R_div = 0;
    bool operator==(const TGraphUnits&) const = default;
};

struct TAxisStyle {
    TShortString<20> Name; // "X-Axis", "Y1-Axis", "Y2-Axis"
    TShortString<4> ShortName;
    uint8_t AxisEnabled = 0;
    uint8_t DrawGrid = 0;
    uint32_t GridColor = 0;
    uint8_t GridStyle = 0;
    double StartPos = 0; // percent 0..100
    double EndPos = 0;
    TShortString<100> Title;
    uint32_t Color = 0;
    uint8_t ScientNotation = 0;
    double Min = 0, Max = 0;
    uint8_t Inverted = 0;
    uint8_t ProcessID = 0; // axis process 0..9
    uint8_t AutoScale = 0;
    uint8_t TitleAuto = 0;
    TShortString<40> ProcessExpr; // formula of process 9
    uint8_t AutoScroll = 0;
    bool operator==(const TAxisStyle&) const = default;
};

struct TTraceLineStyle {
    uint8_t FastDisplay = 0;
    uint8_t UnderSampling = 0;
    uint32_t LineColor = 0;
    uint8_t DrawLines = 0;
    uint8_t LineStyle = 0; // line style code 0..5
    uint8_t LineSize = 0;
    uint8_t DrawPoints = 0;
    uint8_t PointsStyle = 0;
    uint8_t PointsSize = 0;
    uint8_t PointsTransparency = 0;
    uint8_t HollowPoints = 0;
    uint32_t PointsColor = 0;
    bool operator==(const TTraceLineStyle&) const = default;
};

// Selection kinds of a trace (TTraceParams::HLightSel): which loop, cycle, pad or shot it shows.
enum ESelectionKind : uint8_t {
    kSelectionNone = 0,
    kSelectionLoop = 1,
    kSelectionCycle = 2,
    kSelectionPad = 3,
    kSelectionShot = 4,
};

struct TTraceParams {
    uint8_t OldXVar = 0; // one-byte ids of older files
    uint8_t OldYVar = 0;
    uint8_t Y2Axis = 0;
    float frequency = 0;   // Hz
    uint8_t HLightSel = 0; // a selection kind: 0 none, 1 loop, 2 cycle, 3 pad, 4 shot
    int32_t HLightNum = 0;
    TShortString<100> Title;
    uint16_t XVar = 0; // variable ids 0..440
    uint16_t YVar = 0;
    bool operator==(const TTraceParams&) const = default;
};

struct TTraceStyle {
    TTraceLineStyle Line;
    TTraceParams Params;
    bool operator==(const TTraceStyle&) const = default;
};

struct TGraphSetup {
    TGraphStyle Style;
    TChartLook Look;
    TGraphUnits Units;
    TAxisStyle XAxis, Y1Axis, Y2Axis;
    int32_t TraceCount = 0;
    std::array<TTraceStyle, kMaxTraces> Traces{}; // trace i at [i - 1]
    // Axis 1 X, 2 Y1, 3 Y2 (anything else: X).
    TAxisStyle& Axis(int number) { return number == kAxisY1 ? Y1Axis : number == kAxisY2 ? Y2Axis : XAxis; }
    const TAxisStyle& Axis(int number) const {
        return number == kAxisY1 ? Y1Axis : number == kAxisY2 ? Y2Axis : XAxis;
    }
};

// Encoding, field by field, little-endian. Decoders read exactly the part's size.
std::array<uint8_t, kGraphStyleSize> EncodeGraphStyle(const TGraphStyle& style);
TGraphStyle DecodeGraphStyle(const uint8_t* bytes);
std::array<uint8_t, kChartLookSize> EncodeChartLook(const TChartLook& look);
TChartLook DecodeChartLook(const uint8_t* bytes);
std::array<uint8_t, kGraphUnitsSize> EncodeGraphUnits(const TGraphUnits& units);
TGraphUnits DecodeGraphUnits(const uint8_t* bytes);
std::array<uint8_t, kAxisStyleSize> EncodeAxisStyle(const TAxisStyle& style);
TAxisStyle DecodeAxisStyle(const uint8_t* bytes);
std::array<uint8_t, kTraceLineStyleSize> EncodeTraceLineStyle(const TTraceLineStyle& style);
TTraceLineStyle DecodeTraceLineStyle(const uint8_t* bytes);
std::array<uint8_t, kTraceParamsSize> EncodeTraceParams(const TTraceParams& params);
TTraceParams DecodeTraceParams(const uint8_t* bytes);
std::array<uint8_t, kGraphSetupSize> EncodeGraphSetup(const TGraphSetup& setup);
TGraphSetup DecodeGraphSetup(const uint8_t* bytes);

// The placement a new graph window takes (left, top, height, width, state).
struct TGraphWinPlacement {
    int32_t Left = 20, Top = 20, Height = 550, Width = 750;
    uint8_t WState = 0;
};
inline constexpr TGraphWinPlacement kDefaultGraphWinPlacement{};

// Defaults.
void InitGraphSetup(TGraphSetup& setup);
void InitGraph3DSetup(TGraphSetup& setup);
void InitGraphWindowSetups(std::array<TGraphSetup, 4>& setups);
void InitGraphStyle(TGraphStyle& style);
void InitChartLook(TChartLook& look);                  // placement 0, 0, 100, 100, 0
void InitGraphUnits(TGraphUnits& units);               // leaves Use_unit_capacity and Unit_R_div as they are
void InitAxisStyle(TAxisStyle& style, int axisNumber); // 1 X, 2 Y1, 3 Y2; other numbers: empty name
void InitTraceLineStyle(TTraceLineStyle& style, int traceNumber);
void InitTraceStyle(TTraceStyle& style, int traceNumber);
void ClearTraceInfo(TTraceParams& params);
void ClearTraceInfos(TGraphSetup& setup);
// Colour of trace N (1-based): nine colours that repeat.
uint32_t DefaultTraceColor(int traceNumber);

// Whether a font is installed (GraphModelServices().InstalledFont: the screen's font list). Without
// it no font is installed.
bool IsFontInstalled(const std::string& fontName);

// Validators: true when valid. With `raise` the first failing check throws std::runtime_error with
// its text ("undefined style", "invalid axis name" ...); otherwise only false. `reason` (optional)
// receives that text.
// With ignoreFonts the font names are not looked up (a chart substitutes a font it lacks).
bool CheckChartLook(const TChartLook& look, bool raise, std::string* reason = nullptr,
                    bool ignoreFonts = false);
bool CheckAxisStyle(const TAxisStyle& style, bool raise, std::string* reason = nullptr);
bool CheckTraceLineStyle(const TTraceLineStyle& style, bool raise, std::string* reason = nullptr);
bool CheckTraceInfo(const TTraceParams& params, bool raise, std::string* reason = nullptr);
bool IsValidTraceStyle(const TTraceStyle& style, bool raise, std::string* reason = nullptr);

// Whole-record operations.
void NormalizeGraphSetup(TGraphSetup& setup);
bool SameGraphSetup(const TGraphSetup& a, const TGraphSetup& b);
void CopyStyleName(TGraphSetup& target, const TGraphSetup& source);
void MergeGraphData(TGraphSetup& target, const TGraphSetup& source);
void MergeAxisData(TAxisStyle& target, const TAxisStyle& source);
void ResetAxisDataFields(TAxisStyle& style);
bool HasFirstTraceVariables(const TGraphSetup& setup);
bool TraceInfoHasVariables(const TTraceParams& params);

// Widens a fitted axis range so that the extreme points do not sit on the frame: on a logarithmic
// axis max x 1.1 and min / 1.1; otherwise both ends move out by 2 % of the span, or by 2 % of |max|
// when the span is 0 (so 0 .. 0 stays 0 .. 0).
void ExpandAxisRange(bool logarithmic, double& min, double& max);

} // namespace lu::graphs
