// Multi-electrode matrix configuration files (.mtrx, XML).
#include "catalogue/TechniqueTables.h"
#include "FuzzSupport.h"
#include "editors/LuMatrixConfig.h"
#include "catalogue/FileParameters.h"

using namespace lu::editors;

// Loads the input bytes as a matrix configuration, then carries it into technique parameters and
// back; no step checks how the load went, so rejected input takes the same path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    const std::string path = lu::fuzz::WriteInput(data, size, "input.mtrx");
    TMatrixConfig config("");
    config.LoadConfig(path);
    lu::catalogue::TFileParameters params(lu::catalogue::TechniqueTables(), 94);
    params.SetNbSteps(32);
    // Goes before UpdateFromParams, which then reads parameters this call has already had the
    // chance to fill from the loaded configuration.
    config.UpdateToParams(params);
    config.UpdateFromParams(params);
    return 0;
}
