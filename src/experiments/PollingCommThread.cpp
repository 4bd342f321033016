#include "experiments/PollingCommThread.h"

#include "instruments/PollingThread.h"

namespace lu::experiments {

namespace {

class TPollingCommThread final : public ICommThread {
public:
    TPollingCommThread(instruments::TDeviceComm& comm, TExperiment& owner) : Comm(comm) {
        // The thread keeps the callback's last stack-processing time in its date-time slot (ms).
        Thread = std::make_unique<instruments::TDeviceCommThread>(
            &comm, [&owner](bool stopProcessing, double& dateTime, bool& flag, std::atomic<bool>& recovering) {
                int64_t last = static_cast<int64_t>(dateTime);
                bool recording = recovering.load();
                owner.RecoverDataFunc(stopProcessing, last, flag, recording);
                dateTime = static_cast<double>(last);
                if (!recording) recovering.store(false);
            });
        Thread->Resume();
        Comm.DefineThread(Thread.get());
    }
    ~TPollingCommThread() override { TerminateAndWait(); }

    void TerminateAndWait() override {
        if (!Thread) return;
        Thread->WaitFor();
        Comm.DefineThread(nullptr);
        Thread.reset();
    }
    bool IsTerminated() const override { return !Thread || Thread->Terminated(); }
    void StartRecoveringData() override {
        if (Thread) Thread->StartRecoveringData();
    }
    void StopProcessingData() override {
        if (Thread) Thread->StopProcessingData();
    }

private:
    instruments::TDeviceComm& Comm;
    std::unique_ptr<instruments::TDeviceCommThread> Thread;
};

} // namespace

std::unique_ptr<ICommThread> MakePollingCommThread(instruments::TDeviceComm& comm, TExperiment& owner) {
    return std::make_unique<TPollingCommThread>(comm, owner);
}

} // namespace lu::experiments
