// Graph style files: the current format (several windows) and the older single-window formats.
#include "FuzzSupport.h"
#include "graphs/model/GraphStyleFiles.h"

using namespace lu::graphs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    TGraphWindowSetups setups;
    ParseGraphStyleImage(data, size, setups);
    const std::string path = lu::fuzz::WriteInput(data, size, "input.kxg");
    TGraphSetup setup;
    ReadGraphStyleFile(path, setup);
    return 0;
}
