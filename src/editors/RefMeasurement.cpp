/*
 * Runs a reference measurement and then a blank on the instrument's first selected channel, in a
 * worker thread. Init sets the inputs, Start launches Execute, and WaitFor or the destructor joins
 * it; the blank is tried only after a successful reference. Both load a technique file, start the
 * channel and let ReadUntilStopped decode the rows, which become text lines and, for the blank,
 * the technique's RefPoints. The worker uses the caller's technique, instrument and list through
 * plain pointers, so these must outlive it.
 */
#include "editors/RefMeasurement.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "editors/FormValues.h"
#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "foundation/LuUtils.h"
#include "ondlib_codes.h"
#include "catalogue/FileParameters.h"
#include "catalogue/OwnTechniques.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/KernelParameters.h"
#include "techniques/model/Technique.h"
#include "platform/Win1252.h"

namespace lu::editors {

namespace techid = catalogue::techid;

namespace {

constexpr const char* kClass = "TThreadRefSv";
constexpr int64_t kBlankMarginMs = 30000;

struct TRefKind {
    const char* File;
    int32_t Kind;
};
constexpr TRefKind kRefKinds[] = {{"rabs.vqc", techid::RABS},
                                  {"rafabs.vqc", techid::RAFABS},
                                  {"rfluo.vqc", techid::RFLUO},
                                  {"rdabs.vqc", techid::RDABS},
                                  {"raffluo.vqc", techid::RAFFLUO}};

// Gives 0 for an entry the technique lacks or a list without steps. FileParams is not tested here;
// GetRef and GetBlank check it before they call.
double StepZero(const techniques::TTechniqueSv& t, const char* entry) {
    const catalogue::TFileParameters& params = *t.FileParams;
    const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry);
    if (slot < 0 || params.GetNbSteps() == 0) return 0;
    return NumberOf(params.GetValue(slot, 0));
}

TVqcParam Param(const char* name, bool single, double value) {
    TVqcParam p{};
    // Copying one byte less than the label holds leaves the last byte zero from the
    // initialisation, so a longer name is cut but still terminated.
    std::strncpy(p.Label, name, sizeof(p.Label) - 1);
    p.Type = foundation::IfThenByte(single, 2, 0);
    if (single) {
        const float f = static_cast<float>(value);
        uint32_t bits = 0;
        // Copying the bytes keeps the bit pattern; a cast would convert the number instead.
        std::memcpy(&bits, &f, sizeof bits);
        p.Value = static_cast<int32_t>(bits);
    } else {
        p.Value = static_cast<int32_t>(std::lround(value));
    }
    p.Index = 0;
    return p;
}

std::string Number(double value) {
    return foundation::FormatSignificant(value, 15, false);
}

} // namespace

// Only the file name counts, not its folder. GetRef takes the 0 of an unknown name as a refusal.
int32_t GetRefKind(const std::string& filePath) {
    const std::string name = std::filesystem::path(filePath).filename().string();
    for (const TRefKind& k : kRefKinds)
        if (foundation::SameText(name, k.File)) return k.Kind;
    return 0;
}

// The time is a 64-bit tick count in two words times the time base, rounded to a microsecond. Low
// word 50000 with a base of 0.0001 gives 5 s, and a high word of 1 adds 4294967296 ticks.
double RefPointTime(uint32_t high, uint32_t low, float timeBase) {
    char text[32];
    // Passing through the shortest decimal text removes the float's error: 0.0001 held as a single
    // widens to about 0.0000999999975, but its text reads back as 0.0001. Over large counts that
    // error would show in the time.
    const auto [end, error] = std::to_chars(text, text + sizeof text, timeBase);
    double tb = timeBase;
    if (error == std::errc()) std::from_chars(text, end, tb);
    const double counter = static_cast<double>(high) * 4294967296.0 + static_cast<double>(low);
    return std::round(counter * tb * 1e6) / 1e6; // halves away from zero
}

// The worker uses this object's members, so it has to end before they go; destroying a thread that
// is still joinable would also end the program.
TThreadRefSv::~TThreadRefSv() {
    Terminate();
    WaitFor();
}

// Call it only while no worker runs, since it replaces pointers and results that the worker uses
// without a lock. Neither this nor Start withdraws an earlier stop request.
void TThreadRefSv::Init(techniques::TTechniqueSv* technique, IRefInstrument* instrument,
                        std::vector<std::string>* list, const std::string& blankFilePath,
                        const std::string& refFilePath, bool blankEnabled, bool keepHVBlank) {
    // The readable forms serve only as the guard's arguments; the names kept for loading are the
    // original ones, cut to 255 bytes.
    const std::string shownBlank = platform::ReadableName(blankFilePath),
                      shownRef = platform::ReadableName(refFilePath);
    foundation::GuardedVoid(kClass, "Init", {shownBlank, shownRef}, [&] {
        Technique = technique;
        Instrument = instrument;
        List = list;
        BlankFile = blankFilePath.substr(0, 255);
        RefFile = refFilePath.substr(0, 255);
        BlankEnabled = blankEnabled;
        KeepBlank = keepHVBlank;
        RefOk = BlankOk = false;
        RefValue1 = RefValue2 = HVValue = 0;
        KeepHVBlankCleared = false;
        TimeOut = 30000;
        if (List) List->clear();
    });
}

int64_t TThreadRefSv::Now() const {
    if (Clock) return Clock();
    // A steady clock keeps the timeouts right when the system time is changed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TThreadRefSv::Terminate() {
    {
        // The flag is set under the mutex of the idle wait. Otherwise the notification could fall
        // between the worker's test and its sleep and be lost, and the worker would sleep out the
        // full wait.
        std::lock_guard lock(WaitLock);
        TerminateRequested.store(true);
    }
    WakeUp.notify_all();
}

void TThreadRefSv::AddLine(const std::string& line) {
    if (List) List->push_back(line);
}

void TThreadRefSv::Start(std::function<void()> onFinished) {
    // Cleared before the thread exists, so that a worker that ends quickly cannot have its true
    // overwritten. An earlier worker must have been joined, because assigning over a joinable
    // thread ends the program.
    FFinished.store(false);
    Worker = std::thread([this, onFinished = std::move(onFinished)] {
        foundation::GuardedThreadEntry("TThreadRefSv", [&] { Execute(); });
        FFinished.store(true);
        // The callback runs on the worker thread after the finished flag is set. It must not call
        // WaitFor or destroy this object, as the thread would then join itself.
        if (onFinished) onFinished();
    });
}

void TThreadRefSv::WaitFor() {
    if (Worker.joinable()) Worker.join();
}

void TThreadRefSv::Execute() {
    RefOk = false;
    BlankOk = false;
    // Without a reference file RefOk stays false, and the blank is skipped too.
    if (!RefFile.empty()) RefOk = GetRef();
    if (!Terminated() && RefOk) BlankOk = GetBlank();
}

// Polls the channel and passes each row on as time and two values. True means that the channel
// stopped and no termination was asked for; a timeout or a stop request gives false, though rows
// already delivered stay with the caller.
bool TThreadRefSv::ReadUntilStopped(int32_t channel, int64_t timeOutMs, bool drain,
                                    const std::function<void(double, double, double)>& row) {
    const int64_t start = Now();
    std::vector<uint32_t> words;
    for (;;) {
        TDataInfos infos{};
        TCurrentValues values{};
        int32_t rows = 0;
        if (Instrument->GetData(channel, words, infos, values)) {
            rows = std::max(0, infos.NbRows);
            const int32_t cols = std::max(0, infos.NbCols);
            // Four columns are the least a row needs, two for the time and two for the values. A
            // block whose announced size exceeds the words received is dropped whole, which keeps
            // the reads below inside the buffer.
            if (cols >= 4 && static_cast<size_t>(rows) * cols <= words.size())
                for (int32_t r = 0; r < rows; ++r) {
                    // Rows are stepped by the announced column count, so columns beyond the fourth
                    // are skipped.
                    const uint32_t* w = &words[static_cast<size_t>(r) * cols];
                    float v1 = 0, v2 = 0;
                    techniques::ConvertNumericIntoSingle(w[2], v1);
                    techniques::ConvertNumericIntoSingle(w[3], v2);
                    row(RefPointTime(w[0], w[1], values.TimeBase), v1, v2);
                }
            // With `drain` a stopped channel is read on until its memory is empty, so points
            // recorded before the stop are not lost. Without it the first stopped state ends the
            // reading.
            const bool stopped =
                values.State == ondlib::chstate::Stopped && (!drain || values.MemFilled == 0);
            if (stopped) return !Terminated();
        }
        if (Terminated()) return false;
        // The limit counts from the start of the reading, not from the last row, so a channel that
        // keeps sending rows is also cut off.
        if (Now() - start > timeOutMs) return false; // no stop (or no read) in time
        // No row, or no answer: ask again after a while rather than at once.
        if (rows == 0 && IdleWaitMs > 0) {
            std::unique_lock lock(WaitLock);
            // The predicate ends the wait early on Terminate and also covers a request made before
            // the wait began.
            WakeUp.wait_for(lock, std::chrono::milliseconds(IdleWaitMs), [this] { return Terminated(); });
        }
    }
}

bool TThreadRefSv::GetRef() {
    return foundation::Guarded<bool>(kClass, "GetRef", {RefFile}, false, [&] {
        if (!Instrument || !Technique || !Technique->FileParams) return false;
        if (!Instrument->IsConnected() || Instrument->IsRunning()) return false;
        const int32_t channel = Instrument->FirstSelectedChannel();
        if (channel <= 0) return false;
        // This happens before the file's kind is checked, so an unknown reference file also leaves
        // the channel stopped.
        Instrument->StopChannel(channel);
        const int32_t kind = GetRefKind(RefFile);
        if (kind == 0) return false;
        std::vector<TVqcParam> params;
        auto withHv = [&] {
            HVValue = static_cast<float>(StepZero(*Technique, "Hv0"));
            params.push_back(Param("Hv_Mode", false, StepZero(*Technique, "Hv Mode")));
            params.push_back(Param("Hv", true, HVValue));
        };
        // The kind decides which detector settings are sent: RABS and RAFABS take the PhD ones
        // without Hv, RFLUO takes Hv and the PM ones, and the other two take Hv and both sets.
        switch (kind) {
        case techid::RABS:
        case techid::RAFABS:
            params.push_back(Param("Ph_Filter", false, StepZero(*Technique, "PhD Filter")));
            params.push_back(Param("Ph_Gain", false, StepZero(*Technique, "PhD Gain")));
            break;
        case techid::RFLUO:
            withHv();
            params.push_back(Param("Pm_Filter", false, StepZero(*Technique, "PM Filter")));
            params.push_back(Param("Pm_Gain", false, StepZero(*Technique, "PM Gain")));
            break;
        default: // RDABS, RAFFLUO
            withHv();
            params.push_back(Param("Ph_Filter", false, StepZero(*Technique, "PhD Filter")));
            params.push_back(Param("Ph_Gain", false, StepZero(*Technique, "PhD Gain")));
            params.push_back(Param("Pm_Filter", false, StepZero(*Technique, "PM Filter")));
            params.push_back(Param("Pm_Gain", false, StepZero(*Technique, "PM Gain")));
            break;
        }
        if (Instrument->LoadTechnique(channel, RefFile, params) != 0) return false;
        if (Instrument->StartChannel(channel) != 0) return false;
        // Reference rows go to the list only and are not added to RefPoints.
        const bool ended = ReadUntilStopped(channel, TimeOut, false, [&](double time, double v1, double v2) {
            AddLine(Number(time) + "s " + Number(v1) + "V " + Number(v2) + "mA");
        });
        // Reached after a normal end, a timeout and a stop request alike, so the channel is not
        // left running.
        Instrument->StopChannel(channel);
        // Nothing derives a reference from the recorded points: the values say "not done".
        RefValue1 = RefValue2 = HVValue = -1;
        return ended;
    });
}

bool TThreadRefSv::GetBlank() {
    return foundation::Guarded<bool>(kClass, "GetBlank", {BlankFile}, false, [&] {
        if (!Instrument || !Technique || !Technique->FileParams) return false;
        if (!Instrument->IsConnected() || Instrument->IsRunning()) return false;
        const int32_t channel = Instrument->FirstSelectedChannel();
        if (channel <= 0) return false;
        // A blank that is switched off counts as done and leaves the stored points as they are.
        if (!BlankEnabled) return true;
        if (BlankFile.empty()) {
            // Without a blank file nothing is measured. An earlier blank of more than one point is
            // listed again if it is to be kept; otherwise the points are dropped and
            // KeepHVBlankCleared records it. Both ways succeed.
            if (Technique->GetTechID() == techid::ABSFLUO && Technique->RefPoints.size() > 1 && KeepBlank) {
                AddLine(kBlankLine);
                for (const auto& p : Technique->RefPoints)
                    AddLine(Number(p[0]) + "s " + Number(p[1]) + "V " + Number(p[2]) + "V");
                return true;
            }
            Technique->RefPoints.clear();
            KeepHVBlankCleared = true;
            return true;
        }
        // Cleared before the checks that follow, so a blank that then fails leaves no points of an
        // older one behind.
        Technique->RefPoints.clear();
        Instrument->StopChannel(channel);
        const int32_t id = Technique->GetTechID();
        if (id != techid::ABS && id != techid::FLUO && id != techid::DABS && id != techid::ABSFLUO)
            return false;
        // One shot, without waiting for a trigger (the form writes its own controls back later).
        catalogue::TFileParameters& params = *Technique->FileParams;
        // Has to come before GetVqcParams, so that the parameters are built from these values.
        // They are not restored here afterwards.
        for (const auto& [entry, value] : {std::pair<const char*, double>{"Trigger", 0}, {"Shots Nb", 1}}) {
            const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry);
            if (slot >= 0 && params.GetNbSteps() > 0)
                params.SetValue(slot, ValueLike(params.GetValue(slot, 0), params.GetType(slot), value));
        }
        techniques::TDynArrayofVqcParam vqc;
        if (!Technique->GetVqcParams(vqc, false, false)) return false;
        if (Instrument->LoadTechnique(channel, BlankFile, vqc) != 0) return false;
        if (Instrument->StartChannel(channel) != 0) return false;
        AddLine(kBlankLine);
        const double total_s =
            StepZero(*Technique, "Duration") *
            foundation::TimeUnitToSecond(static_cast<uint8_t>(StepZero(*Technique, "Unit Duration")));
        // The clamp keeps the conversion to an integer in range. A duration of 2 s gives 2000 +
        // 30000 = 32000 ms, and a negative one leaves just the margin.
        const int64_t timeOut =
            static_cast<int64_t>(std::clamp(total_s * 1000.0, 0.0, 1e12)) + kBlankMarginMs;
        // Here the memory is drained, and each row is kept both as a point and as a line. Points
        // read before a timeout stay in RefPoints although the result is false.
        const bool ended = ReadUntilStopped(channel, timeOut, true, [&](double time, double v1, double v2) {
            Technique->RefPoints.push_back({time, v1, v2});
            AddLine(Number(time) + "s " + Number(v1) + "V " + Number(v2) + "V");
        });
        Instrument->StopChannel(channel);
        return ended;
    });
}

} // namespace lu::editors
