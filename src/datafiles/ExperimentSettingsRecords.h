#pragma once
// The packed settings records of an experiment and of its techniques. They travel byte for byte
// between experiments, techniques, data files and the instrument, so each is kept as its bytes with
// accessors at the offsets the format fixes (little-endian, no gaps).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/LeBytes.h"
#include "foundation/SettingsRecords.h"

namespace lu::datafiles {

// The generic packed record and the three records the device table shares (advanced parameters, IR
// compensation, external device) are the foundation's; the data files name them here.
using foundation::ClearExtDevConfig;
using foundation::DefaultEweCtrlRange;
using foundation::IsExtDevConfigUsed;
using foundation::ResetEweCtrlSettings;
using foundation::TAdvancedParams;
using foundation::TExtDevConfig;
using foundation::TIRCompensation;
using foundation::TPackedRecord;

// Cell characteristics (602 bytes). Offsets of the fields:
struct TCellCharacteristics : TPackedRecord<602> {
    enum : size_t {
        oComments = 0,     // string[255]
        oMassActive = 256, // single, mg
        oXStart = 260,
        oMolWeight = 264,
        oAtomicWeight = 268,
        oX0 = 272,
        oElectrons = 276,    // int16
        oAmplifier = 278,    // byte: current amplifier code
        oMaterial = 279,     // string[80]
        oInitialState = 360, // string[80]
        oElectrolyte = 441,  // string[80]
        oSurface = 522,      // single, unit of oSurfaceUnit
        oRefName = 526,      // string[50]
        oRefPotential = 577, // single, V
        oCharMass = 581,     // single, unit of oMassUnit
        oSurfaceUnit = 585,
        oMassUnit = 586,
        oBatteryFlag = 587,
        oEqWeight = 588,
        oDensity = 592,
        oCable = 596,
        oCapacity = 597,
        oCapacityUnit = 601,
    };
};
// The data file stores the cell record in an 843-byte area: the 602 bytes, then zeros.
inline constexpr int kCellAreaSize = 843;

struct TRecordOptions : TPackedRecord<272> {
    enum : size_t {
        oRecEce = 0,
        oRecAin1 = 1,
        oRecAin2 = 2,
        oRecAin3 = 3,
        oRecPower = 16,
        oCalcEweEce = 17,
        oRecExtCtrl = 18,
        oAin1Min = 19,
        oAin1Max = 23,
        oAin2Min = 27,
        oAin2Max = 31,
        oEceMin = 35,
        oEceMax = 39,
        oRecCharge = 43,
        oRecControl = 44,
        oRecIRange = 45,
    };
};
struct TInstrumentBlock : TPackedRecord<257> {
    enum : size_t { oAverageI = 0, oAverageCount = 1, oModelCode = 2, oAverageAll = 3, oFilePerLoop = 4 };
};

using TTextIDstrDynArray = std::vector<std::string>; // titles of at most 30 characters

// Name of the first reference electrode of the program-wide list (the default of new cells).
std::string DefaultRefElectrodeName();

void InitCellCharacteristics(TCellCharacteristics& cell);
bool SameCellCharacteristics(const TCellCharacteristics& a, const TCellCharacteristics& b);
// Generation-4 instrument models.
bool IsGen4Model(int modelCode);
// The potential range index the instrument is given for a technique's chosen one: +/-10 V (2) in place of
// the automatic range (3), of an index above 10, and of any range while the connection is the high-voltage
// one (the kernel parameters are made so, and the data file records the same).
int32_t GivenERangeIndex(int32_t chosen, const TAdvancedParams& adv);

class TERangeDef {
public:
    TERangeDef() { SetRange(2); }
    void Assign(const TERangeDef& src);
    // Presets of the range indexes 0..10; an index above 10 is stored as 2; index 4 keeps the values.
    void SetRange(uint8_t index);
    float CalcCompliance() const; // (Emin + Emax) / 2 clamped to -10..10 V
    float CalcHalfSpan() const;   // |Emax - Emin| / 2 + 0.025 clamped to 0..10 V
    // Half-span, compliance (0 for generation-4 models), midpoint and offset (clamped to -10..10).
    void CalcOffsets(int modelCode, float& halfSpan, float& compliance, float& midpoint, float& offset) const;

    int32_t RangeIndex = 2;
    float Emin = -10.0f;
    float Emax = 10.0f;
};

class TExperimentSettings {
public:
    TExperimentSettings();
    virtual ~TExperimentSettings();

    void ResetSettings();
    void Assign(const TExperimentSettings& src);

    void SetStandardConnection();
    void SetCEToGroundConnection();
    void SetHighVoltageConnection();
    void SetWEToGroundConnection();
    void SetUnknownConnection();
    bool IsCEToGroundConnection() const;
    bool IsHighVoltageConnection() const;
    bool IsWEToGroundConnection() const;
    bool IsSameCellChar(const TExperimentSettings& other) const;
    bool IsSameHardwareOptions(const TExperimentSettings& other) const;

    TCellCharacteristics CellChar;
    TAdvancedParams AdvParams;
    TIRCompensation IRComp;
    TRecordOptions RecordOptions;
    TInstrumentBlock Instrument;
    TExtDevConfig ExtDevice;
    TTextIDstrDynArray CustomUnits;
};

class TTechniqueSettings : public TExperimentSettings {
public:
    explicit TTechniqueSettings(int expCode = 0);
    ~TTechniqueSettings() override;

    void Assign(const TTechniqueSettings& src);
    // Prepares the records for writing a data file on an instrument of that model.
    void UpdateAdvParamFromERange(uint16_t modelCode);
    // After a file's settings were loaded: the potential range takes the stored Ewe control range.
    void UpdateERangeFromAdvParam();
    // The extra-recording mask of the kernel parameters.
    int ExtractXCTRToKCode() const;

    std::unique_ptr<TERangeDef> ERange;
    uint8_t CVLinear = 0;
};

} // namespace lu::datafiles
