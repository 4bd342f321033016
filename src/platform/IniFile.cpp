#include "platform/IniFile.h"

#include "platform/Files.h"
#include "platform/NamedMutex.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_set>

namespace lu::platform {
namespace {

std::atomic<char> gDecimalSeparator{'.'};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Lower case of a Windows-1252 letter; other bytes are returned as they are.
unsigned char Fold(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A:
        return 0x9A; // S caron
    case 0x8C:
        return 0x9C; // OE
    case 0x8E:
        return 0x9E; // Z caron
    case 0x9F:
        return 0xFF; // Y diaeresis
    default:
        return c;
    }
}

struct TLineInfo {
    enum EKind { Other, Section, Key } Kind = Other;
    std::string_view Name;
    std::string_view Value;
};

TLineInfo Classify(std::string_view text) {
    TLineInfo info;
    const std::string_view t = Trim(text);
    if (t.empty() || t.front() == ';') return info;
    if (t.front() == '[') {
        std::string_view name = t.substr(1);
        const auto close = name.find(']');
        if (close != std::string_view::npos) name = name.substr(0, close);
        info.Kind = TLineInfo::Section;
        info.Name = Trim(name);
        return info;
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return info;
    info.Name = Trim(t.substr(0, eq));
    if (info.Name.empty()) return info;
    info.Kind = TLineInfo::Key;
    std::string_view v = Trim(t.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    info.Value = v;
    return info;
}

// Lines [Begin, End) of the first section of that name; Header is the line of its title.
struct TSectionRange {
    size_t Header = 0, Begin = 0, End = 0;
    bool Found = false;
};

template <class TLines> TSectionRange FindSection(const TLines& lines, std::string_view section) {
    TSectionRange r;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TLineInfo info = Classify(lines[i].Text);
        if (info.Kind != TLineInfo::Section) continue;
        if (r.Found) {
            r.End = i;
            return r;
        }
        if (SameTextW1252(info.Name, section)) {
            r.Found = true;
            r.Header = i;
            r.Begin = i + 1;
        }
    }
    r.End = lines.size();
    return r;
}

// Anything at the path counts (a folder there makes the file unreadable, not absent).
bool PathExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec);
}

std::string NoLineBreaks(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

} // namespace

char IniDecimalSeparator() {
    return gDecimalSeparator.load();
}
void SetIniDecimalSeparator(char separator) {
    gDecimalSeparator.store(separator);
}

bool SameTextW1252(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string FoldTextW1252(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    return out;
}

std::string FormatIniFloat(double value, char decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s(buf);
    // The C library may use the process locale's separator: bring it back to one of ours.
    for (char& c : s)
        if (c == ',' || c == '.') c = decimalSeparator;
    const auto e = s.find_first_of("eE");
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e);
    std::string exponent = s.substr(e + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        negative = exponent[0] == '-';
        exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0')
        exponent.erase(0, 1);
    return mantissa + "E" + (negative ? "-" : "") + exponent;
}

std::optional<double> ParseIniFloat(std::string_view text) {
    const std::string_view t = Trim(text);
    std::string s;
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        s += t[i++], ++digits;
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        s += '.';
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            s += t[i++], ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        s += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) s += t[i++];
        size_t expDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            s += t[i++], ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return negative ? -v : v;
}

std::optional<int32_t> ParseIniInteger(std::string_view text) {
    std::string_view t = Trim(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    int base = 10;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    } else if (t.size() > 1 && t[0] == '$') {
        base = 16;
        t.remove_prefix(1);
    }
    uint64_t v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v, base);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
    if (base == 16) {
        // Hexadecimal texts give the 32-bit pattern, as "$FFFFFFFF" gives -1.
        if (v > 0xFFFFFFFFull) return std::nullopt;
        const auto pattern = static_cast<int32_t>(static_cast<uint32_t>(v));
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(pattern)) : pattern;
    }
    if (negative) {
        if (v > 2147483648ull) return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(v));
    }
    if (v > 2147483647ull) return std::nullopt;
    return static_cast<int32_t>(v);
}

TIniFile::TIniFile(std::string path) : Path(std::move(path)) {
    FileExisted = PathExists(Path);
    if (!FileExisted) return;
    const auto bytes = ReadWholeFile(Path);
    if (!bytes) {
        FileReadable = false;
        return;
    }
    Lines = Parse(*bytes);
}

TIniFile::~TIniFile() {
    if (!Pending.empty()) UpdateFile();
}

std::vector<TIniFile::TLine> TIniFile::Parse(const std::string& bytes) {
    std::vector<TLine> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const auto lf = bytes.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back({bytes.substr(start), ""});
            break;
        }
        if (lf > start && bytes[lf - 1] == '\r')
            lines.push_back({bytes.substr(start, lf - 1 - start), "\r\n"});
        else
            lines.push_back({bytes.substr(start, lf - start), "\n"});
        start = lf + 1;
    }
    return lines;
}

std::string TIniFile::Join(const std::vector<TLine>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l.Text + l.Eol;
    return out;
}

void TIniFile::Apply(std::vector<TLine>& lines, const TChange& change) {
    const TSectionRange r = FindSection(lines, change.Section);
    if (change.Kind == TChange::Erase) {
        if (r.Found)
            lines.erase(lines.begin() + static_cast<ptrdiff_t>(r.Header),
                        lines.begin() + static_cast<ptrdiff_t>(r.End));
        return;
    }
    size_t keyLine = lines.size();
    if (r.Found) {
        for (size_t i = r.Begin; i < r.End; ++i) {
            const TLineInfo info = Classify(lines[i].Text);
            if (info.Kind == TLineInfo::Key && SameTextW1252(info.Name, change.Key)) {
                keyLine = i;
                break;
            }
        }
    }
    if (change.Kind == TChange::Delete) {
        if (keyLine < lines.size()) lines.erase(lines.begin() + static_cast<ptrdiff_t>(keyLine));
        return;
    }
    if (keyLine < lines.size()) {
        // Keep the key's spelling as the file has it.
        const std::string name(Classify(lines[keyLine].Text).Name);
        lines[keyLine].Text = name + "=" + change.Value;
        return;
    }
    const TLine entry{change.Key + "=" + change.Value, "\r\n"};
    if (r.Found) {
        size_t at = r.Begin;
        for (size_t i = r.Begin; i < r.End; ++i)
            if (!Trim(lines[i].Text).empty()) at = i + 1;
        if (lines[at - 1].Eol.empty()) lines[at - 1].Eol = "\r\n";
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), entry);
        return;
    }
    if (!lines.empty()) {
        if (lines.back().Eol.empty()) lines.back().Eol = "\r\n";
        if (!Trim(lines.back().Text).empty()) lines.push_back({"", "\r\n"});
    }
    lines.push_back({"[" + change.Section + "]", "\r\n"});
    lines.push_back(entry);
}

std::optional<std::string> TIniFile::FindValue(std::string_view section, std::string_view key) const {
    const TSectionRange r = FindSection(Lines, section);
    if (!r.Found) return std::nullopt;
    for (size_t i = r.Begin; i < r.End; ++i) {
        const TLineInfo info = Classify(Lines[i].Text);
        if (info.Kind == TLineInfo::Key && SameTextW1252(info.Name, key)) return std::string(info.Value);
    }
    return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = FindValue(section, key);
    return v ? *v : std::string(def);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const auto v = FindValue(section, key);
    if (!v) return def;
    return ParseIniInteger(*v).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const auto v = FindValue(section, key);
    if (!v) return def;
    return ParseIniFloat(*v).value_or(def);
}

bool TIniFile::SectionExists(std::string_view section) const {
    return FindSection(Lines, section).Found;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key).has_value();
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> values;
    const TSectionRange r = FindSection(Lines, section);
    if (!r.Found) return values;
    std::unordered_set<std::string> seen;
    for (size_t i = r.Begin; i < r.End; ++i) {
        const TLineInfo info = Classify(Lines[i].Text);
        if (info.Kind == TLineInfo::Key && seen.insert(FoldTextW1252(info.Name)).second)
            values.emplace_back(info.Name, info.Value);
    }
    return values;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    for (auto& [key, value] : ReadSectionValues(section))
        keys.push_back(std::move(key));
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& l : Lines) {
        const TLineInfo info = Classify(l.Text);
        if (info.Kind == TLineInfo::Section && seen.insert(FoldTextW1252(info.Name)).second)
            names.emplace_back(info.Name);
    }
    return names;
}

void TIniFile::Change(TChange change) {
    change.Section = NoLineBreaks(change.Section);
    change.Key = NoLineBreaks(change.Key);
    change.Value = NoLineBreaks(change.Value);
    Apply(Lines, change);
    Pending.push_back(std::move(change));
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Change({TChange::Write, std::string(section), std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FormatIniFloat(value, IniDecimalSeparator()));
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Change({TChange::Delete, std::string(section), std::string(key), {}});
}

void TIniFile::EraseSection(std::string_view section) {
    Change({TChange::Erase, std::string(section), {}, {}});
}

bool TIniFile::UpdateFile() {
    if (Pending.empty()) return true;
    TNamedMutex lock("ini-" + Path);
    if (!lock.Acquire(std::chrono::milliseconds(1000))) return false;
    bool ok = false;
    std::string current;
    const bool exists = PathExists(Path);
    const auto bytes = exists ? ReadWholeFile(Path) : std::optional<std::string>(std::string());
    if (bytes) {
        current = *bytes;
        std::vector<TLine> lines = Parse(current);
        for (const auto& c : Pending)
            Apply(lines, c);
        const std::string next = Join(lines);
        ok = (exists && next == current) || ReplaceFileAtomically(Path, next);
        if (ok) {
            Lines = std::move(lines);
            Pending.clear();
            FileExisted = true;
            FileReadable = true;
        }
    }
    lock.Release();
    return ok;
}

std::string TIniFile::Contents() const {
    return Join(Lines);
}

} // namespace lu::platform
