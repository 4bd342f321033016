/*
 * Moves a multiplexer's matrix configuration between its file, the picture grid and the
 * technique's parameters. Showing goes from the configuration, read from its file when it has no
 * size yet, through the stored parameters to the grid; reading goes back from the grid into the
 * matrix and then into the parameters. Both directions work on the object that Config() returns,
 * so the experiment and the form share one state. A configuration picked in the list replaces that
 * object's content, and it is refused while an experiment runs.
 */
#include "editors/ui/LuTechniqueFrm_MUX.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "instruments/FormDevice.h"
#include "editors/FormValues.h"
#include "editors/Services.h"
#include "editors/ui/VarnolithGrid.h"
#include "editors/LuMatrixConfig.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "platform/ui/QtText.h"
#include "catalogue/FileParameters.h"
#include "catalogue/OwnTechniques.h"
#include "techniques/model/Technique.h"
#include "platform/Win1252.h"

namespace lu::editors {

namespace {

using foundation::Guarded;
using foundation::GuardedVoid;

constexpr const char* kRunningWarning =
    "Matrix configuration selection is not allowed. An experiment is running !";

// The file's name without folder and extension.
std::string EntryName(const std::string& fileName) {
    // Only the last extension goes: "Matrix/a.b.mtrx" gives "a.b". The result has the same form as
    // the names of ListMatrixFiles, so it can be compared with the list's item data.
    return std::filesystem::path(fileName).stem().string();
}

} // namespace

// The callback runs before the list opens, and the list opens whatever the callback did. A warning
// given there doesn't stop a pick; cmboMatrixFileChange and cmboMatrixFileClick refuse it
// afterwards.
void TMatrixFileCombo::showPopup() {
    if (OnDropDown) OnDropDown();
    QComboBox::showPopup();
}

// Builds the controls, fills the list and connects the handlers before DisplayParameters shows the
// technique. The handler on the list uses "activated", which Qt emits for a user's pick and not
// for setCurrentIndex, so showing the current entry loads no file.
TfTechniqueFrm_MUX::TfTechniqueFrm_MUX(instruments::IFormDevice* deviceComm,
                                       techniques::TTechnique* technique)
    : TTechniqueForm(deviceComm, technique) {
    setObjectName("TfTechniqueFrm_MUX");
    setWindowTitle("MUX");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QWidget(this);
    top->setObjectName("pnlTop");
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(new QLabel("Electrodes :", top), 0, Qt::AlignTop);
    VarnolithVisuGrid1 = new TVarnolithVisuGrid(top);
    topLayout->addWidget(VarnolithVisuGrid1, 0, Qt::AlignTop);
    btnSelect = new QPushButton("Select", top);
    btnSelect->setObjectName("btnSelect");
    topLayout->addWidget(btnSelect, 0, Qt::AlignTop);
    topLayout->addStretch(1);
    layout->addWidget(top);
    // The direction buttons are kept hidden.
    auto* directions = new QWidget(this);
    directions->setObjectName("pnlDirection");
    auto* directionLayout = new QHBoxLayout(directions);
    auto* directionLabel = new QLabel("Direction :", directions);
    directionLabel->setVisible(false);
    directionLayout->addWidget(directionLabel);
    // The buttons get the names "spbtnDirection0" to "spbtnDirection7" and no handler;
    // ReadParameters stores 0 for "Direction" without asking them.
    for (int i = 0; i < 8; ++i) {
        auto* button = new QToolButton(directions);
        button->setObjectName(QString("spbtnDirection%1").arg(i));
        button->setCheckable(true);
        button->setVisible(false);
        directionLayout->addWidget(button);
    }
    directions->setVisible(false);
    layout->addWidget(directions);
    auto* files = new QWidget(this);
    auto* filesLayout = new QHBoxLayout(files);
    filesLayout->addWidget(new QLabel("Matrix Configurations", files));
    cmboMatrixFile = new TMatrixFileCombo(files);
    cmboMatrixFile->setObjectName("cmboMatrixFile");
    cmboMatrixFile->setMaxVisibleItems(20);
    cmboMatrixFile->setMinimumWidth(180);
    filesLayout->addWidget(cmboMatrixFile);
    filesLayout->addStretch(1);
    layout->addWidget(files);
    layout->addStretch(1);

    GuardedVoid(FormClassName(), "Create", {}, [&] {
        // The shown text is converted for display, while the item data keeps the name's own bytes.
        // Comparisons and the path to load use the data, so the conversion can't change which file
        // is meant.
        for (const std::string& name : ListMatrixFiles())
            cmboMatrixFile->addItem(platform::FromFileName(name), QByteArray::fromStdString(name));
        // Qt makes the first item added to an empty list current; this undoes it, so no file looks
        // chosen before ShowConfigEntry finds the right one.
        cmboMatrixFile->setCurrentIndex(-1);
        QObject::connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
        // The order of the two calls matters: the first warns and puts the old entry back while an
        // experiment runs, the second loads the file and returns silently in that case.
        QObject::connect(cmboMatrixFile, &QComboBox::activated, this, [this](int) {
            // The configuration already loaded picked again keeps the electrodes the user selected.
            if (cmboMatrixFile->currentData() == QByteArray::fromStdString(EntryName(Config().GetFileName())))
                return;
            cmboMatrixFileChange();
            cmboMatrixFileClick();
        });
        cmboMatrixFile->OnDropDown = [this] { cmboMatrixFileDropDown(); };
    });
    DisplayParameters();
}

// The list is a child widget, destroyed by the QWidget base after this class's members are gone.
// Cutting both callbacks first keeps them from reaching a half-destroyed form.
TfTechniqueFrm_MUX::~TfTechniqueFrm_MUX() {
    cmboMatrixFile->OnDropDown = nullptr;
    QObject::disconnect(cmboMatrixFile, nullptr, this, nullptr);
}

// The experiment's configuration comes first. The form's own is created at the first call that
// finds no technique, no service or no configuration for the technique, and it is reused by later
// calls, so changes made through the reference last.
editors::TMatrixConfig& TfTechniqueFrm_MUX::Config() {
    if (Technique)
        if (const TMatrixConfigOf& of = EditorsServices().MatrixConfigOf.Get())
            if (editors::TMatrixConfig* config = of(*Technique)) return *config;
    if (!OwnConfig) OwnConfig = std::make_unique<editors::TMatrixConfig>();
    return *OwnConfig;
}

// A missing folder gives an empty list, and an error during the walk ends it with the names found
// so far. The extension must match exactly, and the names come in the order the directory gives
// them.
std::vector<std::string> TfTechniqueFrm_MUX::ListMatrixFiles() {
    std::vector<std::string> names;
    GuardedVoid("TfTechniqueFrm_MUX", "ListMatrixFiles", {}, [&] {
        namespace fs = std::filesystem;
        const fs::path folder = foundation::GetProgramDir(true) + "Matrix/";
        std::error_code error;
        if (!fs::is_directory(folder, error)) return;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".mtrx") names.push_back(it->path().stem().string());
    });
    return names;
}

// Without a connection object nothing counts as running, so the form can be edited offline.
bool TfTechniqueFrm_MUX::RefusedWhileRunning() const {
    if (!DeviceComm || !DeviceComm->IsRunning()) return false;
    foundation::MsgBoxW(kRunningWarning, "Warning");
    return true;
}

// findData gives -1 for a configuration whose file is not in the list, which leaves the list
// showing no entry. The blocker keeps this from being announced as a change.
void TfTechniqueFrm_MUX::ShowConfigEntry() {
    const QSignalBlocker block(cmboMatrixFile);
    cmboMatrixFile->setCurrentIndex(
        cmboMatrixFile->findData(QByteArray::fromStdString(EntryName(Config().GetFileName()))));
}

// The grid takes the configuration's size before the electrodes are copied into its data, and it
// is redrawn last, when both agree.
void TfTechniqueFrm_MUX::ShowMatrix() {
    editors::TMatrixConfig& config = Config();
    VarnolithVisuGrid1->SetMyColCount(config.GetNbCols());
    VarnolithVisuGrid1->SetMyRowCount(config.GetNbRows());
    config.GetMatrix().ConvertElecMatrixToGrid(VarnolithVisuGrid1->GetDataGrid());
    VarnolithVisuGrid1->Redraw();
}

// Assigning through Config() replaces the content of the object already in use instead of the
// object itself, so whoever holds it sees the new configuration. Without a technique nothing is
// loaded.
void TfTechniqueFrm_MUX::LoadMatrixFile(const std::string& path) {
    GuardedVoid(FormClassName(), "LoadMatrixFile", {platform::ReadableName(path)}, [&] {
        if (!Technique) return;
        Config() = editors::TMatrixConfig(path.substr(0, 255));
        ShowMatrix();
    });
}

// Updates the configuration, not the grid: ShowMatrix has to follow for the change to be seen. The
// step is not used to choose values.
void TfTechniqueFrm_MUX::DisplayStepParameters(int32_t step) {
    GuardedVoid(FormClassName(), "DisplayStepParameters", {step}, [&] {
        if (Technique && Technique->FileParams) Config().UpdateFromParams(*Technique->FileParams);
    });
}

// Writes what the configuration holds. Selections still in the grid must be taken into the matrix
// first, as ReadParameters does.
void TfTechniqueFrm_MUX::ReadSelectedStepParameters() {
    GuardedVoid(FormClassName(), "ReadSelectedStepParameters", {}, [&] {
        if (Technique && Technique->FileParams) Config().UpdateToParams(*Technique->FileParams);
    });
}

bool TfTechniqueFrm_MUX::DisplayParameters() {
    return Guarded<bool>(FormClassName(), "DisplayParameters", {}, false, [&] {
        if (!Technique || !Technique->FileParams) return false;
        ShowConfigEntry();
        // A product of 0 means that columns or rows are missing, so there is no matrix to show
        // yet.
        editors::TMatrixConfig& config = Config();
        // Only a configuration the technique names without holding it (read from a settings file) is
        // read from its file: one already held stays as the user picked it, since another copy of the
        // program or another user may have replaced the file meanwhile, and the electrodes chosen on pads
        // the new file lacks would be unselected without a word.
        if (config.GetNbCols() * config.GetNbRows() == 0) config.LoadConfig(config.GetFileName());
        // The stored values are applied after a possible load; in the other order the file would
        // replace them. The grid is drawn from the result.
        DisplayStepParameters(0);
        ShowMatrix();
        return true;
    });
}

// Returns false without a technique or its parameters. With parameters but no steps the
// configuration is still written, and only the reset of "Direction" and "Type" is left out.
bool TfTechniqueFrm_MUX::ReadParameters() {
    return Guarded<bool>(FormClassName(), "ReadParameters", {}, false, [&] {
        if (!Technique || !Technique->FileParams) return false;
        Config().GetMatrix().UpdateElecMatrixFromGrid(VarnolithVisuGrid1->GetDataGrid());
        ReadSelectedStepParameters();
        catalogue::TFileParameters& params = *Technique->FileParams;
        if (params.GetNbSteps() == 0) return true;
        // Both entries are set to 0 at the first step. ValueLike builds the zero from the present
        // value and the slot's type, and a negative slot means that the technique's table lacks
        // the entry.
        for (const char* entry : {"Direction", "Type"}) {
            const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry);
            if (slot >= 0)
                params.SetValue(slot, ValueLike(params.GetValue(slot, 0), params.GetType(slot), 0));
        }
        return true;
    });
}

void TfTechniqueFrm_MUX::btnSelectClick() {
    GuardedVoid(FormClassName(), "btnSelectClick", {}, [&] {
        if (RefusedWhileRunning()) return;
        ShowElectrodesSelection(VarnolithVisuGrid1);
    });
}

// The answer is not needed here: this call only gives the warning.
void TfTechniqueFrm_MUX::cmboMatrixFileDropDown() {
    GuardedVoid(FormClassName(), "cmboMatrixFileDropDown", {}, [&] { RefusedWhileRunning(); });
}

// Puts back the entry of the configuration still held, so the list doesn't name a file that was
// never loaded.
void TfTechniqueFrm_MUX::cmboMatrixFileChange() {
    GuardedVoid(FormClassName(), "cmboMatrixFileChange", {}, [&] {
        if (RefusedWhileRunning()) ShowConfigEntry();
    });
}

// Stays silent while an experiment runs, since cmboMatrixFileChange has already warned. Otherwise
// item data "A" becomes "Matrix/A.mtrx" under the program's folder.
void TfTechniqueFrm_MUX::cmboMatrixFileClick() {
    GuardedVoid(FormClassName(), "cmboMatrixFileClick", {}, [&] {
        if (DeviceComm && DeviceComm->IsRunning()) return;
        const int index = cmboMatrixFile->currentIndex();
        if (index < 0) throw foundation::EResult::CreateText("no matrix configuration selected");
        LoadMatrixFile(foundation::GetProgramDir(true) + "Matrix/" +
                       cmboMatrixFile->itemData(index).toByteArray().toStdString() + ".mtrx");
    });
}

TFormClass TfTechniqueFrm_MUX::FormClass() {
    return {"TfTechniqueFrm_MUX",
            [](instruments::IFormDevice* deviceComm, techniques::TTechnique* technique) -> TTechniqueForm* {
                return new TfTechniqueFrm_MUX(deviceComm, technique);
            }};
}

} // namespace lu::editors
