#pragma once
// The electrode grids of the multiplexer form: TVarnolithVisuGrid, the compact read-only picture of
// the electrode array inside the form, and TVarnolithGrid, the larger grid with mouse selection in
// the modal dialog TVarnolithGridSelection ("Electrodes Selection"). Both show a TDataGrid whose
// cells carry, per position of the array, a defined flag, a selected flag and the pad number. The
// selection grid tracks its selection rectangle itself (ElectrodeGridRules.h).
#include <QDialog>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <memory>

#include "editors/ElectrodeGridRules.h"
#include "editors/DataGrid.h"

class QPushButton;
class QScrollArea;

namespace lu::editors {

// The grid colours of the platform: defined cells clAqua, selected ones clActiveCaption, others clWhite.
inline const QColor kCellDefined = QColor(0, 255, 255);
inline const QColor kCellSelected = QColor(0x99, 0xB4, 0xD1);
inline const QColor kCellEmpty = QColor(255, 255, 255);

// What both grids share: the counts and the cells they show.
class TElectrodeGridWidget : public QWidget {
public:
    using QWidget::QWidget;

    int32_t MyColCount() const { return Grid.NbCols(); }
    int32_t MyRowCount() const { return Grid.NbRows(); }
    // Each replaces the data by a new grid of the current columns by rows (every cell cleared).
    void SetMyColCount(int32_t count);
    void SetMyRowCount(int32_t count);
    // Redraws the cells (after the data changed).
    virtual void Redraw() { update(); }
    editors::TDataGrid& GetDataGrid() { return Grid; }

protected:
    int32_t Cols = 16;
    int32_t Rows = 16;
    editors::TDataGrid Grid{16, 16};
};

// The picture keeps its size in the form and scrolls both ways over an array larger than it.
class TVarnolithVisuGrid final : public TElectrodeGridWidget {
public:
    explicit TVarnolithVisuGrid(QWidget* parent = nullptr);

    static constexpr int kCell = 14;
    // The cells' area, which the scroll bars move over.
    QScrollArea* ScrollArea() const { return Scroller; }
    // Draws the cells onto the cells' area.
    void PaintCells(QPainter& painter, const QRect& area) const;
    void Redraw() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* Scroller = nullptr;
    QWidget* Cells = nullptr;
};

class TVarnolithGrid final : public TElectrodeGridWidget {
public:
    explicit TVarnolithGrid(QWidget* parent = nullptr);

    // Takes the counts and the cells of the picture grid.
    void CopyFrom(TVarnolithVisuGrid& picture);

    int32_t DefaultColWidth = 24;
    int32_t DefaultRowHeight = 24;
    int32_t GridLineWidth = 1;
    // Fits the cells into the grid's size (the dialog's resize rule).
    void FitCells();
    // The cell under a point of the grid; none outside the cells.
    std::optional<TGridCell> CellAt(const QPoint& point) const;
    const TGridSelectionModel& Selection() const { return Model; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TGridSelectionModel Model{Grid};
};

class TVarnolithGridSelection final : public QDialog {
public:
    explicit TVarnolithGridSelection(QWidget* parent = nullptr);

    TVarnolithGrid* VarnolithGrid1 = nullptr;
    TVarnolithVisuGrid* Picture = nullptr; // the grid edited; not owned
    void btnOKClick();
    void btnCancelClick();
};

// Edits the picture grid's selection in the modal dialog; the dialog is released afterwards.
void ShowElectrodesSelection(TVarnolithVisuGrid* picture);

} // namespace lu::editors
