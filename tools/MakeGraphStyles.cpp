// Writes the factory graph styles into a folder: make_graph_styles <output folder>. Each style is one of
// the graph model's default setups, marked predefined and named, written as "GraphType<i>.kgr_" with the
// graph-style file writer (which marks it hidden where the file system allows it) and read back before
// it counts.
#include <iostream>
#include <string>

#include "graphs/model/GraphSetup.h"
#include "graphs/model/GraphStyleFiles.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_graph_styles <output folder>\n";
        return 2;
    }
    using namespace lu::graphs;
    struct TFactoryStyle {
        const char* Name;
        void (*Init)(TGraphSetup&);
    };
    // The standard look, and the plain one of the 3D charts (no origin lines, grid or point marks).
    const TFactoryStyle styles[] = {{"Standard", InitGraphSetup}, {"Plain", InitGraph3DSetup}};
    int number = 0;
    for (const TFactoryStyle& style : styles) {
        TGraphSetup setup;
        style.Init(setup);
        setup.Style.GraphReprName = style.Name;
        setup.Style.GraphReprPredefined = 1;
        const std::string path = std::string(argv[1]) + "/GraphType" + std::to_string(++number) + ".kgr_";
        TGraphSetup back;
        if (!WriteGraphStyleFile(path, setup) || !ReadGraphStyleFile(path, back) ||
            back.Style.GraphReprName.Str() != style.Name || back.Style.GraphReprPredefined != 1) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
