#pragma once
// The form of the multiplexer technique (id 154): the matrix configuration files of the "Matrix"
// folder beside the program in a list, the electrode array as a picture grid, and "Select", which
// edits the selection in the electrodes selection dialog. The configuration is the one the
// experiment keeps for the technique (EditorsServices().MatrixConfigOf); without an experiment the
// form keeps one of its own. The selection reaches the technique's "Electrode" values at the next
// ReadParameters. While an experiment runs no configuration can be chosen.
#include <QComboBox>
#include <memory>
#include <string>
#include <vector>

#include "editors/ui/LuTechniqueFrm.h"

class QPushButton;

namespace lu::editors {

class TMatrixConfig;

class TVarnolithVisuGrid;

// The list of matrix files; warns when it drops down while an experiment runs.
class TMatrixFileCombo final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TfTechniqueFrm_MUX final : public TTechniqueForm {
public:
    TfTechniqueFrm_MUX(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique);
    ~TfTechniqueFrm_MUX() override;

    void DisplayStepParameters(int32_t step) override;
    void ReadSelectedStepParameters() override;
    bool DisplayParameters() override;
    bool ReadParameters() override;
    const char* FormClassName() const override { return "TfTechniqueFrm_MUX"; }
    static TFormClass FormClass();

    // The names (without extension) of the ".mtrx" files of the "Matrix" folder beside the program.
    static std::vector<std::string> ListMatrixFiles();
    void LoadMatrixFile(const std::string& path);
    void btnSelectClick();
    void cmboMatrixFileClick();
    void cmboMatrixFileChange();
    void cmboMatrixFileDropDown();

    TVarnolithVisuGrid* PictureGrid() const { return VarnolithVisuGrid1; }
    editors::TMatrixConfig& Config();

private:
    // True (after the warning) while the technique's connection runs an experiment.
    bool RefusedWhileRunning() const;
    void ShowConfigEntry();
    void ShowMatrix();

    TVarnolithVisuGrid* VarnolithVisuGrid1;
    QPushButton* btnSelect;
    TMatrixFileCombo* cmboMatrixFile;
    std::unique_ptr<editors::TMatrixConfig> OwnConfig;
};

} // namespace lu::editors
