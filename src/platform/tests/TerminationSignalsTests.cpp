// SIGTERM (a desktop logout) turned into a close request on the event loop.
#include "platform/ui/TerminationSignals.h"

#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

using namespace lu::platform;

namespace {

// Runs the event loop until `done` holds, for at most `rounds` passes (no timing is asserted).
template <class TDone> bool ProcessUntil(TDone done, int rounds = 2000) {
    for (int i = 0; i < rounds && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void Ignore(int) {}

} // namespace

TEST(TerminationSignals, SigtermBecomesARequestOnTheEventLoopAndTheOldHandlerComesBack) {
    struct sigaction before {};
    before.sa_handler = Ignore;
    sigemptyset(&before.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &before, nullptr), 0);
    std::vector<int> requests;
    {
        TTerminationSignals bridge([&](int signal) { requests.push_back(signal); });
        ASSERT_TRUE(bridge.Active());
        TTerminationSignals second([](int) {}); // one bridge at a time
        EXPECT_FALSE(second.Active());
        ASSERT_EQ(::raise(SIGTERM), 0); // the process lives on: only a request is made
        EXPECT_TRUE(requests.empty());  // nothing runs inside the handler
        ASSERT_TRUE(ProcessUntil([&] { return !requests.empty(); }));
        EXPECT_EQ(requests, std::vector<int>{SIGTERM});
        ::raise(SIGTERM);
        ::raise(SIGTERM);
        ASSERT_TRUE(ProcessUntil([&] { return requests.size() == 3; }));
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, &Ignore);
    ::signal(SIGTERM, SIG_DFL);
}
