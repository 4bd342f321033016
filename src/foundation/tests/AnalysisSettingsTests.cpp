/*
 * Checks that the simulation settings path is the program folder followed directly by the ini
 * file's name.
 */
#include "foundation/AnalysisSettings.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::foundation;

TEST(AnalysisSettingsTest, SimulationSettingsFileBesideTheProgram) {
    lu::test::TTempProgramFolder Tmp;
    EXPECT_EQ(SimulationSettingsPath(), Tmp.ProgramFolder() + "Ondrix.ini");
}
