/*
 * Decides which settings the selected channels of an instrument can take, such as ranges,
 * bandwidth, connections and frequencies. CapabilityStateOf copies the device's caches and channel
 * selection into a state, and the rules read only that copy, so a new state is needed to see later
 * changes. Many answers have three values: 1 for yes on all channels, 2 for some of them and 0 for
 * no. GetAmplList counts boosters and boards for the rules that depend on them. When a master
 * channel is set, those counts cover the master alone, while some rules still look at the whole
 * selection.
 */
#include "instruments/CapabilityRules.h"

#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/LuDeviceComm.h"
#include "ondlib_codes.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"

namespace lu::instruments {

namespace expcode = catalogue::expcode;

namespace {

constexpr const char* kCapabilityRulesClass = "TDeviceComm";

// Channels are numbered from 1 and the arrays from 0, so this test protects the channel - 1
// indexing in the accessors. The upper limit must not exceed the length of those arrays.
bool Valid(int32_t channel) {
    return channel >= 1 && channel <= 16;
}

// 1 when every channel accepts, 2 when some do, 0 when none does.
template <class F> int32_t ThreeState(const std::vector<int32_t>& channels, F&& accepts) {
    size_t accepted = 0;
    for (int32_t ch : channels)
        if (accepts(ch)) ++accepted;
    // Tested first so that an empty list gives 0; otherwise 0 accepted of 0 channels would read as
    // "all". Two accepting channels of three give 2.
    if (accepted == 0) return 0;
    return accepted == channels.size() ? 1 : 2;
}

int32_t RangeOK(const TCapabilityState& s, int32_t code) {
    return ThreeState(s.ConsideredChannels(), [&](int32_t ch) {
        const TChannelInfos info = s.ChInfo(ch);
        // The booster range is refused on an unknown amplifier even when the channel's limits
        // include it.
        if (code == ondlib::irange::Booster && info.AmpCode == ondlib::amp::Unknown) return false;
        // Range codes are compared as ordered numbers with both limits included: with limits 3 and
        // 9, code 9 is accepted and code 10 is not.
        return !(info.MinIRange > code || info.MaxIRange < code);
    });
}

// Rules that test only this still give an answer when no channel is selected.
bool Closed(const TCapabilityState& s) {
    return !s.Connected;
}

bool ClosedOrEmpty(const TCapabilityState& s) {
    return !s.Connected || s.Channels.empty();
}

// Counts the whole selection even under a master, whereas N() is then 1.
int32_t SelectedCount(const TCapabilityState& s) {
    return static_cast<int32_t>(s.Channels.size());
}

// The count rule shared by the boosters: 0 when at least n channels have it, else 2.
int32_t SomeNotAll(int32_t count, int32_t n) {
    // With n = 4, four boosters give 0 and three give 2. Callers make sure that at least one
    // booster was found, since a count of 0 would also give 2.
    return count >= n ? 0 : 2;
}

// The potential range table shared by the working and counter electrode rules (without their own
// treatment of the codes 3 and 4).
int32_t ERangeTable(const TCapabilityState& s, int32_t range, const TAmplifierSummary& summary) {
    const bool series4 = IsSeries4Model(s.DeviceCode);
    const int32_t hv = series4 ? IsHighVoltage(s) : 0;
    switch (range) {
    case ondlib::erange::E2_5V:
    case ondlib::erange::E5V:
    case ondlib::erange::E0To5V:
        // A single high voltage channel is enough to refuse these ranges for the whole selection.
        return hv == 0 ? 1 : 0;
    case ondlib::erange::E10V:
        if (hv != 0) return 0;
        // An 80 A booster takes this range away from its channel: fitted on all considered
        // channels it gives 0, on some of them 2.
        if (summary.Booster80A > 0) return SomeNotAll(summary.Booster80A, s.N());
        return 1;
    case ondlib::erange::E25mV:
    case ondlib::erange::E250mV:
        return series4 && hv == 0 ? 1 : 0;
    case ondlib::erange::E50V:
        // With three channels selected, one at high voltage gives 2, three give 1 and none gives
        // 0. The callers turn an empty selection away first; here it would match a count of 0 and
        // give 1.
        if (hv > 0 && SelectedCount(s) > hv) return 2;
        if (SelectedCount(s) == hv) return 1;
        return 0;
    default:
        return 0;
    }
}

// The member pointer lets the board rules share one count over the whole selection. Only a field
// value of exactly 1 counts, and an empty selection gives 1, because 0 equals 0.
int32_t CountSelected(const TCapabilityState& s, int32_t TChannelInfos::*field) {
    int32_t count = 0;
    for (int32_t ch : s.Channels)
        if (s.ChInfo(ch).*field == 1) ++count;
    if (count == SelectedCount(s)) return 1;
    return count > 0 ? 2 : 0;
}

} // namespace

// A channel number outside the range yields a default record instead of reading past the array, so
// rules can pass selected numbers on unchecked. The two accessors below do the same.
TChannelInfos TCapabilityState::ChInfo(int32_t channel) const {
    return Valid(channel) ? ChInfos[static_cast<size_t>(channel - 1)] : TChannelInfos{};
}
TCurrentValues TCapabilityState::CurValue(int32_t channel) const {
    return Valid(channel) ? CurValues[static_cast<size_t>(channel - 1)] : TCurrentValues{};
}
THardwareConf TCapabilityState::HardConf(int32_t channel) const {
    return Valid(channel) ? HardConfs[static_cast<size_t>(channel - 1)] : THardwareConf{};
}

// Under a master only the master remains, and only if it is itself selected: channels 1, 2 and 3
// with master 2 give just 2.
std::vector<int32_t> TCapabilityState::ConsideredChannels() const {
    std::vector<int32_t> out;
    for (int32_t ch : Channels)
        if (Valid(ch) && (!HasMaster() || ch == Master)) out.push_back(ch);
    return out;
}

// The total that counts over the considered channels are compared with. It must follow the same
// master rule as ConsideredChannels, or "all" could not be told from "some".
int32_t TCapabilityState::N() const {
    return HasMaster() ? 1 : static_cast<int32_t>(Channels.size());
}

TCapabilityState CapabilityStateOf(const TDeviceComm& comm) {
    TCapabilityState s;
    // One call supplies all the device fields, so they belong to the same copy of the caches; the
    // selection is read separately afterwards.
    const TDeviceCommCaches caches = comm.GetCaches();
    s.Connected = caches.Connected;
    s.Virtual = caches.Virtual;
    s.DeviceCode = caches.DeviceCode;
    s.ChInfos = caches.ChInfos;
    s.CurValues = caches.CurValues;
    s.HardConfs = caches.HardConfs;
    comm.Selection().GetChannels(s.Channels, s.Master);
    return s;
}

std::vector<int32_t> GetAmplList(const TCapabilityState& s, TAmplifierSummary& summary) {
    // Cleared first, so a summary the caller uses again holds the counts of this call only.
    summary = TAmplifierSummary{};
    std::vector<int32_t> list;
    foundation::GuardedVoid(kCapabilityRulesClass, "GetAmplList", {}, [&] {
        for (int32_t ch : s.ConsideredChannels()) {
            const TChannelInfos info = s.ChInfo(ch);
            if (info.LCBoard != 0) ++summary.LCBoards;
            if (info.MUXBoard > 0) ++summary.MUXBoards;
            // The boards are counted before this test, so a channel without an amplifier still
            // adds to them but not to the list.
            if (!foundation::IsAmplifierConnected(info.AmpCode)) continue;
            list.push_back(info.AmpCode);
            switch (info.AmpCode) {
            case ondlib::amp::Booster80A:
                ++summary.Booster80A;
                break;
            case ondlib::amp::Booster4A10V:
                ++summary.Booster4A10V;
                break;
            case ondlib::amp::Booster10A5V:
                ++summary.Booster10A5V;
                break;
            case ondlib::amp::Booster1A48V:
                ++summary.Booster1A48V;
                break;
            case ondlib::amp::Booster2A:
                ++summary.Booster2A;
                break;
            case ondlib::amp::Booster5A:
                ++summary.Booster5A;
                break;
            case ondlib::amp::Unknown:
                ++summary.Unknown;
                break;
            // An amplifier without a counter of its own is still in the list, so the list can be
            // longer than the booster counts add up to.
            default:
                break;
            }
        }
    });
    return list;
}

int32_t IsIRangeAllowed(const TCapabilityState& s, int32_t range, bool autoIRangeAllowed, int32_t expCode) {
    return foundation::Guarded(kCapabilityRulesClass, "IsIRangeAllowed", {range}, 0, [&]() -> int32_t {
        if (ClosedOrEmpty(s)) return 0;
        TAmplifierSummary summary;
        GetAmplList(s, summary);
        const int32_t lc = HasLCBoard(s);
        const bool series4 = IsSeries4Model(s.DeviceCode);
        // Withdraws the four ranges named here for impedance techniques, or when a considered
        // channel has the 4 A booster. The 100 pA and 1 uA ranges share cases with them below but
        // are not named, so they keep their answer.
        const auto boosterConflict = [&] {
            return (catalogue::IsImpedanceTechnique(expCode) || summary.Booster4A10V > 0) &&
                   (range == ondlib::irange::I10nA || range == ondlib::irange::I100nA ||
                    range == ondlib::irange::I10pA || range == ondlib::irange::I1pA);
        };
        switch (range) {
        case ondlib::irange::I100pA:
        case ondlib::irange::I10pA:
        case ondlib::irange::I1pA: {
            if (!series4) return 0;
            // All three ranges are judged by the channels' limits for 100 pA. Unless every
            // selected channel has the LC board, the board answer itself is returned: 2 for some,
            // 0 for none.
            int32_t r = lc == 1 ? RangeOK(s, ondlib::irange::I100pA) : lc;
            if (r != 0 && boosterConflict()) r = 0;
            return r;
        }
        case ondlib::irange::I1nA:
            return lc == 1 ? RangeOK(s, ondlib::irange::I1nA) : lc;
        case ondlib::irange::I10nA:
        case ondlib::irange::I100nA:
        case ondlib::irange::I1uA: {
            // These models need the LC board on every channel before the limits are even
            // consulted, and the booster conflict does not apply to them.
            if (IsCurrentRangeOffsetModel(s.DeviceCode)) return lc == 1 ? RangeOK(s, range) : lc;
            if (!series4) return 0;
            // Without the board on every channel, the limits are checked for 1 uA whichever of the
            // three ranges was asked for.
            int32_t r = lc == 1 ? RangeOK(s, range) : RangeOK(s, ondlib::irange::I1uA);
            if (r != 0 && boosterConflict()) r = 0;
            return r;
        }
        case ondlib::irange::I10uA:
        case ondlib::irange::I100uA:
        case ondlib::irange::I1mA:
        case ondlib::irange::I10mA:
        case ondlib::irange::I100mA:
            return RangeOK(s, range);
        case ondlib::irange::I1A: {
            int32_t r = 1;
            // On this model the 2 A or 5 A booster replaces the 1 A range: one kind on all
            // selected channels gives 0, a partial fit gives 2. With neither, r stays 1 and the
            // channel limits decide.
            if (s.DeviceCode == ondlib::model::Dw2) {
                if (summary.Booster2A == 0 && summary.Booster5A == 0)
                    r = 1;
                else if (summary.Booster2A == SelectedCount(s) || summary.Booster5A == SelectedCount(s))
                    r = 0;
                else
                    r = 2;
            }
            return r == 1 ? RangeOK(s, ondlib::irange::I1A) : r;
        }
        case ondlib::irange::Booster:
            return RangeOK(s, ondlib::irange::Booster);
        case ondlib::irange::Auto:
            // The order decides: the caller's flag, then the 80 A booster, then the technique. A
            // booster on one of two considered channels therefore gives 2 even for MP, which would
            // otherwise get 0.
            if (!autoIRangeAllowed) return 0;
            if (summary.Booster80A > 0) return SomeNotAll(summary.Booster80A, s.N());
            return expCode == expcode::MP ? 0 : 1;
        default:
            return 0;
        }
    });
}

int32_t IsERangeAllowed(const TCapabilityState& s, int32_t range, bool hasTechnique, int32_t expCode,
                        bool ceToGround) {
    return foundation::Guarded(kCapabilityRulesClass, "IsERangeAllowed", {range}, 0, [&]() -> int32_t {
        if (!hasTechnique) return 0;
        // These two techniques refuse the custom range whatever the device, so this comes before
        // the connection test.
        if (range == ondlib::erange::Custom &&
            (expCode == expcode::CVANALOG || expCode == expcode::UCVANALOG))
            return 0;
        if (ClosedOrEmpty(s)) return 0;
        // Answered here because the shared table has no case for the custom range and would refuse
        // it.
        if (range == ondlib::erange::Custom)
            return (ceToGround || s.DeviceCode == ondlib::model::Tz11) ? 0 : 1;
        TAmplifierSummary summary;
        GetAmplList(s, summary);
        return ERangeTable(s, range, summary);
    });
}

int32_t IsCERangeAllowed(const TCapabilityState& s, int32_t range, bool ceToGround) {
    return foundation::Guarded(kCapabilityRulesClass, "IsCERangeAllowed", {range}, 0, [&]() -> int32_t {
        if (ClosedOrEmpty(s)) return 0;
        // Accepted for any open device with a selection. It must come before the table, which
        // would answer 0 for this code.
        if (range == ondlib::erange::Auto) return 1;
        if (range == ondlib::erange::Custom)
            return (ceToGround || s.DeviceCode == ondlib::model::Tz11) ? 0 : 1;
        TAmplifierSummary summary;
        GetAmplList(s, summary);
        return ERangeTable(s, range, summary);
    });
}

int32_t IsBandwidthAllowed(const TCapabilityState& s, int32_t bandwidth) {
    return foundation::Guarded(kCapabilityRulesClass, "IsBandwidthAllowed", {bandwidth}, 0, [&]() -> int32_t {
        // A negative code would pass the "at least" test on any channel whose maximum is 0 or
        // more, so it is refused first.
        if (ClosedOrEmpty(s) || bandwidth < 0) return 0;
        return ThreeState(s.ConsideredChannels(),
                          [&](int32_t ch) { return s.ChInfo(ch).MaxBandwidth >= bandwidth; });
    });
}

int32_t IsElectConnAllowed(const TCapabilityState& s, int32_t connection) {
    return foundation::Guarded(
        kCapabilityRulesClass, "IsElectConnAllowed", {connection}, 0, [&]() -> int32_t {
            if (ClosedOrEmpty(s)) return 0;
            TAmplifierSummary summary;
            const int32_t withAmplifier = static_cast<int32_t>(GetAmplList(s, summary).size());
            const bool series4 = IsSeries4Model(s.DeviceCode);
            // An amplifier rules out a ground connection on its channel: with four considered
            // channels, no amplifier gives 1, one gives 2 and four give 0.
            const auto groundRule = [&]() -> int32_t {
                if (withAmplifier == 0) return 1;
                return withAmplifier < s.N() ? 2 : 0;
            };
            switch (connection) {
            case ondlib::elecconn::Standard:
                return 1;
            case ondlib::elecconn::CEToGround:
                // These models are decided by the model code alone; amplifiers are not looked at.
                if (IsCurrentRangeOffsetModel(s.DeviceCode))
                    return s.DeviceCode == ondlib::model::Dw2 ? 0 : 1;
                return series4 ? groundRule() : 0;
            case ondlib::elecconn::WEToGround:
                return series4 ? groundRule() : 0;
            case ondlib::elecconn::HighVoltage:
                if (!series4) return 0;
                // The two booster kinds together give 2 whatever their numbers. Otherwise the 48 V
                // booster must be on all considered channels for a 1.
                if (summary.Booster1A48V > 0 && summary.Booster4A10V > 0) return 2;
                if (summary.Booster1A48V > 0) return summary.Booster1A48V == s.N() ? 1 : 2;
                return 0;
            default:
                return 0;
            }
        });
}

int32_t IsChModeAllowed(const TCapabilityState& s, int32_t mode) {
    return foundation::Guarded(kCapabilityRulesClass, "IsChModeAllowed", {mode}, 0, [&]() -> int32_t {
        if (ClosedOrEmpty(s)) return 0;
        if (mode == ondlib::chmode::Grounded) return 1;
        if (mode == ondlib::chmode::Floating) return IsSeries4Model(s.DeviceCode) ? 1 : 0;
        return 0;
    });
}

int32_t IsIRCompModeAllowed(const TCapabilityState& s, int32_t mode) {
    return foundation::Guarded(kCapabilityRulesClass, "IsIRCompModeAllowed", {mode}, 0, [&]() -> int32_t {
        if (Closed(s)) return 0;
        // Only mode 1 depends on the model; any other value is accepted on an open device.
        if (mode != 1) return 1;
        return IsSeries4Model(s.DeviceCode) ? 1 : 0;
    });
}

int32_t IsAnFilter(const TCapabilityState& s) {
    return foundation::Guarded(kCapabilityRulesClass, "IsAnFilter", {}, 0, [&]() -> int32_t {
        return !Closed(s) && IsSeries4Model(s.DeviceCode) ? 1 : 0;
    });
}

int32_t IsBoostAllowed(const TCapabilityState& s) {
    return foundation::Guarded(kCapabilityRulesClass, "IsBoostAllowed", {}, 0, [&]() -> int32_t {
        if (Closed(s) || !IsSeries4Model(s.DeviceCode)) return 0;
        TAmplifierSummary summary;
        GetAmplList(s, summary);
        // Boost follows the LC boards: with four considered channels, two boards give 2 and four
        // give 1.
        if (summary.LCBoards > 0) return summary.LCBoards == s.N() ? 1 : 2;
        return 0;
    });
}

bool IsCEtoGrndForced(const TCapabilityState& s) {
    return foundation::Guarded(kCapabilityRulesClass, "IsCEtoGrndForced", {}, false, [&] {
        if (Closed(s)) return false;
        TAmplifierSummary summary;
        GetAmplList(s, summary);
        // One 80 A booster among the considered channels forces the connection for all of them; on
        // the named model no booster is needed.
        return summary.Booster80A > 0 || s.DeviceCode == ondlib::model::Yr51;
    });
}

int32_t HasLCBoard(const TCapabilityState& s) {
    return foundation::Guarded(kCapabilityRulesClass, "HasLCBoard", {}, 0,
                               [&] { return CountSelected(s, &TChannelInfos::LCBoard); });
}

int32_t HasLinearScanBoard(const TCapabilityState& s) {
    return foundation::Guarded(kCapabilityRulesClass, "HasLCBoard", {}, 0,
                               [&] { return CountSelected(s, &TChannelInfos::LinearScanBoard); });
}

bool HasMUX(const TCapabilityState& s) {
    return foundation::Guarded(kCapabilityRulesClass, "HasMUX", {}, false, [&] {
        // Goes through the whole selection even under a master and needs the value 1 on each
        // channel. An empty selection gives true.
        for (int32_t ch : s.Channels)
            if (s.ChInfo(ch).MUXBoard != 1) return false;
        return true;
    });
}

bool IsUnkBooster(const TCapabilityState& s) {
    return foundation::Guarded(kCapabilityRulesClass, "IsUnkBooster", {}, false, [&] {
        for (int32_t ch : s.Channels)
            if (s.ChInfo(ch).AmpCode == ondlib::amp::Unknown) return true;
        return false;
    });
}

int32_t IsHighVoltage(const TCapabilityState& s) {
    return foundation::Guarded(kCapabilityRulesClass, "IsHighVoltage", {}, 0, [&] {
        // The answer is a number of channels, not a three-state code; ERangeTable compares it with
        // the size of the selection. A virtual instrument counts as having none.
        if (!s.Connected || s.Virtual || !IsSeries4Model(s.DeviceCode)) return 0;
        int32_t count = 0;
        for (int32_t ch : s.ConsideredChannels())
            if (s.HardConf(ch).ElectConn == ondlib::elecconn::HighVoltage) ++count;
        return count;
    });
}

int32_t IsOcvInERange(const TCapabilityState& s, int32_t rangeIndex, float emin_V, float emax_V,
                      bool ceToGround) {
    return foundation::Guarded(kCapabilityRulesClass, "IsOcvInERange", {rangeIndex}, 0, [&]() -> int32_t {
        float low = 0, high = 0;
        switch (rangeIndex) {
        case ondlib::erange::E2_5V:
            low = -2.5f;
            high = 2.5f;
            break;
        case ondlib::erange::E5V:
            low = -5.0f;
            high = 5.0f;
            break;
        case ondlib::erange::E10V:
            low = -10.0f;
            high = 10.0f;
            break;
        case ondlib::erange::Custom:
            low = emin_V;
            high = emax_V;
            break;
        case ondlib::erange::E25mV:
            low = -0.025f;
            high = 0.025f;
            break;
        case ondlib::erange::E250mV:
            low = -0.25f;
            high = 0.25f;
            break;
        case ondlib::erange::E15V:
            low = -15.0f;
            high = 15.0f;
            break;
        case ondlib::erange::E30V:
            low = -30.0f;
            high = 30.0f;
            break;
        case ondlib::erange::E50V:
            low = -50.0f;
            high = 50.0f;
            break;
        case ondlib::erange::E0To5V:
            low = 0.0f;
            high = 5.0f;
            break;
        default:
            // A code without a potential window gives nothing to compare with, so it is accepted.
            return 1;
        }
        // The counter electrode potential is used only when both conditions hold; otherwise the
        // working electrode is compared.
        const bool useEce = ceToGround && IsCurrentRangeOffsetModel(s.DeviceCode);
        size_t out = 0;
        for (int32_t ch : s.Channels) {
            const TCurrentValues v = s.CurValue(ch);
            const float e = useEce ? v.Ece : v.Ewe;
            if (e < low || e > high) ++out;
        }
        // Both ends of the window count as inside. Of three channels, one outside gives 2 and
        // three give 0; an empty selection also gives 0, because this test comes first.
        if (out == s.Channels.size()) return 0;
        return out > 0 ? 2 : 1;
    });
}

int32_t IsFreqAllowed(const TCapabilityState& s, double& lowest_Hz, double& highest_Hz, float frequency_Hz) {
    // Set before the guarded part, so the caller receives limits even when the device is closed or
    // nothing is selected.
    lowest_Hz = 0.00001;
    highest_Hz = 200000;
    return foundation::Guarded(kCapabilityRulesClass, "IsFreqAllowed", {frequency_Hz}, 0, [&]() -> int32_t {
        if (ClosedOrEmpty(s)) return 0;
        if (IsSeries4Model(s.DeviceCode)) {
            TAmplifierSummary summary;
            GetAmplList(s, summary);
            // The order is a precedence from the lowest limit to the highest, so the most
            // restrictive item found sets it for all channels: a MUX board together with an LC
            // board gives 1 MHz, not 3 MHz.
            if (summary.Booster4A10V > 0)
                highest_Hz = 1000000;
            else if (summary.MUXBoards > 0)
                highest_Hz = 1000000;
            else if (summary.Booster1A48V > 0)
                highest_Hz = 2000000;
            else if (summary.LCBoards > 0)
                highest_Hz = 3000000;
            else
                highest_Hz = 7000000;
        } else {
            bool version1 = false;
            // One channel with board version 1 lowers the upper limit for the whole selection from
            // 1 MHz to 200 kHz.
            for (int32_t ch : s.Channels)
                if (s.ChInfo(ch).BoardVersion == 1) version1 = true;
            highest_Hz = version1 ? 200000 : 1000000;
        }
        const double f = frequency_Hz;
        // Each limit has a margin of 1 percent, which also absorbs the rounding of the float
        // argument: with an upper limit of 1000000 Hz, 1005000 passes and 1020000 does not.
        return (lowest_Hz - 0.01 * lowest_Hz <= f && f <= highest_Hz + 0.01 * highest_Hz) ? 1 : 0;
    });
}

} // namespace lu::instruments
