#pragma once
// A bound on a command that might wait on a FIFO: while the object lives, a command that has not come back
// within its seconds ends the test program at once instead of hanging it (a blocked open cannot be undone
// from within), and says so on the error output.
#include <csignal>
#include <unistd.h>

namespace lu::test {

class TNoCommandWaits {
public:
    explicit TNoCommandWaits(unsigned seconds) {
        Before = std::signal(SIGALRM, [](int) {
            static const char kText[] =
                "\nA command waited for 60 seconds (on a FIFO?): the test program ends.\n";
            (void)!::write(2, kText, sizeof kText - 1);
            ::_exit(3);
        });
        ::alarm(seconds);
    }
    ~TNoCommandWaits() {
        ::alarm(0);
        std::signal(SIGALRM, Before);
    }
    TNoCommandWaits(const TNoCommandWaits&) = delete;
    TNoCommandWaits& operator=(const TNoCommandWaits&) = delete;

private:
    void (*Before)(int) = nullptr;
};

} // namespace lu::test
