/*
 * Holds a technique's kernel parameters as typed cells, one per step or one in all, and turns them
 * into the flat list sent to the instrument. Parameters are added first, then the step count is
 * set, then values are written, since each write is checked against the current length. A
 * parameter's index is its position in Params, and the header indexes, the mask indexes and the
 * comparison with a reference set all rely on it. The time base comes from the technique's
 * parameter file and is kept both in fields and, once the header exists, in "tb".
 */
#include "techniques/model/KernelParameters.h"
#include "ondlib_codes.h"
#include "techniques/model/Services.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/LuFolders.h"
#include "foundation/LuTechID.h"
#include "techniques/model/Capabilities.h"
#include "techniques/model/ModelGuards.h"

namespace lu::techniques {

using catalogue::VarToDouble;
using catalogue::VarToInt64;
using H = TParamsHeaderIdx;

namespace {

constexpr const char* kKernelParametersClass = "TKernelParameters";
// GetVqcParams cuts longer names to this many characters in the sent label.
constexpr size_t kSentNameLength = 63;
// AddParam cuts names here, so IndexOf finds a longer one only by its cut form.
constexpr size_t kNameCapacity = 255;

// Reinterprets the bits without any arithmetic: 0x3F800000 gives 1.0, while 0x7F800000, infinity,
// returns -9. The output is written only on success.
int32_t LocalConvert(uint32_t raw, float* out) {
    if (!out) return -12;
    const float v = std::bit_cast<float>(raw);
    if (!std::isfinite(v)) return -9;
    *out = v;
    return 0;
}

// The technique's first or second kernel parameter file in the OEM folder; empty when it has none.
std::string ParamFilePath(int32_t techID, bool second) {
    const std::string name = foundation::TechIDTable().GetVQCFName(techID, false, second);
    return name.empty() ? std::string() : foundation::GetOEMDir() + name;
}

} // namespace

// The last column is the header bit: rows with 0 are added to each header, the others only when
// the technique lists their bit. Row order becomes parameter order, and so decides the indexes.
const std::array<THeaderParamDef, H::kCount> KHeaderParams = {{
    {"tb", H::tb, KSingle, 0},        {"Bandwidth", H::Bandwidth, KInteger, 3},
    {"dyn", H::dyn, KSingle, 1},      {"dc1", H::dc1, KSingle, 1},
    {"dc2", H::dc2, KSingle, 1},      {"m21", H::m21, KBoolean, 1},
    {"v21", H::v21, KSingle, 1},      {"E_Range", H::E_Range, KInteger, 1},
    {"g21", H::g21, KInteger, 1},     {"m32", H::m32, KBoolean, 1},
    {"v32", H::v32, KSingle, 1},      {"r32", H::r32, KInteger, 1},
    {"g32", H::g32, KInteger, 1},     {"I_Range", H::I_Range, KInteger, 2},
    {"ig", H::ig, KInteger, 2},       {"ib", H::ib, KInteger, 0},
    {"ce", H::ce, KInteger, 0},       {"em", H::em, KInteger, 5},
    {"f21", H::f21, KInteger, 4},     {"f32", H::f32, KInteger, 4},
    {"if", H::if_, KInteger, 4},      {"xctr", H::xctr, KInteger, 0},
    {"raux1", H::raux1, KInteger, 0}, {"raux2", H::raux2, KInteger, 0},
}};

// Uses the converter registered in the services, or LocalConvert when there is none. The result
// goes through a local, so out changes only on code 0.
int32_t ConvertNumericIntoSingle(uint32_t raw, float& out) {
    float v = 0.0f;
    const TNumericConverter converter = TechModelServices().NumericConverter.Get();
    const int32_t rc = (converter ? converter : &LocalConvert)(raw, &v);
    if (rc == 0) out = v;
    return rc;
}

// Decides which parameter file VqcFilePath opens; a code not listed here gets the plain file name.
bool IsSeries4Model(int32_t m) {
    return m == ondlib::model::XLQ4 || m == ondlib::model::Tz16 || m == ondlib::model::Rk16 ||
           m == ondlib::model::Tz14 || m == ondlib::model::Tz12 || m == ondlib::model::OptelL ||
           m == ondlib::model::Tz15;
}

// The file name must be set before the time base is read. No parameter exists yet, hence the
// false: only the fields are filled.
TKernelParameters::TKernelParameters(int32_t techID, ICapabilities* deviceComm)
    : FTechID(techID), FDeviceComm(deviceComm) {
    LoggedRaise(kKernelParametersClass, "create", {techID}, [&] {
        FParamFile = ParamFilePath(techID, false);
        ReadTimeBaseFromFile(false);
    });
}

// The tag argument only selects this overload, which takes the second file. It does not read the
// time base; that happens when AddParamsHeader adds "tb".
TKernelParameters::TKernelParameters(int32_t techID, ICapabilities* deviceComm, TSecondFile)
    : FTechID(techID), FDeviceComm(deviceComm) {
    LoggedRaise("TKernelParametersSlv", "create", {techID},
                [&] { FParamFile = ParamFilePath(techID, true); });
}

TKernelParameters::~TKernelParameters() = default;

// Without a readable "tb" the former time base stays in place. The index test covers a set that
// has no header yet.
void TKernelParameters::ReadTimeBaseFromFile(bool setParameter) {
    float tb = 0.0f;
    if (!ReadFileTimeBase(tb)) return;
    FTimeBase = tb;
    FBaseTimeBase = tb;
    if (setParameter && IsIndexValid(FTbIndex, 0)) SetValue(FTbIndex, 0, static_cast<double>(tb));
}

int32_t TKernelParameters::DeviceCode() const {
    return FDeviceComm ? FDeviceComm->DeviceCode() : kNoDeviceCode;
}

// The indexes go back to -1 because they pointed into the emptied list. With no file name, later
// time base reads return false until Convert sets one. The technique ID, the time base fields and
// the state bytes are kept.
void TKernelParameters::Clear() {
    LoggedRaise(kKernelParametersClass, "Clear", {}, [&] {
        Params.clear();
        for (auto& list : BufVars)
            list.clear();
        FTbIndex = -1;
        FMasterMaskIdx = -1;
        FAllMaskIdx = -1;
        FParamFile.clear();
    });
}

// Copies the parameters and their values only. The variable lists, the file name and the tb and
// mask indexes stay as Clear left them.
void TKernelParameters::Assign(const TKernelParameters& source) {
    LoggedRaise(kKernelParametersClass, "Assign", {}, [&] {
        // Without this test Clear would empty the source before it is copied.
        if (&source == this) return;
        Clear();
        Params = source.Params;
    });
}

// Changes the technique but keeps the parameters; only "tb" takes a new value. It has its own
// catch, since the ID and file name must be put back before the exception goes on.
void TKernelParameters::Convert(int32_t newTechID) {
    const int32_t former = FTechID;
    const std::string formerFile = FParamFile;
    try {
        FTechID = newTechID;
        FParamFile = ParamFilePath(newTechID, false);
        float tb = 0.0f;
        // When the new file gives no time base, the old one stays while the new ID remains in
        // force.
        if (ReadFileTimeBase(tb)) {
            FTimeBase = tb;
            FBaseTimeBase = tb;
            if (IsIndexValid(FTbIndex, 0)) SetValue(FTbIndex, 0, static_cast<double>(tb));
        }
    } catch (...) {
        FTechID = former;
        FParamFile = formerFile;
        foundation::LogException(kKernelParametersClass, "Convert", {newTechID});
        throw;
    }
}

int32_t TKernelParameters::AddParam(const std::string& name, uint8_t type, bool perStep) {
    return LoggedRaise(kKernelParametersClass, "AddParam", {name, static_cast<int>(type), perStep}, [&] {
        // Refused here because GetValue and SetValue treat each type other than integer and
        // boolean as a single.
        if (type > KSingle) throw EModelError("unknown kernel parameter type");
        TTechniqueParameter p;
        p.Index = static_cast<int32_t>(Params.size());
        p.Name = name.substr(0, kNameCapacity);
        p.Type = type;
        p.PerStep = perStep ? 1 : 0;
        // Even a per-step parameter starts with one value, until SetStepsNumber gives it its
        // length.
        p.Values.resize(1);
        Params.push_back(std::move(p));
        return Params.back().Index;
    });
}

// Stores each new index in the caller's header, which is how later code finds the fields. A second
// header gets suffixed names: suffixNo 1 gives "tb_2", while 0 adds nothing.
void TKernelParameters::AddParamsHeader(TParamsHeaderIdx& header, const std::vector<int>& bits,
                                        int suffixNo) {
    LoggedRaise(kKernelParametersClass, "AddParamsHeader", {suffixNo}, [&] {
        const std::string suffix = suffixNo > 0 ? "_" + std::to_string(suffixNo + 1) : std::string();
        for (const THeaderParamDef& def : KHeaderParams) {
            if (def.Bit != 0 && std::find(bits.begin(), bits.end(), def.Bit) == bits.end()) continue;
            header[def.Field] = AddParam(def.Name + suffix, def.Type, false);
            // The index must be known before the read, which then writes the file's value into the
            // parameter just added. After several headers FTbIndex points to the latest "tb".
            if (def.Field == H::tb) {
                FTbIndex = header[def.Field];
                ReadTimeBaseFromFile(true);
            }
        }
    });
}

// Also throws for a per-step parameter whose step count is 0, since step 0 is checked.
const TTechniqueParameter& TKernelParameters::Parameter(int32_t i) const {
    CheckIndex(i, 0);
    return Params[static_cast<size_t>(i)];
}

// The match is exact, case included; the first of two equal names wins, and -1 means none.
int32_t TKernelParameters::IndexOf(const std::string& name) const {
    for (const auto& p : Params)
        if (p.Name == name) return p.Index;
    return -1;
}

// The parameter index is tested first, as the last condition reads Params at that place.
bool TKernelParameters::IsIndexValid(int32_t i, int32_t step) const {
    return i >= 0 && i < static_cast<int32_t>(Params.size()) && step >= 0 &&
           step < static_cast<int32_t>(Params[static_cast<size_t>(i)].Values.size());
}

void TKernelParameters::CheckIndex(int32_t i, int32_t step) const {
    if (!IsIndexValid(i, step))
        throw EModelError("invalid kernel parameter index " + std::to_string(i) + " step " +
                          std::to_string(step));
}

bool TKernelParameters::IsPerStep(int32_t i) const {
    return i >= 0 && i < static_cast<int32_t>(Params.size()) && Params[static_cast<size_t>(i)].PerStep == 1;
}

// The first per-step parameter stands for all, since SetStepsNumber gives them one length. A set
// without any counts as one step.
int32_t TKernelParameters::GetNbSteps() const {
    for (const auto& p : Params)
        if (p.PerStep == 1) return static_cast<int32_t>(p.Values.size());
    return 1;
}

// Growing from 2 to 5 keeps the first two values, and shrinking drops the tail. Zero is accepted
// and empties the per-step parameters.
void TKernelParameters::SetStepsNumber(int32_t n) {
    LoggedRaise(kKernelParametersClass, "SetStepsNumber", {n}, [&] {
        if (n < 0) throw EModelError("negative step count");
        for (auto& p : Params)
            if (p.PerStep == 1) p.Values.resize(static_cast<size_t>(n));
    });
}

// Singles are widened to double, so a stored 0.1 comes back as about 0.10000000149.
TVariant TKernelParameters::GetValue(int32_t i, int32_t step) const {
    return LoggedRaise(kKernelParametersClass, "GetValue", {i, step}, [&]() -> TVariant {
        CheckIndex(i, step);
        const auto& p = Params[static_cast<size_t>(i)];
        const TKernelValue& v = p.Values[static_cast<size_t>(step)];
        switch (p.Type) {
        case KInteger:
            return v.I;
        case KBoolean:
            return v.B;
        default:
            return static_cast<double>(v.F);
        }
    });
}

// Gives the 32 bits as they are sent: integer -1 is 0xFFFFFFFF, true is 1 and single 1.0 is
// 0x3F800000.
uint32_t TKernelParameters::GetRawValue(int32_t i, int32_t step) const {
    return LoggedRaise(kKernelParametersClass, "GetRawValue", {i, step}, [&]() -> uint32_t {
        CheckIndex(i, step);
        const auto& p = Params[static_cast<size_t>(i)];
        const TKernelValue& v = p.Values[static_cast<size_t>(step)];
        switch (p.Type) {
        case KInteger:
            return static_cast<uint32_t>(v.I);
        case KBoolean:
            return v.B ? 1u : 0u;
        case KSingle:
            return std::bit_cast<uint32_t>(v.F);
        default:
            return 0;
        }
    });
}

// The parameter's type decides the conversion, not the variant's. The cell is stored only after
// the checks, so a refused value leaves the old one.
void TKernelParameters::SetValue(int32_t i, int32_t step, const TVariant& value) {
    LoggedRaise(kKernelParametersClass, "SetValue", {i, step}, [&] {
        CheckIndex(i, step);
        auto& p = Params[static_cast<size_t>(i)];
        TKernelValue cell;
        switch (p.Type) {
        case KInteger: {
            // Read as 64 bits so that an overflow can be seen: 2147483648 is refused instead of
            // wrapping round.
            const int64_t n = VarToInt64(value);
            if (n < INT32_MIN || n > INT32_MAX) throw EModelError("value out of the 32-bit integer range");
            cell.I = static_cast<int32_t>(n);
            break;
        }
        case KBoolean:
            cell.B = VarToDouble(value) != 0.0;
            break;
        default: {
            // A value no single holds (beyond its range, infinite or not a number) is refused as an
            // integer out of its range is: the instrument would receive an infinite or undefined number.
            const double v = VarToDouble(value);
            if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
                throw EModelError("value out of the single-precision range");
            cell.F = static_cast<float>(v);
            break;
        }
        }
        p.Values[static_cast<size_t>(step)] = cell;
    });
}

// Values are written one by one, so those before a refused one remain. A list shorter than the
// step count leaves the later steps alone.
void TKernelParameters::SetValues(int32_t i, const catalogue::TDynArrayOfVariant& values) {
    LoggedRaise(kKernelParametersClass, "SetValues", {i}, [&] {
        CheckIndex(i, 0);
        if (values.size() > Params[static_cast<size_t>(i)].Values.size())
            throw EModelError("more values than steps");
        for (size_t k = 0; k < values.size(); ++k)
            SetValue(i, static_cast<int32_t>(k), values[k]);
    });
}

// With a reference, only cells whose raw bits differ are listed. False means the set has no value
// at all; true with an empty list means nothing differs.
bool TKernelParameters::GetVqcParams(TDynArrayofVqcParam& params, const TKernelParameters* reference) const {
    return LoggedRaise(kKernelParametersClass, "GetVqcParams", {}, [&] {
        params.clear();
        // An upper bound: the cells skipped below are taken off by the last resize.
        size_t count = 0;
        for (const auto& p : Params)
            count += p.PerStep == 1 ? p.Values.size() : 1;
        if (count == 0) return false;
        params.resize(count);
        size_t written = 0;
        for (const auto& p : Params) {
            // A parameter with this name is never sent.
            if (p.Name == "xxxxx") continue;
            const size_t steps = p.PerStep == 1 ? p.Values.size() : std::min<size_t>(1, p.Values.size());
            for (size_t k = 0; k < steps; ++k) {
                const auto step = static_cast<int32_t>(k);
                const uint32_t raw = GetRawValue(p.Index, step);
                // Cells are paired by index and step, not by name, so both sets must have been
                // built in the same order. A step the reference lacks is sent.
                if (reference && reference->IsIndexValid(p.Index, step) &&
                    reference->GetRawValue(p.Index, step) == raw)
                    continue;
                TVqcParam& e = params[written++];
                // Zeroing first pads the label after a short name.
                std::memset(&e, 0, sizeof e);
                std::memcpy(e.Label, p.Name.data(), std::min(p.Name.size(), kSentNameLength));
                e.Type = p.Type;
                e.Value = static_cast<int32_t>(raw);
                e.Index = step;
            }
        }
        params.resize(written);
        return true;
    });
}

void TKernelParameters::CheckProcess(int process) const {
    if (process < 0 || process >= kProcesses) throw EModelError("invalid process " + std::to_string(process));
}

// Replaces the list as given, without the range and duplicate tests of AddBufVar.
void TKernelParameters::DefineBufVar(const std::vector<int32_t>& ids, int process) {
    LoggedRaise(kKernelParametersClass, "DefineBufVar", {process}, [&] {
        CheckProcess(process);
        BufVars[static_cast<size_t>(process)] = ids;
    });
}

// Ids outside 0 to 440 and ids already present are ignored, yet the result is still true, so it
// does not tell whether the list grew.
bool TKernelParameters::AddBufVar(int32_t id, int process) {
    return LoggedRaise(kKernelParametersClass, "AddBufVar", {id, process}, [&] {
        CheckProcess(process);
        if (id < 0 || id > 440) return true;
        auto& list = BufVars[static_cast<size_t>(process)];
        if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
        return true;
    });
}

// Removes the first match only; an absent or out-of-range id changes nothing.
void TKernelParameters::DeleteBufVar(int32_t id, int process) {
    LoggedRaise(kKernelParametersClass, "DeleteBufVar", {id, process}, [&] {
        CheckProcess(process);
        if (id < 0 || id > 440) return;
        auto& list = BufVars[static_cast<size_t>(process)];
        const auto it = std::find(list.begin(), list.end(), id);
        if (it != list.end()) list.erase(it);
    });
}

void TKernelParameters::GetBufVar(std::vector<int32_t>& ids, int process) const {
    LoggedRaise(kKernelParametersClass, "GetBufVar", {process}, [&] {
        CheckProcess(process);
        ids = BufVars[static_cast<size_t>(process)];
    });
}

// Counts up to the first empty list: with processes 0 and 2 filled and 1 empty, the answer is 1.
int32_t TKernelParameters::GetNbProcess() const {
    int32_t n = 0;
    while (n < kProcesses && !BufVars[static_cast<size_t>(n)].empty())
        ++n;
    return n;
}

void TKernelParameters::SetStateByte(uint8_t value, int process) {
    LoggedRaise(kKernelParametersClass, "SetStateByte", {static_cast<int>(value), process}, [&] {
        CheckProcess(process);
        StateBytes[static_cast<size_t>(process)] = value;
    });
}

uint8_t TKernelParameters::GetStateByte(int process) const {
    return LoggedRaise(kKernelParametersClass, "GetStateByte", {process}, [&] {
        CheckProcess(process);
        return StateBytes[static_cast<size_t>(process)];
    });
}

// A negative index means the set has no such mask, and SetChannels then skips it. Clear resets
// both, so they must be defined again afterwards.
void TKernelParameters::DefineChannelParams(int32_t masterIdx, int32_t allIdx) {
    FMasterMaskIdx = masterIdx;
    FAllMaskIdx = allIdx;
}

// True is returned even when neither mask is defined; an index that no longer fits the set makes
// SetValue throw.
bool TKernelParameters::SetChannels(int32_t masterMask, int32_t allMask) {
    return LoggedRaise(kKernelParametersClass, "SetChannels", {masterMask, allMask}, [&] {
        if (FMasterMaskIdx >= 0) SetValue(FMasterMaskIdx, 0, masterMask);
        if (FAllMaskIdx >= 0) SetValue(FAllMaskIdx, 0, allMask);
        return true;
    });
}

} // namespace lu::techniques
