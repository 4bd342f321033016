#pragma once
// The packed settings records that every channel, experiment, technique and data file carries: the
// advanced parameters, the IR-compensation block that follows them and the external-device
// configuration. They travel byte for byte between the device table, experiments, techniques, data
// files and the instrument, so each is kept as its bytes with accessors at the offsets the format
// fixes (little-endian, no gaps). The data files name the same records in their own namespace.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace lu::foundation {

template <size_t N> struct TPackedRecord {
    static constexpr size_t kSize = N;
    std::array<uint8_t, N> Bytes{};

    uint8_t U8(size_t off) const { return Bytes[off]; }
    int8_t I8(size_t off) const { return static_cast<int8_t>(Bytes[off]); }
    int16_t I16(size_t off) const { return static_cast<int16_t>(GetLE<uint16_t>(off)); }
    int32_t I32(size_t off) const { return static_cast<int32_t>(GetLE<uint32_t>(off)); }
    float F32(size_t off) const { return std::bit_cast<float>(GetLE<uint32_t>(off)); }
    // A length byte and at most `capacity` characters; a stored length beyond the field is cut.
    std::string Str(size_t off, size_t capacity) const {
        const size_t n = Bytes[off] < capacity ? Bytes[off] : capacity;
        return std::string(reinterpret_cast<const char*>(&Bytes[off + 1]), n);
    }
    void SetU8(size_t off, uint8_t v) { Bytes[off] = v; }
    void SetI8(size_t off, int8_t v) { Bytes[off] = static_cast<uint8_t>(v); }
    void SetI16(size_t off, int16_t v) { PutLE<uint16_t>(off, static_cast<uint16_t>(v)); }
    void SetI32(size_t off, int32_t v) { PutLE<uint32_t>(off, static_cast<uint32_t>(v)); }
    void SetF32(size_t off, float v) { PutLE<uint32_t>(off, std::bit_cast<uint32_t>(v)); }
    // Writes the text cut to `capacity`; the unused bytes of the field are zeroed.
    void SetStr(size_t off, size_t capacity, const std::string& s) {
        const size_t n = s.size() < capacity ? s.size() : capacity;
        std::memset(&Bytes[off], 0, capacity + 1);
        Bytes[off] = static_cast<uint8_t>(n);
        std::memcpy(&Bytes[off + 1], s.data(), n);
    }
    void Clear() { Bytes.fill(0); }
    bool operator==(const TPackedRecord&) const = default;

private:
    template <class U> U GetLE(size_t off) const {
        U v = 0;
        for (size_t i = 0; i < sizeof(U); ++i)
            v = static_cast<U>(v | static_cast<U>(Bytes[off + i]) << (8 * i));
        return v;
    }
    template <class U> void PutLE(size_t off, U v) {
        for (size_t i = 0; i < sizeof(U); ++i)
            Bytes[off + i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

// Advanced parameters (77 bytes): compliance, electrode connection, experiment limits (56 bytes at
// 6), Ewe control range, filtering, grounding, ultra-low-current option.
struct TAdvancedParams : TPackedRecord<77> {
    enum : size_t {
        oComplianceSet = 0,
        oComplianceOffset = 1, // int8, volts: the centre of the compliance
        oAutoCompliance = 2,
        oConnectionSet = 3,
        // 0 standard, 1 CE to ground, 2 +/-48 V, 3 -3/+14 V, 4 WE to ground, 255 unknown
        oConnectionMode = 4,
        oLimitsSet = 5,
        oLimits = 6,
        oEweRangeSet = 62,
        oEweMin = 63, // single, V
        oEweMax = 67, // single, V
        oFilterSet = 71,
        oFilter = 72,
        oGroundSet = 73,
        oGround = 74,
        oUlcSet = 75,
        oUlcHighSpeed = 76,
    };

    int8_t ComplianceCentre() const { return I8(oComplianceOffset); }
    void SetComplianceCentre(int8_t v) { SetI8(oComplianceOffset, v); }
    uint8_t ConnectionMode() const { return U8(oConnectionMode); }
    void SetConnectionMode(uint8_t v) { SetU8(oConnectionMode, v); }
    float EweCtrlMin() const { return F32(oEweMin); }
    float EweCtrlMax() const { return F32(oEweMax); }
    void SetEweCtrlRange(float minimum, float maximum) {
        SetF32(oEweMin, minimum);
        SetF32(oEweMax, maximum);
    }
};

// IR compensation (9 bytes, follows the advanced parameters): present, resistance (single, ohm),
// selected, 3 reserved.
struct TIRCompensation : TPackedRecord<9> {
    enum : size_t { oPresent = 0, oResistance = 1, oSelected = 5 };
};

// External device configuration (179 bytes): kind (2 = none), device (0 = none), the Analog OUT entry
// (in-use byte at 2, title at 3, mode and scale after it), then three 45-byte Analog IN entries at 44,
// 89 and 134, each beginning with its in-use byte followed by its title. Titles are string[23].
//
// The "inputs" of the accessors are the four entries in that order: 0 the Analog OUT entry (the
// device's main quantity), 1 to 3 the Analog IN entries.
struct TExtDevConfig : TPackedRecord<179> {
    enum : size_t {
        oKind = 0,
        oDevice = 1,
        oOutUsed = 2,
        oOutTitle = 3,
        oOutMode = 27,
        oOutMin = 28,
        oOutMax = 32,
        oQtyMin = 36,
        oQtyMax = 40,
        oAin1 = 44,
        oAin2 = 89,
        oAin3 = 134,
        kAinSize = 45,
        // Within an Analog IN entry.
        oAinTitle = 1,
        oAinVoltMin = 25,
        oAinVoltMax = 29,
        oAinQtyMin = 33,
        oAinQtyMax = 37,
        kTitleCapacity = 23,
        kInputCount = 4,
    };
    // In-use byte of each entry; its title follows it.
    static constexpr std::array<size_t, kInputCount> kInputFlagOffsets{oOutUsed, oAin1, oAin2, oAin3};

    uint8_t Kind() const { return U8(oKind); }
    // The device byte: 0 means no device of that kind is chosen.
    bool Enabled() const { return U8(oDevice) != 0; }
    bool InputFlag(size_t input) const; // input 0..3; false outside
    void SetInputFlag(size_t input, bool on);
    std::string InputTitle(size_t input) const; // empty outside; a corrupt length is cut to 23
    void SetInputTitle(size_t input, const std::string& title);
};

// Fills the pair with (centre - 10, centre + 10) V, then the model's own range where it has one
// (model 20 with connection mode 2: -50..50; 21 and 28..42: -3..14 with mode 3, else -3..10; ...).
void DefaultEweCtrlRange(float& minimum, float& maximum, int8_t complianceCentre, uint8_t connectionMode,
                         uint8_t modelCode);
// Zero-fills the record, then sets its Ewe control range for the model (-10..10 V for most); the
// range flag stays 0.
void ResetEweCtrlSettings(TAdvancedParams& rec, uint8_t modelCode);
void ClearNineByteRecord(TIRCompensation& rec);
// Zero-fills, then kind 2 (no external device).
void ClearExtDevConfig(TExtDevConfig& rec);
// Kind not 2, a device chosen, and at least one of the four in-use bytes set.
bool IsExtDevConfigUsed(const TExtDevConfig& rec);

} // namespace lu::foundation
