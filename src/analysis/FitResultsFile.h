#pragma once
// Reading and pruning the fit results file (see ResultsText.h for its format), for the Analysis Results
// window, which works on a copy of it. Lines are read whole, without their CR LF; lines before the first
// block header are skipped, a missing final empty line is no fault. A block header found further on in a
// line (glued onto a line that a failed save cut short) starts a line of its own.
#include <optional>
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

// Walks the file up to block n (from 1), stopping after it. The name is the program's own (a link at it is
// not followed: the walk is then not valid).
TFitBlockWalk ReadFitBlock(const std::string& fileName, int n);
// The same walk over a results file's text.
TFitBlockWalk WalkFitBlocks(const std::string& text, int n);

// Rewrites the file without block n: its first line, then every other block preceded by an empty line.
// The text replaces the file atomically (ReplaceFileAtomically); false, with the file unchanged and the
// system's reason in `reason`, when a read or a write fails.
bool DeleteFitBlock(const std::string& fileName, int n, std::string* reason = nullptr);
// The text of a results file without block n, as DeleteFitBlock writes it; nothing with the reason when
// the text is empty.
std::optional<std::string> FitTextWithoutBlock(const std::string& text, int n, std::string* reason = nullptr);

// What saving the working copy made of the results file.
struct TFitSave {
    bool Saved = false;
    bool Merged = false;             // the file had changed since the copy was made (see below)
    std::optional<std::string> Text; // the results file's text now; nothing when there is no file
    std::string Reason;              // why it was not saved (the system's reason, a busy or foreign file)
};

// Saves the working copy's text `work` (nothing: every block was removed) to `fitFile`, under the lock that
// every writer of the results file takes. `base` is the results file's text the working copy was made
// from (nothing when there was no file). While the file is still that text, the working copy takes its
// place (the file is deleted when the copy is missing). When another copy of the program changed it
// meanwhile (a block added), the blocks the user removed (those of `base` the working copy no longer
// holds) are removed from the file as it is now and every other block is kept; a file left without a
// block is deleted. Not saved, the file untouched and the reason told, when the lock is not had in time,
// the file cannot be read or is no results file any more, or the write or the deletion fails. The results
// file is read through one open of its own name: a link, a file of another name or what is no regular
// file there is refused and told, never read into the file saved.
TFitSave SaveFitWorkingCopy(const std::string& fitFile, const std::optional<std::string>& work,
                            const std::optional<std::string>& base);

} // namespace lu::analysis
