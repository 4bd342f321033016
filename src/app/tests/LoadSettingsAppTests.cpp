// File > "Load Settings..." in the assembled program: a text file given the settings extension is
// refused with one message, and the experiment keeps its techniques.
#include "AppFixture.h"

#include <QAction>
#include <fstream>

#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuLOG.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

// The open dialog answering with one file.
class TSettingsFileChooser final : public platform::IFileChooserService {
public:
    explicit TSettingsFileChooser(std::string path) : Path(std::move(path)) {}
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override { return Path; }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override {
        return {{Path}, 1};
    }
    std::string Path;
};

QAction* MenuActionOfText(QWidget& window, const QString& text) {
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

TEST_F(AppTest, LoadSettingsRefusesATextFileAndKeepsTheExperiment) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::OCV));
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::CV));
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.TechniqueCount(), 2);
    browser.ForceSelection(5); // the second technique's form is shown

    const std::string file = Tmp.Root() + "measurement.kxs";
    std::ofstream(file, std::ios::binary) << "time/s,Ewe/V,I/mA\r\n0,0.1,0.049917\r\n";
    TSettingsFileChooser chooser(file);
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    QAction* load = MenuActionOfText(form, QStringLiteral("Load Settings..."));
    ASSERT_NE(load, nullptr);
    load->trigger();
    Pump(50);
    platform::PlatformServices().FileChoosers.Bind(before);

    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{
                                 file + " is not an experiment settings file: it lists no technique !"});
    ASSERT_EQ(e.TechniqueCount(), 2);
    EXPECT_EQ(e.Technique(0)->GetTechID(), catalogue::techid::OCV);
    EXPECT_EQ(e.Technique(1)->GetTechID(), catalogue::techid::CV);
    form.close();
    Program.reset();
    for (const foundation::TLogEntry& entry : foundation::ApplicationLogEntries())
        EXPECT_EQ(entry.Text.find("out of bounds"), std::string::npos) << entry.Text;
}

} // namespace
} // namespace lu::app::test
