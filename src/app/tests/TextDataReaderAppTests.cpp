// The program's own text data file opened through File > "Load Data File..." of the assembled
// program: the file is converted to a data file and reaches the file selection window of the graphs.
#include "AppFixture.h"

#include <QAction>
#include <QDialog>
#include <filesystem>
#include <optional>

#include "datafiles/OpenDataFileDialog.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"

namespace lu::app::test {
namespace {

class TTextDataChooser final : public platform::IFileChooserService {
public:
    TTextDataChooser() : Previous(platform::PlatformServices().FileChoosers.Get()) {
        platform::PlatformServices().FileChoosers.Bind(this);
    }
    ~TTextDataChooser() override { platform::PlatformServices().FileChoosers.Bind(Previous); }
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override {
        return std::nullopt;
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override { return Answer; }
    platform::TOpenFilesAnswer Answer;
    platform::IFileChooserService* Previous;
};

using TextDataReaderApp = AppTest;

TEST_F(TextDataReaderApp, LoadDataFileOpensATextDataFile) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/cv.kxt";
    Tmp.WriteFile("data/cv.kxt", "Ondrix ASCII FILE\r\nNb header lines : 3\r\ntime/s\tEwe/V\tI/mA\r\n"
                                 "0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n1.00\t0.3\t1\r\n");
    Start();
    experiments::TfMainForm& form = ShowMainWindow();

    TTextDataChooser chooser;
    chooser.Answer = {{file}, 1};
    auto& manager = graphs::GraphWinManager();
    const auto previous = manager.ShowLegendModal;
    int legendFiles = -1;
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        legendFiles = legend.Model.Count();
        return static_cast<int>(QDialog::Rejected);
    };
    QAction* load = form.findChild<QAction*>("mnuLoadDataFile");
    ASSERT_NE(load, nullptr);
    load->trigger();
    manager.ShowLegendModal = previous;
    EXPECT_EQ(legendFiles, 1) << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
    datafiles::ResetOpenDataFileDialog();
}

} // namespace
} // namespace lu::app::test
