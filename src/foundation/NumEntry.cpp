/*
 * Turns numbers into the text of an entry and typed text back into numbers. Both directions meet
 * in RoundAndClamp, which formats a rounded value with FormatNumEditText and reads it back, so
 * that stored value and visible text agree. ParseNumEditText handles a committed text and
 * RoundClampFormat a value set by code, while IsNumEditKey filters single keys beforehand. No
 * state is kept between calls: digits and the exponent flag travel as arguments, some of them by
 * reference, so formatting can change the caller's flag.
 */
#include "foundation/NumEntry.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "foundation/LuFormat.h"
#include "foundation/LuUtils.h"
#include "platform/MessageBoxService.h"

namespace lu::foundation {

namespace {

void Beep(bool noBeep) {
    if (!noBeep) platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

bool HasExponentLetter(const std::string& text) {
    return text.find_first_of("eE") != std::string::npos;
}

// Scientific form with `decimals` decimals after one digit, the locale's separator and an exponent of
// at least three digits ("1.234E-004"); the fixed form otherwise.
std::string NumberText(double value, int decimals, bool exponentForm) {
    if (!exponentForm || !std::isfinite(value)) return FormatFixed(value, decimals);
    // 64 bytes are enough because FormatNumEditText, the only caller, has already cut the decimals
    // to 18.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*E", decimals, value);
    std::string text = buffer;
    const size_t e = text.find('E');
    if (e != std::string::npos && e + 2 <= text.size()) {
        const size_t firstDigit = e + 2; // after the sign
        const size_t expDigits = text.size() - firstDigit;
        // For "1.234E-04" the exponent digits start at index 7 and number two, so one zero goes in
        // there: "1.234E-004".
        if (expDigits < 3) text.insert(firstDigit, 3 - expDigits, '0');
    }
    const size_t point = text.find('.');
    if (point != std::string::npos) text[point] = DecimalSeparator();
    return text;
}

bool ReadNumber(const std::string& text, double& value) {
    return TryStrToFloat(text, DecimalSeparator(), value);
}

} // namespace

std::string FormatNumEditText(uint8_t& digits, bool& exponentForm, bool zeroSuppress, double value,
                              bool grouping, const std::string& passText) {
    // Tested first, so the undefined value leaves the caller's digits and exponent flag as they
    // were.
    if (IsDoubleUndefined(value)) return passText;
    ClampByte(digits, 0, kMaxNumEditDigits);
    // With 3 digits the bound is 0.000999: 0.0005 would show as little more than zeros and
    // switches the form, 0.001 stays fixed. The flag is only ever switched on here, never off.
    if (value != 0 && std::fabs(value) < 0.999 * std::pow(0.1, digits)) exponentForm = true;

    std::string text = NumberText(value, digits, exponentForm);
    std::string mantissa = text;
    std::string exponent;
    const size_t e = text.find_first_of("eE");
    if (e != std::string::npos) {
        mantissa = text.substr(0, e);
        exponent = text.substr(e + 1);
    }
    // Without a separator the zeros are significant: "100" must not become "1". With one, "2.500"
    // gives "2.5" and "3.000" first "3.", then "3".
    if (zeroSuppress && mantissa.size() > 1 && mantissa.find(DecimalSeparator()) != std::string::npos) {
        while (mantissa.size() > 1 && mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.size() > 1 && mantissa.back() == DecimalSeparator()) mantissa.pop_back();
    }
    if (e != std::string::npos) {
        std::string sign;
        size_t i = 0;
        if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) {
            if (exponent[i] == '-') sign = "-";
            ++i;
        }
        // Sign and leading zeros are taken apart: "-004" becomes "e-4", "+005" becomes "e5", and
        // "+000" leaves no exponent at all.
        while (i < exponent.size() && exponent[i] == '0')
            ++i;
        exponent = i < exponent.size() ? "e" + sign + exponent.substr(i) : std::string();
    }
    text = mantissa + exponent;
    return grouping ? InsertDigitSeparators(text) : text;
}

int CountDecimals(const std::string& text) {
    const size_t separator = text.find(DecimalSeparator());
    if (separator == std::string::npos) return 0;
    size_t end = text.find_first_of("eE");
    if (end == std::string::npos) end = text.size();
    // "1.25e-3" has its separator at 1 and its letter at 4, which gives 2.
    return end > separator ? static_cast<int>(end - separator - 1) : 0;
}

double RoundAndClamp(bool round, uint8_t digits, bool exponentForm, double value, double precision,
                     double maxValue, double minValue, bool zeroSuppress, bool& outOfRange, bool noBeep,
                     const std::string& passText) {
    // Returns before outOfRange is written, so the caller has to initialise it.
    if (IsDoubleUndefined(value)) return value;
    outOfRange = false;
    const double tol = 0.001 * precision;
    double v = value;
    if (round && precision > 1e-45 && 1e15 * precision >= v) {
        // With a step of 0.5, 1.3 gives the quotient 2.6, rounded to 3, hence 1.5. Under the
        // default rounding mode ties go to the even step: 1.25 gives 2.5, then 2, hence 1.0.
        const double original = v;
        // The quotient must fit a 64-bit integer; otherwise the value stays unrounded.
        const double quotient = std::nearbyint(v / precision);
        if (std::isfinite(quotient) && std::fabs(quotient) < 9.2e18) {
            v = static_cast<double>(static_cast<int64_t>(quotient)) * precision;
            // Read the value back from its own text, so that the value equals what is shown.
            uint8_t d = digits;
            bool x = exponentForm;
            double readBack = 0;
            if (ReadNumber(RemoveBlanks(FormatNumEditText(d, x, zeroSuppress, v, false, passText)),
                           readBack)) {
                v = readBack;
                if (std::fabs(v) < tol)
                    v = 0;
                else if (std::fabs(original - v) < tol)
                    v = original;
            }
        }
    }
    if (maxValue > minValue) {
        if (v < minValue) {
            // With a step of 0.1 the tolerance is 0.0001: below a minimum of 0, -0.00005 is raised
            // silently, while -0.01 also sets the flag and beeps.
            outOfRange = minValue - tol > v;
            v = minValue;
        } else if (v > maxValue) {
            outOfRange = maxValue + tol < v;
            v = maxValue;
        }
        if (outOfRange) Beep(noBeep);
    }
    return v;
}

void RoundClampFormat(double& value, bool real, uint8_t digits, std::string& text,
                      const std::string& passText, bool grouping, bool noBeep, bool zeroSuppress,
                      bool exponentForm, double minValue, double maxValue, double precision) {
    if (IsDoubleUndefined(value)) {
        text = passText;
        return;
    }
    bool outOfRange = false;
    value = RoundAndClamp(real, digits, exponentForm, value, precision, maxValue, minValue, zeroSuppress,
                          outOfRange, noBeep, passText);
    uint8_t d = real ? digits : ZeroDigits;
    bool x = exponentForm;
    text = FormatNumEditText(d, x, zeroSuppress, value, grouping, passText);
}

double ParseNumEditText(std::string& text, bool real, const std::string& passText, bool grouping, bool noBeep,
                        bool zeroSuppress, bool& exponentForm, uint8_t digits, double minValue,
                        double maxValue, double precision, double currentValue) {
    if (text == passText) return DoubleUndefined();
    exponentForm = HasExponentLetter(text);
    const uint8_t shownDigits = real ? digits : ZeroDigits;
    // Works on a copy of the digits but on the caller's exponentForm, which a very small value can
    // therefore switch on.
    auto textOf = [&](double v) {
        uint8_t d = shownDigits;
        return FormatNumEditText(d, exponentForm, zeroSuppress, v, grouping, passText);
    };
    // The current value's text replaces the empty one and then runs through the same reading, step
    // and limits as a typed entry.
    if (text.empty()) {
        text = textOf(currentValue);
        if (text == passText) return DoubleUndefined();
    }

    double v = 0;
    // Grouping puts blanks between the digits, and they have to go before the number is read.
    const std::string plain = RemoveBlanks(text);
    if (!ReadNumber(plain, v)) {
        Beep(noBeep);
        text = textOf(currentValue);
        // The current value comes back without step or limits; the undefined value is returned
        // before the truncation can touch it.
        if (real || IsDoubleUndefined(currentValue)) return currentValue;
        return std::trunc(currentValue);
    }

    bool outOfRange = false;
    if (real) {
        const double r = RoundAndClamp(true, digits, exponentForm, v, precision, maxValue, minValue,
                                       zeroSuppress, outOfRange, noBeep, passText);
        const int typedDecimals = CountDecimals(plain);
        if (DoublesDiffer(r, v) || typedDecimals > digits) {
            // RoundAndClamp has already beeped for a value out of range, so this avoids a second
            // beep.
            if (typedDecimals > digits && !outOfRange) Beep(noBeep);
            text = textOf(r);
        }
        return r;
    }
    // Limits come before truncation: with limits 0 to 5, "7.9" gives 5 and "3.9" gives 3.
    const double r = std::trunc(RoundAndClamp(false, ZeroDigits, exponentForm, v, precision, maxValue,
                                              minValue, zeroSuppress, outOfRange, noBeep, passText));
    if (DoublesDiffer(r, v)) text = textOf(r);
    return r;
}

bool IsNumEditKey(char32_t key, bool real, bool passOn, const std::string& remainingText, double minValue,
                  double maxValue, char passKey) {
    // Must precede the cast to char at the end, which would turn 0x130 into 0x30, the digit "0".
    if (key > 0xFF) return false;
    const char separator = DecimalSeparator();
    std::string allowed = "\b+-.0123456789Ee";
    allowed += passKey;
    allowed += separator;
    auto remove = [&allowed](char c) {
        // Loops because a character can occur twice, such as "." when it is also the locale's
        // separator.
        for (size_t i; (i = allowed.find(c)) != std::string::npos;)
            allowed.erase(i, 1);
    };
    if (!real) remove(separator);
    const bool hasExp = HasExponentLetter(remainingText);
    if (hasExp) {
        remove('E');
        remove('e');
    } else {
        if (remainingText.find('-') != std::string::npos) remove('-');
        remove('+');
    }
    if (remainingText.find(separator) != std::string::npos) remove(separator);
    if (!passOn) remove(passKey);
    // Once an exponent letter is present the minus stays allowed, since "1e-3" is a valid entry in
    // a non-negative range.
    if (maxValue > minValue && minValue >= 0 && !hasExp) remove('-');
    return allowed.find(static_cast<char>(key)) != std::string::npos;
}

} // namespace lu::foundation
