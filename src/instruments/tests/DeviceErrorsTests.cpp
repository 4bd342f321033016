/*
 * Tests how instrument errors are built, queued and shown. Factories turn raw values into error
 * objects, the manager queues them, and a notification posts one joined text to each subscribed
 * window that has something to show. The fixture supplies the time from a field and stops the
 * timer, so a test decides when time passes and when windows are notified. Two message receivers
 * take different error kinds and keep the texts they get. Most tests queue errors, tick once, then
 * compare texts and queue length; the last one lets the real timer run on the Qt event loop.
 */
#include "instruments/DeviceErrors.h"
#include "instruments/Services.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "foundation/CodeConverters.h"
#include "foundation/LuTechID.h"
#include "foundation/WindowMessages.h"

using namespace lu::instruments;
using lu::platform::TMessageReceiver;
using lu::platform::TPostedMessage;

namespace {

// The sources below hold its address, so two objects count as two different connections.
struct TTestConn : lu::foundation::TDeviceComm_ {};

class DeviceErrorsTest : public ::testing::Test {
protected:
    // Order matters: the tables and the time source are ready before the manager exists, and the
    // manager exists before windows subscribe to it.
    void SetUp() override {
        lu::foundation::InitialiseCodeConverters();
        lu::foundation::InitialiseTechIDTable();
        InstrumentsServices().DeviceErrorTicks.Bind([this] { return Now; });
        // Drops a manager left by an earlier test of the process, so the queue and the observer
        // list start empty.
        FinaliseDeviceErrors();
        InitialiseDeviceErrors();
        Manager = DeviceErrorsManager();
        // With the timer off, Tick() alone triggers notifications and the results do not depend on
        // real time.
        Manager->EnableTimer(false);
        Main =
            std::make_unique<TMessageReceiver>([this](const TPostedMessage& m) { Received(MainTexts, m); });
        Panel =
            std::make_unique<TMessageReceiver>([this](const TPostedMessage& m) { Received(PanelTexts, m); });
        // Main is registered first and gets index 0. Its kinds do not overlap with those of Panel,
        // so each error has one possible receiver here.
        Manager->AddObserver(Main->Handle(), lu::foundation::MsgDeviceErrors,
                             {EDeviceErrorKind::IRQ, EDeviceErrorKind::OPT});
        Manager->AddObserver(Panel->Handle(), lu::foundation::MsgOverflowErrors, {EDeviceErrorKind::OVFL});
        Source = {&Conn, "XLQ3", "0001"};
        Other = {&Conn2, "XLQ3", "0002"};
    }
    // The bound time source captures this fixture and must not outlive it; the manager goes first
    // because it reads that source.
    void TearDown() override {
        FinaliseDeviceErrors();
        InstrumentsServices().DeviceErrorTicks.Bind(nullptr);
    }
    // The text is fetched by handing the message back to the manager, so the manager must still
    // exist at delivery.
    void Received(std::vector<std::string>& into, const TPostedMessage& m) {
        std::string text;
        EXPECT_TRUE(Manager->ReceiveMessage(m, text));
        into.push_back(text);
    }
    // Posting and delivery are separate steps. Delivering both windows' messages here makes the
    // texts available on return, without an event loop.
    void Tick() {
        Manager->NotifyObservers();
        lu::platform::DeliverPendingMessages(Main->Handle());
        lu::platform::DeliverPendingMessages(Panel->Handle());
    }
    void Overflow(int e, int i, int s, int channel, const TDeviceErrorSource& src) {
        Manager->AddErr(FactoryDeviceError_OVFL()->CreateError(e, i, s, channel, src));
    }

    // Milliseconds. Errors take their time stamp from it, so adding to it makes queued errors
    // older.
    uint32_t Now = 5000;
    TDeviceErrorsManager* Manager = nullptr;
    std::unique_ptr<TMessageReceiver> Main, Panel;
    std::vector<std::string> MainTexts, PanelTexts;
    TTestConn Conn, Conn2;
    TDeviceErrorSource Source, Other;
};

TEST_F(DeviceErrorsTest, TextsOfEachKind) {
    struct Case {
        IDeviceErrorPtr Error;
        std::string Text;
    } cases[] = {
        {FactoryDeviceError_IRQ()->CreateError(3, 2, 1, 101, Source),
         "Technique CA (#1): 3 IRQ skipped on channel 2 of XLQ3 (SN:0001)"},
        {FactoryDeviceError_IRQ()->CreateError(0, 2, 1, 101, Source), ""},
        {FactoryDeviceError_OPT()->CreateError(101, 0, 4, Source),
         "Amplifier 4A/10V overload temperature on channel 4 of XLQ3 (SN:0001)"},
        {FactoryDeviceError_OPT()->CreateError(1, 0, 4, Source), ""},
        {FactoryDeviceError_OPT()->CreateError(0xFFFFFFFFu, 0, 4, Source), ""},
        {FactoryDeviceError_OVFL()->CreateError(1, 1, 1, 1, Source),
         "Saturation on channel 1 of XLQ3 (SN:0001)"},
        {FactoryDeviceError_OVFL()->CreateError(1, 1, 0, 1, Source),
         "E and I overflow on channel 1 of XLQ3 (SN:0001)"},
        {FactoryDeviceError_OVFL()->CreateError(1, 0, 0, 1, Source),
         "E overflow on channel 1 of XLQ3 (SN:0001)"},
        {FactoryDeviceError_OVFL()->CreateError(0, 7, 0, 1, Source),
         "I overflow on channel 1 of XLQ3 (SN:0001)"},
        {FactoryDeviceError_OVFL()->CreateError(0, 0, 0, 1, Source), ""},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.Error, nullptr);
        EXPECT_EQ(c.Error->GettErrMsg(), c.Text);
        EXPECT_EQ(c.Error->GetTimeStamp(), 5000u);
    }
    // An option error belongs to no technique, hence -1 as its index.
    EXPECT_EQ(cases[2].Error->GetTechIndex(), -1);
}

TEST_F(DeviceErrorsTest, RepeatedOverflowWithinASecondGivesOneLine) {
    Overflow(1, 0, 0, 1, Source);
    Now += 400;
    Overflow(1, 0, 0, 1, Source); // same connection, channel and flags: replaces the first
    Overflow(1, 0, 0, 1, Other);  // another connection
    Overflow(0, 1, 0, 1, Source); // other flags
    // Four errors were added, but the second took the place of the one 400 ms older, so three
    // remain.
    EXPECT_EQ(Manager->QueueCount(), 3u);
    Tick();
    ASSERT_EQ(PanelTexts.size(), 1u);
    // One message carries all lines, newest first, with CR LF between them and none at the end.
    EXPECT_EQ(PanelTexts[0], "I overflow on channel 1 of XLQ3 (SN:0001)\r\n"
                             "E overflow on channel 1 of XLQ3 (SN:0002)\r\n"
                             "E overflow on channel 1 of XLQ3 (SN:0001)");
    EXPECT_TRUE(MainTexts.empty());
    EXPECT_EQ(Manager->QueueCount(), 0u);
}

TEST_F(DeviceErrorsTest, OptionChangeIsNeverShownAndEmptyErrorsWaitUntilStale) {
    // Both errors have empty texts. They are queued at 5000, so at 105000 their age is exactly
    // 100000 ms and at 105001 it is past the interval.
    Manager->AddErr(FactoryDeviceError_OPT()->CreateError(1, 0, 1, Source));
    Manager->AddErr(FactoryDeviceError_IRQ()->CreateError(0, 1, 0, 101, Source));
    Tick();
    EXPECT_TRUE(MainTexts.empty());
    EXPECT_EQ(Manager->QueueCount(), 2u); // texts empty: they stay
    Now += 100000;                        // exactly the interval: kept
    Overflow(1, 0, 0, 2, Source);
    EXPECT_EQ(Manager->QueueCount(), 3u);
    Now += 1;
    Overflow(1, 0, 0, 3, Source);
    EXPECT_EQ(Manager->QueueCount(), 2u); // both stale ones gone; the first overflow (1 ms old) stays
}

// Both windows ask for IRQ, but the one registered first gets it; Panel receives just the
// overflow.
TEST_F(DeviceErrorsTest, ErrorsGoToTheFirstSubscriberOnlyAndUnsubscribedKindsAreDropped) {
    Manager->RemoveObservers();
    Manager->AddObserver(Main->Handle(), 6037, {EDeviceErrorKind::IRQ});
    Manager->AddObserver(Panel->Handle(), 6038, {EDeviceErrorKind::IRQ, EDeviceErrorKind::OVFL});
    Manager->AddErr(FactoryDeviceError_IRQ()->CreateError(2, 1, 0, 101, Source));
    Manager->AddErr(FactoryDeviceError_OPT()->CreateError(200, 0, 1, Source));
    Overflow(0, 0, 1, 1, Source);
    Tick();
    ASSERT_EQ(MainTexts.size(), 1u);
    EXPECT_EQ(MainTexts[0], "Technique CA (#0): 2 IRQ skipped on channel 1 of XLQ3 (SN:0001)");
    ASSERT_EQ(PanelTexts.size(), 1u);
    EXPECT_EQ(PanelTexts[0], "Saturation on channel 1 of XLQ3 (SN:0001)");
    EXPECT_EQ(Manager->QueueCount(), 0u); // the option error nobody wanted is dropped
    Tick();
    EXPECT_EQ(MainTexts.size(), 1u); // nothing new: no empty message
}

TEST_F(DeviceErrorsTest, TooMuchTextInOneSecondEndsWithEllipsis) {
    for (int channel = 1; channel <= 16; ++channel)
        Overflow(1, 0, 0, channel, Source);
    Tick();
    ASSERT_EQ(PanelTexts.size(), 1u);
    const std::string& text = PanelTexts[0];
    // The 5 is the length of the closing "\r\n...", which may come on top of the limit.
    EXPECT_LT(text.size(), kDeviceErrorTextLimit + 5);
    ASSERT_GE(text.size(), 5u);
    EXPECT_EQ(text.substr(text.size() - 5), "\r\n...");
    // The first "..." found is the one at the end, so the ellipsis appears once.
    EXPECT_EQ(text.find("..."), text.size() - 3);
    // Newest first.
    EXPECT_EQ(text.rfind("E overflow on channel 16 ", 0), 0u);
    // Errors that did not fit leave the queue too and are not shown at the next tick.
    EXPECT_EQ(Manager->QueueCount(), 0u);
}

// A window handle is the key of a registration: the new message number and kinds are ignored, and
// an unknown handle gives index -1.
TEST_F(DeviceErrorsTest, SecondRegistrationOfAWindowKeepsTheFirst) {
    Manager->AddObserver(Main->Handle(), 9999, {EDeviceErrorKind::OVFL});
    ASSERT_EQ(Manager->Observers().size(), 2u);
    EXPECT_EQ(Manager->GetObserverIndex(Main->Handle()), 0);
    EXPECT_EQ(Manager->Observers()[0].Msg, 6037u);
    EXPECT_EQ(Manager->Observers()[0].Kinds.size(), 2u);
    EXPECT_EQ(Manager->GetObserverIndex(12345), -1);
}

TEST_F(DeviceErrorsTest, CurrentValuesAndDataReportsNeedTheManager) {
    // Zeros after the first argument mean there is nothing to report, so nothing is queued.
    ReportCurrentValuesErrors(1, 0, 0, 0, 0, 0, Source);
    EXPECT_EQ(Manager->QueueCount(), 0u);
    ReportCurrentValuesErrors(1, 1, 0, 0, 102, 1, Source);
    ReportSkippedInterrupts(4, 1, 2, 101, Source);
    ReportSkippedInterrupts(0, 1, 2, 101, Source);
    EXPECT_EQ(Manager->QueueCount(), 3u);
    // The manager is gone from here on, so the test asks the global function and leaves the
    // Manager field alone. TearDown finalises a second time, which must do no harm.
    FinaliseDeviceErrors();
    ReportCurrentValuesErrors(1, 1, 0, 0, 102, 1, Source); // no manager: nothing happens
    EXPECT_EQ(DeviceErrorsManager(), nullptr);
}

TEST_F(DeviceErrorsTest, TheTimerPostsOnTheEventLoop) {
    // Posted messages now arrive through the application's event loop, as Tick() is not used here.
    lu::platform::PlatformServices().DeliveryScheduler.Bind(&lu::foundation::DeliverOnApplicationThread);
    Overflow(1, 0, 0, 1, Source);
    Manager->EnableTimer(true, 5);
    EXPECT_TRUE(Manager->IsTimerActive());
    QElapsedTimer clock;
    clock.start();
    // The 5000 ms bound ends the test with a failure, not a hang, if the timer never posts.
    while (PanelTexts.empty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Manager->EnableTimer(false);
    ASSERT_EQ(PanelTexts.size(), 1u);
    EXPECT_EQ(PanelTexts[0], "E overflow on channel 1 of XLQ3 (SN:0001)");
    lu::platform::PlatformServices().DeliveryScheduler.Unbind();
}

} // namespace
