#pragma once
// The instrument selection panel of the experiment tree's device node: four bars ("Channels",
// "Record / External Control Options ", "Device", "Hardware Configuration") holding the channel frame,
// the recording options, the discovery panel and the hardware settings. It turns the user's choices
// into calls on the experiment tree and refills its frames from the tree's current experiment.
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/ExperimentSettingsRecords.h"
#include "instruments/LuDeviceComm.h"

namespace lu::instruments {

class TCollapsibleSection;
class TfAdvSettingsFrm;
class TfRecordSettingsFrm;
class TfChSelectionFrm;
class TfXLQadddevice;

// What the selection panel asks of the experiment tree.
class IDeviceSelectionBrowser {
public:
    virtual ~IDeviceSelectionBrowser() = default;
    virtual bool SelectDevice(const TDeviceAddress& address) = 0;
    virtual bool RemoveDevice() = 0;
    virtual bool SelectChannels(const std::vector<int32_t>& channels, int32_t master) = 0;
    // The hardware and recording choices of the panel, handed to the current experiment (which gives them
    // to its techniques).
    virtual void StoreSettings(const datafiles::TAdvancedParams& hardware,
                               const datafiles::TRecordOptions& recording) = 0;

    // The tree's current selection, read again.
    struct TSelection {
        TDeviceComm* Comm = nullptr;    // the current experiment's connection (null: no experiment)
        bool Valid = false;             // the tree has a valid selection
        std::string Reason;             // why not
        std::vector<int32_t> Available; // plugged channels less those other experiments use on it
        const datafiles::TExperimentSettings* Settings = nullptr; // the experiment's settings
    };
    virtual TSelection ReadSelection() = 0;
};

class TfDeviceSelectionForm : public QWidget {
public:
    explicit TfDeviceSelectionForm(IDeviceSelectionBrowser& browser, QWidget* parent = nullptr);
    ~TfDeviceSelectionForm() override;

    // Refreshes the whole panel from the tree's current selection.
    void ClickOkChannel(TDeviceComm* comm);
    bool ClickSelectDevice(const TDeviceAddress& address);
    void ClickCancelDevice();
    void ApplyChannels();
    // Loads a firmware file chosen by the user into the current experiment's instrument; on success the
    // Connect button's action follows (the board restarts).
    void LoadFlash();

    TfXLQadddevice* Discovery() const { return FDiscovery; }
    TfChSelectionFrm* Channels() const { return FChannels; }
    TfAdvSettingsFrm* Hardware() const { return FHardware; }
    TfRecordSettingsFrm* Recording() const { return FRecording; }
    TCollapsibleSection* ChannelsBar() const { return barChannels; }
    TCollapsibleSection* RecordBar() const { return barRecord; }
    TCollapsibleSection* DeviceBar() const { return barDevice; }
    TCollapsibleSection* HardwareBar() const { return barHardware; }

private:
    void UpdateSettingsFrames();
    // The frames' choices go to the experiment's settings.
    void StoreSettings();

    IDeviceSelectionBrowser& Browser;
    TfAdvSettingsFrm* FHardware = nullptr;
    TfRecordSettingsFrm* FRecording = nullptr;
    TfXLQadddevice* FDiscovery = nullptr;
    TfChSelectionFrm* FChannels = nullptr;
    TCollapsibleSection* barChannels = nullptr;
    TCollapsibleSection* barRecord = nullptr;
    TCollapsibleSection* barDevice = nullptr;
    TCollapsibleSection* barHardware = nullptr;
};

} // namespace lu::instruments
