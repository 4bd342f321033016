#pragma once
// Recording a run into raw data files: each file is created before the run with the complete
// settings of its technique, and every buffer of points is appended during the run, the point count
// and the data module length rewritten after the points so the file is readable after each append.
// Also: reading a technique's settings back from a raw file, and TKXRfile, point-by-point access to
// a data file for the on-line processing of stack experiments.
#include <array>
#include <cstdint>
#include <string>

#include "datafiles/DataModule.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "fileio/DataRecords.h"

namespace lu::datafiles {

// What recording needs of a technique (the technique model implements it).
class IRecordedTechnique {
public:
    virtual ~IRecordedTechnique() = default;
    virtual int32_t GetTechID() const = 0;
    // The file variables in point order (second parameter set, with the compensation variable).
    virtual void InitFileVar(TFileVarRec& header, bool compensation, bool secondSet) = 0;
    // The stored parameter block of the technique's parameters.
    virtual bool GetParams(TParamBlock& block) = 0;
    virtual TTechniqueSettings& Settings() = 0;
};

// Writes the complete header of an existing (empty) file before a run; `modelCode` is the first
// field of the connection's device information. False with `reason`. `runFile`: the descriptor the run
// keeps on the file (TRecordingLocks::DescriptorOf), or -1: with it the header goes through that
// descriptor into the file the run made, and only while that file stands at `fileName`.
bool InitSaveFile(const std::string& fileName, IRecordedTechnique& technique, bool secondSet,
                  uint32_t modelCode, bool compensation, std::string& reason, int runFile = -1);
// Appends a buffer of whole points. The variables must be those of the file, in the same order. The
// points go right after the file's last whole point; refused when another module follows the data
// module. False with `reason` ("error on file <name>: ..."). `runFile`: the descriptor the run keeps on the
// file (TRecordingLocks::DescriptorOf), or -1: with it the points go through that descriptor into the file
// the run made, and only while that file stands at `fileName` (moved away, removed with its folder or
// replaced by another file, it takes none: the append fails and the run keeps the points).
bool AppendDataToSaveFile(const std::string& fileName, const TFileVarRec& vars, const uint8_t* buffer,
                          int32_t bufferSize, std::string& reason, int runFile = -1);
// The settings and parameter block of a raw file, for adding its technique to an experiment.
bool GetParamsFromFile(const std::string& fileName, int32_t& techID, TParamBlock& block,
                       TTechniqueSettings& settings, std::string& reason);

// Ten floats: |E|, |I|, phase, |Z|, Re(Z), -Im(Z), then four more.
struct TImpedanceRec {
    std::array<float, 10> V{};
};

class TKXRfile {
public:
    TKXRfile(const std::string& fileName, bool& failed);
    ~TKXRfile();
    TKXRfile(const TKXRfile&) = delete;
    TKXRfile& operator=(const TKXRfile&) = delete;

    void InitkVar();
    int32_t GetNbPts() const;
    int16_t GetExpCode() const;

    bool GetTime(int32_t i, double& value);
    bool GetIstack(int32_t i, float& value);
    bool GetmodIstack(int32_t i, float& value);
    bool GetPhaseI(int32_t i, float& value);
    bool GetFreq(int32_t i, float& value);
    bool GetCycle(int32_t i, int32_t& value);
    bool GetZ21(int32_t i, TImpedanceRec& z);
    bool GetZ32(int32_t i, TImpedanceRec& z);

    bool WriteIstack(int32_t i, float value);
    bool WritemodIstack(int32_t i, float value);
    bool WriteCycle(int32_t i, int32_t value);
    bool WriteZ21(int32_t i, const TImpedanceRec& z);
    bool WriteZ32(int32_t i, const TImpedanceRec& z);
    // Writes one variable (position 1..count) of point i into the file and the cached copy.
    bool WriteData(int32_t i, int position, double value);

    // Last read: field, value and flags.
    const uint8_t* LastField = nullptr;
    double LastValue = 0;
    bool OutOfRange = false;
    bool Truncated = false;

private:
    enum EVar {
        vTime,
        vCycle,
        vFreq,
        vIstack,
        vModIstack,
        vPhaseI,
        vModE21,
        vPhaseZ21,
        vModZ21,
        vReZ21,
        vImZ21,
        vModE32,
        vPhaseZ32,
        vModZ32,
        vReZ32,
        vImZ32,
        kVarCount
    };
    bool Read(int32_t i, EVar v, double& value);
    bool GetZ(int32_t i, const EVar (&vars)[6], TImpedanceRec& z);
    bool WriteZ(int32_t i, const EVar (&vars)[6], const TImpedanceRec& z);

    std::array<int16_t, kVarCount> Pos{};
    TFileVarRec Header;
    TDataFileRec Rec;
    bool Opened = false;
};

} // namespace lu::datafiles
