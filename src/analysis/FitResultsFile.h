#pragma once
// Reading and pruning the fit results file (see ResultsText.h for its format), for the Analysis Results
// window, which works on a copy of it. Lines are read whole, without their CR LF; lines before the first
// block header are skipped, a missing final empty line is no fault. A block header found further on in a
// line (glued onto a line that a failed save cut short) starts a line of its own.
#include <string>

#include "analysis/ResultsText.h"

namespace lu::analysis {

// What a walk to block n found.
struct TFitBlockWalk {
    bool Valid = false;      // the head line (any letter case) and a further non-empty line were read
    int Headers = 0;         // the block headers met
    bool ReachedEnd = false; // the walk ended at the end of the file (Headers is then the count)
    std::string Title;       // block n's header line, empty when the file holds fewer blocks
    TTextLines Lines;        // block n's non-empty lines
};

// Walks the file up to block n (from 1), stopping after it.
TFitBlockWalk ReadFitBlock(const std::string& fileName, int n);

// Rewrites the file without block n: its first line, then every other block preceded by an empty line.
// The text is written to `tempFile` first and then moved over the file; false, with the file unchanged
// and the temporary file removed, when a read or a write fails.
bool DeleteFitBlock(const std::string& fileName, const std::string& tempFile, int n);

// Replaces `destination` by a copy of `source` (written beside it, then renamed); false on failure, the
// destination then unchanged.
bool ReplaceFileWithCopy(const std::string& destination, const std::string& source);

} // namespace lu::analysis
