#pragma once
// Start-up of the technique catalogue. Main thread only, before any worker thread exists.
namespace lu::catalogue {

// Writes the rows of the older techniques from their layouts (names, counts, slots, copies).
void DefineOlderTechniques();

// Clears every table, defines the older techniques and registers the own techniques (with their
// index records). Re-runnable: each call starts from empty tables. Under AsciiMicro (set by the
// formatting start-up before) the three sinusoidal micro-polarization techniques take their ASCII
// long names ("u" for the micro sign).
void InitialiseTechniqueCatalogue();

} // namespace lu::catalogue
