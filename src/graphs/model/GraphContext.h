#pragma once
// The saved state of a graph window, graph by graph: the data files each graph shows and its graph
// record. The experiment browser keeps one window context per channel graph window so that the window
// can be rebuilt the same way; the window compares a context with the one it holds before reloading.
#include <array>
#include <string>
#include <vector>

#include "graphs/model/GraphSetup.h"

namespace lu::graphs {

struct TGraphContext {
    std::vector<std::string> FileNames; // one data file name per entry
    TGraphSetup Setup{};                // all zero after Clear (not the defaults of a new graph)
    void Clear();
};

class TGraphWinContext {
public:
    TGraphWinContext() { Clear(); }
    std::array<TGraphContext, 4> Contexts; // graphs 1 to 4
    int UsedGraphs = 0;                    // how many graphs the window had

    // Removes these files (without regard to case) from every file list (a technique, and so the data
    // files it recorded, a file per channel, left the experiment), and with them the files the analyses
    // made from them beside them ("<name>_zfit.kxp", "<name>_kk.kxp", ...).
    void DeleteFiles(const std::vector<std::string>& names);
    void DeleteAllFiles();
    void Clear();
    // Same used-graph count and, for each used graph, the same record (byte for byte) and the same
    // file names (without regard to case).
    bool IsSame(const TGraphWinContext& other) const;
};

} // namespace lu::graphs
