#pragma once
// The reference measurement's view of a real connection: the control library's channel calls on the
// connection's id, its first selected channel, its data reads.
#include "editors/RefMeasurement.h"

namespace lu::instruments {
class TDeviceComm;
}

namespace lu::editors {

class TDeviceCommRefInstrument final : public IRefInstrument {
public:
    explicit TDeviceCommRefInstrument(instruments::TDeviceComm& comm) : Comm(comm) {}

    bool IsConnected() const override;
    int32_t FirstSelectedChannel() const override;
    bool IsRunning() const override;
    int32_t StopChannel(int32_t channel) override;
    int32_t LoadTechnique(int32_t channel, const std::string& vqcFile,
                          const std::vector<TVqcParam>& params) override;
    int32_t StartChannel(int32_t channel) override;
    bool GetData(int32_t channel, std::vector<uint32_t>& words, TDataInfos& infos,
                 TCurrentValues& values) override;

private:
    instruments::TDeviceComm& Comm;
};

} // namespace lu::editors
