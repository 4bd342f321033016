#pragma once
// The data files that the analysis tools write: processed files beside the analysed file, named after it
// with the tool's suffix, and the simulations' files in the data folder. A written file is an ordinary
// data file that the graphs show like measured data. Names are Windows-1252.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "graphs/model/Trace.h"

namespace lu::analysis {

// The suffix of a tool's result file ("_tafel", "_zfit", ...; "_fit" for most tools).
std::string ResultFileSuffix(int tool);
// Whether writing the result `name` would replace one of the files the tool reads or shows (`sources`):
// the same name, letter case aside, or that very file reached under another name (".", "..", a symbolic
// link, a second hard link: the same device and inode). An empty name in `sources` is passed over.
bool ResultReplacesSource(const std::string& name, const std::vector<std::string>& sources);
// As ResultReplacesSource, told: "cannot process <file> file !" (warning box). True when refused.
bool RefuseResultOverSource(const std::string& name, const std::vector<std::string>& sources);
// The result file of a source: the tool's suffix (with "_loop<n>" when the trace shows one loop) before
// the extension, not added twice, and the extension ".kxp". False when the file would be the source itself
// (a result analysed again with the same tool, or a link at the result's name to the source:
// ResultReplacesSource): with `showMessage`, "cannot process <file> file !".
bool MakeResultFileName(const std::string& source, int tool, const graphs::TTraceParams& info,
                        std::string& name, bool showMessage);
// The file of a simulation in the data folder ("Zsim.kxr", "QCMsim.kxr", "CorrSim.kxr", "MExpSim.kxr",
// "CVsim.kxr"); empty for another tool.
std::string SimulatedFileName(int tool);
// Subtracting file b from file a writes "a-b.kxp" beside a.
std::string SubtractResultFileName(const std::string& first, const std::string& second);
// Whether an existing result file of the tool is overwritten without asking.
bool OverwritesWithoutAsking(int tool);

// (b - a) * 100 / a, 0 when a is 0, limited to +-1e38.
double RelativeDeviation(double a, double b);
// sqrt(sum / n), 0 when n is 0.
double RmsFromSumSquares(int n, double sumOfSquares);
// A result written cycle by cycle takes its cycle column from the source points, which should all belong
// to the cycle being written: the first point of another cycle is reported ("SaveFitTraceToFile:
// cycle_l=<cycle> <> CurCycle=<curCycle> !", once per result) and the writing goes on. True when reported.
bool WarnCycleMismatch(const std::vector<double>& cycles, int32_t curCycle);
// Appends a variable to the header's list; false when it holds 200 already.
bool AddHeaderVar(int id, datafiles::TFileVarRec& header);
// Stores x into column k (1..200) of point i of the file record's write cache, in the column's storage
// class (one byte rounded, a double, or a 32-bit float). A column outside 1..200 warns
// "StoreValue() invalid parameter (k=<k>) !" and gives false.
bool StoreValue(int32_t pointIndex, int k, const datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                double x);

// Whether a result file may be written: `askRewrite` off, no such file yet, or the user answers OK to
// "Rewrite <file> ?".
bool MayWriteResultFile(const std::string& fileName, bool askRewrite);

// Writes a new result file of these variables (one column of values per variable, all of one length),
// replacing an existing one: with `askRewrite` the user is asked "Rewrite <file> ?" first (anything but
// OK refuses). False, with the reason in the log and in `failure` (what failed and the system's reason),
// when the file cannot be made or written.
bool WriteResultFile(const std::string& fileName, const std::vector<int>& vars,
                     const std::vector<std::vector<double>>& columns, bool askRewrite,
                     std::string* failure = nullptr);

// Writes a new processed file of these variables (one column of values each, all of one length; the
// titles of the custom variables 134.. stored in the file, cut to 30 characters). False when it cannot be
// made or written (nothing then remains of it), with what failed and the system's reason in `failure`.
bool WriteTitledResultFile(const std::string& fileName, const std::vector<int>& vars,
                           const std::vector<std::string>& titles,
                           const std::vector<std::vector<double>>& columns, std::string* failure = nullptr);

// What a result file keeps of the data file it was computed from, so that its variables are named as
// the source's: the titles of the custom variables (134..) and the external-device configuration.
struct TResultFileSource {
    datafiles::TExtDevConfig ExtDevice{}; // not in use when cleared
    datafiles::TTextIDstrDynArray CustomUnits;
    // The file's general comments, written into it (a comments module) before it takes its name; none
    // when empty.
    std::string Comments;
};
// As WriteResultFile, the new file taking the source's custom-variable titles (cut to 30 characters) and
// external-device configuration.
bool WriteResultFileFrom(const std::string& fileName, const std::vector<int>& vars,
                         const std::vector<std::vector<double>>& columns, const TResultFileSource& source,
                         bool askRewrite, std::string* failure = nullptr);

// Writes a new result file of these variables that keeps the cell characteristics and the technique
// (exp code) of the file it was computed from, replacing an existing one. False when it cannot be made
// or written (nothing then remains of it).
bool WriteResultFileWithCell(const std::string& fileName, const std::vector<int>& vars,
                             const std::vector<std::vector<double>>& columns,
                             const datafiles::TCellCharacteristics& cell, int expCode);

} // namespace lu::analysis
