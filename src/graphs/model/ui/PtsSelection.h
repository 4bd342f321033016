#pragma once
// The "Selection" dialog asked when the marked points of a trace form several zones: the user keeps
// one zone ("Select zone #") or, when the analysis allows it, all of them ("Select All points").
// The zone chosen so far is shown highlighted on the chart; OK drops the points of the other zones.
// Controls keep their names as objectName.
#include <QDialog>
#include <QRect>

class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lu::graphs {

class TTrace;

class TTeePtsSelectionFrm : public QDialog {
    Q_OBJECT
public:
    explicit TTeePtsSelectionFrm(QWidget* parent = nullptr);

    // Fills the controls for the trace's zones (see the .cpp).
    void Init(TTrace* trace, bool allowAll);

    QLabel* Label1 = nullptr;
    QRadioButton* rbAllPoints = nullptr;
    QRadioButton* rbGroup = nullptr;
    QSpinBox* spEdZone = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    void rbAllPointsClick();
    void spEdZoneChange();
    void btOKClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TTrace* Trace = nullptr;
    bool AllowAll = false;
};

// The dialog for the trace, modal, centred on the mouse (over the window the user acted in) and kept off
// `avoid` (the chart, global coordinates) where the screen has room; true on OK. Without a trace: "No
// trace selected !" and false. The modal run is GraphModelServices().PointsSelectionForm when bound
// (tests: the form is given filled, the answer taken).
bool ShowPointsSelection(TTrace* trace, bool allowAll, const QRect& avoid = QRect());

} // namespace lu::graphs
