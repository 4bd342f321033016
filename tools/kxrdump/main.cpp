// kxrdump: prints what a modular data file holds, for checking files by eye.
//
//   kxrdump [--points N | --all] file...
//
// Modules with their offsets, lengths and versions; the settings records; the variables with their
// offsets in a point; then the first points (10 unless asked otherwise). Exit code 0 when every file
// could be read, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/DataFileOpen.h"
#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/LogModule.h"
#include "datafiles/ModularFile.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/LuTechID.h"
#include "foundation/RefElectrodes.h"
#include "platform/Win1252.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"

namespace {

using namespace lu::datafiles;

// Strings from the file are compared in their stored Windows-1252 form, as with kDataShort in
// Dump, and are converted only on the way to printf. The c_str() calls on the result are valid
// because the temporary lives until the end of the printf statement.
std::string Text(const std::string& win1252) {
    return lu::platform::Win1252ToUtf8(win1252);
}

// Returns nothing, so unreadable settings are reported in the output but do not change Dump's
// result or the exit code.
void PrintSettings(const std::string& path) {
    TFileSettings s;
    int h = -1;
    std::string why;
    if (!LoadFileSettings(h, path, true, s, &why)) {
        std::printf("settings: not readable (%s)\n", why.c_str());
        return;
    }
    using C = TCellCharacteristics;
    std::printf("settings: exp code %d (%s)\n", s.ExpCode,
                Text(lu::catalogue::TechniqueTables().TechniqueName(s.ExpCode)).c_str());
    std::printf("  cell: electrode \"%s\", electrolyte \"%s\", reference \"%s\" %.4g V\n",
                Text(s.CellChar.Str(C::oMaterial, 80)).c_str(),
                Text(s.CellChar.Str(C::oElectrolyte, 80)).c_str(),
                Text(s.CellChar.Str(C::oRefName, 50)).c_str(), s.CellChar.F32(C::oRefPotential));
    std::printf("  cell: surface %.6g (unit %d), mass %.6g (unit %d), battery %d, cable %d\n",
                s.CellChar.F32(C::oSurface), s.CellChar.U8(C::oSurfaceUnit), s.CellChar.F32(C::oCharMass),
                s.CellChar.U8(C::oMassUnit), s.CellChar.U8(C::oBatteryFlag), s.CellChar.U8(C::oCable));
    std::printf("  instrument model %d; Ewe control range %s %.4g..%.4g V; IR compensation %s %.6g Ohm\n",
                s.Instrument.U8(TInstrumentBlock::oModelCode),
                s.AdvParams.U8(TAdvancedParams::oEweRangeSet) ? "set" : "not set",
                s.AdvParams.F32(TAdvancedParams::oEweMin), s.AdvParams.F32(TAdvancedParams::oEweMax),
                s.IRComp.U8(0) ? "on" : "off", s.IRComp.F32(TIRCompensation::oResistance));
    std::printf("  parameters: %d sequence(s) of %d, %d bytes\n", s.Params.NbSweep, s.Params.NbParam,
                s.Params.BufSize);
    std::printf("  external device: kind %d, device %d\n", s.ExtDevice.U8(0), s.ExtDevice.U8(1));
    for (const auto& u : s.CustomUnits)
        std::printf("  custom unit \"%s\"\n", Text(u).c_str());
}

// Prints as much as can be read, part by part. Only an empty module list or unreadable data makes
// the result false; a broken chain, or missing settings, comment or log, does not.
bool Dump(const std::string& path, int maxPoints) {
    std::printf("== %s\n", path.c_str());
    std::vector<TModuleEntry> modules;
    std::string error;
    const bool chainOk = ListModules(path, modules, error);
    // Runs before chainOk is looked at, so modules collected ahead of a chain error are still
    // shown.
    for (const auto& m : modules)
        std::printf("module \"%s\" \"%s\" version %d, data at %lld, length %d, date %s\n",
                    Text(m.Header.ShortName).c_str(), Text(m.Header.LongName).c_str(), m.Header.Version,
                    static_cast<long long>(m.DataPos), m.Header.Length, Text(m.Header.Date).c_str());
    TFileVarRec header;
    TDataFileRec rec;
    // header and rec are used further down only where dataOk holds.
    const bool dataOk = !modules.empty() && OpenFileData(path, header, rec);
    // Points of an append cut short before their count lie past the data module's stored length, where
    // the chain would go on: they are points of the file when the data module is its last module.
    const TModuleEntry* last = modules.empty() ? nullptr : &modules.back();
    // dataOk comes first because it implies a non-empty list, which makes last safe to
    // dereference. The offset test ties rec to that last module. Example: data at 1000 with a
    // 400-byte header puts points at 1400; 300 points of 10 bytes end at 4400, past a stored
    // length of 2400, which ends at 3400. The casts keep the sums in 64 bits.
    const bool pointsPastLength =
        dataOk && last->Header.ShortName == kDataShort &&
        last->DataPos + DataHeaderSizeForVersion(last->Header.Version) == rec.DataOffset &&
        rec.DataOffset + static_cast<int64_t>(header.NbPoints) * rec.PointSize >
            last->DataPos + static_cast<int64_t>(last->Header.Length);
    if (pointsPastLength)
        std::printf("module chain: the data module's points go on past its stored length\n");
    else if (!chainOk)
        std::printf("module chain: %s\n", error.c_str());
    // Placed after the chain message so that the reason for an empty list is printed before
    // leaving.
    if (modules.empty()) return false;
    PrintSettings(path);
    std::string comment;
    if (ReadCommentsModule(path, comment)) std::printf("comment: \"%s\"\n", Text(comment).c_str());
    int h = -1;
    TLogHead head;
    int64_t pos = 0;
    TModuleHeader mh;
    if (ReadLogModuleHead(h, path, true, head, pos, mh))
        std::printf("LOG: exp code %d, %d change(s), instrument model %d\n", head.ExpCode, head.ChangeCount,
                    head.RunInfo.U8(389));
    // Reached whether or not the log head was read, so h may still be -1 here.
    CloseFileSafe(h);

    if (!dataOk) {
        std::printf("data: not readable\n");
        // These lines are printed here because the early return skips the loop at the end of the
        // function.
        for (const auto& line : TakeDataLogLines())
            std::printf("  %s\n", line.c_str());
        return false;
    }
    std::printf("data: %d point(s) of %d bytes at offset %d, %d variable(s)\n", header.NbPoints,
                rec.PointSize, rec.DataOffset, header.NbVar);
    // k counts from 1, as VarOffsets and GetPointValue expect, while VarIds counts from 0:
    // variable 1 uses VarIds[0] and VarOffsets[1].
    for (int k = 1; k <= header.NbVar; ++k) {
        const int id = header.VarIds[static_cast<size_t>(k - 1)];
        // The bound check keeps an id above kMaxVarId from indexing past the name table; such a
        // variable is listed as "?".
        std::printf("  %3d: id %3d at %3d  %s\n", k, id, rec.VarOffsets[static_cast<size_t>(k)],
                    Text(id <= kMaxVarId ? VarCatalogue().VAR_NAME[id] : std::string("?")).c_str());
    }
    // A negative maxPoints means all points. Otherwise the smaller number wins: 10 asked of a file
    // with 3 points prints 3, and 0 prints none.
    const int n = maxPoints < 0 ? header.NbPoints : std::min(maxPoints, header.NbPoints);
    for (int i = 0; i < n; ++i) {
        std::printf("%6d", i);
        for (int k = 1; k <= header.NbVar; ++k) {
            // v is printed only when GetPointValue succeeds; otherwise a dash holds the column so
            // later values stay under their variables.
            double v = 0;
            if (GetPointValue(i, k, header, rec, v))
                std::printf("\t%.9g", v);
            else
                std::printf("\t-");
        }
        std::printf("\n");
    }
    for (const auto& line : TakeDataLogLines())
        std::printf("log: %s\n", line.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int maxPoints = 10;
    std::vector<std::string> files;
    // Options apply to all files wherever they stand, since dumping starts after this loop. The
    // last one wins: "--points 5 --all" leaves -1.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0)
            maxPoints = -1;
        else if (std::strcmp(argv[i], "--points") == 0 && i + 1 < argc)
            maxPoints = std::atoi(argv[++i]);
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: kxrdump [--points N | --all] file...\n");
        return 2;
    }
    lu::foundation::InitRefElectrodes();
    lu::foundation::InitialiseTechIDTable();
    bool ok = true;
    // Dump stands left of && so that it runs for every file; with ok first, one failure would skip
    // the files after it.
    for (const auto& f : files)
        ok = Dump(f, maxPoints) && ok;
    return ok ? 0 : 1;
}
