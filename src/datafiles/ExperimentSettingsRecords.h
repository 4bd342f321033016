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

namespace lu::datafiles {

template <size_t N> struct TPackedRecord {
    static constexpr size_t kSize = N;
    std::array<uint8_t, N> Bytes{};

    uint8_t U8(size_t off) const { return Bytes[off]; }
    int8_t I8(size_t off) const { return static_cast<int8_t>(Bytes[off]); }
    int16_t I16(size_t off) const { return GetI16(&Bytes[off]); }
    int32_t I32(size_t off) const { return GetI32(&Bytes[off]); }
    float F32(size_t off) const { return GetF32(&Bytes[off]); }
    std::string Str(size_t off, size_t capacity) const { return GetShortString(&Bytes[off], capacity); }
    void SetU8(size_t off, uint8_t v) { Bytes[off] = v; }
    void SetI8(size_t off, int8_t v) { Bytes[off] = static_cast<uint8_t>(v); }
    void SetI16(size_t off, int16_t v) { PutI16(&Bytes[off], v); }
    void SetI32(size_t off, int32_t v) { PutI32(&Bytes[off], v); }
    void SetF32(size_t off, float v) { PutF32(&Bytes[off], v); }
    void SetStr(size_t off, size_t capacity, const std::string& s) {
        PutShortString(&Bytes[off], capacity, s);
    }
    void Clear() { Bytes.fill(0); }
    bool operator==(const TPackedRecord&) const = default;
};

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

// Advanced parameters (77 bytes): compliance, electrode connection, experiment limits (56 bytes at
// 6), Ewe control range, filtering, grounding, ultra-low-current option.
struct TAdvancedParams : TPackedRecord<77> {
    enum : size_t {
        oComplianceSet = 0,
        oComplianceOffset = 1,
        oAutoCompliance = 2,
        oConnectionSet = 3,
        oConnectionMode = 4,
        oLimitsSet = 5,
        oLimits = 6,
        oEweRangeSet = 62,
        oEweMin = 63,
        oEweMax = 67,
        oFilterSet = 71,
        oFilter = 72,
        oGroundSet = 73,
        oGround = 74,
        oUlcSet = 75,
        oUlcHighSpeed = 76,
    };
};
// IR compensation (9 bytes): present, resistance (single, ohm), selected, 3 reserved.
struct TIRCompensation : TPackedRecord<9> {
    enum : size_t { oPresent = 0, oResistance = 1, oSelected = 5 };
};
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
// External device configuration (179 bytes): kind (2 = none), device, Analog OUT entry, then three
// 45-byte Analog IN entries at 44, 89 and 134, each beginning with its in-use byte.
struct TExtDevConfig : TPackedRecord<179> {
    enum : size_t {
        oKind = 0,
        oDevice = 1,
        oOutUsed = 2,
        oOutTitle = 3,
        oOutMode = 27,
        oOutMin = 28,
        oOutMax = 32,
        oQtyMin = 36,
        oQtyMax = 40,
        oAin1 = 44,
        oAin2 = 89,
        oAin3 = 134,
        kAinSize = 45,
    };
};

using TTextIDstrDynArray = std::vector<std::string>; // titles of at most 30 characters

// Name of the first reference electrode of the program-wide list (the default of new cells).
std::string DefaultRefElectrodeName();

void InitCellCharacteristics(TCellCharacteristics& cell);
bool SameCellCharacteristics(const TCellCharacteristics& a, const TCellCharacteristics& b);
// (centre - 10, centre + 10) volts, then the device-specific ranges.
void DefaultEweCtrlRange(float& emin, float& emax, int8_t centre, uint8_t type, uint8_t deviceCode);
void ResetEweCtrlSettings(TAdvancedParams& adv, uint8_t deviceCode);
void ClearExtDevConfig(TExtDevConfig& cfg);
bool IsExtDevConfigUsed(const TExtDevConfig& cfg);
// Generation-4 instrument models.
bool IsGen4Model(int modelCode);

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
