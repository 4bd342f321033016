#pragma once
// On-line completion of the slave files of a stack experiment from its master's files: scans (PDYN
// and GDYN on stack, exp codes 66, 67) take the master's cycle numbers, impedance techniques (PEIS and
// GEIS on stack, 64, 65) the stack current and the element impedances Z21 and Z32. Each call works
// within a time budget and resumes at the progress indexes the experiment keeps per slave file.
//
// Runs on the experiment's polling thread between appends; it rewrites slave points in place while
// windows may read the files (files are opened per operation). Failures are logged (under
// "ProcessFilesOnLine", "ProcessStackSCAN" or "ProcessStackEIS" with the texts of the error codes)
// and end the call.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lu::experiments {

class TExperiment;

// Error codes raised inside the processing and their log texts.
enum EStackError : int32_t {
    seInvalidIndex = 0,
    seFileNotFound = 1,
    seFileAccess = 2,
    seGetData = 3,
    seWriteData = 4,
    seInvalidTechnique = 5,
};
std::string StackErrorText(int32_t code);

// The graph side's list of maximum displayed times is reached through ExperimentsServices()
// (.ClearMaxTimes, .SetMaxTimeFiles, .SetMaxTimeOfFile); the budgets are measured with its StackClock when
// bound (tests), else the monotonic clock.

class TStackProcessOnLine {
public:
    explicit TStackProcessOnLine(TExperiment& experiment) : Experiment(experiment) {}

    // Always false; done tells whether every slave file is complete.
    bool ProcessFilesOnLine(int32_t budget_ms, bool& done);
    // The per-call budget of ProcessFilesOnLine: budget div (channel entries - 1) div techniques.
    static int32_t PerFileBudget(int32_t budget_ms, int32_t channelEntries, int32_t techniques);

    bool ProcessStackSCAN(int32_t budget_ms, int32_t slaveIdx, bool& done, int32_t techIdx,
                          int32_t masterIdx);
    bool ProcessStackEIS(int32_t budget_ms, int32_t slaveIdx, bool& done, int32_t techIdx, int32_t masterIdx);

private:
    TExperiment& Experiment;
};

// The slave files the on-line processing completes: those of every channel but the master's, for the
// stack scans and impedances, when these come first. Empty for an experiment that is no stack
// experiment or is a bipotentiostat one.
std::vector<std::string> StackProcessedFiles(const TExperiment& experiment);
// At the start of a run: the graph side forgets the limits of the last run, then draws each slave file
// of a stack experiment only up to the time processed so far (the other files are drawn whole).
void ArmStackMaxTimes(const TExperiment& experiment);

// False at once (done untouched) without an experiment or when it is not a stack experiment.
bool RunStackProcessOnLine(int32_t budget_ms, TExperiment* experiment, bool& done);

} // namespace lu::experiments
