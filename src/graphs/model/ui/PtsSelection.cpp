/*
 * Lets the user pick one zone of a trace's marked points, or all of them, and previews the pick on
 * the trace while the dialog is open. ShowPointsSelection creates the dialog, has Init load the
 * trace and its zone count, then places it, runs it modally and deletes it. Each change of choice
 * ends in HighlightSelectionGroup with a zone number, where 0 stands for all points; only OK
 * passes true as the second argument. The trace is kept as a plain pointer, so it must outlive the
 * modal run.
 */
#include "graphs/model/ui/PtsSelection.h"

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/LuMessages.h"
#include "graphs/model/Services.h"
#include "graphs/model/Trace.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/ScreenFit.h"

namespace lu::graphs {

namespace {
bool ExecForm(TTeePtsSelectionFrm& form) {
    return form.exec() == QDialog::Accepted;
}
TTeePtsSelectionFrm* OpenForm = nullptr; // at most one at a time
} // namespace

TTeePtsSelectionFrm::TTeePtsSelectionFrm(QWidget* parent) : QDialog(parent) {
    setObjectName("TeePtsSelectionFrm");
    setWindowTitle("Selection");
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(" Points Selection ", this);
    box->setObjectName("GroupBox1");
    auto* grid = new QVBoxLayout(box);
    rbAllPoints = new QRadioButton("Select All points", box);
    rbAllPoints->setObjectName("rbAllPoints");
    grid->addWidget(rbAllPoints);
    auto* row = new QHBoxLayout;
    rbGroup = new QRadioButton("Select zone #", box);
    rbGroup->setObjectName("rbGroup");
    spEdZone = new QSpinBox(box);
    spEdZone->setObjectName("spEdZone");
    spEdZone->setMinimum(1);
    Label1 = new QLabel("/ ...", box);
    Label1->setObjectName("Label1");
    row->addWidget(rbGroup);
    row->addWidget(spEdZone);
    row->addWidget(Label1);
    grid->addLayout(row);
    layout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    btOK = new QPushButton("OK", this);
    btOK->setObjectName("btOK");
    btOK->setDefault(true);
    btCancel = new QPushButton("Cancel", this);
    btCancel->setObjectName("btCancel");
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    // The radio buttons emit clicked for user clicks and not for setChecked, so the setChecked
    // calls in Init and spEdZoneChange do not set off another highlight.
    connect(rbAllPoints, &QRadioButton::clicked, this, [this] { rbAllPointsClick(); });
    connect(rbGroup, &QRadioButton::clicked, this, [this] { spEdZoneChange(); });
    connect(spEdZone, &QSpinBox::valueChanged, this, [this](int) { spEdZoneChange(); });
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TTeePtsSelectionFrm::Init(TTrace* trace, bool allowAll) {
    Trace = trace;
    AllowAll = allowAll;
    const int zones = trace ? trace->CountSelectionGroups(false) : 0;
    // Without the blocker, setMaximum or setValue could emit valueChanged, and spEdZoneChange
    // would then check rbGroup and highlight a zone before the user has chosen anything.
    QSignalBlocker block(spEdZone);
    if (zones > 1) {
        rbAllPoints->setEnabled(allowAll);
        rbGroup->setEnabled(true);
        spEdZone->setEnabled(true);
        spEdZone->setMaximum(zones);
        spEdZone->setValue(1);
        (allowAll ? rbAllPoints : rbGroup)->setChecked(true);
        Label1->setText(QString("/ %1").arg(zones));
    } else {
        // With no trace or fewer than two zones there is nothing to choose, so all points is
        // selected whatever allowAll says. The highlight is requested directly because setChecked
        // emits no clicked.
        rbAllPoints->setEnabled(true);
        rbAllPoints->setChecked(true);
        rbGroup->setEnabled(false);
        spEdZone->setEnabled(false);
        rbAllPointsClick();
    }
}

void TTeePtsSelectionFrm::rbAllPointsClick() {
    if (Trace) Trace->HighlightSelectionGroup(0, false);
}

void TTeePtsSelectionFrm::spEdZoneChange() {
    // Changing the number counts as choosing the zone option. The two radio buttons share a parent
    // and are therefore exclusive, so checking this one unchecks rbAllPoints.
    if (!rbGroup->isChecked()) rbGroup->setChecked(true);
    if (Trace) Trace->HighlightSelectionGroup(spEdZone->value(), false);
}

void TTeePtsSelectionFrm::btOKClick() {
    // The zone number counts only while its option is both enabled and checked: with 3 in the spin
    // box that gives 3, otherwise 0 for all points.
    const int zone = rbGroup->isEnabled() && rbGroup->isChecked() ? spEdZone->value() : 0;
    if (Trace) Trace->HighlightSelectionGroup(zone, true);
    accept();
}

void TTeePtsSelectionFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTeePtsSelectionFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (x() < 0) move(0, y());
}

bool ShowPointsSelection(TTrace* trace, bool allowAll, const QRect& avoid) {
    if (!trace) {
        foundation::MyMessageBox("No trace selected !", "Error", platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    if (OpenForm) OpenForm->reject();
    // A dialog of the window the user marked the points in: closing it hands that window back in front,
    // with the tool windows it owns.
    QPointer<TTeePtsSelectionFrm> form = new TTeePtsSelectionFrm(QApplication::activeWindow());
    OpenForm = form.data();
    bool ok = false;
    // A failure while filling, placing or running the dialog counts as a cancel, and the cleanup
    // below still runs.
    try {
        form->Init(trace, allowAll);
        form->adjustSize();
        // Centred on the mouse when it is over the window the user acted in, else over that window; off
        // the chart whose zones it highlights.
        const QWidget* owner = form->parentWidget() ? form->parentWidget()->window() : nullptr;
        const QPoint mouse = QCursor::pos();
        const QPoint centre =
            !owner || owner->frameGeometry().contains(mouse) ? mouse : owner->frameGeometry().center();
        platform::PlaceWindowNear(form, centre, avoid);
        const auto run = GraphModelServices().PointsSelectionForm.Get();
        ok = run ? run(*form) : ExecForm(*form);
    } catch (...) {
        ok = false;
    }
    // Cleared before the delete, so that a later call cannot reject a dialog that no longer
    // exists.
    OpenForm = nullptr;
    delete form.data(); // unless its window went while it was open
    return ok;
}

} // namespace lu::graphs
