// The fit results file beside a data file, as the Analysis Results window reads it: every block walked
// to, then a block deleted (the file rewritten through a temporary file).
#include <algorithm>
#include <climits>

#include "FuzzSupport.h"
#include "analysis/FitResultsFile.h"

using namespace lu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    const std::string path = fuzz::WriteInput(data, size, "results/run.fit");
    const analysis::TFitBlockWalk all = analysis::ReadFitBlock(path, INT_MAX);
    constexpr int kBlocksWalked = 64;
    for (int n = 1; n <= std::min(all.Headers, kBlocksWalked); ++n)
        analysis::ReadFitBlock(path, n);
    analysis::DeleteFitBlock(path, std::max(all.Headers, 1));
    analysis::DeleteFitBlock(path, 1);
    analysis::ReadFitBlock(path, 1);
    return 0;
}
