#pragma once
// Whether another copy of the program, installed in the same folder, is running. Each copy marks
// itself for as long as it lives with a shared advisory lock on a file named after the installation in
// the user's private runtime folder (PrivateRuntimeFolder); another copy is running when this one cannot take
// that lock alone.
#include <string>

namespace lu::platform {

// Marks this process as a running copy of the installation of that name (the first call; later calls
// change nothing). Never throws.
void MarkRunningInstance(const std::string& installation);

// Marks this process (as above) and answers whether another process has marked itself for the same
// installation. This process's own mark never counts. False when the lock file cannot be used.
bool IsOtherInstanceRunning(const std::string& installation);

} // namespace lu::platform
