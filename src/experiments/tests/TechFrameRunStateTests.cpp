// The technique frame following its experiment's run in place: every form of the registry keeps its widgets,
// and what is greyed in it is what is greyed in a form made for that state.
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ExperimentFixture.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/LuUtils.h"

namespace lu::experiments::test {
namespace {

// Each widget of the form by its place in the widget tree (class and name), with whether it is enabled.
std::map<std::string, bool> EnabledStates(const QWidget* form) {
    std::map<std::string, bool> states;
    for (const QWidget* w : form->findChildren<QWidget*>()) {
        std::string path;
        for (const QWidget* p = w; p && p != form; p = p->parentWidget())
            path =
                std::string(p->metaObject()->className()) + ":" + p->objectName().toStdString() + "/" + path;
        // Widgets alike under one parent stand apart by their order.
        while (states.count(path))
            path += "+";
        states[path] = w->isEnabled();
    }
    return states;
}

class TechFrameRunStateTest : public ExperimentTest {
protected:
    void SetUp() override {
        ExperimentTest::SetUp();
        foundation::AppClosing = false;
        editors::InitialiseTechniqueForms();
    }
};

TEST_F(TechFrameRunStateTest, EveryFormFollowsTheRunInPlaceAsAFormMadeForItsState) {
    int forms = 0, locking = 0;
    std::vector<std::string> faults, notAdded;
    for (const editors::TTechniqueFormList::TFormDef& def : editors::TechniqueFormList().FormDefs()) {
        SCOPED_TRACE(def.FormClass.Name);
        TExperiment e;
        if (!e.AddTechnique(def.TechID) || e.TechniqueCount() != 1) {
            notAdded.push_back(def.FormClass.Name);
            continue;
        }
        techniques::TTechnique* technique = e.Techniques().GetItem(0);
        TTechFrame frame;
        frame.DisplayTechnique(&e, technique, true);
        ASSERT_NE(frame.Form(), nullptr);
        const std::map<std::string, bool> running = EnabledStates(frame.Form());
        frame.DisplayTechnique(&e, technique, false);
        ASSERT_NE(frame.Form(), nullptr);
        const std::map<std::string, bool> stopped = EnabledStates(frame.Form());
        QPointer<editors::TTechniqueForm> form = frame.Form();
        const QList<QWidget*> widgets = form->findChildren<QWidget*>();
        ++forms;
        locking += running != stopped; // a form with instrument selectors greys them for the run
        const std::string name = def.FormClass.Name;
        frame.FollowRunState(true);
        if (frame.Form() != form || form->findChildren<QWidget*>() != widgets)
            faults.push_back(name + ": made anew at the start");
        else if (EnabledStates(form) != running)
            faults.push_back(name + ": greyed otherwise than a form made for the run");
        frame.FollowRunState(false);
        if (frame.Form() != form || form->findChildren<QWidget*>() != widgets)
            faults.push_back(name + ": made anew at the end");
        else if (EnabledStates(form) != stopped)
            faults.push_back(name + ": greyed otherwise than a form made after the run");
    }
    EXPECT_TRUE(notAdded.empty()) << ::testing::PrintToString(notAdded);
    EXPECT_EQ(forms, static_cast<int>(editors::TechniqueFormList().FormDefs().size()));
    EXPECT_GT(locking, forms / 2) << "few forms differ with the run: the comparison shows little";
    RecordProperty("Locking", locking);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << forms << ":\n"
                                << ::testing::PrintToString(faults);
}

} // namespace
} // namespace lu::experiments::test
