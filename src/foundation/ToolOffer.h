#pragma once
// What the program offers of the analysis tools that its mode or a build switch keeps closed. The
// program owns one, made at start-up and never changed afterwards (the standard mode, every switch
// off): the graph windows hide the menu entries it closes and the analysis window refuses their pages.
#include <cstdint>

namespace lu::foundation {

// The program's mode; the kinetics mode offers the "Kinetics" submenu of the analysis menu.
enum EProgramMode : int32_t {
    kProgramModeStandard = 0,
    kProgramModeKinetics = 2,
};

struct TToolOffer {
    int32_t ProgramMode = kProgramModeStandard;
    // The build switches of Smooth, QCM Sim, QCM Fit and CV Fit: off in this program.
    bool Smooth = false, QcmSim = false, QcmFit = false, CvFit = false;

    // Average Points, RMS Noise, Delete Shots and Average Shots.
    bool OffersKinetics() const { return ProgramMode == kProgramModeKinetics; }
    // Whether a build switch keeps the analysis tool (its number) closed.
    bool SwitchedOff(int tool) const;
};

} // namespace lu::foundation
