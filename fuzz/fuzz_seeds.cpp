// Writes the seed corpora of the fuzz targets: files as the program itself writes them (data files,
// graph styles, ini files, kernel parameter files, settings files), and for the matrix files, which the
// program only reads, small files of their documented form.
//   fuzz_seeds <corpus folder> <kernel-techniques.txt>   ->   <corpus folder>/<target>/<seed>
#include <algorithm>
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
#include "datafiles/Services.h"
#include "datafiles/VarAvailability.h"
#include "foundation/OptionsFile.h"
#include "foundation/Services.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphLayout.h"
#include "graphs/model/GraphStyleFiles.h"
#include "instruments/InstrumentCatalogue.h"
#include "techniques/catalogue/ParamBlocks.h"
#include "techniques/catalogue/TechniqueTables.h"
#include "textio/ForeignFormats.h"
#include "textio/ParamTable.h"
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

// Texts of other vendors, each behind the layout bytes of its target: the format's place in the
// import window's list (0 for the manual layout), then the convention and manual-layout bytes.
void ForeignTexts(const fs::path& folder) {
    const auto entryOf = [](int code) {
        for (size_t k = 0; k < textio::ForeignFormatList.size(); ++k)
            if (textio::ForeignFormatList[k].Code == code) return static_cast<char>(k + 1);
        return char{0};
    };
    const auto layout = [](char entry, std::string manual = std::string(7, '\0')) {
        return std::string(1, entry) + manual;
    };
    Text(folder / "gamry.txt",
         layout(entryOf(textio::kFmtGamry)) +
             "EXPLAIN\r\nTAG\tEISPOT\r\nZCURVE\tTABLE\r\n\tPt\tTime\tFreq\tZreal\tZimag\r\n"
             "\t#\ts\tHz\tohm\tohm\r\n\t0\t1\t1000\t3\t-4\r\n\t1\t2\t100\t6\t-8\r\n");
    Text(folder / "gpes.txt",
         layout(entryOf(textio::kFmtGpesCm)) + "   0.1000   1.000E-03\r\n   0.2000  -2.5E-03\r\n");
    Text(folder / "chi.txt",
         layout(entryOf(textio::kFmtChi)) +
             "Jan. 1, 2020\r\nPotential/V, Current/A\r\n\r\n0.100, 1.000e-6\r\n0.110, -2.000e-6\r\n");
    Text(folder / "volta.txt", layout(entryOf(textio::kFmtVoltamaster)) +
                                   "\xFE\xAB Voltamaster 4\r\nTEI\r\n0\t0.5\t0.001\r\n1\t0.6\t0.002\r\n");
    Text(folder / "loops.txt",
         layout(entryOf(textio::kFmtGamry)) +
             "Protocol index: 2\r\nProcess ID: 103\r\nChannel no: 4\r\nLoop no: 0\r\n"
             "Time\tEwe(V)\r\n1\t0.1\r\n*\r\n2\t0.2\r\nLoop no: 1\r\nTime\tEwe(V)\r\n3\t0.3\r\n");
    // The manual layout: "," between values with the titles detected and the currents inverted; TAB
    // between three columns of given types (time, Ewe, I/A).
    Text(folder / "detected.txt",
         layout(0, std::string("\x01\x03\x01\x00\x00\x00\x00", 7)) +
             "source program: DigiElch for Windows\r\nnumber of E(V), I(A) couples: 2\r\n"
             "0.1,0.0005\r\n0.2,-0.0015\r\n");
    Text(folder / "columns.txt",
         layout(0, std::string("\x00\x00\x02\x00\x01\x07\x00", 7)) + "0\t0.5\t0.001\r\n1\t0.6\t0.002\r\n");
}

// Parameter tables as the description writer prints them, behind the choice bytes of their target:
// the technique's place among the techniques with a table, then the mode (bit 0 builds the block, bit 1
// strict, bits 4-5 the sequences of a change entry's block less one) and the instrument.
bool ParamTables(const fs::path& folder) {
    datafiles::DataFilesServices().CurrentRangeName.Bind(
        [](int entry) { return instruments::CurrentRangeName(entry); });
    std::vector<int> codes;
    for (int code = 1; code <= catalogue::kMaxExpCode; ++code)
        if (catalogue::TechniqueTables().NB_PARAM_GRID[code] > 0) codes.push_back(code);
    bool ok = true;
    for (const int code : {6, 11, 115}) {
        const auto place = std::find(codes.begin(), codes.end(), code);
        if (place == codes.end()) continue;
        for (const int sweeps : {1, 3}) {
            datafiles::TParamBlock block;
            block.NbSweep = static_cast<uint16_t>(sweeps);
            block.NbParam = catalogue::TechniqueTables().NB_PARAM_GRID[code];
            block.BufSize = catalogue::AllocParamBuffer(
                block.pBuf, code, sweeps, catalogue::TechniqueTables().PARAM_TYPE_FILE, block.NbParam);
            if (block.BufSize <= 0) {
                ok = false;
                continue;
            }
            std::fill(block.pBuf.begin(), block.pBuf.end(), uint8_t{0});
            std::string table;
            datafiles::TSettingsOutput out;
            out.Text = &table;
            ok =
                textio::DisplayParameter(catalogue::TechniqueTables(), out, 0, code, block, nullptr, false) &&
                ok;
            const auto index = static_cast<char>(place - codes.begin());
            const char full[] = {index, 0x03, 0, 0};
            const char change[] = {index, static_cast<char>(0x10 * (sweeps - 1)), 0, 0};
            const std::string name = std::to_string(code) + "_" + std::to_string(sweeps);
            Text(folder / (name + ".txt"), std::string(full, 4) + table + "\r\nafter the table\r\n");
            Text(folder / (name + "_change.txt"), std::string(change, 4) + table + "\r\n");
        }
    }
    datafiles::DataFilesServices().CurrentRangeName.Unbind();
    return ok;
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
    ForeignTexts(folder("foreigntext"));
    ok = ParamTables(folder("paramtext")) && ok;
    if (!ok) std::fprintf(stderr, "fuzz_seeds: some seeds could not be written\n");
    return ok ? 0 : 1;
}
