#pragma once
// Another process, standing for a second copy of the program: forked from the test, it runs `hold`
// (which takes locks, opens files...), tells whether that succeeded, and keeps what it holds until
// Quit() or the end of the object.
//
// A child forked while another thread of the test runs may find a lock of that thread (the allocator's)
// held for ever: make the other process before starting threads of the test. Every wait is bounded: a
// child that does not answer in time is killed and counts as not holding.
#include <chrono>
#include <functional>

namespace lu::test {

// Waits at most `timeout` for the child to end; kills it when it has not. Its wait status, or -1 when it
// had to be killed or cannot be waited for.
int WaitForChildEnd(int pid, std::chrono::milliseconds timeout);

class TOtherProcess {
public:
    // Starts the process; with `waitForAnswer` the constructor waits for the answer of `hold`, else
    // WaitForAnswer() does (so that the test may start its own threads meanwhile).
    explicit TOtherProcess(const std::function<bool()>& hold, bool waitForAnswer = true);
    ~TOtherProcess();
    TOtherProcess(const TOtherProcess&) = delete;
    TOtherProcess& operator=(const TOtherProcess&) = delete;

    // Waits (at most a minute) for the answer of `hold`; true when it returned true.
    bool WaitForAnswer();
    // True when the process started and `hold` returned true (after the answer came).
    bool Holding() const { return IsHolding; }
    int Pid() const { return ProcessId; }
    // Tells the process to let go and waits (bounded) for its end.
    void Quit();

    // The id of the test's own process.
    static int OwnPid();

private:
    int ProcessId = 0;
    bool IsHolding = false, Answered = false;
    int FromChild = -1, ToChild = -1; // this side's ends of the two pipes
};

} // namespace lu::test
