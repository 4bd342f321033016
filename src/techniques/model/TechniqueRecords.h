#pragma once
// The technique kinds as data: one record per technique id, read by the one create engine of the
// factory. A record holds the technique's identity, its PC defaults by index-record entry, its
// validation tests, its recorded file variables, its kernel parameter set(s) with their processes,
// state bytes, parameters and header bits, and its conversion routine (the only part that is code).
// PC parameters are named by the entries of the technique's index record (OwnSlot), never by slot
// numbers. Each family of techniques adds its records in a file of its own.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "techniques/model/Technique.h"

namespace lu::techniques {

using TTestMethod = bool (TTechnique::*)(int32_t, int32_t, int32_t, int32_t, std::string&);

// A test argument: a PC parameter entry, or a plain number (a divisor), or none (-1).
struct TTestArg {
    std::string Entry;
    int32_t Number = -1;
    TTestArg() = default;
    TTestArg(const char* entry) : Entry(entry) {}
    static TTestArg Num(int32_t n) {
        TTestArg a;
        a.Number = n;
        return a;
    }
};

struct TTestDecl {
    TTestMethod Method = nullptr;
    std::array<TTestArg, 4> Args;
};

// A PC default: one value for every step, or one value per step.
struct TPCDefault {
    std::string Entry;
    std::vector<double> Values;
    bool PerStep = false;
};

struct TKernelParamDecl {
    std::string Name;
    uint8_t Type = KSingle;
    bool PerStep = false;
};

struct TProcessDecl {
    int Process = 0;
    int StateByte = -1; // -1: not set
    std::vector<int32_t> BufVars;
};

struct TKernelSetDecl {
    std::vector<TProcessDecl> Processes;
    std::vector<TKernelParamDecl> Params;
    bool HasHeader = false;
    std::vector<int> HeaderBits;
    // A second header (suffix 1) after the first, for the techniques that drive two sets of ranges.
    bool HasSecondHeader = false;
    std::vector<int> SecondHeaderBits;
};

enum class ESecondSet {
    None,
    KernelOnly,   // a plain second set of the same technique id, no second PC list (LOOP, MUX LOOP)
    Slave,        // second file, no connection (stack techniques)
    SlaveWithComm // second file with the connection (bipotentiostat techniques)
};

struct TTechniqueRecord {
    int32_t TechID = 0;
    std::string Name; // the routines' suffix: "CA" for Create_CA, PCToKernelParams_CA
    uint8_t ExpCode = 0;
    uint8_t AutoIRangeAllowed = 1;
    // An optical technique (TTechniqueSv): its reference parameters start as a copy of the defaults.
    bool Optical = false;
    int32_t Steps = 1;
    std::vector<int32_t> FileVars;
    std::vector<TPCDefault> Defaults;
    std::vector<TTestDecl> Tests;
    // SetDeviceIRange("I Range") and SetDeviceBandwidth("Bandwidth") after the tests.
    bool FitRangeAndBandwidth = false;
    // Other (current range, bandwidth) entry pairs fitted the same way, in this order (the two parts of
    // a bipotentiostat technique).
    std::vector<std::pair<std::string, std::string>> FittedRanges;
    TKernelSetDecl Master;
    ESecondSet Second = ESecondSet::None;
    TKernelSetDecl SecondSet;
    std::vector<int32_t> FileVars2;
    // Master-set parameters that receive the channel masks (techniques with a second channel set).
    std::string MasterMaskParam;
    std::string AllMaskParam;
    TConversionRoutine Conversion;
};

// A test of the optical techniques' own.
inline TTestMethod SvTest(bool (TTechniqueSv::*m)(int32_t, int32_t, int32_t, int32_t, std::string&)) {
    return static_cast<TTestMethod>(m);
}

// A test with its arguments (P1..P4; absent ones are -1).
inline TTestDecl Test(TTestMethod m, TTestArg p1, TTestArg p2 = {}, TTestArg p3 = {}, TTestArg p4 = {}) {
    return {m, {p1, p2, p3, p4}};
}

// The full parameter header: potential range, current range, bandwidth, filters, electrometer.
inline const std::vector<int> kFullHeader = {1, 2, 3, 4, 5};

// Every record, in no particular order (registration order is the factory's).
const std::vector<TTechniqueRecord>& TechniqueRecords();
const TTechniqueRecord* FindTechniqueRecord(int32_t techID);

// The families' contributions.
void AddStepSweepRecords(std::vector<TTechniqueRecord>& records);
void AddOpenLoopRecords(std::vector<TTechniqueRecord>& records);
void AddImpedanceRecords(std::vector<TTechniqueRecord>& records);
void AddStackRecords(std::vector<TTechniqueRecord>& records);
void AddCvAdvancedRecords(std::vector<TTechniqueRecord>& records);
void AddPulseRecords(std::vector<TTechniqueRecord>& records);
void AddCorrosionRecords(std::vector<TTechniqueRecord>& records);
void AddOhmicDropRecords(std::vector<TTechniqueRecord>& records);
void AddTriggerMuxRecords(std::vector<TTechniqueRecord>& records);
void AddSinusoidalRecords(std::vector<TTechniqueRecord>& records);
void AddModularPulseRecords(std::vector<TTechniqueRecord>& records);
void AddCvLinearRecords(std::vector<TTechniqueRecord>& records);
void AddBipotentiostatRecords(std::vector<TTechniqueRecord>& records);
void AddOpticalRecords(std::vector<TTechniqueRecord>& records);
// These two build on the step and sweep, and open-circuit, records already added.
void AddLimitRecords(std::vector<TTechniqueRecord>& records);
void AddFastRecords(std::vector<TTechniqueRecord>& records);

} // namespace lu::techniques
