/*
 * Builds techniques from declarative records and gives their conversion routines access to the
 * parameters. InitialiseTechniqueFactory walks the registration order and binds each TechID that
 * has a record to a creator; CreateTech looks that creator up, and CreateFromRecord turns the
 * record into PC parameter lists, tests and kernel sets, in that order because later stages look
 * up what earlier ones added. TConvert then reads PC values by entry name and writes kernel values
 * by parameter name. The record table and the factory are function-local statics shared by the
 * whole program, and InitialiseTechniqueFactory must run before CreateTech can find anything.
 */
#include "techniques/model/TechniqueFactory.h"

#include <algorithm>

#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnitTexts.h"
#include "catalogue/OwnTechniques.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueTables.h"
#include "techniques/model/Capabilities.h"
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/ModelGuards.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

using catalogue::TVariant;

namespace {

// The program's registration order; a TechID gets its definition here once its family has a record.
constexpr int32_t KRegistrationOrder[] = {
    100,  101,  102,  103,  124, 125, 104, 107, 113, 114, 109, 119, 115, 117, 150, 126, 127, 128, 129, 130,
    131,  132,  133,  134,  135, 136, 137, 138, 139, 140, 141, 142, 152, 151, 153, 154, 155, 156, 157, 158,
    1000, 1001, 1005, 1006, 159, 160, 161, 163, 165, 167, 168, 172, 169, 170, 171, 500, 501, 502, 173};

// Raises instead of returning a negative slot, so callers can use the result as an index without
// checking it.
int32_t SlotOf(uint8_t expCode, const std::string& entry) {
    const int32_t slot = catalogue::TechniqueTables().OwnSlot(expCode, entry);
    if (slot < 0) throw EModelError("no parameter \"" + entry + "\" for exp code " + std::to_string(expCode));
    return slot;
}

// A default in the form the slot's type keeps.
TVariant DefaultValue(uint8_t expCode, int32_t slot, double v) {
    // Integer forms truncate toward zero: 2.9 becomes 2 in a Selection slot. The default must fit
    // the slot's type, since converting an out-of-range double to an integer is undefined in C++.
    // A type not listed falls back to int32_t, so a new fractional type needs its own case or it
    // loses its decimals.
    switch (catalogue::TechniqueTables().PARAM_TYPE[expCode][slot]) {
    case catalogue::ptype::Single:
    case catalogue::ptype::Double:
    case catalogue::ptype::ControlSingle:
    case catalogue::ptype::FixedSingle:
        return v;
    case catalogue::ptype::CheckBox:
        return v != 0;
    case catalogue::ptype::Byte:
    case catalogue::ptype::Selection:
    case catalogue::ptype::ModeByte:
        return static_cast<uint8_t>(v);
    case catalogue::ptype::Word:
        return static_cast<uint16_t>(v);
    case catalogue::ptype::SmallInt:
        return static_cast<int16_t>(v);
    case catalogue::ptype::Cardinal:
        return static_cast<uint32_t>(v);
    default:
        return static_cast<int32_t>(v);
    }
}

// Parameters are added in the order the record declares them, and the headers after them, so
// reordering a record's list changes the order of the set. `header` and `header2` are touched only
// when the declaration has the matching header.
void FillKernelSet(TKernelParameters& set, const TKernelSetDecl& decl, TParamsHeaderIdx& header,
                   TParamsHeaderIdx& header2) {
    for (const TProcessDecl& p : decl.Processes) {
        set.DefineBufVar(p.BufVars, p.Process);
        // A negative StateByte means the process declares none; 0 is a real value and is set.
        if (p.StateByte >= 0) set.SetStateByte(static_cast<uint8_t>(p.StateByte), p.Process);
    }
    for (const TKernelParamDecl& p : decl.Params)
        set.AddParam(p.Name, p.Type, p.PerStep);
    if (decl.HasHeader) set.AddParamsHeader(header, decl.HeaderBits, 0);
    if (decl.HasSecondHeader) set.AddParamsHeader(header2, decl.SecondHeaderBits, 1);
}

} // namespace

// --- The create engine ---

std::unique_ptr<TTechnique> CreateFromRecord(const TTechniqueRecord& r, ICapabilities* deviceComm) {
    std::unique_ptr<TTechnique> t;
    const std::string routine = "Create_" + r.Name;
    foundation::GuardedVoid(std::string(), routine.c_str(), {}, [&] {
        if (r.Optical)
            t = std::make_unique<TTechniqueSv>(deviceComm, r.ExpCode);
        else
            t = std::make_unique<TTechnique>(deviceComm, r.ExpCode);
        t->AutoIRangeAllowed = r.AutoIRangeAllowed;
        t->OnPCToKernel = r.Conversion;

        t->FileParams = std::make_unique<catalogue::TFileParameters>(catalogue::TechniqueTables(), r.ExpCode);
        catalogue::TFileParameters& pc = *t->FileParams;
        pc.DefineFileVar(r.FileVars);
        pc.SetNbSteps(r.Steps);
        // The step count is set before this loop, so per-step defaults are written to a list that
        // already knows its number of steps. A default that isn't per step must hold at least one
        // value: at(0) raises on an empty list.
        for (const TPCDefault& d : r.Defaults) {
            const int32_t slot = SlotOf(r.ExpCode, d.Entry);
            if (d.PerStep) {
                catalogue::TDynArrayOfVariant values;
                for (double v : d.Values)
                    values.push_back(DefaultValue(r.ExpCode, slot, v));
                pc.SetValues(slot, values);
            } else {
                pc.SetValue(slot, DefaultValue(r.ExpCode, slot, d.Values.at(0)));
            }
        }
        // The tests capture a raw pointer to the technique. It stays valid when the unique_ptr is
        // moved to the caller, because the object itself does not move, but a test must not be
        // called once the technique is destroyed.
        TTechnique* self = t.get();
        for (const TTestDecl& test : r.Tests) {
            std::array<int32_t, 4> p{};
            // An argument without an entry name passes its Number as it is, which is how a test
            // receives a constant rather than a slot: -1 as TestI's third argument skips the range
            // check, and 2 as TestE's third argument halves the value, so 8 is compared with the
            // range as 4.
            for (size_t i = 0; i < 4; ++i)
                p[i] =
                    test.Args[i].Entry.empty() ? test.Args[i].Number : SlotOf(r.ExpCode, test.Args[i].Entry);
            const TTestMethod method = test.Method;
            // AddTest takes the callback between the second and third arguments, while the test
            // method itself receives all four in order.
            pc.AddTest(
                p[0], p[1],
                [self, method](int32_t a, int32_t b, int32_t c, int32_t d, std::string& msg) {
                    return (self->*method)(a, b, c, d, msg);
                },
                p[2], p[3]);
        }
        if (r.FitRangeAndBandwidth) {
            t->SetDeviceIRange(SlotOf(r.ExpCode, "I Range"));
            t->SetDeviceBandwidth(SlotOf(r.ExpCode, "Bandwidth"));
        }
        for (const auto& [range, bandwidth] : r.FittedRanges) {
            t->SetDeviceIRange(SlotOf(r.ExpCode, range));
            t->SetDeviceBandwidth(SlotOf(r.ExpCode, bandwidth));
        }
        if (r.Optical) {
            // The cast holds because the same r.Optical flag chose TTechniqueSv when the object
            // was made.
            auto& sv = static_cast<TTechniqueSv&>(*t);
            sv.RefParams =
                std::make_unique<catalogue::TFileParameters>(catalogue::TechniqueTables(), r.ExpCode);
            // The copy is taken after the defaults and the range calls, so the reference list
            // starts from the PC list as it stands here, not from an empty one. The second PC list
            // below does the same, then gets its own file variables.
            sv.RefParams->Assign(pc);
        }
        // KernelOnly is left out: it gets a second kernel set but no second PC list.
        const bool secondPCList = r.Second == ESecondSet::Slave || r.Second == ESecondSet::SlaveWithComm;
        if (secondPCList) {
            t->FileParams2 =
                std::make_unique<catalogue::TFileParameters>(catalogue::TechniqueTables(), r.ExpCode);
            t->FileParams2->Assign(pc);
            t->FileParams2->DefineFileVar(r.FileVars2);
        }

        t->SetKernelParameters(std::make_unique<TKernelParameters>(r.TechID, deviceComm));
        FillKernelSet(*t->KernelParams, r.Master, t->HeaderIdx, t->HeaderIdx2);

        if (r.Second != ESecondSet::None) {
            // The mask parameters are looked up by name in the master set, so this must follow
            // FillKernelSet. An empty name gives -1, while a name the set lacks raises.
            if (secondPCList)
                t->KernelParams->DefineChannelParams(
                    r.MasterMaskParam.empty() ? -1 : TConvert::K(*t->KernelParams, r.MasterMaskParam),
                    r.AllMaskParam.empty() ? -1 : TConvert::K(*t->KernelParams, r.AllMaskParam));
            switch (r.Second) {
            case ESecondSet::KernelOnly:
                t->KernelParams2 = std::make_unique<TKernelParameters>(r.TechID, deviceComm);
                break;
            case ESecondSet::Slave:
                t->KernelParams2 = std::make_unique<TKernelParametersSlv>(r.TechID);
                break;
            // Reached by SlaveWithComm: the same slave set as above, but given the connection.
            default:
                t->KernelParams2 = std::make_unique<TKernelParametersSlv>(r.TechID, deviceComm);
                break;
            }
            // Only the first header of the second set is kept, in HeaderIdxSlv; indexes of a
            // second one would be dropped with this local.
            TParamsHeaderIdx unused;
            FillKernelSet(*t->KernelParams2, r.SecondSet, t->HeaderIdxSlv, unused);
        }
        // Comes last so that the definition is checked with both PC lists and both kernel sets in
        // place.
        t->TestTechniqueDefinition();
    });
    return t;
}

// --- The factory ---

void TTechniqueFactory::AddDef(int32_t techID, TCreateRoutine create) {
    // The first definition of an ID wins; a duplicate is reported and dropped.
    if (IsDefined(techID)) {
        foundation::MsgBoxError("Technique ID=" + std::to_string(techID) + " already defined !");
        return;
    }
    Defs.push_back({techID, std::move(create)});
}

void TTechniqueFactory::Clear() {
    Defs.clear();
}

bool TTechniqueFactory::IsDefined(int32_t techID) const {
    return std::any_of(Defs.begin(), Defs.end(), [&](const TDef& d) { return d.TechID == techID; });
}

// Returns null for an ID that has no definition or an empty creator, so callers must test the
// result. The kernel values are read only once the creator has returned a technique.
std::unique_ptr<TTechnique> TTechniqueFactory::CreateTech(int32_t techID, ICapabilities* deviceComm) const {
    std::unique_ptr<TTechnique> t;
    foundation::GuardedVoid("TTechniqueFactory", "CreateTech", {techID}, [&] {
        const auto it =
            std::find_if(Defs.begin(), Defs.end(), [&](const TDef& d) { return d.TechID == techID; });
        if (it == Defs.end() || !it->Create) return;
        t = it->Create(deviceComm);
        if (t) t->ReadKParamsValues();
    });
    return t;
}

TTechniqueFactory& TechniqueFactory() {
    static TTechniqueFactory factory;
    return factory;
}

void InitialiseTechniqueFactory() {
    TTechniqueFactory& factory = TechniqueFactory();
    // Emptying the list first lets this run again without a duplicate message for each ID.
    factory.Clear();
    for (int32_t techID : KRegistrationOrder) {
        const TTechniqueRecord* record = FindTechniqueRecord(techID);
        // An ID listed without a record is skipped, so CreateTech returns null for it.
        if (!record) continue;
        // The creator keeps a pointer to the record, not a copy. That holds because the record
        // table is a constant static that is never resized once built.
        factory.AddDef(techID, [record](ICapabilities* comm) { return CreateFromRecord(*record, comm); });
    }
}

// --- Records ---

const std::vector<TTechniqueRecord>& TechniqueRecords() {
    static const std::vector<TTechniqueRecord> records = [] {
        std::vector<TTechniqueRecord> all;
        AddStepSweepRecords(all);
        AddOpenLoopRecords(all);
        AddImpedanceRecords(all);
        AddStackRecords(all);
        AddCvAdvancedRecords(all);
        AddPulseRecords(all);
        AddCorrosionRecords(all);
        AddOhmicDropRecords(all);
        AddTriggerMuxRecords(all);
        AddSinusoidalRecords(all);
        AddModularPulseRecords(all);
        AddCvLinearRecords(all);
        AddBipotentiostatRecords(all);
        AddOpticalRecords(all);
        AddLimitRecords(all);
        AddFastRecords(all);
        return all;
    }();
    return records;
}

// A linear search in which the first match wins, so if two families declared the same TechID, the
// one added earlier in TechniqueRecords would be used.
const TTechniqueRecord* FindTechniqueRecord(int32_t techID) {
    for (const TTechniqueRecord& r : TechniqueRecords())
        if (r.TechID == techID) return &r;
    return nullptr;
}

// --- TConvert ---

TConvert::TConvert(TTechnique& technique)
    : T(technique), Master(technique.KernelParams ? *technique.KernelParams
                                                  : throw EModelError("no kernel parameter set")) {
    // A missing kernel set has already raised in the initialiser list; with this check the other
    // methods can use FileParams without testing it.
    if (!T.FileParams) throw EModelError("no PC parameter list");
}

int32_t TConvert::Steps() const {
    return T.FileParams->GetNbSteps();
}

int32_t TConvert::Slot(const std::string& entry) const {
    return SlotOf(T.FileParams->ExpCode(), entry);
}

// A failure while reading or writing one parameter names that parameter, so the user can tell which
// value the conversion refused.
template <class F> auto Naming(const std::string& what, F&& body) -> decltype(body()) {
    // The entry lookup runs inside `body`, so an unknown name is reported here too: `parameter
    // "X": no parameter "X" for exp code 58`. Whatever was thrown leaves as EModelError, and the
    // description must be taken inside the handler, while the exception is still current.
    try {
        return body();
    } catch (...) {
        throw EModelError(what + ": " + foundation::DescribeCurrentFailure());
    }
}

double TConvert::Value(const std::string& entry, int32_t step) const {
    return Naming("parameter \"" + entry + "\"",
                  [&] { return catalogue::VarToDouble(T.FileParams->GetValue(Slot(entry), step)); });
}

int32_t TConvert::Int(const std::string& entry, int32_t step) const {
    return Naming("parameter \"" + entry + "\"", [&] {
        return static_cast<int32_t>(catalogue::VarToInt64(T.FileParams->GetValue(Slot(entry), step)));
    });
}

catalogue::TDynArrayOfVariant TConvert::Values(const std::string& entry) const {
    return Naming("parameter \"" + entry + "\"", [&] { return T.FileParams->GetValues(Slot(entry)); });
}

// The unit is read at the given step, so a per-step value must be multiplied by the factor of its
// own step.
double TConvert::Factor(uint8_t kind, const std::string& unitEntry, int32_t step) const {
    return foundation::CvtUnitToDflt(kind, static_cast<uint8_t>(Int(unitEntry, step)));
}

// Unlike IndexOf, raises on an unknown name, so a misspelt parameter stops the conversion instead
// of passing on a negative index.
int32_t TConvert::K(const TKernelParameters& set, const std::string& name) {
    const int32_t i = set.IndexOf(name);
    if (i < 0) throw EModelError("no kernel parameter \"" + name + "\"");
    return i;
}

void TConvert::Set(TKernelParameters& set, const std::string& name, const TVariant& value, int32_t step) {
    Naming("kernel parameter \"" + name + "\"", [&] { set.SetValue(K(set, name), step, value); });
}

void TConvert::SetValues(const std::string& name, const catalogue::TDynArrayOfVariant& values) {
    Naming("kernel parameter \"" + name + "\"", [&] { Master.SetValues(K(name), values); });
}

void TConvert::SetBandwidth() {
    // Uses the index recorded in the header rather than a search by name; a negative one means the
    // master header has no bandwidth.
    const int32_t i = T.HeaderIdx[TParamsHeaderIdx::Bandwidth];
    if (i < 0) throw EModelError("no kernel parameter \"Bandwidth\"");
    Master.SetValue(i, 0, Int("Bandwidth"));
}

void TConvert::CloseRanges(bool averaging, bool potentialRange) {
    const TParamsHeaderIdx& h = T.HeaderIdx;
    Master.SetIRange(h, Int("I Range"));
    // The "E Range" entry is read only on request, since Int raises for an exp code that has no
    // such entry.
    if (potentialRange) Master.SetERange(h, Int("E Range"), *T.Settings);
    Master.SetHardSettings(h, *T.Settings);
    // Stays last: the time base takes margins for the range and the averaging, so the ranges and
    // hardware settings must already be in the master set.
    Master.AdaptAndSetTimeBase(h, averaging);
}

} // namespace lu::techniques
