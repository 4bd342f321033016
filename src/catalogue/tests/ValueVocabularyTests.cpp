/*
 * Checks that byte values turned into text read back as the same bytes, then pins what the
 * conversions give for values past the lists and for unusual texts. The first test walks tables of
 * function pairs, and the second holds fixed expectations one by one.
 */
#include <gtest/gtest.h>

#include "catalogue/ValueVocabulary.h"

namespace lu::catalogue {
namespace {

struct TPair {
    const char* Name;
    std::string (*ToStr)(uint8_t);
    uint8_t (*FromStr)(const std::string&);
    int Count; // values 0 .. Count-1 are in the vocabulary
};

TEST(ValueVocabulary, EveryListedValueReadsBack) {
    // The sequence index stops at 254 here; the second test checks only the text of 255.
    const TPair pairs[] = {
        {"comparison sign", CompSignToStr, StrToCompSign, 2},
        {"potential reference", EVarToStr, StrToEVar, 5},
        {"current reference", IVarToStr, StrToIVar, 4},
        {"limit quantity", LimitVarToStr, StrToLimitVar, 10},
        {"action", NextActionToStr, StrToNextAction, 3},
        {"recording quantity", RecordVarToStr, StrToRecordVar, 6},
        {"sequence index", SeqIndexToStr, StrToSeqIndex, 255},
        {"current averaging", IAverageFlagToStr, StrToIAverageFlag, 2},
        {"potential averaging", EweAverageFlagToStr, StrToEweAverageFlag, 2},
        {"curve model", CurveModelToStr, StrToCurveModel, 4},
    };
    for (const TPair& p : pairs)
        for (int v = 0; v < p.Count; ++v)
            EXPECT_EQ(p.FromStr(p.ToStr(static_cast<uint8_t>(v))), v) << p.Name << " " << v;
    // Control types report validity through a bool, so their functions do not fit TPair.
    for (int v = 0; v < 13; ++v) {
        // Both start false, so the checks prove that the calls set them.
        bool valid = false, readValid = false;
        const std::string text = CtrlTypeToStr(static_cast<uint8_t>(v), valid);
        EXPECT_TRUE(valid);
        EXPECT_EQ(StrToCtrlType(text, readValid), v);
        EXPECT_TRUE(readValid);
    }
}

TEST(ValueVocabulary, FallbacksAndSpecialReadings) {
    EXPECT_EQ(CompSignToStr(7), "<");
    EXPECT_EQ(StrToCompSign("<"), 1);
    EXPECT_EQ(StrToCompSign("="), 1);
    EXPECT_EQ(StrToCompSign(">"), 0);
    EXPECT_EQ(StrToEVar("<None>"), 4);
    // Case matters: these two texts differ only in their first letter and give 0 and 1.
    EXPECT_EQ(StrToEVar("ectrl"), 0);
    EXPECT_EQ(StrToEVar("Ectrl"), 1);
    EXPECT_EQ(EVarToStr(9), "Eoc");
    EXPECT_EQ(IVarToStr(2), "<None>");
    // The fallback shares the text of value 2, so 9 would read back as 2.
    EXPECT_EQ(IVarToStr(9), "<None>");
    EXPECT_EQ(StrToIVar("nothing"), 2);
    bool valid = true;
    EXPECT_EQ(CtrlTypeToStr(13, valid), "CC");
    EXPECT_FALSE(valid);
    // The result is 0 for "CC" too; only the flag tells a refused text.
    EXPECT_EQ(StrToCtrlType("cc", valid), 0);
    EXPECT_FALSE(valid);
    EXPECT_EQ(StrToCtrlType("CC", valid), 0);
    EXPECT_TRUE(valid);
    EXPECT_EQ(LimitVarToStr(10), "Time");
    EXPECT_EQ(StrToLimitVar("T"), 8);
    EXPECT_EQ(StrToLimitVar("|dT/dt|"), 9);
    EXPECT_EQ(StrToSeqIndex("3"), 2);
    EXPECT_EQ(StrToSeqIndex(""), 0);
    EXPECT_EQ(StrToSeqIndex("a"), 0);
    EXPECT_EQ(SeqIndexToStr(0), "1");
    // The text is one above the value, and 255 must not wrap to "0".
    EXPECT_EQ(SeqIndexToStr(255), "256");
    EXPECT_EQ(StrToCurveModel("POLYNOMIAL"), 3);
    EXPECT_EQ(StrToCurveModel("Logarithm"), 1);
    EXPECT_EQ(CurveModelToStr(4), "linear");
    EXPECT_EQ(NextActionToStr(3), "Next sequence");
    EXPECT_EQ(RecordVarToStr(6), "Time");
}

} // namespace
} // namespace lu::catalogue
