// The techniques that measure nothing: trigger in (TI), trigger out (TO), trigger set (TOS), the
// multiplexer (MUX) and the multiplexer loop (MUX LOOP). No test, no recorded variable, no range. The
// multiplexer's pads travel as 32 bit masks (pad 32 x c + b + 1 is bit b of value c), one per kernel step.
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/ModelGuards.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace {

void CloseTrigger(TConvert& c) {
    c.Master.AdaptAndSetTimeBase(c.T.HeaderIdx, false);
}

} // namespace

void PCToKernelParams_TI(TTechnique& t) {
    TConvert c(t);
    c.Set("Trigger_Logic", c.Int("Trigger logic"));
    CloseTrigger(c);
}

void PCToKernelParams_TO(TTechnique& t) {
    TConvert c(t);
    c.Set("Trigger_Logic", c.Int("Trigger logic"));
    c.Set("Trigger_Duration", c.Value("Trigger Duration (s)"));
    CloseTrigger(c);
}

void PCToKernelParams_TOS(TTechnique& t) {
    TConvert c(t);
    c.Set("Trigger_Value", c.Int("Trigger Set"));
    CloseTrigger(c);
}

// One kernel step per value of "Electrode" (32 from the forms; a stored list of another length sends
// its own count).
void PCToKernelParams_MUX(TTechnique& t) {
    TConvert c(t);
    c.Master.SetStepsNumber(c.Steps());
    c.SetValues("Value", c.Values("Electrode"));
    c.Set("Direction", c.Int("Direction"));
    c.Set("TypeMat", c.Int("Type"));
}

void PCToKernelParams_MUXLOOP(TTechnique& t) {
    TConvert c(t);
    const int32_t to = c.Int("goto Ne"), times = c.Int("nt times");
    c.Set("protocol_number", to);
    c.Set("elec_number", times);
    c.Master.SetHardSettings(t.HeaderIdx, *t.Settings);
    c.Master.AdaptAndSetTimeBase(t.HeaderIdx, false);
    if (!t.KernelParams2) throw EModelError("no second kernel parameter set");
    TConvert::Set(*t.KernelParams2, "protocol_number", to);
    TConvert::Set(*t.KernelParams2, "elec_number", times);
}

void AddTriggerMuxRecords(std::vector<TTechniqueRecord>& records) {
    auto make = [](int32_t techID, const char* name, uint8_t expCode) {
        TTechniqueRecord r;
        r.TechID = techID;
        r.Name = name;
        r.ExpCode = expCode;
        r.AutoIRangeAllowed = 0;
        r.Master.Processes = {{0, 3, {}}};
        r.Master.HasHeader = true;
        return r;
    };
    {
        TTechniqueRecord r = make(152, "TI", 88);
        r.Defaults = {{"Trigger logic", {1}}};
        r.Master.Params = {{"Trigger_Logic", KInteger, false}};
        r.Conversion = {"PCToKernelParams_TI", &PCToKernelParams_TI};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = make(151, "TO", 89);
        r.Defaults = {{"Trigger logic", {1}}, {"Trigger Duration (s)", {0.0}}};
        r.Master.Params = {{"Trigger_Logic", KInteger, false}, {"Trigger_Duration", KSingle, false}};
        r.Conversion = {"PCToKernelParams_TO", &PCToKernelParams_TO};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = make(153, "TOS", 90);
        r.Defaults = {{"Trigger Set", {1}}};
        r.Master.Params = {{"Trigger_Value", KInteger, false}};
        r.Conversion = {"PCToKernelParams_TOS", &PCToKernelParams_TOS};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = make(154, "MUX", 94);
        r.Master.HasHeader = false;
        r.Defaults = {{"Electrode", std::vector<double>(32, 0.0), true}, {"Direction", {0}}, {"Type", {0}}};
        r.Master.Params = {
            {"Value", KInteger, true}, {"Direction", KInteger, false}, {"TypeMat", KInteger, false}};
        r.Conversion = {"PCToKernelParams_MUX", &PCToKernelParams_MUX};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = make(160, "MUXLOOP", 109);
        r.Defaults = {{"nt times", {0}}, {"goto Ne", {0}}};
        r.Master.Params = {{"protocol_number", KInteger, false}, {"elec_number", KInteger, false}};
        r.Second = ESecondSet::KernelOnly;
        r.SecondSet.Processes = {{0, -1, {}}};
        r.SecondSet.Params = r.Master.Params;
        r.Conversion = {"PCToKernelParams_MUXLOOP", &PCToKernelParams_MUXLOOP};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
