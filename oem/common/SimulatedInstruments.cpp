/*
 * Turns the text of an ini file into a list of instrument configurations, and works out which ini
 * file to read and what a model code is called. FolderOfAddress gives a folder ending in "/", the
 * form SimulatedInstrumentsFile needs because it appends the file name directly, and the path that
 * results suits ReadSimulatedInstruments. A path that cannot be opened is no error: the reader
 * then answers with one default instrument, so its list is never empty.
 */
#include "SimulatedInstruments.h"
#include "VqcFile.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace lu::vqc {

namespace {

// The npos test must come before the final substr, which would throw on a start of npos when the
// text is all blanks.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

} // namespace

std::vector<TSimInstrumentConfig> ReadSimulatedInstruments(const std::string& path) {
    std::vector<TSimInstrumentConfig> list;
    std::ifstream in(path);
    std::string line;
    while (in && std::getline(in, line)) {
        line = Trim(line);
        // A ';' or '#' marks a comment only at the start of a line; after a value it stays part of
        // that value.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            TSimInstrumentConfig c;
            c.Address = Trim(line.substr(1, line.size() - 2));
            // Numbered by position until a Serial line replaces it: the first section gets "0001",
            // the second "0002".
            c.Serial = std::to_string(list.size() + 1);
            while (c.Serial.size() < 4)
                c.Serial = "0" + c.Serial;
            list.push_back(c);
            continue;
        }
        const size_t eq = line.find('=');
        // Pairs ahead of the first section have no instrument to go to and are dropped.
        if (list.empty() || eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        auto& c = list.back();
        int32_t i = 0;
        if (key == "Model" && ToInt(value, i))
            c.Model = i;
        else if (key == "Channels" && ToInt(value, i))
            c.Channels = std::max(1, std::min(16, i));
        else if (key == "ZBoard" && ToInt(value, i))
            c.ZBoard = i;
        else if (key == "LinearScanBoard" && ToInt(value, i))
            c.LinearScanBoard = i;
        else if (key == "LCBoard" && ToInt(value, i))
            c.LCBoard = i;
        else if (key == "MUXBoard" && ToInt(value, i))
            c.MUXBoard = i;
        else if (key == "AmpCode" && ToInt(value, i))
            c.AmpCode = i;
        else if (key == "NbOfAmps" && ToInt(value, i))
            c.NbOfAmps = i;
        else if (key == "Serial")
            c.Serial = value;
        else if (key == "MAC")
            c.MAC = value;
        else if (key == "Netmask")
            c.Netmask = value;
        else if (key == "Gateway")
            c.Gateway = value;
        else {
            // Other keys become cell parameters if the whole value is a number: "1e-5" is kept,
            // "10k" is dropped.
            char* end = nullptr;
            const double d = std::strtod(value.c_str(), &end);
            if (end != value.c_str() && *end == '\0') c.Cell.emplace_back(key, d);
        }
    }
    if (list.empty()) list.push_back(TSimInstrumentConfig());
    return list;
}

// Not reversible: codes 3 and 10 share a name.
std::string ModelName(int32_t code) {
    static const char* names[32] = {"XLQ",   "XLQ2",   "Dw",    "Tolmar",  "Hx-61",   "XLQ3",    "Rk",
                                    "Pn-31", "Wd-41",  "Wd-42", "Tolmar",  "Fq-72S",  "XLQ4",    "Tz-11",
                                    "Tz-13", "Fq-71S", "Tz-16", "Yr-51",   "Pn-32",   "Yr-52",   "Rk-16",
                                    "Tz-14", "Dw-2",   "Tz-12", "Optel-L", "unknown", "unknown", "Tz-15",
                                    "Dw-21", "Dw-22",  "Dw-23", "Dw-24"};
    return code >= 0 && code < 32 ? names[code] : "unknown";
}

std::string FolderOfAddress(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "./";
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string SimulatedInstrumentsFile(const std::string& libraryFolder) {
    const std::string name = "simulated-instruments.ini";
    const std::string beside = libraryFolder + name;
    const std::string installed = "/lib/OndrixLuvenor/oem/";
    // The length test keeps the subtraction below from wrapping around. A folder "/opt/x" +
    // installed yields a path under "/opt/x/share".
    if (std::ifstream(beside).good() || libraryFolder.size() <= installed.size() ||
        libraryFolder.compare(libraryFolder.size() - installed.size(), installed.size(), installed) != 0)
        return beside;
    return libraryFolder.substr(0, libraryFolder.size() - installed.size()) + "/share/OndrixLuvenor/oem/" +
           name;
}

} // namespace lu::vqc
