#pragma once
// The sources of layout tables, one per technique family. A new family adds its source and one line
// to the list in LayoutFamilies.cpp.
#include <span>

#include "techniques/history/LayoutTables.h"

namespace lu::history {

const TLayoutFamily& VoltammetryLayouts(); // OCV and EVT, CV, CVA, SV, ACV
const TLayoutFamily& SinusoidalLayouts();  // LASV, whose converter and label set live in the catalogue

const TLayoutFamily& ChronoLayouts();             // CA, CP
const TLayoutFamily& ImpedanceLayouts();          // PEIS, GEIS
const TLayoutFamily& StaircaseImpedanceLayouts(); // SPEIS, SGEIS
const TLayoutFamily& PulseLayouts();              // DPV, SWV, NPV and RNPV, DNPV, DPA
const TLayoutFamily& ModularPotentioLayouts();    // MP
const TLayoutFamily& ModularGalvanoLayouts();     // MG
const TLayoutFamily& TriggerWaitLayouts();        // Trigger Out, Trigger In, Wait
const TLayoutFamily& IRCompensationLayouts();     // ZIR
const TLayoutFamily& PCGALayouts();               // PCGA

// Every family, in the order their tables are searched.
std::span<const TLayoutFamily* const> LayoutFamilies();

} // namespace lu::history
