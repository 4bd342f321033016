#pragma once
// The batch run of the batch files window: one run of the current experiment per raw data file, each
// with the techniques stored in the file and a data file named <output folder>/<prefix>_<n>_<file
// name>. The batch stops at the first step that fails (techniques not removed, output files not
// prepared, run refused) and asks before deleting an existing data file of the same name (No stops it).
// Main thread; failures are logged under "sbtnRunClick" and end the batch.
#include <string>
#include <vector>

namespace lu::instruments {
class TDeviceSynchroList;
}

namespace lu::experiments {

class TExperiment;

// What the batch needs of the browser.
class IBatchHost {
public:
    virtual ~IBatchHost() = default;
    virtual TExperiment* CurrentExperiment() = 0;
    // Removes every technique of the current experiment; false when refused (the reason shown).
    virtual bool RemoveTechniques() = 0;
    // Adds the techniques stored in the file (the techniques node selected first).
    virtual bool AddTechniquesOfFile(const std::string& file) = 0;
    virtual bool RunBatch(instruments::TDeviceSynchroList& synchro) = 0;
    // Waits while the current experiment runs (pending events handled meanwhile).
    virtual void WaitWhileRunning() = 0;
};

// Runs the files in the given order; the number of runs started.
int RunBatchFiles(IBatchHost& host, const std::vector<std::string>& files, const std::string& outputDir,
                  const std::string& prefix);

} // namespace lu::experiments
