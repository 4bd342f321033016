#pragma once
// The rules of the numeric edit control, free of any window: how a value is written as text, brought
// to its step and limits, read back from a committed entry, and which typed characters are accepted.
// Each routine takes the control's settings as arguments; apart from the arguments it changes in place
// its only effect is the default beep (through the message-box service), which `noBeep` silences.
// Texts are Windows-1252 with the locale's decimal separator (DecimalSeparator()). The undefined
// value (all bits set) is shown as the pass text. Nothing here throws.
#include <cstdint>
#include <string>

namespace lu::foundation {

inline constexpr uint8_t kMaxNumEditDigits = 18;
// The digit count used wherever an integer entry is written.
inline constexpr uint8_t ZeroDigits = 0;

// The text shown for a value. digits (cut to 18) and exponentForm are the caller's variables: the
// exponent form is switched on when the value is too small for the decimals (|v| < 0.999 x 0.1^digits,
// not 0). Exponent form: digits + 1 significant digits and a short exponent ("1.234e-4", "1.235e4",
// "1.500" for exponent 0). zeroSuppress removes trailing zeros of the mantissa (and a bare separator);
// grouping groups digits by threes with blanks.
std::string FormatNumEditText(uint8_t& digits, bool& exponentForm, bool zeroSuppress, double value,
                              bool grouping, const std::string& passText);

// Characters between the decimal separator and "e"/"E" (or the end); 0 without a separator.
int CountDecimals(const std::string& text);

// Brings a value to its step (when `round` is set and precision > 1e-45) and its limits (only when
// maxValue > minValue). A value already within a thousandth of the step of a step keeps its exact bits;
// one within that tolerance of 0 becomes exactly 0. Beyond a limit by more than that tolerance the
// value is clamped with a beep and outOfRange is set; closer, it is clamped silently. The undefined
// value is returned as it is. A value too large to round (beyond 1e15 steps, or a quotient beyond the
// 64-bit integer range) is only limited.
double RoundAndClamp(bool round, uint8_t digits, bool exponentForm, double value, double precision,
                     double maxValue, double minValue, bool zeroSuppress, bool& outOfRange, bool noBeep,
                     const std::string& passText);

// RoundAndClamp (rounding only for a real entry) of value in place, then its text: the pass text for
// the undefined value; 0 decimals for an integer entry. The digits and exponent flag are not changed.
void RoundClampFormat(double& value, bool real, uint8_t digits, std::string& text,
                      const std::string& passText, bool grouping, bool noBeep, bool zeroSuppress,
                      bool exponentForm, double minValue, double maxValue, double precision);

// Reads a committed entry. The pass text gives the undefined value. Otherwise exponentForm := the text
// holds "e"/"E"; an empty text stands for the current value. A real entry is brought to step and limits
// (a beep when more decimals were typed than shown, unless out of range); an integer entry is limited
// and truncated toward zero. The text is rewritten when the value changed (or, real entry, had too
// many decimals). A text that cannot be read beeps and gives the current value and its text.
double ParseNumEditText(std::string& text, bool real, const std::string& passText, bool grouping, bool noBeep,
                        bool zeroSuppress, bool& exponentForm, uint8_t digits, double minValue,
                        double maxValue, double precision, double currentValue);

// Whether a typed character may go into the entry whose text, once the selection is removed, is
// `remainingText`: digits, Backspace (8), one decimal separator (real entries), one exponent letter, a
// sign before the exponent letter (none for a non-negative range) and one after it, the pass key when
// passOn. A character outside the single-byte range is never accepted.
bool IsNumEditKey(char32_t key, bool real, bool passOn, const std::string& remainingText, double minValue,
                  double maxValue, char passKey);

} // namespace lu::foundation
