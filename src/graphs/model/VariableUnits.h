#pragma once
// Labels, display units and unit factors of the variables a graph shows. A graph may show a file's
// variables in other units than the stored ones (TGraphUnits of its graph setup): the value shown is
// (stored value + offset) x factor.
//
//   quantity        decided by             display unit                      normalisation (_div)
//   time            IsTimeUnit             d h mn s ms µs
//   potential       IsPotentialUnit        V mV µV; offset to a 2nd reference electrode
//   current         IsCurrentUnit          A mA µA nA pA                     / area or mass
//   charge          IsChargeUnit           A.h ... pC                        / area or mass
//   frequency       IsFreqUnit             MHz kHz Hz mHz µHz
//   resistance      IsOhmUnit              MOhm ... µOhm                     x area or mass
//   admittance      IsSiemensUnit          (Ohm unit)-1                      x area, inverted
//   power, energy   IsPowerUnit, ...       W mW µW / kW.h ... mJ             / mass
//   Cs-2, Cp-2      ids 78, 173            (F unit)-2                        1 / f^2
//   capacitance     IsCapacitanceUnit      F mF µF nF pF                     / area or mass
//
// Area and mass come from the data file's cell characteristics. A normalisation by an area or mass
// that was never given asks for it (the surface and mass editor registered by the window layer).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "graphs/model/GraphSetup.h"

namespace lu::graphs {

// The title of a variable wherever a chart or a list names it: the catalogue title, the analog inputs'
// short titles, the file's external-device titles and its custom titles (null: the file has none).
std::string FileVarTitle(int variable, const datafiles::TExtDevConfig* extDevice,
                         const datafiles::TTextIDstrDynArray* customUnits);
// "Unknown" for an id above 440; the variable's title in the display units, with its reference.
std::string GetVariableLabel(uint16_t variable, int referenceIndex, const TGraphUnits& units,
                             datafiles::TDataFileRec& file,
                             const datafiles::TExtDevConfig* extDevice = nullptr,
                             const datafiles::TTextIDstrDynArray* customUnits = nullptr);
// "unk" for an id above 440; the variable's unit (the catalogue's, or the one the file's external
// device or custom titles give it), through the display units when asked.
std::string GetVariableUnitText(const TGraphUnits& units, uint16_t variable, bool useDisplayUnits,
                                const datafiles::TExtDevConfig* extDevice = nullptr,
                                const datafiles::TTextIDstrDynArray* customUnits = nullptr);
// The display unit replacing the catalogue unit `unitText` when the quantity's flag is set.
std::string GetDisplayUnitText(uint16_t variable, const TGraphUnits& units, const std::string& unitText,
                               size_t maxLength = 255);
// shown = (stored + offset) x factor; 1 and 0 when no display unit applies. The quantity is told by
// the variable's unit as the file names it (an analog input titled in °C is no potential).
void GetVariableUnitFactor(const TGraphUnits& units, uint16_t variable, datafiles::TDataFileRec& file,
                           double& factor, double& offset,
                           const datafiles::TExtDevConfig* extDevice = nullptr,
                           const datafiles::TTextIDstrDynArray* customUnits = nullptr);
// Replaces the last occurrence of `oldText` in `text`; nothing when they are equal, either is empty
// or `oldText` does not occur.
void ReplaceLastText(std::string& text, size_t maxLength, const std::string& oldText,
                     const std::string& newText);

// The title of a variable without its unit ("Ewe/V" gives "Ewe").
std::string VariableShortName(uint16_t variable, const datafiles::TExtDevConfig* extDevice = nullptr,
                              const datafiles::TTextIDstrDynArray* customUnits = nullptr);

// Checks the file's area (forMass false) or mass; one never given takes its placeholder (0.001 cm² or
// 0.001 g). Since this runs inside rebuilds, nothing is shown here: the file is recorded as a request
// (once per file and session) and GraphModelServices().SurfaceMassRequested is told, so that the
// graph windows show the surface and mass editor after the rebuild.
void CheckSurfaceMassSet(datafiles::TDataFileRec& file, bool forMass);
// The files recorded since the last call, each once.
std::vector<std::string> TakeSurfaceMassRequests();
// The surface and mass the user gave for a file hold for the rest of the session, also when the file
// itself could not take them: a trace that reads the file again takes them back (Apply...).
void RememberGivenSurfaceMass(const datafiles::TDataFileRec& file);
void ApplyGivenSurfaceMass(datafiles::TDataFileRec& file);
// Forgets the requests, the files asked for and the values given (tests).
void ResetSurfaceMassSession();

} // namespace lu::graphs
