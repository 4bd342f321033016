// Help > "Manuals": the PDF documents of the program's manuals folder.
#include "AppFixture.h"

#include "experiments/ui/MainForm.h"

#include <QAction>
#include <QMenu>
#include <filesystem>
#include <fstream>

namespace lu::app::test {
namespace {

// One item per PDF file of the folder, whatever the case of its extension, named as the file without its
// extension (a "&" of the name shown as such); other files and folders are left out.
TEST_F(AppTest, TheManualsMenuListsThePdfFilesOfTheManualsFolderByName) {
    const std::string dir = Tmp.ProgramFolder() + "Documents/Manuals/";
    std::filesystem::create_directories(dir + "Folder.pdf");
    for (const char* name : {"Tips & Tricks.pdf", "Guide.PDF", "notes.txt", "Install.pdf"})
        std::ofstream(dir + name) << "%PDF-1.4";
    Start();
    QMenu* manuals = nullptr;
    for (QMenu* m : Program->MainForm().findChildren<QMenu*>())
        if (m->title() == QStringLiteral("Manuals")) manuals = m;
    ASSERT_NE(manuals, nullptr);
    std::vector<std::string> shown;
    for (const QAction* item : manuals->actions())
        shown.push_back(item->iconText().toStdString()); // the text without its shortcut marks
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Guide", "Install", "Tips & Tricks"}));
}

} // namespace
} // namespace lu::app::test
