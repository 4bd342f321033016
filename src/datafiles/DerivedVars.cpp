#include "datafiles/DerivedVars.h"

#include <cmath>
#include <limits>

#include "datafiles/DataFilesReport.h"
#include "datafiles/LeBytes.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarAvailability.h"
#include "foundation/LuUnits.h"
#include "techniques/catalogue/TechniqueCodes.h"

namespace lu::datafiles {

namespace expcode = catalogue::expcode;

namespace {

constexpr double kFaradayMAh = 26801.5;
constexpr float kNoResistance = 3.4e38f;

bool Stored(const TColumnMap& m, int id) {
    return m[static_cast<size_t>(id)] > 0;
}

// A quotient that is 0 where it cannot be taken (zero denominator, overflow, NaN).
double SafeDiv(double num, double den) {
    if (den == 0) return 0;
    const double q = num / den;
    return std::isfinite(q) ? q : 0;
}

// Stores a value in the processed point in the id's storage class.
bool StoreValue(int32_t i, int k, const TFileVarRec& h, TDataFileRec& rec, double v) {
    const int id = h.VarIds[static_cast<size_t>(k - 1)];
    uint8_t bytes[8] = {};
    switch (VarType(id)) {
    case kVarDouble:
        PutF64(bytes, v);
        break;
    case kVarByte:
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
    double v = 0;
    const uint8_t* field = nullptr;
    bool o = false, t = false;
    GetPointVarData(i, rawPos, rawH, raw, v, &field, o, t);
    if (!field) return false;
    return SetPointValue(i, k, h, field, rec);
}

bool ReadDouble(int32_t i, const TColumnMap& m, int id, TFileVarRec& h, TDataFileRec& r, double& v) {
    v = 0;
    if (!Stored(m, id)) return false;
    bool o = false, t = false;
    const uint8_t* field = nullptr;
    if (GetPointVarData(i, m[static_cast<size_t>(id)], h, r, v, &field, o, t)) return true;
    return field != nullptr && (v = 0, true); // the undefined value reads as 0
}

bool ReadSingle(int32_t i, const TColumnMap& m, int id, TFileVarRec& h, TDataFileRec& r, float& v) {
    v = 0;
    return Stored(m, id) && GetPointSingle(i, m[static_cast<size_t>(id)], h, r, v);
}

bool ReadFlags(int32_t i, const TColumnMap& m, TFileVarRec& h, TDataFileRec& r, uint8_t& flags) {
    flags = 0;
    for (int id : {1, 2, 31, 65})
        if (Stored(m, id)) return GetPointByte(i, m[static_cast<size_t>(id)], h, r, flags);
    return false;
}

std::string JoinMissing(const TColumnMap& m, std::initializer_list<int> ids) {
    std::string text;
    for (int id : ids)
        if (!Stored(m, id)) text += (text.empty() ? "" : " or ") + VAR_NAME[static_cast<size_t>(id)];
    return text;
}

// The current of point j (the <I> column when stored, else I) and its time.
bool CurrentAt(int32_t j, const TColumnMap& m, TFileVarRec& h, TDataFileRec& r, double& current, double& t) {
    const int id = Stored(m, 11) ? 11 : 8;
    return ReadDouble(j, m, id, h, r, current) && ReadDouble(j, m, 4, h, r, t);
}

bool Slope(int32_t a, int32_t b, const TColumnMap& m, TFileVarRec& h, TDataFileRec& r, double& slope) {
    double ia = 0, ta = 0, ib = 0, tb = 0;
    slope = 0;
    if (!CurrentAt(a, m, h, r, ia, ta) || !CurrentAt(b, m, h, r, ib, tb)) return false;
    slope = SafeDiv(ib - ia, tb - ta);
    return true;
}

bool CurrentDerivative(int32_t i, const TColumnMap& m, TFileVarRec& h, TDataFileRec& r, double& d) {
    d = 0;
    const int32_t n = h.NbPoints;
    if (n <= 1) return true;
    if (i == 0) return Slope(0, 1, m, h, r, d);
    if (i >= n - 1) return Slope(i - 1, i, m, h, r, d);
    if (Stored(m, 1)) {
        uint8_t prevMode = 0;
        if (GetPointMode(i - 1, m[1], h, r, prevMode) && prevMode == 3) return Slope(i, i + 1, m, h, r, d);
    }
    double i0 = 0, t0 = 0, i1 = 0, t1 = 0, i2 = 0, t2 = 0;
    if (!CurrentAt(i - 1, m, h, r, i0, t0) || !CurrentAt(i, m, h, r, i1, t1) ||
        !CurrentAt(i + 1, m, h, r, i2, t2))
        return false;
    const double h0 = t1 - t0, h1 = t2 - t1;
    if (h0 == 0 || h1 == 0) return true; // equal times: no slope, 0
    d = SafeDiv((i1 - i0) * h1 / h0 + (i2 - i1) * h0 / h1, t2 - t0);
    return true;
}

} // namespace

void MapVarIdsToIndex(const TFileVarRec& header, TColumnMap& map) {
    map.fill(-1);
    const int n = std::min<int>(header.NbVar, kMaxFileVars);
    for (int k = n; k >= 1; --k) { // the first position of an id wins
        const int id = header.VarIds[static_cast<size_t>(k - 1)];
        if (id >= 1 && id <= kMaxVarId) map[static_cast<size_t>(id)] = static_cast<int16_t>(k);
    }
}

bool CanDeriveVar(int id, const TFileVarRec& raw) {
    TColumnMap m;
    MapVarIdsToIndex(raw, m);
    if (id >= 1 && id <= kMaxVarId && Stored(m, id)) return false; // stored: nothing to derive
    const bool dq = Stored(m, 7) || (Stored(m, 4) && (Stored(m, 11) || Stored(m, 8))) ||
                    (Stored(m, 31) && Stored(m, 23));
    const bool cycle = Stored(m, 24) || Stored(m, 65) || (Stored(m, 1) && Stored(m, 2));
    const bool potential = Stored(m, 6) || Stored(m, 103);
    switch (id) {
    case 7: case 13: case 23: case 25: case 438: case 439: case 440: return dq;
    case 11: return Stored(m, 7) && Stored(m, 4);
    case 24: return Stored(m, 1) && Stored(m, 2);
    case 40: case 41: return dq && cycle;
    case 74: return dq && potential;
    case 123: case 124: return dq && potential && cycle;
    case 132: return Stored(m, 4) && (Stored(m, 11) || Stored(m, 8));
    case 437: return cycle;
    default: return false;
    }
}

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
    factor = -(b * d + c) / (n * a * 0.001 * kFaradayMAh);
    if (!std::isfinite(factor)) {
        factor = 0;
        return false;
    }
    return true;
}

double GetElectrodeAreaCm2(const TDataFileRec& rec, bool& isDefault) {
    const double v = rec.Area;
    const uint8_t unit = rec.AreaUnit;
    isDefault =
        (v == 0 && unit == 0) || (v <= 0.001001 && (unit == 2 || unit == 5)) || unit > 5 || !std::isfinite(v);
    if (isDefault) return 0.196;
    return v * foundation::AreaUnitConvFactor(unit, 2);
}

void AddTechniqueChargeVars(const TFileVarRec& stored, int expCode, bool battery, TFileVarRec& added,
                            bool enabled) {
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
    AddVarIfAbsent(13, stored, added);
    if (battery) AddVarIfAbsent(14, stored, added);
}

bool CheckDerivedSources(const TFileVarRec& raw, const TFileVarRec& processed, const std::string& rawFileName,
                         TColumnMap& m, double& xFactor, double& x0) {
    MapVarIdsToIndex(raw, m);
    xFactor = x0 = 0;
    auto fail = [&](const std::string& missing, int id) {
        DataWarning("Cannot find " + missing + " variable(s) into " + rawFileName + " file to calculate " +
                    VAR_NAME[static_cast<size_t>(id)] + " !");
        return false;
    };
    const int n = std::min<int>(processed.NbVar, kMaxFileVars);
    for (int k = 0; k < n; ++k) {
        const int id = processed.VarIds[static_cast<size_t>(k)];
        switch (id) {
        case 8:
            if (!Stored(m, 4) && !Stored(m, 8)) return fail(JoinMissing(m, {4, 8}), id);
            break;
        case 11:
            if (!(Stored(m, 7) && Stored(m, 4)) && !Stored(m, 11))
                return fail(JoinMissing(m, {7, 4, 11}), id);
            break;
        case 12:
            if (!Stored(m, 11)) return fail(JoinMissing(m, {11}), id);
            break;
        case 13:
        case 40:
        case 41:
            if (!Stored(m, 7) && !(Stored(m, 4) && (Stored(m, 11) || Stored(m, 8))) &&
                !(Stored(m, 31) && Stored(m, 23)))
                return fail(JoinMissing(m, {7, 4, 11, 31, 23}), id);
            break;
        case 14: {
            if (!Stored(m, 7)) return fail(JoinMissing(m, {7}), id);
            TCellCharacteristics cell;
            int16_t code = 0;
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
        case 24:
            if (!Stored(m, 1) || !Stored(m, 2)) return fail(JoinMissing(m, {1, 2}), id);
            break;
        case 26:
            if (!Stored(m, 6)) return fail(JoinMissing(m, {6}), id);
            if (!Stored(m, 5) && !Stored(m, 20)) return fail(JoinMissing(m, {5, 20}), id);
            break;
        default:
            break;
        }
    }
    return true;
}

bool ComputeDerivedPoint(int32_t i, const TColumnMap& m, TFileVarRec& rh, TDataFileRec& rr,
                         const TFileVarRec& ph, TDataFileRec& pr, TDerivedVarState& s, int& error) {
    error = kDerivedSourceMissing;
    uint8_t flags = 0;
    const bool haveFlags = ReadFlags(i, m, rh, rr, flags);
    if ((Stored(m, 1) || Stored(m, 2) || Stored(m, 31) || Stored(m, 65)) && !haveFlags) return false;
    const bool modeStored = Stored(m, 1);
    const int mode = modeStored ? (flags & 3) : -1;
    double t = 0;
    if (Stored(m, 4) && !ReadDouble(i, m, 4, rh, rr, t)) return false;

    // Charge increment.
    double dq = 0, meanI = 0, storedDQ = 0;
    bool dqKnown = true;
    if (Stored(m, 7)) {
        if (!ReadDouble(i, m, 7, rh, rr, dq)) return false;
        if (mode == 3) dq = 0;
    } else if (Stored(m, 4) && (Stored(m, 11) || Stored(m, 8))) {
        if (!ReadDouble(i, m, Stored(m, 11) ? 11 : 8, rh, rr, meanI)) return false;
        dq = t > s.PrevTime ? (t - s.PrevTime) * meanI / 3600.0 : 0;
        if (!std::isfinite(dq)) dq = 0;
    } else if (Stored(m, 31) && Stored(m, 23)) {
        if (!ReadDouble(i, m, 23, rh, rr, storedDQ)) return false;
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
    auto resetCycle = [&] { s.QCharge = s.QDischarge = s.EnergyCharge = s.EnergyDischarge = 0; };
    auto oxRed = [&]() -> uint8_t {
        if (mode == 2 && Stored(m, 5)) return s.LastOxRed;
        return (flags >> 2) & 1;
    };
    bool cycleKnown = true;
    if (Stored(m, 24) || Stored(m, 65)) {
        if (Stored(m, 24)) {
            double c = 0;
            if (!ReadDouble(i, m, 24, rh, rr, c)) return false;
            if (c != s.Cycle) {
                resetCycle();
                markCycle();
            }
            s.Cycle = c;
        } else {
            const uint8_t b = (flags >> 7) & 1;
            if (s.LastCounterBit == 255) {
                s.LastCounterBit = b;
                markCycle();
            } else if (b != s.LastCounterBit) {
                s.Cycle += 1;
                resetCycle();
                markCycle();
                s.LastCounterBit = b;
            }
        }
        if (mode != 3 && Stored(m, 2)) {
            const uint8_t o = oxRed();
            if (s.LastOxRed == 255) {
                s.LastOxRed = o;
                markStep();
            } else if (o != s.LastOxRed) {
                markStep();
                s.LastOxRed = o;
            }
        }
    } else if (modeStored && Stored(m, 2)) {
        if (mode != 3) {
            const uint8_t o = oxRed();
            if (s.LastOxRed == 255) s.LastOxRed = o;
            if (o != s.LastOxRed) {
                s.Cycle += 0.5;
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
    const int eCol = Stored(m, 6) ? 6 : Stored(m, 103) ? 103 : 0;
    float potential = 0;
    double e = 0;
    bool energyKnown = false;
    if (eCol != 0 && !ReadSingle(i, m, eCol, rh, rr, potential)) potential = 0;
    if (dqKnown && eCol != 0) {
        e = dq * potential * 0.001;
        if (!std::isfinite(e)) e = 0;
        s.Energy += e;
        energyKnown = true;
    }

    const int n = std::min<int>(ph.NbVar, kMaxFileVars);
    for (int k = 1; k <= n; ++k) {
        const int id = ph.VarIds[static_cast<size_t>(k - 1)];
        double v = 0;
        bool need = true;
        switch (id) {
        case 7:
            need = dqKnown;
            v = dq;
            break;
        case 11:
            if (Stored(m, 11)) {
                need = ReadDouble(i, m, 11, rh, rr, v);
            } else {
                need = dqKnown;
                v = t > s.PrevTime ? SafeDiv(dq * 3600.0, t - s.PrevTime) : 0;
            }
            break;
        case 12: {
            double mi = 0;
            ReadDouble(i, m, 11, rh, rr, mi);
            v = mi == 0 ? 0 : std::log10(std::fabs(0.001 * mi));
            if (!std::isfinite(v)) v = 0;
            break;
        }
        case 13:
            v = s.Q;
            break;
        case 14:
            v = s.XFactor * s.Q + s.X0;
            break;
        case 23:
        case 25:
            if (Stored(m, id))
                need = ReadDouble(i, m, id, rh, rr, v);
            else {
                need = dqKnown;
                v = dq;
            }
            break;
        case 24:
            need = cycleKnown;
            v = s.Cycle;
            break;
        case 26: {
            need = Stored(m, 6) && modeStored;
            if (Stored(m, 4) && Stored(m, 7) && dqKnown && dq != 0) {
                v = SafeDiv((potential - s.PrevPotential) * (t - s.PrevTime), 3.6 * dq);
            } else {
                v = kNoResistance;
            }
            break;
        }
        case 40:
            need = dqKnown && cycleKnown;
            if (dq > 0) s.QCharge += dq;
            v = s.QCharge;
            break;
        case 41:
            need = dqKnown && cycleKnown;
            if (dq < 0) s.QDischarge -= dq;
            v = s.QDischarge;
            break;
        case 74:
            need = energyKnown;
            v = s.Energy;
            break;
        case 123:
            need = energyKnown && cycleKnown;
            if (dq > 0) s.EnergyCharge += e;
            v = s.EnergyCharge;
            break;
        case 124:
            need = energyKnown && cycleKnown;
            if (dq < 0) s.EnergyDischarge += e;
            v = s.EnergyDischarge;
            break;
        case 132:
            need = Stored(m, 4) && (Stored(m, 11) || Stored(m, 8));
            if (need && mode != 3 && !CurrentDerivative(i, m, rh, rr, v)) return false;
            if (mode == 3) v = 0;
            break;
        case 133: {
            float f = 0;
            ReadSingle(i, m, 16, rh, rr, f);
            v = SafeDiv(-(f * s.Area * std::sqrt(780955000000.0)), 2.0 * s.F0 * s.F0);
            break;
        }
        case 171: {
            TPointFlags pf;
            const TVarPositions pos = FindVarPositions(rh);
            if (!CalcPointVarValue(i, 171, -1, pf, v, rr, rh, 1.0, pos) || !std::isfinite(v)) v = 0;
            break;
        }
        case 437:
            need = cycleKnown;
            v = t - s.CycleStart;
            break;
        case 438:
            need = dqKnown;
            v = dq == 0 ? 0 : dq > 0 ? t - s.ChargeStart : t - s.DischargeStart;
            break;
        case 439:
            need = dqKnown;
            v = dq > 0 ? t - s.ChargeStart : -1;
            break;
        case 440:
            need = dqKnown;
            v = dq < 0 ? t - s.DischargeStart : -1;
            break;
        default:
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
    s.PrevTime = t;
    s.PrevPotential = potential;
    error = kDerivedOk;
    return true;
}

} // namespace lu::datafiles
