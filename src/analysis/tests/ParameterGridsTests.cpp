/*
 * Drives a TParameterGrid as a user would, with keys, clicks and double clicks on the current
 * cell, and checks the texts, beeps, in-place editing and drawing that follow. Row 0 holds the
 * titles and the parameters start at row 1. SelectCell comes before an action, since keys and
 * clicks carry no cell of their own. The kind of grid given to the constructor decides which
 * columns and rows accept what.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <algorithm>

#include "ScriptedMessageBoxes.h"
#include "analysis/ui/ParameterGrids.h"

using namespace lu::analysis;

namespace {

// The Z Fit grid of a resistor and a constant-phase element: param., sel., sign, value, unit, dev.
void FillZFitGrid(TParameterGrid& g) {
    // Goes into rows 1 and 2, leaving the title row empty. R1 may take either sign, while a1 is
    // the exponent whose "+" has to stay.
    const char* rows[][6] = {{"R1", "1", "+/-", "10", "Ohm", "xxxx"}, {"a1", "1", "+", "0.9", "", "xxxx"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c)
            g.SetCellText(r + 1, c, rows[r][c]);
}

} // namespace

TEST(ParameterGrids, SelectionAndSignCellsTakeOnlyTheirKeys) {
    lu::test::TScriptedMessageBoxes boxes;
    TParameterGrid g(EParamGrid::ZFit, 3, 6);
    FillZFitGrid(g);
    EXPECT_EQ(g.objectName(), "GridParam_ZF");

    g.SelectCell(1, 1);
    EXPECT_FALSE(g.Editing());
    QTest::keyClicks(&g, "x");
    EXPECT_EQ(boxes.Beeps(), 1);
    EXPECT_EQ(g.CellText(1, 1), "1") << "left as it was";
    QTest::keyClicks(&g, "0");
    EXPECT_EQ(g.CellText(1, 1), "0");

    g.SelectCell(1, 2);
    QTest::keyClicks(&g, "/");
    EXPECT_EQ(g.CellText(1, 2), "+/-");
    QTest::keyClicks(&g, "-");
    EXPECT_EQ(g.CellText(1, 2), "-");
    QTest::keyClicks(&g, "q");
    EXPECT_EQ(g.CellText(1, 2), "-") << "other keys are ignored";

    // The sign cycle by double click; an exponent's sign never changes.
    for (const char* next : {"+/-", "+", "-", "+/-"}) {
        // The cycle starts from the "-" typed above and goes "+/-", "+", "-", so the fourth double
        // click is back at "+/-".
        g.DoubleClicked();
        EXPECT_EQ(g.CellText(1, 2), next);
    }
    g.SelectCell(2, 2);
    QTest::keyClicks(&g, "-");
    g.DoubleClicked();
    EXPECT_EQ(g.CellText(2, 2), "+");

    // Only the value column is edited in place.
    g.SelectCell(1, 3);
    EXPECT_TRUE(g.Editing());
    g.SelectCell(1, 4);
    EXPECT_FALSE(g.Editing());
    // The one beep is still that of "x" in the selection column: a wrong key in the sign column
    // and a refused change of the exponent's sign are silent.
    EXPECT_EQ(boxes.Beeps(), 1);
}

TEST(ParameterGrids, TheFirstRowOfTheMultiExponentialFitStaysHeld) {
    lu::test::TScriptedMessageBoxes boxes;
    TParameterGrid g(EParamGrid::MultiExpFit, 4, 3);
    for (int r = 1; r < 4; ++r) {
        g.SetCellText(r, 0, r == 1 ? "x0" : "a");
        g.SetCellText(r, 1, "1");
        g.SetCellText(r, 2, "0");
    }
    g.SelectCell(1, 1);
    // "1" is a key the selection column takes elsewhere, so the beep comes from the row being held
    // and not from the character.
    QTest::keyClicks(&g, "1");
    EXPECT_EQ(boxes.Beeps(), 1);
    g.MousePressed();
    EXPECT_EQ(g.CellText(1, 1), "0") << "a click holds it";
    g.MousePressed();
    EXPECT_EQ(g.CellText(1, 1), "0");
    // An ordinary row toggles with each click, 1 to 0 and back to 1, where row 1 stayed at 0 on
    // its second click.
    g.SelectCell(2, 1);
    g.MousePressed();
    EXPECT_EQ(g.CellText(2, 1), "0");
    g.MousePressed();
    EXPECT_EQ(g.CellText(2, 1), "1");
    g.SelectCell(1, 2);
    EXPECT_FALSE(g.Editing()) << "row 1 is not edited";
    QTest::keyClicks(&g, "5");
    EXPECT_EQ(boxes.Beeps(), 2) << "a key on the held row beeps in every column";
    EXPECT_EQ(g.CellText(1, 2), "0");
    g.SelectCell(2, 2);
    EXPECT_TRUE(g.Editing());
}

TEST(ParameterGrids, TitleCellsOfTheCurrentCellAreDarkerAndTheVaspExponentsShowBeta) {
    lu::test::TScriptedMessageBoxes boxes;
    TParameterGrid g(EParamGrid::VaspFit, 4, 4);
    const char* rows[][4] = {{"param.", "sel.", "value", "unit"},
                             {"Icorr", "1", "1.5", "mA"},
                             {"Ba", "1", "60", "mV"},
                             {"Bc", "0", "120", "mV"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            g.SetCellText(r, c, rows[r][c]);
    g.resize(400, 200);
    g.SelectCell(2, 2);

    // The drawn cells: the titles of row 2 and column 2 a shade darker than the other titles.
    const QImage shot = g.grab().toImage();
    // visualRect counts from the viewport and the shot shows the whole widget, so the viewport's
    // offset is added. The pixel lies 2 in from the bottom right corner, to keep off the title
    // text and the cell's edge.
    auto pixel = [&](int row, int column) {
        const QRect r = g.visualRect(g.model()->index(row, column)).translated(g.viewport()->pos());
        return QColor(shot.pixel(r.right() - 2, r.bottom() - 2));
    };
    const QColor face = g.palette().color(QPalette::Active, QPalette::Button);
    // Each channel is lowered by 32 and held at 0, because QColor makes an invalid colour of a
    // negative channel. A channel of 240 becomes 208.
    const QColor marked(std::max(face.red() - 32, 0), std::max(face.green() - 32, 0),
                        std::max(face.blue() - 32, 0));
    EXPECT_EQ(pixel(0, 2), marked) << "the title of the current column";
    EXPECT_EQ(pixel(2, 0), marked) << "the title of the current row";
    EXPECT_EQ(pixel(0, 3), face);
    EXPECT_EQ(pixel(3, 0), face);
    EXPECT_EQ(g.CellColor(0, 2), marked);
    EXPECT_EQ(g.CellColor(1, 0), face);
    EXPECT_NE(g.CellColor(1, 2), g.CellColor(2, 2)) << "striped data rows";
    // The shot was taken with cell (2, 2) current, so the moved mark is read from CellColor.
    g.SelectCell(3, 3);
    EXPECT_EQ(g.CellColor(0, 3), marked);
    EXPECT_EQ(g.CellColor(0, 2), face);

    // The exponents' labels are drawn with a beta and keep their text; selection cells show a box.
    EXPECT_EQ(g.DrawnText(2, 0), QString::fromUtf8("\xCE\xB2"
                                                   "a"));
    // The bytes CE B2 are a beta in UTF-8. The literal is split because a hex escape takes in all
    // hex digits that follow, and "c" is one.
    EXPECT_EQ(g.DrawnText(3, 0), QString::fromUtf8("\xCE\xB2"
                                                   "c"));
    EXPECT_EQ(g.CellText(2, 0), "Ba");
    EXPECT_EQ(g.DrawnText(1, 0), "Icorr");
    EXPECT_EQ(g.DrawnText(2, 1), "");
    EXPECT_EQ(g.DrawnText(2, 2), "60");
    // The match minds the case: "Ba" gets the beta, "ba" is drawn as it is stored.
    g.SetCellText(2, 0, "ba");
    EXPECT_EQ(g.DrawnText(2, 0), "ba") << "the exponents as 1/b";
    TParameterGrid zfit(EParamGrid::ZFit, 4, 6);
    zfit.SetCellText(2, 0, "Bx");
    EXPECT_EQ(zfit.DrawnText(2, 0), "Bx") << "only the VASP grid";
    EXPECT_TRUE(boxes.Texts().empty());
}
