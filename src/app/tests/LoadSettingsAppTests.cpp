// File > "Load Settings..." in the assembled program: what cannot be loaded whole is refused with one
// message, and the experiment keeps its techniques.
#include "AppFixture.h"

#include <sys/stat.h>

#include <QAction>
#include <filesystem>
#include <fstream>

#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuLOG.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"
#include "platform/Win1252.h"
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

// A file that cannot be loaded whole is refused with one message before anything is removed: a
// text file given the settings extension, and settings whose data files are missing (copied from
// another computer, or a damaged entry).
TEST_F(AppTest, LoadSettingsRefusesWhatCannotLoadAndKeepsTheExperiment) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::OCV));
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::CV));
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.TechniqueCount(), 2);
    QAction* load = MenuActionOfText(form, QStringLiteral("Load Settings..."));
    ASSERT_NE(load, nullptr);

    const std::string text = Tmp.Root() + "measurement.kxs";
    const std::string moved = Tmp.Root() + "moved.kxs";
    const std::string gone = Tmp.Root() + "elsewhere/gone.kxr";
    const std::string notes = Tmp.Root() + "notes.kxr";
    std::ofstream(notes, std::ios::binary) << "not a data file\r\n";
    // Settings deep in folders: a path longer than a file name may hold, which cut short names a folder.
    std::string deep = Tmp.Root();
    while (deep.size() < 300)
        deep += "a folder of the measurements of one week/";
    std::filesystem::create_directories(deep);
    deep += "settings.kxs";
    // A name typed in the dialog that stands for a FIFO (never waited on) or a folder is named as what it is.
    const std::string fifo = Tmp.Root() + "pipe.kxs";
    const std::string folder = Tmp.Root() + "folder.kxs";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(folder);
    struct Case {
        std::string File;
        std::string Content; // written into the file unless it is there already
        std::string Box;
    };
    const Case cases[] = {
        {text, "time/s,Ewe/V,I/mA\r\n0,0.1,0.049917\r\n",
         text + " is not an experiment settings file: it lists no technique !"},
        {moved,
         "ONDRIX LUVENOR SETTING FILE\r\n[TECHNIQUES]\r\nTECHNIQUE0=garbage\r\nTECHNIQUE1=150\r\n"
         "PARAM10=0\r\nPARAM11=3\r\nTECHNIQUE2=" +
             gone + "\r\nTECHNIQUE3=" + notes + "\r\n",
         "Cannot load settings of file " + moved +
             " ! These data files cannot be loaded:\r\nline 3, TECHNIQUE0 = garbage : file does not "
             "exist\r\nline 7, TECHNIQUE2 = " +
             gone + " : file does not exist\r\nline 8, TECHNIQUE3 = " + notes +
             " : Cannot read file notes.kxr header !"},
        {deep, "ONDRIX LUVENOR SETTING FILE\r\n[TECHNIQUES]\r\nTECHNIQUE0=150\r\n",
         "The path of the chosen file is too long (" + std::to_string(deep.size()) +
             " characters, at most 255):\r\n" + platform::ReadableName(deep)},
        {fifo, "",
         "Cannot load settings of file " + fifo + " ! (it is a FIFO, a device or a socket, not a file)"},
        {folder, "", "Cannot load settings of file " + folder + " ! (it is a folder, not a file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        browser.ForceSelection(5); // the second technique's form is shown
        if (!std::filesystem::exists(c.File)) std::ofstream(c.File, std::ios::binary) << c.Content;
        TSettingsFileChooser chooser(c.File);
        platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
        platform::PlatformServices().FileChoosers.Bind(&chooser);
        Boxes.Clear();
        load->trigger();
        Pump(50);
        platform::PlatformServices().FileChoosers.Bind(before);

        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{c.Box});
        ASSERT_EQ(e.TechniqueCount(), 2);
        EXPECT_EQ(e.Technique(0)->GetTechID(), catalogue::techid::OCV);
        EXPECT_EQ(e.Technique(1)->GetTechID(), catalogue::techid::CV);
    }
    form.close();
    Program.reset();
    for (const foundation::TLogEntry& entry : foundation::ApplicationLogEntries())
        EXPECT_EQ(entry.Text.find("out of bounds"), std::string::npos) << entry.Text;
}

// File > "Load Settings..." asks for the file with the data-file dialog, titled "Select Data File", over
// settings and raw files; Cancel changes nothing.
TEST_F(AppTest, LoadSettingsAsksWithTheDataFileDialog) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    browser.ForceSelection(5);
    const int techniques = browser.GetCurExperiment()->TechniqueCount();
    struct TAsked final : platform::IFileChooserService {
        std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest& request) override {
            Requests.push_back(request);
            return std::nullopt;
        }
        platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest& request) override {
            Requests.push_back(request);
            return {};
        }
        std::vector<platform::TOpenFileRequest> Requests;
    } asked;
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&asked);
    QAction* load = MenuActionOfText(form, QStringLiteral("Load Settings..."));
    ASSERT_NE(load, nullptr);
    load->trigger();
    Pump(20);
    platform::PlatformServices().FileChoosers.Bind(before);
    ASSERT_EQ(asked.Requests.size(), 1u);
    EXPECT_EQ(asked.Requests[0].Title, "Select Data File");
    EXPECT_EQ(asked.Requests[0].Filter, "Experiment files (*.kxs)|*.kxs|Raw files (*.KXR)|*.KXR|");
    EXPECT_EQ(browser.GetCurExperiment()->TechniqueCount(), techniques);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
