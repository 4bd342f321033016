#pragma once
// What the foundation needs from later subsystems and from the window layer. Bound by the program's
// start-up in one place (src/app); tests bind their fakes. An unbound seam gives the answer written
// beside it.
#include "foundation/LuException.h"
#include "foundation/LuLOG.h"
#include "foundation/LuUtils.h"
#include "foundation/SettingChoices.h"
#include "platform/Seam.h"

#include <functional>
#include <string>
#include <vector>

namespace lu::foundation {

struct TFoundationServices : platform::TSeamList {
    TFoundationServices() : TSeamList("foundation") {}

    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    // The modal "Application error" dialog. Unbound: failures are only logged.
    TSeam<TErrorDialogHook> ErrorDialog{*this, "foundation.ErrorDialog", ESeam::Required};
    // The debug window's line queue (debug mode only). Unbound: debug lines go nowhere.
    TSeam<TDebugLineReceiver> DebugLines{*this, "foundation.DebugLines", ESeam::Optional};
    // Whether a name is one of the user's graph representations. Unbound: none is.
    TSeam<TRepresentationNameCheck> UserRepresentationName{*this, "foundation.UserRepresentationName",
                                                           ESeam::Required};
    // Whether a title is an equivalent-circuit parameter name. Unbound: none is.
    TSeam<TCircuitParamNameCheck> CircuitParamName{*this, "foundation.CircuitParamName", ESeam::Required};
    // Names of the thermostats, rotating electrodes and quartz microbalances: custom units never take
    // one of them. Unbound: no names.
    TSeam<std::function<std::vector<std::string>()>> AccessoryNames{*this, "foundation.AccessoryNames",
                                                                    ESeam::Required};
    // The clock of the general logs (days since 30/12/1899). Unbound: the system clock.
    TSeam<std::function<double()>> LogClock{*this, "foundation.LogClock", ESeam::Optional};
};

TFoundationServices& FoundationServices();

} // namespace lu::foundation
