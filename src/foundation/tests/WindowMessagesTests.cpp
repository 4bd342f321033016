/*
 * Posts messages through TWinMessages to receivers and checks what arrives, what the readers make
 * of it, and how DisplayErrMsg gathers errors into boxes. The fixture binds the delivery scheduler
 * that the queue relies on, and posted messages reach a receiver only when
 * QCoreApplication::sendPostedEvents runs on the test's thread. A test of delivery therefore sends
 * first, drains the queue, and only then looks at the results. The last test goes one step further
 * and drains the queue from inside an open box.
 */
#include "foundation/LuLOG.h"
#include "platform/Services.h"
#include "foundation/WindowMessages.h"

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

using namespace lu::foundation;

namespace {

class WindowMessagesTest : public ::testing::Test {
protected:
    // The scheduler is bound before the log starts, and TearDown undoes the two in reverse, so the
    // log has a scheduler for its whole life.
    void SetUp() override {
        lu::platform::PlatformServices().DeliveryScheduler.Bind(&lu::foundation::DeliverOnApplicationThread);
        InitialiseApplicationLog();
    }
    void TearDown() override {
        FinaliseApplicationLog();
        lu::platform::PlatformServices().DeliveryScheduler.Unbind();
    }
    lu::test::TTempProgramFolder Tmp;
    std::vector<TPostedMessage> Got;
    // Declared after Got because its callback fills that vector: members are destroyed in reverse
    // order, so the receiver goes first.
    lu::platform::TMessageReceiver Receiver{[this](const TPostedMessage& m) { Got.push_back(m); }};
};

} // namespace

TEST_F(WindowMessagesTest, TextsTravelWholeOrCutToAShortText) {
    TWinMessages wm;
    // Handle 0 is no receiver, and all three ways of sending report that with false.
    EXPECT_FALSE(wm.SendMsg(0, MsgShowError, "x"));
    EXPECT_FALSE(wm.SendMsgParams(0, MsgPadNumber, 1, 0));
    EXPECT_FALSE(wm.SendAnsiMsg(0, MsgDeviceErrors, "x"));

    // Longer than the 255 characters of a short text, so the lengths read back show which calls
    // cut it.
    const std::string long300(300, 'L');
    // The handle is copied into the lambda on the test's thread, so the worker uses only the
    // number and wm, not the receiver itself.
    std::thread worker([&, h = Receiver.Handle()] {
        EXPECT_TRUE(wm.SendAnsiMsg(h, MsgDeviceErrors, long300));
        EXPECT_TRUE(wm.SendMsg(h, MsgShowError, long300));
        EXPECT_TRUE(wm.SendMsg(h, MsgShowError, ""));
        EXPECT_TRUE(wm.SendMsgParams(h, MsgPadNumber, 12, 34));
    });
    // Joining before the drain guarantees that all four messages are queued, in the order sent.
    worker.join();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(Got.size(), 4u);

    std::string text;
    ASSERT_TRUE(wm.ReadAnsiMsg(Got[0], text));
    EXPECT_EQ(text, long300);
    // The same message is read again: reading does not use it up. ReadMsg cuts the 300 characters
    // to 255 by default, or to the given limit of 10.
    ASSERT_TRUE(wm.ReadMsg(Got[0], text));
    EXPECT_EQ(text, std::string(255, 'L'));
    ASSERT_TRUE(wm.ReadMsg(Got[0], text, 10));
    EXPECT_EQ(text, std::string(10, 'L'));
    ASSERT_TRUE(wm.ReadAnsiMsg(Got[1], text));
    EXPECT_EQ(text.size(), 255u); // SendMsg carries a short text
    ASSERT_TRUE(wm.ReadMsg(Got[2], text));
    EXPECT_EQ(text, "");
    intptr_t w = 0, l = 0;
    ASSERT_TRUE(wm.ReadMsgParams(Got[3], w, l));
    EXPECT_EQ(w, 12);
    EXPECT_EQ(l, 34);
    // No text block: both readers refuse and leave the destination empty.
    text = "old";
    EXPECT_FALSE(wm.ReadMsg(TPostedMessage{MsgShowError, 0, 0, nullptr}, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(wm.ReadAnsiMsg(TPostedMessage{MsgShowError, 0, 0, nullptr}, text));
}

TEST_F(WindowMessagesTest, AGoneReceiverMakesTheSendFail) {
    TWinMessages wm;
    // Kept outside the block so that the number outlives its receiver: a handle that was once
    // good, unlike the 0 tested above.
    TWindowHandle gone = 0;
    {
        lu::platform::TMessageReceiver r([](const TPostedMessage&) {});
        gone = r.Handle();
    }
    EXPECT_FALSE(wm.SendMsg(gone, MsgShowError, "lost"));
    EXPECT_FALSE(wm.SendMsgParams(gone, MsgPadNumber, 1, 1));
}

namespace {

// A box that, while it is open, lets the event loop deliver what arrived meanwhile (as a modal box
// does).
class TNestedLoopBoxes final : public lu::platform::IMessageBoxService {
public:
    // Previous must take the current service before Bind replaces it, or the destructor would have
    // nothing to restore.
    TNestedLoopBoxes() : Previous(lu::platform::PlatformServices().MessageBoxes.Get()) {
        lu::platform::PlatformServices().MessageBoxes.Bind(this);
    }
    ~TNestedLoopBoxes() override { lu::platform::PlatformServices().MessageBoxes.Bind(Previous); }
    lu::platform::IMessageBoxService* Previous;
    std::vector<lu::test::TShownBox> Boxes;
    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
        Boxes.push_back({text, caption, flags, false});
        // Re-enters the receiver while the outer DisplayErrMsg call is still waiting for this box.
        // The box is recorded before the drain, so Boxes keeps the order of opening.
        QCoreApplication::sendPostedEvents();
        return lu::platform::IDOK;
    }
    int ShowDontShowAgain(const std::string&, const std::string&, lu::platform::EDialogType, uint32_t,
                          bool&) override {
        return lu::platform::IDOK;
    }
    void Beep(lu::platform::EBeepKind) override {}
};

} // namespace

// Errors that arrive while the error box is open (a second file that cannot be written, an instrument's
// error) are logged and shown once the box is closed, together in one box, each different text once.
TEST_F(WindowMessagesTest, ErrorsArrivingWhileTheErrorBoxIsOpenAreShownWhenItCloses) {
    TNestedLoopBoxes boxes;
    lu::platform::TMessageReceiver mainWindow(DisplayErrMsg);
    TWinMessages wm;
    // The first text opens box 0, and the other four arrive during its nested drain. "first
    // failure" is already on show and the second "second failure" is a repeat, which leaves two
    // texts for box 1.
    for (const char* text :
         {"first failure", "second failure", "first failure", "third failure", "second failure"})
        ASSERT_TRUE(wm.SendMsg(mainWindow.Handle(), MsgShowError, text));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].Text, "first failure");
    EXPECT_EQ(boxes.Boxes[0].Caption, "Error");
    EXPECT_EQ(boxes.Boxes[1].Text, "second failure\r\n\r\nthird failure");
    EXPECT_EQ(boxes.Boxes[1].Caption, "Error");
    bool logged = false;
    for (const auto& e : ApplicationLogEntries())
        logged = logged || (e.Kind == "Error" && e.Text == "second failure");
    EXPECT_TRUE(logged);

    // Once the box is closed the next error shows alone.
    ASSERT_TRUE(wm.SendMsg(mainWindow.Handle(), MsgShowError, "fourth failure"));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(boxes.Boxes.size(), 3u);
    EXPECT_EQ(boxes.Boxes[2].Text, "fourth failure");
}
