#pragma once
// What the graph windows let the program or its tests put in place of their own modal windows (bound by
// tests; the program leaves them unbound), and what they need of later subsystems (bound by the
// program). Unbound seams give the answer beside them.
#include "platform/Seam.h"

#include <functional>
#include <vector>

class QTreeWidget;

namespace lu::graphs {

class TGraphPropertiesWin; // graphs/windows/ui/GraphPropertiesWin.h

// The item data role under which the leaves of the technique tree carry their experiment code
// (Qt::UserRole + 1, as the technique selection pane fills it).
inline constexpr int kTechListCodeRole = 0x0100 + 1;

struct TGraphWinServices : platform::TSeamList {
    TGraphWinServices() : TSeamList("graphwin") {}

    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    // Shows the opened graph properties window modally; the dialog's result. Unbound: exec().
    TSeam<std::function<int(TGraphPropertiesWin& window)>> GraphPropertiesModal{
        *this, "graphwin.GraphPropertiesModal", ESeam::Optional};
    // The frequency choice of the impedance representations: the offered frequencies in, the checked
    // ones out; false when cancelled. Unbound: the frequency dialog.
    TSeam<std::function<bool(const std::vector<float>& offered, std::vector<float>& checked)>>
        ChooseFrequencies{*this, "graphwin.ChooseFrequencies", ESeam::Optional};
    // Empties the tree and fills it with a copy of the technique selection pane's tree (every branch
    // but "<None>"), each leaf holding its experiment code under kTechListCodeRole. Unbound: the tree
    // stays empty.
    TSeam<std::function<void(QTreeWidget* tree)>> TechniqueList{*this, "graphwin.TechniqueList",
                                                                ESeam::Required};
};

TGraphWinServices& GraphWinServices();

} // namespace lu::graphs
