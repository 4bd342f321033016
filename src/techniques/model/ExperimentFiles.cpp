/*
 * Keeps the table of an experiment's data files, a row per channel and a file per technique, and
 * does the disk work on them. Init sizes the table and DefineFile fills its slots; the other
 * methods then walk it and pass over slots without a name. CreateFiles makes the files empty, and
 * InitFilesHeader asks the experiment for the technique at the same position to write each header.
 * RemoveTechnique keeps positions and technique indexes in step, which that pairing relies on. The
 * work runs inside foundation guards that are given a fallback result, such as false or an empty
 * list.
 */
#include "techniques/model/ExperimentFiles.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/Services.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "datafiles/DataModule.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/Recording.h"
#include "fileio/XLQfileIO.h"
#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuTechID.h"
#include "platform/FileIdentity.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/Win1252.h"
#include "techniques/model/RecordedTechnique.h"
#include "techniques/model/Technique.h"

namespace lu::techniques {

namespace expcode = catalogue::expcode;

using foundation::LogException;

namespace {

constexpr const char* kExperimentFilesClass = "TSaveFiles";

// The limit counts bytes, and a shorter text comes back unchanged.
std::string Cut255(std::string text) {
    if (text.size() > 255) text.resize(255);
    return text;
}

// The error_code form does not throw: a path that cannot be examined counts as absent. An empty
// name is answered without asking the file system.
bool FileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::exists(name, ec);
}

// The writer InitFilesHeader falls back on when no InitSaveFile service is set. The range index is
// taken from the parameters before the technique is wrapped for recording. runFile is the
// descriptor the run holds on the file, or -1 when there is none.
bool DataFileWriter(const std::string& fileName, int runFile, TTechnique& technique, bool useSecond,
                    std::string& msg, bool isRcmp, const TDeviceInfos& deviceInfos) {
    technique.TakeERangeIndexFromParams();
    TRecordedTechnique recorded(technique);
    return datafiles::InitSaveFile(fileName, recorded, useSecond,
                                   static_cast<uint32_t>(deviceInfos.DeviceCode), isRcmp, msg, runFile);
}

// The named files of the table, for the progress of the work done on each.
int32_t NamedFileCount(const std::vector<TChannelFiles>& channels) {
    // Must count by the same rule as the loops that report progress, which skip empty names;
    // otherwise their count would not end at the total.
    int32_t count = 0;
    for (const auto& channel : channels)
        for (const auto& file : channel.Files)
            if (!file.FileName.empty()) ++count;
    return count;
}

} // namespace

bool RecordsNoFile(int32_t expCode) {
    // A code not listed here is taken to record a file, so a new technique without one has to be
    // added.
    switch (expCode) {
    case expcode::LOOP:
    case expcode::MIR:
    case expcode::TI:
    case expcode::TO:
    case expcode::TOS:
    case expcode::MUX:
    case expcode::MUXLOOP:
        return true;
    default:
        return false;
    }
}

bool IsCvLinearExpCode(int32_t expCode) {
    return expCode == expcode::CVANALOG || expCode == expcode::UCVANALOG;
}

// The experiment is borrowed and may be null: InitFilesHeader and GetFilesToDisplay then answer
// false, while the methods that need only the table still work.
TSaveFiles::TSaveFiles(ISaveFilesExperiment* experiment) : FExperiment(experiment) {}

// The pointer is dropped, not deleted, since the experiment is not owned here.
TSaveFiles::~TSaveFiles() {
    FExperiment = nullptr;
    Clear();
}

// The file records go with their cycle detectors, so a pointer obtained from CycleDetection must
// not be used afterwards.
void TSaveFiles::Clear() {
    foundation::GuardedVoid(kExperimentFilesClass, "Clear", {}, [&] { FChannels.clear(); });
}

// Init(2, 3) gives two channels with three unnamed slots each. A channel count of 0 or less leaves
// the table empty, and a negative file count gives channels without slots.
void TSaveFiles::Init(int32_t channelCount, int32_t fileCount) {
    foundation::GuardedVoid(kExperimentFilesClass, "Init", {channelCount, fileCount}, [&] {
        // Emptied before the resize: resizing alone would keep the names and detectors of the
        // previous experiment in the rows that remain.
        FChannels.clear();
        if (channelCount <= 0) return;
        FChannels.resize(static_cast<size_t>(channelCount));
        for (auto& channel : FChannels)
            channel.Files.resize(static_cast<size_t>(fileCount < 0 ? 0 : fileCount));
    });
}

void TSaveFiles::DefineFile(int32_t channelIdx, int32_t fileIdx, int32_t channelNo, bool isMaster,
                            const std::string& name, bool withCycleDetection) {
    foundation::GuardedVoid(
        kExperimentFilesClass, "DefineFile", {channelIdx, fileIdx, channelNo, isMaster, name}, [&] {
            // An index outside the table set up by Init is ignored without a message, so Init has
            // to come first.
            if (channelIdx < 0 || channelIdx >= static_cast<int32_t>(FChannels.size())) return;
            TChannelFiles& channel = FChannels[static_cast<size_t>(channelIdx)];
            if (fileIdx < 0 || fileIdx >= static_cast<int32_t>(channel.Files.size())) return;
            // These two belong to the whole channel, not to the file: the last call for a channel
            // decides them.
            channel.ChannelNo = channelNo;
            channel.IsMaster = isMaster ? 1 : 0;
            TFileRecord& file = channel.Files[static_cast<size_t>(fileIdx)];
            file.FileName = Cut255(name);
            // The technique index starts out equal to the slot's position; RemoveTechnique
            // preserves that equality.
            file.TechIndex = fileIdx;
            // Defining a slot again drops its former detector, even when no new one is asked for.
            // Without a maker service the slot simply has none.
            file.CycleDetection.reset();
            if (withCycleDetection) {
                const TCycleDetectorMaker maker = TechModelServices().CycleDetectorMaker.Get();
                if (maker) file.CycleDetection = maker(2);
            }
        });
}

// Selects by the stored technique index, so the result has at most one name per channel as long as
// the indexes are distinct within a channel.
std::vector<std::string> TSaveFiles::TechniqueFiles(int32_t techIndex) const {
    return foundation::Guarded(kExperimentFilesClass, "TechniqueFiles", {techIndex},
                               std::vector<std::string>{}, [&] {
                                   std::vector<std::string> names;
                                   for (const auto& channel : FChannels)
                                       for (const TFileRecord& file : channel.Files)
                                           if (file.TechIndex == techIndex && !file.FileName.empty())
                                               names.push_back(file.FileName);
                                   return names;
                               });
}

// Changes the table only; the files on disk stay.
void TSaveFiles::RemoveTechnique(int32_t techIndex) {
    foundation::GuardedVoid(kExperimentFilesClass, "RemoveTechnique", {techIndex}, [&] {
        for (auto& channel : FChannels) {
            // Erasing comes before renumbering. With techniques 0, 1, 2 and 1 removed, 0 and 2
            // remain and 2 then becomes 1. Renumbering first would turn 2 into 1 and erase it as
            // well.
            std::erase_if(channel.Files,
                          [&](const TFileRecord& file) { return file.TechIndex == techIndex; });
            for (TFileRecord& file : channel.Files)
                if (file.TechIndex > techIndex) --file.TechIndex;
        }
    });
}

// A flat list, channel after channel, with unnamed slots as empty strings so that positions stay
// computable: with 3 files a channel, file 2 of channel 1 is at 1 * 3 + 2 = 5.
std::vector<std::string> TSaveFiles::GetFilesName() const {
    return foundation::Guarded(kExperimentFilesClass, "GetFilesName", {}, std::vector<std::string>{}, [&] {
        std::vector<std::string> names;
        if (FChannels.empty() || FChannels[0].Files.empty()) return names;
        // The first channel sets the width for all rows. A shorter channel is padded with empty
        // names and a longer one is cut, which keeps the stride constant.
        const size_t fileCount = FChannels[0].Files.size();
        for (const auto& channel : FChannels)
            for (size_t f = 0; f < fileCount; ++f)
                names.push_back(f < channel.Files.size() ? channel.Files[f].FileName : std::string());
        return names;
    });
}

// Each name starts with its own line break, so the text can be put straight after a sentence. An
// empty result means that none of the files was found.
std::string TSaveFiles::GetExistingFiles() const {
    return foundation::Guarded(kExperimentFilesClass, "GetExistingFiles", {}, std::string(), [&] {
        std::string text;
        for (const auto& channel : FChannels)
            for (const auto& file : channel.Files)
                if (FileExists(file.FileName))
                    text += "\r\n  " + platform::ReadableName(file.FileName) + "  ";
        return text;
    });
}

// Stops at the first file that cannot be deleted; those removed before it stay removed. Files that
// do not exist are no failure.
bool TSaveFiles::DeleteExistingFiles(std::string& msg) {
    msg.clear();
    return foundation::Guarded(kExperimentFilesClass, "DeleteExistingFiles", {}, false, [&] {
        for (const auto& channel : FChannels)
            for (const auto& file : channel.Files) {
                if (!FileExists(file.FileName)) continue;
                if (!platform::DeleteFile(file.FileName)) {
                    // A recorded reason for the refusal takes precedence; the guess about another
                    // process is used only when there is none.
                    const std::string recorded = platform::RecordedFileRefusal(file.FileName);
                    msg = Cut255("cannot clear the file " + platform::ReadableName(file.FileName) + " (" +
                                 (recorded.empty() ? "probably used by another process" : recorded) + ")");
                    return false;
                }
            }
        return true;
    });
}

// Stops at the first failure and leaves the files already made in place. runFile may be empty, and
// a negative descriptor from it means that the run holds no such file.
bool TSaveFiles::CreateFiles(std::string& msg, const TFilesProgress& progress,
                             const TRunFileDescriptor& runFile) {
    msg.clear();
    return foundation::Guarded(kExperimentFilesClass, "CreateFiles", {}, false, [&] {
        const int32_t total = progress ? NamedFileCount(FChannels) : 0;
        int32_t done = 0;
        for (const auto& channel : FChannels)
            for (const auto& file : channel.Files) {
                if (file.FileName.empty()) continue;
                // Reported before the work on the file, with the number already done: three files
                // give 0, 1, 2 of 3, and the closing call after the loop gives 3 of 3.
                if (progress) progress(done++, total);
                // The run's own file is emptied through the descriptor it holds, while it stands at its
                // name: a file another program or account put there meanwhile is never emptied.
                const int held = runFile ? runFile(file.FileName) : -1;
                // Cleared so that an error left by an earlier call is not reported as the reason
                // for this failure, or mistaken for ESTALE.
                errno = 0;
                // The order matters: the descriptor is checked against the name first, and only if
                // it still matches is the file emptied, through the descriptor's own name. Without
                // a descriptor the file is created by its plain name.
                const bool made = held >= 0 ? platform::DescriptorIsAt(held, file.FileName) &&
                                                  platform::CreateEmptyFile(platform::DescriptorName(held))
                                            : platform::CreateEmptyFile(file.FileName);
                if (!made) {
                    // The text is bounded: a long name is cut, never the system's reason after it.
                    const std::string why = " (" +
                                            (errno == ESTALE ? std::string("another file took its name")
                                                             : platform::LastErrorText()) +
                                            ")";
                    std::string head = "cannot create the file " + platform::ReadableName(file.FileName);
                    // A reason of 55 bytes leaves 200 for the beginning of the message.
                    if (head.size() + why.size() > 255) head.resize(255 - why.size());
                    msg = head + why;
                    return false;
                }
            }
        if (progress) progress(total, total);
        return true;
    });
}

bool TSaveFiles::InitFilesHeader(std::string& msg, const TFilesProgress& progress,
                                 const TRunFileDescriptor& runFile) {
    msg.clear();
    return foundation::Guarded(kExperimentFilesClass, "InitFilesHeader", {}, false, [&] {
        if (!FExperiment) return false;
        const int32_t techniques = FExperiment->TechniqueCount();
        // The loop below uses a file's position as its technique's index, so a row of another
        // length would pair files with the wrong techniques. All rows are checked before the first
        // header is written.
        for (const auto& channel : FChannels)
            if (static_cast<int32_t>(channel.Files.size()) != techniques) {
                msg = "invalid files definition";
                return false;
            }
        const bool isRcmp = FExperiment->IsRcmpTechnique();
        const bool stackOrBipot = FExperiment->IsStackOrBipotExperiment();
        const TDeviceInfos infos = FExperiment->DeviceInfos();
        // A writer set in the services takes the place of the built-in one, with the same
        // arguments.
        TInitSaveFile writer = TechModelServices().InitSaveFile.Get();
        if (!writer) writer = DataFileWriter;
        const int32_t total = progress ? NamedFileCount(FChannels) : 0;
        int32_t done = 0;
        for (const auto& channel : FChannels)
            for (size_t p = 0; p < channel.Files.size(); ++p) {
                const TFileRecord& file = channel.Files[p];
                if (file.FileName.empty()) continue;
                if (progress) progress(done++, total);
                TTechnique* technique = FExperiment->Technique(static_cast<int32_t>(p));
                if (!technique) {
                    msg = "invalid files definition";
                    return false;
                }
                // Only the non-master channels of a stack or bipotentiostat experiment use the
                // second form; in other experiments the flag stays false whatever the channel is.
                const bool useSecond = stackOrBipot && channel.IsMaster == 0;
                const int held = runFile ? runFile(file.FileName) : -1;
                if (!writer(file.FileName, held, *technique, useSecond, msg, isRcmp, infos)) {
                    // The writer supplies the text of its own failure; here it is only bounded.
                    msg = Cut255(msg);
                    return false;
                }
            }
        if (progress) progress(total, total);
        return true;
    });
}

// Fills one entry per usable file. Files whose technique is absent or has no experiment code are
// left out instead of failing the whole call, so the list can be shorter than the table.
bool TSaveFiles::GetFilesToDisplay(TFilesToDisplay& files, bool& stackOrBipot) {
    files.clear();
    return foundation::Guarded(kExperimentFilesClass, "GetFilesToDisplay", {}, false, [&] {
        if (!FExperiment) return false;
        stackOrBipot = FExperiment->IsStackOrBipotExperiment();
        const TRepresentationAxes axes = TechModelServices().RepresentationAxes.Get();
        const int32_t techniques = FExperiment->TechniqueCount();
        for (const auto& channel : FChannels)
            for (const auto& file : channel.Files) {
                // The technique is found by the stored index, not by position as in
                // InitFilesHeader, so the index is checked against the experiment's count first.
                if (file.FileName.empty() || file.TechIndex < 0 || file.TechIndex >= techniques) continue;
                TTechnique* technique = FExperiment->Technique(file.TechIndex);
                uint16_t expCode = 0;
                if (!technique || !foundation::TechIDTable().GetExpCode(technique->GetTechID(), expCode))
                    continue;
                TFileToDisplay entry;
                // Header and record start from a cleared state, and the name is set after the
                // clearing so that it is not lost.
                datafiles::ClearFileRecord(entry.Header, entry.FileRec);
                entry.FileRec.FileName = file.FileName;
                int handle = -1;
                int64_t dataSize = 0;
                datafiles::OpenDataFileHeader(file.FileName, handle, entry.Header, dataSize, entry.FileRec);
                // The file is open only while its header is read. The entry keeps the header and
                // record, not the handle, and its read cache is reset once the file is closed.
                datafiles::CloseFileSafe(handle);
                datafiles::ResetReadCache(entry.FileRec);
                // Without this service the entry keeps its initial axis codes and group.
                if (axes) axes(expCode, entry.XCode, entry.Y1Code, entry.RepresentationGroup);
                entry.MasterOfGroup = (stackOrBipot && channel.IsMaster != 0) ? 1 : 0;
                files.push_back(std::move(entry));
            }
        return true;
    });
}

// Answers from the table alone, without asking an instrument: a file counts as running when its
// name is listed under a channel whose number is not -1.
bool TSaveFiles::IsFileRunning(const std::string& name) const {
    return foundation::Guarded(kExperimentFilesClass, "IsFileRunning", {name}, false, [&] {
        if (name.empty()) return false;
        for (const auto& channel : FChannels)
            for (const auto& file : channel.Files)
                if (channel.ChannelNo != -1 && foundation::SameText(file.FileName, name)) return true;
        return false;
    });
}

// Takes positions in the table, not a channel number or a technique index. Null means an index out
// of range or a slot without a detector. The pointer is borrowed and is lost when the slot is
// redefined or removed, or the table is cleared.
ICycleDetector* TSaveFiles::CycleDetection(int32_t channelIdx, int32_t fileIdx) const {
    if (channelIdx < 0 || channelIdx >= static_cast<int32_t>(FChannels.size())) return nullptr;
    const auto& files = FChannels[static_cast<size_t>(channelIdx)].Files;
    if (fileIdx < 0 || fileIdx >= static_cast<int32_t>(files.size())) return nullptr;
    return files[static_cast<size_t>(fileIdx)].CycleDetection.get();
}

} // namespace lu::techniques
