#pragma once
// The instrument lists of an experiment's techniques (current range, potential range, bandwidth) hold
// codes whose meaning depends on the instrument: what one instrument offers another may lack. When an
// experiment moves to another instrument, a code the new one cannot use gives way to what it offers (a range
// the narrowest offered range that holds it, any other entry its default or the nearest entry it offers:
// instruments::FitCmboEntry), and the caller tells the user what changed. A choice made on
// the instrument the experiment is connected to is never touched, even one the instrument greys (the
// user or a stored file chose it; the run's checks judge it).
#include <cstdint>
#include <string>
#include <vector>

namespace lu::experiments {

class TExperiment;

// One list of one technique that took another entry.
struct TListChange {
    int32_t TechNo = 0;    // 0-based position in the experiment
    std::string Technique; // short name ("CV")
    std::string Field;     // the parameter's title ("I Range")
    std::string Was, Now;  // the entries' texts (Windows-1252)
};

// The identity of the instrument the experiment is connected to (address, model, serial); empty without
// a connection.
std::string InstrumentIdentity(const TExperiment& experiment);

// Called once channels are chosen on the experiment's connection: the first instrument the experiment
// meets is only remembered; on another one, every list entry it cannot use on the selected channels is
// replaced (every step of the technique) and the changes are returned. Nothing without a connection or
// a selected channel, or while the experiment runs.
std::vector<TListChange> FitListsToInstrument(TExperiment& experiment);

// The text telling the changes (one line per list), for the log and the box.
std::string DescribeListChanges(const TExperiment& experiment, const std::vector<TListChange>& changes);

} // namespace lu::experiments
