#pragma once
// What the technique model needs from later subsystems: the live cycle detector of CV-linear files
// (instruments), the technique's standard axes (graph model), the data-file header writer (data
// files, overridable by tests) and the control library's number converter. Bound by the program's
// start-up (src/app); tests bind their fakes.
#include "platform/Seam.h"
#include "techniques/model/ExperimentFiles.h"
#include "techniques/model/KernelParameters.h"

namespace lu::techniques {

struct TTechModelServices : platform::TSeamList {
    TTechModelServices() : TSeamList("techniques") {}

    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    // Unbound: CV-linear files get no live cycle numbers.
    TSeam<TCycleDetectorMaker> CycleDetectorMaker{*this, "techniques.CycleDetectorMaker", ESeam::Required};
    // Unbound: the axes 4 and 6 and no group.
    TSeam<TRepresentationAxes> RepresentationAxes{*this, "techniques.RepresentationAxes", ESeam::Required};
    // Unbound: the data files' own header writer.
    TSeam<TInitSaveFile> InitSaveFile{*this, "techniques.InitSaveFile", ESeam::Optional};
    // The control library's Vr_ConvertNumericIntoSingle. Unbound (no library): a local converter with
    // the same rule.
    TSeam<TNumericConverter> NumericConverter{*this, "techniques.NumericConverter", ESeam::Optional};
};

TTechModelServices& TechModelServices();

} // namespace lu::techniques
