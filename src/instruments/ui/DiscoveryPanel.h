#pragma once
// The instrument discovery panel: the instruments that the discovery library finds on the network and
// on USB, a typed network address or a virtual model instead, and "Connect" / "Disconnect" for the
// experiment shown. It also shows a network instrument's settings and writes new ones into it, and
// picks the stored instrument again for the automatic reconnection at start-up.
//
// Main thread only. Every refusal is a box of the program's message-box service.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "instruments/DiscoveryRules.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/VrfindLibrary.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace lu::instruments {

class TfXLQadddevice : public QWidget {
public:
    using TOnSelect = std::function<bool(const TDeviceAddress&)>;
    TfXLQadddevice(TOnSelect onSelect, std::function<void()> onDisconnect, std::function<void()> onInfo,
                   std::function<void()> onLoadFlash, QWidget* parent = nullptr);
    ~TfXLQadddevice() override;

    void DockInto(QWidget* host);
    // Lists the instruments again (also each time the panel is shown).
    void Refresh();
    // Selects the row of the instrument the record names (no click handling).
    void SelectConnectedRow(const TDeviceAddress& address);
    void SetConnected(bool connected);
    bool IsConnected() const { return Connected; }
    // Whether the connected instrument's channels run: a firmware load restarts the board, so "Load
    // flash..." is greyed while they do.
    void SetRunning(bool running);
    // The automatic reconnection: waits (at most 3 s) for a running refresh, then chooses the stored
    // instrument among those listed and hands it to the on-select callback.
    bool AutoSelectDevice(int32_t modelCode, int32_t kind, bool& found, int32_t usbPort,
                          const std::string& ipAddress);
    // The Connect button's action.
    void ClickConnect();
    // The discovered instruments (entry n is grid row n).
    const std::vector<TDiscoveredDevice>& Devices() const { return FDevices; }
    bool RefreshDone() const { return FRefreshDone; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    void Select();
    void ClearGrid();
    void FillAdvanced(int row);
    void GridClick(int row);
    void ShowAdvanced();
    void CloseAdvanced();
    void ModifyDevice();
    int CurrentDataRow() const;

    TOnSelect OnSelect;
    std::function<void()> OnDisconnect;
    std::function<void()> OnInfo;
    std::function<void()> OnLoadFlash;
    TVrfindLibrary Library;
    std::vector<TDiscoveredDevice> FDevices;
    TDeviceAddress Address;
    bool Connected = false;
    bool Running = false;
    bool Docked = false;
    bool FRefreshDone = false;
    bool Remembered = false;
    std::string RememberedAddress;
    int ModifyRow = -1;

    QWidget* DeviceView = nullptr;
    QGroupBox* AdvancedView = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnModify = nullptr;
    QRadioButton* rbOnline = nullptr;
    QRadioButton* rbCustomIP = nullptr;
    QRadioButton* rbOffline = nullptr;
    QLineEdit* edtIPAddress = nullptr;
    QComboBox* cmbVirtual = nullptr;
    QTableWidget* grdDevices = nullptr;
    QPushButton* btnConnect = nullptr;
    QPushButton* btnInfo = nullptr;
    QPushButton* btnLoadFlash = nullptr;
    QLabel* lblAdvDevice = nullptr;
    QLabel* lblMAC = nullptr;
    QLineEdit* edtAdvIP = nullptr;
    QLineEdit* edtNetmask = nullptr;
    QLineEdit* edtGateway = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnModifyDevice = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace lu::instruments
