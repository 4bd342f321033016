// The bytes the hardware and recording frames move, the wiring warnings and the cell drawing's leads.
#include "instruments/HardwareSettingsRules.h"

#include <gtest/gtest.h>

namespace lu::instruments {
namespace {

TEST(HardwareSettingsRules, TheChoicesGoToTheirBytesAndBack) {
    datafiles::TAdvancedParams r;
    // Byte 10 belongs to none of the choices. Its 77 shows that a store changes single bytes and
    // does not rewrite the block.
    r.SetU8(10, 77);
    // Connection 2 goes to byte 4 and is marked as defined in byte 3. Filter 5 goes to byte 72
    // with its mark in byte 71.
    StoreHardwareChoice({2, 5, 1, 0}, r);
    EXPECT_EQ(r.U8(3), 1);
    EXPECT_EQ(r.U8(4), 2);
    EXPECT_EQ(r.U8(71), 1);
    EXPECT_EQ(r.U8(72), 5);
    EXPECT_EQ(r.U8(73), 1) << "a channel mode of 1 sets both bytes";
    EXPECT_EQ(r.U8(74), 1);
    EXPECT_EQ(r.U8(75), 0);
    EXPECT_EQ(r.U8(76), 0);
    EXPECT_EQ(r.U8(10), 77) << "the other bytes stay";
    THardwareChoice back = StoredHardwareChoice(r);
    EXPECT_EQ(back.ElectConn, 2);
    EXPECT_EQ(back.Filter, 5);
    EXPECT_EQ(back.ChMode, 1);

    // An empty optional stands for a disabled list and must not touch its bytes, so filter 5
    // survives. Connection 0 replaces the stored 2, and this change to the standard connection
    // clears the mark in byte 3.
    StoreHardwareChoice({0, std::nullopt, 0, std::nullopt}, r);
    EXPECT_EQ(r.U8(3), 0) << "the standard connection is not marked as defined";
    EXPECT_EQ(r.U8(72), 5) << "a disabled list leaves its bytes";
    EXPECT_EQ(r.U8(73), 0) << "a channel mode of 0 clears both bytes";
    EXPECT_EQ(r.U8(74), 0);
    back = StoredHardwareChoice(r);
    // Reading back depends on the mark: with byte 3 at 0 the connection comes back empty rather
    // than as 0.
    EXPECT_FALSE(back.ElectConn.has_value()) << "the list's default then";
    EXPECT_FALSE(back.ChMode.has_value());

    // The current-values panel marks the standard connection as defined; the frame's list showing the
    // standard connection leaves that mark, so that neither store undoes the other's.
    r.SetU8(3, 1);
    r.SetU8(4, 0);
    // Byte 4 already holds 0 here, so storing 0 changes nothing and the mark stays at 1. Above,
    // the same 0 replaced a 2 and cleared it.
    StoreHardwareChoice({0, std::nullopt, std::nullopt, std::nullopt}, r);
    EXPECT_EQ(r.U8(3), 1) << "the standard connection marked as defined stays so";
    EXPECT_EQ(r.U8(4), 0);
    StoreHardwareChoice({1, std::nullopt, std::nullopt, std::nullopt}, r);
    EXPECT_EQ(r.U8(3), 1);
    EXPECT_EQ(r.U8(4), 1);
}

TEST(HardwareSettingsRules, OnlyTheChangesToAndFromHighVoltageWarn) {
    // The arguments are the old and the new connection. Going from 0 to 2 asks for P1 and P2
    // first; going back asks for S1 to S3 to come off first, the reverse order. Going from 2 to 1
    // gives no text, so having 2 on one side is not enough to warn.
    EXPECT_EQ(WiringWarning(0, 2),
              "Connect first P1 and P2 to the cell, and only after connect S1, S2, S3 !");
    EXPECT_EQ(WiringWarning(2, 0),
              "Disconnect first S1, S2 and S3 from the cell, and only after disconnect P1 and P2 !");
    EXPECT_EQ(WiringWarning(0, 0), "");
    EXPECT_EQ(WiringWarning(0, 1), "");
    EXPECT_EQ(WiringWarning(2, 1), "");
}

TEST(HardwareSettingsRules, RecordingOptionsKeepTheirBytesAndRanges) {
    datafiles::TRecordOptions b;
    // Byte 3 is not one of the options, and its 9 must outlast the store.
    b.SetU8(3, 9);
    TRecordChoice c;
    c.Ece = c.Ain2 = c.Charge = true;
    // The Ain1 limits are set while Ain1 itself stays off. They are stored all the same, as the
    // -10 at offset 19 shows, so limits do not depend on their option being chosen.
    c.Ain1Min = -10;
    c.Ain1Max = 10;
    c.EceMin = -2.5f;
    c.EceMax = 2.5f;
    StoreRecordChoice(c, b);
    EXPECT_EQ(b.U8(0), 1);
    EXPECT_EQ(b.U8(1), 0);
    EXPECT_EQ(b.U8(2), 1);
    EXPECT_EQ(b.U8(43), 1);
    // Exact comparison of floats holds here because -10 and 2.5 have exact binary forms and are
    // only stored and read back.
    EXPECT_EQ(b.F32(19), -10.0f);
    EXPECT_EQ(b.F32(39), 2.5f);
    EXPECT_EQ(b.U8(3), 9);
    const TRecordChoice back = StoredRecordChoice(b);
    EXPECT_TRUE(back.Ece && back.Ain2 && back.Charge);
    EXPECT_FALSE(back.Ain1 || back.ExtControl || back.Control || back.IRange);
    EXPECT_EQ(back.EceMin, -2.5f);
}

TEST(CellDrawing, LeadsFollowTheModelAndTheConnection) {
    // The first argument is the connection and the second the model. Connection 1 names extra
    // reference leads on model 5, but on model 0 below it leaves just WE and RE with the extra
    // leads hidden.
    const TCellDrawing ca = CellConnectionDrawing(1, 5);
    EXPECT_EQ(ca.WE.Text, "CE/CA1");
    EXPECT_EQ(ca.Ref1.Text, "ref3");
    EXPECT_EQ(ca.RefText, "RE/ref2");
    EXPECT_EQ(ca.CE.Text, "ground");
    EXPECT_EQ(ca.Ref3.Text, "ref1");
    EXPECT_EQ(ca.Ref3.Colour, 0xFF0000u);
    EXPECT_FALSE(ca.CellLabelsVisible);

    const TCellDrawing simple = CellConnectionDrawing(1, 0);
    EXPECT_EQ(simple.WE.Text, "WE");
    EXPECT_FALSE(simple.Ref1.Visible);
    EXPECT_FALSE(simple.Ref3.Visible);
    EXPECT_EQ(simple.RefText, "RE");

    // Connection 3 hides the reference and the counter-electrode marks and stretches the arrow
    // from 25 to 55. The call after it must return to the usual values, so each drawing has to set
    // these members anew.
    const TCellDrawing floating = CellConnectionDrawing(3, 12);
    EXPECT_FALSE(floating.RefVisible);
    EXPECT_FALSE(floating.EceMarksVisible);
    EXPECT_EQ(floating.EweArrowHeight, 55);
    EXPECT_EQ(floating.Ref1.Colour, 0xFFFFFFu);
    EXPECT_TRUE(floating.CellLabelsVisible);
    // The next drawing shows the counter-electrode marks again.
    const TCellDrawing next = CellConnectionDrawing(2, 12);
    EXPECT_TRUE(next.EceMarksVisible);
    EXPECT_TRUE(next.RefVisible);
    EXPECT_EQ(next.EweArrowHeight, 25);
    EXPECT_EQ(next.WE.Text, "P2");
    EXPECT_EQ(CellConnectionDrawing(4, 12).WE.Text, "ground");
    EXPECT_EQ(CellConnectionDrawing(0, 12).CE.Text, "P2");
}

} // namespace
} // namespace lu::instruments
