#pragma once
// What the technique forms need from later subsystems: the matrix configuration the experiment keeps
// for a multiplexer technique. Bound by the program's start-up (src/app); tests bind their fakes.
#include <functional>

#include "platform/Seam.h"

namespace lu::techniques {
class TTechnique;
}

namespace lu::editors {

class TMatrixConfig;

// The configuration of the technique's experiment; nullptr when no experiment holds the technique.
using TMatrixConfigOf = std::function<TMatrixConfig*(const techniques::TTechnique&)>;

struct TEditorsServices : platform::TSeamList {
    TEditorsServices() : TSeamList("editors") {}

    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    // Unbound (or answering nullptr): the multiplexer form keeps a configuration of its own.
    TSeam<TMatrixConfigOf> MatrixConfigOf{*this, "editors.MatrixConfigOf", ESeam::Optional};
};

TEditorsServices& EditorsServices();

} // namespace lu::editors
