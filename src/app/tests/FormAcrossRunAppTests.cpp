// The technique form across the start and the end of its experiment's run: the browser's look at the run
// (once a second) keeps the form the user works in, with what is being typed or picked and a box the form
// opened; only the instrument selectors, locked while running, follow the run.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAbstractItemView>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"
#include "editors/FormValues.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"
#include "techniques/model/ExperimentFiles.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

using lu::test::PumpUntil;

class FormAcrossRunApp : public AppTest {
protected:
    experiments::TBrowser& Browser() { return *Program->MainForm().Browser(); }
    editors::TTechniqueForm* ShownForm() { return Browser().RightFrame()->TechFrame()->Form(); }

    // The simulated clock moved on until the run has ended by itself (its steps done).
    void ClockToTheRunsEnd(experiments::TExperiment& e) {
        for (double step = 0.5; e.IsRunning() && step < 1e5; step *= 2) {
            ASSERT_EQ(lu::test::SimCtl().AdvanceClock(step), 0);
            PumpUntil([&] { return !e.IsRunning(); }, 200);
        }
        ASSERT_FALSE(e.IsRunning()) << "the run does not end";
    }

    // The value of the technique's parameter of that title in its first step.
    static double ParameterValue(const techniques::TTechnique& t, const char* title) {
        const catalogue::TFileParameters& p = *t.FileParams;
        const int32_t slot = catalogue::TechniqueTables().OwnSlot(p.ExpCode(), title);
        EXPECT_GE(slot, 0) << title;
        return slot < 0 ? -1 : editors::NumberOf(p.GetValue(slot, 0));
    }

    // The form read back as a user has it read: the Techniques node clicked.
    void LeaveTheForm() { UserClickTreeItem(Browser().Tree(), Browser().CurSelection().TechsNode); }
};

// During an OCV's run the user types a recording interval and has not confirmed it when the run ends: the
// browser's look at the run leaves the text in its box, and Return then confirms it into the technique.
TEST_F(FormAcrossRunApp, AValueTypedButNotConfirmedOutlivesTheRunsEnd) {
    experiments::TExperiment* e = RunOcvOnASteppedClock("2", "typed.kxr");
    ASSERT_NE(e, nullptr);
    experiments::TBrowser& browser = Browser();
    browser.FollowRunState();
    QPointer<editors::TTechniqueForm> form = ShownForm();
    ASSERT_FALSE(form.isNull());
    auto* interval = Find<foundation::TNumEdit>(form, "ne_RecordEveryDTr");
    ASSERT_NE(interval, nullptr);
    QTest::mouseClick(interval, Qt::LeftButton, {}, QPoint(5, interval->height() / 2));
    QPointer<QWidget> box = interval->Editor();
    ASSERT_FALSE(box.isNull()) << "the interval opened no box";
    UserType(box, QStringLiteral("0.25"));

    ClockToTheRunsEnd(*e);
    ASSERT_FALSE(HasFatalFailure());
    browser.FollowRunState(); // the look of the next second
    EXPECT_FALSE(browser.RunStateBehind());
    ASSERT_FALSE(form.isNull()) << "the form was made anew under the typing";
    EXPECT_EQ(ShownForm(), form.data());
    ASSERT_FALSE(box.isNull()) << "the box with the typed text is gone";
    auto* line = qobject_cast<QLineEdit*>(box.data());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("0.25"));

    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    LeaveTheForm();
    EXPECT_DOUBLE_EQ(ParameterValue(*e->Technique(0), "dtR (s)"), 0.25);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// During an OCV's run the user opens the list of the rest's time unit; the run ends while it is open: the
// list stays open, and the unit then picked in it is the technique's.
TEST_F(FormAcrossRunApp, AListOpenAtTheRunsEndKeepsItsPick) {
    experiments::TExperiment* e = RunOcvOnASteppedClock("2", "listed.kxr");
    ASSERT_NE(e, nullptr);
    experiments::TBrowser& browser = Browser();
    browser.FollowRunState();
    QPointer<editors::TTechniqueForm> form = ShownForm();
    ASSERT_FALSE(form.isNull());
    auto* rest = Find<editors::TTimeEditCombo>(form, "tecmbo_Duration");
    ASSERT_NE(rest, nullptr);
    QPointer<QComboBox> units = rest->UnitList();
    ASSERT_FALSE(units.isNull());
    const int minutes = units->findText(QStringLiteral("min"));
    ASSERT_GE(minutes, 0);
    ASSERT_NE(units->currentIndex(), minutes);
    units->setFocus();
    QTest::mouseClick(units, Qt::LeftButton);
    if (!units->view()->isVisible()) units->showPopup();
    ASSERT_TRUE(units->view()->isVisible()) << "the list did not open";

    ClockToTheRunsEnd(*e);
    ASSERT_FALSE(HasFatalFailure());
    browser.FollowRunState();
    ASSERT_FALSE(form.isNull()) << "the form was made anew under the open list";
    ASSERT_FALSE(units.isNull()) << "the open list is gone";
    EXPECT_EQ(ShownForm(), form.data());
    ASSERT_TRUE(units->view()->isVisible()) << "the list closed without a pick";

    UserPick(units, QStringLiteral("min"));
    ASSERT_FALSE(HasFatalFailure());
    LeaveTheForm();
    EXPECT_EQ(ParameterValue(*e->Technique(0), "tR unit"), rest->GetTimeUnit());
    EXPECT_EQ(units->currentIndex(), minutes);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// During a CA's run the user asks for another step: the form's box tells that a run forbids it, and the run
// ends while the box is open. The form that opened the box is still the one shown when the box is answered,
// and a step asked for then is added.
TEST_F(FormAcrossRunApp, ABoxOpenedFromTheFormOutlivesTheRunsEnd) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_NE(ShowTechniqueForm(0), nullptr);
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    ASSERT_TRUE(PumpUntil([&] { return run->isEnabled(); }, 5000));
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/boxed.kxr");
        UserClick(run);
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    browser.FollowRunState();
    QPointer<editors::TTechniqueForm> form = ShownForm();
    ASSERT_FALSE(form.isNull());
    auto* add = Find<QToolButton>(form, "SpeedButtonAdd");
    ASSERT_NE(add, nullptr);
    const int32_t steps = form->GetNbSteps();

    bool ended = false;
    Boxes.OnShown([&](const std::string&) {
        // While the box is open (its event loop turning), the run ends and the browser looks at it.
        ClockToTheRunsEnd(e);
        browser.FollowRunState();
        ended = !e.IsRunning();
    });
    UserClick(add);
    Boxes.OnShown({});
    EXPECT_TRUE(ended);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Operation not allowed : experiment is still running !"});
    Boxes.Clear();
    ASSERT_FALSE(form.isNull()) << "the form that opened the box was freed under it";
    EXPECT_EQ(ShownForm(), form.data());
    EXPECT_FALSE(browser.RunStateBehind());

    UserClick(add);
    EXPECT_EQ(form->GetNbSteps(), steps + 1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Every form kind of the registry that the technique tree offers, each in an experiment a user builds around
// its technique (after an OCV when it records no file; on both channels for a pair or a stack): its form
// keeps every widget across the run's start and end (Run, then Stop, each followed by the browser's look at
// the run), while its instrument selectors are locked during the run only.
class FormAcrossRunSweepApp : public FormAcrossRunApp, public ::testing::WithParamInterface<int> {
protected:
    static constexpr int32_t kOcvTechID = catalogue::techid::OCV;

    // The techniques the tree offers, in its order.
    std::set<int32_t> OfferedTechniques() {
        std::set<int32_t> offered;
        Browser().ForceSelection(browsernodeTechniques);
        for (QTreeWidgetItemIterator it(Browser().TechSelPane()->Tree()); *it; ++it)
            if (experiments::TfTechniqueSelection::TechIDOf(*it) >= 0 &&
                experiments::TfTechniqueSelection::IsNodeEnabled(*it))
                offered.insert(experiments::TfTechniqueSelection::TechIDOf(*it));
        return offered;
    }

    // The technique `id` in the experiment as a user builds it around the technique; the position of its
    // form.
    int BuildExperiment(int32_t id) {
        experiments::TBrowser& browser = Browser();
        experiments::TExperiment& e = *browser.GetCurExperiment();
        browser.ForceSelection(browsernodeTechniques);
        EXPECT_TRUE(browser.RemoveTechniques());
        EXPECT_TRUE(AddTechniqueFromTree(id));
        int position = 0;
        const auto recordsAFile = [&] {
            for (int32_t i = 0; i < e.Techniques().Count(); ++i)
                if (!techniques::RecordsNoFile(e.Techniques().GetItem(i)->GetExpCode())) return true;
            return false;
        };
        if (!recordsAFile() && e.Techniques().Count() > 1) {
            EXPECT_TRUE(AddTechniqueFromTree(kOcvTechID));
        } else if (!recordsAFile()) {
            EXPECT_TRUE(browser.RemoveTechniques());
            EXPECT_TRUE(AddTechniqueFromTree(kOcvTechID));
            EXPECT_TRUE(AddTechniqueFromTree(id));
            position = 1;
        }
        browser.ForceSelection(browsernodeDevice);
        auto* channels = Find<QListWidget>(browser.DeviceSelPane(), "lstChannels");
        UserCheckItem(channels, channels->model()->index(1, 0), e.IsStackOrBipotExperiment());
        UserPick(Find<QComboBox>(browser.DeviceSelPane(), "cmbMaster"), QStringLiteral("1"));
        return position;
    }

    // The form and every widget in it.
    static std::vector<const QWidget*> WidgetsOf(editors::TTechniqueForm* form) {
        std::vector<const QWidget*> widgets{form};
        for (const QWidget* w : form->findChildren<QWidget*>())
            widgets.push_back(w);
        std::sort(widgets.begin(), widgets.end());
        return widgets;
    }

    // What the form shows, widget by widget in the order of its widget tree: shown or hidden, enabled or
    // greyed, and what a shown field holds (a list's entries and choice, a number, a box ticked, a text).
    static std::vector<std::string> Shot(const QWidget* form) {
        std::vector<std::string> rows;
        for (const QWidget* w : form->findChildren<QWidget*>()) {
            // The window of a list's entries comes with the list's first opening.
            bool popup = false;
            for (const QWidget* p = w; p && p != form; p = p->parentWidget())
                popup = popup || p->isWindow();
            if (popup) continue;
            std::string row = std::string(w->metaObject()->className()) + " " +
                              w->objectName().toStdString() + (w->isVisibleTo(form) ? " shown" : " hidden") +
                              (w->isEnabledTo(form) ? " enabled" : " greyed");
            if (!w->isVisibleTo(form)) {
                // a hidden control shows nothing
                row = std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() +
                      " hidden";
            } else if (const auto* n = dynamic_cast<const foundation::TNumEdit*>(w)) {
                row += " value " + std::to_string(n->Value());
            } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
                row += " [";
                for (int i = 0; i < c->count(); ++i)
                    row += (i ? "|" : "") + c->itemText(i).toStdString();
                row += "] " + c->currentText().toStdString();
            } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
                row += " " + b->text().toStdString() + (b->isCheckable() && b->isChecked() ? " ticked" : "");
            } else if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
                row += " " + e->text().toStdString();
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The widget's name in a row of Shot.
    static std::string Name(const std::string& row) {
        const size_t from = row.find(' ') + 1;
        return row.substr(from, row.find(' ', from) - from);
    }

    // Where a form made during a run shows otherwise than the form kept from before it, and why (form
    // kind, widget).
    static const std::map<std::pair<std::string, std::string>, std::string>& FreshFormRules() {
        static const std::map<std::pair<std::string, std::string>, std::string> rules = {
            // The form follows the variant only while nothing runs: made during a run it leaves the fast
            // variant's Average open, which the form kept from before the run shows greyed.
            {{"TfTechniqueFrm_CVANALOG", "cbAverage"}, "a form made while running leaves Average open"},
        };
        return rules;
    }

    // The rows of the shown form unlike those of a form made now for its technique, running or not.
    static std::string UnlikeAFreshForm(experiments::TExperiment& e, editors::TTechniqueForm* form,
                                        bool running) {
        experiments::TTechFrame fresh;
        fresh.DisplayTechnique(&e, form->Technique, running);
        if (!fresh.Form()) return "no fresh form";
        const std::vector<std::string> shown = Shot(form), made = Shot(fresh.Form());
        std::string unlike;
        if (shown.size() != made.size()) {
            std::multiset<std::string> onlyShown(shown.begin(), shown.end());
            for (const std::string& row : made)
                if (const auto it = onlyShown.find(row); it != onlyShown.end()) onlyShown.erase(it);
            for (const std::string& row : onlyShown)
                unlike += "\n    shown only " + row;
            return unlike + "\n    (" + std::to_string(shown.size()) + " widgets, a fresh form " +
                   std::to_string(made.size()) + ")";
        }
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != made[i] && !FreshFormRules().count({form->FormClassName(), Name(shown[i])}))
                unlike += "\n    shown " + shown[i] + "\n    fresh " + made[i];
        return unlike;
    }

    // The selectors' lists whose enabled state is not `enabled`, by name.
    static std::string SelectorsNot(editors::TTechniqueForm* form, bool enabled) {
        std::string wrong;
        for (instruments::TCmboManager* selector : form->Selectors())
            if (const QComboBox* list = selector->ComboBox(); list && list->isEnabled() != enabled)
                wrong += " " + list->objectName().toStdString();
        return wrong;
    }

    static constexpr int32_t browsernodeDevice = experiments::browsernode::Device;
    static constexpr int32_t browsernodeTechniques = experiments::browsernode::Techniques;
};

// The default simulated instrument in four groups of form kinds, then the kinds only the fixed-range
// series with its linear-scan boards offers, then the multiplexer's two (on a multiplexer board, its
// electrodes chosen).
constexpr int kSweepGroups = 4;
constexpr int kFixedRangeGroup = kSweepGroups;
constexpr int kMultiplexerGroup = kSweepGroups + 1;

// The form kinds only the instruments of the two last groups offer, and those the tree offers on none of the
// simulated instruments (the optical ones and CV 126).
const std::set<std::string> kFixedRangeKinds = {"TfTechniqueFrm_CVANALOG"};
const std::set<std::string> kMultiplexerKinds = {"TfTechniqueFrm_MUX", "TfTechniqueFrm_MUXLOOP"};
const std::set<std::string> kUnofferedKinds = {"TfTechniqueFrm_ABS", "TfTechniqueFrm_ABSFLUO",
                                               "TfTechniqueFrm_CVA", "TfTechniqueFrm_DABS",
                                               "TfTechniqueFrm_FLUO"};

TEST_P(FormAcrossRunSweepApp, EveryFormKeepsItsWidgetsAcrossTheRunWhileItsSelectorsFollowIt) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    const int group = GetParam();
    if (group == kFixedRangeGroup) {
        ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 16), 0);
        PlugLinearScanBoards({0, 1});
    } else if (group == kMultiplexerGroup) {
        PlugMultiplexerBoard();
        WritePlateMatrix(Tmp);
    }
    ASSERT_FALSE(HasFatalFailure());
    Start();
    ShowMainWindow();
    // The multiplexer runs on one channel.
    ConnectSimulator(group == kMultiplexerGroup ? std::vector<int>{1} : std::vector<int>{1, 2});
    ASSERT_FALSE(HasFatalFailure());
    Boxes.AllowUnscripted();
    experiments::TBrowser& browser = Browser();
    experiments::TExperiment& e = *browser.GetCurExperiment();
    std::set<int32_t> offered = OfferedTechniques();
    // The closing loop comes with the multiplexer, never from the tree.
    if (offered.count(catalogue::techid::MUX)) offered.insert(catalogue::techid::MUXLOOP);
    // Each form kind once, by the first technique of the registry the tree offers for it.
    std::map<std::string, int32_t> kinds;
    std::set<std::string> unoffered;
    for (const editors::TTechniqueFormList::TFormDef& def : editors::TechniqueFormList().FormDefs())
        if (offered.count(def.TechID) && !kinds.count(def.FormClass.Name))
            kinds[def.FormClass.Name] = def.TechID;
    for (const editors::TTechniqueFormList::TFormDef& def : editors::TechniqueFormList().FormDefs())
        if (!kinds.count(def.FormClass.Name)) unoffered.insert(def.FormClass.Name);
    if (group < kSweepGroups) {
        std::set<std::string> expected = kUnofferedKinds;
        expected.insert(kFixedRangeKinds.begin(), kFixedRangeKinds.end());
        expected.insert(kMultiplexerKinds.begin(), kMultiplexerKinds.end());
        EXPECT_EQ(unoffered, expected) << "the form kinds the default instrument does not offer";
    } else {
        for (const std::string& kind : group == kFixedRangeGroup ? kFixedRangeKinds : kMultiplexerKinds) {
            EXPECT_TRUE(kinds.count(kind)) << kind << " is not offered";
        }
    }
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    auto* stop = Find<QPushButton>(&Program->MainForm(), "sbtnStop");
    int swept = 0, k = 0;
    std::vector<std::string> faults, notRun;
    for (const auto& [name, id] : kinds) {
        const bool ours = group < kSweepGroups        ? k++ % kSweepGroups == group
                          : group == kFixedRangeGroup ? kFixedRangeKinds.count(name) != 0
                                                      : kMultiplexerKinds.count(name) != 0;
        if (!ours) continue;
        SCOPED_TRACE(name);
        int position = 0;
        if (group == kMultiplexerGroup) {
            // The multiplexer opens the sequence and brings its closing loop; an OCV goes between.
            browser.ForceSelection(browsernodeTechniques);
            EXPECT_TRUE(browser.RemoveTechniques());
            EXPECT_TRUE(AddTechniqueFromTree(catalogue::techid::MUX));
            EXPECT_TRUE(AddTechniqueFromTree(kOcvTechID));
            ASSERT_EQ(e.TechniqueCount(), 3);
            SelectThePlatesElectrodes(ShowTechniqueForm(0));
            ASSERT_FALSE(HasFatalFailure());
            for (int32_t i = 0; i < e.TechniqueCount(); ++i)
                if (e.Technique(i)->GetTechID() == id) position = i;
        } else {
            position = BuildExperiment(id);
        }
        editors::TTechniqueForm* form = ShowTechniqueForm(position);
        ASSERT_NE(form, nullptr);
        ASSERT_STREQ(form->FormClassName(), name.c_str());
        std::vector<const QWidget*> widgets = WidgetsOf(form);
        if (!PumpUntil([&] { return run->isEnabled(); }, 5000)) {
            notRun.push_back(name + ": Run stays disabled");
            continue;
        }
        Boxes.Clear();
        Boxes.Answer({platform::IDYES}); // a run that asks first goes on
        {
            lu::test::TOneSaveAnswer save(Tmp.Root() + "data/" + std::to_string(id) + ".kxr");
            UserClick(run);
        }
        if (!e.IsRunning()) {
            notRun.push_back(name + ": " + ::testing::PrintToString(Boxes.Texts()));
            continue;
        }
        ++swept;
        // The form made anew is told, and the next look is at the new one.
        const auto look = [&](const char* when, bool running) {
            browser.FollowRunState();
            if (ShownForm() != form) {
                faults.push_back(name + ": the form was made anew at the run's " + when);
                form = ShownForm();
                if (!form) return;
                widgets = WidgetsOf(form);
            }
            if (WidgetsOf(form) != widgets) faults.push_back(name + ": widgets changed at the run's " + when);
            if (const std::string wrong = SelectorsNot(form, !running); !wrong.empty())
                faults.push_back(name + ": at the run's " + when + (running ? " unlocked:" : " locked:") +
                                 wrong);
            if (const std::string unlike = UnlikeAFreshForm(e, form, running); !unlike.empty())
                faults.push_back(name + ": at the run's " + when + " unlike a fresh form:" + unlike);
        };
        look("start", true);
        UserClick(stop);
        ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 30000)) << "the run does not end";
        if (form) look("end", false);
    }
    EXPECT_GT(swept, 0);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults over " << swept << " form kinds:\n"
                                << ::testing::PrintToString(faults);
    EXPECT_TRUE(notRun.empty()) << ::testing::PrintToString(notRun);
    RecordProperty("Swept", swept);
}

INSTANTIATE_TEST_SUITE_P(FormGroups, FormAcrossRunSweepApp, ::testing::Range(0, kMultiplexerGroup + 1));

} // namespace
} // namespace lu::app::test
