#pragma once
// The strip of live values of one channel: potential, current, time, counter-electrode potential,
// frequency, buffer filling, ranges, compensated resistance, cell connection mode and multiplexer pad,
// with the overflow and saturation warnings. It refreshes itself every second from the connection's
// caches and receives the messages of the polling thread (connection mode, connection text), of the
// recording (multiplexer pad) and of the device error manager (overflow errors).
//
// Main thread only. Every operation logs its failure under its own name and leaves the display as it was.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "datafiles/ExperimentSettingsRecords.h"
#include "foundation/ui/BalloonHint.h"
#include "instruments/CurValuesRules.h"
#include "platform/PostedMessages.h"

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;

namespace lu::instruments {

class TDeviceComm;

class TfCurValuesForm : public QWidget {
public:
    // Registers with the device error manager (when there is one) as the receiver of overflow errors.
    explicit TfCurValuesForm(QWidget* parent = nullptr);
    ~TfCurValuesForm() override;

    // The callback that runs after every update that found a connection.
    void Init(std::function<void()> afterUpdate);
    // The receiver of the messages 6033, 6034, 6036 and 6038.
    platform::TWindowHandle Handle() const;
    // Moves the panel into the host (at its top left corner), or back to a window of its own.
    void DockInto(QWidget* host);
    void UnDock();

    // The hardware settings changed by the connection mode the instrument reports, handed to their owner.
    using THardwareStore = std::function<void(const datafiles::TAdvancedParams&)>;
    // The connection shown (not owned; null: none, the display stays) with the experiment's settings (read
    // only: a reported connection mode goes to `store`). `position` chooses the channel shown among the
    // selected ones; -1 keeps the channel shown while it is still selected (else the first).
    void SetDeviceComm(TDeviceComm* comm, const datafiles::TExperimentSettings* settings, int32_t position,
                       THardwareStore store = {});
    void UpdateValues(bool forced);
    void SetConnnectionMode(int32_t mode);
    void DisplayBalloonMsg(const std::string& text);

    // The millisecond ticks of the overflow rule (tests); unset: the steady clock.
    void SetTickSource(std::function<uint32_t()> ticks) { Ticks = std::move(ticks); }
    bool TimerActive() const;
    TRgb TileColour() const { return FTileColour; }
    TRgb GaugeColour() const { return FGaugeColour; }
    const std::string& LastBalloon() const { return FLastBalloon; }
    // The balloon over the channel list (null until the first one shows).
    QWidget* BalloonWidget() const { return Balloon; }
    int32_t ShownChannel() const { return FShownChannel; }

    // The channel buttons.
    void ChannelUp();
    void ChannelDown();

private:
    void BuildWidgets();
    void HandleMessage(const platform::TPostedMessage& message);
    void ShowPlaceholders();
    void SetTileColour(TRgb colour);
    uint32_t Now() const;

    std::unique_ptr<platform::TMessageReceiver> Receiver;
    TDeviceComm* Comm = nullptr;
    const datafiles::TExperimentSettings* Settings = nullptr;
    THardwareStore StoreHardware;
    int32_t FShownChannel = -1;
    bool Updating = false;
    TOverflowWarnings Warnings;
    std::function<void()> AfterUpdate;
    std::function<uint32_t()> Ticks;
    TRgb FTileColour = kPaneColour;
    TRgb FGaugeColour = kGaugeLow;
    std::string FLastBalloon;

    QWidget* Content = nullptr;
    QTimer* Timer = nullptr;
    foundation::TBalloonHint* Balloon = nullptr;
    QFrame* Tiles[6] = {};
    QLabel* lblEwe = nullptr;
    QLabel* lblEweOverflow = nullptr;
    QLabel* lblCurrent = nullptr;
    QLabel* lblCurrentOverflow = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblEce = nullptr;
    QLabel* lblFreq = nullptr;
    QProgressBar* pbBuffer = nullptr;
    QComboBox* cmbChannel = nullptr;
    QToolButton* btnChUp = nullptr;
    QToolButton* btnChDown = nullptr;
    QLabel* lblConnection = nullptr;
    QLabel* lblPadCaption = nullptr;
    QLabel* lblPad = nullptr;
    QLabel* lblRcomp = nullptr;
    QLabel* lblIrange = nullptr;
    QLabel* lblErangeCaption = nullptr;
    QLabel* lblErange = nullptr;
};

} // namespace lu::instruments
