/*
 * Shows the pseudocapacitances converted from a Z Fit circuit in a modal dialog. The constructor
 * builds the widgets and then calls Compute, which parses the page's circuit, reads its grid
 * values, converts them into FResult and fills the grid and the two circuit labels. The grid's
 * delegate reads FResult as well, to choose the bold rows. Copying goes the other way and rebuilds
 * its text from the grid and the labels. A failure in Compute is told in a message box and the
 * window still opens.
 */
#include "simulation/ui/PseudoCapaWin.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

#include "foundation/LuMessages.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ui/LuUtilsUi.h"
#include "platform/ui/QtText.h"
#include "simulation/ui/CircuitPageSupport.h"
#include "simulation/ui/ZFitPage.h"

namespace lu::simulation {

using platform::FromWin1252;
using platform::ToWin1252;

namespace {

constexpr int kPseudoCapaWidth = 200, kPseudoCapaHeight = 304;
constexpr int kPseudoCapaPanelWidth = 186;
// The title row is counted: 12 rows hold the titles and 11 parameters before FillGrid has to add
// more.
constexpr int kPseudoCapaRows = 12, kPseudoCapaRowHeight = 17;
constexpr int kPseudoCapaWidths[3] = {40, 59, 65};
constexpr int kPseudoCapaZFitValueColumn = 3;

// The grid style, the rows of converted elements in bold.
class TPseudoCapaDelegate : public foundation::TGridCellDelegate {
public:
    // The result is kept by reference, so the delegate, created before Compute runs, sees the rows
    // stored later. It must not paint once that result is gone.
    TPseudoCapaDelegate(const TPseudoCapaResult& result, QObject* parent)
        : TGridCellDelegate(parent), Result(result) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Row 0 of the grid holds the titles, so grid row 3 shows Rows[2]. The title row gives -1
        // and the blank rows at the bottom go past the end; the bounds test keeps both in normal
        // weight and out of the vector.
        const int row = index.row() - 1;
        QFont font = option.font;
        font.setBold(row >= 0 && row < static_cast<int>(Result.Rows.size()) && Result.Rows[row].Bold);
        // Saved and restored around the cell so that a bold font does not carry over to the next
        // one painted.
        painter->save();
        painter->setFont(font);
        TGridCellDelegate::paint(painter, option, index);
        painter->restore();
    }

private:
    const TPseudoCapaResult& Result;
};

} // namespace

TPseudoCapaWin::TPseudoCapaWin(const TZFitPage* page, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Pseudocapacitance");
    setObjectName("PseudoCapaWin");
    resize(kPseudoCapaWidth, kPseudoCapaHeight);

    auto* heading = new QHBoxLayout;
    heading->addWidget(new QLabel("Equivalent circuit :", this));
    lUnchanged = new QLabel("(unchanged)", this);
    lUnchanged->setObjectName("lUnchanged");
    QFont bold = lUnchanged->font();
    bold.setBold(true);
    lUnchanged->setFont(bold);
    QPalette maroon = lUnchanged->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    lUnchanged->setPalette(maroon);
    lUnchanged->hide();
    heading->addWidget(lUnchanged);
    heading->addStretch(1);
    lEqCircuit0 = new QLabel(this);
    lEqCircuit0->setObjectName("lEqCircuit0");
    lEqCircuit1 = new QLabel(this);
    lEqCircuit1->setObjectName("lEqCircuit1");

    Panel_GridParam = new QFrame(this);
    Panel_GridParam->setObjectName("Panel_GridParam");
    static_cast<QFrame*>(Panel_GridParam)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel_GridParam->setFixedWidth(kPseudoCapaPanelWidth);
    GridParam = new QTableWidget(kPseudoCapaRows, 3, Panel_GridParam);
    GridParam->setObjectName("GridParam");
    GridParam->horizontalHeader()->hide();
    GridParam->verticalHeader()->hide();
    GridParam->verticalHeader()->setDefaultSectionSize(kPseudoCapaRowHeight);
    GridParam->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridParam->setSelectionMode(QAbstractItemView::NoSelection);
    auto* delegate = new TPseudoCapaDelegate(FResult, GridParam);
    delegate->MarkRowToo = true;
    // Set by hand because setCurrentCell below runs before the signal is connected, so the handler
    // would miss this first position.
    delegate->MarkRow = delegate->MarkCol = 1;
    GridParam->setItemDelegate(delegate);
    GridParam->setCurrentCell(1, 1);
    connect(GridParam, &QTableWidget::currentCellChanged, this, [this, delegate](int row, int col, int, int) {
        delegate->MarkRow = row;
        delegate->MarkCol = col;
        // The marks are plain fields that Qt does not watch, so a repaint must be asked for. The
        // whole viewport is redrawn since both the old and the new row change.
        GridParam->viewport()->update();
    });
    auto* panelLayout = new QVBoxLayout(Panel_GridParam);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->addWidget(GridParam);

    bCopy = new QPushButton("C&opy", this);
    bCopy->setObjectName("bCopy");
    // Without this Qt could let the Enter key press the button in a dialog; the same goes for
    // Close.
    bCopy->setAutoDefault(false);
    bClose = new QPushButton("&Close", this);
    bClose->setObjectName("bClose");
    bClose->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bCopy);
    buttons->addWidget(bClose);

    auto* main = new QVBoxLayout(this);
    main->addLayout(heading);
    main->addWidget(lEqCircuit0);
    main->addWidget(lEqCircuit1);
    main->addWidget(Panel_GridParam, 1, Qt::AlignHCenter);
    main->addLayout(buttons);
    connect(bCopy, &QPushButton::clicked, this, [this] { bCopyClick(); });
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);

    // Last, as it writes into the labels and the grid created above.
    Compute(page);
}

void TPseudoCapaWin::Compute(const TZFitPage* page) {
    try {
        if (!page) throw std::runtime_error("Z Fit window not loaded");
        if (page->Tool() != foundation::kToolZfit) throw std::runtime_error("invalid analysis");
        std::optional<TCircuitModel> model;
        int code = 0;
        // The model is set by a successful parse; it is dereferenced below this test and not
        // before.
        if (!ParseCircuit(CircuitComboText(page->cModel_ZF), model, code))
            throw std::runtime_error("circuit definition error : " + CircuitErrorText(code));
        ReadGridValues(*model, *page->GridParam_ZF, kPseudoCapaZFitValueColumn);
        std::string error;
        const bool ok = ConvertPseudoCapacitance(*model, FResult, error);
        // Filled before the outcome is tested, so the rows left by a failed conversion are shown
        // too. The exception then skips the circuit text and the "(unchanged)" label, which stays
        // hidden.
        FillGrid();
        if (!ok) throw std::runtime_error(error);
        lUnchanged->setVisible(!FResult.Changed);
        ShowCircuit(FResult.Circuit);
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string("Error : ") + e.what() + " !", foundation::kProductCaption);
    }
}

void TPseudoCapaWin::ShowCircuit(const std::string& circuit) {
    QString first = FromWin1252(circuit), second;
    const QFontMetrics fm(lEqCircuit0->font());
    // Moves characters one by one from the end of the first line to the start of the second until
    // the first fits the panel width. If six characters fit, "R1+Q2/R2" becomes "R1+Q2/" and "R2".
    // No hyphen or space may be added at the break, because CopyText joins the two labels again.
    // The second line is not measured.
    while (!first.isEmpty() && fm.horizontalAdvance(first) > kPseudoCapaPanelWidth) {
        second.prepend(first.back());
        first.chop(1);
    }
    lEqCircuit0->setText(first);
    lEqCircuit1->setText(second);
}

void TPseudoCapaWin::FillGrid() {
    const char* titles[3] = {"param.", "value", "unit"};
    // One row more than the result, for the titles, and at least 12: 5 parameters give 12 rows, 20
    // give 21.
    GridParam->setRowCount(std::max(kPseudoCapaRows, static_cast<int>(FResult.Rows.size()) + 1));
    for (int c = 0; c < 3; ++c)
        GridParam->setItem(0, c, new QTableWidgetItem(titles[c]));
    // A column is widened when a text (in bold) would not fit.
    QFont bold = GridParam->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int widths[3] = {kPseudoCapaWidths[0], kPseudoCapaWidths[1], kPseudoCapaWidths[2]};
    // Measured in bold, the wider case, with 4 pixels to spare; a column grows from its default
    // width but does not shrink below it.
    for (int c = 0; c < 3; ++c)
        widths[c] = std::max(widths[c], fm.horizontalAdvance(titles[c]) + 4);
    for (size_t i = 0; i < FResult.Rows.size(); ++i) {
        const TPseudoCapaRow& r = FResult.Rows[i];
        const int row = static_cast<int>(i) + 1;
        const QString texts[3] = {FromWin1252(r.Label), FromWin1252(r.Value), FromWin1252(r.Unit)};
        for (int c = 0; c < 3; ++c) {
            GridParam->setItem(row, c, new QTableWidgetItem(texts[c]));
            widths[c] = std::max(widths[c], fm.horizontalAdvance(texts[c]) + 4);
        }
    }
    // The default columns add up to 40 + 59 + 65 = 164; with the 24 added below that makes 188,
    // already above the 186 of the constant, so the panel ends at 188 pixels or wider.
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        GridParam->setColumnWidth(c, widths[c]);
        total += widths[c];
    }
    // The frame, the vertical scroll bar and the grid's own border.
    Panel_GridParam->setFixedWidth(std::max(kPseudoCapaPanelWidth, total + 24));
}

std::string TPseudoCapaWin::CopyText() const {
    std::vector<TPseudoCapaRow> rows;
    // Starts after the title row. Rows without a label are the blank ones that fill up the grid,
    // and are left out.
    for (int row = 1; row < GridParam->rowCount(); ++row) {
        auto cell = [&](int c) {
            const QTableWidgetItem* item = GridParam->item(row, c);
            // A cell that was never filled has no item, and counts as empty text.
            return item ? ToWin1252(item->text()) : std::string();
        };
        if (cell(0).empty()) continue;
        rows.push_back({cell(0), cell(1), cell(2), false});
    }
    return PseudoCapaCopyText(ToWin1252(lEqCircuit0->text() + lEqCircuit1->text()), rows);
}

void TPseudoCapaWin::bCopyClick() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(FromWin1252(CopyText()));
}

void ExecPseudoCapa(const TZFitPage* page, QWidget* parent) {
    // The page is read while the window is being constructed and not afterwards. exec then blocks
    // until the dialog is closed, so the window can live on the stack.
    TPseudoCapaWin window(page, parent);
    window.exec();
}

} // namespace lu::simulation
