// The optical technique base: the reference guards of the optical techniques.
#include "foundation/LuException.h"
#include "foundation/LuUnitTexts.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"
#include "techniques/model/Capabilities.h"
#include "techniques/model/ModelGuards.h"
#include "techniques/model/Technique.h"

namespace lu::techniques {

namespace expcode = catalogue::expcode;

namespace {

constexpr const char* kTechniqueSvClass = "TTechniqueSv";
// A reference value below this was never measured.
constexpr double kSmallestReference = 0.01;
// The limit itself is refused: TestBKDuration compares with a strict less-than, so 49999.9 passes
// and 50000 does not.
constexpr double kLongestRecording_s = 50000;
constexpr uint8_t kSvTimeUnit = 1;

bool IsOptical(int32_t expCode) {
    return expCode == expcode::ABS || expCode == expcode::FLUO || expCode == expcode::DABS ||
           expCode == expcode::ABSFLUO;
}

// `value` and `unit` are parameter slots, and both are read at step 0 only, so a time that varies
// by step is judged by its first step.
double Seconds(const catalogue::TFileParameters& params, int32_t value, int32_t unit) {
    return catalogue::VarToDouble(params.GetValue(value, 0)) *
           foundation::CvtUnitToDflt(kSvTimeUnit,
                                     static_cast<uint8_t>(catalogue::VarToInt64(params.GetValue(unit, 0))));
}

} // namespace

// Returns a reference to a function-local static, so a caller can assign through it and change the
// setting for the whole process. It starts as true, and TestBlnkTimeTech reads it afresh on each
// run.
bool& BlankEnabled() {
    static bool enabled = true;
    return enabled;
}

// The message doubles as the verdict: the switch only fills `msg`, and the test passes when it is
// still empty. An experiment code outside the four optical ones therefore passes.
bool TTechniqueSv::TestRef(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    msg.clear();
    return foundation::Guarded<bool>(kTechniqueSvClass, "TestRef", {p1, p2, p3, p4}, false, [&] {
        static const char* const kReference = "Reference must be made before beginning";
        static const char* const kHighVoltage = "High voltage must be adjusted before beginning";
        const bool first = PCNumber(p1, 0) < kSmallestReference;
        // A lambda, so that slot p2 is read only for the codes with two references. A negative p2
        // means no such argument and counts as measured.
        auto second = [&] { return p2 >= 0 && PCNumber(p2, 0) < kSmallestReference; };
        switch (TestExpCode()) {
        case expcode::ABS:
            if (first) msg = kReference;
            break;
        case expcode::FLUO:
            if (first) msg = kHighVoltage;
            break;
        case expcode::DABS:
            if (first || second()) msg = kReference;
            break;
        // The first reference takes precedence: if both values are below 0.01, only the reference
        // message appears, and the high voltage one follows once the first value is in order.
        case expcode::ABSFLUO:
            if (first)
                msg = kReference;
            else if (second())
                msg = kHighVoltage;
            break;
        default:
            break;
        }
        return msg.empty();
    });
}

bool TTechniqueSv::TestBlnkTimeTech(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    msg.clear();
    return foundation::Guarded<bool>(kTechniqueSvClass, "TestBlnkTimeTech", {p1, p2, p3, p4}, false, [&] {
        const int32_t code = TestExpCode();
        // Must stay ahead of the RefParams check, so that a non-optical code, or a disabled blank,
        // passes without any reference parameters.
        if (!BlankEnabled() || !IsOptical(code)) return true;
        if (!RefParams) throw EModelError("no reference parameters");
        // Both times are narrowed to float before the comparison, so differences beyond float
        // precision vanish: 10.00000001 against a reference of 10 compares as equal and passes.
        const float trt = static_cast<float>(Seconds(*FileParams, p1, p2));
        const float trtRef = static_cast<float>(Seconds(*RefParams, p1, p2));
        if (trt <= trtRef) return true;
        msg =
            (code == expcode::ABS || code == expcode::DABS)
                ? "Total Recording time (TRT) can only be inferior or equal to TRT set when doing Reference. "
                  "If "
                  "you want to increase TRT please repeat Reference using this new TRT "
                : "Total Recording time (TRT) can only be inferior or equal to TRT set when adjusting High "
                  "Voltage. If you want to increase TRT please repeat High Voltage adjustment using this new "
                  "TRT ";
        return false;
    });
}

bool TTechniqueSv::TestBKDuration(int32_t p1, int32_t p2, int32_t p3, int32_t p4, std::string& msg) {
    msg.clear();
    return foundation::Guarded<bool>(kTechniqueSvClass, "TestBKDuration", {p1, p2, p3, p4}, false, [&] {
        // The limit applies only with a connected device; without one, any duration passes.
        if (!DeviceComm || !DeviceComm->IsConnected()) return true;
        // Keeps p1 inside the row of PARAM_TYPE that the next statement indexes.
        if (p1 < 0 || p1 >= catalogue::NB_PARAM_MAX) throw EModelError("no such parameter");
        if (catalogue::TechniqueTables().PARAM_TYPE[TestExpCode()][p1] != 2) return true;
        if (Seconds(*FileParams, p1, p2) < kLongestRecording_s) return true;
        msg = "The recording time  must be lower than 50000";
        return false;
    });
}

} // namespace lu::techniques
