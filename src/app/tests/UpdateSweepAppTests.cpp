// "Update" on every technique the technique tree offers, field by field: each number field the technique's
// form leaves enabled while the experiment runs, taken from the form during the run, is typed anew and sent
// with Update while the technique runs on the simulated instrument (its clock stepped by the test, its cell
// restarted at rest before each run, so that runs of the same values record the same points). What the
// data files record is compared with the run where Update sent the values the form showed: the points
// before the click are the same, and from the click on the typed value changes the points; Update of the
// values shown changes none. A field whose change cannot show in the points within the run says why.
#include "AppFixture.h"
#include "UserActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "MainWindowDriver.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/PollingThread.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "techniques/model/ExperimentFiles.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

// Lines a range held on the simulated cell at a technique's own values (GEIS's 1 mA) are told at the end of
// every run alike: what the cell gives, not what an update did.
void DropRangeHeldReports(std::vector<std::string>& messages) {
    std::erase_if(messages, [](const std::string& m) {
        return m.find(" measured beyond a range (") != std::string::npos;
    });
}

using experiments::TfTechniqueSelection;

constexpr int32_t kUpdateOcvTechID = 100;

// Every value of every point of a data file, point by point (the variables in the file's order).
using TUpdateFilePoints = std::vector<std::vector<double>>;

TUpdateFilePoints UpdateFilePoints(const std::string& name) {
    TUpdateFilePoints points;
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    if (std::filesystem::exists(name) && datafiles::OpenFileData(name, header, rec))
        for (int32_t i = 0; i < header.NbPoints; ++i) {
            std::vector<double> values;
            for (int v = 0; v < header.NbVar; ++v) {
                double x = 0;
                datafiles::GetPointValue(i, v, header, rec, x);
                values.push_back(x);
            }
            points.push_back(std::move(values));
        }
    datafiles::ClearFileRecord(header, rec);
    return points;
}

// Two points alike: every value the same within a few single-precision steps (a second channel's times
// count from a start the simulated clock gives in its own rounding, which moves as the clock goes on), a
// value the file holds as "not a number" in both.
bool UpdateSamePoint(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (!(std::fabs(a[k] - b[k]) <= 1e-6 * std::max(std::fabs(a[k]), std::fabs(b[k]))) &&
            !(std::isnan(a[k]) && std::isnan(b[k])))
            return false;
    return true;
}

// What a run recorded: the points of each file it named, and how many each held when Update was clicked.
struct TUpdateRun {
    bool UpdateGreyed = false; // Update greyed while the shown technique runs
    bool MasterOnly = false;   // only the master's file (the first) is compared
    bool Stack = false;        // a stack: its element files are completed from the master's as the run goes
    bool RunningAtUpdate = false;
    std::vector<std::string> Messages;
    std::vector<TUpdateFilePoints> Files;
    std::vector<size_t> AtUpdate;
};

// How a run's points differ from the reference's: whether those recorded before the update are the same,
// and how many points after the update the first different one comes (-1: none differs).
struct TUpdateDifference {
    bool SameBefore = true;
    long FirstAfter = -1;
    std::vector<long> FirstAfterOf; // by file
};

TUpdateDifference UpdateDifference(const TUpdateRun& reference, const TUpdateRun& run) {
    TUpdateDifference d;
    d.SameBefore = run.Files.size() == reference.Files.size();
    // The second file of a pair with an open fault is left out.
    const size_t files =
        reference.MasterOnly ? std::min<size_t>(1, reference.Files.size()) : reference.Files.size();
    for (size_t f = 0; d.SameBefore && f < files; ++f) {
        const TUpdateFilePoints& a = reference.Files[f];
        const TUpdateFilePoints& b = run.Files[f];
        const size_t n = reference.AtUpdate[f];
        if (a.size() < n || b.size() < n || !std::equal(a.begin(), a.begin() + n, b.begin(), UpdateSamePoint))
            d.SameBefore = false;
        d.FirstAfterOf.push_back(-1);
        for (size_t k = n; k < std::max(a.size(), b.size()); ++k)
            if (k >= a.size() || k >= b.size() || !UpdateSamePoint(a[k], b[k])) {
                const long after = static_cast<long>(k - n);
                if (d.FirstAfter < 0 || after < d.FirstAfter) d.FirstAfter = after;
                d.FirstAfterOf.back() = after;
                break;
            }
    }
    return d;
}

// Whether a point the run has recorded so far differs from the reference's at the same place (the files
// compared as UpdateDifference compares them; points the reference lacks are not looked at).
bool UpdateDiffersSoFar(const TUpdateRun& reference, const std::vector<std::string>& files) {
    // A stack's element points are whole only once the program has completed them from the master's,
    // which it does once a second while the run goes: they are compared once the run has ended.
    const size_t compared = reference.MasterOnly || reference.Stack
                                ? std::min<size_t>(1, reference.Files.size())
                                : reference.Files.size();
    for (size_t f = 0; f < compared && f < files.size(); ++f) {
        const TUpdateFilePoints now = UpdateFilePoints(files[f]);
        const TUpdateFilePoints& was = reference.Files[f];
        const size_t n = std::min(now.size(), was.size());
        if (!std::equal(now.begin(), now.begin() + static_cast<long>(n), was.begin(), UpdateSamePoint))
            return true;
    }
    return false;
}

size_t UpdatePointCount(const std::vector<std::string>& files) {
    size_t n = 0;
    for (const std::string& f : files) {
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        datafiles::ClearFileRecord(header, rec);
        if (std::filesystem::exists(f) && datafiles::OpenFileDataCache(f, header, rec))
            n += static_cast<size_t>(std::max(header.NbPoints, 0));
        datafiles::ClearFileRecord(header, rec);
    }
    return n;
}

// Pumps the events until `condition` holds, looking every 5 ms (a file's header is read each time): the
// polling thread reads the channels all the while a run lasts, so that a longer look costs its time too.
bool UpdateWait(const std::function<bool()>& condition, int ms) {
    for (int waited = 0;; waited += 5) {
        if (condition()) return true;
        if (waited >= ms) return false;
        Pump(5);
    }
}

// The fields of a technique's form a user changes, by name: the number edits, the durations (a number and
// its unit), the lists and the tick boxes.
std::vector<QWidget*> UpdateNumberFields(QWidget* form) {
    std::vector<QWidget*> fields;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty()) continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
            inner = inner || dynamic_cast<editors::TTimeEditCombo*>(p) != nullptr ||
                    dynamic_cast<foundation::TNumEdit*>(p) != nullptr;
        if (dynamic_cast<editors::TTimeEditCombo*>(w))
            fields.push_back(w);
        else if ((dynamic_cast<foundation::TNumEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                  qobject_cast<QCheckBox*>(w)) &&
                 !inner)
            fields.push_back(w);
    }
    return fields;
}

// A number other than the shown one within the field's limits, in the field's decimals: about a third of
// the value, almost three times it, or one more.
std::string UpdateTypedNumber(const foundation::TNumEdit& edit) {
    const int digits = edit.ValueReal ? edit.ValueDigits() : 0;
    const bool limited = edit.MaxValue() > edit.MinValue();
    const double v = edit.Value();
    // A change rule of the recording (a point on each dE or dI): its smallest step, so that a point is
    // recorded at every change the part makes.
    const bool changeRule = edit.objectName().startsWith(QStringLiteral("ne_RecordEveryD")) &&
                            !edit.objectName().startsWith(QStringLiteral("ne_RecordEveryDT"));
    const double least = std::pow(10.0, -digits);
    // Odd factors, so that a new interval or step does not fall on the old grid.
    for (const double candidate : changeRule ? std::vector<double>{least, v * 0.37}
                                             : std::vector<double>{v * 0.37, v * 2.7, v + 1.0, v - 1.0}) {
        if (limited && (candidate < edit.MinValue() || candidate > edit.MaxValue())) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", digits, candidate);
        if (std::strtod(text, nullptr) != v) return text;
    }
    return {};
}

// The fields whose change the points of the run cannot show, by technique and field, and why.
struct TUnshownUpdate {
    int32_t TechID;
    const char* Field;
    const char* Why;
};

constexpr const char* kCriterionOff =
    "a point on each dI or dE: the part in progress moves by less than the field's least step in the window";
constexpr const char* kPassed =
    "the level the scan started from, which it has left and does not come back to";
constexpr const char* kRestBeforePoints =
    "the rest before the pulses records no point and has ended when the first points come";
constexpr const char* kAfterWindow =
    "a part after the rest (the scan, the coupling, the hold), which starts beyond the recorded window";
// Each is updated again while that stage runs, its technique's earlier stages shortened (kLaterStages).
constexpr const char* kLater = "a vertex, an end or a cycle the run reaches beyond the recorded window";
constexpr const char* kNotModelled = "not modelled by the simulated instrument";
constexpr const char* kNoAverage = "the scan does not average over dE by default: no measuring window";
constexpr const char* kInstant = "the compensation is set in an instant, before any update can land";
constexpr const char* kAfterOcv = "comes after the OCV before it, which lasts beyond the recorded window";
constexpr const char* kOfListed =
    "the unit or reference of a field listed for the technique, whose change does not show for its reason";
constexpr const char* kLimitOff =
    "a limit ticked on at its factory value, which the recorded window never reaches";
constexpr const char* kNoDrift = "a drift correction: the simulated cell does not drift";
constexpr const char* kTrigger = "the trigger output is not recorded";
// A current against the technique's initial current ("Iinit" for "None"): the run starts from a cell at
// rest, whose current is nil, so that the first step's level is the same; on a later step the initial level
// counts (UpdateStagesApp.AnUpdateThatLandsWhileALaterStageRunsIsRecordedAsTyped shows it recorded).
constexpr const char* kNilAtRest =
    "a current against the technique's initial current, nil from a cell at rest: the same level";
// The unit of a current whose factory value is nil (UpdateStagesApp checks that they are, and shows a unit
// picked for a current not nil recorded).
constexpr const char* kUnitOfNil = "the unit of a current nil at its factory value";
constexpr const char* kScanEnd =
    "the reference of the final potential moves the scan's end only, beyond the recorded window";

const TUnshownUpdate kUnshownUpdates[] = {
    {101, "ne_RecordEveryDI", kCriterionOff},
    {104, "ne_RecordEveryDI", kCriterionOff},
    {109, "ne_RecordEveryDI", kCriterionOff},
    {117, "ne_RecordEveryDE", kCriterionOff},
    {157, "ne_RecordEveryDI", kCriterionOff},
    {159, "ne_RecordEveryDI", kCriterionOff},
    {170, "ne_RecordEveryDI", kCriterionOff},
    {171, "ne_RecordEveryDI", kCriterionOff},
    {103, "ne_Ei", kPassed},
    {115, "ne_Ei", kPassed},
    {117, "ne_Ii", kPassed},
    {124, "ne_Ei", kPassed},
    {125, "ne_Ii", kPassed},
    {156, "ne_Ii", kPassed},
    {158, "ne_Ei", kPassed},
    {159, "ne_Ei", kPassed},
    {161, "ne_Ei", kPassed},
    {161, "ne_E2", kLater},
    {161, "ne_Ef", kLater},
    {161, "ne_NumberOfCycles", kLater},
    {127, "tecmbo_Duration", kRestBeforePoints},
    {128, "tecmbo_Duration", kRestBeforePoints},
    {129, "tecmbo_Duration", kRestBeforePoints},
    {130, "tecmbo_Duration", kRestBeforePoints},
    {131, "tecmbo_Duration", kRestBeforePoints},
    {132, "tecmbo_Duration", kRestBeforePoints},
    {134, "ne_EL", kAfterWindow},
    {134, "ne_MeasureFrom", kAfterWindow},
    {134, "ne_MeasureTo", kAfterWindow},
    {135, "ne_EL1", kAfterWindow},
    {135, "ne_EL2", kAfterWindow},
    {135, "ne_MeasureFrom", kAfterWindow},
    {135, "ne_MeasureTo", kAfterWindow},
    {136, "ne_EL", kAfterWindow},
    {136, "ne_Ef", kAfterWindow},
    {136, "ne_I_final", kAfterWindow},
    {136, "ne_I_pitting", kAfterWindow},
    {136, "ne_MeasureFrom", kAfterWindow},
    {136, "ne_MeasureTo", kAfterWindow},
    {136, "ne_ScanRate", kAfterWindow},
    {136, "tecmbo_Tb", kAfterWindow},
    {136, "ne_RecordEveryDT", kLater},
    {137, "ne_EL", kAfterWindow},
    {137, "ne_I_pitting", kAfterWindow},
    {137, "ne_MeasureFrom", kAfterWindow},
    {137, "ne_MeasureTo", kAfterWindow},
    {137, "tecmbo_Tb", kAfterWindow},
    {138, "ne_I_pitting", kAfterWindow},
    {138, "tecmbo_Ti", kAfterWindow},
    {139, "tecmbo_Ti", kAfterWindow},
    {173, "ne_A", kAfterWindow},
    {173, "ne_B", kAfterWindow},
    {173, "ne_RecordEveryDT_Gal", kAfterWindow},
    {173, "ne_RecordEveryRC", kAfterWindow},
    {173, "tecmbo_Duration_Gal", kAfterWindow},
    {103, "ne_E2", kLater},
    {103, "ne_Ef", kLater},
    {103, "ne_NumberOfCycles", kLater},
    {127, "ne_Ef", kLater},
    {159, "ne_NumberOfCycles", kLater},
    {159, "ne_PeriodNumber", kLater},
    {169, "ne_NumberOfCycles", kLater},
    {169, "ne_PeriodNumber", kLater},
    {170, "ne_NumberOfCycles", kLater},
    {170, "ne_PeriodNumber", kLater},
    {173, "ne_NumberOfCycles", kLater},
    {115, "ne_MeasureFrom", kNoAverage},
    {115, "ne_MeasureTo", kNoAverage},
    {139, "ne_I_max", kNotModelled},
    {139, "tecmbo_Tb", kNotModelled},
    {167, "ne_RecordEveryRC", kNotModelled},
    {140, "ne_CompLevel", kInstant},
    {140, "ne_Ru", kInstant},
    {150, "ne_LoopNtimes", kAfterOcv},
    {150, "ne_TechNumber", kAfterOcv},
    {151, "neTD", "the trigger output is not recorded; it also comes after the OCV before it"},
    // Lists and ticks.
    {109, "cmbo_dIUnit", kOfListed},
    {125, "cmboIiUnit", kOfListed},
    {125, "cmboIiVSIUnit", kOfListed},
    {127, "cmboEfVSEUnit", kOfListed},
    {139, "cmboImUnit", kOfListed},
    {103, "cmboE2VSEUnit", kOfListed},
    {103, "cmboEfVSEUnit", kOfListed},
    {103, "cmboEiVSEUnit", kOfListed},
    {156, "cmboIiUnit", kOfListed},
    {156, "cmboIiVSIUnit", kOfListed},
    {101, "cmbodIUnit", kOfListed},
    {159, "cmboEiVSEUnit", kOfListed},
    {159, "cmbodIUnit", kOfListed},
    {161, "cmboE2VSEUnit", kOfListed},
    {161, "cmboEfVSEUnit", kOfListed},
    {161, "cmboEiVSEUnit", kOfListed},
    {170, "cmbodIUnit", kOfListed},
    {134, "cmboELVSEUnit", kOfListed},
    {157, "cmbodIUnit", kOfListed},
    {171, "cmbo_dIUnit", kOfListed},
    {104, "cmbo_dIUnit", kOfListed},
    {135, "cmboEL1VSEUnit", kOfListed},
    {135, "cmboEL2VSEUnit", kOfListed},
    {136, "cmboELVSEUnit", kOfListed},
    {136, "cmboEfVSEUnit", kOfListed},
    {136, "cmboIfUnit", kOfListed},
    {115, "cmboEiVSEUnit", kOfListed},
    {124, "cmboEiVSEUnit", kOfListed},
    {137, "cmboELVSEUnit", kOfListed},
    {117, "cmboIiUnit", kOfListed},
    {117, "cmboIiVSIUnit", kOfListed},
    {158, "cmboEiVSEUnit", kOfListed},
    {134, "cbAverageOverDE", kAfterWindow},
    {135, "cbAverageOverDE", kAfterWindow},
    {136, "cbAverageOverDE", kAfterWindow},
    {137, "cbAverageOverDE", kAfterWindow},
    {136, "ne_Hold", kAfterWindow},
    {161, "cb_RecordEverydI", kCriterionOff},
    {163, "cb_RecordEveryDE", kCriterionOff},
    {163, "cb_RecordEveryDI", kCriterionOff},
    {165, "cb_RecordEveryDI", kCriterionOff},
    {165, "cb_RecordEveryDI_Slave", kCriterionOff},
    {167, "cb_RecordEveryDI", kCriterionOff},
    {155, "cbTest1Active", kLimitOff},
    {155, "cbTest2Active", kLimitOff},
    {155, "cbTest3Active", kLimitOff},
    {156, "cbTest1Active", kLimitOff},
    {156, "cbTest2Active", kLimitOff},
    {156, "cbTest3Active", kLimitOff},
    {157, "cbTest1Active", kLimitOff},
    {157, "cbTest2Active", kLimitOff},
    {157, "cbTest3Active", kLimitOff},
    {158, "cbTest1Active", kLimitOff},
    {158, "cbTest2Active", kLimitOff},
    {158, "cbTest3Active", kLimitOff},
    {173, "cb_TestQActive", kLimitOff},
    {104, "ne_Correction", kNoDrift},
    {107, "ne_Correction", kNoDrift},
    {109, "ne_Correction", kNoDrift},
    {113, "ne_Correction", kNoDrift},
    {114, "ne_Correction", kNoDrift},
    {119, "ne_Correction", kNoDrift},
    {171, "ne_Correction", kNoDrift},
    {151, "cmbTriggerLogic", kTrigger},
    {152, "cmbTriggerLogic", kTrigger},
    {153, "cmbTriggerValue", kTrigger},
    {102, "cmboVSIUnit", kNilAtRest},
    {107, "cmboVSIUnit", kNilAtRest},
    {107, "cmbo_IUnit", kUnitOfNil},
    {119, "cmboVSIUnit", kNilAtRest},
    {119, "cmbo_IUnit", kUnitOfNil},
    {125, "cmboVSIUnit", kNilAtRest},
    {155, "cmboVSIUnit", kNilAtRest},
    {156, "cmboVSIUnit", kNilAtRest},
    {163, "cmboVSIUnit", kNilAtRest},
    {114, "cmboIfVSIUnit", kNilAtRest},
    {114, "cmboIiVSIUnit", kNilAtRest},
    {114, "cmbo_IiUnit", kUnitOfNil},
    {138, "cmboIpUnit", kOfListed},
    {169, "cmboIaVSIUnit", kNilAtRest},
    {169, "cmboIiUnit", kUnitOfNil},
    {169, "cmboIiVSIUnit", kNilAtRest},
    {128, "cmboEfVSEUnit", kScanEnd},
    {129, "cmboEfVSEUnit", kScanEnd},
};

// The later stages of the fields pinned kLater, brought within a short run: what the user types before Run
// (the earlier stages shortened: a number, an entry of a list, a duration in seconds, "ticked"), and when
// the update lands (s after Run), while the stage runs.
struct TLaterSettings {
    std::vector<std::pair<const char*, const char*>> Typed;
};
struct TLaterStage {
    int32_t TechID;
    const char* Field;
    const char* Stage;
    const TLaterSettings& Settings;
    double At;
};

// A cyclic scan of 100 mV/s between 0.1 and -0.1 V from 0 V, three cycles: E1 at 1 s, E2 at 3 s, cycle 2
// from 3 s, cycle 3 from 7 s, Ef at 12 s.
const TLaterSettings kLaterCyclic{{{"cmboEiVSEUnit", "Eref"},
                                   {"cmboE1VSEUnit", "Eref"},
                                   {"cmboE2VSEUnit", "Eref"},
                                   {"cmboEfVSEUnit", "Eref"},
                                   {"ne_Ei", "0"},
                                   {"ne_E1", "0.1"},
                                   {"ne_E2", "-0.1"},
                                   {"ne_Ef", "0"},
                                   {"ne_ScanRate", "100"},
                                   {"ne_RecordEveryDE", "5"},
                                   {"ne_NumberOfCycles", "2"}}};
// Pulses of 5 mV every 100 ms from -0.1 to 0.1 V after a rest of 0.1 s: Ef at about 4 s.
const TLaterSettings kLaterPulses{{{"cmboEiVSEUnit", "Eref"},
                                   {"cmboEfVSEUnit", "Eref"},
                                   {"ne_Ei", "-0.1"},
                                   {"tecmbo_Duration", "0.1"},
                                   {"ne_Ef", "0.1"},
                                   {"ne_PH", "25"},
                                   {"ne_PW", "50"},
                                   {"ne_SH", "5"},
                                   {"ne_ST", "100"}}};
// A rest of 0.2 s, a scan of 100 mV/s from 0 to 0.05 V, then EL held from 0.7 s until Stop (the pitting
// limit, which would end the hold, out of reach).
const TLaterSettings kLaterHold{{{"tecmbo_Duration", "0.2"},
                                 {"tecmbo_Tb", "5"},
                                 {"ne_RecordEveryDTr", "0.1"},
                                 {"ne_ScanRate", "100"},
                                 {"cmboEiVSEUnit", "Eref"},
                                 {"ne_Ei", "0"},
                                 {"cmboELVSEUnit", "Eref"},
                                 {"ne_EL", "0.05"},
                                 {"ne_I_pitting", "10000"},
                                 {"ne_Hold", "ticked"},
                                 {"ne_RecordEveryDT", "0.1"},
                                 {"ne_RecordEveryDE", "5"}}};
// A sinusoid of 10 Hz, 3 periods a cycle, three cycles: 0.3 s each.
const TLaterSettings kLaterSinusoid{{{"ne_Fs", "10"},
                                     {"cmbo_FsUnit", "Hz"},
                                     {"ne_PeriodNumber", "3"},
                                     {"ne_RecordEveryDT", "0.01"},
                                     {"ne_NumberOfCycles", "2"}}};
// Potentiostatic and at rest for 0.5 s each, three cycles of 1 s.
const TLaterSettings kLaterCorrosionCycles{{{"tecmbo_Duration_Pot", "0.5"},
                                            {"ne_RecordEveryDT_Pot", "0.05"},
                                            {"tecmbo_Duration_Gal", "0.5"},
                                            {"ne_RecordEveryDT_Gal", "0.05"},
                                            {"ne_NumberOfCycles", "2"}}};

const TLaterStage kLaterStages[] = {
    {103, "ne_E2", "the scan on its way to E2", kLaterCyclic, 2.0},
    {103, "ne_NumberOfCycles", "the second cycle", kLaterCyclic, 6.0},
    {103, "ne_Ef", "the scan on its way to Ef", kLaterCyclic, 11.5},
    {161, "ne_E2", "the scan on its way to E2", kLaterCyclic, 2.0},
    {161, "ne_NumberOfCycles", "the second cycle", kLaterCyclic, 6.0},
    {161, "ne_Ef", "the scan on its way to Ef", kLaterCyclic, 11.5},
    {127, "ne_Ef", "the pulses on their way to Ef", kLaterPulses, 2.0},
    {136, "ne_RecordEveryDT", "the hold at EL", kLaterHold, 1.5},
    {159, "ne_PeriodNumber", "the periods of the first cycle", kLaterSinusoid, 0.15},
    {159, "ne_NumberOfCycles", "the second cycle", kLaterSinusoid, 0.45},
    {169, "ne_PeriodNumber", "the periods of the first cycle", kLaterSinusoid, 0.15},
    {169, "ne_NumberOfCycles", "the second cycle", kLaterSinusoid, 0.45},
    {170, "ne_PeriodNumber", "the periods of the first cycle", kLaterSinusoid, 0.15},
    {170, "ne_NumberOfCycles", "the second cycle", kLaterSinusoid, 0.45},
    {173, "ne_NumberOfCycles", "the second cycle", kLaterCorrosionCycles, 1.3},
};

// Faults an update run shows that are not mended yet, by technique, and what they are.
const std::map<int32_t, std::string> kOpenUpdateFaults = {};

class UpdateSweepApp : public AppTest, public ::testing::WithParamInterface<int> {
protected:
    bool ClickUpdate = true; // a run of RunOnce clicks Update
    bool OpenFault = false;  // the technique has an open fault of its second channel: its file is left out
    // The steps the reference run moved the clock by after its update; a later run moves it by the same,
    // and stops after the step that shows a point unlike those of `StopOnceUnlike` (when set).
    std::vector<double> TailSteps;
    const TUpdateRun* StopOnceUnlike = nullptr;

    // The points a run waits for were set for two channels recording alike: one channel alone, half.
    static size_t UpdateNeeded(size_t points, size_t files) { return files == 1 ? (points + 1) / 2 : points; }

    // What the channels measured up to the clock is in the files: passes of the connection's polling
    // thread until two in a row add no point. A pass reads one buffer of each channel, so a long step of
    // the clock takes several; the pass under way when the clock moved may have read before it. A recording
    // that has ended has put every point in the files (the thread's passes are then a second apart).
    void Settle(experiments::TExperiment& e, const std::vector<std::string>& files) {
        instruments::TDeviceCommThread* thread = e.DeviceComm().GetThread();
        ASSERT_NE(thread, nullptr);
        size_t count = std::numeric_limits<size_t>::max();
        for (int round = 0; round < 1000; ++round) {
            if (!thread->IsRecovering()) return;
            // The main thread's events run between short waits (a message box the thread asks for, the
            // window's refresh).
            const uint64_t target = thread->PassCount() + 2;
            bool passed = false;
            for (int waited = 0; !passed && waited < 20000 && thread->IsRecovering(); waited += 20) {
                QApplication::processEvents();
                passed = thread->WaitForPasses(target, 20);
            }
            if (!passed && thread->IsRecovering()) {
                ADD_FAILURE() << "no polling pass";
                return;
            }
            const size_t now = UpdatePointCount(files);
            if (now == count) return;
            count = now;
        }
        ADD_FAILURE() << "the files keep growing with the clock stopped";
    }
    experiments::TBrowser& Browser() { return *Program->MainForm().Browser(); }

    // The technique `id` as a user builds an experiment around it (as the factory-values run does): alone,
    // after an OCV when it records no file, or inside the sequence it opens; the position of its form.
    int BuildExperiment(int32_t id) {
        experiments::TBrowser& browser = Browser();
        experiments::TExperiment& e = *browser.GetCurExperiment();
        browser.ForceSelection(4);
        EXPECT_TRUE(browser.RemoveTechniques());
        Boxes.Clear();
        EXPECT_TRUE(AddTechniqueFromTree(id));
        int position = 0;
        const auto recordsAFile = [&] {
            for (int32_t i = 0; i < e.Techniques().Count(); ++i)
                if (!techniques::RecordsNoFile(e.Techniques().GetItem(i)->GetExpCode())) return true;
            return false;
        };
        if (!recordsAFile() && e.Techniques().Count() > 1) {
            EXPECT_TRUE(AddTechniqueFromTree(kUpdateOcvTechID));
        } else if (!recordsAFile()) {
            EXPECT_TRUE(browser.RemoveTechniques());
            EXPECT_TRUE(AddTechniqueFromTree(kUpdateOcvTechID));
            EXPECT_TRUE(AddTechniqueFromTree(id));
            position = 1;
        }
        browser.ForceSelection(2);
        // The second channel left ticked only for a pair or a stack, which run on both: another technique
        // runs on each ticked channel alike, and one channel shows what Update does. (Those that run on
        // both come first: a channel ticked again reads the form, which hides the open fault of a pair.)
        auto* channels = Find<QListWidget>(browser.DeviceSelPane(), "lstChannels");
        UserCheckItem(channels, channels->model()->index(1, 0), e.IsStackOrBipotExperiment());
        UserPick(Find<QComboBox>(browser.DeviceSelPane(), "cmbMaster"), QStringLiteral("1"));
        // Its form shown when Run is clicked, as for the first run (Run reads the form shown).
        EXPECT_NE(ShowTechniqueForm(position), nullptr);
        return position;
    }

    // Run clicked once it is enabled, from a cell at rest, the run's file named `name`; false (with a
    // failure) when Run stays disabled.
    bool ClickRun(const std::string& name, bool confirm) {
        auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
        if (!lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000)) {
            ADD_FAILURE() << "Run stays disabled";
            return false;
        }
        EXPECT_EQ(lu::test::SimCtl().RestartCell("127.0.0.1", 255), 0);
        if (confirm) Boxes.Answer({platform::IDYES});
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/" + name + ".kxr");
        UserClick(run);
        return true;
    }

    // Stop clicked when the run goes on, then its end awaited: the run ends once its recording has ended
    // (its last points in the files): a short look that nothing comes after.
    void StopAndSettle(experiments::TExperiment& e, const std::vector<std::string>& files) {
        if (e.IsRunning()) UserClick(Find<QPushButton>(&Program->MainForm(), "sbtnStop"));
        EXPECT_TRUE(UpdateWait([&] { return !e.IsRunning(); }, 30000)) << "the run does not end";
        size_t count = UpdatePointCount(files);
        for (int k = 0; k < 200; ++k) {
            Pump(10);
            const size_t now = UpdatePointCount(files);
            if (now == count && k >= 1) break;
            count = now;
        }
    }

    // One run from a cell at rest: Run, the clock moved `at` s, `edit` done in the technique's form and
    // Update clicked, the clock moved `tail` s more and Stop. With `at` < 0 the update lands once the files
    // hold three points (a single file two), the clock moved in growing steps; `tail` < 0 moves it in
    // growing steps until the run ends or its files hold 150 points more (a single file 75) or 30 s have
    // passed; both then give the times used, and TailSteps the steps. A later run with StopOnceUnlike set
    // moves the clock by those steps and stops once a point differs from that run's.
    TUpdateRun RunOnce(int position, const std::string& name, double& at, double& tail, size_t firstPoints,
                       bool confirm, const std::vector<size_t>& countsAtUpdate,
                       const std::function<void(editors::TTechniqueForm&)>& edit) {
        TUpdateRun r;
        experiments::TExperiment& e = *Browser().GetCurExperiment();
        experiments::TfMainForm& main = Program->MainForm();
        if (!ClickRun(name, confirm)) return r;
        if (confirm) Boxes.Clear(); // the question the run asked, answered
        if (!e.IsRunning()) {
            r.Messages = Boxes.Texts();
            if (r.Messages.empty()) ADD_FAILURE() << "not running";
            Boxes.Clear();
            return r;
        }
        std::vector<std::string> files;
        for (const std::string& f : e.GetFilesName())
            if (!f.empty()) files.push_back(f);
        if (at < 0) {
            at = 0;
            for (double step = 1e-4;
                 at < 600 && UpdatePointCount(files) < UpdateNeeded(firstPoints, files.size()) &&
                 e.IsRunning();
                 step *= 1.3) {
                EXPECT_EQ(lu::test::SimCtl().AdvanceClock(step), 0);
                at += step;
                Settle(e, files);
            }
        } else {
            EXPECT_EQ(lu::test::SimCtl().AdvanceClock(at), 0);
            if (countsAtUpdate.empty()) Settle(e, files);
            size_t expected = 0;
            for (const size_t n : countsAtUpdate)
                expected += n;
            EXPECT_TRUE(UpdateWait([&] { return UpdatePointCount(files) >= expected; }, 20000))
                << "the points before the update";
        }
        for (const std::string& f : files)
            r.AtUpdate.push_back(UpdateFilePoints(f).size());
        r.RunningAtUpdate = e.IsRunning();
        editors::TTechniqueForm* form = ShowTechniqueForm(position);
        if (!form) {
            ADD_FAILURE() << "no form during the run";
            return r;
        }
        auto* update = Find<QPushButton>(&main, "btnUpdate");
        r.UpdateGreyed = !update->isEnabled();
        edit(*form);
        if (!r.UpdateGreyed && ClickUpdate) UserClick(update);
        if (tail < 0) {
            tail = 0;
            TailSteps.clear();
            const size_t before = UpdatePointCount(files);
            for (double step = std::max(at, 0.01);
                 tail < 30 && e.IsRunning() &&
                 UpdatePointCount(files) < before + UpdateNeeded(150, files.size());
                 step *= 2) {
                EXPECT_EQ(lu::test::SimCtl().AdvanceClock(step), 0);
                tail += step;
                TailSteps.push_back(step);
                Settle(e, files);
            }
        } else if (StopOnceUnlike) {
            // Once a point differs, the rest of the window shows no more than that.
            for (const double step : TailSteps) {
                if (!e.IsRunning()) break;
                EXPECT_EQ(lu::test::SimCtl().AdvanceClock(step), 0);
                Settle(e, files);
                if (UpdateDiffersSoFar(*StopOnceUnlike, files)) break;
            }
        } else {
            EXPECT_EQ(lu::test::SimCtl().AdvanceClock(tail), 0);
        }
        StopAndSettle(e, files);
        r.Messages = Boxes.Texts();
        Boxes.Clear();
        DropRangeHeldReports(r.Messages);
        const auto read = [&] {
            std::vector<TUpdateFilePoints> points;
            for (const std::string& f : files)
                points.push_back(UpdateFilePoints(f));
            return points;
        };
        r.Files = read();
        r.MasterOnly = OpenFault;
        r.Stack = e.IsStackExperiment();
        // A stack's element files are completed from the master's once its channels have stopped.
        for (int k = 0; k < 30 && e.IsStackExperiment(); ++k) {
            Pump(150);
            std::vector<TUpdateFilePoints> now = read();
            bool same = now.size() == r.Files.size();
            for (size_t f = 0; same && f < now.size(); ++f)
                same = std::equal(now[f].begin(), now[f].end(), r.Files[f].begin(), r.Files[f].end(),
                                  UpdateSamePoint);
            if (same) break;
            r.Files = std::move(now);
        }
        return r;
    }

    // The techniques the tree offers, in its order.
    std::vector<int32_t> OfferedTechniques() {
        experiments::TBrowser& browser = Browser();
        std::vector<int32_t> offered;
        browser.ForceSelection(4);
        for (QTreeWidgetItemIterator it(browser.TechSelPane()->Tree()); *it; ++it)
            if (TfTechniqueSelection::TechIDOf(*it) >= 0 && TfTechniqueSelection::IsNodeEnabled(*it))
                offered.push_back(TfTechniqueSelection::TechIDOf(*it));
        return offered;
    }

    // Every technique the tree offers (the group's share of them), every field its form leaves enabled while
    // it runs updated in turn.
    void SweepUpdates(int group, int groups, const std::set<int32_t>& only) {
        experiments::TBrowser& browser = Browser();
        const std::vector<int32_t> offered = OfferedTechniques();
        // The group's share, those that run on both channels first (see BuildExperiment).
        std::vector<int32_t> share;
        for (size_t t = 0; t < offered.size(); ++t)
            if (only.empty() ? static_cast<int>(t % static_cast<size_t>(groups)) == group
                             : only.count(offered[t]) != 0)
                share.push_back(offered[t]);
        std::map<int32_t, bool> both;
        for (const int32_t id : share) {
            browser.ForceSelection(4);
            EXPECT_TRUE(browser.RemoveTechniques());
            EXPECT_TRUE(AddTechniqueFromTree(id));
            both[id] = browser.GetCurExperiment()->IsStackOrBipotExperiment();
        }
        std::stable_partition(share.begin(), share.end(), [&](int32_t id) { return both[id]; });
        std::filesystem::create_directories(Tmp.Root() + "data");
        int techniques = 0, walked = 0;
        std::vector<std::string> faults, unshown, notWalked;
        std::set<int32_t> swept;
        for (const int32_t id : share) {
            SCOPED_TRACE(id);
            ++techniques;
            swept.insert(id);
            const int position = BuildExperiment(id);
            ASSERT_NE(ShowTechniqueForm(position), nullptr);
            const std::string tag = "t" + std::to_string(id);
            OpenFault = kOpenUpdateFaults.count(id) != 0;
            // The reference: Update sends the values the form shows; the fields enabled while it runs. The
            // update lands once the files hold their first points (a technique that ends before, at its
            // first point); a run that asks first whether to go on is answered Yes.
            double at = -1, tail = -1;
            size_t firstPoints = 3;
            bool confirm = false;
            std::vector<std::string> fields;
            TUpdateRun reference;
            for (int attempt = 0; attempt < 3; ++attempt) {
                at = tail = -1;
                fields.clear();
                reference =
                    RunOnce(position, tag + "_" + std::to_string(attempt), at, tail, firstPoints, confirm, {},
                            [&](editors::TTechniqueForm& form) {
                                for (QWidget* edit : UpdateNumberFields(&form)) {
                                    UserShowReachableTabs(edit);
                                    if (edit->isVisible() && edit->isEnabled())
                                        fields.push_back(edit->objectName().toStdString());
                                    else
                                        notWalked.push_back(
                                            std::to_string(id) + " " + edit->objectName().toStdString() +
                                            (edit->isVisible() ? ": greyed while it runs" : ": not shown"));
                                }
                            });
                ASSERT_FALSE(HasFatalFailure());
                const auto asked = [&](const char* text) {
                    return reference.Messages.size() == 1 &&
                           reference.Messages[0].find(text) != std::string::npos;
                };
                if (asked("Continue anyway ?") && !confirm) {
                    confirm = true; // the ERange question: the user goes on
                } else if (asked("no experiment running") && firstPoints > 1) {
                    firstPoints = 1;
                } else {
                    break;
                }
                BuildExperiment(id);
            }
            if (reference.UpdateGreyed) {
                notWalked.push_back(std::to_string(id) + ": Update greyed for the technique");
                continue;
            }
            if (reference.Messages.size() == 1 &&
                reference.Messages[0].find("no experiment running") != std::string::npos) {
                // One impedance measurement of a few milliseconds: it has ended at its first point.
                notWalked.push_back(std::to_string(id) + ": ends before an update can land");
                continue;
            }
            if (!reference.Messages.empty()) {
                faults.push_back(std::to_string(id) + ": " + ::testing::PrintToString(reference.Messages));
                continue;
            }
            std::printf("[ UPDATE   ] %d: update at %.3f s, tail %.3f s, points %s at update %s, fields %s\n",
                        id, at, tail,
                        ::testing::PrintToString([&] {
                            std::vector<size_t> n;
                            for (const auto& f : reference.Files)
                                n.push_back(f.size());
                            return n;
                        }())
                            .c_str(),
                        ::testing::PrintToString(reference.AtUpdate).c_str(),
                        ::testing::PrintToString(fields).c_str());
            // Update with the values the form shows changes nothing: the same points as a run without it.
            {
                EXPECT_EQ(BuildExperiment(id), position);
                ClickUpdate = false;
                // This run moves the clock by the whole window at once, not in the reference's steps.
                const TUpdateRun plain = RunOnce(position, tag + "_plain", at, tail, firstPoints, confirm,
                                                 reference.AtUpdate, [](editors::TTechniqueForm&) {});
                ClickUpdate = true;
                ASSERT_FALSE(HasFatalFailure());
                const TUpdateDifference d = UpdateDifference(reference, plain);
                const bool changed = !plain.Messages.empty() || !d.SameBefore || d.FirstAfter >= 0;
                if (changed)
                    faults.push_back(std::to_string(id) + ": Update of the shown values changed the points " +
                                     std::to_string(d.FirstAfter) + " after it " +
                                     ::testing::PrintToString(plain.Messages));
            }
            for (size_t k = 0; k < fields.size(); ++k) {
                const std::string field = fields[k];
                const std::string what = std::to_string(id) + " " + field;
                std::string typed;
                // The technique afresh from the tree: its factory values again.
                EXPECT_EQ(BuildExperiment(id), position);
                StopOnceUnlike = &reference;
                const TUpdateRun updated = RunOnce(
                    position, tag + "_f" + std::to_string(k), at, tail, firstPoints, confirm,
                    reference.AtUpdate, [&](editors::TTechniqueForm& form) {
                        QWidget* w = form.findChild<QWidget*>(QString::fromStdString(field));
                        if (auto* duration = dynamic_cast<editors::TTimeEditCombo*>(w)) {
                            // A duration that ends within the run's recorded tail, in seconds.
                            char text[32];
                            std::snprintf(text, sizeof text, "%.3f", at + tail / 2);
                            typed = text;
                            UserShowReachableTabs(duration);
                            lu::test::TypeDuration(*duration, "sec", text);
                        } else if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) {
                            typed = UpdateTypedNumber(*edit);
                            if (!typed.empty()) UserTypeNumber(edit, QString::fromStdString(typed));
                        } else if (auto* list = qobject_cast<QComboBox*>(w); list && list->count() > 1) {
                            // The next entry of the list.
                            UserShowReachableTabs(list);
                            UserPickRow(list, (list->currentIndex() + 1) % list->count());
                            typed = list->currentText().toStdString();
                        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
                            UserShowReachableTabs(box);
                            UserClick(box);
                            typed = box->isChecked() ? "ticked" : "unticked";
                        }
                    });
                StopOnceUnlike = nullptr;
                ASSERT_FALSE(HasFatalFailure());
                if (typed.empty()) {
                    notWalked.push_back(what + ": no other value within its limits");
                    continue;
                }
                ++walked;
                if (!updated.Messages.empty()) {
                    faults.push_back(what + " = " + typed + ": " +
                                     ::testing::PrintToString(updated.Messages));
                    continue;
                }
                const TUpdateDifference d = UpdateDifference(reference, updated);
                if (!d.SameBefore)
                    faults.push_back(what + " = " + typed + ": the points before the update changed");
                if (d.FirstAfter < 0) unshown.push_back(what);
                // A stack's elements are in series with the cell the master drives: what changes the
                // master's points changes each element's too.
                for (size_t f = 1; reference.Stack && d.FirstAfter >= 0 && f < d.FirstAfterOf.size(); ++f)
                    if (d.FirstAfterOf[f] < 0)
                        faults.push_back(what + " = " + typed +
                                         ": shows in the master's file, not in element file " +
                                         std::to_string(f));
            }
        }
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        // The fields whose change does not show are those the table names, and only those.
        std::vector<std::string> listed;
        for (const TUnshownUpdate& u : kUnshownUpdates)
            if (swept.count(u.TechID)) listed.push_back(std::to_string(u.TechID) + " " + u.Field);
        std::sort(listed.begin(), listed.end());
        std::sort(unshown.begin(), unshown.end());
        EXPECT_EQ(unshown, listed);
        RecordProperty("Techniques", techniques);
        RecordProperty("Fields", walked);
        RecordProperty("NotWalked", ::testing::PrintToString(notWalked));
        std::printf("[ UPDATE   ] %d techniques, %d fields; not walked: %s\n", techniques, walked,
                    ::testing::PrintToString(notWalked).c_str());
    }

    // The technique `id` built as for the sweep, with the settings typed into its form; its form's position.
    int BuildLaterStage(const TLaterStage& stage) {
        const int position = BuildExperiment(stage.TechID);
        editors::TTechniqueForm* form = ShowTechniqueForm(position);
        if (!form) {
            ADD_FAILURE() << "no form";
            return position;
        }
        for (const auto& [name, value] : stage.Settings.Typed) {
            QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(name));
            if (!w) continue; // a setting of another technique of the same kind
            UserShowReachableTabs(w);
            if (auto* duration = dynamic_cast<editors::TTimeEditCombo*>(w))
                lu::test::TypeDuration(*duration, "sec", value);
            else if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w))
                UserTypeNumber(edit, QString::fromLatin1(value));
            else if (auto* list = qobject_cast<QComboBox*>(w))
                UserPick(list, QString::fromLatin1(value));
            else if (auto* box = qobject_cast<QCheckBox*>(w);
                     box && box->isChecked() != (value == std::string("ticked")))
                UserClick(box);
        }
        return position;
    }

    // Every field pinned kLater updated while its later stage runs (the stages of that shard): the points
    // after the update differ from those of a run whose Update sent the shown values.
    void SweepLaterStages(int shard, int shards) {
        std::filesystem::create_directories(Tmp.Root() + "data");
        std::vector<std::string> pinned, staged, faults;
        for (const TUnshownUpdate& u : kUnshownUpdates)
            if (u.Why == kLater) pinned.push_back(std::to_string(u.TechID) + " " + u.Field);
        for (const TLaterStage& s : kLaterStages)
            staged.push_back(std::to_string(s.TechID) + " " + s.Field);
        std::sort(pinned.begin(), pinned.end());
        std::sort(staged.begin(), staged.end());
        EXPECT_EQ(staged, pinned) << "every field pinned as reached beyond the window has its later stage";
        int index = 0;
        for (const TLaterStage& stage : kLaterStages) {
            if (index++ % shards != shard) continue;
            const std::string what = std::to_string(stage.TechID) + " " + stage.Field;
            SCOPED_TRACE(what);
            const std::string tag = "later" + std::to_string(index);
            double at = stage.At, tail = -1;
            int position = BuildLaterStage(stage);
            ASSERT_FALSE(HasFatalFailure());
            const TUpdateRun reference =
                RunOnce(position, tag + "_shown", at, tail, 1, false, {}, [](editors::TTechniqueForm&) {});
            ASSERT_FALSE(HasFatalFailure());
            if (!reference.Messages.empty() || !reference.RunningAtUpdate) {
                faults.push_back(what + ": the run with the shown values " +
                                 (reference.RunningAtUpdate
                                      ? "told " + ::testing::PrintToString(reference.Messages)
                                      : "had ended when the update came"));
                continue;
            }
            position = BuildLaterStage(stage);
            std::string typed;
            StopOnceUnlike = &reference;
            const TUpdateRun updated = RunOnce(position, tag + "_typed", at, tail, 1, false,
                                               reference.AtUpdate, [&](editors::TTechniqueForm& form) {
                                                   auto* edit =
                                                       Find<foundation::TNumEdit>(&form, stage.Field);
                                                   UserShowReachableTabs(edit);
                                                   typed = UpdateTypedNumber(*edit);
                                                   if (!typed.empty())
                                                       UserTypeNumber(edit, QString::fromStdString(typed));
                                               });
            StopOnceUnlike = nullptr;
            ASSERT_FALSE(HasFatalFailure());
            const TUpdateDifference d = UpdateDifference(reference, updated);
            std::printf(
                "[ UPDATE   ] %s = %s at %.3f s (%s), tail %.3f s, points %zu, first unlike %ld after\n",
                what.c_str(), typed.c_str(), at, stage.Stage, tail,
                reference.Files.empty() ? size_t{0} : reference.Files[0].size(), d.FirstAfter);
            if (typed.empty() || !updated.Messages.empty())
                faults.push_back(what + " = " + typed + ": " + ::testing::PrintToString(updated.Messages));
            else if (!d.SameBefore)
                faults.push_back(what + " = " + typed + ": the points before the update changed");
            else if (d.FirstAfter < 0)
                faults.push_back(what + " = " + typed + ", updated while " + stage.Stage + " runs (" +
                                 std::to_string(at) +
                                 " s after Run): no point recorded after it differs from " +
                                 "those of Update with the shown values");
        }
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
};

// ---- an update in every stage of every technique ---------------------------------------------------

// A stage of a run as the simulated channel names it: the technique's place in the sequence, the channel
// time it was first seen at (s) and its name.
struct TRunStage {
    size_t Tech = 0;
    double Time = 0;
    std::string Name;
};

std::vector<TRunStage> RunStages(const char* address, uint8_t channel) {
    std::vector<TRunStage> stages;
    std::vector<char> text(1 << 18);
    if (lu::test::SimCtl().GetStages(address, channel, text.data(), static_cast<int32_t>(text.size())) != 0)
        return stages;
    for (const char* at = text.data(); *at;) {
        const char* end = std::strchr(at, '\n');
        if (!end) break;
        TRunStage st;
        char* next = nullptr;
        st.Tech = std::strtoul(at, &next, 10);
        st.Time = std::strtod(next, &next);
        if (*next == '\t') ++next;
        st.Name.assign(next, static_cast<size_t>(end - next));
        stages.push_back(st);
        at = end + 1;
    }
    return stages;
}

// What a staged run recorded: the points of the technique's file (time first), the stages, and whether it
// was still running when the update came and what it told.
struct TStagedRun {
    TUpdateFilePoints Points;
    int TimeColumn = 0;
    std::vector<TRunStage> Stages;
    double End = 0; // channel time the run reached (s)
    bool RunningAtUpdate = false;
    bool UpdateGreyed = false; // Update greyed while the technique ran
    std::vector<std::string> Messages;
};

// The stages no update can show in, by the runner's name of them and why.
struct TUnshownStage {
    int32_t TechID;
    const char* Stage;
    const char* Why;
};
const std::vector<TUnshownStage> kUnshownStages = {};

class UpdateEveryStageApp : public UpdateSweepApp {
protected:
    // A run of the technique at `position` from a cell at rest: Run, the clock moved in growing steps to
    // `at` (s), where `edit` is done in the form and Update clicked (at < 0: none), then on until `until`
    // or the run's end; Stop.
    TStagedRun RunStaged(int position, const std::string& name, double at, double until,
                         const std::function<void(editors::TTechniqueForm&)>& edit) {
        TStagedRun r;
        experiments::TExperiment& e = *Browser().GetCurExperiment();
        experiments::TfMainForm& main = Program->MainForm();
        if (!ClickRun(name, true)) return r; // a run that asks whether to go on goes on
        Boxes.Clear();
        if (!e.IsRunning()) {
            r.Messages = Boxes.Texts();
            Boxes.Clear();
            return r;
        }
        std::vector<std::string> files;
        for (const std::string& f : e.GetFilesName())
            if (!f.empty()) files.push_back(f);
        double now = 0, step = 1e-3;
        const auto moveTo = [&](double target) {
            while (now < target - 1e-12 && e.IsRunning()) {
                const double d = std::min(step, target - now);
                EXPECT_EQ(lu::test::SimCtl().AdvanceClock(d), 0);
                now += d;
                step = std::min(step * 1.6, 2.0);
                Settle(e, files);
            }
        };
        if (at >= 0) {
            moveTo(at);
            r.RunningAtUpdate = e.IsRunning();
            editors::TTechniqueForm* form = ShowTechniqueForm(position);
            if (!form) {
                ADD_FAILURE() << "no form during the run";
                return r;
            }
            edit(*form);
            auto* update = Find<QPushButton>(&main, "btnUpdate");
            r.UpdateGreyed = !update->isEnabled();
            if (!r.UpdateGreyed) UserClick(update);
        }
        moveTo(until);
        r.End = now;
        StopAndSettle(e, files);
        r.Messages = Boxes.Texts();
        Boxes.Clear();
        DropRangeHeldReports(r.Messages);
        r.Stages = RunStages("127.0.0.1", 0);
        // The technique's own file: the last the run named (an OCV before it records a file of its own).
        if (!files.empty()) {
            r.Points = UpdateFilePoints(files.size() > 1 && position > 0 ? files[1] : files[0]);
            datafiles::TFileVarRec header;
            datafiles::TDataFileRec rec;
            datafiles::ClearFileRecord(header, rec);
            // A point's values are by the variables' positions (from 1; UpdateFilePoints reads from 0).
            if (datafiles::OpenFileDataCache(files.size() > 1 && position > 0 ? files[1] : files[0], header,
                                             rec))
                datafiles::FindVarPosition(header, datafiles::kVarTime_s, r.TimeColumn);
            datafiles::ClearFileRecord(header, rec);
        }
        return r;
    }

    // The technique built as for the field sweep, its stages brought within the window as a user who wants
    // to see them all soon types them: every duration of more than two seconds two seconds, a scan ten
    // times as fast and at least 500 mV/s (within the field's limits), a second cycle where it has none. Its
    // form's position.
    int BuildCompressed(int32_t id) {
        const int position = BuildExperiment(id);
        editors::TTechniqueForm* form = ShowTechniqueForm(position);
        if (!form) return position;
        for (QWidget* w : UpdateNumberFields(form)) {
            if (qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w)) continue;
            UserShowReachableTabs(w);
            if (!w->isVisible() || !w->isEnabled()) continue;
            if (auto* duration = dynamic_cast<editors::TTimeEditCombo*>(w)) {
                const QString unit = duration->UnitList()->currentText();
                const bool shortUnit =
                    unit == QStringLiteral("ms") || (unit.endsWith(QStringLiteral("s")) && unit.size() == 2);
                if (!shortUnit && !(unit == QStringLiteral("sec") && duration->GetValue() <= 2.0))
                    lu::test::TypeDuration(*duration, "sec", "2");
                continue;
            }
            auto* edit = dynamic_cast<foundation::TNumEdit*>(w);
            if (!edit) continue;
            const QString name = edit->objectName();
            const bool limited = edit->MaxValue() > edit->MinValue();
            if (name == QStringLiteral("ne_ScanRate") && edit->Value() > 0) {
                double faster = std::max(10 * edit->Value(), kStageScanRate_mVps);
                if (limited) faster = std::min(faster, edit->MaxValue());
                if (faster > edit->Value()) UserTypeNumber(edit, QString::number(faster, 'g', 6));
            } else if (name == QStringLiteral("ne_NumberOfCycles") && edit->Value() == 0 &&
                       (!limited || edit->MaxValue() >= 1)) {
                UserTypeNumber(edit, QStringLiteral("1"));
            }
        }
        return position;
    }

    // Every number and duration the technique's form leaves enabled while it runs, typed anew: a number as
    // the field sweep types it, a duration to end within the stage (`seconds` from the part's start).
    static void TypeEveryNumber(editors::TTechniqueForm& form, double seconds,
                                std::vector<std::string>& typed) {
        for (QWidget* w : UpdateNumberFields(&form)) {
            if (qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w)) continue;
            UserShowReachableTabs(w);
            if (!w->isVisible() || !w->isEnabled()) continue;
            if (auto* duration = dynamic_cast<editors::TTimeEditCombo*>(w)) {
                char text[32];
                std::snprintf(text, sizeof text, "%.3f", seconds);
                lu::test::TypeDuration(*duration, "sec", text);
                typed.push_back(w->objectName().toStdString() + " = " + text + " s");
            } else if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) {
                const std::string number = UpdateTypedNumber(*edit);
                if (number.empty()) continue;
                UserTypeNumber(edit, QString::fromStdString(number));
                typed.push_back(w->objectName().toStdString() + " = " + number);
            }
        }
    }

    // Every technique of the group, every stage its run goes through within the window: an update of every
    // number lands in it, and the points the stage records after it (up to the first point of the next
    // stage) differ from those of the run without it.
    void SweepStages(int group, int groups) {
        const std::vector<int32_t> offered = OfferedTechniques();
        std::filesystem::create_directories(Tmp.Root() + "data");
        std::vector<std::string> faults, unshown, swept, beyond;
        int stagesSwept = 0;
        for (size_t t = 0; t < offered.size(); ++t) {
            if (static_cast<int>(t % static_cast<size_t>(groups)) != group) continue;
            const int32_t id = offered[t];
            SCOPED_TRACE(id);
            const std::string tag = "s" + std::to_string(id);
            int position = BuildCompressed(id);
            const TStagedRun reference =
                RunStaged(position, tag + "_ref", -1, kStageWindow, [](editors::TTechniqueForm&) {});
            ASSERT_FALSE(HasFatalFailure());
            if (!reference.Messages.empty() &&
                reference.Messages.front().find("no experiment running") == std::string::npos) {
                faults.push_back(std::to_string(id) + ": " + ::testing::PrintToString(reference.Messages));
                continue;
            }
            // The technique's stages, each with when it began and when the next one did.
            struct TSpan {
                std::string Name;
                double From, To;
            };
            // The last stage ends with the run's last point (the run was seen to end a clock step later, or
            // was stopped where the test stopped looking).
            const auto lastPoint = [](const TStagedRun& r) {
                double last = 0;
                for (const auto& p : r.Points)
                    last = std::max(last, p[static_cast<size_t>(r.TimeColumn)]);
                return std::min(r.End, last);
            };
            std::vector<TSpan> spans;
            for (size_t k = 0; k < reference.Stages.size(); ++k) {
                const TRunStage& st = reference.Stages[k];
                if (st.Tech != static_cast<size_t>(position)) continue;
                const double to =
                    k + 1 < reference.Stages.size() ? reference.Stages[k + 1].Time : lastPoint(reference);
                if (std::none_of(spans.begin(), spans.end(),
                                 [&](const TSpan& s) { return s.Name == st.Name; }))
                    spans.push_back({st.Name, st.Time, to});
            }
            if (std::getenv("LU_STAGE_LOG"))
                for (const TRunStage& st : reference.Stages)
                    std::printf("[ STAGES   ] %d: %zu %.6f %s\n", id, st.Tech, st.Time, st.Name.c_str());
            for (const TSpan& span : spans) {
                const std::string what = std::to_string(id) + " " + span.Name;
                // The update lands a quarter into the stage; the points compared: those after it up to the
                // first at or after the next stage's start.
                const double at = span.From + 0.25 * (span.To - span.From);
                if (!(span.To - span.From > 2e-4) || at >= reference.End) {
                    beyond.push_back(what + " (" + std::to_string(span.To - span.From) + " s)");
                    continue;
                }
                // Where the stage ended in a run (the first change after the update; the run's end when
                // none), and the points it recorded from the update to there (its last, where it ended,
                // included).
                const auto stageEnd = [&](const TStagedRun& r) {
                    for (const TRunStage& st : r.Stages)
                        if (st.Time > at &&
                            (st.Tech != static_cast<size_t>(position) || st.Name != span.Name))
                            return st.Time;
                    return lastPoint(r);
                };
                const auto window = [&](const TStagedRun& r, double end) {
                    TUpdateFilePoints in;
                    for (const auto& p : r.Points) {
                        const double time = p[static_cast<size_t>(r.TimeColumn)];
                        if (time >= at && time <= end + 1e-6) in.push_back(p);
                    }
                    return in;
                };
                position = BuildCompressed(id);
                std::vector<std::string> typed;
                const TStagedRun updated =
                    RunStaged(position, tag + "_" + std::to_string(stagesSwept), at,
                              std::min(reference.End, span.To + 0.5 * (span.To - span.From) + 0.01),
                              [&](editors::TTechniqueForm& form) {
                                  TypeEveryNumber(form, (at - span.From) + 0.5 * (span.To - at), typed);
                              });
                ASSERT_FALSE(HasFatalFailure());
                ++stagesSwept;
                swept.push_back(what);
                const bool ended = updated.Messages.size() == 1 &&
                                   updated.Messages[0].find("no experiment running") != std::string::npos;
                if ((!updated.RunningAtUpdate && updated.Messages.empty()) || ended) {
                    beyond.push_back(what + " (the run's last instant)");
                    continue;
                }
                if (!updated.Messages.empty()) {
                    faults.push_back(what + ": " + ::testing::PrintToString(updated.Messages));
                    continue;
                }
                if (updated.UpdateGreyed) {
                    faults.push_back(what + ": Update greyed while the technique runs");
                    continue;
                }
                const double endBefore = stageEnd(reference), endAfter = stageEnd(updated);
                const TUpdateFilePoints before = window(reference, endBefore),
                                        after = window(updated, endAfter);
                const bool differs =
                    std::fabs(endBefore - endAfter) > 1e-6 || before.size() != after.size() ||
                    !std::equal(before.begin(), before.end(), after.begin(), UpdateSamePoint);
                std::printf(
                    "[ STAGE    ] %s: from %.4f to %.4f s, update at %.4f s, ends at %.4f s, %zu points "
                    "compared%s\n",
                    what.c_str(), span.From, span.To, at, endAfter, before.size(),
                    differs ? "" : ": UNCHANGED");
                if (!differs) unshown.push_back(what);
            }
        }
        // The stages where nothing typed shows are those the table names, and only those.
        std::vector<std::string> listed;
        for (const TUnshownStage& u : kUnshownStages)
            for (const std::string& w : swept)
                if (w == std::to_string(u.TechID) + " " + u.Stage) listed.push_back(w);
        std::sort(listed.begin(), listed.end());
        std::sort(unshown.begin(), unshown.end());
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        EXPECT_EQ(unshown, listed) << "stages where an update of every number changed none of the points "
                                      "they record after it";
        std::printf("[ STAGE    ] %d stages swept; beyond the window or too short: %s\n", stagesSwept,
                    ::testing::PrintToString(beyond).c_str());
    }

    static constexpr double kStageWindow = 30.0; // simulated seconds of the run without update
    static constexpr double kStageScanRate_mVps = 500.0;
};

constexpr int kStageGroups = 8;

// The techniques of the tree in eight groups (the fixed-range series greys Update: see UpdateSweepApp).
TEST_P(UpdateEveryStageApp, AnUpdateOfEveryNumberShowsInTheStageItLandsIn) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    Start();
    ShowMainWindow();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    SweepStages(GetParam(), kStageGroups);
}

INSTANTIATE_TEST_SUITE_P(TechniqueGroups, UpdateEveryStageApp, ::testing::Range(0, kStageGroups));

// The techniques of the tree in eight groups (each a test: the shards run them beside each other), then
// those only the fixed-range series offers.
constexpr int kUpdateGroups = 10;

TEST_P(UpdateSweepApp, EveryFieldUpdatedWhileItsTechniqueRunsShowsInTheRecordedPoints) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    const bool fixedRange = GetParam() == kUpdateGroups;
    if (fixedRange) {
        ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 16), 0);
        PlugLinearScanBoards({0, 1});
        ASSERT_FALSE(HasFatalFailure());
    }
    Start();
    ShowMainWindow();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    // The fixed-range series: the techniques only it offers.
    SweepUpdates(GetParam(), kUpdateGroups,
                 fixedRange ? std::set<int32_t>{168, 500, 501, 502} : std::set<int32_t>{});
}

INSTANTIATE_TEST_SUITE_P(TechniqueGroups, UpdateSweepApp, ::testing::Range(0, kUpdateGroups + 1));

// The fields whose change shows beyond the sweep's window (pinned kLater), updated while that stage runs;
// in two shards.
class UpdateLaterStagesApp : public UpdateSweepApp {};

TEST_P(UpdateLaterStagesApp, EveryFieldUpdatedWhileItsLaterStageRunsShowsInTheRecordedPoints) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    Start();
    ShowMainWindow();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    SweepLaterStages(GetParam(), 2);
}

INSTANTIATE_TEST_SUITE_P(Shards, UpdateLaterStagesApp, ::testing::Range(0, 2));

} // namespace
} // namespace lu::app::test
