/*
 * Runs one graph of a graph window: a 2D and a 3D chart, each with its controller, trace list and
 * zoom, and the menus over them. Files come in through ApplyFileSelection, ApplyRepresentation,
 * CopyTracesFrom or the load methods; these clear the traces, apply a setup or representation,
 * then call AddTrace for each curve and rescale last. RefreshEnabled gates the live reading of new
 * points: ClearTraces turns it off, a successful AddTrace or the end of a TRefreshPause turns it
 * on. While FitRunning is set, the commands that would change the traces are refused or greyed.
 * The host window is optional, so calls to it are tested first.
 */
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/AnalysisTargets.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <cstdio>

#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/ProcessedFiles.h"
#include "graphs/windows/Services.h"
#include "foundation/LuMessages.h"
#include "datafiles/VarCatalogue.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/Services.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/VariableEquivalents.h"
#include "graphs/windows/FileSelectionSlots.h"
#include "graphs/windows/TracePoints.h"
#include "graphs/windows/ui/SelectionDialogs.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphZoom.h"
#include "graphs/windows/ui/MenuImages.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"
#include "platform/Win1252.h"

namespace lu::graphs {

namespace {

// Changes of the graph switch the live refresh off until they are done, whatever happens.
class TRefreshPause {
public:
    // The destructor runs on early returns and exceptions too. It sets the flag to true rather
    // than back to its earlier value, so a graph whose refresh was off before the pause has it on
    // afterwards.
    explicit TRefreshPause(TTeeGraph& g) : Graph(g) { Graph.RefreshEnabled = false; }
    ~TRefreshPause() { Graph.RefreshEnabled = true; }

private:
    TTeeGraph& Graph;
};

// The items of the Plot menu: the names of user representations in blue, and the mark of the
// representation shown as a picture, blue for a user representation, black for another.
class TRepresentationMenuStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Separators, submenus and other controls are left to the base style; only plain items get
        // the colour and the mark.
        if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Normal) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The option is const and shared with the caller, so the changes are made on a copy.
        QStyleOptionMenuItem look(*item);
        // The text of an item holds its caption, a tab and its shortcut, with each '&' doubled by
        // FillPlotMenu. "A && B\tAlt+S" gives the name "A & B", which can then be looked up among
        // the user representations.
        const QString caption = look.text.section('\t', 0, 0).replace("&&", "&");
        int index = -1;
        const bool user = UserRepresentations().FindByName(platform::ToWin1252(caption), index);
        // The selected item keeps the palette of the highlight, against which blue text could be
        // hard to read.
        if (user && !(look.state & State_Selected))
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                look.palette.setColor(role, Qt::blue);
        const bool checked = look.checked;
        // The base style is told that the item is neither checked nor checkable, otherwise it
        // would draw its own mark as well as the picture painted below.
        look.checked = false;
        look.checkType = QStyleOptionMenuItem::NotCheckable;
        QProxyStyle::drawControl(element, &look, painter, widget);
        if (checked)
            MenuImage(user ? EMenuImage::CheckBlue : EMenuImage::CheckBlack)
                .paint(painter, QRect(look.rect.left() + 2, look.rect.top() + 4, 16, 16));
    }
};

// Packs the axis choice of a trace. The ids pass from signed to unsigned as they are, so callers
// give ids that are not negative.
TTraceParams ParamsFor(int16_t xVar, int16_t yVar, uint8_t y2Axis, float frequency) {
    TTraceParams p;
    p.XVar = static_cast<uint16_t>(xVar);
    p.YVar = static_cast<uint16_t>(yVar);
    p.Y2Axis = y2Axis;
    p.frequency = frequency;
    return p;
}

// A path is the file system's bytes, never stored text.
bool GraphFileExists(const std::string& name) {
    return platform::FileExists(name);
}

// The silver frame of the active graph, drawn over the edge of the charts (they paint their whole area
// themselves, a border of their own would not show); mouse and keys go through it to the charts.
class TActiveFrame final : public QWidget {
public:
    explicit TActiveFrame(QWidget* graph) : QWidget(graph) {
        setObjectName("ActiveFrame");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setVisible(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A pen is drawn centred on its path. With a width of 2 the rectangle is moved in by 1 on
        // each side, so that the whole stroke lies inside the widget and none of it is clipped.
        p.setPen(QPen(QColor(192, 192, 192), kFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(kFrameWidth / 2.0, kFrameWidth / 2.0, -kFrameWidth / 2.0,
                                           -kFrameWidth / 2.0));
    }

private:
    static constexpr int kFrameWidth = 2;
};

} // namespace

// Builds the charts and their helpers in the order in which they need each other: controllers and
// trace lists first, then the setup, then the zooms and the selection made from the controllers,
// then menus and tools.
TTeeGraph::TTeeGraph(QWidget* parent, IGraphWindowHost* host) : QWidget(parent), Host(host) {
    AnalysisTargetPtr = std::make_unique<TGraphAnalysisTarget>(*this);
    setObjectName("TeeGraph");
    setWindowTitle("Graphic Display");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Chart2D = new QCustomPlot(this);
    Chart2D->setObjectName("DataChart2D");
    Chart3D = new QCustomPlot(this);
    Chart3D->setObjectName("DataChart3D");
    Chart3D->setVisible(false);
    KeepChartDrawable(Chart2D);
    KeepChartDrawable(Chart3D);
    layout->addWidget(Chart2D);
    layout->addWidget(Chart3D);
    // The frame is a plain child and not part of the layout, so resizeEvent and SetHighlighted
    // give it its size.
    Frame = new TActiveFrame(this);
    Chart2D->xAxis->setLabel("X-axis");
    Chart2D->yAxis->setLabel("Y1-axis");
    Chart2D->yAxis2->setLabel("Y2-axis");
    Chart3D->xAxis->setLabel("X");
    Chart3D->yAxis->setLabel("Y");
    Chart3D->yAxis2->setLabel("Y2-axis");
    // A throw in here is reported and the widget stays alive, with the members not reached yet
    // still null. That is why methods such as AddTrace, TraceCount and UpdateEqualScale test their
    // pointers before use.
    try {
        Controler2D = std::make_unique<TGraphSetupControler>(Chart2D, false);
        Controler3DPtr = std::make_unique<TGraphSetupControler>(Chart3D, true);
        Traces2D = std::make_unique<TChartTraces>(Chart2D);
        Traces3D = std::make_unique<TChartTraces>(Chart3D);
        List2D = std::make_unique<TTracesList>(Traces2D.get(), kMaxTraces);
        List3D = std::make_unique<TTracesList>(Traces3D.get(), kMaxTraces);
        bool full = false;
        List3D->AddTrace(full); // the one trace of the 3D view
        Controler2D->SetTracesList(Traces2D.get());
        // The trace list is given the address of the controller's current setup, not a copy, so it
        // sees later changes but depends on the controller staying alive. The destructor removes
        // the traces before it deletes the controllers.
        Traces2D->SetSetupSource(&Controler2D->Current());
        Traces2D->LiveAxisScroll = [this](bool on) { Controler2D->SetXExtended(on); };
        BindTraceHost();
        Controler3DPtr->SetTracesList(Traces3D.get());
        Traces3D->SetSetupSource(&Controler3DPtr->Current()); // units and processes of the 3D graph
        Controler2D->OnFrequencySelection = [this](bool on) { FrequencySelection = on; };
        Controler2D->ReadWindowPlacement = [this](TChartLook& look) {
            return Host && Host->ReadWindowPlacement(look);
        };
        TGraphSetup current;
        GraphSetupList().GetCurrent(current); // a new graph starts from the current graph type
        Controler2D->ApplySetup(current, false);
        Controler3DPtr->ApplySetup(Controler3DPtr->Current(), false);
        Zoom2D = std::make_unique<TGraphZoom>(Controler2D.get());
        Zoom3DPtr = std::make_unique<TGraphZoom>(Controler3DPtr.get());
        SelectionPtr = std::make_unique<TGraphSelection>(Controler2D.get());
        Controler2D->OnFullAutoScale = [this] { Zoom2D->AfterFullAutoScale(); };
        Controler2D->RebuildKeepingTools = [this](const std::function<void()>& rebuild) {
            return RebuildKeepingTools(rebuild);
        };
        // After a resize, once the chart has laid itself out at its new size, a custom legend left
        // outside is put back.
        connect(Chart2D, &QCustomPlot::afterLayout, this, [this] {
            // The layout signal comes with replots too, so the flag set by resizeEvent limits the
            // check to the first layout after a resize. It is cleared before the call, so that a
            // layout caused by moving the legend does not start the check again.
            if (!LegendCheckPending) return;
            LegendCheckPending = false;
            KeepLegendInView();
        });
        Controler3DPtr->OnFullAutoScale = [this] { Zoom3DPtr->Clear(); };
        Controler2D->SetLegendShown(true);
        BuildMenus();
        CreateTools();
        ConnectCommandItems();
        ConnectCommentItems();
        Create3DView();
        Connect3DItems();
        InstallEventFilters(); // the chart's mouse; keys and the wheel of the graph under the mouse
        SetMouseMode(CurrentMouseMode());
        // Starts the graph empty, with its axes hidden. This also leaves the live refresh off
        // until a first trace is loaded.
        ClearTraces(false);
    } catch (...) {
        foundation::ReportMessageDefault(
            "Cannot initialize the graph !\r\nClose and reopen it to correct the problem !", true);
    }
}

TTeeGraph::~TTeeGraph() {
    AnalysisTargetPtr.reset(); // a tool that still holds the graph sees it gone
    RefreshEnabled = false;
    // The application object may already be gone when the graph is destroyed at the end of the
    // program.
    if (qApp && AppEvents) qApp->removeEventFilter(AppEvents);
    try {
        // Traces leave the charts before the charts (children of the form) go.
        if (List2D) List2D->RemoveAll();
        if (List3D) List3D->RemoveAll();
        // The selection and the zooms were built on the controllers' pointers, so they go before
        // the controllers do.
        SelectionPtr.reset();
        Zoom2D.reset();
        Zoom3DPtr.reset();
        Controler2D.reset();
        Controler3DPtr.reset();
    } catch (...) {
    }
}

// The object name is the key by which the popup handlers find the action again, so a name changed
// here has to change there as well.
QAction* TTeeGraph::AddItem(QMenu* menu, const char* name, const char* caption) {
    QAction* a = menu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Creates the items of both context menus once. Their checked, enabled and visible states are
// mostly not set here: the aboutToShow handlers work them out each time a menu opens, and the Plot
// and Active Trace submenus are filled at that moment too.
void TTeeGraph::BuildMenus() {
    Popup2D = new QMenu(this);
    Popup2D->setObjectName("PopupMnu2D");
    auto* plot = Popup2D->addMenu("Plot");
    plot->setObjectName("mnuPlot");
    // QWidget::setStyle does not take ownership of the style, so the menu is made its parent and
    // deletes it.
    auto* plotStyle = new TRepresentationMenuStyle;
    plotStyle->setParent(plot);
    plot->setStyle(plotStyle);
    // The submenu and the action that opens it are two objects. The action has a name of its own
    // so that PopupMnu2DPopup can grey the entry as it does any other item.
    plot->menuAction()->setObjectName("mnuPlotItem");
    AddItem(Popup2D, "mnu3D", "3D...");
    auto* comments = Popup2D->addMenu("Comments");
    comments->setObjectName("mnuComments");
    AddItem(comments, "mnuAddComment", "Add Comment");
    AddItem(comments, "mnuPastefromclipboard", "Paste from Clipboard");
    AddItem(comments, "mnuDeleteComment", "Delete Comment");
    AddItem(comments, "mnuDeleteAllComments", "Delete All Comments");
    AddItem(comments, "mnuEditComment", "Edit Comment...");
    Popup2D->addSeparator();
    AddItem(Popup2D, "mnuHideOCVpoints", "Hide OCV Points")->setCheckable(true);
    AddItem(Popup2D, "mnuHideSelectedPts", "Hide Selected Points");
    AddItem(Popup2D, "mnuShowAllPts", "Show All Points");
    Popup2D->addSeparator();
    connect(AddItem(Popup2D, "mnuFilesSelection", "Selector"), &QAction::triggered, this,
            [this] { mnuFilesSelectionClick(); });
    connect(AddItem(Popup2D, "mnuLoadFiles", "Load Files..."), &QAction::triggered, this,
            [this] { mnuLoadFilesClick(); });
    connect(AddItem(Popup2D, "mnuAddFiles", "Add Files..."), &QAction::triggered, this,
            [this] { mnuAddFilesClick(); });
    connect(AddItem(Popup2D, "mnuRemoveTrace", "Remove Trace"), &QAction::triggered, this,
            [this] { mnuRemoveTraceClick(); });
    AddItem(Popup2D, "mnuSaveDataFileAs", "Save Data File As...");
    Popup2D->addSeparator();
    connect(AddItem(Popup2D, "mnuLOG", "&LOG (History)..."), &QAction::triggered, this,
            [this] { FunctionExecute(kChartLog); });
    connect(AddItem(Popup2D, "mnuReport", "Report..."), &QAction::triggered, this,
            [this] { FunctionExecute(kChartReport); });
    connect(AddItem(Popup2D, "mnuEditSurfaceMass", "Edit Surface and Mass..."), &QAction::triggered, this,
            [this] { FunctionExecute(kChartEditSurfaceMass); });
    Popup2D->addSeparator();
    auto* active = Popup2D->addMenu("Active &Trace");
    active->setObjectName("mnuActiveTrace");
    Popup2D->addSeparator();
    connect(AddItem(Popup2D, "mnuAddGraph", "A&dd Graph"), &QAction::triggered, this,
            [this] { mnuAddGraphClick(); });
    connect(AddItem(Popup2D, "mnuRemoveGraph", "R&emove Graph"), &QAction::triggered, this,
            [this] { mnuRemoveGraphClick(); });
    Popup2D->addSeparator();
    auto* copy = Popup2D->addMenu("&Copy");
    copy->setObjectName("mnuCopy");
    AddItem(copy, "mnuCopyGraph", "Copy Graph");
    AddItem(copy, "mnuCopyData", "Copy Data");
    AddItem(copy, "mnuCopyGraphAdv", "Copy Graph Advanced...");
    AddItem(copy, "mnuCopyZSimpWin", "Copy Z Data (ZSimpWin)");
    AddItem(copy, "mnuCopyCondecon", "Copy EIT Data (Condecon)");
    connect(AddItem(Popup2D, "mnuPrint", "&Print..."), &QAction::triggered, this,
            [this] { FunctionExecute(kChartPrint); });
    connect(AddItem(Popup2D, "mnuGraphProperties", "&Graph Properties..."), &QAction::triggered, this,
            [this] { GraphPropertiesCommand(*this, false); });
    AddItem(Popup2D, "mnu2DAdvancedProperties", "Advanced Properties...");
    // Kept hidden: the graph window's toolbar carries these commands.
    auto* mouse = Popup2D->addMenu("&Mouse Mode");
    mouse->setObjectName("mnuZoom");
    mouse->menuAction()->setVisible(false);
    for (auto [name, caption] : {std::pair{"mnuScroll", "Scroll"},
                                 {"mnuCursorSnap", "Cursor"},
                                 {"mnuSelection", "Selection"},
                                 {"mnuZoomPlus", "Zoom +"},
                                 {"mnuZoomMinus", "Zoom -"}})
        AddItem(mouse, name, caption)->setCheckable(true);
    AddItem(mouse, "mnuZoomBack", "Zoom Back");
    auto* autoscale = Popup2D->addMenu("Auto&scale");
    autoscale->setObjectName("mnuAutoScale");
    autoscale->menuAction()->setVisible(false);
    AddItem(autoscale, "mnuAutoScaleXY", "All");
    AddItem(autoscale, "mnuAutoScaleX", "X Axis");
    AddItem(autoscale, "mnuAutoScaleY1", "Y1 Axis");
    AddItem(autoscale, "mnuAutoScaleY2", "Y2 Axis");
    auto* analysis = Popup2D->addMenu("Analysis");
    analysis->setObjectName("mnuAnalysis");
    analysis->menuAction()->setVisible(false);
    // The text export window of the traces' data files.
    connect(AddItem(Popup2D, "mnuExportAsText", "Export As text..."), &QAction::triggered, this, [this] {
        // Several traces often show the same file, so each name is listed once, in trace order.
        // Traces without a file name are left out. With no export window installed the command
        // does nothing.
        std::vector<std::string> files;
        for (int i = 0; i < Traces2D->Count(); ++i) {
            const std::string& name = Traces2D->At(i)->FileRecord().FileName;
            if (!name.empty() && std::find(files.begin(), files.end(), name) == files.end())
                files.push_back(name);
        }
        if (const auto& open = GraphModelServices().TextExportWindow.Get()) open(files);
    });
    // The channel items, hidden: no channel settings viewer is installed in this program.
    AddItem(Popup2D, "mnuDisplayChannelSettings", "View Current Channel Settings")->setVisible(false);
    auto* loadOnChannel = Popup2D->addMenu("Load Settings On Channel");
    loadOnChannel->setObjectName("mnuLoadSettingsOnChannelGen");
    loadOnChannel->menuAction()->setVisible(false);
    // The number is kept both in the caption and as the action's data: the item "5" is named
    // mnuLoadSettingsOnChannel_5 and carries 5.
    for (int k = 1; k <= 16; ++k)
        AddItem(loadOnChannel, ("mnuLoadSettingsOnChannel_" + std::to_string(k)).c_str(),
                std::to_string(k).c_str())
            ->setData(k);
    connect(Popup2D, &QMenu::aboutToShow, this, [this] { PopupMnu2DPopup(); });
    Chart2D->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart2D, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The point is kept in the chart's own coordinates, while the menu needs screen
        // coordinates to open at the mouse.
        PopupPoint = p;
        Popup2D->popup(Chart2D->mapToGlobal(p));
    });

    Popup3D = new QMenu(this);
    Popup3D->setObjectName("PopupMnu3D");
    AddItem(Popup3D, "mnu2D", "2D");
    AddItem(Popup3D, "mnu3Donly", "3D");
    AddItem(Popup3D, "mnu3D2D", "2D/3D");
    AddItem(Popup3D, "mnuOpenGL", "OpenGL");
    auto* copy3D = Popup3D->addMenu("&Copy");
    copy3D->setObjectName("mnuCopy3D");
    AddItem(copy3D, "mnuCopyGraph3D", "Copy Graph");
    AddItem(copy3D, "mnuCopyData3D", "Copy Data");
    AddItem(copy3D, "mnuCopyGraphAdv3D", "Copy Graph Advanced...");
    AddItem(Popup3D, "mnuPrint3D", "&Print...");
    connect(AddItem(Popup3D, "mnuGraphProperties3D", "&Graph Properties..."), &QAction::triggered, this,
            [this] { GraphPropertiesCommand(*this, true); });
    AddItem(Popup3D, "mnu3DAdvancedProperties", "Advanced Properties...");
    AddItem(Popup3D, "mnuEditAxisItem", "Edit Axis Item...");
    connect(Popup3D, &QMenu::aboutToShow, this, [this] { PopupMnu3DPopup(); });
    Chart3D->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Chart3D, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Popup3D->popup(Chart3D->mapToGlobal(p)); });
}

// Sets the state of the 2D menu just before it shows. The order matters: the conditions of each
// item are set first, and the block at the end then takes away what a running fit forbids.
void TTeeGraph::PopupMnu2DPopup() {
    // The search goes down into the submenus, so items of Copy or Mouse Mode are found from the
    // top menu. The result is used without a test, so each name asked for here must exist in
    // BuildMenus.
    auto item = [this](const char* name) { return Popup2D->findChild<QAction*>(QString::fromLatin1(name)); };
    FillActiveTraceMenu(Popup2D->findChild<QMenu*>("mnuActiveTrace"));
    Popup2DOpened = true;
    if (auto* gl = Popup3D->findChild<QAction*>("mnuOpenGL")) gl->setVisible(false);
    item("mnu2DAdvancedProperties")->setVisible(false);
    item("mnuPlotItem")->setEnabled(!Show3D);
    FillPlotMenu(Popup2D->findChild<QMenu*>("mnuPlot"));
    // The 3D view shows a single file, so its item needs at least one trace and the same file
    // behind all of them. Two traces of one file pass; a third trace from another file ends the
    // loop with false, and an empty graph never starts it.
    bool oneFile = Traces2D && Traces2D->Count() > 0;
    for (int i = 1; oneFile && i < Traces2D->Count(); ++i)
        oneFile = Traces2D->At(i)->DataFileName() == Traces2D->At(0)->DataFileName();
    item("mnu3D")->setEnabled(oneFile && !Show3D);
    // Without a host the mode counts as 1, which ticks Scroll.
    const uint8_t mode = Host ? Host->MouseMode() : 1;
    item("mnuScroll")->setChecked(mode == 1);
    item("mnuZoomPlus")->setChecked(mode == 3);
    item("mnuZoomMinus")->setChecked(mode == 4);
    item("mnuSelection")->setChecked(mode == 2);
    item("mnuCursorSnap")->setChecked(mode == kMouseCursor);
    for (auto [name, command] : {std::pair{"mnuAddGraph", kChartAddGraph},
                                 {"mnuRemoveGraph", kChartRemoveGraph},
                                 {"mnuCopyZSimpWin", kChartCopyZData},
                                 {"mnuCopyCondecon", kChartCopyEITData},
                                 {"mnuZoomBack", kChartZoomBack}})
        item(name)->setEnabled(IsFunctionEnabled(command));
    const bool hasTrace = Traces2D && Traces2D->SelectedTrace();
    // The tick shows the style of the current setup, and only while a trace is selected.
    const bool hideOCV = hasTrace && Controler2D->Current().Style.HideOCVpts != 0;
    item("mnuHideOCVpoints")->setChecked(hideOCV);
    item("mnuHideSelectedPts")->setEnabled(IsFunctionEnabled(kChartHideSelectedPoints));
    // Hidden OCV points are a style and not points hidden by selection, so the item is also
    // offered when that style alone hides something.
    item("mnuShowAllPts")->setEnabled(IsFunctionEnabled(kChartShowAllPoints) || hideOCV);
    item("mnuRemoveTrace")->setEnabled(true);
    UpdateCommentItems();
    // What would replace, remove, rename or rebuild the traces a fit works on waits for its end, as the
    // representation box does (the Selector, Remove Graph and the graph properties refuse it).
    const bool noFit = !FitRunning;
    // These items have no condition of their own, so the fit alone decides. The list below it has
    // conditions set earlier and combines both; setting those from noFit alone would enable items
    // that were greyed above.
    for (const char* name :
         {"mnuHideOCVpoints", "mnuLoadFiles", "mnuAddFiles", "mnuSaveDataFileAs", "mnuEditSurfaceMass"})
        item(name)->setEnabled(noFit);
    for (const char* name : {"mnuPlotItem", "mnuHideSelectedPts", "mnuShowAllPts", "mnuRemoveTrace"})
        item(name)->setEnabled(noFit && item(name)->isEnabled());
    Popup2D->findChild<QMenu*>("mnuActiveTrace")->menuAction()->setEnabled(noFit);
}

// Guards the handlers that change traces. The greyed items of the menu are not enough, because a
// handler can be reached in another way, such as a shortcut or a menu already open when the fit
// began.
bool TTeeGraph::RefusedWhileFitRuns() const {
    if (!FitRunning) return false;
    foundation::ReportMessageDefault("Operation canceled while a fit is running !", true);
    return true;
}

void TTeeGraph::SetFitRunning(bool running) {
    FitRunning = running;
    // The representation box and the cycle controls wait for the fit's end.
    if (Host) Host->UpdateToolbar();
}

void TTeeGraph::PopupMnu3DPopup() {
    // The chart editor has no counterpart here; the cut label's editor shows with the advanced commands.
    Popup3D->findChild<QAction*>("mnu3DAdvancedProperties")->setVisible(false);
    QAction* axisItem = Popup3D->findChild<QAction*>("mnuEditAxisItem");
    axisItem->setVisible(IsFunctionEnabled(kChartAdvancedProperties));
    // There is no label to edit unless a cutting plane exists and is active.
    axisItem->setEnabled(CuttingPlanPtr && CuttingPlanPtr->IsActive());
    Popup3D->findChild<QAction*>("mnuPrint3D")->setEnabled(true); // no OpenGL rendering
}

// Rebuilds the list of traces, with the selected one ticked. The actions hold plain trace
// pointers, so the menu has to be filled again before each showing; PopupMnu2DPopup does this, and
// clear() deletes the old actions.
void TTeeGraph::FillActiveTraceMenu(QMenu* menu) {
    if (!menu || !Traces2D) return;
    menu->clear();
    // A caption that several traces share (a recorded trace and its fit) is followed by each one's file.
    std::vector<std::string> captions;
    // All captions are gathered before the first item is made, since whether one is shared depends
    // on the later traces too. With "I", "I" and "E", the first two items get their file name in
    // brackets and the third does not.
    for (int i = 0; i < Traces2D->Count(); ++i)
        captions.push_back(Traces2D->At(i)->GetCaption());
    for (int i = 0; i < Traces2D->Count(); ++i) {
        TChartTrace* trace = Traces2D->At(i);
        const std::string& caption = captions[static_cast<size_t>(i)];
        const bool shared = std::count(captions.begin(), captions.end(), caption) > 1;
        QAction* a = menu->addAction(shared ? platform::FromWin1252(caption) + " (" +
                                                  platform::FromFileName(trace->GetFileName()) + ")"
                                            : platform::FromWin1252(caption));
        a->setCheckable(true);
        a->setChecked(trace == Traces2D->SelectedTrace());
        // The test is made again at the click, for a fit that started after the menu was filled.
        connect(a, &QAction::triggered, this, [this, trace] {
            if (!RefusedWhileFitRuns()) UserChoosesTrace(trace);
        });
    }
}

// ---- traces --------------------------------------------------------------------------------------

TChartTrace* TTeeGraph::AddTrace(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file,
                                 const TTraceParams& params, bool select, bool interactive) {
    if (!List2D) return nullptr;
    // The style is chosen before the trace is added, so the count is the zero-based position of
    // the new trace: the first one asks for style 0.
    TTraceLineStyle line = LineStyleForNewTrace(Controler2D->Current(), List2D->Count());
    NormalizeUserFastDisplayOptions();
    ApplyFastDisplayRules(line, vars.NbPoints, CurrentFastDisplayOptions());
    bool full = false;
    TTrace* model = List2D->AddTrace(full);
    TChartTrace* trace = Traces2D->Of(model);
    if (!trace) {
        // A full list is not reported here; the caller sees nullptr and can compare TraceCount
        // with kMaxTraces, as ApplyRepresentation does to beep.
        if (!full) {
            const std::string name = file.UserFileName.empty() ? file.FileName : file.UserFileName;
            foundation::ReportMessageDefault(
                "Cannot load the file " + platform::ReadableName(name) + " in the graph !", interactive);
        }
        return nullptr;
    }
    trace->SetFile(vars, file);
    trace->SetInfo(params);
    trace->SetLineStyle(line);
    if (select) {
        // A tool adds its result beside what it drew: the new trace is chosen keeping the drawings.
        const bool keep = std::exchange(KeepToolsOnSelect, true);
        SelectChartTrace(trace);
        KeepToolsOnSelect = keep;
    }
    if (trace->Rebuild()) {
        RefreshEnabled = true;
        trace->SetHandCursor(CurrentMouseMode() == kMouseScroll);
        Controler2D->ShowAxesInUse();
        Controler2D->RefreshTraceTitles();
        // A file still being recorded is scaled at once, since its range is not final.
        if (Host && Host->IsFileRunning(trace->DataFileName())) Controler2D->AutoScale(1);
        if (Host) Host->FillRepresentationList();
        return trace;
    }
    // The message is made before the removal, because it takes its caption from the trace that is
    // about to go.
    foundation::ReportMessageDefault("Cannot load the trace " + trace->GetCaption() + " in the graph !",
                                     interactive);
    List2D->RemoveTrace(model);
    return nullptr;
}

// Empties the graph of traces, comments, cursors, tool drawings and marks, and returns what
// RemoveAll reported. With resetSetup the current style is loaded again and the zoom history
// dropped; callers that rebuild the same files pass false to keep both.
bool TTeeGraph::ClearTraces(bool resetSetup) {
    // The refresh stays off until a trace is added again or a TRefreshPause around the call ends.
    RefreshEnabled = false;
    if (!List2D) return false;
    // An empty graph shows no axes; AddTrace brings back those in use through ShowAxesInUse.
    for (QCPAxis* axis : Chart2D->axisRect()->axes())
        axis->setVisible(false);
    const bool removed = List2D->RemoveAll();
    DeleteAllComments();
    Controler2D->RefreshTraceTitles();
    ClearCursorsAndTools();
    RefreshMarks();
    if (resetSetup) {
        Controler2D->LoadCurrentStyle();
        FrequencySelection = false;
        // The graph takes other files: "Back" has no zoom of theirs to go back to.
        if (Zoom2D) {
            Zoom2D->Clear();
            if (Zoom2D->NotifyGraphHook) Zoom2D->NotifyGraphHook();
        }
    }
    return removed;
}

// Replaces the traces by the selected entries of a file selection. The graph is always cleared and
// rebuilt, so what the user would miss after an unchanged OK, namely the selected trace and the
// automatic axes, is noted before and put back after.
bool TTeeGraph::ApplyFileSelection(const TFileSelection& entries, const TGraphRepresentation& representation,
                                   bool rescale) {
    if (representation.Graph3D != 0) {
        // The 3D view alone shows the first file; the 2D chart keeps its traces.
        Show3DFile(entries);
        SetViewMode(true, 0);
        return true;
    }
    // Kept ranges are no longer automatic ones, unless the graph shows again what it showed: then its
    // axes follow the data as before and the trace selected stays so (an OK that changes nothing stores
    // nothing new).
    TGraphSetupControler& scaled = *(Show3D ? Controler3DPtr : Controler2D);
    // Both values must be read before ClearTraces, which removes the traces they describe.
    const std::string before = ShownSelectionKey();
    const int selected = Traces2D->IndexOf(Traces2D->SelectedTrace());
    bool x = false, y1 = false, y2 = false;
    if (!rescale) scaled.TakeAutoScaleFlags(x, y1, y2);
    ClearTraces(false);
    Controler2D->ApplyRepresentation(representation);
    for (const TFileSelectionEntry& e : entries) {
        // An entry needs its tick, both variables and a file; an id of 0 means that no variable
        // was chosen.
        if (!e.Selected || e.XVar == 0 || e.YVar == 0 || e.File.FileName.empty()) continue;
        // The file may lack a variable chosen for it, for instance when the choice was made for
        // other files. Such an entry is passed over without a message.
        if (!IsVarAvailable(e.Vars, e.File, e.XVar) || !IsVarAvailable(e.Vars, e.File, e.YVar)) continue;
        AddTrace(e.Vars, e.File, ParamsFor(e.XVar, e.YVar, e.Y2Axis, e.frequency), true, true);
    }
    const bool same = ShownSelectionKey() == before;
    // Equal keys mean the same traces in the same order, so the old position still points to the
    // same curve.
    if (same && selected >= 0) SelectChartTrace(Traces2D->At(selected));
    if (rescale)
        Controler2D->AutoScale(1);
    else if (same)
        scaled.SetAutoScaleFlags(x, y1, y2);
    if (Show3D) Show3DFile(entries);
    ClearCursorsAndTools();
    if (Host) {
        Host->FillRepresentationList();
        Host->UpdateCycleLoopControls();
    }
    // Every way of choosing files ends here: the open analysis window lists them.
    if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
    return true;
}

// Describes what the graph shows as text, so that two moments can be compared with ==. Each trace
// gives one line, such as "run.dat|6|8|0|0.000000", followed by the process and formula of the
// three axes and the equal-scale setting. Frequencies are written with six decimals, so a smaller
// difference does not count.
std::string TTeeGraph::ShownSelectionKey() const {
    std::string key;
    for (int i = 0; i < TraceCount(); ++i) {
        const TChartTrace* t = Traces()->At(i);
        const TTraceParams p = t->GetInfo();
        key += t->DataFileName() + '|' + std::to_string(p.XVar) + '|' + std::to_string(p.YVar) + '|' +
               std::to_string(p.Y2Axis) + '|' + std::to_string(p.frequency) + '\n';
    }
    const TGraphSetup& s = Controler2D->Current();
    for (const TAxisStyle* a : {&s.XAxis, &s.Y1Axis, &s.Y2Axis})
        key += std::to_string(a->ProcessID) + a->ProcessExpr.Str() + '|';
    return key + std::to_string(s.Style.XY1prop);
}

// Gives the name behind RepresentationIndex, which refers to the standard list; an index that is
// not valid there, such as -1 after a user representation, gives an empty name.
std::string TTeeGraph::RepresentationName() const {
    if (!StandardRepresentations().IsValidIndex(RepresentationIndex)) return {};
    return StandardRepresentations().GetRepresentation(RepresentationIndex).Name;
}

std::string TTeeGraph::ShownRepresentationName() {
    // A representation applied before other files were loaded into the graph no longer stands.
    if (RepresentationFits(RepresentationIndex)) return RepresentationName();
    // The index must be -1 before the call below, because RepresentationChoices stores the
    // standard entry it finds only then.
    RepresentationIndex = -1;
    for (const TRepresentationChoice& c : RepresentationChoices())
        if (c.Current && !c.User) return c.Name;
    return {};
}

bool TTeeGraph::ApplyRepresentationByName(const std::string& name) {
    // A user representation of that name first; when it fails, the standard ones; failing both, the
    // file selection.
    bool applied = false;
    const TGraphRepresentationManager& user = UserRepresentations();
    // Stops at the first entry of that name, whether it could be applied or not; a second entry
    // with the same name is not tried. A refusal has already shown its message, since errors are
    // on.
    for (int i = 0; i < user.Count() && !applied; ++i)
        if (user.GetRepresentation(i).Name == name) {
            applied = ApplyRepresentation(i, user, false, false, true);
            if (!applied) break;
        }
    const TGraphRepresentationManager& standard = StandardRepresentations();
    for (int i = 0; i < standard.Count() && !applied; ++i)
        if (standard.GetRepresentation(i).Name == name) {
            applied = ApplyRepresentation(i, standard, true, false, true);
            if (!applied) break;
        }
    if (!applied) {
        // The fallback opens the file selection. ApplyRepresentation returns true for the selector
        // entry whatever the user does in it, so true here does not prove that the graph changed.
        int selector = -1;
        if (standard.FindByName("Selector...", selector))
            applied = ApplyRepresentation(selector, standard, true, false, true);
    }
    FocusParentForm();
    return applied;
}

namespace {

// The frequency choice (GraphWinServices().ChooseFrequencies, or the frequency dialog): the offered
// frequencies in, the checked ones out; false when cancelled.
bool ChooseFrequencies(const std::vector<float>& offered, std::vector<float>& checked) {
    if (const auto choose = GraphWinServices().ChooseFrequencies.Get()) return choose(offered, checked);
    TSelFreqWin dialog;
    dialog.SetFrequencies(offered);
    if (dialog.exec() != QDialog::Accepted) return false;
    foundation::TSingleList list;
    dialog.GetCheckedFrequencies(list);
    checked = list.Items();
    return true;
}

// The representation of the second graph: the Y2 axis of `r` on its Y1 axis, no Y2.
TGraphRepresentation Y2AsY1(const TGraphRepresentation& r) {
    TGraphRepresentation second = r;
    second.Y1Var = r.Y2Var;
    second.Y1VarList = r.Y2VarList;
    second.Y1Process = r.Y2Process;
    second.Y1Formula = r.Y2Formula;
    second.Y2Var = 0;
    second.Y2VarList.fill(0);
    second.Y2Process = 0;
    second.Y2Formula.clear();
    second.SeparateTraces = 0;
    return second;
}

// Compares the variable a trace shows with what a representation asks for. It may be the one asked
// for, the equivalent found in the file, or a member of the axis list. Zero means no variable: it
// never matches, and the empty slots of the list are skipped.
bool AxisVarMatches(int var, int foundVar, int axisVar, const TAxisVarList& list) {
    if (var == 0) return false;
    if (var == foundVar || var == axisVar) return true;
    return std::any_of(list.begin(), list.end(), [var](int16_t v) { return v != 0 && v == var; });
}

} // namespace

// Answers two questions in one pass. The return value says that every trace's file can show the
// representation; `current` says that the graph shows it now. A false result always comes with
// `current` false, and a true one with `current` false means that it can be offered but not
// ticked.
bool TTeeGraph::RepresentationTest(const TGraphRepresentation& r, bool& current) const {
    current = false;
    if (!Traces2D || Traces2D->Count() == 0 || r.XVar == 0 || r.Y1Var == 0) return false;
    const bool hasY2 = r.Y2Var != 0;
    // Listed: every trace's file gives the axes (equivalents allowed).
    std::vector<std::array<int, 3>> found(static_cast<size_t>(Traces2D->Count()));
    for (int i = 0; i < Traces2D->Count(); ++i) {
        const TChartTrace* t = Traces2D->At(i);
        auto& f = found[static_cast<size_t>(i)];
        if (!FindAvailableVarAnyKind(r.XVar, t->FileVars(), t->FileRecord(), f[0]) ||
            !FindAvailableVarAnyKind(r.Y1Var, t->FileVars(), t->FileRecord(), f[1]) ||
            (hasY2 && !FindAvailableVarAnyKind(r.Y2Var, t->FileVars(), t->FileRecord(), f[2])))
            return false;
    }
    // Current: every file shows these axes, with the representation's processes and scale.
    const TGraphSetup& setup = Controler2D->Current();
    // The processes and the scale are cheap to compare, so a difference there settles the answer
    // before the traces are looked at. The Y2 process counts only when there is a Y2.
    if (r.XProcess != setup.XAxis.ProcessID || r.Y1Process != setup.Y1Axis.ProcessID ||
        (hasY2 && r.Y2Process != setup.Y2Axis.ProcessID) || r.EqualScale != setup.Style.XY1prop)
        return true;
    // The traces are judged per file, because one file may be drawn by several curves that
    // complete the representation together.
    std::vector<std::string> files;
    for (int i = 0; i < Traces2D->Count(); ++i)
        if (const std::string name = Traces2D->At(i)->FileRecord().FileName;
            std::find(files.begin(), files.end(), name) == files.end())
            files.push_back(name);
    for (const std::string& name : files) {
        bool onY1 = false, onY2 = false;
        for (int i = 0; i < Traces2D->Count(); ++i) {
            const TChartTrace* t = Traces2D->At(i);
            if (t->FileRecord().FileName != name) continue;
            const TTraceParams p = t->GetInfo();
            const auto& f = found[static_cast<size_t>(i)];
            if (!AxisVarMatches(p.XVar, f[0], r.XVar, r.XVarList)) return true;
            if (t->OnY2()) {
                // A trace on Y2 rules the representation out as current if that has no Y2 at all,
                // even when the other curves match.
                if (!hasY2 || !AxisVarMatches(p.YVar, f[2], r.Y2Var, r.Y2VarList)) return true;
                onY2 = true;
            } else {
                if (!AxisVarMatches(p.YVar, f[1], r.Y1Var, r.Y1VarList)) return true;
                onY1 = true;
            }
        }
        // Each file must fill each axis. Take a representation with Y1 and Y2 and two files: if
        // the second file has a curve on Y1 alone, the representation is offered but not current.
        if (!onY1 || (hasY2 && !onY2)) return true;
    }
    current = true;
    return true;
}

bool TTeeGraph::RepresentationFits(int index) const {
    if (!StandardRepresentations().IsValidIndex(index)) return false;
    bool current = false;
    return RepresentationTest(StandardRepresentations().GetRepresentation(index), current);
}

// Lists the representations that every shown file can give, standard ones first, then the user's.
// At most one is marked current, the first that matches, so a standard entry wins over a user one
// with the same axes.
std::vector<TTeeGraph::TRepresentationChoice> TTeeGraph::RepresentationChoices() {
    std::vector<TRepresentationChoice> choices;
    if (!Traces2D || QApplication::closingDown() || Traces2D->Count() == 0) return choices;
    bool marked = false;
    const TGraphRepresentationManager& standard = StandardRepresentations();
    for (int i = 0; i < standard.Count(); ++i) {
        const TGraphRepresentation r = standard.GetRepresentation(i);
        // The selector entry stands for a command, and FillPlotMenu adds it by itself at the end.
        if (r.Name.empty() || r.Name == "Selector...") continue;
        bool current = false;
        if (!RepresentationTest(r, current)) continue;
        choices.push_back({r.Name, false, current && !marked});
        // Listing has this side effect: if no standard representation is remembered, the one found
        // on screen becomes RepresentationIndex. ShownRepresentationName relies on it. An index
        // already set is not replaced.
        if (current && !marked && RepresentationIndex == -1) RepresentationIndex = i;
        marked = marked || current;
    }
    const TGraphRepresentationManager& user = UserRepresentations();
    for (int i = 0; i < user.Count(); ++i) {
        const TGraphRepresentation r = user.GetRepresentation(i);
        if (r.Name.empty()) continue;
        bool current = false;
        if (!RepresentationTest(r, current)) continue;
        choices.push_back({r.Name, true, current && !marked});
        marked = marked || current;
    }
    return choices;
}

// Tells whether picking this name would change nothing, so that the Plot menu can skip the
// rebuild.
bool TTeeGraph::ShowsRepresentation(const std::string& name) {
    // A representation of one trace per frequency asks for the frequencies each time it is picked.
    int index = -1;
    if (StandardRepresentations().FindByName(name, index) && StandardIndexes().IsFrequencyKind(index))
        return false;
    for (const TRepresentationChoice& c : RepresentationChoices())
        if (c.Current) return c.Name == name;
    return false;
}

// Fills the Plot menu with the choices that fit the shown files. Selector is ticked when none of
// them is current, so an unusual choice of axes still shows a mark.
void TTeeGraph::FillPlotMenu(QMenu* menu) {
    if (!menu || QApplication::closingDown()) return;
    menu->clear();
    const auto choices = RepresentationChoices();
    bool marked = false;
    for (const TRepresentationChoice& c : choices) {
        // The captions stay exactly the representation names (no mnemonic taken from an '&').
        QAction* a = menu->addAction(platform::FromWin1252(c.Name).replace('&', "&&"));
        a->setCheckable(true);
        a->setChecked(c.Current);
        a->setData(platform::FromWin1252(c.Name));
        a->setProperty("luUserRepresentation", c.User);
        marked = marked || c.Current;
        // The name is copied into the handler, since the list of choices ends with this method
        // while the action lives on until the menu is filled again.
        connect(a, &QAction::triggered, this, [this, name = c.Name] {
            if (!RefusedWhileFitRuns() && !ShowsRepresentation(name)) ApplyRepresentationByName(name);
        });
    }
    QAction* selector = menu->addAction("Selector...");
    selector->setObjectName("mnuPlotSelector");
    selector->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    selector->setCheckable(true);
    selector->setChecked(!marked);
    connect(selector, &QAction::triggered, this, [this] { mnuFilesSelectionClick(); });
}

// Redraws the files already in the graph with the axes of another representation. It first copies
// the files and checks that each can give the axes, and only then clears the traces and adds them
// anew. A file that lacks a variable is thus refused while the old curves are still there. Returns
// false after an exception, with its text shown if showErrors is set.
bool TTeeGraph::ApplyRepresentation(int index, const TGraphRepresentationManager& manager, bool openSelector,
                                    bool singleGraph, bool showErrors) {
    // The lists are told apart by address, so the caller must pass the standard manager itself and
    // not a copy.
    const bool standard = &manager == &StandardRepresentations();
    RepresentationIndex = standard ? index : -1;
    if (standard && openSelector && manager.IsValidIndex(index) &&
        manager.GetRepresentation(index).Name == "Selector...") {
        mnuFilesSelectionClick();
        return true;
    }
    if (!Traces2D) return false;
    TRefreshPause pause(*this);
    try {
        if (!manager.IsValidIndex(index))
            throw std::runtime_error("Invalid representation selected (" + std::to_string(index) + ")");
        const TGraphRepresentation r = manager.GetRepresentation(index);
        const bool hasY2 = r.Y2Var != 0;
        // An id outside the catalogue gives an empty title instead of an access beyond the table;
        // the title is used for the error text.
        auto title = [](int id) {
            return id >= 0 && id <= datafiles::kMaxVarId
                       ? datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(id)]
                       : std::string();
        };
        // Each file with the ids it gives for the axes (an equivalent may stand for a variable).
        struct TFileCopy {
            foundation::TFileVarRec Vars;
            foundation::TDataFileRec File;
            int X = 0, Y1 = 0, Y2 = 0;
        };
        // The records are copied because ClearTraces removes the traces that hold them. Each file
        // is taken once, in the order of first appearance, however many curves it has now.
        std::vector<TFileCopy> files;
        std::vector<std::string> seen;
        for (int i = 0; i < Traces2D->Count(); ++i) {
            const TChartTrace* t = Traces2D->At(i);
            const std::string name = t->FileRecord().FileName;
            if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
            seen.push_back(name);
            TFileCopy copy{t->FileVars(), t->FileRecord()};
            if (!FindAvailableVarAnyKind(r.XVar, copy.Vars, copy.File, copy.X) ||
                !FindAvailableVarAnyKind(r.Y1Var, copy.Vars, copy.File, copy.Y1) ||
                (hasY2 && !FindAvailableVarAnyKind(r.Y2Var, copy.Vars, copy.File, copy.Y2)))
                throw std::runtime_error("Cannot display " + title(r.Y1Var) +
                                         (hasY2 ? "," + title(r.Y2Var) : "") + "=f(" + title(r.XVar) + ")" +
                                         " for the file " + platform::ReadableName(t->GetFileName()));
            // The copy starts with an empty read cache, as in CopyTracesFrom, so it does not work
            // on what the old trace had read.
            datafiles::ResetReadCache(copy.File);
            files.push_back(std::move(copy));
        }
        if (files.empty()) throw std::runtime_error("Invalid representation");

        // The Y2 curves go to a second graph of the window (the one after this graph, added when there
        // is none) when the representation separates them and the window has room for it.
        TTeeGraph* second = hasY2 && r.SeparateTraces != 0 && !singleGraph ? SecondGraphOfWindow() : nullptr;
        const TGraphRepresentation r2 = second ? Y2AsY1(r) : TGraphRepresentation{};
        // The second graph first takes the look of this one. The graph type and the representation
        // follow and may change parts of it, so this has to come before them.
        if (second) {
            TGraphSetup setup;
            Controler2D->GetSetup(setup);
            second->Controler()->ApplySetup(setup, true);
        }
        ApplyGraphTypeOf(r);
        if (second) second->ApplyGraphTypeOf(r2);

        // The frequency and stack-element kinds are standard entries; an own representation at the same
        // place in its own list is drawn as its axes say.
        const auto& known = StandardIndexes();
        const bool frequencyKind = standard && known.IsFrequencyKind(index);
        const bool stackKind = standard && known.IsStackKind(index);
        std::vector<float> chosen;
        if (frequencyKind) {
            std::vector<std::vector<float>> lists;
            // The first file's frequencies, each held by every other file.
            for (const TFileCopy& f : files)
                lists.push_back(lists.empty() ? OfferedFileFrequencies(f.Vars, f.File)
                                              : FileFrequencies(f.Vars, f.File));
            const std::vector<float> common = CommonFrequencies(lists);
            // When the choice is cancelled, or the files share no frequency, the list stays empty
            // and the branch below draws each file with frequency 0 instead of stopping.
            if (!common.empty() && !ChooseFrequencies(common, chosen)) chosen.clear();
        }
        // A trace the graph refuses (it is full) costs a beep and the rebuild goes on.
        const auto add = [showErrors](TTeeGraph* graph, const TFileCopy& f, int x, int y, uint8_t y2Axis,
                                      float frequency) {
            // Failures to build are told by AddTrace itself; the count is tested so that the beep
            // marks a full graph and not some other refusal.
            if (!graph->AddTrace(
                    f.Vars, f.File,
                    ParamsFor(static_cast<int16_t>(x), static_cast<int16_t>(y), y2Axis, frequency), true,
                    showErrors) &&
                graph->TraceCount() >= kMaxTraces)
                platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        };
        // The Y2 curve of a file: on the second graph's Y1 axis, else on this graph's Y2 axis.
        const auto addY2 = [&](const TFileCopy& f, int x, int y2) {
            if (second)
                add(second, f, x, y2, 0, 0);
            else
                add(this, f, x, y2, 1, 0);
        };
        // One curve per file and frequency, all on Y1: two files with three chosen frequencies
        // make six traces.
        if (!chosen.empty()) {
            ClearTraces(false);
            Controler2D->ApplyRepresentation(r);
            for (const TFileCopy& f : files)
                for (float freq : chosen)
                    add(this, f, f.X, f.Y1, 0, freq);
        } else {
            // Both graphs are cleared before they take the representation, so that it is applied
            // to empty charts and the new traces are built with its processes and scale.
            ClearTraces(false);
            if (second) second->ClearTraces(false);
            Controler2D->ApplyRepresentation(r);
            if (second) second->Controler()->ApplyRepresentation(r2);
            for (const TFileCopy& f : files) {
                if (!stackKind) {
                    add(this, f, f.X, f.Y1, 0, 0);
                    if (hasY2) addY2(f, f.X, f.Y2);
                    continue;
                }
                // One trace per element the file stores (no equivalent stands for an element's variable);
                // the elements it lacks are passed over.
                const auto stored = [&f](int id, int& found) {
                    return id != 0 &&
                           datafiles::FindAvailableVar(id, f.Vars, f.File, found, true, true, false);
                };
                // The three lists run in parallel: slot k holds the X, Y1 and Y2 variable of one
                // element. An element is drawn if the file stores its X and Y1, and its Y2 when
                // one is named; a slot with 0 for X or Y1 is empty and skipped.
                for (size_t k = 0; k < r.XVarList.size(); ++k) {
                    int x = 0, y1 = 0, y2 = 0;
                    const int y2k = r.Y2VarList[k];
                    if (!stored(r.XVarList[k], x) || !stored(r.Y1VarList[k], y1) ||
                        (y2k != 0 && !stored(y2k, y2)))
                        continue;
                    add(this, f, x, y1, 0, 0);
                    if (y2k != 0) addY2(f, x, y2);
                }
            }
            if (second) second->Controler()->AutoScale(1);
        }
        // The scale is set once, after the last trace, since the range depends on all of them.
        Controler2D->AutoScale(1);
        Controler2D->SetXExtended(false);
        // Adding a graph makes the new one active, so the graph the user worked in is made active
        // again.
        if (second && Host) Host->SetActiveGraph(this);
        // "Show :" offers the cycles of the traces built now (a trace chosen as it was added had none yet).
        if (Host) Host->UpdateCycleLoopControls();
        return true;
    } catch (const std::exception& e) {
        if (showErrors) foundation::ReportMessageDefault(std::string(e.what()) + " !", true);
        return false;
    }
}

// Finds the graph that takes the separated Y2 curves, or nullptr, in which case they stay on the
// Y2 axis of this graph. A window that already holds kMaxGraphs graphs gives none.
TTeeGraph* TTeeGraph::SecondGraphOfWindow() {
    if (!Host || Host->GraphCount() > kMaxGraphs - 1) return nullptr;
    // GraphIndex counts from 0 and GetGraph from 1. The first graph has index 0, so slot is 1 and
    // the next graph is asked for as number 2. An index of -1, for a graph the host does not know,
    // gives slot 0 and ends here.
    const int slot = Host->GraphIndex(this) + 1;
    if (slot < 1) return nullptr;
    if (TTeeGraph* next = Host->GetGraph(slot + 1)) return next;
    return Host->AddGraph();
}

// A representation may name a graph type to be drawn with. An empty name, or one that is not in
// the setup list, leaves the present look as it is.
void TTeeGraph::ApplyGraphTypeOf(const TGraphRepresentation& r) {
    if (r.GraphType.empty()) return;
    const int index = GraphSetupList().IndexOfName(r.GraphType);
    if (index < 0) return;
    TGraphSetup type;
    GraphSetupList().GetStyle(index, type);
    Controler2D->ApplySetup(type, true);
}

// Fills a newly added graph from another one: the same files and axes first, then the setup, then
// a matching second representation if there is one. The result is false without a source and true
// otherwise, also when a step has thrown, so it does not tell how many traces were copied.
bool TTeeGraph::CopyTracesFrom(TTeeGraph* source) {
    if (!source) return false;
    TRefreshPause pause(*this);
    try {
        ClearTraces(true);
        bool unknownTechnique = false;
        TChartTraces* from = source->Traces();
        for (int i = 0; from && i < from->Count(); ++i) {
            const TChartTrace* t = from->At(i);
            const TTraceParams info = t->GetInfo();
            foundation::TDataFileRec file = t->FileRecord(); // a copy of its own, cache emptied
            datafiles::ResetReadCache(file);
            AddTrace(
                t->FileVars(), file,
                ParamsFor(static_cast<int16_t>(info.XVar), static_cast<int16_t>(info.YVar), info.Y2Axis, 0),
                true, true);
            // A code of 0 means that the technique is not known. No companion can then be chosen,
            // and the file selection opens instead.
            if (file.ExpCode == 0) unknownTechnique = true;
        }
        TGraphSetup setup;
        source->Controler()->GetSetup(setup);
        // The setup is applied after the traces, so it also replaces the styles they were given
        // when they were added.
        Controler2D->ApplySetup(setup, true);
        bool applied = false;
        const int position = Host ? Host->GraphIndex(this) : -1;
        // The companion is for the first two graphs of a window, with index 0 or 1. Without a host
        // the position is -1 and passes as well.
        if (!unknownTechnique && position <= 1) {
            TChartLook look;
            source->Controler()->GetChartLook(look);
            Controler2D->ApplyChartLook(look);
            // Only a companion the files can show: no refusal before the file selection opens.
            const std::string companion = CompanionRepresentationName(source->ShownRepresentationName());
            int index = -1;
            if (StandardRepresentations().FindByName(companion, index) && RepresentationFits(index))
                applied = ApplyRepresentationByName(companion);
        }
        // If no companion was applied, the user chooses the axes. For a third or later graph this
        // is always the case, as `applied` can only become true in the block above.
        if ((unknownTechnique || !applied) && Host) Host->ShowFileSelection(this);
    } catch (...) {
    }
    return true;
}

// Scales again the axes that were automatic when the setup was recorded and leaves the fixed ones
// at their recorded range. AutoScale takes 1 for all axes, 2 for X, 3 for Y1 and 4 for Y2: with X
// and Y1 automatic and Y2 fixed, the calls are 2 and 3.
void TTeeGraph::RescaleFromRecord(const TGraphSetup& record) {
    const bool x = record.XAxis.AutoScale, y1 = record.Y1Axis.AutoScale, y2 = record.Y2Axis.AutoScale;
    if (x && y1 && y2) {
        Controler2D->AutoScale(1);
    } else {
        if (x) Controler2D->AutoScale(2);
        if (y1) Controler2D->AutoScale(3);
        if (y2) Controler2D->AutoScale(4);
    }
    // Comes last, because an equal scale is worked out from the ranges set just before.
    if (record.Style.XY1prop) Controler2D->ApplyEqualScale(true, false);
}

namespace {

// After a load: a graph left without files has no view for "Back" to go back to.
void ForgetZoomOfAGraphLeftEmpty(TTeeGraph& graph, bool added) {
    TGraphZoom* zoom = graph.Zoom();
    if (added || graph.TraceCount() > 0 || !zoom) return;
    zoom->Clear();
    if (zoom->NotifyGraphHook) zoom->NotifyGraphHook();
}

} // namespace

// Draws one file with every trace of a recorded setup; LoadFilesWithSetup instead gives each file
// one trace. Returns true when at least one curve was added.
bool TTeeGraph::LoadFileWithSetup(const std::string& fileName, const TGraphSetup& record) {
    // Refused before anything is cleared, so a missing file or a setup without variables leaves
    // the graph as it was.
    if (!GraphFileExists(fileName) || !HasFirstTraceVariables(record)) return false;
    bool added = false;
    try {
        ClearTraces(true);
        // The setup goes in before the traces, because AddTrace takes the line style of each new
        // trace from it.
        Controler2D->ApplySetup(record, false);
        foundation::TFileVarRec vars;
        foundation::TDataFileRec file;
        datafiles::ClearFileRecord(vars, file);
        if (datafiles::OpenDataFile(fileName, vars, file, 0)) {
            for (int k = 0; k < std::min(record.TraceCount, kMaxTraces); ++k) {
                const TTraceStyle& style = record.Traces[static_cast<size_t>(k)];
                // A recorded trace without variables or with an invalid style is passed over and
                // the next one is tried.
                if (!TraceInfoHasVariables(style.Params) || !IsValidTraceStyle(style, false)) continue;
                if (AddTrace(vars, file, style.Params, true, true)) added = true;
            }
        }
        datafiles::ClearFileRecord(vars, file);
        // The ranges can be worked out only now that the data are in the chart.
        RescaleFromRecord(record);
    } catch (...) {
    }
    ForgetZoomOfAGraphLeftEmpty(*this, added);
    return added;
}

// Pairs the files with the recorded traces by position. Unlike LoadFileWithSetup, it clears the
// graph before testing its input, so an empty list of files leaves an empty graph.
bool TTeeGraph::LoadFilesWithSetup(const std::vector<std::string>& fileNames, const TGraphSetup& record) {
    bool added = false;
    try {
        ClearTraces(true);
        if (fileNames.empty() || !HasFirstTraceVariables(record)) {
            ForgetZoomOfAGraphLeftEmpty(*this, false);
            return false;
        }
        Controler2D->ApplySetup(record, false);
        for (size_t i = 0; i < fileNames.size(); ++i) {
            // A missing file uses up its position. With three files of which the second is
            // missing, the third is still drawn with the third recorded trace.
            if (!GraphFileExists(fileNames[i])) continue;
            foundation::TFileVarRec vars;
            foundation::TDataFileRec file;
            datafiles::ClearFileRecord(vars, file);
            // Files beyond the number of recorded traces have no style to take and are not drawn.
            if (datafiles::OpenDataFile(fileNames[i], vars, file, 0) &&
                static_cast<int>(i) < std::min(record.TraceCount, kMaxTraces)) {
                const TTraceStyle& style = record.Traces[i];
                if (TraceInfoHasVariables(style.Params) && IsValidTraceStyle(style, false) &&
                    AddTrace(vars, file, style.Params, true, true))
                    added = true;
            }
            datafiles::ClearFileRecord(vars, file);
        }
        RescaleFromRecord(record);
    } catch (...) {
    }
    ForgetZoomOfAGraphLeftEmpty(*this, added);
    return added;
}

// ---- accessors -----------------------------------------------------------------------------------

IAnalysisGraph& TTeeGraph::AnalysisTarget() const {
    return *AnalysisTargetPtr;
}

// Finds the chart trace behind an analysis trace by comparing addresses. The pointer given is
// never followed, so one to a trace that has since been removed gives nullptr, unless a newer
// trace has taken the same address. Each candidate is converted to the interface type first, as
// the address of a base can differ from that of the whole object.
TChartTrace* TTeeGraph::ChartTraceOf(const IAnalysisTrace* trace) const {
    if (!trace || !Traces2D) return nullptr;
    for (int i = 0; i < Traces2D->Count(); ++i)
        if (static_cast<const IAnalysisTrace*>(Traces2D->At(i)) == trace) return Traces2D->At(i);
    return nullptr;
}

int TTeeGraph::TraceCount() const {
    return Traces2D ? Traces2D->Count() : 0;
}

bool TTeeGraph::ContainsFile(const std::string& fileName) const {
    return List2D && List2D->HasFile(fileName);
}

// Gives the chart's trace for a file, or nullptr when the graph does not show it.
TChartTrace* TTeeGraph::FindFileTrace(const std::string& fileName) const {
    TTrace* model = nullptr;
    return List2D && List2D->FindFileTrace(fileName, model) ? Traces2D->Of(model) : nullptr;
}

void TTeeGraph::RefreshTraces() {
    if (!List2D) return;
    RebuildKeepingTools([this] { List2D->RebuildAll(true, true); });
    Controler2D->AutoScale(1);
}

// The periodic form of the refresh, to be called freely: it does nothing while a change is under
// way, while the graph closes or while its window is not visible. `replaced`, if given, receives
// the names of files whose data were read anew.
void TTeeGraph::RefreshTracesIfShown(std::vector<std::string>* replaced) {
    if (!RefreshEnabled || !Traces2D) return;
    if (Closing || QApplication::closingDown()) {
        RefreshEnabled = false;
        return;
    }
    // A graph whose window is minimised waits; it reads its new points once shown again.
    const QWidget* top = window();
    // The test is left out for a graph that is itself the top window.
    if (top && top != this && !foundation::IsFormVisible(top, top)) return;
    RefreshTracesNow(replaced);
}

// Reads the new points at once, without looking at RefreshEnabled or the window's visibility. A
// running fit still stops it, since the fit works on these points.
void TTeeGraph::RefreshTracesNow(std::vector<std::string>* replaced) {
    if (!Traces2D || FitRunning || Closing || QApplication::closingDown()) return;
    std::vector<TChartTrace*> others;
    // A file read again whole (the same points under a new file, say) drops its marks without being other
    // data: they are drawn again then too.
    std::vector<int> marked;
    // The counts of marked points are noted before the read and compared after it. Three marks
    // before and none after mean that the file was read again whole, and the marks must be redrawn
    // even though no other data were reported.
    for (int i = 0; i < Traces2D->Count(); ++i)
        marked.push_back(Traces2D->At(i)->ModelTrace().Marked.Count());
    const int added = Traces2D->RefreshNewPoints(&others);
    bool marksChanged = static_cast<int>(marked.size()) != Traces2D->Count();
    for (int i = 0; !marksChanged && i < Traces2D->Count(); ++i)
        marksChanged = Traces2D->At(i)->ModelTrace().Marked.Count() != marked[static_cast<size_t>(i)];
    // When traces were replaced, the marks are redrawn in the block below, so this avoids doing it
    // twice.
    if (marksChanged && others.empty()) RefreshMarks();
    if (!others.empty()) {
        // What was drawn on the points of the file it read goes with them: the marks (the rebuild
        // unmarked them), the cursors and the tools' drawings; the open analysis page takes the selection
        // anew.
        for (TChartTrace* t : others) {
            // Cursors and drawings belong to one trace; they stay when a different trace was
            // replaced.
            if (t == CursorsTrace || t == ToolsTrace || t == CircleShapeRec.Trace) ClearCursorsAndTools();
            if (replaced) replaced->push_back(t->DataFileName());
        }
        RefreshMarks();
        if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
    }
    // The chart is drawn again only if something came in, so a file that does not grow costs no
    // replot.
    if (added > 0 || !others.empty()) {
        Controler2D->ApplyEqualScale(false, false);
        ReplotChart(Chart2D);
    }
}

void TTeeGraph::RefreshFile(const std::string& fileName) {
    if (List2D) RebuildKeepingTools([&] { List2D->RebuildFile(fileName); });
}

void TTeeGraph::UpdateEqualScale(bool force) {
    if (Controler2D) Controler2D->ApplyEqualScale(true, force);
    if (Show3D && Controler3DPtr) Controler3DPtr->ApplyEqualScale(true, force);
}

// The frame is given its size again and raised when shown, so that it lies over both charts.
void TTeeGraph::SetHighlighted(bool on) {
    Highlighted = on;
    Frame->setGeometry(rect());
    Frame->setVisible(on);
    if (on) Frame->raise();
}

// Both flags are set before the events run. A refresh that is waiting among those events then
// finds the graph closing and returns.
void TTeeGraph::CloseQuery(bool letEventsRun) {
    Closing = true;
    RefreshEnabled = false;
    if (letEventsRun) QApplication::processEvents();
}

// A new size changes the pixels per unit, so the equal scale is forced anew. The legend cannot be
// checked yet, as the chart has not laid itself out; the flag leaves that to the afterLayout
// handler of the constructor.
void TTeeGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Frame->setGeometry(rect());
    Layout3D();
    UpdateEqualScale(true);
    LegendCheckPending = true;
}

void TTeeGraph::KeepLegendInView() {
    if (Controler2D) Controler2D->KeepLegendInView();
}

// ---- menu commands -------------------------------------------------------------------------------

void TTeeGraph::mnuFilesSelectionClick() {
    // The refusal comes before the pause, so a refused command leaves RefreshEnabled untouched.
    if (RefusedWhileFitRuns()) return;
    TRefreshPause pause(*this);
    if (!Host) return;
    Host->SaveGraphStyles();
    // On cancel the method returns early and the pause turns the refresh on again.
    if (!Host->ShowFileSelection(this)) return;
    Controler2D->SetXExtended(false);
    if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
}

// Asks the host to load other files into this graph. The styles are saved first, before the
// loading can replace the traces that carry them.
void TTeeGraph::mnuLoadFilesClick() {
    if (RefusedWhileFitRuns()) return;
    TRefreshPause pause(*this);
    if (!Host) return;
    Host->SaveGraphStyles();
    Host->ShowDataFile(this);
    Controler2D->SetXExtended(false);
}

// Adds files beside the present traces; the analysis selection is renewed only when the dialog
// brought something.
void TTeeGraph::mnuAddFilesClick() {
    if (RefusedWhileFitRuns()) return;
    TRefreshPause pause(*this);
    if (!Host) return;
    Host->SaveGraphStyles();
    if (!Host->AddFilesFromDialog(this)) return;
    if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
}

// Removes the selected trace after a question. Without a selected trace it only beeps, which is
// why the menu can leave the item enabled outside a fit.
void TTeeGraph::mnuRemoveTraceClick() {
    if (RefusedWhileFitRuns()) return;
    TChartTrace* trace = Traces2D ? Traces2D->SelectedTrace() : nullptr;
    if (!trace) {
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        return;
    }
    const std::string question =
        "Remove " + platform::ReadableName(trace->GetFileName()) + " " + trace->GetCaption() + " trace ?";
    if (foundation::MyMessageBox(question, "Ondrix", platform::MB_OKCANCEL | platform::MB_ICONWARNING) !=
        platform::IDOK)
        return;
    // The pause begins after the answer, so the live refresh is not held up while the question is
    // open.
    TRefreshPause pause(*this);
    TTrace* model = &trace->ModelTrace();
    // From here on `trace` must not be used, since its model has left the list; the steps below
    // work on what remains.
    List2D->RemoveTrace(model);
    Leave3DWithoutItsFile();
    Controler2D->RefreshTraceTitles();
    RefreshMarks();
    ReplotChart(Chart2D);
    if (Host) Host->UpdateCycleLoopControls();
    if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
}

// Adds a graph and starts it with this graph's files. A host that has no room returns no graph,
// and nothing is copied.
void TTeeGraph::mnuAddGraphClick() {
    if (!Host) return;
    TTeeGraph* graph = Host->AddGraph();
    if (!graph) return;
    graph->CopyTracesFrom(this);
    // The new graph, active since it was added, now has its traces.
    if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
}

void TTeeGraph::mnuRemoveGraphClick() {
    // Has its own message in place of RefusedWhileFitRuns, naming the command that was refused.
    if (FitRunning) {
        foundation::ReportMessageDefault("Cannot remove graph while a fit is running !", true);
        return;
    }
    if (Host) Host->RemoveGraph(this);
}

} // namespace lu::graphs
