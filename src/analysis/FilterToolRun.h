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
// The result file of the trace's filter beside its source, named (Source, Name) before the filter runs:
// false with State NoName when it would be the source itself ("cannot process <file> file !" told), false
// with State NotWritten when it exists and the user does not answer OK to "Rewrite <file> ?". The question
// comes before the filter, so that no answer is waited for in its middle.
bool MayWriteFilterResult(const datafiles::TDataFileRec& rec, const graphs::TTraceParams& info,
                          TFilterFile& file);
// Writes the output into `file` (named by MayWriteFilterResult), replacing an existing one without asking:
// (time, X,) Y of the trace's variables, and the cycle of each record's source point when the source has
// cycles. State Written, or NotWritten when it could not be written (said).
void WriteFilterResult(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                       const graphs::TTraceParams& info, const TFilterOutput& out, TFilterFile& file);

} // namespace lu::analysis
