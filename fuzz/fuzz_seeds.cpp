// Writes the seed corpora of the fuzz targets: files as the program itself writes them (data files,
// graph styles, ini files, kernel parameter files, settings files), and for the matrix files, which the
// program only reads, small files of their documented form.
//   fuzz_seeds <corpus folder> <kernel-techniques.txt>   ->   <corpus folder>/<target>/<seed>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FuzzSupport.h"
#include "TechniqueTable.h"
#include "VqcFile.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DataModule.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/VarAvailability.h"
#include "foundation/OptionsFile.h"
#include "foundation/Services.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphLayout.h"
#include "graphs/model/GraphStyleFiles.h"
#include "vqc_key.h"

namespace fs = std::filesystem;
using namespace lu;

namespace {

void Text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool DataFiles(const fs::path& folder) {
    if (!fuzz::WriteSampleDataFile((folder / "recorded.kxr").string())) return false;
    fs::copy_file(folder / "recorded.kxr", folder / "commented.kxr", fs::copy_options::overwrite_existing);
    return datafiles::AppendCommentsModule((folder / "commented.kxr").string(), "a comment\r\non two lines");
}

// Processed companions as a graph builds them from a recorded file: copied and derived variables.
bool Companions(const fs::path& folder) {
    const fs::path scratch = fs::path(fuzz::ScratchFolder()) / "seeds";
    fs::create_directories(scratch);
    const std::string raw = (scratch / "run.kxr").string();
    if (!fuzz::WriteSampleDataFile(raw)) return false;
    int made = 0;
    for (const auto& ids : {std::vector<int>{4, 6, 8}, std::vector<int>{4, 6, 7, 13}}) {
        datafiles::TFileVarRec rawHeader, requested, procHeader;
        datafiles::TDataFileRec rawRec, procRec;
        if (!datafiles::OpenFileDataCache(raw, rawHeader, rawRec)) return false;
        for (const int id : ids)
            datafiles::AddVarToHeader(id, requested);
        std::error_code error;
        fs::remove(scratch / "run.~kxp", error);
        if (!datafiles::BuildProcessedFile(requested, rawHeader, rawRec, procRec, procHeader) ||
            rawRec.ProcessedFailed != 0)
            return false;
        fs::copy_file(scratch / "run.~kxp", folder / ("run" + std::to_string(++made) + ".~kxp"),
                      fs::copy_options::overwrite_existing);
    }
    return true;
}

bool GraphStyles(const fs::path& folder) {
    graphs::TGraphWindowSetups setups{};
    graphs::TGraphSetup one{};
    return graphs::WriteGraphStyleFile4((folder / "four.kxg").string(), setups) &&
           graphs::WriteGraphStyleFile((folder / "one.kxg").string(), one);
}

bool GraphLayouts(const fs::path& folder) {
    graphs::TMGR layout;
    layout.Windows.push_back(std::make_unique<graphs::TMGRWindows>());
    auto graph = std::make_unique<graphs::TMGRGraph>();
    graph->TracesStyle.push_back(std::make_unique<graphs::TTraceStyle_XML>());
    graph->TracesParams.push_back(std::make_unique<graphs::TTraceParams_XML>());
    graph->Comments.push_back(std::make_unique<graphs::TCommentStyle_XML>());
    layout.Windows[0]->Graphs.push_back(std::move(graph));
    return layout.SaveToXML((folder / "layout.xml").string());
}

bool IniFiles(const fs::path& folder) {
    foundation::TMemoryRepresentationStore store;
    foundation::FoundationServices().RepresentationStore.Bind(&store);
    foundation::UserCircuitList() = {"R1+C1", "R1+(C1/R2)"};
    const std::string path = (folder / "OndrixLuvenor.ini").string();
    foundation::TIniOptions options;
    const bool ok = options.Save(path) && foundation::SaveUserSettings(path);
    foundation::FoundationServices().RepresentationStore.Unbind();
    return ok;
}

// The kernel parameter files of a few techniques of the table, as the build writes them (and the
// series-4 twin of one).
bool TechniqueFiles(const fs::path& folder, const std::string& table) {
    std::ifstream in(table);
    std::vector<vqc::TTechniqueFileSpec> specs;
    std::string error;
    if (!in || !vqc::ParseTechniqueTable(in, specs, error)) {
        std::fprintf(stderr, "%s: cannot read the technique table %s\n", table.c_str(), error.c_str());
        return false;
    }
    bool ok = true;
    for (const auto& spec : specs) {
        if (spec.FileName != "ocv.vqc" && spec.FileName != "ca.vqc" && spec.FileName != "rdabs.vqc") continue;
        ok = vqc::WriteVqcFile((folder / spec.FileName).string(), vqc::MakeVqcLines(spec),
                               vqc::KVqcPassword) &&
             ok;
        if (spec.FileName == "ca.vqc")
            ok = vqc::WriteVqcFile((folder / vqc::Series4FileName(spec.FileName)).string(),
                                   vqc::MakeVqcLines(vqc::Series4Spec(spec)), vqc::KVqcPassword) &&
                 ok;
    }
    return ok;
}

bool KernelParams(const fs::path& folder) {
    return vqc::WriteVqcFile((folder / "ocv.vqc").string(),
                             {"[Ondrix kernel parameters]", "tb\t1000;", "Rest_time_T\t1065353216;",
                              "Record_every_dE\t1036831949;", "protocol_number\t0;"},
                             vqc::KVqcPassword);
}

void SettingsFiles(const fs::path& folder) {
    Text(folder / "sequence.kxs", "ONDRIX LUVENOR SETTING FILE\r\n\r\n[TECHNIQUES]\r\nTECHNIQUE0=" +
                                      (folder / "run_01_OCV.kxr").string() +
                                      "\r\nTECHNIQUE1=150\r\nPARAM10=1\r\nPARAM11=3\r\nTECHNIQUE2=140\r\n"
                                      "PARAM20=12.5\r\nPARAM21=85\r\nPARAM22=0\r\n");
}

void MatrixFiles(const fs::path& folder) {
    Text(folder / "plate.mtrx",
         "<?xml version=\"1.0\"?>\n<fileinfo company=\"varnolith\" type=\"matrixconfigfile\">\n"
         "<matrice configname=\"Plate A\" colonne=\"2\" ligne=\"2\" nbelec=\"4\" nbwell=\"1\">\n"
         "<elec Row=\"0\" Col=\"0\" numelec=\"1\" numpad=\"1\" idwell=\"0\"/>\n"
         "<elec Row=\"0\" Col=\"1\" numelec=\"2\" numpad=\"2\" idwell=\"0\"/>\n"
         "<elec Row=\"1\" Col=\"0\" numelec=\"3\" numpad=\"3\" idwell=\"1\"/>\n"
         "<elec Row=\"1\" Col=\"1\" numelec=\"4\" numpad=\"4\" idwell=\"1\"/>\n"
         "</matrice>\n</fileinfo>\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder> <kernel-techniques.txt>\n");
        return 2;
    }
    fuzz::Prepare();
    const fs::path root = argv[1];
    const auto folder = [&](const char* target) {
        fs::create_directories(root / target);
        return root / target;
    };
    bool ok = DataFiles(folder("datafile"));
    ok = Companions(folder("companion")) && ok;
    ok = TechniqueFiles(folder("techvqc"), argv[2]) && ok;
    ok = GraphStyles(folder("graphstyle")) && ok;
    ok = GraphLayouts(folder("graphlayout")) && ok;
    ok = IniFiles(folder("inifiles")) && ok;
    ok = KernelParams(folder("kernelparams")) && ok;
    SettingsFiles(folder("kxs"));
    MatrixFiles(folder("matrix"));
    if (!ok) std::fprintf(stderr, "fuzz_seeds: some seeds could not be written\n");
    return ok ? 0 : 1;
}
