#pragma once
// Choice values of technique parameters and channel settings shown as words (settings texts, the
// parameter grids of data files, text exports), the defaults of three settings records, and the list
// of custom variable titles that external devices contribute.
//
// Every "...ToStr" writes the text of a value (values outside the list give the text the table gives
// them); every "StrTo..." reads a text back to its value and never fails: a text not listed gives the
// documented default. "Any case" comparisons ignore the case of A to Z only. Texts are Windows-1252.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lu::foundation {

// Trigger edge: 0 "Falling Edge", anything else "Rising Edge". Reads "Rising Edge" (any case) or "1"
// as 1, "Falling Edge" (any case) or "0" as 0, anything else as 1.
std::string EdgeToStr(uint8_t value);
uint8_t StrToEdge(const std::string& text);
// Current sign: 0 "> 0", anything else "< 0". Only "> 0" (exact) reads as 0.
std::string CurrentSignToStr(uint8_t value);
uint8_t StrToCurrentSign(const std::string& text);
// Current set mode: 1 "C / N", 2 "C x N", anything else "I" (read in any case; unknown -> 0).
std::string CurrentSetModeToStr(uint8_t value);
uint8_t StrToCurrentSetMode(const std::string& text);
// Optical detector filter: 0 and 3 "400 kHz", 2 "4 kHz", 4 "360 Hz", 1 and above 4 "36 kHz"
// (any case; "400 kHz" reads as 0, unknown -> 1).
std::string OpticalFilterToStr(uint8_t value);
uint8_t StrToOpticalFilter(const std::string& text);
// Optical detector gain: 1 "x10", anything else "x1" (any case; only "x10" reads as 1).
std::string OpticalGainToStr(uint8_t value);
uint8_t StrToOpticalGain(const std::string& text);
// Ewe,I filtering: 0 "50 kHz", 1 "1 kHz", 2 "5 Hz", anything else "<None>" (any case; "1 Hz" also
// reads as 2; unknown -> 3).
std::string EweIFilterToStr(uint8_t value);
uint8_t StrToEweIFilter(const std::string& text);
// Analog output mode of an external device: "I/mA" (any case) 1, anything else 0.
uint8_t StrToAnalogOutMode(const std::string& text);
// Analog output scale unit: 0 "V/A", 2 "V/\xB5" "A" ("V/uA" while AsciiMicro), 3 "V/nA", 4 "V/pA",
// 1 and above 4 "V/mA". The index reader compares exactly, accepts both micro spellings, and gives 1
// with ok false for a text not listed.
std::string AnalogOutUnitName(uint8_t value);
uint8_t AnalogOutUnitIndex(const std::string& text, bool& ok);

// ---------------------------------------------------------------------------------------------------
// Settings records: byte images of the stored layout (offsets are those of the files), read and
// written through the accessors; floats little-endian.

// Advanced-parameter record, 77 bytes.
struct TAdvancedParamsRec {
    static constexpr size_t Size = 77;
    static constexpr size_t OfsComplianceCentre = 1; // int8, volts
    static constexpr size_t OfsConnectionMode =
        4; // 0 standard, 1 CE to ground, 2 +/-48 V, 3 -3/+14 V, 4 WE to ground
    static constexpr size_t OfsEweCtrlFlag = 62;
    static constexpr size_t OfsEweCtrlMin = 63; // float, volts
    static constexpr size_t OfsEweCtrlMax = 67; // float, volts
    std::array<uint8_t, Size> Bytes{};

    int8_t ComplianceCentre() const { return static_cast<int8_t>(Bytes[OfsComplianceCentre]); }
    void SetComplianceCentre(int8_t v) { Bytes[OfsComplianceCentre] = static_cast<uint8_t>(v); }
    uint8_t ConnectionMode() const { return Bytes[OfsConnectionMode]; }
    void SetConnectionMode(uint8_t v) { Bytes[OfsConnectionMode] = v; }
    float EweCtrlMin() const;
    float EweCtrlMax() const;
    void SetEweCtrlRange(float minimum, float maximum);
    bool operator==(const TAdvancedParamsRec&) const = default;
};

// The 9-byte record that follows the advanced parameters (IR compensation block).
struct TNineByteRec {
    static constexpr size_t Size = 9;
    std::array<uint8_t, Size> Bytes{};
    bool operator==(const TNineByteRec&) const = default;
};

// External-device configuration record, 179 bytes: kind (2 = none), enabled flag, then the main input
// (flag at 2, title from 3) and three further inputs (flags at 44, 89 and 134, each followed by its
// title). A title is a length byte and at most 40 characters.
struct TExtDevConfigRec {
    static constexpr size_t Size = 179;
    static constexpr size_t OfsKind = 0;
    static constexpr size_t OfsEnabled = 1;
    static constexpr std::array<size_t, 4> OfsInputFlags{2, 44, 89, 134};
    static constexpr size_t InputCount = 4;
    static constexpr size_t TitleCapacity = 40;
    std::array<uint8_t, Size> Bytes{};

    uint8_t Kind() const { return Bytes[OfsKind]; }
    bool Enabled() const { return Bytes[OfsEnabled] != 0; }
    bool InputFlag(size_t input) const; // input 0..3; false outside
    void SetInputFlag(size_t input, bool on);
    std::string InputTitle(size_t input) const; // length clamped to the field
    void SetInputTitle(size_t input, const std::string& title);
    bool operator==(const TExtDevConfigRec&) const = default;
};

// Fills the pair with (centre - 10, centre + 10) V, then the model's own range where it has one
// (model 20 with connection mode 2: -50..50; 21 and 28..42: -3..14 with mode 3, else -3..10; ...).
void DefaultEweCtrlRange(float& minimum, float& maximum, int8_t complianceCentre, uint8_t connectionMode,
                         uint8_t modelCode);
// Zero-fills the record, then sets its Ewe control range for the model (-10..10 V for most).
void ResetEweCtrlSettings(TAdvancedParamsRec& rec, uint8_t modelCode);
void ClearNineByteRecord(TNineByteRec& rec);
// Zero-fills, then kind 2 (no external device).
void ClearExtDevConfig(TExtDevConfigRec& rec);
// Kind not 2, enabled, and at least one of the four input flags set.
bool IsExtDevConfigUsed(const TExtDevConfigRec& rec);

// ---------------------------------------------------------------------------------------------------
// Custom variable titles (such as "speed/rpm"). Main thread only.

std::vector<std::string>& CustomUnitList();
// Adds the title unless it is empty, one of the program's own titles (any case), an equivalent-
// circuit parameter label, or already listed (any case). True when added.
bool AddCustomUnit(const std::string& title);

// The equivalent-circuit label check lives with the impedance tools; they register it at start-up.
// Until then every title counts as no circuit parameter.
using TCircuitParamNameCheck = std::function<bool(const std::string& title)>;
void SetCircuitParamNameCheck(TCircuitParamNameCheck check);
bool IsCircuitParamName(const std::string& title);

// Start-up: empties the custom-unit list. Re-runnable.
void InitialiseSettingChoices();

} // namespace lu::foundation
