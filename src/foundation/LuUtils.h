#pragma once
// Small routines shared by many windows and subsystems: waits that keep the event loop alive,
// ordering and clamping, colour arithmetic, the undefined-value marker, fixed vocabularies (FFT
// windows, data filters, connection modes, trigger edges, column separators), moving a file to the
// trash, the search for the channel that records a file, and the impedance of one frequency point.
// None of them throws. Main thread unless said otherwise. Texts are Windows-1252.
//
// Colours are 0x00BBGGRR (red in the low byte).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fileio/DataRecords.h"

namespace lu::foundation {

// Empty bases of the instrument connection, the experiment and the experiment browser, so that low
// units can refer to them before those classes exist.
class TDeviceComm_ {
public:
    virtual ~TDeviceComm_() = default;
};
class TExperiment_ {
public:
    virtual ~TExperiment_() = default;
};
class TBrowser_ {
public:
    virtual ~TBrowser_() = default;
};

// Amplitudes of one frequency point and the impedance and admittance computed from them.
struct ImpedanceValues {
    float EAmplitude = 0; // input
    float IAmplitude = 0; // input
    float Phase = 0;      // input in radians, output in degrees
    float ZModulus = 0;
    float ZRe = 0;
    float ZIm = 0;
    float YPhase = 0; // degrees
    float YModulus = 0;
    float YRe = 0;
    float YIm = 0;
};

// Set by the main window when the program closes; drawing helpers then do nothing.
extern std::atomic<bool> AppClosing;

// Lists ----------------------------------------------------------------------------------------------

// Index of the first item equal to `text` (exact, case-sensitive); -1 when none.
int IndexOfText(const std::vector<std::string>& items, const std::string& text);
// "Rectangle", "Barlett", "Hann", "Hamming", "Blackman", "Welch" (indexes 0..5).
const std::vector<std::string>& FFTWindowNames();
// "Moving average", "Savitzky-Golay", "Low pass", "High pass", "Band reject", "Band pass".
const std::vector<std::string>& FilterNames();

class IComboItems;

// Selects the item equal to `text` (exact) when there is one; otherwise, with force, clears the
// selection. True when found; false at once for a null box.
bool SelectComboText(IComboItems* box, const std::string& text, bool force);
// The first item equal to text1; when none, the last item equal to text2; when neither, no selection.
void SelectComboTextOr(IComboItems* box, const std::string& text1, const std::string& text2);
// Selects index when valid, else fallback when valid, else item 0, else (empty box) nothing.
void SetComboIndex(IComboItems* box, int index, int fallback);
// Clear the box, add FFTWindowNames() / FilterNames(); the first also selects `index`.
void FillFFTWindows(IComboItems* box, int index);
void FillFilterNames(IComboItems* box);

// When the list is set: clears it (its Clear() or clear()), frees it and leaves the pointer empty.
template <class TList> void ClearAndFreeList(std::unique_ptr<TList>& list) {
    if (!list) return;
    if constexpr (requires { list->Clear(); })
        list->Clear();
    else
        list->clear();
    list.reset();
}

// Waits ----------------------------------------------------------------------------------------------
// Both process the application's events while they wait, so callers must expect re-entry.

void WaitProcessingMessages(uint32_t milliseconds);
void WaitProcessingMessagesSec(float seconds);

// Choices, order, arithmetic ----------------------------------------------------------------------------

void IfThenShortStr(bool condition, const std::string& a, const std::string& b, std::string& dest);
uint8_t IfThenByte(bool condition, uint8_t a, uint8_t b);
void OrderDoubles(double& a, double& b);
void OrderIntegers(int& a, int& b);
// Bounds are ordered first.
double ClampDouble(double x, double a, double b);
int ClampInteger(int x, int a, int b);
void ClampByte(uint8_t& x, uint8_t lo, uint8_t hi);
// x / y; 0 with failed = true when y is 0.
double SafeDivide(bool& failed, double x, double y);
// The undefined 32-bit float has all 32 bits set; it is recognised by its bits only.
void SetUndefined(float& value);
bool IsUndefined(float value);
// False (equal) when the counts, the declared length, the first reserved 32-bit field and the first
// length bytes of the data are equal, or both hold no data.
bool ParamBuffersDiffer(const datafiles::TParamBlock& a, const datafiles::TParamBlock& b);
// "I/mA" for mode 1, "E/V" for every other mode.
void AnalogOutModeText(uint8_t mode, std::string& text);

// Colours -------------------------------------------------------------------------------------------------

// Per component c1 + (c2 - c1) * factor, rounded half to even, clamped 0..255; a factor outside
// 0..1 or not a number counts as 0.9.
uint32_t AttenuateColor(uint32_t c1, uint32_t c2, float factor);
// Adds delta to red, green and blue, clamped 0..255. Black with a negative delta is brightened by
// twice the amount instead. With keepEdges a component at 0 is never raised and one at 255 never
// lowered. Callers pass a delta other than 0.
uint32_t ShiftColor(uint32_t color, int8_t delta, bool keepEdges);

// Vocabularies --------------------------------------------------------------------------------------------

// Connection modes of a channel (also the parameter of the current-values window's connection-mode
// message).
enum EConnectionMode : uint8_t {
    kConnectionStandard = 0,
    kConnectionCEToGround = 1,
    kConnection48VControl = 2,
    kConnection14VControl = 3,
    kConnectionWEToGround = 4,
};
// 0 "standard", 1 "CE to ground", 2 "+/-48V control", 3 "-3V;+14V control", 4 "WE to ground",
// any other "unknown".
std::string ConnectionModeToText(uint8_t mode);
// Any case; "standart" and "-5V;+15V control" are accepted too; any other text 255.
uint8_t TextToConnectionMode(const std::string& text);
// 0 "Both", 1 "Rising", 2 "Falling"; another code gives "Both" with valid false.
void EdgeToText(uint8_t code, bool& valid, std::string& text);
// The reverse (exact); another text gives 0 with valid false.
uint8_t TextToEdge(const std::string& text, bool& valid);
// Tab "Tab", blank "Space", any other character itself.
void SeparatorToText(char separator, std::string& text);
// "Tab" and "Space" (exact) give tab and blank, any other text its first character ('\0' for "").
char TextToSeparator(const std::string& text);

// Files, channels, impedance ---------------------------------------------------------------------------

// Moves the file to the user's trash. False when the file does not exist, the user declines (with
// confirm) or the move fails; a failure with a reason shows "Cannot recycle file <name> : <reason> !".
bool RecycleFile(const std::string& fileName, bool confirm);
// The channel (1..16) and file entry (1..20) whose data file is `fileName` (any case); grouped
// channels of role 2 also match on their numbered file names. False with 0 and 0 when none.
// Takes the channel tables' lock. maxLength is not used.
bool FindChannelOfFile(const std::string& fileName, int maxLength, int& channel, int& entry);
// Impedance and admittance from the amplitudes and the phase (radians). False, with nothing
// changed, when |IAmplitude| <= 1.5e-45; false as well when a result overflows.
bool CalcImpedanceFromAmplitudes(ImpedanceValues& values);

// The user's graph representations live in the graph model (FoundationServices()
// .UserRepresentationName); while unbound no name is the user's.
using TRepresentationNameCheck = std::function<bool(const std::string& name)>;
bool IsUserRepresentationName(const std::string& name);

} // namespace lu::foundation
