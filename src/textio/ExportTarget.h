#pragma once
// The route every text export takes to its target: a new file beside it, put in its place once whole.
#include <functional>
#include <string>

namespace lu::textio {

// Makes a new file in the folder of `targetName` (platform::TNewFileBeside, hidden "<prefix>XXXXXX" when
// it has a name), lets `write` fill it (given a name that reaches that file alone, never one another
// account can swap for a link; `write` sets `reason` to the system's reason when writing failed), and
// renames it over the target only when `write` succeeded: a refusal, a full disk, a fault or a kill on the
// way leaves the earlier target as it was, and a failure leaves no new file. False on any failure; `failure`
// (when given) then receives "Cannot write <target>: <reason>" when the system refused, else nothing.
// Temporaries of the same prefix that exports killed on the way left in that folder (held by no export,
// not written for a minute) are removed first.
// The starts of the temporaries' names of the exports: the text export, the DigiElch text, the merged
// text.
inline constexpr const char* kTextExportTempPrefix = ".~kxt";
inline constexpr const char* kDigiElchTempPrefix = ".~kxd";
inline constexpr const char* kMergedTempPrefix = ".~kxm";

// Removes the temporaries that exports of every kind killed on the way left in the folder (held by no
// export, not written for a minute), as an export into the folder does first.
void RemoveStaleExportTemporaries(const std::string& folder);

bool WriteExportTarget(const std::string& targetName, const char* prefix,
                       const std::function<bool(const std::string& written, std::string& reason)>& write,
                       std::string* failure = nullptr);

} // namespace lu::textio
