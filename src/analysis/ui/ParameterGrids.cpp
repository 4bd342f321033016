/*
 * Table widgets for editing fit and simulation parameters, whose behaviour is set by a small rule
 * record chosen from the grid's kind. Cell texts are the only store of values, selections and
 * signs; a delegate draws them, turning selection cells into check boxes without altering the
 * text. Moving the current cell runs through SelectCell, which records the marked row and column
 * and switches editing on or off. Key and mouse handlers then change selection and sign cells
 * directly, bypassing the cell editor. Optionally, model signals feed a cache of text widths from
 * which column widths and the grid's minimum size are worked out.
 */
#include "analysis/ui/ParameterGrids.h"

#include <QApplication>
#include <QScrollBar>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <algorithm>

#include "foundation/LuUtils.h"
#include "foundation/ui/LuUtilsUi.h"
#include "platform/MessageBoxService.h"

namespace lu::analysis {

namespace {

// The selection state is kept as these cell texts, so code filling or reading a grid must use
// exactly "1" and "0". Any other text is drawn as an empty box, and the next click on a row that
// toggles makes it "1".
const char* const kSelected = "1";
const char* const kUnselected = "0";
const char* const kBothSigns = "+/-";
constexpr int kNoColumn = -1;

struct TGridRules {
    const char* Name;
    bool Pictures;
    int Editable;      // the value column
    int Selection;     // the selection column, -1 none
    int FirstToggled;  // first row a click toggles
    int FirstKeyRow;   // rows above beep
    int Sign;          // the sign column, -1 none
    bool NoEditRowOne; // row 1 is not edited (its selection is forced off)
};

// A kind without its own case gets the multi-exponential fit rules. There row 1 has no editable
// column, beeps on printable keys and is reset to "0" by a click, because the toggled and key rows
// both start at 2.
TGridRules RulesOf(EParamGrid kind) {
    switch (kind) {
    case EParamGrid::ZFit:
        return {"GridParam_ZF", true, 3, 1, 1, 1, 2, false};
    case EParamGrid::ZSim:
        return {"GridParam_ZS", false, 1, kNoColumn, 1, 1, kNoColumn, false};
    case EParamGrid::VaspFit:
        return {"GridParam_RS", true, 2, 1, 1, 1, kNoColumn, false};
    case EParamGrid::MultiExpSim:
        return {"GridParam_MES", false, 1, kNoColumn, 1, 1, kNoColumn, false};
    case EParamGrid::MultiExpFit:
    default:
        return {"GridParam_MEF", true, 2, 1, 2, 2, kNoColumn, true};
    }
}

void Beep() {
    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

// An exponent of a constant-phase element keeps its sign.
bool SignLocked(const QString& label) {
    return label.startsWith('a');
}

// A label of the VASP grid's exponent rows that stands for a Greek beta ("Ba", "Bc").
constexpr int kFirstBetaRow = 2, kLastBetaRow = 3;
const QChar kBeta(0x03B2);

// Every cell in the grid style (striped data rows, the title cells of the current row and column darker),
// the selection column's data cells as a ticked ("1") or empty box instead of their text, and on the VASP
// grid the "B..." labels of the exponents as a Greek beta followed by the label's second letter.
class TParamCellDelegate : public QStyledItemDelegate {
public:
    TParamCellDelegate(const TParameterGrid& grid, QObject* parent)
        : QStyledItemDelegate(parent), Grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Painting can still be requested while the application shuts down, so nothing is drawn
        // once closing has begun.
        if (foundation::AppClosing || !painter || !index.isValid()) return;
        const int row = index.row(), column = index.column();
        const bool picture = Grid.ShowsPictures() && column == Grid.SelectionColumn() && row >= 1;
        int markRow = -1, markCol = -1;
        Grid.Marks(markRow, markCol);
        foundation::DrawGridCell(*painter, option.palette, option.rect, Grid.DrawnText(row, column), column,
                                 row, row < 1 || column < 1, !picture, true, markRow, markCol);
        // The box goes on after the cell itself, otherwise the cell's background would cover it.
        // It is a fixed 13 by 13 pixels, set 2 pixels in from the top left corner, whatever the
        // size of the cell.
        if (picture) {
            QStyleOptionButton box;
            box.rect = QRect(option.rect.topLeft() + QPoint(2, 2), QSize(13, 13));
            box.state = QStyle::State_Enabled |
                        (Grid.CellText(row, column) == kSelected ? QStyle::State_On : QStyle::State_Off);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
        }
    }

private:
    // Held by reference: the grid is also the delegate's QObject parent and deletes it, so the
    // delegate must not be shared with a grid that could outlive this one.
    const TParameterGrid& Grid;
};

} // namespace

TParameterGrid::TParameterGrid(EParamGrid kind, int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent), GridKind(kind) {
    const TGridRules rules = RulesOf(kind);
    setObjectName(rules.Name);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TParamCellDelegate(*this, this));
    // Title cells get only the enabled flag, which keeps them from being selected or edited even
    // when the edit triggers are on. The caller fills in their texts later.
    for (int c = 0; c < columns; ++c) {
        auto* title = new QTableWidgetItem;
        title->setFlags(Qt::ItemIsEnabled);
        setItem(0, c, title);
    }
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { SelectCell(row, column); });
}

QString TParameterGrid::CellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

// Creates the item on first use and hands its ownership to the table. The change also emits the
// model's dataChanged, which refits the column when fitting has been switched on.
void TParameterGrid::SetCellText(int row, int column, const QString& text) {
    QTableWidgetItem* cell = item(row, column);
    if (!cell) setItem(row, column, cell = new QTableWidgetItem);
    cell->setText(text);
}

bool TParameterGrid::ShowsPictures() const {
    return RulesOf(GridKind).Pictures;
}

// Only the drawing differs from the stored text: on the VASP grid "Ba" in row 2 is drawn as a beta
// followed by "a", while CellText still returns "Ba". Selection cells give an empty string because
// the delegate draws a box there.
QString TParameterGrid::DrawnText(int row, int column) const {
    const QString text = CellText(row, column);
    if (ShowsPictures() && column == SelectionColumn() && row >= 1) return QString();
    if (GridKind == EParamGrid::VaspFit && column == 0 && row >= kFirstBetaRow && row <= kLastBetaRow &&
        text.startsWith('B'))
        return QString(kBeta) + text.mid(1, 1);
    return text;
}

QColor TParameterGrid::CellColor(int row, int column) const {
    return foundation::GridCellColor(palette(), column, row, row < 1 || column < 1, true, MarkRow, MarkCol);
}

int TParameterGrid::SelectionColumn() const {
    return RulesOf(GridKind).Selection;
}

int TParameterGrid::SignColumn() const {
    return RulesOf(GridKind).Sign;
}

// Returns -1 when the row has no editable cell, so callers must rule out -1 before comparing it
// with a column that may itself be -1.
int TParameterGrid::EditableColumn(int row) const {
    const TGridRules rules = RulesOf(GridKind);
    return rules.NoEditRowOne && row == 1 ? kNoColumn : rules.Editable;
}

int TParameterGrid::FirstKeyRow() const {
    return RulesOf(GridKind).FirstKeyRow;
}

int TParameterGrid::FirstToggledRow() const {
    return RulesOf(GridKind).FirstToggled;
}

bool TParameterGrid::Editing() const {
    return editTriggers() != QAbstractItemView::NoEditTriggers;
}

void TParameterGrid::SelectCell(int row, int column) {
    // Setting the current cell emits currentCellChanged, which calls this method again. The nested
    // call finds the cell already current and skips this step, so the recursion stops after one
    // level.
    if (currentRow() != row || currentColumn() != column) setCurrentCell(row, column);
    MarkRow = row;
    MarkCol = column;
    // Edit triggers apply to the whole table rather than to a cell, so they are set anew at each
    // move: on in the row's editable column, off elsewhere.
    setEditTriggers(column == EditableColumn(row) && column != kNoColumn
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed
                        : QAbstractItemView::NoEditTriggers);
    // The marks also darken title cells away from the current cell, so the whole viewport is
    // repainted, not just the two cells involved in the move.
    viewport()->update();
}

// Returns true when the key has been dealt with, even if only by a beep or by ignoring it, and
// false when the table should handle it.
bool TParameterGrid::KeyTyped(QChar key) {
    if (state() == QAbstractItemView::EditingState) return false;
    const int row = currentRow(), column = currentColumn();
    if (row < 0 || column < 0) return false;
    const int selection = SelectionColumn(), sign = SignColumn();
    if (selection == kNoColumn && sign == kNoColumn) return false; // a grid without key rules
    // The column is at least 0 here, so a missing selection or sign column, held as -1, cannot
    // match.
    const bool ruled = column == selection || column == sign;
    if (!ruled && !key.isPrint()) return false; // navigation keys stay the grid's
    if (row < FirstKeyRow()) { // a title row, or the held first row of the multi-exponential fit
        Beep();
        return true;
    }
    if (!ruled) return false; // left to the grid
    if (column == selection) {
        if (key == '0' || key == '1')
            SetCellText(row, column, QString(key));
        else
            Beep();
        return true;
    }
    // On a locked row the key is swallowed without a beep, so the sign stays and the table does
    // not see the key. Unknown keys in the sign column end the same way.
    if (SignLocked(CellText(row, 0))) return true;
    if (key == '+' || key == '-')
        SetCellText(row, column, QString(key));
    else if (key == '/')
        SetCellText(row, column, kBothSigns);
    return true;
}

void TParameterGrid::MousePressed() {
    const int row = currentRow(), column = currentColumn(), selection = SelectionColumn();
    if (selection == kNoColumn || column != selection || row < 1) return;
    // Rows between the titles and the first toggled row are forced to unselected instead of
    // toggled; with the current rules that is row 1 of the multi-exponential fit.
    if (row < FirstToggledRow())
        SetCellText(row, column, kUnselected);
    else
        SetCellText(row, column, CellText(row, column) == kSelected ? kUnselected : kSelected);
}

void TParameterGrid::DoubleClicked() {
    const int row = currentRow(), column = currentColumn();
    if (GridKind != EParamGrid::ZFit || column != SignColumn() || row < 1 || SignLocked(CellText(row, 0)))
        return;
    const QString now = CellText(row, column);
    // The sign cycles from "+/-" to "+" to "-" and back to "+/-"; an empty or unknown text also
    // becomes "+/-".
    SetCellText(row, column, now == kBothSigns ? "+" : now == "+" ? "-" : kBothSigns);
}

void TParameterGrid::keyPressEvent(QKeyEvent* event) {
    // The grid's own rules come first, since the base class could otherwise open an editor or
    // search for the typed character. Keys without text, such as the arrows, go straight to the
    // table.
    if (!event->text().isEmpty() && KeyTyped(event->text().at(0))) return;
    QTableWidget::keyPressEvent(event);
}

void TParameterGrid::mousePressEvent(QMouseEvent* event) {
    // The base class runs first because it moves the current cell to the one clicked, and
    // MousePressed works on the current cell.
    QTableWidget::mousePressEvent(event);
    MousePressed();
}

void TParameterGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableWidget::mouseDoubleClickEvent(event);
    DoubleClicked();
}

// Meant to be called once per grid, as each call adds another set of connections. Columns beyond
// the given widths have a minimum of 0. A text change measures only the cells concerned, while
// inserting or removing rows or columns measures the whole grid again.
void TParameterGrid::KeepColumnsFittedToText(std::span<const int> widths, int shownRows) {
    MinimumWidths.assign(widths.begin(), widths.end());
    ShownRows = shownRows;
    QAbstractItemModel* cells = model();
    connect(cells, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) { FitChangedCells(first, last); });
    connect(cells, &QAbstractItemModel::rowsInserted, this, [this] { FitColumnsToText(); });
    connect(cells, &QAbstractItemModel::rowsRemoved, this, [this] { FitColumnsToText(); });
    connect(cells, &QAbstractItemModel::columnsInserted, this, [this] { FitColumnsToText(); });
    connect(cells, &QAbstractItemModel::columnsRemoved, this, [this] { FitColumnsToText(); });
    FitColumnsToText();
}

void TParameterGrid::changeEvent(QEvent* event) {
    QTableWidget::changeEvent(event);
    // Grids with no minimum widths, including those where fitting was not requested, keep their
    // column widths when the font changes.
    if (event->type() == QEvent::FontChange && !MinimumWidths.empty()) FitColumnsToText();
}

// Measures the stored text in the widget's font, not the drawn form; a cell without an item counts
// as 0, with no padding.
int TParameterGrid::MeasuredTextWidth(int row, int column) {
    constexpr int kCellPadding = 10; // a cell's margins around its text
    const QTableWidgetItem* cell = item(row, column);
    if (!cell) return 0;
    ++Measured;
    return fontMetrics().horizontalAdvance(cell->text()) + kCellPadding;
}

void TParameterGrid::FitColumnsToText() {
    // Indexed by column, then row. Keeping a width for every cell lets a column shrink after its
    // longest text gets shorter, without measuring its other cells again.
    TextWidths.assign(static_cast<size_t>(columnCount()),
                      std::vector<int>(static_cast<size_t>(rowCount()), 0));
    for (int c = 0; c < columnCount(); ++c)
        for (int row = 0; row < rowCount(); ++row)
            TextWidths[static_cast<size_t>(c)][static_cast<size_t>(row)] = MeasuredTextWidth(row, c);
    ApplyColumnWidths();
}

void TParameterGrid::FitChangedCells(const QModelIndex& first, const QModelIndex& last) {
    // The cache is usable only if it matches the grid's present column and row counts; otherwise,
    // or with invalid indexes, everything is measured afresh. This keeps the indexing below within
    // bounds.
    const bool shaped = static_cast<int>(TextWidths.size()) == columnCount() &&
                        (TextWidths.empty() || static_cast<int>(TextWidths[0].size()) == rowCount());
    if (!shaped || !first.isValid() || !last.isValid()) {
        FitColumnsToText();
        return;
    }
    for (int c = std::max(0, first.column()); c <= std::min(last.column(), columnCount() - 1); ++c)
        for (int row = std::max(0, first.row()); row <= std::min(last.row(), rowCount() - 1); ++row)
            TextWidths[static_cast<size_t>(c)][static_cast<size_t>(row)] = MeasuredTextWidth(row, c);
    ApplyColumnWidths();
}

void TParameterGrid::ApplyColumnWidths() {
    // Room for the vertical scroll bar is included whether or not it is showing, so its appearance
    // does not cover the last column.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < columnCount(); ++c) {
        int wanted = c < static_cast<int>(MinimumWidths.size()) ? MinimumWidths[static_cast<size_t>(c)] : 0;
        // The widest text wins over the minimum: with a minimum of 40 and a longest text of 52
        // pixels, padding makes 62 and the column becomes 62 wide.
        for (int text : TextWidths[static_cast<size_t>(c)])
            wanted = std::max(wanted, text);
        if (columnWidth(c) != wanted) setColumnWidth(c, wanted);
        width += wanted;
    }
    // At most ShownRows rows count towards the minimum height, and a shorter grid counts only the
    // rows it has; further rows are reached by scrolling or by enlarging the grid.
    const int rows = std::min(rowCount(), ShownRows);
    int height = 2 * frameWidth();
    for (int row = 0; row < rows; ++row)
        height += rowHeight(row);
    if (minimumSize() != QSize(width, height)) setMinimumSize(width, height);
}

} // namespace lu::analysis
