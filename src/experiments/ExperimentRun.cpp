// Preparing, loading, starting and stopping a run: the data files are defined, checked, cleared and
// created with their headers; the technique parameter sets get the extra recorded variables; the
// hardware configuration and the experiment information go to every channel; every technique is
// converted and loaded in order; Stop ends the run.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "datafiles/DataModule.h"
#include "experiments/LuExperiment.h"
#include "experiments/PlayList.h"
#include "experiments/RunPreparation.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnitTexts.h"
#include "instruments/CapabilityRules.h"
#include "instruments/Ondlib_func.h"
#include "instruments/TechniqueLoading.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/Win1252.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::experiments {

namespace expcode = catalogue::expcode;
namespace techid = catalogue::techid;

using foundation::Guarded;
using foundation::GuardedVoid;
using techniques::TTechnique;

namespace {

constexpr const char* kExperimentRunClass = "TExperiment";

bool IsDataTechnique(int32_t expCode) {
    return expCode < expcode::STACKPEIS || expCode > expcode::STACKGDYN;
}

void ShowRunRefusal(const std::string& reason) {
    foundation::MsgBoxW("Cannot run experiment: " + reason + " !", "Error");
}

} // namespace

std::vector<THardwareConf> BuildHardConfs(const datafiles::TAdvancedParams& adv, bool stack,
                                          const std::vector<int32_t>& channels, int32_t master) {
    using A = datafiles::TAdvancedParams;
    const auto& connections = foundation::ElectrodeConnectionCodes();
    const auto& grounds = foundation::InstrumentGroundCodes();
    THardwareConf conf{};
    conf.ElectConn = adv.U8(A::oConnectionSet) != 0 ? connections.FCodeToKCode(adv.U8(A::oConnectionMode))
                                                    : connections.DefaultCode();
    conf.ChMode =
        adv.U8(A::oGroundSet) != 0 ? grounds.FCodeToKCode(adv.U8(A::oGround)) : grounds.DefaultCode();
    const bool ceToGround = adv.U8(A::oConnectionSet) != 0 && adv.U8(A::oConnectionMode) == 1;
    std::vector<THardwareConf> confs;
    for (const int32_t ch : channels) {
        THardwareConf c = conf;
        if (stack && ceToGround && ch != master) c.ElectConn = connections.FCodeToKCode(0);
        confs.push_back(c);
    }
    return confs;
}

TExperimentInfos BuildExperimentInfos(bool multichannel, uint32_t volumeSerial, const std::string& text) {
    TExperimentInfos infos{};
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            infos.Bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, multichannel ? 1u : 0u);
    put(4, volumeSerial);
    std::memcpy(infos.Bytes + 16, text.data(), std::min<size_t>(text.size(), 255));
    return infos;
}

std::vector<int32_t> RecordVarIds(const datafiles::TRecordOptions& o, uint8_t stateByte, int32_t expCode) {
    using R = datafiles::TRecordOptions;
    std::vector<int32_t> ids;
    bool any = false;
    for (size_t off : {R::oRecEce, R::oRecAin1, R::oRecAin2, R::oRecControl, R::oRecCharge, R::oRecIRange})
        if (o.U8(off) != 0) any = true;
    if (!any) return ids;
    if (o.U8(R::oRecEce) == 1) ids.push_back(9);
    if (o.U8(R::oRecAin1) == 1) ids.push_back(16);
    if (o.U8(R::oRecAin2) == 1) ids.push_back(17);
    if (o.U8(R::oRecControl) == 1) {
        ids.push_back(stateByte == 1 ? 20 : 19);
        if (expCode == expcode::MP) ids.push_back(5);
    }
    if (o.U8(R::oRecCharge) == 1) ids.push_back(13);
    if (o.U8(R::oRecIRange) == 1) ids.push_back(39);
    return ids;
}

namespace {

// Adds or removes a variable in a data technique's file variables and kernel buffer variables.
void ChangeVar(TTechnique& t, int32_t id, bool add) {
    if (!IsDataTechnique(t.GetExpCode())) return;
    for (auto* params : {t.FileParams.get(), t.FileParams2.get()}) {
        if (!params) continue;
        if (add)
            params->AddFileVar(id);
        else
            params->DeleteFileVar(id);
    }
    if (!t.KernelParams) return;
    const int32_t processes = t.KernelParams->GetNbProcess();
    for (auto* set : {t.KernelParams.get(), t.KernelParams2.get()}) {
        if (!set) continue;
        for (int32_t p = 0; p < processes; ++p) {
            if (add)
                set->AddBufVar(id, p);
            else
                set->DeleteBufVar(id, p);
        }
    }
}

TRecordedVars RecordedVarsOf(const TTechnique& t) {
    TRecordedVars vars;
    if (t.FileParams) vars.File = t.FileParams->FileVars();
    if (t.FileParams2) vars.File2 = t.FileParams2->FileVars();
    const int32_t processes = t.KernelParams ? t.KernelParams->GetNbProcess() : 0;
    for (int32_t p = 0; p < processes; ++p) {
        std::vector<int32_t> ids;
        t.KernelParams->GetBufVar(ids, p);
        vars.Buffer.push_back(ids);
        if (t.KernelParams2) {
            t.KernelParams2->GetBufVar(ids, p);
            vars.Buffer2.push_back(ids);
        }
    }
    return vars;
}

void SetRecordedVars(TTechnique& t, const TRecordedVars& vars) {
    if (t.FileParams) t.FileParams->DefineFileVar(vars.File);
    if (t.FileParams2) t.FileParams2->DefineFileVar(vars.File2);
    for (size_t p = 0; p < vars.Buffer.size(); ++p) {
        if (t.KernelParams) t.KernelParams->DefineBufVar(vars.Buffer[p], static_cast<int>(p));
        if (t.KernelParams2 && p < vars.Buffer2.size())
            t.KernelParams2->DefineBufVar(vars.Buffer2[p], static_cast<int>(p));
    }
}

} // namespace

void TExperiment::ForgetInstrumentVars() {
    GuardedVoid(kExperimentRunClass, "ForgetInstrumentVars", {}, [&] {
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            TTechnique* t = FTechniques->GetItem(i);
            const auto it = InstrumentVars.find(t);
            if (it != InstrumentVars.end() && RecordedVarsOf(*t) == it->second.second)
                SetRecordedVars(*t, it->second.first);
        }
        InstrumentVars.clear();
    });
}

void TExperiment::AddRecordVar() {
    GuardedVoid(kExperimentRunClass, "AddRecordVar", {}, [&] {
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            TTechnique* t = FTechniques->GetItem(i);
            const uint8_t state = t->KernelParams ? t->KernelParams->GetStateByte(0) : 0;
            for (const int32_t id : RecordVarIds(FSettings->RecordOptions, state, t->GetExpCode()))
                ChangeVar(*t, id, true);
        }
    });
}

void TExperiment::DeleteVar(int32_t id) {
    GuardedVoid(kExperimentRunClass, "DeleteVar", {id}, [&] {
        for (int32_t i = 0; i < FTechniques->Count(); ++i)
            ChangeVar(*FTechniques->GetItem(i), id, false);
    });
}

void TExperiment::ActiveChargeRecord() {
    GuardedVoid(kExperimentRunClass, "ActiveChargeRecord", {}, [&] {
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            const TTechnique* t = FTechniques->GetItem(i);
            const int32_t code = t->GetExpCode();
            if (code >= 96 && code <= 99 && ChargeLimitActive(*t)) {
                datafiles::TRecordOptions options = FSettings->RecordOptions;
                options.SetU8(datafiles::TRecordOptions::oRecCharge, 1);
                SetSaveOpt(options); // the files' headers say the charge is recorded
                return;
            }
        }
    });
}

bool TExperiment::UpdateMUXLOOPTechnique() {
    return Guarded(kExperimentRunClass, "UpdateMUXLOOPTechnique", {}, false, [&] {
        std::vector<int32_t> indexes, counts;
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            TTechnique* t = FTechniques->GetItem(i);
            if (t->GetTechID() == techid::MUX) {
                indexes.push_back(i);
                const int32_t n = MatrixConfigOf(*t).GetMatrix().GetNbElecSelected();
                counts.push_back(n > 0 ? n - 1 : 0);
            } else if (t->GetTechID() == techid::MUXLOOP) {
                if (indexes.empty()) return false;
                t->FileParams->SetValue(0, catalogue::TVariant(indexes.back()));
                t->FileParams->SetValue(1, catalogue::TVariant(counts.back()));
                indexes.pop_back();
                counts.pop_back();
            }
        }
        return true;
    });
}

bool TExperiment::IsMUXZeroElecSelected() {
    return Guarded(kExperimentRunClass, "IsMUXZeroElecSelected", {}, false, [&] {
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            const TTechnique* t = FTechniques->GetItem(i);
            if (t->GetExpCode() == expcode::MUX && MatrixConfigOf(*t).GetMatrix().GetNbElecSelected() == 0)
                return true;
        }
        return false;
    });
}

bool TExperiment::SetHardConf() {
    return Guarded(kExperimentRunClass, "SetHardConf", {}, false, [&] {
        const auto& selection = FDeviceComm->Selection();
        const auto channels = selection.Channels();
        const auto confs =
            BuildHardConfs(FSettings->AdvParams, IsStackExperiment(), channels, selection.MasterChannel());
        // The connection's checked path: the model series and the capability rules decide what may be
        // written, and only what differs from the channel's configuration is sent.
        for (size_t k = 0; k < channels.size(); ++k)
            if (!FDeviceComm->SetHardConf(channels[k], confs[k])) return false;
        return true;
    });
}

std::string TExperiment::ChannelFileName(const std::string& path, int32_t techIndex, int32_t channel,
                                         bool techniqueName) {
    const int32_t count = FTechniques->Count();
    const TTechnique* first = count > 0 ? FTechniques->GetItem(0) : nullptr;
    const TTechnique* t = techIndex >= 0 && techIndex < count ? FTechniques->GetItem(techIndex) : nullptr;
    if (!t) return {};
    const bool matrix = first->GetTechID() == techid::MUX;
    // The configuration name comes from the matrix file: a folder separator in it would send the data
    // files to another folder, so it goes into the name as "_".
    std::string matrixName = matrix ? MatrixConfigOf(*first).GetConfigName() : std::string();
    std::replace(matrixName.begin(), matrixName.end(), '/', '_');
    std::replace(matrixName.begin(), matrixName.end(), '\\', '_');
    const bool several = FDeviceComm->Selection().Channels().size() > 1;
    return foundation::BuildChannelFileName(path, channel, t->GetTechID(), techIndex + 1, matrixName, several,
                                            techniqueName, count > 1, matrix);
}

size_t TExperiment::LongestChannelFileName(const std::string& path, bool techniqueName) {
    // The suffixes go before the extension and do not depend on the folder or the title: measured on a
    // short stand-in, they tell the full length without the cut to 255 characters.
    const std::string standIn = "x.kxr";
    size_t longest = 0;
    const auto channels = FDeviceComm->Selection().Channels();
    for (int32_t j = 0; j < FTechniques->Count(); ++j) {
        if (techniques::RecordsNoFile(FTechniques->GetItem(j)->GetExpCode())) continue;
        for (const int32_t ch : channels)
            longest = std::max(longest, path.size() + ChannelFileName(standIn, j, ch, techniqueName).size() -
                                            standIn.size());
    }
    return longest;
}

void TExperiment::SettleGivenConnection() {
    GuardedVoid(kExperimentRunClass, "SettleGivenConnection", {}, [&] {
        if (IsBipotExperiment() ||
            instruments::IsCEtoGrndForced(instruments::CapabilityStateOf(*FDeviceComm)))
            FSettings->SetCEToGroundConnection();
        // Without a connection chosen the instrument is given the standard one (the default of the hardware
        // configuration and of the kernel parameters): the files record it so, as they do after the
        // current-values strip has shown it, whichever came first.
        if (FSettings->AdvParams.U8(datafiles::TAdvancedParams::oConnectionSet) == 0)
            FSettings->SetStandardConnection();
        UpdateTechSettings();
    });
}

bool TExperiment::UpdateSaveFiles(bool techniqueName, std::string& reason,
                                  const techniques::TSaveFiles::TFilesProgress& progress) {
    reason.clear();
    return Guarded(kExperimentRunClass, "UpdateSaveFiles", {techniqueName}, false, [&] {
        // The table, the progress of the element files and the kept points belong to the run being
        // recorded until its recording ends.
        if (IsRunning()) {
            reason = "experiment is still running";
            return false;
        }
        const auto& selection = FDeviceComm->Selection();
        const auto channels = selection.Channels();
        const int32_t count = FTechniques->Count();
        FSaveFiles->Clear();
        FSaveFiles->Init(static_cast<int32_t>(channels.size()), count);
        FStackProgress.assign(channels.size(), std::vector<TStackProgress>(static_cast<size_t>(count)));
        Pending.clear();
        SaveFailureTold.clear();
        Recovery.clear();
        Recovered.clear();
        ColumnMismatchTold.clear();
        OverRange.clear();
        ChannelFinished.assign(channels.size(), 0);
        RunOver.store(false);
        StopRequested.store(false);
        // A refusal puts back what was set aside for this run (the batch sets its data file aside first)
        // and removes what the run made.
        MadeForRun.clear();
        auto refuseMade = [&] {
            DiscardFilesOfRefusedRun();
            return false;
        };

        const size_t longest = LongestChannelFileName(DataFilePath, techniqueName);
        if (longest > kMaxFileName) {
            reason = "filename cannot have more than " +
                     std::to_string(kMaxFileName - (longest - DataFilePath.size())) + " characters";
            return refuseMade();
        }
        for (int32_t j = 0; j < count; ++j) {
            TTechnique* t = FTechniques->GetItem(j);
            const int32_t code = t->GetExpCode();
            for (size_t k = 0; k < channels.size(); ++k) {
                std::string name;
                if (!techniques::RecordsNoFile(code))
                    name = ChannelFileName(DataFilePath, j, channels[k], techniqueName);
                FSaveFiles->DefineFile(static_cast<int32_t>(k), j, channels[k],
                                       selection.IsMaster(static_cast<int32_t>(k)), name,
                                       techniques::IsCvLinearExpCode(code));
            }
        }
        const auto names = FSaveFiles->GetFilesName();
        for (const auto& name : names)
            if (!name.empty() && ExperimentList().IsFileRunning(name, this)) {
                reason = "one of selected files is already running !";
                return refuseMade();
            }
        // Another copy of the program recording one of the files refuses the run before anything of
        // its files is touched; the files stay locked for this copy until the run ends.
        RecordingLocks.ReleaseAll();
        if (!RecordingLocks.Take(names, reason)) return refuseMade();
        // Files an earlier run of a copy killed in between had set aside here go back under their names
        // first (and are then asked about as any file this run replaces); one whose name was taken since
        // is told, never deleted.
        PutBackFilesLeftAside(std::filesystem::path(DataFilePath).parent_path().string());
        const std::string existing = FSaveFiles->GetExistingFiles();
        if (!existing.empty()) {
            if (foundation::MsgBoxYNC("Replace existing file(s) :" + existing, "Ondrix Luvenor") !=
                platform::IDYES)
                return refuseMade();
            // Files that appeared while the user answered (another copy starting the same run) are
            // locked before they are moved: a file another copy records is never touched. The files
            // replaced stay whole, out of the way, until the run records: a run refused before puts
            // them back.
            if (!RecordingLocks.Take(names, reason)) return refuseMade();
            for (const auto& name : names)
                if (!name.empty() && !SetFileAside(name, reason)) {
                    reason = "cannot clear the file " + platform::ReadableName(name) + " (" + reason + ")";
                    return refuseMade();
                }
        }
        // What the last run's instrument made of the recorded variables goes; this run's instrument
        // makes its own of them.
        ForgetInstrumentVars();
        std::vector<TRecordedVars> before;
        for (int32_t j = 0; j < count; ++j)
            before.push_back(RecordedVarsOf(*FTechniques->GetItem(j)));
        int32_t muxCount = 0, muxLoopCount = 0;
        if (HasMUXTechnique(muxCount, muxLoopCount))
            for (int32_t j = 0; j < count; ++j)
                FTechniques->GetItem(j)->FileParams->AddPad();
        if (datafiles::IsGen4Model(ModelCode())) {
            ActiveChargeRecord();
            for (const int32_t id : kGen4RemovedVars)
                DeleteVar(id);
            AddRecordVar();
        }
        for (int32_t j = 0; j < count; ++j) {
            TTechnique* t = FTechniques->GetItem(j);
            TRecordedVars after = RecordedVarsOf(*t);
            if (!(after == before[static_cast<size_t>(j)]))
                InstrumentVars[t] = {std::move(before[static_cast<size_t>(j)]), std::move(after)};
        }
        // Every file is locked before it is created or emptied, so that a second copy starting the same
        // run at the same moment is refused before it can touch a file this copy is about to record.
        RecordingLocks.ReleaseAll();
        if (!RecordingLocks.Take(names, reason, true)) return refuseMade();
        // From here on the files are this run's: a refusal removes them again.
        for (const auto& name : names)
            if (!name.empty()) MadeForRun.push_back(name);
        // The settings file of an earlier run under the same name is kept as its data files are.
        const std::string settingsFile =
            std::filesystem::path(DataFilePath).replace_extension(".kxs").string();
        if (!SetFileAside(settingsFile, reason)) {
            reason = "cannot clear the file " + platform::ReadableName(settingsFile) + " (" + reason + ")";
            return refuseMade();
        }
        // The files' headers record the connection the run gives the instrument.
        SettleGivenConnection();
        const auto created = [&](int32_t done, int32_t total) {
            if (progress) progress(done, 2 * total);
        };
        const auto headed = [&](int32_t done, int32_t total) {
            if (progress) progress(total + done, 2 * total);
        };
        // Made, emptied and headed through the descriptors the run holds on them since they were taken,
        // never through their names again.
        const auto runFile = [&](const std::string& name) { return RecordingLocks.DescriptorOf(name); };
        if (!FSaveFiles->CreateFiles(reason, created, runFile)) return refuseMade();
        if (const auto unprotected = RecordingLocks.Unprotected(); !unprotected.empty())
            foundation::MsgBoxW("The file system of " +
                                    std::filesystem::path(unprotected.front()).parent_path().string() +
                                    " does not lock files: the files of this run are not protected against "
                                    "a second copy of the program writing them.",
                                "Warning");
        if (!FSaveFiles->InitFilesHeader(reason, headed, runFile)) return refuseMade();
        if (!TPlayList::CreatePlayList(*this, DataFilePath, std::filesystem::path(DataFilePath).parent_path(),
                                       reason))
            return refuseMade();
        std::error_code error;
        if (std::filesystem::exists(settingsFile, error)) MadeForRun.push_back(settingsFile);
        // Made and headed: from now on every file is marked with the channel that records it, and no
        // save, export or removal of any copy replaces it until the run ends.
        std::vector<int32_t> channelOfName;
        const size_t perChannel = channels.empty() ? 0 : names.size() / channels.size();
        for (const int32_t ch : channels)
            channelOfName.insert(channelOfName.end(), perChannel, ch);
        RecordingLocks.MarkRecorded(names, channelOfName);
        return true;
    });
}

void TExperiment::DiscardFilesOfRefusedRun() {
    GuardedVoid(kExperimentRunClass, "DiscardFilesOfRefusedRun", {}, [&] {
        if (IsRunning()) return;
        // Released first: the removal refuses a file that a channel records, ours included. A file another
        // copy started recording meanwhile is thus left to it.
        RecordingLocks.ReleaseAll();
        for (const auto& name : MadeForRun) {
            std::error_code error;
            if (!std::filesystem::exists(name, error)) continue;
            if (std::filesystem::path(name).extension() != ".kxs") {
                datafiles::TFileVarRec header;
                datafiles::TDataFileRec rec;
                datafiles::ClearFileRecord(header, rec);
                const bool holdsPoints = datafiles::OpenFileData(name, header, rec) && header.NbPoints > 0;
                datafiles::ClearFileRecord(header, rec);
                if (holdsPoints) continue;
            }
            platform::DeleteFile(name);
        }
        MadeForRun.clear();
        PutSetAsideFilesBack();
    });
}

bool TExperiment::SetFileAside(const std::string& name, std::string& reason) {
    return Guarded(kExperimentRunClass, "SetFileAside", {name}, false, [&] {
        std::error_code error;
        if (name.empty() || !std::filesystem::exists(name, error)) return true;
        for (const auto& aside : SetAside)
            if (aside.Name == name) return true;
        if (const std::string recorded = platform::RecordedFileRefusal(name); !recorded.empty()) {
            reason = recorded;
            return false;
        }
        platform::TFileAside aside;
        errno = 0;
        if (!platform::MoveFileAside(name, aside, reason)) return false;
        SetAside.push_back(std::move(aside));
        return true;
    });
}

void TExperiment::PutBackFilesLeftAside(const std::string& folder) {
    GuardedVoid(kExperimentRunClass, "PutBackFilesLeftAside", {platform::ReadableName(folder)}, [&] {
        for (const auto& left : platform::PutBackFilesLeftAside(folder))
            if (!left.PutBack)
                foundation::MsgBoxW((left.Name.empty() ? std::string("A file") : "The file " + left.Name) +
                                        " that an interrupted run was to replace is kept as " + left.Aside +
                                        " (" + left.Reason + ").",
                                    "Warning");
    });
}

std::vector<std::string> TExperiment::FilesSetAside() const {
    std::vector<std::string> names;
    for (const auto& aside : SetAside)
        names.push_back(aside.Name);
    return names;
}

void TExperiment::PutSetAsideFilesBack() {
    GuardedVoid(kExperimentRunClass, "PutSetAsideFilesBack", {}, [&] {
        // Files stay aside only until the run records; the run's own new files, marked as recorded when
        // they were made, give way to what they were to replace.
        if (!SetAside.empty()) RecordingLocks.ReleaseAll();
        for (auto it = SetAside.rbegin(); it != SetAside.rend(); ++it) {
            const platform::TFileAside aside = *it;
            std::string why;
            if (!platform::PutFileAsideBack(*it, why))
                foundation::MsgBoxW("The file " + aside.Name +
                                        " that the refused run was to replace cannot be "
                                        "put back (" +
                                        why + "): it is kept as " + aside.Aside + ".",
                                    "Warning");
        }
        SetAside.clear();
    });
}

void TExperiment::RemoveSetAsideFiles() {
    GuardedVoid(kExperimentRunClass, "RemoveSetAsideFiles", {}, [&] {
        for (auto& aside : SetAside)
            platform::RemoveFileAside(aside);
        SetAside.clear();
    });
}

bool TExperiment::RunInThread(const techniques::TSaveFiles::TFilesProgress& progress) {
    return Guarded(kExperimentRunClass, "RunInThread", {}, false, [&] {
        // Two steps a technique: its parameters converted, then loaded into the channels.
        const auto report = [&](int32_t done) {
            if (progress) progress(done, 2 * FTechniques->Count());
        };
        std::string reason;
        bool recording = false;
        auto refuse = [&] {
            ShowRunRefusal(reason);
            return false;
        };
        if (!FDeviceComm->IsConnected()) {
            reason = "no device connected";
            return refuse();
        }
        if (IsRunning()) {
            // (Its channels may have ended while the recording still completes its files.)
            reason = ChannelsRunning() ? "channels are still running" : "experiment is still running";
            return refuse();
        }
        if (!IsExperimentValid(reason, recording)) return refuse();
        Starting.store(false);
        StackFlag = IsStackExperiment();
        BipotFlag = IsBipotExperiment();
        auto& selection = FDeviceComm->Selection();
        if (!StackFlag && !BipotFlag) selection.ClearMasterCh();
        if (StackFlag || BipotFlag)
            for (int32_t i = 0; i < FTechniques->Count(); ++i)
                if (!FTechniques->GetItem(i)->UpdateChannelsParameters(reason)) return refuse();
        SettleGivenConnection();
        if (!UpdateMUXLOOPTechnique()) {
            reason = "Invalid configuration MUX techniques";
            return refuse();
        }
        // Every technique converts (and keeps the reference copy of its kernel parameters) before anything
        // is written to the channels: a refused conversion names the technique and the parameter, and the
        // run starts nothing.
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            report(i);
            TTechnique* t = FTechniques->GetItem(i);
            if (!t->SaveParams()) {
                reason =
                    t->ConversionError().empty() ? "invalid parameters definition" : t->ConversionError();
                return refuse();
            }
        }
        if (!SetHardConf()) {
            reason = "invalid hardware configuration";
            return refuse();
        }
        const auto channels = selection.Channels();
        const auto* api = instruments::Ondlib();
        const uint32_t serial = api ? api->Vr_GetVolumeSerialNumber() : 0;
        const TExperimentInfos infos = BuildExperimentInfos(channels.size() > 1, serial, std::string());
        for (const int32_t ch : channels)
            if (!FDeviceComm->SetExperimentInfos(ch, infos)) return false;
        const int32_t count = FTechniques->Count();
        for (int32_t i = 0; i < count; ++i) {
            report(count + i);
            TTechnique* t = FTechniques->GetItem(i);
            t->SetTechIndx(i);
            if (!instruments::LoadTechnique(*FDeviceComm, t, i == 0, i == count - 1)) return false;
        }
        report(2 * count);
        return true;
    });
}

bool TExperiment::Stop() {
    return Guarded(kExperimentRunClass, "Stop", {}, false, [&] {
        if (!CommThread) {
            foundation::MsgBoxW("Cannot stop experiment: no device connected !", "Error");
            return false;
        }
        if (!FDeviceComm->Selection().IsAnySelected()) return false;
        const bool stopped = FDeviceComm->RunStop(false);
        if (stopped) CommThread->StopProcessingData();
        return stopped;
    });
}

void TExperiment::StartRecoveringData() {
    GuardedVoid(kExperimentRunClass, "StartRecoveringData", {}, [&] {
        MadeForRun.clear();    // the run has started: its files are its records
        RemoveSetAsideFiles(); // and replace those of the earlier run
        PublishRecordedFiles();
        if (CommThread) CommThread->StartRecoveringData();
    });
}

bool TExperimentList::Load(const techniques::TSaveFiles::TFilesProgress& progress) {
    return Guarded("TExperimentList", "Load", {}, false, [&] {
        for (const auto& e : Items)
            if (e->IsRunSelected() && !e->RunInThread(progress)) return false;
        return true;
    });
}

void TExperimentList::SetRunning(bool running) {
    GuardedVoid("TExperimentList", "SetRunning", {running}, [&] {
        for (const auto& e : Items)
            if (e->IsRunSelected()) e->SetStartingFlag(running);
    });
}

void TExperimentList::DiscardFilesOfRefusedRun() {
    GuardedVoid("TExperimentList", "DiscardFilesOfRefusedRun", {}, [&] {
        for (const auto& e : Items)
            if (e->IsRunSelected() && !e->IsRunning()) e->DiscardFilesOfRefusedRun();
    });
}

void TExperimentList::StartRecoveringData() {
    GuardedVoid("TExperimentList", "StartRecoveringData", {}, [&] {
        for (const auto& e : Items)
            if (e->IsRunSelected()) e->StartRecoveringData();
    });
}

} // namespace lu::experiments
