#pragma once
// Rules of the main window, its experiment browser and its technique selection pane that are worth
// testing without windows: which techniques an instrument allows, how the technique tree is laid out,
// where added techniques go around a multiplexer sequence, the window's start size, the options'
// time-out and the batch file names. Plain functions; none throws.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/TechniqueCodes.h"
#include "instruments/LuDeviceComm.h"

namespace lu::experiments {

class TExperiment;
class TExperimentList;

// What the technique rules read of an experiment and its connection.
struct TTechniqueAllowContext {
    bool HasExperiment = false;
    bool HasConnection = false; // the experiment has a connection and it is connected
    int32_t Model = 255;        // instrument model code
    int32_t Boards = 0;         // the instrument's channel count
    bool HasMUX = false;        // every selected channel has a multiplexer
    bool HasEISChannels = false;
    bool ElectrodeConnectionSet = false; // advanced parameters define the electrode connection
    int32_t ElectrodeConnectionMode = 0; // 1 CE to ground, 2 high voltage, 4 WE to ground
    int32_t LinearScanBoard = 1;         // 0 none of the selected channels has the linear-scan board
};

// The context of an experiment (nullptr: no experiment).
TTechniqueAllowContext AllowContextOf(TExperiment* experiment);

// The rules of the technique selection, in order; the first refusal gives reason (cut to maxLength).
bool IsTechniqueAllowed(const TTechniqueAllowContext& context, int32_t techID, std::string& reason,
                        size_t maxLength = 255);
bool IsTechniqueAllowed(TExperiment* experiment, int32_t techID, std::string& reason, size_t maxLength = 255);

// One technique node of the technique tree, in table order.
struct TTechniqueTreeEntry {
    std::string Category;
    std::string LongName; // empty: the technique sits directly under its category
    std::string Text;
    int32_t TechID = 0;
    int32_t ExpCode = 0;
    int32_t ImageIndex = 0;
};
// The techniques the tree offers (experiment code 0, MUX Loop 109 and the second CV Linear 133 left out).
std::vector<TTechniqueTreeEntry> TechniqueTreeEntries();

// "Update" of the technique frame: disabled for MUX, MUX Loop, CV Linear and the fast techniques.
bool IsUpdateAllowedForExpCode(int32_t expCode);

// Where the ids chosen in the technique pane go: pairs of (technique id, position; -1 the end).
struct TTechniqueInsertion {
    int32_t TechID = 0;
    int32_t Position = -1;
    bool operator==(const TTechniqueInsertion&) const = default;
};
inline constexpr int32_t kMuxTechID = catalogue::techid::MUX;
inline constexpr int32_t kMuxLoopTechID = catalogue::techid::MUXLOOP;
// experimentHasMux: the experiment holds the multiplexer sequence; techniqueCount its technique count
// before the additions. The list opens with MUX and closes with MUX Loop.
std::vector<TTechniqueInsertion> PlanTechniqueInsertions(bool experimentHasMux, int32_t techniqueCount,
                                                         const std::vector<int32_t>& ids);

// The window starts maximised unless the screen is wider than 1024 and higher than 800.
bool StartsMaximised(int width, int height);

// The options' time-out as stored: rounded to an integer (halves away from zero), kept within 1..100.
uint8_t OptionsTimeout(double seconds);

// The batch: the files in run order (the dialog's first file last) and the data file of the n-th run.
std::vector<std::string> BatchRunOrder(const std::vector<std::string>& chosen);
std::string BatchDataFileName(const std::string& outputDir, const std::string& prefix, int n,
                              const std::string& name);

// The data files that the command line (its arguments after the program name) asks to open at
// start-up: none when the first argument is an instrument address; otherwise every argument that names
// an existing file, in order (other arguments, such as "DEBUG", are passed over).
std::vector<std::string> CommandLineDataFiles(const std::vector<std::string>& arguments);
// The data files of the list that open. Each one that does not is told in one box naming the file and
// the reason, and left out, so that no later step (the browser, the graphs) reports it again.
std::vector<std::string> OpenableDataFiles(const std::vector<std::string>& files);
// Whether the data file holds the settings of its run in a form this program takes as techniques of an
// experiment (the settings module read whole, a technique this program has). A file of points alone, or
// of settings cut short, gives false; nothing is shown.
bool FileHoldsRunSettings(const std::string& file);

// "Add Experiment...": the instrument the experiment just added takes over from the one before it, when
// that one is connected and its instrument still has channels no experiment uses; none otherwise.
std::optional<instruments::TDeviceAddress> DeviceForAddedExperiment(const TExperimentList& experiments);

} // namespace lu::experiments
