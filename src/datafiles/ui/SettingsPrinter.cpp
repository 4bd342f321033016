/*
 * Draws listing lines on a printer through one QPainter. Open starts the document and measures the
 * font, Write places lines from those measurements and breaks pages, and End closes the painter. A
 * failure in any of the three sets Failed, which nothing here resets, so one lost page keeps
 * Printed false.
 */
#include "datafiles/ui/SettingsPrinter.h"

#include <QFontMetrics>
#include <QPrinter>

#include "platform/ui/QtText.h"

namespace lu::datafiles {

TSettingsPrinter::~TSettingsPrinter() {
    End();
}

bool TSettingsPrinter::Open(int& x, int& lineHeight) {
    if (Painter.isActive()) return false;
    if (!Painter.begin(&Printer)) {
        Failed = true;
        return false;
    }
    Opened = true;
    Painter.setFont(QFont("Arial", 10));
    const QFontMetrics metrics = Painter.fontMetrics();
    x = metrics.horizontalAdvance(QStringLiteral("        "));
    lineHeight = metrics.boundingRect(QStringLiteral("Height")).height();
    PageHeight = Printer.pageLayout().paintRectPixels(Printer.resolution()).height();
    Ascent = metrics.ascent();
    LineHeight = lineHeight;
    return true;
}

void TSettingsPrinter::End() {
    if (Painter.isActive() && !Painter.end()) Failed = true;
}

int TSettingsPrinter::TextWidth(const std::string& text) {
    return Painter.isActive() ? Painter.fontMetrics().horizontalAdvance(platform::FromWin1252(text))
                              : static_cast<int>(text.size());
}

bool TSettingsPrinter::Write(int x, int& y, int margin, const std::string& line) {
    if (!Painter.isActive()) return false;
    // A line that would run past the foot starts the next page (a line cut at the foot is lost).
    if (y > margin && y + LineHeight > PageHeight - margin) {
        // y is the caller's variable, so its next line follows on from the new page. With
        // PageHeight 1000, margin 50 and LineHeight 20, a line at 930 stays and one at 931 moves.
        y = margin;
        if (!Printer.newPage()) {
            Failed = true;
            return false;
        }
    }
    // drawText places text by its baseline, hence the ascent added to the top.
    Painter.drawText(x, y + Ascent, platform::FromWin1252(line));
    return true;
}

} // namespace lu::datafiles
