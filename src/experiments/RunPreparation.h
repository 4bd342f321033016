#pragma once
// The pure rules of preparing a run, apart from the experiment so that they can be checked alone.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/ExperimentSettingsRecords.h"
#include "ondlib.h"

namespace lu::experiments {

// The hardware configuration of each selected channel, in selection order. The connection code is
// the "Electrode Connection" instrument code of the advanced parameters' mode when set (else that
// table's default), the ground code likewise from the grounding byte and "Instrument Ground". A stack
// experiment in "CE to ground" mode gives every channel but the master the code of "Standard".
std::vector<THardwareConf> BuildHardConfs(const datafiles::TAdvancedParams& adv, bool stack,
                                          const std::vector<int32_t>& channels, int32_t master);

// The 272-byte record written to each channel before the techniques are loaded.
TExperimentInfos BuildExperimentInfos(bool multichannel, uint32_t volumeSerial, const std::string& text);

// The variable ids that the record options add to a data technique, in order (record Ece 9, Analog
// IN 1 16, Analog IN 2 17, control 20 / 19 / 5, charge 13, I range 39). stateByte is the state byte of
// process 0 of the technique's master kernel parameters.
std::vector<int32_t> RecordVarIds(const datafiles::TRecordOptions& options, uint8_t stateByte,
                                  int32_t expCode);

// The variables removed on the generation-4 models, in order.
inline constexpr std::array<int32_t, 8> kGen4RemovedVars{9, 16, 17, 19, 20, 5, 13, 39};

} // namespace lu::experiments
