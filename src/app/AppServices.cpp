#include "app/AppServices.h"

#include "app/AppStartup.h"
#include "analysis/AnalysisSession.h"
#include "analysis/Services.h"
#include "analysis/ui/AnalysisResults.h"
#include "analysis/ui/DeleteShotsDialog.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/FileSettingsLoader.h"
#include "datafiles/Services.h"
#include "editors/Services.h"
#include "instruments/CvLinearCycles.h"
#include "experiments/LuExperiment.h"
#include "experiments/Services.h"
#include "experiments/ui/CurrentLimitBoardsForm.h"
#include "experiments/ui/ExperimentSelectionFrame.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/DebugSwitches.h"
#include "foundation/LuFolders.h"
#include "foundation/LuLOG.h"
#include "foundation/Services.h"
#include "foundation/WindowMessages.h"
#include "foundation/ui/DebugForm.h"
#include "foundation/ui/ExceptionForm.h"
#include "graphs/model/Services.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/TraceFilters.h"
#include "graphs/model/ui/Calculator.h"
#include "graphs/model/ui/PtsSelection.h"
#include "graphs/windows/ScreenRatio.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/AnalysisTargets.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/Ondlib_func.h"
#include "instruments/Services.h"
#include "platform/Services.h"
#include "platform/ui/QtInputQueryService.h"
#include "simulation/SimulationServices.h"
#include "simulation/SimulationSession.h"
#include "simulation/ui/ZFitPage.h"
#include "simulation/ui/ZSimPage.h"
#include "simulation/ui/CVSimPage.h"
#include "simulation/ui/CVFitPage.h"
#include "simulation/ui/KramersKronigPage.h"
#include "simulation/ui/MottSchottkyPage.h"
#include "catalogue/Services.h"
#include "techniques/history/LayoutConverters.h"
#include "techniques/model/Services.h"
#include "techniques/model/TechniqueVariables.h"
#include "textio/TextDataConverter.h"
#include "textio/ui/ImportTextWin.h"
#include "textio/TextDataExport.h"
#include "textio/SettingsDescription.h"
#include "textio/SettingsTextReader.h"
#include "datafiles/SettingsModule.h"
#include "textio/ui/ExpTextWin.h"
#include "catalogue/TechniqueTables.h"

#include <QPointer>

#include <algorithm>

namespace lu::app {

namespace {

// The factory of a simulation tool's page: the page also gets the program's simulation session.
template <auto Make>
analysis::TAnalysisPageFactory SimulationPage(simulation::TSimulationSession& simulation) {
    return [&simulation](analysis::TAnalysisSession& session, QWidget* parent) {
        return Make(session, simulation, parent);
    };
}

// Where the active graph is on the screen (empty when none is shown): the windows asking about its
// points keep off it.
QRect ActiveGraphArea(TProgram& program) {
    const QWidget* graph =
        graphs::TGraphAnalysisTarget::GraphOf(program.AnalysisSession().Targets().ActiveGraph());
    if (!graph || !graph->isVisible()) return {};
    return QRect(graph->mapToGlobal(QPoint(0, 0)), graph->size());
}

} // namespace

void InstallServices(TProgram& program) {
    // Platform: the user's dialogs and the event loop's delivery of posted messages.
    auto& platformSeams = platform::PlatformServices();
    platformSeams.MessageBoxes.Bind(&program.MessageBoxes());
    platformSeams.FileChoosers.Bind(&program.FileChoosers());
    platformSeams.DeliveryScheduler.Bind(&foundation::DeliverOnApplicationThread);
    platformSeams.InputQueries.Bind(&platform::QtInputQueries());

    // Foundation: the error dialog and what the graph model, the instruments and the impedance tools
    // know of names.
    auto& foundationSeams = foundation::FoundationServices();
    foundationSeams.ErrorDialog.Bind(&foundation::ShowErrorDialog);
    foundationSeams.UserRepresentationName.Bind(&graphs::IsUserRepresentationName);
    foundationSeams.CircuitParamName.Bind(&simulation::CheckParamName);
    foundationSeams.AccessoryNames.Bind(&instruments::AccessoryNames);

    // Technique catalogue: the settings of data files.
    catalogue::CatalogueServices().FileSettingsLoader.Bind(&datafiles::DataFileSettingsLoader());

    // Data files: parameter blocks of older layouts, the predefined graph styles that the clean-up of
    // companions keeps, the names of the current ranges in the settings listings, and the text copy of
    // a recorded file (its channel's automatic text export) with the recording's start.
    auto& dataSeams = datafiles::DataFilesServices();
    dataSeams.ParamConverters.Bind(&history::FindLayoutConverter);
    dataSeams.IsPredefinedStyleFile.Bind(
        [](const std::string& fileName) { return graphs::GraphSetupList().IsPredefinedStyleFile(fileName); });
    dataSeams.CurrentRangeName.Bind([](int entry) { return instruments::CurrentRangeName(entry); });
    // Other vendors' text files open through an import into a temporary data file.
    dataSeams.TextDataConverter.Bind(&textio::TextDataConverter());
    dataSeams.WriteTextDataFile.Bind(
        [](const std::string& dataFile, const std::string& textFile, double start) {
            textio::TTextExportRequest request;
            request.StartTime = start;
            return textio::WriteTextDataFile(textFile, dataFile, request);
        });

    // Technique model: the live cycle numbers of CV-linear files, the standard axes of a technique,
    // and the control library's number converter when the library is there.
    auto& techSeams = techniques::TechModelServices();
    techSeams.CycleDetectorMaker.Bind(&instruments::MakeCycleDetectionCVA);
    techSeams.RepresentationAxes.Bind(&experiments::StandardAxesOfTechnique);

    // Graph model: the windows it asks.
    auto& graphSeams = graphs::GraphModelServices();
    graphSeams.FormulaEditor.Bind(&graphs::ExecuteFormulaEditor);
    graphSeams.FileRunning.Bind(&experiments::IsFileOfRun);
    graphSeams.GraphChange.Bind(&experiments::UpdateGraphToolbar);
    graphSeams.InstalledFont.Bind(&graphs::IsInstalledFontName);
    graphSeams.PointsSelection.Bind([&program](graphs::TTrace* trace, bool allowAll) {
        return graphs::ShowPointsSelection(trace, allowAll, ActiveGraphArea(program));
    });
    graphSeams.SaveDataFileChooser.Bind(&graphs::ExecuteSaveDataFileDialog);
    graphSeams.TechniqueVariables.Bind(&techniques::TechniqueProvidesVariable);
    // The analysis menu's entries closed by the program's mode and build switches.
    graphSeams.ToolOffer.Bind([&program] { return program.ToolOffer(); });
    // The surface and mass editor: from the chart command, and after a rebuild that needed values
    // never given (queued, never from inside the rebuild).
    graphSeams.SurfaceMassEditor.Bind(&graphs::EditSurfaceMass);
    graphSeams.SurfaceMassRequested.Bind(&graphs::QueueSurfaceMassRequests);
    // The LOG viewer's and the print page's texts: a file's settings, its history and text logs.
    graphSeams.WriteFileSettings.Bind([](datafiles::TSettingsOutput& out, const std::string& dataFile) {
        return textio::WriteFileSettings(catalogue::TechniqueTables(), out, dataFile, std::string(), false);
    });
    graphSeams.HistoryWriter.Bind([](datafiles::TSettingsOutput& out, const std::string& dataFile) {
        datafiles::TExtDevConfig extDevice;
        datafiles::TTextIDstrDynArray customUnits;
        datafiles::LoadFileExtDevice(dataFile, extDevice);
        datafiles::LoadFileCustomUnits(dataFile, customUnits);
        return std::unique_ptr<datafiles::ISettingsHistoryWriter>(
            std::make_unique<textio::TSettingsHistoryWriter>(catalogue::TechniqueTables(), out,
                                                             datafiles::kLogFileHeader, std::string(),
                                                             extDevice, customUnits));
    });
    graphSeams.HistoryReader.Bind([] {
        return std::unique_ptr<datafiles::ISettingsHistoryReader>(
            std::make_unique<textio::TSettingsHistoryReader>());
    });
    graphSeams.TextExport.Bind(
        [](const std::string& dataFile, const std::string& textFile, std::string* failure) {
            return textio::WriteTextDataFile(textFile, dataFile, textio::TTextExportRequest{}, failure);
        });
    // Graph windows: the technique tree of the representations' technique choice.
    graphs::GraphWinServices().TechniqueList.Bind(&experiments::TfTechniqueSelection_GetTechList);

    // Experiments: the dialogs of a run, the graph windows, the online check and the stack runs'
    // maximum displayed times.
    auto& experimentSeams = experiments::ExperimentsServices();
    experimentSeams.SaveFileChooser.Bind(&experiments::QtSaveFileChooser());
    experimentSeams.ExperimentSelectionDialog.Bind(&experiments::ExecuteExperimentSelection);
    experimentSeams.GraphWindows.Bind(&program.GraphWindows());
    experimentSeams.InternetManager.Bind(&program.Internet());
    experimentSeams.ClearMaxTimes.Bind([] { graphs::MaxTimeDisplayed().Clear(); });
    experimentSeams.SetMaxTimeOfFile.Bind([](const std::string& fileName, double time_s) {
        graphs::MaxTimeDisplayed().SetMaxTimeOfFile(fileName, time_s);
    });
    experimentSeams.SetMaxTimeFiles.Bind(
        [](const std::vector<std::string>& fileNames) { graphs::MaxTimeDisplayed().SetFiles(fileNames); });

    // Technique forms: the matrix configuration the experiment keeps for a multiplexer technique.
    editors::EditorsServices().MatrixConfigOf.Bind(
        [](const techniques::TTechnique& technique) -> editors::TMatrixConfig* {
            experiments::TExperimentList& list = experiments::ExperimentList();
            for (int32_t i = 0; i < list.Count(); ++i)
                if (experiments::TExperiment* experiment = list.GetItem(i))
                    for (int32_t k = 0; k < experiment->Techniques().Count(); ++k)
                        if (experiment->Techniques().GetItem(k) == &technique)
                            return &experiment->MatrixConfigOf(technique);
            return nullptr;
        });
}

void InstallWindowServices(TProgram& program) {
    experiments::TfMainForm& form = program.MainForm();
    const platform::TWindowHandle mainWindow = form.Handle();
    const platform::TWindowHandle curValues = form.CurValuesHandle();
    program.Internet().MainWindow = mainWindow;

    if (foundation::TfDebugForm* debug = form.DebugForm())
        foundation::FoundationServices().DebugLines.Bind(debug->LineReceiver());
    if (const instruments::TOndlibApi* api = instruments::Ondlib())
        techniques::TechModelServices().NumericConverter.Bind(api->Vr_ConvertNumericIntoSingle);

    QPointer<experiments::TfMainForm> guarded(&form);
    graphs::GraphModelServices().CursorValues.Bind(
        [guarded](const std::string& x, const std::string& y1, const std::string& y2) {
            if (guarded) guarded->DisplayCursorValues(x, y1, y2);
        });

    instruments::InstrumentsServices().ErrorMessageWindow.Bind(mainWindow);
    instruments::InstrumentsServices().CurValuesWindow.Bind(curValues);
    auto& experimentSeams = experiments::ExperimentsServices();
    experimentSeams.MainWindow.Bind(mainWindow);
    experimentSeams.CurValuesWindow.Bind(curValues);
    experimentSeams.OnlineCheckWindows.Bind(form.OnlineCheckWindows());
    experimentSeams.CurrentLimitForm.Bind(&experiments::ShowCurrentLimitBoardsForm);
    experimentSeams.ImportDataFileWindow.Bind([guarded] {
        textio::ExecuteImportTextWin(guarded.data(), [guarded](const std::string& file) {
            if (guarded) guarded->ShowFilesInGraphPane({file});
        });
    });
    experimentSeams.CloseToolWindows.Bind([] {
        if (analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow(); window && window->isVisible())
            window->close();
    });

    // The chart's "Export As text...": the text export window with the traces' data files, modal.
    graphs::GraphModelServices().TextExportWindow.Bind([guarded](const std::vector<std::string>& files) {
        textio::TExpTextWin window(guarded);
        window.ClearFileList();
        for (const std::string& file : files)
            window.AddFile(file);
        window.exec();
    });
    // The analysis window, opened from the graph windows' Analysis menus.
    analysis::TAnalysisSession& session = program.AnalysisSession();
    graphs::GraphModelServices().ShowAnalysis.Bind(
        [&session, guarded](int tool) { analysis::ShowAnalysis(session, tool, guarded.data()); });
    // The simulation pages share the program's simulation session.
    simulation::TSimulationSession& simulationSession = program.SimulationSession();
    analysis::AnalysisServices().CVSimPage.Bind(
        SimulationPage<&simulation::MakeCVSimPage>(simulationSession));
    analysis::AnalysisServices().CVFitPage.Bind(
        SimulationPage<&simulation::MakeCVFitPage>(simulationSession));
    graphs::GraphModelServices().AnalysisCalculate.Bind(
        [](bool autoCalc) { analysis::AnalysisCalculate(autoCalc); });
    graphs::GraphModelServices().UpdateAnalysisSelection.Bind([] { analysis::UpdateAnalysisSelection(); });
    // The shot tools of the kinetics mode.
    graphs::GraphModelServices().ShowDeleteShots.Bind(
        [&session] { analysis::ShowDeleteShots(session.Targets()); });
    graphs::GraphModelServices().AverageShots.Bind([&session] { analysis::AverageShots(session.Targets()); });
    graphs::GraphModelServices().ShowAnalysisResults.Bind(
        [&session] { analysis::ShowAnalysisResults(session.Targets()); });
    analysis::AnalysisServices().ResultsPrintSetup.Bind(&analysis::ResultsPrintDialog);
    analysis::AnalysisServices().ResultsShowModal.Bind(&analysis::ExecResultsWindow);
    // The print page's analysis column: the results of the open analysis window's current tool.
    graphs::GraphModelServices().AnalysisResultsText.Bind(
        [](std::string& text) { return analysis::AnalysisWindowResultsText(text); });
    // The impedance pages of the analysis window.
    analysis::AnalysisServices().ZFitPage.Bind(SimulationPage<&simulation::MakeZFitPage>(simulationSession));
    analysis::AnalysisServices().ZSimPage.Bind(SimulationPage<&simulation::MakeZSimPage>(simulationSession));
    analysis::AnalysisServices().KramersKronigPage.Bind(&simulation::MakeKramersKronigPage);
    analysis::AnalysisServices().MottSchottkyPage.Bind(&simulation::MakeMottSchottkyPage);
}

namespace {

// The subsystems' seam lists in start-up order. A list made by a subsystem left out here still comes,
// after these: no seam escapes the start-up check or the unbinding.
std::vector<platform::TSeamList*> SeamListsInStartupOrder() {
    std::vector<platform::TSeamList*> lists = {
        &platform::PlatformServices(),       &foundation::FoundationServices(),
        &catalogue::CatalogueServices(),     &datafiles::DataFilesServices(),
        &techniques::TechModelServices(),    &instruments::InstrumentsServices(),
        &graphs::GraphModelServices(),       &graphs::GraphWinServices(),
        &experiments::ExperimentsServices(), &editors::EditorsServices(),
        &analysis::AnalysisServices()};
    for (platform::TSeamList* list : platform::SeamLists())
        if (std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
    return lists;
}

} // namespace

void RemoveServices() {
    const std::vector<platform::TSeamList*> lists = SeamListsInStartupOrder();
    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
        (*it)->UnbindAll();
}

std::vector<platform::TSeamState> AllSeams() {
    std::vector<platform::TSeamState> all;
    for (const platform::TSeamList* list : SeamListsInStartupOrder()) {
        const auto states = platform::SeamStates(list->Seams());
        all.insert(all.end(), states.begin(), states.end());
    }
    return all;
}

std::vector<std::string> UnboundRequiredSeams() {
    std::vector<std::string> names;
    for (const platform::TSeamState& s : AllSeams())
        if (s.Required && !s.Bound) names.push_back(s.Name);
    return names;
}

std::vector<std::string> PendingSeams() {
    std::vector<std::string> names;
    for (const platform::TSeamState& s : AllSeams())
        if (s.Kind == platform::ESeam::Pending) names.push_back(s.Name);
    return names;
}

void LogPendingSeams() {
    if (!foundation::DebugMode()) return;
    for (const std::string& name : PendingSeams())
        foundation::WriteLogMessage("Info", std::string(kPendingSeamLine) + name);
}

} // namespace lu::app
