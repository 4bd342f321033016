#pragma once
// The "Application error" dialog shown for failures nobody caught: a short notice, the details button
// and the report in a memo that the details button shows or hides. The choice of showing details is
// remembered for the rest of the run and is the starting state of the next dialog.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lu::foundation {

class TfException : public QDialog {
    Q_OBJECT
public:
    explicit TfException(QWidget* parent = nullptr);

    // Shows (client height 390, "Hide details <<") or hides (149, "Show details >>") the report,
    // and remembers the choice.
    void ShowDetails(bool show);
    // Fills the memo with the report lines (Windows-1252).
    void SetReportLines(const std::vector<std::string>& lines);

    // The remembered details choice (false at the start of the run).
    static bool DetailsShown();

private:
    QPlainTextEdit* mmLog = nullptr;
    QPushButton* btndetails = nullptr;
    QPushButton* btnOK = nullptr;
};

// Shows the dialog modally with the report (the error-dialog hook of the exception logger).
void ShowErrorDialog(const std::vector<std::string>& reportLines);

} // namespace lu::foundation
