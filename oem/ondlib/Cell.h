// The simulated electrochemical cell of one channel.
//
//   WE --- Ru ---+--- Cdl ----------------+--- RE/CE
//                +--- Rct (background, rests at Erest)
//                +--- redox couple O + n e <-> R (Butler-Volmer at the surface, semi-infinite diffusion)
//
// The couple's concentrations live on an expanding finite-difference grid (equal diffusion coefficients,
// so C_O + C_R stays uniform); over each time step the double layer follows its exact response to the
// step's drive (a level or a ramp) with the faradaic current moving linearly over the step to its value
// at the step's end (implicit), and the concentrations take second-order backward differences over the
// last two steps (which follow a diffusion transient to a fraction of a per cent where backward Euler
// overstated it by several): both second order in the step, so the currents hardly depend on the steps'
// lengths. Currents are anodic positive, in amperes; potentials in volts vs the reference.
#pragma once

#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace lu::oem {

struct TCellParams {
    double Ru = 100.0;    // uncompensated resistance, ohm
    double Cdl = 10e-6;   // double-layer capacitance, F
    double Rct = 10e3;    // background charge-transfer resistance, ohm
    double Erest = 0.1;   // rest potential of the background process, V
    double E0 = 0.2;      // formal potential of the couple, V
    double K0 = 1.0;      // standard rate constant, cm/s (1 cm/s: reversible at usual scan rates)
    double Alpha = 0.5;   // transfer coefficient
    double N = 1.0;       // electrons
    double D = 1e-5;      // diffusion coefficient of O and R, cm2/s
    double Area = 0.0707; // electrode area, cm2 (3 mm disc)
    double CRed = 1e-6;   // bulk concentration of R, mol/cm3 (1 mM)
    double COx = 0.0;     // bulk concentration of O, mol/cm3
    double T = 298.15;    // temperature, K
    double Noise =
        0.0; // standard deviation of the measurement noise (V for potentials, A x 1e-3 for currents)
    double Rce = 50.0;     // counter-electrode side resistance, ohm
    double EceRest = -0.5; // counter electrode potential at rest, V

    // Sets a parameter by its name (see SimCtl_SetCellParameter); false for an unknown name.
    bool Set(const std::string& name, double value);
};

class TCell {
public:
    explicit TCell(const TCellParams& params = TCellParams());

    // Back to rest: double layer at Erest, concentrations at their bulk values.
    void Reset(const TCellParams& params);
    const TCellParams& Params() const { return Params_; }
    void SetParams(const TCellParams& params); // keeps the present state

    // The potentiostat compensates Rcomp of Ru (0 = none).
    void SetCompensation(double rcomp_ohm) { Rcomp_ = rcomp_ohm; }
    double Compensation() const { return Rcomp_; }

    // Advances dt seconds with the working electrode held at ewe (V) from the step's start, or moved
    // linearly to it from `from` (a sweep); returns the current at the step's end. A current beyond iMax
    // (A) cannot be delivered: the current stays at +/-iMax and the potential falls short.
    double StepPotentiostatic(double ewe, double dt, double iMax = std::numeric_limits<double>::infinity(),
                              double from = std::numeric_limits<double>::quiet_NaN());
    // Advances dt seconds with the current i imposed (A; 0 = open circuit) from the step's start, or moved
    // linearly to it from `from`; returns Ewe. A potential outside [eMin, eMax] (V) cannot be reached: Ewe
    // stays at the limit and the current falls short.
    double StepGalvanostatic(double i, double dt, double eMin = -std::numeric_limits<double>::infinity(),
                             double eMax = std::numeric_limits<double>::infinity(),
                             double from = std::numeric_limits<double>::quiet_NaN());
    // Advances dt seconds with the working electrode joined through rSeries (ohm) to a source at eSource
    // (V), as the counter electrode of a zero resistance ammeter; returns the current.
    double StepCoupled(double eSource, double rSeries, double dt);
    // The last step met its limit (compliance).
    bool Limited() const { return Limited_; }
    // The charge (C, anodic positive) that passed through the cell during the last step: the couple's
    // from the change of its amount on the grid, the double layer's from the change of its potential,
    // the background's by the mean of its current over the step. The current at the step's end times the
    // step would miss most of a falling current's charge (a diffusion transient's steps grow with time).
    double StepCharge() const { return StepCharge_; }

    double Ewe() const { return Ewe_; }
    double I() const { return I_; }
    double Ece() const { return Params_.EceRest - I_ * Params_.Rce; }
    double Edl() const { return Edl_; }

    // Small-signal impedance Ewe/I (ohm) at frequency f (Hz) around the present state.
    std::complex<double> Impedance(double f) const;

    // Measurement noise draws (0 when the noise is off).
    double NoiseE();
    double NoiseI();

private:
    void BuildGrid();
    double F() const; // nF/RT, 1/V
    // Eliminates the implicit diffusion step of dt beyond the surface (P_, Q_), once per step.
    void PrepareDiffusion(double dt);
    // Solves the prepared step for the given double-layer potential (the surface concentration); returns
    // i_f (A).
    double SolveFaradaic(double edl);
    // Work_ from the last solve's surface concentration.
    void FillProfile();
    // The time derivative of the concentrations over a step of dt: dC/dt = Scale (C - Base), with Base
    // from the last two steps' concentrations (backward Euler after a reset or a much shorter step).
    struct TDerivative {
        double Scale = 0, Now = 1, Before = 0; // Base = Now C_n - Before C_n-1
    };
    TDerivative DerivativeOver(double dt) const;
    // Solves one step for the double-layer potential without keeping it (Work_ holds its concentrations,
    // MeanEdl_ its mean over the step); iext receives the current through the cell at the step's end. The
    // control holds from the step's start, or moves linearly from `from` when that is finite.
    double FindEdl(double dt, bool potentiostatic, double control, double from, double& iext);
    void Commit(double edl, double dt);
    // The charge of a step from the state before it (Edl_, Cox_) to edl and Work_.
    double ChargeOver(double edl, double dt) const;

    TCellParams Params_;
    double Rcomp_ = 0.0;
    double Edl_ = 0.1;
    double Ewe_ = 0.1;
    double I_ = 0.0;
    bool Limited_ = false;
    double StepCharge_ = 0.0;
    double MeanEdl_ = 0.1; // the double-layer potential's mean over the last step solved
    double Ctot_ = 0.0;
    std::vector<double> X_;    // node positions, cm
    std::vector<double> Cox_;  // concentration of O at the nodes, mol/cm3
    std::vector<double> Work_; // concentrations of the last solve
    std::vector<double> Prev_; // concentration of O one step before Cox_
    double LastDt_ = 0.0;      // the step that led to Cox_ (0: none since the reset)
    // The faradaic current at the end of the last step (NaN: none since the reset or a change of the
    // parameters), and that of the last step solved.
    double LastIF_ = std::numeric_limits<double>::quiet_NaN();
    double StepIF_ = 0.0;
    // The prepared step: node i's concentration is P_[i] + Q_[i] times node i-1's; the surface row's
    // accumulation scale and base; the last solve's surface concentration (before its clamp).
    std::vector<double> P_, Q_;
    bool Diffusing_ = false;
    double StepScale_ = 0.0, StepBase0_ = 0.0, SurfaceOx_ = 0.0;
    std::mt19937 Rng_{12345};
};

} // namespace lu::oem
