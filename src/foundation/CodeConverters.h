#pragma once
// Code converters: the small enumerations of instrument options in their three forms, the code the
// instrument and the kernel parameters use (instrument code, KCode), the code settings and data files
// store (file code, FCode) and the text the user sees, each entry with the full scale of a range
// (volts or amperes, 0 where none).
//
// Every lookup runs through the entries in the order they were added and takes the first match.
// Failures never reach the caller: a missing code or text, or a repeated instrument code in Add, is
// logged as one "Exception" line of the application log (LogException, under the operation's name and
// arguments) and the operation answers with the result documented below. GetValue logs nothing.
//
// The twenty global converters are built by InitialiseCodeConverters() on the main thread before any
// worker thread exists and are read-only afterwards, so any thread may read them without a lock.
// Texts are Windows-1252.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lu::foundation {

struct TCodeEntry {
    int32_t KCode = 0;  // instrument code, unique within a converter
    int32_t FCode = 0;  // file code, may repeat
    std::string Text;   // at most 255 bytes, may repeat
    float Value = 0.0f; // full scale of a range (V or A), 0 where none
};

class TCodeConverter {
public:
    explicit TCodeConverter(std::string name = {});

    const std::string& Name() const { return ConverterName; }
    int32_t DefaultCode() const { return Default; }
    const std::vector<TCodeEntry>& Entries() const { return Items; }
    size_t Count() const { return Items.size(); }

    // Code answered by CvtToCode and FCodeToKCode when nothing matches (0 after creation).
    void DefineDefault(int32_t code);
    // CvtToText of the default code.
    std::string GetDefault() const;

    // Appends an entry; while AsciiMicro is set the text is transliterated first ("\xB5" -> "u").
    // A repeated KCode is refused (logged "Cannot add code into <Name> list. Doublons are not
    // allowed !") and the first entry stays. True when the entry was added.
    bool Add(int32_t kCode, int32_t fCode, const std::string& text, float value = 0.0f);
    bool AddCode(int32_t code, const std::string& text, float value = 0.0f) {
        return Add(code, code, text, value);
    }
    // Removes every entry and puts the default back to 0.
    void Clear();

    // Text of the entry with that instrument code; "" (logged) when none.
    std::string CvtToText(int32_t kCode) const;
    // Instrument code of the first entry whose text equals `text` exactly (case-sensitive);
    // DefaultCode (logged) when none.
    int32_t CvtToCode(const std::string& text) const;
    // File code of the entry with that instrument code; -1 (logged) when none.
    int32_t KCodeToFCode(int32_t kCode) const;
    // Instrument code of the first entry with that file code; DefaultCode (logged) when none.
    int32_t FCodeToKCode(int32_t fCode) const;
    // Full scale of the entry with that instrument code; 0 when none (not logged).
    float GetValue(int32_t kCode) const;

    // Lookups that never log, for callers that only ask whether something is there.
    const TCodeEntry* FindKCode(int32_t kCode) const;
    const TCodeEntry* FindText(const std::string& text) const;

private:
    std::vector<TCodeEntry> Items;
    std::string ConverterName;
    int32_t Default = 0;
};

// Builds (or rebuilds) the twenty global converters from their tables. Reads AsciiMicro, so the
// formatting unit must have set it first. Re-runnable (tests rebuild them after changing AsciiMicro).
void InitialiseCodeConverters();
// Empties the twenty converters.
void FinaliseCodeConverters();

// The global converters (empty until InitialiseCodeConverters).
const TCodeConverter& AmplifierCodes();           // "Amplifier", booster or low-current option of a channel
const TCodeConverter& ERangeCodes();              // "ERange", potential ranges (Value in V)
const TCodeConverter& IRangeCodes();              // "IRange", current ranges (Value in A)
const TCodeConverter& LedCodes();                 // "Led", LED wavelength of the optical module
const TCodeConverter& BandwidthCodes();           // "Bandwidth"
const TCodeConverter& DeviceCodes();              // "Device", instrument model names (255 unknown)
const TCodeConverter& FilterCodes();              // "Filter", potential and current filter
const TCodeConverter& ElectrodeConnectionCodes(); // "Electrode Connection"
const TCodeConverter& InstrumentGroundCodes();    // "Instrument Ground"
const TCodeConverter& CoulometryCodes();          // "Coulometry"
const TCodeConverter& LCMeasurementCodes();       // "LC measurement"
const TCodeConverter& OptionErrorCodes();         // "Option Error Codes"
const TCodeConverter& PotGalModeCodes();          // "POT / GAL mode"
const TCodeConverter& IRCompModeCodes();          // "IR compensation mode"
const TCodeConverter& VersusECodes();             // "Versus E codes"
const TCodeConverter& VersusICodes();             // "Versus I codes"
const TCodeConverter& TestVarCodes();             // "Test Var codes"
const TCodeConverter& TestSignCodes();            // "Test Sign codes"
const TCodeConverter& TestLogicCodes();           // "Test Logic codes"
const TCodeConverter& TestExitCodes();            // "Test Exit codes"

} // namespace lu::foundation
