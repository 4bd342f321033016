#include "datafiles/DataFileOpen.h"
#include "datafiles/Services.h"

#include <cstring>
#include <memory>

#include "datafiles/DataFilesReport.h"
#include "datafiles/DataModule.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/LogModule.h"
#include "datafiles/ModularFile.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/SettingsModule.h"
#include "foundation/LuFolders.h"
#include "platform/Files.h"
#include "platform/TemporaryHolds.h"

namespace lu::datafiles {

namespace {

void SetDefaultSummary(TDataFileRec& rec) {
    rec.RefElectrodeIndex = 0;
    rec.Area = 0.001f;
    rec.AreaUnit = 2;
    rec.Mass = 0.001f;
    rec.MassUnit = 1;
}

void SetSummaryFromCell(TDataFileRec& rec, const TCellCharacteristics& c) {
    using C = TCellCharacteristics;
    rec.RefElectrodeIndex =
        static_cast<uint8_t>(RefElectrodeIndex(c.Str(C::oRefName, 50), c.F32(C::oRefPotential)));
    rec.Area = c.F32(C::oSurface);
    rec.AreaUnit = c.U8(C::oSurfaceUnit);
    rec.Mass = c.F32(C::oCharMass);
    rec.MassUnit = c.U8(C::oMassUnit);
}

std::string MakeTempName() {
    std::string folder = foundation::TempFolder();
    if (folder.empty()) return {};
    return platform::CreateUniqueTempFile(folder, "Ond");
}

// A hold on the converted copy, or nothing when the file cannot be held.
std::shared_ptr<const platform::TSharedHold> HoldTemporary(const std::string& path) {
    auto hold = std::make_shared<platform::TSharedHold>();
    if (!hold->Hold(path)) return nullptr;
    return hold;
}

} // namespace

int GetDataFileKind(const std::string& fileName) {
    int h = OpenFileShared(fileName, fmRead);
    if (h < 0) return 0;
    uint8_t b[23] = {};
    const int64_t n = FileRead(h, b, sizeof b);
    CloseFileSafe(h);
    if (n < 23) return 0;
    if (IsModularMagic(b, 23)) return 1;
    if (std::memcmp(b, "Ondrix ASCII FILE", 17) == 0 || std::memcmp(b, "XLQ ASCII FILE", 14) == 0) return 2;
    return 0;
}

std::string UnreadableDataFileReason(const std::string& fileName) {
    // What the door refuses (a FIFO, a link another account made to a file not its own, a file this account
    // may not read) is told as such, whatever its content.
    if (const std::string refused = platform::OpenRefusal(fileName, platform::EName::Chosen);
        !refused.empty())
        return "The file cannot be opened: " + refused + ".";
    if (!DataFileExists(fileName)) return "The file does not exist.";
    // The first bytes decide the kind, never the name: a text file named like a modular one is
    // converted as text, and its converter tells its own faults.
    if (GetDataFileKind(fileName) != 1) return {};
    int h = -1;
    TModuleTable table;
    TFileVarRec header;
    TDataFileRec rec;
    int64_t size = 0;
    std::string why;
    const bool read = ReadModuleTable(fileName, fmRead, h, table) &&
                      OpenDataFileHeader(h, table, fileName, header, size, rec, &why);
    CloseFileSafe(h);
    if (read) return {};
    // A broken chain is the cause of whatever the header could not find.
    std::vector<TModuleEntry> modules;
    std::string chain;
    if (!ListModules(fileName, modules, chain) && chain.rfind("module length leads", 0) != 0)
        return "The chain of modules is broken (" + chain + ").";
    return why.empty() ? std::string("The file cannot be read.") : why;
}

bool ReadFileCellSummary(const std::string& fileName, TDataFileRec& rec) {
    TCellCharacteristics cell;
    int16_t code = 0;
    int h = -1;
    int64_t pos = 0;
    TModuleHeader mh;
    const bool hasSettings = FindModule(fileName, kSetShort, {}, pos, mh, h);
    CloseFileSafe(h);
    if (hasSettings) {
        if (!LoadCellCharOfFile(fileName, cell, code)) {
            uint8_t b[2];
            h = OpenFileShared(fileName, fmRead);
            const bool shortRead = FileSeek(h, pos, 0) != pos || !ReadExact(h, b, 2);
            CloseFileSafe(h);
            if (shortRead) SetDefaultSummary(rec);
            return false;
        }
        SetSummaryFromCell(rec, cell);
        return true;
    }
    TLogHead head;
    bool ok = ReadLogModuleHead(h, fileName, true, head, pos, mh);
    if (ok) {
        cell = head.CellChar;
        for (int i = 0; ok && i < head.ChangeCount; ++i) {
            TLogChange change;
            ok = ReadLogChange(h, head, change);
            if (ok) cell = change.CellChar;
        }
    }
    CloseFileSafe(h);
    if (!ok) {
        SetDefaultSummary(rec);
        return false;
    }
    SetSummaryFromCell(rec, cell);
    return true;
}

bool OpenDataFileHeaderCell(const std::string& fileName, int& handle, TFileVarRec& header,
                            TDataFileRec& rec) {
    int64_t size = 0;
    if (!OpenDataFileHeader(fileName, handle, header, size, rec)) return false;
    SetDefaultSummary(rec);
    TCellCharacteristics cell;
    int16_t code = 0;
    // The cell record of the settings module, whatever technique code it holds; defaults without one.
    if (LoadCellCharOfFile(fileName, cell, code)) SetSummaryFromCell(rec, cell);
    return true;
}

bool OpenDataFile(const std::string& fileName, TFileVarRec& header, TDataFileRec& rec, int formatCode) {
    ClearFileRecord(header, rec);
    const int kind = GetDataFileKind(fileName);
    std::string target = fileName;
    std::string temp;
    auto fail = [&]() {
        if (!temp.empty() && DataFileExists(temp)) platform::DeleteFile(temp);
        ClearFileRecord(header, rec);
        return false;
    };
    if (kind != 1) {
        ITextDataConverter* Converter = DataFilesServices().TextDataConverter.Get();
        if (!Converter) return false;
        temp = MakeTempName();
        if (temp.empty()) return false;
        // Held from its making on: another copy of the program starting meanwhile clears the temporary
        // folder of every file nobody holds.
        rec.TemporaryHold = HoldTemporary(temp);
        const bool converted = kind == 2 ? Converter->ConvertTextToModular(temp, fileName)
                                         : Converter->ImportForeignText(fileName, temp, formatCode);
        if (!converted) return fail();
        target = temp;
    }
    const std::string user = kind == 1 ? std::string() : fileName;
    // The record is filled afresh: the hold taken while converting goes on with it (taken again, in
    // case the conversion put a new file in the name's place).
    std::shared_ptr<const platform::TSharedHold> hold = kind == 1 ? nullptr : HoldTemporary(temp);
    if (!OpenFileDataCache(target, header, rec)) return fail();
    rec.TemporaryHold = std::move(hold);
    rec.UserFileName = user.substr(0, 255);
    SetDefaultSummary(rec);
    ReadFileCellSummary(target, rec);
    return true;
}

std::string GetFileOrigName(const TDataFileRec& rec) {
    return rec.UserFileName.empty() ? rec.FileName : rec.UserFileName;
}

std::string CutFileWarning(const std::string& fileName) {
    int32_t read = 0, announced = 0;
    if (GetDataFileKind(fileName) != 1 || !CutFilePoints(fileName, read, announced)) return {};
    return "The file " + ShownFileName(fileName) + " is cut short: " + std::to_string(read) +
           " whole points of the " + std::to_string(announced) + " it announces were read.";
}

bool ReadFileTechID(const std::string& fileName, int16_t& expCode) {
    expCode = 0;
    int h = -1;
    int64_t pos = 0;
    TModuleHeader mh;
    uint8_t b[2];
    bool ok = FindModule(fileName, kSetShort, {}, pos, mh, h) && ReadExact(h, b, 2);
    CloseFileSafe(h);
    if (ok) expCode = GetI16(b);
    return ok;
}

void CopyMassInfoToFile(const TDataFileRec& s, TDataFileRec& d) {
    d.RefElectrodeIndex = s.RefElectrodeIndex;
    d.Area = s.Area;
    d.AreaUnit = s.AreaUnit;
    d.Mass = s.Mass;
    d.MassUnit = s.MassUnit;
    d.AreaSet = s.AreaSet;
    d.MassSet = s.MassSet;
}

void CopyMassInfoToCellChar(const TDataFileRec& rec, TCellCharacteristics& c) {
    using C = TCellCharacteristics;
    c.SetF32(C::oSurface, rec.Area);
    c.SetU8(C::oSurfaceUnit, rec.AreaUnit);
    c.SetF32(C::oCharMass, rec.Mass);
    c.SetU8(C::oMassUnit, rec.MassUnit);
}

std::string RemoveDoubleBackslash(const std::string& fileName) {
    if (fileName.size() >= 4 && fileName[2] == '\\' && fileName[3] == '\\')
        return fileName.substr(0, 3) + fileName.substr(4);
    return fileName;
}

} // namespace lu::datafiles
