/*
 * Dialog for writing a formula of one variable, x or y, with buttons and a function menu that
 * insert text into the expression line. Prepare sets the variable and the starting text, and every
 * change of the expression or of the trial value evaluates the formula again and shows the result
 * or the error. Typed characters pass through an event filter, whereas buttons and menu go through
 * InsertText. ExecuteFormulaEditor wraps it all in one call that hands back the text only when the
 * dialog is accepted.
 */
#include "graphs/model/ui/Calculator.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "graphs/model/AxisProcesses.h"
#include "platform/Win1252.h"

namespace lu::graphs {

namespace {

// Formulas are read with "." on every machine.
constexpr char kDecimalSeparator = '.';

// Expressions and parser messages are Windows-1252 outside this dialog and Unicode inside the
// widgets; this and ToW convert at the border.
QString FromW(const std::string& text) {
    return QString::fromStdString(platform::Win1252ToUtf8(text));
}
std::string ToW(const QString& text) {
    return platform::Utf8ToWin1252(text.toStdString());
}

// An entry without text stands for a separator line in the menu.
struct TFunctionEntry {
    const char* Text;
    const char* Description;
};
// The text is inserted exactly as written here. InsertText looks for the "(" to place the caret,
// so a function needs its brackets, while PI goes in as it is.
constexpr TFunctionEntry kFunctions[] = {
    {"exp()", "exponential of a number"},
    {"sqr()", "square of a number"},
    {"sqrt()", "square root of a number"},
    {"abs()", "absolute value"},
    {"round()", "round to the nearest integer"},
    {"trunc()", "truncates a real number to an integer"},
    {"ln()", "natural logarithm"},
    {"log10()", "logarithm base 10"},
    {"logN(;)", "logarithm for a specified base : LogN(Base, X)"},
    {nullptr, nullptr},
    {"sin()", "sine of an angle in rad"},
    {"cos()", "cosine of an angle in rad"},
    {"tan()", "tangent of an angle in rad"},
    {nullptr, nullptr},
    {"arcsin()", "inverse sine in rad"},
    {"arccos()", "inverse cosine in rad"},
    {"arctan()", "inverse tangent in rad"},
    {nullptr, nullptr},
    {"sinh()", "hyperbolic sine of an angle in rad"},
    {"cosh()", "hyperbolic cosine of an angle in rad"},
    {"tanh()", "hyperbolic tangent of an angle in rad"},
    {nullptr, nullptr},
    {"arcsinh()", "inverse hyperbolic sine in rad"},
    {"arccosh()", "inverse hyperbolic cosine in rad"},
    {"arctanh()", "inverse hyperbolic tangent in rad"},
    {nullptr, nullptr},
    {"PI", "3.1415926535897932385"},
    {"degtorad()", "conversion of degrees to radians"},
    {"radtodeg()", "conversion of rad to degrees"},
};

// The caption is more than a label: the click handlers of the operand buttons insert the button's
// text, blanks included, as in " + ".
QToolButton* OperandButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    return b;
}

} // namespace

// Builds the widgets first and connects the checks last, because CheckExpression uses the
// expression, the trial value, the result and the error label together.
TfTeeParser::TfTeeParser(QWidget* parent) : QDialog(parent) {
    setObjectName("fTeeParser");
    setWindowTitle("Calculator");
    setWindowFlag(Qt::Tool);
    auto* layout = new QVBoxLayout(this);

    auto* label1 = new QLabel("Mathematical expression", this);
    label1->setObjectName("Label1");
    layout->addWidget(label1);
    lblExpression = new QLineEdit(this);
    lblExpression->setObjectName("lblExpression");
    lblExpression->setMaxLength(static_cast<int>(kFormulaTextCapacity));
    // Sends the key presses of this line through eventFilter before the line itself sees them.
    lblExpression->installEventFilter(this);
    layout->addWidget(lblExpression);

    auto* operands = new QGroupBox(" Operands ", this);
    operands->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(operands);
    for (int d = 0; d <= 9; ++d) {
        const std::string name = "btnOperand_" + std::to_string(d);
        auto* b = OperandButton(operands, name.c_str(), QString::number(d), QString("digit %1").arg(d));
        // Five to a row: digits 0 to 4 fill row 0 and 5 to 9 row 1.
        grid->addWidget(b, d / 5, d % 5);
        connect(b, &QToolButton::clicked, this, [this, b] { InsertText(b->text()); });
    }
    const struct {
        const char* Name;
        QString Caption;
        const char* Hint;
    } ops[] = {{"btnOperand_Dot", QString(QChar(kDecimalSeparator)), "decimal point"},
               {"btnOperand_Plus", " + ", "add"},
               {"btnOperand_Minus", " - ", "subtract"},
               {"btnOperand_Mult", " * ", "multiply"},
               {"btnOperand_Div", " / ", "divide"},
               {"btnOperand_Exp", "E", "Exponent in scientific notation of numbers"},
               {"btnOperand_Brack0", "(", "bracket"},
               {"btnOperand_Brack1", ")", "bracket"},
               {"btnOperand_Pow", "^", "power"}};
    int column = 0;
    for (const auto& op : ops) {
        auto* b = OperandButton(operands, op.Name, op.Caption, op.Hint);
        // The nine operators continue from row 2: five there and four in row 3, which leaves the
        // cell at row 3, column 4 for the "more" button.
        grid->addWidget(b, 2 + column / 5, column % 5);
        ++column;
        connect(b, &QToolButton::clicked, this, [this, b] { InsertText(b->text()); });
    }
    btnMoreOperands = OperandButton(operands, "btnMoreOperands", "more", "functions");
    grid->addWidget(btnMoreOperands, 3, 4);
    popupmnuFunctions = new QMenu(this);
    popupmnuFunctions->setObjectName("popupmnuFunctions");
    connect(btnMoreOperands, &QToolButton::clicked, this, [this] {
        popupmnuFunctions->popup(btnMoreOperands->mapToGlobal(btnMoreOperands->rect().bottomLeft()));
    });
    layout->addWidget(operands);

    auto* variable = new QGroupBox(" Variable ", this);
    variable->setObjectName("GroupBox3");
    auto* row = new QHBoxLayout(variable);
    btnXvar = OperandButton(variable, "btnXvar", "x", "variable");
    // The text is read at the click, not now, because Prepare switches the button between x and y.
    connect(btnXvar, &QToolButton::clicked, this, [this] { InsertText(btnXvar->text()); });
    edtVariableValue = new QLineEdit("1", variable);
    edtVariableValue->setObjectName("edtVariableValue");
    edtVariableValue->setAlignment(Qt::AlignLeft);
    lblFx = new QLabel("f(x)", variable);
    lblFx->setTextFormat(Qt::PlainText);
    lblFx->setObjectName("lblFx");
    edtFxResult = new QLineEdit("...", variable);
    edtFxResult->setObjectName("edtFxResult");
    edtFxResult->setEnabled(false);
    row->addWidget(btnXvar);
    row->addWidget(edtVariableValue);
    row->addWidget(lblFx);
    row->addWidget(edtFxResult);
    layout->addWidget(variable);

    auto* info = new QHBoxLayout();
    auto* label2 = new QLabel("Infos :", this);
    label2->setObjectName("Label2");
    lblerror = new QLabel("...", this);
    // Parser messages may contain characters such as "<" that a label could otherwise take for
    // markup.
    lblerror->setTextFormat(Qt::PlainText);
    lblerror->setObjectName("lblerror");
    info->addWidget(label2);
    info->addWidget(lblerror, 1);
    layout->addLayout(info);

    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btCancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfTeeParser::TryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Either field starts a new evaluation, so the result shown belongs to the current formula and
    // trial value.
    connect(lblExpression, &QLineEdit::textChanged, this, &TfTeeParser::CheckExpression);
    connect(edtVariableValue, &QLineEdit::textChanged, this, &TfTeeParser::CheckExpression);
}

// Makes the dialog ready for one formula. The variable is set first, since the key filter admits
// only that letter besides the fixed characters.
void TfTeeParser::Prepare(const std::string& expression, bool isX) {
    Variable = QChar(isX ? 'x' : 'y');
    btnXvar->setText(QString(Variable));
    lblFx->setText(isX ? "f(x)" : "f(y)");
    lblerror->setText("...");
    lblExpression->setText(FromW(expression));
    BuildFunctionsMenu();
    // Needed although setting the text can trigger a check by itself: a line edit sends no
    // textChanged when the new text equals the old one.
    CheckExpression();
}

// Returns the dialog code of exec, to be compared with QDialog::Accepted.
int TfTeeParser::Execute(const std::string& expression, bool isX) {
    Prepare(expression, isX);
    return exec();
}

// Blanks at both ends are dropped, so a line of blanks counts as empty in TryAccept.
std::string TfTeeParser::GetExpression() const {
    return ToW(lblExpression->text().trimmed());
}

void TfTeeParser::BuildFunctionsMenu() {
    // Prepare may run more than once on the same dialog, and without this the entries would pile
    // up.
    popupmnuFunctions->clear();
    for (const auto& f : kFunctions) {
        if (!f.Text) {
            popupmnuFunctions->addSeparator();
            continue;
        }
        // The tab makes the menu show the description in its right-hand column; only the function
        // text is inserted.
        QAction* a = popupmnuFunctions->addAction(QString("%1\t%2").arg(f.Text, f.Description));
        const QString text = QString(f.Text).remove('&');
        connect(a, &QAction::triggered, this, [this, text] { InsertText(text); });
    }
}

// An empty text inserts a blank. A text holding "(" wraps a selection: the part up to the first
// "(" goes before it, the rest after it, the caret before the last inserted character. Without a
// selection the text goes in at the caret, which steps back one character when the text holds "(".
void TfTeeParser::InsertText(const QString& given) {
    const QString s = given.isEmpty() ? QString(" ") : given;
    const int bracket = s.indexOf('(');
    QString text = lblExpression->text();
    if (bracket >= 0 && lblExpression->hasSelectedText()) {
        const int start = lblExpression->selectionStart();
        const int length = lblExpression->selectedText().size();
        const QString head = s.left(bracket + 1);
        const QString tail = s.mid(bracket + 1);
        // The tail goes in first, because inserting the head at the start would shift the end of
        // the selection.
        text.insert(start + length, tail);
        text.insert(start, head);
        lblExpression->setText(text);
        // With "x" selected at the start of the line, "logN(;)" gives "logN(x;)" and the caret
        // lands at 0 + 5 + 1 + 2 - 1 = 7, before the closing bracket, where the second argument
        // goes.
        lblExpression->setCursorPosition(start + head.size() + length + tail.size() - 1);
    } else {
        // Inserting through the line edit replaces a selection, so a digit or an operator
        // overwrites the selected text.
        lblExpression->insert(s);
        if (bracket >= 0) lblExpression->setCursorPosition(lblExpression->cursorPosition() - 1);
    }
    // Clicking a button or the menu must not stop the user from typing on in the expression.
    lblExpression->setFocus();
}

// Evaluates the formula at the trial value and shows either a result or a message, never both.
void TfTeeParser::CheckExpression() {
    bool valueOk = false;
    // A comma is accepted as the decimal sign here, unlike in the formula. A value that cannot be
    // read counts as 0, so the formula itself is still checked.
    const double x = edtVariableValue->text().replace(',', '.').toDouble(&valueOk);
    double result = 0;
    std::string error;
    if (EvaluateFormula(GetExpression(), valueOk ? x : 0, result, error)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3g", result);
        edtFxResult->setText(buf);
        lblerror->setText("...");
    } else if (QString::fromStdString(error).compare("Inf", Qt::CaseInsensitive) == 0) {
        // The evaluation reports infinite and undefined results through the error text. They are
        // outcomes of a valid formula, so they go into the result field and the message is
        // cleared.
        edtFxResult->setText("Inf");
        lblerror->setText("...");
    } else if (QString::fromStdString(error).compare("NaN", Qt::CaseInsensitive) == 0) {
        edtFxResult->setText("NAN");
        lblerror->setText("...");
    } else {
        edtFxResult->setText("...");
        lblerror->setText(FromW(error));
    }
}

// Only an empty expression keeps the dialog open; a message from the parser informs but does not
// block OK.
void TfTeeParser::TryAccept() {
    if (GetExpression().empty()) {
        QApplication::beep();
        return;
    }
    accept();
}

bool TfTeeParser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblExpression && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without a single printable character, such as arrows, Backspace and shortcuts, go
        // on to the line unchanged.
        if (text.size() == 1 && text[0].isPrint()) {
            QChar c = text[0];
            // Capitals are lowered before the test, so "X" is accepted for x and "E" for an
            // exponent.
            if (c >= QChar('A') && c <= QChar('Z')) c = c.toLower();
            // Of the letters only "e" and the variable can be typed; the names of functions come
            // from the menu, which does not pass through this filter.
            static const QString allowed = QString(" ()*+-/0123456789;e") + QChar(kDecimalSeparator);
            if (!allowed.contains(c) && c != Variable) return true; // dropped
            if (c != text[0]) {
                // The lower-case letter is inserted by hand and the original key press is
                // swallowed, otherwise both would appear.
                lblExpression->insert(QString(c));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns false on Cancel and leaves the caller's expression untouched.
bool ExecuteFormulaEditor(std::string& expression, bool isX) {
    TfTeeParser dialog(QApplication::activeWindow());
    if (dialog.Execute(expression, isX) != QDialog::Accepted) return false;
    expression = dialog.GetExpression();
    return true;
}

} // namespace lu::graphs
