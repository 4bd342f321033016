#pragma once
// What the graph windows let the program or its tests put in place of their own modal windows (bound by
// tests; the program leaves them unbound), and what they need of later subsystems (bound by the
// program). Unbound seams give the answer beside them.
#include "platform/Seam.h"

#include <functional>
#include <vector>

class QPrinter;
class QTreeWidget;

namespace lu::graphs {

class TGraphPropertiesWin; // graphs/windows/ui/GraphPropertiesWin.h
class TfWarnSufMassWin;    // graphs/windows/ui/WarnSurf.h
class TSettingWin;         // graphs/windows/ui/SettingWin.h
class TTeePrintFrm;        // graphs/windows/ui/TeePrint.h
class TReportWin;          // graphs/windows/ui/ReportWin.h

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
    // Shows the filled surface and mass editor modally; the dialog's result. Unbound: exec().
    TSeam<std::function<int(TfWarnSufMassWin& window)>> SurfaceMassModal{*this, "graphwin.SurfaceMassModal",
                                                                         ESeam::Optional};
    // Shows the filled LOG viewer modally. Unbound: exec().
    TSeam<std::function<int(TSettingWin& window)>> SettingWinModal{*this, "graphwin.SettingWinModal",
                                                                   ESeam::Optional};
    // The print dialog on the printer (its choice and settings); true when confirmed. Unbound: the
    // platform's print dialog.
    TSeam<std::function<bool(QPrinter& printer)>> PrintDialog{*this, "graphwin.PrintDialog", ESeam::Optional};
    // Shows the filled print dialog of a chart modally. Unbound: exec().
    TSeam<std::function<int(TTeePrintFrm& window)>> PrintModal{*this, "graphwin.PrintModal", ESeam::Optional};
    // The page set-up of the printer; true when confirmed. Unbound: the platform's page set-up dialog.
    TSeam<std::function<bool(QPrinter& printer)>> PageSetupDialog{*this, "graphwin.PageSetupDialog",
                                                                  ESeam::Optional};
    // Shows the loaded report window modally. Unbound: exec().
    TSeam<std::function<int(TReportWin& window)>> ReportModal{*this, "graphwin.ReportModal", ESeam::Optional};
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
