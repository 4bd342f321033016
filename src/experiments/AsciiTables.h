#pragma once
// On systems whose language is Chinese, Japanese or Korean (AsciiMicro), the names of the current
// ranges are written without the micro and square signs (the technique and variable tables are built
// with their ASCII texts: BuildTechniqueTables, BuildVarCatalogue).

namespace lu::experiments {

// When AsciiMicro is set, rewrites the names of the current ranges in place, "\xB2" becoming "2" and
// "\xB5" becoming "u". Does nothing otherwise. Called once when the main window is created. Never fails.
void AsciifyVarTables();

} // namespace lu::experiments
