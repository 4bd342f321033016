/*
 * Puts one line of a settings listing on paper, a canvas, a list or the clipboard, converting it
 * from Windows-1252 first. The result tells whether the line could be placed.
 */
#include "datafiles/ui/SettingsLineTargets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>

#include "platform/ui/QtText.h"

namespace lu::datafiles {

TPrinterLineTarget::TPrinterLineTarget(QPrinter& printer, QPainter& painter, int pageHeight)
    : Printer(printer), Painter(painter), PageHeight(pageHeight) {}

bool TPrinterLineTarget::Write(int x, int& y, int margin, const std::string& line) {
    // With a height of 1000 and a margin of 50, a line at y = 950 goes to a new page at y = 50.
    // Moving y down between lines is left to the caller.
    if (y >= PageHeight - margin) {
        y = margin;
        if (!Printer.newPage()) return false;
    }
    Painter.drawText(x, y, platform::FromWin1252(line));
    return true;
}

bool TCanvasLineTarget::Write(int x, int& y, int, const std::string& line) {
    Painter.drawText(x, y, platform::FromWin1252(line));
    return true;
}

bool TListLineTarget::Write(int, int&, int, const std::string& line) {
    if (!List) return false;
    List->addItem(platform::FromWin1252(line));
    return true;
}

bool TClipboardLineTarget::Write(int, int&, int, const std::string& line) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return true;
    const QMimeData* data = clipboard->mimeData();
    const QString current = data && data->hasText() ? clipboard->text() : QString();
    // The whole text is read and set again for each line, which is how lines accumulate.
    clipboard->setText(current + platform::FromWin1252(line) + "\r\n");
    return true;
}

} // namespace lu::datafiles
