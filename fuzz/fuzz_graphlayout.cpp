// Graph layout files: the layout of version 1 loaded, then the file saved into (which reads it again
// and keeps its other layouts).
#include "FuzzSupport.h"
#include "graphs/model/GraphLayout.h"

using namespace lu::graphs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    const std::string path = lu::fuzz::WriteInput(data, size, "input.xml");
    TMGR layout;
    if (layout.LoadFromXML(path)) layout.SaveToXML(path);
    return 0;
}
