/*
 * Converts variables from the unit in their file to the unit chosen for display, giving the unit
 * text, the label and the numeric factor and offset. GetDisplayUnitText and GetVariableUnitFactor
 * test the unit kinds in the same order and must change together, or the labels would not match
 * the numbers. Values per area or mass go through CheckSurfaceMassSet, which replaces unusable
 * values in the file record and notes that the user should be asked. Those requests and the values
 * given are kept for the session in one registry behind a mutex.
 */
#include "graphs/model/VariableUnits.h"
#include "graphs/model/Services.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "datafiles/VarAvailability.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/LuUnits.h"
#include "foundation/RefElectrodes.h"
#include "foundation/LuFormat.h"

namespace lu::graphs {

namespace {

using namespace lu::datafiles;
using namespace lu::foundation;

// The unit of a variable as its file names it: the catalogue's, or the external device's or the
// custom title's unit.
std::string FileVarUnit(uint16_t id, const TExtDevConfig* extDevice, const TTextIDstrDynArray* customUnits) {
    // The limit of 20 bytes is also used in VariableShortName. Ids above kMaxVarId have an empty
    // unit.
    return id <= kMaxVarId ? GetVarUnit(id, extDevice, customUnits).substr(0, 20) : std::string();
}

// "cm²" -> "cm-2" (or "cm4" for the -2 powers); a name without a final square gets the suffix.
std::string PoweredAreaName(uint8_t index, const char* squareTo, const char* otherwise) {
    std::string name = AreaOrMassUnitName(index);
    // Unit names are single-byte text here, where B2 is the superscript two; a plain 2 at the end
    // counts as well.
    if (!name.empty() && (name.back() == '\xB2' || name.back() == '2')) {
        name.pop_back();
        return name + squareTo;
    }
    return name + otherwise;
}

// Index 0 is refused too and so means no reference electrode.
bool InRefTable(int index) {
    return index > 0 && index < RefElectrodeCount();
}

double FromOhm(uint8_t unit) {
    // Factors that multiply a value in ohms: unit 2 keeps it and unit 3 multiplies it by 1000. A
    // unit beyond the table keeps it as well.
    static const double f[] = {1e-6, 1e-3, 1, 1e3, 1e6};
    return unit < 5 ? f[unit] : 1;
}
double FromMicroFarad(uint8_t unit) {
    static const double f[] = {1e-6, 1e-3, 1, 1e3, 1e6};
    return unit < 5 ? f[unit] : 1;
}

// The area (1..6) or mass (7..10) of the file in the unit of the index; 0 when none applies.
double Normaliser(TDataFileRec& file, uint8_t index) {
    if (index >= 1 && index <= 6) {
        // Must come before the area is read, as it may replace both the value and its unit in the
        // file record. The index counts from 1 and the conversion from 0, so index 3 asks for area
        // unit 2.
        CheckSurfaceMassSet(file, false);
        return AreaUnitConvFactor(file.AreaUnit, static_cast<uint8_t>(index - 1)) * file.Area;
    }
    if (index >= 7 && index <= 10) {
        CheckSurfaceMassSet(file, true);
        return MassUnitConvFactor(file.MassUnit, static_cast<uint8_t>(index - 7)) * file.Mass;
    }
    return 0;
}

// Power and energy use their own numbering from 1 to 4, without the areas: index 2 here is the
// mass unit that Normaliser knows as 8.
double MassNormaliser(TDataFileRec& file, uint8_t index) {
    if (index < 1 || index > 4) return 0;
    CheckSurfaceMassSet(file, true);
    return MassUnitConvFactor(file.MassUnit, static_cast<uint8_t>(index - 1)) * file.Mass;
}

// Zero means that no normalisation applies, so the factor is left alone and never becomes
// infinite.
void Divide(double& factor, double d) {
    if (d != 0) factor /= d;
}
void Multiply(double& factor, double d) {
    if (d != 0) factor *= d;
}

} // namespace

void ReplaceLastText(std::string& text, size_t maxLength, const std::string& oldText,
                     const std::string& newText) {
    if (oldText == newText || oldText.empty() || newText.empty() || text.size() < oldText.size()) return;
    // The last match is taken because the unit ends the title: in "cycles/s" the first s belongs
    // to the name.
    const auto at = text.rfind(oldText);
    if (at == std::string::npos) return;
    text.replace(at, oldText.size(), newText);
    if (text.size() > maxLength) text.resize(maxLength);
}

std::string GetDisplayUnitText(uint16_t v, const TGraphUnits& u, const std::string& unitText,
                               size_t maxLength) {
    // The file's own unit is the result whenever the kind is not recognised or its Use flag is
    // off.
    std::string text = unitText;
    if (IsTimeUnit(v, unitText)) {
        if (u.Use_unit_time) text = TimeUnitName(u.Unit_time);
    } else if (IsPotentialUnit(v, unitText)) {
        if (u.Use_unit_E) text = VoltageUnitName(u.Unit_E);
    } else if (IsCurrentUnit(v, unitText)) {
        if (u.Use_unit_I) {
            text = CurrentUnitName(u.Unit_I);
            // A divisor of 0 means the plain unit; otherwise the area or mass follows, as in
            // mA/cm².
            if (u.Unit_I_div != 0) text += "/" + AreaOrMassUnitName(u.Unit_I_div);
        }
    } else if (IsChargeUnit(v, unitText)) {
        if (u.Use_unit_Q) {
            text = ChargeUnitName(u.Unit_Q);
            if (u.Unit_Q_div != 0) text += "/" + AreaOrMassUnitName(u.Unit_Q_div);
        }
    } else if (IsFreqUnit(v, unitText)) {
        if (u.Use_unit_freq) text = FrequencyUnitName(u.Unit_freq);
    } else if (IsOhmUnit(v, unitText)) {
        if (u.Use_unit_R) {
            text = ResistanceUnitName(u.Unit_R);
            // A resistance is multiplied by the area, not divided by it, hence the dot, as in
            // Ohm.cm².
            if (u.Unit_R_div != 0) text += "." + AreaOrMassUnitName(u.Unit_R_div);
        }
    } else if (IsSiemensUnit(v, unitText)) {
        if (u.Use_unit_R) {
            // Siemens have no display setting of their own and are written as the inverse of the
            // resistance unit: Ohm with cm² gives Ohm-1.cm-2.
            text = ResistanceUnitName(u.Unit_R) + "-1";
            if (u.Unit_R_div != 0) text += "." + PoweredAreaName(u.Unit_R_div, "-2", "-1");
        }
    } else if (IsPowerUnit(v, unitText)) {
        if (u.Use_unit_W) {
            text = PowerUnitName(u.Unit_W);
            if (u.Unit_W_div != 0) text += "/" + MassOrNoneUnitName(u.Unit_W_div);
        }
    } else if (IsEnergyUnit(v, unitText)) {
        if (u.Use_unit_energy) {
            text = EnergyUnitName(u.Unit_energy);
            if (u.Unit_energy_div != 0) text += "/" + MassOrNoneUnitName(u.Unit_energy_div);
        }
    } else if (v == kVarCs2_uF2 || v == kVarCp2_uF2) {
        if (u.Use_unit_capacity) {
            // These variables are 1/C², so the powers double and change sign: F per cm² becomes
            // F-2.cm4, and a mass in g gives g2. They are tested before the general capacitance,
            // which therefore does not see them.
            text = CapacitanceUnitName(u.Unit_capacity) + "-2";
            if (u.Unit_capacity_div != 0) text += "." + PoweredAreaName(u.Unit_capacity_div, "4", "2");
        }
    } else if (IsCapacitanceUnit(v, unitText)) {
        if (u.Use_unit_capacity) {
            text = CapacitanceUnitName(u.Unit_capacity);
            if (u.Unit_capacity_div != 0) text += "/" + AreaOrMassUnitName(u.Unit_capacity_div);
        }
    } else if (v >= 134 && v <= 153) {
        // For these ids the unit text alone decides between resistance and capacitance, and no
        // area or mass is appended.
        if (foundation::SameText(unitText, "Ohm") && u.Use_unit_R)
            text = ResistanceUnitName(u.Unit_R);
        else if (foundation::SameText(unitText, "F") && u.Use_unit_capacity)
            text = CapacitanceUnitName(u.Unit_capacity);
    }
    if (text.size() > maxLength) text.resize(maxLength);
    return text;
}

std::string GetVariableUnitText(const TGraphUnits& units, uint16_t variable, bool useDisplayUnits,
                                const datafiles::TExtDevConfig* extDevice,
                                const datafiles::TTextIDstrDynArray* customUnits) {
    if (variable > kMaxVarId) return "unk";
    const std::string unit = FileVarUnit(variable, extDevice, customUnits);
    return useDisplayUnits ? GetDisplayUnitText(variable, units, unit) : unit;
}

std::string FileVarTitle(int variable, const datafiles::TExtDevConfig* extDevice,
                         const datafiles::TTextIDstrDynArray* customUnits) {
    return datafiles::BuildVarTitle(variable, extDevice, true, customUnits);
}

std::string GetVariableLabel(uint16_t variable, int referenceIndex, const TGraphUnits& u, TDataFileRec& file,
                             const datafiles::TExtDevConfig* extDevice,
                             const datafiles::TTextIDstrDynArray* customUnits) {
    (void)file;
    if (variable > kMaxVarId) return "Unknown";
    std::string label = FileVarTitle(variable, extDevice, customUnits);
    // Divisors 1 to 6 are areas, which make the current a density and turn "I/mA" into "J/mA"; a
    // current per mass keeps its I.
    if (IsCurrentVar(variable) && u.Use_unit_I && u.Unit_I_div >= 1 && u.Unit_I_div <= 6) {
        const auto at = label.rfind('I');
        if (at != std::string::npos) label[at] = 'J';
    }
    // The title carries the file's unit, so that text is what has to be found and replaced.
    const std::string oldUnit = FileVarUnit(variable, extDevice, customUnits);
    ReplaceLastText(label, 255, oldUnit, GetDisplayUnitText(variable, u, oldUnit));
    // The label names the second electrode only when both indexes are in the table, the same
    // condition under which GetVariableUnitFactor sets the offset. Changing one without the other
    // would mislabel the values.
    if (IsPotentialVarForUnits(variable) && InRefTable(referenceIndex)) {
        if (u.CvtPotToRef2 && InRefTable(u.Ref2Indx))
            label += " vs. " + GetRefElectrodeShortName(u.Ref2Indx);
        else
            label += " vs. " + GetRefElectrodeShortName(referenceIndex);
    }
    return label;
}

void GetVariableUnitFactor(const TGraphUnits& u, uint16_t v, TDataFileRec& file, double& factor,
                           double& offset, const datafiles::TExtDevConfig* extDevice,
                           const datafiles::TTextIDstrDynArray* customUnits) {
    // The early returns below rely on these values, which leave a number unchanged.
    factor = 1;
    offset = 0;
    if (v > kMaxVarId) return;
    const std::string unit = FileVarUnit(v, extDevice, customUnits);
    if (IsTimeUnit(v, unit)) {
        if (u.Use_unit_time) factor = SecondToTimeUnit(u.Unit_time);
    } else if (IsPotentialUnit(v, unit)) {
        if (u.Use_unit_E) factor = VoltToVoltageUnit(u.Unit_E);
        // The offset is the file electrode's potential less that of the chosen one: 0.25 and 0.05
        // give 0.20. It is not scaled by factor here.
        if (IsPotentialVarForUnits(v) && u.CvtPotToRef2 && InRefTable(u.Ref2Indx) &&
            InRefTable(file.RefElectrodeIndex))
            offset = static_cast<double>(GetRefElectrodePotential(file.RefElectrodeIndex)) -
                     static_cast<double>(GetRefElectrodePotential(u.Ref2Indx));
    } else if (IsCurrentUnit(v, unit)) {
        if (!u.Use_unit_I) return;
        // Multiples of one ampere; the stored unit is brought to amperes by the branch below.
        // Stored mA shown in unit 2 give 1e6 * 1e-3 = 1000, so 1 mA reads 1000 µA.
        static const double fromA[] = {1, 1e3, 1e6, 1e9, 1e12};
        // A unit outside the list leaves the stored unit.
        const double base = u.Unit_I < 5 ? fromA[u.Unit_I] : 0;
        if (base == 0)
            factor = 1;
        else if (IsMilliAmpUnit(v, unit))
            factor = base * 1e-3;
        else if (IsAmpUnit(v, unit))
            factor = base;
        else if (IsMicroAmpUnit(v, unit))
            factor = base * 1e-6;
        // An area of 0.5 in the wanted unit doubles the factor.
        Divide(factor, Normaliser(file, u.Unit_I_div));
    } else if (IsChargeUnit(v, unit)) {
        if (!u.Use_unit_Q) return;
        // The first six entries turn coulombs into ampere-hour multiples and the last six into
        // coulomb multiples: with entry 1, 3.6 C become 1 mAh.
        static const double fromC[] = {1 / 3600.0, 1 / 3.6, 1e3 / 3.6, 1e6 / 3.6, 1e9 / 3.6, 1e12 / 3.6,
                                       1e-3,       1,       1e3,       1e6,       1e9,       1e12};
        if (IsMAhUnit(v, unit))
            factor = MilliAmpHourToChargeUnit(u.Unit_Q);
        else if (IsCoulombUnit(v, unit))
            factor = u.Unit_Q < 12 ? fromC[u.Unit_Q] : 1;
        Divide(factor, Normaliser(file, u.Unit_Q_div));
    } else if (IsFreqUnit(v, unit)) {
        if (u.Use_unit_freq) factor = HertzToFrequencyUnit(u.Unit_freq);
    } else if (IsOhmUnit(v, unit)) {
        if (!u.Use_unit_R) return;
        factor = FromOhm(u.Unit_R);
        // Multiplied, to agree with the dot in the unit text: 10 Ohm on 2 cm² is 20 Ohm.cm².
        Multiply(factor, Normaliser(file, u.Unit_R_div));
    } else if (IsSiemensUnit(v, unit)) {
        if (!u.Use_unit_R) return;
        factor = FromOhm(u.Unit_R);
        Multiply(factor, Normaliser(file, u.Unit_R_div));
        // Built as for a resistance and then inverted, so an area of 2 halves the value. The
        // factor cannot be 0 here, as Multiply skips a zero normaliser.
        factor = 1 / factor;
    } else if (IsPowerUnit(v, unit)) {
        if (!u.Use_unit_W) return;
        static const double fromW[] = {1, 1e3, 1e6};
        factor = u.Unit_W < 3 ? fromW[u.Unit_W] : 1;
        Divide(factor, MassNormaliser(file, u.Unit_W_div));
    } else if (IsEnergyUnit(v, unit)) {
        if (!u.Use_unit_energy) return;
        // The last four entries are joule multiples of one watt-hour, such as 3600 for the joule
        // itself.
        static const double fromWh[] = {1e-3, 1, 1e3, 1e6, 0.0036, 3.6, 3600, 3.6e6};
        factor = u.Unit_energy < 8 ? fromWh[u.Unit_energy] : 1;
        Divide(factor, MassNormaliser(file, u.Unit_energy_div));
    } else if (v == kVarCs2_uF2 || v == kVarCp2_uF2) {
        if (!u.Use_unit_capacity) return;
        // f converts the capacitance C, and the stored value is 1/C², so the factor is the inverse
        // square: f = 1000 gives 1e-6. The area or mass has to enter f before it is squared.
        double f = FromMicroFarad(u.Unit_capacity);
        Divide(f, Normaliser(file, u.Unit_capacity_div));
        factor = 1 / (f * f);
    } else if (IsCapacitanceUnit(v, unit)) {
        if (!u.Use_unit_capacity) return;
        factor = FromMicroFarad(u.Unit_capacity);
        Divide(factor, Normaliser(file, u.Unit_capacity_div));
    } else if (v >= 134 && v <= 153) {
        // Here the capacitance is stored in farads while FromMicroFarad starts from microfarads,
        // hence the 1e6. A unit beyond the table keeps the factor at 1.
        if (foundation::SameText(unit, "Ohm") && u.Use_unit_R)
            factor = FromOhm(u.Unit_R);
        else if (foundation::SameText(unit, "F") && u.Use_unit_capacity)
            factor = u.Unit_capacity < 5 ? FromMicroFarad(u.Unit_capacity) * 1e6 : 1;
    }
}

std::string VariableShortName(uint16_t variable, const datafiles::TExtDevConfig* extDevice,
                              const datafiles::TTextIDstrDynArray* customUnits) {
    if (variable > kMaxVarId) return {};
    std::string name = FileVarTitle(variable, extDevice, customUnits);
    // The unit of the title shown (an analog input or custom variable brings its own).
    const std::string unit = datafiles::GetVarUnit(variable, extDevice, customUnits).substr(0, 20);
    if (!unit.empty()) {
        const auto at = name.find(unit);
        // The unit must start at position 2 or later, so that at least one character of the name
        // remains in front of the separator.
        if (at != std::string::npos && at + 1 > 2) {
            // Cuts the unit and the one character before it: in "time/s" the unit is at 5, so 4
            // characters are kept and "time" remains.
            name = name.substr(0, at + 1 - 2);
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            while (!name.empty() && name.front() == ' ')
                name.erase(0, 1);
        }
    }
    return name;
}

namespace {

// A file stays in Asked after its request has been taken from Requests, which is why it is not
// asked for again in the same session. Lock guards all three lists.
struct TSurfaceMassRegistry {
    std::mutex Lock;
    std::vector<std::string> Requests; // in the order asked, each file once
    std::vector<std::string> Asked;    // files asked for in this session
    std::vector<TDataFileRec> Given;   // the values given in this session, by file (no cache)
};
TSurfaceMassRegistry& SurfaceMassRegistry() {
    // Created on first use, which C++ makes thread-safe, and shared by all the functions below.
    static TSurfaceMassRegistry r;
    return r;
}
bool ListsFile(const std::vector<std::string>& list, const std::string& fileName) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& f) { return foundation::SameText(f, fileName); });
}

} // namespace

// Both area and mass are repaired on every call; forMass only selects which of the two is a reason
// to ask the user.
void CheckSurfaceMassSet(TDataFileRec& file, bool forMass) {
    bool ask = false;
    // An area that is too small or has an unknown unit would spoil the division, so it becomes
    // 0.001 in unit 2 and is marked as not set.
    if (file.Area < 0.001f || file.AreaUnit > 5) {
        file.Area = 0.001f;
        file.AreaUnit = 2;
        file.AreaSet = 0;
        ask = ask || !forMass;
    } else if (!forMass && file.Area <= 0.001001f && (file.AreaUnit == 2 || file.AreaUnit == 5) &&
               file.AreaSet == 0) {
        // The area still has its default size and nobody has set it. The limit lies just above
        // 0.001 to allow for float rounding; a real 0.001 with AreaSet on does not ask.
        ask = true;
    }
    // The same for the mass, whose units end at 3 and whose replacement is 0.001 in unit 1.
    if (file.Mass < 0.001f || file.MassUnit > 3) {
        file.Mass = 0.001f;
        file.MassUnit = 1;
        file.MassSet = 0;
        ask = ask || forMass;
    } else if (forMass && file.Mass <= 0.001001f && (file.MassUnit == 1 || file.MassUnit == 3) &&
               file.MassSet == 0) {
        ask = true;
    }
    // Requests are kept by file name, so a record without one is repaired but not asked for.
    if (!ask || file.FileName.empty()) return;
    // Never a dialog from inside a rebuild (the live refresh would rebuild again under it): the
    // request is recorded, and the graph windows ask once the rebuild is over.
    {
        // The inner block releases the lock before the callback runs. A callback that calls
        // TakeSurfaceMassRequests would otherwise wait for a mutex its own thread holds.
        TSurfaceMassRegistry& r = SurfaceMassRegistry();
        std::lock_guard lock(r.Lock);
        if (ListsFile(r.Asked, file.FileName)) return;
        r.Asked.push_back(file.FileName);
        r.Requests.push_back(file.FileName);
    }
    if (const auto told = GraphModelServices().SurfaceMassRequested.Get()) told();
}

std::vector<std::string> TakeSurfaceMassRequests() {
    TSurfaceMassRegistry& r = SurfaceMassRegistry();
    std::lock_guard lock(r.Lock);
    // Hands over the list and leaves an empty one, so each request is delivered once; Asked is not
    // touched.
    return std::exchange(r.Requests, {});
}

void RememberGivenSurfaceMass(const TDataFileRec& file) {
    // Only the name and the area and mass fields are filled in; the rest of the record keeps its
    // initial state.
    TDataFileRec values;
    values.FileName = file.FileName;
    values.Area = file.Area;
    values.AreaUnit = file.AreaUnit;
    values.AreaSet = file.AreaSet;
    values.Mass = file.Mass;
    values.MassUnit = file.MassUnit;
    values.MassSet = file.MassSet;
    TSurfaceMassRegistry& r = SurfaceMassRegistry();
    std::lock_guard lock(r.Lock);
    // Values given again for a file replace the earlier ones, so Given holds at most one entry per
    // file.
    for (TDataFileRec& given : r.Given)
        if (foundation::SameText(given.FileName, file.FileName)) {
            given = std::move(values);
            return;
        }
    r.Given.push_back(std::move(values));
}

void ApplyGivenSurfaceMass(TDataFileRec& file) {
    TSurfaceMassRegistry& r = SurfaceMassRegistry();
    std::lock_guard lock(r.Lock);
    // A file without an entry keeps its own values.
    for (const TDataFileRec& given : r.Given)
        if (foundation::SameText(given.FileName, file.FileName)) {
            file.Area = given.Area;
            file.AreaUnit = given.AreaUnit;
            file.AreaSet = given.AreaSet;
            file.Mass = given.Mass;
            file.MassUnit = given.MassUnit;
            file.MassSet = given.MassSet;
            return;
        }
}

void ResetSurfaceMassSession() {
    TSurfaceMassRegistry& r = SurfaceMassRegistry();
    // All three lists are emptied under one lock, after which a file can be asked for again and
    // the values given earlier no longer apply.
    std::lock_guard lock(r.Lock);
    r.Requests.clear();
    r.Asked.clear();
    r.Given.clear();
}

} // namespace lu::graphs
