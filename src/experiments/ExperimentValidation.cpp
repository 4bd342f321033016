// The checks an experiment passes before a run: connected and idle, a technique sequence the
// instrument can execute, parameters that pass their tests, channels and firmware that support the
// techniques.
#include <cstdint>

#include "datafiles/ExperimentSettingsRecords.h"
#include "experiments/LuExperiment.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuDurations.h"
#include "foundation/LuException.h"
#include "foundation/LuGuards.h"
#include "foundation/LuMessages.h"
#include "instruments/CapabilityRules.h"
#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "editors/RecordCriteriaRules.h"
#include "techniques/model/ExperimentFiles.h"

namespace lu::experiments {

namespace expcode = catalogue::expcode;
namespace techid = catalogue::techid;

using foundation::Guarded;
using techniques::TTechnique;

namespace {

constexpr const char* kExperimentValidationClass = "TExperiment";

// The test is a range, so it holds only while the stack codes stay contiguous in the catalogue,
// between these two ends. A stack code numbered outside them would count as standard in the mixing
// checks.
bool IsStackCode(int32_t code) {
    return code >= expcode::STACKPEIS && code <= expcode::STACKGDYN;
}
bool IsBipotCode(int32_t code) {
    return code >= expcode::CVCA && code <= expcode::CACA;
}
// One contiguous range, with STACKGEIS as its inclusive upper end, plus three codes that are named
// singly. A stack impedance code inside the range therefore counts as EIS as well as stack, and
// meets the rules for both.
bool IsEISCode(int32_t code) {
    return (code >= expcode::PEIS && code <= expcode::STACKGEIS) || code == expcode::PZIR ||
           code == expcode::GZIR || code == expcode::VASP;
}
bool IsRecordingCode(int32_t code) {
    return !techniques::RecordsNoFile(code);
}

// The stored value is narrowed to 32 bits, so a caller that goes on to do arithmetic with it
// should widen it first, as the loop target test does. The callers here all read step 0.
int32_t ParamInt(const TTechnique& t, int32_t index, int32_t step = 0) {
    return static_cast<int32_t>(catalogue::VarToInt64(t.FileParams->GetValue(index, step)));
}

// The first match wins. The -1 means that the technique has no parameter of that title, and must
// be tested before the result is used as an index.
int32_t ParamIndexByTitle(const TTechnique& t, const char* title) {
    for (int32_t i = 0; i < t.FileParams->count(); ++i)
        if (t.FileParams->GetTitle(i) == title) return i;
    return -1;
}

} // namespace

// A bipot technique sets neither flag here, just as a stack technique sets neither in the bipot
// counterpart. Mixing is thus judged one family at a time against standard techniques. An empty
// list leaves both flags false.
void TExperiment::IsStdAndStackTechniquesDefined(bool& stack, bool& standard) const {
    stack = standard = false;
    foundation::GuardedVoid(kExperimentValidationClass, "IsStdAndStackTechniquesDefined", {}, [&] {
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            const TTechnique* t = FTechniques->GetItem(i);
            // A LOOP counts for neither side, so a stack sequence that contains loops still passes
            // as purely stack.
            if (t->GetTechID() == techid::LOOP) continue;
            if (IsStackCode(t->GetExpCode()))
                stack = true;
            else if (!IsBipotCode(t->GetExpCode()))
                standard = true;
        }
    });
}

void TExperiment::IsStdAndBipotTechniquesDefined(bool& bipot, bool& standard) const {
    bipot = standard = false;
    foundation::GuardedVoid(kExperimentValidationClass, "IsStdAndBipotTechniquesDefined", {}, [&] {
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            const TTechnique* t = FTechniques->GetItem(i);
            if (t->GetTechID() == techid::LOOP) continue;
            if (IsBipotCode(t->GetExpCode()))
                bipot = true;
            else if (!IsStackCode(t->GetExpCode()))
                standard = true;
        }
    });
}

// Needs at least one stack technique and no standard one, so an empty list is not a stack
// experiment. The firmware check relies on this answer.
bool TExperiment::IsStackExperiment() const {
    bool stack = false, standard = false;
    IsStdAndStackTechniquesDefined(stack, standard);
    return stack && !standard;
}

bool TExperiment::IsBipotExperiment() const {
    bool bipot = false, standard = false;
    IsStdAndBipotTechniquesDefined(bipot, standard);
    return bipot && !standard;
}

// Tests run from the whole sequence down to single techniques and end with the multiplexer; the
// first refusal decides the reason. On a refusal inside the technique loop, recording tells only
// what was met up to that technique.
bool TExperiment::IsExperimentValid(std::string& reason, bool& recording) {
    reason.clear();
    recording = false;
    const auto invalid = [&] { reason = "invalid experiment"; };
    return Guarded(kExperimentValidationClass, "IsExperimentValid", {}, false, invalid, [&]() -> bool {
        const int32_t model = ModelCode();
        const bool gen4 = datafiles::IsGen4Model(model);
        // Returns false so that a test can store its message and leave in one statement. The text
        // is cut to 255 characters.
        auto refuse = [&](const std::string& text) {
            reason = text.substr(0, 255);
            return false;
        };
        bool stack = false, standard = false, bipot = false, standard2 = false;
        IsStdAndStackTechniquesDefined(stack, standard);
        IsStdAndBipotTechniquesDefined(bipot, standard2);
        if (stack && standard) return refuse("cannot mix stack and standard techniques");
        if (stack && gen4) return refuse("stack techniques are not allowed ");
        if (bipot && standard2) return refuse("cannot mix Bipot and standard techniques");
        const int32_t count = FTechniques->Count();
        // Must come before the GetItem(0) calls below. An empty list gets this far because all the
        // family flags are then false.
        if (count == 0) return refuse("no technique selected");
        const auto& selection = FDeviceComm->Selection();
        if (!selection.IsAnySelected()) return refuse("no channel selected");
        if ((stack || bipot) && !selection.IsMasterSelected()) return refuse("no master channel defined");
        if (count == 1) {
            const int32_t id = FTechniques->GetItem(0)->GetTechID();
            if (id == techid::MIR) return refuse("technique MIR cannot be selected alone");
            // A lone TO is accepted at once, with recording still false: it skips the recording
            // and multiplexer tests further down.
            if (id == techid::TO) return true;
            if (id == techid::TI || id == techid::TOS)
                return refuse("technique TTL cannot be selected alone");
        }
        // At index 0 there is no earlier technique for a loop to go back to.
        if (FTechniques->GetItem(0)->GetTechID() == techid::LOOP)
            return refuse("technique #0 cannot be a LOOP");

        // Whether the loop's "goto Ne", the 1-based number of the technique to go back to, names a technique
        // of that id; taken wide so that no stored value can overflow the step back.
        const auto loopTargetIs = [&](const TTechnique& loop, int32_t techID) {
            // Parameter 0 of a LOOP holds the target. A stored 3 gives index 2, the third
            // technique; a stored 0 gives -1, which fails the range test before GetItem is
            // reached, so the answer is false.
            const int64_t target = static_cast<int64_t>(ParamInt(loop, 0)) - 1;
            return target >= 0 && target <= INT32_MAX && IsValidTechIndex(static_cast<int32_t>(target)) &&
                   FTechniques->GetItem(static_cast<int32_t>(target))->GetTechID() == techID;
        };
        const auto& rec = FSettings->RecordOptions;
        for (int32_t i = 0; i < count; ++i) {
            TTechnique* t = FTechniques->GetItem(i);
            const int32_t id = t->GetTechID();
            const int32_t code = t->GetExpCode();
            // Refuses a MIR directly followed by a LOOP that goes back to a MIR, whether that same
            // one or an earlier one. The i + 1 < count test keeps the look-ahead inside the list.
            if (id == techid::MIR && i + 1 < count &&
                FTechniques->GetItem(i + 1)->GetTechID() == techid::LOOP &&
                loopTargetIs(*FTechniques->GetItem(i + 1), techid::MIR))
                return refuse("cannot link LOOP technique to MIR");
            // Only techniques after the compensating one are searched: an automatic IRange placed
            // earlier in the sequence does not cause a refusal.
            if ((code == expcode::MIR || code == expcode::PZIR || code == expcode::GZIR) &&
                t->IsHardCompModeSelected())
                for (int32_t k = i + 1; k < count; ++k)
                    if (FTechniques->GetItem(k)->IsIRangeAutoSelected())
                        return refuse("IRange auto not allowed with hardware compensation");
            // This also catches a loop aimed at itself: a LOOP at index 2 with a stored 3 has
            // itself as target.
            if (id == techid::LOOP && loopTargetIs(*t, techid::LOOP))
                return refuse("cannot link LOOP techniques together");
            // One recording technique anywhere in the sequence is enough; the flag is never set
            // back to false.
            if (IsRecordingCode(code)) recording = true;
            if (gen4 && IsEISCode(code)) {
                if (FSettings->IsCEToGroundConnection())
                    return refuse("EIS techniques not allowed in CE to Ground connection");
                if (FSettings->IsWEToGroundConnection())
                    return refuse("EIS techniques not allowed in WE to Ground connection");
                if (FSettings->IsHighVoltageConnection())
                    return refuse("EIS techniques not allowed in +/-48V control mode");
            }
            if (code == expcode::CVA && gen4)
                return refuse("CV Advanced technique not allowed in this version of software");
            // The fast variant, UCVANALOG, refuses every extra record listed below as well as
            // averaging, while CVANALOG refuses external control alone. Each option is a byte, and
            // only the value 1 counts as switched on.
            if (code == expcode::CVANALOG || code == expcode::UCVANALOG) {
                if (!gen4) return refuse("CV Linear technique not allowed in this version of software");
                if (code == expcode::UCVANALOG) {
                    using R = datafiles::TRecordOptions;
                    for (size_t off : {R::oRecEce, R::oRecAin1, R::oRecAin2, R::oRecControl, R::oRecCharge,
                                       R::oRecIRange, R::oRecExtCtrl})
                        if (rec.U8(off) == 1)
                            return refuse("CV Linear technique : additional records or external control not "
                                          "allowed in fast acquisition");
                    // A technique without an "Average" parameter yields -1 and passes.
                    const int32_t avg = ParamIndexByTitle(*t, "Average");
                    if (avg >= 0 && ParamInt(*t, avg) != 0)
                        return refuse("CV Linear technique : average not allowed in fast acquisition");
                } else if (rec.U8(datafiles::TRecordOptions::oRecExtCtrl) == 1) {
                    return refuse("CV Linear technique not allowed external control");
                }
            }
            // Both CV Linear codes have already been refused on other models above, so what this
            // test adds is the OCVR to CPR range.
            if ((code == expcode::CVANALOG || (code >= expcode::OCVR && code <= expcode::CPR) ||
                 code == expcode::UCVANALOG) &&
                !gen4)
                return refuse("Fast techniques not allowed in this version of software");
            if (code == expcode::SCC && gen4)
                return refuse("Special Chrono-Coulometry technique not allowed in this version of software");
        }
        // Reached when the loop found no refusal but also no technique that records.
        if (!recording) return refuse("invalid techniques selection");

        int32_t muxCount = 0, muxLoopCount = 0;
        // Fills both counts, so it must run before they are compared. Techniques and device have
        // to agree: a multiplexer without multiplexer techniques is refused, and so is the
        // reverse.
        const bool muxTechniques = HasMUXTechnique(muxCount, muxLoopCount);
        const bool muxDevice = instruments::HasMUX(instruments::CapabilityStateOf(*FDeviceComm));
        if (!muxTechniques) return muxDevice ? refuse("cannot find multiplexer techniques") : true;
        if (!muxDevice) return refuse("multiplexer not detected");
        // Each multiplexer technique needs its loop: counts of 2 and 2 pass on to the electrode
        // test, 2 and 1 are refused.
        if (muxCount >= 1 && muxCount == muxLoopCount)
            return IsMUXZeroElecSelected() ? refuse("no electrode selected") : true;
        return refuse("invalid multiplexer techniques definition");
    });
}

// Does not stop at the first failure, so that every technique gets its turn to add to the report.
// The report is not cleared here; the caller passes an empty one.
bool TExperiment::IsTechniquesParametersValid(std::string& report) {
    return Guarded(kExperimentValidationClass, "IsTechniquesParametersValid", {}, false, [&] {
        bool ok = true;
        for (int32_t i = 0; i < FTechniques->Count(); ++i)
            if (!FTechniques->GetItem(i)->IsValuesValid(i, report)) ok = false;
        return ok;
    });
}

bool TExperiment::IsHardwareCompatible(std::string& reason) {
    reason.clear();
    return Guarded(kExperimentValidationClass, "IsHardwareCompatible", {}, false, [&] {
        const auto state = instruments::CapabilityStateOf(*FDeviceComm);
        if (instruments::IsUnkBooster(state)) {
            reason = "unknown booster connected";
            return false;
        }
        // The counts also act as conditions: with no EIS technique the inner loop below adds
        // nothing, and a channel without the board is accepted. With two, that channel is listed
        // twice.
        int32_t eisCount = 0, linearCount = 0;
        for (int32_t i = 0; i < FTechniques->Count(); ++i) {
            const int32_t code = FTechniques->GetItem(i)->GetExpCode();
            if (IsEISCode(code)) ++eisCount;
            if (code == expcode::CVANALOG || code == expcode::UCVANALOG) ++linearCount;
        }
        std::string eisList, linearList;
        for (const int32_t ch : FDeviceComm->Selection().Channels()) {
            const TChannelInfos infos = state.ChInfo(ch);
            if (infos.ZBoard == 0)
                for (int32_t k = 0; k < eisCount; ++k)
                    eisList += std::to_string(ch) + "\r\n";
            if (infos.LinearScanBoard == 0)
                for (int32_t k = 0; k < linearCount; ++k)
                    linearList += std::to_string(ch) + "\r\n";
        }
        if (!eisList.empty()) reason = "channel(s) " + eisList + " cannot run EIS techniques";
        // Replaces the EIS text when both lists have entries, so the user reads about CV Linear
        // first; the result still depends on both lists.
        if (!linearList.empty()) reason = "channel(s) " + linearList + " cannot run CV Linear technique";
        reason = reason.substr(0, 255);
        return eisList.empty() && linearList.empty();
    });
}

bool TExperiment::IsSoftwareCompatible(std::string& reason) {
    reason.clear();
    return Guarded(kExperimentValidationClass, "IsSoftwareCompatible", {}, false, [&] {
        if (!IsStackExperiment()) return true;
        const TDeviceInfos infos = FDeviceComm->GetDeviceInfos();
        // Integer division keeps the major version: 899 gives 8 and is refused, 900 gives 9 and
        // passes. Experiments that are not purely stack never get this far.
        if (infos.FirmwareVersion / 100 >= 9) return true;
        const std::string model = foundation::DeviceCodes().CvtToText(infos.DeviceCode);
        reason = ("wrong " + model + " firmware version, V" +
                  foundation::VersionToStr(static_cast<uint16_t>(infos.FirmwareVersion)) +
                  " found, V9.xx (or more) expected for stack techniques !" + "\r\n" +
                  "You must upgrade the " + model + " with Ondrix v9.xx (or more).")
                     .substr(0, 255);
        return false;
    });
}

// Runs the checks in order and shows a message for the first that fails. Connection comes first
// because later checks query the device; hardware comes last, before the user is asked about
// recording notes.
bool TExperiment::IsValid() {
    return Guarded(kExperimentValidationClass, "IsValid", {}, false, [&] {
        std::string reason;
        bool recording = false;
        // Captures reason by reference, so it shows whatever the latest check wrote there.
        auto refuse = [&] {
            foundation::MsgBoxW("Cannot run experiment: " + reason + " !", "Error");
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
        // Comes before the checks so that they judge the techniques as these rules leave them.
        for (int32_t i = 0; i < FTechniques->Count(); ++i)
            editors::FollowFormRules(*FTechniques->GetItem(i));
        if (!IsExperimentValid(reason, recording)) return refuse();
        std::string report;
        // Parameter errors have their own list dialog instead of the single reason; with an empty
        // report the run is refused without a message.
        if (!IsTechniquesParametersValid(report)) {
            if (!report.empty()) foundation::MsgBoxErrorList("Cannot run experiment\r\n" + report, "Error");
            return false;
        }
        if (!IsSoftwareCompatible(reason)) return refuse();
        if (!IsHardwareCompatible(reason)) return refuse();
        // What the instrument will record otherwise than asked: the user starts it knowingly or not at all.
        std::string notes;
        for (int32_t i = 0; i < FTechniques->Count(); ++i)
            if (const std::string& note = FTechniques->GetItem(i)->RecordingNote(); !note.empty())
                notes += " Technique #" + std::to_string(i + 1) + " (" +
                         FTechniques->GetItem(i)->ShortName() + ") : " + note + "\r\n";
        // Without notes the dialog is skipped and the run goes ahead. Otherwise only a Yes lets it
        // start; any other answer makes the experiment count as not valid.
        return notes.empty() ||
               foundation::MsgBoxYNW(notes + "\r\nRun the experiment anyway ?", "Warning") == platform::IDYES;
    });
}

// Stops at the first selected experiment that fails, so the user gets no messages about the ones
// after it. Unselected experiments are ignored, and a list with none selected is valid.
bool TExperimentList::IsValid() {
    return Guarded("TExperimentList", "IsValid", {}, false, [&] {
        for (const auto& e : Items)
            if (e->IsRunSelected() && !e->IsValid()) return false;
        return true;
    });
}

} // namespace lu::experiments
