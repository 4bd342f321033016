// The electrode grids: the cell-size rule and the selection model alone, the selection grid under
// mouse events, the selection dialog's OK and Cancel, and the multiplexer form with matrix files in
// a temporary program folder ("Electrode" holds pad 32 k + b + 1 in bit b of value k).
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "SimulatorControl.h"

#include "FormTestSupport.h"
#include "editors/ElectrodeGridRules.h"
#include "editors/Services.h"
#include "editors/ui/LuTechniqueFrm_MUX.h"
#include "editors/ui/VarnolithGrid.h"
#include "editors/LuMatrixConfig.h"
#include "foundation/LuFolders.h"
#include "foundation/LuLOG.h"

namespace lu::editors::test {
namespace {

using editors::TDataGrid;

// The expected 23 fits 16 cells with 17 lines of one pixel around them: (400 - 17) / 16 is 23.9,
// cut to a whole number. The first two cases swap columns and rows, so the cap is checked in both
// directions.
TEST(ElectrodeGridRules, CellSize) {
    EXPECT_EQ(GridCellSize(400, 400, 4, 40, 1), (TCellSize{16, 8})); // 98 x 8: the width capped at twice
    EXPECT_EQ(GridCellSize(400, 400, 40, 4, 1), (TCellSize{8, 16}));
    EXPECT_EQ(GridCellSize(400, 400, 16, 16, 1), (TCellSize{23, 23}));
    // Without a column or a row the answer is empty, which a caller can tell from a size of zero.
    EXPECT_FALSE(GridCellSize(400, 400, 0, 4, 1).has_value());
    EXPECT_FALSE(GridCellSize(400, 400, 4, 0, 1).has_value());
}

// A 10-pixel cell and its 1-pixel line repeat every 11 pixels. So x = 11 is the start of column 1,
// y = 25 lies in row 2 (from 22), and x = 44 is the first pixel past four columns.
TEST(ElectrodeGridRules, CellUnderAPoint) {
    const TCellSize cell{10, 10};
    EXPECT_EQ(GridCellAt(0, 0, cell, 1, 4, 4), (TGridCell{0, 0}));
    EXPECT_EQ(GridCellAt(11, 25, cell, 1, 4, 4), (TGridCell{1, 2}));
    EXPECT_FALSE(GridCellAt(44, 0, cell, 1, 4, 4).has_value());
    EXPECT_FALSE(GridCellAt(-1, 0, cell, 1, 4, 4).has_value());
}

// A 4 x 4 grid whose cells are all defined except (3, 0).
TDataGrid Defined4x4() {
    TDataGrid grid(4, 4);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            grid.Cell(c, r)->Defined = !(c == 3 && r == 0);
            // Numbers run along the rows: (0, 0) is 1, (3, 0) is 4 and (0, 1) is 5.
            grid.Cell(c, r)->Number = 4 * r + c + 1;
        }
    return grid;
}

// Cells come out column by column, and by row within a column. The expected lists below must be
// written in that order, because the vectors are compared by position.
std::vector<std::pair<int, int>> SelectedCells(const TDataGrid& grid) {
    std::vector<std::pair<int, int>> cells;
    for (int c = 0; c < grid.NbCols(); ++c)
        for (int r = 0; r < grid.NbRows(); ++r)
            if (grid.Cell(c, r)->Selected) cells.emplace_back(c, r);
    return cells;
}

using Cells = std::vector<std::pair<int, int>>;
// The flags are the left button, Shift and Ctrl, in that order.
constexpr TMouseState kLeft{true, false, false};
constexpr TMouseState kCtrl{true, false, true};
constexpr TMouseState kShift{true, true, false};

TEST(GridSelectionModel, ClicksShiftAndCtrl) {
    TDataGrid grid = Defined4x4();
    TGridSelectionModel model(grid);
    // This plain click also sets the anchor, (1, 1), from which the Shift click below extends.
    model.Press(TGridCell{1, 1}, kLeft);
    model.Release();
    EXPECT_EQ(SelectedCells(grid), (Cells{{1, 1}}));
    // Shift: every defined cell between the anchor and the clicked one.
    model.Press(TGridCell{3, 0}, kShift);
    // Columns 1 to 3 and rows 0 to 1 make six cells, and the undefined (3, 0) drops out. The check
    // comes before Release because the press alone must already change the selection.
    EXPECT_EQ(SelectedCells(grid), (Cells{{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 1}}));
    model.Release();
    // Ctrl on a selected cell unselects only it.
    model.Press(TGridCell{2, 0}, kCtrl);
    model.Release();
    EXPECT_EQ(SelectedCells(grid), (Cells{{1, 0}, {1, 1}, {2, 1}, {3, 1}}));
    // A click on an undefined cell unselects everything.
    model.Press(TGridCell{3, 0}, kLeft);
    model.Release();
    EXPECT_TRUE(SelectedCells(grid).empty());
    // Outside the cells, and Shift + Ctrl: nothing at all.
    grid.Cell(0, 0)->Selected = 1;
    // The cell marked just above must outlast both refused presses; a press that cleared first and
    // refused afterwards would lose it.
    EXPECT_FALSE(model.Press(std::nullopt, kLeft));
    EXPECT_FALSE(model.Press(TGridCell{2, 2}, {true, true, true}));
    EXPECT_EQ(SelectedCells(grid), (Cells{{0, 0}}));
}

// The first move stretches the rectangle over the whole grid, both marked cells included.
// Shrinking it to (1, 1) unselects what it leaves, so (3, 3) and (0, 3) are lost although they
// were selected before the drag.
TEST(GridSelectionModel, CtrlDragShrinksItsOwnRectangleOnly) {
    TDataGrid grid = Defined4x4();
    grid.Cell(3, 3)->Selected = 1; // inside the dragged rectangle
    grid.Cell(0, 3)->Selected = 1;
    TGridSelectionModel model(grid);
    model.Press(TGridCell{0, 0}, kCtrl);
    model.Move(TGridCell{3, 3}, kCtrl);
    model.Move(TGridCell{1, 1}, kCtrl);
    model.Release();
    EXPECT_EQ(SelectedCells(grid), (Cells{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_FALSE(model.Dragging());

    // A plain drag keeps the rectangle only.
    grid.Cell(3, 3)->Selected = 1;
    // The plain press drops the four cells of the Ctrl drag as well as the new mark on (3, 3).
    model.Press(TGridCell{2, 2}, kLeft);
    model.Move(TGridCell{2, 3}, kLeft);
    model.Release();
    EXPECT_EQ(SelectedCells(grid), (Cells{{2, 2}, {2, 3}}));
}

// ---- Widgets ----------------------------------------------------------------------------------------

class ElectrodeGrids : public FactoryFormTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the log lives within it.
        FactoryFormTest::SetUp();
        foundation::InitialiseApplicationLog();
    }
    void TearDown() override {
        // The services object lasts as long as the program, so a binding would reach the next
        // test. One test binds a lambda that refers to its own local configuration, which is gone
        // by the time this runs.
        EditorsServices().MatrixConfigOf.Unbind();
        foundation::FinaliseApplicationLog();
        FactoryFormTest::TearDown();
    }
    // A matrix file of the "Matrix" folder: columns x rows, every cell an electrode but the last,
    // pads 1, 2, ... in column-then-row order.
    std::string WriteMatrix(const std::string& name, int cols, int rows) {
        std::string xml = R"(<?xml version="1.0"?><fileinfo company="varnolith" type="matrixconfigfile">)";
        // The electrode count is one less than the cells, to agree with the cell skipped in the
        // loop below.
        xml += "<matrice configname=\"" + name + "\" colonne=\"" + std::to_string(cols) + "\" ligne=\"" +
               std::to_string(rows) + "\" nbelec=\"" + std::to_string(cols * rows - 1) + "\" nbwell=\"1\">";
        int pad = 1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // The skipped cell uses up no pad number. A 4 x 2 matrix therefore has pads 1 to
                // 7, with pad 7 at column 2, row 1, and column 3, row 1 stays undefined.
                if (r == rows - 1 && c == cols - 1) continue;
                xml += "<e Row=\"" + std::to_string(r) + "\" Col=\"" + std::to_string(c) + "\" numelec=\"" +
                       std::to_string(pad) + "\" numpad=\"" + std::to_string(pad) + "\" idwell=\"0\"/>";
                ++pad;
            }
        xml += "</matrice></fileinfo>";
        const std::string path = Matrix() + name + ".mtrx";
        // The folder comes into being with the first matrix file, so a test that needs it absent
        // must open its form before calling this.
        std::filesystem::create_directories(Matrix());
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << xml;
        return path;
    }
    static std::string Matrix() { return foundation::GetProgramDir(true) + "Matrix/"; }
    static bool Logged(const std::string& text) {
        // A part of an entry's text is enough, so callers need not know the whole message.
        for (const foundation::TLogEntry& entry : foundation::ApplicationLogEntries())
            if (entry.Text.find(text) != std::string::npos) return true;
        return false;
    }
    static uint32_t Electrode(const techniques::TTechnique& t, int32_t k) {
        // The step through int64_t lets a negative value wrap to its 32-bit pattern: -1 becomes
        // 4294967295, with all 32 bits set.
        return static_cast<uint32_t>(static_cast<int64_t>(Get(t, "Electrode", k)));
    }
    // Runs `inDialog` on the selection dialog once it is shown, then clicks `button`.
    static void WithDialog(std::function<void(TVarnolithGridSelection&)> inDialog, const char* button) {
        // Call this before the click that opens the dialog. The click does not return while the
        // dialog is open, so the work has to be queued first; the timer then fires from the event
        // loop that runs while the dialog is shown.
        QTimer::singleShot(0, [inDialog, button] {
            auto* dialog = dynamic_cast<TVarnolithGridSelection*>(QApplication::activeModalWidget());
            if (!dialog) {
                // When the dialog is not reported as the active modal widget, it is looked for
                // among the visible top-level windows.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = dynamic_cast<TVarnolithGridSelection*>(w); d && d->isVisible()) dialog = d;
            }
            // A failed assertion leaves only this callback, not the test that queued it.
            ASSERT_NE(dialog, nullptr);
            inDialog(*dialog);
            dialog->findChild<QPushButton*>(button)->click();
        });
    }
};

TEST_F(ElectrodeGrids, SelectionGridUnderTheMouse) {
    TVarnolithGrid grid;
    grid.SetMyColCount(4);
    grid.SetMyRowCount(4);
    grid.GetDataGrid().Assign(Defined4x4());
    // Four cells of 24 pixels, each with a line of one pixel, fill the 100 pixels exactly.
    grid.resize(4 * 25, 4 * 25);
    grid.DefaultColWidth = grid.DefaultRowHeight = 24;
    // The centre of a cell lies 12 pixels into its step of 25, well away from the lines: cell (1,
    // 1) is clicked at (37, 37).
    auto centre = [](int c, int r) { return QPoint(c * 25 + 12, r * 25 + 12); };
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, centre(1, 1));
    EXPECT_EQ(SelectedCells(grid.GetDataGrid()), (Cells{{1, 1}}));
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::ShiftModifier, centre(2, 2));
    EXPECT_EQ(SelectedCells(grid.GetDataGrid()), (Cells{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::ControlModifier, centre(2, 2));
    EXPECT_EQ(SelectedCells(grid.GetDataGrid()), (Cells{{1, 1}, {1, 2}, {2, 1}}));
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, centre(3, 0)); // undefined
    EXPECT_TRUE(SelectedCells(grid.GetDataGrid()).empty());
    // A drag: press, move with the button held, release.
    QTest::mousePress(&grid, Qt::LeftButton, Qt::NoModifier, centre(0, 2));
    // The event is built by hand to state the held button. A move has no button of its own, hence
    // NoButton, and the left button stands in the set of those held down, which makes the move a
    // drag.
    QMouseEvent move(QEvent::MouseMove, centre(1, 3), grid.mapToGlobal(centre(1, 3)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &move);
    QTest::mouseRelease(&grid, Qt::LeftButton, Qt::NoModifier, centre(1, 3));
    EXPECT_EQ(SelectedCells(grid.GetDataGrid()), (Cells{{0, 2}, {0, 3}, {1, 2}, {1, 3}}));
}

TEST_F(ElectrodeGrids, MuxFormListsFilesAndLoadsOne) {
    auto technique = MakeTechnique(154, 32);
    {
        // This form opens and closes within its own block, before WriteMatrix creates the folder.
        auto empty = Open(*technique); // no "Matrix" folder: an empty list
        EXPECT_EQ(Child<QComboBox>(empty.get(), "cmboMatrixFile")->count(), 0);
    }
    // A file named with an accent (as the file system names it) is listed under its name and loads.
    WriteMatrix("Plaque-\xC3\xA9", 4, 2);
    // A new form is opened because the file was written after the first one had filled its list.
    auto form = Open(*technique);
    auto* mux = dynamic_cast<TfTechniqueFrm_MUX*>(form.get());
    ASSERT_NE(mux, nullptr);
    QComboBox* files = Child<QComboBox>(form.get(), "cmboMatrixFile");
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->itemText(0), QString::fromUtf8("Plaque-\xC3\xA9"));
    // The file is listed but not chosen, since the technique names none yet.
    EXPECT_EQ(files->currentIndex(), -1);
    files->setCurrentIndex(0);
    // Setting the index from code does not send the combo box's activated signal, so the handler
    // is called directly in place of the user's pick.
    mux->cmboMatrixFileClick();
    EXPECT_EQ(mux->PictureGrid()->MyColCount(), 4);
    EXPECT_EQ(mux->PictureGrid()->MyRowCount(), 2);
    EXPECT_TRUE(mux->PictureGrid()->GetDataGrid().Cell(0, 0)->Defined);
    EXPECT_FALSE(mux->PictureGrid()->GetDataGrid().Cell(3, 1)->Defined);

    // Cancel changes nothing.
    WithDialog([](TVarnolithGridSelection& d) { d.VarnolithGrid1->GetDataGrid().Cell(1, 0)->Selected = 1; },
               "btnCancel");
    // The callback queued above selects a cell and then clicks Cancel, so the next line can look
    // at the grid as the closed dialog left it.
    Child<QPushButton>(form.get(), "btnSelect")->click();
    EXPECT_EQ(mux->PictureGrid()->GetDataGrid().Cell(1, 0)->Selected, 0);

    // OK changes the grid at once and "Electrode" at the next read.
    WithDialog(
        [](TVarnolithGridSelection& d) {
            d.VarnolithGrid1->GetDataGrid().Cell(1, 0)->Selected = 1; // pad 2
            d.VarnolithGrid1->GetDataGrid().Cell(2, 1)->Selected = 1; // pad 7
        },
        "btnOK");
    Child<QPushButton>(form.get(), "btnSelect")->click();
    EXPECT_EQ(mux->PictureGrid()->GetDataGrid().Cell(1, 0)->Selected, 1);
    // The parameter must still be untouched here, which separates the effect of OK from that of
    // ReadParameters.
    EXPECT_EQ(Electrode(*technique, 0), 0u);
    // Starting from 3 shows that ReadParameters itself writes the 0 expected below.
    Set(*technique, "Direction", 3);
    ASSERT_TRUE(form->ReadParameters());
    // Pad 2 is bit 1 and pad 7 is bit 6 of value 0, together 66. Value 1 would begin with pad 33,
    // which this matrix does not have.
    EXPECT_EQ(Electrode(*technique, 0), (1u << 1) | (1u << 6));
    EXPECT_EQ(Electrode(*technique, 1), 0u);
    EXPECT_EQ(Get(*technique, "Direction"), 0);
    QWidget* shot = form.get();
    shot->resize(480, 330);
    // The picture is for the eye; no check depends on it.
    shot->grab().save(QString::fromStdString(lu::test::BuildOemFolder() + "../../mux-form.png"));
}

// A 32 x 32 array is larger than the picture: it scrolls both ways, and the last cell, selected in
// the dialog, comes into view at the scroll bars' ends.
TEST_F(ElectrodeGrids, LargeArrayScrollsInThePicture) {
    auto technique = MakeTechnique(154, 32);
    const std::string path = WriteMatrix("Large", 32, 32);
    auto form = Open(*technique);
    auto* mux = dynamic_cast<TfTechniqueFrm_MUX*>(form.get());
    ASSERT_NE(mux, nullptr);
    mux->LoadMatrixFile(path);
    form->show();
    // The layout and the scroll bars take their final state in the event loop, so the sizes are
    // read only after it has run.
    QApplication::processEvents();
    TVarnolithVisuGrid* picture = mux->PictureGrid();
    // The picture keeps its own size while the widget inside it grows to 480 x 480, and this
    // difference is what calls for the scroll bars.
    EXPECT_EQ(picture->size(), QSize(242, 241));
    QScrollArea* area = picture->ScrollArea();
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->widget(), nullptr);
    EXPECT_EQ(area->widget()->size(), QSize(32 * 15, 32 * 15));
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    EXPECT_TRUE(across->isVisible());
    EXPECT_TRUE(down->isVisible());
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    // A cell takes 14 pixels and its line one, so the last cell starts at 31 * 15 = 465 in both
    // directions.
    const QRect last(31 * 15, 31 * 15, 14, 14);
    // The cell's place is known in the scrolled widget, so it is mapped to the viewport, where the
    // scroll position counts. The whole cell must be inside, not just its corner.
    EXPECT_TRUE(area->viewport()->rect().contains(
        QRect(area->widget()->mapTo(area->viewport(), last.topLeft()), last.size())));

    // A small array needs no scroll bar.
    const std::string small = WriteMatrix("Small", 4, 4);
    // The scroll bars fetched above are looked at again afterwards, so loading another file has to
    // keep the same scroll area.
    mux->LoadMatrixFile(small);
    QApplication::processEvents();
    EXPECT_FALSE(across->isVisible());
    EXPECT_FALSE(down->isVisible());
}

TEST_F(ElectrodeGrids, DeletedMatrixFileShowsNoEntryAndIsLogged) {
    auto technique = MakeTechnique(154, 32);
    // Declared before the form so that it is destroyed after it: the form works on this very
    // object, as the address check below shows.
    editors::TMatrixConfig config;
    // No file of this name is ever written, so the configuration points to one that cannot be
    // loaded.
    config.SetFileName(Matrix() + "Gone.mtrx");
    EditorsServices().MatrixConfigOf.Bind([&config](const techniques::TTechnique&) { return &config; });
    // Another file in the folder gives the list an entry, so the -1 below means that the form did
    // not fall back on it.
    WriteMatrix("Other", 2, 2);
    auto form = Open(*technique);
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmboMatrixFile")->currentIndex(), -1);
    auto* mux = dynamic_cast<TfTechniqueFrm_MUX*>(form.get());
    // No column is left in the picture when the load fails.
    EXPECT_EQ(mux->PictureGrid()->MyColCount(), 0);
    EXPECT_EQ(&mux->Config(), &config);
    EXPECT_TRUE(Logged("LoadConfig"));
}

TEST_F(ElectrodeGrids, NothingIsChosenWhileAnExperimentRuns) {
    auto technique = MakeTechnique(154, 32);
    // The two matrices differ in columns, 2 against 4, so the column count at the end tells which
    // one is loaded.
    const std::string plate = WriteMatrix("Plate", 2, 2);
    WriteMatrix("Wide", 4, 1);
    auto form = Open(*technique);
    auto* mux = dynamic_cast<TfTechniqueFrm_MUX*>(form.get());
    mux->LoadMatrixFile(plate);
    // Loading by path goes past the list; this call brings the list to the loaded file, whose name
    // is checked next.
    mux->DisplayParameters();
    QComboBox* files = Child<QComboBox>(form.get(), "cmboMatrixFile");
    const QString shown = files->currentText();
    EXPECT_EQ(shown, "Plate");
    // Set only after the first matrix is loaded, because from here on a choice is refused.
    Device.Running = true;
    const std::string warning = "Matrix configuration selection is not allowed. An experiment is running !";
    // No callback is queued with WithDialog, so a dialog opened by mistake would wait with nobody
    // to close it.
    Child<QPushButton>(form.get(), "btnSelect")->click(); // no dialog opens
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{warning});
    Boxes.Clear();
    files->setCurrentIndex(files->findText("Wide"));
    // As after a user's pick, the list already stands on "Wide" when the signal arrives. The form
    // must therefore put the old entry back as well as refuse the load.
    emit files->activated(files->currentIndex());
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{warning});
    Boxes.Clear();
    EXPECT_EQ(files->currentText(), shown);
    // Two columns show that "Plate" is still the configuration in use, not just the name in the
    // list.
    EXPECT_EQ(mux->Config().GetNbCols(), 2);
    // The form is destroyed after this line, so it closes with the instrument idle.
    Device.Running = false;
}

} // namespace
} // namespace lu::editors::test
