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

// A settings description as the description writer prints it (a Pause run: every block, no parameter
// table), with two change entries behind it as a text log has them.
std::string SettingsDescriptionText(const std::string& header) {
    return header +
           "\r\n\r\nPause\r\n\r\nRun on channel : 2 (SN 0012)\r\nGrouped channel(s) : 1, 2\r\nUser : me\r\n"
           "CE vs. WE compliance from -10 V to 10 V\r\nAutomatically adjustable compliance\r\n"
           "Electrode connection : standard\r\nEwe ctrl range : min = -2.50 V, max = 4.25 V\r\n"
           "Ewe,I filtering : 1 kHz\r\nExperiment Limits :\r\n\tEwe min = -1.50 V\r\n\t|Q-Qo| = 2.00 mA.h\r\n"
           "\tAn In 1 min = 0.75\r\n\tfor t > 100 ms\r\nTriggers :\r\n\tTTL in : wait for a trigger to\r\n"
           "\t\tstart experiment with Rising Edge\r\n\t\tfor each linked technique\r\n"
           "IR compensation : 12.500 ohms\r\nChannel : Floating\r\n"
           "Acquisition started on : 12/14/2026 10:20:30\r\nSaved on :\r\n\tFile : run.kxr\r\n"
           "\tDirectory : /data/\r\n\tHost : bench\r\nDevice : unknown (SN 0042)\r\nAddress : 192.168.0.7\r\n"
           "Configuration : 16 channels / 20 ms\r\nOndrix for windows v6.95 (software)\r\n"
           "Internet server v1.20 (firmware)\r\nCommand interpretor v3.10 (firmware)\r\n"
           "Electrode material : Pt\r\nComments : first\r\nComments : second\r\n"
           "Mass of active material : 12.500 mg\r\nBattery capacity : 2.000 A.h\r\n"
           "Reference electrode : Ag (AgCl) (0.197 V)\r\nElectrode surface area : 1.500 mm\xB2\r\n"
           "Characteristic mass : 0.250 mg\r\nRecord Ece\r\nRecord Analogic IN 1\r\nRecord Charge\r\n"
           "Average I every 5 points\r\nCreate one data file per loop\r\nExternal device configuration :\r\n"
           "   device type : Thermostat\r\n   device name : Other\r\n   Analog OUT : \r\n      mode : "
           "I/mA\r\n"
           "      unit : T/\xB0"
           "C\r\n      max : 95.000 at 20.000 mA\r\n      min : 5.000 at 4.000 mA\r\n"
           "   Analog IN 2 : \r\n      unit : flow/mL\r\n      max : 10.000 at 5.000 V\r\n"
           "      min : 0.000 at 0.000 V\r\nCustom units :\r\n   number :2\r\n   custom unit 1 : pH\r\n"
           "   custom unit 2 : O2/%\r\n";
}

void SettingsTexts(const fs::path& folder) {
    const std::string changes = "\r\nModify on : 12/14/2026 11:00\r\nIR compensation : unselected\r\n"
                                "Electrolyte : NaCl\r\nAverage data every 3 points\r\n"
                                "\r\nModify on : 12/14/2026 11:30:15\r\nComments : cut";
    Text(folder / "log.kxl", SettingsDescriptionText("Ondrix LOG FILE") + changes);
    Text(folder / "old.kxl", "XLQ LOG FILE\r\n\r\nCyclic Voltametry\r\nRun on channel : 1\r\nUser : \r\n"
                             "Acquisition started on : 01/02/2003 04:05\r\nSaved on :\r\n\tFile : a\r\n"
                             "\tDirectory : C:\\\r\n\tHost : h\r\nXLQ : 1\r\nNs                  0\r\n");
}

void TextDataFiles(const fs::path& folder) {
    Text(folder / "own.kxt", SettingsDescriptionText("Ondrix ASCII FILE\r\nNb header lines : 60") +
                                 "\r\nModify on : 12/14/2026 11:00\r\nElectrolyte : NaCl\r\n\r\n"
                                 "Number of loops : 2\r\nLoop 0 from point number 0 to 1\r\n"
                                 "Loop 1 from point number 2 to 2\r\ntime/s\tEwe/V\t<I>/mA\tcontrol/V\r\n"
                                 "0.00\t0.1\t2.5\t1\r\n0.50\t0,2\tXXX\t1\r\n1.00\t0.3\t2.5\t1\r\n");
    Text(folder / "legacy.kxt",
         "XLQ ASCII FILE\r\nsome header\r\ntime/s\tUwrk/mV\tI forward/mA\tI/\xB5"
         "A\r\n12/13/2026 10:00:00.000\t1,5\t7\t2\r\n12/13/2026 10:00:01.500\t3\t8\t3.25\r\n");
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
    SettingsTexts(folder("settingstext"));
    TextDataFiles(folder("textdata"));
    MatrixFiles(folder("matrix"));
    if (!ok) std::fprintf(stderr, "fuzz_seeds: some seeds could not be written\n");
    return ok ? 0 : 1;
}
