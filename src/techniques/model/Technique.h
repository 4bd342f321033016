#pragma once
// TTechnique: one technique of an experiment. Two views of one thing: the PC parameters the forms
// edit and the files store (FileParams), and the named kernel parameters the instrument loads
// (KernelParams, and KernelParams2 for the techniques with a second channel set). The kernel view is
// never edited: the technique kind's conversion routine (OnPCToKernel) recomputes it from the PC view
// every time it is needed. Techniques are made only by the technique factory (TechniqueFactory.h),
// which fills every field.
//
// Failures: every operation guards its body; an exception is logged (LogException with "TTechnique"
// and the operation's name) and the neutral result is returned (false, 0, nullptr, report unchanged).
// The only boxes shown are those of AssignParams and GetParams. A conversion routine that fails makes
// GetVqcParams and SaveParams answer false; ConversionError() then holds the reason.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/ExperimentSettingsRecords.h"
#include "fileio/DataRecords.h"
#include "catalogue/FileParameters.h"
#include "techniques/model/KernelParameters.h"

namespace lu::techniques {

class ICapabilities;
class TTechnique;

// A technique kind's conversion routine; it raises when it cannot convert.
struct TConversionRoutine {
    const char* Name = nullptr; // "PCToKernelParams_CA" ...: the name failures are logged under
    void (*Routine)(TTechnique&) = nullptr;
};

class TTechnique {
public:
    TTechnique(ICapabilities* deviceComm, uint8_t expCode);
    virtual ~TTechnique();
    TTechnique(const TTechnique&) = delete;
    TTechnique& operator=(const TTechnique&) = delete;

    // --- Fields (filled by the factory) ---
    std::unique_ptr<catalogue::TFileParameters> FileParams;
    std::unique_ptr<TKernelParameters> KernelParams;
    std::unique_ptr<catalogue::TFileParameters> FileParams2;
    std::unique_ptr<TKernelParameters> KernelParams2;
    std::unique_ptr<TKernelParameters> RefKernelParams;
    std::unique_ptr<TKernelParameters> RefKernelParams2;
    ICapabilities* DeviceComm = nullptr; // not owned
    uint8_t AutoIRangeAllowed = 1;
    std::unique_ptr<datafiles::TTechniqueSettings> Settings;
    TConversionRoutine OnPCToKernel;
    // Header-index records of the master set (a second header only for the techniques that add one)
    // and of the second set.
    TParamsHeaderIdx HeaderIdx;
    TParamsHeaderIdx HeaderIdx2;
    TParamsHeaderIdx HeaderIdxSlv;

    // --- Lifetime ---
    void Clear();
    void SetKernelParameters(std::unique_ptr<TKernelParameters> kernelParams);

    // --- Identity ---
    int32_t GetTechID() const;
    int32_t GetExpCode() const;
    int32_t GetTechIndx() const;
    void SetTechIndx(int32_t n);
    // Only between the two CV-linear exp codes 124 and 133 (true at once for the current code).
    bool ChangeExpCode(int32_t newExpCode);
    // Logs "Invalid file parameters definition of <name> technique" or "No experiment code defined for
    // <name> technique" when the definition is faulty. Never raises.
    void TestTechniqueDefinition();

    // --- PC parameters and settings ---
    bool AssignParams(const datafiles::TParamBlock& block);
    bool GetParams(datafiles::TParamBlock& block);
    void AssignTechSettings(datafiles::TTechniqueSettings& source);
    void AssignExpSettings(const datafiles::TExperimentSettings& source);
    // The potential range index of the settings made that of the "E Range" parameter (when the technique
    // has one), as the parameter form's list does when it shows: the checks and the data file then take
    // the range the kernel parameters are made from, whether the form was shown or not. The custom
    // limits stay.
    void TakeERangeIndexFromParams();
    bool IsIRangeAutoSelected() const;
    bool IsHardCompModeSelected() const;
    void SetDeviceIRange(int32_t paramIndex);
    void SetDeviceBandwidth(int32_t paramIndex);
    // Runs the validation tests; on failure replaces report by report + the technique's block.
    bool IsValuesValid(int32_t techNo, std::string& report);

    // --- Kernel parameters ---
    // Runs the conversion, then builds the parameter array of the master set (or the second set);
    // changedOnly lists only the values that differ from the last SaveParams.
    bool GetVqcParams(TDynArrayofVqcParam& params, bool second, bool changedOnly);
    virtual bool SaveParams();
    virtual bool UpdateParams();
    // Runs the conversion routine; false (and ConversionError set) when it failed.
    bool PCToKernel();
    const std::string& ConversionError() const { return FConversionError; }
    void ReadKParamsValues();
    bool UpdateChannelsParameters(std::string& msg);
    void InitFileVar(datafiles::TFileVarRec& fileVar, bool addFlag, bool useSecond) const;
    void GetKernelBufVar(std::vector<int32_t>& ids, bool master, int process) const;
    uint8_t GetStateByte(int process) const;

    // --- Validation tests (P1..P4 are PC parameter indexes unless told; -1 none) ---
    bool TestI(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestE(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestDuration(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool Testdt(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    // The second form of Testdt: runs the first form when the boolean parameter p2 is set.
    bool TestdtIf(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestFrequency(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestIRange(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestERange(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestBandwidth(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestdEdt(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestdIdt(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestIAverage(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestNa(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestNt(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestTPulse(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestEPulse(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    bool TestIRCompMode(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    // Every technique that records by time: a recording interval of the kernel sets ("Record_every_dT",
    // "Record_every_dTr") shorter than the time base the run loads is refused, since the instrument
    // records at most one point per time base and would record slower than asked without a word.
    bool TestRecordPeriods(std::string& msg);
    // Set by TestdEdt and TestdIdt when they pass: a scan whose recording step (dE or dI) lasts no whole
    // number of time bases is recorded at uneven steps (the instrument samples on its time base); the note
    // names them, empty otherwise. The run asks the user before it starts.
    const std::string& RecordingNote() const { return FRecordingNote; }

    // The short name of the technique's TechID ("<none>" when it has none).
    std::string ShortName() const;

protected:
    // The exp code the tests judge by: that of the PC parameter list.
    int32_t TestExpCode() const;
    double PCNumber(int32_t index, int32_t step) const;

private:
    std::string FConversionError;
    std::string FRecordingNote;

    // Range limit tests shared by TestI and TestE.
    bool TestRangeSteps(int32_t value, int32_t unit, double limit, double divisor, bool current,
                        const char* suffix, std::string& msg);
    int32_t ModelCode() const;
    // The time base the run will load (seconds); 0 when the parameters do not convert.
    double RunTimeBase();
};

// The optical techniques: a technique that also keeps its parameters as they were when its reference
// (or high-voltage adjustment) was measured, and the points of that measurement; its tests refuse a run
// without a valid reference. The optical forms copy the parameters into RefParams after each measurement.
class TTechniqueSv : public TTechnique {
public:
    TTechniqueSv(ICapabilities* deviceComm, uint8_t expCode) : TTechnique(deviceComm, expCode) {}

    std::unique_ptr<catalogue::TFileParameters> RefParams;
    std::vector<std::array<double, 3>> RefPoints;

    // P1 the first reference value, P2 the second (or -1).
    bool TestRef(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    // P1 the duration, P2 its unit: no longer than the reference's while the blank is on.
    bool TestBlnkTimeTech(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
    // P1 a duration or period, P2 its unit: below 50000 s on a connected instrument.
    bool TestBKDuration(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg);
};

// The optical forms' "Enable Blank" switch, one for every optical technique of the program (on at
// start); TestBlnkTimeTech reads it. Main thread only.
bool& BlankEnabled();

// The ordered techniques of an experiment (index 0 runs first); the list owns them.
class TTechniquesList {
public:
    TTechniquesList() = default;
    ~TTechniquesList() { Clear(); }
    TTechniquesList(const TTechniquesList&) = delete;
    TTechniquesList& operator=(const TTechniquesList&) = delete;

    // nullptr for an index out of range (logged).
    TTechnique* GetItem(int32_t i) const;
    // The new index; -1 (and the technique freed) on failure.
    int32_t Add(std::unique_ptr<TTechnique> technique);
    bool Insert(int32_t i, std::unique_ptr<TTechnique> technique);
    void Delete(int32_t i);
    void Clear();
    // Takes the item at `from` out and puts it back at `to`, the items between shifting by one; false
    // (logged, nothing moved) unless both are in range.
    bool Move(int32_t from, int32_t to);
    int32_t Count() const { return static_cast<int32_t>(Items.size()); }

private:
    std::vector<std::unique_ptr<TTechnique>> Items;
};

} // namespace lu::techniques
