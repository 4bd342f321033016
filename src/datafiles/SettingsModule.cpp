/*
 * Decodes the settings module of a data file, and the external-device, custom-units and comments
 * modules beside it, into in-memory records. The settings records lie back to back without an
 * index, so the readers run in stored order and each leaves the handle where the next record
 * starts. The technique code comes first because it picks the layout of older cell records and of
 * the parameter block. That block is stepped over at first and decoded only after the advanced
 * parameters behind it. A load succeeds even when the external-device or custom-units module can't
 * be read.
 */
#include "datafiles/SettingsModule.h"

#include <algorithm>
#include <cstring>

#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/StoredParamBlocks.h"
#include "foundation/RefElectrodes.h"
#include "foundation/SettingChoices.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"

namespace lu::datafiles {

namespace expcode = catalogue::expcode;

namespace {

using C = TCellCharacteristics;
using A = TAdvancedParams;

void CopyBytes(uint8_t* to, const uint8_t* from, size_t n) {
    std::memcpy(to, from, n);
}

// Brings an older cell record (battery layout 534 bytes or other layout 759 bytes) to the current one.
void ConvertOldCellChar(const std::vector<uint8_t>& old, bool battery, TCellCharacteristics& c) {
    c.Clear();
    auto copy = [&](size_t to, size_t from, size_t n) { CopyBytes(&c.Bytes[to], &old[from], n); };
    if (battery) {
        copy(C::oComments, 0, 256);
        // Twenty bytes go over in one copy, so the fields from oMassActive on must lie in the same
        // order in both layouts.
        copy(C::oMassActive, 256, 20);
        copy(C::oElectrons, 276, 2);
        c.SetU8(C::oAmplifier, old[533]);
        copy(C::oSurface, 333, 4);
        copy(C::oRefName, 278, 51);
        copy(C::oRefPotential, 329, 4);
        copy(C::oCharMass, 338, 4);
        c.SetU8(C::oSurfaceUnit, old[337]);
        c.SetU8(C::oMassUnit, old[342]);
        c.SetU8(C::oBatteryFlag, 1);
    } else {
        copy(C::oComments, 243, 256);
        // Nothing is read from the 759-byte layout for these battery fields, so they take fixed
        // values; the mass and the weights become 0.001, not zero.
        c.SetF32(C::oMassActive, 0.001f);
        c.SetF32(C::oXStart, 0);
        c.SetF32(C::oMolWeight, 0.001f);
        c.SetF32(C::oAtomicWeight, 0.001f);
        c.SetF32(C::oX0, 0);
        c.SetI16(C::oElectrons, 1);
        c.SetU8(C::oAmplifier, old[503]);
        copy(C::oMaterial, 0, 81);
        copy(C::oInitialState, 81, 81);
        copy(C::oElectrolyte, 162, 81);
        copy(C::oSurface, 499, 4);
        copy(C::oRefName, 504, 51);
        copy(C::oRefPotential, 555, 4);
        copy(C::oCharMass, 560, 4);
        c.SetU8(C::oSurfaceUnit, old[559]);
        c.SetU8(C::oMassUnit, old[564]);
        c.SetU8(C::oBatteryFlag, 0);
    }
}

// Patches the raw old record, not the converted one: the name (a length byte and up to 50
// characters) and the potential become those of reference electrode 0, and ConvertOldCellChar then
// copies them as if they had been stored.
void SetRefText(std::vector<uint8_t>& old, size_t at, size_t potentialAt) {
    PutShortString(&old[at], 50, FirstRefElectrodeName());
    PutF32(&old[potentialAt], foundation::GetRefElectrodePotential(0));
}

// Limits of the older layouts (40 bytes) into the 56-byte limits part.
void CopyLimits(const uint8_t* src, uint8_t* dst) {
    // The old bytes 4..7 and 24..27 are not taken over, and 40..55 have no source; all of them
    // stay zero from this fill.
    std::memset(dst, 0, 56);
    std::memcpy(dst, src, 4);
    for (size_t off : {8, 12, 16, 20, 28, 32, 36})
        std::memcpy(dst + off, src + off, 4);
}

// Derives the Ewe range from the limits when no range was stored. Bytes 0 and 1 of the limits
// switch the values at offsets 8 and 12. With only byte 0 set, the minimum is replaced and the
// maximum keeps what it had, so the default range must be in place before this call.
void TakeEweLimits(TAdvancedParams& adv) {
    const uint8_t* lim = &adv.Bytes[A::oLimits];
    if (adv.U8(A::oEweRangeSet) != 0 || (lim[0] == 0 && lim[1] == 0)) return;
    adv.SetU8(A::oEweRangeSet, 1);
    if (lim[0] != 0) adv.SetF32(A::oEweMin, GetF32(lim + 8));
    if (lim[1] != 0) adv.SetF32(A::oEweMax, GetF32(lim + 12));
}

} // namespace

bool ReadCellCharRecord(int handle, int expCode, TCellCharacteristics& cell) {
    uint8_t version = 0;
    int32_t length = 0;
    if (!ReadVersionedHead(handle, version, length)) return false;
    // From version 4 on the record is a fixed area of which only the first kSize bytes are kept.
    // It is read into a buffer first, so a short read leaves the caller's record as it was.
    if (version >= 4) {
        if (length != kCellAreaSize) return false;
        std::vector<uint8_t> area(kCellAreaSize);
        if (!ReadExact(handle, area.data(), area.size())) return false;
        std::copy(area.begin(), area.begin() + C::kSize, cell.Bytes.begin());
        // Up to version 5 the cable byte is overwritten after the copy, whatever the file holds
        // there; 255 is also what the converted older layouts get.
        if (version <= 5) cell.SetU8(C::oCable, 255);
        return true;
    }
    if (expCode == expcode::None) {
        cell.Clear(); // older layouts depend on the technique; nothing to go by
        return true;
    }
    const bool battery = catalogue::IsBatteryTechnique(expCode);
    const int32_t want = battery ? 534 : 759;
    // The stored length has to match the layout chosen from the technique, since the fixed offsets
    // below index straight into a buffer of that size.
    if (length != want) return false;
    std::vector<uint8_t> old(static_cast<size_t>(want));
    if (!ReadExact(handle, old.data(), old.size())) return false;
    if (battery) {
        // Fields that a version does not supply get defaults in the raw buffer, before
        // ConvertOldCellChar reads it. The thresholds of the two layouts differ by one: a battery
        // record of version 1 keeps its stored reference electrode, while another record of
        // version 1 has it replaced. Both get the default surface, mass and units at version 1.
        if (version == 0) SetRefText(old, 278, 329);
        if (version <= 1) {
            PutF32(&old[333], 0.001f);
            PutF32(&old[338], 0.001f);
            old[337] = 2;
            old[342] = 1;
        }
    } else {
        if (version == 0) old[503] = 0;
        if (version <= 1) SetRefText(old, 504, 555);
        if (version <= 2) {
            PutF32(&old[560], 0.001f);
            old[559] = 2;
            old[564] = 1;
        }
    }
    ConvertOldCellChar(old, battery, cell);
    cell.SetU8(C::oCable, 255);
    return true;
}

// The argument c is the amplifier byte of the cell characteristics, so that record has to be read
// before this one.
bool ReadRecordOptions(int handle, int expCode, uint8_t c, TRecordOptions& r) {
    uint8_t version = 0;
    int32_t length = 0;
    if (!ReadVersionedHead(handle, version, length) || length != kRecordOptionsLength) return false;
    if (!ReadExact(handle, r.Bytes.data(), r.Bytes.size())) return false;
    // The tests add up, so an older version loses more bytes. Version 3 keeps byte 16 but has
    // 18..45 cleared; version 5 keeps them all.
    if (version <= 2) r.SetU8(16, 0);
    if (version <= 3) std::fill(r.Bytes.begin() + 18, r.Bytes.begin() + 43, 0);
    if (version <= 4) std::fill(r.Bytes.begin() + 43, r.Bytes.begin() + 46, 0);
    // The technique rules apply to every version and override the stored bytes. They must follow
    // the version clearing, or the 1 that CPW puts into byte 16 would be lost for versions up to
    // 2.
    if (expCode == expcode::MUIC || expCode == expcode::OldZRA) r.SetU8(0, c == 6 ? 1 : 0);
    if (expCode == expcode::GCPL2 || expCode == expcode::GCPL3) {
        r.SetU8(0, c == 6 ? 1 : 0);
        r.SetU8(17, c != 6 ? 1 : 0);
    }
    if (expCode == expcode::CPW) r.SetU8(16, 1);
    std::fill(r.Bytes.begin() + 46, r.Bytes.end(), 0);
    return true;
}

bool ReadInstrumentBlock(int handle, TInstrumentBlock& b) {
    b.Clear();
    b.SetU8(2, 255);
    const int64_t start = FilePos(handle);
    if (start < 0) return false;
    uint8_t version = 0;
    int32_t length = 0;
    // The block goes into a separate buffer, so a partial read can't mix with the defaults already
    // set in b.
    std::array<uint8_t, kInstrumentBlockLength> raw{};
    const bool framed = ReadVersionedHead(handle, version, length) && length == kInstrumentBlockLength &&
                        ReadExact(handle, raw.data(), kInstrumentBlockLength);
    // The bytes just tried may belong to the next record, so the handle goes back to the start and
    // the caller reads on from there.
    if (!framed) return FileSeek(handle, start, 0) == start;
    // A well-framed block with unknown content is passed over with the defaults.
    if (!std::all_of(raw.begin() + 5, raw.end(), [](uint8_t x) { return x == 0; })) return true;
    b.Bytes = raw;
    // Brings the five used bytes to the current meaning. For example, a version 1 block with 7 in
    // byte 0 gets 7 in byte 3 as well and 0 in byte 4, while a version 3 block only has byte 0
    // cleared.
    if (version == 0) b.SetU8(2, 255);
    if (version >= 2) b.SetU8(0, 0);
    if (version <= 1) b.SetU8(3, b.U8(0));
    if (version <= 2) b.SetU8(4, 0);
    return true;
}

// Tries the layouts from newest to oldest. A negative result of ReadTaggedBlock ends the read as a
// failure, 1 means that the block was taken, and any other result moves on to the next layout.
bool ReadAdvancedParams(int handle, TAdvancedParams& adv) {
    std::vector<uint8_t> p;
    uint8_t version = 0;
    const int64_t start = FilePos(handle);
    if (start < 0) return false;
    int r = ReadTaggedBlock(handle, 9, 146, false, 0, p, version);
    if (r < 0) return false;
    if (r == 1 && version >= 1 && version <= 3) {
        std::copy(p.begin(), p.begin() + 77, adv.Bytes.begin());
        // Bytes that an older version does not define are cleared after the copy: version 2 loses
        // byte 10 and bytes 30..33, and version 1 also loses 75 and 76.
        if (version == 1) adv.SetU8(75, 0), adv.SetU8(76, 0);
        if (version <= 2) {
            adv.SetU8(10, 0);
            std::fill(adv.Bytes.begin() + 30, adv.Bytes.begin() + 34, 0);
        }
        return true;
    }
    // A 146-byte block of an unhandled version has already been consumed here, so the handle must
    // return to the start before the older layouts are tried.
    if (r == 1 && FileSeek(handle, start, 0) != start) return false;
    // The older layouts fill only part of the record, so the reset has to come before them;
    // whatever they don't supply keeps its value from here.
    ResetEweCtrlSettings(adv, 0);
    r = ReadTaggedBlock(handle, 9, 130, true, 0, p, version);
    if (r < 0) return false;
    if (r == 1) {
        // The payload splits into bytes 0..5, the 40 bytes of limits at 6..45, the range flag at
        // 46 and twelve bytes from 47, which land at 63..74 of the current record.
        std::copy(p.begin(), p.begin() + 6, adv.Bytes.begin());
        CopyLimits(p.data() + 6, &adv.Bytes[A::oLimits]);
        adv.SetU8(A::oEweRangeSet, p[46]);
        std::copy(p.begin() + 47, p.begin() + 59, adv.Bytes.begin() + 63);
        return true;
    }
    // The four older blocks, each optional.
    if ((r = ReadTaggedBlock(handle, 0, 72, false, 0, p, version)) < 0) return false;
    if (r == 1) {
        adv.SetU8(0, 1);
        adv.SetU8(1, p[0]);
        adv.SetU8(2, p[1]);
    }
    if ((r = ReadTaggedBlock(handle, 5, 72, false, 0, p, version)) < 0) return false;
    if (r == 1) {
        adv.SetU8(3, 1);
        adv.SetU8(4, p[0]);
    }
    if ((r = ReadTaggedBlock(handle, 6, 79, false, 0, p, version)) < 0) return false;
    if (r == 1) {
        adv.SetU8(A::oEweRangeSet, 1);
        std::copy(p.begin(), p.begin() + 8, adv.Bytes.begin() + 63);
    } else {
        float emin = 0, emax = 0;
        // The default range depends on byte 1, which the tag 0 block above may have set, so this
        // can't move ahead of it. The range flag is not set here, which leaves TakeEweLimits free
        // to replace the defaults.
        DefaultEweCtrlRange(emin, emax, adv.I8(1), 0, 0);
        adv.SetF32(A::oEweMin, emin);
        adv.SetF32(A::oEweMax, emax);
    }
    if ((r = ReadTaggedBlock(handle, 1, 111, false, 0, p, version)) < 0) return false;
    if (r == 1) {
        adv.SetU8(A::oLimitsSet, 1);
        CopyLimits(p.data(), &adv.Bytes[A::oLimits]);
        // Has to run after the tag 6 step: a range stored there wins over the limits, and without
        // one the limits refine the default range.
        TakeEweLimits(adv);
    }
    return true;
}

// Byte 0 of the record tells whether the block was present, and the first eight payload bytes
// follow it at 1..8.
bool ReadIRCompBlock(int handle, TIRCompensation& ir) {
    ir.Clear();
    std::vector<uint8_t> p;
    uint8_t version = 0;
    int r = ReadTaggedBlock(handle, 3, 79, true, 0, p, version);
    if (r < 0) return false;
    if (r == 1) {
        std::copy(p.begin(), p.begin() + 8, ir.Bytes.begin() + 1);
        ir.SetU8(0, 1);
    }
    return true;
}

bool SkipTag2Block(int handle) {
    std::vector<uint8_t> p;
    uint8_t version = 0;
    return ReadTaggedBlock(handle, 2, 83, false, 0, p, version) >= 0;
}

namespace {

// Rebuilds an external-device configuration from the older temperature-control record. Byte 0
// there is the device and byte 21 the kind; a nonzero kind gives a speed output, zero gives a
// temperature output together with a temperature input.
void BuildAuxInputConfig(const std::vector<uint8_t>& legacy, TExtDevConfig& cfg) {
    using E = TExtDevConfig;
    ClearExtDevConfig(cfg);
    cfg.SetU8(E::oKind, legacy[21]);
    cfg.SetU8(E::oDevice, legacy[0]);
    // Without a device the configuration stays cleared apart from kind 2, the same state that a
    // missing module reports.
    if (legacy[0] == 0) {
        cfg.SetU8(E::oKind, 2);
        return;
    }
    cfg.SetU8(E::oOutUsed, 1);
    // The two stored four-byte values change places: bytes 5..8 go to 36 and bytes 1..4 to 40. The
    // pair copied to 167 and 171 below is swapped in the same way.
    std::copy(legacy.begin() + 5, legacy.begin() + 9, cfg.Bytes.begin() + 36);
    std::copy(legacy.begin() + 1, legacy.begin() + 5, cfg.Bytes.begin() + 40);
    if (legacy[21] != 0) {
        cfg.SetStr(E::oOutTitle, 23, "speed/rpm");
        cfg.SetU8(E::oOutMode, 0);
        cfg.SetF32(E::oOutMin, 0);
        cfg.SetF32(E::oOutMax, legacy[0] == 3 ? 10.0f : 5.0f);
    } else {
        // The literal is split because a hex escape takes every hex digit that follows; joined,
        // the C would be read as part of the character code.
        cfg.SetStr(E::oOutTitle, 23,
                   "T/\xB0"
                   "C");
        cfg.SetU8(E::oOutMode, 1);
        cfg.SetF32(E::oOutMin, 4);
        cfg.SetF32(E::oOutMax, 20);
        // An in-use byte followed by the title at the next byte is the entry shape that
        // RegisterExtDevUnits expects of an analog input.
        cfg.SetU8(134, 1);
        cfg.SetStr(135, 23,
                   "T/\xB0"
                   "C");
        cfg.SetF32(159, 1.81f);
        cfg.SetF32(163, 9.049f);
        std::copy(legacy.begin() + 13, legacy.begin() + 17, cfg.Bytes.begin() + 167);
        std::copy(legacy.begin() + 9, legacy.begin() + 13, cfg.Bytes.begin() + 171);
    }
}

bool ReadExtDevFrom(int handle, const TModuleTable& table, TExtDevConfig& cfg) {
    ClearExtDevConfig(cfg);
    uint8_t version = 0;
    int32_t length = 0;
    bool ok = false;
    const TModuleEntry* module = table.Find(kExtDevShort);
    if (module && SeekToModule(handle, *module) && ReadVersionedHead(handle, version, length) &&
        version == 0 && length == kExtDeviceLength) {
        std::vector<uint8_t> payload(kExtDeviceLength);
        if (ReadExact(handle, payload.data(), payload.size())) {
            // Only the first 179 of the 434 bytes are kept, and only once the whole payload has
            // been read.
            std::copy(payload.begin(), payload.begin() + 179, cfg.Bytes.begin());
            ok = true;
        }
    }
    // The older module is tried not only when the newer one is absent but also when its version,
    // length or payload doesn't fit.
    if (!ok && (module = table.Find(kTempCtlShort)) && SeekToModule(handle, *module) &&
        ReadVersionedHead(handle, version, length) && version <= 1 && length == kTempControlLength) {
        std::vector<uint8_t> legacy(kTempControlLength);
        if (ReadExact(handle, legacy.data(), legacy.size())) {
            BuildAuxInputConfig(legacy, cfg);
            ok = true;
        }
    }
    // Titles are registered only from a configuration that was really read, never from the cleared
    // one.
    if (ok) RegisterExtDevUnits(cfg);
    return ok;
}

bool ReadCustomUnitsFrom(int handle, const TModuleTable& table, TTextIDstrDynArray& units) {
    units.clear();
    bool ok = false;
    const TModuleEntry* module = table.Find(kCustUnShort);
    if (module && module->Header.Length == kCustomUnitsModuleLength && SeekToModule(handle, *module)) {
        std::vector<uint8_t> payload(kCustomUnitsModuleLength);
        if (ReadExact(handle, payload.data(), payload.size())) {
            const int32_t count = GetI32(payload.data());
            // The count comes from the file, so it is checked before it drives the loop. Twenty
            // places of 31 bytes after the four-byte count end at 624, well inside the 879-byte
            // payload.
            if (count >= 0 && count <= 20) {
                for (int32_t i = 0; i < count; ++i) {
                    // Place i starts at 4 + 31 * i, so the third one (i = 2) is at byte 66. Each
                    // name is also registered with the program, not just returned.
                    units.push_back(GetShortString(&payload[4 + 31 * static_cast<size_t>(i)], 30));
                    foundation::AddCustomUnit(units.back());
                }
                ok = true;
            }
        }
    }
    return ok;
}

// The readers of one module on their own open the file and read its module table for themselves.
bool ReadExtDevFrom(const std::string& fileName, TExtDevConfig& cfg) {
    int h = -1;
    TModuleTable table;
    bool ok = false;
    if (ReadModuleTable(fileName, fmRead, h, table))
        ok = ReadExtDevFrom(h, table, cfg);
    else
        ClearExtDevConfig(cfg);
    CloseFileSafe(h);
    return ok;
}

bool ReadCustomUnitsFrom(const std::string& fileName, TTextIDstrDynArray& units) {
    int h = -1;
    TModuleTable table;
    bool ok = false;
    if (ReadModuleTable(fileName, fmRead, h, table))
        ok = ReadCustomUnitsFrom(h, table, units);
    else
        units.clear();
    CloseFileSafe(h);
    return ok;
}

} // namespace

void RegisterExtDevUnits(const TExtDevConfig& cfg) {
    using E = TExtDevConfig;
    if (cfg.U8(E::oOutUsed) != 0) foundation::AddCustomUnit(cfg.Str(E::oOutTitle, 23));
    // The in-use flag is the first byte of each analog-input entry.
    for (size_t at : {E::oAin1, E::oAin2, E::oAin3})
        if (cfg.U8(at) != 0) foundation::AddCustomUnit(cfg.Str(at + 1, 23));
}

// Writes the layout that ReadCustomUnitsFrom reads. Units beyond the twentieth are dropped and the
// count is lowered to match: 25 units are stored with a count of 20. Unused places stay zero.
std::vector<uint8_t> FillCustomUnitsPayload(const TTextIDstrDynArray& units) {
    std::vector<uint8_t> p(kCustomUnitsModuleLength, 0);
    const size_t n = std::min<size_t>(units.size(), 20);
    PutI32(p.data(), static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i)
        PutShortString(&p[4 + 31 * i], 30, units[i]);
    return p;
}

namespace {

// The records of the settings module (the handle stands at its data, pos).
bool ReadSettingsRecords(int handle, const std::string& fileName, int64_t pos, const TModuleHeader& mh,
                         TFileSettings& s, std::string* reason) {
    auto fail = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    // The module needs at least the two bytes of the technique code and must lie whole within the
    // file.
    if (mh.Length < 2 || pos + mh.Length > FileSizeByName(fileName)) return fail("settings module cut short");
    uint8_t code[2];
    if (!ReadExact(handle, code, 2)) return fail("short read");
    s.ExpCode = GetI16(code);
    InitCellCharacteristics(s.CellChar);
    if (!ReadCellCharRecord(handle, s.ExpCode, s.CellChar)) return fail("bad cell characteristics record");
    if (!ReadRecordOptions(handle, s.ExpCode, s.CellChar.U8(C::oAmplifier), s.RecordOptions))
        return fail("bad record options");
    if (!ReadInstrumentBlock(handle, s.Instrument)) return fail("seek failed");
    const int64_t p = FilePos(handle);
    uint8_t version = 0;
    int32_t length = 0;
    if (p < 0 || !ReadVersionedHead(handle, version, length) || length < 0)
        return fail("bad parameter block");
    // The stored length leaves out the version byte and the length itself, hence the 5. An empty
    // block of length 260 therefore ends at p + 265.
    const int64_t after = p + 5 + static_cast<int64_t>(length);
    if (after > pos + mh.Length || FileSeek(handle, after, 0) != after)
        return fail("bad parameter block length");
    if (!ReadAdvancedParams(handle, s.AdvParams)) return fail("bad advanced parameters");
    const int64_t q = FilePos(handle);
    // The converters of older parameter layouts are handed the Ewe range, which is why the
    // advanced parameters are read ahead of the block that precedes them in the file.
    float extras[2] = {s.AdvParams.F32(A::oEweMin), s.AdvParams.F32(A::oEweMax)};
    std::string why;
    if (q < 0 || FileSeek(handle, p, 0) != p ||
        !ReadTechParamBlock(catalogue::TechniqueTables(), handle, s.ExpCode, extras, s.Params, &why)) {
        if (reason) *reason = "parameter block: " + why;
        return false;
    }
    // Decoding the block left the handle before the advanced parameters, so it jumps to q, the end
    // of those, where the optional tagged blocks begin.
    if (FileSeek(handle, q, 0) != q || !SkipTag2Block(handle) || !ReadIRCompBlock(handle, s.IRComp))
        return fail("seek failed");
    return true;
}

} // namespace

bool LoadFileSettings(int handle, const TModuleTable& table, const std::string& fileName, TFileSettings& s,
                      std::string* reason) {
    auto fail = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    ClearParamRecord(s.Params);
    s.CustomUnits.clear();
    const TModuleEntry* settings = table.Find(kSetShort);
    if (!settings || !SeekToModule(handle, *settings)) return fail("no settings module");
    if (!ReadSettingsRecords(handle, fileName, settings->DataPos, settings->Header, s, reason)) return false;
    // The results of both calls are ignored on purpose of the load: a missing module leaves a
    // cleared configuration or an empty list.
    ReadExtDevFrom(handle, table, s.ExtDevice);
    ReadCustomUnitsFrom(handle, table, s.CustomUnits);
    return true;
}

bool LoadFileSettings(int& handle, const std::string& fileName, bool openFile, TFileSettings& s,
                      std::string* reason) {
    if (openFile) {
        TModuleTable table;
        // When the module table can't be read, an empty table is passed on; the load then clears
        // the records and fails with the same reason as for a file without settings.
        const bool ok = ReadModuleTable(fileName, fmRead, handle, table)
                            ? LoadFileSettings(handle, table, fileName, s, reason)
                            : LoadFileSettings(handle, TModuleTable{}, fileName, s, reason);
        CloseFileSafe(handle);
        return ok;
    }
    auto fail = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    ClearParamRecord(s.Params);
    s.CustomUnits.clear();
    int64_t pos = 0;
    TModuleHeader mh;
    if (!FindModule(fileName, kSetShort, {.OpenFile = false, .Rewind = true}, pos, mh, handle))
        return fail("no settings module");
    if (!ReadSettingsRecords(handle, fileName, pos, mh, s, reason)) return false;
    // These two open the file again by name, so the caller's handle is not moved by them.
    ReadExtDevFrom(fileName, s.ExtDevice);
    ReadCustomUnitsFrom(fileName, s.CustomUnits);
    return true;
}

bool LoadCellCharOfFile(const std::string& fileName, TCellCharacteristics& cell, int16_t& expCode) {
    int h = -1;
    int64_t pos = 0;
    TModuleHeader mh;
    uint8_t code[2];
    bool ok = FindModule(fileName, kSetShort, {}, pos, mh, h) && ReadExact(h, code, 2);
    if (ok) {
        // The code is handed out before the cell record is read, so expCode can be set even when
        // the function returns false.
        expCode = GetI16(code);
        ok = ReadCellCharRecord(h, expCode, cell);
    }
    CloseFileSafe(h);
    return ok;
}

// A result of 0 can mean an unreadable file as well as a stored flag of 0.
uint8_t ReadCellCharFlag(const std::string& fileName) {
    TCellCharacteristics cell;
    int16_t code = 0;
    return LoadCellCharOfFile(fileName, cell, code) ? cell.U8(C::oBatteryFlag) : 0;
}

bool LoadFileExtDevice(const std::string& fileName, TExtDevConfig& cfg) {
    return ReadExtDevFrom(fileName, cfg);
}

bool LoadFileCustomUnits(const std::string& fileName, TTextIDstrDynArray& units) {
    return ReadCustomUnitsFrom(fileName, units);
}

bool ReadCommentsModule(const std::string& fileName, std::string& text) {
    text.clear();
    int h = -1;
    int64_t pos = 0;
    TModuleHeader mh;
    // The length is checked against the file size before the text is sized by it, so a damaged
    // header can't ask for a huge buffer.
    bool ok = FindModule(fileName, kCommentShort, {}, pos, mh, h) && mh.Length >= 0 &&
              pos + mh.Length <= FileSizeByName(fileName);
    if (ok) {
        text.resize(static_cast<size_t>(mh.Length));
        ok = ReadExact(h, text.data(), text.size());
        // A short read would leave part of the comment in place, so the text is emptied again.
        if (!ok) text.clear();
    }
    CloseFileSafe(h);
    return ok;
}

} // namespace lu::datafiles
