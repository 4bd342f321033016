/*
 * Carries one chart's setup between a stored TGraphSetup and the live QCustomPlot objects, in both
 * directions, and scales the axes to the trace data. The member Setup is the shared state: the
 * applying methods write it along with the chart objects, and the reading methods refresh it from
 * the chart before copying it out. Apply runs the parts in a fixed order, from style, look and
 * units through the stacked areas to the axes, line styles and titles, since later parts work on
 * what earlier ones set up. Range changes go through AutoScale, fixed bounds, scrolling or the
 * equal scale, and the AutoScale flags in Setup record which axes follow the data. A 3D chart
 * shares this code but has no title element, origin lines or stacked area.
 */
#include "graphs/windows/ui/GraphSetupControler.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "foundation/LuUtils.h"
#include "foundation/UserSettings.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/windows/ChartToolRules.h"
#include "graphs/windows/ScreenRatio.h"
#include "graphs/windows/ui/ChartAxisTicker.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

// Names of dynamic Qt properties on the axis object. QCPAxis has no field for a position in
// percent of the chart, so ApplyAxisStyle leaves the two values there and ReadAxisStyle picks them
// up again.
constexpr const char* kStartPos = "luStartPos";
constexpr const char* kEndPos = "luEndPos";
// QCustomPlot's exponent format with powers of ten written out. ReadAxisStyle compares an axis's
// format with this very text to recover the scientific flag, so both directions must use the same
// constant.
constexpr const char* kScientificFormat = "eb";
constexpr int kScientificPrecision = 4;
// Layouts tried at most until the plot's size holds under the equal scale's ranges.
constexpr int kEqualScaleLayoutPasses = 4;

// An unknown name gives 0, for which AxisOfNumber returns null; that is how ApplyAxisStyle refuses
// a style whose name fits no axis.
int AxisNumberOfName(const std::string& name) {
    if (name == "X-Axis") return 1;
    if (name == "Y1-Axis") return 2;
    if (name == "Y2-Axis") return 3;
    return 0;
}

// Text made only of blanks comes back empty, which ApplyChartLook relies on to treat a blank title
// as no title.
std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A size of 0 or less leaves Qt's default point size in place, because setPointSize accepts only
// positive values.
QFont LookFont(const std::string& family, int size, int styleCode) {
    QFont f(platform::FromWin1252(family));
    if (size > 0) f.setPointSize(size);
    SetFontStyleCode(f, styleCode);
    return f;
}

} // namespace

// With a null chart only Setup gets its defaults and nothing is connected. The title and the
// origin lines exist on a 2D chart only, so a null Title or XOrigin is a normal state that the
// other methods test for.
TGraphSetupControler::TGraphSetupControler(QCustomPlot* chart, bool view3D)
    : ChartPlot(chart), View3D(view3D) {
    if (View3D)
        InitGraph3DSetup(Setup);
    else
        InitGraphSetup(Setup);
    if (!ChartPlot) return;
    // The second Y axis starts hidden; ApplyAxisStyle or ShowAxesInUse shows it once a trace uses
    // it.
    ChartPlot->yAxis2->setVisible(false);
    for (QCPAxis* axis : {ChartPlot->xAxis, ChartPlot->yAxis, ChartPlot->yAxis2}) {
        // The ticker comes before the hooks, since InstallTickerHooks sets its values on the
        // ticker the axis holds at that moment.
        InstallChartTicker(axis, false);
        InstallTickerHooks(axis);
    }
    FollowAxisLengths(ChartPlot);
    if (!View3D) {
        Title = new QCPTextElement(ChartPlot, QString(), QFont());
        Title->setObjectName("chartTitle");
        // Pushes the plot area down to row 1, which frees cell (0, 0) for the title. Code that
        // needs the plot's row searches for it, because ShowTitle adds and removes this row.
        ChartPlot->plotLayout()->insertRow(0);
        ChartPlot->plotLayout()->addElement(0, 0, Title);
        TitleShown = true;
        XOrigin = new QCPItemStraightLine(ChartPlot);
        XOrigin->setObjectName("ctXColorLine");
        // A straight item line runs endlessly through its two points: (0,0) and (0,1) give the
        // vertical line at X = 0, and the second item's (0,0) and (1,0) give the horizontal line
        // at Y = 0.
        XOrigin->point1->setCoords(0, 0);
        XOrigin->point2->setCoords(0, 1);
        YOrigin = new QCPItemStraightLine(ChartPlot);
        YOrigin->setObjectName("ctYColorLine");
        YOrigin->point1->setCoords(0, 0);
        YOrigin->point2->setCoords(1, 0);
        for (auto* line : {XOrigin, YOrigin}) {
            line->setSelectable(false);
            line->setVisible(false);
        }
        // Before each paint: the origin lines show only while their value lies inside the axis range, and
        // texts that no longer describe the traces are made again.
        QObject::connect(ChartPlot, &QCustomPlot::beforeReplot, ChartPlot, [this] {
            UpdateColorLines();
            if (Traces && Traces->TitlesStale) RetitleTraces();
        });
    }
}

// A controler with no trace list attached counts as having traces, so its legend follows
// LegendShown alone. An attached but empty list hides the legend and the origin lines.
bool TGraphSetupControler::HasTraces() const {
    return !Traces || Traces->Count() > 0;
}

void TGraphSetupControler::SetLegendShown(bool shown) {
    // Keeps the wish apart from the actual visibility. An empty chart hides its legend without
    // forgetting that it was asked for, and UpdateColorLines brings it back when traces arrive.
    LegendShown = shown;
    if (ChartPlot) ChartPlot->legend->setVisible(LegendShown && HasTraces());
}

void TGraphSetupControler::UpdateColorLines() {
    if (!XOrigin || !YOrigin) return;
    // This runs inside the chart's signal before a paint, so an exception ends in a beep here
    // instead of passing out through Qt's signal code.
    try {
        const bool traces = HasTraces();
        ChartPlot->legend->setVisible(LegendShown && traces);
        // Both ends of the range count as inside, and an empty range holds nothing. With the value
        // 0, a range of 0 to 10 shows the line and a range of 1 to 10 hides it.
        const auto inside = [](const QCPAxis* axis, double value) {
            const QCPRange r = axis->range();
            return r.lower < r.upper && value >= r.lower && value <= r.upper;
        };
        XOrigin->setVisible(OriginShown && traces && inside(ChartPlot->xAxis, XOrigin->point1->coords().x()));
        YOrigin->setVisible(OriginShown && traces && inside(ChartPlot->yAxis, YOrigin->point1->coords().y()));
    } catch (...) {
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
    }
}

TGraphSetupControler::~TGraphSetupControler() {
    // The tickers belong to the chart, which may outlive the controler.
    if (!ChartPlot) return;
    // Goes through every plot area, the lower stacked one included. Each ticker's SinglePoint
    // callback captures this controler, and a ticker still holding it would call into a destroyed
    // object at the chart's next layout.
    for (QCPAxisRect* area : ChartPlot->axisRects())
        for (QCPAxis* axis : area->axes())
            if (auto ticker = axis->ticker().dynamicCast<TChartAxisTicker>()) ticker->SinglePoint = nullptr;
}

void TGraphSetupControler::InstallTickerHooks(QCPAxis* axis) {
    // The program's increment for the bottom axis (and the left one of the 3D view), at most 10
    // labels on the 2D chart and 6 on the 3D chart.
    auto ticker = axis->ticker().dynamicCast<TChartAxisTicker>();
    // An axis with another kind of ticker has no hooks to set and is left as it is.
    if (!ticker) return;
    ticker->OwnIncrement = axis == ChartPlot->xAxis || (View3D && axis == ChartPlot->yAxis);
    ticker->MaxLabels = View3D ? 6 : 10;
    // The answer is worked out each time the ticker asks, so it stays right while traces and
    // points come and go.
    ticker->SinglePoint = [this] { return SinglePoint(); };
}

void TGraphSetupControler::LoadCurrentStyle() {
    // The program's current graph type (its defaults when there is none); a 3D chart keeps its own
    // defaults, the graph types being looks of 2D charts.
    if (View3D)
        InitGraph3DSetup(Setup);
    else
        GraphSetupList().GetCurrent(Setup);
}

// ---- graph style and title ------------------------------------------------------------------------

void TGraphSetupControler::ShowTitle(bool visible) {
    // The test against TitleShown keeps a second call from inserting another row or taking out an
    // element that is no longer in the layout.
    if (!Title || visible == TitleShown) return;
    auto* layout = ChartPlot->plotLayout();
    if (visible) {
        layout->insertRow(0);
        layout->addElement(0, 0, Title);
    } else {
        // Hiding alone would leave the row's space empty, so the element leaves the layout. take
        // does not delete it, which lets a later call add the same element again, and simplify
        // drops the emptied row.
        layout->take(Title);
        layout->simplify();
    }
    TitleShown = visible;
    Title->setVisible(visible);
}

void TGraphSetupControler::SetGraphStyle(const TGraphStyle& style) {
    Setup.Style = style;
    // The added line break leaves an empty line between the title and the plot; GetGraphStyle cuts
    // it off again.
    if (Title) Title->setText(platform::FromWin1252(style.Text.Str()) + "\n");
}

void TGraphSetupControler::GetGraphStyle(TGraphStyle& style) {
    // Refreshes Setup.Style from the title on screen before copying it. Only the first line is
    // kept, at most 100 characters, so the line break added by SetGraphStyle never reaches the
    // setup.
    if (Title) {
        const QString text = Title->text();
        const std::string first = platform::ToWin1252(text.section('\n', 0, 0));
        Setup.Style.Text = first.substr(0, 100);
    }
    style = Setup.Style;
}

// ---- chart look ----------------------------------------------------------------------------------

void TGraphSetupControler::GetChartLook(TChartLook& look) {
    // Starts from a fresh look, so fields that nothing below fills have their defaults. The window
    // placement is read even without a chart, but Setup.Look is refreshed only when there is one.
    look = TChartLook{};
    if (ReadWindowPlacement) ReadWindowPlacement(look);
    if (!ChartPlot) return;
    // Gives back the font name the setup asked for while the chart still draws its substitute, so
    // reading and saving a setup does not replace a font that is missing here. If the drawn family
    // has since changed, the drawn name wins.
    auto asked = [](const TFontChoice& choice, const QFont& font) {
        const std::string drawn = platform::ToWin1252(font.family());
        return (!choice.Asked.empty() && drawn == choice.Drawn) ? choice.Asked : drawn;
    };
    look.BackColor = StoredFromColor(ChartPlot->axisRect()->backgroundBrush().color());
    if (Title) {
        look.TitleVisible = TitleShown && Title->visible() ? 1 : 0;
        look.TitleColor = StoredFromColor(Title->textColor());
        look.TitleFontName = asked(TitleFont, Title->font());
        look.TitleFontSize = static_cast<uint8_t>(std::clamp(Title->font().pointSize(), 0, 255));
        look.TitleFontStyle = static_cast<uint8_t>(GetFontStyleCode(Title->font()));
        look.TitleDock = 1;
    }
    QCPLegend* legend = ChartPlot->legend;
    // A 2D chart stores the wish, not the visibility, because the legend is also hidden while
    // there are no traces.
    look.LegendVisible = (View3D ? legend->visible() : LegendShown) ? 1 : 0;
    const QColor legendColor = legend->brush().color();
    look.LegendBackColor = StoredFromColor(legendColor);
    // Turns opacity into a transparency percentage, the reverse of ApplyChartLook: alpha 1.0 gives
    // 0 and alpha 0.7 gives 30. Rounding is needed because the colour does not hold 0.7 exactly.
    look.LegendTransparency = static_cast<uint8_t>(std::lround(100.0 - legendColor.alphaF() * 100.0));
    look.LegendFontName = asked(LegendFont, legend->font());
    look.LegendFontSize = static_cast<uint8_t>(std::clamp(legend->font().pointSize(), 0, 255));
    look.LegendFontStyle = static_cast<uint8_t>(GetFontStyleCode(legend->font()));
    // Inset 0 is the legend, the element QCustomPlot itself places in the plot area. Any placement
    // other than border aligned reads as not docked.
    const auto placement = ChartPlot->axisRect()->insetLayout()->insetPlacement(0);
    look.LegendDock = placement == QCPLayoutInset::ipBorderAligned ? 1 : 0;
    look.LegendDockPosition = LegendDockPosition;
    // The position last applied or moved to, in chart pixels, not the place measured now; a docked
    // legend thus keeps its free position for later.
    look.LegendPositionX = LegendLeft;
    look.LegendPositionY = LegendTop;
    look.AxesFontName = asked(AxesFont, ChartPlot->xAxis->labelFont());
    look.AxesFontSize = static_cast<uint8_t>(std::clamp(ChartPlot->xAxis->labelFont().pointSize(), 0, 255));
    // ApplyChartLook gives both origin lines the same pen, so reading one of them is enough.
    if (!View3D && XOrigin) {
        look.ShowOrigin = OriginShown ? 1 : 0;
        look.OriginColor = StoredFromColor(XOrigin->pen().color());
        look.OriginStyle = static_cast<uint8_t>(PenStyleCodeOfPen(XOrigin->pen()));
        look.OriginSize = static_cast<uint8_t>(std::clamp(XOrigin->pen().width(), 0, 255));
    }
    Setup.Look = look;
}

// True only for a visible legend placed freely by the user. The check that inset 0 is the legend
// protects MoveLegendTo, which changes that inset by its index.
bool TGraphSetupControler::LegendIsCustom() const {
    if (!ChartPlot || !ChartPlot->legend->visible()) return false;
    auto* inset = ChartPlot->axisRect()->insetLayout();
    return inset->elementCount() > 0 && inset->elementAt(0) == ChartPlot->legend &&
           inset->insetPlacement(0) == QCPLayoutInset::ipFree;
}

void TGraphSetupControler::MoveLegendTo(int left, int top) {
    if (!LegendIsCustom()) return;
    auto* inset = ChartPlot->axisRect()->insetLayout();
    const QRect r = ChartPlot->axisRect()->rect();
    // The inset rectangle is held in fractions of the plot area: with the area's left edge at 50
    // and a width of 400, a legend at 150 gets (150 - 50) / 400 = 0.25. The minimum of 1 avoids a
    // division by zero before the first layout.
    const double w = std::max(r.width(), 1), h = std::max(r.height(), 1);
    const QRectF old = inset->insetRect(0);
    inset->setInsetRect(0, QRectF((left - r.left()) / w, (top - r.top()) / h, old.width(), old.height()));
    // The pixel position is kept in the members and in Setup, so that GetChartLook and a copy of
    // Setup agree on it.
    LegendLeft = left;
    LegendTop = top;
    Setup.Look.LegendPositionX = left;
    Setup.Look.LegendPositionY = top;
}

void TGraphSetupControler::KeepLegendInView() {
    if (!LegendIsCustom()) return;
    // The legend's place of the last layout; the layout follows the inset rectangle at the next paint.
    ChartPlot->plotLayout()->update(QCPLayoutElement::upLayout);
    const QRect l = ChartPlot->legend->outerRect();
    int left = l.left(), top = l.top();
    KeepInView(left, top, l.width(), l.height(), ChartPlot->width(), ChartPlot->height());
    // A legend already in view is left alone, so its stored position does not drift through
    // rounding.
    if (left == l.left() && top == l.top()) return;
    MoveLegendTo(left, top);
    ChartPlot->plotLayout()->update(QCPLayoutElement::upLayout); // drawn there from this paint on
}

// An unsound look or a missing chart returns false before any part of the chart is touched.
bool TGraphSetupControler::ApplyChartLook(const TChartLook& look) {
    // A font that is not installed is drawn with an installed one; the rest of the look must be sound.
    if (!CheckChartLook(look, false, nullptr, true) || !ChartPlot) return false;
    // The asked and the drawn names are remembered in pairs, which is what lets GetChartLook
    // return the asked one.
    TitleFont = {look.TitleFontName.Str(), SubstituteFontName(look.TitleFontName.Str())};
    LegendFont = {look.LegendFontName.Str(), SubstituteFontName(look.LegendFontName.Str())};
    AxesFont = {look.AxesFontName.Str(), SubstituteFontName(look.AxesFontName.Str())};

    if (!View3D) ChartPlot->axisRect()->setBackground(QBrush(ColorFromStored(look.BackColor)));
    if (Title) {
        TGraphStyle style;
        // Called for its side effect: it brings the text on screen into Setup.Style, which the
        // next line tests. The local copy is not used.
        GetGraphStyle(style);
        // A blank title takes no row even when the look asks for one.
        ShowTitle(look.TitleVisible != 0 && !Trimmed(Setup.Style.Text.Str()).empty());
        Title->setTextColor(ColorFromStored(look.TitleColor));
        Title->setFont(LookFont(TitleFont.Drawn, look.TitleFontSize, look.TitleFontStyle));
    }
    for (QCPAxis* axis : ChartPlot->axisRect()->axes()) {
        QFont label = LookFont(AxesFont.Drawn, look.AxesFontSize, 1);
        axis->setLabelFont(label);
        axis->setTickLabelFont(LookFont(AxesFont.Drawn, look.AxesFontSize, 0));
    }
    QCPLegend* legend = ChartPlot->legend;
    if (View3D)
        legend->setVisible(look.LegendVisible != 0);
    else
        SetLegendShown(look.LegendVisible != 0);
    // Kept for a docked legend as well, since GetChartLook reads the position back from these
    // members.
    LegendLeft = look.LegendPositionX;
    LegendTop = look.LegendPositionY;
    LegendDockPosition = look.LegendDockPosition;
    auto* inset = ChartPlot->axisRect()->insetLayout();
    if (look.LegendDock) {
        inset->setInsetPlacement(0, QCPLayoutInset::ipBorderAligned);
        // The top right corner also serves any dock position that the switch does not name.
        Qt::Alignment align = Qt::AlignRight | Qt::AlignTop;
        switch (look.LegendDockPosition) {
        case kLegendLeft:
            align = Qt::AlignLeft | Qt::AlignTop;
            break;
        case kLegendTop:
            align = Qt::AlignHCenter | Qt::AlignTop;
            break;
        case kLegendBottom:
            align = Qt::AlignHCenter | Qt::AlignBottom;
            break;
        default:
            break;
        }
        inset->setInsetAlignment(0, align);
    } else {
        inset->setInsetPlacement(0, QCPLayoutInset::ipFree);
        // The pixel position is converted with the plot area's size of the last layout, as in
        // MoveLegendTo. The width and height start at 0.3 of the area.
        const QRect r = ChartPlot->axisRect()->rect();
        const double w = std::max(r.width(), 1), h = std::max(r.height(), 1);
        inset->setInsetRect(
            0, QRectF((look.LegendPositionX - r.left()) / w, (look.LegendPositionY - r.top()) / h, 0.3, 0.3));
    }
    QColor legendColor = ColorFromStored(look.LegendBackColor);
    // A transparency of 30 gives an opacity of 0.7. Values above 100 are taken as 100, which keeps
    // the alpha from going below 0.
    legendColor.setAlphaF(1.0 - std::min<int>(look.LegendTransparency, 100) / 100.0);
    legend->setBrush(QBrush(legendColor));
    legend->setFont(LookFont(LegendFont.Drawn, look.LegendFontSize, look.LegendFontStyle));
    legend->setSelectedFont(LookFont(LegendFont.Drawn, look.LegendFontSize, look.LegendFontStyle | 1));
    if (!View3D && XOrigin && YOrigin) {
        for (auto* line : {XOrigin, YOrigin}) {
            QPen pen(ColorFromStored(look.OriginColor));
            pen.setWidth(look.OriginSize);
            SetPenStyleCodeOnPen(look.OriginStyle, pen);
            line->setPen(pen);
        }
        // Only the wish is set here; UpdateColorLines then decides whether each line shows for the
        // present ranges and traces.
        OriginShown = look.ShowOrigin != 0;
        UpdateColorLines();
    }
    Setup.Look = look;
    ReplotChart(ChartPlot);
    return true;
}

// ---- axes ----------------------------------------------------------------------------------------

void TGraphSetupControler::ShowAxesInUse() {
    // Only ever shows axes. One that no trace uses keeps its visibility, so hiding it is left to
    // ApplyAxisStyle.
    if (!Traces) return;
    for (int n = kAxisX; n <= kAxisY2; ++n)
        if (QCPAxis* axis = AxisOfNumber(n); axis && Traces->List().UsesAxis(n)) axis->setVisible(true);
}

// Returns the chart's axis of the moment. ApplyStackedYAxes points yAxis2 at another axis object,
// so a pointer taken before that call must not be used for Y2 after it.
QCPAxis* TGraphSetupControler::AxisOfNumber(int number) const {
    if (!ChartPlot) return nullptr;
    switch (number) {
    case kAxisX:
        return ChartPlot->xAxis;
    case kAxisY1:
        return ChartPlot->yAxis;
    case kAxisY2:
        return ChartPlot->yAxis2;
    default:
        return nullptr;
    }
}

QCPAxis* TGraphSetupControler::AxisOfName(const std::string& name) const {
    return AxisOfNumber(AxisNumberOfName(name));
}

bool TGraphSetupControler::IsLog(const QCPAxis* axis) const {
    return axis && axis->scaleType() == QCPAxis::stLogarithmic;
}

// Finds the axis number by comparing pointers. A null axis, or one that is none of the three,
// leaves the style at the defaults for number 0.
void TGraphSetupControler::GetAxisStyle(QCPAxis* axis, TAxisStyle& style) {
    InitAxisStyle(style, 0);
    if (!axis) return;
    if (axis == AxisOfNumber(1))
        ReadAxisStyle(1, style);
    else if (axis == AxisOfNumber(2))
        ReadAxisStyle(2, style);
    else if (axis == AxisOfNumber(3))
        ReadAxisStyle(3, style);
}

// Updates the stored style from the chart and then copies it out; GetSetup depends on that update.
// Fields the chart cannot tell, such as the process, the formula and the AutoScale flag, keep
// their stored values.
void TGraphSetupControler::ReadAxisStyle(int axisNumber, TAxisStyle& style) {
    style = TAxisStyle{};
    if (axisNumber < 1 || axisNumber > 3) return;
    TAxisStyle& s = Setup.Axis(axisNumber);
    QCPAxis* axis = AxisOfName(s.Name.Str());
    // A stored name that fits no axis leaves nothing to read, so the stored style goes out
    // unchanged.
    if (!axis) {
        style = s;
        return;
    }
    // Visible is not enough: an axis counts as enabled only while a trace uses it, and the bounds
    // below depend on this.
    s.AxisEnabled = axis->visible() && Traces && Traces->List().UsesAxis(axisNumber) ? 1 : 0;
    s.DrawGrid = axis->grid()->visible() ? 1 : 0;
    s.GridColor = StoredFromColor(axis->grid()->pen().color());
    s.GridStyle = static_cast<uint8_t>(PenStyleCodeOfPen(axis->grid()->pen()));
    // The properties are invalid until ApplyAxisStyle has set them once; until then the stored
    // positions stand.
    const QVariant start = axis->property(kStartPos), end = axis->property(kEndPos);
    if (start.isValid()) s.StartPos = start.toDouble();
    if (end.isValid()) s.EndPos = end.toDouble();
    // With stacked areas SyncStackedXAxis has moved the X title to the lower area and emptied the
    // upper label, so the title must be read from there.
    const QCPAxis* titled = (axisNumber == kAxisX && StackRect) ? StackRect->axis(QCPAxis::atBottom) : axis;
    std::string title = platform::ToWin1252(titled->label());
    title.erase(std::remove(title.begin(), title.end(), '\r'), title.end());
    s.Title = Trimmed(title).substr(0, 100);
    s.Color = StoredFromColor(axis->basePen().color());
    s.Inverted = axis->rangeReversed() ? 1 : 0;
    s.ScientNotation = axis->numberFormat() == kScientificFormat ? 1 : 0;
    // An axis in use stores the range it shows. An unused automatic axis gets 1 to 10, bounds
    // above zero that a logarithmic axis can show too.
    if (s.AxisEnabled) {
        s.Min = axis->range().lower;
        s.Max = axis->range().upper;
    } else if (s.AutoScale) {
        s.Min = 1.0;
        s.Max = 10.0;
    } // an axis no trace uses keeps the bounds the user gave it
    if (s.Min > s.Max) std::swap(s.Min, s.Max);
    style = s;
}

// Returns false for a style that fails the check, for an unknown axis name and for an exception on
// the way. Setup takes the whole style only near the end; before that only the scaling flags are
// written.
bool TGraphSetupControler::ApplyAxisStyle(const TAxisStyle& style) {
    if (!CheckAxisStyle(style, false)) return false;
    const int number = AxisNumberOfName(style.Name.Str());
    QCPAxis* axis = AxisOfNumber(number);
    if (!axis) return false;
    try {
        // A style cannot hide an axis that a trace is drawn on, even with AxisEnabled at 0.
        axis->setVisible(style.AxisEnabled != 0 || (Traces && Traces->List().UsesAxis(number)));
        axis->setOffset(0);
        QPen grid = axis->grid()->pen();
        // The 3D chart keeps its own colours here and below; line styles, grid visibility and
        // ranges still apply to it.
        if (!View3D) grid.setColor(ColorFromStored(style.GridColor));
        SetPenStyleCodeOnPen(style.GridStyle, grid);
        axis->grid()->setPen(grid);
        axis->grid()->setVisible(style.DrawGrid != 0);
        axis->setProperty(kStartPos, style.StartPos);
        axis->setProperty(kEndPos, style.EndPos);
        // An automatic title is left alone, because RetitleTraces builds it from the traces.
        if (!style.TitleAuto) axis->setLabel(platform::FromWin1252(style.Title.Str()));
        QFont labelFont = axis->labelFont();
        labelFont.setBold(true);
        axis->setLabelFont(labelFont);
        if (!View3D) {
            const QColor color = ColorFromStored(style.Color);
            QPen base = axis->basePen();
            base.setColor(color);
            axis->setBasePen(base);
            axis->setLabelColor(color);
            axis->setTickLabelColor(color);
        }
        // The style's flags decide how the range is set; they are kept before scaling reads them.
        Setup.Axis(number).AutoScale = style.AutoScale;
        Setup.Axis(number).AutoScroll = style.AutoScroll;
        if (style.AutoScale)
            AutoScale(AutoScaleOfAxis(number));
        else
            axis->setRange(style.Min, style.Max);
        const bool log = style.ProcessID == kProcessLogSpacing;
        if (log && !IsLog(axis)) {
            // The range is fitted for a logarithmic scale before the scale type changes.
            // QCustomPlot would otherwise replace bounds at or below zero by its own choice at
            // that moment.
            if (auto r = LogSpacingRange({axis->range().lower, axis->range().upper}, style.Max))
                axis->setRange(r->Min, r->Max);
        }
        axis->setRangeReversed(style.Inverted != 0);
        if (log != IsLog(axis)) {
            axis->setScaleType(log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
            // Linear and logarithmic scales need different tickers, so a change of scale installs
            // a new one, and the hooks must then be set again.
            InstallChartTicker(axis, log);
            InstallTickerHooks(axis);
        }
        if (!log) axis->ticker()->setTickCount(5);
        QPen sub = axis->grid()->subGridPen();
        if (!View3D) {
            const uint32_t back = StoredFromColor(ChartPlot->axisRect()->backgroundBrush().color());
            sub.setColor(ColorFromStored(foundation::AttenuateColor(style.GridColor, back, 0.8f)));
        }
        SetPenStyleCodeOnPen(style.GridStyle, sub);
        axis->grid()->setSubGridPen(sub);
        // The finer lines help only between decades, so a linear axis never shows them, and they
        // go away together with the main grid.
        axis->grid()->setSubGridVisible(log && style.DrawGrid);
        axis->setSubTickLengthIn(0);
        axis->setSubTickLengthOut(View3D ? 8 : 2);
        axis->setTickLengthIn(0);
        axis->setTickLengthOut(View3D ? 20 : 5);
        if (!View3D) {
            const QColor color = ColorFromStored(style.Color);
            axis->setTickPen(QPen(color));
            axis->setSubTickPen(QPen(color));
        }
        if (style.ScientNotation) {
            axis->setNumberFormat(kScientificFormat);
            axis->setNumberPrecision(kScientificPrecision);
        } else {
            axis->setNumberFormat("g");
            axis->setNumberPrecision(12);
        }
        // Stores the whole style, which also puts back the flags as given where AutoScale has just
        // rewritten them.
        Setup.Axis(number) = style;
        // Comes after the style is stored, because the lower X axis takes its colour from
        // Setup.XAxis.
        if (number == 1) SyncStackedXAxis();
        return true;
    } catch (...) {
        return false;
    }
}

void TGraphSetupControler::SetAxisProcesses(uint8_t x, uint8_t y1, uint8_t y2) {
    // Unchanged processes return at once, which avoids rescaling axes the user may have zoomed.
    if (Setup.XAxis.ProcessID == x && Setup.Y1Axis.ProcessID == y1 && Setup.Y2Axis.ProcessID == y2) return;
    Setup.XAxis.ProcessID = x;
    Setup.Y1Axis.ProcessID = y1;
    Setup.Y2Axis.ProcessID = y2;
    // Copies, because ApplyAxisStyle writes to Setup while it still reads its argument; a
    // reference into Setup would change under it.
    const TAxisStyle xs = Setup.XAxis, y1s = Setup.Y1Axis, y2s = Setup.Y2Axis;
    ApplyAxisStyle(xs);
    ApplyAxisStyle(y1s);
    ApplyAxisStyle(y2s);
}

void TGraphSetupControler::GetAxisProcesses(uint8_t& x, uint8_t& y1, uint8_t& y2) const {
    x = Setup.XAxis.ProcessID;
    y1 = Setup.Y1Axis.ProcessID;
    y2 = Setup.Y2Axis.ProcessID;
}

// ---- whole setup ---------------------------------------------------------------------------------

void TGraphSetupControler::SetLegendTitle(const std::string& line1, const std::string& line2) {
    if (!ChartPlot || View3D) return;
    QCPLegend* legend = ChartPlot->legend;
    // hasElement is asked first, since QCustomPlot complains when element is called on an empty
    // cell. Without the heading, cell (0, 0) may hold a trace's own entry.
    const bool shown = LegendTitle && legend->hasElement(0, 0) && legend->element(0, 0) == LegendTitle;
    if (line1.empty()) {
        if (shown) {
            // Taken out but not deleted, so the same element serves the next heading; simplify
            // closes the gap left in the legend.
            legend->take(LegendTitle);
            legend->simplify();
        }
        if (LegendTitle) LegendTitle->setVisible(false);
        return;
    }
    if (!LegendTitle) {
        LegendTitle = new QCPTextElement(ChartPlot, QString(), legend->font());
        LegendTitle->setObjectName("legendTitle");
        // On the legend's layer, so that the heading is drawn together with the legend's entries.
        LegendTitle->setLayer(legend->layer());
        LegendTitle->setSelectable(false);
    }
    LegendTitle->setFont(legend->font());
    LegendTitle->setTextColor(legend->textColor());
    // An empty second line adds no line break, which keeps the heading one line high.
    LegendTitle->setText(platform::FromMessageText(line2.empty() ? line1 : line1 + "\n" + line2));
    LegendTitle->setVisible(true);
    if (!shown) {
        legend->insertRow(0);
        legend->addElement(0, 0, LegendTitle);
    }
}

void TGraphSetupControler::ApplyStackedYAxes() {
    if (!ChartPlot || View3D) return;
    const bool stacked = HasStackedYAxes(Setup);
    // No change of mode: an unstacked chart is done, while a stacked one goes on to the heights
    // below, since the axes' positions may have changed.
    if (stacked == (StackRect != nullptr)) {
        if (!stacked) return;
    } else if (stacked) {
        QCPAxisRect* main = ChartPlot->axisRect();
        StackRect = new QCPAxisRect(ChartPlot, true);
        StackRect->setObjectName("stackedArea");
        auto* layout = ChartPlot->plotLayout();
        int row = 0, column = 0;
        // Finds the plot's row by searching, because it is 1 while the title is shown and 0 when
        // it is not.
        for (int i = 0; i < layout->elementCount(); ++i)
            if (layout->elementAt(i) == main) layout->indexToRowCol(i, row, column);
        layout->insertRow(row + 1);
        layout->addElement(row + 1, column, StackRect);
        if (!StackGroup) StackGroup = new QCPMarginGroup(ChartPlot); // owned by the chart
        QCPMarginGroup* group = StackGroup;
        // Sharing one margin group gives both areas equal left and right margins, so the same X
        // value lies at the same pixel in each, however wide their labels are.
        main->setMarginGroup(QCP::msLeft | QCP::msRight, group);
        StackRect->setMarginGroup(QCP::msLeft | QCP::msRight, group);
        StackRect->axis(QCPAxis::atLeft)->setVisible(false);
        StackRect->axis(QCPAxis::atTop)->setVisible(false);
        StackRect->setBackground(main->backgroundBrush());
        // The Y2 axis moves to the lower area, with its look; the upper area's X axis keeps the
        // range and the lower one shows it.
        QCPAxis* oldY2 = ChartPlot->yAxis2;
        QCPAxis* y2 = StackRect->axis(QCPAxis::atRight);
        y2->setVisible(oldY2->visible());
        y2->setLabel(oldY2->label());
        y2->setRange(oldY2->range());
        y2->setScaleType(oldY2->scaleType());
        InstallChartTicker(y2, oldY2->scaleType() == QCPAxis::stLogarithmic);
        InstallTickerHooks(y2);
        oldY2->setVisible(false);
        // From here on everything that asks for yAxis2, AxisOfNumber included, reaches the lower
        // area's axis. It has to come before the traces are bound again below.
        ChartPlot->yAxis2 = y2;
        QCPAxis* x = StackRect->axis(QCPAxis::atBottom);
        // The link runs one way: the upper X axis is the master, and a change of its range moves
        // the lower one.
        StackXLink = QObject::connect(ChartPlot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), x,
                                      [x](const QCPRange& r) { x->setRange(r); });
        if (Traces)
            for (int i = 0; i < Traces->Count(); ++i)
                Traces->At(i)->RebindAxes();
    } else {
        // Going back repeats the steps in reverse: the original right axis takes over visibility,
        // title and range from the lower one and becomes yAxis2 again.
        QCPAxis* y2 = ChartPlot->axisRect()->axis(QCPAxis::atRight);
        y2->setVisible(ChartPlot->yAxis2->visible());
        y2->setLabel(ChartPlot->yAxis2->label());
        y2->setRange(ChartPlot->yAxis2->range());
        ChartPlot->yAxis2 = y2;
        // The traces must leave the lower area before it is removed, because remove deletes the
        // area together with its axes.
        if (Traces)
            for (int i = 0; i < Traces->Count(); ++i)
                Traces->At(i)->RebindAxes();
        QObject::disconnect(StackXLink);
        ChartPlot->axisRect()->setMarginGroup(QCP::msLeft | QCP::msRight, nullptr);
        ChartPlot->plotLayout()->remove(StackRect);
        ChartPlot->plotLayout()->simplify();
        StackRect = nullptr;
        // SyncStackedXAxis had switched these labels off in favour of the lower area's.
        ChartPlot->xAxis->setTickLabels(true);
        return;
    }
    // The areas' heights follow the axes' positions (percent of the chart's height).
    auto* layout = ChartPlot->plotLayout();
    // Only the ratio of the two factors matters: Y1 from 30 to 100 and Y2 from 0 to 20 give 70 to
    // 20. The limits of 5 and 95 keep each area visible and each factor positive, as QCustomPlot
    // requires.
    const double upper = foundation::ClampDouble(Setup.Y1Axis.EndPos - Setup.Y1Axis.StartPos, 5.0, 95.0);
    const double lower = foundation::ClampDouble(Setup.Y2Axis.EndPos - Setup.Y2Axis.StartPos, 5.0, 95.0);
    for (int i = 0; i < layout->elementCount(); ++i) {
        int row = 0, column = 0;
        layout->indexToRowCol(i, row, column);
        if (layout->elementAt(i) == ChartPlot->axisRect()) layout->setRowStretchFactor(row, upper);
        if (layout->elementAt(i) == StackRect) layout->setRowStretchFactor(row, lower);
    }
    SyncStackedXAxis();
}

void TGraphSetupControler::SyncStackedXAxis() {
    if (!StackRect) return;
    QCPAxis* top = ChartPlot->xAxis;
    QCPAxis* x = StackRect->axis(QCPAxis::atBottom);
    x->setRange(top->range());
    x->setScaleType(top->scaleType());
    // Both X axes share one ticker object, so they use the same tick rules and the same
    // SinglePoint hook.
    x->setTicker(top->ticker());
    x->setRangeReversed(top->rangeReversed());
    // The title moves to the lower area's X axis, under the chart.
    if (!top->label().isEmpty()) x->setLabel(top->label());
    // Emptied so the title is not drawn twice. A later call finds it empty and leaves the lower
    // title alone, which makes repeated calls harmless to it.
    top->setLabel(QString());
    x->setLabelFont(top->labelFont());
    x->setTickLabelFont(top->tickLabelFont());
    const QColor color = ColorFromStored(Setup.XAxis.Color);
    x->setLabelColor(color);
    x->setTickLabelColor(color);
    x->setBasePen(top->basePen());
    x->setTickPen(top->tickPen());
    x->setSubTickPen(top->subTickPen());
    x->setNumberFormat(top->numberFormat());
    x->setNumberPrecision(top->numberPrecision());
    x->grid()->setPen(top->grid()->pen());
    x->grid()->setVisible(top->grid()->visible());
    x->setVisible(top->visible());
    // The tick values are read under the lower area; showing them between the two areas as well
    // would take up height.
    top->setTickLabels(false);
}

void TGraphSetupControler::RefreshTraceTitles() {
    if (!ChartPlot || !Traces) return;
    // RetitleTraces returns false on a 3D chart, so no redraw is started here for that view.
    if (RetitleTraces()) ReplotChart(ChartPlot);
}

// Does not redraw by itself, because the chart also calls it just before a paint, where a redraw
// would call back into this code. Both callers make sure that Traces is set.
bool TGraphSetupControler::RetitleTraces() {
    // Cleared first, so that the next paint does not build the same titles again.
    Traces->TitlesStale = false;
    if (View3D) { // the one trace of the 3D chart titles its three axes (the depth on the right axis)
        Traces->TakeSetup();
        const TChartTrace* t = Traces->Count() > 0 ? Traces->At(0) : nullptr;
        // A trace with no data file name has nothing to take titles from, so the axes keep theirs.
        if (!t || t->ModelTrace().DataFileName().empty()) return false;
        for (int n = 1; n <= 3; ++n)
            if (QCPAxis* axis = AxisOfNumber(n); axis && Setup.Axis(n).TitleAuto)
                axis->setLabel(platform::FromWin1252(t->AxisTitle(n)));
        return false;
    }
    std::vector<const TTrace*> models;
    for (int i = 0; i < Traces->Count(); ++i)
        models.push_back(&Traces->At(i)->ModelTrace());
    const TCommonSelection common = CommonSelectionOf(models);
    TChartTrace* selected = Traces->SelectedTrace();
    Traces->TakeSetup();
    for (int i = 0; i < Traces->Count(); ++i)
        Traces->At(i)->RefreshTitles(common);
    // The axis titles: from the selected trace where it is drawn, else from the first trace there.
    auto traceOn = [&](int axisNumber) -> TChartTrace* {
        // Every trace fits the X axis, which they share; a Y axis accepts only the traces drawn
        // against it.
        auto fits = [axisNumber](const TChartTrace* t) {
            return axisNumber == kAxisX || (axisNumber == kAxisY2) == t->OnY2();
        };
        if (selected && fits(selected)) return selected;
        for (int i = 0; i < Traces->Count(); ++i)
            if (fits(Traces->At(i))) return Traces->At(i);
        return nullptr;
    };
    for (int n = 1; n <= 3; ++n) {
        QCPAxis* axis = AxisOfNumber(n);
        const TChartTrace* t = traceOn(n);
        if (!axis || !t || !Setup.Axis(n).TitleAuto) continue;
        // A 2D trace has one title for X and one for its values, so Y1 and Y2 both ask for title
        // 2, each from a trace of its own.
        axis->setLabel(platform::FromWin1252(t->AxisTitle(n == 1 ? 1 : 2)));
    }
    // The X title was set on the upper axis; with stacked areas it has to move down again.
    SyncStackedXAxis();
    const TChartTrace* first = selected ? selected : Traces->At(0);
    if (first)
        SetLegendTitle(first->ModelTrace().LegendLine1, first->ModelTrace().LegendLine2);
    else
        SetLegendTitle({}, {});
    return true;
}

void TGraphSetupControler::GetSetup(TGraphSetup& setup) {
    // This call and the reads below serve to bring Setup up to date with the chart; their local
    // results are dropped, and Setup is copied out at the end.
    GetGraphStyle(Setup.Style);
    TChartLook look;
    GetChartLook(look);
    for (int n = 1; n <= 3; ++n) {
        TAxisStyle style;
        ReadAxisStyle(n, style);
    }
    Setup.TraceCount = Traces ? Traces->Count() : 0;
    // Only the first kMaxTraces traces have a slot in the setup; the style of any further trace is
    // not stored.
    for (int i = 0; Traces && i < Traces->Count() && i < kMaxTraces; ++i) {
        Setup.Traces[static_cast<size_t>(i)].Line = Traces->At(i)->GetLineStyle();
        Setup.Traces[static_cast<size_t>(i)].Params = Traces->At(i)->GetInfo();
    }
    NormalizeGraphSetup(Setup);
    setup = Setup;
}

void TGraphSetupControler::GetSetupForFile(const std::string& fileName, TGraphSetup& setup) {
    GetSetup(setup);
    ClearTraceInfos(setup);
    if (fileName.empty() || !Traces) return;
    // Entries are packed: when the first and third traces come from the file, they land in
    // neighbouring slots, with TraceCount as the next free one.
    for (int i = 0; i < Traces->Count() && setup.TraceCount < kMaxTraces; ++i) {
        const TChartTrace* trace = Traces->At(i);
        if (trace->DataFileName() != fileName) continue;
        setup.Traces[static_cast<size_t>(setup.TraceCount)].Params = trace->GetInfo();
        ++setup.TraceCount;
    }
}

// The setup is taken by value because the merge changes it, so the caller's own copy stays as it
// was.
void TGraphSetupControler::ApplySetup(TGraphSetup setup, bool keepData) {
    if (keepData) MergeGraphData(setup, Setup);
    Apply(&setup, nullptr);
}

void TGraphSetupControler::ApplyRepresentation(const TGraphRepresentation& representation) {
    Apply(nullptr, &representation);
}

// Callers pass either a whole setup or a representation. A representation changes only the equal
// scale, the processes, the formulas and the Y2 flag; everything else is applied again from the
// present Setup.
void TGraphSetupControler::Apply(const TGraphSetup* setup, const TGraphRepresentation* rep) {
    if (setup) Setup = *setup;
    if (rep) {
        Setup.Style.XY1prop = rep->EqualScale;
        if (OnFrequencySelection) OnFrequencySelection(rep->FrequencySelection != 0);
        Setup.XAxis.ProcessID = rep->XProcess;
        Setup.Y1Axis.ProcessID = rep->Y1Process;
        Setup.Y2Axis.ProcessID = rep->Y2Process;
        // The setup stores at most 40 characters of a formula; longer ones are cut.
        Setup.XAxis.ProcessExpr = rep->XFormula.substr(0, 40);
        Setup.Y1Axis.ProcessExpr = rep->Y1Formula.substr(0, 40);
        Setup.Y2Axis.ProcessExpr = rep->Y2Formula.substr(0, 40);
        // The Y2 axis shows for the traces the representation puts on it, not because the one before
        // (or the setup read back while it was shown) had traces there.
        Setup.Y2Axis.AxisEnabled = 0;
    }
    const TGraphSetup current = Setup; // the parts below may refuse themselves; each is tried
    SetGraphStyle(current.Style);
    ApplyChartLook(current.Look);
    SetGraphUnits(current.Units);
    // Must come before the axis styles: it decides which axis object Y2 is, and the Y2 style has
    // to land on that one.
    ApplyStackedYAxes();
    ApplyAxisStyle(current.XAxis);
    ApplyAxisStyle(current.Y1Axis);
    ApplyAxisStyle(current.Y2Axis);
    for (int i = 0; Traces && i < Traces->Count() && i < kMaxTraces; ++i)
        Traces->At(i)->SetLineStyle(Setup.Traces[static_cast<size_t>(i)].Line);
    if (Traces) Traces->List().RefreshSelection();
    // Last, so that the titles are built from the units and processes now in force; on a 2D chart
    // it also redraws the result.
    RefreshTraceTitles();
}

// ---- scaling and scrolling -------------------------------------------------------------------------

bool TGraphSetupControler::SinglePoint() const {
    // Exactly one trace with exactly one point. Such a chart has no span to scale by, so
    // ScrollAxes refuses it and FitAxisToSeries passes the fact on.
    return Traces && Traces->Count() == 1 && Traces->At(0)->PointCount() == 1;
}

// The gap grows with the value so that it is not lost in rounding: 5 gives 5e-12 and 1000 gives
// 1e-9. The minimum of 1 covers zero, which gives 1e-12.
void TGraphSetupControler::SetAxisSingleValue(QCPAxis* axis, double x) {
    // The chart cannot show an empty range: the upper end is placed a hair above the value.
    const double hair = std::max(std::fabs(x), 1.0) * 1e-12;
    axis->setRange(x, x + hair);
}

// Fills lo and hi only when it returns true. The caller must have checked Traces.
bool TGraphSetupControler::DataRange3D(const QCPAxis* axis, double& lo, double& hi) const {
    // X, Y and the depth of the 3D traces' slices (the depth axis is Y2).
    bool any = false;
    for (int i = 0; i < Traces->Count(); ++i) {
        TPoint3D min, max, centre;
        if (!GetDataBounds3D(Traces->At(i)->ModelTrace(), min, max, centre)) continue;
        const double a = axis == ChartPlot->xAxis ? min.X : axis == ChartPlot->yAxis ? min.Y : min.Z;
        const double b = axis == ChartPlot->xAxis ? max.X : axis == ChartPlot->yAxis ? max.Y : max.Z;
        // The first range found starts the result, so no artificial start value can leak into it;
        // the same pattern is used in the two fitting methods below.
        if (!any) lo = a, hi = b, any = true;
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    return any;
}

// Fits the axis to all the data, whatever part is in view; FitAxisToVisiblePoints is the variant
// that respects the other axis.
void TGraphSetupControler::FitAxisToSeries(QCPAxis* axis) {
    if (!axis || !Traces) return;
    bool any = false;
    double lo = 0, hi = 0;
    if (View3D) {
        any = DataRange3D(axis, lo, hi);
    } else {
        const bool alongX = axis->orientation() == Qt::Horizontal;
        for (int i = 0; i < Traces->Count(); ++i) {
            const TChartTrace* t = Traces->At(i);
            // The X axis is shared by every trace, while a Y axis looks only at the traces drawn
            // against it.
            if (!alongX && t->ValueAxis() != axis) continue;
            double a = 0, b = 0;
            if (!t->DataRange(alongX, a, b)) continue;
            if (!any) lo = a, hi = b, any = true;
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
    }
    // Without data the range stays as it is.
    if (!any) return;
    if (View3D && lo == hi && std::isfinite(lo) && !(IsLog(axis) && lo <= 0)) {
        // Not the hair above the value that a single point's 2D axis takes: its ticks read 1e-12.
        const TAxisSpan span = OneValueAxisSpan(lo);
        axis->setRange(span.Min, span.Max);
        return;
    }
    // An empty result leaves the range alone. Equal ends mean a single value, which needs the
    // small gap because an axis cannot show an empty range.
    if (auto r = FittedAxisRange(lo, hi, IsLog(axis), SinglePoint())) {
        if (r->Min == r->Max)
            SetAxisSingleValue(axis, r->Min);
        else
            axis->setRange(r->Min, r->Max);
    }
}

void TGraphSetupControler::FitAxisToVisiblePoints(QCPAxis* axis) {
    if (!axis || !Traces) return;
    if (View3D) return FitAxisToSeries(axis); // the 3D view shows every point
    const bool alongX = axis->orientation() == Qt::Horizontal;
    bool any = false;
    double lo = 0, hi = 0;
    for (int i = 0; i < Traces->Count(); ++i) {
        const TChartTrace* t = Traces->At(i);
        if (!alongX && t->ValueAxis() != axis) continue;
        // Fitting Y counts the points inside the shown X range; fitting X counts, for each trace,
        // the points inside the range of that trace's own Y axis.
        const QCPRange other = alongX ? t->ValueAxis()->range() : ChartPlot->xAxis->range();
        double a = 0, b = 0;
        if (!t->VisibleDataRange(alongX, other.lower, other.upper, a, b)) continue;
        if (!any) lo = a, hi = b, any = true;
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    // With no point in view, or only one distinct value, there is no span to show, and the fit
    // falls back to the whole data.
    if (any && lo != hi) {
        ExpandAxisRange(IsLog(axis), lo, hi);
        axis->setRange(lo, hi);
        return;
    }
    FitAxisToSeries(axis);
}

void TGraphSetupControler::RemoveDuplicateTraces() {
    if (Traces) Traces->List().RemoveDuplicates();
}

void TGraphSetupControler::AutoScale(int mode) {
    if (!ChartPlot) return;
    const bool equal = Setup.Style.XY1prop != 0;
    // Painting is held back so that the scale before equalisation does not flash up.
    if (equal) ChartPlot->setUpdatesEnabled(false);
    switch (mode) {
    case kAutoScaleAll: {
        if (OnFullAutoScale) OnFullAutoScale();
        for (QCPAxis* axis : {ChartPlot->xAxis, ChartPlot->yAxis, ChartPlot->yAxis2}) {
            // Drops the earlier range first, so an axis without data does not keep the bounds of
            // traces that are gone.
            SetAxisSingleValue(axis, 0);
            FitAxisToSeries(axis);
        }
        // Following the data and scrolling exclude each other on X: with AutoScroll set, the axis
        // is fitted now but not marked as automatic.
        Setup.XAxis.AutoScale = Setup.XAxis.AutoScroll ? 0 : 1;
        Setup.Y1Axis.AutoScale = 1;
        Setup.Y2Axis.AutoScale = 1;
        break;
    }
    case kAutoScaleX:
        FitAxisToVisiblePoints(ChartPlot->xAxis);
        Setup.XAxis.AutoScale = Setup.XAxis.AutoScroll ? 0 : 1;
        break;
    case kAutoScaleY1:
        FitAxisToVisiblePoints(ChartPlot->yAxis);
        Setup.Y1Axis.AutoScale = 1;
        break;
    case kAutoScaleY2:
        FitAxisToVisiblePoints(ChartPlot->yAxis2);
        Setup.Y2Axis.AutoScale = 1;
        break;
    default:
        break;
    }
    ReplotChart(ChartPlot);
    if (equal) {
        ApplyEqualScale(false, false);
        ChartPlot->setUpdatesEnabled(true);
    }
    // Marked after the equal scale, the last step here that changes ranges. ApplyEqualScale asks
    // for this mark before it starts again from the data.
    if (mode == kAutoScaleAll || mode == kAutoScaleX) MarkAutomaticRange(ChartPlot->xAxis);
    if (mode == kAutoScaleAll || mode == kAutoScaleY1) MarkAutomaticRange(ChartPlot->yAxis);
    if (mode == kAutoScaleAll || mode == kAutoScaleY2) MarkAutomaticRange(ChartPlot->yAxis2);
}

void TGraphSetupControler::ClearAutoScaleFlags() {
    bool x = false, y1 = false, y2 = false;
    TakeAutoScaleFlags(x, y1, y2);
}

// Reads the three flags and clears them in one step, so a caller can suspend automatic scaling and
// later hand the same values to SetAutoScaleFlags.
void TGraphSetupControler::TakeAutoScaleFlags(bool& x, bool& y1, bool& y2) {
    x = Setup.XAxis.AutoScale != 0;
    y1 = Setup.Y1Axis.AutoScale != 0;
    y2 = Setup.Y2Axis.AutoScale != 0;
    Setup.XAxis.AutoScale = Setup.Y1Axis.AutoScale = Setup.Y2Axis.AutoScale = 0;
}

void TGraphSetupControler::SetAutoScaleFlags(bool x, bool y1, bool y2) {
    Setup.XAxis.AutoScale = x ? 1 : 0;
    Setup.Y1Axis.AutoScale = y1 ? 1 : 0;
    Setup.Y2Axis.AutoScale = y2 ? 1 : 0;
}

// Sets ranges only; redrawing is left to the caller. Logarithmic axes and hidden Y axes do not
// scroll, and an axis that did scroll stops being automatic.
void TGraphSetupControler::ScrollAxes(bool horizontal, bool vertical, bool backwards) {
    if (!ChartPlot || SinglePoint()) return;
    auto move = [&](QCPAxis* axis) {
        const TAxisSpan r = ScrollAxisRange({axis->range().lower, axis->range().upper}, backwards);
        axis->setRange(r.Min, r.Max);
    };
    if (horizontal && !IsLog(ChartPlot->xAxis)) {
        move(ChartPlot->xAxis);
        Setup.XAxis.AutoScale = 0;
    }
    if (vertical) {
        if (ChartPlot->yAxis->visible() && !IsLog(ChartPlot->yAxis)) {
            move(ChartPlot->yAxis);
            Setup.Y1Axis.AutoScale = 0;
        }
        if (ChartPlot->yAxis2->visible() && !IsLog(ChartPlot->yAxis2)) {
            move(ChartPlot->yAxis2);
            Setup.Y2Axis.AutoScale = 0;
        }
    }
}

double TGraphSetupControler::ScreenFactor() const {
    // An override above zero replaces the factor worked out from the screen.
    if (ScreenFactorOverride > 0) return ScreenFactorOverride;
    return EqualScaleScreenFactor(ScreenGeometryOf(ChartPlot), CurrentScreenRatio,
                                  foundation::UserSettings().UseTeeChartMethodForIsoAxes);
}

// repaintFirst redraws the chart before anything is measured. force is handed on to
// EqualizeAxesScale, unless both axes still follow the data, in which case it is dropped.
void TGraphSetupControler::ApplyEqualScale(bool repaintFirst, bool force) {
    // The 3D view gives X and Y the same span itself: its axes keep their ranges.
    if (!ChartPlot || !Setup.Style.XY1prop || View3D) return;
    if (repaintFirst) ReplotChart(ChartPlot, false);
    QCPAxis* x = ChartPlot->xAxis;
    QCPAxis* y = ChartPlot->yAxis;
    // While both axes follow the data, a forced equalisation (a new chart size) starts again from the
    // data and only widens: fitting X alone to the Y scale of another size would cut points off.
    if (force && Setup.XAxis.AutoScale && Setup.Y1Axis.AutoScale && HasAutomaticRange(x) &&
        HasAutomaticRange(y) && Traces && Traces->Count() > 0) {
        FitAxisToSeries(x);
        FitAxisToSeries(y);
        force = false;
    }
    // The plot's size follows the width of the axes' labels, so of the ranges shown: it is measured laid
    // out for the ranges the scale starts from, and again for the ranges it gives, until it holds. The
    // ranges are thus those of the data and the chart's size, whatever the axes showed before.
    const TAxisSpan startX{x->range().lower, x->range().upper}, startY{y->range().lower, y->range().upper};
    LayOutChart(*ChartPlot);
    QSize size = ChartPlot->axisRect()->rect().size();
    // Each pass starts from the same first ranges, not from the previous result, so widening does
    // not add up. If wider labels shrink the plot from 400 to 390 pixels, the second pass uses 390
    // and the loop ends when the size repeats. The pass limit stops a layout that keeps switching
    // between two sizes.
    for (int pass = 0; pass < kEqualScaleLayoutPasses; ++pass) {
        const TEqualScaleResult r =
            EqualizeAxesScale(size.width(), size.height(), ScreenFactor(), startX, startY, force);
        x->setRange(r.X.Min, r.X.Max);
        y->setRange(r.Y.Min, r.Y.Max);
        LayOutChart(*ChartPlot);
        const QSize now = ChartPlot->axisRect()->rect().size();
        if (now == size) break;
        size = now;
    }
    MarkAutomaticRange(x);
    MarkAutomaticRange(y);
}

} // namespace lu::graphs
