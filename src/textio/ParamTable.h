#pragma once
// The technique parameter table that ends every settings description: one row per parameter, one
// column per sequence of the stored parameter block. Text targets get columns of 20 characters, the
// printer pixel columns. In a change entry only the parameters that changed are shown.
#include <string>

#include "datafiles/ParamValueTexts.h"
#include "fileio/DataRecords.h"
#include "catalogue/TechniqueTables.h"

namespace lu::textio {

inline constexpr size_t kParamColumnWidth = 20;

// Writes the table of `block` (titles and stored layout from `tables`). With `changesOnly` and a previous
// block of the same shape, only the rows whose values changed are shown and unchanged cells are blank. False
// when the block is empty or a line or a cell cannot be written; true also when a change entry finds nothing
// changed.
bool DisplayParameter(const catalogue::TTechniqueTables& tables, datafiles::TSettingsOutput& out,
                      int modelCode, int expCode, const datafiles::TParamBlock& block,
                      const datafiles::TParamBlock* previous, bool changesOnly);

// The text of one cell; empty in the change form when the previous block gives the same text. False when
// the value's text cannot be had.
bool GetParamCellText(const catalogue::TTechniqueTables& tables, int expCode, int p, int sequence,
                      int modelCode, bool changesOnly, const datafiles::TParamBlock& block,
                      const datafiles::TParamBlock* previous, std::string& text);

} // namespace lu::textio
