/*
 * Keeps a graph window's saved state in step with its data files: it drops removed files, closes
 * the gaps left by graphs they emptied, and tells whether two saved states match. Lower and
 * IsMadeFrom decide which names go with a removed file; DeleteFiles applies them to the contexts
 * and then packs the remaining graphs to the front. UsedGraphs says how many leading contexts
 * count, so DeleteFiles sets it last and IsSame looks no further.
 */
#include "graphs/model/GraphContext.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "foundation/LuException.h"

namespace lu::graphs {

namespace {
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A file an analysis made from `source` beside it: "<source's name>_<tool...>.kxp" (a fit's or a
// transform's result, a processed copy).
bool IsMadeFrom(const std::string& name, const std::string& source) {
    const std::string n = Lower(name), s = Lower(source);
    const size_t dot = s.find_last_of('.'), slash = s.find_last_of("/\\");
    // A dot before the last slash belongs to a folder, so the whole name is then the stem:
    // "d.1/run" stays as it is, while "d/run.dat" gives "d/run".
    const std::string stem =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? s : s.substr(0, dot);
    constexpr std::string_view kProcessed = ".kxp";
    // The length test demands at least one character between "_" and ".kxp" and keeps
    // n[stem.size()] in range. For the stem "run", "run_fit.kxp" matches but "run_.kxp" (8
    // characters, not more than 3 + 1 + 4) does not.
    return n.size() > stem.size() + 1 + kProcessed.size() && n.compare(0, stem.size(), stem) == 0 &&
           n[stem.size()] == '_' && n.find_first_of("/\\", stem.size()) == std::string::npos &&
           n.compare(n.size() - kProcessed.size(), kProcessed.size(), kProcessed) == 0;
}
} // namespace

void TGraphContext::Clear() {
    FileNames.clear();
    Setup = TGraphSetup{};
}

void TGraphWinContext::DeleteFiles(const std::vector<std::string>& names) {
    foundation::GuardedVoid("TGraphWinContext", "DeleteFiles", {}, [&] {
        // The files the analyses made from the technique's files go with them.
        std::array<bool, 4> emptied{};
        for (size_t k = 0; k < Contexts.size(); ++k) {
            TGraphContext& c = Contexts[k];
            // A graph that had no files beforehand does not count as emptied and so stays.
            const bool had = !c.FileNames.empty();
            for (const std::string& source : names)
                std::erase_if(c.FileNames, [&](const std::string& name) {
                    return Lower(name) == Lower(source) || IsMadeFrom(name, source);
                });
            emptied[k] = had && c.FileNames.empty();
        }
        // A graph that showed only those files goes with them; the window keeps one graph.
        const int used = std::clamp(UsedGraphs, 0, static_cast<int>(Contexts.size()));
        std::vector<TGraphContext> kept;
        for (int k = 0; k < used; ++k)
            if (!emptied[static_cast<size_t>(k)]) kept.push_back(Contexts[static_cast<size_t>(k)]);
        if (kept.empty() && used > 0) kept.push_back(Contexts[0]);
        // With three used graphs and the second emptied, the third moves to place two, place three
        // is cleared and UsedGraphs becomes 2.
        for (int k = 0; k < used; ++k) {
            TGraphContext& c = Contexts[static_cast<size_t>(k)];
            if (k < static_cast<int>(kept.size()))
                c = kept[static_cast<size_t>(k)];
            else
                c.Clear();
        }
        if (used > 0) UsedGraphs = static_cast<int>(kept.size());
    });
}

void TGraphWinContext::DeleteAllFiles() {
    for (TGraphContext& c : Contexts)
        c.FileNames.clear();
}

void TGraphWinContext::Clear() {
    for (TGraphContext& c : Contexts)
        c.Clear();
}

bool TGraphWinContext::IsSame(const TGraphWinContext& other) const {
    return foundation::Guarded("TGraphWinContext", "IsSame", {}, false, [&] {
        if (UsedGraphs != other.UsedGraphs) return false;
        const int used = std::clamp(UsedGraphs, 0, static_cast<int>(Contexts.size()));
        for (int k = 0; k < used; ++k) {
            const TGraphContext& a = Contexts[static_cast<size_t>(k)];
            const TGraphContext& b = other.Contexts[static_cast<size_t>(k)];
            if (EncodeGraphSetup(a.Setup) != EncodeGraphSetup(b.Setup)) return false;
            std::string ta, tb;
            // The line ends keep entries apart, so {"ab"} and {"a", "b"} differ; order counts too.
            for (const std::string& n : a.FileNames)
                ta += n + "\r\n";
            for (const std::string& n : b.FileNames)
                tb += n + "\r\n";
            if (Lower(ta) != Lower(tb)) return false;
        }
        return true;
    });
}

} // namespace lu::graphs
