/*
 * Compiles formula text into a flat list of steps and evaluates it as often as needed.
 * AddExpression looks the text up in a cache and otherwise hands it to TFormulaCompiler, which
 * splits it into tokens, checks them, builds a tree, folds its constant parts and links the rest
 * into steps. A step reads its arguments through pointers to variables, constants or the results
 * of earlier steps, so Evaluate just runs the steps in order. The parser owns the words and
 * constants behind those pointers, and replacing a word therefore has to redirect the steps
 * already compiled.
 */
#include "graphs/model/FormulaParser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <random>

namespace lu::graphs {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// An absolute tolerance for comparisons and zero divisors, far below ordinary rounding errors:
// "0.1 + 0.2 = 0.3" gives 0, since the two sides differ by about 5.6e-17.
constexpr double kTiny = 1e-30;
// Names that cannot be typed: the sign rule and the integer power use them.
const std::string kUnaryMinus = "\x01-";
const std::string kUnaryPlus = "\x01+";
const std::string kIntPower = "\x01^";

// Reads an argument through its pointer, so the functions below need not know whether it is a
// variable, a constant or an earlier result.
double A(TEvalStep& s, int i) {
    return *s.Args[static_cast<size_t>(i)];
}

// Integers of the bitwise and integer-division operators; outside the 64-bit range: nothing.
bool ToInt64(double x, int64_t& out) {
    // With the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5
    // becomes 4.
    const double r = std::nearbyint(x);
    // Written as a negated range test so that NaN fails it too. The limits lie just inside the
    // 64-bit range (about 9.22e18), which keeps the cast defined.
    if (!(r > -9.2e18 && r < 9.2e18)) return false;
    out = static_cast<int64_t>(r);
    return true;
}

// Rounds first, so 4.6 gives 5! = 120; whatever rounds to 1 or less, negative numbers included,
// gives 1.
double Factorial(double x) {
    const double n = std::nearbyint(x);
    if (n <= 1.1) return 1;
    // For 171 itself the loop still runs and its product overflows to infinity, so the result is
    // the same on both sides of this limit.
    if (n > 171) return std::numeric_limits<double>::infinity(); // 171! overflows a double
    double r = 1;
    for (double k = 2; k <= n; k += 1)
        r *= k;
    return r;
}

// One engine for randg and random, seeded at the first call and then carried on from call to call.
std::mt19937_64& Random() {
    static std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

// Changes the operand in place through its pointer: for a variable that is the caller's own
// double, which keeps the new value after the evaluation.
double FnInc(TEvalStep& s) {
    return *s.Args[0] += 1;
}
double FnDec(TEvalStep& s) {
    return *s.Args[0] -= 1;
}
double FnFact(TEvalStep& s) {
    return Factorial(A(s, 0));
}
double FnPercent(TEvalStep& s) {
    return A(s, 0) * 0.01;
}
double FnNeg(TEvalStep& s) {
    return -A(s, 0);
}
double FnIdentity(TEvalStep& s) {
    return A(s, 0);
}
// For numbers "in" is plain equality within kTiny; the search in a list exists for strings and is
// done by BindStrings.
double FnIn(TEvalStep& s) {
    return std::fabs(A(s, 0) - A(s, 1)) < kTiny ? 1 : 0;
}
// A negative base gives NaN even when the exponent happens to be whole. An exponent typed as an
// integer takes FnIntPower instead, so with n = 3 "(-2)^n" is NaN while "(-2)^3" is -8.
double FnPower(TEvalStep& s) {
    return A(s, 0) < 0 ? kNaN : std::pow(A(s, 0), A(s, 1));
}
// The exponent is rounded, so intpower(2, 2.6) is 2^3 = 8.
double FnIntPower(TEvalStep& s) {
    return std::pow(A(s, 0), std::nearbyint(A(s, 1)));
}
double FnMul(TEvalStep& s) {
    return A(s, 0) * A(s, 1);
}
// A divisor smaller than kTiny in size gives NaN rather than an infinite or huge quotient.
double FnDivide(TEvalStep& s) {
    return std::fabs(A(s, 1)) < kTiny ? kNaN : A(s, 0) / A(s, 1);
}
// Both operands are rounded before the division, which then drops the fraction: 7.6 div 2 is 8 / 2
// = 4, and -7 div 2 is -3. The range limit in ToInt64 also rules out the one quotient that would
// overflow.
double FnDiv(TEvalStep& s) {
    int64_t a, b;
    if (!ToInt64(A(s, 0), a) || !ToInt64(A(s, 1), b) || b == 0) return kNaN;
    return static_cast<double>(a / b);
}
// The remainder takes the sign of the first operand: -7 mod 3 is -1.
double FnMod(TEvalStep& s) {
    int64_t a, b;
    if (!ToInt64(A(s, 0), a) || !ToInt64(A(s, 1), b) || b == 0) return kNaN;
    return static_cast<double>(a % b);
}
double FnAdd(TEvalStep& s) {
    return A(s, 0) + A(s, 1);
}
double FnSub(TEvalStep& s) {
    return A(s, 0) - A(s, 1);
}
double FnGt(TEvalStep& s) {
    return A(s, 0) > A(s, 1) ? 1 : 0;
}
double FnLt(TEvalStep& s) {
    return A(s, 0) < A(s, 1) ? 1 : 0;
}
double FnGe(TEvalStep& s) {
    return A(s, 0) >= A(s, 1) - kTiny ? 1 : 0;
}
double FnLe(TEvalStep& s) {
    return A(s, 0) <= A(s, 1) + kTiny ? 1 : 0;
}
double FnEq(TEvalStep& s) {
    return std::fabs(A(s, 0) - A(s, 1)) < kTiny ? 1 : 0;
}
double FnNe(TEvalStep& s) {
    return std::fabs(A(s, 0) - A(s, 1)) > kTiny ? 1 : 0;
}
// Works on the lowest byte and flips its lowest bit: 1 becomes 0 and 0 becomes 1, but 2 becomes 3.
double FnNot(TEvalStep& s) {
    int64_t a;
    if (!ToInt64(A(s, 0), a)) return kNaN;
    return static_cast<double>((a & 0xFF) ^ 1);
}
// Op selects and (0), or (1) or xor (2), applied to the bits of the rounded operands: "6 and 3" is
// 2. On the 0 and 1 of comparisons this equals the logical operation.
template <int Op> double FnBits(TEvalStep& s) {
    int64_t a, b;
    if (!ToInt64(A(s, 0), a) || !ToInt64(A(s, 1), b)) return kNaN;
    return static_cast<double>(Op == 0 ? (a & b) : Op == 1 ? (a | b) : (a ^ b));
}
// Writes through the left operand's pointer and also returns the value, so an assignment can be
// part of a larger expression.
double FnAssign(TEvalStep& s) {
    return *s.Args[0] = A(s, 1);
}
double FnExp(TEvalStep& s) {
    return std::exp(A(s, 0));
}
// Both branches have been calculated before this runs, so the choice does not spare either of
// them, and with CheckNaN set a NaN in the branch not taken still makes the result NaN. The
// condition is rounded and cut to its lowest byte: 0.4 and 256 both count as false.
double FnIf(TEvalStep& s) {
    int64_t c;
    if (!ToInt64(A(s, 0), c)) return kNaN;
    return (c & 0xFF) != 0 ? A(s, 1) : A(s, 2);
}
double FnRandG(TEvalStep& s) {
    // The sign of the spread is dropped, so a negative second argument acts like its positive
    // counterpart.
    std::normal_distribution<double> d(A(s, 0), std::fabs(A(s, 1)));
    return d(Random());
}
double FnRandom(TEvalStep&) {
    return std::uniform_real_distribution<double>(0, 1)(Random());
}
double FnIsNaN(TEvalStep& s) {
    return std::isnan(A(s, 0)) ? 1 : 0;
}
double FnSqr(TEvalStep& s) {
    return A(s, 0) * A(s, 0);
}
double FnSqrt(TEvalStep& s) {
    return A(s, 0) < 0 ? kNaN : std::sqrt(A(s, 0));
}
double FnAbs(TEvalStep& s) {
    return std::fabs(A(s, 0));
}
double FnRound(TEvalStep& s) {
    return std::nearbyint(A(s, 0));
}
double FnTrunc(TEvalStep& s) {
    return std::trunc(A(s, 0));
}
// Zero passes the test and gives minus infinity, which EvaluateFormula then reports as "Inf";
// negative numbers give NaN.
double FnLn(TEvalStep& s) {
    return A(s, 0) < 0 ? kNaN : std::log(A(s, 0));
}
double FnLog10(TEvalStep& s) {
    return A(s, 0) < 0 ? kNaN : std::log10(A(s, 0));
}
// The base comes first: logn(2, 8) is 3.
double FnLogN(TEvalStep& s) {
    return A(s, 0) < 0 ? kNaN : std::log(A(s, 1)) / std::log(A(s, 0));
}
double FnMax(TEvalStep& s) {
    return A(s, 0) >= A(s, 1) ? A(s, 0) : A(s, 1);
}
double FnMin(TEvalStep& s) {
    return A(s, 0) <= A(s, 1) ? A(s, 0) : A(s, 1);
}
double FnSin(TEvalStep& s) {
    return std::sin(A(s, 0));
}
double FnCos(TEvalStep& s) {
    return std::cos(A(s, 0));
}
double FnTan(TEvalStep& s) {
    return std::tan(A(s, 0));
}
double FnArcSin(TEvalStep& s) {
    return std::asin(A(s, 0));
}
double FnArcCos(TEvalStep& s) {
    return std::acos(A(s, 0));
}
double FnArcTan(TEvalStep& s) {
    return std::atan(A(s, 0));
}
double FnArcTan2(TEvalStep& s) {
    return std::atan2(A(s, 0), A(s, 1));
}
double FnSinh(TEvalStep& s) {
    return std::sinh(A(s, 0));
}
double FnCosh(TEvalStep& s) {
    return std::cosh(A(s, 0));
}
double FnTanh(TEvalStep& s) {
    return std::tanh(A(s, 0));
}
double FnArcSinh(TEvalStep& s) {
    return std::asinh(A(s, 0));
}
double FnArcCosh(TEvalStep& s) {
    return std::acosh(A(s, 0));
}
double FnArcTanh(TEvalStep& s) {
    return std::atanh(A(s, 0));
}
double FnDegToRad(TEvalStep& s) {
    return A(s, 0) * 0.017453292519943295769;
}
double FnRadToDeg(TEvalStep& s) {
    return A(s, 0) * 57.295779513082320877;
}
// The function of the single step that Link makes for a formula consisting of one constant or
// variable.
double FnCopy(TEvalStep& s) {
    return A(s, 0);
}
// pos() of two numbers has no meaning; its string form is folded while compiling.
double FnPosNumbers(TEvalStep&) {
    return kNaN;
}

std::unique_ptr<TExprWord> MakeWord(EWordKind kind, const std::string& name) {
    auto w = std::make_unique<TExprWord>();
    w->Kind = kind;
    w->Name = name;
    return w;
}

std::unique_ptr<TExprWord> MakeFunction(const std::string& name, int args, TEvalFunc f,
                                        const std::string& desc, bool isOperator = false, int priority = 0,
                                        bool boolean = false) {
    // Six is the number of operand values EvalNode has room for.
    if (args > 6) throw EParserException("too many arguments");
    auto w = MakeWord(EWordKind::Function, name);
    w->ArgCount = args;
    w->Func = f;
    w->Description = desc;
    w->IsOperator = isOperator;
    w->Priority = priority;
    w->Boolean = boolean;
    return w;
}

// A smaller priority number binds more tightly: "*" with 30 is applied before "+" with 40.
std::unique_ptr<TExprWord> MakeOperator(const std::string& name, int args, int priority, TEvalFunc f,
                                        bool boolean = false) {
    return MakeFunction(name, args, f, "", true, priority, boolean);
}

// Gives both the cache key and the text that is tokenized, so formulas ignore case. That includes
// string constants: 'AB' is compared as 'ab'.
std::string LowerTrim(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsCompareChar(char c) {
    return c == '<' || c == '=' || c == '>';
}

} // namespace

// The linking order guarantees that each result is written before a later step reads it, and that
// the last step is the root of the formula. Without steps the result is NaN.
double TCompiledExpression::Evaluate() {
    if (Steps.empty()) return kNaN;
    for (TEvalStep& s : Steps) {
        bool nan = false;
        // A word with CheckNaN is not called when an argument is NaN; the result is NaN at once.
        // Words that have to see a NaN, such as isnan and ":=", switch this off.
        if (s.Word->CheckNaN)
            for (int i = 0; i < s.Word->ArgCount; ++i)
                if (std::isnan(*s.Args[static_cast<size_t>(i)])) {
                    nan = true;
                    break;
                }
        s.Result = nan ? kNaN : s.Func(s);
    }
    return Steps.back().Result;
}

TExpressionParser::TExpressionParser() {
    DefineWords();
}

TExpressionParser::~TExpressionParser() = default;

// Registers the words of the language other than C style. Names are in lower case because the
// tokenizer looks them up in lowered text.
void TExpressionParser::DefineWords() {
    AddWord(MakeWord(EWordKind::LeftBracket, "("));
    AddWord(MakeWord(EWordKind::RightBracket, ")"));
    AddWord(MakeWord(EWordKind::Comma, ","));
    auto pi = MakeWord(EWordKind::Constant, "pi");
    pi->Value = 3.141592653589793;
    pi->Description = "3.1415926535897932385";
    AddWord(std::move(pi));
    auto nan = MakeWord(EWordKind::Constant, "nan");
    nan->Value = kNaN;
    nan->Description = "not a number";
    AddWord(std::move(nan));

    // The priorities run from signs and factorial (10) over power (20), product (30), sum (40),
    // comparison (50), "not" (60) and the bitwise operators (70) to assignment (200), which binds
    // most loosely. "++" and "--" come before all of them with 5.
    AddWord(MakeOperator("++", 1, 5, FnInc));
    AddWord(MakeOperator("--", 1, 5, FnDec));
    AddWord(MakeOperator("!", 1, 10, FnFact));
    AddWord(MakeOperator("%", 1, 10, FnPercent));
    AddWord(MakeOperator(kUnaryMinus, 1, 10, FnNeg));
    AddWord(MakeOperator(kUnaryPlus, 1, 10, FnIdentity));
    AddWord(MakeOperator("in", 2, 10, FnIn, true));
    AddWord(MakeOperator("^", 2, 20, FnPower));
    AddWord(MakeOperator(kIntPower, 2, 20, FnIntPower));
    AddWord(MakeOperator("*", 2, 30, FnMul));
    AddWord(MakeOperator("/", 2, 30, FnDivide));
    AddWord(MakeOperator("div", 2, 30, FnDiv));
    AddWord(MakeOperator("mod", 2, 30, FnMod));
    AddWord(MakeOperator("+", 2, 40, FnAdd));
    AddWord(MakeOperator("-", 2, 40, FnSub));
    AddWord(MakeOperator(">", 2, 50, FnGt, true));
    AddWord(MakeOperator("<", 2, 50, FnLt, true));
    AddWord(MakeOperator(">=", 2, 50, FnGe, true));
    AddWord(MakeOperator("<=", 2, 50, FnLe, true));
    AddWord(MakeOperator("=", 2, 50, FnEq, true));
    AddWord(MakeOperator("<>", 2, 50, FnNe, true));
    AddWord(MakeOperator("not", 1, 60, FnNot, true));
    AddWord(MakeOperator("and", 2, 70, FnBits<0>, true));
    AddWord(MakeOperator("or", 2, 70, FnBits<1>, true));
    AddWord(MakeOperator("xor", 2, 70, FnBits<2>, true));
    auto assign = MakeOperator(":=", 2, 200, FnAssign);
    // An undefined name starts as NaN, so with the check on, that NaN on the left side would block
    // the very assignment that gives it a value.
    assign->CheckNaN = false;
    AddWord(std::move(assign));

    AddWord(MakeFunction("exp", 1, FnExp, "exponential of a number"));
    AddWord(MakeFunction("if", 3, FnIf, "if(condition, then, else)"));
    auto randg = MakeFunction("randg", 2, FnRandG, "normal random number");
    // Keeps Fold from calculating the call once and freezing it: "randg(0, 1)" has constant
    // arguments but must give a new number at each evaluation.
    randg->Varying = true;
    AddWord(std::move(randg));
    auto random = MakeFunction("random", 0, FnRandom, "uniform random number");
    random->Varying = true;
    AddWord(std::move(random));
    auto isnan = MakeFunction("isnan", 1, FnIsNaN, "not a number test", false, 0, true);
    // With the check on, the test would answer NaN for the one input it exists to detect.
    isnan->CheckNaN = false;
    AddWord(std::move(isnan));
    AddWord(MakeFunction("sqr", 1, FnSqr, "square of a number"));
    AddWord(MakeFunction("sqrt", 1, FnSqrt, "square root of a number"));
    AddWord(MakeFunction("abs", 1, FnAbs, "absolute value"));
    AddWord(MakeFunction("round", 1, FnRound, "round to the nearest integer"));
    AddWord(MakeFunction("trunc", 1, FnTrunc, "truncates a real number to an integer"));
    AddWord(MakeFunction("ln", 1, FnLn, "natural logarithm"));
    AddWord(MakeFunction("log10", 1, FnLog10, "logarithm base 10"));
    AddWord(MakeFunction("logn", 2, FnLogN, "logarithm for a specified base"));
    AddWord(MakeFunction("power", 2, FnPower, "power"));
    AddWord(MakeFunction("pow", 2, FnPower, "power"));
    AddWord(MakeFunction("intpower", 2, FnIntPower, "integer power"));
    AddWord(MakeFunction("max", 2, FnMax, "maximum"));
    AddWord(MakeFunction("min", 2, FnMin, "minimum"));
    AddWord(MakeFunction("sin", 1, FnSin, "sine of an angle in rad"));
    AddWord(MakeFunction("cos", 1, FnCos, "cosine of an angle in rad"));
    AddWord(MakeFunction("tan", 1, FnTan, "tangent of an angle in rad"));
    AddWord(MakeFunction("arcsin", 1, FnArcSin, "inverse sine in rad"));
    AddWord(MakeFunction("arccos", 1, FnArcCos, "inverse cosine in rad"));
    AddWord(MakeFunction("arctan", 1, FnArcTan, "inverse tangent in rad"));
    AddWord(MakeFunction("arctan2", 2, FnArcTan2, "inverse tangent of x / y in rad"));
    AddWord(MakeFunction("sinh", 1, FnSinh, "hyperbolic sine"));
    AddWord(MakeFunction("cosh", 1, FnCosh, "hyperbolic cosine"));
    AddWord(MakeFunction("tanh", 1, FnTanh, "hyperbolic tangent"));
    AddWord(MakeFunction("arcsinh", 1, FnArcSinh, "inverse hyperbolic sine"));
    AddWord(MakeFunction("arccosh", 1, FnArcCosh, "inverse hyperbolic cosine"));
    AddWord(MakeFunction("arctanh", 1, FnArcTanh, "inverse hyperbolic tangent"));
    AddWord(MakeFunction("degtorad", 1, FnDegToRad, "conversion of degrees to radians"));
    AddWord(MakeFunction("radtodeg", 1, FnRadToDeg, "conversion of rad to degrees"));
    auto pos = MakeFunction("pos", 2, FnPosNumbers, "position of a string in another");
    // Marks the word for BindStrings, which replaces a call on string constants by its result.
    // FnPosNumbers runs only for calls that were not replaced.
    pos->StringOperands = true;
    AddWord(std::move(pos));
}

// Compares names exactly, so callers pass them in lower case. The parser keeps ownership of the
// returned word.
TExprWord* TExpressionParser::FindWord(const std::string& name) const {
    const auto it = Words.find(name);
    return it == Words.end() ? nullptr : it->second.get();
}

// Redirects the steps of the cached expressions from one word to another, so that compiled
// formulas survive a redefinition. Without a new word the steps stay as they are. A differing
// argument count is refused, because the steps were linked for the old count.
void TExpressionParser::ReplaceFunction(TExprWord* oldWord, TExprWord* newWord) {
    if (!oldWord) return;
    for (auto& expr : Cache)
        for (TEvalStep& s : expr->Steps) {
            if (newWord && s.Word == oldWord) {
                if (newWord->ArgCount != oldWord->ArgCount)
                    throw EParserException("cannot replace variable/function NFuntionArg doesn't match");
                s.Word = newWord;
                s.Func = newWord->Func;
            }
            // Variables and constants appear in steps as bare addresses, not as words, so here
            // each pointer to the old value is exchanged for the new one.
            if (newWord && newWord->IsValue() && oldWord->IsValue())
                for (double*& a : s.Args)
                    if (a == oldWord->ValuePointer()) a = newWord->ValuePointer();
        }
}

void TExpressionParser::AddWord(std::unique_ptr<TExprWord> word) {
    if (!word) return;
    auto it = Words.find(word->Name);
    if (it != Words.end()) {
        // Has to come before the assignment below, which frees the old word while compiled steps
        // may still point at it.
        ReplaceFunction(it->second.get(), word.get());
        it->second = std::move(word);
        return;
    }
    // The key is copied out because the word itself is moved away in the same call.
    std::string name = word->Name;
    Words.emplace(std::move(name), std::move(word));
}

// The new word may carry another name: the old name then disappears, and formulas compiled with it
// go on with the new word. An unknown old name simply adds the word.
void TExpressionParser::ReplaceWord(const std::string& oldName, std::unique_ptr<TExprWord> word) {
    auto it = Words.find(oldName);
    if (it == Words.end()) {
        AddWord(std::move(word));
        return;
    }
    ReplaceFunction(it->second.get(), word.get());
    // The old word may still be the target of a compiled step when no new word was given; keep it
    // alive beside the constants.
    if (!word) Constants.push_back(std::move(it->second));
    Words.erase(it);
    if (word) AddWord(std::move(word));
}

// Stores the address and not the number: the double must outlive the formulas that use it, and
// changing it is enough to evaluate them at another point. Defining a name again moves compiled
// formulas over to the new address.
void TExpressionParser::DefineVariable(const std::string& name, double* value) {
    auto w = MakeWord(EWordKind::Variable, LowerTrim(name));
    w->Bound = value;
    AddWord(std::move(w));
}

int TExpressionParser::AddExpression(const std::string& text) {
    // The same text as the current expression (the usual case, once per data point): no lookup.
    if (CurrentIndex >= 0 && CurrentIndex < static_cast<int>(Cache.size()) &&
        Cache[static_cast<size_t>(CurrentIndex)]->Text == text)
        return CurrentIndex;
    // Texts that differ in case or outer blanks share one compiled formula: "X+1 " finds "x+1".
    // Empty text gives -1 and leaves the current expression as it was.
    const std::string key = LowerTrim(text);
    if (key.empty()) return -1;
    const auto found = CacheIndex.find(key);
    if (found != CacheIndex.end()) {
        CurrentIndex = found->second;
        return CurrentIndex;
    }
    // Compile throws on a bad formula before anything is stored, so the cache keeps no trace of it
    // and the same text is compiled afresh next time.
    auto compiled = Compile(text);
    Cache.push_back(std::move(compiled));
    CurrentIndex = static_cast<int>(Cache.size()) - 1;
    CacheIndex.emplace(key, CurrentIndex);
    return CurrentIndex;
}

// Makes the expression current, which lets AddExpression answer at once when the same text comes
// again. An index outside the cache gives NaN.
double TExpressionParser::Evaluate(int index) {
    if (index < 0 || index >= static_cast<int>(Cache.size())) return kNaN;
    CurrentIndex = index;
    return Cache[static_cast<size_t>(index)]->Evaluate();
}

std::string TExpressionParser::GetCurrentExpression() const {
    if (CurrentIndex < 0 || CurrentIndex >= static_cast<int>(Cache.size())) return {};
    return Cache[static_cast<size_t>(CurrentIndex)]->Text;
}

// Indexes returned by AddExpression are void after this. Words, variables and constants stay, so
// the same texts can be added again.
void TExpressionParser::ClearExpressions() {
    Cache.clear();
    CacheIndex.clear();
    CurrentIndex = -1;
}

// Exchanges the operator names between C style and the default style. The order matters where a
// symbol changes its meaning: going to C style, "=" is first renamed to "==" so that it is free to
// replace ":=". Switch before formulas are added: repeating the style already set keeps the
// vocabulary, but redirects compiled steps, for example from the factorial "!" to "not".
void TExpressionParser::SetCStyle(bool on) {
    if (on) {
        ReplaceWord("!", MakeFunction("fact", 1, FnFact, "factorial"));
        ReplaceWord("div", MakeFunction("div", 2, FnDiv, "integer division"));
        ReplaceWord("%", MakeFunction("perc", 1, FnPercent, "percent"));
        ReplaceWord("mod", MakeOperator("%", 2, 30, FnMod));
        ReplaceWord("or", MakeOperator("||", 2, 70, FnBits<1>, true));
        ReplaceWord("and", MakeOperator("&&", 2, 70, FnBits<0>, true));
        ReplaceWord("=", MakeOperator("==", 2, 50, FnEq, true));
        auto assign = MakeOperator("=", 2, 200, FnAssign);
        assign->CheckNaN = false;
        ReplaceWord(":=", std::move(assign));
        ReplaceWord("<>", MakeOperator("!=", 2, 50, FnNe, true));
        ReplaceWord("not", MakeOperator("!", 1, 60, FnNot, true));
    } else {
        ReplaceWord("!", MakeOperator("not", 1, 60, FnNot, true));
        ReplaceWord("fact", MakeOperator("!", 1, 10, FnFact));
        ReplaceWord("div", MakeOperator("div", 2, 30, FnDiv));
        ReplaceWord("%", MakeOperator("mod", 2, 30, FnMod));
        ReplaceWord("perc", MakeOperator("%", 1, 10, FnPercent));
        ReplaceWord("||", MakeOperator("or", 2, 70, FnBits<1>, true));
        ReplaceWord("&&", MakeOperator("and", 2, 70, FnBits<0>, true));
        auto assign = MakeOperator(":=", 2, 200, FnAssign);
        assign->CheckNaN = false;
        ReplaceWord("=", std::move(assign));
        ReplaceWord("==", MakeOperator("=", 2, 50, FnEq, true));
        ReplaceWord("!=", MakeOperator("<>", 2, 50, FnNe, true));
    }
}

// ---- compilation -----------------------------------------------------------------------------

struct TToken {
    // Borrowed from the parser's words or constants, which outlive the compilation.
    TExprWord* Word = nullptr;
    bool IntegerLiteral = false; // a number written without decimal separator
};

// Nodes refer to each other by index because the vector holding them grows while the tree is built
// and folded.
struct TNode {
    TExprWord* Word = nullptr;
    std::vector<int> Args; // node indexes, -1 for a missing operand
};

// Compiles one formula and is then thrown away. Constants and undefined names it meets are stored
// in the parser and stay there, even when the compilation fails later on.
class TFormulaCompiler {
public:
    TFormulaCompiler(TExpressionParser& parser, std::string text) : P(parser), Source(std::move(text)) {}

    std::unique_ptr<TCompiledExpression> Run() {
        Tokenize(LowerTrim(Source));
        Check();
        const int root = Build(0, static_cast<int>(Tokens.size()));
        if (root < 0) throw EParserException("function or operand has too few arguments");
        // Folding, counting and linking follow the operand indexes without testing for -1, so
        // incomplete operators must be refused here.
        CheckOperands(root);
        const int folded = P.Optimize ? Fold(root) : root;
        auto out = std::make_unique<TCompiledExpression>();
        // The text is kept as typed, not lowered, so that AddExpression recognises it when the
        // caller passes the same string again.
        out->Text = Source;
        Link(folded, *out);
        return out;
    }

private:
    TExprWord* Word(const std::string& name) { return P.FindWord(name); }

    // The constant is owned by the parser rather than by the expression, since compiled steps hold
    // the address of its value.
    TExprWord* NewConstant(double value, EWordKind kind = EWordKind::Constant) {
        auto w = MakeWord(kind, "");
        w->Value = value;
        P.Constants.push_back(std::move(w));
        return P.Constants.back().get();
    }

    // An unknown name does not fail; it becomes a variable with the value NaN. "x + foo" therefore
    // compiles and gives NaN until foo is assigned or defined. Unknown symbols that reach the last
    // branch of Tokenize are treated the same way.
    TExprWord* Lookup(const std::string& name) {
        if (TExprWord* w = Word(name)) return w;
        auto g = MakeWord(EWordKind::GeneratedVariable, name);
        g->Value = kNaN;
        TExprWord* raw = g.get();
        P.AddWord(std::move(g));
        return raw;
    }

    void Tokenize(const std::string& s) {
        size_t i = 0;
        while (i < s.size()) {
            const char c = s[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
            } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
                ReadNumber(s, i);
            } else if (c == '$' && i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
                // "$" before a hexadecimal digit starts a hexadecimal number: "$ff" is 255. Beyond
                // sixteen digits the highest ones are shifted out.
                size_t j = i + 1;
                uint64_t v = 0;
                while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j]))) {
                    v = v * 16 + static_cast<uint64_t>(std::stoi(std::string(1, s[j]), nullptr, 16));
                    ++j;
                }
                Tokens.push_back({NewConstant(static_cast<double>(v)), true});
                i = j;
            } else if (IsNameStart(c) || c == '$') {
                size_t j = i + 1;
                while (j < s.size() && IsNameChar(s[j]))
                    ++j;
                Tokens.push_back({Lookup(s.substr(i, j - i)), false});
                i = j;
            } else if (c == '\'') {
                // The next quote ends the string; there is no way to write a quote inside one.
                const size_t end = s.find('\'', i + 1);
                if (end == std::string::npos) throw std::runtime_error("unterminated string constant");
                auto w = MakeWord(EWordKind::StringConstant, "");
                w->Text = s.substr(i + 1, end - i - 1);
                // A string that ends up where a number is expected thus calculates as NaN.
                w->Value = kNaN;
                P.Constants.push_back(std::move(w));
                Tokens.push_back({P.Constants.back().get(), false});
                i = end + 1;
            } else if (c == ',' || c == ';') {
                // A semicolon separates arguments just like a comma.
                Tokens.push_back({Word(","), false});
                ++i;
            } else {
                std::string tok(1, c);
                if (i + 1 < s.size()) {
                    const std::string two = s.substr(i, 2);
                    // Two neighbouring comparison characters are read as one token whether or not
                    // such an operator exists, while "++" and "--" count as one only as long as
                    // the words are defined.
                    const bool pair = two == "!=" || two == "&&" || two == "||" || two == ":=" ||
                                      (IsCompareChar(two[0]) && IsCompareChar(two[1])) ||
                                      ((two == "++" || two == "--") && Word(two));
                    if (pair) tok = two;
                }
                Tokens.push_back({Lookup(tok), false});
                i += tok.size();
            }
        }
    }

    // Reads digits, an optional fraction and an optional exponent, and moves i behind them. A
    // decimal point clears the integer mark even in "2.0", which decides between the two power
    // functions in Check.
    void ReadNumber(const std::string& s, size_t& i) {
        size_t j = i;
        bool integer = true;
        while (j < s.size() && IsDigit(s[j]))
            ++j;
        if (j < s.size() && s[j] == '.') {
            integer = false;
            ++j;
            while (j < s.size() && IsDigit(s[j]))
                ++j;
        }
        // An "e" directly after the digits is taken as an exponent, so "2exp(x)" is refused as the
        // malformed number "2e".
        if (j < s.size() && s[j] == 'e') {
            ++j;
            if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
            const size_t digits = j;
            while (j < s.size() && IsDigit(s[j]))
                ++j;
            if (j == digits)
                throw std::runtime_error("'" + s.substr(i, j - i) + "' is not a valid floating point value");
        }
        const std::string text = s.substr(i, j - i);
        double v = 0;
        try {
            v = std::stod(text);
        } catch (const std::out_of_range&) {
            // The exception covers both directions: "1e-400" becomes 0 and "1e400" infinity.
            v = text.find("e-") != std::string::npos ? 0.0 : std::numeric_limits<double>::infinity();
        } catch (const std::exception&) {
            throw std::runtime_error("'" + text + "' is not a valid floating point value");
        }
        Tokens.push_back({NewConstant(v), integer});
        i = j;
    }

    static bool IsValue(const TToken& t) { return t.Word->IsValue(); }
    static bool IsKind(const TToken& t, EWordKind k) { return t.Word->Kind == k; }
    static bool IsOp(const TToken& t) { return t.Word->Kind == EWordKind::Function && t.Word->IsOperator; }
    static bool IsBinaryOp(const TToken& t) { return IsOp(t) && t.Word->ArgCount == 2; }

    void Check() {
        int depth = 0;
        for (const TToken& t : Tokens) {
            if (IsKind(t, EWordKind::LeftBracket)) ++depth;
            if (IsKind(t, EWordKind::RightBracket)) --depth;
        }
        if (depth != 0) throw EParserException("unequal brackets");
        // Comes before the count n is taken, since merging shortens the token list, and before the
        // neighbour tests, which expect runs of signs to be gone.
        MergeSigns();
        const size_t n = Tokens.size();
        // There is no implied multiplication: "2 x" is an error.
        for (size_t i = 0; i + 1 < n; ++i)
            if (IsValue(Tokens[i]) && IsValue(Tokens[i + 1]))
                throw EParserException("missing operand between constant/variable");
        // Must precede the bracket test further down, which would report the same "foo(" with a
        // less helpful message.
        for (size_t i = 0; i + 1 < n; ++i)
            if (IsKind(Tokens[i], EWordKind::GeneratedVariable) &&
                IsKind(Tokens[i + 1], EWordKind::LeftBracket))
                throw EParserException(Tokens[i].Word->Name + " is an unknown function");
        // This applies to functions without arguments too: it is "random", not "random()".
        for (size_t i = 0; i < n; ++i)
            if (IsKind(Tokens[i], EWordKind::LeftBracket) &&
                (i + 1 == n || IsKind(Tokens[i + 1], EWordKind::RightBracket)))
                throw EParserException("empty brackets");
        for (size_t i = 0; i + 1 < n; ++i) {
            const TToken& a = Tokens[i];
            const TToken& b = Tokens[i + 1];
            if (IsKind(a, EWordKind::RightBracket) && IsKind(b, EWordKind::LeftBracket))
                throw EParserException("missing operand between )(");
            if (IsKind(a, EWordKind::RightBracket) && IsValue(b))
                throw EParserException("missing operand between ) and constant/variable");
            if (IsValue(a) && IsKind(b, EWordKind::LeftBracket))
                throw EParserException("missing operand between constant/variable and (");
        }
        // Only a literal directly behind "^" counts. In "x^2" the integer power accepts a negative
        // x; in "x^-2" the next token is the sign, so the general power stays.
        for (size_t i = 0; i + 1 < n; ++i)
            if (Tokens[i].Word->Name == "^" && IsKind(Tokens[i + 1], EWordKind::Constant) &&
                Tokens[i + 1].IntegerLiteral)
                Tokens[i].Word = Word(kIntPower);
        BindStrings();
    }

    // Tells signs from addition and subtraction, which share their symbols, and reduces a run of
    // signs to one: in "2 * - + - 3" the two minus signs cancel and a unary plus remains.
    void MergeSigns() {
        std::vector<TToken> out;
        for (size_t i = 0; i < Tokens.size();) {
            const std::string& name = Tokens[i].Word->Name;
            // A sign may follow a binary operator but not a postfix one, so the minus in "3! - 1"
            // stays a subtraction.
            const bool signPlace = out.empty() || IsKind(out.back(), EWordKind::LeftBracket) ||
                                   IsKind(out.back(), EWordKind::Comma) || IsBinaryOp(out.back());
            if ((name == "+" || name == "-") && IsOp(Tokens[i]) && signPlace) {
                int minus = 0;
                while (i < Tokens.size() && IsOp(Tokens[i]) &&
                       (Tokens[i].Word->Name == "+" || Tokens[i].Word->Name == "-")) {
                    if (Tokens[i].Word->Name == "-") ++minus;
                    ++i;
                }
                out.push_back({Word(minus % 2 ? kUnaryMinus : kUnaryPlus), false});
                continue;
            }
            const bool notPlace =
                out.empty() || IsKind(out.back(), EWordKind::LeftBracket) || IsOp(out.back());
            if (name == "not" && IsOp(Tokens[i]) && notPlace) {
                int count = 0;
                while (i < Tokens.size() && Tokens[i].Word->Name == "not") {
                    ++count;
                    ++i;
                }
                // Pairs cancel completely: "not not 5" leaves 5 itself, not 1.
                if (count % 2) out.push_back({Word("not"), false});
                continue;
            }
            out.push_back(Tokens[i]);
            ++i;
        }
        Tokens = std::move(out);
    }

    // String operands are constants: their functions and comparisons are folded here.
    void BindStrings() {
        // Goes from right to left so that erasing tokens does not shift those still to be visited.
        for (int i = static_cast<int>(Tokens.size()) - 1; i >= 0; --i) {
            const size_t u = static_cast<size_t>(i);
            TExprWord* w = Tokens[u].Word;
            if (w->StringOperands && u + 3 < Tokens.size() && IsKind(Tokens[u + 1], EWordKind::LeftBracket) &&
                IsKind(Tokens[u + 2], EWordKind::StringConstant)) {
                std::string a = Tokens[u + 2].Word->Text, b;
                size_t end = u + 3;
                if (end + 1 < Tokens.size() && IsKind(Tokens[end], EWordKind::Comma) &&
                    IsKind(Tokens[end + 1], EWordKind::StringConstant)) {
                    b = Tokens[end + 1].Word->Text;
                    end += 2;
                }
                if (end < Tokens.size() && IsKind(Tokens[end], EWordKind::RightBracket)) {
                    // The position counts from 1, with 0 for not found: pos('b', 'abc') gives 2.
                    const size_t at = b.find(a);
                    const double v = at == std::string::npos ? 0 : static_cast<double>(at + 1);
                    // Removes the bracketed arguments; the function's own token then becomes the
                    // constant.
                    Tokens.erase(Tokens.begin() + i + 1, Tokens.begin() + static_cast<long>(end) + 1);
                    Tokens[u] = {NewConstant(v), false};
                }
                continue;
            }
            if (IsOp(Tokens[u]) && w->ArgCount == 2 && i > 0 && u + 1 < Tokens.size() &&
                IsKind(Tokens[u - 1], EWordKind::StringConstant) &&
                IsKind(Tokens[u + 1], EWordKind::StringConstant)) {
                const std::string& a = Tokens[u - 1].Word->Text;
                const std::string& b = Tokens[u + 1].Word->Text;
                double v;
                const std::string& op = w->Name;
                if (op == "=" || op == "==")
                    v = a == b;
                else if (op == "<>" || op == "!=")
                    v = a != b;
                else if (op == "<")
                    v = a < b;
                else if (op == ">")
                    v = a > b;
                else if (op == "<=")
                    v = a <= b;
                else if (op == ">=")
                    v = a >= b;
                else if (op == "in") {
                    // Treats the right string as a comma-separated list and compares whole items
                    // without trimming: 'b' is in 'a,b,c' but not in 'a, b'.
                    v = 0;
                    size_t start = 0;
                    while (start <= b.size()) {
                        const size_t comma = b.find(',', start);
                        const std::string item =
                            b.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                        if (item == a) v = 1;
                        if (comma == std::string::npos) break;
                        start = comma + 1;
                    }
                } else
                    throw EParserException(op + " is not a valid AnsiString operand");
                // The three tokens become one in the place of the left string. The extra step back
                // then makes the loop go on to the left of the new constant.
                Tokens[u - 1] = {NewConstant(v, EWordKind::BooleanConstant), false};
                Tokens.erase(Tokens.begin() + i, Tokens.begin() + i + 2);
                --i;
            }
        }
    }

    // `open` must be the index of a left bracket. The result is -1 when the bracket is not closed
    // before hi.
    int MatchingBracket(int open, int hi) const {
        int depth = 0;
        for (int k = open; k < hi; ++k) {
            const TToken& t = Tokens[static_cast<size_t>(k)];
            if (IsKind(t, EWordKind::LeftBracket)) ++depth;
            if (IsKind(t, EWordKind::RightBracket) && --depth == 0) return k;
        }
        return -1;
    }

    // The next function or operator outside brackets from `from`; operatorsOnly skips functions;
    // with minPriority only operators of that priority number or more count.
    int FindNext(int from, int hi, bool operatorsOnly, int minPriority) const {
        int depth = 0;
        for (int k = from; k < hi; ++k) {
            const TToken& t = Tokens[static_cast<size_t>(k)];
            if (IsKind(t, EWordKind::LeftBracket))
                ++depth;
            else if (IsKind(t, EWordKind::RightBracket))
                --depth;
            else if (depth == 0 && t.Word->Kind == EWordKind::Function) {
                if (operatorsOnly && !t.Word->IsOperator) continue;
                // Skipping tighter operators lets an operand run on until one that binds equally
                // or more loosely. Equal priority also ends it, which makes chains group from the
                // left: "8 - 3 - 2" is (8 - 3) - 2 = 3.
                if (t.Word->IsOperator && t.Word->Priority < minPriority) continue;
                return k;
            }
        }
        return -1;
    }

    int AddNode(TExprWord* w, std::vector<int> args = {}) {
        Nodes.push_back({w, std::move(args)});
        return static_cast<int>(Nodes.size()) - 1;
    }

    // Builds the tree of the tokens from lo up to but not including hi and returns its root, or -1
    // for an empty range. It walks from left to right with `current` as the tree so far, which
    // becomes the left operand of the next operator. In "2 + 3 * 4" the right operand of "+" runs
    // to the end, as "*" binds more tightly; in "2 * 3 + 4" that of "*" stops at "+", which then
    // takes 2 * 3 as its left side.
    int Build(int lo, int hi) {
        if (lo >= hi) return -1;
        // Strips brackets only if the first one closes at the very end; in "(a) + (b)" it closes
        // earlier, and both pairs stay.
        while (hi - lo >= 2 && IsKind(Tokens[static_cast<size_t>(lo)], EWordKind::LeftBracket) &&
               MatchingBracket(lo, hi) == hi - 1) {
            ++lo;
            --hi;
        }
        if (lo >= hi) return -1;
        if (hi - lo == 1) {
            TExprWord* w = Tokens[static_cast<size_t>(lo)].Word;
            if (w->IsValue()) return AddNode(w);
            if (w->Kind == EWordKind::Function) {
                if (w->ArgCount == 0 && !w->IsOperator) return AddNode(w);
                if (!w->IsOperator)
                    throw std::runtime_error("function " + w->Name + " needs its arguments in brackets");
                // An operator standing alone gets missing operands, which CheckOperands then
                // reports.
                return AddNode(w, std::vector<int>(static_cast<size_t>(w->ArgCount), -1));
            }
            throw EParserException("syntax error in expression " + Source);
        }
        int current = -1;
        bool first = true;
        int pos = lo;
        for (;;) {
            const int k = FindNext(pos, hi, false, 0);
            if (k < 0) {
                if (first) throw EParserException("syntax error in expression " + Source);
                break;
            }
            TExprWord* w = Tokens[static_cast<size_t>(k)].Word;
            int node;
            if (!w->IsOperator) {
                const bool call =
                    k + 1 < hi && IsKind(Tokens[static_cast<size_t>(k + 1)], EWordKind::LeftBracket);
                if (!call) {
                    if (w->ArgCount != 0)
                        throw std::runtime_error("function " + w->Name + " needs its arguments in brackets");
                    node = AddNode(w);
                    pos = k + 1;
                } else {
                    const int close = MatchingBracket(k + 1, hi);
                    if (close < 0) throw EParserException("unequal brackets");
                    std::vector<int> args;
                    int depth = 0, start = k + 2;
                    // Splits at the commas outside inner brackets, so a nested call keeps its own
                    // commas. An argument left blank becomes -1.
                    for (int j = k + 2; j < close; ++j) {
                        const TToken& t = Tokens[static_cast<size_t>(j)];
                        if (IsKind(t, EWordKind::LeftBracket))
                            ++depth;
                        else if (IsKind(t, EWordKind::RightBracket))
                            --depth;
                        else if (depth == 0 && IsKind(t, EWordKind::Comma)) {
                            args.push_back(Build(start, j));
                            start = j + 1;
                        }
                    }
                    if (close > k + 2 || !args.empty()) args.push_back(Build(start, close));
                    node = AddNode(w, std::move(args));
                    pos = close + 1;
                }
            } else if (w->ArgCount == 1) {
                // An operator with something before it is postfix and takes that as its operand,
                // as in "x!". Only at the very start of the range is it a prefix.
                if (first && k > lo) {
                    node = AddNode(w, {Build(lo, k)});
                    pos = k + 1;
                } else if (!first) {
                    node = AddNode(w, {current});
                    pos = k + 1;
                } else {
                    // A sign binds more tightly than "^", so its operand ends there: "-2^2" is
                    // (-2)^2 = 4. "not" binds more loosely than comparisons, so "not a = b"
                    // negates the whole comparison.
                    int end = FindNext(k + 1, hi, true, w->Priority);
                    if (end < 0) end = hi;
                    node = AddNode(w, {Build(k + 1, end)});
                    pos = end;
                }
            } else {
                const int left = first ? Build(lo, k) : current;
                int end = FindNext(k + 1, hi, true, w->Priority);
                if (end < 0) end = hi;
                const int right = Build(k + 1, end);
                node = AddNode(w, {left, right});
                pos = end;
            }
            current = node;
            first = false;
            if (pos >= hi) break;
        }
        return current;
    }

    void CheckOperands(int n) {
        const TNode& node = Nodes[static_cast<size_t>(n)];
        if (node.Word->Kind != EWordKind::Function) return;
        if (static_cast<int>(node.Args.size()) < node.Word->ArgCount)
            throw EParserException("function or operand has too few arguments");
        for (int i = 0; i < node.Word->ArgCount; ++i) {
            const int a = node.Args[static_cast<size_t>(i)];
            if (a < 0) throw EParserException("function or operand has too few arguments");
            CheckOperands(a);
        }
    }

    // Looks through the whole subtree, because one variable or random call deep inside is enough
    // to rule out folding.
    bool Varies(int n) const {
        const TNode& node = Nodes[static_cast<size_t>(n)];
        if (node.Word->CanVary()) return true;
        for (int i = 0; i < node.Word->ArgCount && i < static_cast<int>(node.Args.size()); ++i)
            if (Varies(node.Args[static_cast<size_t>(i)])) return true;
        return false;
    }

    // Calculates a subtree without compiling it, using the same NaN rule as
    // TCompiledExpression::Evaluate so that folding does not change a result. The operands are
    // copied into a local array, so an operator that writes to its operand changes only the copy.
    double EvalNode(int n) {
        TNode& node = Nodes[static_cast<size_t>(n)];
        if (node.Word->Kind != EWordKind::Function) return *node.Word->ValuePointer();
        std::array<double, 6> values{};
        TEvalStep step;
        step.Word = node.Word;
        step.Func = node.Word->Func;
        bool nan = false;
        for (int i = 0; i < node.Word->ArgCount; ++i) {
            values[static_cast<size_t>(i)] = EvalNode(node.Args[static_cast<size_t>(i)]);
            step.Args[static_cast<size_t>(i)] = &values[static_cast<size_t>(i)];
            if (std::isnan(values[static_cast<size_t>(i)])) nan = true;
        }
        return (nan && node.Word->CheckNaN) ? kNaN : step.Func(step);
    }

    // Replaces each subtree that cannot vary by one constant: "x + 2 * 3" becomes x + 6 and needs
    // a single step per evaluation. A subtree that varies as a whole is searched further for
    // constant parts.
    int Fold(int n) {
        TNode& node = Nodes[static_cast<size_t>(n)];
        if (node.Word->Kind != EWordKind::Function) return n;
        if (!Varies(n)) {
            const double v = EvalNode(n);
            return AddNode(
                NewConstant(v, node.Word->Boolean ? EWordKind::BooleanConstant : EWordKind::Constant));
        }
        const int count = node.Word->ArgCount;
        for (int i = 0; i < count; ++i) {
            // The nested call may append to Nodes and move them, which would leave `node`
            // dangling; the node is therefore looked up again by index each time.
            const int folded = Fold(Nodes[static_cast<size_t>(n)].Args[static_cast<size_t>(i)]);
            Nodes[static_cast<size_t>(n)].Args[static_cast<size_t>(i)] = folded;
        }
        return n;
    }

    // Must count exactly the steps LinkNode appends, since Link reserves memory by it. Values need
    // no step: "(x + 1) * y" counts 2.
    int CountSteps(int n) const {
        const TNode& node = Nodes[static_cast<size_t>(n)];
        if (node.Word->Kind != EWordKind::Function) return 0;
        int c = 1;
        for (int i = 0; i < node.Word->ArgCount; ++i)
            c += CountSteps(node.Args[static_cast<size_t>(i)]);
        return c;
    }

    // Returns the address where the node's value will be found during evaluation. For "x * y + 1"
    // the product becomes the first step, and the sum then points at that step's Result.
    double* LinkNode(int n, TCompiledExpression& out) {
        const TNode& node = Nodes[static_cast<size_t>(n)];
        if (node.Word->Kind != EWordKind::Function) return node.Word->ValuePointer();
        TEvalStep step;
        step.Word = node.Word;
        step.Func = node.Word->Func;
        for (int i = 0; i < node.Word->ArgCount; ++i)
            step.Args[static_cast<size_t>(i)] = LinkNode(node.Args[static_cast<size_t>(i)], out);
        // Comes after the operands have been linked, so their steps stand earlier in the list and
        // have run by the time this one does.
        out.Steps.push_back(step);
        return &out.Steps.back().Result;
    }

    void Link(int root, TCompiledExpression& out) {
        const int steps = CountSteps(root);
        if (steps == 0) {
            // A lone constant or variable: one step copies its value.
            static TExprWord copyWord = [] {
                TExprWord w;
                w.Kind = EWordKind::Function;
                w.Name = "\x01copy";
                w.ArgCount = 1;
                w.Func = FnCopy;
                w.CheckNaN = false;
                return w;
            }();
            TEvalStep step;
            // The step keeps this pointer for as long as the formula is cached, which is why the
            // word is static.
            step.Word = &copyWord;
            step.Func = FnCopy;
            step.Args[0] = Nodes[static_cast<size_t>(root)].Word->ValuePointer();
            out.Steps.push_back(step);
            return;
        }
        out.Steps.reserve(static_cast<size_t>(steps)); // results are pointed at: never reallocate
        LinkNode(root, out);
    }

    TExpressionParser& P;
    std::string Source;
    std::vector<TToken> Tokens;
    std::vector<TNode> Nodes;
};

// The compiler and its tokens and nodes end with this call; the steps refer only to one another,
// to the parser's words and constants, to bound variables and to the static copy word.
std::unique_ptr<TCompiledExpression> TExpressionParser::Compile(const std::string& text) {
    TFormulaCompiler compiler(*this, text);
    return compiler.Run();
}

} // namespace lu::graphs
