#pragma once
// Stored technique parameter blocks: the technique's values, sequence by sequence, in the layout of
// the technique tables, with a layout version so that older layouts can be recognised.
//
//   byte version | int32 length = values + 260 | int16 NbSweep | int16 NbParam | values | 256 zeros
//
// The writer always stores the current layout. The reader hands an older layout to its layout
// converter, found by name in a registry that the layout-history subsystem fills at start-up; until a
// converter is registered, a block that needs it is refused (false).
#include <cstdint>
#include <functional>
#include <string>

#include "fileio/DataRecords.h"

namespace lu::catalogue {
struct TTechniqueTables;
}

namespace lu::datafiles {

// A converter fills every value of `newBlock` (fresh buffer of the current layout, NbSweep as
// stored, NbParam the current count) from `oldBlock` (the stored values). `extras` points to the Ewe
// control range pair (two singles) of the advanced parameters. False when it refused.
using TParamConverter = std::function<bool(TParamBlock& newBlock, const TParamBlock& oldBlock,
                                           int32_t sweepSize, int32_t oldSweepSize, const float* extras)>;

// The converters are found by name through DataFilesServices().ParamConverters.

// The older layout a block of that code, version and stored count is read as; empty name when the
// block is read as the current layout.
struct TOldLayout {
    std::string Converter;
    int32_t OldCount = 0;
    int32_t OldSweepSize = 0;
    int32_t SweepSize = 0;
    bool FallsBackToCurrent = false;
};
TOldLayout FindOldLayout(int expCode, uint8_t version, int32_t storedCount);

// Version byte written for an exp code (0 for codes without older layouts).
uint8_t ParamBlockVersion(int expCode);

// Writes the block at the handle's position; false at the first incomplete write. The record's
// trailer is zeroed.
bool WriteTechParamBlock(int handle, TParamBlock& block, int expCode);

// Reads one block at the handle's position into `block`, in the current layout. False on a short
// read, a length that fits no layout (by the rows of `tables`), counts out of range, a missing converter or a
// conversion the converter refused (the values are then zero). `reason` says why.
bool ReadTechParamBlock(const catalogue::TTechniqueTables& tables, int handle, int expCode,
                        const float* extras, TParamBlock& block, std::string* reason = nullptr);

// Brings a single to a convenient prefix: unit index steps of 1000, at most up to `limit`.
void NormalizeValueUnit(float& value, uint8_t& unitIndex, uint8_t limit);

// Reads value p of sequence s. `out` receives 1, 2, 4 or 8 bytes by the stored type (give it 8).
// False outside the buffer and for a type without a value (after a warning).
bool GetParam(const catalogue::TTechniqueTables& tables, int expCode, int p, int s, uint8_t* out,
              const TParamBlock& block);

} // namespace lu::datafiles
