/*
 * Holds what the technique parameter forms share: the base widget with its step editing and
 * selectors, the registry from technique id to form class, and free helpers for tabs, docking and
 * colour. InitialiseTechniqueForms fills the one global registry and has to run before
 * CreateTechniqueForm can find anything; that call looks up the technique's id and runs the
 * registered creator. Afterwards the form works on the technique's FileParams through virtual
 * display and read hooks, which the step operations of the base call in a fixed order. Operations
 * run inside Guarded or GuardedVoid, so a failure ends in the neutral value passed there.
 */
#include "editors/ui/LuTechniqueFrm.h"

#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "instruments/FormDevice.h"
#include "editors/ui/LuTechniqueFrm_Basic.h"
#include "editors/ui/LuTechniqueFrm_Bipot.h"
#include "editors/ui/LuTechniqueFrm_Corrosion.h"
#include "editors/ui/LuTechniqueFrm_IRTrigger.h"
#include "editors/ui/LuTechniqueFrm_Impedance.h"
#include "editors/ui/LuTechniqueFrm_LASV.h"
#include "editors/ui/LuTechniqueFrm_Limits.h"
#include "editors/ui/LuTechniqueFrm_MP.h"
#include "editors/ui/LuTechniqueFrm_MUX.h"
#include "editors/ui/LuTechniqueFrm_Optical.h"
#include "editors/ui/LuTechniqueFrm_Pulse.h"
#include "editors/ui/LuTechniqueFrm_Special.h"
#include "editors/ui/LuTechniqueFrm_Stack.h"
#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "techniques/model/Technique.h"

namespace lu::editors {

using foundation::Guarded;
using foundation::GuardedVoid;

namespace {

// Shared gate of AddStep and RemoveStep. A null device counts as not running, so steps can be
// edited without a connection. A true result means the user has already seen the warning, and the
// caller just returns.
bool RefusedWhileRunning(const instruments::IFormDevice* device) {
    if (!device || !device->IsRunning()) return false;
    foundation::MsgBoxW("Operation not allowed : experiment is still running !", "Error");
    return true;
}

} // namespace

// ---- TTechniqueForm ---------------------------------------------------------------------------------

TTechniqueForm::TTechniqueForm(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique,
                               QWidget* parent)
    : QWidget(parent), Technique(technique), DeviceComm(deviceComm),
      IRangeCmbo(std::make_unique<instruments::TCmboIRange>()),
      ERangeCmbo(std::make_unique<instruments::TCmboERange>()),
      BandwidthCmbo(std::make_unique<instruments::TCmboBandwidth>()),
      IRangeCmbo2(std::make_unique<instruments::TCmboIRange>()),
      ERangeCmbo2(std::make_unique<instruments::TCmboERange>()),
      BandwidthCmbo2(std::make_unique<instruments::TCmboBandwidth>()) {}

// Technique and DeviceComm belong to others, so they are only dropped. The six selectors are freed
// here, before the QWidget destructor deletes the child controls they may be bound to.
TTechniqueForm::~TTechniqueForm() {
    Technique = nullptr;
    DeviceComm = nullptr;
    IRangeCmbo.reset();
    ERangeCmbo.reset();
    BandwidthCmbo.reset();
    IRangeCmbo2.reset();
    ERangeCmbo2.reset();
    BandwidthCmbo2.reset();
}

// The empty hooks let AddStep and RemoveStep call them on a form that overrides neither; such a
// form changes the parameter list and shows nothing new.
void TTechniqueForm::DisplayStepParameters(int32_t) {}
void TTechniqueForm::ReadSelectedStepParameters() {}
bool TTechniqueForm::DisplayParameters() {
    return false;
}
bool TTechniqueForm::ReadParameters() {
    return false;
}

// The count is read from the parameter list on each call and not cached, so it is right straight
// after AddStep or RemoveStep. A technique without FileParams also gives 0.
int32_t TTechniqueForm::GetNbSteps() const {
    return Guarded<int32_t>(FormClassName(), "GetNbSteps", {}, 0, [&] {
        return Technique && Technique->FileParams ? Technique->FileParams->GetNbSteps() : 0;
    });
}

void TTechniqueForm::AddStep(int32_t step) {
    // FormClassName() is virtual, so the log entry names the derived form and not the base.
    GuardedVoid(FormClassName(), "AddStep", {step}, [&] {
        // Tested before the running check: without a parameter list the call ends silently, with
        // no warning box.
        if (!Technique || !Technique->FileParams) return;
        if (RefusedWhileRunning(DeviceComm)) return;
        // The list must copy the step before the controls are read. With step 2 shown and edited,
        // the old values of step 2 go to step 3, then the edits are written into step 2, then step
        // 3 is shown. Reading first would put the edits into both.
        if (Technique->FileParams->AddStep(step)) {
            ReadSelectedStepParameters();
            DisplayStepParameters(step + 1);
        } else {
            foundation::MsgBoxE("Cannot add a new step for the selected technique !", "Error");
        }
    });
}

// Unlike AddStep, this never calls ReadSelectedStepParameters: the controls still hold the removed
// step, and writing them back would overwrite the step that moved into its place.
void TTechniqueForm::RemoveStep(int32_t step) {
    GuardedVoid(FormClassName(), "RemoveStep", {step}, [&] {
        if (!Technique || !Technique->FileParams) return;
        if (RefusedWhileRunning(DeviceComm)) return;
        // The same index is shown again after the removal. Removing step 1 of 0, 1, 2 shows the
        // former step 2; removing step 2 passes an index one past the new end, so an override of
        // DisplayStepParameters has to accept that.
        if (Technique->FileParams->RemoveStep(step))
            DisplayStepParameters(step);
        else
            foundation::MsgBoxE("Cannot remove the step #" + std::to_string(step) +
                                    " from the selected technique !",
                                "Error");
    });
}

// The pointers are borrowed from the form's unique_ptr members and must not be kept beyond the
// form's life. An override that adds its own selectors should start from this list, or
// UpdateComboBox will miss the base ones.
std::vector<instruments::TCmboManager*> TTechniqueForm::Selectors() const {
    std::vector<instruments::TCmboManager*> list;
    for (instruments::TCmboManager* selector : std::initializer_list<instruments::TCmboManager*>{
             IRangeCmbo.get(), ERangeCmbo.get(), BandwidthCmbo.get(), IRangeCmbo2.get(), ERangeCmbo2.get(),
             BandwidthCmbo2.get()})
        if (selector) list.push_back(selector);
    return list;
}

void TTechniqueForm::UpdateComboBox() {
    GuardedVoid(FormClassName(), "UpdateComboBox", {}, [&] {
        // Goes through the virtual Selectors(), so selectors added by a derived form are refreshed
        // as well.
        for (instruments::TCmboManager* selector : Selectors())
            selector->Update();
    });
}

// ---- TTechniqueFormList -----------------------------------------------------------------------------

void TTechniqueFormList::AddDef(int32_t techID, const TFormClass& formClass) {
    // The first definition of an id wins; a second one leaves the list as it was.
    GuardedVoid("TTechniqueFormList", "AddDef", {techID}, [&] {
        if (Find(techID)) {
            foundation::MsgBoxError("Technique ID=" + std::to_string(techID) + " already defined !");
            return;
        }
        Defs.push_back({techID, formClass});
    });
}

void TTechniqueFormList::Clear() {
    Defs.clear();
}

// Linear search. The result points into the Defs vector, so a later AddDef or Clear can leave it
// dangling; use it at once, as CreateFrm does.
const TFormClass* TTechniqueFormList::Find(int32_t techID) const {
    for (const TFormDef& def : Defs)
        if (def.TechID == techID) return &def.FormClass;
    return nullptr;
}

TTechniqueForm* TTechniqueFormList::CreateFrm(instruments::IFormDevice* deviceComm,
                                              techniques::TTechnique* technique) const {
    return Guarded<TTechniqueForm*>("TTechniqueFormList", "CreateFrm", {}, nullptr, [&]() -> TTechniqueForm* {
        // Three cases give nullptr: no technique, an id that is not registered, and a definition
        // without a creator.
        if (!technique) return nullptr;
        const TFormClass* formClass = Find(technique->GetTechID());
        if (!formClass || !formClass->Create) return nullptr;
        return formClass->Create(deviceComm, technique);
    });
}

// Built on the first call, so it does not depend on the initialisation order of other globals.
TTechniqueFormList& TechniqueFormList() {
    static TTechniqueFormList list;
    return list;
}

void InitialiseTechniqueForms() {
    TTechniqueFormList& list = TechniqueFormList();
    // Without emptying the list first, a second run would show an "already defined" box for every
    // id in the table.
    list.Clear();
    // The program's order; the fast variants share the forms of their standard techniques.
    const TTechniqueFormList::TFormDef defs[] = {
        {100, TfTechniqueFrm_OCV::FormClass()},       {101, TfTechniqueFrm_CA::FormClass()},
        {102, TfTechniqueFrm_CP::FormClass()},        {103, TfTechniqueFrm_CV::FormClass()},
        {124, TfTechniqueFrm_PDYN::FormClass()},      {125, TfTechniqueFrm_GDYN::FormClass()},
        {104, TfTechniqueFrm_PEIS::FormClass()},      {107, TfTechniqueFrm_GEIS::FormClass()},
        {113, TfTechniqueFrm_SPEIS::FormClass()},     {114, TfTechniqueFrm_SGEIS::FormClass()},
        {109, TfTechniqueFrm_STACKPEIS::FormClass()}, {119, TfTechniqueFrm_STACKGEIS::FormClass()},
        {115, TfTechniqueFrm_STACKPDYN::FormClass()}, {117, TfTechniqueFrm_STACKGDYN::FormClass()},
        {150, TfTechniqueFrm_LOOP::FormClass()},      {126, TfTechniqueFrm_CVA::FormClass()},
        {127, TfTechniqueFrm_DPV::FormClass()},       {128, TfTechniqueFrm_SWV::FormClass()},
        {129, TfTechniqueFrm_NPV::FormClass()},       {130, TfTechniqueFrm_RNPV::FormClass()},
        {131, TfTechniqueFrm_DNPV::FormClass()},      {132, TfTechniqueFrm_DPA::FormClass()},
        {133, TfTechniqueFrm_EVT::FormClass()},       {134, TfTechniqueFrm_LP::FormClass()},
        {135, TfTechniqueFrm_GC::FormClass()},        {136, TfTechniqueFrm_CPP::FormClass()},
        {137, TfTechniqueFrm_PDP::FormClass()},       {138, TfTechniqueFrm_PSP::FormClass()},
        {139, TfTechniqueFrm_ZRA::FormClass()},       {140, TfTechniqueFrm_MIR::FormClass()},
        {141, TfTechniqueFrm_PZIR::FormClass()},      {142, TfTechniqueFrm_GZIR::FormClass()},
        {152, TfTechniqueFrm_TI::FormClass()},        {151, TfTechniqueFrm_TO::FormClass()},
        {153, TfTechniqueFrm_TOS::FormClass()},       {154, TfTechniqueFrm_MUX::FormClass()},
        {155, TfTechniqueFrm_CPLIMIT::FormClass()},   {156, TfTechniqueFrm_GDYNLIMIT::FormClass()},
        {157, TfTechniqueFrm_CALIMIT::FormClass()},   {158, TfTechniqueFrm_PDYNLIMIT::FormClass()},
        {159, TfTechniqueFrm_LASV::FormClass()},      {160, TfTechniqueFrm_MUXLOOP::FormClass()},
        {161, TfTechniqueFrm_CVCA::FormClass()},      {163, TfTechniqueFrm_CPCA::FormClass()},
        {165, TfTechniqueFrm_CACA::FormClass()},      {167, TfTechniqueFrm_MP::FormClass()},
        {168, TfTechniqueFrm_CVANALOG::FormClass()},  {172, TfTechniqueFrm_CVANALOG::FormClass()},
        {169, TfTechniqueFrm_CASG::FormClass()},      {170, TfTechniqueFrm_CASP::FormClass()},
        {171, TfTechniqueFrm_VASP::FormClass()},      {500, TfTechniqueFrm_OCV::FormClass()},
        {501, TfTechniqueFrm_CA::FormClass()},        {502, TfTechniqueFrm_CP::FormClass()},
        {173, TfTechniqueFrm_SCC::FormClass()},       {1000, TfTechniqueFrm_ABS::FormClass()},
        {1001, TfTechniqueFrm_FLUO::FormClass()},     {1005, TfTechniqueFrm_DABS::FormClass()},
        {1006, TfTechniqueFrm_ABSFLUO::FormClass()},
    };
    // Lookup goes by id, so the order of the table matters only to readers of FormDefs(). An id
    // may appear once, while a form class may serve several: 168 and 172 both open
    // TfTechniqueFrm_CVANALOG.
    for (const TTechniqueFormList::TFormDef& def : defs)
        list.AddDef(def.TechID, def.FormClass);
}

// After this every lookup gives nullptr until InitialiseTechniqueForms runs again. Forms already
// created are not touched, as the list holds only class names and creators.
void FinaliseTechniqueForms() {
    TechniqueFormList().Clear();
}

TTechniqueForm* CreateTechniqueForm(instruments::IFormDevice* deviceComm, techniques::TTechnique* technique,
                                    bool showError) {
    // The class name is empty because this is a free function. CreateFrm has its own guard, so a
    // form whose constructor fails also arrives here as nullptr and shows the same box as an
    // unknown id; a null technique is reported as ID 0.
    return Guarded<TTechniqueForm*>(std::string(), "CreateTechniqueForm", {showError}, nullptr, [&] {
        TTechniqueForm* form = TechniqueFormList().CreateFrm(deviceComm, technique);
        if (!form && showError)
            foundation::MsgBoxE("Selected technique form not defined (ID " +
                                    std::to_string(technique ? technique->GetTechID() : 0) + ") !",
                                "Error");
        return form;
    });
}

// ---- Frame helpers ----------------------------------------------------------------------------------

int GetTabIndex(QWidget* control) {
    if (!control) return 0;
    // Only direct children are searched, so a page control nested inside a page is not mistaken
    // for the form's own. A page control without pages reports -1, not 0.
    auto* pages = control->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return pages ? pages->currentIndex() : 0;
}

void SelectTabIndex(QWidget* control, int index) {
    if (!control) return;
    // Must search exactly as GetTabIndex does, so that an index read from one form can be applied
    // to the next.
    if (auto* pages = control->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly))
        pages->setCurrentIndex(index);
}

void DockInto(QWidget* control, QScrollArea* site) {
    if (!control || !site) return;
    QWidget* holder = site->widget();
    // The first docking builds the holder, and the scroll area takes ownership of it. Later
    // dockings reuse it. Without widgetResizable the holder would keep its own size instead of
    // following the scroll area.
    if (!holder) {
        holder = new QWidget();
        holder->setObjectName("DockHolder");
        new QVBoxLayout(holder);
        site->setWidget(holder);
        site->setWidgetResizable(true);
    }
    // Covers a site that came with its own widget but no layout. If that widget already has a
    // layout, it must be a QVBoxLayout, because the cast below does not check.
    if (!holder->layout()) new QVBoxLayout(holder);
    // The holder becomes the owner of the control. setParent also hides a widget, which is why the
    // function ends by making it visible. Position 0 puts the control above anything docked
    // earlier.
    control->setParent(holder);
    static_cast<QVBoxLayout*>(holder->layout())->insertWidget(0, control, 0, Qt::AlignTop);
    control->setVisible(true);
}

void UnDock(TTechniqueForm* form) {
    if (!form || !form->HostedControl) return;
    form->HostedControl->setParent(form);
    form->HostedControl = nullptr;
}

void SetColor(QWidget* control, const QColor& color) {
    if (!control) return;
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, color);
    control->setPalette(palette);
    // A plain child widget does not paint its own background, so the new Window colour would not
    // show without this.
    control->setAutoFillBackground(true);
    // Tab bars are given the colour under the Button role too, which styles may use for drawing
    // tabs. Only direct children are reached, so the bar of a QTabWidget is coloured when that
    // QTabWidget itself is passed.
    for (QTabBar* tabs : control->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        QPalette tabPalette = tabs->palette();
        tabPalette.setColor(QPalette::Window, color);
        tabPalette.setColor(QPalette::Button, color);
        tabs->setPalette(tabPalette);
    }
}

} // namespace lu::editors
