#include "graphs/model/GraphModel.h"

#include "foundation/UserSettings.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/TraceFilters.h"

namespace lu::graphs {

void InitialiseGraphModel() {
    InitialiseGraphRepresentations();
    InitialiseTechRepresentations();
    InitialiseFormulaParser();
    InitialiseGraphOptions();
    MaxTimeDisplayed().Clear();
    GraphSetupList().Clear();
}

void LoadGraphTypes() {
    // The graph type new graphs start from is a user setting (kept within the list by the loading).
    GraphSetupList().CurrentIndex = foundation::UserSettings().DefaultGraphType;
    GraphSetupList().LoadPredefinedStyles();
}

void FinaliseGraphModel() {
    GraphSetupList().SaveToProgramFolder();
    GraphSetupList().SaveToWindowsFolder();
    GraphSetupList().Clear();
    FinaliseFormulaParser();
}

} // namespace lu::graphs
