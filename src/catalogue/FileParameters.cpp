/*
 * Holds one technique's parameter list in memory and converts its values to and from the packed
 * byte block that files store. The constructor fills the entries from the table row of an exp
 * code, and the step and value methods then maintain one value list per parameter. AssignParams
 * and GetParams run Decode and Encode inside LoggedBlock, which turns failures into EResult.
 * Decode and Encode look up each slot's type in the tables by the current Code, not in the
 * entries, so changing Code changes how the same list is stored. Variable ids and tests are kept
 * beside the values and never enter the block.
 */
#include "catalogue/FileParameters.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "foundation/LuException.h"
#include "foundation/LuGuards.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueTables.h"

namespace lu::catalogue {
namespace {

using foundation::EResult;
using foundation::TLogArgs;

constexpr const char* kClass = "TFileParameters";
// Both patterns are NaNs, which never compare equal as floating-point numbers, so the conversions
// below test the raw bits instead.
constexpr uint32_t kUndefined32 = 0xFFFFFFFFu;
constexpr uint64_t kUndefined64 = 0xFFFFFFFFFFFFFFFFull;
// A data header lists at most 199 ids: readers never count its last slot.
constexpr size_t kMaxListedIds = 199;

// Only builds the exception; the call site throws it. The code is one of the kResult values, or -1
// when LoggedBlock wraps a failure of another type.
EResult Refusal(int32_t code, const std::string& text) {
    EResult e = EResult::CreateCode(code);
    e.ResultText = text;
    return e;
}

// Runs an operation body; on failure logs it under the operation's name and raises it again.
template <class F> auto Logged(const char* routine, const TLogArgs& args, F&& body) -> decltype(body()) {
    return foundation::LoggedRaise(kClass, routine, args, std::forward<F>(body));
}

// The block routines log their reason text as their one argument, then raise again.
template <class F>
auto LoggedBlock(const char* routine, const char* unexpected, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const EResult& e) {
        foundation::LogException(kClass, routine, {e.ResultText});
        // A bare throw passes on the same exception, so the code set by Refusal still reaches the
        // caller.
        throw;
    } catch (...) {
        foundation::LogException(kClass, routine, {std::string(unexpected)});
        // Other exceptions leave as an EResult with code -1. For example, a text value "abc" makes
        // VarToDouble raise std::invalid_argument during GetParams, and the caller receives this
        // refusal instead.
        throw Refusal(-1, unexpected);
    }
}

// Text form of a value for the log arguments. Doubles are handled before the integer fallback
// because VarToInt64 would round them: 2.5 is logged as 2.500000, not 2.
std::string VarArg(const TVariant& v) {
    if (VarIsEmpty(v)) return "";
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (std::holds_alternative<double>(v)) return std::to_string(std::get<double>(v));
    return std::to_string(VarToInt64(v));
}

// Puts the lowest byte first whatever the host byte order: the bytes 34 12 (hex) with width 2 give
// 0x1234. The upper bits stay zero, so Decode has to restore the sign of signed types itself.
uint64_t ReadLE(const uint8_t* p, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// Mirror of ReadLE. Only the low width bytes are written, which keeps negative numbers intact: -2
// cast to 64 bits ends in FFFE and is stored as FE FF for a two-byte type.
void WriteLE(uint8_t* p, uint64_t v, int width) {
    for (int i = 0; i < width; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 32-bit float with all bits set is the undefined value: it stays all bits set as a 64-bit float.
double FloatBitsToDouble(uint32_t bits) {
    // A plain float-to-double conversion would fill the low mantissa bits with zeros, so the
    // result would no longer have all bits set and would miss the test in DoubleToFloatBits.
    if (bits == kUndefined32) return std::bit_cast<double>(kUndefined64);
    return static_cast<double>(std::bit_cast<float>(bits));
}

uint32_t DoubleToFloatBits(double value) {
    // Counterpart of the test in FloatBitsToDouble, so an undefined value survives decoding and
    // encoding unchanged.
    if (std::bit_cast<uint64_t>(value) == kUndefined64) return kUndefined32;
    return std::bit_cast<uint32_t>(static_cast<float>(value));
}

// The width and type checks shared by encoding and decoding; returns the width of slot i.
int CheckedWidth(const TParamTypeTable& types, int code, int slot, int32_t position, int32_t bufSize) {
    const int width = ParamTypeSize(code, slot, types);
    if (width == 0)
        throw Refusal(kResultUndefinedWidth, "parameter " + std::to_string(slot) + " is undefined !");
    // The sum is made in 64 bits so that it cannot overflow. With position 6, width 4 and bufSize
    // 8 the end would be 10, and the slot is refused before any byte is read or written.
    if (static_cast<int64_t>(position) + width > bufSize)
        throw Refusal(kResultBeyondData, "parameter " + std::to_string(slot) + " index exeeds buffer size (" +
                                             std::to_string(bufSize) + ") !");
    // clang-format off
    switch (types[code][slot]) {
    case ptype::Byte: case ptype::Selection: case ptype::ModeByte: case ptype::CheckBox: case ptype::Single:
    case ptype::ControlSingle: case ptype::FixedSingle: case ptype::Double: case ptype::Word:
    case ptype::SmallInt: case ptype::Integer: case ptype::Cardinal:
        return width;
    // Refusing other types here lets the switch in Decode do without a default and leaves only
    // integer types for the default case in Encode.
    default:
        throw Refusal(kResultUnknownType, "unknown parameter type (PARAM_TYPE = " +
                                              std::to_string(types[code][slot]) + ") !");
    }
}
// clang-format on

} // namespace

bool VarIsEmpty(const TVariant& v) {
    return std::holds_alternative<std::monostate>(v);
}

double VarToDouble(const TVariant& v) {
    return std::visit(
        [](const auto& x) -> double {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0.0;
            else if constexpr (std::is_same_v<T, std::string>) {
                // Works on a copy so that a decimal comma is accepted too: "1,5" becomes "1.5" and
                // gives 1.5.
                std::string text = x;
                for (char& c : text)
                    if (c == ',') c = '.';
                size_t used = 0;
                const double value = std::stod(text, &used);
                // std::stod stops at the first character it cannot use, so the whole text must
                // have been consumed. "12abc" uses 2 of 5 characters and is refused; "1,234.5"
                // becomes "1.234.5" and is refused as well.
                if (used != text.size()) throw std::invalid_argument("not a number: " + x);
                return value;
            } else
                return static_cast<double>(x);
        },
        v);
}

int64_t VarToInt64(const TVariant& v) {
    if (std::holds_alternative<double>(v) || std::holds_alternative<std::string>(v)) {
        // Texts take the same path as floats, so "2,5" is read as 2.5 and rounds to 2 under the
        // default rounding mode, while 3.5 rounds to 4.
        const double rounded = std::nearbyint(VarToDouble(v));
        // The bound lies just below 2^63 (about 9.22e18), so the cast that follows is always
        // defined. Writing the test as a negated range also catches NaN, for which both
        // comparisons are false.
        if (!(rounded >= -9.2e18 && rounded <= 9.2e18))
            throw std::range_error("value out of the integer range");
        return static_cast<int64_t>(rounded);
    }
    return std::visit(
        [](const auto& x) -> int64_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, double>)
                return 0; // handled above
            else
                return static_cast<int64_t>(x);
        },
        v);
}

// Keeps a pointer to the tables, because Decode and Encode read them later. The entries start
// without values, so GetNbSteps gives 0 until SetNbSteps, AddStep, SetValues or a decoded block
// adds some.
TFileParameters::TFileParameters(const TTechniqueTables& tables, uint8_t expCode) : Tables(&tables) {
    Logged("create", {static_cast<int>(expCode)}, [&] {
        Code = expCode;
        // Code 0 and codes above the table range give an empty list instead of an error. Code is
        // already set at this point, so ExpCode still returns what was passed.
        if (expCode > kMaxExpCode || expCode == 0) return;
        for (int s = 0; s < tables.NB_PARAM[expCode] && s < NB_PARAM_MAX; ++s) {
            TFileParameter p;
            p.Index = s;
            p.Label = tables.PARAM_TITLE[expCode][s];
            p.Precision = tables.PARAM_PRECISION[expCode][s];
            p.Type = tables.PARAM_TYPE[expCode][s];
            p.Kind = tables.PARAM_KIND[expCode][s];
            p.Scale = tables.PARAM_SCALE[expCode][s];
            Parameters.push_back(std::move(p));
        }
    });
}

TFileParameters::~TFileParameters() = default;

void TFileParameters::CheckIndex(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(Parameters.size()))
        throw Refusal(kResultInvalidIndex, "parameter index " + std::to_string(index) + " out of range !");
}

// Checks the index first because the next test reads that entry. The step is compared with this
// parameter's own value count, since SetValues can give parameters different lengths.
void TFileParameters::CheckStep(int32_t index, int32_t step) const {
    CheckIndex(index);
    if (step < 0 || step >= static_cast<int32_t>(Parameters[static_cast<size_t>(index)].Values.size()))
        throw Refusal(kResultInvalidIndex, "step " + std::to_string(step) + " out of range !");
}

// Tables stays set, so the object remains usable, but the list has no entries until Assign
// supplies some.
void TFileParameters::Clear() {
    Logged("Clear", {}, [&] {
        Code = 0;
        Parameters.clear();
        Vars.clear();
        Tests.clear();
    });
}

void TFileParameters::Assign(const TFileParameters& source) {
    Logged("Assign", {}, [&] {
        // Without this return, assigning a list to itself would lose its exp code, variables and
        // tests in Clear.
        if (&source == this) return;
        // The copy is made before Clear, so if copying fails the current contents are still in
        // place. Afterwards Code is 0, and IsDefinitionValid returns false until Convert sets a
        // code.
        std::vector<TFileParameter> copy = source.Parameters;
        Clear();
        Parameters = std::move(copy);
    });
}

int32_t TFileParameters::count() const {
    return Logged("count", {}, [&] { return static_cast<int32_t>(Parameters.size()); });
}

std::string TFileParameters::GetTitle(int32_t index) const {
    return Logged("GetTitle", {index}, [&] {
        CheckIndex(index);
        return Parameters[static_cast<size_t>(index)].Label;
    });
}

uint8_t TFileParameters::GetType(int32_t index) const {
    return Logged("GetType", {index}, [&] {
        CheckIndex(index);
        return Parameters[static_cast<size_t>(index)].Type;
    });
}

// Returns a reference into the list, which Clear and Assign invalidate. Unlike the neighbouring
// getters it does not log, so a bad index only raises.
const TFileParameter& TFileParameters::Parameter(int32_t index) const {
    CheckIndex(index);
    return Parameters[static_cast<size_t>(index)];
}

// Replaces the whole value list and accepts a length different from the other parameters. Because
// GetNbSteps reads the first parameter, setting index 0 can change the step count of the list.
bool TFileParameters::SetValues(int32_t index, const TDynArrayOfVariant& values) {
    return Logged("SetValues", {index}, [&] {
        CheckIndex(index);
        Parameters[static_cast<size_t>(index)].Values = values;
        return true;
    });
}

// Overwrites existing steps only: with no steps yet, nothing is stored and the result is still
// true.
bool TFileParameters::SetValue(int32_t index, const TVariant& value) {
    return Logged("SetValue", {index, VarArg(value)}, [&] {
        CheckIndex(index);
        for (TVariant& v : Parameters[static_cast<size_t>(index)].Values)
            v = value;
        return true;
    });
}

bool TFileParameters::SetValue(int32_t index, int32_t step, const TVariant& value) {
    return Logged("SetValue", {index, step, VarArg(value)}, [&] {
        CheckStep(index, step);
        Parameters[static_cast<size_t>(index)].Values[static_cast<size_t>(step)] = value;
        return true;
    });
}

TVariant TFileParameters::GetValue(int32_t index, int32_t step) const {
    return Logged("GetValue", {index, step}, [&] {
        CheckStep(index, step);
        return Parameters[static_cast<size_t>(index)].Values[static_cast<size_t>(step)];
    });
}

TDynArrayOfVariant TFileParameters::GetValues(int32_t index) const {
    return Logged("GetValues", {index}, [&] {
        CheckIndex(index);
        return Parameters[static_cast<size_t>(index)].Values;
    });
}

// Keeps the leading values, cuts from the end and fills new steps with empty values: going from 2
// to 4 steps adds two empties to each parameter. A negative count is ignored.
void TFileParameters::SetNbSteps(int32_t n) {
    Logged("SetNbSteps", {n}, [&] {
        if (n < 0) return;
        for (TFileParameter& p : Parameters)
            p.Values.resize(static_cast<size_t>(n));
    });
}

int32_t TFileParameters::GetNbSteps() const {
    return Logged("GetNbSteps", {}, [&] {
        // The first parameter decides the step count for the whole list, including the number of
        // steps Encode writes.
        return Parameters.empty() ? 0 : static_cast<int32_t>(Parameters.front().Values.size());
    });
}

bool TFileParameters::AddStep(int32_t step) {
    return Logged("AddStep", {step}, [&] {
        if (step < 0) throw Refusal(kResultInvalidIndex, "step " + std::to_string(step) + " out of range !");
        for (TFileParameter& p : Parameters) {
            const size_t length = p.Values.size();
            // Inside the list the value at step is duplicated: {a, b} with step 0 becomes {a, a,
            // b}. At or past the end exactly one empty value is appended, however large step is,
            // so {a, b} with step 5 becomes {a, b, empty}.
            if (static_cast<size_t>(step) < length)
                p.Values.insert(p.Values.begin() + step, p.Values[static_cast<size_t>(step)]);
            else
                p.Values.emplace_back();
        }
        return true;
    });
}

bool TFileParameters::RemoveStep(int32_t step) {
    return Logged("RemoveStep", {step}, [&] {
        if (Parameters.empty() || step < 0 || step >= GetNbSteps()) return false;
        // A parameter with a single value keeps it, so removing steps never leaves a value list
        // empty. Shorter lists that do not reach this step are left alone.
        for (TFileParameter& p : Parameters)
            if (p.Values.size() > 1 && static_cast<size_t>(step) < p.Values.size())
                p.Values.erase(p.Values.begin() + step);
        return true;
    });
}

// Matches entries by position and copies values only; labels, types and exp code are not compared.
// A different number of entries returns false and changes nothing.
bool TFileParameters::AssignValues(const std::vector<TFileParameter>& items) {
    return Logged("AssignValues", {}, [&] {
        if (items.size() != Parameters.size()) return false;
        for (size_t i = 0; i < items.size(); ++i)
            Parameters[i].Values = items[i].Values;
        return true;
    });
}

// Checks the counts and sizes first, then reads the block into a separate result without touching
// the list.
std::vector<TDynArrayOfVariant> TFileParameters::Decode(const datafiles::TParamBlock& block) const {
    const int32_t nbParam = block.NbParam;
    if (Parameters.empty() || nbParam != static_cast<int32_t>(Parameters.size()))
        throw Refusal(kResultInvalidDefinition, "invalid parameters definition !");
    // The product is computed in 64 bits. With slots of 4 and 1 bytes a step takes 5 bytes, so 3
    // sweeps need BufSize 15 exactly; pBuf itself may be longer than that.
    const int64_t expected =
        static_cast<int64_t>(block.NbSweep) * StepSize(Code, nbParam, Tables->PARAM_TYPE);
    // The declared size must match the layout and the data actually present.
    if (expected != block.BufSize || block.BufSize < 0 ||
        static_cast<size_t>(block.BufSize) > block.pBuf.size())
        throw Refusal(kResultInvalidDefinition, "invalid parameters definition !");
    // The result is indexed by parameter and then step, while the block runs step by step. With
    // two parameters the stored order is p0 s0, p1 s0, p0 s1, p1 s1.
    std::vector<TDynArrayOfVariant> fresh(Parameters.size(), TDynArrayOfVariant(block.NbSweep));
    int32_t position = 0;
    for (int32_t step = 0; step < block.NbSweep; ++step) {
        for (int32_t i = 0; i < nbParam; ++i) {
            const int width = CheckedWidth(Tables->PARAM_TYPE, Code, i, position, block.BufSize);
            const uint64_t raw = ReadLE(block.pBuf.data() + position, width);
            TVariant& value = fresh[static_cast<size_t>(i)][static_cast<size_t>(step)];
            switch (Tables->PARAM_TYPE[Code][i]) {
            case ptype::Byte:
            case ptype::Selection:
            case ptype::ModeByte:
            case ptype::CheckBox:
                // Only 255 is mapped; 254 stays 254. Encoding the list again writes 1, so the
                // stored 255 is not restored.
                value = static_cast<uint8_t>(raw == 255 ? 1 : raw);
                break;
            case ptype::Single:
            case ptype::ControlSingle:
            case ptype::FixedSingle:
                value = FloatBitsToDouble(static_cast<uint32_t>(raw));
                break;
            case ptype::Double:
                value = std::bit_cast<double>(raw);
                break;
            case ptype::Word:
                value = static_cast<uint16_t>(raw);
                break;
            case ptype::SmallInt:
                // Narrowing to 16 bits before the signed cast brings the sign back: the bytes FE
                // FF give 65534, which becomes -2.
                value = static_cast<int16_t>(static_cast<uint16_t>(raw));
                break;
            case ptype::Integer:
                value = static_cast<int32_t>(static_cast<uint32_t>(raw));
                break;
            case ptype::Cardinal:
                value = static_cast<uint32_t>(raw);
                break;
            }
            position += width;
        }
    }
    return fresh;
}

bool TFileParameters::AssignParams(const datafiles::TParamBlock& block) {
    return LoggedBlock("AssignParams", "TFileParameters.AssignParams() unexpected error !", [&] {
        // Decoding finishes before the first value list is replaced, so a refused block leaves the
        // current values as they were. A block with zero sweeps and size 0 passes the checks and
        // empties every list.
        std::vector<TDynArrayOfVariant> fresh = Decode(block);
        for (size_t i = 0; i < Parameters.size(); ++i)
            Parameters[i].Values = std::move(fresh[i]);
        return true;
    });
}

void TFileParameters::Encode(datafiles::TParamBlock& block) const {
    // The caller's record is cleared first and then filled in place, so its earlier contents are
    // gone even when a later check refuses.
    datafiles::ClearParamRecord(block);
    const int32_t nbSweep = GetNbSteps();
    const int32_t nbParam = static_cast<int32_t>(Parameters.size());
    // Both counts are stored in 16 bits; larger ones are refused here, before the casts would cut
    // them.
    if (nbSweep > UINT16_MAX || nbParam > UINT16_MAX)
        throw Refusal(kResultInvalidDefinition, "invalid parameters definition !");
    block.NbSweep = static_cast<uint16_t>(nbSweep);
    block.NbParam = static_cast<uint16_t>(nbParam);
    const int32_t size = AllocParamBuffer(block.pBuf, Code, nbSweep, Tables->PARAM_TYPE, nbParam);
    if (size <= 0) throw Refusal(kResultNoMemory, "cannot allocate memory !");
    block.BufSize = size;
    int32_t position = 0;
    for (int32_t step = 0; step < nbSweep; ++step) {
        for (int32_t i = 0; i < nbParam; ++i) {
            const int width = CheckedWidth(Tables->PARAM_TYPE, Code, i, position, size);
            const TDynArrayOfVariant& values = Parameters[static_cast<size_t>(i)].Values;
            // A parameter given fewer steps than the first one (SetValues) writes empty values.
            const TVariant empty;
            // Both choices are const objects, so the reference binds to one of them without
            // copying. The empty value is later written as 0, and values beyond the first
            // parameter's step count are not written.
            const TVariant& value =
                static_cast<size_t>(step) < values.size() ? values[static_cast<size_t>(step)] : empty;
            uint64_t raw = 0;
            switch (Tables->PARAM_TYPE[Code][i]) {
            case ptype::Single:
            case ptype::ControlSingle:
            case ptype::FixedSingle:
                raw = DoubleToFloatBits(VarToDouble(value));
                break;
            case ptype::Double:
                raw = std::bit_cast<uint64_t>(VarToDouble(value));
                break;
            default:
                // Converting a negative number to unsigned keeps its two's complement bits, which
                // Decode turns back into the signed value.
                raw = static_cast<uint64_t>(VarToInt64(value));
                break;
            }
            WriteLE(block.pBuf.data() + position, raw, width);
            position += width;
        }
    }
}

bool TFileParameters::GetParams(datafiles::TParamBlock& block) const {
    return LoggedBlock("GetParams", "TFileParameters.GetParams() unexpected error !", [&] {
        Encode(block);
        return true;
    });
}

// Replaces the whole list and checks only its length. The ids themselves are not checked here;
// IsDefinitionValid tests their range.
void TFileParameters::DefineFileVar(const std::vector<int32_t>& ids) {
    Logged("DefineFileVar", {static_cast<int>(ids.size())}, [&] {
        if (ids.size() > static_cast<size_t>(kMaxFileVars))
            throw Refusal(kResultInvalidIndex, "too many file variables !");
        Vars = ids;
    });
}

bool TFileParameters::AddFileVar(int32_t id) {
    return Logged("AddFileVar", {id}, [&] {
        if (id < 0 || id > 440) return false;
        // Looked up before the size limit, so an id that is already listed returns true even when
        // the list is full.
        if (std::find(Vars.begin(), Vars.end(), id) != Vars.end()) return true;
        // The data header lists at most 199 ids (readers never count its last slot).
        if (Vars.size() >= kMaxListedIds) return false;
        Vars.push_back(id);
        return true;
    });
}

void TFileParameters::DeleteFileVar(int32_t id) {
    Logged("DeleteFileVar", {id}, [&] {
        if (id < 0 || id > 440) return;
        // Removes the first match only; a list set through DefineFileVar may hold the same id more
        // than once. An id that is not listed is ignored.
        auto it = std::find(Vars.begin(), Vars.end(), id);
        if (it != Vars.end()) Vars.erase(it);
    });
}

bool TFileParameters::AddPad() {
    // Follows the rules of AddFileVar: true when the id is already present, false when the list is
    // full.
    return Logged("AddPad", {}, [&] { return AddFileVar(kPadVariable); });
}

void TFileParameters::GetFileVar(datafiles::TFileVarRec& rec, bool addExtra) const {
    Logged("GetFileVar", {addExtra}, [&] {
        datafiles::ClearFileVarRecord(rec);
        // Ids past the limit are left out of the record. The limit also keeps the count within the
        // single byte of NbVar.
        const size_t n = std::min(Vars.size(), kMaxListedIds);
        for (size_t k = 0; k < n; ++k)
            rec.VarIds[k] = static_cast<uint16_t>(Vars[k] & 0xFFFF);
        rec.NbVar = static_cast<uint8_t>(n);
        // The extra id goes into the record only and never into Vars. With Vars {4, 6} the record
        // lists 4, 6, 168 and NbVar is 3; when 199 ids are already written it is dropped.
        if (addExtra && n < kMaxListedIds) {
            rec.VarIds[n] = static_cast<uint16_t>(kExtraVariable);
            rec.NbVar = static_cast<uint8_t>(n + 1);
        }
    });
}

// Stores the check with its four numbers without running it; GetTest hands them back in the order
// they were added.
void TFileParameters::AddTest(int32_t a, int32_t b, TParamCheck check, int32_t c, int32_t d) {
    Logged("AddTest", {a, b, c, d}, [&] { Tests.push_back({std::move(check), a, b, c, d}); });
}

int32_t TFileParameters::GetNbTests() const {
    return Logged("GetNbTests", {}, [&] { return static_cast<int32_t>(Tests.size()); });
}

bool TFileParameters::GetTest(int32_t k, TParamCheck& check, int32_t& a, int32_t& b, int32_t& c,
                              int32_t& d) const {
    return Logged("GetTest", {k}, [&] {
        // Refuses before writing to the output arguments, so they keep their values on a bad
        // index.
        if (k < 0 || k >= static_cast<int32_t>(Tests.size()))
            throw Refusal(kResultInvalidIndex, "test " + std::to_string(k) + " out of range !");
        const TParamTest& t = Tests[static_cast<size_t>(k)];
        check = t.Check;
        a = t.A;
        b = t.B;
        c = t.C;
        d = t.D;
        // False means that the stored check is an empty function and must not be called; the
        // outputs are filled all the same.
        return static_cast<bool>(check);
    });
}

// Reports problems as false instead of raising. Every entry needs a label, a slot index and at
// least one value, but the value counts are not compared with each other.
bool TFileParameters::IsDefinitionValid() const {
    return Logged("IsDefinitionValid", {}, [&] {
        if (Code == 0 || Parameters.empty()) return false;
        for (const TFileParameter& p : Parameters)
            if (p.Label.empty() || p.Values.empty() || p.Index == -1) return false;
        for (int32_t id : Vars)
            if (id < 1 || id > 440) return false;
        return true;
    });
}

// Changes the code and nothing else: entries and values stay, and no table row is loaded. Later
// Decode and Encode calls use the types of the new code's row.
void TFileParameters::Convert(uint8_t expCode) {
    Logged("Convert", {static_cast<int>(expCode)}, [&] { Code = expCode; });
}

} // namespace lu::catalogue
