#pragma once
#include <atomic>

namespace lu::analysis {

// The stop request of a long tool: the window's Stop button (or a graph that went) asks, the tool
// polls it between its steps and ends as if stopped.
class TStopToken {
public:
    bool StopRequested() const { return Requested.load(std::memory_order_relaxed); }
    void RequestStop() { Requested.store(true, std::memory_order_relaxed); }
    void Reset() { Requested.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> Requested{false};
};

} // namespace lu::analysis
