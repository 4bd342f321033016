/*
 * Connects the filter computation to data files: it collects the time and value of each trace
 * point, has FilterPoints process them, and writes the records to a result file. The result name
 * is settled by MayWriteFilterResult, which must come before WriteFilterResult because the
 * TFilterFile carries the name from one to the other.
 */
#include "analysis/FilterToolRun.h"

#include "analysis/ResultFiles.h"
#include "analysis/ToolSupport.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"

namespace lu::analysis {

int FilterTimeColumn(const datafiles::TFileVarRec& header) {
    int column = 0;
    if (!datafiles::FindVarPosition(header, datafiles::kVarTime_s, column))
        throw TFilterError("Input file must have time variable to be filtered");
    return column;
}

// The time column is looked up before any point is read, so a file without time is refused
// whatever the X variable is.
TFilterOutput FilterTracePoints(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int xVar,
                                const graphs::TTraceValueDynArray& points,
                                const foundation::TChannelFilterSettings& settings, const TStopToken& stop,
                                const TProgressCallback& progress) {
    const int timeColumn = FilterTimeColumn(header);
    TFilterInput input;
    input.HasX = xVar != datafiles::kVarTime_s;
    for (size_t i = 0; i < points.size(); ++i) {
        const graphs::TTraceValue& p = points[i];
        double t = p.X;
        // When X is not time, the time is read from the file at the point's data index and X
        // travels along to be resampled too; otherwise X itself is the time.
        if (input.HasX) {
            if (!datafiles::GetPointValue(p.DataIndex, timeColumn, header, rec, t))
                throw TFilterError("Cannot read point #" + std::to_string(i) + " time from input file");
            input.X.push_back(p.X);
        }
        input.Time.push_back(t);
        input.Value.push_back(p.Y);
        input.DataIndex.push_back(p.DataIndex);
    }
    return FilterPoints(input, settings, stop, progress);
}

// Starts from a blank record, so nothing of an earlier run survives. The state becomes NotWritten
// only once a name exists, and the caller may go on only when this returns true.
bool MayWriteFilterResult(const datafiles::TDataFileRec& rec, const graphs::TTraceParams& info,
                          TFilterFile& file) {
    file = TFilterFile{};
    file.Source = datafiles::GetFileOrigName(rec);
    if (!MakeResultFileName(file.Source, foundation::kToolFilter, info, file.Name, true)) return false;
    file.State = EFilterFile::NotWritten;
    return MayWriteResultFile(file.Name, true);
}

void WriteFilterResult(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                       const graphs::TTraceParams& info, const TFilterOutput& out, TFilterFile& file) {
    std::vector<int> vars;
    std::vector<std::vector<double>> columns;
    // `vars` and `columns` must stay in the same order, as each variable describes the column at
    // its position. X gets its own column only when it is not time.
    if (info.XVar != datafiles::kVarTime_s) {
        vars = {datafiles::kVarTime_s, info.XVar, info.YVar};
        columns = {out.Time, out.X, out.Value};
    } else {
        vars = {info.XVar, info.YVar};
        columns = {out.Time, out.Value};
    }
    int cycleColumn = 0;
    // Cycle numbers are not resampled: each record takes the cycle of the input point whose index
    // it carries.
    if (datafiles::FindVarPosition(header, datafiles::kVarCycleNumber, cycleColumn)) {
        vars.push_back(datafiles::kVarCycleNumber);
        std::vector<double> cycles;
        for (int32_t index : out.DataIndex)
            cycles.push_back(PointCycle(header, rec, index));
        columns.push_back(cycles);
    }
    file.State =
        WriteResultFile(file.Name, vars, columns, false) ? EFilterFile::Written : EFilterFile::NotWritten;
}

} // namespace lu::analysis
