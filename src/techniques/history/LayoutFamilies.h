#pragma once
// The sources of layout tables, one per technique family. A new family adds its source and one line
// to the list in LayoutFamilies.cpp.
#include <span>

#include "techniques/history/LayoutTables.h"

namespace lu::history {

const TLayoutFamily& VoltammetryLayouts(); // OCV and EVT, CV, CVA, SV, ACV
const TLayoutFamily& SinusoidalLayouts();  // LASV, whose converter and label set live in the catalogue

const TLayoutFamily& GcplLayouts();                  // GCPL, GCPL6 and GCPL7
const TLayoutFamily& Gcpl2And3Layouts();             // GCPL2 and GCPL3
const TLayoutFamily& Gcpl4And5Layouts();             // GCPL4 and GCPL5
const TLayoutFamily& BatteryDischargeLayouts();      // CLD, CPW and APGC
const TLayoutFamily& CorrosionPolarizationLayouts(); // LP, GC and CPP
const TLayoutFamily& PittingTemperatureLayouts();    // CPT, CPT2 and DP
const TLayoutFamily& MultielectrodePittingLayouts(); // MPP and MPSP

const TLayoutFamily& ZeroCurrentLayouts();     // ZVC and ZRA, CM
const TLayoutFamily& CorrelationStepLayouts(); // MUIC, SPFC, PR, PEISW, SOCV
const TLayoutFamily& SpecialModularLayouts();  // SMP, SMG, SGCPL
const TLayoutFamily& OwnChronoLayouts();       // codes 54 to 134: OCV, EVT, CA, CP and their forms
const TLayoutFamily& OwnSweepPulseLayouts();   // codes 54 to 134: CV, CV ADV, the pulse techniques
const TLayoutFamily& OwnCorrosionLayouts();    // codes 54 to 134: LP, GC, CPP, PDP, PSP, ZRA
const TLayoutFamily& OwnImpedanceLayouts();    // codes 54 to 134: the impedance techniques, PZIR, GZIR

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
