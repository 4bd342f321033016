#pragma once
// The simulation session: what the impedance and voltammetry tools share while the program runs. The
// program's start-up makes one and hands it to the pages it builds and the windows they open: the CV Sim
// and CV Fit pages' records, the examples window's state and the user's equivalent circuits (read from
// the user settings at start-up, written at close). Main thread only.
#include <string>
#include <vector>

#include "simulation/CVFit.h"
#include "simulation/CVSimExamples.h"

namespace lu::simulation {

struct TSimulationSession {
    TSimulationSession();
    TSimulationSession(const TSimulationSession&) = delete;
    TSimulationSession& operator=(const TSimulationSession&) = delete;

    // The CV Sim page's model: the controls are copied into it before every use.
    TCVsimParam CVsim;
    // The CV Fit page's record: the controls are copied into it before every use.
    TCVfitParam CVfit;
    TCVExamplesState Examples;
    // The user's equivalent-circuit texts (Windows-1252).
    std::vector<std::string> UserCircuits;
};

} // namespace lu::simulation
