// The program's own text data file opened through File > "Load Data File..." of the assembled
// program: the file is converted to a data file and reaches the file selection window of the graphs.
#include "AppFixture.h"

#include <filesystem>

#include "datafiles/OpenDataFileDialog.h"

namespace lu::app::test {
namespace {

using TextDataReaderApp = AppTest;

TEST_F(TextDataReaderApp, LoadDataFileOpensATextDataFile) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/cv.kxt";
    Tmp.WriteFile("data/cv.kxt", "Ondrix ASCII FILE\r\nNb header lines : 3\r\ntime/s\tEwe/V\tI/mA\r\n"
                                 "0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n1.00\t0.3\t1\r\n");
    Start();
    ShowMainWindow();
    EXPECT_EQ(LoadDataFileFromMenu(file), 1) << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
    datafiles::ResetOpenDataFileDialog();
}

} // namespace
} // namespace lu::app::test
