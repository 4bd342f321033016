#pragma once
// The "Graph properties" dialog: the look of one chart (trace styles, axes, display units, title,
// legend, fonts, origin lines), the program-wide display options and the named graph styles that new
// graphs start from. One dialog serves the whole program run: created on first use, hidden between
// uses; each opening reloads everything. Its rules live in graphs/windows/GraphPropertiesForm.h; the
// dialog shows that form state in its controls and collects it back.
#include <array>
#include <functional>
#include <string>

#include <QDialog>

#include "graphs/windows/GraphPropertiesForm.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace lu::graphs {

class TGraphSetupControler;
class TTeeGraph;

class TGraphPropertiesWin : public QDialog {
    Q_OBJECT
public:
    explicit TGraphPropertiesWin(QWidget* parent = nullptr);

    // Prepares an opening (what is shown each time the dialog opens). Graph mode with a controler,
    // list mode with a list and a style index.
    void OpenForGraph(TGraphSetupControler* controler);
    void OpenForList(TGraphSetupList* list, int styleIndex);
    // The style chosen in list mode after OK.
    int ChosenStyle() const { return Model.SelectedStyle; }

    // The page shown: 0 Traces, 1 Axes, 2 Units, 3 Graph, 4 Test, 5 Options.
    void SelectPage(int page);
    int CurrentPage() const;

    TGraphPropertiesModel& State() { return Model; }
    // The current convention when the chart's command opened the dialog (a change rebuilds the traces).
    bool CurrentConvAtOpen = true;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TAxisControls {
        QCheckBox* Title = nullptr;
        QLineEdit* TitleEdit = nullptr;
        QCheckBox* Scale = nullptr;
        QLineEdit* Min = nullptr;
        QLineEdit* Max = nullptr;
        // The bounds' texts as the form showed them: left as they are, the bounds keep their own digits.
        QString MinShown, MaxShown;
        QCheckBox* Scientific = nullptr;
        QCheckBox* Invert = nullptr;
        QCheckBox* Process = nullptr;
        QComboBox* ProcessCombo = nullptr;
        QLineEdit* Formula = nullptr;
        QToolButton* FormulaButton = nullptr;
        QCheckBox* Grid = nullptr;
        QComboBox* GridColor = nullptr;
        QComboBox* GridStyle = nullptr;
        QWidget* Tab = nullptr;
    };
    struct TUnitRow {
        QCheckBox* Box = nullptr;
        QComboBox* Unit = nullptr;
        QComboBox* Divisor = nullptr;
    };

    QWidget* BuildStyleArea();
    QWidget* BuildTracesPage();
    QWidget* BuildAxesPage();
    QWidget* BuildAxisTab(int axis, const char* prefix);
    QWidget* BuildUnitsPage();
    QWidget* BuildGraphPage();
    QWidget* BuildOptionsPage();

    void Reload();
    void PushForm();
    void PullForm();
    void PushSlot();
    void PullSlot();
    void ShowStyles();
    void UpdateVCL();
    void OkClicked();
    void TraceSelected(int row);
    void ShowFailure(const char* text);

    TGraphPropertiesModel Model;
    TGraphSetupControler* Controler = nullptr;
    TGraphSetupList* SetupList = nullptr;
    int RequestedStyle = -1;
    bool Loading = false;
    bool Updating = false;
    std::vector<std::string> FontFamilies;

    // style area
    QRadioButton* rbtnGraphStyles = nullptr;
    QRadioButton* rbtnProperties = nullptr;
    QPushButton* JvGroupHeaderPreDef = nullptr;
    QPushButton* JvGroupHeaderGT = nullptr;
    QComboBox* cmboGraphType = nullptr;
    QToolButton* btnAddGraphType = nullptr;
    QToolButton* btnDeletedGraphType = nullptr;
    QToolButton* btnSetDefaultGraphType = nullptr;
    QToolButton* btnSaveGraphType = nullptr;
    // pages
    std::array<QPushButton*, 6> Panels{};
    QStackedWidget* Pages = nullptr;
    // traces
    QListWidget* lstTracesList = nullptr;
    QToolButton* bbtnTraceDec = nullptr;
    QToolButton* bbtnTraceInc = nullptr;
    QComboBox* cbTraceStyle = nullptr;
    QComboBox* cmboLineColor = nullptr;
    QComboBox* cmboLineStyle = nullptr;
    QSpinBox* spLinesSize = nullptr;
    QComboBox* cbMarkersStyle = nullptr;
    QComboBox* cmboMarkerColor = nullptr;
    QSpinBox* spMarkersSize = nullptr;
    QCheckBox* cbUndersampling = nullptr;
    QCheckBox* cbHideOCVpoints = nullptr;
    QCheckBox* ckbFastDiplayMode = nullptr;
    QSpinBox* nFastDisplayNb = nullptr;
    QCheckBox* ckbUnderSample = nullptr;
    QSpinBox* nUnderSample = nullptr;
    QCheckBox* ckbScrollGraph = nullptr;
    QSpinBox* nScrollGraphPoints = nullptr;
    // axes
    QTabWidget* PageControlAxes = nullptr;
    std::array<TAxisControls, 3> AxisCtl{};
    QCheckBox* ckbXY1proportional = nullptr;
    QCheckBox* ckbShiftY = nullptr;
    QComboBox* cbFontName = nullptr;
    QSpinBox* spFontSize = nullptr;
    QCheckBox* ckbOriginVisible = nullptr;
    QComboBox* cmboOriginColor = nullptr;
    QComboBox* cmboOriginStyle = nullptr;
    QSpinBox* edtOriginSize = nullptr;
    // units
    std::array<TUnitRow, kUnitBoxes> UnitRows{};
    std::array<QComboBox*, kUnitCombos> UnitCombos{};
    QComboBox* cmboRefElectrode = nullptr;
    QLabel* lRefElectrodeVolt = nullptr;
    QCheckBox* cbABS = nullptr;
    QComboBox* cmbo_unit_ABS = nullptr;
    QPushButton* bEditSurfMass = nullptr;
    // graph
    QLineEdit* EdTitle = nullptr;
    QComboBox* ColorBoxBckGrdColor = nullptr;
    QCheckBox* cbTitleVisible = nullptr;
    QComboBox* cbTitleFontName = nullptr;
    QComboBox* cbTitleFontStyle = nullptr;
    QSpinBox* spTitleFontSize = nullptr;
    QComboBox* ColorBoxTitleColor = nullptr;
    QCheckBox* cbLegendVisible = nullptr;
    QComboBox* cbLegendPosition = nullptr;
    QComboBox* cbLegendFontName = nullptr;
    QComboBox* cbLegendFontStyle = nullptr;
    QSpinBox* spLegendFontSize = nullptr;
    QComboBox* ColorBoxLegendBckColor = nullptr;
    QSlider* trckBarLegendTransp = nullptr;
    QLabel* lblTransparency = nullptr;
    // options
    QRadioButton* rbAppliedCurrentConv = nullptr;
    QRadioButton* rbAmericanCurrentConv = nullptr;
    QComboBox* cmboScreenFormat = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;
};

// The one dialog of the program run (created on first use). It is shown modally by exec(), or by
// GraphWinServices().GraphPropertiesModal when bound (tests).
TGraphPropertiesWin& GraphPropertiesWin();

// Graph mode: edits the chart's setup; OK applies it to the chart. False when refused (no controler,
// the dialog already open) or cancelled.
bool ShowGraphProperties(TGraphSetupControler* controler);
// List mode: edits style `styleIndex` of the list; on OK the index becomes the style chosen. 1 OK, 2
// Cancel, 0 refused.
int ShowGraphPropertiesDlg(TGraphSetupList* list, int& styleIndex);

// The chart form's "&Graph Properties..." (2D or 3D chart): refused while a fit runs; the live
// refresh stays off while the dialog is open; OK makes the X range stop following the on-line
// display and writes the graph window's companion files.
void GraphPropertiesCommand(TTeeGraph& graph, bool chart3D);

// Applies the dialog's setup to a chart: the traces are rebuilt when what they show changed (axis
// processes, inversion, display units, OCV points, equal scale, current convention) and a setup
// with every axis automatic is scaled again.
void ApplyGraphProperties(TGraphSetupControler& controler, const TGraphSetup& setup, bool currentConvAtOpen);

} // namespace lu::graphs
