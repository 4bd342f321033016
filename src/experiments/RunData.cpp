// The data callback of an experiment's polling thread: every active channel's next data buffer is
// decoded into points in the layout of its technique's raw file and appended to that file; stack
// experiments get their slave files completed; recording ends when nothing is left.
//
// A buffer that cannot be appended is not lost at once: it is kept and tried again on the next passes,
// behind which later buffers of the same file wait so the points stay in order. The kept buffers are
// bounded by time and bytes, and what is given up is logged with its point count. The user is told once
// per file, at its first refusal, through the main window's queued error message; points given up are
// told at the first loss and, in all, when the file takes points again or the run ends. The other
// channels go on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "experiments/Services.h"
#include <cstring>
#include <filesystem>
#include <mutex>

#include "datafiles/DataFileWriter.h"
#include "datafiles/DataModule.h"
#include "datafiles/LeBytes.h"
#include "datafiles/RecordedFiles.h"
#include "datafiles/VarIds.h"
#include "datafiles/Recording.h"
#include "experiments/LuExperiment.h"
#include "experiments/StackProcessOnLine.h"
#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuGuards.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/LuTechID.h"
#include "foundation/WindowMessages.h"
#include "instruments/CapabilityRules.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "techniques/model/RecordedTechnique.h"
#include "ondlib_codes.h"
#include "platform/Win1252.h"

namespace lu::experiments {

using techniques::TTechnique;

namespace {

constexpr const char* kRunDataClass = "TExperiment";

platform::TWindowHandle GetMainWindow() {
    return ExperimentsServices().MainWindow.Get();
}
platform::TWindowHandle GetCurValuesWindow() {
    return ExperimentsServices().CurValuesWindow.Get();
}

// The point record travels through a cycle detector as the words of its bytes (in memory only).
techniques::TRecordedPointPtr Pack(const TDataPoint& p) {
    auto point = std::make_unique<techniques::TRecordedPoint>();
    point->Time_s = p.Time_s;
    point->Ewe_V = p.Ewe_V;
    point->CycleNumber = static_cast<int32_t>(p.Cycle);
    point->Words.resize((sizeof(TDataPoint) + 3) / 4);
    std::memcpy(point->Words.data(), &p, sizeof(TDataPoint));
    return point;
}

TDataPoint Unpack(const techniques::TRecordedPoint& point) {
    TDataPoint p;
    if (point.Words.size() * 4 >= sizeof(TDataPoint))
        std::memcpy(static_cast<void*>(&p), point.Words.data(), sizeof(TDataPoint));
    p.Cycle = static_cast<uint32_t>(point.CycleNumber);
    return p;
}

std::vector<datafiles::TRecordedFile> RecordedFilesOf(const techniques::TChannelFiles& channel,
                                                      const techniques::TTechniquesList& techniques) {
    std::vector<datafiles::TRecordedFile> files;
    for (size_t j = 0; j < channel.Files.size(); ++j) {
        const TTechnique* t = techniques.GetItem(static_cast<int32_t>(j));
        files.push_back({channel.Files[j].FileName, static_cast<int16_t>(t ? t->GetExpCode() : 0)});
    }
    return files;
}

} // namespace

void TExperiment::PublishRecordedFiles() {
    const auto cell = FSettings->CellChar.Bytes;
    for (const auto& channel : FSaveFiles->Channels())
        datafiles::BeginChannelRecording(channel.ChannelNo, RecordedFilesOf(channel, *FTechniques), &cell);
}

void TExperiment::EndRecordedFiles(int32_t channelIdx) {
    const auto& channels = FSaveFiles->Channels();
    for (size_t k = 0; k < channels.size(); ++k) {
        if (channelIdx >= 0 && static_cast<int32_t>(k) != channelIdx) continue;
        const std::vector<datafiles::TRecordedFile> files = RecordedFilesOf(channels[k], *FTechniques);
        // A channel that has given its last buffer adds nothing more to its files: their points measured
        // beyond a range are told now (a channel cut off by a closed connection might go on).
        if (k < ChannelFinished.size() && ChannelFinished[k] != 0) {
            std::vector<std::string> names;
            for (const auto& file : files)
                names.push_back(file.FileName);
            ReportOverRange(names);
        }
        datafiles::EndChannelRecording(channels[k].ChannelNo, files);
        // The run's points are on the disk once it is over: each append only hands them to the system.
        // The file is the one the run keeps open, whatever stands at its name by now.
        for (const auto& file : files) {
            const int held = file.FileName.empty() ? -1 : RecordingLocks.DescriptorOf(file.FileName);
            const std::string name = held >= 0 ? platform::DescriptorName(held) : file.FileName;
            if (!file.FileName.empty() && platform::FileSize(name) >= 0 && !platform::SyncFileToDisk(name))
                foundation::WriteLogMessage("Error", "Cannot flush " + platform::ReadableName(file.FileName) +
                                                         " to the disk: " + platform::LastErrorText());
        }
    }
}

void TExperiment::EndRunFiles() {
    EndRecordedFiles(-1);
    RecordingLocks.ReleaseAll(); // the run is over: its files are free for other copies
}

namespace {

// What is told of a file's points measured beyond a range: "<n> of <m> points were measured beyond a range
// (<kind>), at <f1> Hz to <f2> Hz" (or "from t = ... s to t = ... s" without frequencies), then what that
// means for their values. Empty when none was.
std::string OverRangeText(const TOverRangePoints& points) {
    if (points.Beyond <= 0) return {};
    const auto number = [](double v) { return foundation::FormatGeneral(v, 4, '.'); };
    // The kinds as the instrument's overflow errors name them.
    const char* kind = points.Saturation                      ? "saturation"
                       : points.EOverflow && points.IOverflow ? "E and I overflow"
                       : points.EOverflow                     ? "E overflow"
                                                              : "I overflow";
    std::string text = std::to_string(points.Beyond) + " of " + std::to_string(points.Points) +
                       (points.Points == 1 ? " point was" : " points were") + " measured beyond a range (" +
                       kind + ")";
    if (!std::isnan(points.LowFreq_Hz))
        text += points.LowFreq_Hz == points.HighFreq_Hz
                    ? ", at " + number(points.LowFreq_Hz) + " Hz"
                    : ", at " + number(points.LowFreq_Hz) + " Hz to " + number(points.HighFreq_Hz) + " Hz";
    else if (!std::isnan(points.FirstTime_s))
        text += ", from t = " + number(points.FirstTime_s) + " s to t = " + number(points.LastTime_s) + " s";
    return text + ": their values are what the range held, not the cell's; the variable \"error\" marks them";
}

} // namespace

void TExperiment::ReportOverRange(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        const auto it = OverRange.find(file);
        if (it == OverRange.end() || it->second.Told || it->second.Beyond <= 0) continue;
        // Points still waiting to be saved come before any module after the data.
        if (std::any_of(Pending.begin(), Pending.end(),
                        [&](const TPendingAppend& p) { return p.FileName == file; }))
            continue;
        it->second.Told = true;
        const std::string text = OverRangeText(it->second);
        if (!datafiles::AppendCommentsModule(file, text))
            foundation::WriteLogMessage("Error", "Cannot write the comments of " +
                                                     platform::ReadableName(file) + ": " +
                                                     platform::LastErrorText());
        const std::string told = "Channel " + std::to_string(it->second.ChannelNo) + ", " +
                                 platform::ReadableName(file) + ": " + text;
        foundation::WriteLogMessage("Warning", told);
        const auto window = GetMainWindow();
        if (window != 0) foundation::TWinMessages().SendMsg(window, foundation::MsgShowError, told);
    }
}

void TExperiment::ReportSaveFailure(const std::string& text) {
    foundation::WriteLogMessage("Error", text);
    const auto window = GetMainWindow();
    if (window != 0) foundation::TWinMessages().SendMsg(window, foundation::MsgShowError, text);
}

bool TExperiment::AppendPoints(const std::string& fileName, const datafiles::TFileVarRec& vars,
                               std::vector<uint8_t> bytes, std::string& reason) {
    reason.clear();
    if (bytes.empty()) return true;
    // Later buffers of a file wait behind its kept ones, so the points stay in order.
    bool waiting = false;
    std::string headReason;
    for (const auto& p : Pending)
        if (p.FileName == fileName && !waiting) {
            waiting = true;
            headReason = p.Reason;
        }
    // Written through the descriptor the run keeps on its file, never by its name again.
    const int runFile = RecordingLocks.DescriptorOf(fileName);
    if (!waiting && datafiles::AppendDataToSaveFile(fileName, vars, bytes.data(),
                                                    static_cast<int32_t>(bytes.size()), reason, runFile)) {
        if (!Lost.empty() || !Recovered.empty()) ReportLostPoints(fileName, false);
        return true;
    }
    if (waiting)
        reason = "error on file " + platform::ReadableName(fileName) + ": waiting for earlier points";
    TPendingAppend kept;
    kept.FileName = fileName;
    kept.Vars = vars;
    kept.Bytes = std::move(bytes);
    kept.KeptAt_ms = NowMs();
    kept.Reason = waiting ? headReason : reason;
    kept.RunFile = runFile >= 0;
    Pending.push_back(std::move(kept));
    if (!waiting) {
        // The user hears of a file that refuses its points once; later refusals go to the log.
        const std::string text = "Cannot save data (" + reason + "), points kept for a new attempt";
        if (std::find(SaveFailureTold.begin(), SaveFailureTold.end(), fileName) == SaveFailureTold.end()) {
            SaveFailureTold.push_back(fileName);
            ReportSaveFailure(text);
        } else {
            foundation::WriteLogMessage("Error", text);
        }
    }
    DropPendingBeyondBounds();
    return false;
}

namespace {

// The points of a kept buffer and the first and last of their times (NaN without a time variable).
TLostPoints PointsOfBuffer(const TPendingAppend& kept) {
    TLostPoints lost;
    int16_t pointSize = 0;
    datafiles::TVarOffsets offsets{};
    datafiles::TFileVarRec vars = kept.Vars;
    datafiles::CalcFromXLQheader(vars, pointSize, offsets, false);
    if (pointSize <= 0) return lost;
    const size_t size = static_cast<size_t>(pointSize);
    lost.Points = static_cast<int64_t>(kept.Bytes.size() / size);
    for (int k = 1; k <= vars.NbVar; ++k) {
        const size_t offset = static_cast<size_t>(offsets[static_cast<size_t>(k)]);
        if (vars.VarIds[static_cast<size_t>(k - 1)] != datafiles::kVarTime_s || offset + 8 > size ||
            lost.Points == 0)
            continue;
        lost.FirstTime_s = datafiles::GetF64(kept.Bytes.data() + offset);
        lost.LastTime_s = datafiles::GetF64(kept.Bytes.data() + (lost.Points - 1) * size + offset);
        break;
    }
    return lost;
}

void AddLost(TLostPoints& total, const TLostPoints& more) {
    if (total.Points == 0) total.FirstTime_s = more.FirstTime_s;
    total.Points += more.Points;
    if (!std::isnan(more.LastTime_s)) total.LastTime_s = more.LastTime_s;
}

std::string SecondsText(double seconds) {
    std::string s = foundation::FormatPrintf("%.3f", seconds);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// "<n> points lost<more>" (or <where> in place of "lost") and, when their times are known, the stretch of
// the recording they held.
std::string LostText(const TLostPoints& lost, const std::string& more = {},
                     const std::string& where = "lost") {
    std::string text = std::to_string(lost.Points) + " points " + where + more;
    if (!std::isnan(lost.FirstTime_s) && !std::isnan(lost.LastTime_s))
        text += " (" + SecondsText(lost.LastTime_s - lost.FirstTime_s) +
                " s of recording, from t = " + SecondsText(lost.FirstTime_s) +
                " s to t = " + SecondsText(lost.LastTime_s) + " s)";
    return text;
}

} // namespace

void TExperiment::ReportLostPoints(const std::string& fileName, bool runEnded) {
    const auto ready = [&](const std::string& file) {
        const bool waiting = std::any_of(Pending.begin(), Pending.end(),
                                         [&](const TPendingAppend& p) { return p.FileName == file; });
        return runEnded ? !waiting : (file == fileName && !waiting);
    };
    const auto opening = [&](const std::string& file) {
        return (runEnded ? "Cannot save data into " : "Data are saved again into ") + file + ", ";
    };
    for (auto it = Recovered.begin(); it != Recovered.end();) {
        if (!ready(it->first)) {
            ++it;
            continue;
        }
        const auto recovery = Recovery.find(it->first);
        ReportSaveFailure(opening(it->first) +
                          LostText(it->second, " in all",
                                   "saved into the recovery file " +
                                       (recovery == Recovery.end() ? std::string("?") : recovery->second)));
        it = Recovered.erase(it);
    }
    for (auto it = Lost.begin(); it != Lost.end();) {
        if (!ready(it->first)) {
            ++it;
            continue;
        }
        // At the end of the run, a loss told whole already is not told again.
        if (!runEnded || it->second.Points != it->second.ToldPoints)
            ReportSaveFailure(opening(it->first) + LostText(it->second, " in all"));
        it = Lost.erase(it);
    }
}

namespace {

// "<folder><name> (recovered N).<ext>": the first such name no file holds yet.
std::string FreeRecoveryName(const std::string& folder, const std::string& dataFile) {
    const std::filesystem::path data(dataFile);
    const std::string stem = data.stem().string(), ext = data.extension().string();
    for (int n = 1;; ++n) {
        const std::string name = folder + stem + " (recovered " + std::to_string(n) + ")" + ext;
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) return name;
    }
}

} // namespace

bool TExperiment::KeepInRecoveryFile(const TPendingAppend& kept, std::string& recoveryFile,
                                     std::string& reason) {
    auto known = Recovery.find(kept.FileName);
    if (known == Recovery.end()) {
        // The file's technique and its parameter set, as the run made the file.
        TTechnique* technique = nullptr;
        bool secondSet = false;
        const auto& channels = FSaveFiles->Channels();
        for (const auto& channel : channels)
            for (size_t f = 0; f < channel.Files.size() && !technique; ++f)
                if (channel.Files[f].FileName == kept.FileName) {
                    technique = FTechniques->GetItem(static_cast<int32_t>(f));
                    secondSet = IsStackOrBipotExperiment() && channel.IsMaster == 0;
                }
        if (!technique) {
            reason = "no technique records " + platform::ReadableName(kept.FileName);
            return false;
        }
        const std::string folder = foundation::WritableFolder(platform::EUserFolder::State);
        if (folder.empty() || !platform::CreateFolders(folder + "Recovered data")) {
            reason = "no folder of the program's own can be written";
            return false;
        }
        const std::string name = FreeRecoveryName(folder + "Recovered data/", kept.FileName);
        if (!platform::ReplaceFileAtomically(name, std::string(), &reason)) return false;
        techniques::TRecordedTechnique recorded(*technique);
        if (!datafiles::InitSaveFile(name, recorded, secondSet, static_cast<uint32_t>(ModelCode()),
                                     IsRcmpTechnique(), reason)) {
            platform::DeleteFile(name);
            return false;
        }
        known = Recovery.emplace(kept.FileName, name).first;
    }
    recoveryFile = known->second;
    return datafiles::AppendDataToSaveFile(recoveryFile, kept.Vars, kept.Bytes.data(),
                                           static_cast<int32_t>(kept.Bytes.size()), reason);
}

void TExperiment::DropPendingBeyondBounds() {
    size_t bytes = 0;
    for (const auto& p : Pending)
        bytes += p.Bytes.size();
    const int64_t now = NowMs();
    // Pending holds each file's buffers in order: the first of the list is the oldest overall.
    for (auto it = Pending.begin(); it != Pending.end();) {
        const bool tooOld = now - it->KeptAt_ms >= kKeepPendingMs;
        if (!tooOld && bytes <= kKeepPendingBytes) {
            ++it;
            continue;
        }
        const TLostPoints lost = PointsOfBuffer(*it);
        // What its file could not take goes to a recovery file of the program's own folder, and is lost
        // only when no disk takes it either.
        std::string recoveryFile, recoveryReason;
        if (KeepInRecoveryFile(*it, recoveryFile, recoveryReason)) {
            // The user hears of the recovery file at once; of every point it took when the file takes
            // points again or the recording ends (one buffer's count would read as all that was kept).
            // The message goes to the window cut to its capacity: the reason is shortened, never the
            // recovery file's name, which the user needs whole.
            if (Recovered.find(it->FileName) == Recovered.end()) {
                const std::string head = "Cannot save data (";
                const std::string tail = "), the points it cannot take are saved into the recovery file " +
                                         platform::NameAsShown(recoveryFile);
                std::string why = it->Reason;
                if (head.size() + why.size() + tail.size() > foundation::kShortStringCapacity &&
                    head.size() + tail.size() + 3 < foundation::kShortStringCapacity)
                    why = why.substr(0, foundation::kShortStringCapacity - head.size() - tail.size() - 3) +
                          "...";
                ReportSaveFailure(head + why + tail);
            }
            AddLost(Recovered[it->FileName], lost);
            bytes -= it->Bytes.size();
            it = Pending.erase(it);
            continue;
        }
        const std::string text =
            "Cannot save data (" + it->Reason + "), " + LostText(lost) +
            (recoveryReason.empty() ? "" : " (no recovery file: " + recoveryReason + ")");
        // The user hears of the first loss at once (the points were said to be kept), of the rest in all.
        const bool first = Lost.find(it->FileName) == Lost.end();
        if (first)
            ReportSaveFailure(text);
        else
            foundation::WriteLogMessage("Error", text);
        TLostPoints& total = Lost[it->FileName];
        AddLost(total, lost);
        if (first) total.ToldPoints = total.Points;
        bytes -= it->Bytes.size();
        it = Pending.erase(it);
    }
}

bool TExperiment::RetryPendingAppends() {
    std::vector<std::string> blocked;
    for (auto it = Pending.begin(); it != Pending.end();) {
        const bool behind = std::find(blocked.begin(), blocked.end(), it->FileName) != blocked.end();
        // A file the run held but has let go of (its run over) is not reached by its name: the points
        // stay kept, for the recovery file.
        const int runFile = RecordingLocks.DescriptorOf(it->FileName);
        const bool letGo = it->RunFile && runFile < 0;
        std::string reason = it->Reason;
        if (!behind && !letGo &&
            datafiles::AppendDataToSaveFile(it->FileName, it->Vars, it->Bytes.data(),
                                            static_cast<int32_t>(it->Bytes.size()), reason, runFile)) {
            const std::string saved = it->FileName;
            it = Pending.erase(it);
            if (Lost.count(saved) != 0 || Recovered.count(saved) != 0)
                ReportLostPoints(saved, false); // leaves Pending as it is
            continue;
        }
        if (!behind) {
            blocked.push_back(it->FileName);
            it->Reason = reason;
        }
        ++it;
    }
    DropPendingBeyondBounds();
    return Pending.empty();
}

namespace {

void NoteOverRangePoint(TOverRangePoints& file, const TDataPoint& point, const TCurrentValues& values) {
    ++file.Points;
    if (point.Error == 0) return;
    ++file.Beyond;
    file.EOverflow = file.EOverflow || values.EOverflow != 0;
    file.IOverflow = file.IOverflow || values.IOverflow != 0;
    file.Saturation = file.Saturation || values.Saturation != 0;
    if (point.Freq_Hz > 0) {
        const double f = point.Freq_Hz;
        file.LowFreq_Hz = std::isnan(file.LowFreq_Hz) ? f : std::min(file.LowFreq_Hz, f);
        file.HighFreq_Hz = std::isnan(file.HighFreq_Hz) ? f : std::max(file.HighFreq_Hz, f);
    }
    if (std::isnan(file.FirstTime_s)) file.FirstTime_s = point.Time_s;
    file.LastTime_s = point.Time_s;
}

} // namespace

bool TExperiment::SaveDataIntoFile(int32_t channelIdx, const instruments::TDeviceComm::TDataBuffer& buffer,
                                   const TCurrentValues& values, const TDataInfos& infos,
                                   std::string& reason) {
    reason.clear();
    const auto unexpected = [&] {
        if (reason.empty()) reason = "unexpected error";
    };
    return foundation::Guarded(
        kRunDataClass, "SaveDataIntoFile", {channelIdx}, false, unexpected, [&]() -> bool {
            if (infos.TechniqueID == 0) return true;
            const auto& channels = FSaveFiles->Channels();
            const TTechnique* t = FTechniques->GetItem(infos.TechniqueIndex);
            bool slave = false;
            int32_t expected = -1;
            if (t && channelIdx >= 0 && channelIdx < static_cast<int32_t>(channels.size())) {
                const auto& table = foundation::TechIDTable();
                slave = channels[static_cast<size_t>(channelIdx)].IsMaster == 0 &&
                        table.IsDefinedSlv(infos.TechniqueID);
                expected = t->GetTechID();
                if (slave && !table.GetTechIDSlv(static_cast<int16_t>(t->GetExpCode()), expected))
                    expected = -1;
            }
            if (!t || expected != infos.TechniqueID ||
                infos.TechniqueIndex >=
                    static_cast<int32_t>(channels[static_cast<size_t>(channelIdx)].Files.size())) {
                reason = "invalid technique description (TechID=" + std::to_string(infos.TechniqueID) +
                         " TechIndex=" + std::to_string(infos.TechniqueIndex) + ")";
                return false;
            }
            const auto& record =
                channels[static_cast<size_t>(channelIdx)].Files[static_cast<size_t>(infos.TechniqueIndex)];
            if (record.FileName.empty()) return true; // a technique that records no file
            datafiles::TFileVarRec header{};
            t->InitFileVar(header, IsRcmpTechnique(), slave);
            int16_t pointSize = 0;
            datafiles::TVarOffsets offsets{};
            datafiles::CalcFromXLQheader(header, pointSize, offsets, false);
            std::vector<int32_t> columns;
            t->GetKernelBufVar(columns, !slave, infos.ProcessIndex);
            const uint8_t state = t->GetStateByte(infos.ProcessIndex);
            const int32_t code = t->GetExpCode();
            const bool cvLinear = techniques::IsCvLinearExpCode(code);
            const bool gen4 = datafiles::IsGen4Model(ModelCode());
            const int32_t rows = std::max(infos.NbRows, 0);
            const int32_t cols = std::max(infos.NbCols, 0);
            if (rows > 0 && cols != static_cast<int32_t>(columns.size()) &&
                static_cast<int64_t>(rows) * cols <= ONDLIB_DATA_WORDS) { // an overrun fails below
                // Points whose columns are not the ones the technique records would be stored under the wrong
                // variables: none of the block is saved; the log has every such block, the user hears once.
                const int32_t channelNo = channels[static_cast<size_t>(channelIdx)].ChannelNo;
                const std::string what = "Channel " + std::to_string(channelNo) + ": data of technique " +
                                         foundation::TechIDTable().GetName(infos.TechniqueID) + " (#" +
                                         std::to_string(infos.TechniqueIndex + 1) + ") not saved";
                const std::string counts = "the instrument sent " + std::to_string(cols) + " columns for " +
                                           std::to_string(columns.size()) + " recorded variables";
                foundation::WriteLogMessage("Error", what + " (" + counts + ", process " +
                                                         std::to_string(infos.ProcessIndex) + ", " +
                                                         std::to_string(rows) + " points)");
                // Nothing of this technique could be recorded: the run stops rather than run on for nothing.
                if (ColumnMismatchTold.insert({channelIdx, infos.TechniqueIndex}).second) {
                    StopRequested.store(true);
                    ReportSaveFailure(what + ": " + counts + "; the run is stopped");
                }
                return true;
            }
            const size_t size = static_cast<size_t>(std::max<int16_t>(pointSize, 0));
            std::vector<uint8_t> out(cvLinear ? 0 : size * static_cast<size_t>(rows), 0);
            // The current values given with the block tell what its points were measured in.
            const bool beyond = values.EOverflow != 0 || values.IOverflow != 0 || values.Saturation != 0;
            int errorColumn = 0;
            TOverRangePoints* overRange = nullptr;
            if (datafiles::FindVarPosition(header, datafiles::kVarError, errorColumn)) {
                overRange = &OverRange[record.FileName];
                overRange->ChannelNo = channels[static_cast<size_t>(channelIdx)].ChannelNo;
            }
            int32_t skipped = 0;
            int32_t written = 0;
            techniques::ICycleDetector* detector =
                cvLinear ? FSaveFiles->CycleDetection(channelIdx, infos.TechniqueIndex) : nullptr;
            const bool channelDone = values.State == ondlib::chstate::Stopped && values.MemFilled <= 0;
            TDataPoint point;
            for (int32_t r = 0; r < rows; ++r) {
                point = TDataPoint{};
                point.Mode = state;
                point.Error = beyond ? 1 : 0;
                bool convError = false;
                for (int32_t c = 0; c < cols; ++c) {
                    const int32_t word = r * cols + c + 1;
                    if (word > ONDLIB_DATA_WORDS) {
                        reason = "invalid buffer index (" + std::to_string(word) + ")";
                        return false;
                    }
                    const int32_t id =
                        c < static_cast<int32_t>(columns.size()) ? columns[static_cast<size_t>(c)] : 0;
                    if (id == 0) continue; // a column the instrument sends but nobody records
                    const EDecode result =
                        DecodeColumn(id, buffer[static_cast<size_t>(word - 1)], gen4, point);
                    if (result == EDecode::UnknownId) {
                        reason = "undefined file variable (" + std::to_string(id) + ")";
                        return false;
                    }
                    if (result == EDecode::ConversionError) {
                        convError = true;
                        break;
                    }
                }
                if (convError) {
                    ++skipped;
                    continue;
                }
                CompletePoint(point, infos.StartTime, values.TimeBase, values.Rcomp, code);
                if (cvLinear) {
                    if (detector) detector->AddPoint(Pack(point), r == rows - 1 && channelDone);
                    continue;
                }
                if (!WritePointVariables(point, header, offsets, out.data(), out.size(),
                                         static_cast<size_t>(r - skipped) * size, infos.MUXPad, reason))
                    return false;
                ++written;
                if (overRange) NoteOverRangePoint(*overRange, point, values);
            }
            if (skipped > 0)
                foundation::WriteLogMessage(
                    "Error", "Channel " +
                                 std::to_string(channels[static_cast<size_t>(channelIdx)].ChannelNo) + ": " +
                                 std::to_string(skipped) + " point(s) skipped (value conversion failed) in " +
                                 record.FileName);
            if (cvLinear && detector) {
                if (rows == 0 && values.State == ondlib::chstate::Stopped && values.MemFilled < 1)
                    detector->Flush();
                auto& released = detector->GetPoints();
                out.assign(size * released.size(), 0);
                for (const auto& p : released) {
                    if (!p) continue;
                    const TDataPoint q = Unpack(*p);
                    if (!WritePointVariables(q, header, offsets, out.data(), out.size(),
                                             static_cast<size_t>(written) * size, infos.MUXPad, reason)) {
                        released.clear();
                        return false;
                    }
                    ++written;
                }
                released.clear();
            }
            out.resize(static_cast<size_t>(written) * size);
            const bool ok = AppendPoints(record.FileName, header, std::move(out), reason);
            if (instruments::HasMUX(instruments::CapabilityStateOf(*FDeviceComm))) {
                const auto window = GetCurValuesWindow();
                if (window != 0)
                    foundation::TWinMessages().SendMsgParams(window, foundation::MsgPadNumber, infos.MUXPad,
                                                             0);
            }
            return ok;
        });
}

bool TExperiment::RecoverAndSaveDataIntoFile() {
    return foundation::Guarded(kRunDataClass, "RecoverAndSaveDataIntoFile", {}, false, [&] {
        if (!FDeviceComm->IsConnected()) return true;
        RetryPendingAppends();
        bool active = false;
        bool allSaved = true;
        const auto& channels = FSaveFiles->Channels();
        if (ChannelFinished.size() < channels.size()) ChannelFinished.resize(channels.size(), 0);
        instruments::TDeviceComm::TDataBuffer buffer{};
        for (size_t k = 0; k < channels.size(); ++k) {
            const int32_t ch = channels[k].ChannelNo;
            if (ChannelFinished[k] != 0 || !instruments::IsValidChannel(ch)) continue;
            TDataInfos infos{};
            TCurrentValues values{};
            if (!FDeviceComm->GetData(ch, buffer, infos, values, false)) {
                active = true;
                continue;
            }
            if (values.State != ondlib::chstate::Stopped || values.MemFilled > 0)
                active = true;
            else
                ChannelFinished[k] = 1; // this last buffer is still saved
            std::string reason;
            if (!SaveDataIntoFile(static_cast<int32_t>(k), buffer, values, infos, reason)) {
                // The buffer is kept (append failures) or cannot be decoded: either way the other
                // channels go on; decoding failures are reported here.
                allSaved = false;
                if (reason.rfind("error on file", 0) != 0)
                    ReportSaveFailure("Channel " + std::to_string(ch) + ": " + reason);
            }
            // A stack's files are over only once its element files are completed (RecoverDataFunc).
            if (ChannelFinished[k] != 0 && !StackFlag) EndRecordedFiles(static_cast<int32_t>(k));
        }
        if (!active) {
            RunOver.store(true);
            Starting.store(false);
            if (!StackFlag) EndRunFiles();
        }
        return allSaved;
    });
}

void TExperiment::RecoverDataFunc(bool stopProcessing, int64_t& lastStackTime_ms, bool& done,
                                  bool& recording) {
    foundation::GuardedVoid(kRunDataClass, "RecoverDataFunc", {stopProcessing, done, recording}, [&] {
        if (ChannelsRunning()) {
            RecoverAndSaveDataIntoFile();
            // Only a stack has slave files left to complete once its channels stop (the second channel of
            // a bipotentiostat pair records its own file, so its run ends with its channels). Every pass
            // of a running stack leaves them to complete, not only those that process: a run that ends
            // within a second of the last processing (of this run or of the one before) has points that
            // no processing has seen yet.
            if (StackFlag) done = false;
            if ((StackFlag || BipotFlag) && NowMs() - lastStackTime_ms >= 1000) {
                bool processed = done;
                RunStackProcessOnLine(200, this, processed);
                lastStackTime_ms = NowMs();
            }
            return;
        }
        // A buffer still kept is tried again before recording may end.
        if (!Pending.empty()) {
            RetryPendingAppends();
            if (!Pending.empty()) return;
        }
        if (done) {
            if (StackFlag) EndRunFiles();
            // What waited behind points that were kept for a new attempt.
            std::vector<std::string> overRange;
            for (const auto& [file, points] : OverRange)
                if (!points.Told && points.Beyond > 0) overRange.push_back(file);
            ReportOverRange(overRange);
            if (!Lost.empty() || !Recovered.empty()) ReportLostPoints({}, true);
            recording = false;
            if (const auto clear = ExperimentsServices().ClearMaxTimes.Get()) clear();
            return;
        }
        // Until done, also after a Stop: the element points recorded up to the Stop are completed (every
        // call takes a step, so that the completion ends).
        RunStackProcessOnLine(400, this, done);
    });
}

} // namespace lu::experiments
