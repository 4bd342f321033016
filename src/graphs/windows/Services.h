#pragma once
// What the graph windows let the program or its tests put in place of their own modal windows. Bound by
// tests; the program leaves them unbound. Unbound seams give the answer beside them.
#include "platform/Seam.h"

#include <functional>
#include <vector>

namespace lu::graphs {

class TGraphPropertiesWin; // graphs/windows/ui/GraphPropertiesWin.h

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
};

TGraphWinServices& GraphWinServices();

} // namespace lu::graphs
