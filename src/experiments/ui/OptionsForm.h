#pragma once
// The options window: the device time-out, the automatic reconnection and the advanced interface.
// OK writes them into the options (the file is written when the program closes).
#include <QDialog>
class QCheckBox;
class QSpinBox;

namespace lu::experiments {

class TfOptionsFrm : public QDialog {
public:
    explicit TfOptionsFrm(QWidget* parent = nullptr);
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSpinBox* EdtCommTimeOut = nullptr;
    QCheckBox* ckbAutoReconnect = nullptr;
    QCheckBox* ckbBrowser = nullptr;
};

} // namespace lu::experiments
