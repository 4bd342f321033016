// The exported entry points of the control library and of its test control.
#include "../common/TechniqueTable.h"
#include "../common/VqcFile.h"
#include "../include/ondlib.h"
#include "../include/ondlib_codes.h"
#include "../include/ondlib_simctl.h"
#include "../include/vqc_key.h"
#include "Simulator.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

using lu::oem::TChannel;
using lu::oem::TInstrument;
using lu::oem::TLoadedTechnique;
using lu::oem::TSimulator;

namespace {

using TLock = std::unique_lock<std::recursive_mutex>;

// Upper bound on the entries one call may pass to ApplyParams; a larger count is refused before
// the array is read.
constexpr int32_t KMaxParams = 100000;
// Exclusive bound on an entry's Index, so 9999 is the highest accepted. It also caps how far one
// entry can make ApplyParams grow a value list.
constexpr int32_t KMaxSteps = 10000;
// The channel of SimCtl_SetCellParameter that means every channel (ondlib_simctl.h).
constexpr uint8_t KAllChannels = 255;

// Needs locals named `sim` and `lock` in the calling function, and returns from that function when
// an injection is pending. The delay comes first, so one call can be both late and failing. It
// stands before any instrument or channel pointer is fetched: AnswerLate lets other threads in,
// and a pointer taken earlier could be stale afterwards.
#define ONDLIB_INJECT(name)                                                                                  \
    if (const int32_t late = sim.StartCall(name); late > 0) AnswerLate(lock, late);                          \
    if (auto injected = sim.TakeInjection(name)) return *injected;

// A call answered late (SimCtl_SetAnswerDelay): the other calls are answered meanwhile.
void AnswerLate(TLock& lock, int32_t ms) {
    // The mutex is recursive, so this lets other threads in just when the calling thread holds it
    // once. An entry point that called another one while holding its own lock would keep everyone
    // waiting through the sleep.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    lock.lock();
}

// Reads at most `capacity` characters, so text without a terminator is cut there instead of being
// read on. Null gives an empty string, which callers cannot tell from empty text.
std::string TextOf(const char* text, size_t capacity) {
    if (!text) return {};
    return std::string(text, strnlen(text, capacity));
}

// `size` works both ways: the buffer's capacity on entry, the length written without the
// terminator on return. A text too long is cut and still terminated: "no error" (8 characters)
// into a buffer of 8 gives n = min(8, 7) = 7, so "no erro" and a size of 7.
void CopyText(const std::string& text, char* buf, uint32_t* size) {
    const uint32_t cap = *size;
    // Without this, cap - 1 would wrap to the largest unsigned value and the copy would run past
    // the buffer. Not even a terminator fits, so `buf` stays untouched.
    if (cap == 0) {
        *size = 0;
        return;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(text.size(), cap - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    *size = n;
}

// The channel of a connection, or the error that forbids using it.
TChannel* ChannelOf(TSimulator& sim, int32_t id, uint8_t ch, int32_t& error) {
    // The caller must hold the simulator's mutex and keep it for as long as it uses the returned
    // pointer. `error` has a meaning just when the result is null.
    TInstrument* inst = sim.ByConnection(id);
    if (!inst) {
        error = ONDLIB_ERR_NOT_CONNECTED;
        return nullptr;
    }
    TChannel* c = inst->Channel(ch, error);
    // Channels move on when somebody looks at them: this brings the channel up to the clock, so
    // what the caller then reads, changes or stops is the state of the present moment.
    if (c) c->AdvanceTo(sim.Clock.Now());
    return c;
}

// Checks the entries against the technique's declarations and stores their values.
int32_t ApplyParams(TLoadedTechnique& t, const TVqcParam* params, int32_t count, bool display) {
    // No entries at all is valid, even with a null array: the technique then keeps the values it
    // has.
    if (count < 0 || count > KMaxParams || (count > 0 && !params)) return ONDLIB_ERR_INVALID_ARGUMENT;
    // All changes go to a copy, which replaces the technique once every entry has passed. One bad
    // entry therefore leaves the technique as it was, which matters most for Vr_UpdateParameters,
    // where it may be in use.
    TLoadedTechnique staged = t;
    for (int32_t k = 0; k < count; ++k) {
        const TVqcParam& p = params[k];
        // A label that fills its whole array has no terminator and is refused like an empty one,
        // rather than being taken as a cut name.
        const size_t len = strnlen(p.Label, sizeof(p.Label));
        if (len == 0 || len == sizeof(p.Label)) return ONDLIB_ERR_UNKNOWN_PARAMETER;
        const std::string name(p.Label, len);
        // An entry with this label is skipped before its type and index are looked at, so neither
        // can make the call fail.
        if (name == "xxxxx") continue;
        if (p.Type < 0 || p.Type > 2 || p.Index < 0 || p.Index >= KMaxSteps)
            return ONDLIB_ERR_UNKNOWN_PARAMETER;
        const auto* decl = t.Spec.FindParam(name);
        if (!decl && !t.Spec.OpenParams) return ONDLIB_ERR_UNKNOWN_PARAMETER;
        // A declared parameter must arrive with its declared type, and one that is not per step
        // takes index 0 alone.
        if (decl && (decl->Type != p.Type || (!decl->PerStep && p.Index != 0)))
            return ONDLIB_ERR_UNKNOWN_PARAMETER;
        if (!decl) {
            // Undeclared names (open files) keep the type they arrive with.
            staged.Spec.Params.push_back({name, p.Type, p.Index > 0});
        }
        auto& values = staged.Values[name];
        // Entries may come in any order and leave gaps, which read as raw 0: index 3 arriving
        // first gives four values, 0 to 2 being zero. An index sent twice keeps the later value.
        if (values.size() <= static_cast<size_t>(p.Index)) values.resize(static_cast<size_t>(p.Index) + 1, 0);
        // Values are kept as raw 32-bit words whatever their type; the type decides how they are
        // read, as in the display below, which converts type 2 to a single.
        values[static_cast<size_t>(p.Index)] = static_cast<uint32_t>(p.Value);
        if (display) {
            if (p.Type == 2)
                std::fprintf(stderr, "  %s[%d] = %g\n", name.c_str(), p.Index,
                             lu::vqc::RawToSingle(static_cast<uint32_t>(p.Value)));
            else
                std::fprintf(stderr, "  %s[%d] = %d\n", name.c_str(), p.Index, p.Value);
        }
    }
    // Moves into the existing object instead of replacing it, so a reference to the technique
    // stays valid across an update.
    t = std::move(staged);
    return ONDLIB_OK;
}

} // namespace

extern "C" {

// The id is written by the simulator's Connect, and the device description is then read back
// through that id. `info` is left untouched when the connection fails.
int32_t Vr_Connect(const char* address, uint8_t, int32_t* id, TDeviceInfos* info) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_Connect");
    if (!address || !id || !info) return ONDLIB_ERR_INVALID_ARGUMENT;
    std::string host = TextOf(address, 255);
    // Blanks around the address are dropped at both ends, so an address padded with spaces still
    // finds its instrument. Blanks inside it are kept.
    while (!host.empty() && host.back() == ' ')
        host.pop_back();
    while (!host.empty() && host.front() == ' ')
        host.erase(0, 1);
    const int32_t r = sim.Connect(host, *id);
    if (r != ONDLIB_OK) return r;
    *info = sim.ByConnection(*id)->Infos;
    return ONDLIB_OK;
}

int32_t Vr_Disconnect(int32_t id) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_Disconnect");
    return sim.Disconnect(id);
}

// A code without a case of its own is no error here: code n yields "unknown error (n)" and the
// call still returns ONDLIB_OK. The text is subject to CopyText's cutting and size rules.
int32_t Vr_GetErrorMsg(int32_t code, char* buf, uint32_t* size) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_GetErrorMsg");
    if (!buf || !size) return ONDLIB_ERR_INVALID_ARGUMENT;
    const char* text = nullptr;
    switch (code) {
    case ONDLIB_OK:
        text = "no error";
        break;
    case ONDLIB_ERR_NOT_CONNECTED:
        text = "instrument not connected";
        break;
    case ONDLIB_ERR_INVALID_CHANNEL:
        text = "invalid channel";
        break;
    case ONDLIB_ERR_NOT_PLUGGED:
        text = "channel not plugged";
        break;
    case ONDLIB_ERR_FILE_NOT_FOUND:
        text = "technique file not found";
        break;
    case ONDLIB_ERR_CHECKSUM:
        text = "technique file checksum error";
        break;
    case ONDLIB_ERR_UNKNOWN_PARAMETER:
        text = "unknown kernel parameter";
        break;
    case ONDLIB_ERR_CHANNEL_RUNNING:
        text = "channel is running";
        break;
    case ONDLIB_ERR_NO_TECHNIQUE:
        text = "no technique loaded";
        break;
    case ONDLIB_ERR_NOT_A_NUMBER:
        text = "value is not a number";
        break;
    case ONDLIB_ERR_NO_INSTRUMENT:
        text = "no instrument at this address";
        break;
    case ONDLIB_ERR_NOT_IMPLEMENTED:
        text = "not implemented";
        break;
    case ONDLIB_ERR_INVALID_ARGUMENT:
        text = "invalid argument";
        break;
    case ONDLIB_ERR_TIMEOUT:
        text = "communication time-out";
        break;
    case ONDLIB_ERR_CONNECTION_LOST:
        text = "connection lost";
        break;
    default:
        break;
    }
    CopyText(text ? std::string(text) : "unknown error (" + std::to_string(code) + ")", buf, size);
    return ONDLIB_OK;
}

// Loads nothing: it reports for each channel whether it can be used. The return value covers the
// connection and the arguments, while a channel's own failure goes to its entry in `results`.
int32_t Vr_LoadFirmware(int32_t id, const uint8_t plugged[16], int32_t results[16], uint8_t count, uint8_t,
                        uint8_t, const char*, const char*) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_LoadFirmware");
    TInstrument* inst = sim.ByConnection(id);
    if (!inst) return ONDLIB_ERR_NOT_CONNECTED;
    if (!plugged || !results || count > ONDLIB_CHANNELS) return ONDLIB_ERR_INVALID_ARGUMENT;
    for (uint8_t ch = 0; ch < count; ++ch) {
        int32_t error = ONDLIB_OK;
        // A channel that was not asked for reports ONDLIB_OK. Entries from `count` up are not
        // written.
        results[ch] = plugged[ch] ? (inst->Channel(ch, error) ? ONDLIB_OK : error) : ONDLIB_OK;
    }
    return ONDLIB_OK;
}

// Has no error to return, so an unknown connection also reads as not plugged. It passes through no
// injection or delay, and asks the instrument directly so the channel is not advanced.
uint8_t Vr_IsChannelPlugged(int32_t id, uint8_t ch) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TInstrument* inst = sim.ByConnection(id);
    int32_t error = ONDLIB_OK;
    return inst && inst->Channel(ch, error) ? 1 : 0;
}

int32_t Vr_GetChannelInfos(int32_t id, uint8_t ch, TChannelInfos* out) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_GetChannelInfos");
    if (!out) return ONDLIB_ERR_INVALID_ARGUMENT;
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    if (!c) return error;
    *out = c->Infos;
    return ONDLIB_OK;
}

// The channel is first run up to the clock, so polling this alone also moves an experiment along.
// No data block is at hand here, hence the time base of 0.
int32_t Vr_GetCurrentValues(int32_t id, uint8_t ch, TCurrentValues* out) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_GetCurrentValues");
    if (!out) return ONDLIB_ERR_INVALID_ARGUMENT;
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    if (!c) return error;
    *out = c->CurrentValues(0.0f);
    return ONDLIB_OK;
}

// Hands out one message per call, the oldest first. An empty queue is a success with an empty text
// and a size of 0, which is how a caller knows to stop asking.
int32_t Vr_GetMessage(int32_t id, uint8_t ch, char* buf, uint32_t* size) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_GetMessage");
    if (!buf || !size) return ONDLIB_ERR_INVALID_ARGUMENT;
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    if (!c) return error;
    if (c->Messages.empty()) {
        if (*size > 0) buf[0] = '\0';
        *size = 0;
        return ONDLIB_OK;
    }
    // The message leaves the queue once copied, even when the buffer was too short for all of it.
    CopyText(c->Messages.front(), buf, size);
    c->Messages.pop_front();
    return ONDLIB_OK;
}

// Checks run from the channel to the file to the parameters, and the channel's sequence is touched
// last. Any failure, whether a missing file or a refused parameter, thus leaves the previously
// loaded sequence as it was.
int32_t Vr_LoadTechnique(int32_t id, uint8_t ch, const char* vqcFile, const TVqcParam* params, int32_t count,
                         uint8_t first, uint8_t, uint8_t display) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_LoadTechnique");
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    if (!c) return error;
    // ChannelOf has just advanced the channel, so an experiment that has ended by now no longer
    // blocks the load.
    if (c->Running()) return ONDLIB_ERR_CHANNEL_RUNNING;
    if (!vqcFile) return ONDLIB_ERR_FILE_NOT_FOUND;
    TLoadedTechnique t;
    t.File = TextOf(vqcFile, 4096);
    std::vector<std::string> lines;
    switch (lu::vqc::ReadVqcFile(t.File, lu::vqc::KVqcPassword, lines)) {
    case lu::vqc::EVqcStatus::Ok:
        break;
    case lu::vqc::EVqcStatus::NotFound:
        return ONDLIB_ERR_FILE_NOT_FOUND;
    // Whatever else goes wrong in reading the file is reported as a checksum error, as is a file
    // that reads well but does not parse below.
    default:
        return ONDLIB_ERR_CHECKSUM;
    }
    std::string why;
    if (!lu::vqc::ParseVqcLines(lines, t.Spec, why)) return ONDLIB_ERR_CHECKSUM;
    if (display)
        std::fprintf(stderr, "Channel %d, technique %d from %s:\n", ch + 1, t.Spec.TechID, t.File.c_str());
    // Runs after parsing because the entries are checked against the declarations that
    // ParseVqcLines put into t.Spec.
    const int32_t r = ApplyParams(t, params, count, display != 0);
    if (r != ONDLIB_OK) return r;
    // A nonzero `first` starts a new sequence and zero appends to the present one, so techniques
    // are loaded in the order they are to run. Clearing waits until the new technique is complete.
    if (first) c->ClearSequence();
    c->Sequence().push_back(std::move(t));
    return ONDLIB_OK;
}

// Unlike loading, this is allowed while the channel runs. `techIndex` counts from 0 in the order
// the techniques were loaded.
int32_t Vr_UpdateParameters(int32_t id, uint8_t ch, int32_t techIndex, const TVqcParam* params, int32_t count,
                            const char*) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_UpdateParameters");
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    if (!c) return error;
    if (techIndex < 0 || static_cast<size_t>(techIndex) >= c->Sequence().size())
        return ONDLIB_ERR_NO_TECHNIQUE;
    // The new values hold from now on (the channel has run up to the present with the old ones).
    const int32_t r = ApplyParams(c->Sequence()[static_cast<size_t>(techIndex)], params, count, false);
    // The channel is told after the new values are in place, and just when they were accepted: on
    // a refusal nothing changed and there is nothing to take up.
    if (r == ONDLIB_OK) c->TechniqueUpdated(static_cast<size_t>(techIndex));
    return r;
}

// Common body of the two calls on several channels; `entry` is the name under which injections and
// delays are looked up. It returns ONDLIB_OK even if single channels failed, so the caller must
// read `results` for those.
static int32_t StartStop(const char* entry, bool start, int32_t id, const uint8_t mask[16],
                         int32_t results[16], uint8_t count) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT(entry);
    TInstrument* inst = sim.ByConnection(id);
    if (!inst) return ONDLIB_ERR_NOT_CONNECTED;
    if (!mask || !results || count > ONDLIB_CHANNELS) return ONDLIB_ERR_INVALID_ARGUMENT;
    // The clock is read once, so the channels started together share exactly the same start time
    // instead of drifting apart by the time the loop takes.
    const double now = sim.Clock.Now();
    std::vector<std::pair<uint8_t, TChannel*>> channels;
    for (uint8_t ch = 0; ch < count; ++ch) {
        // Set before the mask is looked at, so unselected channels report success, as do stopped
        // ones, for which the last loop writes nothing.
        results[ch] = ONDLIB_OK;
        if (!mask[ch]) continue;
        int32_t error = ONDLIB_OK;
        TChannel* c = inst->Channel(ch, error);
        if (c)
            channels.emplace_back(ch, c);
        else
            results[ch] = error;
    }
    // Every channel has run up to now before any is started or stopped: the second channel of a pair
    // records up to the stop, whichever of its channels comes first.
    for (const auto& [ch, c] : channels)
        c->AdvanceTo(now);
    for (const auto& [ch, c] : channels) {
        if (start)
            results[ch] = c->Start(now);
        else
            c->Stop();
    }
    return ONDLIB_OK;
}

int32_t Vr_StartChannels(int32_t id, const uint8_t mask[16], int32_t results[16], uint8_t count) {
    return StartStop("Vr_StartChannels", true, id, mask, results, count);
}

int32_t Vr_StopChannels(int32_t id, const uint8_t mask[16], int32_t results[16], uint8_t count) {
    return StartStop("Vr_StopChannels", false, id, mask, results, count);
}

// The channel is advanced before it is started, and the start's own result, such as an error it
// finds, is passed on as it is.
int32_t Vr_StartChannel(int32_t id, uint8_t ch) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_StartChannel");
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    return c ? c->Start(sim.Clock.Now()) : error;
}

// Advancing the channel before the stop lets the experiment run up to this moment, instead of
// ending where the channel was last looked at.
int32_t Vr_StopChannel(int32_t id, uint8_t ch) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_StopChannel");
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    if (!c) return error;
    c->Stop();
    return ONDLIB_OK;
}

// Fetches the next block of recorded data. Having none is still a success: `info` then stays zero
// apart from IRQSkipped, and the current values are those of the channel now. With a block, they
// are built from the row that came with it.
int32_t Vr_GetData(int32_t id, uint8_t ch, uint32_t buf[1000], TDataInfos* info, TCurrentValues* cv) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_GetData");
    if (!buf || !info || !cv) return ONDLIB_ERR_INVALID_ARGUMENT;
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    if (!c) return error;
    std::memset(info, 0, sizeof(*info));
    float tb = 0.0f;
    lu::oem::TDataRow block;
    bool got = c->TakeBlock(buf, *info, tb, block);
    // The wait applies to a running channel at clock speeds above 0 and up to 10. A stopped clock
    // or a faster one answers at once: speed 1 waits, speed 50 does not.
    if (!got && c->Running() && sim.Clock.Speed() > 0 && sim.Clock.Speed() <= 10.0) {
        // Nothing new at real-time speed: wait a little as an instrument would, without holding the others.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lock.lock();
        // The channel must be looked up again: while the lock was open another thread may have
        // disconnected the instrument. The lookup also runs the channel through the time that has
        // just passed, which is what can yield a new block.
        c = ChannelOf(sim, id, ch, error);
        if (!c) return error;
        got = c->TakeBlock(buf, *info, tb, block);
    }
    // The forced count is reported by one call and then cleared, so the next block reads 0 again.
    // It is set through SimCtl_ForceDeviceError with kind 5.
    info->IRQSkipped = c->Forced[5];
    c->Forced[5] = 0;
    *cv = got ? c->CurrentValues(tb, &block) : c->CurrentValues(0.0f);
    return ONDLIB_OK;
}

// Touches no simulator state and so takes no lock. An infinity or a not-a-number is refused and
// leaves `out` unchanged.
int32_t Vr_ConvertNumericIntoSingle(uint32_t raw, float* out) {
    if (!out) return ONDLIB_ERR_INVALID_ARGUMENT;
    const float v = lu::vqc::RawToSingle(raw);
    if (!std::isfinite(v)) return ONDLIB_ERR_NOT_A_NUMBER;
    *out = v;
    return ONDLIB_OK;
}

int32_t Vr_SetHardConf(int32_t id, uint8_t ch, THardwareConf conf) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_SetHardConf");
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    if (!c) return error;
    // Both fields are checked before anything is stored, so a refused configuration leaves the
    // present one in force.
    if (conf.ElectConn < 0 || conf.ElectConn > 3 || conf.ChMode < 0 || conf.ChMode > 1)
        return ONDLIB_ERR_INVALID_ARGUMENT;
    c->Hard = conf;
    return ONDLIB_OK;
}

int32_t Vr_GetHardConf(int32_t id, uint8_t ch, THardwareConf* out) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_GetHardConf");
    if (!out) return ONDLIB_ERR_INVALID_ARGUMENT;
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    if (!c) return error;
    *out = c->Hard;
    return ONDLIB_OK;
}

// Kept on the channel as given, with no check of its contents.
int32_t Vr_SetExperimentInfos(int32_t id, uint8_t ch, TExperimentInfos info) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_SetExperimentInfos");
    int32_t error = ONDLIB_OK;
    TChannel* c = ChannelOf(sim, id, ch, error);
    if (!c) return error;
    c->Experiment = info;
    return ONDLIB_OK;
}

// Writes nothing to the instrument: it checks that the processor is of the loadable kind and that
// the file can be opened. The processor is checked first, so another kind answers "not
// implemented" whatever the file.
int32_t Vr_LoadFlash(int32_t id, const char* file, uint8_t) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    ONDLIB_INJECT("Vr_LoadFlash");
    TInstrument* inst = sim.ByConnection(id);
    if (!inst) return ONDLIB_ERR_NOT_CONNECTED;
    if (inst->Infos.CPU != lu::ondlib::KCpuLoadable) return ONDLIB_ERR_NOT_IMPLEMENTED;
    if (!file || !std::ifstream(TextOf(file, 4096))) return ONDLIB_ERR_FILE_NOT_FOUND;
    return ONDLIB_OK;
}

uint32_t Vr_GetVolumeSerialNumber(void) {
    // A stable number per machine: FNV-1a of the machine id.
    std::ifstream in("/etc/machine-id");
    // Stays empty when the file cannot be opened or its first line is blank. The fixed text then
    // stands in, so all such machines get the same number.
    std::string text;
    std::getline(in, text);
    if (text.empty()) text = "ondrix-luvenor";
    uint32_t h = 2166136261u;
    for (const char c : text) {
        // The cast keeps a character above 127 from being sign-extended, which would flip the
        // upper 24 bits of the hash as well. The multiplication wraps modulo 2^32, as the
        // algorithm intends.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// ---- never called by the program ----

int32_t Vr_GetLibVersion(char*, uint32_t*) {
    // The calls of this section use neither their arguments nor the simulator: output arguments
    // keep what they held, and injected errors or delays have no effect on them.
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_TestConnection(int32_t) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_TestCommSpeed(int32_t, int32_t*, int32_t*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_GetUSBdeviceinfos(uint32_t, char*, uint32_t*, char*, uint32_t*, char*, uint32_t*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_GetChannelsPlugged(int32_t, uint8_t[16], uint8_t) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_LoadTechnique_LV(int32_t, uint8_t, const char*, const void*, uint8_t, uint8_t, uint8_t) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_LoadTechnique_VEE(int32_t, uint8_t, const char*, const TVqcParam*, int32_t, uint8_t, uint8_t,
                             uint8_t) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_DefineBoolParameter(const char*, uint8_t, int32_t, TVqcParam*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_DefineSglParameter(const char*, float, int32_t, TVqcParam*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_DefineIntParameter(const char*, int32_t, int32_t, TVqcParam*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_UpdateParameters_VEE(int32_t, uint8_t, int32_t, const TVqcParam*, int32_t, const char*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_GetFqData(int32_t, uint8_t, uint32_t*, TDataInfos*, TCurrentValues*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_GetData_VEE(int32_t, uint8_t, uint32_t*, TDataInfos*, TCurrentValues*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_GetCurrentValuesSv(int32_t, uint8_t, TCurrentValues*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_GetDataSv(int32_t, uint8_t, uint32_t*, TDataInfos*, TCurrentValues*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_GetOptErr(int32_t, uint8_t, int32_t*, int32_t*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_GetExperimentInfos(int32_t, uint8_t, TExperimentInfos*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_SendMsg(int32_t, uint8_t, void*, uint32_t*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_SendEcalMsg(int32_t, void*, uint32_t*) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}
int32_t Vr_SendEcalMsgGroup(int32_t, void*, uint32_t*, const uint8_t[16], uint8_t) {
    return ONDLIB_ERR_NOT_IMPLEMENTED;
}

// ---- test control ----

void SimCtl_Reset(void) {
    // The test control calls take the same mutex as the exported ones, so a test may use them
    // while another thread is talking to the instrument. They go through no injection or delay
    // themselves.
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    sim.Reset();
}

int32_t SimCtl_DefineInstrument(const char* address, int32_t model, int32_t channels) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    if (!address || model < 0 || model > 255 || channels < 1 || channels > 16)
        return ONDLIB_ERR_INVALID_ARGUMENT;
    sim.Define(TextOf(address, 255), model, channels);
    return ONDLIB_OK;
}

// Instruments are found by address here, not by connection id, so a test can prepare one before
// anything connects. A null address reads as no instrument.
int32_t SimCtl_SetDeviceInfos(const char* address, const TDeviceInfos* infos) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TInstrument* inst = address ? sim.Find(TextOf(address, 255)) : nullptr;
    if (!inst) return ONDLIB_ERR_NO_INSTRUMENT;
    if (!infos || infos->NbOfChannels < 0 || infos->NbOfChannels > 16) return ONDLIB_ERR_INVALID_ARGUMENT;
    inst->Infos = *infos;
    return ONDLIB_OK;
}

int32_t SimCtl_SetChannelInfos(const char* address, uint8_t ch, const TChannelInfos* infos) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TInstrument* inst = address ? sim.Find(TextOf(address, 255)) : nullptr;
    if (!inst) return ONDLIB_ERR_NO_INSTRUMENT;
    if (!infos || ch >= ONDLIB_CHANNELS) return ONDLIB_ERR_INVALID_ARGUMENT;
    inst->Channels[ch]->Infos = *infos;
    // The number inside the given description is overwritten, so a description copied from another
    // channel cannot make this one report a wrong number.
    inst->Channels[ch]->Infos.Channel = ch;
    return ONDLIB_OK;
}

int32_t SimCtl_SetChannelPlugged(const char* address, uint8_t ch, uint8_t plugged) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TInstrument* inst = address ? sim.Find(TextOf(address, 255)) : nullptr;
    if (!inst) return ONDLIB_ERR_NO_INSTRUMENT;
    if (ch >= ONDLIB_CHANNELS) return ONDLIB_ERR_INVALID_ARGUMENT;
    // Reaches the channel directly rather than through the instrument's Channel(), so a channel
    // can be changed while it is unplugged and plugged in again.
    inst->Channels[ch]->Plugged = plugged != 0;
    return ONDLIB_OK;
}

int32_t SimCtl_SetCellParameter(const char* address, uint8_t ch, const char* name, double value) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TInstrument* inst = address ? sim.Find(TextOf(address, 255)) : nullptr;
    if (!inst) return ONDLIB_ERR_NO_INSTRUMENT;
    if (!name || (ch >= ONDLIB_CHANNELS && ch != KAllChannels)) return ONDLIB_ERR_INVALID_ARGUMENT;
    for (uint8_t k = 0; k < ONDLIB_CHANNELS; ++k) {
        if (ch != KAllChannels && k != ch) continue;
        // Works on a copy of the parameters: a name or value that Set refuses returns before the
        // channel's cell is touched.
        lu::oem::TCellParams p = inst->Channels[k]->CellModel().Params();
        if (!p.Set(TextOf(name, 64), value)) return ONDLIB_ERR_INVALID_ARGUMENT;
        // A new cell starts from rest when it is idle; a running one keeps its state.
        if (inst->Channels[k]->Running())
            inst->Channels[k]->CellModel().SetParams(p);
        else
            inst->Channels[k]->RestartCell(p, sim.Clock.Now());
    }
    return ONDLIB_OK;
}

int32_t SimCtl_RestartCell(const char* address, uint8_t ch) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TInstrument* inst = address ? sim.Find(TextOf(address, 255)) : nullptr;
    if (!inst) return ONDLIB_ERR_NO_INSTRUMENT;
    if (ch >= ONDLIB_CHANNELS && ch != KAllChannels) return ONDLIB_ERR_INVALID_ARGUMENT;
    for (uint8_t k = 0; k < ONDLIB_CHANNELS; ++k) {
        if (ch != KAllChannels && k != ch) continue;
        lu::oem::TChannel& c = *inst->Channels[k];
        if (c.Running()) {
            // Asked for by number, a running channel is an error; asked for with all the others,
            // it is passed over and the idle ones are still restarted.
            if (ch != KAllChannels) return ONDLIB_ERR_CHANNEL_RUNNING;
            continue;
        }
        c.RestartCell(c.CellModel().Params(), sim.Clock.Now());
    }
    return ONDLIB_OK;
}

// `entryPoint` is the name given to ONDLIB_INJECT, for example "Vr_GetData". Calls without that
// macro, such as Vr_IsChannelPlugged, never take an injection.
int32_t SimCtl_InjectError(const char* entryPoint, int32_t code, int32_t count) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    if (!entryPoint) return ONDLIB_ERR_INVALID_ARGUMENT;
    sim.Inject(TextOf(entryPoint, 64), code, count);
    return ONDLIB_OK;
}

// The delay is in milliseconds and served by ONDLIB_INJECT, which sleeps for values above 0; a
// delay of 0 is accepted and means no wait.
int32_t SimCtl_SetAnswerDelay(const char* entryPoint, int32_t ms) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    if (!entryPoint || ms < 0) return ONDLIB_ERR_INVALID_ARGUMENT;
    sim.SetAnswerDelay(TextOf(entryPoint, 64), ms);
    return ONDLIB_OK;
}

// A null name gives 0, the same answer as for an entry point with no late calls.
int32_t SimCtl_LateCalls(const char* entryPoint) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    return entryPoint ? sim.LateCalls(TextOf(entryPoint, 64)) : 0;
}

int32_t SimCtl_ForceDeviceError(const char* address, uint8_t ch, int32_t kind, int32_t value) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TInstrument* inst = address ? sim.Find(TextOf(address, 255)) : nullptr;
    if (!inst) return ONDLIB_ERR_NO_INSTRUMENT;
    if (ch >= ONDLIB_CHANNELS || kind < 0 || kind > 5) return ONDLIB_ERR_INVALID_ARGUMENT;
    inst->Channels[ch]->Forced[kind] = value;
    return ONDLIB_OK;
}

int32_t SimCtl_SetClockSpeed(double factor) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    // Written as a negated comparison so that a not-a-number, which fails every comparison, is
    // refused along with negative values. Speed 0 is valid.
    if (!(factor >= 0) || !std::isfinite(factor)) return ONDLIB_ERR_INVALID_ARGUMENT;
    sim.Clock.SetSpeed(factor);
    return ONDLIB_OK;
}

// Moves the clock and touches no channel: each catches up when a later call advances it. Negative
// steps are refused, so a test cannot turn time back this way.
int32_t SimCtl_AdvanceClock(double seconds) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    if (!(seconds >= 0) || !std::isfinite(seconds)) return ONDLIB_ERR_INVALID_ARGUMENT;
    sim.Clock.Advance(seconds);
    return ONDLIB_OK;
}

double SimCtl_GetClock(void) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    return sim.Clock.Now();
}

// Adds to the end of the queue that Vr_GetMessage empties from the front, keeping at most 999
// characters of the text.
int32_t SimCtl_QueueMessage(const char* address, uint8_t ch, const char* text) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TInstrument* inst = address ? sim.Find(TextOf(address, 255)) : nullptr;
    if (!inst) return ONDLIB_ERR_NO_INSTRUMENT;
    if (ch >= ONDLIB_CHANNELS || !text) return ONDLIB_ERR_INVALID_ARGUMENT;
    inst->Channels[ch]->Messages.push_back(TextOf(text, 999));
    return ONDLIB_OK;
}

// The channel of an instrument for the test control, advanced to the clock; 0 or the error.
static int32_t TestedChannel(TSimulator& sim, const char* address, uint8_t ch, TChannel*& c) {
    TInstrument* inst = address ? sim.Find(TextOf(address, 255)) : nullptr;
    if (!inst) return ONDLIB_ERR_NO_INSTRUMENT;
    if (ch >= ONDLIB_CHANNELS) return ONDLIB_ERR_INVALID_ARGUMENT;
    // Takes the channel straight from the instrument's list, unlike ChannelOf, so an unplugged one
    // can be examined too.
    c = inst->Channels[ch].get();
    c->AdvanceTo(sim.Clock.Now());
    return ONDLIB_OK;
}

int32_t SimCtl_SetTriggerIn(const char* address, uint8_t ch, int32_t level) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TChannel* c = nullptr;
    const int32_t r = TestedChannel(sim, address, ch, c);
    if (r != ONDLIB_OK) return r;
    if (level < -1 || level > 1) return ONDLIB_ERR_INVALID_ARGUMENT;
    // The channel has already run up to the present under the old level, so the change counts from
    // now and does not reach back into time that has passed.
    c->TriggerInLevel = level;
    return ONDLIB_OK;
}

// Because the channel is advanced first, an output whose level was due to change by now is read
// with its new level.
int32_t SimCtl_GetTriggerOut(const char* address, uint8_t ch, int32_t* level) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TChannel* c = nullptr;
    const int32_t r = TestedChannel(sim, address, ch, c);
    if (r != ONDLIB_OK) return r;
    if (!level) return ONDLIB_ERR_INVALID_ARGUMENT;
    *level = c->TriggerOutLevel;
    return ONDLIB_OK;
}

int32_t SimCtl_GetStages(const char* address, uint8_t ch, char* text, int32_t size) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TChannel* c = nullptr;
    const int32_t r = TestedChannel(sim, address, ch, c);
    if (r != ONDLIB_OK) return r;
    if (!text || size <= 0) return ONDLIB_ERR_INVALID_ARGUMENT;
    std::string all;
    char line[96];
    for (const TChannel::TStageEntry& e : c->StageLog()) {
        // One line per entry: the technique's index, the time with nine decimals and the stage,
        // separated by tabs. Index 0 at 1.5 s starts with "0", then "1.500000000". The stage is
        // appended outside the fixed buffer, so its length is not limited by it.
        std::snprintf(line, sizeof line, "%zu\t%.9f\t", e.TechIndex, e.Time);
        all += line + e.Stage + "\n";
    }
    // All or nothing: a log that does not fit with its terminator is refused and `text` is left
    // alone, so a caller can retry with a larger buffer. An empty log needs a size of 1.
    if (all.size() + 1 > static_cast<size_t>(size)) return ONDLIB_ERR_INVALID_ARGUMENT;
    std::memcpy(text, all.c_str(), all.size() + 1);
    return ONDLIB_OK;
}

// Like the other readings, this one first runs the channel up to the clock, so a multiplexer
// technique reached by now has already had its turn.
int32_t SimCtl_GetPad(const char* address, uint8_t ch, int32_t* pad) {
    auto& sim = TSimulator::Get();
    TLock lock(sim.Mutex);
    TChannel* c = nullptr;
    const int32_t r = TestedChannel(sim, address, ch, c);
    if (r != ONDLIB_OK) return r;
    if (!pad) return ONDLIB_ERR_INVALID_ARGUMENT;
    *pad = c->Pad;
    return ONDLIB_OK;
}

} // extern "C"
