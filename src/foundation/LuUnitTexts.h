#pragma once
// The unit vocabulary of the technique parameter forms and the technique model: a unit is a pair
// (kind, index), its text goes to and from a combo box, and CvtUnitToDflt gives the factor from the
// unit to the default unit of its kind. Also small shared text helpers: values with an SI prefix,
// frequency texts, the ASCII transliteration of labels, the suffixes of channel data file names.
//
// Kinds: 1 time (s), 3 current (A), 4 charge (C), 5 frequency (Hz), 10 scan rate (V/s),
// 11 current rate (A/s). Indexes are those of the lists in LuUnits.h (time: "s", "ms", "µs" at 3..5
// have texts; d, h, mn only factors; scan rate: the first four).
// A pair or text outside the vocabulary never throws: it gives the documented fallback and, in debug
// mode only, an Error box "Function <name>() : undefined unit '<kind or text>'  !".
// Texts are Windows-1252, at most 255 characters.
#include <cstdint>
#include <string>

#include "foundation/LuFormat.h"

namespace lu::foundation {

class IComboItems;

using TUnitKind = uint8_t;
inline constexpr TUnitKind kUnitKindTime = 1, kUnitKindCurrent = 3, kUnitKindCharge = 4,
                           kUnitKindFrequency = 5, kUnitKindScanRate = 10, kUnitKindCurrentRate = 11;

// Factor from the unit to the default unit of its kind; 1 for a pair outside the vocabulary.
double CvtUnitToDflt(TUnitKind kind, uint8_t index);
// The unit text ("µA.h" and "µC" always with the micro sign, the others in ASCII under AsciiMicro).
// A pair without text gives its kind's fallback ("s", "A", "C", "Hz", "mV/s", "A/s", "" otherwise).
std::string GetTextFromUnit(TUnitKind kind, uint8_t index);
// Exact, case-sensitive match ("uA" and "µA" both; "uA.h" and "uC" are not units). False with 0 and 0
// for an unknown text.
bool GetUnitFromText(const std::string& text, TUnitKind& kind, uint8_t& index);

// Combo helpers. A null box, an empty box or no selection give the neutral results below.
// The unit index of the selected item's text (0 when none or not a unit).
uint8_t GetUnitFromCombo(const IComboItems* box);
// CvtUnitToDflt of the selected item's unit (1 when none or not a unit).
double GetUnitFactorFromCombo(const IComboItems* box);
// Selects the item GetTextFromUnit(kind of the first item, index); no item of that text clears the
// selection. A box whose first item is not a unit is left untouched.
void SetUnitInCombo(IComboItems* box, uint8_t index);
// Position of the first item equal to the text (exact); -1 when none.
int FindComboItem(const IComboItems* box, const std::string& text);

// The value with an SI prefix and the unit: 0.0125 "A" with 2 decimals -> "12.50 mA", 0 -> "0 A";
// a negative value (or one below 1e-15) gets no prefix and no blank: "-0.50A".
std::string FormatValueSI(uint16_t decimals, const std::string& unit, float value);
// A frequency in Hz with 3 decimals and its unit, digits grouped: "1.500 kHz", "1.235 MHz";
// below 1 mHz (zero and negative values too) whole µHz: "500 µHz".
std::string FrequencyToText(float frequencyHz);

// Replaces "µ" by "u", "²" by "2", "±" by "+/-", "³" by "3", "®" by "(R)" and "°C" by "deg C".
std::string SpecialCharsToAscii(const std::string& text);

// Channel data file names: each suffix goes just before the extension of the file-name part (at the
// end when the name has no extension), cut to 255 characters.
std::string InsertTextSuffix(const std::string& fileName, const std::string& text);             // "_A"
std::string InsertChannelSuffix(const std::string& fileName, int channel);                      // "_ch3"
std::string InsertNumberedTechniqueSuffix(const std::string& fileName, int number, int techId); // "_02_CV"
std::string InsertTechniqueSuffix(const std::string& fileName, int techId);                     // "_CV"
// Applies, in this order and each only when its flag is set: the text, the channel, and the technique
// (numbered when withNumber). run.kxr, "A", channel 3, number 2, CV -> run_A_ch3_02_CV.kxr.
std::string BuildChannelFileName(const std::string& fileName, int channel, int techId, int number,
                                 const std::string& text, bool withChannel, bool withTechnique,
                                 bool withNumber, bool withText);

// |now - dateTime| in milliseconds, truncated toward zero.
int64_t MsBetweenNow(TDateTime dateTime);

// Another copy of the program, started from the same program folder, is running (this copy's own mark,
// taken when the folders are initialised, does not count). The start-up skips the automatic
// reconnection to the instrument then.
bool IsInstanceRunning();

} // namespace lu::foundation
