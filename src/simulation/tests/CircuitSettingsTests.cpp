#include "foundation/UserSettings.h"
#include "simulation/CircuitSettings.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {

// The circuits are read in one pass over their section (the loading was quadratic in the number of
// circuits): keys match in any letter case, the first of a repeated key
// counts, gaps and empty values are skipped, and the count never reads past what the file holds.
TEST(CircuitSettings, ManyCircuitsReadAsTheirKeysSayAndRoundTrip) {
    lu::test::TTempProgramFolder tmp;
    const std::string path = tmp.Root() + "circuits.ini";
    std::string text = "[Circuit]\r\nCircuitNb=20001\r\nDisplayCircuitElts=R,L\r\n";
    for (int i = 19999; i >= 0; --i)
        text += (i % 2 ? "CIRCUIT" : "circuit") + std::to_string(i) + "=" +
                (i == 7 ? "" : "R" + std::to_string(i)) + "\r\n";
    text += "Circuit5=repeated\r\nCircuit20000=beyond\r\n";
    tmp.WriteFile("circuits.ini", text);
    lu::foundation::TUserSettings values;
    std::vector<std::string> circuits{"old"};
    lu::simulation::TCircuitSettingsSection section(values, circuits);
    ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&section}));
    ASSERT_EQ(circuits.size(), 19999u + 1u); // 20,001 asked, 20,002 keys, one empty
    EXPECT_EQ(circuits[0], "R0");
    EXPECT_EQ(circuits[5], "R5");
    EXPECT_EQ(circuits[7], "R8");
    EXPECT_EQ(circuits.back(), "beyond");
    EXPECT_EQ(values.DisplayCircuitElts, "R,L");
    EXPECT_EQ(values.DisplayCircuitNbElts, 4);

    tmp.WriteFile("circuits.ini",
                  "[Circuit]\r\nCircuitNb=4\r\nCircuit0=R1+C1\r\nCircuit1=\r\nCircuit3=R1+Q1\r\n");
    ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&section}));
    EXPECT_EQ(circuits, (std::vector<std::string>{"R1+C1", "R1+Q1"}));
    values.CurCircuit = 3;
    ASSERT_TRUE(lu::foundation::SaveUserSettings(path, {&section}));
    EXPECT_EQ(
        tmp.ReadFile("circuits.ini"),
        "[Circuit]\r\nCircuitNb=2\r\nCircuit0=R1+C1\r\nCircuit1=R1+Q1\r\nCircuit3=R1+Q1\r\nCurCircuit=3\r\n"
        "DisplayCircuitOpt=0\r\nDisplayCircuitNbElts=4\r\nDisplayCircuitElts=R,C\r\n");
}

} // namespace
