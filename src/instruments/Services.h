#pragma once
// What the instruments need from the window layer: the windows their threads post to, and the clock
// of the device error manager (tests). Bound by the program's start-up (src/app).
#include "instruments/DeviceErrors.h"
#include "platform/PostedMessages.h"
#include "platform/Seam.h"

namespace lu::instruments {

class IDeviceErrorSink; // instruments/LuDeviceComm.h

struct TInstrumentsServices : platform::TSeamList {
    TInstrumentsServices() : TSeamList("instruments") {}

    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    // The main window's receiver of the error texts connections post (message 6031). Unbound: the
    // text is written to the log under "Error".
    TSeam<platform::TWindowHandle> ErrorMessageWindow{*this, "instruments.ErrorMessageWindow",
                                                      ESeam::Required};
    // The receiver of the current values' messages 6033, 6034 and 6036 and of overflow errors 6038.
    // Unbound: nothing is posted.
    TSeam<platform::TWindowHandle> CurValuesWindow{*this, "instruments.CurValuesWindow", ESeam::Required};
    // The device error manager's millisecond ticks. Unbound: the steady clock.
    TSeam<TTickSource> DeviceErrorTicks{*this, "instruments.DeviceErrorTicks", ESeam::Optional};
    // The receiver of the device errors that current values and data blocks carry, in place of the
    // device error manager (tests). Unbound: the manager, while it is there.
    TSeam<IDeviceErrorSink*> DeviceErrorSink{*this, "instruments.DeviceErrorSink", ESeam::Optional};
};

TInstrumentsServices& InstrumentsServices();

} // namespace lu::instruments
