#pragma once
// The window targets of the settings listings: the printer (with pages), a form's canvas, a form's
// list and the clipboard. The text rules live in ParamValueTexts; these only put a line somewhere.
#include <string>

#include "datafiles/ParamValueTexts.h"

class QListWidget;
class QPainter;
class QPrinter;

namespace lu::datafiles {

// Draws each line at (x, y); at the foot of a page (y >= page height - margin) a new page starts and
// y goes back to the margin.
class TPrinterLineTarget : public ISettingsLineTarget {
public:
    TPrinterLineTarget(QPrinter& printer, QPainter& painter, int pageHeight);
    bool Write(int x, int& y, int margin, const std::string& line) override;

private:
    QPrinter& Printer;
    QPainter& Painter;
    int PageHeight;
};

// Draws each line on a painter open on the form (or its picture).
class TCanvasLineTarget : public ISettingsLineTarget {
public:
    explicit TCanvasLineTarget(QPainter& painter) : Painter(painter) {}
    bool Write(int x, int& y, int margin, const std::string& line) override;

private:
    QPainter& Painter;
};

// Appends each line to the form's list.
class TListLineTarget : public ISettingsLineTarget {
public:
    explicit TListLineTarget(QListWidget* list) : List(list) {}
    bool Write(int x, int& y, int margin, const std::string& line) override;

private:
    QListWidget* List;
};

// The clipboard's text (emptied first when it holds none) + the line + CR LF; clipboard errors are
// ignored.
class TClipboardLineTarget : public ISettingsLineTarget {
public:
    bool Write(int x, int& y, int margin, const std::string& line) override;
};

} // namespace lu::datafiles
