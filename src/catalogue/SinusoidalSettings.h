#pragma once
// The older layout of the large-amplitude sinusoidal voltammetry (exp code 91, version 0) and its
// conversion, and the readers with which the corrosion simulation takes the excitation of a
// measurement from its data file (exp codes 95, 91 and 126).
//
// The readers reach the data files through IFileSettingsLoader, which the data-file subsystem gives
// (CatalogueServices()); while unbound loading fails and the readers give their defaults.
#include <cstdint>
#include <string>

#include "fileio/DataRecords.h"
#include "catalogue/TechniqueTables.h"

namespace lu::catalogue {

// What the readers need of the data files: read the settings module of a data file, giving the exp
// code of its technique and its parameter block in the current layout. False when reading fails.
class IFileSettingsLoader {
public:
    virtual ~IFileSettingsLoader() = default;
    virtual bool LoadFileSettings(const std::string& fileName, uint16_t& expCode,
                                  datafiles::TParamBlock& block) = 0;
};

// The loader is CatalogueServices().FileSettingsLoader (unbound: loading fails).

// Writes the version 0 layout of exp code 91 into caller tables shaped like the technique tables:
// the count 14 and the titles, types and kinds of its 14 slots.
void SetLASVOldTitles(uint8_t (&counts)[kMaxExpCode + 1],
                      std::string (&titles)[kMaxExpCode + 1][NB_PARAM_MAX], TParamTypeTable& types,
                      uint8_t (&kinds)[kMaxExpCode + 1][NB_PARAM_MAX]);

// Converts a version 0 block of 91 (oldBlock, oSweepSize bytes a step) into the version 1 block that
// the caller prepared (newBlock with its data, sweepSize bytes a step); extras are the two range
// limits. Runs the conversion check first ("CopyLASVparam0_1": 16/14 parameters, 43/35 bytes); when
// it fails, or when either block holds fewer bytes than its steps need, nothing is copied and the
// answer is false.
bool CopyLASVparam0_1(datafiles::TParamBlock& newBlock, const datafiles::TParamBlock& oldBlock,
                      int32_t sweepSize, int32_t oSweepSize, const float (&extras)[2]);

// The readers: false with the outputs untouched when the file does not exist; false with the
// defaults when it cannot be read, holds another technique or another layout; true with the values
// of the first step otherwise. They never raise and show nothing.
bool ReadCASPFileSettings(const std::string& fileName, float& freq, float& va); // 95; defaults 1, 0
bool ReadLASVFileSettings(const std::string& fileName, float& freq, float& e1, float& e2, uint8_t& e1Ref,
                          uint8_t& e2Ref); // 91; defaults 1, 0, 0.01, 4, 4
bool ReadCASP2FileSettings(const std::string& fileName, float& freq, float& va); // 126; defaults 1, 0

} // namespace lu::catalogue
