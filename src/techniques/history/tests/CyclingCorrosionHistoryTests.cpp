// Old blocks of the galvanostatic cycling (GCPL to GCPL7), battery discharge (CLD, CPW, APGC), corrosion
// polarization (LP, GC, CPP), pitting temperature (CPT, CPT2, DP) and multielectrode pitting (MPP, MPSP)
// techniques read through the data files' reader. Each converter's case says, current field by current
// field, where the value comes from in the old sweep (by old slot number), written from the layout
// history's mapping tables and not from the engine's tables; the old sweep itself is laid out by the
// old label set. Cell words:
//   oN, oA-B   old slot(s) unchanged          sN   old double as the nearest single
//   aN         |old single|                    nN/u/L  old value (a double rounded first) given unit u
//   U          the unit the last n gave                 and normalised with limit L
//   bV iV fV   constant byte, 32-bit integer, single     e1 e2  the two extras
//   sel/F/M/V  flag F 1: M (mV) in volts, "vs." 0; else V copied, 4
//   ei/F/M/V   flag F 1: M in volts, 3; else V, 4        lim/F/M/V  flag F 0: M in volts, 3; else V, 4
//   unlS/F/M/V flag F 0: M in volts, S; else V, 4
//   efel/F/M/V/G/K  flag F 0: M in volts plus current field K, 4 when flag G is 1 else 3; else V, 4
//   vs         the selector the last two-way word chose
#include "OldBlockBuilder.h"

#include "catalogue/ParamCodes.h"
#include "techniques/history/LayoutEngine.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace lu::history::test::cycling {
namespace {

constexpr int kSweeps = 4;
const uint8_t kFlagCycle[] = {1, 0, 2, 255};
const float kSmallSingles[] = {0.0004f, 0.0025f, 12.5f, 0.0f};
const double kSmallDoubles[] = {0.0005, 0.00025, 3.0, 0.0};

// What the old sweep holds in each slot, as the cells need it.
struct TOldValue {
    int Width = 0;
    uint8_t Type = 0;
    TTyped Stored{TTyped::U8};
    double Number = 0; // the byte, integer, single or double
};

struct TCellCase {
    const char* LabelSet;
    int Code;
    int Version;
    const char* Cells;
    int StoredCount = -1; // the block's NbParam; -1: the old layout's count
};

std::vector<std::string> Words(const std::string& text, char sep = ' ') {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string w;
    while (std::getline(ss, w, sep))
        if (!w.empty()) out.push_back(w);
    return out;
}

// Slots whose value a cell word treats specially: flags, normalised values, magnitudes.
struct TSlotRoles {
    std::map<int, char> Role; // 'f' flag, 'n' normalised, 'a' magnitude
};

TSlotRoles RolesOf(const std::string& cells) {
    TSlotRoles roles;
    for (const std::string& w : Words(cells)) {
        const std::vector<std::string> parts = Words(w, '/');
        if (w[0] == 'n' && parts.size() == 3) roles.Role[std::stoi(parts[0].substr(1))] = 'n';
        if (w[0] == 'a') roles.Role[std::stoi(w.substr(1))] = 'a';
        if (parts.size() >= 4 && w[0] != 'n') {
            roles.Role[std::stoi(parts[1])] = 'f';
            if (parts.size() == 6) roles.Role[std::stoi(parts[4])] = 'f';
        }
    }
    return roles;
}

std::vector<TOldValue> OldSweep(std::span<const TOldSlot> slots, const TSlotRoles& roles, int s) {
    std::vector<TOldValue> out;
    for (size_t i = 0; i < slots.size(); ++i) {
        const int slot = static_cast<int>(i);
        TOldValue v;
        v.Width = slots[i].Width;
        v.Type = slots[i].Type;
        const auto role = roles.Role.find(slot);
        const char r = role == roles.Role.end() ? ' ' : role->second;
        if (v.Width == 1) {
            v.Number = r == 'f' ? kFlagCycle[(slot + s) % 4] : SentinelByte(slot, s);
            v.Stored = u8(static_cast<int>(v.Number));
        } else if (v.Width == 8) {
            v.Number = r == 'n' ? kSmallDoubles[s] : SentinelDouble(slot, s);
            v.Stored = f64(v.Number);
        } else if (v.Type == catalogue::ptype::Integer || v.Type == catalogue::ptype::Cardinal) {
            v.Number = SentinelInt(slot, s);
            v.Stored = i32(static_cast<int32_t>(v.Number));
        } else {
            float f = SentinelSingle(slot, s);
            if (r == 'n') f = kSmallSingles[s];
            if (r == 'a' && s % 2) f = -f;
            v.Number = f;
            v.Stored = f32(f);
        }
        out.push_back(v);
    }
    return out;
}

float Volts(double mv) {
    return static_cast<float>(static_cast<double>(static_cast<float>(mv)) * 0.001);
}

// The current sweep the cells describe.
TSweepValues Expected(const std::string& cells, const std::vector<TOldValue>& old) {
    TSweepValues out;
    std::vector<double> fields; // value of each current field, for efel
    uint8_t unit = 0, selector = 0;
    auto put = [&](TTyped t, double v) {
        out.push_back(std::move(t));
        fields.push_back(v);
    };
    auto single = [&](float v) { put(f32(v), v); };
    for (const std::string& w : Words(cells)) {
        const std::vector<std::string> p = Words(w, '/');
        auto slot = [&](size_t i) { return old.at(static_cast<size_t>(std::stoi(p.at(i)))); };
        const char c = w[0];
        if (w == "U") {
            put(u8(unit), unit);
        } else if (w == "vs") {
            put(u8(selector), selector);
        } else if (w == "e1" || w == "e2") {
            single(kTestExtras[w == "e1" ? 0 : 1]);
        } else if (c == 'o') {
            const size_t dash = w.find('-');
            const int a = std::stoi(w.substr(1, dash - 1));
            const int b = dash == std::string::npos ? a : std::stoi(w.substr(dash + 1));
            for (int i = a; i <= b; ++i)
                put(old.at(static_cast<size_t>(i)).Stored, old.at(static_cast<size_t>(i)).Number);
        } else if (c == 's' && p.size() == 1) {
            single(static_cast<float>(old.at(static_cast<size_t>(std::stoi(w.substr(1)))).Number));
        } else if (c == 'a') {
            single(std::fabs(static_cast<float>(old.at(static_cast<size_t>(std::stoi(w.substr(1)))).Number)));
        } else if (c == 'n') {
            float v = static_cast<float>(old.at(static_cast<size_t>(std::stoi(p[0].substr(1)))).Number);
            unit = static_cast<uint8_t>(std::stoi(p[1]));
            datafiles::NormalizeValueUnit(v, unit, static_cast<uint8_t>(std::stoi(p[2])));
            single(v);
        } else if (c == 'b' && p.size() == 1) {
            put(u8(std::stoi(w.substr(1))), std::stoi(w.substr(1)));
        } else if (c == 'i') {
            put(i32(std::stoi(w.substr(1))), std::stoi(w.substr(1)));
        } else if (c == 'f') {
            single(std::stof(w.substr(1)));
        } else if (p.size() >= 4) {
            const uint8_t flag = static_cast<uint8_t>(slot(1).Number);
            const float mv = Volts(slot(2).Number);
            const float volts = static_cast<float>(slot(3).Number);
            bool milli = false;
            uint8_t when = 0;
            if (p[0] == "sel") milli = flag == 1, when = 0;
            if (p[0] == "ei") milli = flag == 1, when = 3;
            if (p[0] == "lim") milli = flag == 0, when = 3;
            if (p[0].rfind("unl", 0) == 0) milli = flag == 0, when = static_cast<uint8_t>(p[0][3] - '0');
            if (p[0] == "efel") {
                milli = flag == 0;
                when = slot(4).Number == 1 ? 4 : 3;
            }
            float v = milli ? mv : volts;
            if (milli && p[0] == "efel")
                v = static_cast<float>(static_cast<double>(mv) +
                                       fields.at(static_cast<size_t>(std::stoi(p[5]))));
            selector = milli ? when : 4;
            single(v);
        } else {
            ADD_FAILURE() << "unknown cell word " << w;
        }
    }
    return out;
}

// clang-format off
const TCellCase kCellCases[] = {
    // GCPL, GCPL6, GCPL7
    {"SetGCPLOldTitles0", 4, 0, "b0 n0/1/4 U b2 i1 b0 s1 o2 b6 o3 s4 o5 s6 f0 b1 e1 e2 n7/1/5 U s8 n9/1/5 U s10 s11 o12-13 s14 o15-17"},
    {"SetGCPLOldTitles1", 4, 1, "b0 n0/1/4 U b2 i1 b0 s1 o2 b6 o3 s4 o5 s6 n7/1/4 U e1 e2 n8/1/5 U s9 n10/1/5 U s11 s12 o13-14 s15 o16-18"},
    {"SetGCPLOldTitles1", 4, 3, "b0 n0/1/4 U b2 i1 b0 s1 o2 b6 o3 s4 o5 s6 n7/1/4 U e1 e2 n8/1/5 U s9 n10/1/5 U s11 s12 o13-14 s15 o16-18"},
    {"SetGCPLOldTitles2", 4, 2, "b0 o0 b1 b2 i1 b0 s1 o2-4 s5 o6 s7 o8 b1 e1 e2 n9/1/5 U s10 n11/1/5 U s12 s13 o14-15 s16 o17-19"},
    {"SetGCPLOldTitles2", 4, 3, "b0 o0 b1 b2 i1 b0 s1 o2-4 s5 o6 s7 o8 b1 e1 e2 n9/1/5 U s10 n11/1/5 U s12 s13 o14-15 s16 o17-19"},
    {"SetGCPLOldTitles3", 4, 3, "b0 o0-1 b2 i1 b0 o2-10 e1 e2 n11/1/5 U o12 n13/1/5 U o14-21"},
    {"SetGCPLOldTitles4", 4, 4, "b0 o0-1 b2 i1 b0 o2-10 e1 e2 o11-23"},
    {"SetGCPLOldTitles5", 4, 5, "b0 o0-2 i1 b0 o3-11 e1 e2 o12-24"},
    {"SetGCPLOldTitles6", 4, 6, "b0 o0-2 i1 b0 o3-26"},
    {"SetGCPLOldTitles6", 119, 0, "b0 o0-2 i1 b0 o3-26"},
    {"SetGCPLOldTitles6", 132, 0, "b0 o0-2 i1 b0 o3-26"},
    // GCPL2
    {"SetGCPL2OldTitles0", 12, 0, "b0 n0/1/4 U b2 i1 b0 s1 o5 b6 e1 e2 o2 s3 o4 n6/1/5 U s7 o8-9 s10 o11-12 s13 o14-16"},
    {"SetGCPL2OldTitles0", 12, 4, "b0 n0/1/4 U b2 i1 b0 s1 o5 b6 e1 e2 o2 s3 o4 n6/1/5 U s7 o8-9 s10 o11-12 s13 o14-16"},
    {"SetGCPL2OldTitles1", 12, 1, "b0 n0/1/4 U b2 i1 b0 s1 o5-6 e1 e2 o2 s3 o4 n7/1/5 U s8 o9-10 s11 o12-13 s14 o15-17"},
    {"SetGCPL2OldTitles2", 12, 2, "b0 o0-1 b2 i1 b0 o2 o6-7 e1 e2 o3-5 n8/1/5 U o9-18"},
    {"SetGCPL2OldTitles3", 12, 3, "b0 o0-1 b2 i1 b0 o2-4 e1 e2 o5-19"},
    {"SetGCPL2OldTitles4", 12, 4, "b0 o0-2 i1 b0 o3-5 e1 e2 o6-20"},
    {"SetGCPL2OldTitles5", 12, 5, "b0 o0-2 i1 b0 o3-22"},
    // GCPL3
    {"SetGCPL3OldTitles0", 19, 0, "b0 n0/1/4 U b2 i1 b0 s1 o5 b6 o2 s3 o4 o6 s7 n8/1/4 U e1 e2 n9/1/5 U s10 n11/1/5 U s12 o13-14 s15 o16-17 s18 o19-21"},
    {"SetGCPL3OldTitles0", 19, 5, "b0 n0/1/4 U b2 i1 b0 s1 o5 b6 o2 s3 o4 o6 s7 n8/1/4 U e1 e2 n9/1/5 U s10 n11/1/5 U s12 o13-14 s15 o16-17 s18 o19-21"},
    {"SetGCPL3OldTitles1", 19, 1, "b0 n0/1/4 U b2 i1 b0 s1 o5-6 o2 s3 o4 o7 s8 n9/1/4 U e1 e2 n10/1/5 U s11 n12/1/5 U s13 o14-15 s16 o17-18 s19 o20-22"},
    {"SetGCPL3OldTitles2", 19, 2, "b0 o0-1 b2 i1 b0 o2 o6-7 o3-5 o8-11 e1 e2 n12/1/5 U o13 n14/1/5 U o15-24"},
    {"SetGCPL3OldTitles3", 19, 3, "b0 o0-1 b2 i1 b0 o2-11 e1 e2 o12-26"},
    {"SetGCPL3OldTitles4", 19, 4, "b0 o0-2 i1 b0 o3-12 e1 e2 o13-27"},
    {"SetGCPL3OldTitles5", 19, 5, "b0 o0-2 i1 b0 o3-29"},
    // GCPL4, GCPL5
    {"SetGCPL4OldTitles0", 33, 0, "b0 n0/1/4 U b2 i1 b0 o4-5 o1 s2 o3 n6/1/4 U e1 e2 n7/1/5 U n8/2/4 U s9 n10/1/5 U s11 s12 o13-14 s15 o16-18"},
    {"SetGCPL4OldTitles1", 33, 1, "b0 o0-1 b2 i1 b0 o5-6 o2-4 o7-8 e1 e2 n9/1/5 U o10-12 n13/1/5 U o14-21"},
    {"SetGCPL4OldTitles2", 33, 2, "b0 o0-1 b2 i1 b0 o2-8 e1 e2 o9-23"},
    {"SetGCPL4OldTitles3", 33, 3, "b0 o0-2 i1 b0 o3-9 e1 e2 o10-24"},
    {"SetGCPL4OldTitles4", 33, 4, "b0 o0-2 i1 b0 o3-26"},
    {"SetGCPL5OldTitles0", 37, 0, "b0 o0-2 i1 b0 o3-12 e1 e2 o13-25"},
    {"SetGCPL5OldTitles1", 37, 1, "b0 o0-2 i1 b0 o3-27"},
    // CLD, CPW, APGC
    {"SetCLDOldTitles0", 35, 0, "o0-2 o9-10 e1 e2 o3 n4/1/5 U o5-6 n7/1/5 U o8 o11-15"},
    {"SetCLDOldTitles1", 35, 1, "o0-4 e1 e2 o5-17"},
    {"SetCPWOldTitles0", 36, 0, "o0-7 e1 e2 o8-22"},
    {"SetAPGC1OldTitles0", 16, 0, "n0/1/4 U s1 n2/1/4 U s3 o12 b6 e1 e2 s4 o5-6 n7/1/5 U o8-10 s11 s13 o14-15 s16 o17-19"},
    {"SetAPGC1OldTitles0", 16, 2, "n0/1/4 U s1 n2/1/4 U s3 o12 b6 e1 e2 s4 o5-6 n7/1/5 U o8-10 s11 s13 o14-15 s16 o17-19"},
    {"SetAPGC1OldTitles1", 16, 1, "n0/1/4 U s1 n2/1/4 U s3 o12-13 e1 e2 s4 o5-6 n7/1/5 U o8-10 s11 s14 o15-16 s17 o18-20"},
    {"SetAPGC1OldTitles2", 16, 2, "o0-5 o14-15 e1 e2 o6-8 n9/1/5 U o10-13 o16-22"},
    {"SetAPGC1OldTitles3", 16, 3, "o0-7 e1 e2 o8-23"},
    // LP, GC, CPP
    {"SetLPOldTitles0", 32, 0, "s0 o1-3 a4 sel/7/8/9 vs sel/10/11/12 vs b0 n13/2/4 U o14 b100 i1 e1 e2 o15-16"},
    {"SetLPOldTitles1", 32, 1, "o0-3 a4 sel/7/8/9 vs sel/10/11/12 vs b0 o13-15 b100 i1 e1 e2 o16-17"},
    {"SetLPOldTitles2", 32, 2, "o0-14 e1 e2 o15-16"},
    {"SetGCOldTitles0", 2, 0, "s0 o1-2 s3 a4 sel/7/8/10 vs o11 b4 b1 f0 b1 f0 b100 i1 e1 e2 o12-14 o15 b4"},
    {"SetGCOldTitles0", 2, 1, "s0 o1-2 s3 a4 sel/7/8/10 vs o11 b4 b1 f0 b1 f0 b100 i1 e1 e2 o12-14 o15 b4"},
    {"SetGCOldTitles1", 2, 1, "o0-14 e1 e2 o15-19"},
    {"SetCPPOldTitles0", 23, 0, "s0 o1-2 s3 a4 unl0/7/9/8 vs unl3/10/12/11 vs n13/2/4 U s14 e1 e2 o15-16 b0 n17/2/4 U s18 b100 i1 o19-20 efel/21/23/22/10/7 vs n24/2/4 U"},
    {"SetCPPOldTitles1", 23, 1, "o0-3 a4 unl0/7/9/8 vs unl3/10/12/11 vs o13-15 e1 e2 o16-17 b0 o18-20 b100 i1 o21-22 efel/23/25/24/10/7 vs o26-27"},
    {"SetCPPOldTitles2", 23, 2, "o0-11 e1 e2 o12-25"},
    // CPT, CPT2, DP
    {"SetCPTOldTitles0", 17, 0, "o0-1 s2 s3 o4-5 s6 a7 f0 b0 o10 b4 s11 o12 b1 s13 n14/1/4 U s15 b0 n16/2/4 U s17 b100 i1 e1 e2 o18-27 s28 s29 o30-31 s32"},
    {"SetCPTOldTitles0", 17, 2, "o0-1 s2 s3 o4-5 s6 a7 f0 b0 o10 b4 s11 o12 b1 s13 n14/1/4 U s15 b0 n16/2/4 U s17 b100 i1 e1 e2 o18-27 s28 s29 o30-31 s32"},
    {"SetCPTOldTitles1", 17, 1, "o0-1 s2 s3 o4-5 s6 a7 f0 b0 o10 b4 s11 o12-13 s14 o15-17 b0 o18-20 b100 i1 e1 e2 o21-30 s31 s32 o33-34 s35"},
    {"SetCPTOldTitles2", 17, 2, "o0-1 s2 s3 o4-5 s6 o7-11 s12 o13-24 e1 e2 o25-34 s35 s36 o37-38 s39"},
    {"SetCPT2OldTitles0", 31, 0, "o0-6 a7 sel/10/11/12 vs ei/13/14/15 vs b0 n16/2/4 U o17 b100 i1 a18 o19-21 n22/2/4 U o23 n24/1/4 U b0 n25/2/4 U o26-29"},
    {"SetCPT2OldTitles0", 31, 1, "o0-6 a7 sel/10/11/12 vs ei/13/14/15 vs b0 n16/2/4 U o17 b100 i1 a18 o19-21 n22/2/4 U o23 n24/1/4 U b0 n25/2/4 U o26-29"},
    {"SetCPT2OldTitles1", 31, 1, "o0-6 a7 sel/10/11/12 vs ei/13/14/15 vs b0 o16-18 b100 i1 o19-27 b0 o28-33"},
    {"SetDPOldTitles0", 20, 0, "s0 o1-2 s3 sel/4/5/6 vs s7 b0 n8/2/4 U s9 s9 s10 o11-12 s13 a14 sel/17/18/19 vs lim/20/22/21 vs b0 n23/2/4 U s24 b100 i1 n25/2/4 U s26 e1 e2 o27-28"},
    {"SetDPOldTitles0", 20, 1, "s0 o1-2 s3 sel/4/5/6 vs s7 b0 n8/2/4 U s9 s9 s10 o11-12 s13 a14 sel/17/18/19 vs lim/20/22/21 vs b0 n23/2/4 U s24 b100 i1 n25/2/4 U s26 e1 e2 o27-28"},
    {"SetDPOldTitles1", 20, 1, "o0-3 sel/4/5/6 vs o7 b0 o8-10 o10 o11-14 a15 sel/18/19/20 vs lim/21/23/22 vs b0 o24-26 b100 i1 o27-29 e1 e2 o30-31"},
    {"SetDPOldTitles2", 20, 2, "o0-29 e1 e2 o30-31"},
    // MPP, MPSP
    {"SetMPPOldTitles0", 1, 0, "s0 o1 o2 s3 a4 sel/7/8/10 vs o11 b4 b0 n12/2/4 U s13 b100 i1 n14/2/4 U s15 e1 e2 o16 o17"},
    {"SetMPPOldTitles1", 1, 1, "s0 o1-2 s3 a4 sel/7/8/9 vs lim/10/12/11 vs b0 n13/2/4 U s14 b100 i1 n15/2/4 U s16 e1 e2 o17-18"},
    {"SetMPPOldTitles2", 1, 2, "o0-3 a4 sel/7/8/9 vs lim/10/12/11 vs b0 o13-15 b100 i1 o16-18 e1 e2 o19-20"},
    {"SetMPPOldTitles3", 1, 3, "o0-17 e1 e2 o18-19"},
    // MPP is chosen by its version byte alone, GCPL4 version 0 whatever count it stores.
    {"SetMPPOldTitles2", 1, 2, "o0-3 a4 sel/7/8/9 vs lim/10/12/11 vs b0 o13-15 b100 i1 o16-18 e1 e2 o19-20", 18},
    {"SetGCPL4OldTitles0", 33, 0, "b0 n0/1/4 U b2 i1 b0 o4-5 o1 s2 o3 n6/1/4 U e1 e2 n7/1/5 U n8/2/4 U s9 n10/1/5 U s11 s12 o13-14 s15 o16-18", 30},
    {"SetMPSPOldTitles0", 7, 0, "s0 o1-2 s3 sel/4/5/7 vs s8 b0 n9/2/4 U s10 s10 n11/2/4 U s12 e1 e2 o13-14"},
    {"SetMPSPOldTitles0", 7, 2, "s0 o1-2 s3 sel/4/5/7 vs s8 b0 n9/2/4 U s10 s10 n11/2/4 U s12 e1 e2 o13-14"},
    {"SetMPSPOldTitles1", 7, 1, "o0-3 sel/4/5/7 vs o8 b0 o9-11 o11 o12-14 e1 e2 o15-16"},
    {"SetMPSPOldTitles2", 7, 2, "o0-14 e1 e2 o15-16"},
};
// clang-format on

using CyclingCorrosionHistory = OldBlockTest;

// Every older layout of these families, four sweeps each, read as the code and version byte say
// (a second version byte where the stored count takes the block to that layout whatever its version).
TEST_F(CyclingCorrosionHistory, EveryOlderLayoutGivesTheMappedBlock) {
    for (const TCellCase& c : kCellCases) {
        SCOPED_TRACE(::testing::Message() << c.LabelSet << " code " << c.Code << " version " << c.Version);
        const TLabelSet* set = FindLabelSet(c.LabelSet);
        ASSERT_NE(set, nullptr);
        const std::span<const TOldSlot> slots = LabelSetSlots(*set);
        const TSlotRoles roles = RolesOf(c.Cells);
        std::vector<TSweepValues> old, cur;
        for (int s = 0; s < kSweeps; ++s) {
            const std::vector<TOldValue> values = OldSweep(slots, roles, s);
            TSweepValues stored;
            for (const TOldValue& v : values)
                stored.push_back(v.Stored);
            old.push_back(stored);
            cur.push_back(Expected(c.Cells, values));
        }
        ExpectConverted(c.Code, static_cast<uint8_t>(c.Version), static_cast<int16_t>(slots.size()), old,
                        cur);
    }
}

// Named values: an old sweep of sentinels with some slots set, and the current fields that follow.
struct TPointCase {
    const char* LabelSet;
    int Code;
    int Version;
    const char* Old;     // "slot=value ..."
    const char* Current; // "field=value ..."
};

// clang-format off
const TPointCase kPointCases[] = {
    // GCPL: "Is (mA)" normalised from layout 1 on, not in layout 2.
    {"SetGCPLOldTitles1", 4, 1, "0=0.0004", "1=0.4 2=2"},
    {"SetGCPLOldTitles2", 4, 2, "0=0.0004", "1=0.0004 2=1"},
    {"SetGCPLOldTitles0", 4, 0, "", "13=0 14=1 0=0 3=2 4=1 5=0 8=6"},
    // GCPL2, GCPL3: "Is (mA)" of versions 0 and 1, "t1 (h:m:s)" the nearest single.
    {"SetGCPL2OldTitles0", 12, 0, "0=0.0005 1=0.1234567890123", "1=0.5 2=2 6=0.1234567890123"},
    {"SetGCPL2OldTitles1", 12, 1, "0=0.0005 1=3723.3", "1=0.5 2=2 6=3723.3"},
    {"SetGCPL3OldTitles0", 19, 0, "0=0.0005", "1=0.5 2=2"},
    {"SetGCPL3OldTitles1", 19, 1, "0=0.0005", "1=0.5 2=2"},
    {"SetGCPL2OldTitles5", 12, 5, "6=-0.25 7=1.75", "9=-0.25 10=1.75 0=0 4=1 5=0"},
    // GCPL4 version 0: "dI (\xB5A)" from unit 2, currents from unit 1, charges from unit 1 with limit 5.
    {"SetGCPL4OldTitles0", 33, 0, "8=0.0002 0=0.0005 6=0.0025 7=0.00002 10=0.0000004",
     "17=0.2 18=3 1=0.5 2=2 11=2.5 12=2 15=0.02 16=2 20=0.4 21=3"},
    // GCPL4 version 1 keeps its unit bytes; only the charges are normalised.
    {"SetGCPL4OldTitles1", 33, 1, "0=0.0005 1=1 7=0.0005 8=1 10=0.0002 11=2 9=0.0005 13=0.0005",
     "1=0.0005 2=1 11=0.0005 12=1 17=0.0002 18=2 15=0.5 16=2 20=0.5 21=2"},
    // CLD version 0: charges normalised, "R" and "unit R" copied.
    {"SetCLDOldTitles0", 35, 0, "0=0.0005 1=1 4=0.0005 7=0.0000002", "0=0.0005 1=1 8=0.5 9=2 12=0.2 13=3"},
    // APGC versions 0 and 1: currents and "dQM" normalised; layout 0 gets "Bandwidth" 6.
    {"SetAPGC1OldTitles0", 16, 0, "0=0.0005 2=0.0025 7=0.0000004 1=12.5", "0=0.5 1=2 3=2.5 4=2 13=0.4 14=3 7=6 2=12.5"},
    {"SetAPGC1OldTitles1", 16, 1, "0=0.0005 2=0.0025 7=0.0000004 13=3", "0=0.5 1=2 3=2.5 4=2 13=0.4 14=3 7=3"},
    // LP, GC: the start and limit potentials by "use <Eoc> + ..." (2 counts as not set).
    {"SetLPOldTitles0", 32, 0, "7=1 8=25 10=1 11=-40", "5=0.025 6=0 7=-0.04 8=0 9=0 13=100 14=1"},
    {"SetLPOldTitles0", 32, 0, "7=0 9=1.75 10=2 12=1.5", "5=1.75 6=4 7=1.5 8=4"},
    {"SetLPOldTitles1", 32, 1, "7=2 9=1.75 10=1 11=25", "5=1.75 6=4 7=0.025 8=0 9=0 13=100 14=1"},
    {"SetGCOldTitles0", 2, 0, "7=1 8=25", "5=0.025 6=0"},
    {"SetGCOldTitles0", 2, 0, "7=2 10=0.5 11=0.25 15=0.75",
     "5=0.5 6=4 7=0.25 8=4 20=0.75 21=4 9=1 10=0 11=1 12=0 13=100 14=1"},
    // CPP: the three potentials of layouts 0 and 1; a flag of 2 selects the stored volts.
    {"SetCPPOldTitles0", 23, 0, "7=0 10=0 21=0 9=-10 12=200 23=50", "5=-0.01 6=0 7=0.2 8=3 24=0.25 25=3"},
    {"SetCPPOldTitles1", 23, 1, "10=1 11=1.5 23=0 25=-100", "7=1.5 8=4 24=1.4 25=4"},
    {"SetCPPOldTitles1", 23, 1, "10=1 11=1.5 23=1 24=0.75", "7=1.5 8=4 24=0.75 25=4"},
    {"SetCPPOldTitles0", 23, 0, "7=2 8=0.3 10=2 11=0.6 21=0 23=50", "5=0.3 6=4 7=0.6 8=4 24=0.65 25=3"},
    // Scan rates keep their value and lose their sign, "dE/dt (mV/mn)" into "dE/dt (mV/s)" included.
    {"SetCPPOldTitles0", 23, 0, "4=30", "4=30"},
    {"SetCPPOldTitles1", 23, 1, "4=-30", "4=30"},
    {"SetLPOldTitles0", 32, 0, "4=-3", "4=3"},
    {"SetGCOldTitles0", 2, 0, "4=-3", "4=3"},
    // CPT: fixed start, "It" not normalised, "Ic" and "dIp" normalised.
    {"SetCPTOldTitles0", 17, 0, "12=0.0005 14=0.0005 16=0.0002",
     "8=0 9=0 11=4 13=0.0005 14=1 16=0.5 17=2 20=0.2 21=3 19=0 23=100 24=1"},
    {"SetCPTOldTitles0", 17, 0, "7=-2", "7=2"},
    {"SetCPTOldTitles1", 17, 1, "7=-2", "7=2"},
    {"SetCPTOldTitles2", 17, 2, "7=-2", "7=-2"},
    {"SetCPT2OldTitles0", 31, 0, "7=-2 18=-4", "7=2 18=4"},
    {"SetCPT2OldTitles1", 31, 1, "7=-2 19=-4", "7=2 18=-4"},
    {"SetCPT2OldTitles0", 31, 0, "10=1 11=50 13=1 14=-200", "8=0.05 9=0 10=-0.2 11=3"},
    {"SetCPT2OldTitles1", 31, 1, "10=2 12=0.4 13=0 15=0.9", "8=0.4 9=4 10=0.9 11=4"},
    {"SetCPT2OldTitles1", 31, 1, "10=0 12=0.4", "8=0.4 9=4"},
    // DP: "Ef (V)" by "use EL", "dta (s)" from "dts (s)", scan rate signs.
    {"SetDPOldTitles0", 20, 0, "20=0 22=150 9=2.5", "19=0.15 20=3 10=2.5 11=2.5"},
    {"SetDPOldTitles0", 20, 0, "20=1 21=1.2", "19=1.2 20=4"},
    {"SetDPOldTitles1", 20, 1, "21=0 23=150 10=2.5", "19=0.15 20=3 10=2.5 11=2.5"},
    {"SetDPOldTitles1", 20, 1, "21=1 22=1.2", "19=1.2 20=4"},
    {"SetDPOldTitles0", 20, 0, "14=-2", "16=2"},
    {"SetDPOldTitles1", 20, 1, "15=-2", "16=2"},
    {"SetDPOldTitles2", 20, 2, "16=-2", "16=-2"},
    // MPP, MPSP.
    {"SetMPPOldTitles0", 1, 0, "7=1 8=20 9=1 11=0.7", "5=0.02 6=0 7=0.7 8=4"},
    {"SetMPPOldTitles0", 1, 0, "7=0 9=0 10=0.3 11=0.7", "5=0.3 6=4 7=0.7 8=4"},
    {"SetMPPOldTitles1", 1, 1, "10=0 12=300", "7=0.3 8=3"},
    {"SetMPPOldTitles1", 1, 1, "10=1 11=0.8", "7=0.8 8=4"},
    {"SetMPPOldTitles2", 1, 2, "10=0 12=300", "7=0.3 8=3"},
    {"SetMPPOldTitles0", 1, 0, "12=0.0002 14=0.0002", "10=0.2 11=3 15=0.2 16=3"},
    {"SetMPPOldTitles1", 1, 1, "13=0.0002 15=0.0002", "10=0.2 11=3 15=0.2 16=3"},
    {"SetMPPOldTitles0", 1, 0, "4=-5", "4=5"},
    {"SetMPPOldTitles1", 1, 1, "4=-5", "4=5"},
    {"SetMPPOldTitles2", 1, 2, "4=-5", "4=5"},
    {"SetMPPOldTitles3", 1, 3, "4=-5", "4=-5"},
    {"SetMPSPOldTitles0", 7, 0, "10=4.5 4=1 5=30", "10=4.5 11=4.5 7=0 4=0.03 5=0"},
    {"SetMPSPOldTitles1", 7, 1, "11=4.5 4=0 7=0.2", "10=4.5 11=4.5 7=0 4=0.2 5=4"},
};
// clang-format on

std::map<int, double> Assignments(const std::string& text) {
    std::map<int, double> out;
    for (const std::string& w : Words(text)) {
        const size_t eq = w.find('=');
        out[std::stoi(w.substr(0, eq))] = std::stod(w.substr(eq + 1));
    }
    return out;
}

double CurrentField(int code, const std::vector<uint8_t>& sweep, int field) {
    const uint8_t* p =
        sweep.data() + catalogue::StepSize(code, field, catalogue::TechniqueTables().PARAM_TYPE_FILE);
    switch (catalogue::ParamTypeSize(code, field, catalogue::TechniqueTables().PARAM_TYPE_FILE)) {
    case 1:
        return p[0];
    case 4:
        if (catalogue::TechniqueTables().PARAM_TYPE_FILE[code][field] == catalogue::ptype::Integer)
            return datafiles::GetI32(p);
        return datafiles::GetF32(p);
    default:
        return datafiles::GetF64(p);
    }
}

TEST_F(CyclingCorrosionHistory, NamedValuesComeOutAsTheLayoutHistorySays) {
    for (const TPointCase& c : kPointCases) {
        SCOPED_TRACE(::testing::Message() << c.LabelSet << " version " << c.Version << " [" << c.Old << "]");
        const std::span<const TOldSlot> slots = LabelSetSlots(*FindLabelSet(c.LabelSet));
        const std::map<int, double> set = Assignments(c.Old);
        TSweepValues old;
        for (const TOldValue& v : OldSweep(slots, {}, 0)) {
            const auto it = set.find(static_cast<int>(old.size()));
            if (it == set.end())
                old.push_back(v.Stored);
            else if (v.Width == 1)
                old.push_back(u8(static_cast<int>(it->second)));
            else if (v.Width == 8)
                old.push_back(f64(it->second));
            else
                old.push_back(f32(static_cast<float>(it->second)));
        }
        datafiles::TParamBlock block;
        std::string reason;
        ASSERT_TRUE(ReadStored(
            c.Code,
            StoredBlock(static_cast<uint8_t>(c.Version), 1, static_cast<int16_t>(slots.size()), {old}), block,
            &reason))
            << reason;
        for (const auto& [field, want] : Assignments(c.Current)) {
            const double got = CurrentField(c.Code, block.pBuf, field);
            EXPECT_NEAR(got, static_cast<float>(want), 1e-6 * std::fabs(want) + 1e-12)
                << "current field " << field;
        }
    }
}

// The reader's choice where a stored count or a version byte alone decides, and blocks it reads as
// current: the current version, a version with no entry, the copies and techniques without older
// layouts.
TEST_F(CyclingCorrosionHistory, BlocksWithoutAnEntryAreReadAsCurrent) {
    struct TCase {
        int Code;
        int Version;
    };
    const TCase cases[] = {{4, 7},   {4, 200}, {119, 3}, {119, 7}, {132, 200}, {12, 6}, {19, 9},
                           {33, 5},  {37, 2},  {35, 2},  {36, 1},  {16, 4},    {32, 3}, {2, 2},
                           {23, 3},  {17, 3},  {31, 2},  {20, 3},  {1, 4},     {7, 3},  {108, 0},
                           {108, 2}, {110, 1}, {102, 0}, {103, 5}, {104, 200}, {105, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.Code << " version " << c.Version);
        const int count = catalogue::TechniqueTables().NB_PARAM_GRID[c.Code];
        const int size = catalogue::StepSize(c.Code, count, catalogue::TechniqueTables().PARAM_TYPE_FILE);
        ASSERT_GT(size, 0);
        std::vector<TSweepValues> sweeps(2);
        for (int s = 0; s < 2; ++s)
            for (int b = 0; b < size; ++b)
                sweeps[static_cast<size_t>(s)].push_back(u8((b * 7 + s) & 0xFF));
        ExpectConverted(c.Code, static_cast<uint8_t>(c.Version), static_cast<int16_t>(count), sweeps, sweeps);
        // One byte short, or a length that fits no layout: the read fails.
        std::vector<uint8_t> bytes =
            StoredBlock(static_cast<uint8_t>(c.Version), 2, static_cast<int16_t>(count), sweeps);
        bytes.pop_back();
        datafiles::TParamBlock block;
        EXPECT_FALSE(ReadStored(c.Code, bytes, block));
        sweeps[1].pop_back();
        EXPECT_FALSE(ReadStored(
            c.Code, StoredBlock(static_cast<uint8_t>(c.Version), 2, static_cast<int16_t>(count), sweeps),
            block));
    }
}

// An older block one byte short, or with sweeps of another size than its layout's, fails the read.
TEST_F(CyclingCorrosionHistory, OlderBlocksOfTheWrongSizeFail) {
    const char* sets[] = {
        "SetGCPLOldTitles0",  "SetGCPL2OldTitles0", "SetGCPL3OldTitles2", "SetGCPL4OldTitles0",
        "SetGCPL5OldTitles0", "SetCLDOldTitles0",   "SetCPWOldTitles0",   "SetAPGC1OldTitles1",
        "SetLPOldTitles2",    "SetGCOldTitles1",    "SetCPPOldTitles0",   "SetCPTOldTitles1",
        "SetCPT2OldTitles1",  "SetDPOldTitles2",    "SetMPPOldTitles3",   "SetMPSPOldTitles1"};
    for (const char* name : sets) {
        SCOPED_TRACE(name);
        const TLabelSet* set = FindLabelSet(name);
        const std::span<const TOldSlot> slots = LabelSetSlots(*set);
        const int version = name[std::strlen(name) - 1] - '0';
        TSweepValues sweep;
        for (const TOldValue& v : OldSweep(slots, {}, 0))
            sweep.push_back(v.Stored);
        std::vector<uint8_t> bytes =
            StoredBlock(static_cast<uint8_t>(version), 2, static_cast<int16_t>(slots.size()), {sweep, sweep});
        datafiles::TParamBlock block;
        std::string reason;
        ASSERT_TRUE(ReadStored(set->Codes[0], bytes, block, &reason)) << reason;
        bytes.pop_back();
        EXPECT_FALSE(ReadStored(set->Codes[0], bytes, block));
        sweep.pop_back();
        EXPECT_FALSE(ReadStored(
            set->Codes[0],
            StoredBlock(static_cast<uint8_t>(version), 2, static_cast<int16_t>(slots.size()), {sweep, sweep}),
            block));
    }
}

// Called directly with an old record of another count, a converter shows the conversion check's
// message and leaves the new block as it was.
TEST_F(CyclingCorrosionHistory, ADirectCallWithAnotherOldCountWritesNothing) {
    struct TCase {
        const char* Name;
        int OldCount;
        const char* Message;
    };
    const TCase cases[] = {
        {"CopyGCPL2param3_6", 21, "CopyGCPL2param3_6() oparam.NbParam = 21 <> 20 !"},
        {"CopyGCPL4param0_5", 30, "CopyGCPL4param0_5() oparam.NbParam = 30 <> 19 !"},
    };
    for (const TCase& c : cases) {
        const TConverterRecord* r = FindConverterRecord(c.Name);
        ASSERT_NE(r, nullptr);
        datafiles::TParamBlock o, n;
        o.NbSweep = n.NbSweep = 1;
        o.NbParam = static_cast<int16_t>(c.OldCount);
        n.NbParam = r->NbParam;
        o.pBuf.assign(r->OldSweepSize, 0x11);
        o.BufSize = r->OldSweepSize;
        n.pBuf.assign(r->SweepSize, 0xAA);
        n.BufSize = r->SweepSize;
        EXPECT_FALSE(FindLayoutConverter(c.Name)(n, o, r->SweepSize, r->OldSweepSize, kTestExtras));
        EXPECT_EQ(n.pBuf, std::vector<uint8_t>(r->SweepSize, 0xAA));
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{c.Message});
        Boxes.Clear();
    }
}

// The layout-6 set of GCPL writes the rows of GCPL, GCPL6 and GCPL7, every other GCPL set GCPL's row
// only; the oldest sets of several techniques give the kinds of "I Range" and "Bandwidth" alone.
TEST_F(CyclingCorrosionHistory, LabelSetsWriteTheirRows) {
    auto t = std::make_unique<TOldTitleTables>();
    for (auto& row : t->Kinds)
        for (uint8_t& k : row)
            k = 77;
    FillLabelSet(*FindLabelSet("SetGCPLOldTitles6"), *t);
    for (int code : {4, 119, 132}) {
        EXPECT_EQ(t->Counts[code], 27);
        EXPECT_EQ(t->Titles[code][12], "E range min (V)");
        EXPECT_EQ(t->Kinds[code][2], 20);
    }
    FillLabelSet(*FindLabelSet("SetGCPLOldTitles1b"), *t);
    EXPECT_EQ(t->Counts[4], 19);
    EXPECT_EQ(t->Titles[4][3], "dU1 (mV)");
    EXPECT_EQ(t->Titles[4][7], "Im (mA)");
    EXPECT_EQ(t->Kinds[4][2], 8);
    EXPECT_EQ(t->Kinds[4][3], 1); // left by the layout-6 set
    EXPECT_EQ(t->Counts[119], 27);
    struct TCase {
        const char* Set;
        int Code;
        int IRange;
    };
    for (const TCase& c : {TCase{"SetCPTOldTitles0", 17, 18}, TCase{"SetCPT2OldTitles0", 31, 28},
                           TCase{"SetDPOldTitles0", 20, 27}, TCase{"SetMPSPOldTitles0b", 7, 13},
                           TCase{"SetGCPLOldTitles2", 4, 2}}) {
        SCOPED_TRACE(c.Set);
        FillLabelSet(*FindLabelSet(c.Set), *t);
        for (int i = 0; i < t->Counts[c.Code]; ++i) {
            const int want = i == c.IRange ? 8 : i == c.IRange + 1 ? 9 : -1;
            if (want >= 0) {
                EXPECT_EQ(t->Kinds[c.Code][i], want) << i;
            } else if (c.Code != 4) {
                EXPECT_EQ(t->Kinds[c.Code][i], 77) << i;
            }
        }
    }
    EXPECT_EQ(t->Titles[7][14], "filter");
}

// The order in which the text reader tries the old label sets of each code (the set names without
// "Set" and "OldTitles"), and the converter each set goes with.
TEST_F(CyclingCorrosionHistory, TextAttemptsInTheirOrder) {
    struct TCase {
        int Code;
        const char* Order;
    };
    const TCase cases[] = {
        {4, "GCPL6 GCPL5 GCPL4 GCPL3 GCPL2 GCPL1 GCPL1b GCPL0"},
        {119, "GCPL6 GCPL5 GCPL4 GCPL3 GCPL2 GCPL1 GCPL1b GCPL0"},
        {132, "GCPL6 GCPL5 GCPL4 GCPL3 GCPL2 GCPL1 GCPL1b GCPL0"},
        {12, "GCPL25 GCPL24 GCPL23 GCPL22 GCPL21 GCPL20 GCPL20b"},
        {19, "GCPL35 GCPL34 GCPL33 GCPL32 GCPL31 GCPL30 GCPL30b"},
        {33, "GCPL44 GCPL43 GCPL42 GCPL41 GCPL40"},
        {37, "GCPL51 GCPL50"},
        {35, "CLD1 CLD0"},
        {36, "CPW0"},
        {16, "APGC13 APGC12 APGC11 APGC10 APGC10b"},
        {32, "LP2 LP1 LP0"},
        {2, "GC1 GC0"},
        {23, "CPP2 CPP1b CPP1 CPP0"},
        {17, "CPT2 CPT1 CPT0"},
        {31, "CPT21 CPT20"},
        {20, "DP2 DP1 DP0"},
        {1, "MPP3 MPP2 MPP1 MPP1b MPP0"},
        {7, "MPSP2 MPSP1 MPSP0 MPSP0b"},
        {108, ""},
        {110, ""},
        {102, ""},
        {105, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        std::string order;
        for (const TResolvedAttempt& a : TextAttempts(c.Code)) {
            ASSERT_NE(a.LabelSet, nullptr);
            ASSERT_NE(a.Converter, nullptr);
            const std::string set = a.LabelSet->Name;
            const size_t titles = set.find("OldTitles");
            const std::string technique = set.substr(3, titles - 3);
            std::string version = set.substr(titles + 9);
            if (!order.empty()) order += ' ';
            order += technique + version;
            // The converter of a set is the one of its technique and layout version.
            if (version.back() == 'b') version.pop_back();
            EXPECT_EQ(std::string(a.Converter->Name).rfind("Copy" + technique + "param" + version + "_", 0),
                      0u)
                << a.Converter->Name;
        }
        EXPECT_EQ(order, c.Order);
    }
}

} // namespace
} // namespace lu::history::test::cycling
