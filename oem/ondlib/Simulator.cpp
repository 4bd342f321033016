#include "Simulator.h"

#include "../common/VqcFile.h"
#include "../include/ondlib_codes.h"
#include "DataColumns.h"

#include <algorithm>
#include <string_view>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" int32_t Vr_Connect(const char*, uint8_t, int32_t*, TDeviceInfos*);

namespace lu::oem {

namespace {

constexpr size_t KMaxZeroTimeTechniques = 100000;
constexpr size_t KMaxStackLog = 1 << 16;
constexpr int32_t KDefaultMemSize = 1 << 20;

// Full scale of a current range code, A.
double FullScale(int32_t code) {
    if (code >= 0 && code <= 10) return 1e-10 * std::pow(10.0, code);
    if (code == lu::ondlib::irange::I10pA) return 1e-11;
    if (code == lu::ondlib::irange::I1pA) return 1e-12;
    return std::numeric_limits<double>::infinity();
}

// The potential range of a technique, V: its "E_Range" (2.5, 5 or 10 V) divided by its "g21" gain; one
// that sets no range runs on the one the channel is on (`kept`).
double EweLimitOf(const TLoadedTechnique& t, double kept) {
    if (!t.Has("E_Range")) return kept;
    const int32_t code = t.Int("E_Range", 0, 0);
    const double e = code == 0 ? 2.5 : code == 1 ? 5.0 : 10.0;
    const int32_t g = t.Int("g21", 0, 0);
    return e / (g == 1 ? 10.0 : g == 2 ? 100.0 : 1.0);
}

TChannelInfos DefaultChannelInfos(uint8_t ch) {
    TChannelInfos c{};
    c.Channel = ch;
    c.BoardVersion = 3;
    c.BoardSerialNumber = 1000 + ch;
    c.FirmwareCode = 2;
    c.FirmwareVersion = 556;
    c.XilinxVersion = 0x0403;
    c.ZBoard = 1;
    c.LinearScanBoard = 1;
    c.MemSize = KDefaultMemSize;
    c.MaxIRange = 10;
    c.MinIRange = 1;
    c.MaxBandwidth = 9;
    return c;
}

} // namespace

bool IsSeries4(int32_t model) {
    namespace m = lu::ondlib::model;
    return model == m::XLQ4 || model == m::Tz16 || model == m::Rk16 || model == m::Tz14 || model == m::Tz12 ||
           model == m::OptelL || model == m::Tz15;
}

// ---- clock ----

double TSimClock::Now() const {
    if (Speed_ <= 0) return Base_;
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - RealBase_;
    return Base_ + Speed_ * real.count();
}

void TSimClock::SetSpeed(double factor) {
    Base_ = Now();
    RealBase_ = std::chrono::steady_clock::now();
    Speed_ = std::max(0.0, factor);
}

void TSimClock::Advance(double seconds) {
    if (seconds > 0) Base_ += seconds;
}

// ---- channel ----

TChannel::TChannel(uint8_t index, bool series4)
    : Infos(DefaultChannelInfos(index)), Index_(index), Series4_(series4) {}

void TChannel::ClearSequence() {
    Sequence_.clear();
    LoopCounters_.clear();
}

int32_t TChannel::Start(double clockNow) {
    if (Sequence_.empty()) return ONDLIB_ERR_NO_TECHNIQUE;
    if (Running_) return ONDLIB_ERR_CHANNEL_RUNNING;
    AdvanceTo(clockNow); // the cell rests until now
    Running_ = true;
    ClockStart_ = clockNow;
    T_ = 0.0;
    Current_ = 0;
    Runner_.reset();
    LoopCounters_.clear();
    Passes_.clear();
    Ends_.clear();
    EndRun_ = false;
    Memory_.clear();
    MemBytes_ = 0;
    Charge_ = 0.0;
    EOverflowSeen_ = IOverflowSeen_ = false;
    EOverflowPoint_ = IOverflowPoint_ = false;
    StackLog_.clear();
    StackLogBase_ = 0;
    StageLog_.clear();
    return ONDLIB_OK;
}

void TChannel::RestartCell(const TCellParams& params, double clockNow) {
    Cell_.Reset(params);
    IdleClock_ = clockNow;
}

void TChannel::Stop() {
    if (Running_) {
        Messages.push_back("Experiment stopped");
        // The technique in progress ends here: the second channel of a pair, read afterwards, runs to this
        // stop and not only to where it was last read.
        Ends_.emplace_back(Current_, T_);
    }
    Running_ = false;
    Runner_.reset();
    IdleClock_ = ClockStart_ + T_;
}

void TChannel::TechniqueUpdated(size_t index) {
    if (Running_ && Runner_ && index == Current_) Runner_->Updated(*this);
}

void TChannel::BeginTechnique() {
    const TLoadedTechnique& t = Sequence_[Current_];
    TechStart_ = T_;
    LastFreq_ = 0.0; // no frequency measured by this technique yet
    Charge_ = 0.0;
    LastTimeBase_ = t.TimeBase();
    OptionColumns_ =
        Series4_ ? vqc::RecordingOptionColumns(t.Int("xctr", 0, 0), t.Spec) : std::vector<int32_t>();
    EweLimit_ = EweLimitOf(t, EweLimit_);
    ILimit_ = CurrentLimit(t);
    LastTick_ = -1;
    // The master of a stack records the stack (Estack) and keeps what it recorded for its elements: two
    // per element channel ("slaves" without the master's own bit).
    const auto* first = t.Spec.FindProcess(0);
    const auto others = static_cast<uint32_t>(t.Int("slaves", 0, 0)) &
                        ~static_cast<uint32_t>(t.Int("master", 0, 0)) & 0xFFFFu;
    StackMaster_ =
        first && others != 0 &&
        std::find(first->Columns.begin(), first->Columns.end(), col::Estack_V) != first->Columns.end();
    StackElements_ = 2 * static_cast<int32_t>(std::popcount(others));
    const std::string& m = t.Spec.Model;
    Control_ = (m == "cp" || m == "gdyn" || m == "geis" || m == "sgeis")                ? EControl::Current
               : (m == "ca" || m == "cv" || m == "pdyn" || m == "peis" || m == "speis") ? EControl::Potential
                                                                                        : EControl::Rest;
    Runner_ = MakeRunner(t, *this);
    ++Passes_[Current_];
}

int32_t TChannel::Pass() const {
    const auto it = Passes_.find(Current_);
    return it == Passes_.end() ? 0 : it->second;
}

double TChannel::MasterEnd(int32_t master, double until) {
    if (!Owner || master < 0 || master >= ONDLIB_CHANNELS || master == Index_) return T_;
    TChannel& m = *Owner->Channels[static_cast<size_t>(master)];
    // The master runs on the same clock; it may have run ahead (channels advance when they are read):
    // where each of its techniques ended is kept.
    m.AdvanceTo(ClockStart_ + until);
    if (m.ClockStart_ != ClockStart_) return T_;
    for (const auto& [index, end] : m.Ends_)
        if (index == Current_ && end >= TechStart_ - 1e-9) return end;
    return m.Running_ ? std::numeric_limits<double>::infinity() : T_;
}

double TChannel::StackSamples(int32_t master, double until, size_t& cursor, std::vector<TStackSample>& out) {
    if (!Owner || master < 0 || master >= ONDLIB_CHANNELS || master == Index_) return T_;
    TChannel& m = *Owner->Channels[static_cast<size_t>(master)];
    m.AdvanceTo(ClockStart_ + until);
    if (m.ClockStart_ != ClockStart_) return T_;
    const int32_t pass = Pass();
    double end = m.Running_ ? std::numeric_limits<double>::infinity() : m.T_;
    for (size_t k = std::max(cursor, m.StackLogBase_); k < m.StackLogBase_ + m.StackLog_.size(); ++k) {
        const TStackSample& s = m.StackLog_[k - m.StackLogBase_];
        if (s.TechIndex != Current_ || s.Pass != pass) continue;
        if (s.Process < 0) {
            cursor = k + 1; // what follows belongs to later techniques
            return s.Time;
        }
        out.push_back(s);
    }
    cursor = m.StackLogBase_ + m.StackLog_.size();
    return end;
}

void TChannel::LogStackSample(int32_t process, const TPoint& p) {
    TStackSample s;
    s.TechIndex = Current_;
    s.Pass = Pass();
    s.Time = T_;
    s.Process = process;
    s.Estack = std::isnan(p.MeanEwe) ? Cell_.Ewe() : p.MeanEwe; // as the master records it
    s.Freq = p.Freq;
    s.AbsE = p.AbsEwe;
    s.Phase = p.Phase;
    s.Elements = StackElements_;
    s.TimeBase = TimeBase();
    StackLog_.push_back(s);
    // Element channels are never far behind their master: only the recent entries are kept.
    if (StackLog_.size() > KMaxStackLog) {
        StackLog_.erase(StackLog_.begin(), StackLog_.begin() + KMaxStackLog / 2);
        StackLogBase_ += KMaxStackLog / 2;
    }
}

int64_t TChannel::TickNow() const {
    // A sample is stamped at or after the time it was taken, never before: a first sample taken within the
    // first time base is not stamped at the technique's start. A time within a thousandth of a time base
    // of a stamp, or within the precision of the single the stamps are counted in (the runners' times are
    // multiples of the time base asked for, the stamps of its single), is that stamp.
    constexpr double kSingleRelative = 1.2e-7; // 2^-23
    const double x = (T_ - TechStart_) / TimeBase();
    const double ticks = std::ceil(x - 1e-3 - std::fabs(x) * kSingleRelative);
    return ticks > 0 ? static_cast<int64_t>(ticks) : 0;
}

double TChannel::StampAtOrAfter(double t) const {
    const double tb = TimeBase();
    // A time within a thousandth of a time base of a stamp is that stamp.
    const double ticks = std::ceil((t - TechStart_) / tb - 1e-3);
    return TechStart_ + std::max(0.0, ticks) * tb;
}

TRunState TChannel::SaveState() const {
    return TRunState{Cell_,          T_, Charge_, Control_, EOverflowSeen_, IOverflowSeen_, EOverflowPoint_,
                     IOverflowPoint_};
}

void TChannel::RestoreState(const TRunState& s) {
    Cell_ = s.Cell;
    T_ = s.Time;
    Charge_ = s.Charge;
    Control_ = s.Control;
    EOverflowSeen_ = s.EOverflow;
    IOverflowSeen_ = s.IOverflow;
    EOverflowPoint_ = s.EOverflowPoint;
    IOverflowPoint_ = s.IOverflowPoint;
}

void TChannel::EndTechnique() {
    const TLoadedTechnique& t = Sequence_[Current_];
    Runner_.reset();
    if (StackMaster_) {
        TStackSample end;
        end.TechIndex = Current_;
        end.Pass = Pass();
        end.Time = T_;
        end.Process = -1;
        StackLog_.push_back(end);
        StackMaster_ = false;
    }
    Ends_.emplace_back(Current_, T_);
    // Only the recent ends matter (the second channel of a pair is never far behind its master).
    if (Ends_.size() > 1024) Ends_.erase(Ends_.begin(), Ends_.begin() + 512);
    size_t next = Current_ + 1;
    if (t.Spec.Model == "loop" || t.Spec.Model == "muxloop") {
        // A multiplexer loop goes back once per further electrode.
        const int32_t times = t.Int(t.Spec.Model == "loop" ? "loop_N_times" : "elec_number", 0, 0);
        int32_t& done = LoopCounters_[Current_];
        if (done < times) {
            ++done;
            next = static_cast<size_t>(
                std::clamp<int64_t>(t.Int("protocol_number", 0, 0), 0, static_cast<int64_t>(Current_)));
        } else {
            done = 0;
        }
    }
    Current_ = EndRun_ ? Sequence_.size() : next;
    if (Current_ >= Sequence_.size()) {
        Running_ = false;
        IdleClock_ = ClockStart_ + T_;
        Messages.push_back("Experiment finished");
    }
}

void TChannel::AdvanceTo(double clockNow) {
    if (!Running_) {
        // At rest the cell relaxes at open circuit; a few growing steps are enough between two calls.
        double dt = 1e-3;
        int steps = 0;
        while (IdleClock_ < clockNow - 1e-9 && steps++ < 40) {
            const double step = std::min(dt, clockNow - IdleClock_);
            Cell_.StepGalvanostatic(0.0, step);
            IdleClock_ += step;
            dt *= 2;
        }
        IdleClock_ = std::max(IdleClock_, clockNow);
        return;
    }
    // A channel asked to advance while it advances (second channels naming each other as master) stays
    // where it is.
    if (Advancing_) return;
    Advancing_ = true;
    const double target = clockNow - ClockStart_;
    size_t zeroTime = 0;
    // Also at the clock's very time: a technique whose last step ends there ends now.
    while (Running_ && T_ <= target + 1e-12 && !MemoryFull()) {
        if (!Runner_) BeginTechnique();
        const double before = T_;
        if (Runner_->Advance(*this, target)) {
            EndTechnique();
            zeroTime = T_ > before ? 0 : zeroTime + 1;
            if (zeroTime > KMaxZeroTimeTechniques) {
                // A loop over techniques that take no time would never end.
                Running_ = false;
                Messages.push_back("Experiment stopped: endless loop");
            }
        } else if (T_ <= before) {
            break; // its next internal step lies past the clock
        }
    }
    Advancing_ = false;
}

void TChannel::NoteStage() {
    if (!Runner_) return;
    // A long run's changes beyond these are not kept (a test looks at the first ones).
    constexpr size_t kMostStages = 4096;
    std::string stage = Runner_->Stage();
    if (!StageLog_.empty() && StageLog_.back().TechIndex == Current_ && StageLog_.back().Stage == stage)
        return;
    if (StageLog_.size() < kMostStages) StageLog_.push_back({Current_, T_, std::move(stage)});
}

void TChannel::AdvanceCell(EControl control, double value, double dt, double from) {
    NoteStage(); // the part that moves the cell now
    Control_ = control;
    switch (control) {
    case EControl::Potential:
        // Compliance: no more current than the range's full scale.
        Cell_.StepPotentiostatic(value, dt, ILimit_, from);
        if (Cell_.Limited()) Overflowed(false, true);
        break;
    case EControl::Current: {
        // Compliance: no more current than the full scale, no potential beyond the range.
        const double i = std::clamp(value, -ILimit_, ILimit_);
        if (i != value) Overflowed(false, true);
        Cell_.StepGalvanostatic(i, dt, -EweLimit_, EweLimit_,
                                std::isfinite(from) ? std::clamp(from, -ILimit_, ILimit_) : from);
        if (Cell_.Limited()) Overflowed(true, false);
        break;
    }
    case EControl::Rest:
        Cell_.StepGalvanostatic(0.0, dt);
        break;
    case EControl::Coupled:
        Cell_.StepCoupled(Cell_.Params().EceRest, Cell_.Params().Rce, dt);
        break;
    }
    Charge_ += Cell_.StepCharge();
    T_ += dt;
}

bool TChannel::MemoryFull() const {
    const size_t cap =
        Infos.MemSize > 0 ? static_cast<size_t>(Infos.MemSize) : static_cast<size_t>(KDefaultMemSize);
    return MemBytes_ >= cap;
}

int32_t TChannel::RangeCode(double current) const {
    const TLoadedTechnique* t = Running_ && Current_ < Sequence_.size() ? &Sequence_[Current_] : nullptr;
    const int32_t fixed = t ? t->Int("I_Range", 0, 12) : 12;
    if (fixed >= 0 && fixed <= 10) return fixed;
    const int32_t lo = std::clamp(Infos.MinIRange, 0, 10);
    const int32_t hi = std::clamp(Infos.MaxIRange, lo, 10);
    for (int32_t c = lo; c <= hi; ++c)
        if (FullScale(c) >= std::fabs(current)) return c;
    return hi;
}

double TChannel::CurrentLimit(const TLoadedTechnique& t) const {
    const int32_t fixed = t.Int("I_Range", 0, 12);
    const int32_t hi = std::clamp(Infos.MaxIRange, std::clamp(Infos.MinIRange, 0, 10), 10);
    const double fs = FullScale(fixed >= 0 && fixed <= 10 ? fixed : hi);
    return fs * std::pow(10.0, -std::clamp(t.Int("ig", 0, 0), 0, 6));
}

void TChannel::Emit(int32_t process, TPoint p) {
    const TLoadedTechnique& t = Sequence_[Current_];
    const auto* decl = t.Spec.FindProcess(process);
    if (!decl || decl->Columns.empty()) return;
    std::vector<int32_t> columns = decl->Columns;
    columns.insert(columns.end(), OptionColumns_.begin(), OptionColumns_.end());
    // One point per time stamp: the instrument samples once per time base.
    const int64_t tick = TickNow();
    if (tick == LastTick_) return;
    LastTick_ = tick;
    if (StackMaster_) LogStackSample(process, p);
    const double noiseE = Cell_.NoiseE();
    const double ewe = (std::isnan(p.MeanEwe) ? Cell_.Ewe() : p.MeanEwe) + noiseE;
    const double element = std::isnan(p.Element) ? ewe : p.Element + noiseE;
    const double i = Cell_.I() + Cell_.NoiseI();
    const double ece = Cell_.Ece();
    if (std::isnan(p.MeanI)) p.MeanI = i;
    const auto tb = static_cast<float>(TimeBase());
    const uint64_t counter = static_cast<uint64_t>(tick);
    int32_t irange = RangeCode(i);
    if (Series4_) irange += 1;
    auto f = [](double v) { return vqc::SingleToRaw(static_cast<float>(v)); };
    TDataRow row;
    row.TechIndex = static_cast<int32_t>(Current_);
    row.Pad = Pad;
    row.TechID = t.Spec.DataTechID;
    row.Process = process;
    row.StartTime = TechStart_;
    row.TimeBase = tb;
    row.EOverflow = EOverflowPoint_;
    row.IOverflow = IOverflowPoint_;
    EOverflowPoint_ = IOverflowPoint_ = false;
    row.Words.reserve(columns.size());
    for (const int32_t id : columns) {
        uint32_t w = 0;
        switch (id) {
        case col::None:
            w = 0;
            break;
        case col::TLow:
            w = static_cast<uint32_t>(counter & 0xFFFFFFFFu);
            break;
        case col::THigh:
            w = static_cast<uint32_t>(counter >> 32);
            break;
        case col::CycleNumber:
            w = static_cast<uint32_t>(p.Cycle);
            break;
        case col::Ns:
            w = static_cast<uint32_t>(p.Ns);
            break;
        case col::ShotNumber:
            w = 0;
            break;
        case col::Mode:
            w = Control_ == EControl::Current ? 1u : 0u;
            break;
        case col::IRange:
            w = static_cast<uint32_t>(irange);
            break;
        case col::Time_s:
            w = f(T_);
            break;
        case col::Ewe_V:
        case col::Estack_V:
            w = f(ewe);
            break;
        case col::E21_V:
        case col::E32_V:
            w = f(element);
            break;
        case col::I_mA:
        case col::Istack_A:
            w = f(i);
            break;
        case col::Ece_V:
            w = f(ece);
            break;
        case col::MeanI_mA:
            w = f(p.MeanI);
            break;
        case col::QMinusQo_mAh:
            w = f(Charge_);
            break;
        case col::Control_VmA:
            w = f(p.Control);
            break;
        case col::Control_V:
            w = f(Control_ == EControl::Potential ? p.Control : ewe);
            break;
        case col::Control_mA:
            w = f(Control_ == EControl::Current ? p.Control : i);
            break;
        case col::Freq_Hz:
            w = f(p.Freq);
            LastFreq_ = p.Freq;
            break;
        // An element channel measures two identical elements: both get the same amplitude and phase.
        case col::AbsEwe_V:
        case col::AbsE21_V:
        case col::AbsE32_V:
        case col::AbsEstack_V:
            w = f(p.AbsEwe);
            break;
        case col::AbsI_A:
        case col::AbsIstack_A:
            w = f(p.AbsI);
            break;
        case col::PhaseZ_deg:
        case col::PhaseEstack:
        case col::PhaseStack2:
            w = f(p.Phase);
            break;
        case col::AbsEce_V:
            w = f(p.AbsEce);
            break;
        case col::AbsIce_A:
            w = f(p.AbsIce);
            break;
        case col::PhaseZce_deg:
            w = f(p.PhaseCe);
            break;
        case col::PhaseI_rad:
            w = f(0.0);
            break;
        case col::EceDc_V:
            w = f(ece);
            break;
        case col::Fluorescence_pc:
            w = f(0.5);
            break;
        case col::Absorbance_AU:
        case col::Absorbance2_AU:
            w = f(0.1);
            break;
        case col::HV_V:
            w = f(600.0);
            break;
        default:
            w = f(0.0);
            break;
        }
        row.Words.push_back(w);
    }
    MemBytes_ += row.Words.size() * 4;
    Memory_.push_back(std::move(row));
}

bool TChannel::TakeBlock(uint32_t* words, TDataInfos& info, float& timeBase, TDataRow& block) {
    if (Memory_.empty()) return false;
    block.EOverflow = Memory_.front().EOverflow;
    block.IOverflow = Memory_.front().IOverflow;
    // Copies: the rows are popped while the block is filled.
    const int32_t techIndex = Memory_.front().TechIndex;
    const int32_t pad = Memory_.front().Pad;
    const int32_t process = Memory_.front().Process;
    const double startTime = Memory_.front().StartTime;
    const size_t cols = Memory_.front().Words.size();
    const size_t maxRows = std::max<size_t>(1, ONDLIB_DATA_WORDS / std::max<size_t>(cols, 1));
    info.NbCols = static_cast<int32_t>(cols);
    info.TechniqueIndex = techIndex;
    info.TechniqueID = Memory_.front().TechID;
    info.ProcessIndex = process;
    info.MUXPad = pad;
    info.StartTime = startTime;
    timeBase = Memory_.front().TimeBase;
    int32_t rows = 0;
    while (!Memory_.empty() && static_cast<size_t>(rows) < maxRows) {
        const TDataRow& r = Memory_.front();
        if (r.TechIndex != techIndex || r.Pad != pad || r.Process != process || r.StartTime != startTime ||
            r.Words.size() != cols || r.EOverflow != block.EOverflow || r.IOverflow != block.IOverflow)
            break;
        std::memcpy(words + rows * cols, r.Words.data(), cols * 4);
        MemBytes_ -= cols * 4;
        ++rows;
        Memory_.pop_front();
    }
    info.NbRows = rows;
    return true;
}

TCurrentValues TChannel::CurrentValues(float timeBase, const TDataRow* block) {
    TCurrentValues v{};
    const TLoadedTechnique* t = Running_ && Current_ < Sequence_.size() ? &Sequence_[Current_] : nullptr;
    v.State = Running_ ? 1 : 0;
    v.MemFilled = static_cast<int32_t>(std::min<size_t>(MemBytes_, INT32_MAX));
    v.TimeBase = timeBase > 0 ? timeBase : LastTimeBase_;
    v.Ewe = static_cast<float>(Cell_.Ewe());
    const double eMax = EweLimit_;
    v.EweRangeMin = static_cast<float>(-eMax);
    v.EweRangeMax = static_cast<float>(eMax);
    v.Ece = static_cast<float>(Cell_.Ece());
    v.EceRangeMin = -10.0f;
    v.EceRangeMax = 10.0f;
    // Overflows: the compliance met since the last report, or a measured value beyond its range.
    v.EOverflow = Forced[0] ? Forced[0] : (EOverflowSeen_ || std::fabs(Cell_.Ewe()) > eMax ? 1 : 0);
    v.I = static_cast<float>(Cell_.I());
    // The current values carry the standard code on every model (a series-4 one shows 0 as "100 pA"); only
    // the recorded column of the series-4 models is one above it.
    const int32_t range = RangeCode(Cell_.I());
    v.IRange = range;
    const double fs = FullScale(range) * (t ? std::pow(10.0, -t->Int("ig", 0, 0)) : 1.0);
    v.IOverflow = Forced[1] ? Forced[1] : (IOverflowSeen_ || std::fabs(Cell_.I()) > fs ? 1 : 0);
    if (block) {
        // With a data block: what its points were measured in. What was met since the last report is
        // told by the next report without a block.
        v.EOverflow = Forced[0] ? Forced[0] : (block->EOverflow ? 1 : 0);
        v.IOverflow = Forced[1] ? Forced[1] : (block->IOverflow ? 1 : 0);
    } else {
        EOverflowSeen_ = IOverflowSeen_ = false;
    }
    v.ElapsedTime = static_cast<float>(Running_ ? T_ - TechStart_ : 0.0);
    // The frequency of the impedance measurement under way: none once the channel rests.
    v.Freq = static_cast<float>(Running_ ? LastFreq_ : 0.0);
    v.Rcomp = static_cast<float>(Cell_.Compensation());
    v.Saturation = Forced[2];
    v.OptErr = Forced[3];
    v.OptPos = Forced[4];
    return v;
}

// ---- instrument ----

TChannel* TInstrument::Channel(uint8_t ch, int32_t& error) {
    if (ch >= ONDLIB_CHANNELS || static_cast<int32_t>(ch) >= Infos.NbOfChannels) {
        error = ONDLIB_ERR_INVALID_CHANNEL;
        return nullptr;
    }
    TChannel* c = Channels[ch].get();
    if (!c->Plugged) {
        error = ONDLIB_ERR_NOT_PLUGGED;
        return nullptr;
    }
    error = ONDLIB_OK;
    return c;
}

// ---- simulator ----

TSimulator& TSimulator::Get() {
    static TSimulator instance;
    return instance;
}

TSimulator::TSimulator() = default;

void TSimulator::EnsureConfig() {
    if (ConfigRead_) return;
    ConfigRead_ = true;
    const std::string folder = vqc::FolderOfAddress(reinterpret_cast<const void*>(&Vr_Connect));
    Configs_ = vqc::ReadSimulatedInstruments(vqc::SimulatedInstrumentsFile(folder));
}

void TSimulator::Reset() {
    Instruments_.clear();
    Connections_.clear();
    Injections_.clear();
    LateAnswers_.clear();
    ConfigRead_ = false;
    Clock.SetSpeed(1.0);
}

TInstrument* TSimulator::Make(const std::string& address, int32_t model, int32_t channels, bool isVirtual,
                              const vqc::TSimInstrumentConfig* config) {
    auto inst = std::make_unique<TInstrument>();
    inst->Address = address;
    inst->Virtual = isVirtual;
    channels = std::clamp(channels, 1, 16);
    TDeviceInfos& d = inst->Infos;
    d.DeviceCode = model;
    d.RAMSize = 64;
    d.CPU = 9200;
    d.NbOfChannels = channels;
    d.NbOfSlots = channels;
    d.FirmwareVersion = 1012;
    d.FirmwareDateYear = 2009;
    d.FirmwareDate2 = 3;
    d.FirmwareDate3 = 10;
    TCellParams cell;
    if (config)
        for (const auto& [name, value] : config->Cell)
            cell.Set(name, value);
    for (uint8_t ch = 0; ch < ONDLIB_CHANNELS; ++ch) {
        auto c = std::make_unique<TChannel>(ch, IsSeries4(model));
        c->Plugged = ch < channels;
        if (config) {
            c->Infos.ZBoard = config->ZBoard;
            c->Infos.LinearScanBoard = config->LinearScanBoard;
            c->Infos.LCBoard = config->LCBoard;
            c->Infos.MUXBoard = config->MUXBoard;
            c->Infos.AmpCode = config->AmpCode;
            c->Infos.NbOfAmps = config->NbOfAmps;
        }
        c->RestartCell(cell, Clock.Now());
        c->Owner = inst.get();
        inst->Channels.push_back(std::move(c));
    }
    TInstrument* raw = inst.get();
    Instruments_[address] = std::move(inst);
    return raw;
}

TInstrument* TSimulator::Define(const std::string& address, int32_t model, int32_t channels) {
    EnsureConfig();
    const bool isVirtual = address.rfind("VIRTUAL", 0) == 0;
    return Make(address, model, channels, isVirtual, nullptr);
}

TInstrument* TSimulator::Find(const std::string& address) {
    EnsureConfig();
    const auto it = Instruments_.find(address);
    if (it != Instruments_.end()) return it->second.get();
    if (address.size() > 7 && address.compare(0, 7, "VIRTUAL") == 0) {
        const std::string digits = address.substr(7);
        if (digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return nullptr;
        const int32_t model = std::stoi(digits);
        if (model > 255) return nullptr;
        return Make(address, model, 16, true, nullptr);
    }
    for (const auto& c : Configs_)
        if (c.Address == address) return Make(address, c.Model, c.Channels, false, &c);
    return nullptr;
}

TInstrument* TSimulator::ByConnection(int32_t id) {
    const auto it = Connections_.find(id);
    if (it == Connections_.end()) return nullptr;
    const auto inst = Instruments_.find(it->second);
    return inst == Instruments_.end() ? nullptr : inst->second.get();
}

int32_t TSimulator::Connect(const std::string& address, int32_t& id) {
    if (!Find(address)) return ONDLIB_ERR_NO_INSTRUMENT;
    for (const auto& [cid, addr] : Connections_)
        if (addr == address) {
            id = cid;
            return ONDLIB_OK;
        }
    id = NextId_++;
    Connections_[id] = address;
    return ONDLIB_OK;
}

int32_t TSimulator::Disconnect(int32_t id) {
    return Connections_.erase(id) ? ONDLIB_OK : ONDLIB_ERR_NOT_CONNECTED;
}

void TSimulator::Inject(const std::string& entry, int32_t code, int32_t count) {
    if (count <= 0)
        Injections_.erase(entry);
    else
        Injections_[entry] = {code, count};
}

void TSimulator::SetAnswerDelay(const std::string& entry, int32_t ms) {
    if (ms <= 0)
        LateAnswers_.erase(entry);
    else
        LateAnswers_[entry] = {ms, 0};
}

int32_t TSimulator::StartCall(const char* entry) {
    if (LateAnswers_.empty()) return 0;
    const auto it = LateAnswers_.find(std::string_view(entry));
    if (it == LateAnswers_.end()) return 0;
    ++it->second.Calls;
    return it->second.DelayMs;
}

int32_t TSimulator::LateCalls(const std::string& entry) const {
    const auto it = LateAnswers_.find(entry);
    return it == LateAnswers_.end() ? 0 : it->second.Calls;
}

std::optional<int32_t> TSimulator::TakeInjection(const char* entry) {
    if (Injections_.empty()) return std::nullopt;
    const auto it = Injections_.find(entry);
    if (it == Injections_.end()) return std::nullopt;
    const int32_t code = it->second.first;
    if (--it->second.second <= 0) Injections_.erase(it);
    return code;
}

} // namespace lu::oem
