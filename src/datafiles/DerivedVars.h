#pragma once
// Derived variables of a processed file: accumulated charges, the intercalation ratio x, cycle
// numbers, energies, an internal resistance, the current derivative, a quartz-balance mass change and
// the times since the start of a cycle, step, charge or discharge. Each raw point gives one processed
// point; a running state is carried from point to point, so points are computed 0, 1, 2 ... in turn.
#include <array>
#include <cstdint>
#include <string>

#include "datafiles/DataModule.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/VarCatalogue.h"

namespace lu::datafiles {

// Per variable id, its 1-based position among the raw file's variables, -1 when not stored.
using TColumnMap = std::array<int16_t, kMaxVarId + 1>;
void MapVarIdsToIndex(const TFileVarRec& header, TColumnMap& map);

// A flag bit not seen yet (LastOxRed, LastCounterBit before the first point).
inline constexpr uint8_t kFlagNotSeen = 255;

struct TDerivedVarState {
    double PrevTime = 0;
    float PrevPotential = 0;
    double Q = 0, QCharge = 0, QDischarge = 0;
    double Energy = 0, EnergyCharge = 0, EnergyDischarge = 0;
    double PrevDQ = 0;
    double Cycle = 0;
    uint8_t LastOxRed = kFlagNotSeen, LastCounterBit = kFlagNotSeen;
    double CycleStart = 0, ChargeStart = 0, DischargeStart = 0;
    bool Started = false; // the first point has been computed
    double XFactor = 0, X0 = 0;
    double Area = 0.196;
    float F0 = 9000000.0f;
};
void InitDerivedVarState(TDerivedVarState& state, double xFactor, double x0, double areaCm2);

// Error codes of ComputeDerivedPoint.
enum : int { kDerivedOk = 0, kDerivedSourceMissing = 1, kDerivedStoreFailed = 2 };

// Fills the column map and checks that every requested id can be had from the raw file; shows the
// first failure as a warning and answers false.
bool CheckDerivedSources(const TFileVarRec& raw, const TFileVarRec& processed, const std::string& rawFileName,
                         TColumnMap& map, double& xFactor, double& x0);
// Computes every variable of the processed header for point i into the processed record's write cache.
bool ComputeDerivedPoint(int32_t i, const TColumnMap& map, TFileVarRec& rawHeader, TDataFileRec& rawRec,
                         const TFileVarRec& procHeader, TDataFileRec& procRec, TDerivedVarState& state,
                         int& error);

// Whether the processed companion can give the id from what the raw file stores (x from the charge:
// the battery characteristics it also needs are checked when the companion is built). No warning is
// shown.
bool CanDeriveVar(int id, const TFileVarRec& raw);

// The electrode surface in cm2; the default 0.196 cm2 (isDefault) when the record's is unusable.
double GetElectrodeAreaCm2(const TDataFileRec& rec, bool& isDefault);
// The x change per mA.h of charge; false when the mass or the electron count is 0.
bool CalcXPerCharge(const TCellCharacteristics& cell, double& factor);
// Clears `added`; when enabled and the technique is a cycling one, adds (Q-Qo) (13) and, with the
// battery flag, x (14), each unless `stored` or `added` holds it.
void AddTechniqueChargeVars(const TFileVarRec& stored, int expCode, bool battery, TFileVarRec& added,
                            bool enabled);

} // namespace lu::datafiles
