// The library records' layout, the catalogue of models, amplifiers and current ranges, the channel
// selection and the address check.
#include "foundation/GlobalTables.h"
#include "foundation/Services.h"
#include "foundation/UserSettings.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/LuChSelection.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/MessageTransport.h"

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace lu::instruments;

// Pins the records' sizes and field offsets at compile time, then checks the lookup, selection and
// validation functions at run time. Many tests walk a table of cases and stream the failing case
// into the message, so a new rule is added as a row. The lookups take plain codes and names, while
// the range rows, group leads and cell characteristics rest on shared global tables. The tests
// that change those tables set them up first and restore or release them at the end, since the
// state would otherwise reach later tests.
static_assert(sizeof(TDeviceInfos) == 44);
static_assert(sizeof(TChannelInfos) == 76);
static_assert(sizeof(TCurrentValues) == 76);
static_assert(sizeof(THardwareConf) == 8);
static_assert(sizeof(TDataInfos) == 40);
// The total size would not notice two fields swapped or padding moved, so the tail is pinned too:
// StartTime fills bytes 28 to 35 at most, and MUXPad starts at 36 of 40.
static_assert(offsetof(TDataInfos, StartTime) == 28);
static_assert(offsetof(TDataInfos, MUXPad) == 36);
static_assert(sizeof(TVqcParam) == 76);
static_assert(offsetof(TChannelInfos, ZBoard) == 36 && offsetof(TChannelInfos, MaxBandwidth) == 68);
static_assert(offsetof(TCurrentValues, IRange) == 44 && offsetof(TCurrentValues, OptPos) == 72);
static_assert(offsetof(TDeviceInfos, FirmwareVersion) == 20);

namespace {

// Both ends are included: Range(9, 15) gives seven numbers, and a start above the end gives an
// empty list.
std::vector<int32_t> Range(int from, int to) {
    std::vector<int32_t> v;
    for (int r = from; r <= to; ++r)
        v.push_back(r);
    return v;
}
// Repeated numbers are kept, so the parts given for one expected set must not overlap.
std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    // The expected list is compared element by element, so it must be ascending however the parts
    // were written: Range(9, 15) followed by 4 has to begin with 4.
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(InstrumentRecords, DataBlockCountsMustFitTheBuffer) {
    // The limit is on the product: 200 x 5 = 1000 passes and 201 x 5 = 1005 does not. Each sign
    // must be checked by itself, because -4 x -250 is also 1000, and 65536 x 65536 is 2^32, which
    // would wrap to 0 in 32 bits and look like an empty block.
    struct TCase {
        int32_t Rows, Cols;
        bool Valid;
    } cases[] = {{0, 0, true},   {0, 5, true},   {200, 5, true},    {1000, 1, true},      {201, 5, false},
                 {-1, 5, false}, {5, -1, false}, {-4, -250, false}, {65536, 65536, false}};
    for (const auto& c : cases) {
        TDataInfos d{};
        d.NbRows = c.Rows;
        d.NbCols = c.Cols;
        EXPECT_EQ(IsDataBlockValid(d), c.Valid) << c.Rows << " x " << c.Cols;
    }
}

TEST(InstrumentRecords, AddressTextsByKind) {
    // One record is reused and the fields set earlier stay filled, which shows that Kind alone
    // picks the text: at Kind 3 the IP address and USB port are still there, yet the answer is
    // VIRTUAL5.
    TDeviceAddress a;
    EXPECT_EQ(TDeviceComm::GetHost(a), "");
    a.Kind = 1;
    a.IPAddress = "10.0.0.7";
    EXPECT_EQ(TDeviceComm::GetHost(a), "10.0.0.7");
    a.Kind = 2;
    a.USBPort = 3;
    EXPECT_EQ(TDeviceComm::GetHost(a), "USB3");
    a.Kind = 3;
    a.VirtualNumber = 5;
    EXPECT_EQ(TDeviceComm::GetHost(a), "VIRTUAL5");
    a.Kind = 4;
    EXPECT_EQ(TDeviceComm::GetHost(a), "");
}

TEST(InstrumentCatalogue, ModelNamesAndCodes) {
    // Two spellings may share a code, as Dw2 and Dw-2 do, but case matters: xlq3 is not found and
    // gives 255. The name "unknown" is an entry of its own with code 25, distinct from the 255 of
    // a failed lookup.
    struct TCase {
        const char* Name;
        int32_t Code;
    } cases[] = {{"XLQ3", 5},   {"Dw2", 22}, {"Dw-2", 22},  {"Tolmar", 10}, {"unknown", 25},
                 {"xlq3", 255}, {"", 255},   {"Tz-15", 27}, {"Optel-L", 24}};
    for (const auto& c : cases)
        EXPECT_EQ(GetDeviceTypeCode(c.Name), c.Code) << c.Name;
    // Names and codes are not a one-to-one mapping: code 3 reads Tolmar, while looking up Tolmar
    // gives 10.
    EXPECT_EQ(GetDeviceTypeName(3), "Tolmar");
    EXPECT_EQ(GetDeviceTypeName(26), "unknown");
    EXPECT_EQ(GetDeviceTypeName(255), "unknown");
    EXPECT_EQ(GetDeviceTypeName(-1), "unknown");
    // The names offered for virtual instruments must survive the trip to a code and back. The size
    // check below also keeps this loop from passing on an empty list.
    for (const auto& name : VirtualModelNames())
        EXPECT_EQ(GetDeviceTypeName(GetDeviceTypeCode(name)), name);
    EXPECT_EQ(VirtualModelNames().size(), 12u);
}

TEST(InstrumentCatalogue, ModelGroups) {
    for (int m : {12, 16, 20, 21, 23, 24, 27})
        EXPECT_TRUE(IsSeries4Model(m)) << m;
    for (int m : {0, 2, 5, 15, 22, 255})
        EXPECT_FALSE(IsSeries4Model(m)) << m;
    // This list and the next one together cover each code from 0 to 31 once, so a new model in
    // that span has to be placed in one of them. The Series 4 models above are all in the second
    // list.
    for (int m : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 17, 18, 19, 22, 28, 29, 30, 31})
        EXPECT_TRUE(IsCurrentRangeOffsetModel(m)) << m;
    for (int m : {0, 2, 12, 15, 16, 20, 21, 23, 24, 25, 26, 27})
        EXPECT_FALSE(IsCurrentRangeOffsetModel(m)) << m;
    // The sweep includes 255, the code of a name that was not found, which is not refused. The
    // groups may overlap: 24 is a Series 4 model and refused as well.
    for (int m = 0; m < 256; ++m)
        EXPECT_EQ(IsRefusedModel(m), m == 22 || m == 24 || m == 26) << m;
}

TEST(InstrumentCatalogue, AmplifierLabelsAndRangeNumbers) {
    // The label depends on the amplifier and the model together: amplifier 1 has a name on model 5
    // and none on 40. A full name does not imply a short one, as amplifier 17 shows.
    EXPECT_EQ(GetAmplifierName(1, 5), "XLQ3Qb-02");
    EXPECT_EQ(GetAmplifierShortName(1, 5), "XLQ3 2A");
    EXPECT_EQ(GetAmplifierName(7, 5), "Low Current");
    EXPECT_EQ(GetAmplifierName(17, 5), "Qb-10");
    EXPECT_EQ(GetAmplifierShortName(17, 5), "");
    EXPECT_EQ(GetAmplifierName(10, 5), "");
    EXPECT_EQ(GetAmplifierName(43, 5), "");
    EXPECT_EQ(GetAmplifierName(1, 40), "");
    EXPECT_EQ(GetAmplifierName(26, 40), "");

    lu::test::TScriptedMessageBoxes boxes;
    // The second argument decides whether a failed lookup shows a box, the third is the shunt. An
    // amplifier can have a code for some shunts only: 7 gives 22 with shunt -3 and 0 with shunt 7.
    EXPECT_EQ(GetAmpExtPCcode(7, false, -3), 22);
    EXPECT_EQ(GetAmpExtPCcode(7, false, 7), 0);
    EXPECT_EQ(GetAmpExtPCcode(17, false, 8), 46);
    EXPECT_EQ(GetAmpExtPCcode(17, false), 47);
    EXPECT_EQ(GetAmpExtPCcode(12, false), 30);
    EXPECT_EQ(GetAmpExtPCcode(26, false), 0);
    EXPECT_EQ(GetAmpExtPCcode(42, false), 80);
    // This must come before the calls that pass true, because the same list collects their boxes.
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(GetAmpExtPCcode(7, true, 7), 0);
    EXPECT_EQ(GetAmpExtPCcode(13, true), 0);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Text, "GetAmpExtPCcode() error XLQampl=7, XLQshunt=7 !");
    EXPECT_EQ(shown[0].Caption, "Error");
    // The call left the shunt out, so the 7 in this text is the default value of that argument.
    EXPECT_EQ(shown[1].Text, "GetAmpExtPCcode() error XLQampl=13, XLQshunt=7 !");
}

TEST(InstrumentCatalogue, CurrentRangeSets) {
    // With Known set, the model narrows the set: model 0 allows 1 to 3, but the same number with
    // Known false brings in the ranges of other models too. Amplifiers then add ranges (20 adds 50
    // on model 5), swap some (7 drops 13 and 14 and adds 20 to 25) or replace them all (17 leaves
    // 46 and 47). In each row the default is a member of the set.
    struct TCase {
        int32_t Model;
        bool Known;
        int32_t Amp, Cable;
        std::vector<int32_t> Set;
        int32_t Default;
    } cases[] = {
        {5, true, 0, 0, Range(9, 15), 11},
        {5, true, 7, 0, Join({{9, 10, 11, 12, 15}, Range(20, 25)}), 11},
        {5, true, 2, 0, Join({{5}, Range(10, 15)}), 11},
        {16, true, 0, 2, Join({{15, 37, 38, 39, 40}, Range(52, 60)}), 39},
        {0, false, 0, 0, Join({Range(1, 3), Range(9, 15), Range(17, 19), Range(37, 45)}), 1},
        {0, false, 22, 0, Join({Range(9, 15), {61}}), 11},
        {22, true, 0, 0, Range(10, 15), 11},
        {16, true, 20, 0, Join({{15, 50}, Range(38, 45)}), 39},
        {5, true, 20, 0, Join({Range(9, 15), {50}}), 11},
        {5, true, 6, 2, {16}, 16},
        {5, true, 17, 0, {46, 47}, 46},
        {5, true, 1, 0, Join({Range(9, 15), {4}}), 11},
        {0, true, 0, 0, Range(1, 3), 1},
        {2, true, 0, 0, Range(17, 19), 17},
    };
    for (const auto& c : cases) {
        TIRangeSet set;
        // No row expects -5, so a call that leaves the default unwritten fails.
        int32_t def = -5;
        GetIRangeSet(c.Model, c.Known, c.Amp, c.Cable, set, def);
        EXPECT_EQ(IRangeSetMembers(set), c.Set) << "model " << c.Model << " amp " << c.Amp;
        EXPECT_EQ(def, c.Default) << "model " << c.Model << " amp " << c.Amp;
    }
}

TEST(InstrumentCatalogue, CablesAccessoriesAndExternalDevices) {
    EXPECT_EQ(GetCableTypeName(2), "low current");
    EXPECT_EQ(GetCableTypeName(4), "unknown");
    EXPECT_EQ(GetCableTypeCode("LOW CURRENT"), 2);
    EXPECT_EQ(GetCableTypeCode(""), 255);
    // External device kinds are matched with their case, unlike the cable types above:
    // "Thermostat" falls back to 0.
    EXPECT_EQ(GetExtDeviceKindCode("thermostat"), 2);
    EXPECT_EQ(GetExtDeviceKindCode("Thermostat"), 0);
    EXPECT_EQ(GetExtDeviceKindCode("Temperature Probe"), 7);
    // The name lookup is not the inverse of the code lookup: "thermostat" has code 2, but 2 reads
    // back as None.
    EXPECT_EQ(GetExtDeviceKindName(2), "None");
    EXPECT_EQ(GetExtDeviceKindName(6), "Qb-31");
    EXPECT_EQ(GetAccessoryName(7, 1), "PT100-Vr1");
    EXPECT_EQ(GetAccessoryName(5, 9), "Other");
    EXPECT_EQ(GetAccessoryName(2, 1), "None");
    EXPECT_EQ(GetAccessoryName(4, 3), "None");
    EXPECT_EQ(GetThermostatCode("julabo SERIES"), 7);
    EXPECT_EQ(GetThermostatCode("None"), 0);
    EXPECT_EQ(GetRotatingElectrodeCode("tacussel ctv101"), 1);
    EXPECT_EQ(GetRotatingElectrodeCode("PAR 636 RDE"), 3);
    EXPECT_EQ(GetRotatingElectrodeCode("ALS RRDE-3A"), 4);
    // A text that matches nothing gives 0 here, not the 255 of the cable types.
    EXPECT_EQ(GetRotatingElectrodeCode("x"), 0);
}

TEST(InstrumentCatalogue, RangeRowsAndTheirAsciiForm) {
    InitialiseInstrumentCatalogue();
    EXPECT_EQ(CurrentRangeRowLabel(65), "UNK");
    // A row number just past the last label gives an empty text and does not read beyond the
    // table.
    EXPECT_EQ(CurrentRangeRowLabel(66), "");
    // The literal is split because a hex escape takes in each hex digit that follows: written
    // together, the A would become part of the escape.
    EXPECT_EQ(CurrentRangeRowLabel(52), "100 \xB5"
                                        "A");
    // This rewrites the shared rows in place, so the catalogue is initialised again below to bring
    // the micro sign back.
    AsciifyCurrentRangeNames();
    EXPECT_EQ(CurrentRangeRowLabel(52), "100 uA");
    EXPECT_EQ(CurrentRangeRowLabel(2), "100 uA");
    InitialiseInstrumentCatalogue();
    EXPECT_EQ(CurrentRangeRowLabel(2), "100 \xB5"
                                       "A");
    // Clears the binding in the shared services, so that it does not stay behind for the tests
    // that follow.
    lu::foundation::FoundationServices().AccessoryNames.Bind(nullptr);
}

TEST(InstrumentCatalogue, GroupLeadChannels) {
    lu::foundation::InitialiseGlobalTables();
    // Channel numbers outside 1 to 16 give 0, whereas a channel without a group is its own lead.
    EXPECT_EQ(GetGroupLeadChannel(0), 0);
    EXPECT_EQ(GetGroupLeadChannel(17), 0);
    EXPECT_EQ(GetGroupLeadChannel(4), 4); // not grouped
    // The channel's group number leads to the batch record with the same number: channel 4 now
    // answers 2, and its group byte is that record's Option, 9.
    lu::foundation::DeviceTable(4).GroupNumber = 2;
    lu::foundation::BatchRec(2).GroupNumber = 2;
    lu::foundation::BatchRec(2).Option = 9;
    EXPECT_EQ(GetGroupLeadChannel(4), 2);
    EXPECT_EQ(GetGroupChannelByte(4), 9);
    // The role outranks the group number: channel 4 still belongs to group 2 but is its own lead
    // again.
    lu::foundation::DeviceTable(4).GroupRole = 1;
    EXPECT_EQ(GetGroupLeadChannel(4), 4);
    EXPECT_FALSE(IsSeriesWithFlag());
    EXPECT_EQ(CountFlaggedChannels(), 0);
    lu::foundation::FinaliseGlobalTables();
}

TEST(ChannelSelection, NewSelectionIsEmpty) {
    TChannelsSelection s;
    EXPECT_EQ(s.MasterChannel(), -1);
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_FALSE(s.IsAnySelected());
    EXPECT_EQ(s.GetFirst(), -1);
    std::array<uint8_t, 16> mask;
    // The mask starts dirty to show that GetSelection writes all 16 entries, zeros included, and
    // does not just set the selected ones.
    mask.fill(7);
    s.GetSelection(mask);
    for (uint8_t m : mask)
        EXPECT_EQ(m, 0);
}

TEST(ChannelSelection, OrderDuplicatesMasterAndRemoval) {
    TChannelsSelection s;
    // The order given is kept and a repeated channel stays at its first place, so 3, 1, 3, 2
    // becomes 3, 1, 2.
    s.SetChannels({3, 1, 3, 2}, 3);
    EXPECT_EQ(s.Channels(), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(s.GetFirst(), 3);
    // IsMaster, GetChannel and RemoveChannel take a position in the list, not a channel number:
    // position 0 holds channel 3, the master, and position 3 is past the end.
    EXPECT_TRUE(s.IsMaster(0));
    EXPECT_FALSE(s.IsMaster(1));
    EXPECT_FALSE(s.IsMaster(3));
    EXPECT_EQ(s.GetChannel(3), -1);
    EXPECT_EQ(s.GetChannel(-1), -1);
    EXPECT_TRUE(s.IsMasterSelected());
    std::array<uint8_t, 16> mask{};
    s.GetSelection(mask);
    // Channel n sits at index n - 1 of the mask, so channels 1 to 3 fill the first three entries
    // whatever their order in the list.
    EXPECT_EQ(mask[0] + mask[1] + mask[2], 3);
    EXPECT_EQ(mask[3], 0);

    EXPECT_FALSE(s.RemoveChannel(0)); // the master stays
    EXPECT_EQ(s.Channels(), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_FALSE(s.RemoveChannel(5));
    EXPECT_TRUE(s.RemoveChannel(1));
    EXPECT_EQ(s.Channels(), (std::vector<int32_t>{3, 2}));
    // Only the master mark protected position 0; once it is cleared the same removal succeeds.
    s.ClearMasterCh();
    EXPECT_FALSE(s.IsMaster(0));
    EXPECT_TRUE(s.RemoveChannel(0));
    EXPECT_EQ(s.Channels(), (std::vector<int32_t>{2}));

    // Both outputs start with stale values to show that GetChannels replaces the list rather than
    // appending to it, and writes -1 when there is no master.
    std::vector<int32_t> out{9};
    int32_t master = 0;
    s.GetChannels(out, master);
    EXPECT_EQ(out, (std::vector<int32_t>{2}));
    EXPECT_EQ(master, -1);
}

TEST(ChannelSelection, MasterOutsideTheChannelsAndNumbersOutsideTheRange) {
    TChannelsSelection s;
    // A master that is not among the channels is stored as given and only reported as not
    // selected.
    for (int32_t master : {0, 17}) {
        s.SetChannels({1, 2}, master);
        EXPECT_FALSE(s.IsMasterSelected()) << master;
        EXPECT_EQ(s.MasterChannel(), master);
    }
    // Numbers outside 1 to 16 have no place in the mask and must not be written beyond its ends:
    // of these four only 16 counts, at index 15.
    s.SetChannels({0, 17, 16, -3}, -1);
    std::array<uint8_t, 16> mask{};
    s.GetSelection(mask);
    EXPECT_EQ(mask[15], 1);
    int sum = 0;
    for (uint8_t m : mask)
        sum += m;
    EXPECT_EQ(sum, 1);
    EXPECT_FALSE(IsValidChannel(0));
    EXPECT_TRUE(IsValidChannel(1));
    EXPECT_TRUE(IsValidChannel(16));
    EXPECT_FALSE(IsValidChannel(17));
}

TEST(MessageTransport, AddressCheck) {
    // An address needs exactly four decimal parts from 0 to 255, with no empty part, sign, space
    // or letter.
    struct TCase {
        const char* Address;
        bool Valid;
    } cases[] = {
        {"127.0.0.1", true},         {"192.168.0.254", true},    {"0.0.0.0", true},
        {"255.255.255.255", true},   {"999.999.999.999", false}, {"256.1.1.1", false},
        {"1.1.1.256", false},        {"10.0.0", false},          {"1000.0.0.1", false},
        {"1.2.3.4.5", false},        {"1..2.3", false},          {"", false},
        {"1.2.3.4567890123", false}, {"1.2.3.", false},          {".1.2.3", false},
        {"a.b.c.d", false},          {"1.2.3.-1", false},        {" 1.2.3.4", false},
        {"192.168.100.1000", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIPAddressValid(c.Address), c.Valid) << '"' << c.Address << '"';
    // Confirms that this case is 16 characters long, one more than the longest valid address,
    // 255.255.255.255.
    EXPECT_EQ(std::string("1.2.3.4567890123").size(), 16u);
}

TEST(MessageTransport, NewCellCharacteristicsReachTheGroupsTablesButNoFileWithoutTheInstrument) {
    lu::test::TTempProgramFolder folder;
    lu::foundation::InitialiseGlobalTables();
    // Channels 2 and 5 form group 1 and record a file each; channel 3 stands alone.
    const std::string file2 = folder.Root() + "ch2.kxr", file5 = folder.Root() + "ch5.kxr";
    // The marker text lets the end of the test show that neither file was rewritten.
    folder.WriteFile("ch2.kxr", "not touched");
    folder.WriteFile("ch5.kxr", "not touched");
    // Channel 3 is in use like the other two but gets no group, so it shows that the record goes
    // to the group's members and not to all active channels.
    for (const int ch : {2, 3, 5}) {
        lu::foundation::DeviceTable(ch).Active = 1;
        lu::foundation::DeviceTable(ch).EntryCount = 1;
    }
    lu::foundation::DeviceTable(2).GroupNumber = lu::foundation::DeviceTable(5).GroupNumber = 1;
    lu::foundation::ChannelFileTable(2, 1).FileData.FileName = file2;
    lu::foundation::ChannelFileTable(5, 1).FileData.FileName = file5;
    lu::datafiles::TCellCharacteristics cell;
    cell.SetStr(lu::datafiles::TCellCharacteristics::oComments, 255, "new electrolyte");
    EXPECT_FALSE(ApplyCellCharToChannel(0, cell));
    EXPECT_FALSE(ApplyCellCharToChannel(17, cell));
    EXPECT_FALSE(ApplyCellCharToChannel(4, cell)); // not in use
    EXPECT_EQ(lu::foundation::DeviceTable(4).CellChar, decltype(cell.Bytes){});
    // The instrument cannot be told (the direct path stays closed): the tables of the group hold the
    // record, the files stay as they were and the answer is false.
    EXPECT_FALSE(ApplyCellCharToChannel(2, cell));
    EXPECT_EQ(lu::foundation::DeviceTable(2).CellChar, cell.Bytes);
    EXPECT_EQ(lu::foundation::DeviceTable(5).CellChar, cell.Bytes);
    EXPECT_EQ(lu::foundation::DeviceTable(3).CellChar, decltype(cell.Bytes){});
    EXPECT_EQ(folder.ReadFile("ch2.kxr"), "not touched");
    EXPECT_EQ(folder.ReadFile("ch5.kxr"), "not touched");
    lu::foundation::FinaliseGlobalTables();
}

TEST(MessageTransport, TheDirectPathNeverSends) {
    EXPECT_FALSE(IsDirectLinkOpen());
    const char cell[602] = {};
    // Each channel is tried, so the refusal cannot depend on the channel number.
    for (int32_t ch = 1; ch <= 16; ++ch)
        EXPECT_FALSE(SendCellCharacteristics(ch, cell, cell));
    EXPECT_FALSE(SendMessageWithAck(cell, sizeof(cell)));
}
