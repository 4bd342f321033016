/*
 * Runs one channel of a connection through the control library. Channels count from 1 here and
 * from 0 in the library, so the stop, load and start calls subtract 1. Those three fetch the
 * library table anew, return kNotConnected when the table, the connection or a valid channel is
 * missing, and otherwise return the library's own code. Data reads go through Comm instead, with
 * the channel number unchanged.
 */
#include "editors/DeviceCommRefInstrument.h"

#include "instruments/LuDeviceComm.h"
#include "instruments/Ondlib_func.h"

namespace lu::editors {

namespace {
// The library code of a call that cannot be made (no library or no connection).
constexpr int32_t kNotConnected = -1;
} // namespace

bool TDeviceCommRefInstrument::IsConnected() const {
    return Comm.IsConnected();
}

int32_t TDeviceCommRefInstrument::FirstSelectedChannel() const {
    const int32_t channel = Comm.Selection().GetChannel(0);
    // No usable channel becomes 0, which the control calls below refuse.
    return channel > 0 ? channel : 0;
}

bool TDeviceCommRefInstrument::IsRunning() const {
    return Comm.IsRunning();
}

int32_t TDeviceCommRefInstrument::StopChannel(int32_t channel) {
    const instruments::TOndlibApi* api = instruments::Ondlib();
    if (!api || !Comm.IsConnected() || channel < 1) return kNotConnected;
    // Channel 1 is sent as 0. Without the test above, channel 0 would become -1 and wrap to 255 in
    // the cast.
    return api->Vr_StopChannel(Comm.GetConnectionId(), static_cast<uint8_t>(channel - 1));
}

int32_t TDeviceCommRefInstrument::LoadTechnique(int32_t channel, const std::string& vqcFile,
                                                const std::vector<TVqcParam>& params) {
    const instruments::TOndlibApi* api = instruments::Ondlib();
    if (!api || !Comm.IsConnected() || channel < 1) return kNotConnected;
    return api->Vr_LoadTechnique(Comm.GetConnectionId(), static_cast<uint8_t>(channel - 1), vqcFile.c_str(),
                                 params.data(), static_cast<int32_t>(params.size()), 1, 1, 0);
}

int32_t TDeviceCommRefInstrument::StartChannel(int32_t channel) {
    const instruments::TOndlibApi* api = instruments::Ondlib();
    if (!api || !Comm.IsConnected() || channel < 1) return kNotConnected;
    return api->Vr_StartChannel(Comm.GetConnectionId(), static_cast<uint8_t>(channel - 1));
}

bool TDeviceCommRefInstrument::GetData(int32_t channel, std::vector<uint32_t>& words, TDataInfos& infos,
                                       TCurrentValues& values) {
    // A failed read leaves words as it was; a good one copies the whole buffer, whose unfilled
    // words are 0.
    instruments::TDeviceComm::TDataBuffer buffer{};
    if (!Comm.GetData(channel, buffer, infos, values, false)) return false;
    words.assign(buffer.begin(), buffer.end());
    return true;
}

} // namespace lu::editors
