#pragma once
// TFileParameters: the parameter list of one technique as data and settings files hold it. One entry
// per slot 0..NB_PARAM-1 of the exp code's row, each with one value per step; plus the ids of the
// data-file variables the technique records and the validation tests of the technique model.
//
// Stored block (GetParams / AssignParams): values step by step, slot by slot, no padding,
// little-endian; width and encoding by PARAM_TYPE of the list's exp code:
//
//   type 1, 9, 16, 20   1 byte  unsigned      -> uint8_t   (a stored 255 decodes as 1)
//   type 2, 12, 13      4 bytes float32       -> double
//   type 3              8 bytes float64       -> double
//   type 4 / 5          2 bytes u16 / s16     -> uint16_t / int16_t
//   type 6 / 21         4 bytes s32 / u32     -> int32_t / uint32_t
//   width 0 types       refused "parameter <slot> is undefined !"
//   other types         refused "unknown parameter type (PARAM_TYPE = <type>) !"
//
// Failures: every operation logs through LogException ("TFileParameters", its name, its arguments)
// and raises the failure again (an EResult for the coded refusals below); the caller decides what
// the user sees. Bad indexes, steps and positions are refused with EResult code
// kResultInvalidIndex before anything is written.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "fileio/DataRecords.h"
#include "catalogue/TechniqueTables.h"

namespace lu::catalogue {

// A parameter value: empty, an integer of the stored kinds, a 64-bit float, or what a form stores.
using TVariant = std::variant<std::monostate, uint8_t, int8_t, uint16_t, int16_t, uint32_t, int32_t, int64_t,
                              double, bool, std::string>;
using TDynArrayOfVariant = std::vector<TVariant>;

bool VarIsEmpty(const TVariant& v);
// Numeric value; an empty value gives 0, a text is read as a decimal number (raises when it is none).
double VarToDouble(const TVariant& v);
// Integer value; floats rounded to the nearest integer, halves to even (raises beyond 64 bits).
int64_t VarToInt64(const TVariant& v);

// ResultCode of the refusals of AssignParams / GetParams and of the index checks.
enum : int32_t {
    kResultNoMemory = 0,
    kResultUndefinedWidth = 1,
    kResultBeyondData = 2,
    kResultUnknownType = 3,
    kResultInvalidDefinition = 4,
    kResultInvalidIndex = 5,
};

struct TFileParameter {
    int32_t Index = -1; // slot in the table row; -1 none
    std::string Label;  // PARAM_TITLE
    int16_t Precision = 0;
    uint8_t Type = 0; // PARAM_TYPE (in-memory type)
    uint8_t Kind = 0;
    double Scale = 1.0;
    TDynArrayOfVariant Values; // one per step
};

// A validation check of the technique object: (A, B, C, D, reason) -> values pass.
using TParamCheck = std::function<bool(int32_t a, int32_t b, int32_t c, int32_t d, std::string& reason)>;

struct TParamTest {
    TParamCheck Check;
    int32_t A = -1, B = -1, C = -1, D = -1;
};

class TFileParameters {
public:
    static constexpr int32_t kMaxFileVars = 200;
    static constexpr int32_t kPadVariable = 209;
    static constexpr int32_t kExtraVariable = 168;

    // The list of `expCode`'s row of `tables`, which must outlive the list.
    TFileParameters(const TTechniqueTables& tables, uint8_t expCode);
    ~TFileParameters();
    TFileParameters(const TFileParameters&) = delete;
    TFileParameters& operator=(const TFileParameters&) = delete;

    uint8_t ExpCode() const { return Code; }

    void Clear();
    void Assign(const TFileParameters& source); // entries and values; exp code 0, no vars, no tests
    int32_t count() const;
    std::string GetTitle(int32_t index) const;
    uint8_t GetType(int32_t index) const;
    const TFileParameter& Parameter(int32_t index) const;

    bool SetValues(int32_t index, const TDynArrayOfVariant& values);
    bool SetValue(int32_t index, const TVariant& value); // every existing step
    bool SetValue(int32_t index, int32_t step, const TVariant& value);
    TVariant GetValue(int32_t index, int32_t step) const;
    TDynArrayOfVariant GetValues(int32_t index) const;

    void SetNbSteps(int32_t n);
    int32_t GetNbSteps() const;
    bool AddStep(int32_t step);    // the new step `step` copies the step that was there
    bool RemoveStep(int32_t step); // false without parameters or for a step not below GetNbSteps

    bool AssignValues(const std::vector<TFileParameter>& items);
    bool AssignParams(const datafiles::TParamBlock& block);
    bool GetParams(datafiles::TParamBlock& block) const;

    void DefineFileVar(const std::vector<int32_t>& ids); // more than 200 ids are refused
    bool AddFileVar(int32_t id);                         // false outside 0..440 and when 200 ids are listed
    void DeleteFileVar(int32_t id);
    bool AddPad();
    const std::vector<int32_t>& FileVars() const { return Vars; }
    void GetFileVar(datafiles::TFileVarRec& rec, bool addExtra) const;

    void AddTest(int32_t a, int32_t b, TParamCheck check, int32_t c, int32_t d);
    int32_t GetNbTests() const;
    bool GetTest(int32_t k, TParamCheck& check, int32_t& a, int32_t& b, int32_t& c, int32_t& d) const;

    bool IsDefinitionValid() const;
    void Convert(uint8_t expCode);

private:
    const TTechniqueTables* Tables;
    uint8_t Code = 0;
    std::vector<TFileParameter> Parameters;
    std::vector<int32_t> Vars;
    std::vector<TParamTest> Tests;

    void CheckIndex(int32_t index) const;
    void CheckStep(int32_t index, int32_t step) const;
    std::vector<TDynArrayOfVariant> Decode(const datafiles::TParamBlock& block) const;
    void Encode(datafiles::TParamBlock& block) const;
};

} // namespace lu::catalogue
