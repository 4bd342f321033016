// The factory and the families it makes: CA, CP, CV, PDYN, GDYN, OCV, LOOP and MIR; and the agreement
// of their kernel sets with the table the kernel parameter files are generated from.
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "TechModelFixture.h"
#include "TechniqueTable.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques::test {
namespace {

using H = TParamsHeaderIdx;

// Adds the fake connection and short setters that address a PC entry by its title through Slot.
class FactoryTest : public TechModelTest {
protected:
    TFakeCapabilities Comm;

    // Converts and returns the technique (the conversion must succeed).
    static TTechnique& Converted(TTechnique& t) {
        // A non-fatal check, so the reference is returned even when the conversion fails and the
        // test goes on to report its other expectations.
        EXPECT_TRUE(t.PCToKernel()) << t.ConversionError();
        return t;
    }
    static void SetSteps(TTechnique& t, const char* entry, const catalogue::TDynArrayOfVariant& values) {
        // The step count is set from the vector first, so that the list has one step for each
        // value given. A failed ASSERT leaves only this helper, not the calling test.
        t.FileParams->SetNbSteps(static_cast<int32_t>(values.size()));
        ASSERT_TRUE(t.FileParams->SetValues(Slot(t, entry), values));
    }
    static void SetAll(TTechnique& t, const char* entry, const catalogue::TVariant& v) {
        ASSERT_TRUE(t.FileParams->SetValue(Slot(t, entry), v));
    }
};

TEST_F(FactoryTest, MakesEveryMemberForAnyConnectionOrNone) {
    for (int32_t id : {100, 101, 102, 103, 124, 125, 140, 150}) {
        // The casts give both entries the same pointer type; a braced list mixing nullptr with the
        // address of a TFakeCapabilities has no common type to deduce.
        for (ICapabilities* comm :
             {static_cast<ICapabilities*>(nullptr), static_cast<ICapabilities*>(&Comm)}) {
            auto t = Make(id, comm);
            ASSERT_NE(t, nullptr) << id;
            EXPECT_EQ(t->GetTechID(), id);
            EXPECT_EQ(t->GetExpCode(), t->FileParams->ExpCode());
            EXPECT_FLOAT_EQ(t->KernelParams->TimeBase(), 2e-5f) << id;
            TDynArrayofVqcParam params;
            // The first flag chooses the kernel set: false asks for the master set, true for the
            // second one, as the loop test does.
            EXPECT_TRUE(t->GetVqcParams(params, false, false)) << id;
            EXPECT_FALSE(params.empty());
        }
    }
    // An unregistered id yields a null pointer, so callers have to test the result before using
    // it.
    EXPECT_EQ(Make(999, &Comm), nullptr);
    EXPECT_FALSE(LogHas("Create_")); // no member logged a failure
}

TEST_F(FactoryTest, DuplicateRegistrationKeepsTheFirstDefinition) {
    TTechniqueFactory factory;
    factory.AddDef(101, [](ICapabilities* c) { return CreateFromRecord(*FindTechniqueRecord(101), c); });
    // This second definition would build technique 102, so the id of the technique created below
    // tells which of the two was kept.
    factory.AddDef(101, [](ICapabilities* c) { return CreateFromRecord(*FindTechniqueRecord(102), c); });
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Technique ID=101 already defined !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Error");
    EXPECT_EQ(factory.Count(), 1);
    auto t = factory.CreateTech(101, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetTechID(), 101);

    // Re-running the start-up registers the same definitions without a complaint.
    Boxes.Clear();
    InitialiseTechniqueFactory();
    InitialiseTechniqueFactory();
    EXPECT_TRUE(Boxes.Shown().empty());
    // The count stays at 59 after the repeated start-up, the same number as the id list of the
    // next test, so a newly registered technique has to be added in both places.
    EXPECT_EQ(TechniqueFactory().Count(), 59);
}

// Every registered technique is made, for a connection and for none, validated and converted. With a
// connection its defaults pass its tests, but for the optical techniques, which wait for their high
// voltage or their reference measurement (with or without one), and CV linear's standard form, whose
// recording every 1 ms would run on its 20 ms time base (with a connection only); without one, the tests of
// the ranges cannot pass (silently: no message), and only the techniques without a range (loop, trigger and
// multiplexer techniques, EVT, absorbance) pass.
TEST_F(FactoryTest, EveryRegisteredTechniqueIsMadeAndConverted) {
    // The texts are searched for inside the report, so other lines may surround them. These ids
    // are looked up before the connection is considered, which makes the same message required
    // with and without one.
    const std::map<int32_t, std::string> waiting = {{1001, "High voltage must be adjusted before beginning"},
                                                    {1005, "Reference must be made before beginning"},
                                                    {1006, "Reference must be made before beginning"}};
    const std::set<int32_t> withoutRanges = {133, 150, 151, 152, 153, 154, 160, 1000};
    const int32_t ids[] = {100, 101, 102, 103, 124, 125, 104, 107, 113, 114, 109,  119,  115,  117,  150,
                           126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136,  137,  138,  139,  140,
                           141, 142, 152, 151, 153, 154, 155, 156, 157, 158, 1000, 1001, 1005, 1006, 159,
                           160, 161, 163, 165, 167, 168, 172, 169, 170, 171, 500,  501,  502,  173};
    ASSERT_EQ(std::size(ids), 59u);
    for (const int32_t id : ids) {
        for (ICapabilities* comm :
             {static_cast<ICapabilities*>(&Comm), static_cast<ICapabilities*>(nullptr)}) {
            auto t = Make(id, comm);
            ASSERT_NE(t, nullptr) << id;
            EXPECT_EQ(t->KernelParams->TechID(), id);
            // Conversion is expected to succeed even for techniques whose validation fails below:
            // the two are separate steps, and the validity tests do not block the kernel values.
            EXPECT_TRUE(t->PCToKernel()) << id << ": " << t->ConversionError();
            std::string report;
            const bool valid = t->IsValuesValid(0, report);
            // Only the connected case is special. Without a connection 168 falls through to the
            // last branch, where it must fail with an empty report like other techniques that have
            // ranges.
            if (id == 168 && comm) {
                EXPECT_FALSE(valid);
                EXPECT_NE(
                    report.find("Recording every 1000 us asks for a point more often than the time base of "
                                "20005 us"),
                    std::string::npos)
                    << report;
            } else if (const auto w = waiting.find(id); w != waiting.end()) {
                EXPECT_FALSE(valid) << id;
                EXPECT_NE(report.find(w->second), std::string::npos) << id << report;
            } else if (comm) {
                EXPECT_TRUE(valid) << id << report;
            } else {
                // Validity must match membership of the set exactly, so a technique that gains or
                // loses a range test shows up here. The report stays empty whether it passes or
                // fails.
                EXPECT_EQ(valid, withoutRanges.count(id) == 1) << id << report;
                EXPECT_EQ(report, "") << id;
            }
        }
    }
}

// Every technique given the largest number a stored single holds in every number parameter, every unit
// at its largest factor (day, ampere, megahertz...): the conversion either sends finite numbers or fails
// naming the kernel parameter it could not fill; it never sends an infinite number.
TEST_F(FactoryTest, NoConversionSendsANumberBeyondTheSingleRange) {
    // Counted so that the test cannot succeed merely because no value ever overflowed.
    int refused = 0;
    for (const TTechniqueRecord& r : TechniqueRecords()) {
        auto t = Make(r.TechID, &Comm);
        ASSERT_NE(t, nullptr) << r.TechID;
        // The second list may be null, as it is for the loop technique, hence the check of list in
        // the loop condition.
        for (catalogue::TFileParameters* list : {t->FileParams.get(), t->FileParams2.get()}) {
            for (int32_t i = 0; list && i < list->count(); ++i) {
                const std::string title = list->GetTitle(i);
                // Unit entries are recognised by their title and set to choice 0; number entries
                // get 3.0e38, just under the single limit of about 3.4e38. A factor above roughly
                // 1.13 is then enough to overflow: in days, 3.0e38 * 86400 is about 2.6e43
                // seconds.
                if (title.find("unit") != std::string::npos || title.find("Unit") != std::string::npos)
                    list->SetValue(i, uint8_t{0});
                else if (const uint8_t type = list->GetType(i); type == 2 || type == 12 || type == 13)
                    list->SetValue(i, 3.0e38);
            }
        }
        // A refused conversion must name the parameter and the reason. Its kernel sets are then
        // skipped, since they are not meant to be sent.
        if (!t->PCToKernel()) {
            ++refused;
            EXPECT_NE(t->ConversionError().find("kernel parameter \""), std::string::npos) << r.Name;
            EXPECT_NE(t->ConversionError().find("value out of the single-precision range"), std::string::npos)
                << r.Name << ": " << t->ConversionError();
            continue;
        }
        for (const TKernelParameters* set : {t->KernelParams.get(), t->KernelParams2.get()}) {
            for (int32_t i = 0; set && i < set->GetCount(); ++i) {
                // The extra k == 0 gives one pass to a set that has no steps, so its single values
                // are checked too.
                for (int32_t k = 0; k < set->GetNbSteps() || k == 0; ++k) {
                    // Parameters hold different numbers of values; this skips the steps a
                    // parameter does not have.
                    if (!set->IsIndexValid(i, k)) continue;
                    EXPECT_TRUE(std::isfinite(catalogue::VarToDouble(set->GetValue(i, k))))
                        << r.Name << " " << set->Parameter(i).Name << "[" << k << "]";
                }
            }
        }
    }
    EXPECT_GT(refused, 0); // the durations in days, at least, go beyond
}

TEST_F(FactoryTest, CaWithoutConnectionKeepsItsDefaults) {
    auto ca = Make(101);
    EXPECT_EQ(catalogue::VarToInt64(ca->FileParams->GetValue(Slot(*ca, "I Range"), 0)), 12);
    EXPECT_EQ(catalogue::VarToInt64(ca->FileParams->GetValue(Slot(*ca, "Bandwidth"), 0)), 5);
    EXPECT_EQ(ca->FileParams->GetNbTests(), 7);
    EXPECT_EQ(ca->FileParams->FileVars(), (std::vector<int32_t>{1, 4, 6, 8, 24}));
    // Two CA made one after the other address their kernel parameters alike.
    auto other = Make(101, &Comm);
    // One CA was made without a connection and the other with one, so the index map must not
    // depend on the connection.
    EXPECT_EQ(ca->HeaderIdx.Idx, other->HeaderIdx.Idx);
    EXPECT_EQ(ca->KernelParams->IndexOf("Step_number"), other->KernelParams->IndexOf("Step_number"));
}

TEST_F(FactoryTest, CaStepsCarryTheirOwnUnits) {
    auto ca = Make(101, &Comm);
    SetSteps(*ca, "t", {1.0, 500.0, 2.0});
    // The unit codes stand for seconds, milliseconds and minutes: 1 s stays 1, 500 ms becomes 0.5
    // and 2 min becomes 120, each step using its own factor.
    SetSteps(*ca, "unit t", {uint8_t{3}, uint8_t{4}, uint8_t{2}});
    Converted(*ca);
    const TKernelParameters& k = *ca->KernelParams;
    EXPECT_FLOAT_EQ(KValue(k, "Duration_step", 0), 1.0f);
    EXPECT_FLOAT_EQ(KValue(k, "Duration_step", 1), 0.5f);
    EXPECT_FLOAT_EQ(KValue(k, "Duration_step", 2), 120.0f);
    // Step_number holds the index of the last step, not the count: three steps give 2, and the
    // single default step below gives 0.
    EXPECT_EQ(KValue(k, "Step_number"), 2);
    // Only the durations and their units were set, yet the voltage also has three values, because
    // the step count applies to the whole PC list.
    EXPECT_EQ(k.Parameter(k.IndexOf("Voltage_step")).Values.size(), 3u);

    auto one = Make(101, &Comm);
    Converted(*one);
    EXPECT_EQ(KValue(*one->KernelParams, "Step_number"), 0);
    EXPECT_FLOAT_EQ(KValue(*one->KernelParams, "Record_every_dI"), 0.1f);
    EXPECT_FLOAT_EQ(KValue(*one->KernelParams, "Voltage_step"), 1.0f);
}

TEST_F(FactoryTest, ConversionIsRepeatable) {
    for (int32_t id : {100, 101, 102, 103, 124, 125, 140, 150}) {
        auto t = Make(id, &Comm);
        TDynArrayofVqcParam first, second;
        ASSERT_TRUE(t->GetVqcParams(first, false, false));
        // Each call converts again from the PC values. A conversion that scaled or added to its
        // own previous result would give different numbers the second time.
        ASSERT_TRUE(t->GetVqcParams(second, false, false));
        ASSERT_EQ(first.size(), second.size());
        for (size_t k = 0; k < first.size(); ++k)
            EXPECT_EQ(first[k].Value, second[k].Value) << id << " " << first[k].Label;
    }
}

// One row of the defaults table; Step is 0 for a parameter that has a single value.
struct TDefaultCase {
    int32_t TechID;
    const char* Name;
    int32_t Step;
    double Expected;
};

TEST_F(FactoryTest, DefaultsGiveTheDocumentedKernelValues) {
    const TDefaultCase cases[] = {
        {102, "Current_step", 0, 0.0005},
        {102, "Duration_step", 0, 0.5},
        {102, "Record_every_dE", 0, 0.1},
        {102, "Record_every_dT", 0, 0.01},
        {102, "Step_number", 0, 0},
        {103, "Voltage_step", 0, 0},
        {103, "Voltage_step", 1, 1},
        {103, "Voltage_step", 2, -1},
        {103, "Voltage_step", 3, 0},
        {103, "Voltage_step", 4, 0},
        {103, "Scan_Rate", 0, 0.1},
        {103, "Scan_Rate", 4, 0.1},
        {103, "Scan_number", 0, 2},
        {103, "Average_over_dE", 0, 1},
        {103, "Begin_measuring_I", 0, 0.5},
        {103, "End_measuring_I", 0, 1},
        {124, "Scan_Rate", 0, 0},
        {124, "Scan_Rate", 1, 0.1},
        {124, "Scan_number", 0, 0},
        {124, "Voltage_step", 1, 1},
        {125, "Current_step", 0, 0},
        {125, "Current_step", 1, 0.001},
        {125, "Scan_Rate", 0, 0},
        {125, "Scan_Rate", 1, 0.1},
        {125, "Record_every_dI", 0, 0.00001},
        {125, "Scan_number", 0, 0},
        {125, "End_measuring_E", 0, 1},
        {100, "Rest_time_T", 0, 1},
        {100, "Record_every_dE", 0, 0.1},
        {100, "Record_every_dT", 0, 0.01},
        {150, "protocol_number", 0, 0},
        {150, "loop_N_times", 0, 1},
        {140, "Rcmp_Value", 0, 0},
        {140, "Rcmp_Mode", 0, 0},
    };
    for (const TDefaultCase& c : cases) {
        // A fresh technique for each row, so no row depends on what an earlier one converted.
        auto t = Make(c.TechID, &Comm);
        Converted(*t);
        // The tolerance is absolute and absorbs the rounding of decimals to singles. It is coarse
        // for the smallest entry: 0.00001 is checked to about 1 percent.
        EXPECT_NEAR(KValue(*t->KernelParams, c.Name, c.Step), c.Expected, 1e-7) << c.TechID << " " << c.Name;
    }
}

TEST_F(FactoryTest, CvSendsFiveKernelStepsWhateverItsStepCount) {
    auto cv = Make(103, &Comm);
    SetAll(*cv, "Ei (V)", 0.1);
    SetAll(*cv, "E1 (V)", 0.8);
    SetAll(*cv, "E2 (V)", -0.6);
    SetAll(*cv, "Ef (V)", 0.2);
    SetAll(*cv, "E1 (V) / vs. init.", uint8_t{1});
    // Two PC steps must not change what is sent: the kernel side keeps its five steps.
    cv->FileParams->SetNbSteps(2);
    Converted(*cv);
    const TKernelParameters& k = *cv->KernelParams;
    // The kernel order is Ei, E1, E2, Ei again, then Ef. The four PC potentials all differ, so a
    // swapped pair would show, and the vs. init. flag set on E1 must appear at step 1 alone.
    const double potentials[] = {0.1, 0.8, -0.6, 0.1, 0.2};
    const double flags[] = {0, 1, 0, 0, 0};
    for (int32_t s = 0; s < 5; ++s) {
        EXPECT_NEAR(KValue(k, "Voltage_step", s), potentials[s], 1e-6) << s;
        EXPECT_EQ(KValue(k, "vs_initial", s), flags[s]) << s;
    }
    EXPECT_EQ(k.GetNbSteps(), 5);

    // "Average" goes to the time base as the averaging margin (auto range adds its own 5 µs).
    const H& h = cv->HeaderIdx;
    // 20 µs of base plus 5 µs for the auto range and 5 µs for averaging make 30 µs; with averaging
    // off the next conversion gives 25 µs. It starts again from the base, so margins do not pile
    // up.
    EXPECT_NEAR(KValue(k, "tb"), 2e-5 + 5e-6 + 5e-6, 1e-10);
    SetAll(*cv, "Average", false);
    Converted(*cv);
    // Reads the same parameter through the header index instead of its name, which also checks
    // that the index map points at tb.
    EXPECT_NEAR(catalogue::VarToDouble(k.GetValue(h[H::tb])), 2e-5 + 5e-6, 1e-10);
}

TEST_F(FactoryTest, StepCountsOfTheSweeps) {
    for (int32_t id : {124, 125}) {
        auto t = Make(id, &Comm);
        // A single PC step gives a Scan_number of -1, against 0 for the same two techniques in the
        // defaults table.
        t->FileParams->SetNbSteps(1);
        Converted(*t);
        EXPECT_EQ(KValue(*t->KernelParams, "Scan_number"), -1) << id;
    }
    auto cp = Make(102, &Comm);
    SetSteps(*cp, "I", {1.0, 2.0, 3.0});
    // Unit codes 0, 1 and 2 scale by 1, 1e-3 and 1e-6, so currents of 1, 2 and 3 become 1, 0.002
    // and 0.000003. The durations mix seconds, minutes and milliseconds: 2 min is 120 s and 3 ms
    // is 0.003 s.
    SetSteps(*cp, "unit I", {uint8_t{0}, uint8_t{1}, uint8_t{2}});
    SetSteps(*cp, "t (s)", {1.0, 2.0, 3.0});
    SetSteps(*cp, "unit t", {uint8_t{3}, uint8_t{2}, uint8_t{4}});
    Converted(*cp);
    const TKernelParameters& k = *cp->KernelParams;
    const double currents[] = {1.0, 0.002, 0.000003}, durations[] = {1.0, 120.0, 0.003};
    for (int32_t s = 0; s < 3; ++s) {
        // The tolerance is relative, since the expected values span several orders of magnitude
        // and a fixed one would either miss errors in the smallest or reject rounding in the
        // largest.
        EXPECT_NEAR(KValue(k, "Current_step", s), currents[s], currents[s] * 1e-6);
        EXPECT_NEAR(KValue(k, "Duration_step", s), durations[s], durations[s] * 1e-6);
    }
    EXPECT_EQ(KValue(k, "Step_number"), 2);
}

TEST_F(FactoryTest, OpenCircuitLoopAndManualIR) {
    auto ocv = Make(100, &Comm);
    SetAll(*ocv, "tR (s)", 5.0);
    // Minutes: 5 * 60 = 300 seconds.
    SetAll(*ocv, "tR unit", uint8_t{2});
    Converted(*ocv);
    EXPECT_FLOAT_EQ(KValue(*ocv->KernelParams, "Rest_time_T"), 300.0f);

    auto loop = Make(150, &Comm);
    // The loop has two kernel sets but one PC list, so a single conversion has to fill both sets
    // from the same entries.
    ASSERT_NE(loop->KernelParams2, nullptr);
    EXPECT_EQ(loop->FileParams2, nullptr);
    Converted(*loop);
    for (const TKernelParameters* set : {loop->KernelParams.get(), loop->KernelParams2.get()}) {
        EXPECT_EQ(KValue(*set, "protocol_number"), 0);
        EXPECT_EQ(KValue(*set, "loop_N_times"), 1);
    }
    SetAll(*loop, "goto Ne", int32_t{3});
    // The target is sent as one less than the PC value, so 3 becomes 2, while the number of
    // repeats is sent unchanged.
    SetAll(*loop, "nt times", int32_t{10});
    TDynArrayofVqcParam second;
    ASSERT_TRUE(loop->GetVqcParams(second, true, false));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].Value, 2);
    EXPECT_EQ(second[1].Value, 10);
    // No explicit conversion was made after the entries changed: asking for the second set's
    // parameters converted the PC values and refreshed the master set as well.
    EXPECT_EQ(KValue(*loop->KernelParams, "protocol_number"), 2);
    EXPECT_EQ(KValue(*loop->KernelParams, "loop_N_times"), 10);
    EXPECT_EQ(loop->KernelParams2->ParamFile(), OemDir() + "loop.vqc");

    auto mir = Make(140, &Comm);
    SetAll(*mir, "Ru (Ohm)", 10.0);
    Converted(*mir);
    // With the other entries at their defaults, 10 Ohm is sent as 8.5, that is 85 percent of the
    // resistance entered.
    EXPECT_FLOAT_EQ(KValue(*mir->KernelParams, "Rcmp_Value"), 8.5f);

    for (TTechnique* t : {loop.get(), mir.get()}) {
        EXPECT_TRUE(t->FileParams->FileVars().empty());
        // Starts with an entry to show that the call empties the list for a technique that records
        // nothing, rather than leaving the caller's content in place.
        std::vector<int32_t> ids{1};
        t->GetKernelBufVar(ids, true, 0);
        EXPECT_TRUE(ids.empty());
        EXPECT_EQ(t->GetStateByte(0), 3);
    }
}

// The records agree with the table the kernel parameter files (and the simulated instrument's
// knowledge of them) are generated from: names, types, per-step flags, order, processes.
TEST_F(FactoryTest, KernelSetsAgreeWithTheGeneratedFilesTable) {
    // The path is a macro supplied by the build, and the file has to be readable when the test
    // runs.
    std::ifstream in(LU_KERNEL_TABLE);
    ASSERT_TRUE(in) << LU_KERNEL_TABLE;
    std::vector<vqc::TTechniqueFileSpec> specs;
    std::string error;
    ASSERT_TRUE(vqc::ParseTechniqueTable(in, specs, error)) << error;
    // With no records the loop at the end would compare nothing and the test would still pass.
    ASSERT_FALSE(TechniqueRecords().empty());
    // An ASSERT inside this lambda leaves only the lambda, so a mismatch in one technique does not
    // stop the comparison of the others.
    auto agree = [&](const std::string& name, const TKernelParameters& k, const std::string& file) {
        const auto spec =
            std::find_if(specs.begin(), specs.end(), [&](const auto& s) { return s.FileName == file; });
        ASSERT_NE(spec, specs.end()) << name << ": no block for " << file;
        // Has to come before the loop, which indexes the file's parameters with our count.
        ASSERT_EQ(static_cast<size_t>(k.GetCount()), spec->Params.size()) << name;
        for (int32_t i = 0; i < k.GetCount(); ++i) {
            const auto& ours = k.Parameter(i);
            const auto& theirs = spec->Params[static_cast<size_t>(i)];
            EXPECT_EQ(ours.Name, theirs.Name) << name << " #" << i;
            EXPECT_EQ(static_cast<int32_t>(ours.Type), theirs.Type) << name << " " << ours.Name;
            EXPECT_EQ(ours.PerStep == 1, theirs.PerStep) << name << " " << ours.Name;
        }
        for (const auto& p : spec->Processes) {
            std::vector<int32_t> ids;
            k.GetBufVar(ids, p.Index);
            EXPECT_EQ(ids, p.Columns) << name << " process " << p.Index;
            EXPECT_EQ(k.GetStateByte(p.Index), p.StateByte) << name << " process " << p.Index;
        }
        // A process listed in the table without columns is not counted by GetNbProcess, so only
        // those with columns are counted here.
        EXPECT_EQ(static_cast<size_t>(k.GetNbProcess()),
                  std::count_if(spec->Processes.begin(), spec->Processes.end(),
                                [](const auto& p) { return !p.Columns.empty(); }))
            << name;
        EXPECT_EQ(spec->TechID, k.TechID()) << name;
    };
    for (const TTechniqueRecord& r : TechniqueRecords()) {
        // The optical techniques have no technique-id row: their forms name their files.
        static const std::map<int32_t, std::string> kOpticalFiles = {
            {1000, "abs.vqc"}, {1001, "fluo.vqc"}, {1005, "dabs.vqc"}, {1006, "absfluo.vqc"}};
        const auto optical = kOpticalFiles.find(r.TechID);
        const std::string file = optical != kOpticalFiles.end()
                                     ? optical->second
                                     : foundation::TechIDTable().GetVQCFName(r.TechID, false, false);
        auto t = Make(r.TechID);
        ASSERT_NE(t, nullptr) << r.Name;
        if (file.empty()) {
            EXPECT_EQ(r.TechID, 126) << r.Name; // only CV Advanced has no file
            continue;
        }
        agree(r.Name, *t->KernelParams, file);
        // Only records declaring a slave set are compared a second time, against the file name the
        // table returns when its last argument is true.
        if (r.Second == ESecondSet::Slave || r.Second == ESecondSet::SlaveWithComm)
            agree(r.Name + " second set", *t->KernelParams2,
                  foundation::TechIDTable().GetVQCFName(r.TechID, false, true));
    }
}

} // namespace
} // namespace lu::techniques::test
