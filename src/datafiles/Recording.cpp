/*
 * Puts a technique's settings and a run's points into raw data files, and reads both back. A file
 * must first get its header, since an append reads the variables, point size and stored count from
 * the file itself and refuses a buffer that does not fit them. Each append writes points first,
 * then the count, then the module length, and finally reports the new count to the channel tables.
 * The point-by-point class opens a file once, maps its known variables to their positions in the
 * point, and sends every read and write through one common routine of each kind, keeping its
 * cached copy equal to the file.
 */
#include "datafiles/Recording.h"
#include "datafiles/RecordedFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "datafiles/DataFileOpen.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/LuException.h"
#include "foundation/LuTechID.h"
#include "catalogue/TechniqueTables.h"

namespace lu::datafiles {

// Checks come first and the file is written last, in one CreateDataFile call, so a refused
// technique or variable list leaves the file untouched. The technique fills the variable list, the
// parameter block and the settings; this code gathers them into one TFileSettings record.
bool InitSaveFile(const std::string& fileName, IRecordedTechnique& technique, bool secondSet,
                  uint32_t modelCode, bool compensation, std::string& reason, int runFile) {
    reason.clear();
    return foundation::Guarded("", "_InitSaveFile", {}, false, [&] {
        const std::string name = ShownFileName(fileName);
        if (fileName.empty() || !DataFileExists(fileName)) {
            reason = "invalid file selected for saving data (" + name + ")";
            return false;
        }
        // The run's own file, through the descriptor it keeps, while it stands at its name: a file another
        // program or account put in its place is never written.
        if (runFile >= 0 && !platform::DescriptorIsAt(runFile, fileName)) {
            reason = "Cannot write header of file " + name + " : another file took its name";
            return false;
        }
        const int32_t techID = technique.GetTechID();
        uint16_t expCode = 0;
        // A technique whose experiment code is 0 counts as unknown, just like one absent from the
        // table.
        if (!foundation::TechIDTable().GetExpCode(techID, expCode) || expCode == 0) {
            reason = "undefined technique selected (ID " + std::to_string(techID) + ")";
            return false;
        }
        TFileVarRec header;
        TDataFileRec rec;
        ClearFileRecord(header, rec);
        technique.InitFileVar(header, compensation, secondSet);
        if (header.NbVar == 0 || header.VarIds[0] == 0) {
            reason = "cannot initialize variables of file " + name;
            return false;
        }
        // With a run descriptor, the name given to the writer is the descriptor's own, so the
        // header goes to the file the run holds even if the path changes meanwhile; messages keep
        // showing the ordinary name.
        rec.FileName = runFile >= 0 ? platform::DescriptorName(runFile) : fileName.substr(0, 255);
        rec.ExpCode = static_cast<int16_t>(expCode);
        rec.UserFileName.clear();
        TFileSettings s;
        if (!technique.GetParams(s.Params)) return false;
        TTechniqueSettings& ts = technique.Settings();
        // Must run before AdvParams is copied below, or the file would get the values from before
        // the update. Only the low 16 bits of the model code are passed: 0x00020005 gives 5.
        ts.UpdateAdvParamFromERange(static_cast<uint16_t>(modelCode & 0xFFFF));
        s.ExpCode = static_cast<int16_t>(expCode);
        s.CellChar = ts.CellChar;
        s.RecordOptions = ts.RecordOptions;
        s.Instrument = ts.Instrument;
        s.AdvParams = ts.AdvParams;
        s.IRComp = ts.IRComp;
        s.ExtDevice = ts.ExtDevice;
        // Blank units are not stored; GetParamsFromFile puts one blank entry back when a file has
        // none.
        for (const auto& unit : ts.CustomUnits)
            if (!unit.empty()) s.CustomUnits.push_back(unit);
        int handle = -1;
        int64_t dataSize = 0;
        std::string error;
        const bool ok = CreateDataFile(rec, handle, header, s, true, true, dataSize, error);
        CloseFileSafe(handle);
        if (!ok) {
            reason = "Cannot write header of file " + name + " : " + error;
            return false;
        }
        return true;
    });
}

// Works in two stages: the header is read through a read-only handle that is closed again, then
// the file is reopened for writing under the writer lock. Every refusal goes through `fail`, which
// sets the reason and closes the handle, so the caller can keep its buffer and try again.
bool AppendDataToSaveFile(const std::string& fileName, const TFileVarRec& vars, const uint8_t* buffer,
                          int32_t bufferSize, std::string& reason, int runFile) {
    reason.clear();
    int h = -1;
    try {
        const std::string head = "error on file " + ShownFileName(fileName) + ": ";
        auto fail = [&](const std::string& text) {
            reason = head + text;
            CloseFileSafe(h);
            return false;
        };
        // The run's own file, reached through the descriptor it keeps, for as long as it stands at its
        // name: points never go into what was put there in its place (nor into a file moved away with
        // its folder), they stay with the run.
        std::string file = fileName;
        if (runFile >= 0) {
            // Cleared first so that an ESTALE seen below comes from this check and not from an
            // earlier call; it alone tells a replaced file from a missing one.
            errno = 0;
            if (!platform::DescriptorIsAt(runFile, fileName))
                return fail(errno == ESTALE ? "another file took its name" : "file does not exist");
            file = platform::DescriptorName(runFile);
        }
        if (!DataFileExists(file)) return fail("file does not exist");
        TFileVarRec header;
        TDataFileRec rec;
        int64_t dataSize = 0;
        TModuleTable table;
        int32_t stored = 0;
        const bool read =
            ReadModuleTable(file, fmRead, h, table) &&
            OpenDataFileHeader(h, table, fileName, header, dataSize, rec, nullptr, nullptr, &stored);
        CloseFileSafe(h);
        if (!read) return fail("cannot read file");
        // The stored count is the recording's own: points past it are those of an append that failed,
        // whose buffer the recording keeps and writes again, so they are written over, never counted.
        header.NbPoints = std::min(header.NbPoints, stored);
        // Points are stored as raw bytes without any conversion, so the ids must agree in number
        // and in order; the same variables in another order would put values in the wrong fields.
        bool same = vars.NbVar == header.NbVar;
        for (int k = 0; same && k < header.NbVar; ++k)
            same = vars.VarIds[static_cast<size_t>(k)] == header.VarIds[static_cast<size_t>(k)];
        if (!same) return fail("incompatible variables defined");
        const int ps = rec.PointSize;
        if (ps == 0) return fail("Pointsize = 0");
        // With 24 bytes a point, a buffer of 72 bytes adds 3 points and one of 70 is refused. An
        // empty buffer passes: no point is written, but count and length are still rewritten.
        if (bufferSize < 0 || bufferSize % ps != 0)
            return fail("BufSize = " + std::to_string(bufferSize) +
                        " is not a multiple of PointSize = " + std::to_string(ps));
        const int32_t added = bufferSize / ps;
        TWriterLock lock(file);
        if (!lock.Held()) return fail("cannot open file (" + lock.WhyNotHeld() + ")");
        errno = 0;
        h = OpenFileShared(lock.Name(), fmReadWrite);
        if (h < 0) return fail("cannot open file (" + platform::FailureReason() + ")");
        // After the last whole point, never at the physical end: a partial point or a later module
        // would shift every later point.
        const int64_t dataEnd = rec.DataOffset + static_cast<int64_t>(header.NbPoints) * ps;
        // For a data offset of 5000, 10 counted points and 24 bytes a point, dataEnd is 5000 + 240
        // = 5240, and the new points start there.
        if (ModuleFollowsData(h, dataEnd)) return fail("another module follows the data module");
        // Whatever an earlier failed append left after the counted points goes first (never a module).
        if (const int64_t size = FileSeek(h, 0, 2); size > dataEnd) {
            // Bytes past dataEnd may be cut only if no module begins among them. With dataEnd 5240
            // and a size of 5300, a result of 60 reaches the end and allows the cut; a result of
            // 30 stops at 5270, so a module lies there and the append is refused.
            if (dataEnd + BytesBeforeNextModule(h, dataEnd, size) < size)
                return fail("another module follows the data module");
            if (!FileTruncate(h, dataEnd))
                return fail("cannot cut the file back to its " + std::to_string(header.NbPoints) + " points");
        }
        // A failed write leaves the file as it was: its points and count are taken back (neither needs
        // room on the disk), so the kept buffer is written once when it is tried again.
        const auto failWritten = [&](const std::string& text) {
            // The reason is taken before the cut-back, whose own file calls could replace the
            // system error that explains the failure.
            const std::string why = platform::FailureReason();
            CutBackFailedAppend(h, header.NbPoints, rec.DataOffset, ps);
            return fail(text + " (" + why + ")");
        };
        const int64_t at = FileSeek(h, dataEnd, 0);
        if (at != dataEnd)
            return fail(
                "cannot set current position at the end of the file: FileSeek(F,0,2) failed, DataPos = " +
                std::to_string(at));
        errno = 0;
        // The points go in before the count that covers them: if the run stops between the two,
        // the stored count still names only the earlier points, and the next append writes over
        // the rest.
        if (bufferSize > 0 && !FileWrite(h, buffer, static_cast<size_t>(bufferSize)))
            return failWritten("cannot write file");
        uint8_t b[4];
        const int32_t points = header.NbPoints + added;
        // The count is the stored one plus the new points, 10 + 3 = 13 in the example, written
        // over its four bytes in the data module's header, at a fixed distance before the first
        // point.
        PutI32(b, points);
        if (FileSeek(h, rec.DataOffset - 405, 0) != rec.DataOffset - 405)
            return failWritten("cannot set file position to rewrite NbPts (offset = " +
                               std::to_string(rec.DataOffset));
        if (!FileWrite(h, b, 4)) return failWritten("cannot write file");
        // The module length covers the data header and all points, so 13 points of 24 bytes give
        // kDataHeaderSize + 312. It is computed from the total rather than added to the old
        // length, so a repeated append cannot make it drift.
        PutI32(b, static_cast<int32_t>(kDataHeaderSize + static_cast<int64_t>(ps) * points));
        if (FileSeek(h, rec.DataOffset - 421, 0) != rec.DataOffset - 421)
            return failWritten("cannot set file position to rewrite module header size (offset = " +
                               std::to_string(rec.DataOffset));
        if (!FileWrite(h, b, 4)) return failWritten("cannot write file");
        CloseFileSafe(h);
        // Uses the caller's name, not the descriptor's, because the channel tables are searched by
        // the name the run was started with. It comes last, so the tables never show points whose
        // append failed.
        NoteRecordedPoints(fileName, points);
        return true;
    } catch (...) {
        CloseFileSafe(h);
        DataException("", "_AppendDataToFile");
        return false;
    }
}

// Fills the caller's settings and block from the file, then translates the experiment code into a
// technique ID. The ID stays 0 until that last step.
bool GetParamsFromFile(const std::string& fileName, int32_t& techID, TParamBlock& block,
                       TTechniqueSettings& settings, std::string& reason) {
    reason.clear();
    techID = 0;
    return foundation::Guarded("", "GetParamsFromFile", {}, false, [&] {
        const std::string name = ShownFileName(fileName);
        if (!DataFileExists(fileName)) {
            reason = "File " + name + " does not exist !";
            return false;
        }
        // One opening and one reading of the module table for the header and every settings module.
        TFileVarRec header;
        TDataFileRec rec;
        int h = -1;
        TModuleTable table;
        int64_t dataSize = 0;
        std::string why;
        const bool read = ReadModuleTable(fileName, fmRead, h, table) &&
                          OpenDataFileHeader(h, table, fileName, header, dataSize, rec, &why);
        if (!read) {
            CloseFileSafe(h);
            reason = "Cannot read file " + name + " header !";
            if (!why.empty()) reason += "\r\n" + why;
            return false;
        }
        // Emptied only once the header could be read: an unreadable header leaves the caller's
        // block alone, while a failure in the settings leaves it cleared.
        ClearParamRecord(block);
        TFileSettings s;
        const bool loaded = LoadFileSettings(h, table, fileName, s);
        CloseFileSafe(h);
        if (!loaded) {
            reason = "Cannot read file " + name + " setting !";
            return false;
        }
        settings.CellChar = s.CellChar;
        settings.RecordOptions = s.RecordOptions;
        settings.Instrument = s.Instrument;
        settings.AdvParams = s.AdvParams;
        settings.IRComp = s.IRComp;
        settings.ExtDevice = s.ExtDevice;
        settings.CustomUnits = s.CustomUnits;
        // Callers get at least one entry, blank when the file stores no custom unit.
        if (settings.CustomUnits.empty()) settings.CustomUnits.resize(1);
        block = std::move(s.Params);
        // Comes after all the fields above have been copied, so that it works on the file's values
        // and not on those the caller passed in.
        settings.UpdateERangeFromAdvParam();
        // Checked last, so on this failure `settings` and `block` already hold the file's content;
        // a caller must go by the result, not by whether they are filled.
        if (!foundation::TechIDTable().GetTechID(s.ExpCode, techID) || techID == 0) {
            reason = "Cannot load settings of file " + name + " ! " + "\r\n" +
                     catalogue::TechniqueTables().TechniqueName(s.ExpCode) + " is not compatible with " +
                     "Ondrix Luvenor" + " !";
            return false;
        }
        return true;
    });
}

// --- TKXRfile ---

namespace {
// Variable ids in the exact order of EVar, which indexes this table: vTime is 4, vCycle 24,
// vIstack 104. A new EVar member needs its id at the same place here, or InitkVar would read past
// the end of the table or match the wrong variable.
constexpr int kKxrIds[] = {4, 24, 32, 104, 164, 167, 105, 106, 109, 110, 111, 107, 108, 113, 114, 115};
} // namespace

// A failed opening is told through `failed`, not by an exception. The object then remains usable:
// counts are 0, and reads and writes return false.
TKXRfile::TKXRfile(const std::string& fileName, bool& failed) {
    Pos.fill(-1);
    ClearFileRecord(Header, Rec);
    Opened = OpenDataFile(fileName, Header, Rec, 0);
    failed = !Opened;
    if (Opened) InitkVar();
}

TKXRfile::~TKXRfile() {
    ClearFileRecord(Header, Rec);
}

// Pos holds positions counted from 1, with -1 for a variable the file lacks. A file with ids 4,
// 104 gives Pos[vTime] = 1 and Pos[vIstack] = 2; if an id occurs twice, the later position wins.
void TKXRfile::InitkVar() {
    Pos.fill(-1);
    for (int k = 1; k <= Header.NbVar; ++k)
        for (int v = 0; v < kVarCount; ++v)
            if (Header.VarIds[static_cast<size_t>(k - 1)] == kKxrIds[v])
                Pos[static_cast<size_t>(v)] = static_cast<int16_t>(k);
}

int32_t TKXRfile::GetNbPts() const {
    return Opened ? Header.NbPoints : 0;
}
int16_t TKXRfile::GetExpCode() const {
    return Opened ? Rec.ExpCode : 0;
}

// All getters end here. A variable the file lacks returns false with value 0 and leaves LastField,
// LastValue and the flags as the previous read set them, so they describe this read only when the
// variable exists.
bool TKXRfile::Read(int32_t i, EVar v, double& value) {
    value = 0;
    if (!Opened || Pos[v] < 1) return false;
    const bool ok = GetPointVarData(i, Pos[v], Header, Rec, LastValue, &LastField, OutOfRange, Truncated);
    if (ok) value = LastValue;
    return ok;
}

bool TKXRfile::GetTime(int32_t i, double& value) {
    return Read(i, vTime, value);
}

namespace {
// Narrows a double read to float and gives 0 on failure, so the caller never keeps an old value.
template <class F> bool ReadFloat(F read, float& value) {
    double v = 0;
    const bool ok = read(v);
    value = ok ? static_cast<float>(v) : 0.0f;
    return ok;
}
} // namespace

bool TKXRfile::GetIstack(int32_t i, float& value) {
    return ReadFloat([&](double& v) { return Read(i, vIstack, v); }, value);
}
bool TKXRfile::GetmodIstack(int32_t i, float& value) {
    return ReadFloat([&](double& v) { return Read(i, vModIstack, v); }, value);
}
bool TKXRfile::GetPhaseI(int32_t i, float& value) {
    return ReadFloat([&](double& v) { return Read(i, vPhaseI, v); }, value);
}
bool TKXRfile::GetFreq(int32_t i, float& value) {
    return ReadFloat([&](double& v) { return Read(i, vFreq, v); }, value);
}

bool TKXRfile::GetCycle(int32_t i, int32_t& value) {
    double v = 0;
    value = 0;
    if (!Read(i, vCycle, v)) return false;
    // The added 0.25 moves the rounding limit down from one half to about one quarter: 2.1 becomes
    // 2.35 and gives 2, while 2.3 becomes 2.55 and gives 3.
    value = static_cast<int32_t>(std::nearbyint(v + 0.25));
    return true;
}

bool TKXRfile::GetZ(int32_t i, const EVar (&vars)[6], TImpedanceRec& z) {
    z = TImpedanceRec{};
    // Values are gathered here first, so a missing variable leaves `z` all zero instead of half
    // filled. On success only the first six of its ten floats are set; the other four stay 0.
    std::array<float, 6> got{};
    for (size_t k = 0; k < 6; ++k) {
        double v = 0;
        if (!Read(i, vars[k], v)) return false;
        got[k] = static_cast<float>(v);
    }
    std::copy(got.begin(), got.end(), z.V.begin());
    return true;
}

bool TKXRfile::GetZ21(int32_t i, TImpedanceRec& z) {
    // The order here decides which place of V each variable takes and must be the same in
    // WriteZ21. The current modulus is shared with the Z32 list, since both impedances refer to
    // one stack current.
    static const EVar vars[6] = {vModE21, vModIstack, vPhaseZ21, vModZ21, vReZ21, vImZ21};
    return GetZ(i, vars, z);
}
bool TKXRfile::GetZ32(int32_t i, TImpedanceRec& z) {
    static const EVar vars[6] = {vModE32, vModIstack, vPhaseZ32, vModZ32, vReZ32, vImZ32};
    return GetZ(i, vars, z);
}

// Replaces one field by reading the whole point from the file, changing the field in that copy and
// writing the point back, so the neighbouring fields keep what the file holds now. Point `i`
// counts from 0, `position` from 1.
bool TKXRfile::WriteData(int32_t i, int position, double value) {
    return foundation::Guarded("TKXRfile", "WriteData", {}, false, [&] {
        if (!Opened || Rec.PointSize == 0 || Header.NbPoints <= 0 || Header.NbVar == 0 || position < 1 ||
            position > Header.NbVar || i < 0 || i >= Header.NbPoints)
            return false;
        const int id = Header.VarIds[static_cast<size_t>(position - 1)];
        const int ps = Rec.PointSize;
        std::vector<uint8_t> point(static_cast<size_t>(ps));
        uint8_t* field = point.data() + Rec.VarOffsets[static_cast<size_t>(position)];
        size_t width = 0;
        // The width is settled before the file is touched, so an unknown type is refused without
        // opening it. kVarNone takes four bytes and is written as a 32-bit integer by the default
        // branch further down.
        switch (VarType(id)) {
        case kVarByte:
            width = 1;
            break;
        case kVarInt16:
            width = 2;
            break;
        case kVarNone:
            width = 4;
            break;
        case kVarSingle:
            width = 4;
            break;
        case kVarDouble:
            width = 8;
            break;
        default:
            return false;
        }
        // The field must end inside the point: offset 20 with a width of 8 would reach byte 28 of
        // a 24-byte point and is refused.
        if (static_cast<size_t>(Rec.VarOffsets[static_cast<size_t>(position)]) + width > point.size())
            return false;
        TWriterLock lock(Rec.FileName);
        int h = lock.Held() ? OpenFileShared(lock.Name(), fmReadWrite) : -1;
        const int64_t at = Rec.DataOffset + static_cast<int64_t>(ps) * i;
        // `at` is the start of the point: offset 5000, 24 bytes a point and i = 2 give 5048. A
        // point that cannot be read completely ends the attempt before anything is written.
        bool ok = h >= 0 && FileSeek(h, at, 0) == at && ReadExact(h, point.data(), point.size());
        if (ok) {
            switch (VarType(id)) {
            case kVarByte:
                // Integer fields take the nearest whole number; under the default rounding mode a
                // half goes to the even neighbour, so 2.5 is stored as 2 and 3.5 as 4.
                field[0] = static_cast<uint8_t>(std::nearbyint(value));
                break;
            case kVarInt16:
                PutI16(field, static_cast<int16_t>(std::nearbyint(value)));
                break;
            case kVarSingle:
                PutF32(field, static_cast<float>(value));
                break;
            case kVarDouble:
                PutF64(field, value);
                break;
            default:
                PutI32(field, static_cast<int32_t>(std::nearbyint(value)));
                break;
            }
            // The seek is repeated because the read left the position at the next point, which the
            // write would otherwise overwrite.
            ok = FileSeek(h, at, 0) == at && FileWrite(h, point.data(), point.size());
        }
        CloseFileSafe(h);
        // The cached copy follows only after the file has taken the value, so later reads here do
        // not show a change that was not stored.
        if (ok) SetPointValue(i, position, Header, field, Rec);
        return ok;
    });
}

// A variable absent from the file is refused here, before any lock or opening; the other
// single-value writers do the same.
bool TKXRfile::WriteIstack(int32_t i, float value) {
    return Pos[vIstack] > 0 && WriteData(i, Pos[vIstack], value);
}
bool TKXRfile::WritemodIstack(int32_t i, float value) {
    return Pos[vModIstack] > 0 && WriteData(i, Pos[vModIstack], value);
}
bool TKXRfile::WriteCycle(int32_t i, int32_t value) {
    return Pos[vCycle] > 0 && WriteData(i, Pos[vCycle], value);
}

// Each of the six values goes through its own WriteData, with its own lock and opening. It stops
// at the first failure, so a false result can leave earlier values of the list already written.
bool TKXRfile::WriteZ(int32_t i, const EVar (&vars)[6], const TImpedanceRec& z) {
    for (size_t k = 0; k < 6; ++k)
        if (Pos[vars[k]] < 1 || !WriteData(i, Pos[vars[k]], z.V[k])) return false;
    return true;
}
bool TKXRfile::WriteZ21(int32_t i, const TImpedanceRec& z) {
    static const EVar vars[6] = {vModE21, vModIstack, vPhaseZ21, vModZ21, vReZ21, vImZ21};
    return WriteZ(i, vars, z);
}
bool TKXRfile::WriteZ32(int32_t i, const TImpedanceRec& z) {
    // Writes the same current modulus field as WriteZ21, so when both are called for one point,
    // the current of the later call is the one that stays.
    static const EVar vars[6] = {vModE32, vModIstack, vPhaseZ32, vModZ32, vReZ32, vImZ32};
    return WriteZ(i, vars, z);
}

} // namespace lu::datafiles
