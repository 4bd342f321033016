/*
 * Keeps a technique's PC parameters and its kernel parameters in step and answers questions about
 * both. Edits land in FileParams; PCToKernel runs the kind's conversion routine, and GetVqcParams
 * and SaveParams go through it first, so they work on fresh kernel values. SaveParams copies the
 * result into the reference sets, against which a later GetVqcParams can list changes. Identity
 * comes from the kernel set's TechID, while table lookups about parameters use the exp code of
 * FileParams. Nearly every body runs inside a guard, so a throw here means "log it and return the
 * neutral value". The list at the end owns the techniques and keeps their order.
 */
#include "techniques/model/Technique.h"

#include <algorithm>

#include "foundation/LuException.h"
#include "foundation/LuGuards.h"
#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "foundation/LuTechID.h"
#include "ondlib_codes.h"
#include "catalogue/OwnTechniques.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/Capabilities.h"
#include "techniques/model/ModelGuards.h"

namespace lu::techniques {

namespace expcode = catalogue::expcode;
namespace techid = catalogue::techid;

using catalogue::VarToInt64;
using foundation::Guarded;
using foundation::GuardedVoid;

namespace {
constexpr const char* kTechniqueClass = "TTechnique";
}

TTechnique::TTechnique(ICapabilities* deviceComm, uint8_t expCode)
    : DeviceComm(deviceComm), Settings(std::make_unique<datafiles::TTechniqueSettings>(expCode)) {
    // The parameter sets are still null here, so Clear only sets AutoIRangeAllowed; its null
    // checks are what make this call possible.
    Clear();
}

TTechnique::~TTechnique() {
    GuardedVoid(kTechniqueClass, "Destroy", {}, [&] { Clear(); });
    DeviceComm = nullptr;
}

// Empties the parameter sets but keeps the objects themselves, so pointers to them stay valid.
// Settings are not touched.
void TTechnique::Clear() {
    GuardedVoid(kTechniqueClass, "Clear", {}, [&] {
        AutoIRangeAllowed = 1;
        if (FileParams) FileParams->Clear();
        for (TKernelParameters* set :
             {KernelParams.get(), KernelParams2.get(), RefKernelParams.get(), RefKernelParams2.get()})
            if (set) set->Clear();
    });
}

// Frees the previous set. The reference sets are left alone, and a null argument makes GetTechID
// answer 0.
void TTechnique::SetKernelParameters(std::unique_ptr<TKernelParameters> kernelParams) {
    KernelParams = std::move(kernelParams);
}

std::string TTechnique::ShortName() const {
    return foundation::TechIDTable().GetName(GetTechID());
}

// --- Identity ---

int32_t TTechnique::GetTechID() const {
    return KernelParams ? KernelParams->TechID() : 0;
}

// Derived from the kernel set's TechID through the table, not read from FileParams; 0 means no
// kernel set or an id the table does not know.
int32_t TTechnique::GetExpCode() const {
    return Guarded<int32_t>(kTechniqueClass, "GetExpCode", {}, 0, [&]() -> int32_t {
        if (!KernelParams) return 0;
        uint16_t code = 0;
        return foundation::TechIDTable().GetExpCode(KernelParams->TechID(), code) ? code : 0;
    });
}

// Unlike GetTechID, a missing kernel set is raised here, so the 0 returned comes with a log entry.
int32_t TTechnique::GetTechIndx() const {
    return Guarded<int32_t>(kTechniqueClass, "GetTechIndx", {}, 0, [&] {
        if (!KernelParams) throw EModelError("no kernel parameter set");
        return KernelParams->TechIndex();
    });
}

void TTechnique::SetTechIndx(int32_t n) {
    GuardedVoid(kTechniqueClass, "SetTechIndx", {n}, [&] {
        if (!KernelParams) throw EModelError("no kernel parameter set");
        KernelParams->SetTechIndex(n);
    });
}

bool TTechnique::ChangeExpCode(int32_t newExpCode) {
    return Guarded<bool>(kTechniqueClass, "ChangeExpCode", {newExpCode}, false, [&] {
        const int32_t current = GetExpCode();
        if (newExpCode == current) return true;
        // Without a kernel set the current code is 0, which matches neither pair, so the
        // conversions below run only when KernelParams exists.
        if (!((current == expcode::CVANALOG && newExpCode == expcode::UCVANALOG) ||
              (current == expcode::UCVANALOG && newExpCode == expcode::CVANALOG)))
            return false;
        int32_t techID = 0;
        // Looked up before either view is converted: an unknown code then leaves both views as
        // they were instead of half changed.
        if (!foundation::TechIDTable().GetTechID(static_cast<int16_t>(newExpCode), techID))
            throw EModelError("no technique id for the exp code");
        FileParams->Convert(static_cast<uint8_t>(newExpCode));
        KernelParams->Convert(techID);
        return true;
    });
}

// The throws only produce the log lines; the guard stops them, so the caller gets no sign of a
// faulty definition.
void TTechnique::TestTechniqueDefinition() {
    GuardedVoid(kTechniqueClass, "TestTechniqueDefinition", {}, [&] {
        const std::string name = ShortName();
        if (!FileParams || !FileParams->IsDefinitionValid())
            throw foundation::EResult::CreateText("Invalid file parameters definition of " + name +
                                                  " technique");
        if (GetExpCode() == 0)
            throw foundation::EResult::CreateText("No experiment code defined for " + name + " technique");
    });
}

// --- PC parameters and settings ---

bool TTechnique::AssignParams(const datafiles::TParamBlock& block) {
    // The box belongs to the exception path. A missing FileParams or a plain refusal returns false
    // without one.
    const auto tell = [] { foundation::MsgBoxW("Cannot read file parameters !", "Error"); };
    return Guarded<bool>(kTechniqueClass, "AssignParams", {}, false, tell,
                         [&] { return FileParams && FileParams->AssignParams(block); });
}

bool TTechnique::GetParams(datafiles::TParamBlock& block) {
    const auto tell = [] { foundation::MsgBoxW("Cannot load file parameters !", "Error"); };
    return Guarded<bool>(kTechniqueClass, "GetParams", {}, false, tell,
                         [&] { return FileParams && FileParams->GetParams(block); });
}

void TTechnique::AssignTechSettings(datafiles::TTechniqueSettings& source) {
    GuardedVoid(kTechniqueClass, "AssignTechSettings", {}, [&] {
        const int32_t code = GetExpCode();
        // The flag is written into the caller's object before the copy, so the source changes too;
        // this is why it is not const. It follows this technique's exp code, whatever the source
        // held.
        source.CVLinear = (code == expcode::CVANALOG || code == expcode::UCVANALOG) ? 1 : 0;
        Settings->Assign(source);
    });
}

void TTechnique::TakeERangeIndexFromParams() {
    GuardedVoid(kTechniqueClass, "TakeERangeIndexFromParams", {}, [&] {
        if (!FileParams || !Settings || !Settings->ERange) return;
        const int32_t slot =
            catalogue::TechniqueTables().OwnSlot(FileParams->ExpCode(), catalogue::entry::ERange);
        // A negative slot means this exp code has no such parameter, and the index in the settings
        // stays.
        if (slot < 0) return;
        Settings->ERange->RangeIndex = static_cast<int32_t>(VarToInt64(FileParams->GetValue(slot, 0)));
    });
}

void TTechnique::AssignExpSettings(const datafiles::TExperimentSettings& source) {
    // The qualified call copies just the experiment part; the settings that belong to the
    // technique itself keep their values.
    GuardedVoid(kTechniqueClass, "AssignExpSettings", {},
                [&] { Settings->TExperimentSettings::Assign(source); });
}

bool TTechnique::IsIRangeAutoSelected() const {
    return Guarded<bool>(kTechniqueClass, "IsIRangeAutoSelected", {}, false, [&] {
        std::vector<int32_t> indexes;
        if (!FileParams ||
            !catalogue::TechniqueTables().GetIRangeParamIndexes(FileParams->ExpCode(), indexes))
            return false;
        // One range parameter set to Auto is enough, even when the others are fixed. Only the
        // value at step 0 is looked at.
        for (int32_t i : indexes)
            if (VarToInt64(FileParams->GetValue(i, 0)) == ondlib::irange::Auto) return true;
        return false;
    });
}

bool TTechnique::IsHardCompModeSelected() const {
    return Guarded<bool>(kTechniqueClass, "IsHardCompModeSelected", {}, false, [&] {
        int32_t i = -1;
        if (!FileParams || !catalogue::TechniqueTables().GetRcompModeParamIndex(FileParams->ExpCode(), i))
            return false;
        return VarToInt64(FileParams->GetValue(i, 0)) == 1;
    });
}

namespace {

// The cached record of the selection's first channel, when the technique has a connected instrument.
bool FirstChannelInfos(const ICapabilities* comm, TChannelInfos& infos) {
    // Only the first selected channel is consulted, so it stands for the whole selection. On false
    // the record must not be used, which is why both callers return at once.
    if (!comm || !comm->IsConnected()) return false;
    const std::vector<int32_t> channels = comm->SelectedChannels();
    if (channels.empty() || channels.front() < 1 || channels.front() > 16) return false;
    return comm->GetChannelInfos(channels.front(), infos);
}

} // namespace

void TTechnique::SetDeviceIRange(int32_t paramIndex) {
    GuardedVoid(kTechniqueClass, "SetDeviceIRange", {paramIndex}, [&] {
        TChannelInfos infos{};
        if (!FirstChannelInfos(DeviceComm, infos)) return;
        // With any other amplifier code the parameter keeps its present value.
        if (infos.AmpCode == ondlib::amp::Booster80A)
            FileParams->SetValue(paramIndex, int32_t{ondlib::irange::Booster});
    });
}

void TTechnique::SetDeviceBandwidth(int32_t paramIndex) {
    GuardedVoid(kTechniqueClass, "SetDeviceBandwidth", {paramIndex}, [&] {
        TChannelInfos infos{};
        if (!FirstChannelInfos(DeviceComm, infos)) return;
        // The amplifier is tested first, so on a series 4 device that has one its own maximum wins
        // over the fixed 8. With neither, the parameter is left unchanged.
        if (foundation::IsAmplifierConnected(infos.AmpCode))
            FileParams->SetValue(paramIndex, int32_t{infos.MaxBandwidth});
        else if (IsSeries4Model(DeviceComm->DeviceCode()))
            FileParams->SetValue(paramIndex, int32_t{8});
    });
}

bool TTechnique::IsValuesValid(int32_t techNo, std::string& report) {
    return Guarded<bool>(kTechniqueClass, "IsValuesValid", {techNo}, false, [&] {
        // Built from the incoming report, so blocks of several techniques pile up when the caller
        // passes the same string along. techNo counts from 0: 0 is shown as "Technique #1".
        const std::string header = report + "\r\n" + " Technique #" + std::to_string(techNo + 1) + " (" +
                                   ShortName() + ") : " + "\r\n";
        std::vector<std::string> failures;
        bool silent = false;
        for (int32_t k = 0; k < FileParams->GetNbTests(); ++k) {
            catalogue::TParamCheck check;
            int32_t p1 = -1, p2 = -1, p3 = -1, p4 = -1;
            // Slots that cannot be read or hold no check are skipped and do not count as failures.
            if (!FileParams->GetTest(k, check, p1, p2, p3, p4) || !check) continue;
            std::string msg;
            if (check(p1, p2, p3, p4, msg)) continue;
            // A check may fail without giving a text. The result is then still false, but if no
            // other failure has a text the report stays unchanged.
            if (msg.empty())
                silent = true;
            else
                failures.push_back(msg.substr(0, 255));
        }
        // A scan whose recording by potential was refused already names the interval it needs.
        const bool told = std::any_of(failures.begin(), failures.end(), [](const std::string& f) {
            // This compares the start of the message text, so rewording the check's "Recording
            // every" message would bring back a second complaint about the same interval.
            return f.rfind("Recording every", 0) == 0;
        });
        // Runs after the listed checks and for every technique, since it is not among the tests
        // held by FileParams.
        if (std::string msg; !told && !TestRecordPeriods(msg)) failures.push_back(msg.substr(0, 255));
        if (failures.empty()) return !silent;
        report = header;
        for (const auto& f : failures)
            report += "  - " + f + "\r\n";
        return false;
    });
}

// --- Kernel parameters ---

bool TTechnique::PCToKernel() {
    // Cleared first so that a reason from an earlier failure never outlives a later success. A
    // technique without a routine counts as converted.
    FConversionError.clear();
    if (!OnPCToKernel.Routine) return true;
    const auto tell = [&] {
        // The technique and, when the routine could tell, the parameter and what was wrong with it.
        const std::string detail = foundation::DescribeCurrentFailure();
        FConversionError =
            "Cannot convert the parameters of the " + ShortName() + " technique" +
            (detail.empty() || detail == "unexpected error" ? std::string() : " (" + detail + ")");
    };
    // The class name passed below is empty, so the failure is logged under the routine's own name.
    const char* routine = OnPCToKernel.Name ? OnPCToKernel.Name : "PCToKernelParams";
    return Guarded<bool>(std::string(), routine, {}, false, tell, [&] {
        OnPCToKernel.Routine(*this);
        return true;
    });
}

bool TTechnique::GetVqcParams(TDynArrayofVqcParam& params, bool second, bool changedOnly) {
    return Guarded<bool>(kTechniqueClass, "GetVqcParams", {second, changedOnly}, false, [&] {
        // Emptied before the conversion, so a failed call does not leave the caller with the
        // previous array.
        params.clear();
        if (!PCToKernel()) return false;
        const TKernelParameters* set = second ? KernelParams2.get() : KernelParams.get();
        if (!set) return false;
        // Null when the full list is asked for, and also when no reference set exists yet; in that
        // case changedOnly makes no difference.
        const TKernelParameters* reference =
            changedOnly ? (second ? RefKernelParams2.get() : RefKernelParams.get()) : nullptr;
        return set->GetVqcParams(params, reference);
    });
}

// Takes the snapshot that changedOnly compares with. The conversion comes first, so a failure
// there leaves the earlier snapshot intact. Reference sets are made on first need, the second one
// only if the technique has a second kernel set.
bool TTechnique::SaveParams() {
    return Guarded<bool>(kTechniqueClass, "SaveParams", {}, false, [&] {
        if (!PCToKernel()) return false;
        if (!KernelParams) throw EModelError("no kernel parameter set");
        if (!RefKernelParams) RefKernelParams = std::make_unique<TKernelParameters>(GetTechID(), DeviceComm);
        RefKernelParams->Assign(*KernelParams);
        if (KernelParams2) {
            if (!RefKernelParams2)
                RefKernelParams2 = std::make_unique<TKernelParameters>(GetTechID(), DeviceComm);
            RefKernelParams2->Assign(*KernelParams2);
        }
        return true;
    });
}

bool TTechnique::UpdateParams() {
    return Guarded<bool>(kTechniqueClass, "UpdateParams", {}, false,
                         [&] { return DeviceComm ? DeviceComm->UpdateParameters(*this) : false; });
}

void TTechnique::ReadKParamsValues() {
    GuardedVoid(kTechniqueClass, "ReadKParamsValues", {}, [&] {
        if (KernelParams) KernelParams->ReadVqcFileValues();
        if (KernelParams2) KernelParams2->ReadVqcFileValues();
    });
}

bool TTechnique::UpdateChannelsParameters(std::string& msg) {
    msg.clear();
    // Fills msg when the body throws. If SetChannels merely answers false, msg stays empty.
    const auto refuse = [&] {
        msg = ("invalid channel parameters index for " + ShortName() + " technique").substr(0, 255);
    };
    return Guarded<bool>(kTechniqueClass, "UpdateChannelsParameters", {}, false, refuse, [&] {
        const int32_t techID = GetTechID();
        // Tested before the kernel set is required, so a LOOP technique succeeds without one.
        if (techID == techid::LOOP) return true;
        if (!KernelParams) throw EModelError("no kernel parameter set");
        std::vector<int32_t> channels;
        int32_t master = -1;
        if (DeviceComm) {
            channels = DeviceComm->SelectedChannels();
            master = DeviceComm->MasterChannel();
        }
        const bool hasMaster = master >= 1 && master <= 16;
        // Channel n is bit n - 1. With master 3 and channels 1, 3 and 5 selected, masterMask is 4
        // and allMask is 4 + 1 + 16 = 21; for the two stack techniques allMask leaves the master
        // out and is 17. Without a device both masks are 0.
        const int32_t masterMask = hasMaster ? int32_t{1} << (master - 1) : 0;
        int32_t allMask = (techID == techid::STACKPEIS || techID == techid::STACKGEIS) ? 0 : masterMask;
        // The range test keeps the shift within 16 bits, and skipping the master keeps it out of
        // the stack techniques' mask even when it is among the selected channels.
        for (int32_t c : channels)
            if (c >= 1 && c <= 16 && c != master) allMask |= int32_t{1} << (c - 1);
        return KernelParams->SetChannels(masterMask, allMask);
    });
}

void TTechnique::InitFileVar(datafiles::TFileVarRec& fileVar, bool addFlag, bool useSecond) const {
    GuardedVoid(kTechniqueClass, "InitFileVar", {addFlag, useSecond}, [&] {
        // Falls back to the first list when the technique has no second one; with neither, the
        // header is left as it came.
        const catalogue::TFileParameters* source =
            useSecond && FileParams2 ? FileParams2.get() : FileParams.get();
        if (source) source->GetFileVar(fileVar, addFlag);
    });
}

void TTechnique::GetKernelBufVar(std::vector<int32_t>& ids, bool master, int process) const {
    GuardedVoid(kTechniqueClass, "GetKernelBufVar", {master, process}, [&] {
        const TKernelParameters* set = master ? KernelParams.get() : KernelParams2.get();
        // No fallback here, unlike InitFileVar: asking for a set the technique lacks is logged and
        // ids stays untouched.
        if (!set) throw EModelError("no such kernel parameter set");
        set->GetBufVar(ids, process);
    });
}

// Reads the master set only. A 0 can be a real state or a logged failure, and the caller cannot
// tell them apart.
uint8_t TTechnique::GetStateByte(int process) const {
    return Guarded<uint8_t>(kTechniqueClass, "GetStateByte", {process}, 0, [&] {
        if (!KernelParams) throw EModelError("no kernel parameter set");
        return KernelParams->GetStateByte(process);
    });
}

// --- TTechniquesList ---

TTechnique* TTechniquesList::GetItem(int32_t i) const {
    return Guarded<TTechnique*>("TTechniquesList", "GetItem", {i}, nullptr, [&] {
        if (i < 0 || i >= Count()) throw EModelError("list index out of bounds (" + std::to_string(i) + ")");
        return Items[static_cast<size_t>(i)].get();
    });
}

int32_t TTechniquesList::Add(std::unique_ptr<TTechnique> technique) {
    return Guarded<int32_t>("TTechniquesList", "Add", {}, -1, [&] {
        Items.push_back(std::move(technique));
        return Count() - 1;
    });
}

bool TTechniquesList::Insert(int32_t i, std::unique_ptr<TTechnique> technique) {
    return Guarded<bool>("TTechniquesList", "Insert", {i}, false, [&] {
        // An index equal to Count() is allowed and appends.
        if (i < 0 || i > Count()) throw EModelError("list index out of bounds (" + std::to_string(i) + ")");
        Items.insert(Items.begin() + i, std::move(technique));
        return true;
    });
}

void TTechniquesList::Delete(int32_t i) {
    GuardedVoid("TTechniquesList", "Delete", {i}, [&] {
        if (i < 0 || i >= Count()) throw EModelError("list index out of bounds (" + std::to_string(i) + ")");
        // Taken out of the list first, so the technique is destroyed after the erase, when the
        // list no longer holds an empty slot for it.
        std::unique_ptr<TTechnique> gone = std::move(Items[static_cast<size_t>(i)]);
        Items.erase(Items.begin() + i);
    });
}

bool TTechniquesList::Move(int32_t from, int32_t to) {
    return Guarded<bool>("TTechniquesList", "Move", {from, to}, false, [&] {
        if (from < 0 || from >= Count() || to < 0 || to >= Count())
            throw EModelError("list index out of bounds (" + std::to_string(from) + ", " +
                              std::to_string(to) + ")");
        std::unique_ptr<TTechnique> item = std::move(Items[static_cast<size_t>(from)]);
        Items.erase(Items.begin() + from);
        // The index refers to the list after the removal, so `to` is the item's final position.
        // Moving 0 to 2 in A B C D gives B C D, then B C A D. The largest `to`, Count() - 1 before
        // the removal, is then the end.
        Items.insert(Items.begin() + to, std::move(item));
        return true;
    });
}

void TTechniquesList::Clear() {
    // Goes from the last to the first so that no remaining item has to shift and the indexes still
    // to come stay valid.
    for (int32_t i = Count() - 1; i >= 0; --i)
        Delete(i);
    // Delete logs its failures instead of raising them, so this empties whatever it might have
    // left behind.
    Items.clear();
}

} // namespace lu::techniques
