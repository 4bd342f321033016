#include "Cell.h"

#include <algorithm>
#include <cmath>

namespace lu::oem {

namespace {

constexpr double KFaraday = 96485.33212; // C/mol
constexpr double KGas = 8.314462618;     // J/(mol K)
constexpr double KFirstStep_cm = 2e-6;   // grid spacing at the electrode
constexpr double KGrowth = 1.08;         // grid expansion factor
constexpr double KGridDepth_cm = 2.0;    // far boundary (held at bulk)
constexpr double KMaxExponent = 100.0;
// The second-order differences stay stable while a step is at most this many times the one before
// (variable-step BDF2 is zero-stable below 1 + sqrt 2); a longer step is a backward Euler one.
constexpr double KMaxStepRatio = 2.0;

double ClampedExp(double x) {
    return std::exp(std::clamp(x, -KMaxExponent, KMaxExponent));
}

} // namespace

bool TCellParams::Set(const std::string& name, double value) {
    if (!std::isfinite(value)) return false;
    struct TField {
        const char* Name;
        double TCellParams::*Member;
    };
    static const TField fields[] = {
        {"Ru", &TCellParams::Ru},       {"Cdl", &TCellParams::Cdl},
        {"Rct", &TCellParams::Rct},     {"Erest", &TCellParams::Erest},
        {"E0", &TCellParams::E0},       {"k0", &TCellParams::K0},
        {"alpha", &TCellParams::Alpha}, {"n", &TCellParams::N},
        {"D", &TCellParams::D},         {"Area", &TCellParams::Area},
        {"CRed", &TCellParams::CRed},   {"COx", &TCellParams::COx},
        {"T", &TCellParams::T},         {"Noise", &TCellParams::Noise},
        {"Rce", &TCellParams::Rce},     {"EceRest", &TCellParams::EceRest},
    };
    for (const auto& f : fields)
        if (name == f.Name) {
            this->*f.Member = value;
            return true;
        }
    return false;
}

TCell::TCell(const TCellParams& params) {
    Reset(params);
}

void TCell::Reset(const TCellParams& params) {
    Params_ = params;
    Edl_ = Params_.Erest;
    Ewe_ = Edl_;
    I_ = 0.0;
    StepCharge_ = 0.0;
    BuildGrid();
}

void TCell::SetParams(const TCellParams& params) {
    const bool bulkChanged =
        params.COx != Params_.COx || params.CRed != Params_.CRed || params.D != Params_.D;
    Params_ = params;
    LastIF_ = std::numeric_limits<double>::quiet_NaN(); // the kinetics may have changed
    if (bulkChanged) BuildGrid();
}

void TCell::BuildGrid() {
    X_.clear();
    double x = 0.0;
    double h = KFirstStep_cm;
    while (x < KGridDepth_cm) {
        X_.push_back(x);
        x += h;
        h *= KGrowth;
    }
    X_.push_back(x);
    Params_.COx = std::max(0.0, Params_.COx);
    Params_.CRed = std::max(0.0, Params_.CRed);
    Ctot_ = Params_.COx + Params_.CRed;
    Cox_.assign(X_.size(), Params_.COx);
    Work_ = Cox_;
    Prev_ = Cox_;
    LastDt_ = 0.0;
    LastIF_ = std::numeric_limits<double>::quiet_NaN();
    const size_t m = X_.size();
    P_.assign(m, 0.0);
    Q_.assign(m, 0.0);
}

double TCell::F() const {
    return Params_.N * KFaraday / (KGas * Params_.T);
}

TCell::TDerivative TCell::DerivativeOver(double dt) const {
    TDerivative d;
    const double ratio = LastDt_ > 0 ? dt / LastDt_ : 0.0;
    if (ratio <= 0 || ratio > KMaxStepRatio) {
        d.Scale = 1.0 / dt;
        return d;
    }
    // Variable-step BDF2: dC/dt = ((1 + 2r) C - (1 + r)^2 C_n + r^2 C_n-1) / ((1 + r) dt), r = dt / dt_n.
    const double a = 1.0 + 2.0 * ratio;
    d.Scale = a / ((1.0 + ratio) * dt);
    d.Now = (1.0 + ratio) * (1.0 + ratio) / a;
    d.Before = ratio * ratio / a;
    return d;
}

void TCell::PrepareDiffusion(double dt) {
    Diffusing_ = Ctot_ > 0.0 && Params_.D > 0.0;
    if (!Diffusing_) return;
    // Within a step only the surface row of the implicit diffusion step depends on the potential (its
    // rates): the rows beyond it are eliminated once, from the far end towards the surface, leaving
    // each node's concentration as P + Q times its inner neighbour's. A solve for one potential is then
    // the surface row alone, and the root search over the potential costs a few operations per try.
    const TDerivative deriv = DerivativeOver(dt);
    StepScale_ = deriv.Scale;
    StepBase0_ = deriv.Now * Cox_[0] - deriv.Before * Prev_[0];
    const double d = Params_.D;
    const size_t m = X_.size();
    P_[m - 1] = Cox_[m - 1]; // held at the bulk value
    Q_[m - 1] = 0.0;
    for (size_t i = m - 2; i >= 1; --i) {
        const double hl = X_[i] - X_[i - 1];
        const double hr = X_[i + 1] - X_[i];
        const double w = 0.5 * (hl + hr);
        const double a = -d / hl;
        const double c = -d / hr;
        const double b = w * deriv.Scale + d / hl + d / hr;
        const double r = w * deriv.Scale * (deriv.Now * Cox_[i] - deriv.Before * Prev_[i]);
        const double den = b + c * Q_[i + 1];
        P_[i] = (r - c * P_[i + 1]) / den;
        Q_[i] = -a / den;
    }
}

double TCell::SolveFaradaic(double edl) {
    if (!Diffusing_) {
        SurfaceOx_ = Cox_[0];
        return 0.0;
    }
    const double eta = edl - Params_.E0;
    const double kf = Params_.K0 * ClampedExp(-Params_.Alpha * F() * eta);
    const double kb = Params_.K0 * ClampedExp((1.0 - Params_.Alpha) * F() * eta);
    const double d = Params_.D;
    const double h0 = X_[1] - X_[0];
    const double half = h0 / 2.0 * StepScale_;
    // The surface row: the half cell's accumulation, the flux to the next node, the reactions.
    const double b0 = half + d / h0 + kb + kf;
    const double c0 = -d / h0;
    const double r0 = half * StepBase0_ + kb * Ctot_;
    SurfaceOx_ = (r0 - c0 * P_[1]) / (b0 + c0 * Q_[1]);
    const double surface = std::clamp(SurfaceOx_, 0.0, Ctot_);
    const double next = std::clamp(P_[1] + Q_[1] * SurfaceOx_, 0.0, Ctot_);
    // Production of O at the surface from the mass balance of the first half cell (no cancellation of the
    // large rate terms).
    const double v = half * (surface - StepBase0_) - d * (next - surface) / h0;
    return Params_.N * KFaraday * Params_.Area * v;
}

void TCell::FillProfile() {
    if (!Diffusing_) {
        Work_ = Cox_;
        return;
    }
    const size_t m = X_.size();
    Work_[0] = SurfaceOx_;
    for (size_t i = 1; i + 1 < m; ++i)
        Work_[i] = P_[i] + Q_[i] * Work_[i - 1];
    for (size_t i = 0; i + 1 < m; ++i)
        Work_[i] = std::clamp(Work_[i], 0.0, Ctot_);
    Work_[m - 1] = Cox_[m - 1];
}

double TCell::FindEdl(double dt, bool potentiostatic, double control, double from, double& iext) {
    const double cdl = std::max(Params_.Cdl, 1e-15);
    const bool background = Params_.Rct > 0;
    const double gct = background ? 1.0 / Params_.Rct : 0.0;
    const double ru = Params_.Ru - Rcomp_;
    const double eOld = Edl_;
    // The control moves linearly over the step from `from` (a sweep) or holds its value from the step's
    // start (a level set there).
    const double start = std::isfinite(from) ? from : control;
    if (potentiostatic && ru < 1e-9) {
        // Ideal compensation: the interface follows the control at once, the double layer's charge of a
        // jump passes in an instant at the step's start; at the end of a sweep's step it takes Cdl dE/dt.
        PrepareDiffusion(dt);
        const double iF = SolveFaradaic(control);
        FillProfile();
        iext = cdl * (control - start) / dt + iF + (control - Params_.Erest) * gct;
        MeanEdl_ = 0.5 * (control + start);
        StepIF_ = iF;
        return control;
    }
    // Over the step the faradaic current moves linearly from its value at the step's start to its value
    // at the end (implicit, with the diffusion step), the rest of the circuit is taken exactly: the double
    // layer is charged through the conductance g (the solution's and the background's in parallel, or the
    // background's alone under an imposed current) by the drive D(t) = g Edl(inf) - i_f(t), linear in
    // time, whose response is
    //   Edl(t) = (D(t) - s tau) / g + (Edl(0) - (D(0) - s tau) / g) exp(-t / tau),  tau = Cdl / g, s = dD/dt.
    // Written as a current balance at the step's end (finite as g goes to 0):
    //   Cdl (Edl - Edl(0)) / (dt phi) + g Edl(0) = D(dt) - psi (D(dt) - D(0)),
    // phi = (1 - exp(-k)) / k, psi = 1/k - 1/(exp(k) - 1), k = dt / tau; an implicit Euler step (phi = 1,
    // psi = 0) overstated a step's response time by several per cent. The faradaic current held at its
    // end value over the step (first order in the step) made the current of a step on a cell with both a
    // couple and an ohmic drop follow the length of the steps, so the recording interval that bounds
    // them: half a per cent low a few milliseconds after a step recorded every millisecond.
    const double g = potentiostatic ? 1.0 / ru + gct : gct;
    const double k = dt * g / cdl;
    const double phi = k < 1e-8 ? 1.0 - 0.5 * k : -std::expm1(-k) / k;
    const double psi = k < 1e-4 ? 0.5 - k / 12.0 : 1.0 / k - 1.0 / std::expm1(k);
    // The share of the way from Edl(0) to Edl(dt) that the mean over the step lies at (1/2 for a short
    // step, 1 for a long one), for a held drive; a sweep's adds its lag.
    const double w = k < 1e-4 ? 0.5 + k / 12.0 : (1.0 - phi) / (k * phi);
    const double drive = potentiostatic ? control / ru + Params_.Erest * gct : control + Params_.Erest * gct;
    const double driveStart = potentiostatic ? start / ru + Params_.Erest * gct : start + Params_.Erest * gct;
    const double lead = drive - psi * (drive - driveStart) - g * eOld;
    // The faradaic current at the step's start is where the last step left it; after a reset (whose first
    // instant's current is not known) or a change of the parameters it is taken at the end alone.
    const double iStart = LastIF_;
    const double endShare = std::isfinite(iStart) ? 1.0 - psi : 1.0;
    const double startPart = std::isfinite(iStart) ? psi * iStart : 0.0;
    PrepareDiffusion(dt);
    double iF = 0.0;
    auto residual = [&](double e, double& current) {
        iF = SolveFaradaic(e);
        current = potentiostatic ? (control - e) / ru : control;
        return cdl * (e - eOld) / (dt * phi) + endShare * iF + startPart - lead;
    };
    // Bracket the root (the residual grows with the potential), then bisect with secant steps.
    double lo = eOld, hi = eOld;
    double glo = residual(lo, iext), ghi = glo;
    double step = 0.01;
    int guard = 0;
    if (glo > 0) {
        while (glo > 0 && guard++ < 80) {
            hi = lo;
            ghi = glo;
            lo -= step;
            step *= 2;
            glo = residual(lo, iext);
        }
    } else {
        while (ghi < 0 && guard++ < 80) {
            lo = hi;
            glo = ghi;
            hi += step;
            step *= 2;
            ghi = residual(hi, iext);
        }
    }
    // False position with the Illinois rule (an end kept twice has its residual halved, so that both
    // ends close in): a few solves where plain false position crept along one side of the bracket.
    double e = lo;
    bool solved = false; // Work_ and iext hold the solution at e
    int kept = 0;        // the end the last two steps kept: -1 the low one, 1 the high one
    for (int it = 0; it < 100 && hi - lo > 1e-10; ++it) {
        double guess = (ghi != glo) ? lo - glo * (hi - lo) / (ghi - glo) : 0.5 * (lo + hi);
        if (!(guess > lo && guess < hi)) guess = 0.5 * (lo + hi);
        const double gv = residual(guess, iext);
        e = guess;
        solved = true;
        if (gv > 0) {
            hi = guess;
            ghi = gv;
            if (kept == -1) glo *= 0.5;
            kept = -1;
        } else {
            lo = guess;
            glo = gv;
            if (kept == 1) ghi *= 0.5;
            kept = 1;
        }
        if (std::fabs(gv) < 1e-15) break;
    }
    if (!solved) residual(e, iext); // leave the solve and iext at the final potential
    FillProfile();
    // The mean of Edl over the step (for the background's charge): a held drive's exponential lies the
    // share w of the way; a sweep's also lags by half its change of D / g.
    StepIF_ = iF;
    if (g > 0) {
        const double faradaicChange = std::isfinite(iStart) ? iF - iStart : 0.0;
        const double lag = (drive - driveStart - faradaicChange) / g;
        MeanEdl_ = e + (eOld - e + lag) * (1.0 - w) - 0.5 * lag;
    } else {
        MeanEdl_ = 0.5 * (e + eOld);
    }
    return e;
}

double TCell::ChargeOver(double edl, double dt) const {
    const double cdl = std::max(Params_.Cdl, 1e-15);
    double q = cdl * (edl - Edl_);
    if (Params_.Rct > 0) q += (MeanEdl_ - Params_.Erest) / Params_.Rct * dt;
    // O made at the electrode is what the grid holds more of (trapezoidal weights of the nodes, the
    // last node held at the bulk value).
    double made = 0.0;
    const size_t m = X_.size();
    for (size_t i = 0; i + 1 < m; ++i) {
        const double left = i > 0 ? X_[i] - X_[i - 1] : 0.0;
        const double right = X_[i + 1] - X_[i];
        made += 0.5 * (left + right) * (Work_[i] - Cox_[i]);
    }
    return q + Params_.N * KFaraday * Params_.Area * made;
}

void TCell::Commit(double edl, double dt) {
    StepCharge_ = ChargeOver(edl, dt);
    Edl_ = edl;
    LastIF_ = StepIF_;
    Prev_.swap(Cox_);
    Cox_.swap(Work_);
    LastDt_ = dt;
}

double TCell::StepPotentiostatic(double ewe, double dt, double iMax, double from) {
    if (!(dt > 0)) return I_;
    double i = 0.0;
    const double edl = FindEdl(dt, true, ewe, from, i);
    if (std::fabs(i) > iMax) {
        // The current stays at the full scale; the potential follows the cell.
        StepGalvanostatic(std::copysign(iMax, i), dt);
        Limited_ = true; // the full scale over the whole step (its charge too)
        return I_;
    }
    Commit(edl, dt);
    I_ = i;
    Ewe_ = ewe;
    Limited_ = false;
    return I_;
}

double TCell::StepCoupled(double eSource, double rSeries, double dt) {
    if (!(dt > 0)) return I_;
    // The source drives the interface through Ru and the series resistance; the working electrode
    // (after Ru) sits at the source's potential less the series drop.
    const double saved = Rcomp_;
    Rcomp_ = saved - rSeries;
    double i = 0.0;
    const double edl = FindEdl(dt, true, eSource, eSource, i);
    Rcomp_ = saved;
    Commit(edl, dt);
    I_ = i;
    Ewe_ = eSource - i * rSeries;
    Limited_ = false;
    return I_;
}

double TCell::StepGalvanostatic(double i, double dt, double eMin, double eMax, double from) {
    if (!(dt > 0)) return Ewe_;
    const double ru = Params_.Ru - Rcomp_;
    double unused = 0.0;
    const double edl = FindEdl(dt, false, i, from, unused);
    const double ewe = edl + i * ru;
    if (ewe > eMax || ewe < eMin) {
        // The potential stays at the limit it met; the cell takes what current that gives.
        const double limit = ewe > eMax ? eMax : eMin;
        double current = 0.0;
        Commit(FindEdl(dt, true, limit, limit, current), dt);
        I_ = current;
        Ewe_ = limit;
        Limited_ = true;
        return Ewe_;
    }
    Commit(edl, dt);
    // Imposed over the whole step: held, or moved linearly from `from` (a sweep).
    StepCharge_ = (std::isfinite(from) ? 0.5 * (from + i) : i) * dt;
    I_ = i;
    Ewe_ = ewe;
    Limited_ = false;
    return Ewe_;
}

std::complex<double> TCell::Impedance(double f) const {
    using cd = std::complex<double>;
    const double w = 2.0 * M_PI * std::max(f, 1e-9);
    cd y = cd(0.0, w * std::max(Params_.Cdl, 0.0));
    if (Params_.Rct > 0) y += 1.0 / Params_.Rct;
    if (Ctot_ > 0.0 && Params_.D > 0.0) {
        const double eta = Edl_ - Params_.E0;
        const double kf = Params_.K0 * ClampedExp(-Params_.Alpha * F() * eta);
        const double kb = Params_.K0 * ClampedExp((1.0 - Params_.Alpha) * F() * eta);
        const double cox = Cox_[0];
        const double cred = Ctot_ - cox;
        const double g = Params_.N * KFaraday * Params_.Area * F() *
                         (Params_.Alpha * kf * cox + (1.0 - Params_.Alpha) * kb * cred);
        if (g > 1e-30) {
            const cd sqrtJwD = std::sqrt(w * Params_.D) * cd(M_SQRT1_2, M_SQRT1_2);
            const cd zf = (1.0 / g) * (1.0 + (kf + kb) / sqrtJwD);
            y += 1.0 / zf;
        }
    }
    return (Params_.Ru - Rcomp_) + 1.0 / y;
}

double TCell::NoiseE() {
    if (Params_.Noise <= 0) return 0.0;
    std::normal_distribution<double> n(0.0, Params_.Noise);
    return n(Rng_);
}

double TCell::NoiseI() {
    if (Params_.Noise <= 0) return 0.0;
    std::normal_distribution<double> n(0.0, Params_.Noise * 1e-3);
    return n(Rng_);
}

} // namespace lu::oem
