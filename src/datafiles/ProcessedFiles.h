#pragma once
// The processed companion of a raw data file ("run.~kxp" beside "run.kxr"): a modular data file
// without settings module holding, point for point, the variables a graph or an export asked for,
// copied from the raw file or derived from it. Reused while it covers the request and the raw file's
// points, rebuilt otherwise. A raw file that a run is recording (named in the channel tables) keeps
// its companion although the counts differ, until a requested variable is missing. Also the clean-up
// of orphaned hidden companions and the file-name helpers that go with them.
#include <string>

#include "datafiles/DataModule.h"

namespace lu::datafiles {

inline constexpr const char* kProcessedExt = ".~kxp";

// Builds or reuses the companion of the raw file for the requested ids. False only when there is
// nothing to do (no raw name, no raw or requested variable, raw file missing, name not changeable, or a
// companion's name that reaches the raw file itself: a link there to it).
// True when the companion is usable, was rebuilt, and also when a rebuild failed: the failure is then
// in rawRec.ProcessedFailed and the previous processed header and record are kept.
bool BuildProcessedFile(const TFileVarRec& requested, TFileVarRec& rawHeader, TDataFileRec& rawRec,
                        TDataFileRec& procRec, TFileVarRec& procHeader);
// The build itself (nothing, false, unless `rebuild` is 1).
bool WriteKXPheaderBin(TFileVarRec& rawHeader, const TDataFileRec& rawRec, TFileVarRec& procHeader,
                       int rebuild, TDataFileRec& procRec);
// Checks the saved file of a channel; `message` says why it is refused (never shown here).
bool CheckSavedFile(TFileVarRec& rawHeader, const std::string& rawFileName, int channel,
                    std::string& message);
// Deletes the hidden graph-style and processed companions of the folder whose data file is gone
// (predefined graph-style files excepted).
void CleanupHiddenCompanions(const std::string& folder);

// Applies an extension of 4 or 5 characters (dot included) unless the name already has it (any
// case); true when the name changed.
bool ChangeFileExtS(std::string& name, size_t maxLength, const std::string& newExt);
// Replaces whole folder parts by "..." from the end backwards until the name fits the width (10 at least).
std::string ShortenFileName(const std::string& name, int width);
// "run.kxr" -> "run_cR.kxp".
bool MakeCRProcessedName(const std::string& name, std::string& result, size_t maxLength);
// Forgets the cache without freeing it (a copy that shares none).
void ResetReadCache(TDataFileRec& rec);

} // namespace lu::datafiles
