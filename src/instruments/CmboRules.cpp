/*
 * Works out what a list of hardware settings offers for a given device and technique. PlanCmbo
 * asks the device about the codes of one kind and returns a plan: the entries in order with their
 * three-state answers, the default code, and whether the list runs and shows. FitCmboEntry takes
 * such a plan and moves a code that is not fully allowed to an entry that is, by span for current
 * and potential ranges, otherwise by default code or list position. The remaining functions
 * convert between codes, voltage limits and texts. No state is kept between calls.
 */
#include "instruments/CmboRules.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "datafiles/ExperimentSettingsRecords.h"
#include "instruments/FormDevice.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuFormat.h"
#include "ondlib_codes.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::instruments {

namespace expcode = catalogue::expcode;

namespace {

using datafiles::TAdvancedParams;
using datafiles::TRecordOptions;

// Compared with the stored filter byte, which counts only while the filter-set byte is nonzero
// (see IsUnfilteredGen4).
constexpr int32_t kFilterNoneFileCode = 3;

// The paired comparisons take in every code between their bounds, so the result rests on the
// numeric order of the model constants: a model numbered inside a span gets the bandwidth suffixes
// too.
bool IsBandwidthSuffixModel(int32_t code) {
    return code == ondlib::model::XLQ2 ||
           (code >= ondlib::model::TolmarAlias && code <= ondlib::model::Fq72S) ||
           code == ondlib::model::Tz11 || code == ondlib::model::Tz13 ||
           (code >= ondlib::model::Yr51 && code <= ondlib::model::Yr52) || code == ondlib::model::Dw2 ||
           (code >= ondlib::model::Dw21 && code <= ondlib::model::Dw24);
}

// False without a technique, even when settings are present, so the counter-electrode rules are
// then asked as for an ungrounded connection.
bool CeToGround(const TCmboContext& c) {
    return c.HasTechnique && c.Settings && c.Settings->IsCEToGroundConnection();
}

} // namespace

// The potential-like kinds (ERange, AUX1, AUX2, CERange) share one table and leave the switch by
// break, so the final return serves them as well as any value outside the enumeration.
const foundation::TCodeConverter& CmboCodeTable(ECmboKind kind) {
    using namespace foundation;
    switch (kind) {
    case ECmboKind::Filter:
        return FilterCodes();
    case ECmboKind::IGround:
        return InstrumentGroundCodes();
    case ECmboKind::LCmeas:
        return LCMeasurementCodes();
    case ECmboKind::ElectConn:
        return ElectrodeConnectionCodes();
    case ECmboKind::IRange:
        return IRangeCodes();
    case ECmboKind::Bandwidth:
        return BandwidthCodes();
    case ECmboKind::PotGalMode:
        return PotGalModeCodes();
    case ECmboKind::IRCompMode:
        return IRCompModeCodes();
    case ECmboKind::ERange:
    case ECmboKind::AUX1:
    case ECmboKind::AUX2:
    case ECmboKind::CERange:
        break;
    }
    return ERangeCodes();
}

const char* CmboClassName(ECmboKind kind) {
    switch (kind) {
    case ECmboKind::Filter:
        return "TCmboFilter";
    case ECmboKind::IGround:
        return "TCmboIGround";
    case ECmboKind::LCmeas:
        return "TCmboLCmeas";
    case ECmboKind::ElectConn:
        return "TCmboElectConn";
    case ECmboKind::IRange:
        return "TCmboIRange";
    case ECmboKind::ERange:
        return "TCmboERange";
    case ECmboKind::Bandwidth:
        return "TCmboBandwidth";
    case ECmboKind::AUX1:
        return "TCmboAUX1";
    case ECmboKind::AUX2:
        return "TCmboAUX2";
    case ECmboKind::CERange:
        return "TCmboCERange";
    case ECmboKind::PotGalMode:
        return "TCmboPotGalMode";
    case ECmboKind::IRCompMode:
        return "TCmboIRCompMode";
    }
    return "TCmboManager";
}

// Techniques for which PlanCmbo puts all current ranges to the device's own rule. The spans follow
// the numeric order of the technique codes, so a code placed between two bounds joins the group.
bool IsLowCurrentExpCode(int32_t e) {
    return e == expcode::CA || e == expcode::CV || e == expcode::PDYN || e == expcode::PEIS ||
           e == expcode::SPEIS || e == expcode::STACKPEIS || e == expcode::STACKPDYN ||
           (e >= expcode::CVA && e <= expcode::DPA) || (e >= expcode::LP && e <= expcode::ZRA) ||
           e == expcode::PZIR || e == expcode::CALIMIT || e == expcode::PDYNLIMIT || e == expcode::LASV ||
           (e >= expcode::CVCA && e <= expcode::CVANALOG) || e == expcode::CASP || e == expcode::VASP ||
           e == expcode::CAR || e == expcode::UCVANALOG;
}

// True only when device, model, settings, filter-set byte and filter value all agree; a missing
// device or missing settings gives false. PlanCmbo uses it twice: it cancels the low-current
// treatment of IRange and blocks potential codes 5 and 6.
bool IsUnfilteredGen4(const TCmboContext& c) {
    if (!c.Device || !datafiles::IsGen4Model(c.Device->DeviceCode()) || !c.Settings) return false;
    const TAdvancedParams& adv = c.Settings->AdvParams;
    return adv.U8(TAdvancedParams::oFilterSet) != 0 &&
           adv.U8(TAdvancedParams::oFilter) == kFilterNoneFileCode;
}

// A plan returned early, not run or not visible, has no entries but still carries the table's
// default code. Entry states are 0 not allowed, 1 allowed, 2 allowed on some channels only.
TCmboPlan PlanCmbo(ECmboKind kind, const TCmboContext& c) {
    TCmboPlan plan;
    const IFormDevice* d = c.Device;
    plan.DefaultCode = CmboCodeTable(kind).DefaultCode();
    // The two exempted kinds test the device pointer themselves. The other cases use it unchecked,
    // so a kind may join the exemption only if its case handles null.
    if (!d && kind != ECmboKind::PotGalMode && kind != ECmboKind::IRCompMode) {
        plan.Run = false;
        return plan;
    }
    auto add = [&](int32_t code, int32_t state, std::string suffix = {}) {
        plan.Entries.push_back({code, state, std::move(suffix)});
    };
    switch (kind) {
    case ECmboKind::Filter: {
        const bool filters = d->IsAnFilter();
        // Hidden only when a connected device has no filters; while disconnected the list stays
        // visible with its entries at state 0.
        if (d->IsConnected() && !filters) {
            plan.Visible = false;
            return plan;
        }
        const int32_t state = d->SelectedCount() > 0 && filters ? 1 : 0;
        for (int32_t code : {0, 1, 2, 3})
            add(code, state);
        break;
    }
    case ECmboKind::IGround: {
        for (int32_t code : {0, 1})
            add(code, d->IsChModeAllowed(code));
        int32_t connection = 0, ground = 0;
        // The ground setting reported by the hardware replaces the table's default; if the call
        // returns false, the table's default stands.
        if (d->GetHardwareConf(connection, ground)) plan.DefaultCode = ground;
        break;
    }
    case ECmboKind::LCmeas: {
        if (d->IsConnected() && !datafiles::IsGen4Model(d->DeviceCode())) {
            plan.Visible = false;
            return plan;
        }
        // The boost rule gives one answer for both codes, so they are allowed or refused together.
        const int32_t state = d->IsBoostAllowed();
        for (int32_t code : {0, 1})
            add(code, state);
        break;
    }
    case ECmboKind::ElectConn: {
        for (int32_t code : {0, 1, 2, 3})
            add(code, d->IsElectConnAllowed(code));
        int32_t connection = 0, ground = 0;
        if (d->GetHardwareConf(connection, ground)) plan.DefaultCode = connection;
        break;
    }
    case ECmboKind::IRange: {
        const bool lowCurrent = IsLowCurrentExpCode(c.ExpCode) && !IsUnfilteredGen4(c);
        // HasLCBoard is three-state, so with the board on some selected channels only, the entries
        // that take this value get 2.
        const int32_t board = lowCurrent ? 0 : d->HasLCBoard();
        // The order matters beyond display: FitCmboEntry measures distance by position in this
        // list, not by code value.
        for (int32_t code : {14, 13, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
            int32_t state;
            // Outside the low-current case the four smallest ranges bypass the device's range
            // rule: 1 pA and 10 pA are refused outright, 10 nA and 100 nA follow the board.
            if (lowCurrent || (code != ondlib::irange::I1pA && code != ondlib::irange::I10pA &&
                               code != ondlib::irange::I10nA && code != ondlib::irange::I100nA))
                state = d->IsIRangeAllowed(code, c.AutoRange, c.ExpCode);
            else
                state = (code == ondlib::irange::I1pA || code == ondlib::irange::I10pA) ? 0 : board;
            add(code, state);
        }
        plan.DefaultCode = c.AutoRange ? 12 : 10;
        break;
    }
    case ECmboKind::ERange: {
        const bool unfiltered = IsUnfilteredGen4(c);
        // Codes 5 and 6 are the +/-25 mV and +/-250 mV ranges; on an unfiltered setup they are
        // refused without asking the device.
        for (int32_t code : {5, 6, 0, 1, 2, 9, 10, 4})
            add(code, unfiltered && (code == 5 || code == 6) ? 0 : d->IsERangeAllowed(code, c.Technique));
        plan.DefaultCode = 2;
        break;
    }
    case ECmboKind::Bandwidth: {
        // Suffixes only lengthen the entry text; BandwidthCodeText cuts them off again.
        const bool suffixes = d->IsConnected() && IsBandwidthSuffixModel(d->DeviceCode());
        for (int32_t code = 1; code <= 9; ++code) {
            std::string suffix;
            if (suffixes && code == 1) suffix = " - High stability";
            if (suffixes && code == 5) suffix = " - Medium speed";
            if (suffixes && code == 7) suffix = " - High speed";
            add(code, d->IsBandwidthAllowed(code), suffix);
        }
        plan.DefaultCode = d->IsConnected() && datafiles::IsGen4Model(d->DeviceCode()) ? 7 : 5;
        break;
    }
    case ECmboKind::AUX1:
    case ECmboKind::AUX2: {
        const bool ce = CeToGround(c);
        for (int32_t code : {0, 1, 2, 3})
            add(code, d->IsCERangeAllowed(code, ce));
        plan.DefaultCode = 2;
        // Stored limits, when there are any, decide the default. Limits matching no known range
        // give 2, the same as having no record options.
        if (c.RecordOptions) {
            const bool first = kind == ECmboKind::AUX1;
            plan.DefaultCode = ERangeCodeOfLimits(
                c.RecordOptions->F32(first ? TRecordOptions::oAin1Min : TRecordOptions::oAin2Min),
                c.RecordOptions->F32(first ? TRecordOptions::oAin1Max : TRecordOptions::oAin2Max));
        }
        break;
    }
    case ECmboKind::CERange: {
        const bool ce = CeToGround(c);
        for (int32_t code : {5, 6, 0, 1, 2})
            add(code, d->IsCERangeAllowed(code, ce));
        // Code 9 (+/-50 V) is judged by the potential range rule with the technique, unlike its
        // neighbours, which use the counter-electrode rule.
        add(9, d->IsERangeAllowed(9, c.Technique));
        add(3, d->IsCERangeAllowed(3, ce));
        plan.DefaultCode = 2;
        if (c.RecordOptions)
            plan.DefaultCode = ERangeCodeOfLimits(c.RecordOptions->F32(TRecordOptions::oEceMin),
                                                  c.RecordOptions->F32(TRecordOptions::oEceMax));
        break;
    }
    case ECmboKind::PotGalMode: {
        // Without a device the entries are still listed, at state 0.
        const int32_t state = d && d->IsConnected() ? 1 : 0;
        for (int32_t code : {0, 1})
            add(code, state);
        plan.DefaultCode = 0;
        break;
    }
    case ECmboKind::IRCompMode: {
        for (int32_t code : {0, 1})
            add(code, d ? d->IsIRCompModeAllowed(code) : 0);
        plan.DefaultCode = 0;
        break;
    }
    }
    return plan;
}

namespace {

// Only full permission counts when fitting: an entry at state 2, allowed on some channels, is
// replaced like a refused one.
constexpr int32_t kCmboAllowed = 1;

// The values a range entry spans (A or V), from the code tables' full scales: "+/-x" spans [-x, x], the
// unipolar "0 V ; +5 V" [0, 5]; none for the entries without a full scale (automatic, booster, custom).
std::optional<std::pair<double, double>> RangeSpan(ECmboKind kind, int32_t code) {
    if (kind != ECmboKind::IRange && kind != ECmboKind::ERange) return std::nullopt;
    bool known = false;
    // Membership is checked first, so GetValue is asked only for codes the table holds.
    for (const foundation::TCodeEntry& e : CmboCodeTable(kind).Entries())
        known = known || e.KCode == code;
    if (!known) return std::nullopt;
    const double full = CmboCodeTable(kind).GetValue(code);
    // Written as a negation so that a NaN full scale is rejected along with zero and negative
    // ones.
    if (!(full > 0)) return std::nullopt;
    if (kind == ECmboKind::ERange && code == ondlib::erange::E0To5V) return std::make_pair(0.0, full);
    return std::make_pair(-full, full);
}

} // namespace

// Returns the code unchanged if it is already allowed, is not in the plan (as with an empty plan),
// or if no entry is allowed. The result can therefore still be a refused code.
int32_t FitCmboEntry(ECmboKind kind, const TCmboPlan& plan, int32_t code) {
    int32_t at = -1;
    for (size_t i = 0; i < plan.Entries.size(); ++i)
        if (plan.Entries[i].Code == code) at = static_cast<int32_t>(i);
    if (at < 0 || plan.Entries[static_cast<size_t>(at)].State == kCmboAllowed) return code;
    // Picks the narrowest allowed span that contains the refused one, else the widest allowed. For
    // a refused [-0.25, 0.25] with [-2.5, 2.5] and [-5, 5] allowed, the widths are 5 and 10 and
    // the first wins; for a refused [-50, 50] neither holds it, so [-5, 5] is taken. Equal widths
    // keep the earlier entry.
    if (const auto given = RangeSpan(kind, code)) {
        int32_t holding = -1, widest = -1;
        double holdingWidth = 0, widestWidth = 0;
        for (const TCmboEntry& entry : plan.Entries) {
            const auto span = entry.State == kCmboAllowed ? RangeSpan(kind, entry.Code) : std::nullopt;
            if (!span) continue;
            const double width = span->second - span->first;
            if (widest < 0 || width > widestWidth) {
                widest = entry.Code;
                widestWidth = width;
            }
            const bool holds = span->first <= given->first && span->second >= given->second;
            if (holds && (holding < 0 || width < holdingWidth)) {
                holding = entry.Code;
                holdingWidth = width;
            }
        }
        if (holding >= 0) return holding;
        if (widest >= 0) return widest;
    }
    // Reached by kinds without spans, by range codes without a full scale, and when no allowed
    // entry has a span.
    int32_t nearest = -1;
    for (size_t i = 0; i < plan.Entries.size(); ++i) {
        const TCmboEntry& entry = plan.Entries[i];
        if (entry.State != kCmboAllowed) continue;
        // An allowed default wins over a nearer entry, even one already noted in an earlier pass
        // of the loop.
        if (entry.Code == plan.DefaultCode) return entry.Code;
        // The strict comparison settles ties for the earlier entry: with the refused code at
        // position 3 and entries 1 and 5 allowed, both are 2 away and 1 is kept.
        if (nearest < 0 || std::abs(static_cast<int32_t>(i) - at) < std::abs(nearest - at))
            nearest = static_cast<int32_t>(i);
    }
    return nearest < 0 ? code : plan.Entries[static_cast<size_t>(nearest)].Code;
}

// Matches both limits by exact float equality, so they must be the same float values as in the
// table; slightly different limits fall through to code 2 (+/-10 V).
int32_t ERangeCodeOfLimits(float emin, float emax) {
    struct TPair {
        float Min, Max;
        int32_t Code;
    };
    static constexpr std::array<TPair, 8> kPairs = {{{-50.0f, 50.0f, 9},
                                                     {-10.0f, 10.0f, 2},
                                                     {-5.0f, 5.0f, 1},
                                                     {-2.5f, 2.5f, 0},
                                                     {-1.0f, 1.0f, 3},
                                                     {-0.25f, 0.25f, 6},
                                                     {-0.025f, 0.025f, 5},
                                                     {0.0f, 5.0f, 10}}};
    for (const TPair& p : kPairs)
        if (emin == p.Min && emax == p.Max) return p.Code;
    return 2;
}

// Inverse of ERangeCodeOfLimits for the codes it can return. Any other code, including the custom
// range 4, gives [-10, 10] and so converts back to 2.
std::pair<float, float> ERangeLimitsOfCode(int32_t code) {
    switch (code) {
    case 0:
        return {-2.5f, 2.5f};
    case 1:
        return {-5.0f, 5.0f};
    case 3:
        return {-1.0f, 1.0f};
    case 5:
        return {-0.025f, 0.025f};
    case 6:
        return {-0.25f, 0.25f};
    case 9:
        return {-50.0f, 50.0f};
    case 10:
        return {0.0f, 5.0f};
    default:
        return {-10.0f, 10.0f};
    }
}

// Keeps what precedes the first hyphen and trims spaces: "7 - High speed" becomes "7". Text
// without a hyphen is only trimmed; nothing but spaces before the hyphen gives an empty string.
std::string BandwidthCodeText(const std::string& entryText) {
    std::string text = entryText.substr(0, entryText.find('-'));
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Limits of exactly -10 and 10, the fallback pair of ERangeLimitsOfCode, show the bare word; other
// limits are written out to 3 significant digits.
std::string CustomERangeText(float emin, float emax) {
    if (emin == -10.0f && emax == 10.0f) return "Custom";
    return "Custom: [" + foundation::FormatSignificant(emin, 3, false) + "V; " +
           foundation::FormatSignificant(emax, 3, false) + "V]";
}

} // namespace lu::instruments
