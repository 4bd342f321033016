/*
 * Supplies the small stateless helpers that other units build on: combo box selection, timed
 * waits, clamping, colour mixing, fixed texts, trashing a file, finding a channel by file name and
 * computing an impedance. Bad input mostly comes back as a flag, a fallback value or a sentinel
 * such as -1 or 255, so callers have to look at the result. The waits run the Qt event loop
 * through one helper, and the colour routines split a packed colour into components and pack it
 * again. The channel search reads shared tables under their lock.
 */
#include "foundation/LuUtils.h"
#include "foundation/Services.h"

#include "foundation/GlobalTables.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "platform/MessageBoxService.h"
#include "platform/Trash.h"
#include "fileio/TextFiles.h"
#include "platform/Win1252.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <numbers>
#include <utility>

namespace lu::foundation {

std::atomic<bool> AppClosing{false};

namespace {

int Red(uint32_t c) {
    return int(c & 0xFF);
}
int Green(uint32_t c) {
    return int((c >> 8) & 0xFF);
}
int Blue(uint32_t c) {
    return int((c >> 16) & 0xFF);
}
uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}
// The range test comes before the conversion because converting an out-of-range double to int is
// undefined.
int Clamp255(double v) {
    return v < 0 ? 0 : (v > 255 ? 255 : int(v));
}

// Without an application object this does nothing, so the waits built on it become plain sleeps.
void ProcessEventsOnce() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

// Lists ----------------------------------------------------------------------------------------------

int IndexOfText(const std::vector<std::string>& items, const std::string& text) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return int(i);
    return -1;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// can be kept. FillFFTWindows adds the names in this order, so a position in the box is also an
// index here.
const std::vector<std::string>& FFTWindowNames() {
    static const std::vector<std::string> names{"Rectangle", "Barlett",  "Hann",
                                                "Hamming",   "Blackman", "Welch"};
    return names;
}

const std::vector<std::string>& FilterNames() {
    static const std::vector<std::string> names{"Moving average", "Savitzky-Golay", "Low pass",
                                                "High pass",      "Band reject",    "Band pass"};
    return names;
}

bool SelectComboText(IComboItems* box, const std::string& text, bool force) {
    if (!box) return false;
    int index = -1;
    // The index < 0 condition ends the loop at the first match, so duplicates resolve to the
    // lowest position.
    for (int i = 0; i < box->Count() && index < 0; ++i)
        if (box->Item(i) == text) index = i;
    // On a miss index is still -1, which the box takes as no selection; without force the previous
    // selection stays.
    if (index >= 0 || force) box->SetItemIndex(index);
    return index >= 0;
}

// One pass serves both texts: first is frozen at its first hit while last is overwritten by each
// later one. A text1 match wins even when text2 stands earlier in the box.
void SelectComboTextOr(IComboItems* box, const std::string& text1, const std::string& text2) {
    if (!box) return;
    int first = -1, last = -1;
    for (int i = 0; i < box->Count(); ++i) {
        const std::string item = box->Item(i);
        if (first < 0 && item == text1) first = i;
        if (item == text2) last = i;
    }
    box->SetItemIndex(first >= 0 ? first : last);
}

// With 5 items, index 7 and fallback 2 select item 2; index 7 and fallback 9 select item 0.
void SetComboIndex(IComboItems* box, int index, int fallback) {
    if (!box) return;
    const int count = box->Count();
    if (index >= 0 && index < count)
        box->SetItemIndex(index);
    else if (fallback >= 0 && fallback < count)
        box->SetItemIndex(fallback);
    else
        box->SetItemIndex(count > 0 ? 0 : -1);
}

void FillFFTWindows(IComboItems* box, int index) {
    if (!box) return;
    box->Clear();
    for (const auto& name : FFTWindowNames())
        box->Add(name);
    // Selection has to follow the filling, since the position refers to the new items. The index
    // is not checked here; the box clears its selection for a position outside them.
    box->SetItemIndex(index);
}

void FillFilterNames(IComboItems* box) {
    if (!box) return;
    box->Clear();
    for (const auto& name : FilterNames())
        box->Add(name);
}

// Waits ----------------------------------------------------------------------------------------------

void WaitProcessingMessages(uint32_t milliseconds) {
    if (milliseconds == 0) return;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        ProcessEventsOnce();
        const qint64 left = qint64(milliseconds) - timer.elapsed();
        if (left <= 0) break;
        // A short nap between turns keeps the loop from spinning a core while nothing happens.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(left, 2)));
    }
}

void WaitProcessingMessagesSec(float seconds) {
    // Written as a negated comparison so that NaN is rejected together with zero and negative
    // values.
    if (!(seconds > 0)) return;
    const double ms = double(seconds) * 1000.0;
    // Rounding up keeps a tiny wait from becoming none: 0.0004 s is 0.4 ms and waits 1 ms. The cap
    // avoids converting a double that does not fit in 32 bits.
    WaitProcessingMessages(ms >= 4294967295.0 ? 4294967295u : uint32_t(std::ceil(ms)));
}

// Choices, order, arithmetic ------------------------------------------------------------------------------

void IfThenShortStr(bool condition, const std::string& a, const std::string& b, std::string& dest) {
    dest = condition ? a : b;
}

uint8_t IfThenByte(bool condition, uint8_t a, uint8_t b) {
    return condition ? a : b;
}

void OrderDoubles(double& a, double& b) {
    if (a > b) std::swap(a, b);
}

void OrderIntegers(int& a, int& b) {
    if (a > b) std::swap(a, b);
}

// A NaN x fails both comparisons and is returned unchanged.
double ClampDouble(double x, double a, double b) {
    OrderDoubles(a, b);
    if (x < a) return a;
    if (x > b) return b;
    return x;
}

int ClampInteger(int x, int a, int b) {
    OrderIntegers(a, b);
    if (x < a) return a;
    if (x > b) return b;
    return x;
}

// Unlike the other clamps this one does not order its bounds, so lo must not exceed hi.
void ClampByte(uint8_t& x, uint8_t lo, uint8_t hi) {
    if (x < lo)
        x = lo;
    else if (x > hi)
        x = hi;
}

double SafeDivide(bool& failed, double x, double y) {
    // Only an exact zero, of either sign, counts as failure; a very small divisor can still give
    // an infinite result with failed false.
    if (y == 0) {
        failed = true;
        return 0;
    }
    failed = false;
    return x / y;
}

// The pattern is copied as raw bytes because it is a NaN: it compares unequal even to itself, so a
// test by value could not find it.
void SetUndefined(float& value) {
    const uint32_t bits = static_cast<uint32_t>(UndefinedValue);
    std::memcpy(&value, &bits, sizeof value);
}

bool IsUndefined(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == static_cast<uint32_t>(UndefinedValue);
}

// Cheap header fields are compared before the data. With BufSize 8 and buffers of 10 and 12 bytes
// only the first 8 bytes count; with BufSize 20 the whole vectors are compared, and their
// different sizes make them differ.
bool ParamBuffersDiffer(const datafiles::TParamBlock& a, const datafiles::TParamBlock& b) {
    auto extra = [](const datafiles::TParamBlock& p) {
        return uint32_t(p.Reserved[0]) | uint32_t(p.Reserved[1]) << 8 | uint32_t(p.Reserved[2]) << 16 |
               uint32_t(p.Reserved[3]) << 24;
    };
    if (a.NbSweep != b.NbSweep || a.NbParam != b.NbParam || a.BufSize != b.BufSize || extra(a) != extra(b))
        return true;
    if (a.pBuf.empty() && b.pBuf.empty()) return false;
    if (a.pBuf.empty() || b.pBuf.empty()) return true;
    // A negative declared length counts as 0, so two non-empty buffers then compare equal.
    const size_t length = a.BufSize > 0 ? size_t(a.BufSize) : 0;
    // A declared length beyond either buffer cannot be compared byte for byte: the whole buffers decide.
    if (length > a.pBuf.size() || length > b.pBuf.size()) return a.pBuf != b.pBuf;
    return !std::equal(a.pBuf.begin(), a.pBuf.begin() + length, b.pBuf.begin());
}

void AnalogOutModeText(uint8_t mode, std::string& text) {
    IfThenShortStr(mode == 1, "I/mA", "E/V", text);
}

// Colours -------------------------------------------------------------------------------------------------

uint32_t AttenuateColor(uint32_t c1, uint32_t c2, float factor) {
    // The factor is a 32-bit float, its replacement too (0.9f is a little below 0.9).
    float f = factor;
    if (std::isnan(f) || f < 0 || f > 1) f = 0.9f;
    // Example: from 0 to 255 with 0.9f gives 229.499994, hence 229, whereas an exact 0.9 would
    // give 229.5 and round to 230.
    auto mix = [f](int a, int b) { return Clamp255(std::nearbyint(a + (b - a) * double(f))); };
    return Rgb(mix(Red(c1), Red(c2)), mix(Green(c1), Green(c2)), mix(Blue(c1), Blue(c2)));
}

uint32_t ShiftColor(uint32_t color, int8_t delta, bool keepEdges) {
    int d = delta;
    // Black cannot get darker, so the sign is turned: delta -20 becomes +40 and gives 0x282828.
    // The int copy matters, as -128 becomes 256, which int8_t cannot hold. With keepEdges the zero
    // components then stay at 0, so black remains black.
    if ((color & 0xFFFFFF) == 0 && d < 0) d = -2 * d;
    auto shift = [&](int c) {
        if (keepEdges && ((c == 0 && d > 0) || (c == 255 && d < 0))) return c;
        return std::clamp(c + d, 0, 255);
    };
    return Rgb(shift(Red(color)), shift(Green(color)), shift(Blue(color)));
}

// Vocabularies --------------------------------------------------------------------------------------------

std::string ConnectionModeToText(uint8_t mode) {
    switch (mode) {
    case kConnectionStandard:
        return "standard";
    case kConnectionCEToGround:
        return "CE to ground";
    case kConnection48VControl:
        return "+/-48V control";
    case kConnection14VControl:
        return "-3V;+14V control";
    case kConnectionWEToGround:
        return "WE to ground";
    default:
        return "unknown";
    }
}

// Returns 255 for "unknown", the text ConnectionModeToText gives for 255, so that value survives
// the round trip.
uint8_t TextToConnectionMode(const std::string& text) {
    if (SameText(text, "standard") || SameText(text, "standart")) return 0;
    if (SameText(text, "CE to ground")) return 1;
    if (SameText(text, "+/-48V control")) return 2;
    if (SameText(text, "-3V;+14V control") || SameText(text, "-5V;+15V control")) return 3;
    if (SameText(text, "WE to ground")) return 4;
    return 255;
}

// The text is filled in even for an invalid code, so valid is the only sign that "Both" is a
// substitute.
void EdgeToText(uint8_t code, bool& valid, std::string& text) {
    valid = code <= 2;
    text = code == 1 ? "Rising" : (code == 2 ? "Falling" : "Both");
}

uint8_t TextToEdge(const std::string& text, bool& valid) {
    valid = true;
    if (SameText(text, "Both")) return 0;
    if (SameText(text, "Rising")) return 1;
    if (SameText(text, "Falling")) return 2;
    valid = false;
    return 0;
}

void SeparatorToText(char separator, std::string& text) {
    if (separator == '\t')
        text = "Tab";
    else if (separator == ' ')
        text = "Space";
    else
        text = std::string(1, separator);
}

// The two words must be tested before the first character is taken, otherwise "Tab" would read as
// 'T'.
char TextToSeparator(const std::string& text) {
    if (text == "Tab") return '\t';
    if (text == "Space") return ' ';
    return text.empty() ? '\0' : text[0];
}

// Files, channels, impedance ---------------------------------------------------------------------------

bool RecycleFile(const std::string& fileName, bool confirm) {
    std::error_code ec;
    // The error_code overload reports a failed file query as false instead of throwing.
    // Directories are refused too, as they are not regular files.
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return false;
    try {
        if (confirm) {
            const int answer = platform::MessageBoxes().ShowMessageBox(
                "Move file " + platform::ReadableName(fileName) + " to the trash ?", "Confirm",
                platform::MB_YESNO | platform::MB_ICONQUESTION);
            if (answer != platform::IDYES) return false;
        }
        std::string error;
        if (platform::MoveToTrash(fileName, error)) return true;
        MyMessageBox("Cannot recycle file " + platform::ReadableName(fileName) + " : " + error + " !",
                     "Error", 48);
        return false;
    } catch (const std::exception& e) {
        MyMessageBox("Cannot recycle file " + platform::ReadableName(fileName) + " : " + e.what() + " !",
                     "Error", 48);
        return false;
    }
}

bool FindChannelOfFile(const std::string& fileName, int /*maxLength*/, int& channel, int& entry) {
    channel = 0;
    entry = 0;
    try {
        // The lock is taken before the readiness test and held for the whole search, so the names
        // compared by reference stay protected until the function returns.
        std::lock_guard lock(ChannelTablesLock());
        if (!GlobalTablesReady()) return false;
        const TDeviceFlags& flags = DeviceFlags();
        for (int c = 1; c <= kChannelCount; ++c) {
            const TDeviceRecord& rec = DeviceTable(c);
            // Channels count from 1 in the tables but from 0 in ChannelPresent, hence c - 1.
            if (!flags.ChannelPresent[c - 1] || rec.Active == 0 || rec.EntryCount == 0) continue;
            // The recorded count is capped at the table size so that a larger value cannot lead
            // the loop past the last entry.
            const int last = std::min<int>(rec.EntryCount, kFileEntryCount);
            for (int e = 1; e <= last; ++e) {
                const std::string& name = ChannelFileTable(c, e).FileData.FileName;
                bool match = SameText(name, fileName);
                // The numbered name is built only when the plain name did not match. The lowest
                // channel, then its lowest entry, wins if several record the file.
                if (!match && rec.GroupNumber != 0 && rec.GroupRole == 2)
                    match = SameText(fileio::MakeNumberedFileName(name, static_cast<uint8_t>(c)), fileName);
                if (match) {
                    channel = c;
                    entry = e;
                    return true;
                }
            }
        }
    } catch (...) {
    }
    channel = 0;
    entry = 0;
    return false;
}

// Phase is replaced by degrees, so a second call on the same values needs it set to radians again.
// With EAmplitude 2, IAmplitude 0.5 and Phase pi/6, ZModulus is 4, ZRe about 3.464, ZIm -2 and
// Phase 30.
bool CalcImpedanceFromAmplitudes(ImpedanceValues& values) {
    // The limit is about the smallest positive float, so this mainly stops a division by zero. It
    // stands before the first write, leaving the values untouched.
    if (std::fabs(values.IAmplitude) <= 1.5e-45f) return false;
    const double phi = values.Phase;
    values.ZModulus = values.ZRe = values.ZIm = 0;
    values.YPhase = values.YModulus = values.YRe = values.YIm = 0;

    values.ZModulus = static_cast<float>(double(values.EAmplitude) / double(values.IAmplitude));
    if (!std::isfinite(values.ZModulus)) return false;
    values.ZRe = static_cast<float>(std::cos(phi) * values.ZModulus);
    values.ZIm = static_cast<float>(-std::sin(phi) * values.ZModulus);
    values.Phase = static_cast<float>(phi * 180.0 / std::numbers::pi);

    // A zero modulus skips the reciprocal: the admittance stays at the zeros set above and the
    // call still succeeds.
    if (std::fabs(values.ZModulus) > 1.5e-45f) {
        values.YModulus = static_cast<float>(1.0 / double(values.ZModulus));
        if (!std::isfinite(values.YModulus)) return false;
    }
    values.YPhase = -values.Phase;
    values.YRe = static_cast<float>(std::cos(-phi) * values.YModulus);
    values.YIm = static_cast<float>(std::sin(-phi) * values.YModulus);
    return true;
}

bool IsUserRepresentationName(const std::string& name) {
    // The function is fetched once into a local, so the test and the call use the same one.
    const auto check = FoundationServices().UserRepresentationName.Get();
    return check ? check(name) : false;
}

} // namespace lu::foundation
