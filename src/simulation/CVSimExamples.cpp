/*
 * Supplies ready-made parameter sets for cyclic voltammetry: a table compiled into the program and
 * custom ones kept as keys in one section of an ini file. One index covers both, the table's rows
 * first and the custom entries after them. Loading turns either source into a TCVsimParam, and the
 * search compares such loaded sets with given parameters. Each change opens the file anew, edits
 * it and saves it. The caller's TCVExamplesState holds the custom count, which the index checks
 * and loops rely on. The page argument decides whether the scan settings take part.
 */
#include "simulation/CVSimExamples.h"

#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "foundation/OptionsFile.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "simulation/SimulationServices.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <unordered_set>

namespace lu::simulation {

namespace {

constexpr const char* kCVExamplesSection = "CVsim";
// Holds how many custom examples are in use. Keys of higher-numbered ones may remain in the
// section; the loops over the examples stop at this count and so pass over them.
constexpr const char* kCVExamplesCountKey = "CVsimEx_NbCustom";
// About eight times the float epsilon (1.19e-7), so values that differ only by the rounding of a
// unit conversion or of a trip through text can still compare equal.
constexpr float kCVCompareTolerance = 1e-6f;
// Counted in bytes, and applied both when a title is written and when it is read, so a longer
// title typed into the file by hand is cut too.
constexpr size_t kCVTitleMaxLength = 255;
constexpr uint8_t kCVMilliAmpUnit = 1;

// One row of the table, in the units a user would type: CA0 in mol/L and Cdl in uF, which
// LoadCVsimExample converts to the engine's mol/cm3 and F. The rows are initialised by position,
// so a field added or moved here must be added or moved in every row. Array elements that a row
// leaves out are zero.
struct TCVBuiltInExample {
    const char* Mechanism;
    const char* Title;
    std::array<float, kCVMaxSteps> E0, k0;
    std::array<float, kCVMaxSteps + 1> D; // A, then each product
    float CA0;                            // mol/L
    float Temperature = 25, Rohm = 0, Cdl = 0;
    uint8_t Geometry = kCVGeometryLinear;
    float Radius = 0.1f;
    float Rate, Ei, E1, E2;
    int32_t PointsPerScan;
};

// The table of the built-in examples (every step a one-electron reduction, af 0.5, two scans).
const TCVBuiltInExample& BuiltInExample(int index) {
    // The position of a row is its public index: callers pass it around and CVsimExampleComments
    // ties texts to fixed positions, so new rows belong at the end and not in between. The array
    // is static, hence the returned reference stays valid.
    static const TCVBuiltInExample examples[kCVBuiltInExamples] = {
        {"E",
         "(E), DLSI",
         {0.2f},
         {0.001f},
         {1e-5f, 5e-6f},
         0.01f,
         25,
         0,
         0,
         0,
         0.1f,
         0.1f,
         0.5f,
         0.5f,
         -0.3f,
         801},
        {"E",
         "(E), DLSI, Rohm, FeIII/FeII",
         {0.221f},
         {0.033f},
         {6.6e-6f, 6e-6f},
         0.01f,
         20,
         41,
         0,
         0,
         0.1f,
         0.1f,
         0.6f,
         0.6f,
         -0.4f,
         801},
        {"E",
         "(E), DLSI, Rohm, Cdl",
         {0.2f},
         {0.001f},
         {1e-5f, 5e-6f},
         0.01f,
         25,
         200,
         100,
         0,
         0.1f,
         0.1f,
         0.6f,
         0.6f,
         -0.3f,
         801},
        {"E",
         "(E), DLSI, Rohm, Cdl",
         {0},
         {1},
         {1e-5f, 1e-5f},
         0.0005f,
         25,
         100,
         1,
         0,
         0.1f,
         50,
         0.4f,
         -0.4f,
         0.4f,
         801},
        {"E",
         "(E), DSSI",
         {0.2f},
         {0.001f},
         {1e-5f, 5e-6f},
         0.01f,
         25,
         0,
         0,
         kCVGeometrySpherical,
         0.001f,
         5,
         0.6f,
         0.6f,
         -0.5f,
         801},
        {"EE",
         "(EE), DLSI",
         {0.2f, -0.3f},
         {0.001f, 0.001f},
         {1e-5f, 3e-6f, 3e-6f},
         0.01f,
         25,
         0,
         0,
         0,
         0.1f,
         0.1f,
         0.5f,
         0.5f,
         -0.65f,
         801},
        {"EE",
         "(EE), DLSI, Rohm, Q/Q-/Q2-",
         {-1.325f, -1.925f},
         {0.1f, 0.05f},
         {2e-5f, 2e-5f, 2e-5f},
         0.001f,
         25,
         70,
         0,
         0,
         0.15f,
         1,
         -0.5f,
         -2.3f,
         -0.5f,
         1250},
        {"EE",
         "(EE), DLSI, Rohm, Cdl",
         {0.2f, -0.3f},
         {0.1f, 0.1f},
         {1e-5f, 5e-6f, 3e-6f},
         0.01f,
         25,
         30,
         2,
         0,
         0.1f,
         100,
         0.5f,
         0.5f,
         -0.75f,
         1251},
        {"EEE",
         "(EEE), DLSI",
         {0.3f, -0.1f, -0.4f},
         {0.001f, 0.001f, 0.001f},
         {1e-5f, 3e-6f, 3e-6f, 5e-6f},
         0.01f,
         25,
         0,
         0,
         0,
         0.1f,
         0.1f,
         0.6f,
         0.6f,
         -0.7f,
         801},
        {"EEE",
         "(EEE), DLSI, Rohm, Cdl",
         {0.2f, -0.2f, -0.6f},
         {0.01f, 0.01f, 0.01f},
         {1e-5f, 5e-6f, 3e-6f, 1e-6f},
         0.01f,
         25,
         30,
         2,
         0,
         0.1f,
         10,
         0.5f,
         0.5f,
         -1.2f,
         1701},
        {"EEE",
         "(EEE), DLSI, Fe(III)/Fe(II)/Fe(I)/Fe(0)",
         {-0.3f, -1.3f, -1.75f},
         {1, 1, 1},
         {1e-6f, 1e-6f, 1e-6f, 1e-6f},
         0.01f,
         20,
         0,
         0,
         0,
         0.1f,
         0.1f,
         0.25f,
         -2,
         0.24f,
         801},
        {"EEEE",
         "(EEEE), DLSI",
         {0.3f, -0.1f, -0.4f, -0.7f},
         {0.001f, 0.001f, 0.001f, 0.001f},
         {1e-5f, 3e-6f, 3e-6f, 5e-6f, 5e-6f},
         0.01f,
         25,
         0,
         0,
         0,
         0.1f,
         0.1f,
         0.6f,
         0.6f,
         -1.0f,
         801},
        {"EEEEE",
         "(EEEEE), DLSI",
         {0.3f, -0.1f, -0.4f, -0.7f, -1.0f},
         {0.001f, 0.001f, 0.001f, 0.001f, 0.001f},
         {1e-5f, 3e-6f, 3e-6f, 5e-6f, 5e-6f, 5e-6f},
         0.01f,
         25,
         0,
         0,
         0,
         0.1f,
         0.1f,
         0.6f,
         0.6f,
         -1.3f,
         801},
    };
    // No range check here: the callers test the index against kCVBuiltInExamples, or loop below
    // it, first.
    return examples[index];
}

// File numbering starts at 1, so the first index after the built-in rows gives "Custom1.". The
// closing dot is part of the prefix: without it "Custom1" would also match the keys of
// "Custom10.".
std::string CustomPrefix(int index) {
    return "Custom" + std::to_string(index - kCVBuiltInExamples + 1) + ".";
}

// True only for custom examples within the count held in `state`. The file is not consulted, so a
// caller that needs the current count must call ReadCustomExampleCount first.
bool IsCustomIndex(const TCVExamplesState& state, int index) {
    return index >= kCVBuiltInExamples && index < kCVBuiltInExamples + state.CustomCount;
}

// The custom examples live in a file of their own, used only when it exists.
struct TCVExamplesFile {
    // The file is opened when the struct is built, so each new instance works on a fresh reading.
    // Functions that handle several examples keep one instance instead of building one for each.
    platform::TIniFile Ini{foundation::SimulationSettingsPath()};
    // Tested before any read or write. A missing file is never created from here: loading then
    // fails or gives empty texts, and the writers return Refusal().
    bool Usable() const { return Ini.Existed() && Ini.Readable(); }
    // Why the file cannot take a change (a file too large is never overwritten).
    platform::TSaveOutcome Refusal() const {
        // Meaningful only after Usable() returned false. Absence is tested first, then size, and
        // what remains is reported as a file that cannot be read.
        if (!Ini.Existed()) return platform::SaveRefused("the examples file does not exist");
        return platform::SaveRefused(
            Ini.TooLarge()
                ? "the file is " + platform::TooLargeText(platform::FileSize(Ini.FileName()), "examples file")
                : std::string("the file cannot be read"));
    }
};

// Brings a missing, negative or oversized count into 0..kCVMaxCustomExamples, so a damaged file
// cannot drive the loops over examples beyond that. ReadCustomComments uses it for its number of
// lines as well, which puts the same ceiling on them.
int BoundedCount(const platform::TIniFile& ini, const std::string& key) {
    return std::clamp(ini.ReadInteger(kCVExamplesSection, key, 0), 0, kCVMaxCustomExamples);
}

// Goes through the stored-settings records, the reverse of WriteCustomSettings. On a page other
// than kCVSimPage the scan fields of `p` are not assigned here, so the caller's own scan survives
// the loading of a mechanism.
void ReadCustomSettings(const platform::TIniFile& ini, int index, int page, TCVsimParam& p) {
    const std::string prefix = CustomPrefix(index);
    analysis::TCVMechanismSettings mechanism;
    analysis::ReadCVMechanismSettings(ini, kCVExamplesSection, prefix, mechanism);
    MechanismFromSettings(mechanism, p);
    if (page == kCVSimPage) {
        analysis::TCVScanSettings scan;
        analysis::ReadCVScanSettings(ini, kCVExamplesSection, prefix, scan);
        ScanFromSettings(scan, p);
    }
}

// Changes only the ini object; the caller has to call Save(). On a page other than kCVSimPage no
// scan keys are written, and any already stored under this prefix stay as they were.
void WriteCustomSettings(platform::TIniFile& ini, int index, int page, const TCVsimParam& p) {
    const std::string prefix = CustomPrefix(index);
    analysis::TCVMechanismSettings mechanism;
    MechanismToSettings(p, mechanism);
    analysis::WriteCVMechanismSettings(ini, kCVExamplesSection, prefix, mechanism);
    if (page == kCVSimPage) {
        analysis::TCVScanSettings scan;
        ScanToSettings(p, scan);
        analysis::WriteCVScanSettings(ini, kCVExamplesSection, prefix, scan);
    }
}

// Joins the numbered keys comment1..commentN with CR LF between them and none after the last. A
// numbered key that is missing gives an empty line, so the later lines keep their places.
std::string ReadCustomComments(const platform::TIniFile& ini, int index) {
    const std::string prefix = CustomPrefix(index);
    const int n = BoundedCount(ini, prefix + "NbComments");
    std::string text;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) text += "\r\n";
        text += ini.ReadString(kCVExamplesSection, prefix + "comment" + std::to_string(i), "");
    }
    return text;
}

void WriteCustomComments(platform::TIniFile& ini, int index, const std::string& text) {
    const std::string prefix = CustomPrefix(index);
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR LF pair ends a line, even an empty one: "a\r\n\r\nb" gives "a", "" and "b". The
        // extra increment steps over the LF, which has been dealt with.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else if (c != '\r' && c != '\n') {
            line += c;
        }
    }
    // The last line needs no line end. A text that does end with CR LF adds no empty line: "a\r\n"
    // is stored as the single line "a" and reads back without the break.
    if (!line.empty()) lines.push_back(line);
    for (size_t i = 0; i < lines.size(); ++i)
        ini.WriteString(kCVExamplesSection, prefix + "comment" + std::to_string(i + 1), lines[i]);
    // The count is what limits reading. When a shorter text replaces a longer one, say two lines
    // over five, comment3 to comment5 stay in the file but are no longer read.
    ini.WriteInteger(kCVExamplesSection, prefix + "NbComments", static_cast<int32_t>(lines.size()));
}

// The indexes of the custom examples that have at least one key in the file.
std::unordered_set<int> CustomExamplesWithKeys(const platform::TIniFile& ini) {
    static constexpr std::string_view kPrefix = "Custom";
    std::unordered_set<int> indexes;
    // Every key of the section is looked at once, whatever the stored count says, so numbers
    // beyond the count can be in the result too. RemoveCustomCVsimExample only looks up those it
    // needs.
    for (const auto& [key, value] : ini.ReadSectionValues(kCVExamplesSection)) {
        const std::string_view k = key;
        if (k.size() <= kPrefix.size() || !platform::SameTextW1252(k.substr(0, kPrefix.size()), kPrefix))
            continue;
        int n = 0;
        const char* first = k.data() + kPrefix.size();
        const char* const stop = k.data() + k.size();
        const auto [end, error] = std::from_chars(first, stop, n);
        // Accepts a whole number directly followed by a dot: "Custom12.title" gives n = 12 and the
        // index kCVBuiltInExamples + 11. A key with no digits, no dot after them or a number too
        // large for an int is passed over.
        if (error == std::errc() && end != first && end != stop && *end == '.' && n >= 1 &&
            n <= kCVMaxCustomExamples)
            indexes.insert(kCVBuiltInExamples + n - 1);
    }
    return indexes;
}

std::string CustomTitle(const platform::TIniFile& ini, int index) {
    return ini.ReadString(kCVExamplesSection, CustomPrefix(index) + "title", "").substr(0, kCVTitleMaxLength);
}

bool SameCV(float a, float b) {
    return foundation::SameSingleRel(a, b, kCVCompareTolerance);
}

std::string CVSig(double value) {
    return foundation::FormatSignificant(value, 4, false);
}

} // namespace

// Takes the count from the file into `state` and returns it. An unusable file gives 0, after which
// IsCustomIndex accepts nothing.
int ReadCustomExampleCount(TCVExamplesState& state) {
    TCVExamplesFile file;
    const int n = file.Usable() ? BoundedCount(file.Ini, kCVExamplesCountKey) : 0;
    state.CustomCount = n;
    return n;
}

// Fills `p` from a table row or from the file, and returns false for an index outside both ranges
// or an unusable file. A table row sets the scan fields on any page, while a custom example sets
// them only on kCVSimPage. Start from a fresh TCVsimParam if leftovers of an earlier set would
// matter.
bool LoadCVsimExample(const TCVExamplesState& state, int index, int page, TCVsimParam& p) {
    if (index >= 0 && index < kCVBuiltInExamples) {
        const TCVBuiltInExample& e = BuiltInExample(index);
        p.Mechanism = e.Mechanism;
        const int nE = CountElectronTransfers(e.Mechanism);
        // Only the steps of the mechanism are set; later elements of p.Steps keep their values.
        // This does not disturb the search, since CompareCVMechanisms looks at the same number of
        // steps.
        for (int k = 0; k < nE; ++k) {
            TCVstepParam& s = p.Steps[static_cast<size_t>(k)];
            s.z = -1;
            s.E0 = e.E0[static_cast<size_t>(k)];
            s.k0 = e.k0[static_cast<size_t>(k)];
            s.af = 0.5f;
            // From mol/L to mol/cm3: 0.01 in the table becomes 1e-5. Only the first reactant is
            // present at the start, so later steps get zero.
            s.CA0 = k == 0 ? e.CA0 * 0.001f : 0;
            s.CB0 = 0;
            // Neighbouring steps share a species, so this step's DB is the next step's DA. For
            // {1e-5, 3e-6, 5e-6} step 1 gets 1e-5 and 3e-6, step 2 gets 3e-6 and 5e-6.
            s.DA = e.D[static_cast<size_t>(k)];
            s.DB = e.D[static_cast<size_t>(k + 1)];
        }
        p.Geometry = e.Geometry;
        p.Radius = e.Radius;
        p.Temperature = e.Temperature;
        p.Rohm = e.Rohm;
        // From uF to F; CVsimParamsToText multiplies by 1e6 to show it again.
        p.Cdl = e.Cdl * 1e-6f;
        p.ScanType = kCVScanLinear;
        p.Rate = e.Rate;
        p.Ei = e.Ei;
        p.E1 = e.E1;
        p.E2 = e.E2;
        p.Scans = 2;
        p.PointsPerScan = e.PointsPerScan;
        p.AddNoise = false;
        p.INoise = 0;
        p.INoiseUnit = kCVMilliAmpUnit;
        p.EweNoise = 0;
        return true;
    }
    if (!IsCustomIndex(state, index)) return false;
    TCVExamplesFile file;
    if (!file.Usable()) return false;
    ReadCustomSettings(file.Ini, index, page, p);
    return true;
}

// Has no state to check against: a custom index is looked up in the file whether or not it lies
// within the count, and an absent title comes back empty. A negative index gives an empty text
// too.
std::string CVsimExampleTitle(int index) {
    if (index >= 0 && index < kCVBuiltInExamples) return BuiltInExample(index).Title;
    if (index < kCVBuiltInExamples) return {};
    TCVExamplesFile file;
    return file.Usable() ? CustomTitle(file.Ini, index) : std::string();
}

// Returns one entry for each index, so a position in the list can be used as an example index. If
// the file is unusable, the custom entries are still added as empty texts to keep the length in
// step with `state`.
std::vector<std::string> CVsimExampleTitles(const TCVExamplesState& state) {
    std::vector<std::string> titles;
    for (int i = 0; i < kCVBuiltInExamples; ++i)
        titles.push_back(BuiltInExample(i).Title);
    TCVExamplesFile file;
    for (int i = kCVBuiltInExamples; i < kCVBuiltInExamples + state.CustomCount; ++i)
        titles.push_back(file.Usable() ? CustomTitle(file.Ini, i) : std::string());
    return titles;
}

std::string CVsimExampleComments(int index) {
    // These positions belong to rows of the table in BuiltInExample: 1 is FeIII/FeII, 6 is
    // Q/Q-/Q2- and 10 is the three-step iron example. Moving a row means changing its case label
    // here.
    switch (index) {
    case 1:
        return "Reduction of hexacyanoferrate(III) in hexacyanoferrate(II):\r\n"
               "         3-               4-\r\n"
               "Fe(CN)6 + e- <-> Fe(CN)6\r\n";
    case 6:
        return "Reduction of quinones in acetonitriles:\r\nQ + e- <-> Q-\r\nQ- + e- <-> Q2-\r\n";
    case 10:
        return "Fe(III) + e- <-> Fe(II)\r\nFe(II) + e- <-> Fe(I)\r\n";
    default:
        break;
    }
    if (index < kCVBuiltInExamples) return {};
    TCVExamplesFile file;
    return file.Usable() ? ReadCustomComments(file.Ini, index) : std::string();
}

namespace {

// Deletes the settings, title and comments of one example by their common prefix, without needing
// to know the key names. The stored count is not touched, so the example then reads as the
// defaults but keeps its place.
void ClearCustomKeys(platform::TIniFile& ini, int index) {
    const std::string prefix = CustomPrefix(index);
    for (const std::string& key : ini.ReadSection(kCVExamplesSection))
        if (key.size() > prefix.size() &&
            platform::SameTextW1252(std::string_view(key).substr(0, prefix.size()), prefix))
            ini.DeleteKey(kCVExamplesSection, key);
}

} // namespace

platform::TSaveOutcome WriteCVsimExample(int index, ECVExampleWrite what, const TCVExampleData& data) {
    TCVExamplesFile file;
    if (!file.Usable()) return file.Refusal();
    // The count belongs to no single example, so its index is ignored and may be anything. The
    // other kinds of write need an index past the built-in rows.
    if (what != ECVExampleWrite::Count && index < kCVBuiltInExamples)
        return platform::SaveRefused("a built-in example cannot be changed");
    switch (what) {
    case ECVExampleWrite::Settings:
        if (!data.Params) return platform::SaveRefused("no settings");
        WriteCustomSettings(file.Ini, index, data.Page, *data.Params);
        break;
    case ECVExampleWrite::Count:
        // Stored within the same range that BoundedCount applies on reading. No TCVExamplesState
        // is updated here; a caller that holds one must refresh it.
        file.Ini.WriteInteger(kCVExamplesSection, kCVExamplesCountKey,
                              std::clamp(data.Count, 0, kCVMaxCustomExamples));
        break;
    case ECVExampleWrite::Title:
        file.Ini.WriteString(kCVExamplesSection, CustomPrefix(index) + "title",
                             data.Text.substr(0, kCVTitleMaxLength));
        break;
    case ECVExampleWrite::Comments:
        WriteCustomComments(file.Ini, index, data.Text);
        break;
    }
    return file.Ini.Save();
}

// Empties the slot and leaves the numbering alone. RemoveCustomCVsimExample is the one that closes
// the gap and lowers the count.
platform::TSaveOutcome ClearCustomCVsimExample(int index) {
    TCVExamplesFile file;
    if (!file.Usable()) return file.Refusal();
    if (index < kCVBuiltInExamples) return platform::SaveRefused("a built-in example cannot be changed");
    ClearCustomKeys(file.Ini, index);
    return file.Ini.Save();
}

platform::TSaveOutcome AddCustomCVsimExample(TCVExamplesState& state, const TCVsimParam& p, int page,
                                             const std::string& title) {
    // The new index comes from the count, so it is taken from the file again. A stale count in
    // `state` could otherwise place the new example over an existing one.
    ReadCustomExampleCount(state);
    TCVExamplesFile file;
    if (!file.Usable()) return file.Refusal();
    // Past this limit the count would be clamped on the next reading and the new example could not
    // be reached.
    if (state.CustomCount >= kCVMaxCustomExamples)
        return platform::SaveRefused("the list of examples is full");
    // The first slot after those in use. With two custom examples this is the third, its keys
    // start with "Custom3." and the stored count becomes 3.
    const int index = kCVBuiltInExamples + state.CustomCount;
    // A removed example's keys stay behind the count: the new one starts without any of them (its
    // comments, and the scan that the CV Fit page does not write).
    ClearCustomKeys(file.Ini, index);
    WriteCustomSettings(file.Ini, index, page, p);
    file.Ini.WriteInteger(kCVExamplesSection, kCVExamplesCountKey, state.CustomCount + 1);
    file.Ini.WriteString(kCVExamplesSection, CustomPrefix(index) + "title",
                         title.substr(0, kCVTitleMaxLength));
    platform::TSaveOutcome saved = file.Ini.Save();
    // Raised only after a successful save, so that a failed one leaves `state` agreeing with the
    // file.
    if (saved) state.CustomCount += 1;
    return saved;
}

// Closes the gap by copying each later example one slot down, then lowers the count. With three
// custom examples, removing the first copies 2 to 1 and 3 to 2 and stores a count of 2. The keys
// of slot 3 remain beyond the count until AddCustomCVsimExample clears them.
platform::TSaveOutcome RemoveCustomCVsimExample(TCVExamplesState& state, int index) {
    ReadCustomExampleCount(state);
    if (!IsCustomIndex(state, index)) return platform::SaveRefused("no such custom example");
    TCVExamplesFile file;
    if (!file.Usable()) return file.Refusal();
    const int last = kCVBuiltInExamples + state.CustomCount - 1;
    // An example without keys loads the readers' defaults: moving one onto another without keys changes
    // nothing, so a count far beyond the examples written costs no time and fills no file with defaults.
    const std::unordered_set<int> written = CustomExamplesWithKeys(file.Ini);
    // Must run upwards: slot i is read before the next pass overwrites it. For the same reason the
    // set taken before the loop stays correct, as slot i still has its original content when it is
    // the source.
    for (int i = index + 1; i <= last; ++i) {
        // An unwritten source still has to replace a written target. With keys in slots 1, 2 and 5
        // and slot 1 removed, 2 goes to 1, the defaults of 3 go to 2, the pair 4 and 3 is skipped,
        // and 5 goes to 4.
        if (!written.contains(i) && !written.contains(i - 1)) continue;
        // The scan moves too, whichever page opened the window: an example left with the scan of the one
        // it replaced would load settings that no one stored. One written without scan keys reads the
        // defaults, which it then keeps.
        TCVsimParam p;
        ReadCustomSettings(file.Ini, i, kCVSimPage, p);
        WriteCustomSettings(file.Ini, i - 1, kCVSimPage, p);
        file.Ini.WriteString(kCVExamplesSection, CustomPrefix(i - 1) + "title",
                             file.Ini.ReadString(kCVExamplesSection, CustomPrefix(i) + "title", ""));
        WriteCustomComments(file.Ini, i - 1, ReadCustomComments(file.Ini, i));
    }
    const int count = state.CustomCount - 1;
    file.Ini.WriteInteger(kCVExamplesSection, kCVExamplesCountKey, count);
    platform::TSaveOutcome saved = file.Ini.Save();
    if (saved) state.CustomCount = count;
    return saved;
}

// Composes a title in the style of the built-in ones: an "EE" mechanism at a planar electrode with
// a resistance and no capacitance gives "(EE), DLSI, Rohm".
std::string CustomExampleTitle(const TCVMechanismParam& p) {
    std::string title = "(" + p.Mechanism + ")";
    title += p.Geometry == kCVGeometrySpherical ? ", DSSI" : ", DLSI";
    if (p.Rohm > 0) title += ", Rohm";
    if (p.Cdl > 0) title += ", Cdl";
    return title;
}

// Steps beyond the mechanism's own are left out, since they may hold values of an earlier, longer
// mechanism. Texts, z and geometry must be identical, while the float fields go through SameCV.
bool CompareCVMechanisms(const TCVMechanismParam& a, const TCVMechanismParam& b) {
    if (a.Mechanism != b.Mechanism) return false;
    const int nE = std::min<int>(CountElectronTransfers(a.Mechanism), kCVMaxSteps);
    for (int k = 0; k < nE; ++k) {
        const auto &x = a.Steps[static_cast<size_t>(k)], &y = b.Steps[static_cast<size_t>(k)];
        if (x.z != y.z || !SameCV(x.E0, y.E0) || !SameCV(x.k0, y.k0) || !SameCV(x.af, y.af) ||
            !SameCV(x.CA0, y.CA0) || !SameCV(x.CB0, y.CB0) || !SameCV(x.DA, y.DA) || !SameCV(x.DB, y.DB))
            return false;
    }
    return a.Geometry == b.Geometry && SameCV(a.Radius, b.Radius) && SameCV(a.Temperature, b.Temperature) &&
           SameCV(a.Rohm, b.Rohm) && SameCV(a.Cdl, b.Cdl);
}

// On a page other than kCVSimPage two sets with different scans count as equal, because only the
// mechanism part is compared.
bool CompareCVsimParams(const TCVsimParam& a, const TCVsimParam& b, int page) {
    if (!CompareCVMechanisms(a, b)) return false;
    if (page != kCVSimPage) return true;
    return a.ScanType == b.ScanType && SameCV(a.Rate, b.Rate) && SameCV(a.Ei, b.Ei) && SameCV(a.E1, b.E1) &&
           SameCV(a.E2, b.E2) && a.Scans == b.Scans && a.PointsPerScan == b.PointsPerScan &&
           a.AddNoise == b.AddNoise && a.INoiseUnit == b.INoiseUnit && SameCV(a.INoise, b.INoise) &&
           SameCV(a.EweNoise, b.EweNoise);
}

// Returns the lowest matching index, so a custom example equal to a built-in one is found as the
// built-in one; -1 means no match. The custom range comes from `state`, which is not refreshed
// here.
int FindCVsimExample(const TCVExamplesState& state, const TCVsimParam& p, int page) {
    const auto same = [&](const TCVsimParam& example) {
        return page == kCVSimPage ? CompareCVsimParams(p, example, page) : CompareCVMechanisms(p, example);
    };
    for (int i = 0; i < kCVBuiltInExamples; ++i) {
        TCVsimParam example;
        if (LoadCVsimExample(state, i, page, example) && same(example)) return i;
    }
    // The examples file is read once for all the custom examples.
    TCVExamplesFile file;
    if (!file.Usable()) return -1;
    for (int i = kCVBuiltInExamples; i < kCVBuiltInExamples + state.CustomCount; ++i) {
        TCVsimParam example;
        ReadCustomSettings(file.Ini, i, page, example);
        if (same(example)) return i;
    }
    return -1;
}

// Appends to `list` without clearing it, so a caller can put its own lines first. Values are
// converted from the engine's units to the ones shown: 1e-5 mol/cm3 appears as 0.01 mol/L and 2e-6
// F as 2 uF.
void CVsimParamsToText(const TCVsimParam& p, std::vector<std::string>& list, int page) {
    static const char* const kSpecies = "ABCDEF";
    // The cap keeps p.Steps[k] and kSpecies[k + 1] in range: five steps use the six letters A to
    // F. An unknown mechanism has no steps, and the text goes straight to the setup.
    const int nE = std::min<int>(CountElectronTransfers(p.Mechanism), kCVMaxSteps);
    list.push_back("Mechanism: " + p.Mechanism);
    for (int k = 0; k < nE; ++k) {
        const TCVstepParam& s = p.Steps[static_cast<size_t>(k)];
        list.push_back(nE == 1 ? "E:" : "E" + std::to_string(k + 1) + ":");
        list.push_back("   Reaction:");
        // The product of one step is the reactant of the next: step 1 runs from A to B, step 3
        // from C to D.
        const std::string x(1, kSpecies[k]), y(1, kSpecies[k + 1]);
        list.push_back(s.z < 0 ? "      Reduction: " + x + " + ze <-> " + y
                               : "      Oxydation: " + x + " <-> " + y + " + ze");
        list.push_back("      z = " + std::to_string(std::abs(s.z)));
        list.push_back("      E0 = " + CVSig(s.E0) + " V");
        list.push_back("      k0 = " + CVSig(s.k0) + " cm.s-1");
        list.push_back("      af = " + CVSig(s.af));
        list.push_back("   Species:");
        if (k == 0) {
            list.push_back("      CA0 = " + CVSig(s.CA0 * 1000.0) + " mol.L-1");
            list.push_back("      CB0 = " + CVSig(s.CB0 * 1000.0) + " mol.L-1");
            list.push_back("      DA = " + CVSig(s.DA) + " cm2.s-1");
            list.push_back("      DB = " + CVSig(s.DB) + " cm2.s-1");
        } else {
            // Only the product's coefficient is new here; the reactant's was listed as the product
            // of the step before.
            list.push_back("      D" + y + " = " + CVSig(s.DB) + " cm2.s-1");
        }
    }
    list.push_back("Setup:");
    list.push_back("   Electrode:");
    if (p.Geometry == kCVGeometryLinear) list.push_back("      Geometry = Linear Semi-infinite");
    if (p.Geometry == kCVGeometrySpherical) list.push_back("      Geometry = Spherical Semi-infinite");
    list.push_back("      Radius = " + CVSig(p.Radius) + " cm");
    list.push_back("      Surface = " + CVSig(ElectrodeSurface(p.Geometry, p.Radius)) + " cm2");
    list.push_back("   Experimental Conditions:");
    list.push_back("      Temperature = " + CVSig(p.Temperature) + " deg");
    list.push_back("      Rohm = " + CVSig(p.Rohm) + " Ohm");
    list.push_back("      double layer capacity = " + CVSig(p.Cdl * 1e6) + " uF");
    if (page != kCVSimPage) return;
    // Worked out only for the scan page, from a copy of nothing but the parameters. BuildCVScan
    // may still cut the number of points at the end of the last sweep, hence the "~" in the text.
    const TCVsimGrid grid = ComputeCVGrid(p);
    list.push_back("   Potential Scan:");
    if (p.ScanType == kCVScanSinusoidal) {
        list.push_back("      Scan type = Sinusoidal");
        list.push_back("      Frequency = " + CVSig(p.Rate) + " Hz");
    } else {
        list.push_back("      Scan type = Linear");
        list.push_back("      Scan rate = " + CVSig(p.Rate) + " V.s-1");
    }
    list.push_back("      Ei = " + CVSig(p.Ei) + " V");
    list.push_back("      E1 = " + CVSig(p.E1) + " V");
    list.push_back("      E2 = " + CVSig(p.E2) + " V");
    list.push_back("      Number of scans = " + std::to_string(p.Scans));
    list.push_back("   Sampling:");
    list.push_back("      Number of points per scan = " + std::to_string(p.PointsPerScan));
    list.push_back("      Total number of points ~ " + std::to_string(grid.n));
    // Left out for a sinusoidal scan, whose potential does not change by equal steps.
    if (p.ScanType != kCVScanSinusoidal) {
        list.push_back("      Sampling time = " + foundation::FormatValueUnit(3, "m", "s", grid.dt * 1000));
        list.push_back("      Potential steps = " + foundation::FormatValueUnit(3, "m", "V", grid.dE * 1000));
    }
    list.push_back("   Noise:");
    list.push_back(std::string("      Add noise = ") + (p.AddNoise ? "Yes" : "No"));
    // The current noise is held in mA and converted to the unit chosen for display; the potential
    // noise is held in V, so 0.002 is shown as 2 mV. Both are listed even when no noise is added.
    list.push_back(
        "      Noise level = " + CVSig(p.INoise * foundation::MilliAmpToCurrentUnit(p.INoiseUnit)) + " " +
        foundation::CurrentUnitName(p.INoiseUnit) + ", " + CVSig(p.EweNoise * 1000.0) + " mV");
}

} // namespace lu::simulation
