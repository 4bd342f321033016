// What the graph copies to the clipboard (picture, points, impedance and EIT layouts, the advanced copy
// dialog), the cursor's point hint, the comments on the 2D chart with their editor, and the 3D view
// with its cutting plan.
#include "foundation/UserSettings.h"
#include "graphs/windows/ui/ChartComments.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/TeeGraph.h"

#include "GraphWindowTestSupport.h"
#include "catalogue/TechniqueCodes.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

class TCopyModeHost : public IGraphWindowHost {
public:
    uint8_t Mode = kMouseScroll;
    bool Running = false;
    int Selections = 0;
    uint8_t MouseMode() const override { return Mode; }
    bool IsFileRunning(const std::string&) const override { return Running; }
    bool ShowFileSelection(TTeeGraph*) override {
        ++Selections;
        return false;
    }
};

// Two sweeps of the same 20 frequencies of a potentio impedance file at Ewe 0 and 0.1 V: time,
// frequency, Re(Z), -Im(Z), Ewe.
std::string WriteSpectraFile(const lu::test::TTempProgramFolder& folder, const std::string& name) {
    using namespace lu::datafiles;
    constexpr int kFreqVar = 32, kReZVar = 37, kImZVar = 38;
    auto data = lu::datafiles::test::DataHeader(40, {kTimeVar, kFreqVar, kReZVar, kImZVar, kEweVar});
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 20; ++k) {
            uint8_t p[24];
            PutF64(p, c * 20 + k);
            PutF32(p + 8, static_cast<float>(1000.0 / (k + 1)));
            PutF32(p + 12, static_cast<float>(10 + k));
            PutF32(p + 16, static_cast<float>(1 + k * (k % 5) * 0.3 + c));
            PutF32(p + 20, static_cast<float>(0.1 * c));
            data.insert(data.end(), p, p + 24);
        }
    std::vector<uint8_t> set(2);
    PutI16(set.data(), lu::catalogue::expcode::PEIS);
    lu::datafiles::test::TDataFileBuilder b;
    b.Module(kSetShort, set).Module(kDataShort, data, 2);
    folder.WriteFile(name, b.Text());
    return folder.Root() + name;
}

int GreenPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            n += c.green() > 150 && c.red() < 200 && c.green() - c.red() > 60 && c.green() - c.blue() > 60
                     ? 1
                     : 0;
        }
    return n;
}

class ChartCopyCommentTest : public ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        Graph = std::make_unique<TTeeGraph>(nullptr, &Host);
        Graph->resize(600, 400);
        Graph->show();
        Graph->MouseOverGraphTest = [] { return true; };
        Graph->TickClock = [this] { return Now; };
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        Graph.reset();
        QGuiApplication::clipboard()->clear();
        ChartFixture::TearDown();
    }
    TChartTrace* AddRamp(int points = 101) {
        TChartTrace* t = ShowFileTrace(
            Graph.get(), WriteTimeEweFile(Folder, "ramp.kxr", points, 6, [](int i) { return double(i); }),
            kTimeVar, kEweVar);
        QCustomPlot* c = Graph->DataChart2D();
        c->xAxis->setRange(0, 100);
        c->yAxis->setRange(0, 100);
        c->replot();
        return t;
    }
    QAction* Item(const char* name) const { return Graph->PopupMnu2D()->findChild<QAction*>(name); }
    // Two sweeps of an impedance file in 3D alone: -Im(Z) against Re(Z), the potential in depth.
    bool Show3DSpectra() {
        const std::string path = WriteSpectraFile(Folder, "eis.kxr");
        TFileSelection entries{};
        lu::foundation::TFileVarRec vars;
        lu::foundation::TDataFileRec file;
        if (!OpenForTrace(path, vars, file)) return false;
        for (int i : {0, 1}) {
            entries[size_t(i)].Selected = true;
            entries[size_t(i)].Vars = vars;
            entries[size_t(i)].File = file;
            entries[size_t(i)].XVar = 37;
            entries[size_t(i)].YVar = i == 0 ? 38 : kEweVar;
            entries[size_t(i)].Y2Axis = i == 0 ? 0 : 1;
        }
        // The 3D view is asked for a graph that shows the file in 2D (the 2D chart keeps its trace).
        if (!ShowFileTrace(Graph.get(), path, 37, 38)) return false;
        TGraphRepresentation threeD;
        threeD.Graph3D = 1;
        const bool shown = Graph->ApplyFileSelection(entries, threeD, true);
        QApplication::processEvents();
        return shown;
    }
    // The 2D menu's items as it opens at the point.
    void OpenMenuAt(QPoint p) {
        Graph->PopupPoint = p;
        Graph->PopupMnu2DPopup();
    }
    std::vector<std::string> CommentTexts() const {
        std::vector<std::string> texts;
        for (TChartComment* c : Graph->Comments())
            texts.push_back(c->Text.toStdString());
        return texts;
    }
    // Runs `act` on the modal dialog of that type once it shows.
    template <class T> static void OnModal(std::function<void(T*)> act) {
        QTimer::singleShot(0, [act] {
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) act(d);
        });
    }
    TCopyModeHost Host;
    std::unique_ptr<TTeeGraph> Graph;
    int64_t Now = 10000;
};

TEST_F(ChartCopyCommentTest, CopyGraphPutsAPictureOfTheChartsSize) {
    AddRamp();
    Graph->FunctionExecute(kChartCopyGraph);
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), Graph->DataChart2D()->size());
}

TEST_F(ChartCopyCommentTest, CopyGraphAdvancedSavesAPictureThatReadsBack) {
    AddRamp();
    const std::string file = Folder.Root() + "chart.png";
    OnModal<QDialog>([file](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Copy Graph Advanced");
        d->findChild<QLineEdit*>("edtFileName")->setText(QString::fromStdString(file));
        d->findChild<QPushButton*>("btnSave")->click();
    });
    Graph->FunctionExecute(kChartCopyGraphAdvanced);
    QImageReader reader(QString::fromStdString(file));
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.size(), Graph->DataChart2D()->size());
}

TEST_F(ChartCopyCommentTest, CopyDataOfTheVisiblePoints) {
    AddRamp(101);
    QCustomPlot* c = Graph->DataChart2D();
    c->xAxis->setRange(9.5, 19.5); // 10 points visible
    c->replot();
    Graph->FunctionExecute(kChartCopyData);
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[2], "10\t10");
    // Nothing visible: the clipboard is left empty.
    QGuiApplication::clipboard()->setText("stale");
    c->xAxis->setRange(500, 600);
    c->replot();
    Graph->FunctionExecute(kChartCopyData);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(ChartCopyCommentTest, CopyZDataOfAFileWithoutImpedanceIsRefusedAndLeavesTheClipboardEmpty) {
    AddRamp();
    QGuiApplication::clipboard()->setText("stale");
    Graph->FunctionExecute(kChartCopyZData);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Cannot copy Z data in the clipboard : the file does not "
                                       "contain impedance data !"});
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    Boxes.Clear();
    Graph->FunctionExecute(kChartCopyEITData); // time and Ewe but no current
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{
                  "Cannot copy EIT data in the clipboard : the file does not contain EIT data !"});
}

TEST_F(ChartCopyCommentTest, CursorHintShowsThePointsValues) {
    TChartTrace* t = AddRamp();
    Host.Mode = kMouseCursor;
    Graph->SetMouseMode(kMouseCursor);
    Graph->ShowCursorAnnotation(0, 0, 12);
    EXPECT_EQ(t->ModelTrace().GetPointHint(12), "x: 12.0 s\ry: 12 V\rPoint 12");
    EXPECT_EQ(Graph->CursorAnnotation()->text().toStdString(),
              "x: 12.0 s\ny: 12 V\nPoint 12"); // drawn as lines
    // A click pins the hint as a comment whose arrow points at the point.
    const QPoint p(int(std::lround(Graph->DataChart2D()->xAxis->coordToPixel(12))),
                   int(std::lround(Graph->DataChart2D()->yAxis->coordToPixel(12))));
    Graph->PinCursorValues();
    ASSERT_EQ(Graph->Comments().size(), 1u);
    const TChartComment* c = Graph->Comments()[0];
    EXPECT_EQ(c->Text.toStdString(), "x: 12.0 s\ry: 12 V\rPoint 12");
    EXPECT_EQ(c->TopLeft, p - QPoint(100, 100));
    EXPECT_TRUE(c->ArrowVisible);
    EXPECT_EQ(c->ArrowHead, p);
}

TEST_F(ChartCopyCommentTest, AddedCommentsAreNumberedAfterTheOthers) {
    AddRamp();
    for (int i = 0; i < 3; ++i) {
        OpenMenuAt(QPoint(10 + 150 * i, 300));
        Item("mnuAddComment")->trigger();
    }
    EXPECT_EQ(CommentTexts(), (std::vector<std::string>{"Comment #0", "Comment #1", "Comment #2"}));
    const QPoint second = Graph->Comments()[1]->Box().center();
    OpenMenuAt(second);
    EXPECT_FALSE(Item("mnuAddComment")->isEnabled());
    EXPECT_TRUE(Item("mnuEditComment")->isEnabled());
    EXPECT_TRUE(Item("mnuDeleteComment")->isEnabled());
    EXPECT_FALSE(Item("mnuPastefromclipboard")->isEnabled());
    Item("mnuDeleteComment")->trigger();
    OpenMenuAt(QPoint(10, 100));
    EXPECT_TRUE(Item("mnuAddComment")->isEnabled());
    Item("mnuAddComment")->trigger();
    EXPECT_EQ(CommentTexts(), (std::vector<std::string>{"Comment #0", "Comment #2", "Comment #2"}));
    EXPECT_TRUE(Item("mnuDeleteAllComments")->isEnabled());
    // Clearing the traces deletes every comment.
    Graph->ClearTraces(false);
    EXPECT_TRUE(Graph->Comments().empty());
}

TEST_F(ChartCopyCommentTest, PastedTextBecomesAPlainComment) {
    OpenMenuAt(QPoint(50, 50));
    EXPECT_FALSE(Item("mnuPastefromclipboard")->isEnabled()); // no text on the clipboard
    QGuiApplication::clipboard()->setText("a\r\nb\tc");
    OpenMenuAt(QPoint(50, 50));
    ASSERT_TRUE(Item("mnuPastefromclipboard")->isEnabled());
    Item("mnuPastefromclipboard")->trigger();
    ASSERT_EQ(Graph->Comments().size(), 1u);
    EXPECT_EQ(Graph->Comments()[0]->Text, QString("a\rb  c"));
    EXPECT_EQ(Graph->Comments()[0]->TopLeft, QPoint(50, 50));
    // A long text keeps its first 1999 characters; markup stays text.
    QGuiApplication::clipboard()->setText("<b>" + QString(100000, 'x'));
    Graph->FunctionExecute(kChartPasteComment);
    ASSERT_EQ(Graph->Comments().size(), 2u);
    EXPECT_EQ(Graph->Comments()[1]->Text.size(), 1999);
    EXPECT_TRUE(Graph->Comments()[1]->Text.startsWith("<b>"));
}

TEST_F(ChartCopyCommentTest, EditorAppliesItsChoices) {
    TChartComment* c = Graph->AddComment(QPoint(5, 5), "one\rtwo", QPoint(), false);
    OnModal<QDialog>([c](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Comment");
        EXPECT_EQ(c->FramePenWidth, 2); // thicker while the editor is open
        auto* memo = d->findChild<QPlainTextEdit*>("mmoComment");
        EXPECT_EQ(memo->toPlainText(), "one\ntwo");
        memo->setPlainText("first\tcol\nsecond");
        d->findChild<QSlider*>("trkbrTransparency")->setValue(100);
        d->findChild<QComboBox*>("cmboFontStyle")->setCurrentIndex(3);
        d->findChild<QComboBox*>("cmboAlignement")->setCurrentIndex(2);
        d->findChild<QCheckBox*>("chkbxShowArrow")->setChecked(true);
        d->findChild<QPushButton*>("btnOK")->click();
    });
    ASSERT_TRUE(EditCommentProperties(c, Graph.get()));
    EXPECT_EQ(c->Text, QString("first  col\rsecond"));
    EXPECT_EQ(c->Transparency, 100);
    EXPECT_EQ(c->ShadowSize, 0);
    EXPECT_TRUE(c->Font.bold() && c->Font.italic());
    EXPECT_EQ(c->Alignment, 2);
    EXPECT_EQ(c->FramePenWidth, 1);
    // Near the top-left corner the arrow goes below right of the box.
    ASSERT_TRUE(c->ArrowVisible);
    const QRect box = c->Box();
    EXPECT_EQ(c->ArrowHead, QPoint(box.left() + box.width() + 20, box.top() + box.height() + 20));
    // Escape cancels.
    OnModal<QDialog>([](QDialog* d) {
        d->findChild<QPlainTextEdit*>("mmoComment")->setPlainText("changed");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditCommentProperties(c, Graph.get()));
    EXPECT_EQ(c->Text, QString("first  col\rsecond"));
}

TEST_F(ChartCopyCommentTest, MouseSelectsMovesAndDeletesComments) {
    AddRamp();
    TChartComment* c = Graph->AddComment(QPoint(200, 150), "note", QPoint(300, 250), true);
    QWidget* chart = Graph->DataChart2D();
    const QCPRange before = Graph->DataChart2D()->xAxis->range();
    // A press on the comment selects it and moves it; the chart does not pan.
    const QPoint grip = c->Box().center();
    QTest::mousePress(chart, Qt::LeftButton, {}, grip);
    EXPECT_EQ(Graph->SelectedComment, c);
    EXPECT_EQ(c->FramePenWidth, 2);
    QTest::mouseMove(chart, grip + QPoint(30, 20));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, grip + QPoint(30, 20));
    EXPECT_EQ(c->TopLeft, QPoint(230, 170));
    EXPECT_EQ(Graph->DataChart2D()->xAxis->range(), before);
    // The arrow is dragged by its head.
    QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(303, 247));
    EXPECT_TRUE(Graph->DraggingArrow);
    EXPECT_EQ(c->ArrowPenWidth, 2);
    QTest::mouseMove(chart, QPoint(350, 260));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(350, 260));
    EXPECT_EQ(c->ArrowHead, QPoint(350, 260));
    EXPECT_EQ(c->ArrowPenWidth, 1);
    EXPECT_FALSE(Graph->DraggingArrow);
    // Delete removes the selected comment.
    QTest::keyClick(chart, Qt::Key_Delete);
    EXPECT_TRUE(Graph->Comments().empty());
    EXPECT_EQ(Graph->SelectedComment, nullptr);
}

TEST_F(ChartCopyCommentTest, EntryInto3DIsRefusedForFitsLargeAndRunningFiles) {
    ShowFileTrace(Graph.get(), WriteTimeEweFile(Folder, "big.kxr", 15001), kTimeVar, kEweVar);
    Graph->FitRunning = true;
    Graph->mnu3DClick();
    Graph->FitRunning = false;
    Graph->mnu3DClick();
    EXPECT_EQ(Boxes.Texts(),
              (std::vector<std::string>{"Operation canceled while a fit is running !",
                                        "3D not allowed for files larger than 15 000 points !"}));
    Boxes.Clear();
    Graph->ClearTraces(false);
    ShowFileTrace(Graph.get(), WriteTimeEweFile(Folder, "max.kxr", 15000), kTimeVar, kEweVar);
    Host.Running = true;
    Graph->mnu3DClick();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"3D not allowed while the file is running !"});
    EXPECT_EQ(Host.Selections, 0);
    Host.Running = false;
    Graph->mnu3DClick(); // 15000 points: the file selection opens (and is cancelled here)
    EXPECT_EQ(Host.Selections, 1);
    EXPECT_FALSE(Graph->Show3D);
}

TEST_F(ChartCopyCommentTest, ThreeDViewWithItsCuttingPlan) {
    Graph->resize(900, 600);
    ASSERT_TRUE(Show3DSpectra());
    EXPECT_TRUE(Graph->Show3D);
    EXPECT_EQ(Graph->Split3D, 0);
    EXPECT_TRUE(Graph->PopupMnu3D()->findChild<QAction*>("mnu3Donly")->isChecked());
    EXPECT_FALSE(Graph->DataChart2D()->isVisible());
    EXPECT_EQ(Graph->View3D.Zoom, 50);
    EXPECT_TRUE(Graph->EqualScale3D);
    // The 3D chart took the 2D chart's graph record, with the equal scale of -Im(Z) against Re(Z).
    EXPECT_TRUE(Graph->Controler3D()->GetEqualScale());
    EXPECT_EQ(Graph->Controler3D()->Current().XAxis.DrawGrid, Graph->Controler()->Current().XAxis.DrawGrid);
    TTrace* trace = Graph->Trace3DModel();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->SliceVariable(), kEweVar);
    EXPECT_EQ(trace->Slices.size(), 21u); // the file (no cycle column), then one slice per frequency
    EXPECT_EQ(GreenPixels(Graph->ChartImage(true)), 0);

    // The cutting plan from 3D alone: the 2D/3D view, the plane shown, the slice on the 2D chart.
    auto* cut = Graph->findChild<QToolButton*>("sbtnCuttingPlan");
    auto* next = Graph->findChild<QToolButton*>("sbNext");
    EXPECT_FALSE(next->isEnabled());
    cut->click();
    QApplication::processEvents();
    EXPECT_EQ(Graph->Split3D, 1);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(Graph->DataChart3D()->height(), 300);
    EXPECT_EQ(Graph->DataChart2D()->height(), 300);
    EXPECT_EQ(Graph->View3D.Zoom, 40);
    ASSERT_TRUE(Graph->CuttingPlan()->IsActive());
    const double first = Graph->CuttingPlan()->CutValue;
    EXPECT_EQ(trace->CutSeries.Count(), 20);
    EXPECT_GT(GreenPixels(Graph->ChartImage(true)), 50);
    // "Edit Axis Item..." shows with the advanced commands, enabled while the cut is shown; its editor
    // changes the cut label's text and colour until the cut moves.
    QAction* axisItem = Graph->PopupMnu3D()->findChild<QAction*>("mnuEditAxisItem");
    Graph->PopupMnu3DPopup();
    EXPECT_FALSE(axisItem->isVisible());
    lu::foundation::UserSettings().ShowGraphAdvanced = true;
    Graph->PopupMnu3DPopup();
    lu::foundation::UserSettings().ShowGraphAdvanced = false;
    EXPECT_TRUE(axisItem->isVisible());
    EXPECT_TRUE(axisItem->isEnabled());
    auto fuchsia = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 200 && c.blue() > 200 && c.green() < 80 ? 1 : 0;
            }
        return n;
    };
    EXPECT_EQ(fuchsia(Graph->ChartImage(true)), 0);
    OnModal<QDialog>([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Edit Axis Item");
        d->findChild<QLineEdit*>("edtText")->setText("cut here");
        auto* colour = d->findChild<QComboBox*>("clbxFontColor");
        colour->setCurrentIndex(colour->findText("Fuchsia"));
        d->findChild<QPushButton*>("btnOK")->click();
    });
    axisItem->trigger();
    EXPECT_EQ(Graph->CutLabelText, "cut here");
    EXPECT_EQ(Graph->CutLabelColor, QColor(255, 0, 255));
    EXPECT_GT(fuchsia(Graph->ChartImage(true)), 5);
    // Copy Data of the 3D chart: X, Y and the depth.
    Graph->mnuCopyDataClick(true);
    const QStringList copied = QGuiApplication::clipboard()->text().split("\r\n");
    ASSERT_GT(copied.size(), 2);
    EXPECT_EQ(copied[2].split('\t').size(), 3);
    next->click();
    EXPECT_TRUE(Graph->CutLabelText.isEmpty());
    const double second = Graph->CuttingPlan()->CutValue;
    EXPECT_NE(first, second);
    const TTraceSeries& flat = Graph->Traces()->At(0)->ModelTrace().Main;
    int visible = 0;
    for (int i = 0; i < flat.Count(); ++i)
        visible += flat.IsNull(i) ? 0 : 1;
    EXPECT_EQ(visible, 20);
    cut->click(); // hidden: every point again, no plane
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(GreenPixels(Graph->ChartImage(true)), 0);

    // Rotation in scroll mode only.
    QWidget* chart3D = Graph->DataChart3D();
    const double rotation = Graph->View3D.Rotation;
    Host.Mode = kMouseSelection;
    QTest::mousePress(chart3D, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(chart3D, QPoint(130, 100));
    QTest::mouseRelease(chart3D, Qt::LeftButton, {}, QPoint(130, 100));
    EXPECT_EQ(Graph->View3D.Rotation, rotation);
    Host.Mode = kMouseScroll;
    QTest::mousePress(chart3D, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(chart3D, QPoint(130, 100));
    QTest::mouseRelease(chart3D, Qt::LeftButton, {}, QPoint(130, 100));
    EXPECT_NE(Graph->View3D.Rotation, rotation);
    // Copy Graph of the 3D chart.
    Graph->mnuCopyGraphClick(true);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), chart3D->size());
}

// The 3D view draws the ranges of its graph setup: automatic ones follow the data, typed ones hold
// and cut what lies beyond; the slices' depth size follows the depth axis.
TEST_F(ChartCopyCommentTest, ThreeDViewDrawsTheRangesOfItsSetup) {
    Graph->resize(600, 600);
    ASSERT_TRUE(Show3DSpectra());
    TTrace* trace = Graph->Trace3DModel();
    ASSERT_NE(trace, nullptr);
    TPoint3D lo, hi, centre;
    ASSERT_TRUE(GetDataBounds3D(*trace, lo, hi, centre));
    TGraphSetupControler* c3 = Graph->Controler3D();
    QCustomPlot* chart = Graph->DataChart3D();
    auto holds = [](const QCPAxis* axis, double a, double b) {
        return axis->range().lower <= a && axis->range().upper >= b && axis->range().size() < 2 * (b - a);
    };
    EXPECT_TRUE(holds(chart->xAxis, lo.X, hi.X));
    EXPECT_TRUE(holds(chart->yAxis2, lo.Z, hi.Z));
    EXPECT_EQ(Graph->ViewBox().Z.Max, chart->yAxis2->range().upper);
    for (const TTraceSlice& s : trace->Slices)
        EXPECT_DOUBLE_EQ(s.DepthSize, chart->yAxis2->range().size() * 0.01);
    const TViewBox3D automatic = Graph->ViewBox();
    const QImage before = Graph->ChartImage(true);

    // X typed from 0 to 100 in the graph properties: the view holds it, the points move.
    TAxisStyle x;
    c3->ReadAxisStyle(1, x);
    x.AutoScale = 0;
    x.Min = 0;
    x.Max = 100;
    ASSERT_TRUE(c3->ApplyAxisStyle(x));
    EXPECT_EQ(Graph->ViewBox().X.Min, 0);
    EXPECT_EQ(Graph->ViewBox().X.Max, 100);
    EXPECT_NE(Graph->ChartImage(true), before);
    // The depth typed from 0 to 0.05: the second sweep lies beyond and is cut; depth size 0.0005.
    TAxisStyle z;
    c3->ReadAxisStyle(3, z);
    z.AutoScale = 0;
    z.Min = 0;
    z.Max = 0.05;
    ASSERT_TRUE(c3->ApplyAxisStyle(z));
    EXPECT_EQ(Graph->ViewBox().Z.Max, 0.05);
    EXPECT_DOUBLE_EQ(trace->Slices[0].DepthSize, 0.0005);
    EXPECT_FALSE(Graph->ChartImage(true).isNull());
    // The depth given its automatic scale again: the depth axis alone follows the data again, X keeps
    // what was typed.
    z.AutoScale = 1;
    ASSERT_TRUE(c3->ApplyAxisStyle(z));
    EXPECT_EQ(Graph->ViewBox().Z.Min, automatic.Z.Min);
    EXPECT_EQ(Graph->ViewBox().Z.Max, automatic.Z.Max);
    EXPECT_EQ(Graph->ViewBox().X.Max, 100);

    // Rescale all axes: the data bounds again.
    c3->AutoScale(TGraphSetupControler::kAutoScaleAll);
    EXPECT_EQ(Graph->ViewBox().X.Min, automatic.X.Min);
    EXPECT_EQ(Graph->ViewBox().X.Max, automatic.X.Max);
    EXPECT_EQ(Graph->ViewBox().Z.Max, automatic.Z.Max);
    EXPECT_EQ(Graph->ChartImage(true), before);
    // Turned so that the depth runs across the screen, the slices show their thickness.
    Graph->View3D.Rotation = 300;
    Graph->View3D.Zoom = 80;
    const QImage thick = Graph->ChartImage(true);
    for (TTraceSlice& s : trace->Slices)
        s.DepthSize = 0;
    EXPECT_NE(Graph->ChartImage(true), thick);
}

} // namespace
