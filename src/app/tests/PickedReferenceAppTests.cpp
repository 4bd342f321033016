// What a user picks in a technique's form is what the technique stores and sends: a list of three
// potential references keeps its third one through the node left and taken again, the run, and the
// settings of the data file the run wrote loaded back.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QComboBox>
#include <QTreeWidget>

#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"
#include "techniques/model/KernelParameters.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

constexpr int32_t kSpeisTechID = 113;

class PickedReferenceApp : public AppTest {
protected:
    // The node of the current experiment's device clicked, then its technique node again: the form shown
    // afresh.
    editors::TTechniqueForm* LeaveAndComeBack() {
        experiments::TBrowser& browser = *Program->MainForm().Browser();
        experiments::TBrowserSelection selection;
        std::string reason;
        EXPECT_TRUE(browser.GetCurSelection(selection, reason)) << reason;
        UserClickTreeItem(browser.Tree(), selection.DeviceNode);
        Pump(20);
        return ShowTechniqueForm(0);
    }
    static std::string Shown(editors::TTechniqueForm* form, const char* list) {
        auto* box = form ? form->findChild<QComboBox*>(QString::fromLatin1(list)) : nullptr;
        return box ? box->currentText().toStdString() : std::string("(no ") + list + ")";
    }
};

// SPEIS added from the tree, "Eoc" picked in the references of Ei and Ef: both show "Eoc" when the node is
// taken again, the run sends the code of Eoc (2) for both, and the settings of the data file it wrote,
// loaded back with "Load Settings...", show "Eoc" again.
TEST_F(PickedReferenceApp, SpeisFinalPotentialVersusEocStaysEocUpToTheInstrument) {
    lu::test::SimCtl().SetClockSpeed(2000.0);
    experiments::TBrowser& browser = StartWithTechniques({kSpeisTechID});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    editors::TTechniqueForm* form = ShowTechniqueForm(0);
    ASSERT_NE(form, nullptr);
    const char* const lists[] = {"cmboEiVSEUnit", "cmboEfVSEUnit"};
    for (const char* list : lists) {
        auto* box = form->findChild<QComboBox*>(QString::fromLatin1(list));
        ASSERT_NE(box, nullptr) << list;
        const int eoc = box->findText(QStringLiteral("Eoc"));
        ASSERT_GE(eoc, 0) << list;
        // Another reference first, so that "Eoc" is a pick whatever the factory value.
        UserPickRowByKeys(*box, eoc == 0 ? 1 : 0);
        UserPickRowByKeys(*box, eoc);
        EXPECT_EQ(box->currentText().toStdString(), "Eoc") << list;
    }
    form = LeaveAndComeBack();
    for (const char* list : lists)
        EXPECT_EQ(Shown(form, list), "Eoc") << list << " after the node was taken again";

    const std::vector<std::string> files = RunToItsEnd(e, "speis.kxr");
    ASSERT_FALSE(files.empty());
    techniques::TTechnique& speis = *e.Techniques().GetItem(0);
    ASSERT_NE(speis.RefKernelParams, nullptr);
    for (const char* name : {"vs_initial", "vs_final"}) {
        const int index = speis.RefKernelParams->IndexOf(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(speis.RefKernelParams->Parameter(index).Values.at(0).I, 2) << name;
    }
    // The settings of the data file loaded back (another reference picked before, which they replace).
    form = ShowTechniqueForm(0);
    ASSERT_NE(form, nullptr);
    for (const char* list : lists)
        UserPickRowByKeys(*form->findChild<QComboBox*>(QString::fromLatin1(list)), 0);
    QAction* load = nullptr;
    for (QAction* a : Program->MainForm().findChildren<QAction*>())
        if (a->text() == QStringLiteral("Load Settings...")) load = a;
    ASSERT_NE(load, nullptr);
    {
        TOneFileChooser chooser(files.front());
        load->trigger();
        Pump(50);
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    form = LeaveAndComeBack();
    for (const char* list : lists)
        EXPECT_EQ(Shown(form, list), "Eoc") << list << " after the settings were loaded";
}

} // namespace
} // namespace lu::app::test
