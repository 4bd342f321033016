/*
 * Converts the setup of a graph window (style, look, units, three axes and traces) to a fixed-size
 * byte block and back, and gives it defaults, checks, comparison and merging. One visitor template
 * per part lists the fields in stored order and is run by either a writer or a reader; the setup
 * functions then place the parts at fixed offsets. The encoded bytes also serve the logic: the
 * checks use them to detect an all-zero record, and SameGraphSetup compares them. The Init
 * functions build up from single parts to a whole setup, and the Merge functions lay the
 * data-dependent fields of one setup over another.
 */
#include "graphs/model/GraphSetup.h"
#include "graphs/model/Services.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace lu::graphs {

namespace {

// One walk over a part's fields serves both directions: the writer copies fields into bytes, the
// reader bytes into fields. Each visit advances the offset by the field's stored size.
class TWriter {
public:
    // The pointer carries no length, so the caller must provide room for all the bytes the walk
    // will visit.
    explicit TWriter(uint8_t* bytes) : P(bytes) {}
    // Values come by const reference here and by plain reference in TReader, so the same visitor
    // compiles for a const record being written and a writable one being read.
    void U8(const uint8_t& v) { P[Pos++] = v; }
    void U16(const uint16_t& v) { PutLE(static_cast<uint64_t>(v), 2); }
    void I32(const int32_t& v) { PutLE(static_cast<uint32_t>(v), 4); }
    void U32(const uint32_t& v) { PutLE(v, 4); }
    void F32(const float& v) { PutLE(std::bit_cast<uint32_t>(v), 4); }
    void F64(const double& v) { PutLE(std::bit_cast<uint64_t>(v), 8); }
    // Raw is copied whole, N + 1 bytes whatever the length of the text, so the fields behind it
    // keep their offsets. Leftover bytes after the text are copied too, which is why comparing
    // needs NormalizeGraphSetup first.
    template <size_t N> void Str(const TShortString<N>& s) { Bytes(s.Raw.data(), N + 1); }
    template <size_t N> void Raw(const std::array<uint8_t, N>& a) { Bytes(a.data(), N); }
    size_t Pos = 0;

private:
    // Lowest byte first, independent of the machine's own byte order: 0x0102 with n = 2 is stored
    // as 02 01.
    void PutLE(uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            P[Pos++] = static_cast<uint8_t>(v >> (8 * i));
    }
    void Bytes(const uint8_t* src, size_t n) {
        std::memcpy(P + Pos, src, n);
        Pos += n;
    }
    uint8_t* P;
};

// Mirrors TWriter method by method; each pair must move Pos by the same number of bytes, or all
// the fields behind it are read from the wrong place. The source must hold the full size of the
// part.
class TReader {
public:
    explicit TReader(const uint8_t* bytes) : P(bytes) {}
    void U8(uint8_t& v) { v = P[Pos++]; }
    void U16(uint16_t& v) { v = static_cast<uint16_t>(GetLE(2)); }
    void I32(int32_t& v) { v = static_cast<int32_t>(static_cast<uint32_t>(GetLE(4))); }
    void U32(uint32_t& v) { v = static_cast<uint32_t>(GetLE(4)); }
    void F32(float& v) { v = std::bit_cast<float>(static_cast<uint32_t>(GetLE(4))); }
    void F64(double& v) { v = std::bit_cast<double>(GetLE(8)); }
    template <size_t N> void Str(TShortString<N>& s) { Bytes(s.Raw.data(), N + 1); }
    template <size_t N> void Raw(std::array<uint8_t, N>& a) { Bytes(a.data(), N); }
    size_t Pos = 0;

private:
    uint64_t GetLE(int n) {
        uint64_t v = 0;
        // Each byte is widened to 64 bits before the shift; as a plain int it could not be shifted
        // by the 32 to 56 bits that an eight-byte value needs.
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(P[Pos++]) << (8 * i);
        return v;
    }
    void Bytes(uint8_t* dst, size_t n) {
        std::memcpy(dst, P + Pos, n);
        Pos += n;
    }
    const uint8_t* P;
};

// In this and the other visitors the order and width of the calls are the stored format. Moving,
// adding or resizing a field shifts what follows and makes existing blocks unreadable.
template <class V, class S> void VisitGraphStyle(V& v, S& s) {
    v.U8(s.HideOCVpts);
    v.U8(s.XY1prop);
    v.Str(s.Text);
    v.Str(s.ReservedText);
    v.Str(s.GraphReprName);
    v.U8(s.GraphReprPredefined);
}

template <class V, class S> void VisitChartLook(V& v, S& s) {
    v.I32(s.Left);
    v.I32(s.Top);
    v.I32(s.Height);
    v.I32(s.Width);
    v.U8(s.WState);
    v.U32(s.BackColor);
    v.U8(s.TitleVisible);
    v.U32(s.TitleColor);
    v.Str(s.TitleFontName);
    v.U8(s.TitleFontSize);
    v.U8(s.TitleFontStyle);
    v.U8(s.TitleDock);
    v.I32(s.TitlePositionX);
    v.I32(s.TitlePositionY);
    v.U8(s.LegendVisible);
    v.U8(s.LegendTransparency);
    v.U32(s.LegendBackColor);
    v.Str(s.LegendFontName);
    v.U8(s.LegendFontSize);
    v.U8(s.LegendFontStyle);
    v.U8(s.LegendDock);
    v.U8(s.LegendDockPosition);
    v.I32(s.LegendPositionX);
    v.I32(s.LegendPositionY);
    v.Str(s.AxesFontName);
    v.U8(s.AxesFontSize);
    // The reserved bytes travel along, so decoding and encoding again gives them back unchanged.
    v.Raw(s.Reserved);
    v.U8(s.ShowOrigin);
    v.U32(s.OriginColor);
    v.U8(s.OriginStyle);
    v.U8(s.OriginSize);
}

// Writes 26 single bytes. Looping over pointers works because the listed fields share one type;
// Unit_R_div stands last, apart from the other resistance fields, and must stay there to keep the
// offsets.
template <class V, class S> void VisitGraphUnits(V& v, S& s) {
    for (auto* f :
         {&s.Use_unit_time, &s.Unit_time,  &s.Use_unit_E,        &s.Unit_E,        &s.Use_unit_I,
          &s.Unit_I,        &s.Unit_I_div, &s.Use_unit_Q,        &s.Unit_Q,        &s.Unit_Q_div,
          &s.Use_unit_freq, &s.Unit_freq,  &s.Use_unit_R,        &s.Unit_R,        &s.Use_unit_W,
          &s.Unit_W,        &s.Unit_W_div, &s.Use_unit_energy,   &s.Unit_energy,   &s.Unit_energy_div,
          &s.CvtPotToRef2,  &s.Ref2Indx,   &s.Use_unit_capacity, &s.Unit_capacity, &s.Unit_capacity_div,
          &s.Unit_R_div})
        v.U8(*f);
}

template <class V, class S> void VisitAxisStyle(V& v, S& s) {
    v.Str(s.Name);
    v.Str(s.ShortName);
    v.U8(s.AxisEnabled);
    v.U8(s.DrawGrid);
    v.U32(s.GridColor);
    v.U8(s.GridStyle);
    v.F64(s.StartPos);
    v.F64(s.EndPos);
    v.Str(s.Title);
    v.U32(s.Color);
    v.U8(s.ScientNotation);
    v.F64(s.Min);
    v.F64(s.Max);
    v.U8(s.Inverted);
    v.U8(s.ProcessID);
    v.U8(s.AutoScale);
    v.U8(s.TitleAuto);
    v.Str(s.ProcessExpr);
    v.U8(s.AutoScroll);
}

// The fields are packed without padding, 18 bytes in all: LineColor starts at offset 2 and
// PointsColor at 14. Copying the struct's memory would not give this layout.
template <class V, class S> void VisitTraceLineStyle(V& v, S& s) {
    v.U8(s.FastDisplay);
    v.U8(s.UnderSampling);
    v.U32(s.LineColor);
    v.U8(s.DrawLines);
    v.U8(s.LineStyle);
    v.U8(s.LineSize);
    v.U8(s.DrawPoints);
    v.U8(s.PointsStyle);
    v.U8(s.PointsSize);
    v.U8(s.PointsTransparency);
    v.U8(s.HollowPoints);
    v.U32(s.PointsColor);
}

// XVar and YVar take two bytes each because variable ids run up to 440; they are the pair that
// TraceInfoHasVariables tests.
template <class V, class S> void VisitTraceParams(V& v, S& s) {
    v.U8(s.OldXVar);
    v.U8(s.OldYVar);
    v.U8(s.Y2Axis);
    v.F32(s.frequency);
    v.U8(s.HLightSel);
    v.I32(s.HLightNum);
    v.Str(s.Title);
    v.U16(s.XVar);
    v.U16(s.YVar);
}

// The array starts zeroed, so a byte the visitor does not reach is 0 and equal values give equal
// bytes. Size has to cover everything the visitor writes.
template <size_t Size, class T, class F> std::array<uint8_t, Size> EncodeWith(const T& value, F visit) {
    std::array<uint8_t, Size> bytes{};
    TWriter w(bytes.data());
    visit(w, value);
    return bytes;
}

template <class T, class F> T DecodeWith(const uint8_t* bytes, F visit) {
    T value;
    TReader r(bytes);
    visit(r, value);
    return value;
}

// Looks at encoded bytes, so characters left behind the end of a short text count as content too.
template <class T> bool AllZero(const T& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// The reason is stored before the throw, so a caller that passes both gets the text either way.
// The result is false in every case, which lets the checks write "return Fail(...)".
bool Fail(bool raise, std::string* reason, const char* text) {
    if (reason) *reason = text;
    if (raise) throw std::runtime_error(text);
    return false;
}

constexpr uint32_t kTraceColors[9] = {0xFF0000, 0x0000FF, 0x008000, 0x800080, 0xFF00FF,
                                      0x808080, 0x808000, 0x800000, 0x000080};

} // namespace

// The generic lambda is needed because a function template cannot be passed as an argument itself;
// it picks the visitor for the writer here and for the reader in the decode function below.
std::array<uint8_t, kGraphStyleSize> EncodeGraphStyle(const TGraphStyle& s) {
    return EncodeWith<kGraphStyleSize>(s, [](auto& v, auto& x) { VisitGraphStyle(v, x); });
}
TGraphStyle DecodeGraphStyle(const uint8_t* b) {
    return DecodeWith<TGraphStyle>(b, [](auto& v, auto& x) { VisitGraphStyle(v, x); });
}
std::array<uint8_t, kChartLookSize> EncodeChartLook(const TChartLook& s) {
    return EncodeWith<kChartLookSize>(s, [](auto& v, auto& x) { VisitChartLook(v, x); });
}
TChartLook DecodeChartLook(const uint8_t* b) {
    return DecodeWith<TChartLook>(b, [](auto& v, auto& x) { VisitChartLook(v, x); });
}
std::array<uint8_t, kGraphUnitsSize> EncodeGraphUnits(const TGraphUnits& s) {
    return EncodeWith<kGraphUnitsSize>(s, [](auto& v, auto& x) { VisitGraphUnits(v, x); });
}
TGraphUnits DecodeGraphUnits(const uint8_t* b) {
    return DecodeWith<TGraphUnits>(b, [](auto& v, auto& x) { VisitGraphUnits(v, x); });
}
std::array<uint8_t, kAxisStyleSize> EncodeAxisStyle(const TAxisStyle& s) {
    return EncodeWith<kAxisStyleSize>(s, [](auto& v, auto& x) { VisitAxisStyle(v, x); });
}
TAxisStyle DecodeAxisStyle(const uint8_t* b) {
    return DecodeWith<TAxisStyle>(b, [](auto& v, auto& x) { VisitAxisStyle(v, x); });
}
std::array<uint8_t, kTraceLineStyleSize> EncodeTraceLineStyle(const TTraceLineStyle& s) {
    return EncodeWith<kTraceLineStyleSize>(s, [](auto& v, auto& x) { VisitTraceLineStyle(v, x); });
}
TTraceLineStyle DecodeTraceLineStyle(const uint8_t* b) {
    return DecodeWith<TTraceLineStyle>(b, [](auto& v, auto& x) { VisitTraceLineStyle(v, x); });
}
std::array<uint8_t, kTraceParamsSize> EncodeTraceParams(const TTraceParams& s) {
    return EncodeWith<kTraceParamsSize>(s, [](auto& v, auto& x) { VisitTraceParams(v, x); });
}
TTraceParams DecodeTraceParams(const uint8_t* b) {
    return DecodeWith<TTraceParams>(b, [](auto& v, auto& x) { VisitTraceParams(v, x); });
}

// The buffer starts zeroed, so a gap between parts would hold 0. Each part goes to its own offset,
// so the order of the put calls does not matter.
std::array<uint8_t, kGraphSetupSize> EncodeGraphSetup(const TGraphSetup& s) {
    std::array<uint8_t, kGraphSetupSize> out{};
    auto put = [&out](size_t offset, const auto& part) {
        std::memcpy(out.data() + offset, part.data(), part.size());
    };
    put(0, EncodeGraphStyle(s.Style));
    put(kOffChartLook, EncodeChartLook(s.Look));
    put(kOffGraphUnits, EncodeGraphUnits(s.Units));
    put(kOffXAxis, EncodeAxisStyle(s.XAxis));
    put(kOffY1Axis, EncodeAxisStyle(s.Y1Axis));
    put(kOffY2Axis, EncodeAxisStyle(s.Y2Axis));
    TWriter w(out.data() + kOffTraceCount);
    w.I32(s.TraceCount);
    // Runs over all kMaxTraces slots and not just TraceCount, which keeps the block's size fixed
    // and preserves the styles of unused slots.
    for (int i = 0; i < kMaxTraces; ++i) {
        // Slot i starts at kOffTraces + i * kTraceStyleSize, with the line style first and the
        // trace parameters directly behind it. DecodeGraphSetup repeats this arithmetic and has to
        // change with it.
        const size_t at = kOffTraces + kTraceStyleSize * static_cast<size_t>(i);
        put(at, EncodeTraceLineStyle(s.Traces[i].Line));
        put(at + kTraceLineStyleSize, EncodeTraceParams(s.Traces[i].Params));
    }
    return out;
}

// Reads at fixed offsets without a length check, so b must point to at least kGraphSetupSize
// bytes. Values are taken as stored; the Check functions judge them separately.
TGraphSetup DecodeGraphSetup(const uint8_t* b) {
    TGraphSetup s;
    s.Style = DecodeGraphStyle(b);
    s.Look = DecodeChartLook(b + kOffChartLook);
    s.Units = DecodeGraphUnits(b + kOffGraphUnits);
    s.XAxis = DecodeAxisStyle(b + kOffXAxis);
    s.Y1Axis = DecodeAxisStyle(b + kOffY1Axis);
    s.Y2Axis = DecodeAxisStyle(b + kOffY2Axis);
    TReader r(b + kOffTraceCount);
    r.I32(s.TraceCount);
    for (int i = 0; i < kMaxTraces; ++i) {
        const size_t at = kOffTraces + kTraceStyleSize * static_cast<size_t>(i);
        s.Traces[i].Line = DecodeTraceLineStyle(b + at);
        s.Traces[i].Params = DecodeTraceParams(b + at + kTraceLineStyleSize);
    }
    return s;
}

void InitGraphStyle(TGraphStyle& style) {
    style = TGraphStyle{};
    style.Text = "Title";
}

// These values pass CheckChartLook as long as Arial is installed or fonts are ignored, so a
// changed default should stay within the limits tested there.
void InitChartLook(TChartLook& look) {
    look = TChartLook{};
    look.Left = 0;
    look.Top = 0;
    look.Height = 100;
    look.Width = 100;
    look.WState = 0;
    look.BackColor = 0xFFFFFF;
    look.TitleVisible = 0;
    look.TitleColor = 0;
    look.TitleFontName = "Arial";
    look.TitleFontSize = 12;
    look.TitleFontStyle = 1;
    look.TitleDock = 1;
    look.LegendVisible = 1;
    look.LegendTransparency = 0;
    look.LegendBackColor = 0xFFFFFF;
    look.LegendFontName = "Arial";
    look.LegendFontSize = 8;
    look.LegendFontStyle = 0;
    look.LegendDock = 1;
    look.LegendDockPosition = 2;
    look.LegendPositionX = 10;
    look.LegendPositionY = 10;
    look.AxesFontName = "Arial";
    look.AxesFontSize = 8;
    look.ShowOrigin = 1;
    look.OriginColor = 0x0080FF;
    look.OriginStyle = 0;
    look.OriginSize = 1;
}

// Use_unit_capacity and Unit_R_div survive the reset, so u must hold meaningful values on entry.
// They are saved first because the assignment overwrites the whole record.
void InitGraphUnits(TGraphUnits& u) {
    const uint8_t keepCapacity = u.Use_unit_capacity;
    const uint8_t keepRDiv = u.Unit_R_div;
    u = TGraphUnits{};
    u.Unit_time = 3;
    u.Unit_I = 1;
    u.Unit_Q = 1;
    u.Unit_freq = 2;
    u.Unit_R = 2;
    u.Unit_energy = 1;
    u.Unit_capacity = 2;
    u.Use_unit_capacity = keepCapacity;
    u.Unit_R_div = keepRDiv;
}

// Any number other than the three axis constants sets no name, and CheckAxisStyle accepts only the
// three names given here.
void InitAxisStyle(TAxisStyle& style, int axisNumber) {
    style = TAxisStyle{};
    switch (axisNumber) {
    case kAxisX:
        style.Name = "X-Axis";
        style.ShortName = "X";
        style.DrawGrid = 1;
        break;
    case kAxisY1:
        style.Name = "Y1-Axis";
        style.ShortName = "Y1";
        style.DrawGrid = 1;
        break;
    case kAxisY2:
        style.Name = "Y2-Axis";
        style.ShortName = "Y2";
        style.DrawGrid = 0;
        style.Min = 0;
        style.Max = 1.0;
        break;
    default:
        break;
    }
    // Starts disabled; MergeAxisData later takes the enabled state from the setup that describes
    // the data.
    style.AxisEnabled = 0;
    style.GridColor = 0xC0C0C0;
    style.GridStyle = 0;
    // Has to follow the switch, which sets the short name used as the first title.
    style.Title = style.ShortName.Str();
    style.StartPos = 0;
    style.EndPos = 100;
    style.AutoScale = 1;
    style.TitleAuto = 1;
    style.Color = 0;
}

uint32_t DefaultTraceColor(int n) {
    if (n < 1) n = 1;
    // Wraps the 1-based trace number into 1..9: 9 stays 9, 10 becomes 1 and 12 becomes 3, the
    // colour 0x008000. Numbers below 1 were raised to 1 above, so the index stays inside the
    // table.
    const int k = n - 9 * ((n - 1) / 9);
    return kTraceColors[k - 1];
}

void InitTraceLineStyle(TTraceLineStyle& s, int traceNumber) {
    s = TTraceLineStyle{};
    s.FastDisplay = 1;
    s.UnderSampling = 0;
    s.LineColor = DefaultTraceColor(traceNumber);
    s.DrawLines = 1;
    s.LineStyle = 0;
    s.LineSize = 1;
    s.DrawPoints = 0;
    s.PointsStyle = 5;
    s.PointsSize = 2;
    s.PointsTransparency = 0;
    s.HollowPoints = 0;
    // Points take the line's colour, so this must come after LineColor is set.
    s.PointsColor = s.LineColor;
}

void InitTraceStyle(TTraceStyle& style, int traceNumber) {
    InitTraceLineStyle(style.Line, traceNumber);
    ClearTraceInfo(style.Params);
}

void ClearTraceInfo(TTraceParams& params) {
    params = TTraceParams{};
}

// Clears the data side of every slot, also those past the old count, and leaves the line styles
// untouched.
void ClearTraceInfos(TGraphSetup& setup) {
    setup.TraceCount = 0;
    for (auto& t : setup.Traces)
        ClearTraceInfo(t.Params);
}

void InitGraphSetup(TGraphSetup& setup) {
    setup = TGraphSetup{};
    InitGraphStyle(setup.Style);
    InitChartLook(setup.Look);
    const TGraphWinPlacement& p = kDefaultGraphWinPlacement;
    // The placement must be set after InitChartLook, which would otherwise put back its own 100 by
    // 100 window.
    setup.Look.Left = p.Left;
    setup.Look.Top = p.Top;
    setup.Look.Height = p.Height;
    setup.Look.Width = p.Width;
    setup.Look.WState = p.WState;
    InitGraphUnits(setup.Units);
    InitAxisStyle(setup.XAxis, 1);
    InitAxisStyle(setup.Y1Axis, 2);
    InitAxisStyle(setup.Y2Axis, 3);
    setup.TraceCount = 0;
    // Trace numbers start at 1 while slots start at 0, so slot 0 gets the first colour of the
    // table.
    for (int i = 0; i < kMaxTraces; ++i)
        InitTraceStyle(setup.Traces[i], i + 1);
}

// Only adjusts the ordinary defaults, so InitGraphSetup has to run first; called later it would
// switch the grids and the origin on again.
void InitGraph3DSetup(TGraphSetup& setup) {
    InitGraphSetup(setup);
    setup.Look.ShowOrigin = 0;
    setup.XAxis.DrawGrid = 0;
    setup.Y1Axis.DrawGrid = 0;
    setup.Y2Axis.DrawGrid = 0;
    for (auto& t : setup.Traces)
        t.Line.PointsStyle = 0;
}

void InitGraphWindowSetups(std::array<TGraphSetup, 4>& setups) {
    for (auto& s : setups)
        InitGraphSetup(s);
}

bool IsFontInstalled(const std::string& fontName) {
    const auto check = GraphModelServices().InstalledFont.Get();
    // Without an installed font service the answer is false for every name, so CheckChartLook then
    // fails unless it is told to ignore fonts.
    return check && check(fontName);
}

// Stops at the first failed test, and that one gives the reason or the exception text. ignoreFonts
// skips just the three name look-ups; sizes and styles are still tested.
bool CheckChartLook(const TChartLook& look, bool raise, std::string* reason, bool ignoreFonts) {
    const auto installed = [ignoreFonts](const TShortString<100>& name) {
        return ignoreFonts || IsFontInstalled(name.Str());
    };
    if (AllZero(EncodeChartLook(look))) return Fail(raise, reason, "undefined style");
    if (!installed(look.TitleFontName)) return Fail(raise, reason, "invalid title font name");
    if (look.TitleFontSize < 6 || look.TitleFontSize > 20)
        return Fail(raise, reason, "invalid title font size");
    if (look.TitleFontStyle > 3) return Fail(raise, reason, "invalid title font style");
    if (!installed(look.AxesFontName)) return Fail(raise, reason, "invalid axes font name");
    if (look.AxesFontSize < 6 || look.AxesFontSize > 20) return Fail(raise, reason, "invalid axes font size");
    if (look.LegendTransparency > 100) return Fail(raise, reason, "invalid legend transparency value");
    if (!installed(look.LegendFontName)) return Fail(raise, reason, "invalid legend font name");
    if (look.LegendFontSize < 6 || look.LegendFontSize > 20)
        return Fail(raise, reason, "invalid legend font size");
    if (look.LegendFontStyle > 3) return Fail(raise, reason, "invalid legend font style");
    if (look.OriginStyle > 5) return Fail(raise, reason, "invalid origin line style");
    return true;
}

bool CheckAxisStyle(const TAxisStyle& style, bool raise, std::string* reason) {
    if (AllZero(EncodeAxisStyle(style))) return Fail(raise, reason, "undefined style");
    const std::string name = style.Name.Str();
    // The names are fixed identifiers, compared exactly and with case; the text meant for display
    // is Title.
    if (name != "X-Axis" && name != "Y1-Axis" && name != "Y2-Axis")
        return Fail(raise, reason, "invalid axis name");
    if (style.GridStyle > 5) return Fail(raise, reason, "invalid grid style");
    // Written so that a NaN position fails too.
    if (!(style.StartPos >= 0 && style.StartPos <= 100 && style.EndPos >= 0 && style.EndPos <= 100 &&
          style.StartPos < style.EndPos))
        return Fail(raise, reason, "invalid axis position");
    if (style.ProcessID > 9) return Fail(raise, reason, "invalid process");
    return true;
}

bool CheckTraceLineStyle(const TTraceLineStyle& style, bool raise, std::string* reason) {
    if (AllZero(EncodeTraceLineStyle(style))) return Fail(raise, reason, "undefined style");
    if (style.LineStyle > 5) return Fail(raise, reason, "invalid pen style");
    if (style.PointsTransparency > 100) return Fail(raise, reason, "invalid transparency value");
    return true;
}

// An all-zero record counts as undefined, so a slot that holds no trace data at all is refused
// rather than accepted as empty.
bool CheckTraceInfo(const TTraceParams& params, bool raise, std::string* reason) {
    if (AllZero(EncodeTraceParams(params))) return Fail(raise, reason, "undefined info");
    if (params.frequency < 0) return Fail(raise, reason, "invalid frequency selection");
    return true;
}

// The parameters are looked at only when the line style passes, so the reason always belongs to
// the first fault found.
bool IsValidTraceStyle(const TTraceStyle& style, bool raise, std::string* reason) {
    return CheckTraceLineStyle(style.Line, raise, reason) && CheckTraceInfo(style.Params, raise, reason);
}

// Zeroes the bytes behind the end of each text. It covers each field the visitors store with Str;
// a new text field needs a line here, or two setups that look the same could compare as different.
void NormalizeGraphSetup(TGraphSetup& s) {
    s.Style.Text.ZeroTail();
    s.Style.ReservedText.ZeroTail();
    s.Style.GraphReprName.ZeroTail();
    s.Look.TitleFontName.ZeroTail();
    s.Look.LegendFontName.ZeroTail();
    s.Look.AxesFontName.ZeroTail();
    for (TAxisStyle* a : {&s.XAxis, &s.Y1Axis, &s.Y2Axis}) {
        a->Name.ZeroTail();
        a->ShortName.ZeroTail();
        a->Title.ZeroTail();
        a->ProcessExpr.ZeroTail();
    }
    for (auto& t : s.Traces)
        t.Params.Title.ZeroTail();
}

// Normalises copies, so neither argument changes. All trace slots take part, also those past
// TraceCount, and numbers are compared by their bits: 0.0 and -0.0 differ, while a NaN equals the
// same NaN.
bool SameGraphSetup(const TGraphSetup& a, const TGraphSetup& b) {
    TGraphSetup na = a;
    TGraphSetup nb = b;
    NormalizeGraphSetup(na);
    NormalizeGraphSetup(nb);
    return EncodeGraphSetup(na) == EncodeGraphSetup(nb);
}

void CopyStyleName(TGraphSetup& target, const TGraphSetup& source) {
    target.Style.GraphReprName = source.Style.GraphReprName.Str();
    target.Style.GraphReprPredefined = source.Style.GraphReprPredefined;
}

// Takes over what depends on the data. The automatic flags are read from the target, so a title or
// range fixed there is kept whatever the source says.
void MergeAxisData(TAxisStyle& target, const TAxisStyle& source) {
    target.AxisEnabled = source.AxisEnabled;
    target.Color = source.Color;
    if (target.TitleAuto) target.Title = source.Title.Str();
    if (target.AutoScale) {
        target.Min = source.Min;
        target.Max = source.Max;
    }
}

// The target keeps its appearance, such as colours, fonts, units and line styles, and receives
// window placement, title and legend positions, axis data and trace parameters from the source.
void MergeGraphData(TGraphSetup& target, const TGraphSetup& source) {
    target.Look.Left = source.Look.Left;
    target.Look.Top = source.Look.Top;
    target.Look.Height = source.Look.Height;
    target.Look.Width = source.Look.Width;
    target.Look.WState = source.Look.WState;
    target.Look.TitlePositionX = source.Look.TitlePositionX;
    target.Look.TitlePositionY = source.Look.TitlePositionY;
    target.Look.LegendPositionX = source.Look.LegendPositionX;
    target.Look.LegendPositionY = source.Look.LegendPositionY;
    MergeAxisData(target.XAxis, source.XAxis);
    MergeAxisData(target.Y1Axis, source.Y1Axis);
    MergeAxisData(target.Y2Axis, source.Y2Axis);
    target.TraceCount = source.TraceCount;
    // All slots are copied, so parameters left in the target from a larger number of traces do not
    // remain.
    for (int i = 0; i < kMaxTraces; ++i)
        target.Traces[i].Params = source.Traces[i].Params;
}

void ResetAxisDataFields(TAxisStyle& style) {
    style.ProcessID = 0;
    // Setting the length byte to 0 empties the title; its old characters stay behind in Raw until
    // ZeroTail clears them.
    style.Title.Raw[0] = 0;
    style.AutoScale = 1;
}

bool TraceInfoHasVariables(const TTraceParams& params) {
    return params.XVar != 0 && params.YVar != 0;
}

// The count is tested first, because slot 0 may still hold old parameters when there are no
// traces.
bool HasFirstTraceVariables(const TGraphSetup& setup) {
    return setup.TraceCount > 0 && TraceInfoHasVariables(setup.Traces[0].Params);
}

// Adds a margin around the data. On a logarithmic axis it is a factor, so 10 to 1000 becomes about
// 9.09 to 1100 and a positive minimum stays positive.
void ExpandAxisRange(bool logarithmic, double& min, double& max) {
    if (logarithmic) {
        max = max * 1.1;
        min = min / 1.1;
        return;
    }
    // The margin is 2 % of the span, so 0 to 100 becomes -2 to 102. A single value has no span and
    // uses its own size: 50 becomes 49 to 51. It is computed once, before max changes, so both
    // ends move equally.
    const double d = (max == min) ? std::fabs(max) * 0.02 : std::fabs(max - min) * 0.02;
    max += d;
    min -= d;
}

} // namespace lu::graphs
