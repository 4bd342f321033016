/*
 * Lets the user pick one pair of potential limits, which lives in Def; the two spin edits are only
 * views of it. A commit or an arrow step in either edit goes to CheckERangeSelected, which reads
 * both edits, runs the limit check, stores the pair in Def, redraws the bar and writes the stored
 * pair back with its resolutions. The model's limits are fetched first in the constructor, because
 * the scale, the edit ranges and the bar depend on them. EditErange hands Def to the caller on
 * acceptance.
 */
#include "instruments/ui/LuERangeFrm.h"

#include "foundation/ui/LuUtilsUi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/LuException.h"
#include "foundation/LuFormat.h"

namespace lu::instruments {

namespace {

constexpr int kScaleHeight = 200;

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(name);
    return label;
}

} // namespace

// The C locale gives a decimal point whatever the system language. The decimals come before the
// range because the box rounds its bounds to them; the dialog later replaces this range with the
// model's.
TERangeSpinEdit::TERangeSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setLocale(QLocale::c());
    setDecimals(3);
    setSingleStep(0.001);
    setKeyboardTracking(false);
    setRange(-20, 20);
}

// The base class changes the value first, so a callback that reads the box finds the stepped
// value.
void TERangeSpinEdit::stepBy(int steps) {
    QDoubleSpinBox::stepBy(steps);
    if (OnStep) OnStep();
}

TfERangeFrm::TfERangeFrm(const datafiles::TERangeDef& def, int32_t expCode, int32_t deviceCode,
                         bool highVoltage, QWidget* parent)
    : QDialog(parent), ExpCode(expCode), DeviceCode(deviceCode), HighVoltage(highVoltage) {
    setObjectName("TfERangeFrm");
    setWindowTitle("E Range");
    Def.Assign(def);
    // Set after Assign, so that the index is 4 whatever index the caller's range came with.
    Def.RangeIndex = 4;
    FLimits = ERangeLimits(deviceCode, highVoltage);

    auto* top = new QHBoxLayout();
    // The scale: five labels beside the container of the bar.
    auto* scaleLabels = new QVBoxLayout();
    const char* names[5] = {"lblmax", "lblmax_2", nullptr, "lblmin_2", "lblmin"};
    const auto texts = ERangeScaleLabels(FLimits);
    for (int i = 0; i < 5; ++i) {
        Scale[i] = NewLabel(this, names[i], QString::fromStdString(texts[static_cast<size_t>(i)]));
        Scale[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        scaleLabels->addWidget(Scale[i]);
        if (i < 4) scaleLabels->addStretch(1);
    }
    top->addLayout(scaleLabels);
    Container = new QFrame(this);
    Container->setObjectName("pnERangeContainer");
    Container->setFrameShape(QFrame::Box);
    Container->setFixedSize(24, kScaleHeight);
    // The bar is a child of the container but in no layout, so DrawBar has to place it by hand.
    Bar = new QFrame(Container);
    Bar->setObjectName("pnERange");
    Bar->setAutoFillBackground(true);
    QPalette barPalette = Bar->palette();
    barPalette.setColor(QPalette::Window, QColor(0, 128, 255));
    Bar->setPalette(barPalette);
    top->addWidget(Container);

    auto* edits = new QGridLayout();
    EdtEmin = new TERangeSpinEdit(this);
    EdtEmin->setObjectName("EdtEmin");
    EdtEmax = new TERangeSpinEdit(this);
    EdtEmax->setObjectName("EdtEmax");
    for (TERangeSpinEdit* edit : {EdtEmin, EdtEmax})
        edit->setRange(-FLimits.R, FLimits.R);
    edits->addWidget(NewLabel(this, nullptr, "E"), 0, 0);
    edits->addWidget(NewLabel(this, nullptr, "max"), 0, 1);
    edits->addWidget(NewLabel(this, nullptr, "="), 0, 2);
    edits->addWidget(EdtEmax, 0, 3);
    edits->addWidget(NewLabel(this, nullptr, "V"), 0, 4);
    edits->addWidget(NewLabel(this, nullptr, "E"), 1, 0);
    edits->addWidget(NewLabel(this, nullptr, "min"), 1, 1);
    edits->addWidget(NewLabel(this, nullptr, "="), 1, 2);
    edits->addWidget(EdtEmin, 1, 3);
    edits->addWidget(NewLabel(this, nullptr, "V"), 1, 4);

    // C2 B5 is the micro sign in UTF-8. The escape ends there because V is no hexadecimal digit; a
    // unit starting with A to F would be swallowed by it.
    const QString microVolts = foundation::AsciiMicro.load() ? "uV" : QString::fromUtf8("\xC2\xB5V");
    LabelCtrl = NewLabel(this, "LabelCtrlResolution", "Control resolution =");
    EdCtrl = new QLineEdit(this);
    EdCtrl->setObjectName("EdControlResolution");
    EdCtrl->setReadOnly(true);
    CtrlUnit = NewLabel(this, "lblCtrlResUnit", microVolts);
    LabelMeas = NewLabel(this, "LabelMeasureResolution", "Measure resolution =");
    EdMeas = new QLineEdit(this);
    EdMeas->setObjectName("EdMeasureResolution");
    EdMeas->setReadOnly(true);
    MeasUnit = NewLabel(this, "lblMeasResUnit", microVolts);
    edits->addWidget(LabelCtrl, 3, 0, 1, 3);
    edits->addWidget(EdCtrl, 3, 3);
    edits->addWidget(CtrlUnit, 3, 4);
    edits->addWidget(LabelMeas, 4, 0, 1, 3);
    edits->addWidget(EdMeas, 4, 3);
    edits->addWidget(MeasUnit, 4, 4);
    // Row 2 has no widget and takes the spare height, which keeps the limits apart from the
    // resolutions.
    edits->setRowStretch(2, 1);
    top->addLayout(edits, 1);

    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnOK");
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a spin edit
    // would then press one. With this off, Enter commits the typed limit and the dialog stays
    // open.
    ok->setDefault(false);
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnClose");
    cancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter and leaving the box commit (editingFinished); the arrows step.
    connect(EdtEmax, &QDoubleSpinBox::editingFinished, this, [this] { CheckERangeSelected(true); });
    connect(EdtEmin, &QDoubleSpinBox::editingFinished, this, [this] { CheckERangeSelected(false); });
    // A step does not emit editingFinished, so the arrows need their own way to the check.
    EdtEmax->OnStep = [this] { CheckERangeSelected(true); };
    EdtEmin->OnStep = [this] { CheckERangeSelected(false); };
    FormShow();
}

// The edits are deleted by the QWidget base, after Def and the other members are gone. Cutting the
// callbacks first keeps a late commit from running the check on a half-destroyed form.
TfERangeFrm::~TfERangeFrm() {
    EdtEmax->OnStep = nullptr;
    EdtEmin->OnStep = nullptr;
    disconnect(EdtEmax, nullptr, this, nullptr);
    disconnect(EdtEmin, nullptr, this, nullptr);
}

void TfERangeFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

void TfERangeFrm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    DrawBar();
}

// Resolutions must be set before the closing check, which ends in UpdateResolutions and reads it.
// The check runs as if Emin had changed.
void TfERangeFrm::FormShow() {
    foundation::GuardedVoid("TfERangeFrm", "FormShow", {}, [&] {
        const QSignalBlocker blockMax(EdtEmax), blockMin(EdtEmin);
        EdtEmax->setValue(Def.Emax);
        EdtEmin->setValue(Def.Emin);
        Resolutions = ERangeResolutionsApply(ExpCode);
        for (QWidget* w : std::initializer_list<QWidget*>{LabelCtrl, LabelMeas, CtrlUnit, MeasUnit})
            w->setEnabled(Resolutions);
        for (QLineEdit* edit : {EdCtrl, EdMeas}) {
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base,
                             Resolutions ? QColor(Qt::white) : palette.color(QPalette::Button));
            edit->setPalette(palette);
        }
        CheckERangeSelected(false);
    });
}

void TfERangeFrm::CheckERangeSelected(bool emaxChanged) {
    foundation::GuardedVoid("TfERangeFrm", "CheckERangeSelected", {emaxChanged}, [&] {
        // FormShow calls this with the signals already blocked; a QSignalBlocker puts back the
        // state it found, so they stay blocked until FormShow ends.
        const QSignalBlocker blockMax(EdtEmax), blockMin(EdtEmin);
        // Runs on leaving the lambda, also by an exception, so the edits match Def again: the new
        // pair after success, the last stored one if the check throws. Being declared after the
        // blockers, it is destroyed before them, and its setValue calls emit nothing.
        struct TRestore {
            TfERangeFrm* Form;
            ~TRestore() {
                Form->EdtEmax->setValue(Form->Def.Emax);
                Form->EdtEmin->setValue(Form->Def.Emin);
                Form->UpdateResolutions();
            }
        } restore{this};
        // A limit the box shows with its three decimals and the user did not change stays as it was.
        float emax = static_cast<float>(foundation::SpinValueOrStored(*EdtEmax, Def.Emax));
        float emin = static_cast<float>(foundation::SpinValueOrStored(*EdtEmin, Def.Emin));
        CheckERangeLimits(emin, emax, emaxChanged, Def.Emin, Def.Emax, FLimits.Span);
        Def.Emin = emin;
        Def.Emax = emax;
        DrawBar();
    });
}

// Coordinates are relative to the container: of its 24 pixels the bar takes 22, leaving one on
// either side for the frame.
void TfERangeFrm::DrawBar() {
    const TERangeBar bar = ERangeBar(Container->height(), Def.Emin, Def.Emax, FLimits.HalfHeight);
    Bar->setGeometry(1, bar.Top, std::max(1, Container->width() - 2), bar.Height);
}

// Only halfSpan is used of the four values. Where resolutions do not apply, the fields are emptied
// so that no old numbers remain.
void TfERangeFrm::UpdateResolutions() {
    float halfSpan = 0, compliance = 0, midpoint = 0, offset = 0;
    Def.CalcOffsets(DeviceCode, halfSpan, compliance, midpoint, offset);
    if (!Resolutions) {
        EdCtrl->setText(QString());
        EdMeas->setText(QString());
        return;
    }
    EdCtrl->setText(QString::fromStdString(FormatResolution(ControlResolution_uV(halfSpan, HighVoltage))));
    EdMeas->setText(
        QString::fromStdString(FormatResolution(MeasureResolution_uV(DeviceCode, halfSpan, HighVoltage))));
}

bool EditErange(datafiles::TERangeDef& def, int32_t expCode, int32_t deviceCode, bool highVoltage) {
    return foundation::Guarded("TfERange", "EditErange", {expCode, deviceCode, highVoltage}, false, [&] {
        TfERangeFrm form(def, expCode, deviceCode, highVoltage);
        if (form.exec() != QDialog::Accepted) return false;
        // Range() refers to a member of the dialog, so it must be read before the form leaves
        // scope.
        def.Assign(form.Range());
        return true;
    });
}

} // namespace lu::instruments
