#pragma once
// The experiment's polling thread over the connection's own polling thread (instruments): made and
// resumed for an open connection, its data callback the experiment's RecoverDataFunc, registered with
// the connection while it lives. The default thread of an experiment when no other maker is set.
#include <memory>

#include "experiments/LuExperiment.h"

namespace lu::experiments {

std::unique_ptr<ICommThread> MakePollingCommThread(instruments::TDeviceComm& comm, TExperiment& owner);

} // namespace lu::experiments
