#include "instruments/LuDeviceComm.h"

namespace lu::instruments {

foundation::TDeviceConnectionInfo TDeviceComm::ConnectionInfo() const {
    foundation::TDeviceConnectionInfo info;
    info.Connected = IsConnected();
    info.CommType = CommType;
    info.USBport = USBport;
    info.Address = Address.substr(0, 255);
    info.ModelCode = ModelCode;
    return info;
}

} // namespace lu::instruments
