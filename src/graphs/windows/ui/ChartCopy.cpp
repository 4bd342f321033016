// What the graph puts on the clipboard: the chart as a picture, the selected trace's points as text
// (plain, and the impedance and EIT layouts), and the "Copy Graph Advanced" dialog that copies or
// saves the chart as PNG, JPEG, BMP or PDF at a chosen size.
#include <qcustomplot.h>

#include <filesystem>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/LuMessages.h"
#include "graphs/model/TraceCopy.h"
#include "graphs/model/TracesList.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

// Pictures of at most this many pixels a side.
inline constexpr int kCopyPictureMaxSide = 10000;

const char* const kCopyFormats[] = {"PNG", "JPEG", "BMP", "PDF"};

// The chart drawn into a PDF page of its size, or a picture file of a Qt image writer.
bool WritePicture(QCustomPlot* chart, const QString& format, int width, int height, QIODevice& out) {
    if (format == "PDF") {
        QPdfWriter pdf(&out);
        pdf.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(72);
        QCPPainter painter(&pdf);
        if (!painter.isActive()) return false;
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        chart->toPainter(&painter, width, height);
        return painter.end();
    }
    const QImage image = chart->toPixmap(width, height).toImage();
    return !image.isNull() && image.save(&out, format.toLatin1().constData());
}

// The files the traces of the lists read or show: each data file, and the text file it was converted from.
std::vector<std::string> FilesOfTraces(std::initializer_list<const TTracesList*> lists) {
    std::vector<std::string> files;
    for (const TTracesList* list : lists)
        for (int i = 0; list && i < list->Count(); ++i)
            if (const TTrace* t = list->GetTrace(i)) {
                files.push_back(t->FileRecord.FileName);
                if (t->HasTextFile()) files.push_back(t->FileRecord.UserFileName);
            }
    return files;
}

// The "Copy Graph Advanced" dialog: the picture's format and size, copied or saved to a file. A file the
// graph shows is never replaced by its picture, under whatever name it is typed; any other file that
// exists is replaced only once the user agreed (the file dialog of "..." asks itself; a typed name is
// asked here).
class TCopyGraphAdvancedWin : public QDialog {
public:
    TCopyGraphAdvancedWin(QWidget* owner, QCustomPlot* chart, std::vector<std::string> shownFiles)
        : QDialog(owner), Chart(chart), ShownFiles(std::move(shownFiles)) {
        setObjectName("CopyGraphAdvancedWin");
        setWindowTitle("Copy Graph Advanced");
        auto* form = new QFormLayout;
        Format = new QComboBox(this);
        Format->setObjectName("cmboFormat");
        for (const char* f : kCopyFormats)
            Format->addItem(f);
        form->addRow("Format :", Format);
        Width = new QSpinBox(this);
        Width->setObjectName("spedWidth");
        Height = new QSpinBox(this);
        Height->setObjectName("spedHeight");
        for (QSpinBox* s : {Width, Height})
            s->setRange(1, kCopyPictureMaxSide);
        Width->setValue(std::max(chart->width(), 1));
        Height->setValue(std::max(chart->height(), 1));
        form->addRow("Width :", Width);
        form->addRow("Height :", Height);
        auto* fileRow = new QHBoxLayout;
        FileName = new QLineEdit(this);
        FileName->setObjectName("edtFileName");
        auto* browse = new QPushButton("...", this);
        browse->setObjectName("btnBrowse");
        fileRow->addWidget(FileName);
        fileRow->addWidget(browse);
        form->addRow("File :", fileRow);
        auto* buttons = new QDialogButtonBox(this);
        auto* copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
        copy->setObjectName("btnCopy");
        auto* save = buttons->addButton("Save", QDialogButtonBox::ActionRole);
        save->setObjectName("btnSave");
        auto* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
        close->setObjectName("btnClose");
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        connect(copy, &QPushButton::clicked, this, [this] { CopyPicture(); });
        connect(save, &QPushButton::clicked, this, [this] { SavePicture(); });
        connect(browse, &QPushButton::clicked, this, [this] {
            const QString f = Format->currentText().toLower();
            const std::string current = platform::FileNameOf(FileName);
            const QString name = QFileDialog::getSaveFileName(
                this, "Save Graph", platform::DialogPath(current),
                Format->currentText() + " (*." + (f == "jpeg" ? "jpg" : f) + ")");
            if (name.isEmpty()) return;
            platform::SetFileNameText(FileName, platform::DialogAnswer(name, current));
            AgreedName = FileName->text();
        });
    }

private:
    void CopyPicture() {
        const QString format = Format->currentText();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!WritePicture(Chart, format, Width->value(), Height->value(), buffer)) {
            foundation::ReportMessageDefault("Cannot copy the graph to the clipboard !", true);
            return;
        }
        if (format == "PDF") {
            auto* data = new QMimeData;
            data->setData("application/pdf", buffer.data());
            QGuiApplication::clipboard()->setMimeData(data);
        } else {
            QGuiApplication::clipboard()->setImage(QImage::fromData(buffer.data()));
        }
    }
    void SavePicture() {
        const QString name = FileName->text().trimmed();
        if (name.isEmpty()) return;
        // As the file system names it: the bytes the field keeps, or those the typed text stands for.
        const std::string file =
            name == FileName->text() ? platform::FileNameOf(FileName) : platform::ToFileName(name);
        if (platform::SameFileAmong(file, ShownFiles)) {
            foundation::ReportMessageDefault("Cannot save the graph in the file " +
                                                 platform::ReadableName(file) +
                                                 " : the graph shows this file !",
                                             true);
            return;
        }
        std::error_code ec;
        if (FileName->text().trimmed() != AgreedName && std::filesystem::exists(file, ec) &&
            foundation::MsgBoxYN("The file " + platform::ReadableName(file) +
                                     " already exists !\r\nDo you want to replace it ?",
                                 foundation::kProductCaption) != platform::IDYES)
            return;
        // Drawn whole first, then put in the file's place at once: a failed drawing or save leaves the
        // file as it was, and a file a channel records is refused (the reason names the channel).
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        std::string reason;
        if (!WritePicture(Chart, Format->currentText(), Width->value(), Height->value(), buffer) ||
            !platform::ReplaceFileAtomically(file, buffer.data().toStdString(), &reason)) {
            foundation::ReportMessageDefault("Cannot save the graph in the file " +
                                                 platform::ReadableName(file) +
                                                 (reason.empty() ? "" : " : " + reason) + " !",
                                             true);
            return;
        }
        accept();
    }
    QCustomPlot* Chart;
    std::vector<std::string> ShownFiles;
    QComboBox* Format = nullptr;
    QSpinBox *Width = nullptr, *Height = nullptr;
    QLineEdit* FileName = nullptr;
    // The name last chosen through the file dialog, whose replacement the user already agreed to.
    QString AgreedName;
};

} // namespace

QImage TTeeGraph::ChartImage(bool chart3D) const {
    QCustomPlot* chart = chart3D ? Chart3D : Chart2D;
    return chart->toPixmap(std::max(chart->width(), 1), std::max(chart->height(), 1)).toImage();
}

void TTeeGraph::mnuCopyGraphClick(bool chart3D) {
    const QImage image = ChartImage(chart3D);
    if (image.isNull() || !QGuiApplication::clipboard()) {
        foundation::ReportMessageDefault(chart3D ? "Cannot copy 3D graph to the clipboard !"
                                                 : "Cannot copy 2D graph to the clipboard !",
                                         true);
        return;
    }
    QGuiApplication::clipboard()->setImage(image);
}

void TTeeGraph::mnuCopyGraphAdvClick(bool chart3D) {
    TCopyGraphAdvancedWin dialog(this, chart3D ? Chart3D : Chart2D,
                                 FilesOfTraces({List2D.get(), List3D.get()}));
    dialog.exec();
}

void TTeeGraph::mnuCopyDataClick(bool chart3D) {
    TChartTrace* t = chart3D ? (Traces3D ? Traces3D->SelectedTrace() : nullptr)
                             : (Traces2D ? Traces2D->SelectedTrace() : nullptr);
    if (!t) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string text, failure;
    QGuiApplication::clipboard()->clear();
    const bool ok = ComposeDataCopy(t->ModelTrace(), text, failure);
    if (ok && !text.empty()) QGuiApplication::clipboard()->setText(platform::FromMessageText(text));
    QApplication::restoreOverrideCursor();
    if (!ok)
        foundation::ReportMessageDefault(
            "Cannot copy data of trace " + t->GetCaption() + " in the clipboard : " + failure + " !", true);
}

void TTeeGraph::mnuCopyZSimpWinClick() {
    TChartTrace* t = Traces2D ? Traces2D->SelectedTrace() : nullptr;
    if (!t) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string text, failure;
    QGuiApplication::clipboard()->clear();
    const bool ok = ComposeZDataCopy(t->ModelTrace(), text, failure);
    if (ok && !text.empty()) QGuiApplication::clipboard()->setText(platform::FromMessageText(text));
    QApplication::restoreOverrideCursor();
    if (!ok)
        foundation::ReportMessageDefault("Cannot copy Z data in the clipboard : " + failure + " !", true);
}

void TTeeGraph::mnuCopyCondeconClick() {
    TChartTrace* t = Traces2D ? Traces2D->SelectedTrace() : nullptr;
    if (!t) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string text, failure;
    QGuiApplication::clipboard()->clear();
    const bool ok = ComposeEITDataCopy(t->ModelTrace(), text, failure);
    if (ok && !text.empty()) QGuiApplication::clipboard()->setText(platform::FromMessageText(text));
    QApplication::restoreOverrideCursor();
    if (!ok)
        foundation::ReportMessageDefault("Cannot copy EIT data in the clipboard : " + failure + " !", true);
}

} // namespace lu::graphs
