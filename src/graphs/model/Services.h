#pragma once
// What the graph model needs from the graph windows, the main window and the techniques. Bound by
// the program's start-up (src/app); tests bind their fakes. Unbound seams give the answer beside them.
#include "graphs/model/VariableUnits.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphRepresentation.h"
#include "datafiles/LogHistory.h"
#include "datafiles/ParamValueTexts.h"
#include "foundation/ToolOffer.h"
#include "platform/Seam.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lu::graphs {

class TTeePtsSelectionFrm; // graphs/model/ui/PtsSelection.h
class TTrace;

// What the "Save Data File As" dialog shows; FilterIndex comes back as the user left it.
struct TSaveDataFileRequest {
    std::string Title, Filter, InitialDir, FileName;
    int FilterIndex = 1;
};

struct TGraphModelServices : platform::TSeamList {
    TGraphModelServices() : TSeamList("graphs") {}

    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    // The Calculator dialog. Unbound: a formula cannot be edited (Cancel).
    TSeam<TFormulaEditor> FormulaEditor{*this, "graphs.FormulaEditor", ESeam::Required};
    // Whether a file is being recorded by a run. Unbound: none is.
    TSeam<std::function<bool(const std::string& fileName)>> FileRunning{*this, "graphs.FileRunning",
                                                                        ESeam::Required};
    // The cursor read-out (x, y1, y2) in the main window's status bar. Unbound: not shown.
    TSeam<std::function<void(const std::string&, const std::string&, const std::string&)>> CursorValues{
        *this, "graphs.CursorValues", ESeam::Required};
    // Refreshes the active graph window's tool buttons. Unbound: nothing.
    TSeam<std::function<void()>> GraphChange{*this, "graphs.GraphChange", ESeam::Required};
    // Whether a technique records (or can compute) a variable. Unbound: nothing is judged.
    TSeam<TTechniqueVariableProvider> TechniqueVariables{*this, "graphs.TechniqueVariables", ESeam::Optional};
    // Whether a font is installed. Unbound: none is.
    TSeam<std::function<bool(const std::string& fontName)>> InstalledFont{*this, "graphs.InstalledFont",
                                                                          ESeam::Required};
    // The surface and mass editor of a file, shown modally; it changes the record and, when it can,
    // the file. True when OK changed a value. Unbound: nothing is asked.
    TSeam<std::function<bool(datafiles::TDataFileRec& file)>> SurfaceMassEditor{
        *this, "graphs.SurfaceMassEditor", ESeam::Optional};
    // Told (inside a rebuild) that a trace needs a surface or mass that was never given
    // (TakeSurfaceMassRequests); the graph windows show the editor afterwards. Unbound: nobody is told.
    TSeam<std::function<void()>> SurfaceMassRequested{*this, "graphs.SurfaceMassRequested", ESeam::Optional};

    // The settings description of a data file written to the output; false when the settings cannot
    // be read. Unbound: false.
    TSeam<std::function<bool(datafiles::TSettingsOutput& out, const std::string& dataFile)>>
        WriteFileSettings{*this, "graphs.WriteFileSettings", ESeam::Optional};
    // The writer of a data file's settings history (run information, then the change entries) to the
    // output, with the LOG header. Unbound: none (no history is shown).
    TSeam<std::function<std::unique_ptr<datafiles::ISettingsHistoryWriter>(datafiles::TSettingsOutput& out,
                                                                           const std::string& dataFile)>>
        HistoryWriter{*this, "graphs.HistoryWriter", ESeam::Optional};
    // The reader of a text log beside a text data file. Unbound: none (text logs are not read).
    TSeam<std::function<std::unique_ptr<datafiles::ISettingsHistoryReader>()>> HistoryReader{
        *this, "graphs.HistoryReader", ESeam::Optional};

    // The zone choice of a trace marked in several zones (keeps one zone, or all when allowed); true on
    // OK. Unbound: cancelled.
    TSeam<std::function<bool(TTrace* trace, bool allowAll)>> PointsSelection{*this, "graphs.PointsSelection",
                                                                             ESeam::Optional};

    // Runs the filled zone-choice form (tests drive it instead); true on OK. Unbound: the form is executed
    // modally.
    TSeam<std::function<bool(TTeePtsSelectionFrm& form)>> PointsSelectionForm{
        *this, "graphs.PointsSelectionForm", ESeam::Optional};

    // The save dialog of a data file: the chosen path, or nothing when cancelled. Unbound: cancelled.
    TSeam<std::function<std::optional<std::string>(TSaveDataFileRequest& request)>> SaveDataFileChooser{
        *this, "graphs.SaveDataFileChooser", ESeam::Optional};
    // The text export of a data file into a text data file; true when written, else false with what failed
    // and the system's reason in `failure`. Unbound: not written.
    TSeam<std::function<bool(const std::string& dataFile, const std::string& textFile, std::string* failure)>>
        TextExport{*this, "graphs.TextExport", ESeam::Required};
    // The text export window for the data files of a chart's traces, shown modally. Unbound: nothing
    // opens.
    TSeam<std::function<void(const std::vector<std::string>& dataFiles)>> TextExportWindow{
        *this, "graphs.TextExportWindow", ESeam::Optional};

    // The analysis window: opened on a tool's page; its calculation (automatic after a cursor drop) and
    // its file selection refreshed after the marked points changed. Unbound: no analysis window.
    TSeam<std::function<void(int tool)>> ShowAnalysis{*this, "graphs.ShowAnalysis", ESeam::Required};
    TSeam<std::function<void(bool autoCalc)>> AnalysisCalculate{*this, "graphs.AnalysisCalculate",
                                                                ESeam::Required};
    TSeam<std::function<void()>> UpdateAnalysisSelection{*this, "graphs.UpdateAnalysisSelection",
                                                         ESeam::Required};
    // The program's mode and build switches: the analysis menu's entries they close are hidden. Unbound:
    // what the program offers (the standard mode, every switch off).
    TSeam<std::function<foundation::TToolOffer()>> ToolOffer{*this, "graphs.ToolOffer", ESeam::Required};
    // The shot tools of the "Kinetics" submenu, on the active graph's files: the "Delete shots" dialog
    // opened, and the shots of the active graph averaged. Unbound: nothing happens.
    TSeam<std::function<void()>> ShowDeleteShots{*this, "graphs.ShowDeleteShots", ESeam::Required};
    TSeam<std::function<void()>> AverageShots{*this, "graphs.AverageShots", ESeam::Required};
    // The Analysis Results window of the fit results files, shown modally. Unbound: nothing opens.
    TSeam<std::function<void()>> ShowAnalysisResults{*this, "graphs.ShowAnalysisResults", ESeam::Required};
    // The results of the analysis window's current tool (the print page's analysis column), and whether
    // that window is open. Unbound: none is open.
    TSeam<std::function<bool(std::string& text)>> AnalysisResultsText{*this, "graphs.AnalysisResultsText",
                                                                      ESeam::Required};
};

TGraphModelServices& GraphModelServices();

} // namespace lu::graphs
