/*
 * Reads, writes and adapts the description of a technique file, held in a TTechniqueFileSpec. Two
 * text forms meet here: a table of blocks with blank-separated words, read by ParseTechniqueTable,
 * and tab-separated lines ending in ';', written by MakeVqcLines and read back by ParseVqcLines.
 * The table reader is strict and stops at a line it does not know, while the line reader passes
 * over foreign lines. A change to a field of the second form has to be made in both its writer and
 * its reader. Series4Spec and RecordingOptionColumns derive column sets from a finished
 * description and leave it unchanged.
 */
#include "TechniqueTable.h"

#include "VqcFile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <sstream>

namespace lu::vqc {

namespace {

// Runs of blanks and tabs count as one separator, so a blank line gives no words at all, which the
// table reader uses to skip it.
std::vector<std::string> SplitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// Unlike SplitWords, keeps empty parts: "a,,b" gives three, and an empty text gives one empty
// part. ParseVqcLines relies on both, for its first field and for an empty column list at the end
// of a process line.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t p = text.find(sep, start);
        parts.emplace_back(
            text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return parts;
}

// The empty text is handled first because Split would return one empty part for it instead of
// none. On failure, values holds the numbers read before the bad part.
bool ToIntList(std::string_view text, std::vector<int32_t>& values) {
    values.clear();
    if (text.empty()) return true;
    for (const auto& part : Split(text, ',')) {
        int32_t v = 0;
        if (!ToInt(part, v)) return false;
        values.push_back(v);
    }
    return true;
}

// Leaves type untouched when the letter is unknown, so callers must check the result.
bool TypeFromLetter(std::string_view letter, int32_t& type) {
    if (letter == "i")
        type = KParamInteger;
    else if (letter == "b")
        type = KParamBoolean;
    else if (letter == "f")
        type = KParamSingle;
    else
        return false;
    return true;
}

// Inverse of TypeFromLetter; a type that is neither integer nor boolean is written as "f".
const char* TypeLetter(int32_t type) {
    return type == KParamInteger ? "i" : type == KParamBoolean ? "b" : "f";
}

} // namespace

// The pointer refers into Params and goes stale once that vector grows or the description is gone.
const TKernelParamDecl* TTechniqueFileSpec::FindParam(const std::string& name) const {
    for (const auto& p : Params)
        if (p.Name == name) return &p;
    return nullptr;
}

// The parsers do not compare process indexes with each other, so when two processes share one, the
// first in file order is returned.
const TProcessDecl* TTechniqueFileSpec::FindProcess(int32_t index) const {
    for (const auto& p : Processes)
        if (p.Index == index) return &p;
    return nullptr;
}

// Builds the common parameters in the order of the rows, whatever the order of bits. Bits {2} give
// tb, I_Range, ig, ib, ce, xctr, raux1 and raux2. A positive suffix is written one higher, so
// suffix 1 makes "tb_2"; zero or less leaves the names plain. None of them is marked as per step.
std::vector<TKernelParamDecl> HeaderParams(const std::vector<int>& bits, int suffix) {
    auto has = [&](int b) {
        for (int x : bits)
            if (x == b) return true;
        return false;
    };
    struct TRow {
        const char* Name;
        int32_t Type;
        int Bit; // 0 = always
    };
    static const TRow rows[] = {
        {"tb", KParamSingle, 0},    {"Bandwidth", KParamInteger, 3}, {"dyn", KParamSingle, 1},
        {"dc1", KParamSingle, 1},   {"dc2", KParamSingle, 1},        {"m21", KParamBoolean, 1},
        {"v21", KParamSingle, 1},   {"E_Range", KParamInteger, 1},   {"g21", KParamInteger, 1},
        {"m32", KParamBoolean, 1},  {"v32", KParamSingle, 1},        {"r32", KParamInteger, 1},
        {"g32", KParamInteger, 1},  {"I_Range", KParamInteger, 2},   {"ig", KParamInteger, 2},
        {"ib", KParamInteger, 0},   {"ce", KParamInteger, 0},        {"em", KParamInteger, 5},
        {"f21", KParamInteger, 4},  {"f32", KParamInteger, 4},       {"if", KParamInteger, 4},
        {"xctr", KParamInteger, 0}, {"raux1", KParamInteger, 0},     {"raux2", KParamInteger, 0},
    };
    std::vector<TKernelParamDecl> out;
    for (const auto& r : rows) {
        if (r.Bit != 0 && !has(r.Bit)) continue;
        std::string name = r.Name;
        if (suffix > 0) name += "_" + std::to_string(suffix + 1);
        out.push_back({name, r.Type, false});
    }
    return out;
}

// Works on a copy and removes the ids listed in KSeries4OptionalColumns from each process, keeping
// the order of the rest. A description with fixed columns comes back as it was.
TTechniqueFileSpec Series4Spec(const TTechniqueFileSpec& spec) {
    TTechniqueFileSpec out = spec;
    if (out.FixedColumns) return out;
    for (auto& p : out.Processes)
        std::erase_if(p.Columns, [](int32_t id) {
            return std::find(std::begin(KSeries4OptionalColumns), std::end(KSeries4OptionalColumns), id) !=
                   std::end(KSeries4OptionalColumns);
        });
    return out;
}

// Maps the set bits of xctr to column ids in the fixed order of the tests below, with bits 3 and 4
// adding nothing. For xctr 0x21 the result is 9 then 20 if process 0 has state byte 1, otherwise 9
// then 19; a missing process 0 also gives 19. The modular pulse technique gets 5 right after that.
std::vector<int32_t> RecordingOptionColumns(int32_t xctr, const TTechniqueFileSpec& spec) {
    std::vector<int32_t> ids;
    if (spec.FixedColumns) return ids;
    // The cast to unsigned makes a negative xctr a plain bit pattern: -1 has each bit set.
    const auto bit = [&](int b) { return (static_cast<uint32_t>(xctr) >> b & 1u) != 0; };
    if (bit(0)) ids.push_back(9);
    if (bit(1)) ids.push_back(16);
    if (bit(2)) ids.push_back(17);
    if (bit(5)) {
        const TProcessDecl* first = spec.FindProcess(0);
        ids.push_back(first && first->StateByte == 1 ? 20 : 19);
        if (spec.TechID == KTechIdModularPulse) ids.push_back(5);
    }
    if (bit(6)) ids.push_back(13);
    if (bit(7)) ids.push_back(39);
    return ids;
}

// Each block runs from "file" to "end" and joins specs only at "end". After a failure specs still
// holds the blocks completed before it, and error begins with the number of the line reached.
bool ParseTechniqueTable(std::istream& in, std::vector<TTechniqueFileSpec>& specs, std::string& error) {
    specs.clear();
    std::string line;
    int lineNo = 0;
    TTechniqueFileSpec current;
    bool inBlock = false;
    bool dataIdSet = false;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // A '#' cuts the line wherever it stands, so no word of the table can contain one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        const auto w = SplitWords(line);
        if (w.empty()) continue;
        const std::string& key = w[0];
        if (key == "file") {
            if (inBlock || w.size() != 2) return fail("unexpected file");
            current = TTechniqueFileSpec();
            current.FileName = w[1];
            inBlock = true;
            dataIdSet = false;
            continue;
        }
        if (!inBlock) return fail("outside a block");
        if (key == "end") {
            // Zero means that no id was given, so a block cannot declare technique 0.
            if (current.TechID == 0) return fail("block without techid");
            if (!dataIdSet && current.DataTechID == 0) current.DataTechID = current.TechID;
            specs.push_back(current);
            inBlock = false;
        } else if (key == "like" && w.size() == 2) {
            bool found = false;
            for (const auto& s : specs)
                if (s.FileName == w[1]) {
                    // Copies a block already ended above, replacing what this block has set so far
                    // except its file name, so "like" belongs right after "file". If several ended
                    // blocks bear the name, the last one wins.
                    const std::string name = current.FileName;
                    current = s;
                    current.FileName = name;
                    found = true;
                }
            if (!found) return fail("unknown block " + w[1]);
        } else if (key == "techid" && w.size() == 2) {
            if (!ToInt(w[1], current.TechID)) return fail("bad techid");
            // The data id follows the technique id until a dataid line fixes it. This also holds
            // after "like": copying a block with techid 5 and dataid 9, then giving "techid 7",
            // makes both ids 7.
            if (!dataIdSet) current.DataTechID = current.TechID;
        } else if (key == "dataid" && w.size() == 2) {
            if (!ToInt(w[1], current.DataTechID)) return fail("bad dataid");
            dataIdSet = true;
        } else if (key == "role" && w.size() == 2 && (w[1] == "master" || w[1] == "slave")) {
            current.Slave = w[1] == "slave";
        } else if (key == "model" && w.size() == 2) {
            current.Model = w[1];
        } else if (key == "tb" && w.size() == 2) {
            char* end = nullptr;
            const double tb = std::strtod(w[1].c_str(), &end);
            // The whole word must be a number; !(tb > 0) rejects NaN as well as zero and
            // negatives, which tb <= 0 would not.
            if (end == w[1].c_str() || *end != '\0' || !(tb > 0)) return fail("bad tb");
            current.TimeBase_s = static_cast<float>(tb);
        } else if (key == "param" && (w.size() == 3 || (w.size() == 4 && w[3] == "step"))) {
            TKernelParamDecl d;
            d.Name = w[1];
            if (!TypeFromLetter(w[2], d.Type)) return fail("bad type " + w[2]);
            d.PerStep = w.size() == 4;
            // The check also covers names that came from "like" or "header", so a copied parameter
            // cannot be declared again.
            if (current.FindParam(d.Name)) return fail("duplicate parameter " + d.Name);
            current.Params.push_back(d);
        } else if (key == "header" && (w.size() == 2 || w.size() == 3)) {
            std::vector<int32_t> bits;
            int32_t suffix = 0;
            // "-" stands for no bits, since an empty word cannot be written in a blank-separated
            // line. Parameters such as tb are in each header, so a second header in a block needs
            // another suffix to avoid duplicates.
            if (!ToIntList(w[1] == "-" ? "" : w[1], bits) || (w.size() == 3 && !ToInt(w[2], suffix)))
                return fail("bad header");
            for (const auto& d : HeaderParams(std::vector<int>(bits.begin(), bits.end()), suffix)) {
                if (current.FindParam(d.Name)) return fail("duplicate parameter " + d.Name);
                current.Params.push_back(d);
            }
        } else if (key == "process" && w.size() >= 3 && w.size() <= 4) {
            TProcessDecl p;
            // The index is limited to 0..9, as in ParseVqcLines; the column list may be left out.
            if (!ToInt(w[1], p.Index) || !ToInt(w[2], p.StateByte) || p.Index < 0 || p.Index > 9 ||
                !ToIntList(w.size() == 4 ? w[3] : "", p.Columns))
                return fail("bad process");
            current.Processes.push_back(p);
        } else if (key == "open" && w.size() == 1) {
            current.OpenParams = true;
        } else if (key == "fixedcolumns" && w.size() == 1) {
            current.FixedColumns = true;
        } else {
            // A known key with the wrong number of words also ends here, as does a role other than
            // master or slave.
            return fail("unknown line '" + key + "'");
        }
    }
    if (inBlock) return fail("block not ended");
    return true;
}

// FileName is not written, so a description read back does not carry it.
std::vector<std::string> MakeVqcLines(const TTechniqueFileSpec& spec) {
    std::vector<std::string> lines;
    // The time base is written as the integer from SingleToRaw, not as decimal text, and
    // ParseVqcLines passes it through RawToSingle.
    lines.push_back("tb\t" + std::to_string(static_cast<int32_t>(SingleToRaw(spec.TimeBase_s))) + ";");
    lines.push_back("technique\t" + std::to_string(spec.TechID) + ";");
    lines.push_back("dataid\t" + std::to_string(spec.DataTechID) + ";");
    lines.push_back(std::string("role\t") + (spec.Slave ? "slave" : "master") + ";");
    lines.push_back("model\t" + spec.Model + ";");
    // Written only when set, because the reader takes the key itself as the flag and does not look
    // at its value.
    if (spec.OpenParams) lines.push_back("open\t1;");
    if (spec.FixedColumns) lines.push_back("fixedcolumns\t1;");
    for (const auto& p : spec.Params)
        lines.push_back("param\t" + p.Name + "\t" + TypeLetter(p.Type) + "\t" + (p.PerStep ? "step" : "one") +
                        ";");
    // A process without columns still gets its last tab: index 0 and state byte 1 give "process",
    // "0", "1" and an empty field, which keeps the four fields the reader demands.
    for (const auto& p : spec.Processes) {
        std::string cols;
        for (size_t i = 0; i < p.Columns.size(); ++i)
            cols += (i ? "," : "") + std::to_string(p.Columns[i]);
        lines.push_back("process\t" + std::to_string(p.Index) + "\t" + std::to_string(p.StateByte) + "\t" +
                        cols + ";");
    }
    return lines;
}

// Only the technique line is required, and the lines may come in any order. Unknown keys are
// passed over, but a param or process line with a wrong field makes the whole read fail, with spec
// left partly filled.
bool ParseVqcLines(const std::vector<std::string>& lines, TTechniqueFileSpec& spec, std::string& error) {
    spec = TTechniqueFileSpec();
    bool haveTechnique = false;
    bool haveDataId = false;
    for (const auto& line : lines) {
        // The empty test must come first, as back() is undefined on an empty string.
        if (line.empty() || line.back() != ';') continue; // not a line of ours
        const auto f = Split(std::string_view(line).substr(0, line.size() - 1), '\t');
        const std::string& key = f[0];
        auto bad = [&]() {
            error = "malformed line: " + line;
            return false;
        };
        if (key == "tb" && f.size() == 2) {
            int32_t raw = 0;
            if (!ToInt(f[1], raw)) return bad();
            spec.TimeBase_s = RawToSingle(static_cast<uint32_t>(raw));
        } else if (key == "technique" && f.size() == 2) {
            if (!ToInt(f[1], spec.TechID)) return bad();
            haveTechnique = true;
        } else if (key == "dataid" && f.size() == 2) {
            if (!ToInt(f[1], spec.DataTechID)) return bad();
            haveDataId = true;
        } else if (key == "role" && f.size() == 2) {
            spec.Slave = f[1] == "slave";
        } else if (key == "model" && f.size() == 2) {
            spec.Model = f[1];
        } else if (key == "open") {
            spec.OpenParams = true;
        } else if (key == "fixedcolumns") {
            spec.FixedColumns = true;
        } else if (key == "param") {
            TKernelParamDecl d;
            if (f.size() != 4 || f[1].empty() || !TypeFromLetter(f[2], d.Type) ||
                (f[3] != "one" && f[3] != "step"))
                return bad();
            d.Name = f[1];
            d.PerStep = f[3] == "step";
            spec.Params.push_back(d);
        } else if (key == "process") {
            TProcessDecl p;
            // Besides the index range, a process may list at most 1000 columns.
            if (f.size() != 4 || !ToInt(f[1], p.Index) || !ToInt(f[2], p.StateByte) || p.Index < 0 ||
                p.Index > 9 || !ToIntList(f[3], p.Columns) || p.Columns.size() > 1000)
                return bad();
            spec.Processes.push_back(p);
        }
    }
    if (!haveTechnique) {
        error = "no technique line";
        return false;
    }
    // Done after the loop because a dataid line may stand before or after the technique line.
    if (!haveDataId) spec.DataTechID = spec.TechID;
    return true;
}

} // namespace lu::vqc
