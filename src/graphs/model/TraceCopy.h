#pragma once
// The texts a chart takes from a trace: the hint of one point as people read it, and the trace's points
// copied as text (plain, and the impedance and EIT layouts that fitting programs read). The texts are
// composed here; putting them on the clipboard is the chart window's business.
#include <cstdint>
#include <string>

namespace lu::graphs {

class TTrace;

// Blanks removed, then the zeros after the decimal separator dropped, one decimal always kept:
// "12.000000" gives "12.0", "59.999900" gives "59.9999". A text without separator stays as it is.
std::string TrimDecimalZeros(const std::string& text);

// Whether the times of a file of this experiment code are written with 6 decimals (else 4).
bool UsesSixTimeDecimals(int32_t expCode);

// A duration as days, hours, minutes and seconds ("1 h 02 mn 5.5 s"); the seconds keep their
// decimals only with `withFraction`. A day count beyond 32 bits gives the seconds in digit groups.
std::string FormatTimeValue(bool withFraction, double seconds, int32_t expCode);

// A value written as its variable is read: modes and directions by name, the time as a duration,
// the current range by its label, any other value with 6 significant digits and its display unit.
std::string FormatVariableValue(const TTrace& trace, uint16_t variable, double value);

// The copies of a trace's points. The exported points are those inside the axes' visible ranges, only
// the marked ones among them when some are marked. True with the text to put on the clipboard (empty:
// no point to copy, the clipboard stays empty); false with the failure text.
bool ComposeDataCopy(TTrace& trace, std::string& text, std::string& failure);
// Line count, then frequency, Re(Z), Im(Z) per line ("%.8g", tabs), at most 198 lines.
bool ComposeZDataCopy(TTrace& trace, std::string& text, std::string& failure);
// Header, then potential, current (A) and time per line, at most 4000 lines.
bool ComposeEITDataCopy(TTrace& trace, std::string& text, std::string& failure);

inline constexpr int kZDataMaxLines = 198;
inline constexpr int kEITDataMaxLines = 4000;

} // namespace lu::graphs
