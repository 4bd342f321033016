#pragma once
// Reads the technique parameter table at the end of a settings description (one optional "Ns" line,
// then one line per parameter: the label in a 20-character column, then one 20-character column per
// sequence) back into a parameter block in the technique's current stored layout. A table printed by an
// older program version is recognised by its labels: the current labels are tried first, then the
// current layout under older spellings of its labels, then each older label set of the technique with
// its converter. Nothing here throws or opens a dialog; texts are Windows-1252 bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/DataRecords.h"
#include "fileio/XLQfileIO.h"
#include "instruments/InstrumentCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "techniques/history/LayoutEngine.h"

namespace lu::textio {

// A text file read line by line: its name (for re-opening it), the handle (-1 when closed), the line
// reader and the current line. The owner closes whatever handle it holds at the end.
struct TTextLineSource {
    std::string FileName;
    int Handle = -1;
    datafiles::TTextReader Reader;
    std::string Line;
    std::string
        BadValueLine; // the first line read holding a value that does not convert (cleared on opening)
};

// Opens the file and reads its first line into Line. False when it cannot be opened or read.
bool OpenTextLineSource(TTextLineSource& source, const std::string& fileName);
// Closes the handle (when open).
void CloseTextLineSource(TTextLineSource& source);
// Reads lines until one is not empty and makes it the current line. False when the end of the file is
// reached without one (Reader.EndOfFile) or a read fails (Reader.Error).
bool ReadNextTextLine(TTextLineSource& source);

// The instrument of the run, for the set of current ranges a table may name.
struct TRunInstrument {
    int32_t ModelCode = 0;
    bool ModelKnown = false;
    int32_t AmpCode = 0;
    bool AmpKnown = false;
    int32_t CableCode = 0;
};

// The ranges a table of this run may name: the instrument's set and, without a known amplifier, the
// ranges an amplifier of the model could add.
instruments::TIRangeSet TableIRangeSet(const TRunInstrument& instrument);

// One set of tables: rows of counts, labels, stored types and kinds indexed by experiment code.
struct TParamTables {
    const uint8_t* Counts;                                // [kMaxExpCode + 1]
    const std::string (*Labels)[catalogue::NB_PARAM_MAX]; // [kMaxExpCode + 1][NB_PARAM_MAX]
    const catalogue::TParamTypeTable* Types;
    const uint8_t (*Kinds)[catalogue::NB_PARAM_MAX];
};
// The current layouts of the technique tables (NB_PARAM_GRID, PARAM_TITLE, PARAM_TYPE_FILE, PARAM_KIND).
TParamTables CurrentParamTables(const catalogue::TTechniqueTables& tables);

// Reads the table that begins at the source's current line into `block`. `allocate` (full
// description): the block is rebuilt from the table; otherwise (change entry) it must already have the
// table's shape and only the values present are overwritten. `strict` (full description): every
// parameter line must be present and complete. `extras` (minimum and maximum of the Ewe control range)
// go to the converters of older layouts; may be null. On success the source stands on the first line
// after the table. A refused conversion of an older layout leads to the next one; when none fits or
// converts the result is false. A value that does not convert is never read as 0: with `strict` the
// layout is refused, otherwise the value is left as it was; its line goes to the source's BadValueLine.
// The current layout is the one of `tables`.
bool ReadTechniqueParamsText(const catalogue::TTechniqueTables& tables, TTextLineSource& source, int expCode,
                             datafiles::TParamBlock& block, bool allocate, bool strict,
                             const TRunInstrument& instrument, const float* extras);
// The same with the older layouts given: each label set with its converter, tried in order.
bool ReadTechniqueParamsText(const catalogue::TTechniqueTables& tables, TTextLineSource& source, int expCode,
                             datafiles::TParamBlock& block, bool allocate, bool strict,
                             const TRunInstrument& instrument, const float* extras,
                             const std::vector<history::TResolvedAttempt>& attempts);

// One attempt with one set of tables (see ReadTechniqueParamsText).
bool ReadParamTable(TTextLineSource& source, int expCode, datafiles::TParamBlock& block, bool allocate,
                    bool strict, const TParamTables& tables, const instruments::TIRangeSet& ranges);

// True when the line is the "Ns" line (index -1) or begins (any case) with one of the technique's
// labels (index of the first; "filter" stands for "Bandwidth"). Otherwise false with index = count.
bool FindParamLabel(const std::string& line, int expCode, const TParamTables& tables, int& index);

// The number of values after the label (0 when the line does not begin with it, with case).
int CountLineValues(const std::string& line, const std::string& label, const instruments::TIRangeSet& ranges);

// Reads the values of parameter `p` into the block, one per sequence; true when every sequence got a
// value (empty cells, which leave the value, included). A value that does not convert (or does not fit
// its type) leaves the stored one and sets `converted` (when given) to false.
bool GetParamFromLine(const std::string& line, const std::string& label, int p, int expCode,
                      datafiles::TParamBlock& block, const TParamTables& tables,
                      const instruments::TIRangeSet& ranges, bool* converted = nullptr);

} // namespace lu::textio
