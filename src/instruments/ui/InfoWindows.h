#pragma once
// The "Device Information" window (modal) and the "Channel Informations" view of a channel node:
// what the control library reports about a connected instrument and one of its channels, the latter
// refreshed every second with the channel's text messages on demand.
#include <QDialog>
#include <QWidget>
#include <cstdint>

#include "instruments/CurValuesRules.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace lu::instruments {

class TDeviceComm;

class TfDeviceInfosForm : public QDialog {
public:
    explicit TfDeviceInfosForm(QWidget* parent = nullptr);
    void SetDeviceComm(TDeviceComm* comm);
    void UpdateControls();

private:
    TDeviceComm* Comm = nullptr;
    QTableWidget* grdInfos = nullptr;
};

// Shows the device window modally; true when it was closed with "Close".
bool ShowDeviceInfosFrm(TDeviceComm* comm, QWidget* parent = nullptr);

class TfChannelInfosForm : public QWidget {
public:
    explicit TfChannelInfosForm(QWidget* parent = nullptr);
    ~TfChannelInfosForm() override;

    void SetDeviceComm(TDeviceComm* comm, int32_t channel);
    // Shows or hides the content and paints it in the colour, both lists (their cells and headers)
    // included.
    void ShowPanel(bool visible, TRgb colour);
    void UpdateControls();
    void GetMessages();

private:
    TDeviceComm* Comm = nullptr;
    int32_t Channel = 1;
    bool Updating = false;
    QTableWidget* grdInfos = nullptr;
    QTableWidget* grdStatus = nullptr;
    QPlainTextEdit* memMessages = nullptr;
    QPushButton* btnGet = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnClear = nullptr;
    QTimer* Timer = nullptr;
};

} // namespace lu::instruments
