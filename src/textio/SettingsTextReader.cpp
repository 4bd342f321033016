#include "textio/SettingsTextReader.h"

#include "techniques/catalogue/TechniqueTables.h"

namespace lu::textio {
namespace {

constexpr int kPauseTechCode = 115;
constexpr size_t kMatchedLength = 255;

std::string Matched(const std::string& line) {
    return line.substr(0, kMatchedLength);
}

bool Begins(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
}

bool Ends(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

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

bool ParseLabelValue(const std::string& line, const std::string& label, const std::string& suffix,
                     std::string& value) {
    const std::string text = Matched(line);
    if (text.size() < label.size() + suffix.size() || !Begins(text, label) || !Ends(text, suffix))
        return false;
    value = text.substr(label.size(), text.size() - label.size() - suffix.size());
    return true;
}

bool ParseTwoLabelValues(const std::string& line, const std::string& label, const std::string& separator,
                         const std::string& suffix, std::string& value1, std::string& value2) {
    const std::string text = Matched(line);
    if (separator.empty() || text.size() < label.size() + separator.size() + suffix.size()) return false;
    if (!Begins(text, label) || !Ends(text, suffix)) return false;
    const size_t valuesEnd = text.size() - suffix.size();
    if (valuesEnd < separator.size()) return false;
    const size_t at = text.rfind(separator, valuesEnd - separator.size());
    if (at == std::string::npos || at < label.size()) return false;
    value1 = text.substr(label.size(), at - label.size());
    value2 = text.substr(at + separator.size(), valuesEnd - at - separator.size());
    return true;
}

bool ParseThreeLabelValues(const std::string& line, const std::string& label1, const std::string& label2,
                           const std::string& label3, std::string& value1, std::string& value2,
                           std::string& value3) {
    const std::string text = Matched(line);
    if (text.size() < label1.size() + label2.size() + label3.size() || !Begins(text, label1)) return false;
    const size_t at2 = text.find(label2, label1.size());
    if (at2 == std::string::npos) return false;
    const size_t at3 = text.find(label3, at2 + label2.size());
    if (at3 == std::string::npos || at3 + 1 >= text.size()) return false;
    value1 = text.substr(label1.size(), at2 - label1.size());
    value2 = text.substr(at2 + label2.size(), at3 - at2 - label2.size());
    value3 = text.substr(at3 + label3.size());
    return true;
}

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
    if (!ReadNextTextLine(source) && !(code == kPauseTechCode && atEnd)) return shFailed;
    expCode = code;
    return shOk;
}

} // namespace lu::textio
