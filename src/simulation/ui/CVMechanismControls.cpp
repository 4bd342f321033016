/*
 * Builds the widgets that describe an electron-transfer mechanism and moves values between them
 * and a TCVMechanismParam record. BuildCVMechanismControls creates the widgets and routes their
 * change signals to the OnValueChange and OnGeometryChange callbacks, which a page assigns
 * afterwards. ReadMechanism and ShowMechanism are inverse conversions between the units shown and
 * the units of the record. DirectionChanged and MechanismChanged keep labels, directions and
 * visible tabs consistent with the combos. The Writing flag is the shared state that tells
 * handlers the controls are being filled from a record.
 */
#include "simulation/ui/CVMechanismControls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cmath>

#include "foundation/LuFormat.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"
#include "simulation/CVSimExamples.h"
#include "simulation/SimulationServices.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::simulation {

namespace {

// Position of "Reduction" in the item list given to cbOxydation, where "Oxydation" is item 0. The
// sign of z is derived from this index, so the item order and this constant must change together.
constexpr int kCVReductionItem = 1;
constexpr const char* kCVMechanismTexts[] = {"E", "EE", "EEE", "EEEE", "EEEEE"};

// The two half arrows of an equilibrium between the reaction labels.
class TCVReactionArrows final : public QWidget {
public:
    // paintEvent uses fixed offsets for the arrow heads, so the size is fixed too.
    explicit TCVReactionArrows(QWidget* parent) : QWidget(parent) { setFixedSize(28, 14); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // With the fixed size of 28 x 14, w is 26, top is 4 and bottom is 10. The upper head then
        // rises to y = 1 and the lower one falls to y = 13, which just fits the height.
        const int w = width() - 2, top = 4, bottom = height() - 4;
        p.drawLine(1, top, w, top);
        p.drawLine(w, top, w - 5, top - 3);
        p.drawLine(1, bottom, w, bottom);
        p.drawLine(1, bottom, 6, bottom + 3);
    }
};

// Any page number other than kCVFitPage gets the CV Sim suffix.
QString CVSuffix(int page) {
    return page == kCVFitPage ? "_CVF" : "_CVS";
}

} // namespace

// OnChange is left for the caller to attach, so setting the start value here reaches no page
// handler.
foundation::TNumEdit* MakeCVNumEdit(QWidget* parent, const QString& name, double value, uint8_t digits,
                                    bool exponent) {
    auto* e = new foundation::TNumEdit(parent);
    e->setObjectName(name);
    e->ValueReal = true;
    e->ValueExp = exponent;
    e->SetValueDigits(digits);
    e->SetValue(value);
    return e;
}

// Lets a page's change handler tell a change made by ShowMechanism from one made by the user.
bool MechanismBeingWritten(const TCVMechanismControls& c) {
    return c.Writing;
}

// The handlers connected here capture `c` by reference, so the struct must stay at the same
// address for as long as the widgets can send signals. The order matters: combos are filled and
// preset before they are connected, and the derived labels and tabs are then set once at the end.
void BuildCVMechanismControls(QWidget* owner, TCVMechanismControls& c, int page) {
    c.Page = page;
    const QString sfx = CVSuffix(page);
    c.cbMecanism = new QComboBox(owner);
    c.cbMecanism->setObjectName("cbMecanism" + sfx);
    for (const char* m : kCVMechanismTexts)
        c.cbMecanism->addItem(m);
    c.bExample = new QPushButton("Example", owner);
    c.bExample->setObjectName("bExample" + sfx);
    c.lExample = new QLabel(owner);
    c.lExample->setObjectName("lExample" + sfx);
    c.PageControl = new QTabWidget(owner);
    c.PageControl->setObjectName("PageControl" + sfx);
    c.ExampleTimer = new QTimer(owner);
    c.ExampleTimer->setSingleShot(true);
    // Starting a running timer begins its interval again, so a burst of edits leads to one
    // timeout, 200 ms after the last of them.
    c.ExampleTimer->setInterval(200);

    // The callback is looked up at the time of the change, not copied, because the page assigns it
    // after this function has returned. Until then a change is ignored.
    auto changed = [&c](QWidget* sender) {
        if (c.OnValueChange) c.OnValueChange(sender);
    };
    auto numChanged = [changed](foundation::TNumEdit& e) { changed(&e); };

    for (int k = 0; k < kCVMaxSteps; ++k) {
        TCVStepControls& s = c.Steps[static_cast<size_t>(k)];
        const QString e = QString("_E%1").arg(k + 1) + sfx;
        // Created without a parent, since addTab below hands the tab to the tab widget.
        s.Tab = new QWidget;
        auto* form = new QFormLayout(s.Tab);
        form->setContentsMargins(4, 4, 4, 4);
        auto* reaction = new QHBoxLayout;
        s.lreaction_left = new QLabel(s.Tab);
        s.lreaction_left->setObjectName("lreaction_left" + e);
        s.pReaction_Arrows = new TCVReactionArrows(s.Tab);
        s.pReaction_Arrows->setObjectName("pReaction_Arrows" + e);
        s.lreaction_right = new QLabel(s.Tab);
        s.lreaction_right->setObjectName("lreaction_right" + e);
        reaction->addWidget(s.lreaction_left);
        reaction->addSpacing(5);
        reaction->addWidget(s.pReaction_Arrows);
        reaction->addSpacing(5);
        reaction->addWidget(s.lreaction_right);
        reaction->addStretch(1);
        form->addRow(reaction);
        s.cbOxydation = new QComboBox(s.Tab);
        s.cbOxydation->setObjectName("cbOxydation" + e);
        s.cbOxydation->addItems({"Oxydation", "Reduction"});
        s.cbOxydation->setCurrentIndex(kCVReductionItem);
        form->addRow("Direction", s.cbOxydation);
        s.nez = MakeCVNumEdit(s.Tab, "nez" + e, 1, 0);
        // The charge number is edited as an integer, unlike the other values of the step; its sign
        // comes from the direction combo.
        s.nez->ValueReal = false;
        form->addRow("z", s.nez);
        s.neE0 = MakeCVNumEdit(s.Tab, "neE0" + e, 0.2, 3);
        form->addRow("E0 (V)", s.neE0);
        s.nek0 = MakeCVNumEdit(s.Tab, "nek0" + e, 0.001, 3, true);
        form->addRow("k0 (cm/s)", s.nek0);
        s.neaf = MakeCVNumEdit(s.Tab, "neaf" + e, 0.5, 3);
        form->addRow("af", s.neaf);
        // Only the first step has fields for DA and the two starting concentrations. Later steps
        // start from the product of the step before, so ReadMechanism derives their values.
        if (k == 0) {
            c.neDA = MakeCVNumEdit(s.Tab, "neDA" + e, 1e-5, 3, true);
            form->addRow(QString::fromUtf8("DA (cm²/s)"), c.neDA);
        }
        s.neDB = MakeCVNumEdit(s.Tab, "neDB" + e, k == 0 ? 1e-5 : 5e-6, 3, true);
        // The letter names the product of the step: k = 0 gives DB, k = 4 gives DF.
        form->addRow(QString::fromUtf8("D%1 (cm²/s)").arg(QChar('B' + k)), s.neDB);
        if (k == 0) {
            c.neCA0 = MakeCVNumEdit(s.Tab, "neCA0" + e, 1e-5, 3, true);
            form->addRow("CA0 (mol/L)", c.neCA0);
            c.neCB0 = MakeCVNumEdit(s.Tab, "neCB0" + e, 0, 3, true);
            form->addRow("CB0 (mol/L)", c.neCB0);
        }
        c.PageControl->addTab(s.Tab, QString("E%1").arg(k + 1));
        for (foundation::TNumEdit* n : {s.nez, s.neE0, s.nek0, s.neaf, s.neDB})
            n->OnChange = numChanged;
        // The other steps are brought in line before the page hears of the change. Their combos
        // fire this same handler, so one click can reach OnValueChange once for each step that
        // changed.
        QObject::connect(s.cbOxydation, &QComboBox::currentIndexChanged, owner, [&c, k, changed] {
            DirectionChanged(c, k);
            changed(c.Steps[static_cast<size_t>(k)].cbOxydation);
        });
    }
    // These three exist once the loop has passed k = 0, and they belong to no TCVStepControls, so
    // they are connected separately.
    for (foundation::TNumEdit* n : {c.neDA, c.neCA0, c.neCB0})
        n->OnChange = numChanged;

    c.SetupTab = new QWidget;
    c.SetupTab->setObjectName("tsSetup" + sfx);
    c.SetupForm = new QFormLayout(c.SetupTab);
    c.SetupForm->setContentsMargins(4, 4, 4, 4);
    c.cGeometry = new QComboBox(c.SetupTab);
    c.cGeometry->setObjectName("cGeometry" + sfx);
    c.cGeometry->addItems({"Linear Semi-infinite", "Spherical Semi-infinite"});
    c.SetupForm->addRow("Geometry", c.cGeometry);
    c.neRadius = MakeCVNumEdit(c.SetupTab, "neRadius" + sfx, 1, 3);
    c.SetupForm->addRow("Radius (cm)", c.neRadius);
    c.lA = new QLabel(c.SetupTab);
    c.lA->setObjectName("lA" + sfx);
    c.SetupForm->addRow("Surface", c.lA);
    c.neTemp = MakeCVNumEdit(c.SetupTab, "neTemp" + sfx, 25, 1);
    c.SetupForm->addRow(QString::fromUtf8("Temperature (°C)"), c.neTemp);
    c.neRohm = MakeCVNumEdit(c.SetupTab, "neRohm" + sfx, 0, 3);
    c.SetupForm->addRow("R (ohm)", c.neRohm);
    c.neCdl = MakeCVNumEdit(c.SetupTab, "neCdl" + sfx, 0, 3);
    c.SetupForm->addRow(QString::fromUtf8("Double layer capacity (µF)"), c.neCdl);
    c.PageControl->addTab(c.SetupTab, "Setup");
    for (foundation::TNumEdit* n : {c.neTemp, c.neRohm, c.neCdl})
        n->OnChange = numChanged;
    // Radius and geometry go to OnGeometryChange instead of OnValueChange, because the page has to
    // recompute the surface for them.
    c.neRadius->OnChange = [&c](foundation::TNumEdit&) {
        if (c.OnGeometryChange) c.OnGeometryChange();
    };
    QObject::connect(c.cGeometry, &QComboBox::currentIndexChanged, owner, [&c] {
        if (c.OnGeometryChange) c.OnGeometryChange();
    });
    QObject::connect(c.cbMecanism, &QComboBox::currentIndexChanged, owner, [&c, changed] {
        MechanismChanged(c);
        changed(c.cbMecanism);
    });
    // The combos took their first index before they were connected, so no signal has set the
    // visible tabs and reaction labels yet.
    MechanismChanged(c);
    for (int k = 0; k < kCVMaxSteps; ++k)
        DirectionChanged(c, k);
}

void ReadMechanism(const TCVMechanismControls& c, TCVMechanismParam& p) {
    p.Mechanism = platform::ToWin1252(c.cbMecanism->currentText()).substr(0, 10);
    const int nE = std::min<int>(CountElectronTransfers(p.Mechanism), kCVMaxSteps);
    for (int k = 0; k < nE; ++k) {
        const TCVStepControls& s = c.Steps[static_cast<size_t>(k)];
        TCVstepParam& r = p.Steps[static_cast<size_t>(k)];
        // The number entered counts by its size alone, and the direction gives the sign: 2 with
        // "Reduction" becomes -2, with "Oxydation" it stays 2. A typed -2 gives the same results.
        r.z = static_cast<int32_t>(std::abs(std::lround(s.nez->Value())));
        if (s.cbOxydation->currentIndex() == kCVReductionItem) r.z = -r.z;
        r.E0 = static_cast<float>(s.neE0->Value());
        r.k0 = static_cast<float>(s.nek0->Value());
        r.af = static_cast<float>(s.neaf->Value());
        if (k == 0) {
            // mol/L becomes mol/cm³, which matches diffusion coefficients in cm²/s: 1e-5 mol/L is
            // stored as 1e-8.
            r.CA0 = static_cast<float>(c.neCA0->Value() * 0.001);
            r.CB0 = static_cast<float>(c.neCB0->Value() * 0.001);
            r.DA = static_cast<float>(c.neDA->Value());
        } else {
            r.CA0 = 0;
            r.CB0 = 0;
            // The reactant of this step is the product of the previous one, so both share one
            // diffusion coefficient. This relies on the steps being read in ascending order, with
            // DB of step k - 1 already set.
            r.DA = p.Steps[static_cast<size_t>(k - 1)].DB;
        }
        r.DB = static_cast<float>(s.neDB->Value());
    }
    // A combo without a selection reports -1, which would turn into 255 in the unsigned byte.
    p.Geometry = static_cast<uint8_t>(std::max(c.cGeometry->currentIndex(), 0));
    p.Radius = static_cast<float>(c.neRadius->Value());
    p.Temperature = static_cast<float>(c.neTemp->Value());
    p.Rohm = static_cast<float>(c.neRohm->Value());
    // The field is in µF and the record in F: 20 is stored as 2e-5.
    p.Cdl = static_cast<float>(c.neCdl->Value() * 1e-6);
}

void ShowMechanism(TCVMechanismControls& c, const TCVMechanismParam& p) {
    // The earlier state is put back at the end instead of false, so a call made while the flag is
    // already up does not lower it for the outer caller.
    const bool before = c.Writing;
    c.Writing = true;
    foundation::SelectComboTextOr(c.cbMecanism, p.Mechanism, "E");
    // The combo sends no signal when its index stays the same, so the tabs are updated explicitly.
    MechanismChanged(c);
    const int nE = std::min<int>(CountElectronTransfers(p.Mechanism), kCVMaxSteps);
    for (int k = 0; k < nE; ++k) {
        TCVStepControls& s = c.Steps[static_cast<size_t>(k)];
        const TCVstepParam& r = p.Steps[static_cast<size_t>(k)];
        // A changed index passes through DirectionChanged, which sets the other steps as well. If
        // the record holds mixed signs, the combos all end with the direction of the last step
        // written here. A z of 0 shows as "Oxydation".
        s.cbOxydation->setCurrentIndex(r.z < 0 ? kCVReductionItem : 0);
        s.nez->SetValue(std::abs(r.z));
        s.neE0->SetValue(r.E0);
        s.nek0->SetValue(r.k0);
        s.neaf->SetValue(r.af);
        if (k == 0) {
            // Back from mol/cm³ to mol/L, the reverse of the 0.001 in ReadMechanism: 1e-8 shows as
            // 1e-5.
            c.neCA0->SetValue(r.CA0 * 1000.0);
            c.neCB0->SetValue(r.CB0 * 1000.0);
            c.neDA->SetValue(r.DA);
        }
        s.neDB->SetValue(r.DB);
    }
    foundation::SetComboIndex(c.cGeometry, p.Geometry, 0); // read back from a file: any number
    c.neRadius->SetValue(p.Radius);
    c.neTemp->SetValue(p.Temperature);
    c.neRohm->SetValue(p.Rohm);
    c.neCdl->SetValue(p.Cdl * 1e6);
    c.Writing = before;
}

void ShowCVExampleLabel(TCVMechanismControls& c, TCVExamplesState& state, const TCVsimParam& p, int width) {
    // Cleared first, so that the hint of an earlier match does not survive when nothing matches
    // now.
    c.lExample->setToolTip(QString());
    const int index = FindCVsimExample(state, p, c.Page);
    // A negative index means no match; the selected example then keeps its earlier value.
    if (index < 0) {
        c.lExample->setText(QString());
        return;
    }
    state.SelectedIndex = index;
    const std::string title = CVsimExampleTitle(index);
    c.lExample->setText(platform::FromWin1252("(" + std::to_string(index + 1) + ") - " + title));
    std::string hint;
    // The size hint follows the text just set, so this has to come after setText.
    if (c.lExample->sizeHint().width() > width) hint = title;
    const std::string comments = CVsimExampleComments(index);
    if (!comments.empty()) hint += (hint.empty() ? "" : "\r\n\r\n") + comments;
    c.lExample->setToolTip(platform::FromWin1252(hint));
}

void DirectionChanged(TCVMechanismControls& c, int step) {
    TCVStepControls& s = c.Steps[static_cast<size_t>(step)];
    // Species are lettered along the chain: step 0 converts A to B, step 4 converts E to F.
    const QString x(QChar('A' + step)), y(QChar('B' + step));
    const bool reduction = s.cbOxydation->currentIndex() == kCVReductionItem;
    // Electrons stand on the side where they are consumed or released: a reduction reads "A + z e"
    // to "B", an oxidation "A" to "B + z e".
    s.lreaction_left->setText(reduction ? x + " + z e" : x);
    s.lreaction_right->setText(reduction ? y : y + " + z e");
    for (int k = 0; k < kCVMaxSteps; ++k) {
        QComboBox* other = c.Steps[static_cast<size_t>(k)].cbOxydation;
        // Setting another combo fires its handler, which calls this function again for that step.
        // The comparison ends the recursion: a combo that already agrees is not written again.
        if (k != step && other->currentIndex() != s.cbOxydation->currentIndex())
            other->setCurrentIndex(s.cbOxydation->currentIndex());
    }
}

void MechanismChanged(TCVMechanismControls& c) {
    // At least one step is assumed, so the first tab keeps a valid caption even when the text
    // contains no electron transfer.
    const int nE = std::max<int>(CountElectronTransfers(platform::ToWin1252(c.cbMecanism->currentText())), 1);
    c.PageControl->setTabText(0, nE == 1 ? "E" : "E1");
    // Tab index and step index agree because the step tabs are added first. Setup comes after them
    // and is out of reach of this loop, so it stays visible. For "EEE", tabs 1 and 2 are shown and
    // 3 and 4 hidden.
    for (int k = 1; k < kCVMaxSteps; ++k)
        c.PageControl->setTabVisible(k, k < nE);
}

} // namespace lu::simulation
