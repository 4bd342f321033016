#pragma once
// A printer that prints nothing: it notes every text drawn (page, place, font) and counts its pages,
// so that tests see what a print command laid out. Its page is A4 at 100 pixels per inch (or another
// resolution) with margins of 10 mm; a page break can be made to fail. Places are on the page, through
// the painter's transformation; `Scale` is that transformation's vertical scale.
#include <QFont>
#include <QPaintEngine>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QString>
#include <QTextItem>
#include <climits>
#include <vector>

namespace lu::graphs::test {

struct TPrintedText {
    int Page = 0;
    QPointF At;
    QString Text;
    QFont Font;
    double Scale = 1;
};

class TRecordingPaintEngine final : public QPaintEngine {
public:
    TRecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return Painting = true; }
    bool end() override {
        Painting = false;
        return true;
    }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) Transform = state.transform();
    }
    // Shapes and pictures are not noted (every kind of them ignored, as this engine claims them all).
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        Texts.push_back({Page, Transform.map(at), item.text(), item.font(), Transform.m22()});
    }
    Type type() const override { return QPaintEngine::User; }

    int Page = 1;
    bool Painting = false;
    QTransform Transform;
    std::vector<TPrintedText> Texts;
};

class TRecordingPrintEngine final : public QPrintEngine {
public:
    TRecordingPrintEngine(TRecordingPaintEngine& paint, int dpi) : Dpi(dpi), Paint(paint) {}
    bool newPage() override {
        if (FailNewPage) return false;
        ++Paint.Page;
        return true;
    }
    bool abort() override { return false; }
    // A printer takes a new page only while a document is open.
    QPrinter::PrinterState printerState() const override {
        return Paint.Painting ? QPrinter::Active : QPrinter::Idle;
    }
    void setProperty(PrintEnginePropertyKey, const QVariant&) override {}
    QVariant property(PrintEnginePropertyKey key) const override {
        if (key == PPK_Resolution) return Dpi;
        if (key == PPK_QPageLayout) return QVariant::fromValue(Layout());
        return {};
    }
    int metric(QPaintDevice::PaintDeviceMetric m) const override {
        const QRect page = Layout().paintRectPixels(Dpi);
        switch (m) {
        case QPaintDevice::PdmWidth:
            return page.width();
        case QPaintDevice::PdmHeight:
            return page.height();
        case QPaintDevice::PdmWidthMM:
            return static_cast<int>(Layout().paintRect(QPageLayout::Millimeter).width());
        case QPaintDevice::PdmHeightMM:
            return static_cast<int>(Layout().paintRect(QPageLayout::Millimeter).height());
        case QPaintDevice::PdmNumColors:
            return INT_MAX;
        case QPaintDevice::PdmDepth:
            return 32;
        case QPaintDevice::PdmDevicePixelRatio:
            return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled:
            return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default:
            return Dpi; // the resolutions
        }
    }
    static QPageLayout Layout() {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                           QPageLayout::Millimeter);
    }

    const int Dpi;
    bool FailNewPage = false;

private:
    TRecordingPaintEngine& Paint;
};

// The engines live before the printer and go after it.
struct TRecordingEngines {
    explicit TRecordingEngines(int dpi) : Print(Paint, dpi) {}
    TRecordingPaintEngine Paint;
    TRecordingPrintEngine Print;
};

class TRecordingPrinter final : private TRecordingEngines, public QPrinter {
public:
    explicit TRecordingPrinter(int dpi = 100) : TRecordingEngines(dpi) { setEngines(&Print, &Paint); }
    const std::vector<TPrintedText>& Texts() const { return Paint.Texts; }
    int Pages() const { return Paint.Page; }
    void FailPageBreaks() { Print.FailNewPage = true; }
};

} // namespace lu::graphs::test
