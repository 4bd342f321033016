#pragma once
// How the data-file code reports: warnings in the standard box (caption "Ondrix", warning icon),
// refusals and corrections to the general log, unexpected failures to the exception logger. One
// place, so the bodies stay readable.
#include <string>
#include <vector>

namespace lu::datafiles {

// A line for the general log (never shown).
void DataLog(const std::string& text);
// The standard warning box: caption "Ondrix", flags 48.
void DataWarning(const std::string& text);
// Inside a catch block: logs the current failure under the routine's name.
void DataException(const std::string& className, const std::string& routine);

// Name of the first entry of the reference-electrode list.
std::string FirstRefElectrodeName();
// Index of the reference electrode of that name in the program-wide list, added when absent.
int RefElectrodeIndex(const std::string& name, float potential);

// The log lines written since the last call (newest last); lets callers without a log window, such
// as the dump tool, show what was refused.
std::vector<std::string> TakeDataLogLines();

} // namespace lu::datafiles
