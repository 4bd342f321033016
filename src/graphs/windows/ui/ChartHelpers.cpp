/*
 * Turns the compact values of the graph setup (colour numbers, pen and font style codes, ratio
 * names) into Qt objects and back, and guards charts against drawing without an area. Setters and
 * readers work as pairs that must stay inverse, so that a value shown in a dialog and read again
 * does not change. Pen codes go through a TChartPen, because small dots are a flag there and a
 * dash pattern in Qt. The automatic range of an axis is remembered as a property of the axis
 * itself, which one function writes and another compares.
 */
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/model/Services.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>

#include "foundation/ui/LuUtilsUi.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/windows/ScreenRatio.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {
// One pen width drawn, one left blank. The same list is written to a pen and compared when its
// code is read back, so both uses must share it.
const QList<qreal> kSmallDots = {1.0, 1.0};
} // namespace

QColor ColorFromStored(uint32_t c) {
    // Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is dropped
    // and the colour is opaque.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

uint32_t StoredFromColor(const QColor& color) {
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}

// The chart's pens are the pens of the style codes drawn with Qt: small dots are a dash pattern.
Qt::PenStyle QtPenStyleOfCode(int code) {
    // Clamped before narrowing to a byte: 257 would otherwise wrap to 1 and draw dashes.
    switch (PenStyleOfCode(static_cast<uint8_t>(std::clamp(code, 0, 255)))) {
    case EPenStyle::Dash:
        return Qt::DashLine;
    case EPenStyle::Dot:
        return Qt::DotLine;
    case EPenStyle::DashDot:
        return Qt::DashDotLine;
    case EPenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

void SetPenStyleCodeOnPen(int code, QPen& pen) {
    TChartPen chartPen;
    SetPenStyleCode(static_cast<uint8_t>(std::clamp(code, 0, 255)), chartPen);
    if (chartPen.SmallDots)
        pen.setDashPattern(kSmallDots); // sets the custom-dash style
    else
        pen.setStyle(QtPenStyleOfCode(code));
}

int PenStyleCodeOfPen(const QPen& pen) {
    TChartPen chartPen;
    switch (pen.style()) {
    case Qt::CustomDashLine:
        // A custom pattern other than the small dots leaves the pen at its defaults, as a solid
        // pen does.
        chartPen.SmallDots = pen.dashPattern() == kSmallDots;
        break;
    case Qt::DashLine:
        chartPen.Style = EPenStyle::Dash;
        break;
    case Qt::DotLine:
        chartPen.Style = EPenStyle::Dot;
        break;
    case Qt::DashDotLine:
        chartPen.Style = EPenStyle::DashDot;
        break;
    case Qt::DashDotDotLine:
        chartPen.Style = EPenStyle::DashDotDot;
        break;
    default:
        break;
    }
    return GetPenStyleCode(chartPen);
}

std::string PenStyleNameOf(int code) {
    return PenStyleName(static_cast<uint8_t>(std::clamp(code, 0, 255)));
}

void FillPenStyleComboBox(QComboBox* box) {
    if (!box) return;
    foundation::TComboBoxAdapter items(box);
    FillPenStyleCombo(&items);
}

void SelectPenStyleInComboBox(QComboBox* box, int code) {
    if (!box) return;
    foundation::TComboBoxAdapter items(box);
    SelectPenStyleInCombo(&items, static_cast<uint8_t>(std::clamp(code, 0, 255)));
}

int PenStyleCodeFromComboBox(const QComboBox* box) {
    if (!box) return 0;
    const foundation::TComboBoxAdapter items(const_cast<QComboBox*>(box)); // only read
    return PenStyleCodeFromCombo(items);
}

void DrawPenStyleItem(QPainter& painter, const QRect& rect, int code, bool lastItem, const QColor& color,
                      int penWidth, const QColor& background, bool disabled) {
    painter.save();
    painter.fillRect(rect, background);
    QColor c = color;
    // A sample in the background's colour would be invisible: white on white becomes black, and
    // any other match becomes white.
    if (c.rgb() == background.rgb()) c = (c.rgb() == QColor(Qt::white).rgb()) ? Qt::black : Qt::white;
    QPen pen(c);
    pen.setWidth(penWidth);
    // The last item is drawn with small dots whatever its code, while the name beside it still
    // comes from the code.
    if (lastItem)
        SetPenStyleCodeOnPen(5, pen);
    else
        pen.setStyle(QtPenStyleOfCode(code));
    painter.setPen(pen);
    painter.drawLine(rect.left() + 2, rect.top() + 8, rect.left() + 30, rect.top() + 8);
    painter.setPen(disabled ? QColor(0xAC, 0xA8, 0x99) : QApplication::palette().color(QPalette::WindowText));
    // The point is the text's baseline, so the ascent is added to bring the top of the letters to
    // the top of the item.
    painter.drawText(QPoint(rect.left() + 36, rect.top() + painter.fontMetrics().ascent()),
                     platform::FromWin1252(PenStyleNameOf(code)));
    painter.restore();
}

void SetFontStyleCode(QFont& font, int code) {
    font.setBold(code == 1 || code == 3);
    font.setItalic(code == 2 || code == 3);
}

int GetFontStyleCode(const QFont& font) {
    // Bold counts 1 and italic 2, so both give 3, the code that sets both again.
    return (font.bold() ? 1 : 0) + (font.italic() ? 2 : 0);
}

void FillScreenRatioComboBox(QComboBox* box, double ratio) {
    if (!box) return;
    box->clear();
    for (const auto& name : ScreenRatioNames())
        box->addItem(platform::FromWin1252(name));
    const int i = box->findText(platform::FromWin1252(ScreenRatioToName(ratio)), Qt::MatchExactly);
    box->setCurrentIndex(i >= 0 ? i : 0);
}

double ScreenRatioFromComboBox(const QComboBox* box) {
    if (!box || box->currentIndex() < 0) return -1.0;
    return ScreenRatioFromName(platform::ToWin1252(box->currentText()));
}

double DisplayAspectRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1.0;
    const QSize size = screen->size();
    // The cast comes before the division: 1920 by 1080 gives about 1.78, where whole numbers would
    // give 1.
    return size.height() > 0 ? static_cast<double>(size.width()) / size.height() : 1.0;
}

TScreenGeometry ScreenGeometryOf(const QWidget* widget) {
    TScreenGeometry g;
    const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen) return g;
    g.WidthPx = screen->size().width();
    g.HeightPx = screen->size().height();
    g.WidthMm = screen->physicalSize().width();
    g.HeightMm = screen->physicalSize().height();
    g.AspectRatio = DisplayAspectRatio();
    return g;
}

bool IsInstalledFontName(const std::string& name) {
    if (name.empty()) return false;
    return QFontDatabase::families().contains(platform::FromWin1252(name), Qt::CaseInsensitive);
}

// For a missing font, Qt is asked which family it would really draw with, steered towards sans
// serif. That answer is used only if it is in the installed list; otherwise the first installed
// family is taken, and with no families at all the name comes back unchanged.
std::string SubstituteFontName(const std::string& name) {
    if (IsFontInstalled(name)) return name;
    QFont font(platform::FromWin1252(name));
    font.setStyleHint(QFont::SansSerif);
    const QString family = QFontInfo(font).family();
    if (!family.isEmpty() && QFontDatabase::families().contains(family)) return platform::ToWin1252(family);
    const QStringList all = QFontDatabase::families();
    return all.isEmpty() ? name : platform::ToWin1252(all.first());
}

namespace {

class TEmptyResizeFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A size is empty when either side is zero or less, so 400 by 0 is held back too.
        if (event->type() == QEvent::Resize && static_cast<QResizeEvent*>(event)->size().isEmpty())
            return true; // the chart's own resize handling would redraw into an empty buffer
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void MarkAutomaticRange(QCPAxis* axis) {
    // The point is only a pair of doubles: x holds the lower end, y the upper.
    if (axis) axis->setProperty("luAutomaticRange", QPointF(axis->range().lower, axis->range().upper));
}

bool HasAutomaticRange(const QCPAxis* axis) {
    if (!axis) return false;
    const QVariant mark = axis->property("luAutomaticRange");
    if (!mark.isValid()) return true;
    const QPointF r = mark.toPointF();
    // Compared exactly, end by end, since the == of QPointF is tolerant and could miss a tiny
    // zoom. After a mark at 0 to 10, a scroll to 1 to 11 gives false.
    return r.x() == axis->range().lower && r.y() == axis->range().upper;
}

void KeepChartDrawable(QCustomPlot* chart) {
    // The chart is the filter's parent and deletes it.
    if (chart) chart->installEventFilter(new TEmptyResizeFilter(chart));
}

void ReplotChart(QCustomPlot* chart, bool queued) {
    if (!chart || chart->width() <= 0 || chart->height() <= 0) return;
    // Queued requests made before the event loop runs again are merged into one drawing; the other
    // way draws before returning.
    chart->replot(queued ? QCustomPlot::rpQueuedReplot : QCustomPlot::rpRefreshHint);
}

void LayOutChart(QCustomPlot& chart) {
    // The order matters: preparation sets up the tick labels, the margins are measured from them,
    // and the layout places the plot within those margins.
    for (const auto phase :
         {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
        chart.plotLayout()->update(phase);
}

} // namespace lu::graphs
