/*
 * Puts a technique's parameter list through its whole life: it is created from a table row, given
 * steps and values, encoded into a byte block by GetParams and decoded again by AssignParams.
 * Further tests edit steps, manage the list of file variables and check the helpers that size and
 * convert blocks. The fixture builds fresh tables for each test, so a test may rewrite rows; code
 * 117 serves as the scratch row and is cleared before use. Refusals arrive as EResult and are
 * compared by their text or result code.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "ScriptedMessageBoxes.h"
#include "foundation/LuException.h"
#include "catalogue/FileParameters.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"

namespace lu::catalogue {
namespace {

using datafiles::TParamBlock;
using foundation::EResult;

// Members are initialised in order of declaration: the message boxes are scripted before the
// tables are built, and T is bound after Tables holds an object. Moving T above Tables would
// dereference an empty pointer.
class FileParametersTest : public ::testing::Test {
protected:
    test::TScriptedMessageBoxes Boxes;
    std::unique_ptr<TTechniqueTables> Tables = BuildTechniqueTables(false);
    TTechniqueTables& T = *Tables;
};

// Text of the EResult that an operation raises ("" when it raises none).
template <class F> std::string Refusal(F&& f) {
    // Any exception other than EResult passes through and fails the calling test, so an empty
    // result cannot hide a different kind of error.
    try {
        f();
    } catch (const EResult& e) {
        return e.ResultText;
    }
    return "";
}

// A plausible value for every slot type (and one with the upper bits in use).
// clang-format off
TVariant SampleValue(uint8_t type, int step, int slot) {
    // Two steps of one slot differ by 7 in n, so swapped or repeated steps show up. Different
    // slots may share a number: step 0 slot 7 and step 1 slot 0 both give n = 7.
    const int n = step * 7 + slot;
    switch (type) {
    // The remainder keeps the byte below 250 and so away from 255, which does not read back as
    // itself.
    case 1: case 9: case 16: case 20: return static_cast<uint8_t>(n % 250);
    // Multiples of a quarter are exact in a 32-bit float (n = 7 gives 0.25), so the decoded value
    // can be compared for equality after the narrowing.
    case 2: case 12: case 13: return 0.5 * n - 3.25;
    case 4: return static_cast<uint16_t>(60000 + n);
    case 5: return static_cast<int16_t>(-1000 - n);
    case 6: return static_cast<int32_t>(-100000 - n);
    case 21: return static_cast<uint32_t>(4000000000u + n);
    // The empty variant marks a type without a sample; FillSamples takes it as the sign that the
    // code cannot be encoded.
    default: return {};
    }
}

// clang-format on
// Fills a list of the code with two steps of sample values; false when a slot has no stored form.
bool FillSamples(const TTechniqueTables& T, TFileParameters& list, int code) {
    // The steps must exist before SetValue is called, since a step index outside the list raises
    // EResult.
    list.SetNbSteps(2);
    for (int i = 0; i < list.count(); ++i) {
        const uint8_t type = T.PARAM_TYPE[code][i];
        // The answer depends on the type alone, so step 0 and slot 0 will do for the probe. On
        // false the earlier slots are already filled, and the caller drops the list.
        if (std::holds_alternative<std::monostate>(SampleValue(type, 0, 0)))
            return false; // no stored form (durations, dates, empty slots)
        for (int step = 0; step < 2; ++step)
            list.SetValue(i, step, SampleValue(type, step, i));
    }
    return true;
}

// The list takes its count from NB_PARAM, even where fewer slots are typed: code 4 counts 35, and
// its slot 33 comes out with type 0 and an empty title. Code 135 lies outside the tables and gives
// an empty list instead of an error.
TEST_F(FileParametersTest, CreateCopiesTheRow) {
    TFileParameters list(T, 54);
    ASSERT_EQ(list.count(), 11);
    EXPECT_EQ(list.GetTitle(0), "Ewe (V)");
    EXPECT_EQ(list.GetTitle(10), "Bandwidth");
    EXPECT_EQ(list.Parameter(8).Kind, 8);
    EXPECT_EQ(list.GetNbSteps(), 0);
    EXPECT_EQ(TFileParameters(T, 135).count(), 0);
    TFileParameters older(T, 4); // NB_PARAM 35 over 33 typed slots
    ASSERT_EQ(older.count(), 35);
    EXPECT_EQ(older.GetType(33), 0);
    EXPECT_EQ(older.GetTitle(33), "");
    older.SetNbSteps(1);
    TParamBlock block;
    // Its durations (type 17) have no stored form and come first.
    EXPECT_EQ(Refusal([&] { older.GetParams(block); }), "unknown parameter type (PARAM_TYPE = 17) !");

    // A list longer than its typed slots is refused at the first untyped one.
    ClearTechnique(T, 117);
    // Three parameters are counted but slot 0 alone gets a type, so encoding passes slot 0 and
    // stops at slot 1, the index named in the message.
    T.NB_PARAM[117] = 3;
    T.PARAM_TYPE[117][0] = 2;
    TFileParameters scratch(T, 117);
    scratch.SetNbSteps(1);
    EXPECT_EQ(Refusal([&] { scratch.GetParams(block); }), "parameter 1 is undefined !");
    ClearTechnique(T, 117);
}

// Every code whose parameter list has a stored form round-trips through a block byte for byte.
TEST_F(FileParametersTest, EveryCodeRoundTripsByteForByte) {
    int roundTripped = 0;
    for (int code = 1; code <= kMaxExpCode; ++code) {
        TFileParameters list(T, static_cast<uint8_t>(code));
        // An empty list is tested first, so FillSamples is not called for it. Codes with an
        // unsupported type are skipped, which is acceptable for older techniques but fails the
        // test for an own one.
        if (list.count() == 0 || !FillSamples(T, list, code)) {
            EXPECT_FALSE(IsOwnTechnique(code)) << code; // every own technique has a stored form
            continue;
        }
        SCOPED_TRACE(code);
        TParamBlock block;
        ASSERT_TRUE(list.GetParams(block));
        EXPECT_EQ(block.NbSweep, 2);
        // The block holds both steps back to back; for code 54 that is 2 * 35 = 70 bytes.
        EXPECT_EQ(block.BufSize, 2 * StepSize(code, list.count(), T.PARAM_TYPE));
        TFileParameters back(T, static_cast<uint8_t>(code));
        ASSERT_TRUE(back.AssignParams(block));
        TParamBlock again;
        ASSERT_TRUE(back.GetParams(again));
        // Equal bytes show that decoding loses nothing that encoding needs. The loop below also
        // compares the variants, which are equal only when they hold the same alternative and the
        // same value.
        EXPECT_EQ(again.pBuf, block.pBuf);
        for (int i = 0; i < list.count(); ++i)
            for (int step = 0; step < 2; ++step)
                EXPECT_EQ(back.GetValue(i, step), list.GetValue(i, step)) << i << "/" << step;
        ++roundTripped;
    }
    // A lower bound on the codes really tested keeps the loop from passing by skipping nearly
    // everything.
    EXPECT_GE(roundTripped, 70);
}

// Slots are packed without gaps: the float of slot 0 takes bytes 0 to 3, so the one-byte slot 1
// sits at byte 4. The eleven slots of code 54 add up to 35 bytes.
TEST_F(FileParametersTest, OneStepSizesAndLayoutOfCA) {
    TFileParameters ca(T, 54);
    ca.SetNbSteps(1);
    ca.SetValue(0, 0, 0.1);
    ca.SetValue(1, 0, uint8_t{1});
    ca.SetValue(8, 0, int32_t{12});
    TParamBlock block;
    ASSERT_TRUE(ca.GetParams(block));
    EXPECT_EQ(block.BufSize, 35);
    EXPECT_EQ(block.NbParam, 11);
    float f;
    std::memcpy(&f, block.pBuf.data(), 4);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(block.pBuf[4], 1);
    // 0.1 comes back as the 64-bit float nearest to the 32-bit value.
    TFileParameters back(T, 54);
    ASSERT_TRUE(back.AssignParams(block));
    EXPECT_EQ(std::get<double>(back.GetValue(0, 0)), static_cast<double>(0.1f));
    EXPECT_EQ(std::get<int32_t>(back.GetValue(8, 0)), 12);
    EXPECT_TRUE(std::holds_alternative<int32_t>(back.GetValue(7, 0))); // an empty value stored as 0

    TFileParameters cv(T, 57);
    cv.SetNbSteps(1);
    // No value has been set here, yet the block has its full 53 bytes: empty values take the width
    // of their slot.
    ASSERT_TRUE(cv.GetParams(block));
    EXPECT_EQ(block.BufSize, 53);
}

// A stored 255 in a one-byte slot reads back as 1, while 254 comes back unchanged, so the
// conversion applies to that one value and is no general reduction to 0 or 1.
TEST_F(FileParametersTest, ByteValuesAndRounding) {
    TFileParameters ca(T, 54);
    ca.SetNbSteps(1);
    TParamBlock block;
    ASSERT_TRUE(ca.GetParams(block));
    block.pBuf[4] = 255; // "vs. init." is a one-byte slot
    ASSERT_TRUE(ca.AssignParams(block));
    EXPECT_EQ(std::get<uint8_t>(ca.GetValue(1, 0)), 1);
    block.pBuf[4] = 254;
    ASSERT_TRUE(ca.AssignParams(block));
    EXPECT_EQ(std::get<uint8_t>(ca.GetValue(1, 0)), 254);

    // Floats given to integer slots are rounded, halves to even; the low bits are stored.
    ca.SetValue(7, 0, 2.5);
    ca.SetValue(8, 0, 3.5);
    // 257 is 0x101, so its low byte, 1, is what reaches the block; a value too large for its slot
    // is cut and not refused.
    ca.SetValue(1, 0, int32_t{257});
    ASSERT_TRUE(ca.GetParams(block));
    TFileParameters back(T, 54);
    ASSERT_TRUE(back.AssignParams(block));
    EXPECT_EQ(std::get<int32_t>(back.GetValue(7, 0)), 2);
    EXPECT_EQ(std::get<int32_t>(back.GetValue(8, 0)), 4);
    EXPECT_EQ(std::get<uint8_t>(back.GetValue(1, 0)), 1);
}

// All 64 bits set is a NaN, which compares unequal even to itself, hence the comparison of bit
// patterns. It is stored as four FF bytes and must widen to 64 set bits again; an ordinary float
// to double conversion would leave the low 29 bits zero.
TEST_F(FileParametersTest, UndefinedValueKeepsItsBitPattern) {
    TFileParameters ca(T, 54);
    ca.SetNbSteps(1);
    ca.SetValue(0, 0, std::bit_cast<double>(~uint64_t{0}));
    TParamBlock block;
    ASSERT_TRUE(ca.GetParams(block));
    // The AND of the four bytes is FF only if each of them is FF.
    EXPECT_EQ(block.pBuf[0] & block.pBuf[1] & block.pBuf[2] & block.pBuf[3], 0xFF);
    TFileParameters back(T, 54);
    ASSERT_TRUE(back.AssignParams(block));
    EXPECT_EQ(std::bit_cast<uint64_t>(std::get<double>(back.GetValue(0, 0))), ~uint64_t{0});
}

TEST_F(FileParametersTest, RefusedBlocksChangeNothing) {
    TFileParameters ca(T, 54);
    ca.SetNbSteps(1);
    ca.SetValue(0, 0, 1.5);
    TParamBlock good;
    ASSERT_TRUE(ca.GetParams(good));

    struct Case {
        const char* Name;
        void (*Spoil)(TParamBlock&);
    };
    // Each case spoils one property of a block that has 11 parameters, 1 step and 35 bytes. With
    // 60000 steps, for example, 60000 * 35 = 2100000 bytes would be needed, so the declared size
    // no longer fits.
    const Case cases[] = {
        {"wrong NbParam", [](TParamBlock& b) { b.NbParam = 10; }},
        {"declared size off by one", [](TParamBlock& b) { b.BufSize = 36; }},
        {"data shorter than declared", [](TParamBlock& b) { b.pBuf.resize(20); }},
        {"oversized step count", [](TParamBlock& b) { b.NbSweep = 60000; }},
        {"empty data", [](TParamBlock& b) { b.pBuf.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh copy for each case keeps the damage of one from adding to the next.
        TParamBlock bad = good;
        c.Spoil(bad);
        EXPECT_EQ(Refusal([&] { ca.AssignParams(bad); }), "invalid parameters definition !");
        // The old value and the old step count must both survive, so a block has to be checked in
        // full before the first value is overwritten.
        EXPECT_EQ(std::get<double>(ca.GetValue(0, 0)), 1.5);
        EXPECT_EQ(ca.GetNbSteps(), 1);
    }
    // No steps at all: every parameter gets zero steps.
    TParamBlock none;
    none.NbParam = 11;
    EXPECT_TRUE(ca.AssignParams(none));
    EXPECT_EQ(ca.GetNbSteps(), 0);
    // Zero steps require zero bytes; a single byte is enough to have the block refused.
    none.BufSize = 1;
    none.pBuf.assign(1, 0);
    EXPECT_EQ(Refusal([&] { ca.AssignParams(none); }), "invalid parameters definition !");
    EXPECT_EQ(Refusal([&] { TFileParameters(T, 135).AssignParams(good); }),
              "invalid parameters definition !");
}

TEST_F(FileParametersTest, RefusedTypesAndEncodingWithoutSteps) {
    TFileParameters ca(T, 54);
    TParamBlock block;
    EXPECT_EQ(Refusal([&] { ca.GetParams(block); }), "cannot allocate memory !");
    // Assign leaves the copy with code 0, so encoding is refused although the copy has a step. The
    // text is the same as for a list without steps.
    TFileParameters copy(T, 1);
    copy.Assign(ca);
    copy.SetNbSteps(1);
    EXPECT_EQ(Refusal([&] { copy.GetParams(block); }), "cannot allocate memory !");

    // A type that has a width but no stored form, on a scratch row.
    ClearTechnique(T, 117);
    T.NB_PARAM[117] = 2;
    T.PARAM_TITLE[117][0] = "a";
    T.PARAM_TITLE[117][1] = "b";
    T.PARAM_TYPE[117][0] = 6;
    T.PARAM_TYPE[117][1] = 17;
    TFileParameters scratch(T, 117);
    scratch.SetNbSteps(1);
    EXPECT_EQ(Refusal([&] { scratch.GetParams(block); }), "unknown parameter type (PARAM_TYPE = 17) !");
    // Types 6 and 17 are both four bytes wide, so one step of 8 bytes passes the size check and
    // decoding gets as far as the type it cannot read.
    block = TParamBlock{};
    block.NbSweep = 1;
    block.NbParam = 2;
    block.BufSize = 8;
    block.pBuf.assign(8, 0);
    EXPECT_EQ(Refusal([&] { scratch.AssignParams(block); }), "unknown parameter type (PARAM_TYPE = 17) !");
    ClearTechnique(T, 117);
}

TEST_F(FileParametersTest, StepsAreInsertedCopiedAndRemoved) {
    TFileParameters loop(T, 68);
    // SetValues also sets the number of steps from the length of the array, so no SetNbSteps call
    // is needed first.
    loop.SetValues(0, {int32_t{1}, int32_t{2}});
    loop.SetValues(1, {int32_t{10}, int32_t{20}});
    // Inserting at step 0 duplicates that step for both parameters: 1, 2 becomes 1, 1, 2 and 10,
    // 20 becomes 10, 10, 20.
    loop.AddStep(0);
    EXPECT_EQ(loop.GetValues(0), (TDynArrayOfVariant{int32_t{1}, int32_t{1}, int32_t{2}}));
    // An index past the end is not refused; one empty step is appended, whatever the distance.
    loop.AddStep(5);
    EXPECT_EQ(loop.GetValues(1), (TDynArrayOfVariant{int32_t{10}, int32_t{10}, int32_t{20}, TVariant{}}));
    EXPECT_TRUE(loop.RemoveStep(1));
    EXPECT_EQ(loop.GetValues(0), (TDynArrayOfVariant{int32_t{1}, int32_t{2}, TVariant{}}));
    // Three steps are left, so the last valid index is 2 and the call returns false without
    // raising.
    EXPECT_FALSE(loop.RemoveStep(3));
    loop.SetNbSteps(1);
    EXPECT_TRUE(loop.RemoveStep(0)); // a single step is kept
    EXPECT_EQ(loop.GetNbSteps(), 1);
    EXPECT_FALSE(loop.RemoveStep(1));
    // A negative count is ignored and the single step stays.
    loop.SetNbSteps(-1);
    EXPECT_EQ(loop.GetNbSteps(), 1);
    loop.SetValue(0, int32_t{7});
    EXPECT_EQ(loop.GetValue(0, 0), TVariant{int32_t{7}});
}

TEST_F(FileParametersTest, BadIndexesAreRefusedBeforeAnythingIsWritten) {
    TFileParameters loop(T, 68);
    loop.SetNbSteps(1);
    // The list has two parameters and one step, so each call has exactly one index just or far
    // outside its range. AddStep(-1) is refused, unlike an index beyond the end, which appends.
    for (auto attempt : std::initializer_list<std::function<void()>>{
             [&] { loop.SetValue(2, 0, int32_t{1}); }, [&] { loop.SetValue(-1, int32_t{1}); },
             [&] { loop.SetValue(0, 1, int32_t{1}); }, [&] { loop.GetValue(0, -1); },
             [&] { loop.SetValues(5, {}); }, [&] { loop.GetTitle(2); }, [&] { loop.AddStep(-1); }}) {
        try {
            attempt();
            ADD_FAILURE() << "no refusal";
        } catch (const EResult& e) {
            EXPECT_EQ(e.ResultCode, kResultInvalidIndex);
        }
    }
    EXPECT_EQ(loop.GetNbSteps(), 1);
}

// The record holds the number of ids in byte 4 and the ids from byte 5 on, two bytes each with the
// low byte first. With true as second argument an extra id, 168, is listed even when the list
// itself is empty.
TEST_F(FileParametersTest, FileVariables) {
    TFileParameters ca(T, 54);
    datafiles::TFileVarRec rec;
    ca.GetFileVar(rec, true);
    auto bytes = rec.ToBytes();
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5] | (bytes[6] << 8), 168);

    EXPECT_FALSE(ca.AddFileVar(441));
    EXPECT_FALSE(ca.AddFileVar(-1));
    EXPECT_TRUE(ca.AddPad());
    // A second AddPad succeeds but adds nothing, so id 209 stays in the list once.
    EXPECT_TRUE(ca.AddPad());
    EXPECT_EQ(ca.FileVars(), (std::vector<int32_t>{209}));
    ca.DefineFileVar({1, 2, 3, 2});
    // The argument is an id, not a position, and the first match alone goes: 1, 2, 3, 2 becomes 1,
    // 3, 2.
    ca.DeleteFileVar(2);
    EXPECT_EQ(ca.FileVars(), (std::vector<int32_t>{1, 3, 2}));

    std::vector<int32_t> many;
    for (int id = 1; id <= 198; ++id)
        many.push_back(id);
    ca.DefineFileVar(many);
    EXPECT_TRUE(ca.AddFileVar(199));
    // The list is full at 199 ids. Adding 5 afterwards still succeeds because it is already listed
    // and needs no room.
    EXPECT_FALSE(ca.AddFileVar(300)); // a data header lists at most 199 ids
    EXPECT_TRUE(ca.AddFileVar(5));
    ca.GetFileVar(rec, true); // no room left for the extra variable
    bytes = rec.ToBytes();
    EXPECT_EQ(bytes[4], 199);
    EXPECT_EQ(bytes[5 + 2 * 198] | (bytes[6 + 2 * 198] << 8), 199);
    EXPECT_EQ(bytes[5 + 2 * 199] | (bytes[6 + 2 * 199] << 8), 0);
    // A list of 200 ids (the record's room) is kept; its header lists the first 199.
    many.push_back(200);
    // With these two the list has 200 ids, 1 to 198 followed by 200 and 300. One more makes 201,
    // which is refused while the 200 already set are kept.
    many.push_back(300);
    ca.DefineFileVar(many);
    ca.GetFileVar(rec, false);
    EXPECT_EQ(rec.NbVar, 199);
    EXPECT_EQ(rec.VarIds[199], 0);
    many.push_back(201);
    EXPECT_THROW(ca.DefineFileVar(many), EResult);
    EXPECT_EQ(ca.FileVars().size(), 200u);
}

TEST_F(FileParametersTest, DefinitionValidityAssignAndTests) {
    TFileParameters ca(T, 54);
    EXPECT_FALSE(ca.IsDefinitionValid()); // no steps
    ca.SetNbSteps(1);
    EXPECT_TRUE(ca.IsDefinitionValid());
    // DefineFileVar accepts ids that cannot be used; 0 and 441 are noticed by IsDefinitionValid.
    // An empty list of ids counted as valid above.
    ca.DefineFileVar({0});
    EXPECT_FALSE(ca.IsDefinitionValid());
    ca.DefineFileVar({441});
    EXPECT_FALSE(ca.IsDefinitionValid());
    ca.DefineFileVar({7});
    ca.AddTest(
        1, 2, [](int32_t, int32_t, int32_t, int32_t, std::string&) { return true; }, 3, 4);
    ca.SetValue(0, 0, 0.25);

    TFileParameters copy(T, 1);
    // Assign takes over the values and steps but not the code, the file variables or the tests, so
    // the copy is not a valid definition by itself. The values are the copy's own: the later 9.0
    // in the source leaves its 0.25 alone.
    copy.Assign(ca);
    EXPECT_EQ(copy.ExpCode(), 0);
    EXPECT_TRUE(copy.FileVars().empty());
    EXPECT_EQ(copy.GetNbTests(), 0);
    EXPECT_FALSE(copy.IsDefinitionValid());
    ca.SetValue(0, 0, 9.0);
    EXPECT_EQ(std::get<double>(copy.GetValue(0, 0)), 0.25);

    TParamCheck check;
    int32_t a, b, c, d;
    EXPECT_TRUE(ca.GetTest(0, check, a, b, c, d));
    EXPECT_EQ(a + b + c + d, 10);

    TFileParameters cv(T, 124);
    // Code 133 has the same parameter row as 124, so the list can change its code and still have
    // 20 parameters.
    cv.Convert(133);
    EXPECT_EQ(cv.ExpCode(), 133);
    EXPECT_EQ(cv.count(), 20);
}

TEST_F(FileParametersTest, AllocParamBufferAndConversionCheck) {
    std::vector<uint8_t> data;
    EXPECT_EQ(AllocParamBuffer(data, 57, 3, T.PARAM_TYPE_FILE, 17), 3 * 53);
    EXPECT_EQ(data.size(), 159u);
    // With zero steps the function returns 0 and leaves the vector as it was, so its old byte must
    // still be there.
    std::vector<uint8_t> untouched{1};
    EXPECT_EQ(AllocParamBuffer(untouched, 57, 0, T.PARAM_TYPE_FILE, 17), 0);
    EXPECT_EQ(untouched.size(), 1u);

    TParamBlock oldBlock, newBlock;
    oldBlock.pBuf.assign(35, 0);
    oldBlock.NbParam = 14;
    newBlock.pBuf.assign(43, 0);
    newBlock.NbParam = 16;
    // The arguments are the actual old and new step sizes, then the required sizes, then the
    // required parameter counts. A mismatch shows one message box and returns false; this passing
    // call adds none, which is why two texts are expected at the end.
    EXPECT_TRUE(CheckParamConversion("Conv", oldBlock, newBlock, 35, 43, 35, 43, 14, 16));
    EXPECT_FALSE(CheckParamConversion("Conv", oldBlock, newBlock, 34, 43, 35, 43, 14, 16));
    newBlock.pBuf.clear();
    EXPECT_FALSE(CheckParamConversion("Conv", oldBlock, newBlock, 35, 43, 35, 43, 14, 16));
    EXPECT_EQ(Boxes.Texts(),
              (std::vector<std::string>{"Conv() oSweepSize = 34 <> 35 !", "Conv() param.pBuf = nil !"}));
}

} // namespace
} // namespace lu::catalogue
