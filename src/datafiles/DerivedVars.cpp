/*
 * Turns raw measurement points into processed points by reading stored columns, deriving the
 * missing quantities and writing each result in the storage class of its id. CheckDerivedSources
 * builds the column map and the x coefficients first; those go through InitDerivedVarState into
 * the running state, which ComputeDerivedPoint then updates point by point. Each point depends on
 * the time, potential and sums left by the one before, so a skipped or repeated point shifts the
 * results that follow. Within a point the charge increment comes first, then the cycle, then the
 * energy, and last the requested columns.
 */
#include "datafiles/DerivedVars.h"
#include "platform/Win1252.h"

#include <cmath>
#include <limits>

#include "datafiles/DataFilesReport.h"
#include "datafiles/LeBytes.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarIds.h"
#include "foundation/LuUnits.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::datafiles {

namespace expcode = catalogue::expcode;

namespace {

// Charge of one mole of electrons in mA.h, that is about 96485 C divided by 3.6.
constexpr double kFaradayMAh = 26801.5;
// Written as the resistance when no charge passed; it lies just under the largest single, so it
// stays finite when stored.
constexpr float kNoResistance = 3.4e38f;

// Positions in the map are 1-based, so a value above 0 means stored and -1 means absent. The range
// test comes first because it protects the array index.
bool Stored(const TColumnMap& m, int id) {
    return id >= 1 && id <= kMaxVarId && m[static_cast<size_t>(id)] > 0;
}

// A quotient that is 0 where it cannot be taken (zero denominator, overflow, NaN).
double SafeDiv(double num, double den) {
    if (den == 0) return 0;
    const double q = num / den;
    return std::isfinite(q) ? q : 0;
}

// Stores a value in the processed point in the id's storage class.
bool StoreValue(int32_t i, int k, const TFileVarRec& h, TDataFileRec& rec, double v) {
    // Positions k are 1-based while VarIds is 0-based. The buffer holds 8 bytes, enough for a
    // double, and narrower classes fill only its start.
    const int id = h.VarIds[static_cast<size_t>(k - 1)];
    uint8_t bytes[8] = {};
    switch (VarType(id)) {
    case kVarDouble:
        PutF64(bytes, v);
        break;
    case kVarByte:
        // The clamp comes before the rounding because a cast from outside the byte range would
        // wrap: 300 is stored as 255 and -4 as 0.
        bytes[0] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
        break;
    case kVarInt16:
        PutI16(bytes, static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))));
        break;
    default:
        PutF32(bytes, static_cast<float>(v));
        break;
    }
    return SetPointValue(i, k, h, bytes, rec);
}

// Copies the stored bytes of a raw variable into the processed point.
bool CopyStored(int32_t i, int rawPos, TFileVarRec& rawH, TDataFileRec& raw, int k, const TFileVarRec& h,
                TDataFileRec& rec) {
    // The decoded value v is not used. The raw bytes go over without conversion, so a value that
    // reads as undefined is still copied as it stands; only a field that cannot be found is a
    // failure.
    double v = 0;
    const uint8_t* field = nullptr;
    bool o = false, t = false;
    GetPointVarData(i, rawPos, rawH, raw, v, &field, o, t);
    if (!field) return false;
    return SetPointValue(i, k, h, field, rec);
}

// False means that the column is absent or the field cannot be reached, and v is then no
// measurement. Callers treat it as a missing source.
bool ReadDouble(int32_t i, const TColumnMap& m, int id, TFileVarRec& h, TDataFileRec& r, double& v) {
    v = 0;
    if (!Stored(m, id)) return false;
    bool o = false, t = false;
    const uint8_t* field = nullptr;
    if (GetPointVarData(i, m[static_cast<size_t>(id)], h, r, v, &field, o, t)) return true;
    return field != nullptr && (v = 0, true); // the undefined value reads as 0
}

// Leaves v at 0 when the column is absent, which lets callers that ignore the answer go on with 0.
bool ReadSingle(int32_t i, const TColumnMap& m, int id, TFileVarRec& h, TDataFileRec& r, float& v) {
    v = 0;
    return Stored(m, id) && GetPointSingle(i, m[static_cast<size_t>(id)], h, r, v);
}

// The four ids share one flags byte, so the first stored column supplies it for all of them.
// ComputeDerivedPoint takes the mode from bits 0-1, ox/red from bit 2, the Ns change from bit 5
// and the counter from bit 7.
bool ReadFlags(int32_t i, const TColumnMap& m, TFileVarRec& h, TDataFileRec& r, uint8_t& flags) {
    flags = 0;
    for (int id : {kVarMode, kVarOxRed, kVarNsChanges, kVarCounterInc})
        if (Stored(m, id)) return GetPointByte(i, m[static_cast<size_t>(id)], h, r, flags);
    return false;
}

// Names just the ids that are absent: with the first of three stored, the text is the second and
// third names joined by " or ".
std::string JoinMissing(const TColumnMap& m, std::initializer_list<int> ids) {
    std::string text;
    for (int id : ids)
        if (!Stored(m, id))
            text += (text.empty() ? "" : " or ") + VarCatalogue().VAR_NAME[static_cast<size_t>(id)];
    return text;
}

// The current of point j (the <I> column when stored, else I) and its time.
bool CurrentAt(int32_t j, const TColumnMap& m, TFileVarRec& h, TDataFileRec& r, double& current, double& t) {
    // The mean current is preferred over the instantaneous one, the same choice as for the charge
    // increment in ComputeDerivedPoint.
    const int id = Stored(m, kVarMeanI_mA) ? kVarMeanI_mA : kVarI_mA;
    return ReadDouble(j, m, id, h, r, current) && ReadDouble(j, m, kVarTime_s, h, r, t);
}

// Two-point slope between a and b. Equal times give 0 through SafeDiv, while an unreadable point
// gives false.
bool Slope(int32_t a, int32_t b, const TColumnMap& m, TFileVarRec& h, TDataFileRec& r, double& slope) {
    double ia = 0, ta = 0, ib = 0, tb = 0;
    slope = 0;
    if (!CurrentAt(a, m, h, r, ia, ta) || !CurrentAt(b, m, h, r, ib, tb)) return false;
    slope = SafeDiv(ib - ia, tb - ta);
    return true;
}

// Uses a one-sided slope at both ends of the file and a three-point slope between them. A file of
// one point has no neighbour and gives 0 without failing.
bool CurrentDerivative(int32_t i, const TColumnMap& m, TFileVarRec& h, TDataFileRec& r, double& d) {
    d = 0;
    const int32_t n = h.NbPoints;
    if (n <= 1) return true;
    if (i == 0) return Slope(0, 1, m, h, r, d);
    if (i >= n - 1) return Slope(i - 1, i, m, h, r, d);
    // After a rest the slope is taken forward only, so that the jump from the rest current to the
    // applied one does not enter the derivative.
    if (Stored(m, kVarMode)) {
        uint8_t prevMode = 0;
        if (GetPointMode(i - 1, m[kVarMode], h, r, prevMode) && prevMode == kPointModeRest)
            return Slope(i, i + 1, m, h, r, d);
    }
    double i0 = 0, t0 = 0, i1 = 0, t1 = 0, i2 = 0, t2 = 0;
    if (!CurrentAt(i - 1, m, h, r, i0, t0) || !CurrentAt(i, m, h, r, i1, t1) ||
        !CurrentAt(i + 1, m, h, r, i2, t2))
        return false;
    const double h0 = t1 - t0, h1 = t2 - t1;
    if (h0 == 0 || h1 == 0) return true; // equal times: no slope, 0
    // Weights each side's slope by the length of the opposite interval, so the nearer neighbour
    // counts more. With times 0, 1, 3 and currents 0, 2, 3 the slopes are 2 and 0.5, and the
    // result is (2*2 + 0.5*1) / 3 = 1.5.
    d = SafeDiv((i1 - i0) * h1 / h0 + (i2 - i1) * h0 / h1, t2 - t0);
    return true;
}

} // namespace

void MapVarIdsToIndex(const TFileVarRec& header, TColumnMap& map) {
    map.fill(-1);
    const int n = std::min<int>(header.NbVar, kMaxFileVars);
    // Walking backwards lets an earlier position overwrite a later one. Ids outside 1 to kMaxVarId
    // are left out, since they would index past the map.
    for (int k = n; k >= 1; --k) { // the first position of an id wins
        const int id = header.VarIds[static_cast<size_t>(k - 1)];
        if (id >= 1 && id <= kMaxVarId) map[static_cast<size_t>(id)] = static_cast<int16_t>(k);
    }
}

// Answers from the header alone, without reading a point. The source rules here mirror the
// branches of ComputeDerivedPoint, so a change to one side needs the same change to the other.
bool CanDeriveVar(int id, const TFileVarRec& raw) {
    TColumnMap m;
    MapVarIdsToIndex(raw, m);
    if (id >= 1 && id <= kMaxVarId && Stored(m, id)) return false; // stored: nothing to derive
    // A charge increment can come from the stored dq, from time and a current, or from the
    // half-cycle charge together with the flag that tells when it restarts.
    const bool dq = Stored(m, kVarDq_mAh) ||
                    (Stored(m, kVarTime_s) && (Stored(m, kVarMeanI_mA) || Stored(m, kVarI_mA))) ||
                    (Stored(m, kVarNsChanges) && Stored(m, kVarHalfCycleDQ_mAh));
    // Cycles come from a stored number, from the counter bit, or from counting ox/red changes;
    // that last way also needs the mode, to leave out rests.
    const bool cycle = Stored(m, kVarCycleNumber) || Stored(m, kVarCounterInc) ||
                       (Stored(m, kVarMode) && Stored(m, kVarOxRed));
    const bool potential = Stored(m, kVarEwe_V) || Stored(m, kVarEstack_V);
    switch (id) {
    case kVarDq_mAh:
    case kVarQMinusQo_mAh:
    case kVarHalfCycleDQ_mAh:
    case kVarTotalDQ_mAh:
    case kVarTimeStep_s:
    case kVarTimeCharge_s:
    case kVarTimeDischarge_s:
        return dq;
    case kVarMeanI_mA:
        return Stored(m, kVarDq_mAh) && Stored(m, kVarTime_s);
    case kVarCycleNumber:
        return Stored(m, kVarMode) && Stored(m, kVarOxRed);
    case kVarX: // with the battery characteristics of the file, checked when the companion is built
        return Stored(m, kVarDq_mAh);
    case kVarQCharge_mAh:
    case kVarQDischarge_mAh:
        return dq && cycle;
    case kVarEnergy_Wh:
        return dq && potential;
    case kVarEnergyCharge_Wh:
    case kVarEnergyDischarge_Wh:
        return dq && potential && cycle;
    case kVarDIdt_mAps:
        return Stored(m, kVarTime_s) && (Stored(m, kVarMeanI_mA) || Stored(m, kVarI_mA));
    case kVarTimeCycle_s:
        return cycle;
    // Some ids answered false here, such as the resistance or the log of the mean current, are
    // still computed by ComputeDerivedPoint when a processed header asks for them.
    default:
        return false;
    }
}

// Call this before point 0 of each file. It clears all sums and the Started mark, so nothing
// carries over from an earlier file; F0 keeps its default.
void InitDerivedVarState(TDerivedVarState& s, double xFactor, double x0, double areaCm2) {
    s = TDerivedVarState{};
    s.XFactor = xFactor;
    s.X0 = x0;
    s.Area = areaCm2;
}

bool CalcXPerCharge(const TCellCharacteristics& cell, double& factor) {
    factor = 0;
    const double a = cell.F32(TCellCharacteristics::oMassActive);
    const double b = cell.F32(TCellCharacteristics::oXStart);
    const double c = cell.F32(TCellCharacteristics::oMolWeight);
    const double d = cell.F32(TCellCharacteristics::oAtomicWeight);
    const int n = cell.I16(TCellCharacteristics::oElectrons);
    if (n == 0 || a == 0) return false;
    // The factor 0.001 scales the mass before it meets the molar charge. With a start x of 1,
    // atomic weight 7, molecular weight 90, one electron and mass 10, this gives -97 / 268.015,
    // about -0.362 per mA.h, so positive charge lowers x.
    factor = -(b * d + c) / (n * a * 0.001 * kFaradayMAh);
    // Extreme or NaN cell values can still give an unusable quotient after the zero test; the
    // caller then gets 0 and false.
    if (!std::isfinite(factor)) {
        factor = 0;
        return false;
    }
    return true;
}

double GetElectrodeAreaCm2(const TDataFileRec& rec, bool& isDefault) {
    const double v = rec.Area;
    const uint8_t unit = rec.AreaUnit;
    // The limit sits just above 0.001 because InitCellCharacteristics sets a surface of 0.001 in
    // unit 2 as its placeholder, and the margin absorbs single-precision rounding. Unit codes
    // above 5 and non-finite values also lead to the default.
    isDefault =
        (v == 0 && unit == 0) || (v <= 0.001001 && (unit == 2 || unit == 5)) || unit > 5 || !std::isfinite(v);
    if (isDefault) return 0.196;
    return v * foundation::AreaUnitConvFactor(unit, 2);
}

void AddTechniqueChargeVars(const TFileVarRec& stored, int expCode, bool battery, TFileVarRec& added,
                            bool enabled) {
    // Cleared before the enabled test, so a caller that gets nothing added still receives an empty
    // header and not its previous content.
    added = TFileVarRec{};
    if (!enabled) return;
    switch (expCode) {
    case expcode::GCPL:
    case expcode::PCGA:
    case expcode::GCPL2:
    case expcode::GCPL3:
    case expcode::GCPL4:
    case expcode::GCPL5:
    case expcode::SGCPL:
    case expcode::GCPL6:
    case expcode::GCPL7:
        break;
    default:
        return;
    }
    AddVarIfAbsent(kVarQMinusQo_mAh, stored, added);
    if (battery) AddVarIfAbsent(kVarX, stored, added);
}

bool CheckDerivedSources(const TFileVarRec& raw, const TFileVarRec& processed, const std::string& rawFileName,
                         TColumnMap& m, double& xFactor, double& x0) {
    MapVarIdsToIndex(raw, m);
    // Both stay 0 unless x is among the requested variables, since only that case loads the cell
    // characteristics.
    xFactor = x0 = 0;
    // Shows the warning and returns false, so a case can report and leave in one statement. The
    // loop therefore stops at the first id that cannot be had.
    auto fail = [&](const std::string& missing, int id) {
        DataWarning("Cannot find " + missing + " variable(s) into " + platform::ReadableName(rawFileName) +
                    " file to calculate " + VarCatalogue().VAR_NAME[static_cast<size_t>(id)] + " !");
        return false;
    };
    const int n = std::min<int>(processed.NbVar, kMaxFileVars);
    for (int k = 0; k < n; ++k) {
        const int id = processed.VarIds[static_cast<size_t>(k)];
        switch (id) {
        case kVarI_mA:
            if (!Stored(m, kVarTime_s) && !Stored(m, kVarI_mA))
                return fail(JoinMissing(m, {kVarTime_s, kVarI_mA}), id);
            break;
        case kVarMeanI_mA:
            // Either the mean current is stored, or it can be rebuilt from the charge increment
            // and the time; the name list shows what is absent from both ways.
            if (!(Stored(m, kVarDq_mAh) && Stored(m, kVarTime_s)) && !Stored(m, kVarMeanI_mA))
                return fail(JoinMissing(m, {kVarDq_mAh, kVarTime_s, kVarMeanI_mA}), id);
            break;
        case kVarLogMeanI:
            if (!Stored(m, kVarMeanI_mA)) return fail(JoinMissing(m, {kVarMeanI_mA}), id);
            break;
        case kVarQMinusQo_mAh:
        case kVarQCharge_mAh:
        case kVarQDischarge_mAh:
            if (!Stored(m, kVarDq_mAh) &&
                !(Stored(m, kVarTime_s) && (Stored(m, kVarMeanI_mA) || Stored(m, kVarI_mA))) &&
                !(Stored(m, kVarNsChanges) && Stored(m, kVarHalfCycleDQ_mAh)))
                return fail(JoinMissing(m, {kVarDq_mAh, kVarTime_s, kVarMeanI_mA, kVarNsChanges,
                                            kVarHalfCycleDQ_mAh}),
                            id);
            break;
        case kVarX: {
            // Stricter than for Q-Qo: x needs the stored dq, and a charge integrated from the
            // current is not accepted.
            if (!Stored(m, kVarDq_mAh)) return fail(JoinMissing(m, {kVarDq_mAh}), id);
            TCellCharacteristics cell;
            int16_t code = 0;
            // The characteristics come from the raw file itself and count only when its battery
            // flag is set. Without them there is no factor to turn charge into x.
            if (!LoadCellCharOfFile(rawFileName, cell, code) ||
                cell.U8(TCellCharacteristics::oBatteryFlag) == 0) {
                DataWarning("Do not find battery cell characteristics information into the raw " +
                            rawFileName + " !");
                return false;
            }
            if (!CalcXPerCharge(cell, xFactor)) {
                DataWarning("Cannot calculate x !");
                return false;
            }
            x0 = cell.F32(TCellCharacteristics::oX0);
            break;
        }
        case kVarCycleNumber:
            if (!Stored(m, kVarMode) || !Stored(m, kVarOxRed))
                return fail(JoinMissing(m, {kVarMode, kVarOxRed}), id);
            break;
        case kVarRi_Ohm:
            if (!Stored(m, kVarEwe_V)) return fail(JoinMissing(m, {kVarEwe_V}), id);
            if (!Stored(m, kVarControl_VmA) && !Stored(m, kVarControl_mA))
                return fail(JoinMissing(m, {kVarControl_VmA, kVarControl_mA}), id);
            break;
        // Other ids pass unchecked. For those with a source test of their own, such as the
        // energies, a missing source shows up later, when ComputeDerivedPoint returns
        // kDerivedSourceMissing.
        default:
            break;
        }
    }
    return true;
}

bool ComputeDerivedPoint(int32_t i, const TColumnMap& m, TFileVarRec& rh, TDataFileRec& rr,
                         const TFileVarRec& ph, TDataFileRec& pr, TDerivedVarState& s, int& error) {
    // Set in advance so that each early return below reports a missing source; the two store
    // failures overwrite it.
    error = kDerivedSourceMissing;
    uint8_t flags = 0;
    const bool haveFlags = ReadFlags(i, m, rh, rr, flags);
    // A flag column that exists but cannot be read stops the point, because a default of 0 would
    // pass for a real mode and ox/red value.
    if ((Stored(m, kVarMode) || Stored(m, kVarOxRed) || Stored(m, kVarNsChanges) ||
         Stored(m, kVarCounterInc)) &&
        !haveFlags)
        return false;
    const bool modeStored = Stored(m, kVarMode);
    // Without a mode column the value is -1, which matches no mode, so the point is handled as
    // outside a rest.
    const int mode = modeStored ? (flags & 3) : -1;
    double t = 0;
    if (Stored(m, kVarTime_s) && !ReadDouble(i, m, kVarTime_s, rh, rr, t)) return false;
    // The first point starts the first cycle and step: a file whose clock starts later (a technique
    // after others) measures its times since a start from its own first point.
    if (!s.Started) {
        s.Started = true;
        s.CycleStart = s.ChargeStart = s.DischargeStart = t;
    }

    // Charge increment.
    double dq = 0, meanI = 0, storedDQ = 0;
    bool dqKnown = true;
    if (Stored(m, kVarDq_mAh)) {
        if (!ReadDouble(i, m, kVarDq_mAh, rh, rr, dq)) return false;
        // Charge recorded during a rest is not counted, so the sums stand still there.
        if (mode == kPointModeRest) dq = 0;
    } else if (Stored(m, kVarTime_s) && (Stored(m, kVarMeanI_mA) || Stored(m, kVarI_mA))) {
        if (!ReadDouble(i, m, Stored(m, kVarMeanI_mA) ? kVarMeanI_mA : kVarI_mA, rh, rr, meanI)) return false;
        // Takes the current of this point as constant since the previous one: 10 mA over 36 s
        // gives 0.1 mA.h. A time that stands still or goes back gives 0.
        dq = t > s.PrevTime ? (t - s.PrevTime) * meanI / 3600.0 : 0;
        if (!std::isfinite(dq)) dq = 0;
    } else if (Stored(m, kVarNsChanges) && Stored(m, kVarHalfCycleDQ_mAh)) {
        if (!ReadDouble(i, m, kVarHalfCycleDQ_mAh, rh, rr, storedDQ)) return false;
        // The stored charge builds up within a half cycle and bit 5 marks its restart. Stored
        // values 2.0, 2.5 and then 0.1 with the bit set give increments of 0.5 and 0.1; without
        // the reset the last would be -2.4.
        if (flags & 0x20) s.PrevDQ = 0;
        dq = storedDQ - s.PrevDQ;
        s.PrevDQ = storedDQ;
    } else {
        dqKnown = false;
    }
    if (dqKnown) s.Q += dq;

    // Cycle.
    auto markStep = [&] { s.ChargeStart = s.DischargeStart = t; };
    auto markCycle = [&] { s.CycleStart = t; };
    // Restarts the sums of one cycle only; the running totals Q and Energy go on through the whole
    // file.
    auto resetCycle = [&] { s.QCharge = s.QDischarge = s.EnergyCharge = s.EnergyDischarge = 0; };
    auto oxRed = [&]() -> uint8_t {
        // In potential mode with this control column stored, the bit is not used and the last
        // known direction is kept, so such a point can never start a new step. Before any
        // direction is known this returns kFlagNotSeen and the state stays unset.
        if (mode == kPointModePotential && Stored(m, kVarControl_VmA)) return s.LastOxRed;
        return (flags >> 2) & 1;
    };
    bool cycleKnown = true;
    if (Stored(m, kVarCycleNumber) || Stored(m, kVarCounterInc)) {
        if (Stored(m, kVarCycleNumber)) {
            double c = 0;
            if (!ReadDouble(i, m, kVarCycleNumber, rh, rr, c)) return false;
            // Any change of the stored number starts a cycle, whether up or down. A file that
            // begins at cycle 1 resets at its first point, where the sums are still 0.
            if (c != s.Cycle) {
                resetCycle();
                markCycle();
            }
            s.Cycle = c;
        } else {
            // Only a change of the bit counts, not its value: bits 0, 0, 1, 1, 0 give cycles 0, 0,
            // 1, 1, 2. The first bit seen is just remembered.
            const uint8_t b = (flags >> 7) & 1;
            if (s.LastCounterBit == kFlagNotSeen) {
                s.LastCounterBit = b;
                markCycle();
            } else if (b != s.LastCounterBit) {
                s.Cycle += 1;
                resetCycle();
                markCycle();
                s.LastCounterBit = b;
            }
        }
        // The steps follow ox/red (0 when the file does not store it) outside rests.
        if (mode != kPointModeRest) {
            const uint8_t o = oxRed();
            if (s.LastOxRed == kFlagNotSeen) {
                s.LastOxRed = o;
                markStep();
            } else if (o != s.LastOxRed) {
                markStep();
                s.LastOxRed = o;
            }
        }
    } else if (modeStored && Stored(m, kVarOxRed)) {
        if (mode != kPointModeRest) {
            const uint8_t o = oxRed();
            // The first direction met is taken as the starting one, so it does not count as a half
            // cycle.
            if (s.LastOxRed == kFlagNotSeen) s.LastOxRed = o;
            if (o != s.LastOxRed) {
                s.Cycle += 0.5;
                // Each change of direction adds half a cycle, and the sums restart at 0.5, 1.5,
                // 2.5 and so on. The change to 1.0 starts a new step but keeps the sums of the
                // cycle under way.
                if (std::lround(2 * s.Cycle) % 2 == 1) {
                    resetCycle();
                    markCycle();
                }
                markStep();
                s.LastOxRed = o;
            }
        }
    } else {
        cycleKnown = false;
    }

    // Energy.
    const int eCol = Stored(m, kVarEwe_V) ? kVarEwe_V : Stored(m, kVarEstack_V) ? kVarEstack_V : 0;
    float potential = 0;
    double e = 0;
    bool energyKnown = false;
    // An unreadable potential counts as 0 and does not stop the point, so it adds no energy.
    if (eCol != 0 && !ReadSingle(i, m, eCol, rh, rr, potential)) potential = 0;
    if (dqKnown && eCol != 0) {
        // mA.h times V gives mW.h, hence the 0.001: 100 mA.h at 3.5 V is 0.35 W.h. The sign
        // follows the charge increment at positive potential.
        e = dq * potential * 0.001;
        if (!std::isfinite(e)) e = 0;
        s.Energy += e;
        energyKnown = true;
    }

    const int n = std::min<int>(ph.NbVar, kMaxFileVars);
    // The per-cycle sums grow inside their own cases, so each advances only when its column is
    // requested. Q, Energy and the cycle were already advanced above; a point that fails in this
    // loop therefore cannot simply be computed again with the same state.
    for (int k = 1; k <= n; ++k) {
        const int id = ph.VarIds[static_cast<size_t>(k - 1)];
        double v = 0;
        bool need = true;
        switch (id) {
        case kVarDq_mAh:
            need = dqKnown;
            v = dq;
            break;
        case kVarMeanI_mA:
            if (Stored(m, kVarMeanI_mA)) {
                need = ReadDouble(i, m, kVarMeanI_mA, rh, rr, v);
            } else {
                need = dqKnown;
                // Inverse of the integration above: 0.1 mA.h over 36 s gives 10 mA.
                v = t > s.PrevTime ? SafeDiv(dq * 3600.0, t - s.PrevTime) : 0;
            }
            break;
        case kVarLogMeanI: {
            double mi = 0;
            ReadDouble(i, m, kVarMeanI_mA, rh, rr, mi);
            // The 0.001 turns mA into A, so 10 mA gives -2. A zero current has no logarithm and is
            // stored as 0, as is a column that cannot be read.
            v = mi == 0 ? 0 : std::log10(std::fabs(0.001 * mi));
            if (!std::isfinite(v)) v = 0;
            break;
        }
        case kVarQMinusQo_mAh:
            // No source test here: CheckDerivedSources has to refuse a file without a charge
            // source beforehand, otherwise Q would just stay 0.
            v = s.Q;
            break;
        case kVarX:
            v = s.XFactor * s.Q + s.X0;
            break;
        case kVarHalfCycleDQ_mAh:
        case kVarTotalDQ_mAh:
            if (Stored(m, id))
                need = ReadDouble(i, m, id, rh, rr, v);
            else {
                need = dqKnown;
                v = dq;
            }
            break;
        case kVarCycleNumber:
            need = cycleKnown;
            v = s.Cycle;
            break;
        case kVarRi_Ohm: {
            need = Stored(m, kVarEwe_V) && modeStored;
            if (Stored(m, kVarTime_s) && Stored(m, kVarDq_mAh) && dqKnown && dq != 0) {
                // Potential change divided by mean current, with 3.6 turning mA.h into coulombs. A
                // change of 0.036 V over 10 s with 0.01 mA.h means 3.6 mA and gives 10 ohm.
                v = SafeDiv((potential - s.PrevPotential) * (t - s.PrevTime), 3.6 * dq);
            } else {
                v = kNoResistance;
            }
            break;
        }
        case kVarQCharge_mAh:
            need = dqKnown && cycleKnown;
            if (dq > 0) s.QCharge += dq;
            v = s.QCharge;
            break;
        case kVarQDischarge_mAh:
            need = dqKnown && cycleKnown;
            // Subtracting a negative increment makes the discharged charge a positive sum.
            if (dq < 0) s.QDischarge -= dq;
            v = s.QDischarge;
            break;
        case kVarEnergy_Wh:
            need = energyKnown;
            v = s.Energy;
            break;
        case kVarEnergyCharge_Wh:
            need = energyKnown && cycleKnown;
            if (dq > 0) s.EnergyCharge += e;
            v = s.EnergyCharge;
            break;
        case kVarEnergyDischarge_Wh:
            need = energyKnown && cycleKnown;
            // Unlike QDischarge this keeps the sign of e, so at positive potential the discharge
            // energy is negative.
            if (dq < 0) s.EnergyDischarge += e;
            v = s.EnergyDischarge;
            break;
        case kVarDIdt_mAps:
            need = Stored(m, kVarTime_s) && (Stored(m, kVarMeanI_mA) || Stored(m, kVarI_mA));
            // A rest gives 0 without reading its neighbours, so they cannot make it fail.
            if (need && mode != kPointModeRest && !CurrentDerivative(i, m, rh, rr, v)) return false;
            if (mode == kPointModeRest) v = 0;
            break;
        case kVarDeltaMass_g: {
            float f = 0;
            ReadSingle(i, m, kVarAnalogIn1_V, rh, rr, f);
            // Quartz-balance relation: the mass falls as the input column rises. With the default
            // area and F0, an input of -100 gives about 1.07e-7 g; an absent column reads as 0 and
            // gives no mass change.
            v = SafeDiv(-(f * s.Area * std::sqrt(780955000000.0)), 2.0 * s.F0 * s.F0);
            break;
        }
        case kVarConductivity_Spcm: {
            TPointFlags pf;
            const TVarPositions pos = FindVarPositions(rh);
            // The whole calculation is left to CalcPointVarValue on the raw point; a failure or a
            // non-finite result is stored as 0 and does not stop the file.
            if (!CalcPointVarValue(i, kVarConductivity_Spcm, -1, pf, v, rr, rh, 1.0, pos) ||
                !std::isfinite(v))
                v = 0;
            break;
        }
        case kVarTimeCycle_s:
            need = cycleKnown;
            v = t - s.CycleStart;
            break;
        case kVarTimeStep_s:
            need = dqKnown;
            // The sign of the increment picks the start time to measure from, and a point without
            // charge gets 0.
            v = dq == 0 ? 0 : dq > 0 ? t - s.ChargeStart : t - s.DischargeStart;
            break;
        case kVarTimeCharge_s:
            need = dqKnown;
            // -1 marks a point that is not charging, which keeps it apart from a charge that has
            // just begun at 0. The discharge time below follows the same rule.
            v = dq > 0 ? t - s.ChargeStart : -1;
            break;
        case kVarTimeDischarge_s:
            need = dqKnown;
            v = dq < 0 ? t - s.DischargeStart : -1;
            break;
        default:
            // Everything else is a plain copy and must exist in the raw file. The copy has already
            // written the point, so the loop continues past StoreValue.
            if (!Stored(m, id)) return false;
            if (!CopyStored(i, m[static_cast<size_t>(id)], rh, rr, k, ph, pr)) {
                error = kDerivedStoreFailed;
                return false;
            }
            continue;
        }
        if (!need) return false;
        if (!StoreValue(i, k, ph, pr, v)) {
            error = kDerivedStoreFailed;
            return false;
        }
    }
    // Updated only after the last column, because the mean current and the resistance above still
    // need the previous point's values.
    s.PrevTime = t;
    s.PrevPotential = potential;
    error = kDerivedOk;
    return true;
}

} // namespace lu::datafiles
