/*
 * Sends a technique's parameters to the selected channels of a connection, as a full load or as an
 * update of changed values, and answers the technique model's capability questions from the same
 * connection. Both senders run one shared routine under an exception guard and differ only in a
 * small descriptor. That routine checks connection, selection and technique first, then converts
 * and sends channel by channel, so an early return can leave earlier channels already served. The
 * capability adapter keeps a reference to the connection, which must outlive it, and passes its
 * state to the rule functions on each call.
 */
#include "instruments/TechniqueLoading.h"
#include "foundation/DebugSwitches.h"

#include <filesystem>

#include "datafiles/ExperimentSettingsRecords.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuLOG.h"
#include "foundation/LuTechID.h"
#include "instruments/CvLinearCycles.h"
#include "instruments/DeviceErrors.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/Ondlib_func.h"
#include "techniques/model/ExperimentFiles.h"
#include "techniques/model/Technique.h"
#include "platform/Win1252.h"

namespace lu::instruments {

namespace {

constexpr const char* kTechniqueLoadingClass = "TDeviceComm";

// What differs between loading a technique and updating a running one.
struct TSendKind {
    const char* Verb;  // "Cannot load technique " / "Cannot update technique "
    const char* Entry; // the library entry point's name
    // Besides limiting the conversion to changed values, true selects the update entry point,
    // demands a running experiment and saves the parameters at the end.
    bool ChangedOnly;
};

// A bad definition, a file that is not there or a connection error ends the loop at the current
// channel; other library codes are collected so that the remaining channels are still tried.
// Nothing here undoes what earlier channels have already taken.
bool SendTechnique(TDeviceComm& comm, techniques::TTechnique* technique, const TSendKind& kind, bool first,
                   bool last) {
    const std::string verb = kind.Verb;
    if (!comm.IsConnected()) {
        comm.DisplayErrorMessage(verb + ": connection closed !", 0, true);
        return false;
    }
    if (!comm.Selection().IsAnySelected()) {
        comm.DisplayErrorMessage(verb + ": no channel selected !", 0, true);
        return false;
    }
    const bool update = kind.ChangedOnly;
    if (update && !comm.IsRunning()) {
        comm.DisplayErrorMessage(verb + ": no experiment running !", 0, true);
        return false;
    }
    if (!technique) {
        comm.DisplayErrorMessage(verb + ": invalid technique definition !", 0, true);
        return false;
    }
    const TOndlibApi* api = Ondlib();
    // Thrown rather than shown: the guard around both callers turns it into a log entry and a
    // false result.
    if (!api) throw foundation::EResult::CreateText("control library not loaded");

    const int32_t techID = technique->GetTechID();
    const std::string name = foundation::TechIDTable().GetName(techID);
    std::vector<int32_t> channels;
    int32_t master = -1;
    comm.Selection().GetChannels(channels, master);
    const bool hasMaster = comm.Selection().IsMasterSelected();
    std::vector<std::string> failures;
    for (int32_t ch : channels) {
        // Numbers outside 1..16 are passed over without a message and do not count as failures.
        if (ch < 1 || ch > 16) continue;
        // With master 2 and channels 1, 2 and 3, channels 1 and 3 are slaves; without a selected
        // master no channel is, whatever number GetChannels gave.
        const bool slave = hasMaster && ch != master;
        techniques::TDynArrayofVqcParam params;
        // Converted anew for each channel, because the slave flag can differ from one to the next.
        if (!technique->GetVqcParams(params, slave, kind.ChangedOnly)) {
            // A refused conversion says which technique and which parameter.
            const std::string& why = technique->ConversionError();
            comm.DisplayErrorMessage(
                verb + name + ": " + (why.empty() ? "invalid parameters definition" : why) + " !", 0, true);
            return false;
        }
        const std::string file = KernelParameterFile(techID, slave, comm.GetDeviceCode());
        if (file.empty()) {
            comm.DisplayErrorMessage(verb + name + ": vqc file not defined !", 0, true);
            return false;
        }
        std::error_code ec;
        // The error_code form does not throw, so a path that cannot be examined is reported as not
        // found like a missing one.
        if (!std::filesystem::is_regular_file(file, ec)) {
            comm.DisplayErrorMessage(verb + name + ": file " + platform::ReadableName(file) + " not found !",
                                     0, true);
            return false;
        }
        const auto count = static_cast<int32_t>(params.size());
        // An empty list goes out as a null pointer with count 0, and the library is still called.
        const TVqcParam* first_ = params.empty() ? nullptr : params.data();
        // The library counts channels from 0: channel 1 becomes 0 and channel 16 becomes 15.
        const uint8_t libChannel = static_cast<uint8_t>(ch - 1);
        const int32_t r =
            update
                ? api->Vr_UpdateParameters(comm.GetConnectionId(), libChannel, technique->GetTechIndx(),
                                           first_, count, file.c_str())
                : api->Vr_LoadTechnique(comm.GetConnectionId(), libChannel, file.c_str(), first_, count,
                                        first ? 1 : 0, last ? 1 : 0,
                                        foundation::DebugSwitches().DisplaySelectedParameters.load() ? 1 : 0);
        // Only 0 is success; a positive code is treated as an error just like a negative one.
        if (r == 0) continue;
        foundation::WriteLogMessage("Error", std::string(kind.Entry) + " " + std::to_string(r));
        // A connection error stops the loop, so the remaining channels are not tried and the
        // collected list is not shown.
        if (TDeviceComm::IsConnectionError(r)) {
            comm.DisplayErrorMessage(verb + name + " on channel : " + std::to_string(ch), r, std::string(), 0,
                                     true);
            return false;
        }
        failures.push_back("channel " + std::to_string(ch) + ": " + comm.GetErrorMessage(r));
    }
    if (!failures.empty()) {
        std::string text = verb + name + " on channel(s) :";
        for (const auto& line : failures)
            text += "\r\n - " + line;
        comm.DisplayErrorMessage(text, 0, true);
        return false;
    }
    // Reached only without failures. After a partial failure the old reference stays, so the next
    // update sends the same changes again, also to the channels that had accepted them.
    if (update) technique->SaveParams();
    return true;
}

} // namespace

void InitialiseRunPath() {
    InitialiseDeviceErrors();
}

void FinaliseRunPath() {
    FinaliseDeviceErrors();
}

// The series-4 renaming works on the bare file name, before the folder is put in front. The folder
// is joined without a separator, so GetOEMDir has to supply it.
std::string KernelParameterFile(int32_t techID, bool slave, int32_t deviceCode) {
    std::string name = foundation::TechIDTable().GetVQCFName(techID, false, slave);
    if (name.empty()) return {};
    if (IsSeries4Model(deviceCode)) name = foundation::CvtToXLQ4vqcFile(name);
    return foundation::GetOEMDir() + name;
}

bool LoadTechnique(TDeviceComm& comm, techniques::TTechnique* technique, bool first, bool last) {
    return foundation::Guarded(kTechniqueLoadingClass, "LoadTechnique", {first, last}, false, [&] {
        return SendTechnique(comm, technique, {"Cannot load technique ", "Vr_LoadTechnique", false}, first,
                             last);
    });
}

bool UpdateParameters(TDeviceComm& comm, techniques::TTechnique* technique) {
    return foundation::Guarded(kTechniqueLoadingClass, "UpdateParameters", {}, false, [&] {
        // The update call takes no first or last flag, so both are passed as false and go unused.
        return SendTechnique(comm, technique, {"Cannot update technique ", "Vr_UpdateParameters", true},
                             false, false);
    });
}

bool TDeviceCommCapabilities::IsConnected() const {
    return Comm.IsConnected();
}
int32_t TDeviceCommCapabilities::DeviceCode() const {
    // The cached code outlives the connection: without one there is no instrument to answer for.
    return Comm.IsConnected() ? Comm.GetDeviceCode() : techniques::kNoDeviceCode;
}
std::vector<int32_t> TDeviceCommCapabilities::SelectedChannels() const {
    return Comm.Selection().Channels();
}
int32_t TDeviceCommCapabilities::MasterChannel() const {
    return Comm.Selection().MasterChannel();
}
// A channel outside 1..16 leaves infos untouched. True says only that the number is valid, not
// that an instrument is connected.
bool TDeviceCommCapabilities::GetChannelInfos(int32_t channel, TChannelInfos& infos) const {
    if (channel < 1 || channel > 16) return false;
    Comm.GetChInfos(channel, infos);
    return true;
}
int32_t TDeviceCommCapabilities::IsIRangeAllowed(int32_t range, bool autoIRangeAllowed,
                                                 int32_t expCode) const {
    // The qualifier is needed here and in the methods below: the member of the same name hides the
    // free function.
    return instruments::IsIRangeAllowed(CapabilityStateOf(Comm), range, autoIRangeAllowed, expCode);
}
int32_t TDeviceCommCapabilities::IsERangeAllowed(int32_t range,
                                                 const techniques::TTechnique& technique) const {
    // A technique without settings counts as having no CE-to-ground connection, which matters for
    // ranges that are refused with one.
    const bool ceToGround = technique.Settings && technique.Settings->IsCEToGroundConnection();
    return instruments::IsERangeAllowed(CapabilityStateOf(Comm), range, true, technique.GetExpCode(),
                                        ceToGround);
}
int32_t TDeviceCommCapabilities::IsOcvInERange(const datafiles::TERangeDef& range, bool ceToGround) const {
    return instruments::IsOcvInERange(CapabilityStateOf(Comm), range.RangeIndex, range.Emin, range.Emax,
                                      ceToGround);
}
int32_t TDeviceCommCapabilities::IsBandwidthAllowed(int32_t bandwidth) const {
    return instruments::IsBandwidthAllowed(CapabilityStateOf(Comm), bandwidth);
}
int32_t TDeviceCommCapabilities::IsIRCompModeAllowed(int32_t mode) const {
    return instruments::IsIRCompModeAllowed(CapabilityStateOf(Comm), mode);
}
int32_t TDeviceCommCapabilities::IsBoostAllowed() const {
    return instruments::IsBoostAllowed(CapabilityStateOf(Comm));
}
int32_t TDeviceCommCapabilities::IsFreqAllowed(double& lowest_Hz, double& highest_Hz,
                                               float frequency_Hz) const {
    return instruments::IsFreqAllowed(CapabilityStateOf(Comm), lowest_Hz, highest_Hz, frequency_Hz);
}
bool TDeviceCommCapabilities::UpdateParameters(techniques::TTechnique& technique) {
    // Goes through the guarded function, so a refusal is shown by the connection and an exception
    // comes back as false.
    return instruments::UpdateParameters(Comm, &technique);
}

} // namespace lu::instruments
