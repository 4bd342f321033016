#pragma once
// The shot tools of the kinetics mode: a data file's repeated measurements ("shots", numbered by the
// cycle number or the shot number variable) listed, some of them deleted into a processed copy; and the
// curves of every shot of every file of a graph averaged on their common X range. Texts Windows-1252.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"

namespace lu::analysis {

// The shots of a data file: the shot variable's position (0 when the file shows no shots: no variable,
// or one value only), its first and last numbers, and the numbers in file order (consecutive repeats
// once each).
struct TShotList {
    int ShotColumn = 0;
    int ShotVar = 0;
    int32_t First = 0, Last = 0;
    std::vector<int32_t> Shots;
    bool HasShots() const { return ShotColumn > 0; }
};
bool ReadShotList(const std::string& fileName, TShotList& list);
// "<not found>", or the first number + " to " + the last.
std::string ShotRangeText(const TShotList& list);
// The input with the extension ".kxp".
std::string ProcessedShotFileName(const std::string& input);

// First and last point of shot s (numbers must not decrease along the file); false on a failed read.
bool FindShotPointRange(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int column, int32_t s,
                        int32_t& first, int32_t& last);

// What the processing reports while it runs: the part done (0..1); false asks it to stop.
using TShotProgress = std::function<bool(double done)>;

// Writes `output` with the input's settings and only the kept shots (their points copied whole, the
// shot variable set to exactly the shot's number). False with `message` set ("Invalid shot list !",
// "Processing error !", "Processed and Input files must be different !", the file creation's reason)
// or empty when the user declined to rewrite or asked to stop.
bool ProcessShots(const std::string& input, const std::string& output, const std::vector<int32_t>& keptShots,
                  const TShotProgress& progress, std::string& message);

// ---- Average shots ----
struct TAverageValue {
    double X = 0, Y = 0;
};
using TAverageValues = std::vector<TAverageValue>;
struct TAverageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// y of a (x rising) at x: linear between the neighbours, the last y beyond the end.
double InterpolateAt(const TAverageValues& a, size_t& index, double x);
// a + b on the union of their X over the common range; points closer than 0.1 % of the smaller mean
// step are one point. Raises "file 1 and 2 have no common x values".
void SumOnCommonX(const TAverageValues& a, const TAverageValues& b, TAverageValues& out);

// A file of the graph: the data file read, its name as the user opened it, the trace's X and Y.
struct TAverageSource {
    std::string DataFile, OrigName;
    int XVar = 0, YVar = 0;
};
// The mean of the files' shot averages (TAverageError with the text shown to the user, without " !").
void AverageFiles(const std::vector<TAverageSource>& files, TAverageValues& result);
// "<first>_Average.kxp" or "<first> to <last>_Average.kxp", and its comment.
std::string AverageFileName(const std::vector<TAverageSource>& files);
std::string AverageComment(const std::vector<TAverageSource>& files);
// Writes the result (X and Y of the first file) with its comment; asks "Rewrite <file> ?" first. A name that
// is one of the averaged files is refused ("cannot process <file> file !", RefuseResultOverSource).
bool WriteAverageFile(const std::vector<TAverageSource>& files, const TAverageValues& result);

} // namespace lu::analysis
