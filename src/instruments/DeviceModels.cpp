// Models, amplifiers and the current-range sets of the instrument catalogue, and the grouping
// helpers over the channel tables.
#include "instruments/InstrumentCatalogue.h"

#include "foundation/GlobalTables.h"
#include "foundation/LuMessages.h"
#include "ondlib_codes.h"

#include <algorithm>

namespace lu::instruments {
namespace {

// The position of a name is its model code, so a name inserted in the middle would shift the codes
// after it. "Tolmar" stands at both 3 and 10; GetDeviceTypeCode skips TolmarAlias so that the name
// gives one code.
const char* const kModels[32] = {
    "XLQ",    "XLQ2",  "Dw",      "Tolmar",  "Hx-61",   "XLQ3",  "Rk",    "Pn-31", "Wd-41", "Wd-42", "Tolmar",
    "Fq-72S", "XLQ4",  "Tz-11",   "Tz-13",   "Fq-71S",  "Tz-16", "Yr-51", "Pn-32", "Yr-52", "Rk-16", "Tz-14",
    "Dw-2",   "Tz-12", "Optel-L", "unknown", "unknown", "Tz-15", "Dw-21", "Dw-22", "Dw-23", "Dw-24"};

// Range numbers below 0 ask for the shunt; kNoRange marks an amplifier without a number.
constexpr int32_t kNoRange = -1000;
// Stays inside GetAmpExtPCcode, which replaces it with kNoRange before trying the shunt, so a
// shunt that matches nothing counts as "no number".
constexpr int32_t kByShunt = -1001;

struct TAmplifier {
    const char* Long;
    const char* Short;
    bool ModelPrefix; // the labels follow the model name directly
    int32_t Range;
};

// Indexed by amplifier code, 0 to 42. AmplifierLabel and GetAmpExtPCcode hold these bounds as
// literals, which must follow when the table grows.
const TAmplifier kAmplifiers[43] = {
    {"", "", false, 0},
    {"Qb-02", " 2A", true, 4},
    {"Qb-01", " 1A", true, 5},
    {"Qb-03", " 5A", true, 6},
    {"Qb-04", " 10A", true, 7},
    {"Qb-05", " 20A", true, 8},
    {"100 mA 40 V", "100 mA 40 V", false, 16},
    {"Low Current", "Low Current", false, kByShunt},
    {"Qb-06", " 80A", true, 26},
    {"Qb-07", " 4AI", true, 27},
    {"", "", false, kNoRange},
    {"Qb-07", " 4AI", true, 29},
    {"Low Current", "Low Current", false, kByShunt},
    {"", "", false, kNoRange},
    {"", "", false, kNoRange},
    {"", "", false, kNoRange},
    {"Qb-09", " 8AI", true, 36},
    {"Qb-10", "", false, kByShunt},
    {"Qb-11", "", false, 48},
    {"Qb-12", "", false, 49},
    {"Qb-13", "", false, 50},
    {"Qb-08", "", false, 51},
    {"Qb-03", "", false, 61},
    {"Qb-04", "", false, 62},
    {"Qb-05", "", false, 63},
    {"Qb-14", "", false, 64},
    {"coin cell holder", "", false, 0},
    {"Qb-30", "", false, 65},
    {"Qb-15", "", false, 66},
    {"Qb-16", "", false, 67},
    {"Qb-17", "", false, 68},
    {"Qb-18", "", false, 69},
    {"Qb-19", "", false, 70},
    {"Qb-20", "", false, 71},
    {"Qb-21", "", false, 72},
    {"Qb-22", "", false, 73},
    {"Qb-23", "", false, 74},
    {"Qb-24", "", false, 75},
    {"Qb-25", "", false, 76},
    {"Qb-26", "", false, 77},
    {"Qb-27", "", false, 78},
    {"Qb-28", "", false, 79},
    {"Qb-29", "", false, 80},
};

// The models of the middle generation: current ranges 9..15, and range 0 read back means "none".
bool IsMiddleGeneration(int32_t m) {
    constexpr int32_t kMiddle[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 17, 18, 19, 22, 28, 29, 30, 31};
    return std::find(std::begin(kMiddle), std::end(kMiddle), m) != std::end(kMiddle);
}

// Both ends are included, so Span(15, 15) is range 15 alone.
TIRangeSet Span(int from, int to) {
    TIRangeSet s;
    for (int r = from; r <= to; ++r)
        s.set(static_cast<size_t>(r));
    return s;
}

TIRangeSet Model0Set() {
    return Span(1, 3);
}
TIRangeSet Model2Set() {
    return Span(17, 19);
}
TIRangeSet MiddleSet() {
    return Span(9, 15);
}
TIRangeSet NewestSet() {
    return Span(37, 45) | Span(15, 15);
}

// Code 1 on model 1 gives "XLQ2Qb-02" as the long label and "XLQ2 2A" as the short one, while code
// 6 gives "100 mA 40 V" without a model name. A code outside either table, or an entry without
// that label, gives an empty text.
std::string AmplifierLabel(int32_t ampCode, int32_t modelCode, bool shortLabel) {
    if (modelCode < 0 || modelCode >= 32 || ampCode < 0 || ampCode > 42) return {};
    const TAmplifier& a = kAmplifiers[ampCode];
    const std::string label = shortLabel ? a.Short : a.Long;
    if (label.empty()) return {};
    if (!a.ModelPrefix) return label;
    return (GetDeviceTypeName(modelCode) + label).substr(0, 255);
}

} // namespace

std::string GetDeviceTypeName(int32_t modelCode) {
    return modelCode >= 0 && modelCode < 32 ? kModels[modelCode] : "unknown";
}

int32_t GetDeviceTypeCode(const std::string& name) {
    // The table spells it "Dw-2" and the loop matches whole names exactly, so this spelling needs
    // its own test.
    if (name == "Dw2") return ondlib::model::Dw2;
    for (int32_t c = 0; c < 32; ++c)
        if (c != ondlib::model::TolmarAlias && name == kModels[c]) return c;
    return ondlib::model::Unknown;
}

bool IsCurrentRangeOffsetModel(int32_t m) {
    return IsMiddleGeneration(m);
}

bool IsRefusedModel(int32_t m) {
    return m == ondlib::model::Dw2 || m == ondlib::model::OptelL || m == ondlib::model::Dw3;
}

const std::vector<std::string>& VirtualModelNames() {
    static const std::vector<std::string> names = {"Tz-11", "Tz-13", "XLQ3",  "XLQ2",  "Tolmar", "Rk",
                                                   "Rk-16", "Pn-31", "Yr-51", "Tz-14", "Tz-15",  "Tz-16"};
    return names;
}

std::string GetAmplifierName(int32_t ampCode, int32_t modelCode) {
    return AmplifierLabel(ampCode, modelCode, false);
}

std::string GetAmplifierShortName(int32_t ampCode, int32_t modelCode) {
    return AmplifierLabel(ampCode, modelCode, true);
}

// Only the entries marked kByShunt depend on the shunt; for the others it serves just the error
// text. When no number is found the result is 0, with a warning box if showError is set.
int32_t GetAmpExtPCcode(int32_t ampCode, bool showError, int32_t shunt) {
    int32_t range = kNoRange;
    if (ampCode >= 0 && ampCode <= 42) {
        range = kAmplifiers[ampCode].Range;
        if (range == kByShunt) {
            range = kNoRange;
            // The shunts run downwards from -1: 19 - (-1) = 20 up to 19 - (-6) = 25, and likewise
            // 30 to 35 on the next line. GetIRangeSet adds the same two spans, so offsets and
            // spans must change together.
            if (ampCode == ondlib::amp::LowCurrent && shunt >= -6 && shunt <= -1) range = 19 - shunt;
            if (ampCode == ondlib::amp::LowCurrentSeries4 && shunt >= -6 && shunt <= -1) range = 29 - shunt;
            if (ampCode == ondlib::amp::Qb10 && shunt == 7) range = 47;
            if (ampCode == ondlib::amp::Qb10 && shunt == 8) range = 46;
        }
    }
    if (range != kNoRange) return range;
    if (showError)
        foundation::MyMessageBox("GetAmpExtPCcode() error XLQampl=" + std::to_string(ampCode) +
                                     ", XLQshunt=" + std::to_string(shunt) + " !",
                                 "Error", platform::MB_ICONWARNING);
    return 0;
}

// Stands in for an unknown shunt: -1 gives range 20 or 30 for the low-current amplifiers, and 7
// gives range 47 for Qb10.
int32_t GetAmpExtPCcode(int32_t ampCode, bool showError) {
    return GetAmpExtPCcode(
        ampCode, showError,
        ampCode == ondlib::amp::LowCurrent || ampCode == ondlib::amp::LowCurrentSeries4 ? -1 : 7);
}

// Codes 22 to 25 map one to one onto models 28 to 31, so 24 gives 30. On false, as for codes 1 to
// 5, modelCode is left as it was and GetIRangeSet falls back to the union of the model sets.
bool InferModelFromAmplifier(int32_t a, int32_t& modelCode) {
    if ((a >= 6 && a <= 9) || a == 11 || a == 12 || (a >= 16 && a <= 19))
        modelCode = 1;
    else if (a == 20 || a == 21 || a == 27)
        modelCode = 16;
    else if (a >= 22 && a <= 25)
        modelCode = 28 + (a - 22);
    else if (a >= 28 && a <= 31)
        modelCode = 20;
    else
        return false;
    return true;
}

// Works in three steps: the base set of the model, the change for the amplifier, then the change
// for the cable. The amplifiers in the switch fix their ranges whatever the model and return
// before the cable step. Both outputs are written on every path; modelCode is a copy, so an
// inferred model does not reach the caller.
void GetIRangeSet(int32_t modelCode, bool modelKnown, int32_t ampCode, int32_t cableType, TIRangeSet& set,
                  int32_t& defaultRange) {
    set.reset();
    switch (ampCode) {
    case ondlib::amp::Booster100mA40V:
    case ondlib::amp::Booster80A:
        defaultRange = ampCode == ondlib::amp::Booster100mA40V ? 16 : 26;
        set.set(static_cast<size_t>(defaultRange));
        return;
    case ondlib::amp::Qb10:
        set = Span(46, 47);
        defaultRange = 46;
        return;
    case ondlib::amp::Qb11:
    case ondlib::amp::Qb12:
        defaultRange = ampCode == ondlib::amp::Qb11 ? 48 : 49;
        set.set(static_cast<size_t>(defaultRange));
        return;
    default:
        break;
    }
    if (!modelKnown) modelKnown = InferModelFromAmplifier(ampCode, modelCode);
    if (modelKnown) {
        if (modelCode == ondlib::model::XLQ) {
            set = Model0Set();
            defaultRange = 1;
        } else if (modelCode == ondlib::model::Dw) {
            set = Model2Set();
            defaultRange = 17;
        } else if (IsMiddleGeneration(modelCode)) {
            set = MiddleSet();
            // Leaves 10 to 15, which still holds the default 11. The Booster1A test for range 9
            // further down then fails for this model.
            if (modelCode == ondlib::model::Dw2) set.reset(9);
            defaultRange = 11;
        } else {
            set = NewestSet();
            defaultRange = 39;
        }
    } else {
        set = Model0Set() | Model2Set() | MiddleSet() | NewestSet();
        defaultRange = 1;
    }
    // From the full middle set 9 to 15, LowCurrent leaves 9 to 12 and 15 and adds 20 to 25. The
    // default range is not touched, so it must not be one of the two removed here.
    if (ampCode == ondlib::amp::LowCurrent || ampCode == ondlib::amp::LowCurrentSeries4) {
        set.reset(13);
        set.reset(14);
        set |= ampCode == ondlib::amp::LowCurrent ? Span(20, 25) : Span(30, 35);
    } else if (ampCode == ondlib::amp::Booster1A && set.test(9)) {
        // The booster's range replaces the model's own. When the set lacks range 9 the chain goes
        // on to the later branches, and the last of them only adds a range.
        set.reset(9);
        set.set(5);
    } else if (ampCode == ondlib::amp::Booster1A48V && set.test(37)) {
        set.reset(37);
        set.set(50);
    } else if (ampCode >= 1 && ampCode <= 26) {
        const int32_t range = GetAmpExtPCcode(ampCode, true);
        if (range >= 0 && range <= 71) set.set(static_cast<size_t>(range));
    }
    // Comes after the amplifier changes. The newest set, 15 and 37 to 45, becomes 15, 37 to 40 and
    // 52 to 60, so its default 39 stays a member.
    if (cableType == 2) {
        set &= ~Span(41, 45);
        set |= Span(52, 60);
    }
}

std::vector<int32_t> IRangeSetMembers(const TIRangeSet& set) {
    std::vector<int32_t> out;
    for (size_t r = 0; r < set.size(); ++r)
        if (set.test(r)) out.push_back(static_cast<int32_t>(r));
    return out;
}

bool IsSeriesWithFlag() {
    constexpr bool kSeriesSwitch = false;
    if (!kSeriesSwitch || !foundation::GlobalTablesReady()) return false;
    std::lock_guard lock(foundation::ChannelTablesLock());
    const uint8_t m = foundation::DeviceFlags().ModelCode;
    return m >= 28 && m <= 31;
}

int CountFlaggedChannels() {
    const int n = std::min<int>(kFlaggedCount, foundation::kChannelCount);
    if (n == 0 || !foundation::GlobalTablesReady()) return 0;
    std::lock_guard lock(foundation::ChannelTablesLock());
    int count = 0;
    for (int k = 1; k <= n; ++k)
        if (foundation::DeviceFlags().ChannelPresent[static_cast<size_t>(k - 1)]) ++count;
    return count;
}

// Group number 0 means no group, and role 0 marks the lead. An ungrouped channel, a lead and a
// member whose lead is not found all give n back; a number outside 1 to kChannelCount gives 0. The
// scan runs upwards, so the lowest-numbered match wins.
int GetGroupLeadChannel(int n) {
    if (n < 1 || n > foundation::kChannelCount) return 0;
    if (!foundation::GlobalTablesReady()) return n;
    std::lock_guard lock(foundation::ChannelTablesLock());
    const uint8_t g = foundation::DeviceTable(n).GroupNumber;
    if (g == 0 || foundation::DeviceTable(n).GroupRole != 0) return n;
    for (int i = 1; i <= foundation::kChannelCount; ++i)
        if (foundation::BatchRec(i).GroupNumber == g && foundation::DeviceTable(i).GroupRole == 0) return i;
    return n;
}

uint8_t GetGroupChannelByte(int n) {
    // GetGroupLeadChannel takes ChannelTablesLock itself, so it is called before the lock is taken
    // here. Its 0 for an invalid n is caught by the next test, before BatchRec is indexed.
    const int lead = GetGroupLeadChannel(n);
    if (lead < 1 || lead > foundation::kChannelCount || !foundation::GlobalTablesReady()) return 0;
    std::lock_guard lock(foundation::ChannelTablesLock());
    return foundation::BatchRec(lead).Option;
}

} // namespace lu::instruments
