/*
 * These tests check the circuit code from text to numbers: a circuit text is parsed into a model
 * of nodes and elements, written back as text, compared and copied, and lastly turned into a
 * complex impedance. ParsedCircuit is the way in for texts that must parse; WithValues builds on
 * it by replacing the default element values, and Impedance evaluates the model while checking the
 * returned code. The tests share no state. Expected impedances come from worked numbers, limiting
 * cases and closed forms in long double, so they do not depend on the evaluator under test.
 */
#include <cmath>
#include <complex>
#include <random>

#include <gtest/gtest.h>

#include "simulation/Circuit.h"
#include "simulation/CircuitLists.h"

using namespace lu::simulation;
using lu::numerics::Complex;

namespace {

// EXPECT is used because gtest's ASSERT macros cannot return from a function that gives back a
// value. When the parse fails, an empty model is returned, so the empty optional is not
// dereferenced.
TCircuitModel ParsedCircuit(const std::string& text) {
    std::optional<TCircuitModel> m;
    int code = -1;
    EXPECT_TRUE(ParseCircuit(text, m, code)) << text << " code " << code;
    return m ? *m : TCircuitModel{};
}

void ExpectNode(const TCircuitNode& n, uint8_t op, TCircuitOperand a, TCircuitOperand b) {
    EXPECT_EQ(n.Op, op);
    EXPECT_EQ(n.First, a);
    EXPECT_EQ(n.Second, b);
}

// The index counts elements from 0 in the order of the text and has nothing to do with the number
// in the name: in "R1+C2/R2", Elem(1) is C2 and Elem(2) is R2.
constexpr TCircuitOperand Elem(uint8_t i) {
    return {kOperandElement, i};
}
constexpr TCircuitOperand Node(uint8_t i) {
    return {kOperandNode, i};
}

TEST(CircuitParser, NodesAndElementsInTheOrderOfTheText) {
    TCircuitModel m = ParsedCircuit("R1+C2/R2");
    ASSERT_EQ(m.Nodes.size(), 2u);
    ASSERT_EQ(m.Elements.size(), 3u);
    // The root is node 0. "/" binds tighter than "+", so the series node holds R1 and refers to
    // node 1, which holds the parallel pair.
    ExpectNode(m.Nodes[0], kOpSeries, Elem(0), Node(1));
    ExpectNode(m.Nodes[1], kOpParallel, Elem(1), Elem(2));
    EXPECT_EQ(m.Elements[1].Type, kElemC);
    EXPECT_EQ(m.Elements[1].Number, 2);

    m = ParsedCircuit("C1/(R1+C2/R2)");
    ASSERT_EQ(m.Nodes.size(), 3u);
    ExpectNode(m.Nodes[0], kOpParallel, Elem(0), Node(1));
    ExpectNode(m.Nodes[1], kOpSeries, Elem(1), Node(2));
    ExpectNode(m.Nodes[2], kOpParallel, Elem(2), Elem(3));

    // A lone element still gets a node, with kOpNone and only First meaningful, so evaluation can
    // begin at node 0 here too.
    m = ParsedCircuit("R1");
    ASSERT_EQ(m.Nodes.size(), 1u);
    EXPECT_EQ(m.Nodes[0].Op, kOpNone);
    EXPECT_EQ(m.Nodes[0].First, Elem(0));
    EXPECT_EQ(m.Elements[0].Value0, 1000);
}

// Defaults depend on the number as well as the type: R1 starts at 1000 but R2 at 100. The second
// value of a Q is 0.9 less a tenth of its number, so Q0 gives 0.9, Q3 gives 0.6 and Q10 goes below
// zero to -0.1.
TEST(CircuitParser, DefaultValuesOfTheElements) {
    const TCircuitModel m = ParsedCircuit("R2+C1+Q2+Q3+Q10+Q0+Wd4+G1");
    EXPECT_EQ(m.Elements[0].Value0, 100);
    // The expected value is the float 1e-6 widened to double, which is not the double 1e-6; an
    // exact comparison with the latter would fail.
    EXPECT_EQ(m.Elements[1].Value0, static_cast<double>(1e-6f));
    EXPECT_DOUBLE_EQ(m.Elements[2].Value0, static_cast<double>(1e-6f));
    EXPECT_DOUBLE_EQ(m.Elements[2].Value1, 0.7);
    EXPECT_DOUBLE_EQ(m.Elements[3].Value1, 0.6);
    EXPECT_DOUBLE_EQ(m.Elements[4].Value1, -0.1);
    EXPECT_DOUBLE_EQ(m.Elements[5].Value1, 0.9);
    EXPECT_EQ(m.Elements[6].Value0, 1.0);
    EXPECT_EQ(m.Elements[6].Value1, 1.0);
    EXPECT_EQ(m.Elements[7].Value1, 1.0);
}

TEST(CircuitParser, RefusalsGiveTheirCodeAndNoModel) {
    const struct {
        const char* Text;
        int Code;
    } cases[] = {
        {"", 1},        {"R", 1},       {"R1 +C2", 4}, {"R1+", 2},         {"R1++C2", 1},
        {"R1C2", 1},    {")R1(", 3},    {"(R1", 3},    {"R1+R1", 9},       {"Wd", 2},
        {"Wd123", 2},   {"r1", 2},      {"+R1", 2},    {"R1+()+C2", 1},    {"R1/C", 2},
        {"R1+R999", 2}, {"R1+R256", 2}, {"R1+C2#", 2}, {"R1+C2/(R2))", 3}, {"(R1+C2)(R2)", 2},
    };
    for (const auto& c : cases) {
        // The optional starts out filled and the code at -1, so the checks prove that a refusal
        // empties the model and sets the code, not that both were left alone.
        std::optional<TCircuitModel> m = TCircuitModel{};
        int code = -1;
        EXPECT_FALSE(ParseCircuit(c.Text, m, code)) << c.Text;
        EXPECT_EQ(code, c.Code) << c.Text;
        EXPECT_FALSE(m.has_value()) << c.Text;
    }
    EXPECT_EQ(CircuitErrorText(9), "all circuits elements must be different");
    EXPECT_EQ(CircuitErrorText(10), "circuit longer than 255 characters");
    EXPECT_EQ(CircuitErrorText(11), "unkonwn error (11)");
    EXPECT_EQ(CircuitErrorText(3), "syntax error (parenthesis)");
}

// The parser takes numbers up to 255 (R256 is refused above), but the name writer stops at two
// digits: it returns false with only the letter in the name, and the text of the whole circuit
// fails with it.
TEST(CircuitParser, TokensOfThreeDigitsParseButTheirNamesCannotBeWritten) {
    const TCircuitModel m = ParsedCircuit("R1+R255");
    EXPECT_EQ(m.Elements[1].Number, 255);
    std::string name, text;
    EXPECT_FALSE(GetElementName(m.Elements[1], name));
    EXPECT_EQ(name, "R");
    EXPECT_FALSE(CircuitModelToString(&m, text));
}

// The seed is fixed, so a failure can be repeated. Texts have 0 to 39 characters, from an alphabet
// that mixes valid symbols with a space and a stray letter. The return value, the model and code 0
// must agree each time, and a model that parses must also survive evaluation.
TEST(CircuitParser, RandomTextsGiveACodeAndNeverAModelOnFailure) {
    const std::string alphabet = "RLCQWMGd0123456789+/() x";
    std::mt19937 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        std::string text(rng() % 40, ' ');
        for (char& c : text)
            c = alphabet[rng() % alphabet.size()];
        std::optional<TCircuitModel> m;
        int code = -1;
        const bool ok = ParseCircuit(text, m, code);
        EXPECT_EQ(ok, m.has_value());
        EXPECT_EQ(ok, code == 0);
        if (ok) {
            Complex z;
            int zc = 0;
            CircuitImpedance(&*m, z, zc, 10.0f); // any code, no crash
        }
    }
}

// Nested parentheses cost the parser time growing with the square of the text (100,000 of them took
// over a minute): the longest text it reads is kMaxCircuitText, whatever the caller cut.
TEST(CircuitParser, TextsOverTheLongestAreRefusedUnread) {
    // With the limit at 255 characters, depth 126 gives 126 + 2 + 126 = 254 and parses, while
    // depth 127 gives 256 and is refused. The last depth would take very long if the length were
    // not checked before parsing.
    for (const size_t depth : {size_t{126}, size_t{127}, size_t{100000}}) {
        const std::string deep = std::string(depth, '(') + "R1" + std::string(depth, ')');
        std::optional<TCircuitModel> m;
        int code = -1;
        const bool fits = deep.size() <= kMaxCircuitText;
        EXPECT_EQ(ParseCircuit(deep, m, code), fits) << depth;
        EXPECT_EQ(code, fits ? kCircuitOk : kCircuitTooLong) << depth;
        EXPECT_EQ(m.has_value(), fits) << depth;
    }
}

// Parentheses are written only where the grouping needs them: "C1/((R1+C2/R2))" keeps one pair
// because a sum stands inside a parallel, while "(R1+R2)+R3" loses its pair. Predefined circuits
// must come back letter for letter, so a new one has to be listed in this shortest form.
TEST(CircuitWriter, WritesTheShortestTextAndEveryPredefinedCircuitBack) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {{"R1+(C2/R2)", "R1+C2/R2"},
                 {"C1/((R1+C2/R2))", "C1/(R1+C2/R2)"},
                 {"(R1+R2)+R3", "R1+R2+R3"},
                 {"((R1))", "R1"},
                 {"Wd12/M3", "Wd12/M3"}};
    for (const auto& c : cases) {
        const TCircuitModel m = ParsedCircuit(c.In);
        std::string text;
        EXPECT_TRUE(CircuitModelToString(&m, text));
        EXPECT_EQ(text, c.Out);
    }
    ASSERT_EQ(PredefinedCircuits().size(), static_cast<size_t>(kPredefinedCircuitCount));
    for (const std::string& circuit : PredefinedCircuits()) {
        const TCircuitModel m = ParsedCircuit(circuit);
        std::string text;
        EXPECT_TRUE(CircuitModelToString(&m, text));
        EXPECT_EQ(text, circuit);
    }
    // A null model empties the text as well as returning false, so no earlier content remains.
    std::string text = "x";
    EXPECT_FALSE(CircuitModelToString(nullptr, text));
    EXPECT_EQ(text, "");
}

TEST(CircuitParameters, LabelsUnitsAndTheirOrder) {
    const TCircuitModel m = ParsedCircuit("R1+Q2/R2");
    EXPECT_EQ(GetCircuitParamCount(&m), 4);
    // Each pair is element index and parameter index. Q2 has two parameters and each R one, so the
    // flat index 2 falls on the second parameter of Q2 and index 3 moves on to R2.
    const int expected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}};
    for (int k = 0; k < 4; ++k) {
        int e = -1, p = -1;
        EXPECT_TRUE(ParamIndexToElement(k, &m, e, p));
        EXPECT_EQ(e, expected[k][0]);
        EXPECT_EQ(p, expected[k][1]);
    }
    int e = 0, p = 0;
    EXPECT_FALSE(ParamIndexToElement(6, &m, e, p));
    EXPECT_FALSE(ParamIndexToElement(0, nullptr, e, p));

    const TCircuitModel d = ParsedCircuit("Wd4+W3+G1");
    std::string label;
    EXPECT_TRUE(GetElementParamName(d.Elements[0], 1, label));
    EXPECT_EQ(label, "td4");
    EXPECT_TRUE(GetElementParamName(d.Elements[1], 1, label));
    EXPECT_EQ(label, "s3");
    EXPECT_FALSE(GetElementParamName(d.Elements[1], 2, label));
    // The unit lookup is looser than the name lookup: for W3 the name of parameter 2 is refused,
    // yet a unit is returned even for index 5.
    EXPECT_EQ(GetElementParamUnit(d.Elements[1], 5), "Ohm.s^-1/2");
    EXPECT_EQ(GetElementParamUnit(d.Elements[0], 2), "");
    EXPECT_EQ(GetElementParamUnit(m.Elements[1], 1), "");
    EXPECT_EQ(GetElementParamUnit(m.Elements[1], 0), "F.s^(a-1)");
}

// Element numbers and letter case do not count, though ParseCircuit itself refuses "r1". Nodes
// take two operands, so moving C1 from the end of a sum of three to its front changes which pair
// is nested, and swapping operands alone would not match them. A text that does not parse, such as
// "R1+", is equivalent to nothing here.
TEST(CircuitEquivalence, OperandOrderNumbersAndOneRegrouping) {
    EXPECT_TRUE(CircuitsEquivalent("R1+C2/R2", "r1+c2/r2"));
    EXPECT_TRUE(CircuitsEquivalent("R1+C2/R2", "R2/C2+R1"));
    EXPECT_TRUE(CircuitsEquivalent("R1+C2/R2", "R5+C6/R7"));
    EXPECT_TRUE(CircuitsEquivalent("R1+R2+C1", "C1+R1+R2"));
    EXPECT_FALSE(CircuitsEquivalent("R1+C2/R2", "R1+C2/L2"));
    EXPECT_FALSE(CircuitsEquivalent("R1+C2/R2", "R1+"));
}

TEST(CircuitModels, CopyKeepsTheShape) {
    const TCircuitModel a = ParsedCircuit("R1+C2/R2");
    TCircuitModel b = ParsedCircuit("R1+C2/R2");
    b.Elements[0].Value0 = 5;
    std::optional<TCircuitModel> target = a;
    EXPECT_TRUE(CopyCircuitModel(&b, target, false, true));
    EXPECT_EQ(target->Elements[0].Value0, 5);
    // The last argument decides whether values count: only Value0 of the first element differs, so
    // the models differ with true and match with false.
    EXPECT_TRUE(CircuitModelsDiffer(&a, &*target, true, true));
    EXPECT_FALSE(CircuitModelsDiffer(&a, &*target, true, false));
    const TCircuitModel other = ParsedCircuit("R1+C2");
    // With the third argument false, a model of another shape is refused; with true it replaces
    // the target, which then has two elements instead of three.
    EXPECT_FALSE(CopyCircuitModel(&other, target, false, false));
    EXPECT_TRUE(CopyCircuitModel(&other, target, true, false));
    EXPECT_EQ(target->Elements.size(), 2u);
}

// ---- impedance ----------------------------------------------------------------------------------------

using CL = std::complex<long double>;

Complex Impedance(const TCircuitModel& m, float f, int expectCode = 0) {
    // The result starts at 1 + 1j so that a caller can tell a value zeroed on failure from one
    // left untouched.
    Complex z{1, 1};
    int code = -1;
    EXPECT_EQ(CircuitImpedance(&m, z, code, f), expectCode == 0);
    EXPECT_EQ(code, expectCode) << f;
    return z;
}

// Pairs follow the order of the elements in the text. Elements without a pair keep their defaults
// and surplus pairs are ignored. For an R the second number is only a filler.
TCircuitModel WithValues(const std::string& text, std::vector<std::pair<double, double>> values) {
    TCircuitModel m = ParsedCircuit(text);
    for (size_t i = 0; i < values.size() && i < m.Elements.size(); ++i) {
        m.Elements[i].Value0 = values[i].first;
        m.Elements[i].Value1 = values[i].second;
    }
    return m;
}

TEST(CircuitImpedance, WorkedValuesAtOneHertz) {
    Complex z = Impedance(WithValues("R1+C2", {{100, 1}, {1e-3, 1}}), 1.0f);
    EXPECT_NEAR(z.Re, 100, 1e-12);
    EXPECT_NEAR(z.Im, -159.15494309189532, 1e-9);
    // By hand: |Z| = 1 / (1e-5 * (2 pi)^0.8), about 22985, at an angle of -0.8 * 90 = -72 degrees,
    // which gives 7103 and -21861.
    z = Impedance(WithValues("Q1", {{1e-5, 0.8}}), 1.0f);
    EXPECT_NEAR(z.Re, 7102.945287402686, 1e-8);
    EXPECT_NEAR(z.Im, -21860.617776495797, 1e-8);
}

TEST(CircuitImpedance, LimitingCasesOfTheElements) {
    const float f = 12.5f;
    auto same = [](Complex a, Complex b) {
        // The tolerance is relative, with 1 added so that an expected part of 0 still leaves some
        // room.
        EXPECT_NEAR(a.Re, b.Re, 1e-9 * (std::fabs(b.Re) + 1));
        EXPECT_NEAR(a.Im, b.Im, 1e-9 * (std::fabs(b.Im) + 1));
    };
    same(Impedance(WithValues("Q1", {{2e-4, 1}}), f), Impedance(WithValues("C1", {{2e-4, 1}}), f));
    same(Impedance(WithValues("Q1", {{2e-4, 0}}), f), Complex{5000, 0});
    same(Impedance(WithValues("G1", {{42, 0}}), f), Complex{42, 0});
    Complex one = Impedance(WithValues("Q1", {{3e-5, 0.7}}), f);
    same(Impedance(WithValues("Q1/Q2", {{3e-5, 0.7}, {3e-5, 0.7}}), f), Complex{one.Re / 2, one.Im / 2});
    for (const char* type : {"Wd1", "M1"}) {
        // The sign of the second value must not matter for Wd and M.
        same(Impedance(WithValues(type, {{7, -0.3}}), f), Impedance(WithValues(type, {{7, 0.3}}), f));
        // x = sqrt(4 pi f td) = 20 exactly and just above: the two forms agree to e^-20.
        const double td20 = 400 / (4 * 3.14159265358979323846 * 1.0);
        const Complex at = Impedance(WithValues(type, {{1, td20}}), 1.0f);
        const Complex above = Impedance(WithValues(type, {{1, td20 * 1.0001}}), 1.0f);
        // Z itself moves by a few 1e-6 between the two points, so 1e-5 allows for that but would
        // show a jump where the form changes.
        EXPECT_NEAR(at.Re, above.Re, 1e-5);
        EXPECT_NEAR(at.Im, above.Im, 1e-5);
    }
}

TEST(CircuitImpedance, ZeroFrequencyAndErrors) {
    for (const char* text : {"C1", "W1", "Wd1", "M1", "R1+C1"})
        Impedance(ParsedCircuit(text), 0.0f, kCircuitOverflow);
    Impedance(WithValues("Q1", {{1e-5, 0.8}}), 0.0f, kCircuitOverflow);
    Impedance(WithValues("Q1", {{1e-5, -0.1}}), 0.0f, kCircuitOverflow);
    // 5 and -5 in parallel have admittances that cancel, so the total would be a division by zero.
    Impedance(WithValues("R1/R2", {{5, 0}, {-5, 0}}), 0.0f, kCircuitOverflow);
    EXPECT_EQ(Impedance(WithValues("R1", {{5, 0}}), 0.0f).Re, 5);
    // With exponent 0 a Q does not depend on frequency, so 0 Hz is valid and gives 1 / 0.5 = 2.
    EXPECT_EQ(Impedance(WithValues("Q1", {{0.5, 0}}), 0.0f).Re, 2);
    EXPECT_EQ(Impedance(WithValues("G1", {{9, 1}}), 0.0f).Re, 9);
    EXPECT_EQ(Impedance(WithValues("L1", {{9, 1}}), 0.0f).Im, 0);
    const Complex z = Impedance(ParsedCircuit("C1"), 0.0f, kCircuitOverflow);
    EXPECT_EQ(z.Re, 0);
    EXPECT_EQ(z.Im, 0);
    Complex none;
    int code = 0;
    EXPECT_FALSE(CircuitImpedance(nullptr, none, code, 1.0f));
    EXPECT_EQ(code, kCircuitEmpty);
    TCircuitModel broken = ParsedCircuit("R1+R2");
    // The root now refers to itself; the evaluator must stop with kCircuitDepth and not recurse
    // without end.
    broken.Nodes[0].Second = Node(0);
    Impedance(broken, 1.0f, kCircuitDepth);
    // The loop is still in place, so kCircuitSyntax shows that the unknown element type is met
    // before the depth limit.
    broken.Elements[0].Type = 9;
    Impedance(broken, 1.0f, kCircuitSyntax);
}

TEST(CircuitImpedance, ClosedFormsOverSevenDecades) {
    const TCircuitModel randles = WithValues("R1+C2/(R2+W2)", {{20, 1}, {2e-5, 1}, {150, 1}, {40, 1}});
    const TCircuitModel wd = WithValues("Wd1", {{80, 1}});
    const TCircuitModel m = WithValues("M1", {{80, 1}});
    const TCircuitModel g = WithValues("G1", {{55, 1}});
    const CL j(0, 1);
    auto check = [](Complex got, CL want, float f) {
        // The error is measured against |Z| and not against each part, because one part can be
        // tiny beside the other.
        EXPECT_NEAR(got.Re, static_cast<double>(want.real()), 1e-12 * std::abs(want)) << f;
        EXPECT_NEAR(got.Im, static_cast<double>(want.imag()), 1e-12 * std::abs(want)) << f;
    };
    for (int i = 0; i <= 70; ++i) {
        const float f = static_cast<float>(1e5 * std::pow(10.0, -i / 10.0));
        // The angular frequency is taken from the rounded float that the evaluator receives; using
        // the unrounded power of ten would exceed 1e-12.
        const long double w = 2 * 3.141592653589793238462643383279502884L * f;
        const CL warburg = 40.0L * (1.0L - j) / std::sqrt(w);
        check(Impedance(randles, f), 20.0L + 1.0L / (j * w * 2e-5L + 1.0L / (150.0L + warburg)), f);
        const CL s = std::sqrt(j * w * 1.0L);
        // With td = 1 this is the same x <= 20 limit as above, reached near 31.8 Hz. Beyond it the
        // other form differs from tanh by about e^-20, or 2e-9, which is far over the 1e-12
        // allowed.
        if (std::sqrt(2 * w) <= 20) {
            check(Impedance(wd, f), 80.0L * std::tanh(s) / s, f);
            check(Impedance(m, f), 80.0L / (std::tanh(s) * s), f);
        }
        check(Impedance(g, f), 55.0L / std::sqrt(1.0L + j * w * 1.0L), f);
    }
}

} // namespace
