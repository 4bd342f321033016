#pragma once
// Failure reporting of the program's own code.
//
// Almost every routine guards its body: a failure is caught and handed to LogException with the
// object's class, the routine's name and its arguments; LogException writes one "Exception" line to
// the application log, shows nothing and never throws; the routine returns its neutral result.
// Failures nobody caught reach MyHandleExceptionAdv, which logs and shows the "Application error"
// dialog (through the error-dialog hook that the window layer installs).
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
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

// One typed argument of LogException, rendered as the log line shows it.
struct TLogArg {
    enum ETag : int {
        Integer = 0, Boolean = 1, Char = 2, Extended = 3, String = 4, Pointer = 5, PChar = 6,
        Object = 7, Class = 8, WideChar = 9, PWideChar = 10, AnsiString = 11, Currency = 12,
        Variant = 13, Interface = 14, WideString = 15, Int64 = 16, UnicodeString = 17
    };
    ETag Tag = Integer;
    int64_t I = 0;
    long double F = 0;
    std::string S;
    bool Nil = false;

    TLogArg(int v) : Tag(Integer), I(v) {}
    TLogArg(unsigned v) : Tag(Integer), I(static_cast<int32_t>(v)) {}
    TLogArg(bool v) : Tag(Boolean), I(v ? 1 : 0) {}
    TLogArg(char v) : Tag(Char), S(1, v) {}
    TLogArg(double v) : Tag(Extended), F(v) {}
    TLogArg(long double v) : Tag(Extended), F(v) {}
    TLogArg(const std::string& v) : Tag(String), S(v) {}
    TLogArg(const char* v) : Tag(String), S(v ? v : ""), Nil(v == nullptr) {}
    TLogArg(int64_t v, ETag tag) : Tag(tag), I(v) {}
    // Any tag with an explicit text (class names, "nil" values ...).
    static TLogArg Tagged(ETag tag, std::string text = {}, bool nil = false);
};

using TLogArgs = std::vector<TLogArg>;

// Writes "<class>.<routine>: <summary>, parameters: <args>" under the kind "Exception". Call it from
// inside a catch block: the current exception gives the summary. `className` is the class of the
// object whose method failed, or empty for a free routine ("classname" is written). Never throws.
void LogException(const std::string& className, const std::string& routineName, const TLogArgs& args = {});

// The report of an exception: the line list of the "Application error" dialog, and a one-line
// summary cut to maxLength bytes ("exception" when there is no exception to describe).
std::vector<std::string> BuildExceptionReport(std::exception_ptr error, std::string& summary,
                                              size_t maxLength = 255);

// Handler of failures nobody caught (main thread): logs the summary and shows the error dialog.
// While a dialog is open a further failure is still logged but no second dialog is shown.
void MyHandleExceptionAdv(std::exception_ptr error);

// The window layer installs the dialog that shows a report (modal). Without one, nothing is shown.
using TErrorDialogHook = void (*)(const std::vector<std::string>& reportLines);
void SetErrorDialogHook(TErrorDialogHook hook);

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

} // namespace lu::foundation
