/*
 * Builds a two-box form that describes a cell and moves its contents to and from a
 * TCellCharacteristics record. The constructor creates the controls, then fills the unit and
 * reference electrode lists; SetCellChar loads a record into them and GetCellChar writes them
 * back. Text is converted between Windows-1252 in the record and QString on screen, and comment
 * line breaks between CR LF and LF. The form does not announce edits, so its owner has to call
 * GetCellChar to collect them. Positions in the unit lists double as the stored unit codes, so the
 * order of those lists matters.
 */
#include "instruments/ui/CellCharFrame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cstdio>

#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "foundation/RefElectrodes.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"

namespace lu::instruments {
namespace {

constexpr const char* kCellCharFrameClass = "TfCellCharFrm";
// Counted in stored characters, CR LF included. It matches the 255 that SetCellChar and
// GetCellChar pass for oComments, so the three have to change together.
constexpr int kCommentsCapacity = 255;
using C = datafiles::TCellCharacteristics;
const QString kAreaHint =
    QStringLiteral("This value will be used to\ncalculate I/cm2, Q/cm2 into  \nthe graphic display");
const QString kMassHint =
    QStringLiteral("This value will be used to\ncalculate I/g, Q/g into the \ngraphic display");

// Shows three decimals but keeps the value given or typed: no rounding step.
foundation::TNumEdit* NumberEdit(QWidget* parent, const char* name) {
    auto* e = new foundation::TNumEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->ValueReal = true;
    e->SetValueDigits(3);
    e->SetValuePrecision(0);
    // The lower bound lies above zero because the value serves as a divisor, as in I/cm2 or I/g.
    e->SetMaxValue(1e9);
    e->SetMinValue(0.001);
    return e;
}

// The comments as the record holds them: lines separated by CR LF, as the settings texts read and write
// them.
QString StoredComments(const QString& shown) {
    // Expects lines parted by a bare LF, as toPlainText gives them. "ab", a break and "cd" are 5
    // characters on screen and 6 in the record.
    QString text = shown;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

// The reference electrode list as the foundation's table fills it; a selection shows its potential.
class TfCellCharFrm::TRefChoice final : public foundation::IRefElectrodeChoice {
public:
    TRefChoice(QComboBox* box, TfCellCharFrm& frame) : Box(box), Frame(frame) {}
    void ClearItems() override { Box->clear(); }
    void AddItem(const std::string& name) override { Box->addItem(platform::FromWin1252(name)); }
    void SelectIndex(int index) override {
        Box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which follows a choice by the user, so the
        // potential label is refreshed by a direct call.
        Frame.RefElectrodeClick();
    }

private:
    QComboBox* Box;
    TfCellCharFrm& Frame;
};

TfCellCharFrm::TfCellCharFrm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CellCharPane"));
    auto* outer = new QVBoxLayout(this);
    auto* description = new QGroupBox(QStringLiteral("Cell description"), this);
    auto* d = new QGridLayout(description);
    const auto edit = [&](int row, const char* caption, const char* name) {
        d->addWidget(new QLabel(QString::fromLatin1(caption), description), row, 0);
        auto* e = new QLineEdit(description);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(80);
        d->addWidget(e, row, 1, 1, 2);
        return e;
    };
    edtMaterial = edit(0, "Electrode material", "edtMaterial");
    edtInitialState = edit(1, "Initial state", "edtInitialState");
    edtElectrolyte = edit(2, "Electrolyte", "edtElectrolyte");
    d->addWidget(new QLabel(QStringLiteral("Comments"), description), 3, 0);
    memComments = new QPlainTextEdit(description);
    memComments->setObjectName(QStringLiteral("memComments"));
    memComments->setMaximumHeight(70);
    // The comments hold at most 255 characters, as the record does, a line break counting two (CR LF):
    // typing beyond them adds nothing.
    connect(memComments, &QPlainTextEdit::textChanged, this, [this] {
        // Pasted text and the fill by SetCellChar come through here as well, since textChanged
        // also follows setPlainText.
        const QString text = memComments->toPlainText();
        if (StoredComments(text).size() <= kCommentsCapacity) return;
        QString kept;
        int stored = 0;
        // Keeps the longest beginning that fits and drops the rest. With 254 plain characters and
        // then a line break, the count goes from 254 to 256, so the break is left out whole and
        // 254 characters stay.
        for (const QChar c : text) {
            stored += c == QLatin1Char('\n') ? 2 : 1;
            if (stored > kCommentsCapacity) break;
            kept += c;
        }
        // Without the blocker, setPlainText would emit textChanged and run this handler again from
        // within itself.
        const QSignalBlocker block(memComments);
        memComments->setPlainText(kept);
        // setPlainText puts the cursor at the start; moving it to the end lets typing go on there.
        memComments->moveCursor(QTextCursor::End);
    });
    d->addWidget(memComments, 3, 1, 1, 2);
    outer->addWidget(description);

    auto* characteristics = new QGroupBox(QStringLiteral("Cell characteristics"), this);
    auto* c = new QGridLayout(characteristics);
    c->addWidget(new QLabel(QStringLiteral("Reference electrode"), characteristics), 0, 0);
    cmbRefElectrode = new QComboBox(characteristics);
    cmbRefElectrode->setObjectName(QStringLiteral("cmbRefElectrode"));
    c->addWidget(cmbRefElectrode, 0, 1, 1, 2);
    c->addWidget(new QLabel(QStringLiteral("Offset potential vs. NHE : "), characteristics), 1, 0);
    lblRefPotential = new QLabel(QStringLiteral("0.000 V"), characteristics);
    lblRefPotential->setObjectName(QStringLiteral("lblRefPotential"));
    c->addWidget(lblRefPotential, 1, 1);
    c->addWidget(new QLabel(QStringLiteral("Electrode surface area"), characteristics), 2, 0);
    edtSurface = NumberEdit(characteristics, "edtSurface");
    cmbSurfaceUnit = new QComboBox(characteristics);
    cmbSurfaceUnit->setObjectName(QStringLiteral("cmbSurfaceUnit"));
    c->addWidget(edtSurface, 2, 1);
    c->addWidget(cmbSurfaceUnit, 2, 2);
    c->addWidget(new QLabel(QStringLiteral("Characteristic mass"), characteristics), 3, 0);
    edtMass = NumberEdit(characteristics, "edtMass");
    cmbMassUnit = new QComboBox(characteristics);
    cmbMassUnit->setObjectName(QStringLiteral("cmbMassUnit"));
    c->addWidget(edtMass, 3, 1);
    c->addWidget(cmbMassUnit, 3, 2);
    outer->addWidget(characteristics);
    outer->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{edtSurface, cmbSurfaceUnit})
        w->setToolTip(kAreaHint);
    for (QWidget* w : std::initializer_list<QWidget*>{edtMass, cmbMassUnit})
        w->setToolTip(kMassHint);

    foundation::GuardedVoid(kCellCharFrameClass, "FormCreate", {}, [&] {
        // The lists are filled before an entry is picked, because setCurrentIndex on an empty box
        // selects nothing.
        foundation::TComboBoxAdapter area(cmbSurfaceUnit);
        foundation::FillAreaUnits(&area);
        foundation::TComboBoxAdapter mass(cmbMassUnit);
        foundation::FillMassUnits(&mass);
        cmbSurfaceUnit->setCurrentIndex(2); // cm²
        cmbMassUnit->setCurrentIndex(1);    // g
        // Created after lblRefPotential, which SelectIndex writes to through RefElectrodeClick.
        RefChoice = std::make_unique<TRefChoice>(cmbRefElectrode, *this);
        foundation::FillRefElectrodeCombo(*RefChoice);
    });
    connect(cmbRefElectrode, &QComboBox::activated, this, [this] { RefElectrodeClick(); });
}

// Defined here, where TRefChoice is a complete type, as the unique_ptr member needs for deleting
// it.
TfCellCharFrm::~TfCellCharFrm() = default;

void TfCellCharFrm::RefElectrodeClick() {
    const int index = cmbRefElectrode->currentIndex();
    // With nothing selected the label keeps its last text.
    if (index < 0) return;
    // The box position serves directly as the index into the foundation's electrode table, so the
    // box has to list the electrodes in the table's own order.
    const std::string text =
        foundation::FormatPrintf("%.3f", static_cast<double>(foundation::GetRefElectrodePotential(index)));
    lblRefPotential->setText(QString::fromLatin1(text) + QStringLiteral(" V"));
}

void TfCellCharFrm::SetCellChar(const datafiles::TCellCharacteristics& r) {
    foundation::GuardedVoid(kCellCharFrameClass, "SetCellChar", {}, [&] {
        edtMaterial->setText(platform::FromWin1252(r.Str(C::oMaterial, 80)));
        edtInitialState->setText(platform::FromWin1252(r.Str(C::oInitialState, 80)));
        edtElectrolyte->setText(platform::FromWin1252(r.Str(C::oElectrolyte, 80)));
        QString comments = platform::FromWin1252(r.Str(C::oComments, 255));
        // Undoes StoredComments, so a text with CR LF breaks that fills all 255 characters is
        // measured at 255 again and not cut.
        comments.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        memComments->setPlainText(comments);
        edtSurface->SetValueNoBeep(r.F32(C::oSurface));
        // A unit code past the end of the list selects nothing (-1). GetCellChar then skips both
        // the area and its unit, so a code without an entry here stays as it is in a record that
        // is passed back.
        cmbSurfaceUnit->setCurrentIndex(
            r.U8(C::oSurfaceUnit) < cmbSurfaceUnit->count() ? r.U8(C::oSurfaceUnit) : -1);
        edtMass->SetValueNoBeep(r.F32(C::oCharMass));
        cmbMassUnit->setCurrentIndex(r.U8(C::oMassUnit) < cmbMassUnit->count() ? r.U8(C::oMassUnit) : -1);
        // The list grows with the electrodes met in data files; the box offers them all, at the
        // list's own positions, before it shows the one this cell names.
        if (cmbRefElectrode->count() != foundation::RefElectrodeCount())
            foundation::FillRefElectrodeCombo(*RefChoice);
        // Filled by the call but not read here; the box is reached through RefChoice, whose
        // SelectIndex also refreshes the potential label.
        uint8_t index = 0;
        foundation::AddRefElectrode(r.Str(C::oRefName, foundation::kRefElectrodeNameCapacity),
                                    r.F32(C::oRefPotential), index, RefChoice.get(), true);
    });
}

// Overwrites the fields this form edits and leaves the rest of the record as passed in.
void TfCellCharFrm::GetCellChar(datafiles::TCellCharacteristics& r) const {
    foundation::GuardedVoid(kCellCharFrameClass, "GetCellChar", {}, [&] {
        r.SetStr(C::oMaterial, 80, platform::ToWin1252(edtMaterial->text()));
        r.SetStr(C::oInitialState, 80, platform::ToWin1252(edtInitialState->text()));
        r.SetStr(C::oElectrolyte, 80, platform::ToWin1252(edtElectrolyte->text()));
        r.SetStr(C::oComments, 255, platform::ToWin1252(StoredComments(memComments->toPlainText())));
        // Value and unit are written together or not at all, because a number without its unit
        // would be read in the wrong scale. The mass below follows the same rule.
        if (cmbSurfaceUnit->currentIndex() >= 0) {
            r.SetF32(C::oSurface, static_cast<float>(edtSurface->Value()));
            r.SetU8(C::oSurfaceUnit, static_cast<uint8_t>(cmbSurfaceUnit->currentIndex()));
        }
        if (cmbMassUnit->currentIndex() >= 0) {
            r.SetF32(C::oCharMass, static_cast<float>(edtMass->Value()));
            r.SetU8(C::oMassUnit, static_cast<uint8_t>(cmbMassUnit->currentIndex()));
        }
        if (cmbRefElectrode->currentIndex() >= 0) {
            r.SetStr(C::oRefName, foundation::kRefElectrodeNameCapacity,
                     platform::ToWin1252(cmbRefElectrode->currentText()));
            // Taken from the table and not from the label, which is rounded to three decimals.
            r.SetF32(C::oRefPotential, foundation::GetRefElectrodePotential(cmbRefElectrode->currentIndex()));
        }
    });
}

} // namespace lu::instruments
