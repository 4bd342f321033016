#pragma once
// The printer as a target of the settings listings (the settings description, its parameter table and
// a file's history): opened on the printer with Arial 10, a left margin of eight blanks and the height
// of "Height" as the line height; pages break at the foot.
#include <QFont>
#include <QPainter>

#include "datafiles/ParamValueTexts.h"

class QPrinter;

namespace lu::datafiles {

class TSettingsPrinter : public ISettingsLineTarget, public ISettingsDocument {
public:
    explicit TSettingsPrinter(QPrinter& printer) : Printer(printer) {}
    ~TSettingsPrinter() override;

    // False when the document is already open or the printer cannot begin one.
    bool Open(int& x, int& lineHeight) override;
    void End() override;
    int TextWidth(const std::string& text) override;
    // y is the top of the line; a line that would run past the foot of the page starts the next page
    // at the margin.
    bool Write(int x, int& y, int margin, const std::string& line) override;

    // True once a document was opened and every page of it, and its end, reached the printer.
    bool Printed() const { return Opened && !Failed && !Painter.isActive(); }

private:
    QPrinter& Printer;
    QPainter Painter;
    int PageHeight = 0, Ascent = 0, LineHeight = 0;
    bool Opened = false, Failed = false;
};

} // namespace lu::datafiles
