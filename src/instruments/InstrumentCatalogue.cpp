#include "instruments/InstrumentCatalogue.h"

#include "foundation/UserSettings.h"

#include <vector>

namespace lu::instruments {
namespace {

std::array<std::string, kCurrentRangeNameCount + 1> gRangeNames;

const char* const kThermostats[] = {"None",
                                    "Ministat",
                                    "Other",
                                    "Haake F6-C25",
                                    "Haake P2-C25P",
                                    "Haake Phoenix series",
                                    "Neslab RTE & EX series",
                                    "Julabo series"};
const char* const kRotatingElectrodes[] = {"None", "RADIOMETER CTV101", "Other", "PINE RRDE", "ALS RRDE-3A"};
const char* const kQCMs[] = {"None", "SEIKO EG&G QCM922", "Other"};

// Rows 1..64 of the catalogue's current ranges, in row order ("\xB5" is the micro sign).
const char* const kRanges[kCurrentRangeNameCount] = {"10 mA",
                                                     "100 \xB5"
                                                     "A",
                                                     "1 \xB5"
                                                     "A",
                                                     "2 A",
                                                     "1 A",
                                                     "5 A",
                                                     "10 A",
                                                     "20 A",
                                                     "1 A",
                                                     "100 mA",
                                                     "10 mA",
                                                     "1 mA",
                                                     "100 \xB5"
                                                     "A",
                                                     "10 \xB5"
                                                     "A",
                                                     "Auto",
                                                     "100 mA 40 V",
                                                     "10 mA",
                                                     "1 mA",
                                                     "100 \xB5"
                                                     "A",
                                                     "100 \xB5"
                                                     "A",
                                                     "10 \xB5"
                                                     "A",
                                                     "1 \xB5"
                                                     "A",
                                                     "100 nA",
                                                     "10 nA",
                                                     "1 nA",
                                                     "80 A",
                                                     "4 A",
                                                     "",
                                                     "4 A",
                                                     "100 \xB5"
                                                     "A",
                                                     "10 \xB5"
                                                     "A",
                                                     "1 \xB5"
                                                     "A",
                                                     "100 nA",
                                                     "10 nA",
                                                     "1 nA",
                                                     "8 A",
                                                     "1 A",
                                                     "100 mA",
                                                     "10 mA",
                                                     "1 mA",
                                                     "100 \xB5"
                                                     "A",
                                                     "10 \xB5"
                                                     "A",
                                                     "1 \xB5"
                                                     "A",
                                                     "100 nA",
                                                     "10 nA",
                                                     "50 A",
                                                     "5 A",
                                                     "100 A",
                                                     "150 A",
                                                     "1 A",
                                                     "4 A",
                                                     "100 \xB5"
                                                     "A",
                                                     "10 \xB5"
                                                     "A",
                                                     "1 \xB5"
                                                     "A",
                                                     "100 nA",
                                                     "10 nA",
                                                     "1 nA",
                                                     "100 pA",
                                                     "10 pA",
                                                     "1 pA",
                                                     "5 A",
                                                     "10 A",
                                                     "20 A",
                                                     "40 A"};

template <size_t N> std::string Lookup(const char* const (&table)[N], uint8_t code) {
    return code < N ? table[code] : "None";
}

} // namespace

std::string GetThermostatName(uint8_t code) {
    return Lookup(kThermostats, code);
}
std::string GetRotatingElectrodeName(uint8_t code) {
    return Lookup(kRotatingElectrodes, code);
}
std::string GetQCMName(uint8_t code) {
    return Lookup(kQCMs, code);
}

const std::array<std::string, kCurrentRangeNameCount + 1>& CurrentRangeNames() {
    return gRangeNames;
}

const std::string& CurrentRangeName(int entry) {
    return gRangeNames[static_cast<size_t>(entry >= 1 && entry <= kCurrentRangeNameCount ? entry : 1)];
}

const std::string& StoredCurrentRangeName(int value) {
    return CurrentRangeName(value + 1);
}
const std::string& MemoryCurrentRangeName(int value) {
    return CurrentRangeName(value);
}

void InitialiseInstrumentCatalogue() {
    gRangeNames[0].clear();
    for (int i = 0; i < kCurrentRangeNameCount; ++i)
        gRangeNames[static_cast<size_t>(i + 1)] =
            std::string(kRanges[i]).substr(0, kCurrentRangeNameCapacity);
    foundation::SetAccessoryNamesSource([] {
        std::vector<std::string> names;
        for (uint8_t c = 0; c <= 7; ++c)
            names.push_back(GetThermostatName(c));
        for (uint8_t c = 0; c <= 4; ++c)
            names.push_back(GetRotatingElectrodeName(c));
        for (uint8_t c = 0; c <= 2; ++c)
            names.push_back(GetQCMName(c));
        return names;
    });
}

} // namespace lu::instruments
