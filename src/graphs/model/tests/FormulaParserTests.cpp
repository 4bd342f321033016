/*
 * Checks the formula language, then the axis processes that turn a value or a title by a code or a
 * formula. The first fixture owns a parser bound to its own X and Y, so a test changes a field and
 * evaluates again. The second relies on global state, the shared parser and the current
 * convention, which it sets before a test and restores after it. Most cases sit in tables that
 * pair an input with its value or its exact error text.
 */
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/Services.h"
#include "graphs/model/FormulaParser.h"
#include "graphs/model/GraphOptions.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/LuUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lu::graphs;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class FormulaTest : public ::testing::Test {
protected:
    // The parser receives the addresses of X and Y, not their values. A field changed later is
    // read at the next evaluation without parsing again, and a formula such as x--1 writes back
    // through the same address.
    void SetUp() override {
        Parser.SetCStyle(false);
        Parser.DefineVariable("x", &X);
        Parser.DefineVariable("y", &Y);
    }
    double Eval(const std::string& text) { return Parser.Evaluate(Parser.AddExpression(text)); }
    // Returns the bare message of a parser error and puts "other: " before that of a different
    // exception, so a test can tell the two kinds apart. The parser's handler has to stay ahead of
    // the general one.
    std::string ErrorOf(const std::string& text) {
        try {
            Parser.AddExpression(text);
        } catch (const EParserException& e) {
            return e.what();
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
        return "no error";
    }
    TCStyleParser Parser;
    double X = 0, Y = 0;
};

// NaN is unequal even to itself and the difference of two infinities is NaN, so both need their
// own branch; an infinity must also match in sign. The tolerance is relative above 1 and absolute
// below: 1.4e-11 for 14, 1e-12 for 0.25.
void ExpectSame(double expected, double actual, const std::string& text) {
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << text << " gave " << actual;
    else if (std::isinf(expected))
        EXPECT_EQ(expected, actual) << text;
    else
        EXPECT_NEAR(expected, actual, 1e-12 * std::max(1.0, std::fabs(expected))) << text;
}

TEST_F(FormulaTest, ValueTable) {
    struct Case {
        const char* Text;
        double X;
        double Expected;
    };
    // Several rows fix rules that differ from common usage. Powers group from the left, (2^3)^2 =
    // 64, and the sign binds first, (-2)^2 = 4. Halves round to the even number, and 1/0 is NaN,
    // not infinity. 1e-31 equals 0 and yet is greater than 0, so only equality has a tolerance. On
    // numbers, and, or and xor work on bits: 3 and 5 is 011 and 101, which gives 1.
    const Case cases[] = {
        {"2+3*4", 0, 14},
        {"2*3+4*5", 0, 26},
        {"10-4-3", 0, 3},
        {"2^3^2", 0, 64},
        {"-2^2", 0, 4},
        {"2^-2", 0, 0.25},
        {"(-8)^(1/3)", 0, kNaN},
        {"(-2)^3", 0, -8},
        {"7 div 2", 0, 3},
        {"-7 mod 2", 0, -1},
        {"1/0", 0, kNaN},
        {"ln(0)", 0, -kInf},
        {"exp(1000)", 0, kInf},
        {"3!", 0, 6},
        {"50%", 0, 0.5},
        {"round(2.5)", 0, 2},
        {"round(3.5)", 0, 4},
        {"if(1, 2, 3)", 0, 2},
        {"if(0, 2, 3)", 0, 3},
        {"if(256, 2, 3)", 0, 3},
        {"if(1, 2, nan)", 0, kNaN},
        {"1e-31 = 0", 0, 1},
        {"0 < 1e-31", 0, 1},
        {"not 0", 0, 1},
        {"3 and 5", 0, 1},
        {"3 or 5", 0, 7},
        {"3 xor 5", 0, 6},
        {"SQRT(X)", 16, 4},
        {"x - -1", 5, 6},
        {"logn(2,8)", 0, 3},
        {"logn(2;8)", 0, 3},
        {"$ff", 0, 255},
        {".5*4", 0, 2},
        {"pi", 0, 3.141592653589793},
        {"max(2, 2) + min(1, 3)", 0, 3},
        {"sqrt(-1)", 0, kNaN},
        {"isnan(nan)", 0, 1},
        {"isnan(1)", 0, 0},
        {"(1+2)*3", 0, 9},
        {"sin(0) + cos(0)", 0, 1},
        {"2*x+1", 3, 7},
        {"-x", 2, -2},
        {"not not 1", 0, 1},
        {"pos('b', 'abc')", 0, 2},
        {"'a' < 'b'", 0, 1},
        {"'b' in 'a,b'", 0, 1},
        {"intpower(-2, 3)", 0, -8},
        {"2 >= 2", 0, 1},
        {"2 <> 2", 0, 0},
        {"arctan2(1, 1)", 0, std::atan2(1.0, 1.0)},
        {"200!", 0, kInf},
        {"1e300!", 0, kInf},
        {"trunc(-2.7)", 0, -2},
        {"abs(-3)+sqr(2)", 0, 7},
    };
    for (const Case& c : cases) {
        X = c.X;
        ExpectSame(c.Expected, Eval(c.Text), c.Text);
    }
}

TEST_F(FormulaTest, ErrorTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"sqrt()", "empty brackets"},
        {"((x)", "unequal brackets"},
        {"(x)(x)", "missing operand between )("},
        {"2(x)", "missing operand between constant/variable and ("},
        {"(x)2", "missing operand between ) and constant/variable"},
        {"x 2", "missing operand between constant/variable"},
        {"foo(x)", "foo is an unknown function"},
        {"x +", "function or operand has too few arguments"},
        {"'a' * 'b'", "* is not a valid AnsiString operand"},
        {",", "syntax error in expression ,"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(ErrorOf(text), message) << text;
    // These two fail with another exception type, so only the seven characters of the prefix are
    // compared.
    EXPECT_EQ(ErrorOf("1e").substr(0, 7), "other: ");
    EXPECT_EQ(ErrorOf("sqrt").substr(0, 7), "other: ");
    EXPECT_EQ(Parser.ExpressionCount(), 0); // failures leave the cache unchanged
}

TEST_F(FormulaTest, DecrementAndAssignmentWriteTheirVariables) {
    X = 5;
    // Without a space the two minus signs are one operator that stores its result: 5 - 1 = 4 goes
    // back into X. With the space, x - -1 in the value table gives 6 for 5.
    EXPECT_EQ(Eval("x--1"), 4);
    EXPECT_EQ(X, 4);
    // An unknown name is not a number until a formula assigns it.
    EXPECT_TRUE(std::isnan(Eval("a + 1")));
    EXPECT_EQ(Eval("a := 2"), 2);
    EXPECT_EQ(Eval("a + 1"), 3);
}

TEST_F(FormulaTest, CacheIsByTextIgnoringCaseAndReadsVariablesAtEvaluation) {
    const int i = Parser.AddExpression("2*x");
    EXPECT_EQ(Parser.AddExpression("2*X"), i);
    X = 4;
    EXPECT_EQ(Parser.Evaluate(i), 8);
    X = 5;
    EXPECT_EQ(Parser.Evaluate(i), 10);
    EXPECT_EQ(Parser.AddExpression("  "), -1);
    EXPECT_TRUE(std::isnan(Parser.Evaluate(-1)));
    // Neither the blank text nor the index -1 replaced the current expression, and the spelling
    // added first is the one kept.
    EXPECT_EQ(Parser.GetCurrentExpression(), "2*x");
    Parser.ClearExpressions();
    EXPECT_EQ(Parser.ExpressionCount(), 0);
}

TEST_F(FormulaTest, CStyleSpellings) {
    // The style changes what a sign means: % is the remainder here, 7 % 4 = 3, but a percentage in
    // the other style, where 50% is 0.5.
    Parser.SetCStyle(true);
    EXPECT_EQ(Eval("fact(3)"), 6);
    EXPECT_EQ(Eval("7 % 4"), 3);
    EXPECT_EQ(Eval("div(7, 2)"), 3);
    EXPECT_EQ(Eval("1 == 1"), 1);
    Parser.SetCStyle(false);
    EXPECT_EQ(Eval("4!"), 24);
    EXPECT_EQ(Eval("7 mod 4"), 3);
}

class AxisProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitialiseFormulaParser();
        SetAppliedCurrentConv(true);
    }
    // The convention is global and one test turns it off. Restoring it here works even when that
    // test fails, so the next one starts from a known state.
    void TearDown() override {
        SetAppliedCurrentConv(true);
        FinaliseFormulaParser();
    }
};

TEST_F(AxisProcessTest, ProcessCodes) {
    struct Case {
        uint8_t Code;
        double In;
        bool Ok;
        double Out;
    };
    // Codes 5, 6 and 7 work on the magnitude: -4 gives 2 and 1/2, and -100 gives log 100 = 2. Zero
    // is refused by codes 3, 7 and 8, NaN by code 3. Out is compared only where Ok is true, so it
    // has no meaning in the other rows.
    const Case cases[] = {{3, 0, false, 0},   {7, 0, false, 0},   {5, -4, true, 2},  {6, -4, true, 0.5},
                          {4, 2, true, 0.25}, {8, -3, true, 3},   {8, 0, false, 0},  {1, 2, true, -2},
                          {2, -2, true, 2},   {7, -100, true, 2}, {12, 1, false, 1}, {3, kNaN, false, 0}};
    for (const Case& c : cases) {
        double v = c.In;
        EXPECT_EQ(ApplyAxisProcess(v, c.Code, "", 6), c.Ok) << int(c.Code);
        if (c.Ok) {
            EXPECT_DOUBLE_EQ(v, c.Out) << int(c.Code);
        }
    }
    double v = 3;
    EXPECT_TRUE(ApplyAxisProcess(v, 9, "2*x+1", 6));
    EXPECT_EQ(v, 7);
    // The parser itself returns minus infinity for ln(0); as an axis value that result is refused.
    v = 0;
    EXPECT_FALSE(ApplyAxisProcess(v, 9, "ln(x)", 6));
}

TEST_F(AxisProcessTest, EvaluateFormulaResults) {
    struct Case {
        const char* Formula;
        double X;
        bool Ok;
        double Result;
        const char* Error;
    };
    // An infinite result is reported as "Inf" whatever its sign, as ln(0) shows. The value serves
    // as y as well as x, so y*2 gives 6 for 3. An empty formula fails without a message.
    const Case cases[] = {{"exp(x)", 1000, false, 0, "Inf"},
                          {"ln(x)", 0, false, 0, "Inf"},
                          {"sqrt(x)", -1, false, 0, "NaN"},
                          {"1/(x-1)", 1, false, 0, "NaN"},
                          {"2*x+1", 3, true, 7, ""},
                          {"y*2", 3, true, 6, ""},
                          {"", 3, false, 0, ""},
                          {"((x)", 3, false, 0, "unequal brackets"},
                          {"sqrt", 3, false, 0, "syntax error in expression"}};
    for (const Case& c : cases) {
        double r = -1;
        // Preset to a text no case expects, so the rows with an empty error prove that the call
        // clears it.
        std::string error = "x";
        EXPECT_EQ(EvaluateFormula(c.Formula, c.X, r, error), c.Ok) << c.Formula;
        EXPECT_EQ(error, c.Error) << c.Formula;
        if (c.Ok) {
            EXPECT_EQ(r, c.Result);
        }
    }
    double r;
    std::string error;
    // The last argument limits the length of the message, here to 5 characters.
    EvaluateFormula("((x)", 0, r, error, 5);
    EXPECT_EQ(error, "unequ");
}

TEST_F(AxisProcessTest, TitlesAndAffixes) {
    EXPECT_EQ(FormatProcessTitle(11, "X"), "<None>");
    // The superscript two is the single byte B2, as in Latin-1, not a UTF-8 sequence.
    EXPECT_EQ(FormatProcessTitle(4, "Y1"), "1 / Y1\xB2");
    EXPECT_EQ(FormatProcessTitle(7, "X"), "log | X | ");
    std::string p, s;
    EXPECT_TRUE(GetAxisProcessAffixes(7, "", 6, p, s));
    EXPECT_EQ(p + "L" + s, "log (|L|)");
    // The bars depend on the variable: 6 gets them, 4 does not.
    EXPECT_TRUE(GetAxisProcessAffixes(7, "", 4, p, s));
    EXPECT_EQ(p + "L" + s, "log (L)");
    EXPECT_TRUE(GetAxisProcessAffixes(7, "", 33, p, s)); // "|Ewe|/V" begins with a bar
    EXPECT_EQ(p + "L" + s, "log (L)");
    // The call returns false for code 10 but still fills both affixes.
    EXPECT_FALSE(GetAxisProcessAffixes(10, "", 6, p, s));
    EXPECT_EQ(p + "L" + s, "f( L )");
}

TEST_F(AxisProcessTest, InvertedConventionNegatesCurrentsAndMarksTitles) {
    SetAppliedCurrentConv(false);
    double v = 2;
    EXPECT_TRUE(ApplyAxisProcess(v, 0, "", 8));
    EXPECT_EQ(v, -2);
    // The convention and code 1 each change the sign, so 2 ends as 2 again.
    v = 2;
    EXPECT_TRUE(ApplyAxisProcess(v, 1, "", 8));
    EXPECT_EQ(v, 2);
    v = 2;
    EXPECT_TRUE(ApplyAxisProcess(v, 0, "", 6)); // a voltage is not touched
    EXPECT_EQ(v, 2);
    std::string p, s;
    GetAxisProcessAffixes(0, "", 8, p, s);
    EXPECT_EQ(s, " (-)");
    GetAxisProcessAffixes(0, "", 6, p, s);
    EXPECT_EQ(s, "");
}

TEST_F(AxisProcessTest, ProcessCombos) {
    lu::foundation::TComboItems combo;
    FillProcessCombo(combo, "Y1");
    ASSERT_EQ(combo.Count(), 9);
    EXPECT_EQ(combo.Item(0), "- Y1");
    // This list has one entry more than the one above, so its index equals the code, as the
    // selections below show. Code 12 has no entry and falls back to index 0.
    FillProcessCodeCombo(combo, 12);
    EXPECT_EQ(combo.Count(), 10);
    EXPECT_EQ(combo.ItemIndex(), 0);
    EXPECT_EQ(ProcessComboItemText("9", "X", "2*x", true), "2*x");
    EXPECT_EQ(ProcessComboItemText("9", "X", "2*x", false), "custom...");

    // Cancelling the calculator keeps code and formula and shows the old code again.
    uint8_t code = 3;
    std::string formula = "old";
    // The bound function takes the place of the calculator dialog; returning false means that the
    // user cancelled.
    GraphModelServices().FormulaEditor.Bind([](std::string&, bool) { return false; });
    combo.SetItemIndex(9);
    SelectProcessCode(combo, "X", code, formula);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(formula, "old");
    EXPECT_EQ(combo.ItemIndex(), 3);
    // The flag tells the editor which variable letter to use; the axis name "X" makes it true,
    // hence x*2.
    GraphModelServices().FormulaEditor.Bind([](std::string& e, bool isX) {
        e = isX ? "x*2" : "y*2";
        return true;
    });
    combo.SetItemIndex(9);
    SelectProcessCode(combo, "X", code, formula);
    EXPECT_EQ(code, 9);
    EXPECT_EQ(formula, "x*2");
    combo.SetItemIndex(2);
    SelectProcessCode(combo, "Y1", code, formula);
    EXPECT_EQ(code, 2);
    // The services object outlives this test, so the function is unbound to keep later tests from
    // calling it.
    GraphModelServices().FormulaEditor.Bind(nullptr);
}

} // namespace
