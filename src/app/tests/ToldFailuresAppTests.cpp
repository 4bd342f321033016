// Failures of what the user asked for are told in a box the user sees, not only written to the log: a save
// of the messages file that cannot be written, a settings save that fails as the program closes (its box
// never hides under the closing splash).
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "FullDiskFolder.h"
#include "experiments/ui/AboutForm.h"
#include "experiments/ui/MainForm.h"
#include "foundation/OptionsFile.h"
#include "foundation/WindowMessages.h"
#include "foundation/ui/LogForm.h"
#include "platform/MessageBoxService.h"
#include "platform/Services.h"

namespace lu::app::test {
namespace {

// Forwards every box to the test's scripted service and notes whether a splash was showing as it was asked.
class TBoxesOverSplash final : public platform::IMessageBoxService {
public:
    explicit TBoxesOverSplash(platform::IMessageBoxService& inner) : Inner(inner) {
        Previous = platform::PlatformServices().MessageBoxes.Get();
        platform::PlatformServices().MessageBoxes.Bind(this);
    }
    ~TBoxesOverSplash() override { platform::PlatformServices().MessageBoxes.Bind(Previous); }
    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
        Look();
        return Inner.ShowMessageBox(text, caption, flags);
    }
    int ShowDontShowAgain(const std::string& text, const std::string& caption, platform::EDialogType type,
                          uint32_t buttons, bool& showAgain) override {
        Look();
        return Inner.ShowDontShowAgain(text, caption, type, buttons, showAgain);
    }
    void Beep(platform::EBeepKind kind) override { Inner.Beep(kind); }
    int UnderSplash = 0; // boxes asked while a splash showed

private:
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* about = dynamic_cast<experiments::TfLuAbout*>(w);
                about && about->IsSplash() && about->isVisible())
                ++UnderSplash;
    }
    platform::IMessageBoxService& Inner;
    platform::IMessageBoxService* Previous = nullptr;
};

// Forwards every box to the test's scripted service; while the first box is open, runs `whileOpen` (what
// arrives meanwhile) and lets the event loop deliver it, as a modal box does.
class TBoxesRunningTheLoop final : public platform::IMessageBoxService {
public:
    TBoxesRunningTheLoop(platform::IMessageBoxService& inner, std::function<void()> whileOpen)
        : Inner(inner), WhileOpen(std::move(whileOpen)) {
        Previous = platform::PlatformServices().MessageBoxes.Get();
        platform::PlatformServices().MessageBoxes.Bind(this);
    }
    ~TBoxesRunningTheLoop() override { platform::PlatformServices().MessageBoxes.Bind(Previous); }
    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
        const int answer = Inner.ShowMessageBox(text, caption, flags);
        if (auto run = std::exchange(WhileOpen, nullptr)) {
            run();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
        }
        return answer;
    }
    int ShowDontShowAgain(const std::string& text, const std::string& caption, platform::EDialogType type,
                          uint32_t buttons, bool& showAgain) override {
        return Inner.ShowDontShowAgain(text, caption, type, buttons, showAgain);
    }
    void Beep(platform::EBeepKind kind) override { Inner.Beep(kind); }

private:
    platform::IMessageBoxService& Inner;
    std::function<void()> WhileOpen;
    platform::IMessageBoxService* Previous = nullptr;
};

} // namespace

// Two data files of a run that cannot be written: the second failure, posted while the box of the first is
// open, is shown once that box is closed.
TEST_F(AppTest, ASaveFailureArrivingWhileAnotherIsShownIsToldToo) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    Pump(20);
    foundation::TWinMessages post;
    TBoxesRunningTheLoop boxes(Boxes, [&] {
        EXPECT_TRUE(post.SendMsg(form.Handle(), foundation::MsgShowError, "Cannot save data into b.kxr"));
    });
    Boxes.Clear();
    ASSERT_TRUE(post.SendMsg(form.Handle(), foundation::MsgShowError, "Cannot save data into a.kxr"));
    Pump(50);
    EXPECT_EQ(Boxes.Texts(),
              (std::vector<std::string>{"Cannot save data into a.kxr", "Cannot save data into b.kxr"}));
}

// A log beside the program far larger than any the program keeps (a terabyte, not stored on the disk): the
// program starts, and the Messages File window shows its newest lines.
TEST_F(AppTest, TheMessagesFileShowsTheNewestLinesOfAHugeLogBesideTheProgram) {
    const std::string path = Tmp.ProgramFolder() + "OndrixLuvenor.log";
    Tmp.WriteFile("bin/OndrixLuvenor.log", "[t0]Info>oldest\r\n");
    std::filesystem::resize_file(path, 1ull << 40);
    std::ofstream(path, std::ios::binary | std::ios::app) << "\r\n[t1]Info>newest line of the log\r\n";
    Start({"debug"});
    experiments::TfMainForm& form = ShowMainWindow();
    QAction* messages = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Messages File...")) messages = a;
    ASSERT_NE(messages, nullptr);
    QStringList texts;
    RunModal<foundation::TfLOGform>(messages, [&](foundation::TfLOGform& log) {
        auto* list = log.findChild<QTreeWidget*>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            for (int c = 0; c < list->columnCount(); ++c)
                texts << list->topLevelItem(i)->text(c);
        log.reject();
    });
    EXPECT_TRUE(texts.join('|').contains(QStringLiteral("newest line of the log")))
        << texts.join('|').toStdString();
    EXPECT_LT(std::filesystem::file_size(path), 1u << 20) << "the next entries leave the log at its own size";
}

// "Save" of the Messages File window (debug mode) to a place that cannot be written says so.
TEST_F(AppTest, AFailedSaveOfTheMessagesFileIsTold) {
    Start({"debug"});
    experiments::TfMainForm& form = ShowMainWindow();
    QAction* messages = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Messages File...")) messages = a;
    // A folder on a disk with no room left.
    std::filesystem::create_directories(Tmp.Root() + "full");
    lu::test::TFullDiskFolder disk(Tmp.Root() + "full");
    if (!disk.Made()) GTEST_SKIP() << disk.Why();
    const std::string path = Tmp.Root() + "full/messages.txt";
    RunModal<foundation::TfLOGform>(messages, [&](foundation::TfLOGform& log) {
        WhenModalShows<QFileDialog>([&](QFileDialog& d) {
            // The folder opened and the name typed, then the chooser's Save (its button's click does not
            // reach a chooser nested in a modal window on the virtual screen).
            d.selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(&d, "accept");
            EXPECT_FALSE(d.isVisible()) << "the chooser took the name";
            if (d.isVisible()) d.reject();
        });
        log.findChild<QAction*>(QStringLiteral("mnuSave"))->trigger();
    });
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    const std::string told = Boxes.Texts().front();
    EXPECT_EQ(told.rfind("Cannot save the messages: cannot write " + path + " (", 0), 0u) << told;
    EXPECT_NE(told.find(disk.SystemReason()), std::string::npos) << told;
    ExpectReadableMessage(told);
    EXPECT_FALSE(std::filesystem::exists(path));
    Boxes.Clear();
}

// The settings cannot be saved as the program closes: the box tells it over everything, never under the
// closing splash (which stays above every window).
TEST_F(AppTest, TheBoxOfASettingsSaveFailingAtCloseIsNotUnderTheSplash) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    // A folder holding a file stands in the options file's place.
    const std::string options = foundation::OptionsFilePath();
    std::filesystem::remove(options);
    std::filesystem::create_directories(options + "/held");
    TBoxesOverSplash watch(Boxes);
    form.close();
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NE(Boxes.Texts().front().find(options), std::string::npos) << Boxes.Texts().front();
    EXPECT_EQ(watch.UnderSplash, 0);
    Boxes.Clear();
}

// Any window that waits for the user (a box of the real service, a question) shows above the splash of the
// start or of the close: the splash goes as it opens.
TEST_F(AppTest, AWindowWaitingForTheUserIsNeverUnderTheSplash) {
    Start();
    ShowMainWindow();
    experiments::TfLuAbout splash;
    splash.SetSplashMode();
    splash.show();
    ASSERT_TRUE(splash.isVisible());
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Ondrix"), QStringLiteral("a question"));
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    EXPECT_FALSE(splash.isVisible());
    box.hide();
}

} // namespace lu::app::test
