// Config > "Options...": the time-out typed as a user types it. The batch window's folder window.
#include "AppFixture.h"
#include "UserActions.h"

#include "experiments/ui/BatchForm.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/OptionsForm.h"
#include "foundation/OptionsFile.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <filesystem>

namespace lu::app::test {
namespace {

// The time-out is kept in whole seconds: a decimal typed is rounded, never read without its separator.
TEST_F(AppTest, ATimeOutTypedWithADecimalIsRoundedToWholeSeconds) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    QAction* options = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Options...")) options = a;
    ASSERT_NE(options, nullptr);
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"7.6", 8}, {"7,4", 7}, {"12", 12}, {"99.6", 100}};
    for (const auto& c : cases) {
        foundation::GetIniOptions()->CommTimeout = 5;
        RunModal<experiments::TfOptionsFrm>(options, [&](experiments::TfOptionsFrm& w) {
            auto* box = Find<QSpinBox>(&w, "EdtCommTimeOut");
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            UserClick(Find<QPushButton>(&w, "btnOK"));
        });
        EXPECT_EQ(foundation::GetIniOptions()->CommTimeout, c.stored) << c.typed;
    }
}

// The batch window's folder window opens on the output folder chosen before; cancelled, it empties the
// output folder.
TEST_F(AppTest, TheBatchFolderWindowOpensOnTheOutputFolderAndCancelEmptiesIt) {
    const QString out = QFile::decodeName(QByteArray::fromStdString(Tmp.Root() + "out"));
    std::filesystem::create_directories(Tmp.Root() + "out");
    Start({"debug"}); // the batch window is a debug-mode tool
    experiments::TfMainForm& form = ShowMainWindow();
    QString opened;
    bool shown = false;
    WhenModalShows<experiments::TfBatchFilesSelectionFrm>([&](experiments::TfBatchFilesSelectionFrm& batch) {
        shown = true;
        auto* folder = Find<QPushButton>(&batch, "btnSelectDir");
        auto* edit = Find<QLineEdit>(&batch, "edtOutputDir");
        WhenModalShows<QFileDialog>([&](QFileDialog& dialog) {
            dialog.selectFile(out);
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        UserClick(folder);
        EXPECT_EQ(edit->text().toStdString(), out.toStdString());
        WhenModalShows<QFileDialog>([&](QFileDialog& dialog) {
            opened = dialog.directory().absolutePath();
            dialog.reject();
        });
        UserClick(folder);
        EXPECT_EQ(opened.toStdString(), out.toStdString()) << "the folder window opens on the output folder";
        EXPECT_EQ(edit->text().toStdString(), "") << "cancelled";
        batch.reject();
    });
    UserClick(Find<QToolButton>(&form, "btnRunBatch"));
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace lu::app::test
