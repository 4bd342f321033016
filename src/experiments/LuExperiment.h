#pragma once
// TExperiment: what the user builds and runs: an ordered list of techniques, the instrument connection
// it runs on with that connection's polling thread, the table of data files it writes and its settings
// records. TExperimentList: the program's single list of experiments, which the browser shows and
// drives.
//
// Split over several files: LuExperiment.cpp (objects, names, technique edits, connection),
// ExperimentValidation.cpp (the checks before a run), ExperimentRun.cpp (data files, load, stop) and
// RunData.cpp (the data callback of the polling thread: decoding and saving of the points).
//
// Threads: everything runs on the main thread except the data callback (RecoverDataFunc and what it
// calls), which runs on the polling thread while the experiment records; it reads the techniques, the
// settings and the data-file table (not changed during a run) and writes the starting flag (atomic).
// StopCommThread waits for the thread, so no callback runs after CloseConnection or the destructor.
//
// Failures: every operation guards its body; a failure is logged (LogException, the class, the
// routine's name and its arguments) and the neutral result is returned (false, none, nothing changed).
// Refusals that the user must see are shown as "Cannot run experiment: <reason> !" (caption "Error").
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/FileAccess.h"
#include "editors/LuMatrixConfig.h"
#include "experiments/RunDataRecords.h"
#include "foundation/LuUtils.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/TechniqueLoading.h"
#include "platform/Files.h"
#include "platform/PostedMessages.h"
#include "techniques/model/ExperimentFiles.h"
#include "techniques/model/Technique.h"

namespace lu::experiments {

class TExperiment;

// The ordered techniques of an experiment (index 0 runs first), owning them.
using TExperimentTechniques = techniques::TTechniquesList;

// The most techniques an experiment holds: a loop's "goto Ne" names techniques 1 to 2000.
inline constexpr int32_t kMaxExperimentTechniques = 2000;

// The polling thread of an experiment's connection as the experiment drives it.
class ICommThread {
public:
    virtual ~ICommThread() = default;
    // Asks the thread to end and waits for it.
    virtual void TerminateAndWait() = 0;
    virtual bool IsTerminated() const = 0;
    // Switches the thread to recording: from its next pass on it calls the experiment's data callback.
    virtual void StartRecoveringData() = 0;
    // Sets the thread's stop-processing flag (passed to the data callback).
    virtual void StopProcessingData() = 0;
    // The thread still records the last run: its channels' points, kept points tried again, or a stack's
    // element files completed after its channels ended (until the data callback ends the recording).
    virtual bool IsRecording() const = 0;
};
// Makes and starts the thread of a connection whose data callback is the experiment's RecoverDataFunc
// (ExperimentsServices().CommThreadMaker). Without a maker the connection's own polling thread is used
// (PollingCommThread.h).
using TCommThreadMaker =
    std::function<std::unique_ptr<ICommThread>(instruments::TDeviceComm& comm, TExperiment& owner)>;

// The windows the recording posts to are ExperimentsServices().MainWindow (the texts of failed saves,
// message 6031; without a window they go to the log) and .CurValuesWindow (the multiplexer pad,
// message 6036).

// Progress of the on-line completion of one slave file of a stack experiment.
struct TStackProgress {
    int32_t NextSlavePoint = 0;
    int32_t MasterSearchIndex = 0;
    // Where the search for the next slave point began: an impedance point at a frequency the master
    // never recorded is passed over once the run is over, and the search goes on from here.
    int32_t SearchStart = 0;
};

// A buffer taken from the instrument that could not be appended; kept for a bounded retry.
struct TPendingAppend {
    std::string FileName;
    datafiles::TFileVarRec Vars{};
    std::vector<uint8_t> Bytes;
    int64_t KeptAt_ms = 0; // NowMs() when it was kept
    std::string Reason;    // why the file refused it last
    // Kept while the run held its file through a descriptor: written only through that descriptor, never
    // by the file's name (once the run let its files go, whatever stands at the name is no file of its).
    bool RunFile = false;
};
// The points of a file given up during one stretch of failed saves: how many, and the first and last
// times they hold (NaN when the file records no time).
struct TLostPoints {
    int64_t Points = 0;
    double FirstTime_s = std::numeric_limits<double>::quiet_NaN();
    double LastTime_s = std::numeric_limits<double>::quiet_NaN();
    int64_t ToldPoints = 0; // the points of the first loss, told at once
};
// The points of a file that records the "error" flag, and of them those measured while a signal was beyond
// its range (the instrument's overflows given with their data block): how many, of which kinds, between
// which frequencies (NaN when none of them has one) and times. Told once the file is complete.
struct TOverRangePoints {
    int32_t ChannelNo = 0;
    int64_t Points = 0; // every point of the file
    int64_t Beyond = 0; // measured beyond a range
    bool EOverflow = false, IOverflow = false, Saturation = false;
    double LowFreq_Hz = std::numeric_limits<double>::quiet_NaN();
    double HighFreq_Hz = std::numeric_limits<double>::quiet_NaN();
    double FirstTime_s = std::numeric_limits<double>::quiet_NaN();
    double LastTime_s = std::numeric_limits<double>::quiet_NaN();
    bool Told = false;
};
// How long a kept buffer is tried again before it is given up (and its points reported lost), and how
// many bytes all kept buffers may hold together (the oldest go first beyond that), whatever the
// polling rhythm.
inline constexpr int64_t kKeepPendingMs = 30000;
inline constexpr size_t kKeepPendingBytes = size_t{8} << 20;
// The longest data file name (characters, folder included).
inline constexpr size_t kMaxFileName = 255;

// The variables a technique records, as the run's instrument edits them (file variables and kernel buffer
// variables per process, of both parameter sets).
struct TRecordedVars {
    std::vector<int32_t> File, File2;
    std::vector<std::vector<int32_t>> Buffer, Buffer2;
    bool operator==(const TRecordedVars&) const = default;
};

class TExperiment : public foundation::TExperiment_, public techniques::ISaveFilesExperiment {
public:
    TExperiment();
    ~TExperiment() override;
    TExperiment(const TExperiment&) = delete;
    TExperiment& operator=(const TExperiment&) = delete;

    // Names and run fields ---------------------------------------------------------------------------------
    // The name, or "Cell Characteristics" when the options' browser switch is off.
    std::string GetExpName() const;
    void SetExpName(const std::string& name);
    // The text equals "Cell Characteristics" or the name, without regard to case.
    bool IsSameExpName(const std::string& text) const;
    void SetDataFilePath(const std::string& path) { DataFilePath = path.substr(0, 255); }
    const std::string& GetDataFilePath() const { return DataFilePath; }
    void SetDataFileTitle(const std::string& title) { DataFileTitle = title.substr(0, 255); }
    const std::string& GetDataFileTitle() const { return DataFileTitle; }
    void SetRunSelected(bool selected) { RunSelected = selected ? 1 : 0; }
    bool IsRunSelected() const { return RunSelected != 0; }
    void SetStartingFlag(bool starting) { Starting.store(starting); }
    bool GetStartingFlag() const { return Starting.load(); }
    // The recording met points it cannot save in their file (the instrument sends other columns than the
    // technique records): the run must stop rather than go on recording nothing. Read once by the main
    // thread, which stops it.
    bool TakeStopRequest() { return StopRequested.exchange(false); }
    bool IsStackFlag() const { return StackFlag; }
    bool IsBipotFlag() const { return BipotFlag; }

    // Techniques -----------------------------------------------------------------------------------------
    // By technique id: made by the factory for this experiment's connection, with the experiment's
    // settings; appended. False when the factory knows no such id.
    bool AddTechnique(int32_t techID);
    // From a raw data file: its technique with its parameters; the settings as described in the header.
    // Reasons are shown ("Error"); false when nothing was added. `told`, when given, says whether a box
    // told the user why.
    bool AddTechniqueFromFile(const std::string& fileName, bool ask, bool* told = nullptr);
    // A ready technique: inserted at 0 <= index < count (non-empty list), else appended; index returns
    // its position. False for none, and when the experiment holds kMaxExperimentTechniques already.
    bool AddTechnique(std::unique_ptr<techniques::TTechnique> technique, int32_t& index);
    bool RemoveTechnique(int32_t index);
    void RemoveTechniques();
    bool MoveTechniqueDown(int32_t index);
    bool MoveTechniqueUp(int32_t index);
    bool IsValidTechIndex(int32_t index) const;
    TExperimentTechniques& Techniques() { return *FTechniques; }
    const TExperimentTechniques& Techniques() const { return *FTechniques; }
    // The matrix configuration of a technique (created empty on first use, freed with the technique).
    editors::TMatrixConfig& MatrixConfigOf(const techniques::TTechnique& technique);
    // Replaces it by a configuration loaded from a file.
    void SetMatrixConfigFile(const techniques::TTechnique& technique, const std::string& fileName);

    // The limit forms' mark: some step of the technique has an active limit test on the charge.
    void SetChargeLimitActive(const techniques::TTechnique& technique, bool active);
    bool ChargeLimitActive(const techniques::TTechnique& technique) const;

    // Settings -------------------------------------------------------------------------------------------
    datafiles::TCellCharacteristics GetCellChar() const { return FSettings->CellChar; }
    void SetCellChar(const datafiles::TCellCharacteristics& cell);
    datafiles::TAdvancedParams GetAdvParam() const { return FSettings->AdvParams; }
    void SetAdvParam(const datafiles::TAdvancedParams& adv);
    datafiles::TRecordOptions GetSaveOpt() const { return FSettings->RecordOptions; }
    void SetSaveOpt(const datafiles::TRecordOptions& options);
    // Copies the whole experiment settings into every technique, in list order.
    void UpdateTechSettings();
    // The electrode connection the run gives the instrument made the settings' own, the techniques' with
    // them: CE to ground where the experiment or the instrument forces it, the standard one where none
    // was chosen.
    void SettleGivenConnection();
    // Read only: an edit goes through the setters above, which hand it to every technique's copy (the
    // copy the data file's header is written from).
    const datafiles::TExperimentSettings& Settings() const { return *FSettings; }

    // Connection -----------------------------------------------------------------------------------------
    bool OpenConnection(const instruments::TDeviceAddress& address);
    void CloseConnection();
    void StartCommThread();
    void StopCommThread();
    bool HasCommThread() const { return CommThread != nullptr; }
    // The run is not over: connection open and channels running, the starting flag set (cleared when the
    // connection is closed), or the polling thread still recording the run's files (a stack's element
    // files are completed after its channels end). Nothing may start or change a run meanwhile.
    bool IsRunning();
    // Connection open and channels running or the starting flag set: the recording's own view of the
    // run (on the polling thread), which goes on recording and completing after it.
    bool ChannelsRunning();
    instruments::TDeviceComm& DeviceComm() { return *FDeviceComm; }
    const instruments::TDeviceComm& DeviceComm() const { return *FDeviceComm; }
    // What the techniques ask of the connection (never null).
    techniques::ICapabilities* Capabilities() const;

    // Queries --------------------------------------------------------------------------------------------
    bool IsRcmpTechnique() const override;
    bool HasMUXTechnique(int32_t& muxCount, int32_t& muxLoopCount) const;
    bool GetFilesToDisplay(techniques::TFilesToDisplay& files, bool& stackOrBipot);
    std::vector<std::string> GetFilesName() const;
    bool IsFileRunning(const std::string& fileName) const;
    techniques::TSaveFiles& SaveFiles() { return *FSaveFiles; }
    const techniques::TSaveFiles& SaveFiles() const { return *FSaveFiles; }

    // Validation (ExperimentValidation.cpp) --------------------------------------------------------------
    void IsStdAndStackTechniquesDefined(bool& stack, bool& standard) const;
    void IsStdAndBipotTechniquesDefined(bool& bipot, bool& standard) const;
    bool IsStackExperiment() const;
    bool IsBipotExperiment() const;
    bool IsExperimentValid(std::string& reason, bool& recording);
    bool IsTechniquesParametersValid(std::string& report);
    bool IsHardwareCompatible(std::string& reason);
    bool IsSoftwareCompatible(std::string& reason);
    // Runs the checks in order and shows the refusal itself. First each CV linear technique takes the
    // variant its recording interval asks for, as its form gives it while shown (one never shown, or
    // held from a settings file, would otherwise be held to a time base its interval cannot keep).
    bool IsValid();

    // Run (ExperimentRun.cpp) ----------------------------------------------------------------------------
    // The data file of a technique on a channel: the path with the suffixes of the run (matrix name, channel,
    // technique number and short name), cut to 255 characters.
    std::string ChannelFileName(const std::string& path, int32_t techIndex, int32_t channel,
                                bool techniqueName);
    // The length the longest data file name of the run would have without that cut: a path for which it
    // exceeds 255 characters is refused (two files would be cut to one name and lose their extension).
    size_t LongestChannelFileName(const std::string& path, bool techniqueName);
    // Defines, checks, clears and creates the data files; false with the reason (empty when the user
    // declined replacing existing files). The progress counts the files created, then those whose
    // headers are written (two steps a file).
    bool UpdateSaveFiles(bool techniqueName, std::string& reason,
                         const techniques::TSaveFiles::TFilesProgress& progress = {});
    // A run refused after UpdateSaveFiles made its files: deletes those of them that hold no point (and
    // the settings file written for them), so that a run that never started leaves no empty file, and
    // puts back the files of an earlier run it was to replace (SetFileAside).
    void DiscardFilesOfRefusedRun();
    // A file of an earlier run that the run about to start replaces, moved out of its way under a hidden
    // name in its folder (platform::MoveFileAside): the run that is refused before it records puts
    // it back (DiscardFilesOfRefusedRun), the run that starts removes it (StartRecoveringData). A file a
    // channel of any copy records is refused, `reason` saying why. True when there was nothing to move.
    bool SetFileAside(const std::string& name, std::string& reason);
    // The files set aside for the run being prepared (their names, not the hidden ones).
    std::vector<std::string> FilesSetAside() const;
    void AddRecordVar();
    void DeleteVar(int32_t id);
    void ActiveChargeRecord();
    bool UpdateMUXLOOPTechnique();
    bool IsMUXZeroElecSelected();
    bool SetHardConf();
    // Converts every technique's parameters and loads them into the channels; the progress takes two
    // steps a technique.
    bool RunInThread(const techniques::TSaveFiles::TFilesProgress& progress = {});
    bool Stop();
    void StartRecoveringData();

    // Recording (RunData.cpp), on the polling thread ----------------------------------------------------
    // The data callback: stopProcessing is the thread's flag (a Stop ends the channels, not the completion
    // of a stack's element files from what they recorded); lastStackTime_ms (0 at first) and done (true
    // at first) are kept by the thread between calls; recording false makes the thread leave recording.
    void RecoverDataFunc(bool stopProcessing, int64_t& lastStackTime_ms, bool& done, bool& recording);
    // One pass over the channels; false when a save failed.
    bool RecoverAndSaveDataIntoFile();
    // Decodes one channel's buffer and appends its points to the technique's file.
    bool SaveDataIntoFile(int32_t channelIdx, const instruments::TDeviceComm::TDataBuffer& buffer,
                          const TCurrentValues& values, const TDataInfos& infos, std::string& reason);
    // Tries the kept buffers again, in order (done at the start of every pass), then gives up those kept
    // longer than kKeepPendingMs and, beyond kKeepPendingBytes in all, the oldest: their points are
    // logged as lost. (The user is told of a file's first refusal, once.) False while some wait.
    bool RetryPendingAppends();
    // Buffers still waiting for their retry.
    const std::vector<TPendingAppend>& PendingAppends() const { return Pending; }
    // The channel entry has delivered its last buffer.
    bool IsChannelFinished(int32_t channelIdx) const;
    // Stack progress of a channel entry's file (created with the table).
    TStackProgress* StackProgress(int32_t channelIdx, int32_t fileIdx);
    // Milliseconds of a monotonic clock for the stack-processing rhythm (tests inject one).
    void SetClock(std::function<int64_t()> clock) { Clock = std::move(clock); }
    int64_t NowMs() const;

    // ISaveFilesExperiment
    int32_t TechniqueCount() const override { return FTechniques->Count(); }
    techniques::TTechnique* Technique(int32_t index) const override {
        return index >= 0 && index < FTechniques->Count() ? FTechniques->GetItem(index) : nullptr;
    }
    bool IsStackOrBipotExperiment() const override { return IsStackExperiment() || IsBipotExperiment(); }
    TDeviceInfos DeviceInfos() const override { return FDeviceComm->GetDeviceInfos(); }

    // The model code of the connection (255 without one).
    int32_t DeviceCode() const { return FDeviceComm->GetDeviceCode(); }

    // The instrument the techniques' instrument lists were last fitted to (see InstrumentLists.h); empty
    // until the experiment first has channels chosen on a connection.
    const std::string& ListsInstrument() const { return FListsInstrument; }
    void SetListsInstrument(const std::string& identity) { FListsInstrument = identity; }

private:
    friend class TExperimentList;

    bool AppendPoints(const std::string& fileName, const datafiles::TFileVarRec& vars,
                      std::vector<uint8_t> bytes, std::string& reason);
    void ReportSaveFailure(const std::string& text);
    // The channel tables name the files each channel of the run records (from the start of recording
    // to the channel's last buffer).
    void PublishRecordedFiles();
    void EndRecordedFiles(int32_t channelIdx);
    // The run's files are complete: no longer recorded, on the disk, free for other copies.
    void EndRunFiles();
    void DropPendingBeyondBounds();
    // Tells the user how many points of the file were lost, and how many went to its recovery file, once
    // its saves succeed again (or, with `runEnded`, of every such file).
    void ReportLostPoints(const std::string& fileName, bool runEnded);
    int32_t ModelCode() const;

    uint8_t RunSelected = 0;
    std::string Name = "Experiment";
    std::string FListsInstrument;
    std::unique_ptr<TExperimentTechniques> FTechniques;
    std::unique_ptr<instruments::TDeviceComm> FDeviceComm;
    std::unique_ptr<instruments::TDeviceCommCapabilities> FCapabilities;
    std::unique_ptr<ICommThread> CommThread;
    std::unique_ptr<techniques::TSaveFiles> FSaveFiles;
    std::string DataFilePath;
    std::string DataFileTitle;
    std::atomic<bool> Starting{false};
    std::atomic<bool> StopRequested{false}; // set on the polling thread (TakeStopRequest)
    bool StackFlag = false;
    bool BipotFlag = false;
    std::unique_ptr<datafiles::TExperimentSettings> FSettings;
    std::map<const techniques::TTechnique*, std::unique_ptr<editors::TMatrixConfig>> MatrixConfigs;
    std::map<const techniques::TTechnique*, bool> ChargeLimits;
    std::vector<std::vector<TStackProgress>> FStackProgress; // [channel entry][file]
    std::vector<uint8_t> ChannelFinished;                    // [channel entry]: stopped, memory empty
    std::atomic<bool> RunOver{false}; // every channel of the last run stopped and delivered its last buffer
    std::vector<TPendingAppend> Pending;
    std::vector<std::string> SaveFailureTold; // files whose refusal the user was told of (once each)
    // Points given up per file since its saves last succeeded; the user hears of the first loss at once
    // and of the whole loss when the file takes points again or the recording ends.
    std::map<std::string, TLostPoints> Lost;
    // The recovery file of each data file whose given-up points went there (in the program's own folder).
    std::map<std::string, std::string> Recovery;
    // Points given to each data file's recovery file since its saves last succeeded; the user hears of the
    // first at once and of them all when the file takes points again or the recording ends.
    std::map<std::string, TLostPoints> Recovered;
    // Appends a given-up buffer to its file's recovery file, made (with the file's header) at its first
    // buffer; the recovery file's name in `recoveryFile`. False with `reason` when no disk takes it.
    bool KeepInRecoveryFile(const TPendingAppend& kept, std::string& recoveryFile, std::string& reason);
    std::set<std::pair<int32_t, int32_t>> ColumnMismatchTold; // [channel entry, technique] told this run
    // Per file recording the "error" flag: its points measured beyond a range, told (in the file's comments,
    // the log and to the user) once the file is complete and none of its points waits to be saved.
    std::map<std::string, TOverRangePoints> OverRange;
    void ReportOverRange(const std::vector<std::string>& files);
    std::function<int64_t()> Clock;
    // The run's files, kept from other copies of the program from preparation to the end of the run.
    datafiles::TRecordingLocks RecordingLocks;
    // The files UpdateSaveFiles made for a run that has not started yet (data files, settings file).
    std::vector<std::string> MadeForRun;
    // Of each technique the last run edited for its instrument: its variables before and after the edit.
    // The edit holds for that instrument only: the next run, and a connection to another instrument,
    // start again from the variables before it (unless something else changed them since).
    std::map<const techniques::TTechnique*, std::pair<TRecordedVars, TRecordedVars>> InstrumentVars;
    void ForgetInstrumentVars();
    // The files of an earlier run that the run being prepared replaces, each with its hidden name.
    std::vector<platform::TFileAside> SetAside;
    void PutSetAsideFilesBack();
    // Puts back what a run killed before it recorded left aside in the folder of its files.
    void PutBackFilesLeftAside(const std::string& folder);
    void RemoveSetAsideFiles();
};

class TExperimentList {
public:
    TExperimentList() = default;
    ~TExperimentList();
    TExperimentList(const TExperimentList&) = delete;
    TExperimentList& operator=(const TExperimentList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    // None for an index out of range (logged).
    TExperiment* GetItem(int32_t index) const;
    // Appends it and names it "Experiment<counter>"; the index, -1 on failure.
    int32_t Add(std::unique_ptr<TExperiment> experiment);
    // Removes and frees it; an empty list starts the counter at 1 again.
    void Remove(TExperiment* experiment);
    int32_t NameCounter() const { return Counter; }

    bool IsChannelUsedElsewhere(int32_t connectionId, int32_t ownIndex, int32_t channel) const;
    void RemoveChannelUsed(int32_t connectionId, int32_t ownIndex, std::vector<int32_t>& channels) const;
    bool IsFileRunning(const std::string& fileName, const TExperiment* skip) const;
    bool IsOneExperimentRunning() const;
    // Lets the recordings whose channels have ended finish (a stack's element files completed, kept
    // points tried again), calling `pause` between looks, for at most timeoutMs: closing the program
    // ends the polling threads, and with them what they had still to write. True when none is left.
    bool FinishEndedRecordings(int64_t timeoutMs, const std::function<void()>& pause) const;

    // On the run-selected experiments, in list order.
    bool IsValid();
    bool Load(const techniques::TSaveFiles::TFilesProgress& progress = {});
    void SetRunning(bool running);
    void StartRecoveringData();
    // DiscardFilesOfRefusedRun on the run-selected experiments that do not run.
    void DiscardFilesOfRefusedRun();

private:
    std::vector<std::unique_ptr<TExperiment>> Items;
    int32_t Counter = 1;
};

// The program's list (created on first use; FinaliseExperimentList frees it).
TExperimentList& ExperimentList();
void FinaliseExperimentList();

} // namespace lu::experiments
