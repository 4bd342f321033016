// Writes every kernel parameter file of the technique table, and its series-4 twin (without the columns
// that series-4 instruments record only on request), enciphered, into a folder: make_vqc_files <table>
// <output folder>. Each file is read back and checked before it counts.
#include "TechniqueTable.h"
#include "VqcFile.h"
#include "vqc_key.h"

#include <fstream>
#include <iostream>
#include <set>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_vqc_files <kernel-techniques.txt> <output folder>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<lu::vqc::TTechniqueFileSpec> specs;
    std::string error;
    if (!lu::vqc::ParseTechniqueTable(in, specs, error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    const std::string folder = std::string(argv[2]) + "/";
    std::set<std::string> written;
    for (const auto& spec : specs) {
        for (const bool series4 : {false, true}) {
            const std::string name = series4 ? lu::vqc::Series4FileName(spec.FileName) : spec.FileName;
            const auto lines = lu::vqc::MakeVqcLines(series4 ? lu::vqc::Series4Spec(spec) : spec);
            if (!written.insert(name).second) {
                std::cerr << "file named twice: " << name << "\n";
                return 1;
            }
            const std::string path = folder + name;
            std::vector<std::string> back;
            lu::vqc::TTechniqueFileSpec check;
            if (!lu::vqc::WriteVqcFile(path, lines, lu::vqc::KVqcPassword) ||
                lu::vqc::ReadVqcFile(path, lu::vqc::KVqcPassword, back) != lu::vqc::EVqcStatus::Ok ||
                back != lines || !lu::vqc::ParseVqcLines(back, check, error)) {
                std::cerr << "cannot write " << path << "\n";
                return 1;
            }
        }
    }
    std::cout << "kernel parameter files: " << written.size() << " written to " << folder << "\n";
    return 0;
}
