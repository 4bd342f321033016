#pragma once
// The formula engine: compiles the text of a user formula once into a flat list of evaluation steps
// and evaluates that list as often as needed with new values of its bound variables.
//
// Language: numbers ("." decimal separator on every machine, "e" exponent, "$ff" hexadecimal), named
// constants "pi" and "nan", variables bound with DefineVariable, prefix functions with arguments
// separated by "," or ";", infix and postfix operators with priorities, brackets, quoted strings.
// The text is lower-cased first, so names match without regard to case. A name that is not a word
// becomes a generated variable whose value is not a number until a formula assigns it (":=").
//
// Evaluation raises nothing: overflows give infinities and domain errors not a number; a step with
// a not-a-number operand gives not a number (except "isnan" and ":="). Compilation errors throw
// EParserException with the texts the formula dialog shows ("unequal brackets", "empty brackets",
// ...); an invalid number or a function name without "(" throws std::runtime_error.
//
// One thread at a time: compiling changes the word list, evaluating writes step results and the
// bound variables.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lu::graphs {

class EParserException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TEvalStep;
using TEvalFunc = double (*)(TEvalStep& step);

enum class EWordKind : uint8_t {
    Constant,          // a number or a named constant: Value
    BooleanConstant,   // a folded boolean result
    GeneratedVariable, // a name that is not in the word list: Value, starts as not a number
    Variable,          // bound to an outside double
    StringConstant,    // Text
    LeftBracket,
    RightBracket,
    Comma,
    Function, // functions and operators
};

// One word of the language.
struct TExprWord {
    std::string Name; // lower case
    EWordKind Kind = EWordKind::Constant;
    double Value = 0;            // constants, generated variables
    double* Bound = nullptr;     // variables
    std::string Text;            // strings
    bool IsOperator = false;     // functions: written between or beside operands
    int Priority = 0;            // smaller binds more tightly
    int ArgCount = 0;            // at most 6
    TEvalFunc Func = nullptr;    // functions
    bool Varying = false;        // random functions: never folded
    bool Boolean = false;        // result is 1 or 0
    bool CheckNaN = true;        // a not-a-number operand gives not a number without running
    bool StringOperands = false; // pos(): takes two string constants
    std::string Description;

    bool CanVary() const {
        return Kind == EWordKind::Variable || Kind == EWordKind::GeneratedVariable || Varying;
    }
    bool IsValue() const {
        return Kind == EWordKind::Constant || Kind == EWordKind::BooleanConstant ||
               Kind == EWordKind::GeneratedVariable || Kind == EWordKind::Variable ||
               Kind == EWordKind::StringConstant;
    }
    double* ValuePointer() { return Kind == EWordKind::Variable ? Bound : &Value; }
};

struct TEvalStep {
    TEvalFunc Func = nullptr;
    TExprWord* Word = nullptr;
    double Result = 0;
    std::array<double*, 6> Args{};
};

// A compiled formula: its steps in evaluation order (operands first). Steps point at each other's
// results, so the list never moves once built.
struct TCompiledExpression {
    std::string Text;
    std::vector<TEvalStep> Steps;
    double Evaluate();
};

class TExpressionParser {
public:
    TExpressionParser();
    virtual ~TExpressionParser();
    TExpressionParser(const TExpressionParser&) = delete;
    TExpressionParser& operator=(const TExpressionParser&) = delete;

    // Binds a name to an outside double (which must outlive the parser).
    void DefineVariable(const std::string& name, double* value);
    // Inserts a word; a word of that name is replaced, compiled formulas are redirected to the new one.
    void AddWord(std::unique_ptr<TExprWord> word);
    // The new word (or none: removal) takes the place of the word called oldName.
    void ReplaceWord(const std::string& oldName, std::unique_ptr<TExprWord> word);
    // The word called name, or nullptr.
    TExprWord* FindWord(const std::string& name) const;

    // -1 for an empty text; a cached text (any case) becomes current; otherwise it is compiled,
    // cached and made current. Compilation errors propagate; the cache is then unchanged.
    int AddExpression(const std::string& text);
    // Not a number for an index outside the cache.
    double Evaluate(int index);
    std::string GetCurrentExpression() const;
    void ClearExpressions();
    int ExpressionCount() const { return static_cast<int>(Cache.size()); }

    // C-like spellings of ten operators on ("fact", "perc", "%" modulo, "||", "&&", "==", "=",
    // "!=", "!" not) or off (the standard spellings).
    void SetCStyle(bool on);
    bool Optimize = true; // constant folding

protected:
    virtual void DefineWords();
    void ReplaceFunction(TExprWord* oldWord, TExprWord* newWord);

private:
    std::unique_ptr<TCompiledExpression> Compile(const std::string& text);
    std::map<std::string, std::unique_ptr<TExprWord>> Words;
    std::vector<std::unique_ptr<TExprWord>> Constants;
    std::vector<std::unique_ptr<TCompiledExpression>> Cache;
    std::map<std::string, int> CacheIndex; // lower-cased, trimmed text -> cache index
    int CurrentIndex = -1;
    friend class TFormulaCompiler;
};

// The parser created with the C-style names on (as the program creates it); switch them off for
// the standard language.
class TCStyleParser : public TExpressionParser {
public:
    TCStyleParser() { SetCStyle(true); }
};

} // namespace lu::graphs
