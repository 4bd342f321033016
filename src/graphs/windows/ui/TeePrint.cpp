/*
 * Prints one graph with optional text columns, through a dialog whose preview follows the chart.
 * PrintGraph fills the dialog's texts and runs it; a single composer, ComposePage, draws the page
 * into a QPicture for both the preview and the printer, which differ only in the size and
 * resolution they pass. The replay onto an image or a printer then undoes the picture's own
 * scaling. Busy keeps previews and printing from running inside each other. The check boxes
 * outlive the dialog in a process-wide set of choices, stored on Print as well as on Cancel.
 */
#include "graphs/windows/ui/TeePrint.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "datafiles/ProcessedFiles.h"
#include "foundation/LuDurations.h"
#include "foundation/LuMessages.h"
#include "foundation/OptionsFile.h"
#include "graphs/model/Services.h"
#include "graphs/windows/PrintLayout.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/SettingWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "platform/Win1252.h"

namespace lu::graphs {

namespace {

// Counted before tabs are widened to eight spaces, so a tab uses up one character of the limit;
// the column's width then cuts what is still too long.
constexpr int kMaxPrintedLineLength = 255;
// Both the text shown in the printer list and the value cbxPrintersChange compares with to tell
// the PDF choice from a real printer.
constexpr const char* kPdfPrinterItem = "PDF file";

// A font of `points` at the page's resolution: the page is composed in its own pixels.
QFont PageFont(const QString& family, int points, int resolution) {
    QFont font(family);
    // A point is 1/72 inch, so 8 points at 600 dpi give 8 * 600 / 72 = 66.7, rounded to 67 pixels,
    // and at 96 dpi 11. The floor of 1 is there because Qt refuses a pixel size of zero.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * resolution / 72.0))));
    return font;
}

// The lines of a text column: the heading in bold, then, one line height further down each, as many
// lines as start above the column's bottom, each cut with an ellipsis when it is wider than the column.
void DrawColumn(QPainter& painter, const QRect& column, const QString& heading, const QString& fontName,
                const QString& text, int resolution) {
    QFont bold = PageFont(fontName, 10, resolution);
    bold.setBold(true);
    painter.setFont(bold);
    int y = column.top();
    painter.drawText(QRect(column.left(), y, column.width(), painter.fontMetrics().height()),
                     Qt::AlignLeft | Qt::AlignTop, heading);
    // The loop moves down one line before it draws, so an empty line's height stays between the
    // heading and the first line of text.
    y += painter.fontMetrics().height();
    painter.setFont(PageFont(fontName, 8, resolution));
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = metrics.boundingRect("Height").height();
    for (QString line : text.split('\n')) {
        y += lineHeight;
        // Only the top of a line is tested: one that starts on the column's last pixels is still
        // drawn, and the rest of the text is dropped without a mark.
        if (y > column.bottom()) break;
        line = line.left(kMaxPrintedLineLength).replace('\t', "        ");
        painter.drawText(QRect(column.left(), y, column.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop,
                         metrics.elidedText(line, Qt::ElideRight, column.width()));
    }
}

// Right and Bottom of a TPageRect lie just outside the area, while QRect's corner points belong to
// it, hence the - 1: Left 10 and Right 110 give a QRect 100 pixels wide.
QRect ToQRect(const TPageRect& r) {
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

// The chart's own drawing (lines and texts, not a picture of the screen) at its size on screen,
// stretched into `place`.
void DrawChart(QCPPainter& painter, QCustomPlot& chart, const QRect& place) {
    // A chart without a size counts as one pixel, which keeps the divisions below from dividing by
    // zero.
    const int w = std::max(chart.width(), 1), h = std::max(chart.height(), 1);
    painter.save();
    painter.translate(place.topLeft());
    painter.scale(static_cast<double>(place.width()) / w, static_cast<double>(place.height()) / h);
    // Set after the scaling, so the clip is in the chart's own pixels: a chart of 800 x 600 placed
    // in 400 x 300 is scaled by 0.5 and still clipped at 800 x 600.
    painter.setClipRect(0, 0, w, h);
    painter.setMode(QCPPainter::pmVectorized);
    // Given its size on screen, the chart lays out its axes and labels as the user sees them; the
    // painter's scale alone fits them to the page.
    chart.toPainter(&painter, w, h);
    painter.restore();
}

// Draws a composed page on the painter's device, its top left at `at`. A picture replays at its own
// resolution and scales itself to the device's; the page is already in the device's pixels, so that
// scale is undone.
void DrawComposedPage(QPainter& painter, const QPicture& page, const QPointF& at) {
    // A page recorded at 96 dpi and replayed on a 600 dpi printer would grow by 600 / 96 = 6.25;
    // the scale of 96 / 600 = 0.16 set here brings it back to one page pixel per device pixel.
    const QPaintDevice* device = painter.device();
    painter.save();
    painter.translate(at);
    if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
        painter.scale(static_cast<double>(page.logicalDpiX()) / device->logicalDpiX(),
                      static_cast<double>(page.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(0, 0, page);
    painter.restore();
}

} // namespace

// One set for the whole process, handed out by reference: the constructor reads it and
// StoreChoices writes through it, so the next dialog opens with the last boxes. It lasts until the
// program ends.
TPrintChoices& PrintChoices() {
    static TPrintChoices choices;
    return choices;
}

// The controls get their first values before any signal is connected, so no preview is built here.
// The caller fills the two editors and then calls BuildPreview itself.
TTeePrintFrm::TTeePrintFrm(TTeeGraph* graph, QWidget* parent)
    : QDialog(parent), Graph(graph), PagePrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName("TeePrintFrm");
    setWindowTitle("Print");
    resize(900, 760);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    auto* previewPage = new QWidget(PageControl1);
    previewPage->setObjectName("TabSheet3");
    auto* previewLayout = new QHBoxLayout(previewPage);
    TeePreviewPanel1 = new QLabel(previewPage);
    TeePreviewPanel1->setObjectName("TeePreviewPanel1");
    TeePreviewPanel1->setAlignment(Qt::AlignCenter);
    TeePreviewPanel1->setMinimumSize(480, 560);
    previewLayout->addWidget(TeePreviewPanel1, 1);
    auto* side = new QVBoxLayout();
    const TPrintChoices& choices = PrintChoices();
    cbPrintGraph = new QCheckBox("Print Graph", previewPage);
    cbPrintGraph->setObjectName("cbPrintGraph");
    cbPrintGraph->setChecked(choices.Graph);
    // The user cannot change this box, so it keeps the stored choice it started with, and
    // StoreChoices writes the same value back.
    cbPrintGraph->setEnabled(false);
    cbPrintComments = new QCheckBox("Print Comments", previewPage);
    cbPrintComments->setObjectName("cbPrintComments");
    cbPrintComments->setChecked(choices.Comments);
    cbPrintLOG = new QCheckBox("Print LOG", previewPage);
    cbPrintLOG->setObjectName("cbPrintLOG");
    cbPrintLOG->setChecked(choices.Log);
    trckbGraphSize = new QSlider(Qt::Horizontal, previewPage);
    trckbGraphSize->setObjectName("trckbGraphSize");
    trckbGraphSize->setRange(0, kMaxGraphSize);
    trckbGraphSize->setTickInterval(5);
    trckbGraphSize->setTickPosition(QSlider::TicksBelow);
    // The size is not among the stored choices: each dialog starts from the default.
    trckbGraphSize->setValue(kDefaultGraphSize);
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbPrintGraph, cbPrintComments, cbPrintLOG,
                                         new QLabel("Graph size :", previewPage), trckbGraphSize})
        side->addWidget(w);
    side->addStretch(1);
    previewLayout->addLayout(side);
    PageControl1->addTab(previewPage, "Preview");
    EditorLOG = new QPlainTextEdit(PageControl1);
    EditorLOG->setObjectName("EditorLOG");
    EditorLOG->setLineWrapMode(QPlainTextEdit::NoWrap);
    PageControl1->addTab(EditorLOG, "LOG");
    EditorComments = new QPlainTextEdit(PageControl1);
    EditorComments->setObjectName("EditorComments");
    PageControl1->addTab(EditorComments, "Comments");
    layout->addWidget(PageControl1, 1);

    auto* printerBox = new QGroupBox(" Printer ", this);
    auto* printerLayout = new QHBoxLayout(printerBox);
    cbxPrinters = new QComboBox(printerBox);
    cbxPrinters->setObjectName("cbxPrinters");
    cbxPrinters->setMinimumWidth(300);
    auto* setup = new QPushButton("&Setup...", printerBox);
    setup->setObjectName("btSetupPrinter");
    printerLayout->addWidget(cbxPrinters, 1);
    printerLayout->addWidget(setup);
    layout->addWidget(printerBox);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* print = new QPushButton("Print", this);
    print->setObjectName("bbtnPrint");
    print->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btCancel");
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The platform's printers, then a PDF file beside the data file.
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        cbxPrinters->addItem(name);
    // Added last and in every case, so the list is never empty; without any printer it is the item
    // at index 0 that the selection below falls back to.
    cbxPrinters->addItem(kPdfPrinterItem);
    const int current = cbxPrinters->findText(PagePrinter->printerName());
    cbxPrinters->setCurrentIndex(current >= 0 ? current : 0);
    // Called by hand because the signal is connected only below: the output format, the PDF name
    // and ChosenPrinterMissing must be set before the first preview or print.
    cbxPrintersChange();

    // The printer is switched first, because the preview takes its paper size and orientation from
    // it.
    connect(cbxPrinters, &QComboBox::currentIndexChanged, this, [this] {
        cbxPrintersChange();
        BuildPreview();
    });
    // A dialog supplied by the services takes the place of Qt's own; either way the preview is
    // rebuilt only when the setup was accepted.
    connect(setup, &QPushButton::clicked, this, [this] {
        const auto dialog = GraphWinServices().PageSetupDialog.Get();
        if (dialog ? dialog(*PagePrinter)
                   : QPageSetupDialog(PagePrinter.get(), this).exec() == QDialog::Accepted)
            BuildPreview();
    });
    // The editors have no connection of their own: text typed on the LOG or Comments tab reaches
    // the preview when the user changes tabs.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { BuildPreview(); });
    connect(trckbGraphSize, &QSlider::valueChanged, this, [this] { BuildPreview(); });
    connect(cbPrintComments, &QCheckBox::toggled, this, [this] { BuildPreview(); });
    connect(cbPrintLOG, &QCheckBox::toggled, this, [this] { BuildPreview(); });
    // The page follows the chart while the dialog is open (a run's points arriving): the preview is built
    // again after the chart's drawings, once for a burst of them, while it is the page shown.
    for (QCustomPlot* chart :
         {graph ? graph->DataChart2D() : nullptr, graph ? graph->DataChart3D() : nullptr})
        if (chart) connect(chart, &QCustomPlot::afterReplot, this, [this] { PreviewAfterChartDrawn(); });
    connect(cancel, &QPushButton::clicked, this, &TTeePrintFrm::reject);
    // PrintPage's result is not used, so the dialog closes after a refused or failed print too.
    // The choices are stored here because accept() does not pass through reject(), the other place
    // that stores them.
    connect(print, &QPushButton::clicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            PrintPage();
        } catch (...) { // the choices are kept and the dialog closes all the same
        }
        StoreChoices();
        QApplication::restoreOverrideCursor();
        accept();
    });
}

TTeePrintFrm::~TTeePrintFrm() = default;

// The first drawing of a burst queues one rebuild and the flag swallows the others until it runs.
// The rebuild itself draws through toPainter, which sends no afterReplot, so it does not set off
// another one.
void TTeePrintFrm::PreviewAfterChartDrawn() {
    if (PreviewPending) return;
    PreviewPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a chart drawn from here on queues a new one. With another
        // tab in front nothing is built; returning to the preview does that.
        PreviewPending = false;
        if (PageControl1->currentIndex() == 0) BuildPreview();
    });
}

void TTeePrintFrm::StoreChoices() {
    // The braces fill the fields by position: graph, comments, LOG. Reordering the fields of
    // TPrintChoices would mix up the choices without a compiler error.
    PrintChoices() = {cbPrintGraph->isChecked(), cbPrintComments->isChecked(), cbPrintLOG->isChecked()};
}

// Brings the printer object in line with the list's current item. For a PDF the name comes from
// the selected trace's data file with its extension changed, data.txt giving data.pdf; without
// such a file it is graph.pdf, a relative name.
void TTeePrintFrm::cbxPrintersChange() {
    const QString name = cbxPrinters->currentText();
    if (name.isEmpty()) return;
    if (name == kPdfPrinterItem) {
        PagePrinter->setOutputFormat(QPrinter::PdfFormat);
        std::string file;
        if (Graph && Graph->Traces() && Graph->Traces()->SelectedTrace())
            file = Graph->Traces()->SelectedTrace()->DataFileName();
        if (!file.empty()) datafiles::ChangeFileExtS(file, 4096, ".pdf");
        // Beside the data file, as the file system names it.
        PdfFile = file.empty() ? std::string("graph.pdf") : file;
        // The printer holds the name as text while PdfFile keeps the file system's bytes;
        // PrintPage compares the two to learn whether the name is still this one.
        PagePrinter->setOutputFileName(platform::FromFileName(PdfFile));
    } else {
        PagePrinter->setOutputFormat(QPrinter::NativeFormat);
        PagePrinter->setPrinterName(name);
    }
    // A printer gone since the list was made leaves the printer where it was (a PDF file, say): the
    // page must not go there.
    ChosenPrinterMissing =
        name != kPdfPrinterItem &&
        (PagePrinter->outputFormat() != QPrinter::NativeFormat || PagePrinter->printerName() != name);
}

// Takes the height before the width, both in pixels of the page at `resolution`. A size or
// resolution of zero or less gives false without a message; an exception while drawing gives false
// after a warning box.
bool TTeePrintFrm::ComposePage(int height, int width, QPicture& page, int resolution) {
    if (height <= 0 || width <= 0 || resolution <= 0) return false;
    try {
        page = QPicture();
        QCPPainter painter;
        if (!painter.begin(&page)) throw std::runtime_error("the page cannot be drawn");
        painter.setClipRect(0, 0, width, height);
        painter.fillRect(0, 0, width, height, Qt::white);
        // The chart measured: the 3D chart alone, the 2D chart alone, or both one above the other (the
        // 3D chart as high as both, as wide as the 2D chart).
        QCustomPlot* chart = Graph ? Graph->DataChart2D() : nullptr;
        QCustomPlot* chart3D = Graph && Graph->Show3D ? Graph->DataChart3D() : nullptr;
        const bool split = chart3D && Graph->Split3D != 0;
        // Three cases: no 3D view leaves the 2D chart, a 3D view without a split leaves the 3D
        // chart alone, and a split keeps both.
        if (chart3D && !split) chart = nullptr;
        int chartW = 4, chartH = 3;
        if (chart || chart3D) {
            // Two charts of 800 x 300 one above the other count as 800 x 600. With no chart at all
            // the 4 : 3 set above still gives the page usable proportions.
            chartW = std::max((chart ? chart : chart3D)->width(), 1);
            chartH = std::max((chart ? chart->height() : 0) + (chart3D ? chart3D->height() : 0), 1);
        }
        int left = 0, top = 0, right = 0, bottom = 0;
        ProportionalMargins(chartW, chartH, width, height, left, top, right, bottom);
        const double aspect = ChartAspect(width, height, left, top, right, bottom);
        const TPageRect g = GraphRectangle(width, height, trckbGraphSize->value(), aspect, chartW < chartH);
        if (cbPrintGraph->isChecked()) {
            QRect place = ToQRect(g);
            if (chart3D) {
                // The minus applies before the division, so an odd height leaves the extra pixel
                // above: 601 becomes 301 for the 3D chart and, with the new top set below, 300 for
                // the 2D chart, with no gap or overlap.
                const QRect upper = split ? place.adjusted(0, 0, 0, -place.height() / 2) : place;
                DrawChart(painter, *chart3D, upper);
                place.setTop(upper.bottom() + 1);
            }
            if (chart) DrawChart(painter, *chart, place);
        }
        // The date, its right end 5 mm from the right edge.
        painter.setFont(PageFont(painter.font().family(), 8, resolution));
        const QDate today = QDate::currentDate();
        const QString date =
            QString("%1 %2 %3")
                .arg(today.day(), 2, 10, QChar('0'))
                .arg(platform::FromWin1252(foundation::MonthName(static_cast<uint8_t>(today.month()))))
                .arg(today.year());
        const int dateWidth = painter.fontMetrics().horizontalAdvance(date);
        // drawText takes the baseline, so adding the ascent puts the top of the date halfway down
        // the space above the graph.
        painter.drawText(width - PageMm(5, resolution) - dateWidth,
                         g.Top / 2 + painter.fontMetrics().ascent(), date);
        // An empty text leaves out its heading as well, though the box is checked; the comments
        // below follow the same rule.
        if (cbPrintLOG->isChecked() && !EditorLOG->toPlainText().isEmpty())
            DrawColumn(painter, ToQRect(LogColumn(width, height, g, resolution)), "LOG",
                       EditorLOG->font().family(), EditorLOG->toPlainText(), resolution);
        // The heading is the tab's current caption, so it reads "Analysis" when PrintGraph has
        // renamed the tab.
        if (cbPrintComments->isChecked() && !EditorComments->toPlainText().isEmpty())
            DrawColumn(painter, ToQRect(CommentsColumn(width, height, g, resolution)),
                       PageControl1->tabText(2), EditorComments->font().family(),
                       EditorComments->toPlainText(), resolution);
        // Closes the recording: the picture can be replayed only once its painter has ended.
        painter.end();
        return true;
    } catch (const std::exception& e) {
        foundation::MyMessageBox(std::string("Can not create the image : ") + e.what() + " !", "Ondrix",
                                 platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
}

// Composes the whole paper, margins included, at a fixed height and shrinks the result into the
// label. A call made while a page is being built or printed returns at once, and a page that
// cannot be composed leaves the former preview in place.
void TTeePrintFrm::BuildPreview() {
    if (Busy) return;
    Busy = true;
    const QRectF paper = PagePrinter->pageLayout().fullRectPixels(PagePrinter->resolution());
    const bool landscape = PagePrinter->pageLayout().orientation() == QPageLayout::Landscape;
    const int h = landscape ? kPreviewHeightLandscape : kPreviewHeightPortrait;
    // The width follows the paper's proportions: for paper of 2480 x 3508 pixels, a height of 1000
    // would give 707. Paper without a height gives a square.
    const int w = paper.height() > 0 ? static_cast<int>(std::lround(h * paper.width() / paper.height())) : h;
    if (ComposePage(h, w, PageImage, logicalDpiX())) {
        Preview = QImage(w, h, QImage::Format_RGB16);
        Preview.fill(Qt::white);
        QPainter painter(&Preview);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        DrawComposedPage(painter, PageImage, QPointF(0, 0));
        painter.end();
        const QSize room = TeePreviewPanel1->size() - QSize(2, 2);
        TeePreviewPanel1->setPixmap(
            QPixmap::fromImage(Preview).scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    Busy = false;
}

// Checks the target and then leaves the drawing to PrintPageOn. It does not set Busy itself, since
// PrintPageOn would then refuse to print.
bool TTeePrintFrm::PrintPage() {
    if (Busy) return false;
    // A printer of the native kind must also be valid; a PDF needs no printer, so that test is
    // skipped for it.
    if (ChosenPrinterMissing ||
        (PagePrinter->outputFormat() == QPrinter::NativeFormat && !PagePrinter->isValid())) {
        foundation::MyMessageBox("No printer is selected : nothing was printed !", "Ondrix",
                                 platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    if (PagePrinter->outputFormat() != QPrinter::PdfFormat) return PrintPageOn(*PagePrinter);
    // A PDF: never over a file a channel records. The printer writes a new file beside the chosen one,
    // through the name of the file's own descriptor (never a name in the folder that another account
    // could swap for a link), which then takes the chosen name.
    const QString chosen = PagePrinter->outputFileName();
    // As the file system names it: the bytes kept while the printer's text is the one they gave.
    const std::string file =
        chosen == platform::FromFileName(PdfFile) ? PdfFile : platform::ToFileName(chosen);
    // Shows the reason and returns false, so that each refusal below is a single return statement.
    const auto refuse = [&](const std::string& why) {
        foundation::MyMessageBox("Cannot print into " + platform::ReadableName(file) + " : " + why + " !",
                                 "Ondrix", platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    };
    // Tested before anything is created, so a refused name leaves no new file in the folder.
    if (const std::string recorded = platform::RecordedFileRefusal(file); !recorded.empty())
        return refuse(recorded);
    platform::TNewFileBeside pdf(file, ".~lup");
    if (!pdf.Made()) return refuse(pdf.Failure());
    PagePrinter->setOutputFileName(QString::fromStdString(pdf.OwnName()));
    const bool printed = PrintPageOn(*PagePrinter);
    // Restored whether or not the page was printed: the printer must not keep the temporary name,
    // which a later print would take for the chosen one.
    PagePrinter->setOutputFileName(chosen);
    std::string reason;
    // Only a finished page replaces the chosen file, so a failed print leaves an existing PDF as
    // it was. PrintPageOn has already told of its own failure, so no second reason is given here.
    if (printed && !pdf.PutInPlace(&reason)) return refuse(reason);
    return printed;
}

// The page is composed before the printer is opened, so a composition that fails starts no print
// job. Busy is set only while the picture is replayed, which shuts out a preview during that time.
bool TTeePrintFrm::PrintPageOn(QPrinter& printer) {
    if (Busy) return false;
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    bool ok = false;
    QPicture picture;
    if (ComposePage(page.height(), page.width(), picture, printer.resolution())) {
        Busy = true;
        QPainter painter;
        ok = painter.begin(&printer);
        if (ok) {
            // Qt's origin on a printer is the corner of the printable area, but the page was
            // composed for the full paper. With margins of 100 pixels it is drawn at (-100, -100),
            // which puts its first pixel on the paper's corner.
            DrawComposedPage(painter, picture,
                             -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
            // Part of the result: the output is completed when the painter ends, and that too can
            // fail.
            ok = painter.end();
        }
        Busy = false;
    }
    if (!ok)
        foundation::MyMessageBox("Printing failed : the page was not printed !", "Ondrix",
                                 platform::MB_OK | platform::MB_ICONWARNING);
    return ok;
}

void TTeePrintFrm::reject() {
    StoreChoices(); // Cancel, Esc and the window's close button alike
    QDialog::reject();
}

// Without a selected trace nothing happens and no dialog opens. The dialog lives on the stack, so
// all its texts are filled in here before the first preview.
void PrintGraph(TTeeGraph* graph) {
    TChartTrace* trace = graph && graph->Traces() ? graph->Traces()->SelectedTrace() : nullptr;
    if (!trace) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TTeePrintFrm dialog(graph, graph);
    const bool bordered = graph->IsHighlighted();
    // The frame of the active graph would otherwise be drawn on the page. It stays off while the
    // dialog is open, because each preview and the print draw the chart anew.
    if (bordered) graph->SetHighlighted(false);
    std::vector<std::string> lines;
    RenderFileHistory(trace->FileRecord(), lines);
    std::string log;
    // Line breaks go between the lines only: "a" and "b" give "a\nb", with no empty line at the
    // end.
    for (size_t k = 0; k < lines.size(); ++k)
        log += (k ? "\n" : "") + lines[k];
    dialog.EditorLOG->setPlainText(platform::FromWin1252(log));
    std::string results;
    const auto analysis = GraphModelServices().AnalysisResultsText.Get();
    // The order matters: the trace must have a selection and the service must be set before it is
    // called, and that call fills `results`. If any of the three fails, the comments hold the
    // software's version and release date instead.
    if (trace->ModelTrace().HasGraphSelection() && analysis && analysis(results)) {
        dialog.PageControl1->setTabText(2, "Analysis");
        dialog.cbPrintComments->setText("Print Analysis");
        dialog.EditorComments->setPlainText(platform::FromMessageText(results));
    } else {
        dialog.EditorComments->setPlainText(platform::FromWin1252(
            std::string("Ondrix Luvenor software, V") + foundation::kOptionsSoftwareVersion +
            "\nreleased on " +
            foundation::DateToLongText(foundation::kSoftwareReleaseYear, foundation::kSoftwareReleaseMonth,
                                       foundation::kSoftwareReleaseDay)));
    }
    // The first preview, asked for by hand because setting the editors' texts triggers none.
    dialog.BuildPreview();
    QApplication::restoreOverrideCursor();
    // When the services supply a runner it shows the dialog in place of exec(). Either way the
    // dialog must be finished on return, as the frame comes back right after and the dialog is
    // then destroyed.
    const auto modal = GraphWinServices().PrintModal.Get();
    if (modal)
        modal(dialog);
    else
        dialog.exec();
    if (bordered) graph->SetHighlighted(true);
}

} // namespace lu::graphs
