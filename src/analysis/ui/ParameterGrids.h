#pragma once
// The model-parameter grids of the Z Fit, Z Sim, VASP Fit and multi-exponential pages: striped rows,
// the selection column drawn as a ticked or empty box, one value column edited in place, the selection
// toggled by a click, the keys that the selection and sign columns take, and the sign cycle of the Z Fit
// grid by double click. Row 0 holds the column titles; the pages fill and read the cells.
#include <QTableWidget>
#include <cstdint>
#include <span>
#include <vector>

namespace lu::analysis {

enum class EParamGrid { ZFit, ZSim, VaspFit, MultiExpSim, MultiExpFit };

class TParameterGrid : public QTableWidget {
public:
    // Named GridParam_ZF, GridParam_ZS, GridParam_RS, GridParam_MES or GridParam_MEF.
    TParameterGrid(EParamGrid kind, int rows, int columns, QWidget* parent = nullptr);
    EParamGrid Kind() const { return GridKind; }

    // The cell's text ("" for an empty cell) and setting it.
    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);

    // The handlers of the grid's events, also driven by tests.
    void SelectCell(int row, int column);
    // A key typed on the current cell; true when the grid took it.
    bool KeyTyped(QChar key);
    void MousePressed();
    void DoubleClicked();
    bool Editing() const;

    // What a cell shows as text: nothing in a selection cell drawn as a box, a Greek beta for the "B..."
    // exponent labels of the VASP grid (rows 2 and 3), else the cell's text.
    QString DrawnText(int row, int column) const;
    // The cell's fill: data rows striped, title cells (row 0, column 0) the button face, a shade darker in
    // the current column and the current row.
    QColor CellColor(int row, int column) const;
    // The current cell, whose title cells are drawn darker.
    void Marks(int& row, int& column) const {
        row = MarkRow;
        column = MarkCol;
    }
    bool ShowsPictures() const;

    // Every column at least its width in `widths` and as wide as its longest text (titles included),
    // kept so as the cells change; the grid asks for that width whole and for the titles and
    // `shownRows` rows below them. A change measures only the texts of the cells it changed (a fit that
    // refills a grid of a hundred rows at every stage measured every cell for every cell it set).
    void KeepColumnsFittedToText(std::span<const int> widths, int shownRows);
    // How many cell texts the grid has measured to fit its columns since it was made.
    int64_t TextsMeasured() const { return Measured; }

    // Columns: -1 when the grid has none.
    int SelectionColumn() const;
    int SignColumn() const;
    int EditableColumn(int row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Every text measured again (the rows or columns or the font changed), or only those of the cells
    // from `first` to `last`; then the columns and the grid's size follow.
    void FitColumnsToText();
    void FitChangedCells(const QModelIndex& first, const QModelIndex& last);
    int MeasuredTextWidth(int row, int column);
    void ApplyColumnWidths();
    std::vector<int> MinimumWidths;
    // Per column, per row: the width its cell's text asks (0 for no cell); empty until the grid fits.
    std::vector<std::vector<int>> TextWidths;
    int64_t Measured = 0;
    int ShownRows = 0;
    int FirstKeyRow() const;
    int FirstToggledRow() const;
    EParamGrid GridKind;
    int MarkRow = -1, MarkCol = -1; // the current cell, whose title cells are drawn darker
};

} // namespace lu::analysis
