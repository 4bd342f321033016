// Writes the seed corpora of the fuzz targets: files as the program itself writes them (data files,
// graph styles, ini files, kernel parameter files, settings files), and for the matrix files, which the
// program only reads, small files of their documented form.
//   fuzz_seeds <corpus folder>   ->   <corpus folder>/<target>/<seed>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FuzzSupport.h"
#include "VqcFile.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/SettingsModule.h"
#include "foundation/OptionsFile.h"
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

// A data file of ids 1, 4, 6, 8 with a settings module (exp code 55), a few points, a comments module.
bool DataFiles(const fs::path& folder) {
    datafiles::TDataFileRec rec;
    datafiles::TFileVarRec header;
    datafiles::ClearFileRecord(header, rec);
    for (int id : {1, 4, 6, 8})
        header.VarIds[header.NbVar++] = static_cast<uint16_t>(id);
    datafiles::TFileSettings settings;
    settings.ExpCode = 55;
    settings.CustomUnits = {"T/K"};
    rec.FileName = (folder / "recorded.kxr").string();
    int handle = -1;
    int64_t dataSize = 0;
    std::string error;
    const bool made = datafiles::CreateDataFile(rec, handle, header, settings, false, true, dataSize, error);
    datafiles::CloseFileSafe(handle);
    if (!made) {
        std::fprintf(stderr, "data file: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> points;
    for (int i = 0; i < 5; ++i) {
        uint8_t p[17] = {};
        p[0] = static_cast<uint8_t>(i % 4);
        datafiles::PutF64(p + 1, 0.1 * i);
        datafiles::PutF32(p + 9, 0.01f * static_cast<float>(i));
        datafiles::PutF32(p + 13, 1e-6f * static_cast<float>(i));
        points.insert(points.end(), p, p + 17);
    }
    if (!datafiles::AppendDataToFile(points.data(), static_cast<int32_t>(points.size()), header, 1, rec)) {
        for (const auto& line : datafiles::TakeDataLogLines())
            std::fprintf(stderr, "data file: %s\n", line.c_str());
        return false;
    }
    fs::copy_file(folder / "recorded.kxr", folder / "commented.kxr", fs::copy_options::overwrite_existing);
    return datafiles::AppendCommentsModule((folder / "commented.kxr").string(), "a comment\r\non two lines");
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
    foundation::SetRepresentationStore(&store);
    foundation::UserCircuitList() = {"R1+C1", "R1+(C1/R2)"};
    const std::string path = (folder / "OndrixLuvenor.ini").string();
    foundation::TIniOptions options;
    const bool ok = options.Save(path) && foundation::SaveUserSettings(path);
    foundation::SetRepresentationStore(nullptr);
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    fuzz::Prepare();
    const fs::path root = argv[1];
    const auto folder = [&](const char* target) {
        fs::create_directories(root / target);
        return root / target;
    };
    bool ok = DataFiles(folder("datafile"));
    ok = GraphStyles(folder("graphstyle")) && ok;
    ok = GraphLayouts(folder("graphlayout")) && ok;
    ok = IniFiles(folder("inifiles")) && ok;
    ok = KernelParams(folder("kernelparams")) && ok;
    SettingsFiles(folder("kxs"));
    MatrixFiles(folder("matrix"));
    if (!ok) std::fprintf(stderr, "fuzz_seeds: some seeds could not be written\n");
    return ok ? 0 : 1;
}
