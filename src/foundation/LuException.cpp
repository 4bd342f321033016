/*
 * Turns a caught exception into a log line and, for failures nobody caught, into a report for the
 * error dialog. BuildExceptionReport rethrows the exception to learn its type, then adds the place
 * of the throw and its callers, and gives back both lines and a short summary. LogException joins
 * that summary with the rendered arguments; it reads the exception being handled, so it has to run
 * inside a catch block. MyHandleExceptionAdv is handed its exception instead and passes the lines
 * to the dialog hook. Failures during reporting are swallowed or logged, and the dialog-open flag
 * is shared between calls.
 */
#include "foundation/LuException.h"
#include "platform/Win1252.h"
#include "foundation/Services.h"

#include "platform/CallStack.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace lu::foundation {
namespace {

using platform::CurrentCallStack;
using platform::Demangle;
using platform::DescribeCodeAddress;
using platform::TCodeLocation;

// Counts the caller lines only; the location line needs one more stack entry in front of them.
constexpr int kStackDepth = 6;

// Atomic, so that two failures arriving together cannot both find it lowered.
std::atomic<bool> gDialogOpen{false};

void CutTo(std::string& s, size_t n) {
    if (s.size() > n) s.resize(n);
}

// The platform's general float text: 15 significant digits, the exponent form below 1e-4 and from
// 1e15 on, written "1.5E20" / "1E-7", with the locale's decimal separator.
std::string GeneralFloatText(long double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15LG", v);
    std::string s = buf;
    const auto e = s.find('E');
    // Rewrites the exponent printf gives: "1E-07" splits into "1" and "-07", the sign is set
    // aside, the leading zero goes and "1E-7" results. A plus sign is dropped, and the last
    // exponent digit always stays.
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        const bool neg = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
        while (exp.size() > 1 && exp[0] == '0')
            exp.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    const char sep = DecimalSeparator();
    for (char& c : s)
        if (c == '.') c = sep;
    return s;
}

// A currency value is a 64-bit count of ten-thousandths: at most four decimals, trailing zeros off.
std::string CurrencyText(int64_t scaled) {
    const bool neg = scaled < 0;
    // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart and
    // would overflow.
    const uint64_t a = neg ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    std::string s = std::to_string(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        char buf[8];
        // The padding to four digits keeps the zeros after the separator: 10050 leaves 50, written
        // "0050", trimmed to "005", which gives 1.005 and not 1.5.
        std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(frac));
        std::string f = buf;
        while (!f.empty() && f.back() == '0')
            f.pop_back();
        s += DecimalSeparator() + f;
    }
    return neg ? "-" + s : s;
}

// Works in two steps: the tags that have no nil value are answered first, then Nil is tested once
// for all the others. A tag moved between the two switches changes how its nil value is shown.
std::string RenderOne(const TLogArg& a) {
    using T = TLogArg;
    switch (a.Tag) {
    case T::Integer:
        return std::to_string(static_cast<int32_t>(a.I));
    case T::Boolean:
        return a.I ? "-1" : "0";
    case T::Char:
        return a.S.empty() ? std::string() : a.S.substr(0, 1);
    case T::WideChar:
        return "widechar";
    default:
        break;
    }
    if (a.Nil) return "?";
    switch (a.Tag) {
    case T::Extended:
        return GeneralFloatText(a.F);
    case T::String:
        return a.S;
    case T::Pointer:
        return "vpointer";
    case T::PChar:
        return a.S.substr(0, 1);
    case T::Object:
    case T::Class:
        return a.S;
    case T::PWideChar:
        return "pwidechar";
    case T::AnsiString:
        return "VAnsiString";
    case T::Currency:
        return CurrencyText(a.I);
    case T::Variant:
        return "vvariant";
    case T::Interface:
        return "interface";
    case T::WideString:
        return "vwidestring";
    case T::Int64:
        return std::to_string(a.I);
    default:
        return "?";
    }
}

std::string LocationText(const TCodeLocation& l) {
    char buf[64];
    // Pads the address to 16 hexadecimal digits, so 0x4010 is written as 0000000000004010.
    std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(l.Address));
    return std::string("Exception occured at $") + buf + " (Module \"" + l.Module + "\", Procedure \"" +
           l.Procedure + "\", Unit \"" + l.Unit + "\", Line " + std::to_string(l.Line) + ")";
}

std::string StackLineText(const TCodeLocation& l) {
    return "    Module \"" + l.Module + "\", Procedure \"" + l.Procedure + "\", Unit \"" + l.Unit +
           "\", Line " + std::to_string(l.Line);
}

} // namespace

EResult EResult::CreateCode(int32_t code) {
    EResult e;
    e.ResultCode = code;
    return e;
}

EResult EResult::CreateText(const std::string& text) {
    EResult e;
    e.ResultText = text.substr(0, kShortStringCapacity);
    return e;
}

std::string ClassNameOf(const std::type_info& type) {
    std::string name = Demangle(type.name());
    // Names with template arguments stay whole, because their last "::" may lie inside the
    // brackets and cutting there would leave a fragment.
    if (name.rfind("std::", 0) != 0 && name.find('<') == std::string::npos) {
        const auto colons = name.rfind("::");
        if (colons != std::string::npos) name.erase(0, colons + 2);
    }
    return name;
}

TLogArg TLogArg::Tagged(ETag tag, std::string text, bool nil) {
    // There is no default constructor, so an Integer 0 is built first and its tag, text and nil
    // mark are then replaced.
    TLogArg a(0);
    a.Tag = tag;
    a.S = std::move(text);
    a.Nil = nil;
    return a;
}

std::string RenderLogArgs(const TLogArgs& args) {
    std::string params;
    try {
        for (const TLogArg& a : args) {
            // Each round ends cut to the capacity, so once the text is full the remaining
            // arguments could add nothing and are not rendered.
            if (params.size() >= kShortStringCapacity) break;
            params += ' ';
            params += RenderOne(a);
            CutTo(params, kShortStringCapacity);
        }
    } catch (...) {
        return "<invalid>";
    }
    return params;
}

std::vector<std::string> BuildExceptionReport(std::exception_ptr error, std::string& summary,
                                              size_t maxLength) {
    std::vector<std::string> lines;
    // Set before anything can fail: each early return, and a failure further down, leaves the
    // caller with this text.
    summary = "exception";
    try {
        if (!error) return lines;
        bool isAbort = false;
        bool hasFirstLine = true;
        std::string first;
        const void* object = nullptr;
        try {
            // The handlers go from the special to the general. EAbort and EResult both derive from
            // std::exception, whose handler would otherwise take them and report an EResult with
            // its empty what().
            std::rethrow_exception(error);
        } catch (const EAbort&) {
            isAbort = true;
        } catch (const EResult& e) {
            first = "Exception " + ClassNameOf(e) + ": " + e.ResultText;
            object = &e;
        } catch (const std::exception& e) {
            first = "Exception " + ClassNameOf(e) + ": " + e.what();
            object = &e;
        } catch (...) {
            hasFirstLine = false; // an object that is no exception has nothing to say
        }
        if (isAbort) return lines;

        if (hasFirstLine) lines.push_back(first);
        lines.emplace_back();
        // The place of the throw when it is known; otherwise where the report is made, without the
        // report builder and the catcher that called it.
        std::vector<uintptr_t> stack = platform::ThrowCallStack(object);
        // Entry 0 becomes the location line and entries 1 to 6 the caller lines, hence one more
        // than the depth.
        if (stack.empty()) stack = CurrentCallStack(2, 1 + kStackDepth);
        lines.push_back(LocationText(DescribeCodeAddress(stack.empty() ? 0 : stack[0])));
        lines.emplace_back();
        lines.emplace_back("Call stack:");
        // Always adds six lines: with a stack of three entries, levels 1 and 2 are real and 3 to 6
        // are described from address 0.
        for (int level = 1; level <= kStackDepth; ++level) {
            const uintptr_t a =
                static_cast<size_t>(level) < stack.size() ? stack[static_cast<size_t>(level)] : 0;
            lines.push_back(StackLineText(DescribeCodeAddress(a)));
        }
        std::string s = lines[0] + ", " + lines[2];
        CutTo(s, kShortStringCapacity);
        // Second cut, so a maxLength above the short-string capacity does not lengthen the
        // summary.
        CutTo(s, maxLength);
        summary = s;
    } catch (...) {
    }
    return lines;
}

std::string FailureText(std::exception_ptr error) {
    try {
        // A null pointer must not be rethrown; it skips the handlers and ends at the general text
        // below. An EAbort gives its own what() here, unlike in the report.
        if (error) std::rethrow_exception(error);
    } catch (const EResult& e) {
        return e.ResultText;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unexpected error";
}

void LogException(const std::string& className, const std::string& routineName, const TLogArgs& args) {
    try {
        // Even this copy stands inside the try block, since it may run out of memory and nothing
        // may escape to the failing routine's handler.
        const std::string routine = routineName.substr(0, kShortStringCapacity);
        // The arguments and the failure's text may quote what came from outside (a file's name, a value
        // read): the line shows them printable.
        const std::string params = platform::ReadableExcerpt(RenderLogArgs(args), kShortStringCapacity);
        std::string summary;
        // Outside a catch block the current exception is null and the summary stays "exception".
        BuildExceptionReport(std::current_exception(), summary, kShortStringCapacity);
        summary = platform::ReadableExcerpt(summary, kShortStringCapacity);
        const std::string cls = className.empty() ? std::string("classname") : className;
        WriteLogMessage("Exception", cls + "." + routine + ": " + summary + ", parameters: " + params);
    } catch (...) {
    }
}

void MyHandleExceptionAdv(std::exception_ptr error) {
    // A failure in here, the dialog hook's included, ends as a log line through LogException and
    // does not start this handler again.
    GuardedVoid(std::string(), "MyHandleExceptionAdv", {}, [&] {
        std::string summary;
        const std::vector<std::string> lines = BuildExceptionReport(error, summary, kShortStringCapacity);
        WriteLogMessage("Exception", summary);
        // One dialog at a time: a failure while it is open is logged above and shown no more.
        if (gDialogOpen.exchange(true)) return;
        // Declared only after the flag was won, so a call turned away above cannot lower the flag
        // of the dialog still open. The destructor also lowers it when the hook throws.
        struct TClose {
            ~TClose() { gDialogOpen.store(false); }
        } close;
        // The hook runs while the flag is raised, so it must return only when the dialog is closed
        // for the one-dialog rule to hold.
        if (TErrorDialogHook hook = FoundationServices().ErrorDialog.Get()) hook(lines);
    });
}

} // namespace lu::foundation
