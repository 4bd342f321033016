/*
 * Finds instruments through a loaded library, lists them in a grid and turns the user's choice
 * into a TDeviceAddress for the OnSelect callback. Refresh fills FDevices and the grid in
 * parallel, so a grid row is also an index into FDevices, and the selection and advanced settings
 * code relies on that. The Connected and Running flags decide which controls are usable. A second
 * view, shown in place of the device list, edits the network settings of one Ethernet instrument,
 * and closing it starts a new discovery.
 */
#include "instruments/ui/DiscoveryPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "instruments/AddressKinds.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/MessageTransport.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::instruments {
namespace {

constexpr const char* kDiscoveryPanelClass = "TfXLQadddevice";
constexpr const char* kProduct = "Ondrix";
// Upper limit for AutoSelectDevice to wait for a running discovery.
constexpr int kAutoSelectWaitMs = 3000;

// Turns Qt text into the Windows-1252 bytes that the non-Qt code here works with;
// platform::FromWin1252 is the way back.
std::string S(const QString& text) {
    return platform::ToWin1252(text);
}

void Warn(const std::string& text, const std::string& caption) {
    foundation::MyMessageBox(text, caption, platform::MB_ICONWARNING);
}

// Shows the wait cursor for the lifetime of the object, so early returns and exceptions restore it
// too. Qt stacks override cursors, so each constructor call needs exactly one restore.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The automatic fill is needed for the colour to show; FillAdvanced switches it off again to
// remove the colour.
void SetBackground(QLabel* label, const QColor& colour) {
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colour);
    label->setPalette(p);
}

} // namespace

// The widgets are built first because both the library result and SetConnected change them.
// SetConnected stands outside the guard, so the controls get their starting state even if loading
// the library fails.
TfXLQadddevice::TfXLQadddevice(TOnSelect onSelect, std::function<void()> onDisconnect,
                               std::function<void()> onInfo, std::function<void()> onLoadFlash,
                               QWidget* parent)
    : QWidget(parent), OnSelect(std::move(onSelect)), OnDisconnect(std::move(onDisconnect)),
      OnInfo(std::move(onInfo)), OnLoadFlash(std::move(onLoadFlash)) {
    setObjectName(QStringLiteral("fXLQadddevice"));
    BuildWidgets();
    foundation::GuardedVoid(kDiscoveryPanelClass, "FormCreate", {}, [&] {
        Library.Release();
        const bool complete = Library.Load(foundation::GetOEMLibraryDir());
        // Writing a network configuration is offered only when the library loaded completely.
        btnModifyDevice->setEnabled(complete);
    });
    SetConnected(false);
}

TfXLQadddevice::~TfXLQadddevice() {
    Library.Release();
}

// Creates the device view and the advanced view in one layout; only one of them is visible at a
// time. The signals are connected last, so setting the initial values triggers none of the
// handlers.
void TfXLQadddevice::BuildWidgets() {
    auto* own = new QVBoxLayout(this);
    own->setContentsMargins(2, 2, 2, 2);
    DeviceView = new QWidget(this);
    DeviceView->setObjectName(QStringLiteral("DeviceView"));
    own->addWidget(DeviceView);
    auto* g = new QGridLayout(DeviceView);
    g->setContentsMargins(0, 0, 0, 0);
    btnRefresh = new QPushButton(QStringLiteral("Refresh"), DeviceView);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnModify = new QPushButton(QStringLiteral("Modify..."), DeviceView);
    btnModify->setObjectName(QStringLiteral("btnModify"));
    btnModify->setEnabled(false);
    auto* top = new QHBoxLayout;
    top->addWidget(btnRefresh);
    top->addWidget(btnModify);
    top->addStretch(1);
    g->addLayout(top, 0, 0, 1, 2);
    rbOnline = new QRadioButton(QStringLiteral("On-line :"), DeviceView);
    rbOnline->setObjectName(QStringLiteral("rbOnline"));
    rbOnline->setChecked(true);
    g->addWidget(rbOnline, 1, 0, 1, 2);
    // Starts with one empty row, as ClearGrid leaves it. Column 2, the address, is read back by
    // Refresh and Select, so moving it means changing them as well.
    grdDevices = new QTableWidget(1, 4, DeviceView);
    grdDevices->setObjectName(QStringLiteral("grdDevices"));
    grdDevices->setHorizontalHeaderLabels({QStringLiteral("Comm"), QStringLiteral("Device"),
                                           QStringLiteral("Address"), QStringLiteral("Serial number")});
    grdDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDevices->verticalHeader()->hide();
    grdDevices->horizontalHeader()->setStretchLastSection(true);
    grdDevices->setMinimumHeight(110);
    g->addWidget(grdDevices, 2, 0, 1, 2);
    rbCustomIP = new QRadioButton(QStringLiteral("Custom IP address :"), DeviceView);
    rbCustomIP->setObjectName(QStringLiteral("rbCustomIP"));
    g->addWidget(rbCustomIP, 3, 0);
    edtIPAddress = new QLineEdit(QStringLiteral("192.168.0.100"), DeviceView);
    edtIPAddress->setObjectName(QStringLiteral("edtIPAddress"));
    // The filter lets this panel see clicks and keys before the edit does, see eventFilter.
    edtIPAddress->installEventFilter(this);
    g->addWidget(edtIPAddress, 3, 1);
    rbOffline = new QRadioButton(QStringLiteral("Off-line (virtual potensiostat) :"), DeviceView);
    rbOffline->setObjectName(QStringLiteral("rbOffline"));
    g->addWidget(rbOffline, 4, 0);
    cmbVirtual = new QComboBox(DeviceView);
    cmbVirtual->setObjectName(QStringLiteral("cmbVirtual"));
    for (const std::string& model : VirtualModelNames())
        cmbVirtual->addItem(platform::FromWin1252(model));
    cmbVirtual->setCurrentText(QString::fromLatin1(kDefaultVirtualModel));
    g->addWidget(cmbVirtual, 4, 1);
    auto* buttons = new QHBoxLayout;
    btnConnect = new QPushButton(QStringLiteral("Connect"), DeviceView);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnInfo = new QPushButton(QStringLiteral("Info..."), DeviceView);
    btnInfo->setObjectName(QStringLiteral("btnInfo"));
    btnLoadFlash = new QPushButton(QStringLiteral("Load flash..."), DeviceView);
    btnLoadFlash->setObjectName(QStringLiteral("btnLoadFlash"));
    // Firmware loading is visible in debug mode only; SetConnected and SetRunning decide
    // separately whether it is enabled.
    btnLoadFlash->setVisible(foundation::DebugMode());
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnInfo);
    buttons->addWidget(btnLoadFlash);
    buttons->addStretch(1);
    g->addLayout(buttons, 5, 0, 1, 2);

    AdvancedView = new QGroupBox(QStringLiteral("Advanced ethernet settings"), this);
    AdvancedView->setObjectName(QStringLiteral("grpAdvanced"));
    own->addWidget(AdvancedView);
    auto* a = new QGridLayout(AdvancedView);
    a->addWidget(new QLabel(QStringLiteral("Device :"), AdvancedView), 0, 0);
    lblAdvDevice = new QLabel(AdvancedView);
    lblAdvDevice->setObjectName(QStringLiteral("lblAdvDevice"));
    a->addWidget(lblAdvDevice, 0, 1);
    a->addWidget(new QLabel(QStringLiteral("MAC address :"), AdvancedView), 1, 0);
    lblMAC = new QLabel(AdvancedView);
    lblMAC->setObjectName(QStringLiteral("lblMAC"));
    a->addWidget(lblMAC, 1, 1);
    // Adds one captioned edit to the advanced grid and returns it, so the three address fields
    // differ only in row, caption and name.
    const auto edit = [&](int row, const char* caption, const char* name) {
        a->addWidget(new QLabel(QString::fromLatin1(caption), AdvancedView), row, 0);
        auto* e = new QLineEdit(AdvancedView);
        e->setObjectName(QString::fromLatin1(name));
        a->addWidget(e, row, 1);
        return e;
    };
    edtAdvIP = edit(2, "IP address :", "edtAdvIP");
    edtNetmask = edit(3, "Netmask :", "edtNetmask");
    edtGateway = edit(4, "Gateway :", "edtGateway");
    lblStatus = new QLabel(AdvancedView);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    a->addWidget(lblStatus, 5, 0, 1, 2);
    btnModifyDevice = new QPushButton(QStringLiteral("Modify device"), AdvancedView);
    btnModifyDevice->setObjectName(QStringLiteral("btnModifyDevice"));
    a->addWidget(btnModifyDevice, 6, 0, 1, 2);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    own->addWidget(btnClose);
    own->addStretch(1);
    AdvancedView->hide();
    btnClose->hide();

    connect(btnRefresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(btnModify, &QPushButton::clicked, this, [this] { ShowAdvanced(); });
    connect(btnConnect, &QPushButton::clicked, this, [this] { ClickConnect(); });
    connect(btnInfo, &QPushButton::clicked, this, [this] {
        if (OnInfo) OnInfo();
    });
    connect(btnLoadFlash, &QPushButton::clicked, this, [this] {
        if (OnLoadFlash) OnLoadFlash();
    });
    // cellClicked comes from the mouse only, so rows selected by code do not pass through
    // GridClick.
    connect(grdDevices, &QTableWidget::cellClicked, this, [this](int row, int) { GridClick(row); });
    // activated is sent for a choice by the user and not for setCurrentText, so preselecting the
    // default model leaves the on-line choice checked.
    connect(cmbVirtual, &QComboBox::activated, this, [this] { rbOffline->setChecked(true); });
    connect(btnModifyDevice, &QPushButton::clicked, this, [this] { ModifyDevice(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { CloseAdvanced(); });
}

// Moves the panel into the host and gives the host a layout if it has none. A null host changes
// nothing.
void TfXLQadddevice::DockInto(QWidget* host) {
    if (!host) return;
    if (!host->layout()) {
        auto* l = new QVBoxLayout(host);
        l->setContentsMargins(0, 0, 0, 0);
    }
    setParent(host);
    host->layout()->addWidget(this);
    // Set before show(), because showing can start Refresh, which passes this flag to the
    // discovery.
    Docked = true;
    // Changing the parent hides a widget in Qt, so it has to be shown again explicitly.
    show();
}

// Each show event starts a new discovery. The Refresh button is then set from the connection
// state.
void TfXLQadddevice::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ClearGrid();
    Refresh();
    btnRefresh->setEnabled(!Connected);
}

// A click into the address field selects the custom address choice and empties the advanced
// fields, which belong to a grid row. Typed characters are limited to digits and dots: "7" and "."
// pass, while "a" or a space is swallowed with a beep. Keys without printable text, such as the
// arrows or Ctrl+V, pass, so pasted text is first checked in Select.
bool TfXLQadddevice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtIPAddress) {
        if (event->type() == QEvent::MouseButtonPress) {
            rbCustomIP->setChecked(true);
            FillAdvanced(-1);
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            if (!text.isEmpty() && key->key() != Qt::Key_Backspace && text.at(0).isPrint() &&
                !(text.at(0).isDigit() || text.at(0) == QLatin1Char('.'))) {
                platform::MessageBoxes().Beep(platform::EBeepKind::Default);
                // Returning true stops the event here, and the edit never receives the character.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// One empty row always remains, so a row count of 1 does not mean that a device was found.
void TfXLQadddevice::ClearGrid() {
    grdDevices->clearContents();
    grdDevices->setRowCount(1);
}

// Returns -1 for the empty placeholder row as well: with no devices, row 0 can be current, but 0
// is not below the list size of 0.
int TfXLQadddevice::CurrentDataRow() const {
    const int row = grdDevices->currentRow();
    return row >= 0 && row < static_cast<int>(FDevices.size()) ? row : -1;
}

// Runs a discovery and rebuilds FDevices and the grid together. The first time, the last row is
// selected; once a device is remembered, the row with its address is looked for instead.
// FRefreshDone is false for the duration, which is what AutoSelectDevice waits on.
void TfXLQadddevice::Refresh() {
    if (foundation::AppClosing.load()) return;
    TBusyCursor busy;
    FRefreshDone = false;
    grdDevices->setEnabled(false);
    foundation::GuardedVoid(kDiscoveryPanelClass, "Refresh", {}, [&] {
        bool selectLast = false;
        // The address has to be taken from the current row before ClearGrid deletes the cells.
        if (Remembered) {
            const int row = CurrentDataRow();
            RememberedAddress =
                row >= 0 && grdDevices->item(row, 2) ? S(grdDevices->item(row, 2)->text()) : "";
        } else {
            selectLast = true;
        }
        ClearGrid();
        btnModify->setEnabled(false);
        FDevices.clear();
        // The old index would point into a list that no longer exists.
        ModifyRow = -1;
        std::string text;
        // On a negative status the text is the error message; otherwise it is the device list to
        // be parsed.
        const int32_t status = Library.Discover(Docked, text);
        if (status < 0) {
            foundation::MyMessageBox(text, kProduct, platform::MB_ICONWARNING);
        } else {
            FDevices = ReadDiscoveredDevices(text);
            for (size_t i = 0; i < FDevices.size(); ++i) {
                const TDiscoveredDevice& d = FDevices[i];
                // The grid already has one row, so the first device uses it and each later one
                // adds a row: three devices give row counts of 1, 2 and 3.
                if (static_cast<int>(i) >= grdDevices->rowCount())
                    grdDevices->setRowCount(static_cast<int>(i) + 1);
                const int row = static_cast<int>(i);
                grdDevices->setItem(row, 0, new QTableWidgetItem(platform::FromWin1252(d.Connection)));
                grdDevices->setItem(row, 1, new QTableWidgetItem(platform::FromWin1252(d.DeviceName)));
                grdDevices->setItem(row, 2, new QTableWidgetItem(platform::FromWin1252(d.Address)));
                grdDevices->setItem(row, 3, new QTableWidgetItem(platform::FromWin1252(d.SerialNumber)));
                btnModify->setEnabled(!Connected);
            }
        }
        // Keeps the grid silent while code moves the selection; the advanced fields are filled by
        // the direct call further down.
        const QSignalBlocker block(grdDevices);
        if (selectLast) {
            // With three devices this selects row 2. With none it selects the placeholder, so
            // nothing is remembered and the next refresh again takes the last row.
            grdDevices->selectRow(grdDevices->rowCount() - 1);
        } else {
            // The first row with the address wins. If the device is gone, this loop leaves the
            // selection alone.
            for (int row = 0; row < static_cast<int>(FDevices.size()); ++row)
                if (FDevices[row].Address == RememberedAddress) {
                    grdDevices->selectRow(row);
                    break;
                }
        }
        FillAdvanced(grdDevices->currentRow());
        const int current = CurrentDataRow();
        if (current >= 0) {
            RememberedAddress = FDevices[current].Address;
            Remembered = true;
        }
    });
    // These two lines stand outside the guard, so a failed discovery neither leaves the grid
    // locked while unconnected nor keeps AutoSelectDevice waiting.
    grdDevices->setEnabled(!Connected);
    FRefreshDone = true;
}

// Copies one device into the advanced fields and removes the last status. Any row that is not an
// Ethernet device in the list, including -1, empties the fields.
void TfXLQadddevice::FillAdvanced(int row) {
    lblStatus->clear();
    lblStatus->setAutoFillBackground(false);
    if (row >= 0 && row < static_cast<int>(FDevices.size()) && FDevices[row].IsEthernet()) {
        const TDiscoveredDevice& d = FDevices[row];
        lblAdvDevice->setText(platform::FromWin1252(d.Label));
        lblMAC->setText(platform::FromWin1252(d.MACAddress));
        edtAdvIP->setText(platform::FromWin1252(d.Address));
        edtNetmask->setText(platform::FromWin1252(d.Netmask));
        edtGateway->setText(platform::FromWin1252(d.Gateway));
    } else {
        lblAdvDevice->clear();
        lblMAC->clear();
        edtAdvIP->clear();
        edtNetmask->clear();
        edtGateway->clear();
    }
}

// A click remembers the device for the next refresh and switches to the on-line choice, since
// Select goes by the radio buttons and not by the grid.
void TfXLQadddevice::GridClick(int row) {
    foundation::GuardedVoid(kDiscoveryPanelClass, "GridClick", {row}, [&] {
        if (row >= 0 && row < static_cast<int>(FDevices.size())) {
            RememberedAddress = FDevices[row].Address;
            Remembered = true;
        }
        rbOnline->setChecked(true);
        btnModify->setEnabled(row >= 0 && row < static_cast<int>(FDevices.size()) &&
                              FDevices[row].IsEthernet());
        FillAdvanced(row);
    });
}

// Moves the grid to the device of an existing connection. Other kinds of address, such as a
// virtual instrument, have no row here, and without a match the selection stays.
void TfXLQadddevice::SelectConnectedRow(const TDeviceAddress& address) {
    foundation::GuardedVoid(kDiscoveryPanelClass, "SelectConnectedRow", {}, [&] {
        if (address.Kind != addresskind::TcpIp && address.Kind != addresskind::Usb) return;
        for (int row = 0; row < static_cast<int>(FDevices.size()); ++row)
            if (RowNamesAddress(FDevices[row].Address, address)) {
                const QSignalBlocker block(grdDevices);
                grdDevices->selectRow(row);
                FillAdvanced(grdDevices->currentRow());
                return;
            }
    });
}

// Sets the controls for the new state: while connected, the choice of a device is locked and Info
// becomes available, and the reverse when not. It changes only the display and the flag, and
// neither opens nor closes a connection.
void TfXLQadddevice::SetConnected(bool connected) {
    Connected = connected;
    btnConnect->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    QPalette p = btnConnect->palette();
    p.setColor(QPalette::ButtonText, connected ? QColor(0, 128, 0) : QColor(Qt::black));
    btnConnect->setPalette(p);
    btnInfo->setEnabled(connected);
    // Loading firmware needs a connection and an instrument that is not running; SetRunning
    // applies the same rule, so the two may be called in either order.
    btnLoadFlash->setEnabled(connected && !Running);
    for (QWidget* w : std::initializer_list<QWidget*>{edtIPAddress, cmbVirtual, rbOnline, rbCustomIP,
                                                      rbOffline, btnRefresh, grdDevices})
        w->setEnabled(!connected);
    // The row test comes first, because a current row of -1 must not be used as an index.
    btnModify->setEnabled(!connected && CurrentDataRow() >= 0 && FDevices[CurrentDataRow()].IsEthernet());
}

void TfXLQadddevice::SetRunning(bool running) {
    Running = running;
    btnLoadFlash->setEnabled(Connected && !Running);
}

// One button serves both directions, chosen by the Connected flag. Only the flag changes on
// disconnecting here; caption and enabled state follow from SetConnected.
void TfXLQadddevice::ClickConnect() {
    foundation::GuardedVoid(kDiscoveryPanelClass, "btnConnectClick", {}, [&] {
        if (Connected) {
            if (OnDisconnect) OnDisconnect();
            Connected = false;
            return;
        }
        Select();
    });
}

// Builds the address from the checked source: typed address, grid row or virtual model. Each
// refusal warns and returns before OnSelect is called, leaving Connected unchanged.
void TfXLQadddevice::Select() {
    // Clears what an earlier choice left, so a virtual number or serial number cannot remain in a
    // network address.
    Address = TDeviceAddress{};
    if (rbCustomIP->isChecked()) {
        const std::string ip = S(edtIPAddress->text().trimmed());
        edtIPAddress->setText(platform::FromWin1252(ip));
        if (!IsIPAddressValid(ip)) {
            Warn("Invalid IP address selected !", "Warning");
            return;
        }
        Address.Kind = 1;
        Address.IPAddress = ip;
    } else if (rbOnline->isChecked()) {
        const int row = grdDevices->currentRow();
        const bool dataRow = row >= 0 && row < static_cast<int>(FDevices.size());
        const QTableWidgetItem* cell = row >= 0 ? grdDevices->item(row, 2) : nullptr;
        // The address shown must match the list entry, ignoring case, so the device connected is
        // the one the user sees. A missing cell counts as a mismatch.
        if (dataRow && (!cell || cell->text().compare(platform::FromWin1252(FDevices[row].Address),
                                                      Qt::CaseInsensitive) != 0)) {
            Warn("Invalid instrument selection !", "Error");
            return;
        }
        if (!dataRow) {
            Warn("No device selected !", "Warning");
            return;
        }
        std::string refusal;
        // Fills Address from the list entry, or gives the reason that is shown to the user.
        if (!AddressOfDevice(FDevices[row], Address, refusal)) {
            Warn(refusal, "Warning");
            return;
        }
    } else if (rbOffline->isChecked()) {
        Address.Kind = 3;
        Address.VirtualNumber = GetDeviceTypeCode(S(cmbVirtual->currentText()));
        Address.SerialNumber = "virtual";
    } else {
        Warn("No device selected !", "Warning");
        return;
    }
    // The flag is already true while OnSelect runs, so a Refresh during the callback keeps the
    // controls locked. The callback's answer then replaces it; without a callback it stays true.
    Connected = true;
    if (OnSelect) Connected = OnSelect(Address);
}

// Selects a stored device without the user. The return value tells whether a device was selected,
// and `found` separately carries the Found result of the search; both are false when the kind and
// address do not apply.
bool TfXLQadddevice::AutoSelectDevice(int32_t modelCode, int32_t kind, bool& found, int32_t usbPort,
                                      const std::string& ipAddress) {
    found = false;
    return foundation::Guarded(kDiscoveryPanelClass, "AutoSelectDevice", {modelCode, kind}, false, [&] {
        if (!AutoSelectApplies(kind, ipAddress)) return false;
        QElapsedTimer clock;
        clock.start();
        // Processing events lets a pending show event and its discovery run, and the short sleep
        // avoids a busy loop. After 3000 ms the search goes on with the devices listed so far.
        while (!FRefreshDone && clock.elapsed() < kAutoSelectWaitMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        const TAutoSelection choice = ChooseStoredDevice(FDevices, modelCode, kind, usbPort, ipAddress);
        found = choice.Found;
        Address = choice.Address;
        if (!choice.Selected) return false;
        Connected = true;
        if (OnSelect) OnSelect(Address);
        return true;
    });
}

// Swaps the device list for the advanced view, for Ethernet devices only. The fields were already
// filled by FillAdvanced when the row was selected.
void TfXLQadddevice::ShowAdvanced() {
    const int row = CurrentDataRow();
    if (FDevices.empty() || row < 0 || !FDevices[row].IsEthernet()) return;
    DeviceView->hide();
    AdvancedView->show();
    btnClose->show();
    // Fixes the device to be modified, so ModifyDevice does not depend on the grid's selection.
    ModifyRow = row;
    lblStatus->clear();
    SetBackground(lblStatus, QColor(255, 251, 240));
}

// The new discovery picks up addresses that were just changed and resets ModifyRow.
void TfXLQadddevice::CloseAdvanced() {
    AdvancedView->hide();
    btnClose->hide();
    DeviceView->show();
    Refresh();
}

// Writes the edited network settings into the device chosen in ShowAdvanced. Nothing is sent until
// the addresses are valid, the user has confirmed and the MAC address has its full length.
void TfXLQadddevice::ModifyDevice() {
    foundation::GuardedVoid(kDiscoveryPanelClass, "btnModifyDeviceClick", {}, [&] {
        if (ModifyRow < 0 || ModifyRow >= static_cast<int>(FDevices.size())) return;
        // The three addresses are written into the instrument: each must be a valid address.
        std::string config;
        if (!NetworkConfigText(S(edtAdvIP->text()), S(edtNetmask->text()), S(edtGateway->text()), config)) {
            Warn("Invalid IP address selected !", "Warning");
            return;
        }
        if (foundation::MyMessageBox("WARNING : modify configuration of the device selected ?", "Warning",
                                     platform::MB_OKCANCEL | platform::MB_ICONWARNING) != platform::IDOK)
            return;
        // Six two-digit groups with five separators make 12 + 5 = 17 characters.
        if (lblMAC->text().size() != 17) {
            foundation::MyMessageBox("MAC adress error", kProduct, platform::MB_OK);
            return;
        }
        TBusyCursor busy;
        lblStatus->setText(QStringLiteral("Configuration in progress"));
        SetBackground(lblStatus, QColor(255, 192, 128));
        std::string error;
        // The instrument is reached under the address found by the discovery, while the new
        // address travels inside the configuration text. A negative result is a failure, and its
        // message goes to the status line.
        if (Library.WriteConfig(FDevices[ModifyRow].Address, config, error) >= 0) {
            lblStatus->setText(QStringLiteral("Configuration changed"));
            SetBackground(lblStatus, QColor(192, 255, 192));
        } else {
            lblStatus->setText(platform::FromWin1252(error));
            SetBackground(lblStatus, QColor(255, 0, 0));
        }
    });
}

} // namespace lu::instruments
