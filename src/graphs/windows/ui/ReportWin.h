#pragma once
// The report window ("Report"): a small form of labelled text fields kept beside a data file (its
// ".rep" file, an ini file), one page per section and one labelled edit per key, in file order. A new
// report starts from the template "DefaultReport.rep" in the program folder. OK saves the changed
// values (the whole file replaced at once), Print prints the report, Delete sends it to the trash.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace lu::platform {
class TIniFile;
}

namespace lu::graphs {

class TReportWin final : public QDialog {
public:
    explicit TReportWin(QWidget* parent = nullptr);
    ~TReportWin() override;

    // Reads `fileToRead` for the report at `reportPath` (the template for a report not yet written).
    bool LoadReport(const std::string& fileToRead, const std::string& reportPath);
    bool BuildPages();
    // Saves the values that differ from the file's (a value left "error" is not written); false
    // (said) when the report cannot be written.
    bool bOKClick();
    void bDeleteClick();
    void bPrintClick();
    // The text printed: the title, the path, then per page its caption and its "key = value" lines.
    void FillPrintDocument(class QTextDocument& document) const;

    bool FromTemplate = false;
    std::string ReportPath;
    QTabWidget* MainPageControl = nullptr;
    QPushButton* bDelete = nullptr;
    std::vector<QLabel*> Labels;
    std::vector<QLineEdit*> Edits;

private:
    std::unique_ptr<platform::TIniFile> ReportIni;
    std::vector<QWidget*> Pages;
};

// The template beside the program.
std::string DefaultReportPath();
// Opens an existing report, or makes a new one from the template, modally (through
// GraphWinServices().ReportModal when bound); false when refused (said).
bool OpenReportFile(const std::string& path);
bool NewReportFromTemplate(const std::string& path);
// The report of a data file: opened when it exists, else offered to be made from the template.
void ShowFileReport(const std::string& dataFileName, const std::string& userFileName);

// The critical pitting temperature of a data file of technique 31 that ended at rest: the temperature
// (°C) and current (mA) of its last potentiostatic point among the last 5000 points, point 0 never.
bool FindCriticalTemperature(const std::string& dataFile, double& temperature, double& current);
// "45.68°C at 12.30µA", or "?" when none is found.
std::string CriticalTemperatureText(const std::string& dataFile);

} // namespace lu::graphs
