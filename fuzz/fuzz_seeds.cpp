// Writes the seed corpora of the fuzz targets: files as the program itself writes them (data files,
// graph styles, ini files, kernel parameter files, settings files), and for the matrix files, which the
// program only reads, small files of their documented form.
//   fuzz_seeds <corpus folder> <kernel-techniques.txt>   ->   <corpus folder>/<target>/<seed>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "FuzzSupport.h"
#include "TechniqueTable.h"
#include "VqcFile.h"
#include "analysis/ResultsText.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DataModule.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/StoredParamBlocks.h"
#include "datafiles/Services.h"
#include "datafiles/VarAvailability.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/OptionsFile.h"
#include "experiments/OnlineCheckSettings.h"
#include "foundation/Services.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphLayout.h"
#include "graphs/model/GraphSettings.h"
#include "graphs/model/GraphStyleFiles.h"
#include "instruments/InstrumentCatalogue.h"
#include "simulation/CVSimExamples.h"
#include "simulation/CircuitLists.h"
#include "simulation/MottSchottky.h"
#include "simulation/SimulationServices.h"
#include "simulation/ZFit.h"
#include "simulation/CircuitSettings.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/ParamCodes.h"
#include "techniques/history/LayoutEngine.h"
#include "catalogue/TechniqueTables.h"
#include "textio/ForeignFormats.h"
#include "textio/ParamTable.h"
#include "textio/TextImportSettings.h"
#include "vqc_key.h"

namespace fs = std::filesystem;
using namespace lu;

namespace {

void Text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A data file of that technique whose settings hold `block`; its version byte then set to `version`
// (the writer gives every block the current one), as a file of an older release has it.
bool TechniqueDataFile(const fs::path& path, int code, datafiles::TParamBlock block, uint8_t version) {
    datafiles::TFileSettings settings;
    settings.ExpCode = static_cast<int16_t>(code);
    settings.Params = std::move(block);
    if (!fuzz::WriteSampleDataFile(path.string(), settings)) return false;
    const uint8_t current = datafiles::ParamBlockVersion(code);
    if (version == current) return true;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string head(9, '\0');
    head[0] = static_cast<char>(current);
    datafiles::PutI32(reinterpret_cast<uint8_t*>(head.data() + 1), settings.Params.BufSize + 260);
    datafiles::PutI16(reinterpret_cast<uint8_t*>(head.data() + 5),
                      static_cast<int16_t>(settings.Params.NbSweep));
    datafiles::PutI16(reinterpret_cast<uint8_t*>(head.data() + 7),
                      static_cast<int16_t>(settings.Params.NbParam));
    const size_t at = bytes.find(head);
    if (at == std::string::npos) {
        std::fprintf(stderr, "%s: no parameter block found\n", path.c_str());
        return false;
    }
    bytes[at] = static_cast<char>(version);
    Text(path, bytes);
    return true;
}

// Values that are no zeros: byte k of the block is k * 37 + 11.
datafiles::TParamBlock PatternBlock(int sweeps, int count, size_t bytes) {
    datafiles::TParamBlock block;
    block.NbSweep = static_cast<uint16_t>(sweeps);
    block.NbParam = static_cast<uint16_t>(count);
    block.pBuf.resize(bytes);
    for (size_t k = 0; k < bytes; ++k)
        block.pBuf[k] = static_cast<uint8_t>(k * 37 + 11);
    block.BufSize = static_cast<int32_t>(bytes);
    return block;
}

// Every older parameter layout the data files read, once per technique and converter: the version and
// stored count that lead to it.
struct TOldLayoutSeed {
    int Code;
    uint8_t Version;
    int Count;
    datafiles::TOldLayout Layout;
};

std::vector<TOldLayoutSeed> OlderLayouts() {
    std::vector<TOldLayoutSeed> found;
    std::set<std::pair<int, std::string>> seen;
    const auto keep = [&](int code, uint8_t version, int count) {
        const datafiles::TOldLayout layout = datafiles::FindOldLayout(code, version, count);
        if (!layout.Converter.empty() && seen.insert({code, layout.Converter}).second)
            found.push_back({code, version, count, layout});
    };
    constexpr uint8_t kVersions = 32;
    for (int code = 1; code <= catalogue::kMaxExpCode; ++code) {
        for (uint8_t version = 0; version < kVersions; ++version) {
            const datafiles::TOldLayout layout = datafiles::FindOldLayout(code, version, -1);
            if (!layout.Converter.empty()) keep(code, version, layout.OldCount);
        }
        for (int count = 0; count <= catalogue::NB_PARAM_MAX; ++count)
            keep(code, datafiles::ParamBlockVersion(code), count);
    }
    return found;
}

// Data files as runs record them: one of every technique in its current layout (two sequences), one of
// every older layout the reader converts (one sequence and two), and one with a comment module.
bool DataFiles(const fs::path& folder) {
    if (!fuzz::WriteSampleDataFile((folder / "recorded.kxr").string())) return false;
    fs::copy_file(folder / "recorded.kxr", folder / "commented.kxr", fs::copy_options::overwrite_existing);
    bool ok =
        datafiles::AppendCommentsModule((folder / "commented.kxr").string(), "a comment\r\non two lines");
    // The same file with its data module's length reaching far past the end of the file: its points end
    // at the comments module after them.
    {
        std::vector<datafiles::TModuleEntry> modules;
        std::string error;
        datafiles::ListModules((folder / "commented.kxr").string(), modules, error);
        std::ifstream in(folder / "commented.kxr", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool patched = false;
        for (const datafiles::TModuleEntry& m : modules)
            if (m.Header.ShortName == datafiles::kDataShort) {
                // The length field of the module header: after "MODULE" and the two names.
                const auto at = static_cast<size_t>(m.DataPos) - datafiles::kModuleHeaderSize + 41;
                datafiles::PutI32(reinterpret_cast<uint8_t*>(&bytes[at]), 0x7FFFFFF0);
                patched = true;
            }
        std::ofstream(folder / "damaged-data-length.kxr", std::ios::binary) << bytes;
        ok = patched && ok;
    }
    const catalogue::TTechniqueTables& tables = catalogue::TechniqueTables();
    for (int code = 1; code <= catalogue::kMaxExpCode; ++code) {
        const int count = tables.NB_PARAM_GRID[code];
        if (count <= 0) continue;
        datafiles::TParamBlock block = PatternBlock(2, count, 0);
        block.BufSize = catalogue::AllocParamBuffer(block.pBuf, code, 2, tables.PARAM_TYPE_FILE, count);
        if (block.BufSize < 0) continue;
        block = PatternBlock(2, count, static_cast<size_t>(block.BufSize));
        ok = TechniqueDataFile(folder / ("technique_" + std::to_string(code) + ".kxr"), code,
                               std::move(block), datafiles::ParamBlockVersion(code)) &&
             ok;
    }
    for (const TOldLayoutSeed& old : OlderLayouts()) {
        const int sweeps = old.Code % 2 + 1;
        ok = TechniqueDataFile(
                 folder / ("older_" + std::to_string(old.Code) + "_" + old.Layout.Converter + ".kxr"),
                 old.Code,
                 PatternBlock(sweeps, old.Count, static_cast<size_t>(old.Layout.OldSweepSize) * sweeps),
                 old.Version) &&
             ok;
    }
    return ok;
}

// Processed companions as a graph builds them from a recorded file: copied and derived variables, and
// from the data file of every technique and older layout of `dataFiles`.
bool Companions(const fs::path& folder, const fs::path& dataFiles) {
    const fs::path scratch = fs::path(fuzz::ScratchFolder()) / "seeds";
    fs::create_directories(scratch);
    const std::string raw = (scratch / "run.kxr").string();
    const auto build = [&](const std::vector<int>& ids, const std::string& name) {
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
        fs::copy_file(scratch / "run.~kxp", folder / name, fs::copy_options::overwrite_existing);
        return true;
    };
    if (!fuzz::WriteSampleDataFile(raw)) return false;
    bool ok = build({4, 6, 8}, "run1.~kxp") && build({4, 6, 7, 13}, "run2.~kxp");
    // A companion whose slots after its listed ids hold ids the catalogue does not know.
    if (ok) {
        std::vector<datafiles::TModuleEntry> modules;
        std::string error;
        std::ifstream in(folder / "run1.~kxp", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (datafiles::ListModules((folder / "run1.~kxp").string(), modules, error) && !modules.empty()) {
            const size_t firstId = static_cast<size_t>(modules[0].DataPos) + 5;
            const size_t listed = static_cast<uint8_t>(bytes[firstId - 1]);
            // The slot at `listed` ends the list; those after it take the unknown ids.
            for (const auto& [slot, junk] :
                 {std::pair<size_t, uint16_t>{listed + 1, 1028}, {listed + 2, 0xFFFF}})
                if (firstId + 2 * slot + 1 < bytes.size())
                    datafiles::PutU16(reinterpret_cast<uint8_t*>(&bytes[firstId + 2 * slot]), junk);
            std::ofstream(folder / "unknown-ids.~kxp", std::ios::binary) << bytes;
        }
    }
    std::vector<fs::path> recorded;
    for (const auto& entry : fs::directory_iterator(dataFiles))
        if (entry.path().extension() == ".kxr") recorded.push_back(entry.path());
    std::sort(recorded.begin(), recorded.end());
    for (const fs::path& file : recorded) {
        fs::copy_file(file, raw, fs::copy_options::overwrite_existing);
        if (!build({4, 6, 7, 13}, file.stem().string() + ".~kxp")) {
            std::fprintf(stderr, "%s: no companion built\n", file.c_str());
            ok = false;
        }
    }
    return ok;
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
    foundation::TUserSettings values;
    graphs::TMemoryRepresentationStore store;
    std::vector<std::string> circuits{"R1+C1", "R1+(C1/R2)"};
    experiments::TOnlineCheckSettings onlineCheck;
    foundation::TCustomUnitsSection units;
    foundation::TOptionsSection optionsSection(values);
    foundation::TFileSection file(values);
    graphs::TGraphSettingsSection graph(values, store);
    textio::TTextImportSection textImport(values);
    simulation::TCircuitSettingsSection circuitSection(values, circuits);
    experiments::TOnlineCheckSection update(onlineCheck);
    const std::string path = (folder / "OndrixLuvenor.ini").string();
    foundation::TIniOptions options;
    return options.Save(path) && foundation::SaveUserSettings(path, {&units, &optionsSection, &file, &graph,
                                                                     &textImport, &circuitSection, &update});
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
    // A loop number given twice: its second output exists already, and the user is asked to replace it.
    Text(folder / "loop-twice.txt",
         std::string(1, '\x08') + std::string(7, '\0') +
             "Protocol index: 2\r\nProcess ID: 103\r\nChannel no: 4\r\nLoop no: 0\r\n"
             "Time\tEwe(V)\r\n1\t0.1\r\n*\r\n2\t0.2\r\nLoop no: 0\r\nTime\tEwe(V)\r\n3\t0.3\r\n");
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
    for (const int code : codes) {
        const auto place = std::find(codes.begin(), codes.end(), code);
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
    // Tables of two sequences printed with the labels of every older layout, as older releases wrote
    // them: every value "2", durations "0:00:02".
    const auto cell = [](std::string text) {
        if (text.size() < textio::kParamColumnWidth)
            text.append(textio::kParamColumnWidth - text.size(), ' ');
        return text;
    };
    for (const history::TLabelSet* set : history::AllLabelSets()) {
        auto tables = std::make_unique<history::TOldTitleTables>();
        history::FillLabelSet(*set, *tables);
        for (size_t place = 0; place < codes.size(); ++place) {
            const int code = codes[place];
            if (tables->Counts[code] == 0) continue;
            std::string table = cell("Ns") + cell("0") + cell("1") + "\r\n";
            for (int i = 0; i < tables->Counts[code]; ++i) {
                const uint8_t type = tables->Types[code][i];
                const bool duration =
                    type == catalogue::ptype::DoubleHMS || type == catalogue::ptype::SingleHMS;
                const std::string value = duration ? "0:00:02" : "2";
                table += cell(tables->Titles[code][i]) + cell(value) + cell(value) + "\r\n";
            }
            const char full[] = {static_cast<char>(place), 0x03, 0, 0};
            Text(folder / ("older_" + std::string(set->Name) + "_" + std::to_string(code) + ".txt"),
                 std::string(full, 4) + table + "\r\nafter the table\r\n");
        }
    }
    datafiles::DataFilesServices().CurrentRangeName.Unbind();
    return ok;
}

// Fit results files as the analysis tools append to them: one of each block the library builds, and
// one holding them all.
bool FitResults(const fs::path& folder) {
    analysis::TSelectionTexts sel{"1", "2", "0", "0.1 s", "1 mA", "99", "9.9 s", "2 mA", "100"};
    const std::vector<simulation::TZFitPageTexts::TRow> rows = {
        {"R1", "10.5", "Ohm", "0.1 %"}, {"C1", "1e-6", "F", "2 %"}, {"R2", "100", "Ohm", "1.5 %"}};
    const simulation::TZFitPageTexts zfit{sel,    "R1+C1/R2", rows,  "1", "Randomize + Simplex", "1", "10000",
                                          "1e-6", "fit",      "|Z|", ""};
    const simulation::TZSimPageTexts zsim{"100",        "kHz",         "10",         "mHz", "6",
                                          "per decade", "Logarithmic", zfit.Circuit, rows};
    const std::string date = "12/14/26 10:20";
    const std::vector<std::pair<const char*, analysis::TTextLines>> blocks = {
        {"linefit", analysis::LineFitResultsText(sel, "2.5 mA/s", "-0.1 mA", "0.999", date)},
        {"zfit", simulation::ZFitResultsText(zfit, date)},
        {"zsim", simulation::ZSimResultsText(zsim, date)},
        {"mottschottky", simulation::MottSchottkyResultsText("25", "78.5", "1 cm\xB2",
                                                             {"Fb = -0.5 V", "Nd = 1e17 cm-3"}, date)},
    };
    bool ok = true;
    for (const auto& [name, block] : blocks) {
        ok = analysis::AppendFitResults((folder / (std::string(name) + ".fit")).string(), block) && ok;
        ok = analysis::AppendFitResults((folder / "all.fit").string(), block) && ok;
    }
    return ok;
}

// User settings files holding circuits: every predefined circuit as the user's own with a filter by
// count, and a few with a filter by letters.
bool CircuitFiles(const fs::path& folder) {
    bool ok = true;
    const auto save = [&](const std::string& name, std::vector<std::string> circuits, uint8_t filter) {
        foundation::TUserSettings values;
        values.DisplayCircuitOpt = filter;
        values.CurCircuit = 3;
        simulation::TCircuitSettingsSection section(values, circuits);
        ok = foundation::SaveUserSettings((folder / name).string(), {&section}) && ok;
    };
    save("predefined.ini", simulation::PredefinedCircuits(), simulation::kFilterByCount);
    save("own.ini", {"R1+C1", "R1+(C1/R2)", "L1+R1+Q1/(R2+C3/R3)", "Wd1+M2/G3"},
         simulation::kFilterByLetters);
    return ok;
}

// The examples file with custom examples written as the examples window saves them, for the simulation
// and the fit page.
bool CVExamples(const fs::path& folder) {
    const std::string file = foundation::SimulationSettingsPath();
    bool ok = true;
    for (const int page : {simulation::kCVSimPage, simulation::kCVFitPage}) {
        std::error_code error;
        fs::remove(file, error);
        Text(file, "");
        constexpr int kCustom = 3;
        ok = simulation::WriteCVsimExample(0, simulation::ECVExampleWrite::Count,
                                           {nullptr, page, kCustom, {}}) &&
             ok;
        for (int n = 0; n < kCustom; ++n) {
            const int index = simulation::kCVBuiltInExamples + n;
            simulation::TCVsimParam params;
            ok = simulation::LoadCVsimExample(simulation::TCVExamplesState{}, n * 4, page, params) && ok;
            simulation::TCVExampleData data{&params, page, 0, {}};
            ok = simulation::WriteCVsimExample(index, simulation::ECVExampleWrite::Settings, data) && ok;
            data.Text = simulation::CustomExampleTitle(params);
            ok = simulation::WriteCVsimExample(index, simulation::ECVExampleWrite::Title, data) && ok;
            data.Text = "first line\r\nsecond line";
            ok = simulation::WriteCVsimExample(index, simulation::ECVExampleWrite::Comments, data) && ok;
        }
        fs::copy_file(file, folder / ("page" + std::to_string(page) + ".ini"),
                      fs::copy_options::overwrite_existing);
    }
    // A count far beyond the examples written (removing one once wrote defaults for every number).
    Text(folder / "count-beyond.ini",
         "[CVsim]\r\nCVsimEx_NbCustom=99999\r\nCustom1.title=one\r\nCustom2.E1.E0=0.2\r\n");
    return ok;
}

// Beside the first text seed of every corpus, the same text with outside input at its worst in one of its
// lines: the value of a key or label (the middle of a line without one) takes either a run of random bytes
// (no line break) or a run of thousands of printable characters, so that a message quoting a key, a value
// or a line shows what it makes of them. One line at a time, so that the lines before it still lead the
// reader there; the first line (a header, or the bytes that choose what the target does) and section
// titles stay.
void HostileVariants(const fs::path& root) {
    constexpr int kLinesDamaged = 30;
    std::mt19937 random(20261216);
    for (const auto& corpus : fs::directory_iterator(root)) {
        std::vector<fs::path> seeds;
        for (const auto& entry : fs::directory_iterator(corpus.path()))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("hostile-", 0) != 0)
                seeds.push_back(entry.path());
        std::sort(seeds.begin(), seeds.end());
        for (const fs::path& seed : seeds) {
            std::ifstream in(seed, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A binary file (a few leading bytes may choose what the target does with the text).
            if (bytes.size() < 8 || bytes.find('\0', 8) != std::string::npos) continue;
            std::vector<std::string> lines;
            for (size_t start = 0; start < bytes.size();) {
                size_t end = bytes.find('\n', start);
                end = end == std::string::npos ? bytes.size() : end + 1;
                lines.push_back(bytes.substr(start, end - start));
                start = end;
            }
            int damaged = 0;
            for (size_t k = 1; k < lines.size() && damaged < kLinesDamaged; ++k) {
                const std::string& text = lines[k];
                const size_t last = text.find_last_not_of("\r\n");
                if (last == std::string::npos || text[text.find_first_not_of(" \t")] == '[') continue;
                // Into the value after the first "=" (a key) or the last ":" (a label), else the middle.
                size_t mark = text.find('=');
                if (mark == std::string::npos || mark > last) mark = text.rfind(':', last);
                size_t middle = (last + 1) / 2;
                if (mark != std::string::npos && mark < last) {
                    const size_t value = std::min(text.find_first_not_of(" \t", mark + 1), last);
                    middle = value + (last + 1 - value) / 2;
                }
                std::string garbage;
                while (garbage.size() < 300)
                    if (const char c = static_cast<char>(random() % 256); c != '\r' && c != '\n')
                        garbage += c;
                for (const std::string& run : {garbage, std::string(3000, 'w')}) {
                    std::string out;
                    for (size_t i = 0; i < lines.size(); ++i)
                        out += i == k ? text.substr(0, middle) + run + text.substr(middle) : lines[i];
                    const std::string name = "hostile-" + std::to_string(k) + (run == garbage ? "b-" : "w-") +
                                             seed.filename().string();
                    std::ofstream(corpus.path() / name, std::ios::binary) << out;
                }
                ++damaged;
            }
            break;
        }
    }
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
    ok = Companions(folder("companion"), folder("datafile")) && ok;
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
    ok = FitResults(folder("fitresults")) && ok;
    ok = CircuitFiles(folder("circuits")) && ok;
    ok = CVExamples(folder("cvexamples")) && ok;
    HostileVariants(root);
    if (!ok) std::fprintf(stderr, "fuzz_seeds: some seeds could not be written\n");
    return ok ? 0 : 1;
}
