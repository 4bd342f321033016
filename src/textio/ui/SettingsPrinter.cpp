/*
 * Draws lines of text on a printer through one painter that Open starts and End finishes, using
 * the page height and font ascent that Open measured.
 */
#include "textio/ui/SettingsPrinter.h"

#include <QFontMetrics>
#include <QPrinter>

#include "platform/ui/QtText.h"

namespace lu::textio {

TSettingsPrinter::~TSettingsPrinter() {
    End();
}

bool TSettingsPrinter::Open(int& x, int& lineHeight) {
    if (Painter.isActive() || !Painter.begin(&Printer)) return false;
    Painter.setFont(QFont("Arial", 10));
    const QFontMetrics metrics = Painter.fontMetrics();
    x = metrics.horizontalAdvance(QStringLiteral("        "));
    lineHeight = metrics.boundingRect(QStringLiteral("Height")).height();
    PageHeight = Printer.pageLayout().paintRectPixels(Printer.resolution()).height();
    Ascent = metrics.ascent();
    return true;
}

// Does nothing when the painter is idle, so the destructor may call it after the caller already
// has.
void TSettingsPrinter::End() {
    if (Painter.isActive()) Painter.end();
}

int TSettingsPrinter::TextWidth(const std::string& text) {
    return Painter.isActive() ? Painter.fontMetrics().horizontalAdvance(platform::FromWin1252(text))
                              : static_cast<int>(text.size());
}

// The caller's y changes only at a page break: with a page height of 1000 and a margin of 100, y =
// 899 stays as it is while y = 900 becomes 100.
bool TSettingsPrinter::Write(int x, int& y, int margin, const std::string& line) {
    if (!Painter.isActive()) return false;
    // A line at the foot of the page starts the next page at the margin.
    if (y >= PageHeight - margin) {
        y = margin;
        if (!Printer.newPage()) return false;
    }
    // y is the top of the line.
    Painter.drawText(x, y + Ascent, platform::FromWin1252(line));
    return true;
}

} // namespace lu::textio
