#pragma once
// Graph-style files: the graph setups of the four charts of a graph window in a modular file with
// one module. Used for the companion file beside a data file (".kgr" beside ".kxr", ".kgp" beside
// ".kxp", ".kgt" beside ".kxt") and for the graph-type files "GraphType<n>.kgr".
//
//   0    52      file header ("VARNOLITH MODULAR FILE" 0x1A, 25 blanks, int32 0)
//   52   57      module header: "MODULE", "XLQ Graph ", "XLQ graph options        ", length 92777,
//                version 0, date "mm/dd/yy"
//   109  1       payload format (5)
//   110  4       payload size 92772
//   114  92772   four stored setups of 23193 bytes (each part at a fixed offset, reserves zero)
//
// The reader also accepts the older payload formats 0 to 4 (format bytes above 5 read as 5). Writes
// go to a temporary file that then replaces the target, so a failed write never leaves a partial
// file. Readers never read outside the bytes they were given.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphs/model/GraphSetup.h"

namespace lu::graphs {

using TGraphWindowSetups = std::array<TGraphSetup, 4>;

inline constexpr size_t kStoredSetupSize = 23193;
inline constexpr size_t kStylePayloadSize = 4 * kStoredSetupSize; // 92772
inline constexpr size_t kStyleFileSize = 52 + 57 + 5 + kStylePayloadSize;

// The companion file name of a data file.
std::string GraphStyleFileName(const std::string& dataFileName);

// The file's bytes; every trace count outside 0..32 is written as 32.
std::vector<uint8_t> BuildGraphStyleImage(const TGraphWindowSetups& setups);
// Replaces the file whole (a failure leaves it as it was, with the system's reason in `reason`).
bool WriteGraphStyleFile4(const std::string& fileName, const TGraphWindowSetups& setups,
                          std::string* reason = nullptr);
bool WriteGraphStyleFile(const std::string& fileName, const TGraphSetup& setup,
                         std::string* reason = nullptr);

// Reads the four setups. On any failure the result is false and the outputs hold the current graph
// type's defaults (TGraphSetupList::GetCurrent). A style file is a name of the program's own (a data file's
// companion ".kgr", the graph types "GraphType<n>.kgr"): a link at its name is not followed, and what is no
// regular file is not waited on. A file the user picked (`chosenByUser`) is read through a link the user
// made. `refusal` (when given) takes why what stands at the name could not be read at all (refused by the
// file door, too large, unreadable); it stays empty for a missing file and for one read that holds no style.
bool ParseGraphStyleImage(const uint8_t* bytes, size_t size, TGraphWindowSetups& setups);
bool ReadGraphStyleFile4(const std::string& fileName, TGraphWindowSetups& setups, bool chosenByUser = false,
                         std::string* refusal = nullptr);
bool ReadGraphStyleFile(const std::string& fileName, TGraphSetup& setup, bool chosenByUser = false,
                        std::string* refusal = nullptr);

// For the legend's preselection: the variables of graph 1 of a data file's companion file, passed
// as (id, index, 0) for X until the callback once answers true, (id, index, 1 or 2) for Y1 or Y2.
// Returns why the companion could not be read at all (ReadGraphStyleFile's `refusal`), else empty.
std::string ReadFileGraphVariables(const std::string& dataFileName, int index,
                                   const std::function<bool(uint16_t id, int index, int axis)>& callback);

} // namespace lu::graphs
