#pragma once
// The instrument-dependent selectors: each manages one drop-down list of instrument options (current
// and potential ranges, bandwidths, filters, grounding, electrode connection, auxiliary input ranges,
// modes). It fills the list from its code table with an LED per entry telling whether the connected
// instrument allows the entry on the selected channels, selects a default, and converts between the
// entry shown and the instrument code the technique stores. What goes into a list is decided by
// instruments/CmboRules.h; a selector applies it. The technique forms and the hardware-settings
// frames both use them, so they live here, below the forms.
//
// Entries carry their LED state as item data (role Qt::UserRole, -1 none) and the LED picture as
// their icon. Entries are never removed by a refresh, only added and re-marked. Main thread only;
// every operation logs a failure under the selector's class name and returns its neutral result.
#include <QComboBox>
#include <QIcon>
#include <QPointer>
#include <cstdint>
#include <string>

#include "instruments/CmboRules.h"

class QLabel;

namespace lu::datafiles {
class TExperimentSettings;
}

namespace lu::instruments {

class TCmboManager {
public:
    explicit TCmboManager(ECmboKind kind);
    virtual ~TCmboManager();
    TCmboManager(const TCmboManager&) = delete;
    TCmboManager& operator=(const TCmboManager&) = delete;

    ECmboKind Kind() const { return FKind; }
    QComboBox* ComboBox() const { return Combo.data(); }
    QLabel* Label() const { return FLabel; }
    techniques::TTechnique* Technique() const { return FTechnique; }
    IFormDevice* DeviceComm() const { return FDevice; }

    // Binds the list (emptied) with its label, technique and connection, then fills it and selects
    // the default.
    void Init(QComboBox* comboBox, QLabel* label, techniques::TTechnique* technique, IFormDevice* deviceComm);
    void InitForTechnique(QComboBox* comboBox, techniques::TTechnique* technique, IFormDevice* deviceComm);
    void InitForDevice(QComboBox* comboBox, QLabel* label, IFormDevice* deviceComm);
    // The experiment's recording options give the default of the auxiliary and Ece range lists.
    void InitForExperiment(QComboBox* comboBox, const datafiles::TExperimentSettings* experiment,
                           IFormDevice* deviceComm);

    // The code of the selected entry; the table's default when the list is hidden, has no selection
    // or the entry's text is empty.
    virtual int32_t ReadCode();
    // Selects the entry of that code's text (exactly); none when the list lacks it.
    virtual void SelectCode(int32_t code);
    void SelectDefault();
    int32_t ReadFCode(); // -1 when ReadCode gives -1 or has no file code
    void SelectFCode(int32_t fileCode);
    // Whether an entry is selected (the forms keep the stored code when none is).
    bool HasSelection() const;

    // Refresh: nothing when unbound; disabled and unchanged while the connection runs; otherwise
    // enabled and refilled without disturbing an open list or the selection.
    void Update();
    // Fills the list: entries added where missing and re-marked; with forced (or nothing selected)
    // the default is selected.
    void UpdateCmbo(bool forced);
    // Adds the entry (table text + suffix) unless present, marks it; its index.
    int AddItemToCmbo(int32_t code, int32_t state, const std::string& suffix = {});
    void DefineCmboImg(int index, int32_t state);

    // Selects the potential-range code of the limits (see ERangeCodeOfLimits).
    void ConvertToPCErange(float emin, float emax);
    // The limits of the selected code (see ERangeLimitsOfCode).
    void ConvertFromPCErange(float& emin, float& emax);

protected:
    TCmboContext Context() const;
    const char* ClassName() const { return CmboClassName(FKind); }
    virtual void AfterUpdate() {}
    int FindText(const std::string& text, bool ignoreCase, bool contains) const;

    ECmboKind FKind;
    QPointer<QComboBox> Combo; // the list may go before its selector
    QLabel* FLabel = nullptr;
    techniques::TTechnique* FTechnique = nullptr;
    IFormDevice* FDevice = nullptr;
    const datafiles::TExperimentSettings* FExperiment = nullptr;
    QIcon ImgGreen, ImgGray, ImgOrange;
    bool WasHidden = false;
};

class TCmboERange final : public TCmboManager {
public:
    TCmboERange() : TCmboManager(ECmboKind::ERange) {}
    ~TCmboERange() override;
    int32_t ReadCode() override; // -1 without selection; 4 for the "Custom" entry, however labelled
    // Code 4 selects the "Custom" entry; others by text ignoring case. With a technique, the code
    // becomes the range index of its potential range (its limits untouched).
    void SelectCode(int32_t code) override;
    void UpdateCustomERangeLabel();
    // The list's change by the user: "Custom" opens the potential-range dialog on the technique's
    // range, another entry becomes its range index.
    void OnERangeChange();

protected:
    void AfterUpdate() override;

private:
    QMetaObject::Connection ChangeHook;
};

class TCmboBandwidth final : public TCmboManager {
public:
    TCmboBandwidth() : TCmboManager(ECmboKind::Bandwidth) {}
    int32_t ReadCode() override; // -1 without selection; the text before " - <quality>"
    void SelectCode(int32_t code) override;
};

// The other selectors differ only by their code table and rules.
class TCmboIRange final : public TCmboManager {
public:
    TCmboIRange() : TCmboManager(ECmboKind::IRange) {}
};
class TCmboFilter final : public TCmboManager {
public:
    TCmboFilter() : TCmboManager(ECmboKind::Filter) {}
};
class TCmboIGround final : public TCmboManager {
public:
    TCmboIGround() : TCmboManager(ECmboKind::IGround) {}
};
class TCmboLCmeas final : public TCmboManager {
public:
    TCmboLCmeas() : TCmboManager(ECmboKind::LCmeas) {}
};
class TCmboElectConn final : public TCmboManager {
public:
    TCmboElectConn() : TCmboManager(ECmboKind::ElectConn) {}
};
class TCmboAUX1 final : public TCmboManager {
public:
    TCmboAUX1() : TCmboManager(ECmboKind::AUX1) {}
};
class TCmboAUX2 final : public TCmboManager {
public:
    TCmboAUX2() : TCmboManager(ECmboKind::AUX2) {}
};
class TCmboCERange final : public TCmboManager {
public:
    TCmboCERange() : TCmboManager(ECmboKind::CERange) {}
};
class TCmboPotGalMode final : public TCmboManager {
public:
    TCmboPotGalMode() : TCmboManager(ECmboKind::PotGalMode) {}
};
class TCmboIRCompMode final : public TCmboManager {
public:
    TCmboIRCompMode() : TCmboManager(ECmboKind::IRCompMode) {}
};

} // namespace lu::instruments
