#pragma once
// The "Calculator" dialog in which the user writes the f(x) formula of an axis. The expression edit
// lets through only what the formula language needs from the keyboard (functions come from the
// "more" menu); the result of the formula for the value of the variable is shown live.
// Controls keep their names as objectName.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace lu::graphs {

class TfTeeParser : public QDialog {
    Q_OBJECT
public:
    explicit TfTeeParser(QWidget* parent = nullptr);

    // Prepares the dialog for an expression of x (isX) or y and shows it modally.
    int Execute(const std::string& expression, bool isX);
    // Fills the controls as Execute does, without showing the dialog (tests drive it from here).
    void Prepare(const std::string& expression, bool isX);
    // The expression without leading and trailing blanks (Windows-1252).
    std::string GetExpression() const;
    // Inserts an operand or function text at the caret (see the .cpp for the caret rules).
    void InsertText(const QString& text);
    // The menu of functions, rebuilt by every Execute.
    QMenu* FunctionsMenu() const { return popupmnuFunctions; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildFunctionsMenu();
    void CheckExpression();
    void TryAccept();

    QLineEdit* lblExpression = nullptr;
    QLineEdit* edtVariableValue = nullptr;
    QLineEdit* edtFxResult = nullptr;
    QToolButton* btnXvar = nullptr;
    QToolButton* btnMoreOperands = nullptr;
    QLabel* lblFx = nullptr;
    QLabel* lblerror = nullptr;
    QMenu* popupmnuFunctions = nullptr;
    QChar Variable = QChar('x');
};

// The editor the process choosers open (the graph model's FormulaEditor service).
bool ExecuteFormulaEditor(std::string& expression, bool isX);

} // namespace lu::graphs
