#include "textio/SettingsTextReader.h"

#include "techniques/catalogue/TechniqueTables.h"

namespace lu::textio {
namespace {

constexpr int kPauseCode = 115;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

struct TOlderName {
    const char* Name;
    int16_t Code;
};
constexpr TOlderName kOlderNames[] = {
    {"Corrosion Generalised", 2},
    {"Cyclic Voltametry", 6},
    {"Cyclic Polarization", 23},
    {"Potentiostatic Impedance", 29},
    {"Potentio Electrochmical Impedance Spectroscopy", 29},
    {"Galvanostatic Impedance", 30},
    {"Galvano Electrochmical Impedance Spectroscopy", 30},
    {"Staircase Potentio Electrochmical Impedance Spectroscopy (Mott-Schottky)", 45},
    {"Staircase Galvano Electrochmical Impedance Spectroscopy", 46},
    {"Variable Amplitude Potentio Electrochemical Spectroscopy", 93},
    {"Harmonic Potentio Electrochemical Impedance Spectroscopy", 95},
};

} // namespace

bool TechniqueNameToExpCode(const std::string& line, int16_t& expCode) {
    for (const auto& older : kOlderNames)
        if (line == older.Name) {
            expCode = older.Code;
            return true;
        }
    for (int code = 1; code <= catalogue::kMaxExpCode; ++code)
        if (!catalogue::OrgrmString[code].empty() && line == catalogue::OrgrmString[code]) {
            expCode = static_cast<int16_t>(code);
            return true;
        }
    return false;
}

int CheckSettingsHeader(TTextLineSource& source, const std::string& fileName, const std::string& header1,
                        const std::string& header2, bool skipLine, bool withTechnique, int16_t& expCode) {
    expCode = 0;
    if (!OpenTextLineSource(source, fileName)) return shFailed;
    if (source.Reader.EndOfFile && source.Line.empty()) return shFailed;
    if (SameIgnoringCase(source.Line, "ONDRIX LUVENOR SETTING FILE")) return shSettingsFile;
    if (!SameIgnoringCase(source.Line, header1) && !SameIgnoringCase(source.Line, header2)) return shFailed;
    if (skipLine) {
        if (source.Reader.EndOfFile) return shFailed;
        source.Line = datafiles::ReadTextLine(source.Handle, source.Reader);
        if (source.Reader.Error) return shFailed;
    }
    if (!ReadNextTextLine(source)) return shFailed;
    if (!withTechnique) return shOk;
    int16_t code = 0;
    if (!TechniqueNameToExpCode(source.Line, code)) return shFailed;
    const bool atEnd = source.Reader.EndOfFile;
    if (!ReadNextTextLine(source) && !(code == kPauseCode && atEnd)) return shFailed;
    expCode = code;
    return shOk;
}

} // namespace lu::textio
