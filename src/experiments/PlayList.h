#pragma once
// The experiment settings file (".kxs"): the technique sequence of an experiment of several
// techniques, written beside its raw data files when a run is prepared and read back by the browser's
// load command. Recording techniques are given by the path of their raw data file (whose settings
// module carries their parameters); techniques without data file are stored inline.
//
//   ONDRIX LUVENOR SETTING FILE          first line
//   [TECHNIQUES]
//   TECHNIQUE<i>=<raw file path> | <technique id>
//   FILENAME<i>=<matrix configuration file>        multiplexer technique only
//   PARAM<i><p>=<value>                            parameter p of one value
//   PARAM<i><p><s>=<value>                         one key per step s of a parameter of several
//
// i, p and s are decimal numbers written one after the other without separator, so two parameters
// can fall on one key (technique 1 parameter 21 and technique 12 parameter 1 both give "PARAM121"):
// the writer refuses such a file with the reason, before writing anything. The reader keeps a
// technique's default value where a key is missing, with a log line. A file that lists no technique
// ("TECHNIQUE0" missing or empty) is refused with an error box naming it, and the experiment is left
// as it was.
//
// Failures are logged under the routine's name; the writers give false, the reader stops where it
// failed (techniques added so far stay).
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "catalogue/FileParameters.h"

namespace lu::platform {
class TIniFile;
}

namespace lu::experiments {

class TExperiment;

inline constexpr const char* kSettingFileHeader = "ONDRIX LUVENOR SETTING FILE";
inline constexpr const char* kForeignSettingFileHeader = "Ondrix SETTING FILE";
inline constexpr const char* kPlayListSection = "TECHNIQUES";
// The first key of the section gives how many techniques the file lists, the last one gives it again:
// a file cut short (a copy stopped, a disk full) lacks its end and is told, not loaded in part. Files
// without the count (written before it was) load as they are.
inline constexpr const char* kPlayListCountKey = "TECHNIQUECOUNT";
inline constexpr const char* kPlayListEndKey = "END";

// True for the technique ids written inline: LOOP 150, MIR 140, TO 151, TI 152, TOS 153, MUX 154,
// MUX LOOP 160.
bool IsInlineTechID(int32_t techID);

class TPlayList {
public:
    // Removes every technique of the experiment.
    using TClearCallback = std::function<void()>;
    // (technique id or -1, raw data file or empty, ask-import flag, insert index, -1 for the end).
    using TAddTechniqueCallback =
        std::function<void(int32_t techID, const std::string& fileName, bool ask, int32_t index)>;

    // Writes <data file path with extension .kxs> from the experiment's data-file table (nothing, and
    // true, for one technique or none). False with the reason (key collision, file not writable).
    static bool CreatePlayList(TExperiment& experiment, const std::string& dataFilePath,
                               const std::string& dataFolder, std::string& reason);
    // (steps done, steps in all): called before each technique is checked and before each is added, and
    // once more with done == total at the end; a file of techniques takes two steps a technique.
    using TLoadProgress = std::function<void(int32_t done, int32_t total)>;
    // Loads a settings file (.kxs) or a raw data file's settings into the experiment: every failure is
    // told (boxes, log) and refused before the experiment is emptied. A stop asked stops the loading
    // before the next technique (the techniques added so far stay).
    static void LoadPlaylist(TExperiment& experiment, const std::string& fileName,
                             const TClearCallback& clear, const TAddTechniqueCallback& addTechnique,
                             const TLoadProgress& progress = {}, std::stop_token stop = {});

    // The keys and values of a technique's parameters, in order (key "PARAM" i p [s]).
    static bool CreateParamKey(TExperiment& experiment, platform::TIniFile& ini, int32_t position);
    static std::string ReadTechniqueFromPlayList(const platform::TIniFile& ini, int32_t position);
    // Reads "PARAM" i p (or i p s) into the value; false (value untouched) when the key is missing or
    // its text is no value of the parameter's type.
    static bool ReadParamFromPlayList(const platform::TIniFile& ini, TExperiment& experiment,
                                      catalogue::TVariant& value, int32_t paramIndex, int32_t position);
    static bool ReadStepParamFromPlayList(const platform::TIniFile& ini, TExperiment& experiment,
                                          catalogue::TVariant& value, int32_t step, int32_t paramIndex,
                                          int32_t position);
};

} // namespace lu::experiments
