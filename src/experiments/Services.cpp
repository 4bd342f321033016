/*
 * Holds the one set of experiment seams, built on first use.
 */
#include "experiments/Services.h"

namespace lu::experiments {

TExperimentsServices& ExperimentsServices() {
    static TExperimentsServices services;
    return services;
}

} // namespace lu::experiments
