#pragma once
// The route every text export takes to its target: a new file beside it, put in its place once whole.
#include <functional>
#include <string>

namespace lu::textio {

// Makes a new hidden file "<prefix>XXXXXX.tmp" in the folder of `targetName`, lets `write` fill it (given
// its path; `write` sets `reason` to the system's reason when writing failed), and renames it over the
// target only when `write` succeeded: a refusal, a full disk, a fault or a kill on the way leaves the
// earlier target as it was, and a failure leaves no new file. False on any failure; `failure` (when
// given) then receives "Cannot write <target>: <reason>" when the system refused, else nothing.
// Temporaries of the same prefix that exports killed on the way left in that folder (held by no export,
// not written for a minute) are removed first.
bool WriteExportTarget(const std::string& targetName, const char* prefix,
                       const std::function<bool(const std::string& written, std::string& reason)>& write,
                       std::string* failure = nullptr);

} // namespace lu::textio
