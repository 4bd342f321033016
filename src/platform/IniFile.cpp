/*
 * Keeps ini text as blocks of lines, so that lines no write touches keep their text and order.
 * TIniFile's constructor opens the file once and hands its bytes to a TText, which answers the
 * reads. A write, delete or erase goes through Change, which applies it to that text at once and
 * queues it in Pending. UpdateFile replays the queue over the file's bytes as read under the lock,
 * and on success the resulting text replaces the old one. The destructor also flushes the queue,
 * so call UpdateFile or Save first where the result matters.
 */
#include "platform/IniFile.h"

#include "platform/Files.h"
#include "platform/NamedMutex.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace lu::platform {
namespace {

// Atomic because it is one value for the whole process: WriteFloat may read it on one thread while
// another sets it.
std::atomic<char> gDecimalSeparator{'.'};

// LF is not among the blanks since Parse has already split on it. CR is, so a stray CR at the end
// of a line does not become part of a value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The result views the bytes of `s` and is valid no longer than they are. A text of blanks alone
// comes back empty.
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
    // These capitals stand 32 below their small letters, as 0xC9 gives 0xE9. 0xD7 is the
    // multiplication sign; folding it would make it equal to 0xF7, the division sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    // The remaining pairs do not lie 32 apart, so each is mapped by itself.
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

// What one line means to the reader. Name and Value are views into the classified text and dangle
// once that text is changed or destroyed. For Other both are empty.
struct TLineInfo {
    enum EKind { Other, Section, Key } Kind = Other;
    std::string_view Name;
    std::string_view Value;
};

// The order of the tests decides: ';' makes a comment and '[' a title even when a '=' follows, so
// "[a=b" opens a section. The first '=' splits a key line: "k=a=b" gives the name "k" and the
// value "a=b".
TLineInfo Classify(std::string_view text) {
    TLineInfo info;
    const std::string_view t = Trim(text);
    if (t.empty() || t.front() == ';') return info;
    if (t.front() == '[') {
        std::string_view name = t.substr(1);
        const auto close = name.find(']');
        // A title without "]" still opens a section, named by the rest of the line. Text after the
        // "]" is ignored: "[A] x" gives "A".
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
    // Blanks are trimmed before the quotes come off, so blanks inside quotes survive. The size
    // test keeps a lone quote from being taken for both ends of a pair.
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

// The lines "[A]", "x=1", "[B]" searched for "A" give Header 0, Begin 1, End 2. The section ends
// at the next title whatever its name, even a second "[A]", or at the end of the lines.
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
    // The form with an error code does not throw when the look-up fails; the path then counts as
    // absent.
    return !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec);
}

// Each CR or LF becomes one blank, so CR LF leaves two.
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
// ParseIniFloat takes '.' or ',' and nothing else, so a fraction written with another character
// could not be read back.
void SetIniDecimalSeparator(char separator) {
    gDecimalSeparator.store(separator);
}

// One byte is one letter in this encoding, so texts of different length cannot match.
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

// "%.15g" drops trailing zeros but writes exponents with a sign and at least two digits, which the
// rest of the function tidies. 1.5e-7 prints as "1.5e-07", is split into "1.5" and "-07", and
// comes out as "1.5E-7".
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

// Checks the text by hand and copies it into `s` in the one form from_chars reads, whatever the
// process locale. "-1,5E+3" becomes "1.5e+3", is parsed as 1500, and gets its sign back at the
// end.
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
    // Digits are counted on both sides of the separator, so "5." and ".5" go on while "." and "-"
    // stop here.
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
    // A number beyond the range of a double, such as "1E999", is refused here, so ReadFloat gives
    // its default and not an infinity.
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
    // The size tests ask for something after the prefix. A bare "0x" is tried as decimal and fails
    // at the "x", and a bare "$" fails as well.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    } else if (t.size() > 1 && t[0] == '$') {
        base = 16;
        t.remove_prefix(1);
    }
    // Read into 64 bits so that the range tests below see a value just past 32 bits as it is. An
    // unsigned from_chars takes no minus sign, so "--5" is refused.
    uint64_t v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v, base);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
    if (base == 16) {
        // Hexadecimal texts give the 32-bit pattern, as "$FFFFFFFF" gives -1.
        if (v > 0xFFFFFFFFull) return std::nullopt;
        const auto pattern = static_cast<int32_t>(static_cast<uint32_t>(v));
        // Negated as unsigned, where wrapping is defined: "-$1" gives -1, and "-$80000000" gives
        // -2147483648 without overflow.
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(pattern)) : pattern;
    }
    if (negative) {
        // The negative range reaches one further than the positive one. The sign is applied in 64
        // bits because 2147483648 does not fit an int32_t.
        if (v > 2147483648ull) return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(v));
    }
    if (v > 2147483647ull) return std::nullopt;
    return static_cast<int32_t>(v);
}

// The lines of a file grouped as the reader sees them: the lines before the first section, then each section
// from its title to the line before the next title. A section knows where its keys stand, so reading or
// writing one key does not pass over the whole file; a line taken out of a section stays in place, marked,
// so that the places of the other keys hold.
class TIniFile::TText {
public:
    // Blocks[0] exists even for an empty text; LastLine relies on there being a block.
    TText() { Blocks.emplace_back(); }
    explicit TText(const std::string& bytes) { Build(Parse(bytes)); }

    // Each line goes out with the line end it came with, so a text without changes gives back the
    // bytes it was parsed from.
    std::string Join() const {
        std::string out;
        for (const TBlock& b : Blocks) {
            if (b.Gone) continue;
            for (const TLine& l : b.Lines)
                if (!l.Gone) out.append(l.Text).append(l.Eol);
            for (const TLine& l : b.Blanks)
                out.append(l.Text).append(l.Eol);
        }
        return out;
    }

    // Counts lines as Join would write them: blank lines count, lines taken out do not. For "a",
    // "", "[S]", "k=1" the first block gives 2, and the title and the key's own line bring `k` to
    // 4.
    std::optional<size_t> LineOf(std::string_view section, std::string_view key) const {
        const size_t b = FirstBlock(section);
        if (b == kNone) return std::nullopt;
        const auto& keys = KeysOf(Blocks[b]);
        const auto it = keys.find(FoldTextW1252(key));
        if (it == keys.end()) return std::nullopt;
        size_t line = 0;
        for (size_t i = 0; i < b; ++i) {
            if (Blocks[i].Gone) continue;
            for (const TLine& l : Blocks[i].Lines)
                line += l.Gone ? 0 : 1;
            line += Blocks[i].Blanks.size();
        }
        for (size_t i = 0; i <= it->second.front(); ++i)
            line += Blocks[b].Lines[i].Gone ? 0 : 1;
        return line;
    }

    // The first line of the key in the first section of that name wins; later duplicates stay
    // hidden. The value is classified from the line each time, so a rewritten line needs no other
    // update.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const {
        const size_t b = FirstBlock(section);
        if (b == kNone) return std::nullopt;
        const auto& keys = KeysOf(Blocks[b]);
        const auto it = keys.find(FoldTextW1252(key));
        if (it == keys.end()) return std::nullopt;
        return std::string(Classify(Blocks[b].Lines[it->second.front()].Text).Value);
    }

    bool HasSection(std::string_view section) const { return FirstBlock(section) != kNone; }

    // Looks at the first section of that name alone, as Find does. Folded names in `seen` make
    // "Key" and "KEY" one entry, the first.
    std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view section) const {
        std::vector<std::pair<std::string, std::string>> values;
        const size_t b = FirstBlock(section);
        if (b == kNone) return values;
        std::unordered_set<std::string> seen;
        for (const TLine& l : Blocks[b].Lines) {
            if (l.Gone) continue;
            const TLineInfo info = Classify(l.Text);
            if (info.Kind == TLineInfo::Key && seen.insert(FoldTextW1252(info.Name)).second)
                values.emplace_back(info.Name, info.Value);
        }
        return values;
    }

    std::vector<std::string> SectionNames() const {
        std::vector<std::string> names;
        std::unordered_set<std::string> seen;
        // Starts at 1 because Blocks[0] has no title. The first line of any later block that is
        // not Gone is its title.
        for (size_t b = 1; b < Blocks.size(); ++b) {
            if (Blocks[b].Gone) continue;
            const TLineInfo info = Classify(Blocks[b].Lines.front().Text);
            if (seen.insert(FoldTextW1252(info.Name)).second) names.emplace_back(info.Name);
        }
        return names;
    }

    // Runs both on this object's text and on the fresh one in UpdateFile, which may differ, so a
    // section or key to remove may be missing and is then passed over. A write tries three places
    // in turn: the key's own line, the end of its section, a new section at the end.
    void Apply(const TChange& change) {
        const size_t b = FirstBlock(change.Section);
        if (change.Kind == TChange::Erase) {
            if (b != kNone) EraseBlock(b);
            return;
        }
        if (change.Kind == TChange::Delete) {
            if (b != kNone) DeleteKey(b, change.Key);
            return;
        }
        TLine entry{change.Key + "=" + change.Value, "\r\n"};
        // The finished line can read as something else than a key: ";a" makes a comment and "[a" a
        // title. So the composed text is classified, as a later parse would see it.
        const TLineInfo::EKind entryKind = Classify(entry.Text).Kind;
        const std::string entryKey =
            entryKind == TLineInfo::Key ? FoldTextW1252(Classify(entry.Text).Name) : "";
        if (b != kNone) {
            TBlock& block = Blocks[b];
            auto& keys = KeysOf(block);
            const auto it = keys.find(FoldTextW1252(change.Key));
            if (it != keys.end()) {
                // Keep the key's spelling as the file has it.
                TLine& line = block.Lines[it->second.front()];
                // The right side is built in full before the assignment, which matters because
                // Name views line.Text. Blanks around the old key and value go: "Foo = 1" set to 2
                // becomes "Foo=2".
                line.Text = std::string(Classify(line.Text).Name) + "=" + change.Value;
                return;
            }
        }
        // A key that reads as a section title cuts its section in two: rare enough to rebuild the whole.
        if (entryKind == TLineInfo::Section) return ApplyToAllLines(change);
        if (b != kNone) {
            // After the last line of the section that is not blank.
            TBlock& block = Blocks[b];
            // Without a line end the new key would be glued to the last line: "x=1" at the end of
            // the file followed by "y=2" would read as "x=1y=2".
            if (block.Lines.back().Eol.empty()) block.Lines.back().Eol = "\r\n";
            block.Lines.push_back(std::move(entry));
            // Appending moves no other line, so the index can be extended instead of rebuilt.
            if (block.KeysKnown && entryKind == TLineInfo::Key)
                block.Keys[entryKey].push_back(block.Lines.size() - 1);
            return;
        }
        // Ends an unfinished last line and sets one blank line before the new title, unless the
        // text is empty or already ends in a blank line. "a=1" without a line end, given k=v in
        // section S, becomes "a=1", "", "[S]", "k=v".
        if (TLine* last = LastLine()) {
            if (last->Eol.empty()) last->Eol = "\r\n";
            if (!Trim(last->Text).empty()) Blocks.back().Blanks.push_back({"", "\r\n", false});
        }
        TBlock added;
        added.Lines.push_back({"[" + change.Section + "]", "\r\n", false});
        added.Lines.push_back(std::move(entry));
        // Taken from the title as Classify reads it, so that Sections holds the name Build would
        // find in the same text.
        added.Name = FoldTextW1252(Classify(added.Lines.front().Text).Name);
        // The new block's position, so it must be taken before the push_back below.
        Sections[added.Name].push_back(Blocks.size());
        Blocks.push_back(std::move(added));
    }

private:
    struct TLine {
        std::string Text;
        std::string Eol; // "\r\n", "\n" or empty for a last line without end
        bool Gone = false;
    };
    struct TBlock {
        // A section's title, then its lines up to the last one that is not blank; the blank lines after them
        // apart, as a new key goes before them.
        std::vector<TLine> Lines;
        std::deque<TLine> Blanks;
        std::string Name; // folded
        // An erased section leaves an empty block in its place, since Sections refers to blocks by
        // position.
        bool Gone = false;
        // Folded key name -> the lines that hold it, in file order; made when first asked for.
        mutable std::unordered_map<std::string, std::vector<size_t>> Keys;
        // Reads fill this index through KeysOf although they are const, so two threads reading one
        // object need a lock just as writers do.
        mutable bool KeysKnown = false;
    };
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // Splits at LF and remembers for each line whether a CR stood before it, so files with mixed
    // line ends survive. A final LF adds no empty line after it.
    static std::vector<TLine> Parse(const std::string& bytes) {
        std::vector<TLine> lines;
        size_t start = 0;
        while (start < bytes.size()) {
            const auto lf = bytes.find('\n', start);
            if (lf == std::string::npos) {
                lines.push_back({bytes.substr(start), "", false});
                break;
            }
            // The first test keeps lf - 1 from reaching before the start of the line, and below 0
            // at the start of the file.
            if (lf > start && bytes[lf - 1] == '\r')
                lines.push_back({bytes.substr(start, lf - 1 - start), "\r\n", false});
            else
                lines.push_back({bytes.substr(start, lf - start), "\n", false});
            start = lf + 1;
        }
        return lines;
    }

    // Makes both Blocks and Sections anew, so positions taken before the call are void. A title
    // opens a block and is then pushed as its first line, which KeysOf and SectionNames rely on.
    void Build(std::vector<TLine> lines) {
        Blocks.clear();
        Sections.clear();
        Blocks.emplace_back();
        for (TLine& line : lines) {
            const TLineInfo info = Classify(line.Text);
            if (info.Kind == TLineInfo::Section) {
                TBlock block;
                block.Name = FoldTextW1252(info.Name);
                Sections[block.Name].push_back(Blocks.size());
                Blocks.push_back(std::move(block));
            }
            Blocks.back().Lines.push_back(std::move(line));
        }
        for (TBlock& block : Blocks)
            SetBlanksApart(block);
    }

    // Moves the blank lines at the end of a block's lines to the front of its blanks; lines taken out there
    // go for good. A section's title always stays.
    static void SetBlanksApart(TBlock& block) {
        auto& lines = block.Lines;
        // Works from the back, and push_front keeps the blanks in file order. With "[S]", a
        // removed "a=1" and "" the blank goes to Blanks, the removed line is dropped, and the
        // title stops the loop.
        while (lines.size() > 1 && (lines.back().Gone || Trim(lines.back().Text).empty())) {
            if (!lines.back().Gone) block.Blanks.push_front(std::move(lines.back()));
            lines.pop_back();
        }
        if (lines.size() == 1 && Trim(lines.back().Text).empty()) {
            // Only the block before the first section has no title.
            block.Blanks.push_front(std::move(lines.back()));
            lines.pop_back();
        }
    }

    size_t FirstBlock(std::string_view section) const {
        const auto it = Sections.find(FoldTextW1252(section));
        // front() needs a non-empty list, which EraseBlock keeps by removing a name together with
        // its last block.
        return it == Sections.end() ? kNone : it->second.front();
    }

    // Builds the index on first use; afterwards Apply and DeleteKey keep it in step with Lines
    // through the reference returned. The loop starts at 1 to pass over the title.
    static std::unordered_map<std::string, std::vector<size_t>>& KeysOf(const TBlock& block) {
        if (!block.KeysKnown) {
            block.Keys.clear();
            for (size_t i = 1; i < block.Lines.size(); ++i) {
                if (block.Lines[i].Gone) continue;
                const TLineInfo info = Classify(block.Lines[i].Text);
                if (info.Kind == TLineInfo::Key) block.Keys[FoldTextW1252(info.Name)].push_back(i);
            }
            block.KeysKnown = true;
        }
        return block.Keys;
    }

    // `b` must come from FirstBlock, because the first position of the name is the one dropped. A
    // later section of the same name then becomes the one that reads find.
    void EraseBlock(size_t b) {
        auto& places = Sections[Blocks[b].Name];
        places.pop_front();
        if (places.empty()) Sections.erase(Blocks[b].Name);
        // Clears the block's name too, so this has to follow the clean-up of Sections above.
        Blocks[b] = TBlock();
        Blocks[b].Gone = true;
        // Drops erased blocks at the end, so that Blocks.back() holds real lines when LastLine or
        // a new section needs it.
        while (Blocks.size() > 1 && Blocks.back().Gone)
            Blocks.pop_back();
    }

    // Takes out the first line of the key alone. With "k=1" and "k=2" in the section, a read of
    // `k` gives "2" afterwards.
    void DeleteKey(size_t b, std::string_view key) {
        TBlock& block = Blocks[b];
        auto& keys = KeysOf(block);
        const auto it = keys.find(FoldTextW1252(key));
        if (it == keys.end()) return;
        block.Lines[it->second.front()].Gone = true;
        it->second.erase(it->second.begin());
        if (it->second.empty()) keys.erase(it);
        // The removed line may have been the last one, and blank lines before it then belong to
        // Blanks. What is popped is blank or removed, so no position left in Keys is lost.
        SetBlanksApart(block);
    }

    TLine* LastLine() {
        TBlock& last = Blocks.back(); // never a block taken out
        if (!last.Blanks.empty()) return &last.Blanks.back();
        if (!last.Lines.empty()) return &last.Lines.back();
        return nullptr; // an empty file
    }

    // The change applied to the plain list of lines, section by section as the reader finds them.
    void ApplyToAllLines(const TChange& change) {
        // Join leaves out removed lines and blocks, so the list starts without marks.
        std::vector<TLine> lines = Parse(Join());
        const TSectionRange r = FindSection(lines, change.Section);
        const TLine entry{change.Key + "=" + change.Value, "\r\n", false};
        if (r.Found) {
            // `at` starts just after the title, so at - 1 is a valid line even in an empty
            // section. For "[S]", "a=1", "", "[T]" it ends at 2, before the blank line.
            size_t at = r.Begin;
            for (size_t i = r.Begin; i < r.End; ++i)
                if (!Trim(lines[i].Text).empty()) at = i + 1;
            if (lines[at - 1].Eol.empty()) lines[at - 1].Eol = "\r\n";
            lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), entry);
        } else {
            if (!lines.empty()) {
                if (lines.back().Eol.empty()) lines.back().Eol = "\r\n";
                if (!Trim(lines.back().Text).empty()) lines.push_back({"", "\r\n", false});
            }
            lines.push_back({"[" + change.Section + "]", "\r\n", false});
            lines.push_back(entry);
        }
        // The inserted line is itself a title, so blocks and positions are worked out again from
        // the whole list.
        Build(std::move(lines));
    }

    std::vector<TBlock> Blocks; // Blocks[0]: the lines before the first section
    std::unordered_map<std::string, std::deque<size_t>> Sections; // folded name -> blocks in file order
};

std::string TooLargeText(int64_t size, const std::string& kind) {
    return std::to_string(size) + " bytes, larger than any " + kind + " the program writes (at most " +
           std::to_string(kIniFileSizeLimit / (1024 * 1024)) + " MB)";
}

TIniFile::TIniFile(std::string path) : TIniFile(std::move(path), EName::Own) {}

// Lines starts as an empty text, so every early return leaves an object whose reads give their
// defaults.
TIniFile::TIniFile(std::string path, EName name) : Path(std::move(path)), Lines(std::make_unique<TText>()) {
    // One open answers whether there is a file, what it is and what it holds.
    errno = 0;
    // errno is cleared just before, so the tests below see what this call left there.
    const TOpenFile file = OpenFile(Path, EOpen::Read, name);
    if (!file.IsOpen()) {
        // Anything at the name counts (a folder there makes the file unreadable, not absent).
        FileExisted = errno == ELOOP || errno == kNotRegularFile || (errno != ENOENT && PathExists(Path));
        // An absent file is no failure: FileReadable stays true and a later update may create the
        // file.
        if (!FileExisted) return;
        FileReadable = false;
        ReadError = FailureReason();
        return;
    }
    FileExisted = true;
    // Asked by way of the open descriptor rather than Path, and before reading, so that a huge
    // file is not loaded first.
    if (FileSize(DescriptorName(file.Descriptor())) > kIniFileSizeLimit) {
        FileReadable = false;
        FileTooLarge = true;
        return;
    }
    auto bytes = ReadWholeOpenFile(file);
    // Grown past the limit since its size was read: refused the same way.
    if (bytes && bytes->size() > static_cast<size_t>(kIniFileSizeLimit)) {
        // Without bytes the block below marks the file unreadable, and FileTooLarge keeps it from
        // recording a read error.
        bytes.reset();
        FileTooLarge = true;
    }
    if (!bytes) {
        FileReadable = false;
        if (!FileTooLarge) ReadError = FailureReason();
        return;
    }
    Lines = std::make_unique<TText>(*bytes);
}

// The empty path makes the constructor find no file; the flags and text are then set by hand.
// InMemory keeps the destructor and UpdateFile away from the disk.
std::unique_ptr<TIniFile> TIniFile::OverText(const std::string& contents) {
    auto ini = std::make_unique<TIniFile>(std::string());
    ini->InMemory = true;
    ini->FileExisted = true;
    ini->Lines = std::make_unique<TText>(contents);
    return ini;
}

TIniFile::~TIniFile() {
    if (!Pending.empty() && !InMemory) UpdateFile();
}

std::optional<std::string> TIniFile::FindValue(std::string_view section, std::string_view key) const {
    return Lines->Find(section, key);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = FindValue(section, key);
    // A key that is present with an empty value gives the empty text, not `def`.
    return v ? *v : std::string(def);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const auto v = FindValue(section, key);
    if (!v) return def;
    return ParseIniInteger(*v).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Goes through ReadInteger, so a word such as "true" is no integer and gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const auto v = FindValue(section, key);
    if (!v) return def;
    return ParseIniFloat(*v).value_or(def);
}

bool TIniFile::SectionExists(std::string_view section) const {
    return Lines->HasSection(section);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key).has_value();
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) const {
    return Lines->SectionValues(section);
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    for (auto& [key, value] : ReadSectionValues(section))
        keys.push_back(std::move(key));
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    return Lines->SectionNames();
}

// Line breaks are removed before the change is both applied and queued, so the replay in
// UpdateFile writes the same single line. Every write, delete and erase must come this way, or
// reads and file would drift apart.
void TIniFile::Change(TChange change) {
    change.Section = NoLineBreaks(change.Section);
    change.Key = NoLineBreaks(change.Key);
    change.Value = NoLineBreaks(change.Value);
    Lines->Apply(change);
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
    // The separator is fixed at this moment; a later SetIniDecimalSeparator does not alter floats
    // already queued.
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
    if (InMemory) {
        LastError = "no file";
        return false;
    }
    const auto tooLarge = [](int64_t size) {
        return size > kIniFileSizeLimit ? "the file is " + TooLargeText(size, "settings file")
                                        : std::string();
    };
    // A first look without the lock, to refuse early. The size is tested again on the bytes read
    // under the lock.
    if (std::string why = tooLarge(FileSize(Path)); !why.empty()) {
        LastError = std::move(why);
        return false;
    }
    std::unique_ptr<TText> lines;
    std::string sizeRefusal; // grown past the limit since its size was read
    // The callback gets the file's current bytes, or null where there are none and the text starts
    // empty. Returning nothing gives up the write. Pending is replayed in order, since a delete
    // and a write of the same key do not commute.
    const bool ok = UpdateFileUnderLock(
        Path,
        [&](const std::string* current) -> std::optional<std::string> {
            if (current) sizeRefusal = tooLarge(static_cast<int64_t>(current->size()));
            if (!sizeRefusal.empty()) return std::nullopt;
            lines = std::make_unique<TText>(current ? *current : std::string());
            for (const auto& c : Pending)
                lines->Apply(c);
            return lines->Join();
        },
        &LastError);
    // Set last, so that the size is reported and not whatever the locked update left in LastError.
    if (!sizeRefusal.empty()) LastError = sizeRefusal;
    if (ok) {
        // Later reads see the text just written, including what other writers had put there. On
        // failure neither Lines nor Pending changes, so the call can be repeated.
        Lines = std::move(lines);
        Pending.clear();
        FileExisted = true;
        FileReadable = true;
    }
    return ok;
}

TSaveOutcome TIniFile::Save() {
    // Both refusals come before UpdateFile because that returns true at once when nothing is
    // pending.
    if (FileTooLarge) return SaveRefused("the file is " + TooLargeText(FileSize(Path), "settings file"));
    if (!FileReadable)
        return SaveRefused("the file cannot be read" +
                           (ReadError.empty() ? std::string() : " (" + ReadError + ")"));
    if (UpdateFile()) return {};
    return SaveRefused(LastError);
}

std::optional<size_t> TIniFile::LineOf(std::string_view section, std::string_view key) const {
    return Lines->LineOf(section, key);
}

std::string TIniFile::Contents() const {
    return Lines->Join();
}

// Goes through the other object's Change, so the changes show in its reads at once and are queued
// after its own. This object keeps its queue.
void TIniFile::CopyPendingTo(TIniFile& other) const {
    for (const TChange& change : Pending)
        other.Change(change);
}

} // namespace lu::platform
