// The graph properties dialog on a chart form: controls set by name, OK and Cancel, the chart's
// command around it and the one dialog's lifetime.
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include "GraphWindowTestSupport.h"
#include "foundation/RefElectrodes.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/TeeGraph.h"

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

// Counts the calls a chart makes to its host, so a test can tell whether OK saved and refilled
// once or Cancel did nothing. SaveGraphStyles() answers true, so the chart sees each save as done.
class THost : public IGraphWindowHost {
public:
    int Saved = 0;
    int Refilled = 0;
    bool SaveGraphStyles() override {
        ++Saved;
        return true;
    }
    void FillRepresentationList() override { ++Refilled; }
};

// Finds a control by its object name at any depth below w. EXPECT_NE only records a wrong name and
// goes on, as ASSERT_NE needs a void function, so the result can still be null while most callers
// use it straight away: names here must match the form exactly.
template <class T> T* Child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Each test starts with a chart holding three file traces, f0.kxr to f2.kxr, and an empty style
// list. The user settings and the style list are global, so they are put back or emptied
// afterwards and no test sees what another one stored.
class GraphPropertiesWinTest : public ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        lu::foundation::InitRefElectrodes();
        // A copy of the settings, taken before a test can press OK and change them; TearDown
        // writes it back.
        Saved = lu::foundation::UserSettings();
        GraphSetupList().Clear();
        Graph = std::make_unique<TTeeGraph>(nullptr, &Host);
        Graph->resize(600, 400);
        for (int i = 0; i < 3; ++i) {
            const std::string path = WriteTimeEweFile(Folder, "f" + std::to_string(i) + ".kxr", 20);
            ASSERT_NE(ShowFileTrace(Graph.get(), path, kTimeVar, kEweVar), nullptr);
        }
        Graph->RefreshEnabled = true;
        // Building the chart may already have called the host. The counts start from zero here so
        // that tests see only the calls of their own commands.
        Host.Saved = Host.Refilled = 0;
    }
    // Returns a copy, which stays as it was when later commands change the chart. Tests that
    // compare before and after rely on this; Controler()->Current() is used where only the present
    // state matters.
    TGraphSetup ChartSetup() {
        TGraphSetup s;
        Graph->Controler()->GetSetup(s);
        return s;
    }
    void TearDown() override {
        // The bound handler holds references to the arguments of a RunCommand() that has returned,
        // so it is dropped before anything else is taken down.
        GraphWinServices().GraphPropertiesModal.Unbind();
        Graph.reset();
        GraphSetupList().Clear();
        lu::foundation::UserSettings() = Saved;
        ChartFixture::TearDown();
    }
    // Opens the chart's command; `act` works on the open dialog, then OK (or Cancel) is pressed.
    void RunCommand(const std::function<void(TGraphPropertiesWin&)>& act, const char* button = "bOK",
                    bool chart3D = false) {
        // The handler is called in place of the modal wait: it edits the controls, presses the
        // button and returns the dialog's result. It captures act and button by reference, which
        // works because they live until RunCommand() returns and the command runs inside
        // trigger().
        GraphWinServices().GraphPropertiesModal.Bind([&](TGraphPropertiesWin& w) {
            // The same dialog object serves every opening, so the result of the previous one would
            // still be there. Starting from 0, which is QDialog::Rejected, only a press of OK that
            // succeeds can give Accepted.
            w.setResult(0);
            RefreshDuringDialog = Graph->RefreshEnabled;
            act(w);
            // With a null button, act has to close the dialog itself, as the Escape test does.
            if (button) Child<QPushButton>(w, button)->click();
            return w.result();
        });
        // The 2D and 3D menus each have their own action, under different object names, for the
        // same dialog.
        QAction* action = (chart3D ? Graph->PopupMnu3D() : Graph->PopupMnu2D())
                              ->findChild<QAction*>(chart3D ? "mnuGraphProperties3D" : "mnuGraphProperties");
        ASSERT_NE(action, nullptr);
        action->trigger();
    }

    // Declared before Graph, which keeps a pointer to it: members are destroyed in reverse order,
    // so the host outlives the chart.
    THost Host;
    std::unique_ptr<TTeeGraph> Graph;
    lu::foundation::TUserSettings Saved;
    // Starts true, so an expectation of false holds only if the handler really ran and saw
    // refreshing switched off.
    bool RefreshDuringDialog = true;
};

TEST_F(GraphPropertiesWinTest, OkAppliesTheEditedSetupToTheChart) {
    RunCommand([&](TGraphPropertiesWin& w) {
        auto* list = Child<QListWidget>(w, "lstTracesList");
        // The list has 32 rows however many traces are loaded. A row with a trace shows number,
        // caption and file, and an empty one only its number: row 3 reads "4" as just three files
        // are loaded. A failed ASSERT leaves this lambda only, and OK is still pressed.
        ASSERT_EQ(list->count(), 32);
        EXPECT_EQ(list->item(0)->text().toStdString(),
                  "1  -  " + Graph->Traces()->At(0)->GetCaption() + " (f0.kxr)");
        EXPECT_EQ(list->item(3)->text(), "4");
        EXPECT_EQ(list->item(31)->text(), "32");
        EXPECT_TRUE(Child<QRadioButton>(w, "rbtnProperties")->isChecked());
        EXPECT_FALSE(Child<QRadioButton>(w, "rbtnGraphStyles")->isEnabled()); // no styles at all

        // The trace edits below go to the selected row; row 1 is Traces[1] in the setup and
        // plottable 1 on the chart.
        list->setCurrentRow(1);
        Child<QComboBox>(w, "cbTraceStyle")->setCurrentIndex(2);
        auto* lineColor = Child<QComboBox>(w, "cmboLineColor");
        lineColor->setCurrentIndex(lineColor->findText("Red"));
        // Nothing has touched the marker colour yet: it follows the line colour when that one is
        // chosen. This is why both colours are expected to be red after OK.
        EXPECT_EQ(Child<QComboBox>(w, "cmboMarkerColor")->currentText(), "Red");
        // The position in this list is not the stored value: item 4 is saved as PointsStyle 10.
        Child<QComboBox>(w, "cbMarkersStyle")->setCurrentIndex(4); // left triangle
        EXPECT_FALSE(Child<QCheckBox>(w, "cbUndersampling")->isEnabled());

        Child<QCheckBox>(w, "ckbXscale")->setChecked(true);
        Child<QLineEdit>(w, "edtXmin")->setText("1");
        Child<QLineEdit>(w, "edtXmax")->setText("100");
        Child<QCheckBox>(w, "ckbXprocess")->setChecked(true);
        // Position and stored value differ here too: item 7 is saved as ProcessID 8. The current
        // unit's divisor below is stored as its position, 3.
        Child<QComboBox>(w, "cmboXprocess")->setCurrentIndex(7); // logarithmic spacing
        Child<QCheckBox>(w, "cbI")->setChecked(true);
        Child<QComboBox>(w, "cmbo_unit_I_div")->setCurrentIndex(3); // cm²
        Child<QCheckBox>(w, "cbTitleVisible")->setChecked(true);
        Child<QLineEdit>(w, "EdTitle")->setText("My title");
        Child<QComboBox>(w, "cbLegendPosition")->setCurrentIndex(3); // bottom
    });
    // The chart does not refresh while the dialog is open, and the command switches refreshing on
    // again when it ends.
    EXPECT_FALSE(RefreshDuringDialog);
    EXPECT_TRUE(Graph->RefreshEnabled);
    EXPECT_EQ(Host.Saved, 1);
    EXPECT_EQ(Host.Refilled, 1);
    const TGraphSetup& s = Graph->Controler()->Current();
    // Colours are stored with red in the lowest byte, so 0x0000FF is red and not blue; the pen
    // colour checked further down confirms it.
    EXPECT_EQ(s.Traces[1].Line.LineColor, 0x0000FFu);
    EXPECT_EQ(s.Traces[1].Line.PointsColor, 0x0000FFu);
    EXPECT_EQ(s.Traces[1].Line.PointsStyle, 10);
    EXPECT_EQ(s.Traces[1].Line.DrawPoints, 1);
    EXPECT_EQ(s.XAxis.ProcessID, 8);
    EXPECT_EQ(s.XAxis.AutoScale, 0); // the scale typed stays, through the new process too
    EXPECT_EQ(s.XAxis.AutoScroll, 0);
    EXPECT_EQ(s.Units.Use_unit_I, 1);
    EXPECT_EQ(s.Units.Unit_I_div, 3);
    EXPECT_EQ(s.Style.Text.Str(), "My title");
    EXPECT_EQ(s.Look.LegendDockPosition, 3);
    auto* graph = qobject_cast<QCPGraph*>(Graph->DataChart2D()->plottable(1));
    ASSERT_NE(graph, nullptr);
    // QCustomPlot has no built-in left triangle, so this marker is drawn from a custom shape.
    EXPECT_EQ(graph->scatterStyle().shape(), QCPScatterStyle::ssCustom);
    EXPECT_EQ(graph->pen().color(), QColor(Qt::red));
    EXPECT_EQ(Graph->DataChart2D()->xAxis->range(), QCPRange(1, 100));
}

// Each change of the values shown (a process, a unit, OCV points hidden, the equal scale, the current
// convention) rebuilds the traces: the Y1 scale typed by hand keeps its bounds, and the X axis, which
// follows the data, is scaled to the rebuilt points.
TEST_F(GraphPropertiesWinTest, AChangeOfTheValuesShownKeepsTheScaleSetByHand) {
    // Each entry makes one change that rebuilds the traces. It runs in the same dialog session as
    // the typing of the Y1 bounds, so a single OK has to apply both.
    const struct {
        const char* What;
        std::function<void(TGraphPropertiesWin&)> Act;
    } cases[] = {
        {"X process",
         [](TGraphPropertiesWin& w) {
             Child<QCheckBox>(w, "ckbXprocess")->setChecked(true);
             Child<QComboBox>(w, "cmboXprocess")->setCurrentIndex(7); // logarithmic spacing
         }},
        {"time unit",
         [](TGraphPropertiesWin& w) {
             Child<QCheckBox>(w, "cbTime")->setChecked(true);
             Child<QComboBox>(w, "cmbo_unit_time")->setCurrentIndex(2); // mn
         }},
        {"OCV points hidden",
         [](TGraphPropertiesWin& w) { Child<QCheckBox>(w, "cbHideOCVpoints")->toggle(); }},
        {"current convention",
         [](TGraphPropertiesWin& w) { Child<QRadioButton>(w, "rbAmericanCurrentConv")->setChecked(true); }},
        {"equal scale", [](TGraphPropertiesWin& w) { Child<QCheckBox>(w, "ckbXY1proportional")->toggle(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        RunCommand([&](TGraphPropertiesWin& w) {
            Child<QCheckBox>(w, "ckbY1scale")->setChecked(true);
            Child<QLineEdit>(w, "edtY1min")->setText("-3");
            Child<QLineEdit>(w, "edtY1max")->setText("7");
            // An unticked scale box means automatic scaling: it comes back below as AutoScale 1,
            // while the ticked Y1 box gives 0.
            Child<QCheckBox>(w, "ckbXscale")->setChecked(false);
            c.Act(w);
        });
        const TGraphSetup& s = Graph->Controler()->Current();
        EXPECT_EQ(s.Y1Axis.AutoScale, 0);
        const QCPRange y = Graph->DataChart2D()->yAxis->range();
        // With equal scales the range may have to grow to keep the proportion, so -3 to 7 need
        // only lie inside it. In the other cases the range must be exactly what was typed.
        if (s.Style.XY1prop) // the equal scale only widens
            EXPECT_TRUE(y.lower <= -3 && y.upper >= 7) << y.lower << " .. " << y.upper;
        else
            EXPECT_EQ(y, QCPRange(-3, 7));
        EXPECT_EQ(s.XAxis.AutoScale, 1);
        // The range is noted before scaling X explicitly. If that call changes nothing, OK had
        // already fitted the axis to the rebuilt points and not left it on the old ones.
        const QCPRange x = Graph->DataChart2D()->xAxis->range();
        Graph->Controler()->AutoScale(TGraphSetupControler::kAutoScaleX);
        EXPECT_EQ(Graph->DataChart2D()->xAxis->range(), x);
        // Back to the first values: the next case starts from them.
        RunCommand([](TGraphPropertiesWin& w) {
            // Unticking a box that is already clear does nothing, so one reset serves whichever
            // case has just run.
            for (const char* box : {"ckbXprocess", "cbTime", "cbHideOCVpoints", "ckbXY1proportional"})
                Child<QCheckBox>(w, box)->setChecked(false);
            Child<QRadioButton>(w, "rbAppliedCurrentConv")->setChecked(true);
        });
    }
}

// Bounds of more digits than the edits show (a range the chart computed) come back through an OK that
// leaves the edits as they were; a bound typed over is read from its edit.
TEST_F(GraphPropertiesWinTest, BoundsLeftAsShownKeepTheirOwnDigits) {
    TGraphSetup setup = Graph->Controler()->Current();
    setup.XAxis.AutoScale = 0;
    // The edit shows six decimals, -1.180001e+00. Reading that text back would store -1.180001 and
    // lose the remaining digits, so an untouched edit must leave the stored number alone.
    setup.XAxis.Min = -1.1800009834766388;
    setup.XAxis.Max = 60.180001234567891;
    Graph->Controler()->ApplySetup(setup, true);
    RunCommand([](TGraphPropertiesWin& w) {
        EXPECT_TRUE(Child<QCheckBox>(w, "ckbXscale")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(w, "edtXmin")->text().toStdString(), "-1.180001e+00");
    });
    EXPECT_EQ(Graph->Controler()->Current().XAxis.Min, -1.1800009834766388);
    EXPECT_EQ(Graph->Controler()->Current().XAxis.Max, 60.180001234567891);
    // Only the maximum is typed, so only it is read from its edit: 60.18 replaces
    // 60.180001234567891 and the minimum keeps all its digits. The decision is made for each
    // bound, not for the axis as a whole.
    RunCommand([](TGraphPropertiesWin& w) { Child<QLineEdit>(w, "edtXmax")->setText("60.18"); });
    EXPECT_EQ(Graph->Controler()->Current().XAxis.Min, -1.1800009834766388);
    EXPECT_EQ(Graph->Controler()->Current().XAxis.Max, 60.18);
}

// The bounds typed for the Y2 axis, which no trace uses, stay; turning an axis round shows the same
// points, so the scales set by hand stay as they were.
TEST_F(GraphPropertiesWinTest, TypedBoundsStayOnAnUnusedAxisAndThroughAnInversion) {
    RunCommand([](TGraphPropertiesWin& w) {
        // The control names differ only by the axis, for example ckbY1scale and ckbY2scale. Y1
        // gets 0.25 to 2 and Y2 gets -5 to 7, so a mix-up of the two axes would show.
        for (const char* axis : {"Y1", "Y2"}) {
            const std::string a(axis);
            Child<QCheckBox>(w, ("ckb" + a + "scale").c_str())->setChecked(true);
            Child<QLineEdit>(w, ("edt" + a + "min").c_str())->setText(a == "Y1" ? "0.25" : "-5");
            Child<QLineEdit>(w, ("edt" + a + "max").c_str())->setText(a == "Y1" ? "2" : "7");
        }
    });
    TGraphSetup s = ChartSetup();
    // The axis stays disabled as no trace uses it, yet its typed bounds are stored for when one
    // does.
    EXPECT_EQ(s.Y2Axis.AxisEnabled, 0);
    EXPECT_EQ(s.Y2Axis.AutoScale, 0);
    EXPECT_EQ(s.Y2Axis.Min, -5);
    EXPECT_EQ(s.Y2Axis.Max, 7);
    // A second OK that changes only the direction of Y1; the bounds of both axes have to come
    // through it unchanged.
    RunCommand([](TGraphPropertiesWin& w) { Child<QCheckBox>(w, "ckbY1invert")->setChecked(true); });
    s = ChartSetup();
    EXPECT_EQ(s.Y1Axis.Inverted, 1);
    EXPECT_EQ(s.Y1Axis.AutoScale, 0);
    EXPECT_EQ(s.Y1Axis.Min, 0.25);
    EXPECT_EQ(s.Y1Axis.Max, 2);
    EXPECT_EQ(s.Y2Axis.Min, -5);
    EXPECT_EQ(s.Y2Axis.Max, 7);
}

TEST_F(GraphPropertiesWinTest, ScaleErrorKeepsTheDialogOpenOnTheAxis) {
    const TGraphSetup before = ChartSetup();
    // Starts true so that the check after the command fails if the handler never ran.
    bool accepted = true;
    RunCommand(
        [&](TGraphPropertiesWin& w) {
            // Moves to another page and axis tab first. The error then has to bring the user back
            // to the X axis, page 1 and tab 0, which could not be seen from there.
            w.SelectPage(3);
            Child<QTabWidget>(w, "PageControlAxes")->setCurrentIndex(2);
            Child<QCheckBox>(w, "ckbXscale")->setChecked(true);
            // Equal bounds are the edge case: 10 to 10 is refused, since the maximum must be
            // strictly greater than the minimum.
            Child<QLineEdit>(w, "edtXmin")->setText("10");
            Child<QLineEdit>(w, "edtXmax")->setText("10");
            // This OK is refused and leaves the dialog open with its result still 0. The result is
            // read before RunCommand() presses Cancel, which would set it to rejected anyway.
            Child<QPushButton>(w, "bOK")->click();
            accepted = w.result() == QDialog::Accepted;
            EXPECT_EQ(w.CurrentPage(), 1);
            EXPECT_EQ(Child<QTabWidget>(w, "PageControlAxes")->currentIndex(), 0);
        },
        "bCancel");
    EXPECT_FALSE(accepted);
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "X-axis scale error : maximum=10 must be > to minimum=10 !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Graph properties");
    EXPECT_EQ(Host.Saved, 0);
    EXPECT_TRUE(SameGraphSetup(before, ChartSetup()));
}

TEST_F(GraphPropertiesWinTest, CancelAndEscChangeNothingAndTheDialogIsReused) {
    const TGraphSetup before = ChartSetup();
    const auto settings = lu::foundation::UserSettings();
    const bool conv = AppliedCurrentConv();
    // Kept to compare addresses: the second opening must get the same dialog object, not a new
    // one.
    TGraphPropertiesWin* first = nullptr;
    RunCommand(
        [&](TGraphPropertiesWin& w) {
            first = &w;
            // One edit of each kind that Cancel has to drop: a field of the graph setup, a user
            // setting and the current convention. The last two are read outside TGraphSetup, so
            // they have checks of their own at the end.
            Child<QLineEdit>(w, "EdTitle")->setText("not kept");
            Child<QCheckBox>(w, "ckbScrollGraph")->setChecked(true);
            Child<QRadioButton>(w, "rbAmericanCurrentConv")->setChecked(true);
            w.SelectPage(2);
            Child<QTabWidget>(w, "PageControlAxes")->setCurrentIndex(1);
        },
        "bCancel");
    RunCommand(
        [&](TGraphPropertiesWin& w) {
            EXPECT_EQ(&w, first);
            EXPECT_EQ(w.CurrentPage(), 2); // page and axis tab survive
            EXPECT_EQ(Child<QTabWidget>(w, "PageControlAxes")->currentIndex(), 1);
            // The page is remembered but the values are not: the controls are filled from the
            // chart again at each opening, so the cancelled title is gone.
            EXPECT_EQ(Child<QLineEdit>(w, "EdTitle")->text().toStdString(), before.Style.Text.Str());
            // Leaves the dialog on page 5, which is not restored: the next opening starts on page
            // 0, whereas page 2 was kept.
            w.SelectPage(5);
            QTest::keyClick(&w, Qt::Key_Escape);
        },
        nullptr);
    RunCommand([&](TGraphPropertiesWin& w) { EXPECT_EQ(w.CurrentPage(), 0); },
               "bCancel"); // Options -> Traces
    EXPECT_TRUE(SameGraphSetup(before, ChartSetup()));
    EXPECT_EQ(lu::foundation::UserSettings().ScrollGraph, settings.ScrollGraph);
    EXPECT_EQ(AppliedCurrentConv(), conv);
    EXPECT_EQ(Host.Saved, 0);
}

TEST_F(GraphPropertiesWinTest, RefusedWhileAFitRuns) {
    Graph->FitRunning = true;
    bool opened = false;
    // The command stops before the dialog opens, so the handler is not called and no button is
    // pressed; the message box is the only effect.
    RunCommand([&](TGraphPropertiesWin&) { opened = true; });
    EXPECT_FALSE(opened);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Cannot change the graph properties while a fit is running !"});
    Graph->FitRunning = false;
}

TEST_F(GraphPropertiesWinTest, ThreeDChartAndDisplayOptionControls) {
    RunCommand(
        [&](TGraphPropertiesWin& w) {
            // The 3D chart renames the second and third axis tabs. As the dialog is shared, the 2D
            // run further down checks that "Y1-axis" is back.
            auto* tabs = Child<QTabWidget>(w, "PageControlAxes");
            EXPECT_EQ(tabs->tabText(1), "Y-axis");
            EXPECT_EQ(tabs->tabText(2), "Z-axis");
            EXPECT_FALSE(Child<QListWidget>(w, "lstTracesList")->isEnabled());
            EXPECT_FALSE(Child<QRadioButton>(w, "rbtnGraphStyles")->isEnabled());
            EXPECT_FALSE(Child<QRadioButton>(w, "rbtnProperties")->isEnabled());
            EXPECT_TRUE(Child<QRadioButton>(w, "rbtnProperties")->isChecked());
            for (const char* name :
                 {"ckbShiftY", "ckbOriginVisible", "cbLegendVisible", "ColorBoxBckGrdColor"})
                EXPECT_FALSE(Child<QWidget>(w, name)->isEnabled()) << name;
            // the scale check still names Y1
            Child<QCheckBox>(w, "ckbY1scale")->setChecked(true);
            Child<QLineEdit>(w, "edtY1min")->setText("2");
            Child<QLineEdit>(w, "edtY1max")->setText("1");
            // The minimum 2 is above the maximum 1, so OK is refused and the dialog stays open
            // until RunCommand() presses Cancel.
            Child<QPushButton>(w, "bOK")->click();
        },
        "bCancel", true);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Y1-axis scale error : maximum=1 must be > to minimum=2 !"});

    RunCommand([&](TGraphPropertiesWin& w) {
        EXPECT_EQ(Child<QTabWidget>(w, "PageControlAxes")->tabText(1), "Y1-axis");
        auto* fast = Child<QSpinBox>(w, "nFastDisplayNb");
        auto* under = Child<QSpinBox>(w, "nUnderSample");
        Child<QCheckBox>(w, "ckbFastDiplayMode")->setChecked(true);
        Child<QCheckBox>(w, "ckbUnderSample")->setChecked(true);
        fast->setValue(100);
        under->setValue(20);
        // setValue() does not emit editingFinished, so the test emits it as leaving the field
        // would. The undersampling count may not be below the fast display count: 20 is raised to
        // 100.
        emit under->editingFinished();
        EXPECT_EQ(under->value(), 100);
        // The fast display count has a floor of its own: 5 becomes 10.
        fast->setValue(5);
        emit fast->editingFinished();
        EXPECT_EQ(fast->value(), 10);
        // Scrolling and undersampling exclude each other, in both directions. click() is used
        // since it emits clicked() as a user's press does, which setChecked() does not.
        Child<QCheckBox>(w, "ckbScrollGraph")->click();
        EXPECT_FALSE(Child<QCheckBox>(w, "ckbUnderSample")->isChecked());
        Child<QCheckBox>(w, "ckbUnderSample")->click();
        EXPECT_FALSE(Child<QCheckBox>(w, "ckbScrollGraph")->isChecked());
        // Undersampling depends on the fast display mode, so switching the mode off clears it too.
        Child<QCheckBox>(w, "ckbFastDiplayMode")->click(); // off
        EXPECT_FALSE(Child<QCheckBox>(w, "ckbUnderSample")->isChecked());
        Child<QCheckBox>(w, "ckbFastDiplayMode")->click();
        Child<QCheckBox>(w, "ckbUnderSample")->click();
        // The pair is set to 20 and 100 again, this time without emitting editingFinished. The
        // settings checked after OK hold 100 for both, so the limit is also kept when no field
        // reports the end of its edit.
        under->setValue(20);
        fast->setValue(100);
        // "Reset Units" and the electrode label
        Child<QCheckBox>(w, "cbTime")->setChecked(true);
        Child<QPushButton>(w, "bReset")->click();
        EXPECT_FALSE(Child<QCheckBox>(w, "cbTime")->isChecked());
        EXPECT_EQ(Child<QComboBox>(w, "cmbo_unit_time")->currentText(), "s");
        // The bytes C2 B5 are the micro sign in UTF-8. The literal is split before the F because F
        // is a hex digit and would otherwise be read as part of the escape.
        EXPECT_EQ(Child<QComboBox>(w, "cmbo_unit_Capacity")->currentText(), QString::fromUtf8("\xC2\xB5"
                                                                                              "F"));
        EXPECT_EQ(Child<QComboBox>(w, "cmboScreenFormat")->count(), 7);
        // isHidden() tells whether the widget itself was hidden. isVisible() would not do, as it
        // is also false for a widget whose window is not on screen.
        EXPECT_TRUE(Child<QWidget>(w, "cbABS")->isHidden());
        EXPECT_TRUE(Child<QWidget>(w, "pnlTest")->isHidden());
    });
    EXPECT_EQ(lu::foundation::UserSettings().UnderSamplePoints, 100);
    EXPECT_EQ(lu::foundation::UserSettings().FastDiplayPoints, 100);
    EXPECT_TRUE(lu::foundation::UserSettings().UnderSampleTrace);
}

TEST_F(GraphPropertiesWinTest, ListModeEditsOneStyleAndReturnsTheChoice) {
    TGraphSetupDynArray styles(2);
    for (int i = 0; i < 2; ++i) {
        InitGraphSetup(styles[static_cast<size_t>(i)]);
        styles[static_cast<size_t>(i)].Style.GraphReprName = i == 0 ? "first" : "second";
    }
    GraphSetupList().SetStyles(styles);
    // The list's current style is the second, yet the dialog is expected to open on the first.
    GraphSetupList().CurrentIndex = 1;
    // Bound directly, without RunCommand(), because the dialog is opened by
    // ShowGraphPropertiesDlg() on a style list and not by a chart's menu.
    GraphWinServices().GraphPropertiesModal.Bind([&](TGraphPropertiesWin& w) {
        w.setResult(0);
        auto* combo = Child<QComboBox>(w, "cmboGraphType");
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_TRUE(Child<QWidget>(w, "rbtnGraphStyles")->isHidden());
        Child<QLineEdit>(w, "EdTitle")->setText("edited first");
        // Changing the style loads the second one into the same controls. The title typed for the
        // first has to be stored at that moment, or it would be overwritten.
        combo->setCurrentIndex(1);
        Child<QPushButton>(w, "bOK")->click();
        return w.result();
    });
    // 9 is no valid index in a list of two, so the 1 read afterwards can only have been written by
    // the call.
    int index = 9;
    EXPECT_EQ(ShowGraphPropertiesDlg(&GraphSetupList(), index), 1);
    EXPECT_EQ(index, 1);
    TGraphSetup first;
    GraphSetupList().GetStyle(0, first);
    EXPECT_EQ(first.Style.Text.Str(), "edited first"); // kept when another style was chosen
    // Without a list the call returns 0, the same as a dialog that was not accepted.
    EXPECT_EQ(ShowGraphPropertiesDlg(nullptr, index), 0);
}

} // namespace

namespace {

// A stored style can hold values that its lists do not offer. The control then shows a fallback
// and OK stores that fallback, while fields that are not edited come out as they went in.
TEST_F(GraphPropertiesWinTest, OutOfRangeBytesShowFallbacksAndTheRestPassesThrough) {
    TGraphSetup bad;
    InitGraphSetup(bad);
    bad.Style.GraphReprName = "odd";
    bad.Units.Unit_time = 9;
    bad.Traces[0].Line.PointsStyle = 200;
    bad.Traces[0].Line.DrawPoints = 1;
    bad.Traces[0].Line.LineStyle = 9;
    bad.Look.TitleFontStyle = 7;
    bad.Look.TitleFontName = "No Such Font Family";
    bad.Look.LegendFontName = "";
    bad.Look.AxesFontName = "Arial"; // drawn with a substitute where it is not installed: kept
    bad.Look.WState = 9;
    bad.XAxis.Color = 0xABCDEF;
    bad.Traces[4].Line.PointsTransparency = 42;
    bad.Traces[4].Params.frequency = 12.5f;
    GraphSetupList().SetStyles({bad});
    // The font list depends on the machine, so the first family is read from the dialog at run
    // time and compared with what OK stores.
    std::string firstFamily;
    GraphWinServices().GraphPropertiesModal.Bind([&](TGraphPropertiesWin& w) {
        w.setResult(0);
        EXPECT_EQ(Child<QComboBox>(w, "cbMarkersStyle")->currentText(), "Rectangle");
        EXPECT_EQ(Child<QComboBox>(w, "cmboLineStyle")->currentText(), "Solid");
        EXPECT_EQ(Child<QComboBox>(w, "cmbo_unit_time")->currentText(), "s");
        EXPECT_EQ(Child<QComboBox>(w, "cbTitleFontStyle")->currentText(), "Standard");
        auto* titleFont = Child<QComboBox>(w, "cbTitleFontName");
        firstFamily = titleFont->itemText(0).toStdString();
        EXPECT_EQ(titleFont->currentIndex(), 0);
        EXPECT_EQ(Child<QComboBox>(w, "cbLegendFontName")->currentIndex(), 0);
        // A known font name is kept even where the font is missing, unlike "No Such Font Family"
        // and the empty name, which fall back to the first entry.
        EXPECT_EQ(Child<QComboBox>(w, "cbFontName")->currentText(), "Arial");
        Child<QPushButton>(w, "bOK")->click();
        return w.result();
    });
    int index = 0;
    ASSERT_EQ(ShowGraphPropertiesDlg(&GraphSetupList(), index), 1);
    TGraphSetup out;
    GraphSetupList().GetStyle(0, out);
    // The stored value now agrees with what the control showed: 9 was shown as "s" and is saved as
    // 3, the code of that unit.
    EXPECT_EQ(out.Units.Unit_time, 3);
    EXPECT_EQ(out.Traces[0].Line.PointsStyle, 0);
    EXPECT_EQ(out.Traces[0].Line.LineStyle, 0);
    EXPECT_EQ(out.Look.TitleFontStyle, 0);
    EXPECT_EQ(out.Look.TitleFontName.Str(), firstFamily);
    EXPECT_EQ(out.Look.AxesFontName.Str(), "Arial");
    // From here on the values must be the ones loaded, odd as they are: OK has to build on the
    // loaded style, since starting from defaults would lose them. Trace 4 was not selected, and
    // its fields survive as well.
    EXPECT_EQ(out.Look.WState, 9);
    EXPECT_EQ(out.XAxis.Color, 0xABCDEFu);
    EXPECT_EQ(out.Traces[4].Line.PointsTransparency, 42);
    EXPECT_EQ(out.Traces[4].Params.frequency, 12.5f);
    EXPECT_EQ(out.Style.GraphReprName.Str(), "odd");
}

} // namespace
