#pragma once
// The hardware settings of the selected channels (electrodes connection, filtering, channel mode, ULC
// measurement) with the drawing of the cell connection and "Apply Configuration", and the recording
// options (extra recorded signals and their ranges, external control). Both move their choices to the
// experiment's settings at once through their change callback.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "instruments/HardwareSettingsRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lu::instruments {
class IFormDevice;
class TCmboManager;

class TDeviceComm;

// The cell with its leads, as CellConnectionDrawing describes it.
class TGraphConnWin : public QWidget {
public:
    explicit TGraphConnWin(QWidget* parent = nullptr);
    void Draw(int32_t code, int32_t model);
    const TCellDrawing& Drawing() const { return FDrawing; }
    // Where the counter electrode's mark "Ece" is written: wide enough for it, inside the drawing.
    QRect EceMarkRect() const;
    // Where the cell labels "WE", "REF" and "CE" (0, 1, 2) are written below their electrodes: each wide
    // enough for its text, side by side without touching.
    QRect CellLabelRect(int electrode) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TCellDrawing FDrawing;
};

class TfAdvSettingsFrm : public QWidget {
public:
    explicit TfAdvSettingsFrm(std::function<void()> onChange, QWidget* parent = nullptr);
    ~TfAdvSettingsFrm() override;

    void Init(TDeviceComm* comm);
    void Update();
    void SetAdvSettings(const datafiles::TAdvancedParams& record);
    void GetAdvSettings(datafiles::TAdvancedParams& record);
    void UpdateBtnApply();
    void UpdateGraphConn();
    // "Apply Configuration".
    void SetHardConf();
    TGraphConnWin* Drawing() const { return GraphConn; }

private:
    void SendMsgConnectionMode(int32_t mode);
    void Changed();

    std::function<void()> OnChange;
    TDeviceComm* Comm = nullptr;
    std::unique_ptr<instruments::IFormDevice> Device;
    std::unique_ptr<instruments::TCmboManager> ElectConn, Filter, ChMode, Ulc;
    int32_t LastElectConn = 0;
    bool Filling = false;
    TGraphConnWin* GraphConn = nullptr;
    QComboBox* cmbElectConn = nullptr;
    QComboBox* cmbFilter = nullptr;
    QComboBox* cmbChMode = nullptr;
    QComboBox* cmbUlc = nullptr;
    // The captions of the four lists; a list the instrument does not have is hidden with its caption.
    QLabel* lblElectConn = nullptr;
    QLabel* lblFilter = nullptr;
    QLabel* lblChMode = nullptr;
    QLabel* lblUlc = nullptr;
    QPushButton* btnApply = nullptr;
};

class TfRecordSettingsFrm : public QWidget {
public:
    explicit TfRecordSettingsFrm(std::function<void()> onChange, QWidget* parent = nullptr);
    ~TfRecordSettingsFrm() override;

    void Init(const datafiles::TExperimentSettings* experiment, TDeviceComm* comm);
    void Update();
    void SetSaveOpt(const datafiles::TRecordOptions& block);
    void GetSaveOpt(datafiles::TRecordOptions& block);

private:
    void Changed();

    std::function<void()> OnChange;
    std::unique_ptr<instruments::IFormDevice> Device;
    std::unique_ptr<instruments::TCmboManager> Aux1, Aux2, CERange;
    bool Filling = false;
    QCheckBox *ckbEce = nullptr, *ckbAin1 = nullptr, *ckbAin2 = nullptr, *ckbExtControl = nullptr,
              *ckbControl = nullptr, *ckbCharge = nullptr, *ckbIRange = nullptr;
    QComboBox *cmbAin1 = nullptr, *cmbAin2 = nullptr, *cmbEce = nullptr;
};

} // namespace lu::instruments
