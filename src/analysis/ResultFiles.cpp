/*
 * Names, guards and writes the data files that analysis tools and simulations produce. The naming
 * functions derive a path from the source file or the tool, and a name that would land on a source
 * is refused before anything is written. The column writers end in WriteResultPoints, which
 * creates the file under a temporary name, packs the columns into one block of points, appends it
 * and then renames the file into place. AddHeaderVar and StoreValue serve callers that fill a
 * record point by point, and share EncodeValue with the column writers so both give the same
 * bytes.
 */
#include "analysis/ResultFiles.h"

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "datafiles/DataFileWriter.h"
#include "datafiles/LeBytes.h"
#include "datafiles/VarCatalogue.h"
#include "fileio/XLQfileIO.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"

namespace lu::analysis {

namespace {

// Below the largest 32-bit float (about 3.4e38), so a limited deviation stays finite when
// EncodeValue narrows it.
constexpr double kDeviationLimit = 1e38;
constexpr uint8_t kShowsOneLoop = 1;
const char* const kProcessedExtension = ".kxp";
constexpr size_t kResultTitleLength = 30; // custom variable titles

// The bytes of a value in a variable's storage class.
std::vector<uint8_t> EncodeValue(int id, double x) {
    // The length of the returned vector is the width of the storage class, and WriteResultPoints
    // copies that many bytes. Integer classes round first and then saturate instead of wrapping:
    // 300.7 in a byte variable becomes 301 and is stored as 255, and -3 is stored as 0.
    uint8_t b[8] = {};
    switch (datafiles::VarType(id)) {
    case datafiles::kVarByte:
        b[0] = static_cast<uint8_t>(std::clamp(std::lround(x), 0L, 255L));
        return {b, b + 1};
    case datafiles::kVarDouble:
        datafiles::PutF64(b, x);
        return {b, b + 8};
    case datafiles::kVarInt16:
        datafiles::PutI16(b,
                          static_cast<int16_t>(std::clamp(std::lround(x), long{INT16_MIN}, long{INT16_MAX})));
        return {b, b + 2};
    default:
        datafiles::PutF32(b, static_cast<float>(x));
        return {b, b + 4};
    }
}

} // namespace

// Tools that fall to the default share "_fit", so two of them run on the same source yield the
// same result name.
std::string ResultFileSuffix(int tool) {
    using namespace foundation;
    switch (tool) {
    case kToolTafelFit:
        return "_tafel";
    case kToolSmooth:
        return "_smooth";
    case kToolZfit:
        return "_zfit";
    case kToolKramersKronig:
        return "_kk";
    case kToolFourier:
        return "_dft";
    case kToolQcmFit:
        return "_qcmfit";
    case kToolFilter:
        return "_filter";
    case kToolRpSinAmplFit:
        return "_VASPfit";
    case kToolMultiExpFit:
        return "_mexpfit";
    case kToolCVfit:
        return "_cvfit";
    default:
        return "_fit";
    }
}

bool MakeResultFileName(const std::string& source, int tool, const graphs::TTraceParams& info,
                        std::string& name, bool showMessage) {
    // The name is completed, extension included, before it is compared with the source, since a
    // change of extension alone can make the two differ or coincide. With the zfit tool and loop 3
    // shown, "a.kxr" gives "a_zfit_loop3.kxp". When the result is refused, `name` still holds the
    // refused path, so callers must test the return value.
    name = source;
    std::string suffix = ResultFileSuffix(tool);
    if (info.HLightSel == kShowsOneLoop) suffix += "_loop" + std::to_string(info.HLightNum);
    foundation::AddFileNameSuffix(name, suffix, true, std::string::npos);
    std::filesystem::path p(name);
    // The comparison is case-sensitive, so ".KXP" is rewritten as ".kxp" too.
    if (p.extension().string() != kProcessedExtension) {
        p.replace_extension(kProcessedExtension);
        name = p.generic_string();
    }
    if (!ResultReplacesSource(name, {source})) return true;
    if (showMessage) RefuseResultOverSource(name, {source});
    return false;
}

bool ResultReplacesSource(const std::string& name, const std::vector<std::string>& sources) {
    // The text comparison comes first and settles the plain case; the file identity check then
    // catches a different spelling or link that leads to the same file.
    for (const std::string& source : sources)
        if (!source.empty() && (foundation::SameText(name, source) || platform::IsSameFile(name, source)))
            return true;
    return false;
}

bool RefuseResultOverSource(const std::string& name, const std::vector<std::string>& sources) {
    // The return value has the opposite sense to MakeResultFileName: true here means the caller
    // must stop.
    if (!ResultReplacesSource(name, sources)) return false;
    foundation::MsgBoxW("cannot process " + std::filesystem::path(name).filename().string() + " file !",
                        foundation::kProductCaption);
    return true;
}

std::string SimulatedFileName(int tool) {
    using namespace foundation;
    const char* name = tool == kToolZsim          ? "Zsim.kxr"
                       : tool == kToolQcmSim      ? "QCMsim.kxr"
                       : tool == kToolCorrSim     ? "CorrSim.kxr"
                       : tool == kToolMultiExpSim ? "MExpSim.kxr"
                       : tool == kToolCVsim       ? "CVsim.kxr"
                                                  : nullptr;
    // The file name is appended directly, so the folder text has to end with its separator.
    return name ? foundation::GetDataDir() + name : std::string();
}

std::string SubtractResultFileName(const std::string& first, const std::string& second) {
    std::filesystem::path a(first);
    // The extension is added as text, not with replace_extension, so a dot inside the second stem
    // survives: "/d/a.kxr" and "/e/run.1.kxr" give "/d/a-run.1.kxp".
    const std::string stem = a.stem().string() + "-" + std::filesystem::path(second).stem().string();
    return (a.parent_path() / (stem + kProcessedExtension)).generic_string();
}

bool OverwritesWithoutAsking(int tool) {
    using namespace foundation;
    return tool == kToolTafelFit || tool == kToolZfit || tool == kToolKramersKronig ||
           tool == kToolSubtractFiles || tool == kToolQcmFit || tool == kToolMultiExpSim;
}

double RelativeDeviation(double a, double b) {
    // A zero reference has no relative deviation and is reported as 0 rather than dividing by it.
    // The sign follows the reference: from -4 to -5 is +25, just as from 4 to 5. An overflow to
    // infinity is held at the limit, while NaN passes through unchanged.
    if (a == 0) return 0;
    const double d = (b - a) * 100 / a;
    if (std::isnan(d)) return d;
    return std::clamp(d, -kDeviationLimit, kDeviationLimit);
}

double RmsFromSumSquares(int n, double sumOfSquares) {
    return n == 0 ? 0 : std::sqrt(sumOfSquares / n);
}

bool WarnCycleMismatch(const std::vector<double>& cycles, int32_t curCycle) {
    // Values are rounded before comparison, so with current cycle 2 the column 2, 2.4, 3 is
    // reported at 3. Non-finite values are skipped because llround has no defined result for them.
    for (double cycle : cycles)
        if (std::isfinite(cycle) && std::llround(cycle) != curCycle) {
            foundation::MsgBoxW("SaveFitTraceToFile: cycle_l=" + foundation::FormatFixed(cycle, 0) +
                                    " <> CurCycle=" + std::to_string(curCycle) + " !",
                                foundation::kProductCaption);
            return true;
        }
    return false;
}

bool AddHeaderVar(int id, datafiles::TFileVarRec& header) {
    // The order of calls fixes the column numbers: the first id added is column 1 for StoreValue.
    // A refused id leaves the header unchanged.
    if (header.NbVar >= datafiles::kMaxFileVars - 1) return false; // a header lists at most 199
    header.VarIds[header.NbVar++] = static_cast<uint16_t>(id);
    return true;
}

bool StoreValue(int32_t pointIndex, int k, const datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                double x) {
    if (k < 1 || k > datafiles::kMaxFileVars) {
        foundation::MsgBoxW("StoreValue() invalid parameter (k=" + std::to_string(k) + ") !",
                            foundation::kProductCaption);
        return false;
    }
    // Columns count from 1 while VarIds counts from 0. The check above covers only the array's
    // capacity, so the caller must pass a column that AddHeaderVar has already filled.
    const std::vector<uint8_t> bytes = EncodeValue(header.VarIds[static_cast<size_t>(k - 1)], x);
    return datafiles::SetPointValue(pointIndex, k, header, bytes.data(), rec);
}

bool MayWriteResultFile(const std::string& fileName, bool askRewrite) {
    std::error_code ec;
    // The question appears only when asking is on and the file exists. An error while looking
    // counts as no file, without an exception, and the write itself then reports what is wrong.
    return !askRewrite || !std::filesystem::exists(fileName, ec) ||
           foundation::MyMessageBox("Rewrite " + platform::ReadableName(fileName) + " ?",
                                    foundation::kProductCaption,
                                    platform::MB_OKCANCEL | platform::MB_ICONQUESTION) == platform::IDOK;
}

bool WriteResultFile(const std::string& fileName, const std::vector<int>& vars,
                     const std::vector<std::vector<double>>& columns, bool askRewrite, std::string* failure) {
    // Checked before the question, so the user is not asked about a write that could not take
    // place. This refusal and a declined question leave `failure` untouched.
    if (vars.empty() || columns.size() != vars.size()) return false;
    return MayWriteResultFile(fileName, askRewrite) &&
           WriteTitledResultFile(fileName, vars, {}, columns, failure);
}

namespace {

// A result file that could not be written: logged, and handed to the caller in `failure` when it asks for
// it (it tells the user then), else told to the user here; every time.
void TellResultFailure(const std::string& text, std::string* failure) {
    foundation::WriteLogMessage("Error", text);
    if (failure)
        *failure = text;
    else
        foundation::MsgBoxError(text + " !");
}

// Creates the file of `rec` with `header` through `create` (which closes what it opened), then writes
// the columns as its points. The file is made beside its place under a temporary name and put in place
// once written whole: a result that cannot be written leaves the file it was to replace as it was.
// `comments`, when not empty, is written as the file's comments module before it takes its name: the
// file is never reopened by that name, which another account may have given to something else by then.
template <typename TCreate>
bool WriteResultPoints(const std::string& fileName, const std::vector<int>& vars,
                       const std::vector<std::vector<double>>& columns, TCreate&& create,
                       std::string* failure = nullptr, const std::string& comments = {}) {
    if (vars.empty() || columns.size() != vars.size()) return false;
    datafiles::TFileVarRec header;
    // A list too long for the header is refused here, before any file is created.
    for (int id : vars)
        if (!AddHeaderVar(id, header)) return false;
    // The new file is made beside its place and only ever reached through its own descriptor (its name
    // there is the kernel's, which no other account can redirect), then put in place by a rename.
    errno = 0;
    platform::TNewFileBeside written(fileName);
    if (!written.Made()) {
        TellResultFailure("Cannot create " + platform::ReadableName(fileName) + " : " + written.Failure(),
                          failure);
        return false;
    }
    datafiles::TDataFileRec rec;
    // The record carries the temporary file's own name, so `create` and the append below work on
    // that file and not on the one being replaced.
    rec.FileName = written.OwnName();
    std::string error;
    if (!create(rec, header, error)) {
        TellResultFailure("Cannot create " + platform::ReadableName(fileName) + " : " + error, failure);
        return false;
    }
    // The shortest column sets the number of points: lengths 100 and 98 write 98, so each point
    // has a value for every variable.
    size_t count = columns.front().size();
    for (const auto& column : columns)
        count = std::min(count, column.size());
    int16_t pointSize = 0;
    datafiles::TVarOffsets offsets{};
    // Computed after `create`, which receives the header by reference and may change it.
    datafiles::CalcFromXLQheader(header, pointSize, offsets, false);
    // Must start as zeros because the values are merged with OR below. Variables whose offsets
    // share a byte then combine instead of overwriting each other: 0x01 and 0x80 give 0x81.
    std::vector<uint8_t> bytes(count * static_cast<size_t>(pointSize), 0);
    for (size_t i = 0; i < count; ++i)
        for (size_t k = 0; k < vars.size(); ++k) {
            const std::vector<uint8_t> v = EncodeValue(vars[k], columns[k][i]);
            // Offsets are indexed by column number from 1, hence k + 1. With 12-byte points, point
            // 2 and offset 4 the value begins at byte 28.
            const size_t at = i * static_cast<size_t>(pointSize) + static_cast<size_t>(offsets[k + 1]);
            for (size_t b = 0; b < v.size() && at + b < bytes.size(); ++b)
                bytes[at + b] |= v[b];
        }
    // Reported written only once it is on the disk (PutInPlace flushes it), in its place; a file not put
    // in place goes with `written`, so no file whose count disagrees with its points is left.
    errno = 0;
    std::string reason;
    // With no points the append is skipped and the file keeps only what `create` wrote. Comments
    // follow the points, and both must succeed before the rename.
    if ((bytes.empty() ||
         datafiles::AppendDataToFile(bytes.data(), static_cast<int32_t>(bytes.size()), header, 0, rec)) &&
        (comments.empty() || datafiles::AppendCommentsModule(written.OwnName(), comments))) {
        if (written.PutInPlace(&reason)) return true;
    } else {
        reason = platform::FailureReason();
    }
    TellResultFailure("Cannot write " + platform::ReadableName(fileName) + " : " + reason, failure);
    return false;
}

} // namespace

bool WriteTitledResultFile(const std::string& fileName, const std::vector<int>& vars,
                           const std::vector<std::string>& titles,
                           const std::vector<std::vector<double>>& columns, std::string* failure) {
    // A cleared device configuration marks it as not in use. Asking is off because WriteResultFile
    // has already put the question by the time it calls this.
    TResultFileSource source;
    datafiles::ClearExtDevConfig(source.ExtDevice);
    source.CustomUnits = titles;
    return WriteResultFileFrom(fileName, vars, columns, source, false, failure);
}

bool WriteResultFileFrom(const std::string& fileName, const std::vector<int>& vars,
                         const std::vector<std::vector<double>>& columns, const TResultFileSource& source,
                         bool askRewrite, std::string* failure) {
    if (vars.empty() || columns.size() != vars.size() || !MayWriteResultFile(fileName, askRewrite))
        return false;
    datafiles::TTextIDstrDynArray units;
    for (const std::string& t : source.CustomUnits)
        units.push_back(t.substr(0, kResultTitleLength));
    return WriteResultPoints(
        fileName, vars, columns,
        [&](datafiles::TDataFileRec& rec, datafiles::TFileVarRec& header, std::string& error) {
            int handle = -1;
            const bool created =
                datafiles::CreateDataFileFrom(rec, handle, header, source.ExtDevice, units, error);
            // Closed whether or not creation succeeded, and before WriteResultPoints appends
            // through the file's name.
            datafiles::CloseFileSafe(handle);
            return created;
        },
        failure, source.Comments);
}

bool WriteResultFileWithCell(const std::string& fileName, const std::vector<int>& vars,
                             const std::vector<std::vector<double>>& columns,
                             const datafiles::TCellCharacteristics& cell, int expCode) {
    // No question is asked here and no `failure` is passed, so a failed creation or write is shown
    // to the user in a message box.
    return WriteResultPoints(
        fileName, vars, columns,
        [&](datafiles::TDataFileRec& rec, datafiles::TFileVarRec& header, std::string& error) {
            return datafiles::CreateEmptyDataFile(rec, header, cell, expCode, error);
        });
}

} // namespace lu::analysis
