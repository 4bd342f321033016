#pragma once
// Another process, standing for a second copy of the program: forked from the test, it runs `hold`
// (which takes locks, opens files...), tells whether that succeeded, and keeps what it holds until
// Quit() or the end of the object. The test waits for its answer in the constructor.
#include <functional>

namespace lu::test {

class TOtherProcess {
public:
    explicit TOtherProcess(const std::function<bool()>& hold);
    ~TOtherProcess();
    TOtherProcess(const TOtherProcess&) = delete;
    TOtherProcess& operator=(const TOtherProcess&) = delete;

    // True when the process started and `hold` returned true.
    bool Holding() const { return IsHolding; }
    int Pid() const { return ProcessId; }
    // Tells the process to let go and waits for its end.
    void Quit();

    // The id of the test's own process.
    static int OwnPid();

private:
    int ProcessId = 0;
    bool IsHolding = false;
    int ToParent[2] = {-1, -1}, ToChild[2] = {-1, -1};
};

} // namespace lu::test
