/*
 * Turns constant tables of option codes and texts into converter objects and searches them entry
 * by entry. InitialiseCodeConverters walks kTables and fills the array behind Converters() through
 * Add, and the accessors at the end each hand out one slot of that array, picked by its EConverter
 * index. A guarded lookup reports a miss through Refuse, whose exception Guarded turns into the
 * fallback passed to it. The tables must be built before the first lookup, since an unbuilt
 * converter has no entries and answers with fallbacks.
 */
#include "foundation/CodeConverters.h"

#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnitTexts.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace lu::foundation {

namespace {

constexpr const char* kCodeConvertersClass = "TCodeConverter";
// Limit in bytes for converter names and entry texts; longer ones are cut without a message.
constexpr size_t kMaxText = 255;

std::string NotDefinedCode(const std::string& name) {
    return "Selected code not defined into " + name + " list !";
}
std::string NotDefinedText(const std::string& name) {
    return "Selected text not defined into " + name + " list !";
}

// Must be called inside Guarded, which keeps the exception from the caller. Being noreturn, it
// lets the lookups use the found entry right after the null test and lets FCodeToKCode end without
// a return value.
[[noreturn]] void Refuse(const std::string& text) {
    throw EResult::CreateText(text);
}

} // namespace

TCodeConverter::TCodeConverter(std::string name) : ConverterName(std::move(name)) {
    if (ConverterName.size() > kMaxText) ConverterName.resize(kMaxText);
}

// The code is not checked against the entries, so it may be set before they are added, as
// InitialiseCodeConverters does.
void TCodeConverter::DefineDefault(int32_t code) {
    Default = code;
}

// Goes through the logged lookup: a default without an entry gives "" and a log line. For IRange
// the default 10 gives "1 A".
std::string TCodeConverter::GetDefault() const {
    return CvtToText(Default);
}

// The name stays, so messages after a Clear still tell which list was asked.
void TCodeConverter::Clear() {
    Items.clear();
    Default = 0;
}

// The pointer leads into Items and is valid only until the next Add, Clear or assignment of the
// converter.
const TCodeEntry* TCodeConverter::FindKCode(int32_t kCode) const {
    for (const auto& e : Items)
        if (e.KCode == kCode) return &e;
    return nullptr;
}

// Compares with the stored text, that is after the transliteration and cut made by Add. Where
// texts repeat, the earliest entry wins: "Tolmar" is found as device 3, not 10.
const TCodeEntry* TCodeConverter::FindText(const std::string& text) const {
    for (const auto& e : Items)
        if (e.Text == text) return &e;
    return nullptr;
}

bool TCodeConverter::Add(int32_t kCode, int32_t fCode, const std::string& text, float value) {
    return Guarded(kCodeConvertersClass, "Add", {kCode, fCode, text}, false, [&] {
        // The converted form is what gets stored, so with AsciiMicro set a lookup by text must ask
        // for "1 uA". Changing AsciiMicro later leaves existing entries as they are until the
        // tables are rebuilt.
        std::string stored = AsciiMicro ? SpecialCharsToAscii(text) : text;
        // Cut after the conversion, so that the limit holds for the text actually stored.
        if (stored.size() > kMaxText) stored.resize(kMaxText);
        // Only the instrument code has to be unique. Repeated file codes and texts are accepted,
        // and the lookups by them return the first.
        if (FindKCode(kCode))
            Refuse("Cannot add code into " + ConverterName + " list. Doublons are not allowed !");
        Items.push_back(TCodeEntry{kCode, fCode, std::move(stored), value});
        return true;
    });
}

std::string TCodeConverter::CvtToText(int32_t kCode) const {
    return Guarded(kCodeConvertersClass, "CvtToText", {kCode}, std::string(), [&] {
        const TCodeEntry* e = FindKCode(kCode);
        if (!e) Refuse(NotDefinedCode(ConverterName));
        return e->Text;
    });
}

int32_t TCodeConverter::CvtToCode(const std::string& text) const {
    // The fallback is the current default, so the result alone does not tell a miss from a real
    // match. A caller that needs the difference can use FindText.
    return Guarded(kCodeConvertersClass, "CvtToCode", {text}, Default, [&] {
        const TCodeEntry* e = FindText(text);
        if (!e) Refuse(NotDefinedText(ConverterName));
        return e->KCode;
    });
}

int32_t TCodeConverter::KCodeToFCode(int32_t kCode) const {
    // The fallback here is -1 and not the default, which is an instrument code. In IRange -1 is
    // also a regular file code, that of "none", so there -1 does not prove a miss.
    return Guarded(kCodeConvertersClass, "KCodeToFCode", {kCode}, int32_t{-1}, [&] {
        const TCodeEntry* e = FindKCode(kCode);
        if (!e) Refuse(NotDefinedCode(ConverterName));
        return e->FCode;
    });
}

int32_t TCodeConverter::FCodeToKCode(int32_t fCode) const {
    // Searches the file codes directly. In Filter, file code 0 gives instrument code 1 ("50 kHz"),
    // while an unlisted file code 7 is logged and gives the default, 1 as well.
    return Guarded(kCodeConvertersClass, "FCodeToKCode", {fCode}, Default, [&] {
        for (const auto& e : Items)
            if (e.FCode == fCode) return e.KCode;
        Refuse(NotDefinedCode(ConverterName));
    });
}

float TCodeConverter::GetValue(int32_t kCode) const {
    // A result of 0 can mean a missing entry or one without a full scale, such as "Auto range" in
    // ERange.
    const TCodeEntry* e = FindKCode(kCode);
    return e ? e->Value : 0.0f;
}

// ---------------------------------------------------------------------------------------------------
// The global converters, as data.

namespace {

// Constant form of a TCodeEntry; the text becomes an owned string only when Add copies it.
struct TCodeRow {
    int32_t KCode;
    int32_t FCode;
    const char* Text;
    float Value;
};

// A row whose file code equals its instrument code.
constexpr TCodeRow C(int32_t code, const char* text, float value = 0.0f) {
    // With the value left out the entry has no full scale: C(3, "Auto range") gives codes 3 and 3
    // and value 0.
    return TCodeRow{code, code, text, value};
}
// A row with its own file code.
constexpr TCodeRow KF(int32_t kCode, int32_t fCode, const char* text) {
    // Needed where the two numberings differ: KF(2, 4, "WE to Ground") is 2 for the instrument and
    // 4 in files.
    return TCodeRow{kCode, fCode, text, 0.0f};
}

struct TTable {
    const char* Name;
    int32_t DefaultCode;
    // The list only refers to its rows, which live as long as the static table they initialise.
    std::initializer_list<TCodeRow> Rows;
};

// Index into both kTables and the converter array, so the enumerators must stand in the same order
// as the tables. A swap would compile and make an accessor return another list.
enum EConverter : size_t {
    cAmplifier,
    cERange,
    cIRange,
    cLed,
    cBandwidth,
    cDevice,
    cFilter,
    cElectrodeConnection,
    cInstrumentGround,
    cCoulometry,
    cLCMeasurement,
    cOptionError,
    cPotGalMode,
    cIRCompMode,
    cVersusE,
    cVersusI,
    cTestVar,
    cTestSign,
    cTestLogic,
    cTestExit,
    // Stays last: it sizes both arrays. An enumerator added without its table would leave an entry
    // with a null Name, from which no converter can be built.
    cConverterCount
};

// Built in this order; entries in the order of addition (earlier entries win on shared texts).
const TTable kTables[cConverterCount] = {
    {"Amplifier",
     0,
     {C(0, "none"),
      C(1, "Booster 2A"),
      C(2, "Booster 1A"),
      C(3, "Booster 5A"),
      C(4, "Booster 10A"),
      C(5, "Booster 20A"),
      C(6, "Booster 100mA/40V"),
      C(7, "Low-current"),
      C(8, "Booster 80A"),
      C(9, "Booster 4A"),
      C(10, "Fq"),
      C(11, "Booster 4A"),
      C(12, "Low-current"),
      C(13, "unknown"),
      C(15, "none"),
      C(14, "MUIC"),
      C(16, "Booster 8A"),
      C(17, "Load 500W"),
      C(19, "Load 2000W"),
      C(18, "Booster 100A/5V"),
      C(20, "Booster 1A/48V"),
      C(21, "Booster 4A/10V"),
      C(26, "Booster 10A/5V")}},
    {"ERange",
     2,
     {C(5, "+/-25 mV", 0.025f), C(6, "+/-250 mV", 0.25f), C(0, "+/-2.5 V", 2.5f), C(1, "+/-5 V", 5.0f),
      C(2, "+/-10 V", 10.0f), C(7, "+/-15 V", 15.0f), C(8, "+/-30 V", 30.0f), C(9, "+/-50 V", 50.0f),
      C(10, "0 V ; +5 V", 5.0f), C(3, "Auto range"), C(4, "Custom")}},
    {"IRange",
     10,
     {C(-1, "none"), C(14, "1 pA", 1e-12f), C(13, "10 pA", 1e-11f), C(0, "100 pA", 1e-10f),
      C(1, "1 nA", 1e-9f), C(2, "10 nA", 1e-8f), C(3, "100 nA", 1e-7f),
      C(4,
        "1 \xB5"
        "A",
        1e-6f),
      C(5,
        "10 \xB5"
        "A",
        1e-5f),
      C(6,
        "100 \xB5"
        "A",
        1e-4f),
      C(7, "1 mA", 1e-3f), C(8, "10 mA", 1e-2f), C(9, "100 mA", 1e-1f), C(10, "1 A", 1.0f), C(11, "Booster"),
      C(12, "Auto range")}},
    {"Led",
     0,
     {C(0, "none"), C(1, "280 nm"), C(2, "400 nm"), C(3, "425 nm"), C(4, "435 nm"), C(5, "464 nm"),
      C(6, "470 nm"), C(7, "501 nm"), C(8, "525 nm"), C(9, "594 nm"), C(10, "615 nm"), C(11, "621 nm"),
      C(12, "623 nm"), C(13, "630 nm"), C(14, "740 nm"), C(15, "880 nm"), C(16, "940 nm")}},
    {"Bandwidth",
     5,
     {C(0, "0"), C(1, "1"), C(2, "2"), C(3, "3"), C(4, "4"), C(5, "5"), C(6, "6"), C(7, "7"), C(8, "8"),
      C(9, "9")}},
    // The texts are stored in the options file and differ from the catalogue's model names on purpose.
    // Models 28 to 31 follow the catalogue, so that such an instrument is saved by name like the others;
    // 25 stays undefined.
    {"Device", 255, {C(255, "unknown"), C(0, "XLQ"),     C(1, "XLQ2"),     C(2, "Dw"),      C(22, "Dw2"),
                     C(3, "Tolmar"),    C(10, "Tolmar"), C(4, "Hx-61"),    C(5, "XLQ3"),    C(6, "Rk"),
                     C(7, "Pn-31"),     C(8, "Wd-41"),   C(9, "Wd-42"),    C(11, "Fq-72S"), C(12, "XLQ4"),
                     C(13, "Tz-11"),    C(23, "Tz-12"),  C(14, "Tz-13"),   C(15, "Fq71S"),  C(16, "Tz-16"),
                     C(17, "Yr-51"),    C(18, "Pn-32"),  C(24, "Optel-L"), C(19, "Yr-52"),  C(21, "Tz14"),
                     C(20, "Rk-16"),    C(27, "Tz-15"),  C(26, "Dw-3"),    C(28, "Dw-21"),  C(29, "Dw-22"),
                     C(30, "Dw-23"),    C(31, "Dw-24")}},
    {"Filter", 1, {KF(0, 3, "<none>"), KF(1, 0, "50 kHz"), KF(2, 1, "1 kHz"), KF(3, 2, "5 Hz")}},
    {"Electrode Connection",
     0,
     {KF(0, 0, "Standard"), KF(1, 1, "CE to Ground"), KF(2, 4, "WE to Ground"), KF(3, 2, "+/-48V Control")}},
    {"Instrument Ground", 0, {C(0, "Grounded"), C(1, "Floating")}},
    {"Coulometry", 0, {C(0, "Software"), C(1, "Hardware")}},
    {"LC measurement", 1, {C(0, "Standard"), C(1, "High speed scan")}},
    {"Option Error Codes",
     0,
     {C(0, "Option no error"), C(1, "Option change"), C(100, "Amplifier 4A/10V error"),
      C(101, "Amplifier 4A/10V overload temperature"), C(102, "Amplifier 4A/10V invalid power"),
      C(103, "Amplifier 4A/10V power fail"), C(200, "Amplifier 1A/48V error"),
      C(201, "Amplifier 1A/48V overload temperature"), C(202, "Amplifier 1A/48V invalid power"),
      C(203, "Amplifier 1A/48V power fail"), C(300, "Amplifier 10A/5V error"),
      C(301, "Amplifier 10A/5V overload temperature"), C(302, "Amplifier 10A/5V invalid power"),
      C(303, "Amplifier 10A/5V power fail")}},
    {"POT / GAL mode", 0, {C(0, "Potentiostatic"), C(1, "Galvanostatic")}},
    {"IR compensation mode", 0, {C(0, "Soft"), C(1, "Hard")}},
    {"Versus E codes", 0, {C(0, "Eref"), C(1, "Einit"), C(3, "Eprev"), C(2, "Eoc")}},
    {"Versus I codes", 0, {C(0, "None"), C(1, "Iinit"), C(2, "Iprev")}},
    {"Test Var codes", 0, {C(0, "E"), C(1, "IN 1"), C(2, "IN 2"), C(3, "I"), C(4, "Q")}},
    {"Test Sign codes", 0, {C(0, "<"), C(1, ">")}},
    {"Test Logic codes", 0, {C(0, "OR"), C(1, "AND")}},
    {"Test Exit codes", 0, {C(0, "Next Sequence"), C(1, "Next Technique"), C(2, "Stop Experiment")}},
};

std::array<TCodeConverter, cConverterCount>& Converters() {
    // Made on the first call and never moved, so references from the accessors stay valid through
    // a rebuild, while pointers to entries do not.
    static std::array<TCodeConverter, cConverterCount> converters;
    return converters;
}

} // namespace

void InitialiseCodeConverters() {
    auto& all = Converters();
    for (size_t i = 0; i < cConverterCount; ++i) {
        const TTable& table = kTables[i];
        // Assigning a new converter drops the entries of an earlier run; otherwise Add would
        // refuse every row as a repeat. It also resets the default to 0, so DefineDefault has to
        // follow.
        all[i] = TCodeConverter(table.Name);
        all[i].DefineDefault(table.DefaultCode);
        // The result of Add is not looked at: a row repeating an instrument code is logged and
        // left out, and the build goes on.
        for (const TCodeRow& row : table.Rows)
            all[i].Add(row.KCode, row.FCode, row.Text, row.Value);
    }
}

// The converters themselves remain, so a later lookup is still possible but finds nothing and
// gives its fallback, with the default now 0.
void FinaliseCodeConverters() {
    for (auto& c : Converters())
        c.Clear();
}

const TCodeConverter& AmplifierCodes() {
    return Converters()[cAmplifier];
}
const TCodeConverter& ERangeCodes() {
    return Converters()[cERange];
}
const TCodeConverter& IRangeCodes() {
    return Converters()[cIRange];
}
const TCodeConverter& LedCodes() {
    return Converters()[cLed];
}
const TCodeConverter& BandwidthCodes() {
    return Converters()[cBandwidth];
}
// Code 25 has no entry: CvtToText(25) logs a miss and gives "".
const TCodeConverter& DeviceCodes() {
    return Converters()[cDevice];
}
const TCodeConverter& FilterCodes() {
    return Converters()[cFilter];
}
// File code 3 (LowVoltage14V in ConnectionModes.h) has no row here, so FCodeToKCode(3) logs a miss
// and gives 0, "Standard".
const TCodeConverter& ElectrodeConnectionCodes() {
    return Converters()[cElectrodeConnection];
}
const TCodeConverter& InstrumentGroundCodes() {
    return Converters()[cInstrumentGround];
}
const TCodeConverter& CoulometryCodes() {
    return Converters()[cCoulometry];
}
const TCodeConverter& LCMeasurementCodes() {
    return Converters()[cLCMeasurement];
}
const TCodeConverter& OptionErrorCodes() {
    return Converters()[cOptionError];
}
const TCodeConverter& PotGalModeCodes() {
    return Converters()[cPotGalMode];
}
const TCodeConverter& IRCompModeCodes() {
    return Converters()[cIRCompMode];
}
// Entries stand in the order 0, 1, 3, 2, so a position in Entries() must not be taken for a code:
// position 2 is "Eprev" with code 3.
const TCodeConverter& VersusECodes() {
    return Converters()[cVersusE];
}
const TCodeConverter& VersusICodes() {
    return Converters()[cVersusI];
}
const TCodeConverter& TestVarCodes() {
    return Converters()[cTestVar];
}
const TCodeConverter& TestSignCodes() {
    return Converters()[cTestSign];
}
const TCodeConverter& TestLogicCodes() {
    return Converters()[cTestLogic];
}
const TCodeConverter& TestExitCodes() {
    return Converters()[cTestExit];
}

} // namespace lu::foundation
