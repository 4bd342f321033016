#pragma once
// The Filter tool on a trace's points: their times read from the data file when the trace is drawn
// against another X, the filter (FilterTool.h), and the result file of (time, X,) value and the source
// point's cycle beside the source.
#include <string>

#include "analysis/FilterTool.h"
#include "datafiles/DataModule.h"
#include "graphs/model/Trace.h"

namespace lu::analysis {

// The time column of the file; raises TFilterError("Input file must have time variable to be filtered").
int FilterTimeColumn(const datafiles::TFileVarRec& header);

// Filters the points (X and Y as the trace shows them, Y against X = `xVar`) of the file. Raises
// TFilterError: "Input file must have time variable to be filtered", "Cannot read point #<i> time from
// input file", and those of FilterPoints.
TFilterOutput FilterTracePoints(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int xVar,
                                const graphs::TTraceValueDynArray& points,
                                const foundation::TChannelFilterSettings& settings, const TStopToken& stop,
                                const TProgressCallback& progress);

enum class EFilterFile : uint8_t {
    NoName,     // the result would replace its source (said)
    NotWritten, // declined or failed (said)
    Written,
};
struct TFilterFile {
    EFilterFile State = EFilterFile::NoName;
    std::string Source, Name; // the source's original name, the result file
};
// Writes the result file of the output beside its source (asking before replacing one): (time, X,) Y of
// the trace's variables, and the cycle of each record's source point when the source has cycles.
TFilterFile WriteFilterResult(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                              const graphs::TTraceParams& info, const TFilterOutput& out);

} // namespace lu::analysis
