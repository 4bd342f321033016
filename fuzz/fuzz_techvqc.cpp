// The kernel parameter files of the techniques as they are used: the program's technique reads its
// time base from the file of its own folder, and the simulated instrument loads a technique from the
// file it is named (the description of parameters, processes and columns written in its lines).
#include <vector>

#include "FuzzSupport.h"
#include "TechniqueTable.h"
#include "VqcFile.h"
#include "foundation/LuTechID.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/KernelParameters.h"
#include "vqc_key.h"

using namespace lu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    static const std::string name =
        foundation::TechIDTable().GetVQCFName(catalogue::techid::OCV, false, false);
    const std::string path = fuzz::WriteInput(data, size, "bin/oem/" + name);
    try {
        techniques::TKernelParameters params(catalogue::techid::OCV, nullptr);
        float tb = 0;
        params.ReadFileTimeBase(tb);
    } catch (const std::exception&) {
        // A file that cannot be read is reported by the technique; nothing more is asked of it here.
    }
    std::vector<std::string> lines;
    if (vqc::ReadVqcFile(path, vqc::KVqcPassword, lines) != vqc::EVqcStatus::Ok) return 0;
    vqc::TTechniqueFileSpec spec;
    std::string error;
    if (!vqc::ParseVqcLines(lines, spec, error)) return 0;
    for (const auto& process : spec.Processes)
        spec.FindProcess(process.Index);
    for (const int32_t xctr : {0, 1, 0x7f, -1})
        vqc::RecordingOptionColumns(xctr, spec);
    vqc::MakeVqcLines(vqc::Series4Spec(spec));
    return 0;
}
