/*
 * Fills a new session from default-constructed settings: the mechanism goes into both records, the
 * scan into CVsim alone.
 */
#include "simulation/SimulationSession.h"

#include "analysis/AnalysisToolSettings.h"

namespace lu::simulation {

TSimulationSession::TSimulationSession() {
    MechanismFromSettings(analysis::TCVMechanismSettings{}, CVsim);
    ScanFromSettings(analysis::TCVScanSettings{}, CVsim);
    MechanismFromSettings(analysis::TCVMechanismSettings{}, CVfit);
}

} // namespace lu::simulation
