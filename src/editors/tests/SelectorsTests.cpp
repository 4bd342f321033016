// The instrument-dependent selectors bound to real lists, offscreen, against a scripted connection.
#include <QPushButton>
#include <QTimer>

#include "FormTestSupport.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "editors/DeviceCommFormDevice.h"
#include "instruments/ui/LuCmbo.h"
#include "instruments/ui/LuERangeFrm.h"
#include "instruments/LuDeviceComm.h"

namespace lu::editors::test {
namespace {

using datafiles::TAdvancedParams;

// The tests put a selector on a plain combo box, change the fields of the scripted Device or the
// settings of a technique, and ask for a refresh before they look again. Results are read from the
// list's texts, from State and from the code the selector reports. State gives 0 for an entry that
// cannot be used and a nonzero value for one that can.
class Selectors : public FormTest {
protected:
    // Writes the set flag together with the filter's file code. A selector already bound to the
    // technique has to be refreshed afterwards to take the new filter into account.
    void SetFilter(techniques::TTechnique& t, uint8_t fileCode) {
        t.Settings->AdvParams.SetU8(TAdvancedParams::oFilterSet, 1);
        t.Settings->AdvParams.SetU8(TAdvancedParams::oFilter, fileCode);
    }
    // The lists live in a window (a list of its own would count as hidden until shown).
    QWidget Window;
    // Window has to be declared first because the list is built as its child. Qt deletes child
    // widgets with their parent, so neither this list nor those from NewList need a delete of
    // their own.
    QComboBox& List = *new QComboBox(&Window);
    QComboBox* NewList() { return new QComboBox(&Window); }
};

TEST_F(Selectors, CurrentRangesOfChronoamperometryOnAGen4Model) {
    auto technique = MakeTechnique(101, 1); // CA, exp code 54
    Device.Model = 12;
    Device.LCBoard = 2;
    Device.IRange = {{14, 1}, {13, 1}, {2, 1}, {3, 1}, {7, 0}};
    SetFilter(*technique, 3); // "<none>"
    instruments::TCmboIRange selector;
    selector.InitForTechnique(&List, technique.get(), &Device);
    EXPECT_EQ(List.count(), 15);
    EXPECT_EQ(List.itemText(0), "1 pA");
    EXPECT_EQ(State(&List, "1 pA"), 0);
    EXPECT_EQ(State(&List, "10 pA"), 0);
    EXPECT_EQ(State(&List, "10 nA"), 2);
    EXPECT_EQ(State(&List, "100 nA"), 2);
    // Code 7 is "1 mA" and was answered with 0, so it is gray. Code 10, "1 A", has no answer in
    // IRange and still counts as available.
    EXPECT_EQ(State(&List, "1 mA"), 0);
    EXPECT_EQ(State(&List, "1 A"), 1);
    EXPECT_EQ(List.currentText(), "Auto range");
    // This 12 is the code of "Auto range" and has nothing to do with the model number set above.
    EXPECT_EQ(selector.ReadCode(), 12);

    SetFilter(*technique, 1); // "1 kHz": the instrument's answers
    // Only the filter has changed, so it alone moves "1 pA" from 0 to 1 and "10 nA" from 2 to 1.
    // The unchanged count of 15 shows that a refill replaces the entries and does not append to
    // them.
    selector.UpdateCmbo(true);
    EXPECT_EQ(List.count(), 15);
    EXPECT_EQ(State(&List, "1 pA"), 1);
    EXPECT_EQ(State(&List, "10 nA"), 1);
}

TEST_F(Selectors, ChronopotentiometryNeverOffersPicoamperes) {
    auto technique = MakeTechnique(102, 1, false); // CP, exp code 56
    Device.LCBoard = 1;
    instruments::TCmboIRange selector;
    selector.InitForTechnique(&List, technique.get(), &Device);
    EXPECT_EQ(State(&List, "1 pA"), 0);
    EXPECT_EQ(State(&List, "10 pA"), 0);
    // The entry just above the picoampere ranges is available on the same board, so the two zeros
    // before it come from the technique and not from LCBoard.
    EXPECT_EQ(State(&List, "10 nA"), 1);
    Device.LCBoard = 0;
    selector.Update();
    EXPECT_EQ(State(&List, "100 nA"), 0);
    EXPECT_EQ(List.currentText(), "1 A");
}

TEST_F(Selectors, PotentialRangeOfLimits) {
    instruments::TCmboERange selector;
    selector.InitForDevice(&List, nullptr, &Device);
    struct TCase {
        float Emin, Emax;
        const char* Text;
    };
    // Limits that equal an entry select that entry. The pair -3 and 3 equals none and gives +/-10
    // V, although the narrower +/-5 V would contain it.
    const TCase cases[] = {
        {-0.025f, 0.025f, "+/-25 mV"}, {0, 5, "0 V ; +5 V"}, {-3, 3, "+/-10 V"}, {-50, 50, "+/-50 V"}};
    for (const TCase& c : cases) {
        selector.ConvertToPCErange(c.Emin, c.Emax);
        EXPECT_EQ(List.currentText(), c.Text);
    }
    // A code is turned into limits and back, and must come out unchanged. Code 4 is left out
    // because it is the custom range, whose limits come from the user and not from a fixed table
    // entry.
    for (int32_t code : {0, 1, 2, 5, 6, 9, 10}) {
        selector.SelectCode(code);
        float emin = 0, emax = 0;
        selector.ConvertFromPCErange(emin, emax);
        selector.ConvertToPCErange(emin, emax);
        EXPECT_EQ(selector.ReadCode(), code);
    }
}

TEST_F(Selectors, BandwidthQualitySuffixes) {
    Device.Model = 5;
    instruments::TCmboBandwidth selector;
    selector.InitForDevice(&List, nullptr, &Device);
    EXPECT_EQ(List.currentText(), "5 - Medium speed");
    selector.SelectCode(7);
    EXPECT_EQ(List.currentText(), "7 - High speed");
    EXPECT_EQ(selector.ReadCode(), 7);
    EXPECT_EQ(selector.ReadFCode(), 7);
    // Index -1 means no selection in Qt, and the selector reports it as code -1.
    List.setCurrentIndex(-1);
    EXPECT_EQ(selector.ReadCode(), -1);

    // A fresh list with its own selector keeps the two models apart: model 5 adds a speed to the
    // number, model 12 shows the number alone.
    QComboBox& gen4 = *NewList();
    Device.Model = 12;
    instruments::TCmboBandwidth plain;
    plain.InitForDevice(&gen4, nullptr, &Device);
    EXPECT_EQ(gen4.currentText(), "7");
    EXPECT_EQ(gen4.count(), 9);
}

TEST_F(Selectors, HiddenListReadsTheTableDefault) {
    Device.AnFilter = false;
    instruments::TCmboFilter filter;
    filter.InitForDevice(&List, nullptr, &Device);
    EXPECT_TRUE(List.isHidden());
    EXPECT_EQ(List.count(), 0);
    // A hidden list has no entries to read, yet the selector answers with a usable code. This
    // differs from a visible list without selection, which gives -1.
    EXPECT_EQ(filter.ReadCode(), 1);
    // Connected later to a model with filters: shown again with fresh entries.
    Device.AnFilter = true;
    filter.Update();
    EXPECT_FALSE(List.isHidden());
    EXPECT_EQ(List.count(), 4);
    EXPECT_EQ(List.currentText(), "50 kHz");
    EXPECT_EQ(filter.ReadFCode(), 0);
}

TEST_F(Selectors, RunningChannelsFreezeTheList) {
    auto technique = MakeTechnique(101, 1);
    instruments::TCmboIRange selector;
    selector.InitForTechnique(&List, technique.get(), &Device);
    // Selected before the run starts, so that the last check can tell whether the refreshes kept
    // it.
    selector.SelectCode(7);
    Device.Running = true;
    Device.IRange = {{7, 0}};
    // During a run the refresh disables the list but ignores the new answer for code 7, so "1 mA"
    // still has state 1. The answer is applied by the first refresh after the run.
    selector.Update();
    EXPECT_FALSE(List.isEnabled());
    EXPECT_EQ(State(&List, "1 mA"), 1);
    Device.Running = false;
    selector.Update();
    EXPECT_TRUE(List.isEnabled());
    EXPECT_EQ(State(&List, "1 mA"), 0);
    EXPECT_EQ(List.currentText(), "1 mA"); // a selection survives a refresh
}

TEST_F(Selectors, CustomPotentialRangeThroughTheDialog) {
    auto technique = MakeTechnique(101, 1);
    Device.Model = 12;
    instruments::TCmboERange selector;
    selector.InitForTechnique(&List, technique.get(), &Device);
    EXPECT_EQ(List.currentText(), "+/-10 V");
    const int custom = List.findText("Custom");
    ASSERT_GE(custom, 0);

    // The dialog is modal and blocks inside the activated signal further down, so the code that
    // fills it in must be queued beforehand. It runs once the dialog's own event loop is turning,
    // when activeModalWidget can find the form.
    QTimer::singleShot(0, [] {
        auto* form = dynamic_cast<instruments::TfERangeFrm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        auto* emin = form->findChild<QDoubleSpinBox*>("EdtEmin");
        auto* emax = form->findChild<QDoubleSpinBox*>("EdtEmax");
        emin->setValue(-1);
        // setValue does not emit editingFinished, which Qt sends only when the user leaves the
        // field or presses Return, so the signal is sent by hand.
        emit emin->editingFinished();
        emax->setValue(1);
        emit emax->editingFinished();
        QTest::mouseClick(form->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    List.setCurrentIndex(custom);
    // setCurrentIndex does not emit activated either. The emit stands for the user's choice, and
    // it returns only after the dialog has been closed.
    emit List.activated(custom);
    const datafiles::TERangeDef& range = *technique->Settings->ERange;
    EXPECT_EQ(range.RangeIndex, 4);
    EXPECT_FLOAT_EQ(range.Emin, -1.0f);
    EXPECT_FLOAT_EQ(range.Emax, 1.0f);
    EXPECT_EQ(List.itemText(custom).toStdString(), "Custom: [-1V; 1V]");
    EXPECT_EQ(selector.ReadCode(), 4);
    // The refill must bring back the one custom entry, now with its limits in the text, and not
    // put a plain "Custom" beside it.
    selector.UpdateCmbo(true);
    int customs = 0;
    for (int i = 0; i < List.count(); ++i)
        customs += List.itemText(i).contains("Custom") ? 1 : 0;
    EXPECT_EQ(customs, 1);

    // Another entry becomes the range index.
    const int five = List.findText("+/-5 V");
    List.setCurrentIndex(five);
    emit List.activated(five);
    EXPECT_EQ(technique->Settings->ERange->RangeIndex, 1);
}

TEST_F(Selectors, FormsRefreshTheirSelectors) {
    auto technique = MakeTechnique(101, 1);
    std::unique_ptr<TTechniqueForm> form(CreateTechniqueForm(&Device, technique.get(), true));
    ASSERT_NE(form, nullptr);
    auto* range = Child<QComboBox>(form.get(), "cmbo_IRange");
    EXPECT_EQ(form->IRangeCmbo->ComboBox(), range);
    // Code 10 is "1 A". The form passes the refresh on to its own selectors, so the test never
    // calls one directly.
    Device.IRange = {{10, 0}};
    form->UpdateComboBox();
    EXPECT_EQ(State(range, "1 A"), 0);
    Device.Running = true;
    form->UpdateComboBox();
    EXPECT_FALSE(range->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(form.get(), "cmbo_Bandwidth")->isEnabled());
}

TEST_F(Selectors, OtherListsOfTheInstrumentDialogs) {
    Device.Ground = 1;
    Device.ElectrodeConnection = 2;
    instruments::TCmboIGround ground;
    ground.InitForDevice(&List, nullptr, &Device);
    EXPECT_EQ(List.currentText(), "Floating");
    QComboBox& connection = *NewList();
    instruments::TCmboElectConn electrodes;
    electrodes.InitForDevice(&connection, nullptr, &Device);
    EXPECT_EQ(connection.currentText(), "WE to Ground");
    // The instrument and the file number the connections differently: "WE to Ground" is 2 in
    // Device and 4 in the file, while file code 2 selects "+/-48V Control".
    EXPECT_EQ(electrodes.ReadFCode(), 4);
    electrodes.SelectFCode(2);
    EXPECT_EQ(connection.currentText(), "+/-48V Control");

    datafiles::TExperimentSettings experiment;
    experiment.RecordOptions.SetF32(datafiles::TRecordOptions::oEceMin, -2.5f);
    experiment.RecordOptions.SetF32(datafiles::TRecordOptions::oEceMax, 2.5f);
    QComboBox& ece = *NewList();
    instruments::TCmboCERange eceRange;
    eceRange.InitForExperiment(&ece, &experiment, &Device);
    EXPECT_EQ(ece.currentText(), "+/-10 V"); // the first filling comes before the experiment is known
    eceRange.UpdateCmbo(true);
    EXPECT_EQ(ece.currentText(), "+/-2.5 V");

    QComboBox& mode = *NewList();
    instruments::TCmboPotGalMode potGal;
    // With neither technique nor device the list is still filled and has a selection, but
    // "Galvanostatic" stays gray.
    potGal.InitForDevice(&mode, nullptr, nullptr);
    EXPECT_EQ(mode.currentText(), "Potentiostatic");
    EXPECT_EQ(State(&mode, "Galvanostatic"), 0);
}

} // namespace
} // namespace lu::editors::test

namespace lu::editors::test {
namespace {

// A connection that is not connected: every option gray, the lists that depend on the model shown.
TEST_F(Selectors, FormsOnAConnectionWithoutInstrument) {
    instruments::TDeviceComm comm;
    TDeviceCommFormDevice device(comm);
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(device.DeviceCode(), 255);
    EXPECT_FALSE(device.IsRunning());
    auto technique = MakeTechnique(101, 2);
    // Code 7 is "1 mA". The form must show a stored range even when its entry is gray, and reading
    // the form must give the same code back.
    Set(*technique, "I Range", 7);
    std::unique_ptr<TTechniqueForm> form(CreateTechniqueForm(&device, technique.get(), true));
    ASSERT_NE(form, nullptr);
    auto* range = Child<QComboBox>(form.get(), "cmbo_IRange");
    EXPECT_EQ(range->currentText(), "1 mA");
    EXPECT_EQ(State(range, "1 mA"), 0);
    form->UpdateComboBox();
    EXPECT_TRUE(range->isEnabled());
    EXPECT_TRUE(form->ReadParameters());
    EXPECT_EQ(Get(*technique, "I Range", 1), 7);
    instruments::TCmboFilter filter;
    filter.InitForDevice(&List, nullptr, &device);
    // Being unconnected is not the same as having no filters: the list stays visible with gray
    // entries, whereas AnFilter false hides it.
    EXPECT_FALSE(List.isHidden());
    EXPECT_EQ(State(&List, "50 kHz"), 0);
}

} // namespace
} // namespace lu::editors::test

namespace lu::editors::test {
namespace {

TEST_F(Selectors, ListAndSelectorMayGoInEitherOrder) {
    auto technique = MakeTechnique(101, 1);
    {
        auto* list = NewList();
        instruments::TCmboERange selector;
        selector.InitForTechnique(list, technique.get(), &Device);
        // The list goes first here, so the selector must notice the deletion and drop its pointer.
        // Update then has nothing to do, and ReadCode answers -1.
        delete list;
        EXPECT_EQ(selector.ComboBox(), nullptr);
        selector.Update();
        EXPECT_EQ(selector.ReadCode(), -1);
    }
    auto* list = NewList();
    {
        instruments::TCmboERange selector;
        selector.InitForTechnique(list, technique.get(), &Device);
    }
    // The selector is gone while the list and its entries remain. Had the connection survived,
    // activating "+/-5 V" would have stored range index 1 in place of 2.
    const int five = list->findText("+/-5 V");
    list->setCurrentIndex(five);
    emit list->activated(five); // nobody listens any more
    EXPECT_EQ(technique->Settings->ERange->RangeIndex, 2);
}

} // namespace
} // namespace lu::editors::test
