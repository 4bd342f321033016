/*
 * Shows an electrode array as a small scrolling picture and as a larger grid for mouse selection,
 * and carries the selection between the two. ShowElectrodesSelection loads the picture's cells
 * into the dialog's grid, where mouse events are turned into a cell and a button state for Model.
 * OK assigns the edited cells back to the picture, while Cancel leaves the picture as it was. Each
 * widget paints from its own TDataGrid, so a change to the data shows only after a repaint is
 * requested.
 */
#include "editors/ui/VarnolithGrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "foundation/LuException.h"

namespace lu::editors {

namespace {

// The cells' area of the picture grid, as large as the array; the picture scrolls over it.
class TVisuGridCells final : public QWidget {
public:
    TVisuGridCells(const TVarnolithVisuGrid& owner, QWidget* parent) : QWidget(parent), Owner(owner) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        Owner.PaintCells(painter, event->rect());
    }

private:
    const TVarnolithVisuGrid& Owner;
};

TMouseState StateOf(const QMouseEvent* event, bool pressed) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // A press names its button in button(), but a move event has none there, so the held buttons
    // are asked instead. With the left button held, a press of the right one gives false and a
    // later move gives true.
    const bool left = pressed ? event->button() == Qt::LeftButton : (event->buttons() & Qt::LeftButton) != 0;
    return {left, (modifiers & Qt::ShiftModifier) != 0, (modifiers & Qt::ControlModifier) != 0};
}

} // namespace

void TElectrodeGridWidget::SetMyColCount(int32_t count) {
    Cols = count;
    // Assigned into the existing member, so a reference obtained from GetDataGrid() stays valid
    // but now sees cleared cells. Setting both counts builds two grids in turn.
    Grid = editors::TDataGrid(Cols, Rows);
    Redraw();
}

void TElectrodeGridWidget::SetMyRowCount(int32_t count) {
    Rows = count;
    Grid = editors::TDataGrid(Cols, Rows);
    Redraw();
}

// ---- Picture grid -----------------------------------------------------------------------------------

TVarnolithVisuGrid::TVarnolithVisuGrid(QWidget* parent) : TElectrodeGridWidget(parent) {
    setObjectName("VarnolithVisuGrid1");
    setFixedSize(242, 241);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Scroller = new QScrollArea(this);
    Scroller->setObjectName("VarnolithVisuGridScroll");
    Scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area keeps the size Redraw gives it, so scroll bars appear once it outgrows the
    // viewport.
    Scroller->setWidgetResizable(false);
    Cells = new TVisuGridCells(*this, Scroller);
    Scroller->setWidget(Cells);
    layout->addWidget(Scroller);
    Redraw();
}

void TVarnolithVisuGrid::Redraw() {
    if (!Cells) return;
    // Each cell takes kCell + 1 = 15 pixels, so 16 columns make 240. The spare pixel shows the
    // background as a grid line. A negative count is treated as zero.
    Cells->setFixedSize(std::max(0, Grid.NbCols()) * (kCell + 1), std::max(0, Grid.NbRows()) * (kCell + 1));
    Cells->update();
    update();
}

void TVarnolithVisuGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
}

void TVarnolithVisuGrid::PaintCells(QPainter& painter, const QRect& area) const {
    // Only the background is limited to the exposed area; the loop draws every cell and leaves the
    // clipping to the painter.
    painter.fillRect(area, palette().color(QPalette::Mid));
    for (int32_t c = 0; c < Grid.NbCols(); ++c)
        for (int32_t r = 0; r < Grid.NbRows(); ++r) {
            const editors::TDataRect* cell = Grid.Cell(c, r);
            // A cell that is selected but not defined is drawn as empty.
            const QColor colour = cell->Selected && cell->Defined ? kCellSelected
                                  : cell->Defined                 ? kCellDefined
                                                                  : kCellEmpty;
            painter.fillRect(QRect(c * (kCell + 1), r * (kCell + 1), kCell, kCell), colour);
        }
}

// ---- Selection grid ---------------------------------------------------------------------------------

TVarnolithGrid::TVarnolithGrid(QWidget* parent) : TElectrodeGridWidget(parent) {
    setObjectName("VarnolithGrid1");
    setMouseTracking(false);
}

// The counts go first because setting them clears the cells, and because FitCells works from Cols
// and Rows, which Assign on the grid does not touch.
void TVarnolithGrid::CopyFrom(TVarnolithVisuGrid& picture) {
    SetMyColCount(picture.MyColCount());
    SetMyRowCount(picture.MyRowCount());
    Grid.Assign(picture.GetDataGrid());
    update();
}

void TVarnolithGrid::FitCells() {
    // When no cell size results, the previous width and height stay in use.
    if (const std::optional<TCellSize> size = GridCellSize(width(), height(), Cols, Rows, GridLineWidth)) {
        DefaultColWidth = size->Width;
        DefaultRowHeight = size->Height;
        update();
    }
}

void TVarnolithGrid::resizeEvent(QResizeEvent*) {
    FitCells();
}

std::optional<TGridCell> TVarnolithGrid::CellAt(const QPoint& point) const {
    // Takes the same cell size and line width as paintEvent, so that a click finds the cell drawn
    // there.
    return GridCellAt(point.x(), point.y(), {DefaultColWidth, DefaultRowHeight}, GridLineWidth, Grid.NbCols(),
                      Grid.NbRows());
}

void TVarnolithGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    const int pitchX = DefaultColWidth + GridLineWidth;
    const int pitchY = DefaultRowHeight + GridLineWidth;
    for (int32_t c = 0; c < Grid.NbCols(); ++c)
        for (int32_t r = 0; r < Grid.NbRows(); ++r) {
            const editors::TDataRect* cell = Grid.Cell(c, r);
            const QRect box(c * pitchX, r * pitchY, DefaultColWidth, DefaultRowHeight);
            // Undefined cells get neither a number nor the selection colour, even if their
            // selected flag is set.
            if (!cell->Defined) {
                painter.fillRect(box, kCellEmpty);
                continue;
            }
            painter.fillRect(box, cell->Selected ? kCellSelected : kCellDefined);
            painter.setPen(cell->Selected ? Qt::white : Qt::black);
            painter.drawText(box.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                             QString::number(cell->Number));
        }
}

void TVarnolithGrid::mousePressEvent(QMouseEvent* event) {
    foundation::GuardedVoid("TVarnolithGrid", "MouseDown", {}, [&] {
        if (Model.Press(CellAt(event->position().toPoint()), StateOf(event, true))) update();
    });
}

void TVarnolithGrid::mouseMoveEvent(QMouseEvent* event) {
    foundation::GuardedVoid("TVarnolithGrid", "MouseMove", {}, [&] {
        // Without mouse tracking, moves arrive only while a button is down. Such a drag can leave
        // the widget, and Model then receives no cell.
        if (Model.Move(CellAt(event->position().toPoint()), StateOf(event, false))) update();
    });
}

void TVarnolithGrid::mouseReleaseEvent(QMouseEvent*) {
    // Runs for the release of whichever button, and asks for no repaint.
    Model.Release();
}

// ---- Selection dialog -------------------------------------------------------------------------------

TVarnolithGridSelection::TVarnolithGridSelection(QWidget* parent) : QDialog(parent) {
    setObjectName("VarnolithGridSelection");
    setWindowTitle("Electrodes Selection");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setMinimumSize(415, 482);
    auto* layout = new QVBoxLayout(this);
    VarnolithGrid1 = new TVarnolithGrid(this);
    // The stretch gives the grid the extra height when the dialog grows, and its resizeEvent then
    // refits the cells.
    layout->addWidget(VarnolithGrid1, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TVarnolithGridSelection::btnOKClick() {
    if (Picture) {
        Picture->GetDataGrid().Assign(VarnolithGrid1->GetDataGrid());
        // Assign works on the bare data and reaches no widget, so the picture has to be resized
        // and repainted here.
        Picture->Redraw();
    }
    accept();
}

void TVarnolithGridSelection::btnCancelClick() {
    reject();
}

void ShowElectrodesSelection(TVarnolithVisuGrid* picture) {
    if (!picture) return;
    TVarnolithGridSelection dialog(QApplication::activeWindow());
    // Filled before exec() shows the dialog, so the first resize event fits the cells to the final
    // counts.
    dialog.VarnolithGrid1->CopyFrom(*picture);
    dialog.Picture = picture;
    // Blocks in a nested event loop, during which the picture must stay alive, since btnOKClick
    // writes through the raw pointer. The result can be ignored because that handler has already
    // stored the cells.
    dialog.exec();
}

} // namespace lu::editors
