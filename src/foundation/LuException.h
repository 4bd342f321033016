#pragma once
// Failure reporting of the program's own code.
//
// Almost every routine guards its body: a failure is caught and handed to LogException with the
// object's class, the routine's name and its arguments; LogException writes one "Exception" line to
// the application log, shows nothing and never throws; the routine returns its neutral result.
// Failures nobody caught reach MyHandleExceptionAdv, which logs and shows the "Application error"
// dialog (through the error-dialog hook that the window layer installs).
//
// Line written by LogException (kind "Exception"):
//   <class>.<routine>: <summary>, parameters: <blank><arg1><blank><arg2>...
// <summary> is "Exception <class>: <message>, Exception occured at $<address> (Module ...)", or
// "exception" when there is nothing to describe.
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace lu::foundation {

// The program's own coded failure. The base class message stays empty: reporters take ResultText.
class EResult : public std::exception {
public:
    static EResult CreateCode(int32_t code);
    static EResult CreateText(const std::string& text);
    const char* what() const noexcept override { return ""; }

    int32_t ResultCode = 0;
    std::string ResultText; // Windows-1252, at most 255 bytes
};

// The silent abort: a routine that stops an action on purpose. Reports describe it as "exception"
// with no lines.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The readable class name of a type: demangled, without its namespaces ("lu::foundation::EResult" ->
// "EResult"), except for the standard library's ("std::runtime_error") and templates.
std::string ClassNameOf(const std::type_info& type);
template <class T> std::string ClassNameOf(const T& object) {
    return ClassNameOf(typeid(object));
}

// One typed argument of LogException, rendered as the log line shows it:
//   Integer, Int64 decimal; Boolean "-1"/"0"; Char the character; Extended the general float text;
//   String the text; Pointer "vpointer"; PChar its first character; Object and Class the class name;
//   WideChar "widechar"; PWideChar "pwidechar"; AnsiString "VAnsiString"; Currency the value with
//   four decimals at most; Variant "vvariant"; Interface "interface"; WideString "vwidestring";
//   UnicodeString and any other tag "?". A nil value renders as "?" (except Integer, Boolean, Char
//   and WideChar, which have none).
struct TLogArg {
    enum ETag : int {
        Integer = 0,
        Boolean = 1,
        Char = 2,
        Extended = 3,
        String = 4,
        Pointer = 5,
        PChar = 6,
        Object = 7,
        Class = 8,
        WideChar = 9,
        PWideChar = 10,
        AnsiString = 11,
        Currency = 12,
        Variant = 13,
        Interface = 14,
        WideString = 15,
        Int64 = 16,
        UnicodeString = 17
    };
    ETag Tag = Integer;
    int64_t I = 0;
    long double F = 0;
    std::string S;
    bool Nil = false;

    TLogArg(int v) : Tag(Integer), I(v) {}
    TLogArg(unsigned v) : Tag(Integer), I(static_cast<int32_t>(v)) {}
    TLogArg(long v) : Tag(Int64), I(v) {}
    TLogArg(unsigned long v) : Tag(Int64), I(static_cast<int64_t>(v)) {}
    TLogArg(long long v) : Tag(Int64), I(v) {}
    TLogArg(unsigned long long v) : Tag(Int64), I(static_cast<int64_t>(v)) {}
    TLogArg(bool v) : Tag(Boolean), I(v ? 1 : 0) {}
    TLogArg(char v) : Tag(Char), S(1, v) {}
    TLogArg(float v) : Tag(Extended), F(v) {}
    TLogArg(double v) : Tag(Extended), F(v) {}
    TLogArg(long double v) : Tag(Extended), F(v) {}
    TLogArg(const std::string& v) : Tag(String), S(v) {}
    TLogArg(const char* v) : Tag(String), S(v ? v : ""), Nil(v == nullptr) {}
    TLogArg(int64_t v, ETag tag) : Tag(tag), I(v) {}
    // Any tag with an explicit text (class names, "nil" values ...).
    static TLogArg Tagged(ETag tag, std::string text = {}, bool nil = false);
    // An object argument: its class name, "?" for a null pointer.
    template <class T> static TLogArg Obj(const T* object) {
        return object ? Tagged(Object, ClassNameOf(*object)) : Tagged(Object, {}, true);
    }
    // A pointer argument: "vpointer", "?" for a null pointer.
    static TLogArg Ptr(const void* p) { return Tagged(Pointer, {}, p == nullptr); }
};

using TLogArgs = std::vector<TLogArg>;

// The parameter text of LogException: one blank before each rendered argument, cut to 255 bytes;
// "<invalid>" as soon as an argument cannot be rendered.
std::string RenderLogArgs(const TLogArgs& args);

// Writes "<class>.<routine>: <summary>, parameters: <args>" under the kind "Exception". Call it from
// inside a catch block: the current exception gives the summary. `className` is the class of the
// object whose method failed, or empty for a free routine ("classname" is written). Never throws.
void LogException(const std::string& className, const std::string& routineName, const TLogArgs& args = {});
// The same with the object itself (null: "classname").
template <class T>
requires std::is_class_v<T>
void LogException(const T* object, const std::string& routineName, const TLogArgs& args = {}) {
    std::string name;
    try {
        if (object) name = ClassNameOf(*object);
    } catch (...) {
    }
    LogException(name, routineName, args);
}

// The report of an exception: the line list of the "Application error" dialog, and a one-line
// summary cut to maxLength bytes ("exception" when there is no exception to describe, or for
// EAbort). Lines: the first line (not for a thrown object that is no std::exception), a blank line,
// the location line, a blank line, "Call stack:" and six caller lines. What the system cannot tell
// of a location is written "?" (texts) or 0 (line). Never throws.
std::vector<std::string> BuildExceptionReport(std::exception_ptr error, std::string& summary,
                                              size_t maxLength = 255);

// The text a failure carries: ResultText of an EResult, what() of a standard exception, "unexpected
// error" for anything else (and for no failure at all). Never throws.
std::string FailureText(std::exception_ptr error);
// The same for the failure being handled (call it from inside a catch block).
inline std::string DescribeCurrentFailure() {
    return FailureText(std::current_exception());
}

// Handler of failures nobody caught (main thread): logs the summary and shows the error dialog.
// While a dialog is open a further failure is still logged but no second dialog is shown.
void MyHandleExceptionAdv(std::exception_ptr error);

// The dialog that shows a report (modal): FoundationServices().ErrorDialog. Without one, nothing is
// shown.
using TErrorDialogHook = void (*)(const std::vector<std::string>& reportLines);

// Runs `body`; on failure logs it with LogException and returns `neutral`.
template <class R, class F>
R Guarded(const std::string& className, const char* routineName, const TLogArgs& args, R neutral, F&& body) {
    try {
        return body();
    } catch (...) {
        LogException(className, routineName, args);
        return neutral;
    }
}

template <class F>
void GuardedVoid(const std::string& className, const char* routineName, const TLogArgs& args, F&& body) {
    try {
        body();
    } catch (...) {
        LogException(className, routineName, args);
    }
}

// The body of a worker thread: nothing may leave it, a failure is logged (the dialog belongs to the
// main thread).
template <class F> void GuardedThreadEntry(const char* threadName, F&& body) noexcept {
    try {
        body();
    } catch (...) {
        LogException(std::string(), threadName);
    }
}

} // namespace lu::foundation
