#pragma once
// The connection to one instrument: what the rest of the program reads of it so far.
#include <cstdint>
#include <string>

#include "foundation/LuUtils.h"
#include "foundation/OptionsFile.h"
#include "instruments/InstrumentCatalogue.h"

namespace lu::instruments {

class TDeviceComm : public foundation::TDeviceComm_ {
public:
    int32_t ConnectionId = -1; // 0 or more while the connection is open
    uint8_t CommType = 0;      // 1 Ethernet, 2 USB, 3 virtual instrument
    uint8_t USBport = 0;
    std::string Address; // at most 255 characters
    InstrumentModelCode ModelCode = kNoInstrumentModel;

    bool IsConnected() const { return ConnectionId >= 0; }
    // What the options file keeps of this connection when the program closes.
    foundation::TDeviceConnectionInfo ConnectionInfo() const;
};

} // namespace lu::instruments
