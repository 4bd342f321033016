// Saves into a folder other accounts may write (mode 0777 without the sticky bit, as a lab's shared
// results folder), while another account watches it and swaps every name made there for a link to a
// file of the user's: "Save Data File As..." of a chart, as a data file and as a text data file. The
// user's file keeps its bytes and permissions, and every save either lands at the chosen name (a file,
// no link, the whole content) or is told.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QMenu>
#include <sys/stat.h>

#include "NameSwapper.h"
#include "graphs/model/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/Files.h"

namespace lu::app::test {
namespace {

class SharedFolderSaveApp : public AppTest {
protected:
    void TearDown() override {
        graphs::GraphModelServices().SaveDataFileChooser.Unbind();
        AppTest::TearDown();
    }
};

TEST_F(SharedFolderSaveApp, ANameSwapperNeverRedirectsSaveDataFileAs) {
    Start();
    ShowMainWindow();
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 2000, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                  }));
    const std::string original = platform::ReadWholeFile(Tmp.Root() + "data/cell.kxr").value_or("");
    Tmp.WriteFile("private/start.ini", "[Options]\r\nDevice=mine\r\n");
    const std::string mine = Tmp.Root() + "private/start.ini";
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    const std::string shared = Tmp.Root() + "shared/";
    Tmp.WriteFile("shared/readme.txt", "");
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);

    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, 4, 6, 11);
        UserClick(legend.bOK);
        return legend.result();
    };
    manager.ShowDataFile(Tmp.Root() + "data/", "cell.kxr");
    manager.ShowLegendModal = nullptr;
    graphs::TTeeGraphWin* window = manager.GetActiveWin();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    QAction* saveAs = g->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs");
    ASSERT_NE(saveAs, nullptr);

    lu::test::TNameSwapper swapper(shared, mine, {"copy.kxr", "copy.kxt"});
    ASSERT_TRUE(swapper.Watching());
    constexpr int kSaves = 12;
    int landed = 0, told = 0;
    for (int i = 0; i < kSaves; ++i) {
        const bool text = i % 2 == 1;
        const std::string target = shared + (text ? "copy.kxt" : "copy.kxr");
        ::unlink(target.c_str());
        graphs::GraphModelServices().SaveDataFileChooser.Bind(
            [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return target; });
        Boxes.Clear();
        saveAs->trigger();
        if (!Boxes.Texts().empty()) {
            ++told;
            continue;
        }
        ++landed;
        struct stat st {};
        ASSERT_EQ(::lstat(target.c_str(), &st), 0) << i << ": said nothing, saved nothing";
        EXPECT_TRUE(S_ISREG(st.st_mode)) << i << ": said nothing, left a link at " << target;
        const std::string saved = platform::ReadWholeFile(target).value_or("");
        if (text)
            EXPECT_EQ(saved.rfind("Ondrix ASCII FILE\r\n", 0), 0u) << i << ": " << saved.substr(0, 80);
        else
            EXPECT_EQ(saved, original) << i;
    }
    EXPECT_GT(landed, 0) << told << " told";
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(platform::ReadWholeFile(mine).value_or(""), "[Options]\r\nDevice=mine\r\n");
}

} // namespace
} // namespace lu::app::test
