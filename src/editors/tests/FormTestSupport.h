/*
 * Sets up the shared state that technique forms depend on and offers short helpers to fill a
 * technique, work a form's controls and look at what was stored. A test usually sets entries by
 * title, opens the form, changes controls by object name, calls ReadParameters and gets the
 * entries back. Set, SetStep and Get all reach a parameter through Slot, so an entry must be spelt
 * as in the technique's own table. The derived fixture adds the factory and the way to open a
 * form, after the base set-up has run.
 */
#pragma once
// Set-up shared by the form and selector tests: a temporary program folder, the tables the forms
// read (code converters, technique ids, technique catalogue), scripted message boxes, the form
// registry, and techniques made by hand with a parameter list of the wanted steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "instruments/tests/FakeFormDevice.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "editors/FormValues.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuFormat.h"
#include "foundation/LuTechID.h"
#include "foundation/ui/NumEdit.h"
#include "catalogue/OwnTechniques.h"
#include "catalogue/TechniqueCatalogue.h"
#include "techniques/model/Technique.h"
#include "techniques/model/TechniqueFactory.h"

namespace lu::editors::test {

// Folder, Boxes and Device are members, so they exist before SetUp and outlast TearDown. Forms and
// techniques local to a test are destroyed before TearDown finalises the registry.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The separator is global, so the previous one is kept for TearDown. A fixed '.' makes
        // number texts independent of the machine's settings.
        SavedSeparator = foundation::DecimalSeparator();
        foundation::SetDecimalSeparator('.');
        foundation::InitialiseCodeConverters();
        foundation::InitialiseTechIDTable();
        InitialiseTechniqueForms();
    }
    void TearDown() override {
        FinaliseTechniqueForms();
        foundation::SetDecimalSeparator(SavedSeparator);
    }

    // A technique of that id whose parameter list has `steps` steps, every value 0 in its kind.
    static std::unique_ptr<techniques::TTechnique> MakeTechnique(int32_t techID, int32_t steps,
                                                                 bool autoRange = true) {
        // The technique and its parameter list are both built from the code found for the id,
        // narrowed to eight bits, while the kernel parameters take the id itself.
        uint16_t expCode = 0;
        foundation::TechIDTable().GetExpCode(techID, expCode);
        auto technique = std::make_unique<techniques::TTechnique>(nullptr, static_cast<uint8_t>(expCode));
        technique->FileParams = std::make_unique<catalogue::TFileParameters>(catalogue::TechniqueTables(),
                                                                             static_cast<uint8_t>(expCode));
        // The steps have to be there before the loop below fills them with zeros.
        technique->FileParams->SetNbSteps(steps);
        for (int32_t i = 0; i < technique->FileParams->count(); ++i)
            technique->FileParams->SetValue(i, ValueLike({}, technique->FileParams->GetType(i), 0));
        technique->KernelParams = std::make_unique<techniques::TKernelParameters>(techID, nullptr);
        technique->AutoIRangeAllowed = autoRange ? 1 : 0;
        return technique;
    }
    static int32_t Slot(const techniques::TTechnique& t, const char* entry) {
        return catalogue::TechniqueTables().OwnSlot(t.FileParams->ExpCode(), entry);
    }
    // Names no step, unlike SetStep. The present value and the type serve as the pattern, so the
    // number is stored in the kind the parameter already has.
    static void Set(techniques::TTechnique& t, const char* entry, double value) {
        const int32_t slot = Slot(t, entry);
        t.FileParams->SetValue(
            slot, ValueLike(t.FileParams->GetValue(slot, 0), t.FileParams->GetType(slot), value));
    }
    // Writes one step only; the pattern for the kind still comes from step 0.
    static void SetStep(techniques::TTechnique& t, const char* entry, int32_t step, double value) {
        const int32_t slot = Slot(t, entry);
        t.FileParams->SetValue(
            slot, step, ValueLike(t.FileParams->GetValue(slot, 0), t.FileParams->GetType(slot), value));
    }
    // Converts to double, so whole-number codes and real values can be compared in the same way.
    static double Get(const techniques::TTechnique& t, const char* entry, int32_t step = 0) {
        return NumberOf(t.FileParams->GetValue(Slot(t, entry), step));
    }
    // Copies the values, one inner list per parameter slot, so later changes to the technique do
    // not reach the snapshot.
    static std::vector<std::vector<catalogue::TVariant>> Snapshot(const techniques::TTechnique& t) {
        std::vector<std::vector<catalogue::TVariant>> values;
        for (int32_t i = 0; i < t.FileParams->count(); ++i)
            values.push_back(t.FileParams->GetValues(i));
        return values;
    }

    // A missing child is reported by name, but null is still returned, since ASSERT macros need a
    // function returning void. For a control that may be absent, use findChild directly.
    template <class T> static T* Child(QWidget* form, const char* name) {
        T* child = form->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // An empty result means no tab bar or a bar without tabs.
    static QStringList TabTexts(QWidget* form) {
        QStringList texts;
        QTabBar* tabs = form->findChild<QTabBar*>("TabSetSteps");
        for (int i = 0; tabs && i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    }
    static void Click(QWidget* form, const char* button) {
        QTest::mouseClick(Child<QToolButton>(form, button), Qt::LeftButton);
    }
    static void SelectTab(QWidget* form, int index) {
        Child<QTabBar>(form, "TabSetSteps")->setCurrentIndex(index);
    }
    static double Shown(QWidget* form, const char* edit) {
        return Child<foundation::TNumEdit>(form, edit)->Value();
    }
    // Sets the value in the field's own unit, often millivolts where the technique stores volts.
    // The field may limit or round it.
    static void Enter(QWidget* form, const char* edit, double value) {
        Child<foundation::TNumEdit>(form, edit)->SetValue(value);
    }
    // Gives -2 for a missing text, because an item without data already gives 0.
    static int State(QComboBox* list, const char* text) {
        const int index = list->findText(QString::fromUtf8(text));
        return index < 0 ? -2 : list->itemData(index, Qt::UserRole).toInt();
    }

    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
    instruments::test::TFakeFormDevice Device;
    char SavedSeparator = '.';
};

// With the technique factory, and forms opened through the registry (an unknown id shows its box).
class FactoryFormTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        techniques::InitialiseTechniqueFactory();
    }
    // The caller owns the form. It gets plain pointers to the technique and to Device, so the
    // technique must stay alive while the form is in use.
    std::unique_ptr<TTechniqueForm> Open(techniques::TTechnique& technique) {
        return std::unique_ptr<TTechniqueForm>(CreateTechniqueForm(&Device, &technique, true));
    }
};

} // namespace lu::editors::test
