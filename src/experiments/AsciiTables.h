#pragma once
// On systems whose language is Chinese, Japanese or Korean (AsciiMicro), the texts of the technique
// and variable tables are written without the micro and square signs.

namespace lu::experiments {

// When AsciiMicro is set, rewrites in place, "²" becoming "2" and "µ" becoming "u": every parameter
// title of the technique tables (exp codes 1 to 134, slots 0 to 61), the names and units of the
// variable catalogue (ids 1 to 440) and the names of the current ranges. Does nothing otherwise.
// Called once when the main window is created. Never fails.
void AsciifyVarTables();

} // namespace lu::experiments
