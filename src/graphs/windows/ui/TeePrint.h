#pragma once
// The print dialog of a chart ("Print"): one page with the chart in its upper part, the history (LOG)
// of the selected trace's file and the comments (or the analysis results) in two columns under it,
// and the date at the top right. The page is composed once into a picture, for the preview and for
// the printer alike.
#include <QDialog>
#include <QImage>
#include <QPicture>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QSlider;
class QTabWidget;

namespace lu::graphs {

class TTeeGraph;

// What is printed, kept for the program run.
struct TPrintChoices {
    bool Graph = true;
    bool Comments = true;
    bool Log = true;
};
TPrintChoices& PrintChoices();

class TTeePrintFrm final : public QDialog {
public:
    explicit TTeePrintFrm(TTeeGraph* graph, QWidget* parent = nullptr);
    ~TTeePrintFrm() override;

    // Composes the page of W x H pixels at `resolution` pixels per inch into the picture; false (said
    // when composing failed) for a page or resolution that is not positive.
    bool ComposePage(int height, int width, QPicture& page, int resolution);
    // The preview image of the page at the printer's proportions (891 or 630 pixels high).
    void BuildPreview();
    // Prints the page; false (said) without a printer (none chosen, or the chosen one no longer there)
    // or when the printer fails.
    bool PrintPage();
    // Prints the page on that printer, at its resolution; false (said) when the printer fails.
    bool PrintPageOn(QPrinter& printer);
    // Stores the print choices.
    void StoreChoices();
    // Closing without printing (Cancel, Esc, the close button) keeps the choices too.
    void reject() override;

    QPrinter& Printer() { return *PagePrinter; }
    const QImage& PreviewImage() const { return Preview; }

    QTabWidget* PageControl1 = nullptr;
    QLabel* TeePreviewPanel1 = nullptr;
    QCheckBox* cbPrintGraph = nullptr;
    QCheckBox* cbPrintComments = nullptr;
    QCheckBox* cbPrintLOG = nullptr;
    QSlider* trckbGraphSize = nullptr;
    QPlainTextEdit* EditorLOG = nullptr;
    QPlainTextEdit* EditorComments = nullptr;
    QComboBox* cbxPrinters = nullptr;

private:
    void cbxPrintersChange();
    // The chart was drawn again: the preview is built again on the next turn of the event loop.
    void PreviewAfterChartDrawn();

    TTeeGraph* Graph;
    std::unique_ptr<QPrinter> PagePrinter;
    QPicture PageImage;
    QImage Preview;
    bool Busy = false;
    bool PreviewPending = false;       // a preview waits for the next turn of the event loop
    bool ChosenPrinterMissing = false; // the printer chosen in the list could not be selected
    std::string PdfFile; // the PDF printer's file, as the file system names it (the printer keeps its text)
};

// The print dialog of the chart form, modal (through GraphWinServices().PrintModal when bound);
// nothing without a selected trace.
void PrintGraph(TTeeGraph* graph);

} // namespace lu::graphs
