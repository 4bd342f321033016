/*
 * Ties an ordered set of techniques to one device connection, one set of experiment settings, the
 * save files and a communication thread, and keeps the experiments themselves in an owning list.
 * Settings changes are stored once and then pushed to the techniques. Connecting starts the
 * thread, and the thread is stopped before the connection is replaced or closed, because it works
 * on references to the device and the experiment. Side tables about techniques are keyed by their
 * addresses, so they must be cleaned whenever a technique goes. Most operations run inside a guard
 * that supplies a fallback result on failure.
 */
#include "experiments/LuExperiment.h"
#include "experiments/Services.h"

#include "instruments/TechniqueLoading.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "datafiles/FileAccess.h"
#include "datafiles/Recording.h"
#include "experiments/CurrentLimitWarning.h"
#include "experiments/PollingCommThread.h"
#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "foundation/OptionsFile.h"
#include "platform/IniFile.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/TechniqueFactory.h"
#include "platform/Win1252.h"

namespace lu::experiments {

namespace expcode = catalogue::expcode;

using foundation::Guarded;
using foundation::GuardedVoid;
using techniques::TTechnique;

namespace {

constexpr const char* kLuExperimentClass = "TExperiment";
constexpr const char* kListClass = "TExperimentList";
constexpr const char* kCellCharName = "Cell Characteristics";

// Missing options count as the browser being off, so GetExpName then answers the fixed pane name.
bool BrowserSwitch() {
    const auto* options = foundation::GetIniOptions();
    return options && options->Browser;
}

} // namespace

// TExperiment --------------------------------------------------------------------------------------------

TExperiment::TExperiment()
    : FTechniques(std::make_unique<TExperimentTechniques>()),
      FDeviceComm(std::make_unique<instruments::TDeviceComm>()),
      FSaveFiles(std::make_unique<techniques::TSaveFiles>(this)),
      FSettings(std::make_unique<datafiles::TExperimentSettings>()) {
    // Made from the device object, which therefore has to exist first; the destructor lets them go
    // in the opposite order.
    FCapabilities = std::make_unique<instruments::TDeviceCommCapabilities>(*FDeviceComm);
}

TExperiment::~TExperiment() {
    GuardedVoid(kLuExperimentClass, "Destroy", {}, [&] {
        PutSetAsideFilesBack(); // of a run prepared and never started
        // The thread must be stopped and the files ended while the techniques, save files and
        // device still exist, so this precedes the releases below.
        CloseConnection();
        MatrixConfigs.clear();
        foundation::ClearAndFreeList(FTechniques);
        Starting.store(false);
        FSaveFiles.reset();
        FCapabilities.reset();
        FDeviceComm.reset();
        FSettings.reset();
    });
}

std::string TExperiment::GetExpName() const {
    return Guarded(kLuExperimentClass, "GetExpName", {}, std::string(),
                   [&] { return BrowserSwitch() ? Name : std::string(kCellCharName); });
}

void TExperiment::SetExpName(const std::string& name) {
    // Longer names are cut by bytes: of 300 characters in a single-byte code page the first 255
    // remain.
    Name = name.substr(0, 255);
}

// Both names match whatever the browser switch says, so the pane name is accepted even when
// GetExpName would answer the experiment's own.
bool TExperiment::IsSameExpName(const std::string& text) const {
    return Guarded(kLuExperimentClass, "IsSameExpName", {text}, false, [&] {
        return platform::SameTextW1252(text, kCellCharName) || platform::SameTextW1252(text, Name);
    });
}

// Techniques ---------------------------------------------------------------------------------------------

bool TExperiment::AddTechnique(int32_t techID) {
    return Guarded(kLuExperimentClass, "AddTechnique", {techID}, false, [&] {
        auto technique = techniques::TechniqueFactory().CreateTech(techID, FCapabilities.get());
        if (!technique) return false;
        // The technique gets the experiment's settings before it joins the list, so it is never
        // listed with settings of its own.
        technique->AssignExpSettings(*FSettings);
        int32_t index = -1;
        return AddTechnique(std::move(technique), index);
    });
}

// The told flag becomes true only when the reason for an unreadable file has been shown in a box.
// Other failures leave it false, which lets the caller tell whether the user has seen a message.
// It is cleared outside the guard so that it is defined even if the work fails at once.
bool TExperiment::AddTechniqueFromFile(const std::string& fileName, bool ask, bool* told) {
    if (told) *told = false;
    return Guarded(kLuExperimentClass, "AddTechnique", {platform::ReadableName(fileName), ask}, false, [&] {
        datafiles::TTechniqueSettings settings(0);
        datafiles::TParamBlock block;
        int32_t techID = 0;
        std::string reason;
        if (!datafiles::GetParamsFromFile(fileName, techID, block, settings, reason)) {
            foundation::MsgBoxW(reason, "Error");
            if (told) *told = true;
            return false;
        }
        // Noted before anything is added, because it decides below which side's settings win.
        const bool hadTechniques = FTechniques->Count() > 0;
        if (hadTechniques && ask &&
            (!FSettings->IsSameCellChar(settings) || !FSettings->IsSameHardwareOptions(settings))) {
            const std::string question =
                "Import Cell Characteristics and Hardware configuration defined in file " +
                datafiles::ShownFileName(fileName) + " ?";
            if (foundation::MsgBoxYNW(question, "Warning") == platform::IDYES) {
                FSettings->Assign(settings);
                UpdateTechSettings(); // the techniques already listed describe the imported cell too
            }
        }
        auto technique = techniques::TechniqueFactory().CreateTech(techID, FCapabilities.get());
        if (!technique) return false;
        technique->AssignParams(block);
        // With techniques already listed, the experiment's settings replace the experiment part of
        // those read from the file, through the cast to the base class. After a "yes" above these
        // are the imported ones, otherwise the earlier ones. For a first technique it goes the
        // other way: the file's settings become the experiment's.
        if (hadTechniques)
            static_cast<datafiles::TExperimentSettings&>(settings).Assign(*FSettings);
        else
            FSettings->Assign(settings);
        technique->AssignTechSettings(settings);
        int32_t index = -1;
        return AddTechnique(std::move(technique), index);
    });
}

// The index is both wish and answer. With 3 techniques, index 1 inserts before the second one,
// while -1 or 3 appends and index takes the position Add returns. A null technique or a full list
// gives false; as the technique was passed by value, it is then destroyed.
bool TExperiment::AddTechnique(std::unique_ptr<TTechnique> technique, int32_t& index) {
    return Guarded(kLuExperimentClass, "AddTechnique", {index}, false, [&] {
        if (!technique) return false;
        const int32_t count = FTechniques->Count();
        if (count >= kMaxExperimentTechniques) return false;
        if (count > 0 && index >= 0 && index < count) return FTechniques->Insert(index, std::move(technique));
        index = FTechniques->Add(std::move(technique));
        return index >= 0;
    });
}

bool TExperiment::RemoveTechnique(int32_t index) {
    return Guarded(kLuExperimentClass, "RemoveTechnique", {index}, false, [&] {
        if (!IsValidTechIndex(index)) return false;
        // The side tables use the technique's address as key, so they are cleaned while the index
        // still leads to it. A leftover entry could otherwise be taken for that of a later
        // technique allocated at the same address.
        InstrumentVars.erase(FTechniques->GetItem(index));
        MatrixConfigs.erase(FTechniques->GetItem(index));
        ChargeLimits.erase(FTechniques->GetItem(index));
        // Told before the deletion, while the index still means the technique being removed.
        FSaveFiles->RemoveTechnique(index);
        if (FTechniques->Count() == 1)
            FTechniques->Clear();
        else
            FTechniques->Delete(index);
        return true;
    });
}

void TExperiment::RemoveTechniques() {
    GuardedVoid(kLuExperimentClass, "RemoveTechniques", {}, [&] {
        InstrumentVars.clear();
        MatrixConfigs.clear();
        ChargeLimits.clear();
        FTechniques->Clear();
    });
}

// The last technique has nowhere to go: of 3 techniques, indexes 0 and 1 can move down and 2 is
// refused. MoveTechniqueUp mirrors this by refusing index 0.
bool TExperiment::MoveTechniqueDown(int32_t index) {
    return Guarded(kLuExperimentClass, "MoveTechniqueDown", {index}, false, [&] {
        const int32_t count = FTechniques->Count();
        if (count < 2 || index < 0 || index >= count - 1) return false;
        return FTechniques->Move(index, index + 1);
    });
}

bool TExperiment::MoveTechniqueUp(int32_t index) {
    return Guarded(kLuExperimentClass, "MoveTechniqueUp", {index}, false, [&] {
        const int32_t count = FTechniques->Count();
        if (count < 2 || index <= 0 || index >= count) return false;
        return FTechniques->Move(index, index - 1);
    });
}

bool TExperiment::IsValidTechIndex(int32_t index) const {
    const int32_t count = FTechniques->Count();
    return count > 0 && index >= 0 && index < count;
}

// Creates a default configuration on first request. The reference holds until the technique is
// removed or SetMatrixConfigFile puts another object in its place.
editors::TMatrixConfig& TExperiment::MatrixConfigOf(const TTechnique& technique) {
    auto& config = MatrixConfigs[&technique];
    if (!config) config = std::make_unique<editors::TMatrixConfig>();
    return *config;
}

// Replaces the whole configuration object, so a reference taken earlier from MatrixConfigOf must
// not be used afterwards.
void TExperiment::SetMatrixConfigFile(const TTechnique& technique, const std::string& fileName) {
    MatrixConfigs[&technique] = std::make_unique<editors::TMatrixConfig>(fileName);
}

void TExperiment::SetChargeLimitActive(const TTechnique& technique, bool active) {
    ChargeLimits[&technique] = active;
}

bool TExperiment::ChargeLimitActive(const TTechnique& technique) const {
    // Looked up with find, so that asking adds no entry; a technique never set counts as inactive.
    const auto it = ChargeLimits.find(&technique);
    return it != ChargeLimits.end() && it->second;
}

// Settings -----------------------------------------------------------------------------------------------

void TExperiment::SetCellChar(const datafiles::TCellCharacteristics& cell) {
    GuardedVoid(kLuExperimentClass, "SetCellChar", {}, [&] {
        FSettings->CellChar = cell;
        UpdateTechSettings();
    });
}

void TExperiment::SetAdvParam(const datafiles::TAdvancedParams& adv) {
    GuardedVoid(kLuExperimentClass, "SetAdvParam", {}, [&] {
        FSettings->AdvParams = adv;
        UpdateTechSettings();
    });
}

void TExperiment::SetSaveOpt(const datafiles::TRecordOptions& options) {
    GuardedVoid(kLuExperimentClass, "SetSaveOpt", {}, [&] {
        FSettings->RecordOptions = options;
        UpdateTechSettings();
    });
}

// Has to follow a change to FSettings made while techniques are listed, as the setters above do;
// without it they would go on with the settings given to them earlier.
void TExperiment::UpdateTechSettings() {
    GuardedVoid(kLuExperimentClass, "UpdateTechSettings", {}, [&] {
        for (int32_t i = 0; i < FTechniques->Count(); ++i)
            if (TTechnique* t = FTechniques->GetItem(i)) t->AssignExpSettings(*FSettings);
    });
}

// Connection ---------------------------------------------------------------------------------------------

bool TExperiment::OpenConnection(const instruments::TDeviceAddress& address) {
    return Guarded(kLuExperimentClass, "OpenConnection", {static_cast<int>(address.Kind)}, false, [&] {
        // The old thread must be gone before its device is reconnected. It also means that
        // IsRunning below no longer sees a recording, only channels. If opening fails, the thread
        // stays stopped.
        StopCommThread();
        const auto* options = foundation::GetIniOptions();
        // Five is the timeout used when no options are loaded.
        const uint8_t timeout = options ? options->CommTimeout : 5;
        // What the last run's instrument made of the recorded variables is not this instrument's.
        if (!IsRunning()) ForgetInstrumentVars();
        if (!FDeviceComm->OpenConnection(address, timeout)) return false;
        ShowCurrentLimitWarning(*FDeviceComm);
        StartCommThread();
        return true;
    });
}

void TExperiment::CloseConnection() {
    GuardedVoid(kLuExperimentClass, "CloseConnection", {}, [&] {
        // The order matters: first no thread may deliver data, then the files are ended, and only
        // then is the connection closed.
        StopCommThread();
        if (FSaveFiles && FTechniques) EndRecordedFiles(-1); // no more data reach its files
        if (FDeviceComm && FDeviceComm->IsConnected()) FDeviceComm->CloseConnection(false);
    });
}

void TExperiment::StartCommThread() {
    GuardedVoid(kLuExperimentClass, "StartCommThread", {}, [&] {
        // Stopping first keeps a repeated call from leaving two threads on one device.
        StopCommThread();
        if (!FDeviceComm->IsConnected()) return;
        const TCommThreadMaker maker = ExperimentsServices().CommThreadMaker.Get();
        // A maker registered with the services takes precedence; the polling thread is the
        // default.
        CommThread = maker ? maker(*FDeviceComm, *this) : MakePollingCommThread(*FDeviceComm, *this);
    });
}

void TExperiment::StopCommThread() {
    GuardedVoid(kLuExperimentClass, "StopCommThread", {}, [&] {
        if (!CommThread) return;
        // Waits for the thread to end before the object is destroyed, since it could still be
        // using the device and this experiment.
        if (!CommThread->IsTerminated()) CommThread->TerminateAndWait();
        CommThread.reset();
    });
}

// Not a pure query: without a connection it also clears the Starting flag, so a start cut off by a
// lost connection does not count as running after a reconnection.
bool TExperiment::ChannelsRunning() {
    return Guarded(kLuExperimentClass, "ChannelsRunning", {}, false, [&] {
        if (!FDeviceComm->IsConnected()) {
            Starting.store(false);
            return false;
        }
        return FDeviceComm->IsRunning() || Starting.load();
    });
}

// Wider than ChannelsRunning: an experiment whose channels have stopped still runs while its
// thread is recording, provided the connection is there. FinishEndedRecordings relies on this
// difference.
bool TExperiment::IsRunning() {
    return Guarded(kLuExperimentClass, "IsRunning", {}, false, [&] {
        if (ChannelsRunning()) return true;
        return FDeviceComm->IsConnected() && CommThread && CommThread->IsRecording();
    });
}

techniques::ICapabilities* TExperiment::Capabilities() const {
    return FCapabilities.get();
}

// Queries ------------------------------------------------------------------------------------------------

bool TExperiment::IsRcmpTechnique() const {
    return Guarded(kLuExperimentClass, "IsRcmpTechnique", {}, false, [&] {
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            const int32_t id = FTechniques->GetItem(i)->GetTechID();
            // Both bounds are included: 140 and 142 match, 139 and 143 do not.
            if (id >= 140 && id <= 142) return true;
        }
        return false;
    });
}

bool TExperiment::HasMUXTechnique(int32_t& muxCount, int32_t& muxLoopCount) const {
    // Zeroed outside the guard so that the caller gets defined counts even on failure. Two MUX and
    // one MUXLOOP technique give 2, 1 and true.
    muxCount = 0;
    muxLoopCount = 0;
    return Guarded(kLuExperimentClass, "HasMUXTechnique", {}, false, [&] {
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            const int32_t code = FTechniques->GetItem(i)->GetExpCode();
            if (code == expcode::MUX) ++muxCount;
            if (code == expcode::MUXLOOP) ++muxLoopCount;
        }
        return muxCount + muxLoopCount > 0;
    });
}

bool TExperiment::GetFilesToDisplay(techniques::TFilesToDisplay& files, bool& stackOrBipot) {
    return Guarded(kLuExperimentClass, "GetFilesToDisplay", {}, false,
                   [&] { return FSaveFiles->GetFilesToDisplay(files, stackOrBipot); });
}

std::vector<std::string> TExperiment::GetFilesName() const {
    return Guarded(kLuExperimentClass, "GetFilesName", {}, std::vector<std::string>(),
                   [&] { return FSaveFiles->GetFilesName(); });
}

bool TExperiment::IsFileRunning(const std::string& fileName) const {
    return Guarded(kLuExperimentClass, "IsFileRunning", {platform::ReadableName(fileName)}, false, [&] {
        // Once the run is over (or the instrument gone) its files are complete: a stack's element files
        // only once the recording has completed them, after the channels.
        const bool recording = !RunOver.load() || (CommThread && CommThread->IsRecording());
        return recording && FDeviceComm->IsConnected() && FSaveFiles->IsFileRunning(fileName);
    });
}

// Rows may differ in length, so the file index is checked against the row of its own channel. The
// pointer leads into a vector and is lost when that vector is resized or rebuilt.
TStackProgress* TExperiment::StackProgress(int32_t channelIdx, int32_t fileIdx) {
    if (channelIdx < 0 || channelIdx >= static_cast<int32_t>(FStackProgress.size())) return nullptr;
    auto& row = FStackProgress[static_cast<size_t>(channelIdx)];
    if (fileIdx < 0 || fileIdx >= static_cast<int32_t>(row.size())) return nullptr;
    return &row[static_cast<size_t>(fileIdx)];
}

// An index outside the table answers false, so "not finished" can also mean that nothing is
// recorded for the channel.
bool TExperiment::IsChannelFinished(int32_t channelIdx) const {
    return channelIdx >= 0 && channelIdx < static_cast<int32_t>(ChannelFinished.size()) &&
           ChannelFinished[static_cast<size_t>(channelIdx)] != 0;
}

// A clock set from outside replaces the real one. The steady clock does not follow changes of the
// system time, but its origin is arbitrary, so only differences between two values mean anything.
int64_t TExperiment::NowMs() const {
    if (Clock) return Clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 255 stands for "no connection" here.
int32_t TExperiment::ModelCode() const {
    return FDeviceComm->IsConnected() ? FDeviceComm->GetDeviceCode() : 255;
}

// TExperimentList ----------------------------------------------------------------------------------------

TExperimentList::~TExperimentList() {
    Items.clear();
}

TExperiment* TExperimentList::GetItem(int32_t index) const {
    return Guarded(kListClass, "GetItem", {index}, static_cast<TExperiment*>(nullptr), [&]() -> TExperiment* {
        // Thrown inside the guard, whose fallback for this method is a null pointer.
        if (index < 0 || index >= Count())
            throw foundation::EResult::CreateText("index out of range (" + std::to_string(index) + ")");
        return Items[static_cast<size_t>(index)].get();
    });
}

int32_t TExperimentList::Add(std::unique_ptr<TExperiment> experiment) {
    return Guarded(kListClass, "Add", {}, -1, [&] {
        if (!experiment) return -1;
        // Numbers are not reused while experiments remain: with Counter at 4, removing
        // "Experiment2" of three still makes the next one "Experiment4".
        experiment->SetExpName("Experiment" + std::to_string(Counter));
        ++Counter;
        Items.push_back(std::move(experiment));
        return Count() - 1;
    });
}

// Erasing the entry destroys the experiment, which closes its connection, so the caller's pointer
// is dead afterwards. An unknown pointer changes nothing. Numbering restarts at 1 once the list is
// empty.
void TExperimentList::Remove(TExperiment* experiment) {
    GuardedVoid(kListClass, "Remove", {}, [&] {
        const auto it =
            std::find_if(Items.begin(), Items.end(), [&](const auto& p) { return p.get() == experiment; });
        if (it == Items.end()) return;
        Items.erase(it);
        if (Items.empty()) Counter = 1;
    });
}

bool TExperimentList::IsChannelUsedElsewhere(int32_t connectionId, int32_t ownIndex, int32_t channel) const {
    return Guarded(kListClass, "Delete", {connectionId, ownIndex, channel}, false, [&] {
        for (int32_t i = 0; i < Count(); ++i) {
            // The asking experiment does not compete with itself; an ownIndex of -1 matches no
            // position, so then the whole list is searched.
            if (i == ownIndex) continue;
            const auto& comm = Items[static_cast<size_t>(i)]->DeviceComm();
            if (comm.GetConnectionId() == connectionId && comm.Selection().Contains(channel)) return true;
        }
        return false;
    });
}

void TExperimentList::RemoveChannelUsed(int32_t connectionId, int32_t ownIndex,
                                        std::vector<int32_t>& channels) const {
    GuardedVoid(kListClass, "RemoveChannelUsed", {connectionId, ownIndex}, [&] {
        // Filters the caller's vector in place and keeps the order: if channel 2 of 1, 2, 3 is
        // selected elsewhere on this connection, 1, 3 remain.
        std::erase_if(channels,
                      [&](int32_t ch) { return IsChannelUsedElsewhere(connectionId, ownIndex, ch); });
    });
}

bool TExperimentList::IsFileRunning(const std::string& fileName, const TExperiment* skip) const {
    return Guarded(kListClass, "IsFileRunning", {platform::ReadableName(fileName)}, false, [&] {
        for (const auto& e : Items)
            if (e.get() != skip && e->IsFileRunning(fileName)) return true;
        return false;
    });
}

bool TExperimentList::IsOneExperimentRunning() const {
    return Guarded(kListClass, "IsOneExperimentRunning", {}, false, [&] {
        for (const auto& e : Items)
            if (e->IsRunning()) return true;
        return false;
    });
}

// Waits only for experiments whose channels have stopped but whose thread is still recording; one
// with running channels does not hold it up. It returns true once none is left and false when the
// time runs out. The state is checked before the clock, so a timeout of 0 still succeeds if
// nothing is pending.
bool TExperimentList::FinishEndedRecordings(int64_t timeoutMs, const std::function<void()>& pause) const {
    return Guarded(kListClass, "FinishEndedRecordings", {timeoutMs}, false, [&] {
        const auto start = std::chrono::steady_clock::now();
        const auto left = [&] {
            for (const auto& e : Items)
                if (!e->ChannelsRunning() && e->IsRunning()) return true;
            return false;
        };
        while (left()) {
            if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
                return false;
            // The caller's pause replaces the 10 ms sleep and sets how often the state is looked
            // at; a pause that blocks also delays the timeout.
            if (pause)
                pause();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    });
}

namespace {
// Returns a reference to the pointer itself, so that the two functions below can set and clear the
// one static instance.
TExperimentList*& ListInstance() {
    static TExperimentList* list = nullptr;
    return list;
}
} // namespace

// Created on first use and kept until FinaliseExperimentList. A call after that makes a new, empty
// list.
TExperimentList& ExperimentList() {
    auto*& list = ListInstance();
    if (!list) list = new TExperimentList();
    return *list;
}

// Deleting the list destroys its experiments and thereby closes their connections; references to
// the list or to its experiments end here. Calling it without a list, or twice, does nothing, as
// deleting null has no effect.
void FinaliseExperimentList() {
    auto*& list = ListInstance();
    delete list;
    list = nullptr;
}

} // namespace lu::experiments
