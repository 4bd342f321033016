#pragma once
// Ready-made CV simulation settings: 13 built-in examples and the user's custom examples, kept in section
// "CVsim" of the examples file (SimulationSettingsPath) under the key prefix "Custom" + n + ".". Index
// 0..12 are the built-in examples, 13 + n - 1 custom example n; lists show index + 1. Without the
// examples file custom examples are neither read nor written. Also the parameter description text that
// the results text and the examples window show.
#include "platform/IniFile.h"
#include "simulation/CVSimEngine.h"

#include <string>
#include <vector>

namespace lu::simulation {

inline constexpr int kCVBuiltInExamples = 13;
inline constexpr int kCVMaxCustomExamples = 10000;
inline constexpr int kCVSimPage = 25, kCVFitPage = 26;

// What the pages and the examples window share while the program runs (held by the simulation session).
struct TCVExamplesState {
    int SelectedIndex = 0;
    int OpeningPage = kCVSimPage;
    int CustomCount = 0;
};

// "CVsimEx_NbCustom" of the examples file, bounded to 0..10 000; 0 without the file. Also stored in
// state.CustomCount.
int ReadCustomExampleCount(TCVExamplesState& state);

// Fills the record with example `index`: a built-in one overwrites the fields it defines, a custom one
// reads its mechanism keys and, for page 25, its scan keys (missing keys give the reader defaults).
// False for an index that names no example (custom examples beyond state.CustomCount included; the
// record is then unchanged).
bool LoadCVsimExample(const TCVExamplesState& state, int index, int page, TCVsimParam& p);
std::string CVsimExampleTitle(int index);
// The titles of every example of the list (built-in and state.CustomCount custom ones), from one reading
// of the examples file.
std::vector<std::string> CVsimExampleTitles(const TCVExamplesState& state);
// Lines joined by CR LF.
std::string CVsimExampleComments(int index);

enum class ECVExampleWrite { Settings = 0, Count = 1, Title = 2, Comments = 3 };
struct TCVExampleData {
    const TCVsimParam* Params = nullptr; // Settings
    int Page = kCVSimPage;               // Settings: page 25 writes the scan keys too
    int Count = 0;                       // Count
    std::string Text;                    // Title, Comments
};
// Writes one thing of custom example `index` (or the count). Not saved, with why, when the file is
// missing, too large or unreadable (it is then left as it was) or writing fails.
platform::TSaveOutcome WriteCVsimExample(int index, ECVExampleWrite what, const TCVExampleData& data);
// Deletes every key of custom example `index`: a number behind the count may still hold the keys of an
// example removed before, which an example written there anew must not inherit (one written from the
// CV Fit page writes no scan keys and would load the removed one's scan). Not saved as above.
platform::TSaveOutcome ClearCustomCVsimExample(int index);
// Adds a custom example after the last one (state.CustomCount + 1, read from the file first) in one write:
// its number cleared of a removed example's keys, its settings (page 25 writes the scan keys too), its
// title and the new count. Not saved as above; state.CustomCount grows only when saved.
platform::TSaveOutcome AddCustomCVsimExample(TCVExamplesState& state, const TCVsimParam& p, int page,
                                             const std::string& title);
// Removes custom example `index`: the later ones move down one number (mechanism and scan settings,
// title, comments) and the count decreases. The keys of the former last example stay behind the count.
// Not saved for an index that names no custom example or a file that cannot be written.
platform::TSaveOutcome RemoveCustomCVsimExample(TCVExamplesState& state, int index);

std::string CustomExampleTitle(const TCVMechanismParam& p);
bool CompareCVMechanisms(const TCVMechanismParam& a, const TCVMechanismParam& b);
bool CompareCVsimParams(const TCVsimParam& a, const TCVsimParam& b, int page);
// The first example (built-ins, then customs) equal to the settings, or -1.
int FindCVsimExample(const TCVExamplesState& state, const TCVsimParam& p, int page);

// The description lines of the settings; page 26 stops after the experimental conditions.
void CVsimParamsToText(const TCVsimParam& p, std::vector<std::string>& list, int page);

} // namespace lu::simulation
