/*
 * Holds the decisions behind the main window's commands: which techniques an experiment may take,
 * where added ones go, and how files are chosen for opening or for a batch. The technique rules
 * work in two stages: a snapshot of the experiment's connection is taken into a plain context,
 * then the rules read only that context and the technique tables. Nothing here changes an
 * experiment; insertions come back as a plan that the caller applies in order. The functions share
 * no state, and those that query tables or instruments run under a guard that turns a failure into
 * a neutral result.
 */
#include "experiments/MainFormLogic.h"

#include <cmath>

#include "datafiles/DataFileOpen.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/Recording.h"
#include "experiments/LuExperiment.h"
#include "foundation/ConnectionModes.h"
#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/LuTechID.h"
#include "instruments/CapabilityRules.h"
#include "instruments/DeviceCommList.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/MessageTransport.h"
#include "ondlib_codes.h"
#include "platform/Folders.h"
#include "platform/Win1252.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"

namespace lu::experiments {

namespace expcode = catalogue::expcode;

namespace {

bool IsSupportedExpCode(int32_t c) {
    return catalogue::IsOwnTechnique(c);
}

// The generation-4 models, which the rules below treat apart.
bool IsFixedModel(int32_t m) {
    return datafiles::IsGen4Model(m);
}

// Returns false in every case, so a rule can refuse and leave in one statement. The text is cut to
// maxLength bytes before it is handed over.
bool Refuse(std::string& reason, std::string text, size_t maxLength) {
    if (text.size() > maxLength) text.resize(maxLength);
    reason = std::move(text);
    return false;
}

} // namespace

// Without an experiment or a connection, the remaining fields keep their defaults; the rules test
// HasExperiment and HasConnection before they look at them. If a query fails midway, the fields
// already filled stay filled.
TTechniqueAllowContext AllowContextOf(TExperiment* experiment) {
    TTechniqueAllowContext c;
    if (!experiment) return c;
    c.HasExperiment = true;
    foundation::GuardedVoid("", "AllowContextOf", {}, [&] {
        const instruments::TDeviceComm& comm = experiment->DeviceComm();
        c.HasConnection = comm.IsConnected();
        if (!c.HasConnection) return;
        const instruments::TCapabilityState state = instruments::CapabilityStateOf(comm);
        c.Model = state.DeviceCode;
        c.Boards = comm.GetDeviceInfos().NbOfChannels;
        c.HasMUX = instruments::HasMUX(state);
        c.HasEISChannels = !comm.GetEISChannels().empty();
        c.LinearScanBoard = instruments::HasLinearScanBoard(state);
        const datafiles::TAdvancedParams adv = experiment->GetAdvParam();
        c.ElectrodeConnectionSet = adv.U8(datafiles::TAdvancedParams::oConnectionSet) != 0;
        c.ElectrodeConnectionMode = adv.U8(datafiles::TAdvancedParams::oConnectionMode);
    });
    return c;
}

// The rules are tried in order and the first refusal gives the reason, so general rules stand
// before those that depend on the model. If the check itself fails, the answer is false and the
// reason may be empty.
bool IsTechniqueAllowed(const TTechniqueAllowContext& c, int32_t techID, std::string& reason,
                        size_t maxLength) {
    reason.clear();
    return foundation::Guarded("", "IsTechniqueAllowed", {techID}, false, [&] {
        if (!c.HasExperiment) return true;
        const auto& table = foundation::TechIDTable();
        const std::string name = table.GetName(techID);
        // An id missing from the table and a code that is not one of the program's own techniques
        // get the same refusal, even when no instrument is connected.
        uint16_t code = 0;
        if (!table.GetExpCode(techID, code) || !IsSupportedExpCode(code))
            return Refuse(reason, name + " technique cannot be loaded into Ondrix Luvenor !", maxLength);
        // Offline, every supported technique is allowed: the rules below need the instrument's
        // model, boards and options, which are unknown until it is connected.
        if (!c.HasConnection) return true;
        if ((code == expcode::MUX || code == expcode::MUXLOOP) && !c.HasMUX)
            return Refuse(reason, "No multiplexer connected !", maxLength);
        if (catalogue::IsImpedanceTechnique(code) && !c.HasEISChannels)
            return Refuse(reason, "Cannot select EIS techniques: no EIS boards plugged !", maxLength);
        // This test and the other range tests below rely on the numeric order of the codes: a code
        // added between the two ends falls under the rule as well.
        const bool stack = code >= expcode::STACKPEIS && code <= expcode::STACKGDYN;
        if (stack && c.Boards <= 1)
            return Refuse(reason, "Cannot select stack techniques : at least 2 boards required ! ",
                          maxLength);
        if (stack && IsFixedModel(c.Model))
            return Refuse(reason, "Cannot select stack techniques for this device", maxLength);
        if (code >= expcode::CVCA && code <= expcode::CACA && c.Boards <= 1)
            return Refuse(reason, "Cannot select bipot techniques : at least 2 boards required ! ",
                          maxLength);
        // A list of what is permitted: on these two models any code other than the six named is
        // refused, including codes added later.
        if ((c.Model == ondlib::model::Wd41 || c.Model == ondlib::model::Wd42) && code != expcode::CA &&
            code != expcode::OCV && code != expcode::CP && code != expcode::PDYN && code != expcode::GDYN &&
            code != expcode::LOOP)
            return Refuse(reason,
                          name + " technique is not allowed for " + instruments::GetDeviceTypeName(c.Model) +
                              " device !",
                          maxLength);
        // The mode counts only when the experiment has a connection set; otherwise the mode byte
        // is ignored and the technique passes this rule.
        if (IsFixedModel(c.Model) &&
            ((code >= expcode::PEIS && code <= expcode::STACKGEIS) || code == expcode::PZIR ||
             code == expcode::GZIR || code == expcode::VASP) &&
            c.ElectrodeConnectionSet &&
            (c.ElectrodeConnectionMode == foundation::connmode::CEToGround ||
             c.ElectrodeConnectionMode == foundation::connmode::HighVoltage ||
             c.ElectrodeConnectionMode == foundation::connmode::WEToGround))
            return Refuse(reason, "Cannot select EIS techniques: incompatible connection mode !", maxLength);
        if ((code == expcode::CVANALOG || code == expcode::OCVR || code == expcode::CAR ||
             code == expcode::CPR || code == expcode::UCVANALOG) &&
            !IsFixedModel(c.Model))
            return Refuse(reason, "Cannot select " + name + " for this device.", maxLength);
        // Only generation-4 models get this far with CVANALOG, since the rule above has refused it
        // on the others.
        if (code == expcode::CVANALOG && c.LinearScanBoard == 0)
            return Refuse(reason, "Cannot select CV Linear technique : at least 1 option board required",
                          maxLength);
        return true;
    });
}

bool IsTechniqueAllowed(TExperiment* experiment, int32_t techID, std::string& reason, size_t maxLength) {
    return IsTechniqueAllowed(AllowContextOf(experiment), techID, reason, maxLength);
}

// Builds one entry per usable row, in table order. If a failure interrupts the loop, the entries
// gathered so far are returned.
std::vector<TTechniqueTreeEntry> TechniqueTreeEntries() {
    std::vector<TTechniqueTreeEntry> entries;
    foundation::GuardedVoid("", "CreateTechList", {}, [&] {
        const auto& table = foundation::TechIDTable();
        for (int32_t row = 0; row < table.GetCount(); ++row) {
            TTechniqueTreeEntry e;
            std::string shortName, variant;
            uint16_t code = 0;
            if (!table.Get(row, shortName, e.Category, e.LongName, code, e.TechID, e.ImageIndex, variant))
                continue;
            // MUXLOOP is not offered by itself: PlanTechniqueInsertions adds it together with the
            // multiplexer technique.
            if (code == expcode::None || code == expcode::MUXLOOP || code == expcode::UCVANALOG) continue;
            e.ExpCode = code;
            e.Text = shortName;
            // The text is the short name alone when both tables agree, otherwise "short - table
            // name". A row with a long name shows its variant instead, whatever was built before.
            const std::string tableName = catalogue::TechniqueTables().TechniqueName(code);
            if (tableName != shortName) e.Text = shortName + " - " + tableName;
            if (!e.LongName.empty()) e.Text = variant;
            entries.push_back(std::move(e));
        }
    });
    return entries;
}

bool IsUpdateAllowedForExpCode(int32_t c) {
    return !(c == expcode::MUX || c == expcode::MUXLOOP || c == expcode::CVANALOG || c == expcode::OCVR ||
             c == expcode::CAR || c == expcode::CPR || c == expcode::UCVANALOG);
}

// The steps must be applied in the order given, because each position assumes the earlier
// insertions are done; -1 means append.
std::vector<TTechniqueInsertion> PlanTechniqueInsertions(bool experimentHasMux, int32_t techniqueCount,
                                                         const std::vector<int32_t>& ids) {
    std::vector<TTechniqueInsertion> plan;
    bool idsHaveMux = false;
    // Repeated multiplexer ids count as one: the branches below skip them all and add a single
    // opening and closing pair.
    for (int32_t id : ids)
        idsHaveMux |= id == kMuxTechID;
    if (!idsHaveMux && !experimentHasMux) {
        for (int32_t id : ids)
            plan.push_back({id, -1});
    } else if (experimentHasMux && !idsHaveMux) {
        // Just before the closing MUX Loop, which moves one place on with each addition.
        int32_t position = techniqueCount - 1;
        // With 4 techniques the closing loop is at index 3: two new ids get positions 3 and 4, and
        // the loop ends at 5.
        for (int32_t id : ids)
            plan.push_back({id, position++});
    } else if (idsHaveMux && !experimentHasMux) {
        // Wraps the whole experiment: a list holding X, given the multiplexer and A, becomes MUX,
        // X, A, MUX Loop. The opening technique goes in last, at index 0, in front of everything.
        for (int32_t id : ids)
            if (id != kMuxTechID) plan.push_back({id, -1});
        plan.push_back({kMuxLoopTechID, -1});
        plan.push_back({kMuxTechID, 0});
    } else {
        // The experiment already has a multiplexer block, so the new techniques form a second one,
        // with its own start and loop, after the existing list.
        plan.push_back({kMuxTechID, -1});
        for (int32_t id : ids)
            if (id != kMuxTechID) plan.push_back({id, -1});
        plan.push_back({kMuxLoopTechID, -1});
    }
    return plan;
}

// Both sides must exceed their limit to avoid maximising: 1280 x 800 starts maximised, 1280 x 1024
// does not.
bool StartsMaximised(int width, int height) {
    return !(width > 1024 && height > 800);
}

// Limits the value to 1 to 100 before the cast, as converting a double outside the range of
// uint8_t is undefined. So 0.4 gives 1, 2.5 gives 3, 250 gives 100, and NaN or infinity gives 1.
uint8_t OptionsTimeout(double seconds) {
    if (!std::isfinite(seconds)) return 1;
    const double rounded = std::round(seconds);
    if (rounded < 1) return 1;
    if (rounded > 100) return 100;
    return static_cast<uint8_t>(rounded);
}

// Moves the first file to the end and keeps the others in order: a, b, c becomes b, c, a.
std::vector<std::string> BatchRunOrder(const std::vector<std::string>& chosen) {
    std::vector<std::string> order;
    if (chosen.empty()) return order;
    order.assign(chosen.begin() + 1, chosen.end());
    order.push_back(chosen.front());
    return order;
}

// An empty folder gives a name without any path. Folder "/out", prefix "cell", number 2 and name
// "a" give "/out/cell_2_a".
std::string BatchDataFileName(const std::string& outputDir, const std::string& prefix, int n,
                              const std::string& name) {
    std::string folder = outputDir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + prefix + "_" + std::to_string(n) + "_" + name;
}

// An IP address as first argument means that no argument is taken as a file, even if later ones
// exist. Otherwise, arguments that name no existing file are dropped silently.
std::vector<std::string> CommandLineDataFiles(const std::vector<std::string>& arguments) {
    std::vector<std::string> files;
    if (arguments.empty() || instruments::IsIPAddressValid(arguments.front())) return files;
    for (const std::string& argument : arguments)
        if (platform::FileExists(argument)) files.push_back(argument);
    return files;
}

// An empty reason marks a readable file. Each unreadable one gets its own message box and is left
// out, without stopping the rest.
std::vector<std::string> OpenableDataFiles(const std::vector<std::string>& files) {
    std::vector<std::string> openable;
    for (const std::string& file : files) {
        const std::string reason = datafiles::UnreadableDataFileReason(file);
        if (reason.empty())
            openable.push_back(file);
        else
            foundation::MsgBoxError("Cannot open the file " + platform::ReadableName(file) + " !\r\n" +
                                    reason);
    }
    return openable;
}

// Reads the parameters into throwaway objects, since only the success of the read matters here.
bool FileHoldsRunSettings(const std::string& file) {
    datafiles::TTechniqueSettings settings(0);
    datafiles::TParamBlock block;
    int32_t techID = 0;
    std::string reason;
    return datafiles::GetParamsFromFile(file, techID, block, settings, reason);
}

// Call it after the new experiment has been appended: the last item is then the new one, and count
// - 2 is its predecessor.
std::optional<instruments::TDeviceAddress> DeviceForAddedExperiment(const TExperimentList& experiments) {
    std::optional<instruments::TDeviceAddress> device;
    foundation::GuardedVoid("", "DeviceForAddedExperiment", {}, [&] {
        const int32_t count = experiments.Count();
        if (count < 2) return;
        const TExperiment* previous = experiments.GetItem(count - 2);
        if (!previous) return;
        const instruments::TDeviceComm& comm = previous->DeviceComm();
        if (!comm.IsConnected()) return;
        // The predecessor's instrument is proposed only while a channel is left: with 16 channels,
        // 15 in use gives its address and 16 gives none.
        if (instruments::DeviceCommList().GetNbChUsed(comm.GetAddress()) < comm.GetDeviceInfos().NbOfChannels)
            device = comm.GetDeviceAddress();
    });
    return device;
}

} // namespace lu::experiments
