#include <gtest/gtest.h>

#include <QTest>

#include "ScriptedMessageBoxes.h"
#include "analysis/ui/ParameterGrids.h"

using namespace lu::analysis;

namespace {

// The Z Fit grid of a resistor and a constant-phase element: param., sel., sign, value, unit, dev.
void FillZFitGrid(TParameterGrid& g) {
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
    QTest::keyClicks(&g, "1");
    EXPECT_EQ(boxes.Beeps(), 1);
    g.MousePressed();
    EXPECT_EQ(g.CellText(1, 1), "0") << "a click holds it";
    g.MousePressed();
    EXPECT_EQ(g.CellText(1, 1), "0");
    g.SelectCell(2, 1);
    g.MousePressed();
    EXPECT_EQ(g.CellText(2, 1), "0");
    g.MousePressed();
    EXPECT_EQ(g.CellText(2, 1), "1");
    g.SelectCell(1, 2);
    EXPECT_FALSE(g.Editing()) << "row 1 is not edited";
    g.SelectCell(2, 2);
    EXPECT_TRUE(g.Editing());
}
