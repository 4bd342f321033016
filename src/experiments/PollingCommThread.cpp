#include "experiments/PollingCommThread.h"

#include "instruments/PollingThread.h"

namespace lu::experiments {

namespace {

// The thread is known to its connection before it runs, and forgotten before it is waited for.
class TPollingCommThread final : public ICommThread {
public:
    TPollingCommThread(instruments::TDeviceComm& comm, TExperiment& owner)
        : Thread(&comm,
                 [&owner, this](bool stopProcessing, double&, bool& done, std::atomic<bool>& recovering) {
                     bool recording = recovering.load();
                     owner.RecoverDataFunc(stopProcessing, LastStackTime_ms, done, recording);
                     if (!recording) recovering = false;
                 }) {
        comm.DefineThread(&Thread);
        Comm = &comm;
        Thread.Resume();
    }
    ~TPollingCommThread() override { TerminateAndWait(); }
    void TerminateAndWait() override {
        if (Comm) Comm->DefineThread(nullptr);
        Comm = nullptr;
        Thread.WaitFor();
    }
    bool IsTerminated() const override { return Thread.Terminated(); }
    void StartRecoveringData() override { Thread.StartRecoveringData(); }
    void StopProcessingData() override { Thread.StopProcessingData(); }
    // A thread that has ended (a failure ends its loop) records nothing any more.
    bool IsRecording() const override {
        return Thread.IsRecovering() && !Thread.Terminated() && !Thread.Finished();
    }

private:
    int64_t LastStackTime_ms = 0; // the stack processing's last time, kept between passes
    instruments::TDeviceComm* Comm = nullptr;
    instruments::TDeviceCommThread Thread;
};

} // namespace

std::unique_ptr<ICommThread> MakePollingCommThread(instruments::TDeviceComm& comm, TExperiment& owner) {
    return std::make_unique<TPollingCommThread>(comm, owner);
}

} // namespace lu::experiments
