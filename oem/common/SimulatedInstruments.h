// The simulated network instruments of simulated-instruments.ini (beside the libraries, or among an
// installation's factory files), shared by the
// control library (which answers at their addresses) and the discovery library (which lists them).
//
//   [127.0.0.1]            one section per address ("USB<n>" for a USB instrument)
//   Model=5                model code
//   Channels=16            1..16
//   ZBoard=1  LinearScanBoard=1  LCBoard=0  MUXBoard=0  AmpCode=0  NbOfAmps=0
//   Serial=0001  MAC=02:00:00:00:00:01  Netmask=255.0.0.0  Gateway=127.0.0.1
//   Ru=100  Cdl=1e-5  Rct=10000  Erest=0.1  E0=0.2  ...  any cell parameter by name
// Without the file, 127.0.0.1 is a 16-channel model 5 with every board.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lu::vqc {

struct TSimInstrumentConfig {
    std::string Address = "127.0.0.1";
    int32_t Model = 5;
    int32_t Channels = 16;
    int32_t ZBoard = 1;
    int32_t LinearScanBoard = 1;
    int32_t LCBoard = 0;
    int32_t MUXBoard = 0;
    int32_t AmpCode = 0;
    int32_t NbOfAmps = 0;
    std::string Serial = "0001";
    std::string MAC = "02:00:00:00:00:01";
    std::string Netmask = "255.0.0.0";
    std::string Gateway = "127.0.0.1";
    std::vector<std::pair<std::string, double>> Cell; // cell parameters by name, in file order
};

// Reads the file; the built-in default when it is missing or holds no section.
std::vector<TSimInstrumentConfig> ReadSimulatedInstruments(const std::string& path);

// Model name of a code ("XLQ3" for 5), "unknown" for codes without a name.
std::string ModelName(int32_t code);

// Folder of the shared library (or program) that holds `address`, with a trailing "/".
std::string FolderOfAddress(const void* address);

// The simulated-instruments.ini of the libraries in `libraryFolder` (with a trailing "/"): the one
// beside them; for an installation's libraries (<prefix>/lib/OndrixLuvenor/oem/) without one, the
// installation's factory copy <prefix>/share/OndrixLuvenor/oem/simulated-instruments.ini.
std::string SimulatedInstrumentsFile(const std::string& libraryFolder);

} // namespace lu::vqc
