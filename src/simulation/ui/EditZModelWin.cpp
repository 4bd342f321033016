/*
 * Runs the dialog that picks and edits equivalent circuits, and draws a circuit's formula and
 * Nyquist curve from its parsed text. FEditor owns the list and the selection; the list widget
 * mirrors them. ShowList rebuilds the rows after the items change, SelectItem moves the selection,
 * and lbModelClick copies the circuit into tModel and refreshes the description pane. Three flags
 * stop feedback between these steps: Filling mutes row signals, Typing permits completion, and
 * CopyOnClick protects text being typed. The edited circuits and the filter are stored when OK
 * goes through.
 */
#include "simulation/ui/EditZModelWin.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "foundation/ui/NumEdit.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "simulation/Circuit.h"
#include "simulation/CircuitLists.h"
#include "simulation/SimulationServices.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::simulation {

using platform::FromWin1252;
using platform::ToWin1252;

namespace {

constexpr int kEditZModelWidth = 710, kEditZModelHeight = 464;
constexpr int kEditZPaneWidth = 345, kEditZPaneHeight = 401;
constexpr int kEditZTop = 8; // the top of the description, and the unit of the pane's gaps
constexpr int kEditZItemHeight = 16;
// Shared by the number edit and its two arrow buttons. A larger maximum must still fit the edit's
// two characters and the uint8_t setting written on OK.
constexpr int kEditZMinElements = 1, kEditZMaxElements = 11;
// Must stay below the pane's width of 341: LayoutPane then centres the picture at (341 - 320) / 2
// = 10.
constexpr int kEditZFormulaWidth = 320;
constexpr int kEditZNyquistWidth = 220, kEditZNyquistHeight = 150;

void EditZBeep() {
    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

// ---- pictures -----------------------------------------------------------------------------------------
// The formula picture writes the circuit's impedance with its parameter labels; the Nyquist picture
// plots -Im(Z) against Re(Z) of the circuit with its default values from 1 MHz to 1 mHz.

QString EditZParamLabel(const TCircuitElement& element, int param) {
    // The label starts empty, so a parameter for which GetElementParamName writes nothing adds
    // nothing to the formula.
    std::string label;
    GetElementParamName(element, param, label);
    return FromWin1252(label);
}

const QString kEditZOmega = QString(QChar(0x03C9));
const QString kEditZRoot = QString(QChar(0x221A));

// Writes one element's impedance as text. Both labels are fetched up front, but the R, L, C and W
// cases use just the first. Element types without a case of their own take the square root form of
// the default.
QString EditZElementFormula(const TCircuitElement& e) {
    const QString p0 = EditZParamLabel(e, 0), p1 = EditZParamLabel(e, 1);
    switch (e.Type) {
    case kElemR:
        return p0;
    case kElemL:
        return "j" + kEditZOmega + p0;
    case kElemC:
        return "1/(j" + kEditZOmega + p0 + ")";
    case kElemQ:
        return "1/(" + p0 + "(j" + kEditZOmega + ")^" + p1 + ")";
    case kElemW:
        return p0 + "(1-j)/" + kEditZRoot + kEditZOmega;
    case kElemWd:
        return p0 + " tanh" + kEditZRoot + "(j" + kEditZOmega + p1 + ")/" + kEditZRoot + "(j" + kEditZOmega +
               p1 + ")";
    case kElemM:
        return p0 + " coth" + kEditZRoot + "(j" + kEditZOmega + p1 + ")/" + kEditZRoot + "(j" + kEditZOmega +
               p1 + ")";
    default:
        return p0 + "/" + kEditZRoot + "(1+j" + kEditZOmega + p1 + ")";
    }
}

// Writes 1/Z of an element directly where that is shorter, so that a parallel branch does not read
// as a double fraction: a C labelled C1 gives "jωC1" instead of "1/(1/(jωC1))". The remaining
// types wrap their impedance in 1/( ).
QString EditZElementAdmittance(const TCircuitElement& e) {
    const QString p0 = EditZParamLabel(e, 0);
    switch (e.Type) {
    case kElemR:
        return "1/" + p0;
    case kElemC:
        return "j" + kEditZOmega + p0;
    case kElemQ:
        return p0 + "(j" + kEditZOmega + ")^" + EditZParamLabel(e, 1);
    default:
        return "1/(" + EditZElementFormula(e) + ")";
    }
}

// Declared ahead because nodes and operands call each other: an operand may itself be a node.
QString EditZNodeFormula(const TCircuitModel& m, int node, int depth);

// The depth grows by one with each step down into a node, which is what lets EditZNodeFormula stop
// the recursion. An element index outside the model shows as "?".
QString EditZOperandFormula(const TCircuitModel& m, const TCircuitOperand& o, int depth) {
    if (o.Kind == kOperandNode) return EditZNodeFormula(m, o.Index, depth + 1);
    return o.Index < m.Elements.size() ? EditZElementFormula(m.Elements[o.Index]) : QString("?");
}

QString EditZOperandAdmittance(const TCircuitModel& m, const TCircuitOperand& o, int depth) {
    if (o.Kind == kOperandElement)
        return o.Index < m.Elements.size() ? EditZElementAdmittance(m.Elements[o.Index]) : QString("?");
    // A parallel group inside another is flattened, since admittances simply add: (A parallel B)
    // parallel C gives "1/A + 1/B + 1/C" for three resistors, not nested fractions. At the depth
    // limit this branch is skipped and EditZNodeFormula, called one level deeper, answers "?".
    if (o.Index < m.Nodes.size() && m.Nodes[o.Index].Op == kOpParallel &&
        depth < static_cast<int>(kMaxCircuitText)) {
        const TCircuitNode& n = m.Nodes[o.Index];
        return EditZOperandAdmittance(m, n.First, depth + 1) + " + " +
               EditZOperandAdmittance(m, n.Second, depth + 1);
    }
    return "1/(" + EditZNodeFormula(m, o.Index, depth + 1) + ")";
}

// Series operands are summed as impedances, parallel ones as admittances under a single 1/( ). A
// series sum needs no brackets of its own, because it stands either in another sum or inside the
// 1/( ) that EditZOperandAdmittance adds. R1 in series with R2 parallel to C1 reads "R1 + 1/(1/R2
// + jωC1)".
QString EditZNodeFormula(const TCircuitModel& m, int node, int depth) {
    if (node < 0 || node >= static_cast<int>(m.Nodes.size()) || depth > static_cast<int>(kMaxCircuitText))
        return "?";
    const TCircuitNode& n = m.Nodes[node];
    if (n.Op == kOpSeries)
        return EditZOperandFormula(m, n.First, depth) + " + " + EditZOperandFormula(m, n.Second, depth);
    if (n.Op == kOpParallel)
        return "1/(" + EditZOperandAdmittance(m, n.First, depth) + " + " +
               EditZOperandAdmittance(m, n.Second, depth) + ")";
    // Any other operator is treated as having one operand, so the node reads as its first operand
    // alone.
    return EditZOperandFormula(m, n.First, depth);
}

// Returns a null pixmap when the circuit does not parse; ShowDescription tests for that when the
// circuit has no table entry. Node 0 is the root from which the formula is written.
QPixmap EditZFormulaPixmap(const std::string& circuit, const QFont& font) {
    std::optional<TCircuitModel> model;
    int code = 0;
    if (!ParseCircuit(circuit, model, code)) return {};
    const QString text = "Z = " + EditZNodeFormula(*model, 0, 0);
    QFont f = font;
    f.setItalic(true);
    const QFontMetrics fm(f);
    // Measured with the same font, width and flags as the drawing below, so the lines wrap in the
    // same places and the height fits. The 8 pixels taken off the width and added to the height
    // leave a margin of 4 on each side.
    const QRect bounds =
        fm.boundingRect(QRect(0, 0, kEditZFormulaWidth - 8, 1000), Qt::TextWordWrap | Qt::AlignLeft, text);
    QPixmap pixmap(kEditZFormulaWidth, bounds.height() + 8);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(4, 4, kEditZFormulaWidth - 8, bounds.height()), Qt::TextWordWrap | Qt::AlignLeft, text);
    return pixmap;
}

// Returns a null pixmap for a circuit that does not parse, but the bare axes when it parses and no
// frequency gives an impedance.
QPixmap EditZNyquistPixmap(const std::string& circuit, const QFont& font) {
    std::optional<TCircuitModel> model;
    int code = 0;
    if (!ParseCircuit(circuit, model, code)) return {};
    std::vector<QPointF> points;
    constexpr int kEditZNyquistPoints = 121;
    for (int i = 0; i < kEditZNyquistPoints; ++i) {
        numerics::Complex z;
        // The exponent falls evenly from 6 to -3 over the 121 points: i = 0 gives 1 MHz, i = 40
        // gives 6 - 3 = 3, or 1 kHz, and i = 120 gives 1 mHz.
        const float f = static_cast<float>(std::pow(10.0, 6.0 - 9.0 * i / (kEditZNyquistPoints - 1)));
        // A frequency whose impedance fails is left out, and the curve then joins its neighbours
        // directly. The imaginary part is negated here, so the scaling below works on the plotted
        // values.
        if (CircuitImpedance(&*model, z, code, f)) points.emplace_back(z.Re, -z.Im);
    }
    QPixmap pixmap(kEditZNyquistWidth, kEditZNyquistHeight);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    // Leaves a plot of 180 by 118 pixels, with 28 on the left for the upright label and 24 below
    // for the other.
    const QRectF plot(28, 8, kEditZNyquistWidth - 40, kEditZNyquistHeight - 32);
    p.setPen(Qt::gray);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.setPen(Qt::black);
    p.drawText(QRectF(plot.left(), plot.bottom() + 4, plot.width(), 16), Qt::AlignRight, "Re(Z)");
    // The turned axes apply to the -Im(Z) label alone; without save and restore the curve would be
    // drawn rotated too. After the quarter turn, the text box from y = -18 to -2 covers x = 6 to
    // 22, just left of the axis at 28.
    p.save();
    p.translate(4, plot.top());
    p.rotate(90);
    p.drawText(QRectF(0, -18, plot.height(), 16), Qt::AlignLeft, "-Im(Z)");
    p.restore();
    if (points.empty()) return pixmap;
    // minY starts at zero or below, so a curve lying wholly above the real axis keeps zero at the
    // bottom line: values from 5 to 20 are plotted over 0 to 20.
    double minX = points[0].x(), maxX = minX, minY = std::min(0.0, points[0].y()), maxY = minY;
    for (const QPointF& q : points) {
        minX = std::min(minX, q.x()), maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y()), maxY = std::max(maxY, q.y());
    }
    // One scale on both axes (a semicircle looks round), the larger extent filling its side.
    const double extent = std::max({(maxX - minX) / plot.width(), (maxY - minY) / plot.height(), 1e-300});
    QPainterPath path;
    for (size_t i = 0; i < points.size(); ++i) {
        // The vertical term is subtracted because pixel rows grow downwards while -Im(Z) grows
        // upwards.
        const QPointF q(plot.left() + (points[i].x() - minX) / extent,
                        plot.bottom() - (points[i].y() - minY) / extent);
        if (i == 0)
            path.moveTo(q);
        else
            path.lineTo(q);
    }
    p.setPen(QPen(Qt::blue, 1.5));
    p.drawPath(path);
    // A path with no length leaves nothing useful to see, so a lone point, or points that all
    // coincide as for a pure resistor, get a small dot.
    if (points.size() == 1 || extent <= 1e-300) p.drawEllipse(path.currentPosition(), 2, 2);
    return pixmap;
}

// The name is kept just as a property of the label; the image is the pixmap passed in. The label
// is resized by hand because the pane has no layout manager.
void EditZSetPicture(QLabel* label, const char* name, const QPixmap& pixmap) {
    label->setProperty("picture", QString(name));
    label->setPixmap(pixmap);
    label->resize(pixmap.size());
}

QLabel* EditZLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* EditZButton(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in an edit
    // would then click one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds the controls, loads the filter and the list from the settings, and connects the signals
// last, so that filling the controls triggers no handler. The closing lbModelClick then brings the
// edit, the buttons and the pane in line with the loaded selection.
TEditZModelWin::TEditZModelWin(std::vector<std::string>& userCircuits, QWidget* parent)
    : QDialog(parent), UserCircuits(userCircuits) {
    setWindowTitle("Equivalent Circuit Edition");
    setObjectName("EditZModelWin");
    resize(kEditZModelWidth, kEditZModelHeight);

    tModel = new QLineEdit(this);
    tModel->setObjectName("tModel");
    tModel->setMaxLength(static_cast<int>(kMaxCircuitText));
    lCircuit = EditZLabel(this, "lCircuit", "");
    lbModel = new QListWidget(this);
    lbModel->setObjectName("lbModel");
    lbModel->setUniformItemSizes(true);
    lbModel->setStyleSheet(QString("QListWidget::item { height: %1px; }").arg(kEditZItemHeight));
    bAdd = EditZButton(this, "bAdd", "&Add");
    bModify = EditZButton(this, "bModify", "&Modify");
    bRemove = EditZButton(this, "bRemove", "&Remove");
    bUp = EditZButton(this, "bUp", "Move &Up");
    bDown = EditZButton(this, "bDown", "Move &Down");
    bOK = EditZButton(this, "bOK", "&OK");
    bCancel = EditZButton(this, "bCancel", "&Cancel");

    cbDisplayAllCircuit = new QCheckBox("All Circuits", this);
    cbDisplayAllCircuit->setObjectName("cbDisplayAllCircuit");
    cbDisplayCircuitsWithNbElts = new QCheckBox(this);
    cbDisplayCircuitsWithNbElts->setObjectName("cbDisplayCircuitsWithNbElts");
    cbDisplayCircuitsWithElts = new QCheckBox(this);
    cbDisplayCircuitsWithElts->setObjectName("cbDisplayCircuitsWithElts");
    nNbElts = new foundation::TNumEdit(this);
    nNbElts->setObjectName("nNbElts");
    nNbElts->SetShowButtons(false);
    nNbElts->MaxLength = 2;
    nNbElts->SetMinValue(kEditZMinElements);
    nNbElts->SetMaxValue(kEditZMaxElements);
    nNbElts->SetValueNoBeep(4);
    bNbEltsInc = new QToolButton(this);
    bNbEltsInc->setObjectName("bNbEltsInc");
    bNbEltsInc->setArrowType(Qt::UpArrow);
    bNbEltsDec = new QToolButton(this);
    bNbEltsDec->setObjectName("bNbEltsDec");
    bNbEltsDec->setArrowType(Qt::DownArrow);
    tElts = new QLineEdit("R,C", this);
    tElts->setObjectName("tElts");
    tElts->setMaxLength(static_cast<int>(kMaxCircuitText));

    // The description pane.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("DescriptionPane");
    scroll->setFixedSize(kEditZPaneWidth, kEditZPaneHeight);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setBackgroundRole(QPalette::Base);
    scroll->viewport()->setAutoFillBackground(true);
    Pane = new QWidget;
    Pane->setAutoFillBackground(true);
    Pane->setBackgroundRole(QPalette::Base);
    Pane->resize(kEditZPaneWidth - 4, kEditZPaneHeight - 4);
    // The scroll area takes ownership of Pane, which is why Pane is created without a parent. It
    // also leaves the pane's size alone by default, so LayoutPane sets the height that can be
    // scrolled.
    scroll->setWidget(Pane);
    lDesc = EditZLabel(Pane, "lDesc", "");
    QFont bold = lDesc->font();
    bold.setBold(true);
    lDesc->setFont(bold);
    iCircuit = EditZLabel(Pane, "iCircuit", "");
    iCircuit->resize(113, 38);
    lTransfertFunc = EditZLabel(Pane, "lTransfertFunc", "Impedance");
    iTransfertFunc = EditZLabel(Pane, "iTransfertFunc", "");
    lNyquist = EditZLabel(Pane, "lNyquist", "Nyquist Diagram (-Im(Z) vs. Re(Z))");
    iNyquist = EditZLabel(Pane, "iNyquist", "");
    lEquivalentCircuit = EditZLabel(Pane, "lEquivalentCircuit", "Equivalent circuit(s)");
    for (int i = 0; i < 3; ++i) {
        lEqCircuit[i] = EditZLabel(Pane, i == 0 ? "lEqCircuit1" : i == 1 ? "lEqCircuit2" : "lEqCircuit3", "");
        QFont link = lEqCircuit[i]->font();
        link.setUnderline(true);
        lEqCircuit[i]->setFont(link);
        lEqCircuit[i]->setStyleSheet("color: blue;");
        lEqCircuit[i]->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so eventFilter watches for the mouse release on these
        // links.
        lEqCircuit[i]->installEventFilter(this);
    }
    pAlpha1eqAlpha2 =
        EditZLabel(Pane, "pAlpha1eqAlpha2", QString("(%1<sub>1</sub> = %1<sub>2</sub>)").arg(QChar(0x03B1)));
    pAlpha1eqAlpha2->hide();

    // Layout: the circuit, the list and its buttons, the filter on the left; the pane on the right.
    auto* left = new QVBoxLayout;
    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(tModel, 1);
    modelRow->addWidget(lCircuit);
    left->addLayout(modelRow);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lbModel, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {bAdd, bModify, bRemove, bUp, bDown})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    listRow->addLayout(buttons);
    left->addLayout(listRow, 1);
    left->addWidget(new QLabel("Display Circuits With :", this));
    auto* filter = new QGridLayout;
    filter->addWidget(cbDisplayAllCircuit, 0, 0, 1, 4);
    filter->addWidget(cbDisplayCircuitsWithNbElts, 1, 0);
    auto* spin = new QHBoxLayout;
    spin->setSpacing(0);
    spin->addWidget(nNbElts);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(bNbEltsInc);
    arrows->addWidget(bNbEltsDec);
    for (QToolButton* b : {bNbEltsInc, bNbEltsDec})
        b->setFixedSize(16, 11);
    spin->addLayout(arrows);
    filter->addLayout(spin, 1, 1);
    filter->addWidget(new QLabel("Element(s)", this), 1, 2);
    filter->addWidget(cbDisplayCircuitsWithElts, 2, 0);
    filter->addWidget(tElts, 2, 1);
    filter->addWidget(new QLabel("Element(s)", this), 2, 2);
    filter->setColumnStretch(3, 1);
    left->addLayout(filter);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addWidget(scroll, 0, Qt::AlignTop);

    // The filter and the list from the settings.
    const foundation::TUserSettings& s = foundation::UserSettings();
    cbDisplayCircuitsWithNbElts->setChecked((s.DisplayCircuitOpt & kFilterByCount) != 0);
    cbDisplayCircuitsWithElts->setChecked((s.DisplayCircuitOpt & kFilterByLetters) != 0);
    // No filter bit set means all circuits, the same reading as in FilterBits.
    cbDisplayAllCircuit->setChecked((s.DisplayCircuitOpt & (kFilterByCount | kFilterByLetters)) == 0);
    nNbElts->SetValueNoBeep(s.DisplayCircuitNbElts);
    tElts->setText(FromWin1252(s.DisplayCircuitElts));
    // The list follows the filter as the controls show it: a stored number of elements outside the
    // edit's range (a hand-edited options file) filters by the number the edit holds, not by a hidden one.
    int& current = foundation::UserSettings().CurCircuit;
    current = FEditor.Load(UserCircuits, FilterBits(), static_cast<int>(std::lround(nNbElts->Value())),
                           ToWin1252(tElts->text()), current);
    ShowList();

    tModel->installEventFilter(this);
    lbModel->installEventFilter(this);
    tElts->installEventFilter(this);
    connect(tModel, &QLineEdit::textChanged, this, [this](const QString&) { tModelChange(); });
    connect(lbModel, &QListWidget::currentRowChanged, this, [this](int row) {
        // ShowList and SelectItem move the current row themselves. Without this check, clearing
        // the list would pass a row of -1 to the editor and lose its selection.
        if (Filling) return;
        FEditor.Select(row);
        lbModelClick();
    });
    // A click shows the clicked item even when it is already the selected one (its text back in the edit).
    connect(lbModel, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (Filling || !item) return;
        FEditor.Select(lbModel->row(item));
        lbModelClick();
    });
    connect(lbModel, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { bOKClick(); });
    connect(bAdd, &QPushButton::clicked, this, [this] { bAddClick(); });
    connect(bModify, &QPushButton::clicked, this, [this] { bModifyClick(); });
    connect(bRemove, &QPushButton::clicked, this, [this] { bRemoveClick(); });
    connect(bUp, &QPushButton::clicked, this, [this] { bUpClick(); });
    connect(bDown, &QPushButton::clicked, this, [this] { bDownClick(); });
    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbDisplayAllCircuit, &QCheckBox::clicked, this, [this](bool) { AllCircuitsClicked(); });
    connect(cbDisplayCircuitsWithNbElts, &QCheckBox::clicked, this, [this](bool) { FilterBoxClicked(); });
    connect(cbDisplayCircuitsWithElts, &QCheckBox::clicked, this, [this](bool) { FilterBoxClicked(); });
    nNbElts->OnChange = [this](foundation::TNumEdit&) {
        // While its box is unchecked the number does not filter, so changing it need not rebuild
        // the list. The letters edit below follows the same rule.
        if (cbDisplayCircuitsWithNbElts->isChecked()) RefillList();
    };
    connect(tElts, &QLineEdit::textChanged, this, [this](const QString&) {
        if (cbDisplayCircuitsWithElts->isChecked()) RefillList();
    });
    connect(bNbEltsInc, &QToolButton::clicked, this, [this] {
        // Rounding comes first, so the limit is tested on the same whole number that the filter
        // uses. At 11 the arrow beeps and changes nothing; at 4 it sets 5.
        if (std::lround(nNbElts->Value()) >= kEditZMaxElements) return EditZBeep();
        nNbElts->SetValue(static_cast<double>(std::lround(nNbElts->Value()) + 1)); // refills through OnChange
    });
    connect(bNbEltsDec, &QToolButton::clicked, this, [this] {
        if (std::lround(nNbElts->Value()) <= kEditZMinElements) return EditZBeep();
        nNbElts->SetValue(static_cast<double>(std::lround(nNbElts->Value()) - 1));
    });
    lbModelClick();
}

// The cut comes after the conversion to Windows-1252, which has one byte per character, so the
// limit counts characters as the edit's own maximum length does.
std::string TEditZModelWin::ModelText() const {
    return ToWin1252(tModel->text()).substr(0, kMaxCircuitText);
}

// The All Circuits box wins over the other two. With all three boxes unchecked the result is also
// 0, which again means no filter.
uint8_t TEditZModelWin::FilterBits() const {
    if (cbDisplayAllCircuit->isChecked()) return 0;
    return static_cast<uint8_t>((cbDisplayCircuitsWithNbElts->isChecked() ? kFilterByCount : 0) |
                                (cbDisplayCircuitsWithElts->isChecked() ? kFilterByLetters : 0));
}

// Rebuilds the rows from the editor after its items or their order change. Filling stays set
// throughout, since clear and setCurrentRow both emit row changes that would overwrite the
// editor's selection before it is read here. It updates neither the edit nor the buttons; callers
// do that next.
void TEditZModelWin::ShowList() {
    Filling = true;
    lbModel->clear();
    const std::vector<std::string>& items = FEditor.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        auto* item = new QListWidgetItem(FromWin1252(items[i]), lbModel);
        // The editor lists the predefined circuits first, so rows from PredefinedCount on are the
        // user's.
        if (static_cast<int>(i) >= FEditor.PredefinedCount()) item->setForeground(QColor(Qt::blue));
    }
    foundation::SetComboItemLimit(lbModel, FEditor.PredefinedCount());
    lbModel->setCurrentRow(FEditor.ValidSelection() ? FEditor.Selected() : -1);
    Filling = false;
}

// Selects in the editor first, then in the widget with the signal muted, and calls lbModelClick
// once itself. That refresh therefore happens even when the row was already current and Qt would
// emit nothing. An index the editor finds invalid clears the selection.
void TEditZModelWin::SelectItem(int index) {
    FEditor.Select(index);
    Filling = true;
    lbModel->setCurrentRow(FEditor.ValidSelection() ? index : -1);
    if (FEditor.ValidSelection()) lbModel->scrollToItem(lbModel->item(index));
    Filling = false;
    lbModelClick();
}

// An empty circuit is not searched for and counts as not listed. For an unlisted one the text goes
// into the edit first; SelectItem(-1) then leaves that text alone, because nothing is selected,
// but still describes it and updates the buttons.
void TEditZModelWin::SetCircuit(const std::string& circuit) {
    const int index = circuit.empty() ? -1 : FEditor.FindItem(circuit);
    if (index < 0) {
        FEditor.Select(-1);
        Filling = true;
        lbModel->setCurrentRow(-1);
        Filling = false;
        tModel->setText(FromWin1252(circuit));
        Typing = false;
    }
    SelectItem(index);
}

// The count is that of the filtered list, and the position starts at 1: index 4 of 30 rows shows
// "Circuit 5/30", and no selection shows 0/30.
void TEditZModelWin::UpdateButtons() {
    const int n = lbModel->count();
    lCircuit->setText(
        QString("Circuit %1/%2").arg(FEditor.ValidSelection() ? FEditor.Selected() + 1 : 0).arg(n));
    bUp->setEnabled(FEditor.CanMoveUp());
    bDown->setEnabled(FEditor.CanMoveDown());
    bRemove->setEnabled(FEditor.CanModify());
    bModify->setEnabled(FEditor.CanModify());
}

void TEditZModelWin::lbModelClick() {
    if (FEditor.ValidSelection() && CopyOnClick) {
        // setText emits textChanged, which would start a completion if Typing were still set. The
        // flag is put back afterwards.
        const bool typing = Typing;
        Typing = false;
        tModel->setText(FromWin1252(FEditor.Items()[FEditor.Selected()]));
        Typing = typing;
    }
    UpdateButtons();
    ShowDescription();
}

// Describes the text in the edit, not the selected row, so an unlisted circuit is described too.
// Everything optional is hidden and cleared first, because each branch below shows just what it
// has and leftovers from the previous circuit would remain. LayoutPane must run last, once sizes
// and visibility are settled.
void TEditZModelWin::ShowDescription() {
    lDesc->clear();
    iCircuit->show();
    lTransfertFunc->hide();
    iTransfertFunc->hide();
    iTransfertFunc->clear();
    iTransfertFunc->setProperty("picture", QString());
    lNyquist->hide();
    iNyquist->hide();
    iNyquist->clear();
    iNyquist->setProperty("picture", QString());
    lEquivalentCircuit->hide();
    for (QLabel* l : lEqCircuit) {
        l->clear();
        l->hide();
    }
    pAlpha1eqAlpha2->hide();
    const std::string text = ModelText();
    if (const TCircuitDescription* d = FindCircuitDescription(text)) {
        lDesc->setText(FromWin1252(d->Description));
        lDesc->adjustSize();
        // The table's picture name decides whether a picture appears and is stored on the label;
        // the image itself is drawn from the circuit text.
        if (*d->FormulaPicture) {
            EditZSetPicture(iTransfertFunc, d->FormulaPicture, EditZFormulaPixmap(text, font()));
            lTransfertFunc->show();
            iTransfertFunc->show();
        }
        if (*d->NyquistPicture) {
            EditZSetPicture(iNyquist, d->NyquistPicture, EditZNyquistPixmap(text, font()));
            lNyquist->show();
            iNyquist->show();
        }
        for (int i = 0; i < 3; ++i)
            if (*d->Equivalents[i]) {
                lEqCircuit[i]->setText(FromWin1252(d->Equivalents[i]));
                lEqCircuit[i]->adjustSize();
                lEqCircuit[i]->show();
                lEquivalentCircuit->show();
            }
        pAlpha1eqAlpha2->setVisible(d->AlphaPanel);
    } else if (!text.empty()) {
        // A circuit the table does not describe (the user's own): what it is made of, its impedance and its
        // Nyquist diagram, drawn from the circuit itself.
        lDesc->setText(FromWin1252(OtherCircuitDescription(text)).trimmed());
        lDesc->adjustSize();
        const QPixmap formula = EditZFormulaPixmap(text, font());
        if (!formula.isNull()) {
            EditZSetPicture(iTransfertFunc, "", formula);
            lTransfertFunc->show();
            iTransfertFunc->show();
        }
        const QPixmap nyquist = EditZNyquistPixmap(text, font());
        if (!nyquist.isNull()) {
            EditZSetPicture(iNyquist, "", nyquist);
            lNyquist->show();
            iNyquist->show();
        }
    }
    LayoutPane();
}

// Stacks the pane's labels from top to bottom, each placed from the one before, so the order of
// the moves matters. With a unit of 8, gap is 12 and half is 4: with no description the circuit
// image starts at 8 and, being 38 high, ends at 46, and the impedance title follows at 58.
void TEditZModelWin::LayoutPane() {
    const int t = kEditZTop, gap = (3 * t) / 2, half = t / 2;
    const int width = Pane->width();
    auto centre = [width](QWidget* w, int top) { w->move(std::max(8, (width - w->width()) / 2), top); };
    auto bottom = [](const QWidget* w) { return w->y() + w->height(); };
    for (QLabel* l : {lDesc, lTransfertFunc, lNyquist, lEquivalentCircuit})
        l->adjustSize();
    lDesc->move(t, t);
    centre(iCircuit, lDesc->text().isEmpty() ? t : 2 * t + lDesc->height());
    lTransfertFunc->move(t, bottom(iCircuit) + gap);
    centre(iTransfertFunc, bottom(lTransfertFunc) + gap);
    // isHidden reports an explicit hide, whereas isVisible would be false for every label while
    // the dialog itself is not yet shown, as during construction. A hidden picture gives up its
    // space, and the next title moves up.
    lNyquist->move(t, (!iTransfertFunc->isHidden() ? bottom(iTransfertFunc) : bottom(iCircuit)) + gap);
    centre(iNyquist, bottom(lNyquist) + gap);
    lEquivalentCircuit->move(t, !iNyquist->isHidden() ? bottom(iNyquist) + gap : lNyquist->y());
    lEquivalentCircuit->adjustSize();
    pAlpha1eqAlpha2->adjustSize();
    pAlpha1eqAlpha2->move(lEquivalentCircuit->x() + lEquivalentCircuit->width() + 10,
                          lEquivalentCircuit->y() - 2);
    int top = bottom(lEquivalentCircuit) + half;
    for (QLabel* l : lEqCircuit) {
        l->move(t, top);
        top = bottom(l) + half;
    }
    // The three link labels are counted in the height even when hidden, so the pane keeps room for
    // them.
    Pane->resize(width, top + t);
}

// Completes after typed characters; text set by the program arrives with Typing cleared and is
// left as it is.
void TEditZModelWin::tModelChange() {
    if (Typing) Complete(false);
}

// Looks up an item that completes the text. While typing, the edit takes the whole item with the
// added tail selected, so the next key replaces it. On Enter the cursor moves to the end, which
// drops that selection and accepts the tail. Without a match the text and the list selection stay
// unchanged.
void TEditZModelWin::Complete(bool enter) {
    // Cleared before setText below, whose textChanged would otherwise call this method again.
    Typing = false;
    const std::string s = ModelText();
    const int index = FEditor.CompletionIndex(s);
    if (index < 0) return;
    const std::string& item = FEditor.Items()[index];
    if (enter) {
        tModel->setCursorPosition(tModel->text().size());
    } else if (item != s) {
        tModel->setText(FromWin1252(item));
        // Byte counts serve as cursor positions because the encoding has one byte per character:
        // with 2 characters typed and an item of 5, the selection starts at 2 and covers 3.
        tModel->setSelection(static_cast<int>(s.size()), static_cast<int>(item.size() - s.size()));
    }
    // Selecting the row would normally copy its text into the edit, which would remove the
    // selected tail and move the cursor.
    CopyOnClick = false;
    SelectItem(index);
    CopyOnClick = true;
}

// Returns true when the key has been dealt with and false to let the edit handle it. Typing must
// be set before the character goes in, since the insertion itself raises textChanged and so starts
// the completion.
bool TEditZModelWin::ModelKeyPress(const QString& text, int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Complete(true);
        Typing = false;
        return true;
    }
    // With Typing cleared the deletion is not completed; otherwise the tail just removed would
    // come straight back.
    if (key == Qt::Key_Backspace) {
        Typing = false;
        return false;
    }
    // Navigation and editing keys (Delete among them) are no typing: deleting a completed tail keeps it
    // deleted.
    if (text.size() != 1 || !text[0].isPrint()) return false;
    Typing = true;
    // A character outside Latin-1 becomes 0, which is not among the allowed ones and so ends in
    // the beep.
    char c = static_cast<char>(text[0].toLatin1());
    if (c == 'c' || c == 'g' || c == 'l' || c == 'm' || c == 'q' || c == 'r' || c == 'w')
        c = static_cast<char>(c - 'a' + 'A');
    else if (c == 'D')
        c = 'd';
    const bool allowed = std::string("()+/CGLMQRWd").find(c) != std::string::npos || (c >= '0' && c <= '9');
    if (!allowed) {
        Typing = false;
        EditZBeep();
        return true;
    }
    // An unchanged character is left to the edit. A converted one, such as r turned into R, is
    // inserted here and the key is swallowed, or both letters would appear.
    if (c == text[0].toLatin1()) return false;
    tModel->insert(QString(QChar(c)));
    return true;
}

// A full stop removes the selected circuit, and an element letter jumps to an item chosen by the
// editor. Keys without text, such as the arrows, return false and move the row as usual.
bool TEditZModelWin::ListKeyPress(const QString& text) {
    if (text.size() != 1) return false;
    const char c = static_cast<char>(text[0].toLatin1());
    if (c == '.') {
        bRemoveClick();
        return true;
    }
    if (std::string("CGLMQRWcglmqrw").find(c) == std::string::npos || c == 0) return false;
    const int index = FEditor.NextItemWithLetter(c);
    if (index >= 0) SelectItem(index);
    // The letter is consumed even when no item matches, so the list widget's own search by typed
    // text does not run as well.
    return true;
}

// Works like ModelKeyPress but without completion: an accepted character is left to the edit or
// inserted in converted form, r becoming R. Either way textChanged follows and refills the list if
// the letters box is checked.
bool TEditZModelWin::EltsKeyPress(const QString& text) {
    if (text.size() != 1 || (!text[0].isPrint() && text[0] != QChar('\b'))) return false;
    char c = static_cast<char>(text[0].toLatin1());
    if (c == 'D')
        c = 'd';
    else if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    const bool allowed = std::string(" ,CGLMQRWd").find(c) != std::string::npos || (c >= '0' && c <= '9');
    if (!allowed || c == 0) {
        EditZBeep();
        return true;
    }
    if (c == text[0].toLatin1()) return false;
    tElts->insert(QString(QChar(c)));
    return true;
}

bool TEditZModelWin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The result goes straight back to Qt: true stops the key from reaching the widget, false
        // lets it through.
        if (watched == tModel) return ModelKeyPress(key->text(), key->key());
        if (watched == lbModel) return ListKeyPress(key->text());
        if (watched == tElts && key->key() != Qt::Key_Backspace) return EltsKeyPress(key->text());
    }
    if (event->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < 3; ++i)
            if (watched == lEqCircuit[i]) EqCircuitClick(i);
    return QDialog::eventFilter(watched, event);
}

// A link whose circuit is not in the list as now filtered does nothing; the filter is not changed
// to reveal it.
void TEditZModelWin::EqCircuitClick(int link) {
    if (link < 0 || link > 2) return;
    const int index = FEditor.FindItem(ToWin1252(lEqCircuit[link]->text()));
    if (index >= 0) SelectItem(index);
}

// A refusal by the editor leaves the list and the edit untouched. Otherwise the rows are rebuilt
// before SelectItem, which needs the new row to exist.
void TEditZModelWin::bAddClick() {
    if (!FEditor.AddCircuit(ModelText())) return;
    ShowList();
    SelectItem(FEditor.Selected());
}

void TEditZModelWin::bModifyClick() {
    // Read before the change, so the same row is selected again whatever the editor does to its
    // selection.
    const int selected = FEditor.Selected();
    if (!FEditor.ModifyCircuit(ModelText())) return;
    ShowList();
    SelectItem(selected);
}

void TEditZModelWin::bRemoveClick() {
    if (!FEditor.RemoveSelected()) return;
    // Read after the removal, unlike in bModifyClick, because the editor decides which item is
    // selected next.
    const int selected = FEditor.Selected();
    ShowList();
    SelectItem(selected);
}

// The circuit itself stays the same, so its text and description need no refresh; just the rows,
// the position and the move buttons do.
void TEditZModelWin::bUpClick() {
    FEditor.MoveUp();
    ShowList();
    UpdateButtons();
}

void TEditZModelWin::bDownClick() {
    FEditor.MoveDown();
    ShowList();
    UpdateButtons();
}

void TEditZModelWin::RefillList() {
    // Copied by value, because the refill replaces the items it comes from. With nothing selected
    // the typed text is handed over instead, so the editor has a circuit to look for in the new
    // list.
    const std::string keep = FEditor.ValidSelection() ? FEditor.Items()[FEditor.Selected()] : ModelText();
    FEditor.Refill(FilterBits(), static_cast<int>(std::lround(nNbElts->Value())), ToWin1252(tElts->text()),
                   keep);
    ShowList();
    lbModelClick();
}

// setChecked does not emit clicked, so clearing the other boxes calls no further handler and the
// list is refilled once.
void TEditZModelWin::AllCircuitsClicked() {
    if (cbDisplayAllCircuit->isChecked()) {
        cbDisplayCircuitsWithNbElts->setChecked(false);
        cbDisplayCircuitsWithElts->setChecked(false);
    }
    RefillList();
}

void TEditZModelWin::FilterBoxClicked() {
    // Unchecking the last filter box turns All Circuits back on, and checking either one turns it
    // off.
    const bool any = cbDisplayCircuitsWithNbElts->isChecked() || cbDisplayCircuitsWithElts->isChecked();
    cbDisplayAllCircuit->setChecked(!any);
    RefillList();
}

// Cancel in the question keeps the dialog open with nothing stored, No goes on without the typed
// circuit, and Yes adds it first. The addition has to precede Result, which collects the user
// circuits and the current index from the editor. accept comes last, so the settings are complete
// when exec returns.
void TEditZModelWin::bOKClick() {
    const std::string text = ModelText();
    if (FEditor.FindEquivalentItem(text) < 0) {
        const int answer = foundation::MsgBoxYNC("Warning : the circuit '" + text +
                                                     "' has not been added to the models list !\r\n" +
                                                     "Do you want to add it now ? ",
                                                 foundation::kProductCaption);
        if (answer == platform::IDCANCEL) return;
        if (answer == platform::IDYES) bAddClick();
    }
    const TCircuitListEditor::TResult r = FEditor.Result(cbDisplayAllCircuit->isChecked());
    UserCircuits = r.User;
    foundation::TUserSettings& s = foundation::UserSettings();
    s.CurCircuit = r.CurCircuit;
    s.DisplayCircuitOpt = FilterBits();
    s.DisplayCircuitNbElts = static_cast<uint8_t>(std::lround(nNbElts->Value()));
    s.DisplayCircuitElts = ToWin1252(tElts->text()).substr(0, kMaxCircuitText);
    accept();
}

bool ExecEditZModel(std::vector<std::string>& userCircuits, const std::string& circuit, QWidget* parent) {
    // The circuit field holds as many characters as a circuit may have: a longer circuit is refused as the
    // page's Calculate refuses it, not shown cut (another circuit, which OK would offer to add).
    if (circuit.size() > kMaxCircuitText) {
        std::optional<TCircuitModel> model;
        int code = 0;
        // Called just for its error code, which supplies the reason in the message.
        ParseCircuit(circuit, model, code);
        foundation::MsgBoxW(ToWin1252(parent ? parent->windowTitle() : QString()) +
                                " error : circuit definition error : " + CircuitErrorText(code) + " !",
                            foundation::kProductCaption);
        return false;
    }
    TEditZModelWin window(userCircuits, parent);
    // Replaces the selection that the constructor restored from the settings with the page's own
    // circuit.
    window.SetCircuit(circuit);
    return window.exec() == QDialog::Accepted;
}

} // namespace lu::simulation
