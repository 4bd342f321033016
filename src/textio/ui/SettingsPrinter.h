#pragma once
// The printer as a target of the settings description: opened on the printer with Arial 10, a left
// margin of eight blanks and the height of "Height" as the line height; pages break at the foot (the
// line target of the data files' listings does the same, drawing on the baseline).
#include <QFont>
#include <QPainter>

#include "datafiles/ParamValueTexts.h"
#include "textio/SettingsDescription.h"

class QPrinter;

namespace lu::textio {

class TSettingsPrinter : public datafiles::ISettingsLineTarget, public ISettingsDocument {
public:
    explicit TSettingsPrinter(QPrinter& printer) : Printer(printer) {}
    ~TSettingsPrinter() override;

    bool Open(int& x, int& lineHeight) override;
    void End() override;
    int TextWidth(const std::string& text) override;
    bool Write(int x, int& y, int margin, const std::string& line) override;

private:
    QPrinter& Printer;
    QPainter Painter;
    int PageHeight = 0, Ascent = 0;
};

} // namespace lu::textio
