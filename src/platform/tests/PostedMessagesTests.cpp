/*
 * Exercises the message queue from the outside: a receiver supplies a handler and a handle, posts
 * to that handle wait in a queue, and DeliverPendingMessages runs the handler on them. Two tests
 * bind a scheduler in the shared PlatformServices(), so posts reach the handler through Qt's event
 * queue, which they drain by hand with sendPostedEvents(). The other two call the delivery
 * directly.
 */
#include "platform/PostedMessages.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace lu::platform;

namespace {

// The event-loop layer of the program does the same: deliver on the application's thread.
void QueueOnApplication(TWindowHandle target) {
    // The queued connection defers delivery even when the post comes from the application's own
    // thread. The lambda holds only the handle, so it may outlive the receiver.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [target] { DeliverPendingMessages(target); }, Qt::QueuedConnection);
}

// The binding is shared state, so the destructor clears it even when a failed ASSERT leaves the
// test early.
struct TSchedulerScope {
    explicit TSchedulerScope(TDeliveryScheduler s) { PlatformServices().DeliveryScheduler.Bind(s); }
    ~TSchedulerScope() { PlatformServices().DeliveryScheduler.Bind(nullptr); }
};

} // namespace

TEST(PostedMessages, NoReceiverOrAGoneReceiverRefusesThePost) {
    EXPECT_FALSE(PostMessage(0, 6036, 1, 0));
    EXPECT_FALSE(PostTextMessage(0, 6031, "lost"));
    TWindowHandle gone = 0;
    {
        TMessageReceiver r([](const TPostedMessage&) { FAIL() << "nothing may be delivered"; });
        gone = r.Handle();
        EXPECT_NE(gone, 0u);
        // Queued but never delivered: the receiver frees it when it goes.
        EXPECT_TRUE(PostTextMessage(gone, 6031, "waiting"));
        EXPECT_EQ(r.PendingCount(), 1u);
    }
    EXPECT_FALSE(PostMessage(gone, 6036, 1, 0));
    EXPECT_FALSE(PostTextMessage(gone, 6031, "late"));
    EXPECT_EQ(DeliverPendingMessages(gone), 0u);
    TMessageReceiver next([](const TPostedMessage&) {});
    EXPECT_NE(next.Handle(), gone); // handles are not reused
}

TEST(PostedMessages, WorkerThreadPostsArriveOnTheMainThreadInOrderWithTheirTexts) {
    TSchedulerScope scope(&QueueOnApplication);
    const auto mainThread = std::this_thread::get_id();
    std::vector<TPostedMessage> got;
    bool onMain = true;
    TMessageReceiver r([&](const TPostedMessage& m) {
        onMain = onMain && std::this_thread::get_id() == mainThread;
        got.push_back(m);
    });
    std::thread worker([h = r.Handle()] {
        for (int i = 0; i < 50; ++i) {
            std::string text(300, static_cast<char>('a' + i % 26));
            ASSERT_TRUE(PostTextMessage(h, 6124, std::move(text), i));
            ASSERT_TRUE(PostMessage(h, 6036, i, -i));
        }
    });
    // Joining first means all posts are queued before the drain, and `got` needs no lock.
    worker.join();
    EXPECT_TRUE(got.empty()); // nothing runs on the worker's side
    QCoreApplication::sendPostedEvents();
    // Must stop here on a mismatch, because the loop below indexes up to got[99].
    ASSERT_EQ(got.size(), 100u);
    EXPECT_TRUE(onMain);
    for (int i = 0; i < 50; ++i) {
        // Each worker turn posts a text, then a plain message: for i = 3, got[6] holds 300 times
        // 'd' and got[7] holds 3 and -3.
        const TPostedMessage& t = got[2 * i];
        EXPECT_EQ(t.Msg, 6124u);
        EXPECT_NE(t.WParam, 0);
        EXPECT_EQ(t.LParam, i);
        ASSERT_TRUE(t.Text);
        EXPECT_EQ(*t.Text, std::string(300, static_cast<char>('a' + i % 26)));
        const TPostedMessage& p = got[2 * i + 1];
        EXPECT_EQ(p.Msg, 6036u);
        EXPECT_EQ(p.WParam, i);
        EXPECT_EQ(p.LParam, -i);
        EXPECT_FALSE(p.Text);
    }
    EXPECT_EQ(r.PendingCount(), 0u);
}

TEST(PostedMessages, AReceiverGoneBeforeTheLoopRunsLosesNothingButItsMessages) {
    TSchedulerScope scope(&QueueOnApplication);
    {
        TMessageReceiver r([](const TPostedMessage&) { FAIL(); });
        ASSERT_TRUE(PostTextMessage(r.Handle(), 6031, "never shown"));
    }
    QCoreApplication::sendPostedEvents(); // the scheduled delivery finds no receiver
    SUCCEED();
}

TEST(PostedMessages, AHandlerMayDestroyItsReceiverAndAHandlerMayPostAgain) {
    std::unique_ptr<TMessageReceiver> r;
    int calls = 0;
    // The handler captures `r` by reference and reads it only on delivery, after this assignment
    // is done.
    r = std::make_unique<TMessageReceiver>([&](const TPostedMessage& m) {
        ++calls;
        if (m.Msg == 1) {
            PostMessage(r->Handle(), 2, 0, 0); // delivered in the same pass
            PostMessage(r->Handle(), 3, 0, 0); // still waiting when the receiver goes: freed with it
        }
        if (m.Msg == 2) r.reset();
    });
    const TWindowHandle h = r->Handle();
    ASSERT_TRUE(PostMessage(h, 1, 0, 0));
    // Message 1 queues 2 and 3, message 2 destroys the receiver, and 3 is dropped, so the count is
    // 2.
    EXPECT_EQ(DeliverPendingMessages(h), 2u);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(r);
}
