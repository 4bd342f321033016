#pragma once
// The optical reference measurement: a reference technique, given as a kernel parameter file, run on
// the first selected channel of the technique's connection, optionally followed by one shot of the
// technique itself as a blank whose points the technique keeps. TThreadRefSv does the work on a
// thread of its own while the form waits (ui/SvWaiting.h); it touches no widget and no program-wide
// switch: it takes their values at Init and the form applies what it reports afterwards.
//
// Where a run is judged: a reference run succeeds when the channel reports the stopped state within
// its time-out (30 s) after at least one successful read; a blank run likewise within the technique's
// total recording time plus 30 s. A time-out, a run without a successful read, or a cancel fails.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ondlib.h"

namespace lu::techniques {
class TTechniqueSv;
}

namespace lu::editors {

// The instrument as the measurement uses it. Channels are 1-based.
class IRefInstrument {
public:
    virtual ~IRefInstrument() = default;
    virtual bool IsConnected() const = 0;
    // The first selected channel; 0 when none.
    virtual int32_t FirstSelectedChannel() const = 0;
    virtual bool IsRunning() const = 0;
    virtual int32_t StopChannel(int32_t channel) = 0;
    virtual int32_t LoadTechnique(int32_t channel, const std::string& vqcFile,
                                  const std::vector<TVqcParam>& params) = 0;
    virtual int32_t StartChannel(int32_t channel) = 0;
    // The next data block (rows of cols words in `words`) and the channel's current values.
    virtual bool GetData(int32_t channel, std::vector<uint32_t>& words, TDataInfos& infos,
                         TCurrentValues& values) = 0;
};

// The reference files and their kinds (name compared without folder, in any case); 0 for another file.
int32_t GetRefKind(const std::string& filePath);

// The time of a data row: the 64-bit counter of its columns 0 (high) and 1 (low) times the channel's
// time base, rounded to 6 decimals. The time base is taken as the instrument states it (its shortest
// decimal form), so 0.00002 s is 2e-5 exactly.
double RefPointTime(uint32_t high, uint32_t low, float timeBase);

// The line of 38 asterisks that opens the blank points of a result list.
inline constexpr const char* kBlankLine = "**************************************";

class TThreadRefSv {
public:
    using TClock = std::function<int64_t()>; // milliseconds of a monotonic clock

    TThreadRefSv() = default;
    ~TThreadRefSv(); // waits for the thread's end
    TThreadRefSv(const TThreadRefSv&) = delete;
    TThreadRefSv& operator=(const TThreadRefSv&) = delete;

    // Stores what the run needs and the switches' values; clears the results and the list.
    void Init(techniques::TTechniqueSv* technique, IRefInstrument* instrument, std::vector<std::string>* list,
              const std::string& blankFilePath, const std::string& refFilePath, bool blankEnabled,
              bool keepHVBlank);
    // Starts the work on its thread; `onFinished` runs on that thread after everything else.
    void Start(std::function<void()> onFinished = {});
    // The work itself (the thread's body; tests may run it on their own thread).
    void Execute();
    // Asks the work to end; the loops look at the request after every data read.
    void Terminate();
    bool Terminated() const { return TerminateRequested.load(); }
    bool Finished() const { return FFinished.load(); }
    void WaitFor();

    bool GetRef();
    bool GetBlank();

    int32_t TimeOut = 30000;
    // How long the loops wait after a read that brought no row (or failed) while the channel runs.
    int32_t IdleWaitMs = 20;
    TClock Clock;
    // Results, read once the work has finished.
    bool RefOk = false;
    bool BlankOk = false;
    float RefValue1 = 0, RefValue2 = 0, HVValue = 0;
    // The blank run cleared the blank points and the keep-blank switch.
    bool KeepHVBlankCleared = false;

private:
    int64_t Now() const;
    void AddLine(const std::string& line);
    // Reads until the channel stops (and its memory is empty when `drain`), a cancel or the time-out;
    // each row goes to `row`. False on a cancel, a time-out or without one successful read.
    bool ReadUntilStopped(int32_t channel, int64_t timeOutMs, bool drain,
                          const std::function<void(double time, double v1, double v2)>& row);

    techniques::TTechniqueSv* Technique = nullptr;
    IRefInstrument* Instrument = nullptr;
    std::vector<std::string>* List = nullptr;
    std::string RefFile;
    std::string BlankFile;
    bool BlankEnabled = true;
    bool KeepBlank = false;
    std::atomic<bool> TerminateRequested{false};
    std::atomic<bool> FFinished{false};
    std::mutex WaitLock; // a read that brought nothing waits a little, or until Terminate
    std::condition_variable WakeUp;
    std::thread Worker;
};

} // namespace lu::editors
