/*
 * Carries the list entries of an experiment's techniques over to a newly connected instrument and
 * puts the outcome into words. An identity string built from the live connection is compared with
 * the one stored in the experiment. When they differ, the steps of each technique go through the
 * planning and fitting rules, and replaced codes are written back into the file parameters. The
 * collected changes already hold their entry texts, so the describing function needs the
 * connection only for the instrument's name and serial number.
 */
#include "experiments/InstrumentLists.h"

#include "catalogue/FileParameters.h"
#include "catalogue/OwnTechniques.h"
#include "catalogue/TechniqueTables.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "editors/DeviceCommFormDevice.h"
#include "editors/FormValues.h"
#include "experiments/LuExperiment.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"
#include "instruments/CmboRules.h"
#include "instruments/LuDeviceComm.h"
#include "techniques/model/Technique.h"

namespace lu::experiments {
namespace {

constexpr const char* kInstrumentListsClass = "TInstrumentLists";

struct TListOfEntry {
    instruments::ECmboKind Kind;
    const char* Entry;
};
constexpr TListOfEntry kLists[] = {{instruments::ECmboKind::IRange, catalogue::entry::IRange},
                                   {instruments::ECmboKind::ERange, catalogue::entry::ERange},
                                   {instruments::ECmboKind::Bandwidth, catalogue::entry::Bandwidth}};

// A code for which the table has no text is shown as its number: code 42 without a text reads
// "42".
std::string EntryText(instruments::ECmboKind kind, int32_t code) {
    const std::string text = instruments::CmboCodeTable(kind).CvtToText(code);
    return text.empty() ? std::to_string(code) : text;
}

} // namespace

std::string InstrumentIdentity(const TExperiment& experiment) {
    const instruments::TDeviceComm& comm = experiment.DeviceComm();
    if (!comm.IsConnected()) return {};
    return comm.GetAddress() + "|" + std::to_string(comm.GetDeviceInfos().DeviceCode) + "|" +
           comm.GetDeviceSN();
}

std::vector<TListChange> FitListsToInstrument(TExperiment& experiment) {
    std::vector<TListChange> changes;
    foundation::GuardedVoid(kInstrumentListsClass, "FitListsToInstrument", {}, [&] {
        instruments::TDeviceComm& comm = experiment.DeviceComm();
        // These tests come before the identity is stored. A call made too early or during a run
        // leaves the remembered instrument as it was, so a later call can still see the
        // difference.
        if (!comm.IsConnected() || !comm.Selection().IsAnySelected() || experiment.IsRunning()) return;
        const std::string identity = InstrumentIdentity(experiment);
        // Must be read before the next line overwrites it. Once stored, a second call on the same
        // instrument ends at the comparison below.
        const std::string before = experiment.ListsInstrument();
        experiment.SetListsInstrument(identity);
        if (before.empty() || before == identity) return;
        editors::TDeviceCommFormDevice device(comm);
        for (int32_t i = 0; i < experiment.TechniqueCount(); ++i) {
            techniques::TTechnique* t = experiment.Technique(i);
            if (!t || !t->FileParams) continue;
            catalogue::TFileParameters& params = *t->FileParams;
            // Built anew for each technique, since the plan depends on its code, settings and
            // autorange flag; the device form is shared by them.
            instruments::TCmboContext context;
            context.Device = &device;
            context.Technique = t;
            context.HasTechnique = true;
            context.ExpCode = t->GetExpCode();
            context.AutoRange = t->AutoIRangeAllowed != 0;
            context.Settings = t->Settings.get();
            context.RecordOptions = &experiment.Settings().RecordOptions;
            for (const TListOfEntry& list : kLists) {
                const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), list.Entry);
                // A negative slot means the technique has no such parameter; it is passed over and
                // the other lists are still looked at.
                if (slot < 0) continue;
                const instruments::TCmboPlan plan = instruments::PlanCmbo(list.Kind, context);
                if (!plan.Run || !plan.Visible) continue;
                for (int32_t step = 0; step < params.GetNbSteps(); ++step) {
                    const catalogue::TVariant value = params.GetValue(slot, step);
                    const auto code = static_cast<int32_t>(editors::NumberOf(value));
                    const int32_t offered = instruments::FitCmboEntry(list.Kind, plan, code);
                    if (offered == code) continue;
                    params.SetValue(slot, step, editors::ValueLike(value, params.GetType(slot), offered));
                    TListChange change{i, t->ShortName(), list.Entry, EntryText(list.Kind, code),
                                       EntryText(list.Kind, offered)};
                    bool told = false; // a list held alike on every step is told once
                    // The old text is compared, not the new one: with steps holding A, A and B,
                    // none of them offered, A is reported once and B gets a line of its own.
                    for (const TListChange& c : changes)
                        told = told || (c.TechNo == i && c.Field == change.Field && c.Was == change.Was);
                    if (!told) changes.push_back(std::move(change));
                }
            }
        }
    });
    return changes;
}

std::string DescribeListChanges(const TExperiment& experiment, const std::vector<TListChange>& changes) {
    const instruments::TDeviceComm& comm = experiment.DeviceComm();
    // Without the experiment browser the one experiment goes by the name of its cell pane.
    const std::string name = experiment.GetExpName();
    const std::string serial = comm.GetDeviceSN();
    std::string text = (name == "Cell Characteristics" ? std::string("The experiment") : name) +
                       " is now connected to " + comm.GetDeviceName() +
                       (serial.empty() ? "" : " - " + serial) +
                       ", which does not offer some of the entries its techniques were given; they now hold "
                       "what this instrument offers:\r\n";
    // TechNo counts from 0 while the text counts from 1, so TechNo 2 prints as "Technique #3".
    for (const TListChange& c : changes)
        text += " Technique #" + std::to_string(c.TechNo + 1) + " (" + c.Technique + ") : " + c.Field + " " +
                c.Was + " -> " + c.Now + "\r\n";
    return text;
}

} // namespace lu::experiments
