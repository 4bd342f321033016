/*
 * Checks the calculations behind the impedance fit and simulation pages without opening a page:
 * circuit lists and their filters, the parameter grid, chi-square sums, the simulated spectrum and
 * its file, the result texts and the choice of impedance columns. Expected values are small enough
 * to work out by hand. Most tests call free functions on data built on the spot. The simulation
 * test runs the longer path, from frequency range to points to a saved file that is opened again.
 * The grid test changes the decimal separator, which outlives the call and so has to be put back.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "analysis/ToolSupport.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "simulation/CircuitLists.h"
#include "simulation/ZFit.h"

using namespace lu::simulation;
using lu::graphs::TTraceValue;
using lu::graphs::TTraceValueDynArray;

namespace {

// With filter 0 the predefined circuits come first and the user's follow, so two user circuits
// make 135 + 2 = 137. Clamping keeps an index within 0 to count - 1 (500 of 137 gives 136), and an
// empty list gives -1, no current circuit.
TEST(CircuitLists, AllCircuitsWithoutAFilterAndTheCurrentCircuitClamped) {
    TCircuitListItems list = BuildCircuitList(0, 1, {}, "");
    EXPECT_EQ(list.Items.size(), 135u);
    EXPECT_EQ(list.PredefinedCount, 135);
    list = BuildCircuitList(0, 1, {"R1+C1", "R1++"}, "");
    EXPECT_EQ(list.Items.size(), 137u) << "a user circuit that no longer parses is still listed";
    EXPECT_EQ(list.Items.back(), "R1++");
    EXPECT_EQ(ClampCurrentCircuit(500, 137), 136);
    EXPECT_EQ(ClampCurrentCircuit(-3, 137), 0);
    EXPECT_EQ(ClampCurrentCircuit(4, 137), 4);
    EXPECT_EQ(ClampCurrentCircuit(4, 0), -1);
}

TEST(CircuitLists, FiltersByElementLettersAndCount) {
    auto all = [](const TCircuitListItems& l, auto test) {
        for (const std::string& c : l.Items)
            if (!test(CountCircuitElements(c))) return false;
        // An empty list fails the check, otherwise a filter that let nothing through would pass
        // it.
        return !l.Items.empty();
    };
    const TCircuitListItems wd = BuildCircuitList(kFilterByLetters, 0, {}, "Wd");
    EXPECT_TRUE(all(wd, [](const TElementCounts& n) { return n[kElemWd] >= 1; }));
    EXPECT_EQ(wd.Items.size(), 9u);
    const TCircuitListItems w = BuildCircuitList(kFilterByLetters, 0, {}, "W");
    EXPECT_TRUE(all(w, [](const TElementCounts& n) { return n[kElemW] >= 1; }));
    // W and Wd are separate elements although one name begins with the other, so a filter on W
    // must not bring in a circuit for its Wd.
    for (const std::string& c : w.Items)
        EXPECT_EQ(c.find("Wd"), std::string::npos) << c;
    // A letter with a number asks for exactly that many, while the bare letters above ask for at
    // least one.
    const TCircuitListItems rq = BuildCircuitList(kFilterByLetters, 0, {}, "R2,Q1");
    EXPECT_TRUE(all(rq, [](const TElementCounts& n) { return n[kElemR] == 2 && n[kElemQ] == 1; }));
    // A text that names no element leaves the list unfiltered instead of emptying it.
    for (const char* free : {", ;", "xyz", ""})
        EXPECT_EQ(BuildCircuitList(kFilterByLetters, 0, {}, free).Items.size(), 135u) << free;
    const TCircuitListItems four = BuildCircuitList(kFilterByCount, 4, {}, "");
    EXPECT_TRUE(all(four, [](const TElementCounts& n) {
        int total = 0;
        for (int c : n)
            total += c;
        return total == 4;
    }));
    // A count of 0 switches the count filter off; it does not ask for circuits without elements.
    EXPECT_EQ(BuildCircuitList(kFilterByCount, 0, {}, "").Items.size(), 135u);
    // The number may stand before or after the letters, as in 2R and Wd3. The joined RC adds to
    // neither element: R stays at 2 and C at 0.
    const TElementCounts wanted = ParseElementFilter("2R, c, Wd3, RC");
    EXPECT_EQ(wanted[kElemR], 2);
    EXPECT_EQ(wanted[kElemC], 0) << "a lower-case c is no filter letter";
    EXPECT_EQ(wanted[kElemWd], 3);
}

TEST(ZFitGrid, RowsLabelsAndValueCells) {
    std::optional<TCircuitModel> m;
    int code = 0;
    // Twelve parameters: R1 to R5 and C5 give one each, while Q1, Q2 and Q3 give two each, the
    // value and its exponent (6 + 3 * 2).
    ASSERT_TRUE(ParseCircuit("R1+Q1/(R2+Q2/(R3+Q3/(R4+C5/R5)))", m, code));
    EXPECT_EQ(GetCircuitParamCount(&*m), 12);
    // The grid has one row more than there are parameters, with a floor of 12 rows: 12 parameters
    // give 13, a single one still gives 12.
    EXPECT_EQ(ParamGridRowCount(12), 13);
    EXPECT_EQ(ParamGridRowCount(11), 12);
    EXPECT_EQ(ParamGridRowCount(1), 12);
    const std::vector<TCircuitParamRow> rows = CircuitParamRows(*m);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[1].Label, "Q1");
    EXPECT_EQ(rows[2].Label, "a1");
    EXPECT_TRUE(rows[2].Exponent);
    EXPECT_FALSE(rows[1].Exponent);
    EXPECT_EQ(rows[1].Unit, "F.s^(a-1)");

    // The 7 shows that a successful read overwrites the variable; the failed read of "abc" then
    // has to leave the 1000 in place. A space between digits is accepted.
    double v = 7;
    EXPECT_TRUE(ReadParamCell("1 000", v));
    EXPECT_EQ(v, 1000);
    EXPECT_FALSE(ReadParamCell("abc", v));
    EXPECT_EQ(v, 1000);
    std::vector<std::string> cells(12, "");
    cells[0] = "12,5";
    cells[2] = "0.75";
    // With the comma as separator "12,5" reads as 12.5, and "0.75" with its point is still
    // understood. The point is restored at once because the setting would carry over to later
    // tests in the same process.
    lu::foundation::SetDecimalSeparator(',');
    ReadParamValues(*m, cells);
    lu::foundation::SetDecimalSeparator('.');
    EXPECT_EQ(m->Elements[0].Value0, 12.5);
    // Cells go by parameter and not by element: cell 2 is a1, the second value of element 1 (Q1),
    // and the empty cell 3 belongs to element 2 (R2).
    EXPECT_EQ(m->Elements[1].Value1, 0.75);
    EXPECT_EQ(m->Elements[2].Value0, 100) << "an empty cell keeps the value";
}

TEST(ZFitChiSquare, BothWeightsAndTheirTexts) {
    TTraceValueDynArray measured(2), computed(2);
    measured[0].X = 3, measured[0].Y = 4; // |Z| 5
    measured[1].X = 6, measured[1].Y = 8; // |Z| 10
    computed[0].X = 3, computed[0].Y = 5; // d2 1
    computed[1].X = 8, computed[1].Y = 8; // d2 4
    TZFitChiSquares sums;
    std::string chi2, chiN;
    // Sums that have not been computed are shown as "xxxx" and not as a number.
    ZFitChiSquareTexts(sums, kChi2WeightModulus, chi2, chiN);
    EXPECT_EQ(chi2, "xxxx");
    // The first flag asks for the sum weighted by the modulus, the second for the plain one. Only
    // the plain sum is wanted here, 1 + 4 = 5, so the weighted one stays at -1, which the texts
    // show as "xxxx".
    ASSERT_TRUE(ComputeZFitChiSquares(sums, false, true, computed, measured));
    EXPECT_EQ(sums.Chi2, 5);
    EXPECT_EQ(sums.Chi2Weighted, -1);
    ZFitChiSquareTexts(sums, kChi2WeightModulus, chi2, chiN);
    EXPECT_EQ(chiN, "xxxx");
    ASSERT_TRUE(ComputeZFitChiSquares(sums, true, true, computed, measured));
    // Each squared distance is divided by the measured |Z| squared: 1/25 + 4/100 = 0.08.
    EXPECT_DOUBLE_EQ(sums.Chi2Weighted, 1.0 / 25 + 4.0 / 100);
    ZFitChiSquareTexts(sums, kChi2WeightOne, chi2, chiN);
    EXPECT_EQ(chi2, lu::foundation::FormatSignificant(5, 4, false));
    // The second text is the square root of chi-square over the number of points, here sqrt(5 /
    // 2).
    EXPECT_EQ(chiN, lu::foundation::FormatSignificant(std::sqrt(2.5), 4, false));
    EXPECT_FALSE(ComputeZFitChiSquares(sums, true, true, computed, {}));
    EXPECT_FALSE(ComputeZFitChiSquares(sums, false, false, computed, measured));
    EXPECT_EQ(SumSquaredDiffY(computed, measured), 1);
    // Arrays of unequal length are compared over their common part: (1-1)² + (2-4)² = 4, and the 3
    // has no partner.
    EXPECT_EQ(SumSquaredDiff({1, 2, 3}, {1, 4}), 4);
    EXPECT_EQ(SumSquaredDiff({}, {1}), 0);
}

TEST(ZSim, SeventyOnePointsOverSevenDecadesIntoZsim) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    lu::analysis::TFrequencyRange range;
    // From 100 kHz down to 10 mHz is 10^5 to 10^-2 Hz, seven decades. Ten points in each plus the
    // closing one give 71.
    range.Fi = 100, range.FiUnit = "kHz", range.Ff = 10, range.FfUnit = "mHz", range.N = 10;
    range.PointsOption = lu::analysis::kFreqPerDecade;
    TTraceValueDynArray freqs, points;
    ASSERT_TRUE(lu::analysis::BuildFrequencyList(range, freqs));
    std::optional<TCircuitModel> m;
    int code = 0;
    ASSERT_TRUE(ParseCircuit("R1+C2/(R2+W2)", m, code));
    ASSERT_TRUE(BuildCircuitPoints(&*m, FrequenciesOfList(freqs), freqs, points, code));
    ASSERT_EQ(points.size(), 71u);
    std::string file;
    ASSERT_TRUE(SaveZSimFile(freqs, points, false, file));
    EXPECT_EQ(file, lu::foundation::GetDataDir() + "Zsim.kxr");
    lu::datafiles::TFileVarRec header;
    lu::datafiles::TDataFileRec rec;
    ASSERT_TRUE(lu::datafiles::OpenFileData(file, header, rec));
    EXPECT_EQ(header.NbPoints, 71);
    ASSERT_EQ(header.NbVar, 5);
    double re = 0, phase = 0;
    // Points count from 0, so 70 is the last of 71, while variables count from 1, so 5 is the last
    // of five. The real part is compared in single precision, which allows for rounding on its way
    // through the file.
    ASSERT_TRUE(lu::datafiles::GetPointValue(70, 2, header, rec, re));
    ASSERT_TRUE(lu::datafiles::GetPointValue(70, 5, header, rec, phase));
    EXPECT_FLOAT_EQ(static_cast<float>(re), static_cast<float>(points[70].X));
    EXPECT_LT(phase, 0) << "a capacitive circuit has a negative phase";
    EXPECT_TRUE(boxes.Texts().empty());

    range.Ff = 0;
    EXPECT_FALSE(lu::analysis::BuildFrequencyList(range, freqs));
    EXPECT_FALSE(BuildCircuitPoints(&*m, {}, {}, points, code));
    ASSERT_TRUE(ParseCircuit("C1", m, code));
    // A capacitor has no finite impedance at zero frequency; the calculation must report the
    // overflow and hand back no points.
    TTraceValueDynArray zero(1);
    EXPECT_FALSE(BuildCircuitPoints(&*m, {0.0f}, zero, points, code));
    EXPECT_EQ(code, kCircuitOverflow);
    EXPECT_TRUE(points.empty());
}

TEST(ZFitResultsText, ParameterRowsWithTheirDeviations) {
    TZFitPageTexts page;
    page.Circuit = "R1+C1";
    // "xxxx" stands for a deviation that was not computed, and such a row is written without the
    // "(dev. = ...)" part. The last row is blank, as unused grid rows are.
    page.Rows = {{"R1", "1000", "Ohm", "xxxx"}, {"C1", "1e-6", "F", "2e-8"}, {"", "", "", ""}};
    page.Cycles = "current", page.Method = "Simplex", page.Randomize = "first cycle only";
    page.RandomizeIterations = "10000", page.StopValue = "0.001", page.StopOption = "relative error";
    page.Weight = "|Z|";
    const lu::analysis::TTextLines text = ZFitResultsText(page, "12/14/26 05:00");
    EXPECT_EQ(text.front(), "=== Z fit Analysis (12/14/26 05:00) ===");
    EXPECT_NE(std::find(text.begin(), text.end(), "   R1 = 1000 Ohm"), text.end());
    EXPECT_NE(std::find(text.begin(), text.end(), "   C1 = 1e-6 F (dev. = 2e-8)"), text.end());
    EXPECT_NE(std::find(text.begin(), text.end(), "   cycle: "), text.end());
    EXPECT_EQ(text.back(), "");

    TZSimPageTexts sim;
    sim.Fi = "100.000", sim.FiUnit = "kHz", sim.Ff = "10.000", sim.FfUnit = "mHz", sim.Points = "10";
    sim.PointsOption = "per decade", sim.Spacing = "Logarithm", sim.Circuit = "R1";
    sim.Rows = {{"R1", "1e3", "Ohm", ""}};
    // The whole text is compared, so the order of the lines, their indents and the closing empty
    // line are fixed as well.
    EXPECT_EQ(ZSimResultsText(sim, "12/14/26 05:00"),
              (lu::analysis::TTextLines{
                  "=== Z sim (12/14/26 05:00) ===", "frequencies:", "   from fi = 100.000 kHz",
                  "   to ff = 10.000 mHz", "   with 10 points per decade", "   in Logarithm spacing",
                  "Equivalent circuit:", "   R1", "   R1 = 1e3 Ohm", ""}));
}

TEST(ZFitColumns, TheImpedanceColumnsFollowTheTracesVariables) {
    struct Case {
        int X, Y, Re, MinusIm;
    };
    // The order of precedence shows in the pair 37, 425: the stack variable on Y wins over the
    // cell's own Re(Z) on X. For the stack elements listed, the two columns lie 30 apart, so 390
    // on Y alone leads back to 360.
    const Case cases[] = {
        {4, 99, 100, 101},    // an impedance Zce variable on Y
        {106, 5, 110, 111},   // Z21
        {5, 113, 114, 115},   // Z32
        {424, 5, 424, 425},   // the stack's impedance on X
        {37, 425, 424, 425},  // and on Y, before the cell's own columns
        {431, 4, 432, 433},   // WE-CE
        {335, 365, 335, 365}, // the fifth element of a stack
        {4, 390, 360, 390},   // the last one, by its Y
        {37, 38, 37, 38},     // otherwise the cell's Re(Z) and -Im(Z)
        {32, 36, 37, 38},
    };
    for (const Case& c : cases) {
        const std::array<int, 4> vars = ImpedanceVariablesOf(c.X, c.Y);
        EXPECT_EQ(vars[0], c.Re) << c.X << " " << c.Y;
        EXPECT_EQ(vars[1], c.MinusIm) << c.X << " " << c.Y;
    }
}

} // namespace
