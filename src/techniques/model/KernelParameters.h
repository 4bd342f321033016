#pragma once
// TKernelParameters: the named parameters the instrument's kernel receives for one technique on one
// channel group, with what the recording needs per process (recorded-variable ids, state bytes), the
// indexes of its standard header parameters and the two channel-mask parameters. The technique's
// conversion routine rewrites the values before every use; GetVqcParams turns the set into the
// control library's parameter array.
//
// Parameter array entry (TVqcParam, 76 bytes, passed to the library unchanged):
//   0  char[64]  name, at most 63 characters, zero-filled
//   64 int32     type: 0 integer, 1 boolean, 2 single
//   68 int32     raw value: the integer, 0/1, or the single's IEEE bits
//   72 int32     step number (0 for a single-valued parameter)
//
// Failures: every operation logs an exception under "TKernelParameters.<operation>" with its arguments
// and raises it again (the technique's operations catch it). GetValue, GetRawValue, SetValue and
// SetValues refuse an index or step that IsIndexValid rejects. A missing or unreadable kernel parameter
// file is not a failure: the readers answer false and keep what they had.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ondlib.h"
#include "catalogue/FileParameters.h"

namespace lu::datafiles {
class TTechniqueSettings;
}

namespace lu::techniques {

class ICapabilities;

using catalogue::TVariant;
using TDynArrayofVqcParam = std::vector<TVqcParam>;

enum EKernelType : uint8_t { KInteger = 0, KBoolean = 1, KSingle = 2 };

// One value; only the member of the parameter's type is used, the others stay 0.
struct TKernelValue {
    int32_t I = 0;
    bool B = false;
    float F = 0.0f;
};

struct TTechniqueParameter {
    int32_t Index = 0;
    std::string Name; // at most 255 characters; cut to 63 when sent
    uint8_t Type = KInteger;
    std::vector<TKernelValue> Values;
    int32_t PerStep = 0; // 1: one value per step
};

// The indexes of the standard header parameters of one header, -1 when the set has none.
struct TParamsHeaderIdx {
    enum EField : int {
        tb,
        Bandwidth,
        I_Range,
        ig,
        ib,
        dyn,
        dc1,
        dc2,
        m21,
        v21,
        E_Range,
        g21,
        m32,
        v32,
        r32,
        g32,
        ce,
        em,
        f21,
        f32,
        if_,
        raux1,
        raux2,
        xctr,
        kCount
    };
    std::array<int32_t, kCount> Idx;
    TParamsHeaderIdx() { Idx.fill(-1); }
    int32_t operator[](EField f) const { return Idx[static_cast<size_t>(f)]; }
    int32_t& operator[](EField f) { return Idx[static_cast<size_t>(f)]; }
};

// The header parameters in the order they are appended: name, field, type and the element of the
// header bits that selects them (0: always).
struct THeaderParamDef {
    const char* Name;
    TParamsHeaderIdx::EField Field;
    uint8_t Type;
    int Bit;
};
extern const std::array<THeaderParamDef, TParamsHeaderIdx::kCount> KHeaderParams;

// Turns a raw kernel word into a single (the control library's Vr_ConvertNumericIntoSingle): 0 on
// success: TechModelServices().NumericConverter, the library's entry once the library is bound; until
// then (and in tests) a local converter with the same rule: the word's IEEE bits, refused for NaN and
// infinite patterns.
using TNumericConverter = int32_t (*)(uint32_t raw, float* out);
int32_t ConvertNumericIntoSingle(uint32_t raw, float& out);

class TKernelParameters {
public:
    static constexpr int kProcesses = 10;

    // Reads "tb" from the technique's first kernel parameter file (the time base stays 0 when it cannot).
    TKernelParameters(int32_t techID, ICapabilities* deviceComm);
    virtual ~TKernelParameters();
    TKernelParameters(const TKernelParameters&) = delete;
    TKernelParameters& operator=(const TKernelParameters&) = delete;

    int32_t TechID() const { return FTechID; }
    int32_t TechIndex() const { return FTechIndex; }
    void SetTechIndex(int32_t index) { FTechIndex = index; }
    const std::string& ParamFile() const { return FParamFile; }
    float TimeBase() const { return FTimeBase; }
    ICapabilities* DeviceComm() const { return FDeviceComm; }
    int32_t TbIndex() const { return FTbIndex; }

    // Content
    void Clear();
    void Assign(const TKernelParameters& source); // the parameters with their values, nothing else
    void Convert(int32_t newTechID);
    int32_t AddParam(const std::string& name, uint8_t type, bool perStep);
    void AddParamsHeader(TParamsHeaderIdx& header, const std::vector<int>& bits, int suffixNo);
    int32_t GetCount() const { return static_cast<int32_t>(Params.size()); }
    const TTechniqueParameter& Parameter(int32_t i) const;
    // Index of the first parameter of that name; -1 when none.
    int32_t IndexOf(const std::string& name) const;
    bool IsIndexValid(int32_t i, int32_t step) const;
    bool IsPerStep(int32_t i) const;
    int32_t GetNbSteps() const;
    void SetStepsNumber(int32_t n);
    TVariant GetValue(int32_t i, int32_t step = 0) const;
    uint32_t GetRawValue(int32_t i, int32_t step = 0) const;
    void SetValue(int32_t i, const TVariant& value) { SetValue(i, 0, value); }
    void SetValue(int32_t i, int32_t step, const TVariant& value);
    void SetValues(int32_t i, const catalogue::TDynArrayOfVariant& values);
    // False (Params empty) when the set has no parameter; with a reference only the values whose raw
    // value differs from the reference's at the same index and step are listed.
    bool GetVqcParams(TDynArrayofVqcParam& params, const TKernelParameters* reference) const;

    // Per process (0..9)
    void DefineBufVar(const std::vector<int32_t>& ids, int process);
    bool AddBufVar(int32_t id, int process);
    void DeleteBufVar(int32_t id, int process);
    void GetBufVar(std::vector<int32_t>& ids, int process) const;
    int32_t GetNbProcess() const;
    void SetStateByte(uint8_t value, int process);
    uint8_t GetStateByte(int process) const;

    // Channels
    void DefineChannelParams(int32_t masterIdx, int32_t allIdx);
    bool SetChannels(int32_t masterMask, int32_t allMask);

    // Ranges, hardware settings and time base (KernelRanges.cpp)
    void SetERange(const TParamsHeaderIdx& header, int32_t eRangeCode,
                   const datafiles::TTechniqueSettings& settings);
    void SetIRange(const TParamsHeaderIdx& header, int32_t iRangeCode);
    void SetHardSettings(const TParamsHeaderIdx& header, const datafiles::TTechniqueSettings& settings);
    void SetCERange(const TParamsHeaderIdx& header, const datafiles::TTechniqueSettings& settings);
    void SetCERange(const TParamsHeaderIdx& header, int input, const datafiles::TTechniqueSettings& settings);
    void CopyValue(int32_t dest, int32_t source);
    void CopyIndexAdv(const TParamsHeaderIdx& dest, const TParamsHeaderIdx& source);
    float OptimizeTimeBase(double duration_s) const;
    // Writes into the header's "tb" the base time base plus the margins of the current range, boost,
    // averaging (mode) and extra recordings. The base is kept apart from "tb" (see BaseTimeBase), so
    // running a conversion again gives the same value.
    void AdaptAndSetTimeBase(const TParamsHeaderIdx& header, bool mode);
    // Makes the recording period (the value at periodIndex) a whole number of "tb" units by adjusting
    // "tb"; does nothing while "tb" is 0 or not below the period.
    void AdjustRecordPeriod(const TParamsHeaderIdx& header, int32_t periodIndex);
    // The time base the conversion starts from: the file's value, or the long-duration choice of the
    // duration test. SetBaseTimeBase also writes it into "tb".
    float BaseTimeBase() const { return FBaseTimeBase; }
    void SetBaseTimeBase(float tb_s);
    // Model code of the set's connection, kNoDeviceCode without one.
    int32_t DeviceCode() const;

    // Kernel parameter files (KernelParamFiles.cpp)
    // The file actually read: the parameter file, with "4" before its extension on the series-4 models.
    std::string VqcFilePath() const;
    bool GetValueVQCFile(const std::string& name, int32_t& value) const;
    // The time base of the file ("tb", converted); false when missing or not convertible.
    bool ReadFileTimeBase(float& tb_s) const;
    void ReadVqcFileValues() {}

protected:
    struct TSecondFile {};
    // The second ("slave") file of the technique; the time base is not read.
    TKernelParameters(int32_t techID, ICapabilities* deviceComm, TSecondFile);

private:
    int32_t FTechID = 0;
    int32_t FTechIndex = 0;
    std::string FParamFile;
    float FTimeBase = 0.0f;
    float FBaseTimeBase = 0.0f;
    std::vector<TTechniqueParameter> Params;
    std::array<std::vector<int32_t>, kProcesses> BufVars;
    std::array<uint8_t, kProcesses> StateBytes{};
    int32_t FTbIndex = -1;
    int32_t FMasterMaskIdx = -1;
    int32_t FAllMaskIdx = -1;
    ICapabilities* FDeviceComm = nullptr;

    void ReadTimeBaseFromFile(bool setParameter);
    void CheckIndex(int32_t i, int32_t step) const;
    void CheckProcess(int process) const;
    // Value at step 0 of a header parameter, as a number; `fallback` when the set lacks it.
    double HeaderNumber(const TParamsHeaderIdx& header, TParamsHeaderIdx::EField f, double fallback) const;
    void SetHeader(const TParamsHeaderIdx& header, TParamsHeaderIdx::EField f, const TVariant& value);
};

// The second (slave) set of the stack and bipotentiostat techniques: the technique's second file.
class TKernelParametersSlv : public TKernelParameters {
public:
    explicit TKernelParametersSlv(int32_t techID) : TKernelParameters(techID, nullptr, TSecondFile{}) {}
    TKernelParametersSlv(int32_t techID, ICapabilities* deviceComm)
        : TKernelParameters(techID, deviceComm, TSecondFile{}) {}
};

} // namespace lu::techniques
