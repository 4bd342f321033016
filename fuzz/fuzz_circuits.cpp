// The user's equivalent circuits as the user settings file holds them (section "Circuit"): each one
// parsed, written back, compared, evaluated, counted and listed as the impedance tools and the circuit
// editor do; and the input itself as one circuit text, whatever its length.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/UserSettings.h"
#include "simulation/Circuit.h"
#include "simulation/CircuitEditor.h"
#include "simulation/CircuitLists.h"
#include "simulation/CircuitSettings.h"

using namespace lu;

namespace {

void UseCircuit(const std::string& text) {
    std::optional<simulation::TCircuitModel> model;
    int code = 0;
    if (!simulation::ParseCircuit(text, model, code)) {
        simulation::CircuitErrorText(code);
        return;
    }
    std::string back;
    simulation::CircuitModelToString(&*model, back);
    simulation::CircuitModelsDiffer(&*model, &*model, true, true);
    simulation::CircuitsEquivalent(text, back);
    numerics::Complex z;
    for (const float frequency : {0.0f, 1e-3f, 1.0f, 1e6f})
        simulation::CircuitImpedance(&*model, z, code, frequency);
    for (int k = 0; k < simulation::GetCircuitParamCount(&*model); ++k) {
        int element = 0, param = 0;
        std::string name;
        if (simulation::ParamIndexToElement(k, &*model, element, param))
            simulation::GetElementParamName(model->Elements[static_cast<size_t>(element)], param, name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    UseCircuit(std::string(reinterpret_cast<const char*>(data), size));

    const std::string path = fuzz::WriteInput(data, size, "OndrixLuvenor.ini");
    foundation::TUserSettings settings;
    std::vector<std::string> circuits;
    simulation::TCircuitSettingsSection section(settings, circuits);
    foundation::LoadUserSettings(path, {&section});
    for (const std::string& circuit : circuits)
        UseCircuit(circuit);
    simulation::TCircuitListEditor editor;
    editor.Load(circuits, settings.DisplayCircuitOpt, settings.DisplayCircuitNbElts,
                settings.DisplayCircuitElts, settings.CurCircuit);
    if (!circuits.empty()) {
        editor.FindEquivalentItem(circuits.front());
        editor.CompletionIndex(circuits.back());
    }
    return 0;
}
