/*
 * Translates between format names and ratios through one table, and holds the current ratio as a
 * global that the settings section loads from and saves to the options. Both lookups scan the
 * table in order and fall back to automatic, so unknown text or an unlisted ratio never fails.
 */
#include "graphs/windows/ScreenRatio.h"

#include "foundation/OptionsFile.h"

#include <cmath>

namespace lu::graphs {
namespace {

struct TFormat {
    const char* Name;
    double Ratio;
};

// "auto" has to stay first: ScreenRatioToName returns entry 0 when no ratio matches.
const TFormat kFormats[] = {{"auto", -1.0}, {"3/2", 1.5},         {"4/3", 4.0 / 3.0}, {"5/4", 1.25},
                            {"9/5", 1.8},   {"16/9", 16.0 / 9.0}, {"16/10", 1.6}};

} // namespace

double CurrentScreenRatio = -1.0;

const std::vector<std::string>& ScreenRatioNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const TFormat& f : kFormats)
            n.emplace_back(f.Name);
        return n;
    }();
    return names;
}

double ScreenRatioFromName(const std::string& name) {
    for (const TFormat& f : kFormats)
        if (name == f.Name) return f.Ratio;
    return -1.0;
}

std::string ScreenRatioToName(double ratio) {
    for (const TFormat& f : kFormats)
        if (std::fabs(f.Ratio - ratio) <= 1e-4) return f.Name;
    return kFormats[0].Name;
}

void InitialiseScreenRatio() {
    CurrentScreenRatio = -1.0;
}

void ApplyScreenRatioName(const std::string& name) {
    CurrentScreenRatio = ScreenRatioFromName(name);
}

std::string CurrentScreenRatioName() {
    return ScreenRatioToName(CurrentScreenRatio);
}

void TScreenRatioSection::Read(const platform::TIniFile& ini) {
    // The default "-1" is no format name, so a missing key ends as automatic through the lookup's
    // fallback.
    ApplyScreenRatioName(foundation::ReadIniText(ini, "Options", "ScreenRatio", "-1"));
}

void TScreenRatioSection::Write(platform::TIniFile& ini) const {
    ini.WriteString("Options", "ScreenRatio", CurrentScreenRatioName());
}

} // namespace lu::graphs
