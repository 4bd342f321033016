#include "experiments/ui/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "datafiles/OpenDataFileDialog.h"
#include "experiments/AsciiTables.h"
#include "experiments/LuExperiment.h"
#include "experiments/MainFormLogic.h"
#include "experiments/OnlineCheck.h"
#include "experiments/Services.h"
#include "experiments/ui/AboutForm.h"
#include "experiments/ui/BatchForm.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/NewsletterForm.h"
#include "experiments/ui/OptionsForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/LuUtils.h"
#include "foundation/OptionsFile.h"
#include "foundation/WindowMessages.h"
#include "foundation/ui/BalloonHint.h"
#include "foundation/ui/DebugForm.h"
#include "foundation/ui/LogForm.h"
#include "foundation/ui/PressSettledView.h"
#include "graphs/windows/ui/UsersRepresentationWin.h"
#include "instruments/DeviceErrors.h"
#include "instruments/Ondlib_func.h"
#include "instruments/ui/CurValuesForm.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/ui/QtText.h"

namespace lu::experiments {
namespace {

constexpr const char* kMainFormClass = "TfMainForm";
constexpr const char* kCaption = "Ondrix Luvenor V5.56";

QToolButton* ToolButton(QToolBar* bar, const char* name, const char* text) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(text));
    bar->addWidget(b);
    return b;
}

// A button of the tool bar made for an action of its own: beside a pane narrower than the bar, the bar
// folds its last buttons and its overflow arrow lists their actions (a button placed on the bar as a
// widget is folded away out of every reach, the arrow greyed). The button shows, greys and clicks as its
// action does; set it enabled through the action.
QToolButton* ActionToolButton(QToolBar* bar, const char* name, const char* text, const QIcon& icon = {}) {
    QAction* action = bar->addAction(icon, QString::fromLatin1(text));
    action->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

enum class EToolGlyph { Plus, Minus, Up, Down };

// The picture of a tool button of the experiment pane, drawn in the button's text colour.
QIcon ToolGlyph(EToolGlyph glyph, const QColor& ink) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    switch (glyph) {
    case EToolGlyph::Plus:
        painter.drawRect(QRectF(7, 3, 2, 10));
        [[fallthrough]];
    case EToolGlyph::Minus:
        painter.drawRect(QRectF(3, 7, 10, 2));
        break;
    case EToolGlyph::Up:
        painter.drawPolygon(QPolygonF({QPointF(8, 3), QPointF(14, 12), QPointF(2, 12)}));
        break;
    case EToolGlyph::Down:
        painter.drawPolygon(QPolygonF({QPointF(2, 4), QPointF(14, 4), QPointF(8, 13)}));
        break;
    }
    return QIcon(pixmap);
}

// A button of the experiment pane's tool bar shows its picture and names itself in its hint: four
// named buttons side by side are wider than the pane beside the widest parameter forms, and the bar
// would fold Up and Down into its overflow.
QToolButton* GlyphToolButton(QToolBar* bar, const char* name, const char* text, EToolGlyph glyph) {
    QToolButton* b = ToolButton(bar, name, text);
    b->setIcon(ToolGlyph(glyph, b->palette().color(QPalette::ButtonText)));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setToolTip(QString::fromLatin1(text));
    return b;
}

// The same for a button the bar may fold: its action holds the picture and the name.
QToolButton* GlyphActionButton(QToolBar* bar, const char* name, const char* text, EToolGlyph glyph) {
    QToolButton* b =
        ActionToolButton(bar, name, text, ToolGlyph(glyph, bar->palette().color(QPalette::ButtonText)));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

} // namespace

TfMainForm::TfMainForm(TfLuAbout* splash, foundation::TSettingsSections settings)
    : Splash(splash), SettingsSections(std::move(settings)) {
    setObjectName(QStringLiteral("fMainForm"));
    Receiver = std::make_unique<platform::TMessageReceiver>(
        [this](const platform::TPostedMessage& m) { HandleMessage(m); });
    BuildWidgets();
    FormCreate();
}

TfMainForm::~TfMainForm() {
    foundation::GuardedVoid(kMainFormClass, "FormDestroy", {}, [&] {
        // The tree's signals reach the browser: none may arrive while it is being freed.
        QObject::disconnect(TreeView, nullptr, this, nullptr);
        if (CurValues) CurValues->SetDeviceComm(nullptr, nullptr, 0);
        FBrowser.reset();
        CheckWindows.reset();
        DebugWindow.reset();
    });
}

platform::TWindowHandle TfMainForm::Handle() const {
    return Receiver->Handle();
}

platform::TWindowHandle TfMainForm::CurValuesHandle() const {
    return CurValues ? CurValues->Handle() : 0;
}

IOnlineCheckWindows* TfMainForm::OnlineCheckWindows() const {
    return CheckWindows.get();
}

namespace {
// The least width of a push button that shows its caption whole: the caption beside the style's margins
// and frame.
int WholeCaptionWidth(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QStyle* style = button.style();
    const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button) +
                             style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button));
    return button.fontMetrics().horizontalAdvance(button.text()) + margins;
}
} // namespace

void TfMainForm::BuildWidgets() {
    setMinimumSize(800, 600);
    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* layout = new QVBoxLayout(panel1);
    layout->setContentsMargins(3, 3, 3, 3);
    pnlCurValues = new QWidget(panel1);
    pnlCurValues->setObjectName(QStringLiteral("pnlCurValues"));
    auto* cv = new QHBoxLayout(pnlCurValues);
    lblDevice = new QLabel(QStringLiteral("Device"), pnlCurValues);
    lblDevice->setObjectName(QStringLiteral("lblDevice"));
    cv->addWidget(lblDevice, 1);
    auto* soft = new QLabel(QStringLiteral("Ondrix"), pnlCurValues);
    soft->setObjectName(QStringLiteral("lblSoft"));
    auto* soft2 = new QLabel(QStringLiteral("Luvenor"), pnlCurValues);
    soft2->setObjectName(QStringLiteral("lblSoft2"));
    lblRegistered = new QLabel(QString::fromUtf8("\xC2\xAE"), pnlCurValues);
    lblRegistered->setObjectName(QStringLiteral("lblRegistered"));
    lblRegistered->setAlignment(Qt::AlignTop);
    cv->addWidget(soft);
    cv->addWidget(soft2);
    cv->addWidget(lblRegistered);
    layout->addWidget(pnlCurValues);
    Splitter1 = new QSplitter(Qt::Horizontal, panel1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    pnlBrowser = new QWidget;
    pnlBrowser->setObjectName(QStringLiteral("pnlBrowser"));
    auto* bl = new QVBoxLayout(pnlBrowser);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new QLabel(QStringLiteral("Experiment"), pnlBrowser));
    TreeView = new foundation::TPressSettledView<QTreeWidget>(pnlBrowser);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    // Its selection changes by the mouse only: every key pressed on it but Tab is swallowed.
    TreeView->installEventFilter(this);
    bl->addWidget(TreeView, 1);
    auto* tools = ToolBarExp = new QToolBar(pnlBrowser);
    tools->setObjectName(QStringLiteral("ToolBarExp"));
    btnAdd = GlyphToolButton(tools, "btnAdd", "Add", EToolGlyph::Plus);
    btnAdd->setPopupMode(QToolButton::InstantPopup);
    // The bar shows at least its first button (Add and its menu); the others may be folded behind the
    // overflow arrow when the tree is narrowed, and are offered there.
    btnRemove = GlyphActionButton(tools, "btnRemove", "Remove", EToolGlyph::Minus);
    btnUp = GlyphActionButton(tools, "btnUp", "Up", EToolGlyph::Up);
    btnDown = GlyphActionButton(tools, "btnDown", "Down", EToolGlyph::Down);
    // A tool bar shows or hides its buttons through their actions.
    tbsBatchMode = tools->addSeparator();
    tbsBatchMode->setObjectName(QStringLiteral("tbsBatchMode"));
    btnRunBatch = ActionToolButton(tools, "btnRunBatch", "Batch");
    actRunBatch = btnRunBatch->defaultAction();
    actRunBatch->setToolTip(QStringLiteral("Select batch files"));
    bl->addWidget(tools);
    RunRow = new QBoxLayout(QBoxLayout::LeftToRight);
    sbtnRun = new QPushButton(QStringLiteral("Run"), pnlBrowser);
    sbtnRun->setObjectName(QStringLiteral("sbtnRun"));
    sbtnStop = new QPushButton(QStringLiteral("Stop"), pnlBrowser);
    sbtnStop->setObjectName(QStringLiteral("sbtnStop"));
    RunRow->addWidget(sbtnRun);
    RunRow->addWidget(sbtnStop);
    bl->addLayout(RunRow);
    // Run and Stop show their captions whole at every width of the pane: each may be as narrow as its
    // caption allows (not the style's wider least button), side by side while the pane holds them so and
    // one above the other below that (ArrangeRunAndStop); the pane's least width holds the wider of them.
    int leastButton = 0;
    for (QPushButton* b : {sbtnRun, sbtnStop}) {
        b->setMinimumWidth(WholeCaptionWidth(*b));
        leastButton = std::max(leastButton, b->minimumWidth());
    }
    pnlBrowser->setMinimumWidth(std::max(kLeastPaneWidth, leastButton));
    pnlBrowser->installEventFilter(this);
    JvPanel1 = new QWidget;
    JvPanel1->setObjectName(QStringLiteral("JvPanel1"));
    Splitter1->addWidget(pnlBrowser);
    Splitter1->addWidget(JvPanel1);
    Splitter1->setStretchFactor(1, 1);
    // The tree may be widened only as far as the pane beside it keeps its least width (the graph's tool
    // bars whole): dragged further, the pane is not folded away.
    Splitter1->setCollapsible(1, false);
    // Nor is the tree with Run and Stop: a drag to the edge leaves it at its least width.
    Splitter1->setCollapsible(0, false);
    layout->addWidget(Splitter1, 1);
    setCentralWidget(panel1);
    const int widths[5] = {500, 100, 100, 100, 100};
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusPanels[i]->setTextFormat(Qt::PlainText); // cursor values name their variables ("<I>")
        statusBar()->addWidget(StatusPanels[i]);
    }
    TimerSplashScreen = new QTimer(this);
    TimerSplashScreen->setObjectName(QStringLiteral("TimerSplashScreen"));
    TimerSplashScreen->setInterval(1000);
    TimerSplashScreen->setSingleShot(true);
    connect(TimerSplashScreen, &QTimer::timeout, this, [this] { TimerSplashScreenTimer(); });
    // Stands in for the periodic update of the current values: the browser follows the experiments'
    // runs (their start and end) even when nobody touches the window.
    TimerRunState = new QTimer(this);
    TimerRunState->setObjectName(QStringLiteral("TimerRunState"));
    TimerRunState->setInterval(1000);
    connect(TimerRunState, &QTimer::timeout, this, [this] {
        if (FBrowser) {
            FBrowser->FollowRunState();
            TreeViewChange();
        }
        FollowCurValues();
    });
}

void TfMainForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* loadSettings = file->addAction(QStringLiteral("Load Settings..."), this,
                                            [this] { FBrowser->LoadSettingsFromFile(std::string()); });
    // The settings would replace the techniques of the current experiment, which the browser leaves alone
    // while it runs: greyed meanwhile rather than doing nothing.
    connect(file, &QMenu::aboutToShow, this, [this, loadSettings] {
        TExperiment* e = FBrowser ? FBrowser->GetCurExperiment() : nullptr;
        loadSettings->setEnabled(!(e && e->IsRunning()));
    });
    QAction* loadData =
        file->addAction(QStringLiteral("Load Data File..."), this, [this] { mnuLoadDataFileClick(); });
    loadData->setObjectName(QStringLiteral("mnuLoadDataFile"));
    QAction* importData = file->addAction(QStringLiteral("Import Data File..."), this, [] {
        foundation::GuardedVoid(kMainFormClass, "mnuImportDataFileClick", {}, [] {
            if (const auto& window = ExperimentsServices().ImportDataFileWindow.Get()) window();
        });
    });
    importData->setObjectName(QStringLiteral("mnuImportDataFile"));
    mnuExit = file->addAction(QStringLiteral("Exit"), this, [this] { close(); });
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    QMenu* config = menuBar()->addMenu(QStringLiteral("&Config"));
    config->addAction(QStringLiteral("Options..."), this, [this] { mnuOptionsClick(); });
    QAction* representations = config->addAction(QStringLiteral("Representations..."), this, [] {
        foundation::GuardedVoid(kMainFormClass, "mnuRepresentationsClick", {}, [] {
            std::string name;
            int index = -1;
            graphs::EditGraphRepresentations(name, graphs::kRepresentationNameCapacity, index);
        });
    });
    representations->setObjectName(QStringLiteral("mnuRepresentations"));
    QAction* messages = config->addAction(QStringLiteral("Messages File..."), this, [this] {
        foundation::GuardedVoid(kMainFormClass, "mnuMessagesClick", {},
                                [&] { foundation::ShowLogWindow("Messages File"); });
    });
    messages->setVisible(foundation::DebugMode());
    // Debug mode only; it does nothing, and only with the current experiment's device connected.
    QAction* calibration = new QAction(QStringLiteral("&Channels Calibration..."), this);
    calibration->setObjectName(QStringLiteral("mnuChannelsCalibration"));
    calibration->setVisible(foundation::DebugMode());
    config->insertAction(messages, calibration);
    connect(config, &QMenu::aboutToShow, this, [this, calibration] {
        const TExperiment* e = FBrowser ? FBrowser->GetCurExperiment() : nullptr;
        calibration->setEnabled(e && e->DeviceComm().IsConnected());
    });
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QMenu* manuals = help->addMenu(QStringLiteral("Manuals"));
    // The program's folder is a path: the file system's bytes, not stored text.
    const QString manualsDir =
        QFile::decodeName(QByteArray::fromStdString(foundation::ProgramFolder() + "Documents/Manuals/"));
    int n = 0;
    for (const QString& pdf : QDir(manualsDir).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        // A file name's "&" is shown as such, not taken for the mark of a shortcut letter.
        QString caption = QFileInfo(pdf).completeBaseName();
        QAction* item = manuals->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setObjectName(QStringLiteral("mnudoc%1").arg(++n));
        const QString path = manualsDir + pdf;
        connect(item, &QAction::triggered, this, [path] {
            if (QFileInfo::exists(path)) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        });
    }
    help->addAction(QStringLiteral("Varnolith Home Page..."), this, [] {
        if (IsAcceptedWebUrl(WebBaseURL()))
            QDesktopServices::openUrl(QUrl(QString::fromStdString(WebBaseURL())));
    });
    help->addAction(QStringLiteral("Check for Updates..."), this, [] {
        if (InternetManager()) InternetManager()->ShowUpdate();
    });
    help->addAction(QStringLiteral("Newsletter..."), this, [] {
        if (InternetManager()) InternetManager()->ShowNewsletter();
    });
    help->addAction(QStringLiteral("About..."), this, [this] {
        TfLuAbout about(this);
        about.exec();
    });
    pmnuBrowser = new QMenu(this);
    mnuAddTechnique = pmnuBrowser->addAction(QStringLiteral("Add Technique..."), this,
                                             [this] { FBrowser->ForceSelection(4); });
    mnuAddExperiment =
        pmnuBrowser->addAction(QStringLiteral("Add Experiment..."), this, [this] { mnuExperimentClick(); });
    mnuMoveUp =
        pmnuBrowser->addAction(QStringLiteral("Move Up"), this, [this] { FBrowser->MoveTechnique(0); });
    mnuMoveDown =
        pmnuBrowser->addAction(QStringLiteral("Move Down"), this, [this] { FBrowser->MoveTechnique(1); });
    mnuRemove =
        pmnuBrowser->addAction(QStringLiteral("Remove"), this, [this] { FBrowser->RemoveTechnique(); });
    btnAdd->setMenu(pmnuBrowser);
    connect(pmnuBrowser, &QMenu::aboutToShow, this, [this] {
        const auto* options = foundation::GetIniOptions();
        mnuAddExperiment->setVisible(options && options->Browser);
        // Dropped from the Add button the menu only adds; on the tree it also moves and removes.
        const bool fromTree = PopupFromTree;
        PopupFromTree = false;
        for (QAction* item : {mnuMoveUp, mnuMoveDown, mnuRemove})
            item->setVisible(fromTree);
        TreeViewChange();
    });
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        PopupFromTree = true;
        pmnuBrowser->popup(TreeView->viewport()->mapToGlobal(p));
    });
}

void TfMainForm::FormCreate() {
    foundation::GuardedVoid(kMainFormClass, "FormCreate", {}, [&] {
        // The control library first: without it the browser, the data files and the graphs still work,
        // and the instrument actions are refused with the reason.
        LibraryLoaded = foundation::Guarded(kMainFormClass, "LoadOndlibLibrary", {}, false, [] {
            instruments::LoadOndlibLibrary();
            return true;
        });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Closing = SplashTimerDone = FStartupDone = false;
        foundation::AppClosing = false;
        FBrowser = std::make_unique<TBrowser>(TreeView, sbtnStop, sbtnRun, JvPanel1);
        if (!LibraryLoaded)
            FBrowser->NoInstrumentReason = "the control library oem/" +
                                           std::string(instruments::kOndlibFileName) + " could not be loaded";
        FBrowser->OnConnectionChanged = [this] { UpdateTile(); };
        // A parameter form wider than its panel and all the graph can spare: the experiment pane gives
        // way, down to a width that still shows the tree's names and every button of its tool bar (a
        // narrower bar folds Up and Down into its overflow); never from a width the user chose.
        connect(Splitter1, &QSplitter::splitterMoved, this, [this] { BrowserWidthChosen = true; });
        FBrowser->RightFrame()->WidenFrame = [this](int wanted) {
            if (BrowserWidthChosen) return;
            constexpr int kMinBrowserWidth = 130;
            const QList<int> sizes = Splitter1->sizes();
            if (sizes.size() < 2) return;
            const int least = std::max(kMinBrowserWidth, ToolBarExp->sizeHint().width());
            const int give = std::clamp(sizes[0] - least, 0, wanted);
            if (give > 0) Splitter1->setSizes({sizes[0] - give, sizes[1] + give});
        };
        // The cursor's values read a graph: with no graph shown they go from the status bar.
        if (QWidget* graphs = FBrowser->RightFrame()->GraphFrame()) graphs->installEventFilter(this);
        BuildMenus();
        mnuExit->setEnabled(false);
        AdaptFormSizeToScreenRes();
        foundation::SetDataFolder(foundation::GetDataDir());
        foundation::PrepareTempFolder();
        OptionsRefusal = foundation::LoadINIoptions(SettingsSections);
        AsciifyVarTables();
        CheckWindows = std::make_unique<TOnlineCheckWindows>();
        if (foundation::DebugMode()) {
            DebugWindow = std::make_unique<foundation::TfDebugForm>();
            // The program ends when the main window closes, the debug window open or not.
            DebugWindow->setAttribute(Qt::WA_QuitOnClose, false);
            DebugWindow->show();
        }
        // Device errors: the skipped interrupts and amplifier errors come to the window; the current-values
        // panel takes the overflows itself.
        if (instruments::TDeviceErrorsManager* errors = instruments::DeviceErrorsManager())
            errors->AddObserver(Handle(), foundation::MsgDeviceErrors,
                                {instruments::EDeviceErrorKind::IRQ, instruments::EDeviceErrorKind::OPT});
        CurValues = new instruments::TfCurValuesForm(this);
        CurValues->hide();
        CurValues->Init([this] {
            if (FBrowser) FBrowser->UpdateControls();
        });
        CurValues->DockInto(pnlCurValues);
        if (auto* row = qobject_cast<QHBoxLayout*>(pnlCurValues->layout())) {
            // The live values first, then the device's name.
            QLayoutItem* item = row->takeAt(row->count() - 1);
            row->insertItem(0, item);
        }
        FBrowser->AddExperiment();
        FBrowser->AddTechnique(100, std::string(), -1, false);
        FBrowser->ForceSelection(2);
        const auto* options = foundation::GetIniOptions();
        SetPanelsColor();
        EnableBrowser(options && options->Browser);
        SetSplitterPos();
        tbsBatchMode->setVisible(foundation::DebugMode());
        actRunBatch->setVisible(foundation::DebugMode());
        connect(sbtnRun, &QPushButton::clicked, this, [this] {
            FBrowser->Run();
            UpdateTile();
            TreeViewChange();
            if (CurValues) CurValues->UpdateValues(true);
        });
        connect(sbtnStop, &QPushButton::clicked, this, [this] { FBrowser->Stop(); });
        // Through their actions: the overflow arrow's menu triggers them as the buttons do.
        connect(btnUp->defaultAction(), &QAction::triggered, this, [this] { FBrowser->MoveTechnique(0); });
        connect(btnDown->defaultAction(), &QAction::triggered, this, [this] { FBrowser->MoveTechnique(1); });
        connect(btnRemove->defaultAction(), &QAction::triggered, this,
                [this] { FBrowser->RemoveTechnique(); });
        connect(actRunBatch, &QAction::triggered, this, [this] {
            TfBatchFilesSelectionFrm batch(*FBrowser, this);
            batch.exec();
        });
        // A node's pane may be wider than the one it replaces, and the tree's pane then gives way: shown
        // while the tree still handles the press, the tree would take its selection from the press point
        // in the narrower layout and leave no node current.
        connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] {
            TreeView->ReactToCurrent([this] {
                if (!FBrowser) return;
                FBrowser->TreeViewClick();
                TreeViewChange();
            });
        });
        connect(TreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
            const auto* o = foundation::GetIniOptions();
            if (!(o && o->Browser) && !item->parent()) item->setExpanded(true);
        });
        LastDevErrText.clear();
        TimerSplashScreen->start();
        TimerRunState->start();
    });
    UpdateTile();
}

void TfMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FormShown) return;
    FormShown = true;
    foundation::GuardedVoid(kMainFormClass, "FormShow", {}, [&] {
        lblRegistered->setVisible(!foundation::AsciiMicro.load());
        UpdateTile();
        std::error_code error;
        if (!std::filesystem::is_directory(foundation::GetTechniquesDir(), error) ||
            !std::filesystem::is_directory(foundation::GetOEMDir(), error))
            foundation::MyMessageBox("Cannot find techniques directory !", "Error", platform::MB_ICONERROR);
        if (!OptionsRefusal.empty()) foundation::MsgBoxW(OptionsRefusal, "Warning");
        if (!LibraryLoaded)
            foundation::MsgBoxW("The control library oem/" + std::string(instruments::kOndlibFileName) +
                                    " could not be loaded.\r\nData files and graphs can be used; instruments "
                                    "cannot be connected.",
                                "Warning");
    });
}

void TfMainForm::UpdateTile() {
    foundation::GuardedVoid(kMainFormClass, "UpdateTile", {}, [&] {
        setWindowTitle(QString::fromLatin1(kCaption) +
                       (foundation::DebugMode() ? QStringLiteral(" - [DEBUG]") : QString()));
        std::string title = kCaption;
        TExperiment* e = FBrowser ? FBrowser->GetCurExperiment() : nullptr;
        if (e && e->DeviceComm().IsConnected()) {
            title += " - " + e->DeviceComm().GetDeviceName() + " : " + e->DeviceComm().GetAddress();
            lblDevice->setText(platform::FromWin1252(e->DeviceComm().GetDeviceName() + " : " +
                                                     e->DeviceComm().GetAddress()));
        } else if (lblDevice) {
            lblDevice->setText(QStringLiteral("Device"));
        }
        // The application's title is what the task bar shows of the program: the main window's icon
        // text. (Qt would append an application display name to every window's caption.)
        setWindowIconText(platform::FromWin1252(title));
        FollowCurValues();
    });
}

void TfMainForm::FollowCurValues() {
    if (!CurValues) return;
    TExperiment* e = FBrowser ? FBrowser->GetCurExperiment() : nullptr;
    instruments::TDeviceComm* comm = e ? &e->DeviceComm() : nullptr;
    const bool connected = comm && comm->IsConnected();
    std::vector<int32_t> channels;
    if (comm)
        for (int32_t i = 0; i < comm->Selection().GetCount(); ++i)
            channels.push_back(comm->Selection().GetChannel(i));
    if (comm == ShownComm && connected == ShownConnected && channels == ShownChannels) return;
    ShownComm = comm;
    ShownConnected = connected;
    ShownChannels = channels;
    CurValues->SetDeviceComm(comm, e ? &e->Settings() : nullptr, -1,
                             [e](const datafiles::TAdvancedParams& adv) {
                                 if (!e->IsRunning()) e->SetAdvParam(adv);
                             });
    // A connection gone: the placeholders.
    if (!connected) CurValues->UpdateValues(false);
}

void TfMainForm::AdaptFormSizeToScreenRes() {
    if (QScreen* screen = QApplication::primaryScreen()) {
        const QSize size = screen->size();
        if (StartsMaximised(size.width(), size.height())) {
            // The screen's room first: a desktop whose window manager ignores the state still shows it all.
            setGeometry(screen->availableGeometry());
            setWindowState(Qt::WindowMaximized);
        } else {
            setWindowState(Qt::WindowNoState);
            resize(1024, 740);
        }
    }
}

void TfMainForm::SetPanelsColor() {
    // A panel is a plain container: the labels, lists and buttons beside it keep their own colours.
    const QColor fill(instruments::kPaneColour.R, instruments::kPaneColour.G, instruments::kPaneColour.B);
    for (QWidget* host : {pnlCurValues, pnlBrowser})
        for (QWidget* child : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QMetaObject* kind = child->metaObject();
            if (kind != &QWidget::staticMetaObject && kind != &QFrame::staticMetaObject) continue;
            child->setAutoFillBackground(true);
            QPalette p = child->palette();
            p.setColor(QPalette::Window, fill);
            child->setPalette(p);
        }
}

void TfMainForm::SetSplitterPos() {
    const auto* o = foundation::GetIniOptions();
    if (!o) return;
    // Held to the largest widget width: the splitter adds the sizes up in an int, and a width near its
    // limit (a damaged file) overflowed the sum and laid every pane outside the window.
    // A pane left at its least width (50) comes back at it.
    if (o->SplitterBrowserSize >= kLeastPaneWidth) {
        Splitter1->setSizes({std::min(o->SplitterBrowserSize, QWIDGETSIZE_MAX), 1000});
        BrowserWidthChosen = true;
    }
    // The width the user left the panel at, applied once the panel is laid out on screen; no form
    // widens it afterwards.
    if (o->SplitterGraphSize >= kLeastPaneWidth)
        FBrowser->RightFrame()->SetUserTechPanelWidth(o->SplitterGraphSize);
}

void TfMainForm::StoreSplitterPos() {
    auto* o = foundation::GetIniOptions();
    if (!o) return;
    // Only widths the panels had on screen: a window never shown (closed during start-up) or a technique
    // panel never shown this session leave the stored ones as they were.
    if (isVisible() && pnlBrowser->isVisible()) o->SplitterBrowserSize = pnlBrowser->width();
    if (const int shown = FBrowser->RightFrame()->ShownTechPanelWidth(); shown > 0)
        o->SplitterGraphSize = shown;
}

void TfMainForm::EnableBrowser(bool advanced) {
    foundation::GuardedVoid(kMainFormClass, "EnableBrowser", {advanced}, [&] {
        TreeView->setRootIsDecorated(advanced);
        if (!advanced) FBrowser->KeepFirstExperiment();
        FBrowser->UpdateTechSelFrm();
        FBrowser->UpdateControls();
    });
}

void TfMainForm::TreeViewChange() {
    bool add = false, move = false, connected = false, remove = false;
    FBrowser->GetMenusEnabled(add, move, connected, remove);
    btnAdd->setEnabled(true);
    mnuAddTechnique->setEnabled(add);
    btnRemove->defaultAction()->setEnabled(remove);
    mnuRemove->setEnabled(remove);
    btnUp->defaultAction()->setEnabled(move);
    btnDown->defaultAction()->setEnabled(move);
    mnuMoveUp->setEnabled(move);
    mnuMoveDown->setEnabled(move);
    UpdateTile();
}

void TfMainForm::mnuOptionsClick() {
    foundation::GuardedVoid(kMainFormClass, "mnuOptionsClick", {}, [&] {
        auto* o = foundation::GetIniOptions();
        if (!o) return;
        const bool old = o->Browser;
        {
            TfOptionsFrm options(this);
            options.exec();
        }
        if (o->Browser != old && FBrowser->Experiments().Count() > 1 &&
            FBrowser->Experiments().IsOneExperimentRunning()) {
            o->Browser = old;
            foundation::MsgBoxError("Cannot modify browser style while an experiment is running !");
        }
        EnableBrowser(o->Browser);
    });
}

void TfMainForm::mnuExperimentClick() {
    foundation::GuardedVoid(kMainFormClass, "mnuExperimentClick", {}, [&] {
        if (FBrowser->AddExperiment())
            if (const auto device = DeviceForAddedExperiment(FBrowser->Experiments()))
                FBrowser->SelectDevice(*device);
        UpdateTile();
    });
}

void TfMainForm::mnuLoadDataFileClick() {
    foundation::GuardedVoid(kMainFormClass, "mnuLoadDataFileClick", {}, [&] {
        TExperiment* current = FBrowser->GetCurExperiment();
        if (current && current->IsRunning() &&
            foundation::MyMessageBox("Current Experiment is running, load data file anyway ?", "Warning",
                                     platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
            return;
        if (!GraphWindowServices()) return;
        std::vector<std::string> files;
        if (!datafiles::OpenDataFileDialog(std::string(), files)) return;
        files = OpenableDataFiles(files);
        if (files.empty()) return;
        ShowFilesInGraphPane(files);
    });
}

void TfMainForm::ShowFilesInGraphPane(const std::vector<std::string>& files) {
    if (files.empty()) return;
    if (FBrowser->Experiments().Count() == 0) FBrowser->AddExperiment();
    TExperiment* current = FBrowser->GetCurExperiment();
    if (current && current->TechniqueCount() > 0) {
        FBrowser->ForceSelection(5);
    } else if (!FBrowser->AddTechnique(-1, files.front(), -1, true)) {
        FBrowser->AddTechnique(100, std::string(), -1, false);
    }
    ShowDataFilesInGraphs(files);
}

void TfMainForm::DisplayCursorValues(const std::string& x, const std::string& y1, const std::string& y2) {
    StatusPanels[1]->setText(QStringLiteral("X = ") + platform::FromWin1252(x.substr(0, 255)));
    StatusPanels[2]->setText(QStringLiteral("Y1 = ") + platform::FromWin1252(y1.substr(0, 255)));
    StatusPanels[3]->setText(y2.empty() ? QString()
                                        : QStringLiteral("Y2 = ") + platform::FromWin1252(y2.substr(0, 255)));
}

void TfMainForm::ClearCursorValues() {
    for (int i = 1; i <= 3; ++i)
        StatusPanels[i]->clear();
}

void TfMainForm::TimerSplashScreenTimer() {
    if (SplashTimerDone) return;
    SplashTimerDone = true;
    foundation::GuardedVoid(kMainFormClass, "TimerSplashScreenTimer", {}, [&] {
        TimerSplashScreen->stop();
        if (InternetManager() && !InternetManager()->isRunning()) InternetManager()->start();
        if (Splash) {
            Splash->FadeOut();
            Splash = nullptr;
        }
        const std::vector<std::string> given = CommandLineDataFiles(platform::CommandLineArguments());
        const std::vector<std::string> files = given.empty() ? given : OpenableDataFiles(given);
        if (!files.empty() && GraphWindowServices()) {
            if (FileHoldsRunSettings(files.front())) {
                // The experiment takes the techniques of the file's run.
                FBrowser->ForceSelection(5);
                FBrowser->RemoveTechniques();
                if (!FBrowser->AddTechnique(-1, files.front(), -1, true))
                    FBrowser->AddTechnique(100, std::string(), -1, true);
                ShowDataFilesInGraphs(files);
            } else {
                // A file of points alone (no settings of a run, or settings cut short) is drawn as the Open
                // dialog draws it: the experiment stays as it is and the graph shows the points.
                ShowFilesInGraphPane(files);
            }
        }
        const auto* o = foundation::GetIniOptions();
        // A second copy of the program leaves the instrument to the first.
        if (LibraryLoaded && o && o->AutoReconnect && !foundation::IsInstanceRunning())
            FBrowser->AutomaticReconnect();
    });
    QApplication::restoreOverrideCursor();
    FStartupDone = true;
    mnuExit->setEnabled(true);
    UpdateTile();
    if (OnlineCheckWaiting) {
        // After this step has returned, start-up whole and the splash gone.
        OnlineCheckWaiting = false;
        QTimer::singleShot(0, this, [] {
            foundation::GuardedVoid(kMainFormClass, kOnlineCompletionName,
                                    {static_cast<int32_t>(foundation::MsgOnlineCheckDone)}, [] {
                                        if (InternetManager()) InternetManager()->ThreadCompletion();
                                    });
        });
    }
}

bool TfMainForm::FormCloseQuery() {
    if (Closing) return false;
    Closing = true;
    bool canClose = false;
    if (!FStartupDone) {
        Closing = false;
        return false;
    }
    foundation::GuardedVoid(kMainFormClass, "FormCloseQuery", {}, [&] {
        // Closing ends the polling threads: a run whose channels have ended first finishes writing its
        // files (a stack's element files completed from the master's, kept points tried again). The
        // windows are drawn meanwhile but take no input. A recording that outlasts the wait leaves the
        // question below to the user.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FBrowser->Experiments().FinishEndedRecordings(2 * kKeepPendingMs, [] {
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
            QThread::msleep(20);
        });
        QApplication::restoreOverrideCursor();
        if (FBrowser->Experiments().IsOneExperimentRunning() && !TerminationRequested &&
            foundation::MyMessageBox("An experiment is still running !\r\nExit Ondrix Luvenor program ?",
                                     platform::ToWin1252(windowTitle()),
                                     platform::MB_YESNO | platform::MB_ICONQUESTION | 0x100) !=
                platform::IDYES)
            return;
        canClose = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A tool window still open writes what it holds as it closes: before the options file, and before
        // the splash, which stays above every window (a box of theirs would open under it).
        if (const auto& close = ExperimentsServices().CloseToolWindows.Get()) close();
        if (!foundation::DebugMode()) {
            ClosingSplash = std::make_unique<TfLuAbout>();
            ClosingSplash->SetSplashMode();
            ClosingSplash->show();
            ClosingSplash->repaint();
        }
        StoreSplitterPos();
        TExperiment* e = FBrowser->GetCurExperiment();
        const foundation::TDeviceConnectionInfo info =
            e ? e->DeviceComm().ConnectionInfo() : foundation::TDeviceConnectionInfo{};
        if (const std::string refusal =
                foundation::SaveINIoptions(e ? &info : nullptr, SettingsSections).Refusal;
            !refusal.empty()) {
            // The box goes where the user sees it: the splash would stay above it.
            if (ClosingSplash) ClosingSplash->hide();
            foundation::MyMessageBox(refusal, foundation::kProductCaption,
                                     platform::MB_OK | platform::MB_ICONWARNING);
        }
        foundation::AppClosing = true;
        TimerRunState->stop();
        if (FBrowser->RightFrame()) FBrowser->RightFrame()->GraphFrame()->StopGraphThread();
        if (GraphWindowServices()) GraphWindowServices()->CloseGraphWindow();
        if (InternetManager()) InternetManager()->CloseNewsletter();
        if (CurValues) CurValues->UnDock(); // its content goes back before the host panel goes
    });
    Closing = false;
    return canClose;
}

void TfMainForm::CloseOnTermination() {
    TerminationRequested = true;
    close();
}

void TfMainForm::ArrangeRunAndStop() {
    const int sideBySide = sbtnRun->minimumWidth() + sbtnStop->minimumWidth() + RunRow->spacing();
    const QBoxLayout::Direction direction =
        pnlBrowser->contentsRect().width() >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (RunRow->direction() != direction) RunRow->setDirection(direction);
}

bool TfMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlBrowser && event->type() == QEvent::Resize) ArrangeRunAndStop();
    if (event->type() == QEvent::Hide && FBrowser && FBrowser->RightFrame() &&
        watched == FBrowser->RightFrame()->GraphFrame())
        ClearCursorValues();
    // Tab and Shift+Tab still move the focus on: they leave the selection alone, and swallowing them
    // would trap a keyboard user in the tree.
    if (watched == TreeView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfMainForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (ClosingSplash) {
        ClosingSplash->FadeOut();
        ClosingSplash.reset();
    }
    foundation::WriteLogMessage("Info", "Application close");
    QApplication::restoreOverrideCursor();
    event->accept();
}

namespace {
// The name a failure of each message's handler is logged under.
const char* MainFormHandlerName(uint32_t msg) {
    switch (msg) {
    case foundation::MsgOnlineCheckDone:
        return kOnlineCompletionName;
    case foundation::MsgShowError:
        return "DisplayErrMsg";
    case foundation::MsgDeviceErrors:
        return "WMDisplayDevErr";
    default:
        return "WndProc";
    }
}
} // namespace

void TfMainForm::HandleMessage(const platform::TPostedMessage& message) {
    foundation::GuardedVoid(
        kMainFormClass, MainFormHandlerName(message.Msg), {static_cast<int32_t>(message.Msg)}, [&] {
            switch (message.Msg) {
            case foundation::MsgOnlineCheckDone:
                // Its windows never open under the splash nor inside start-up's own steps.
                if (!FStartupDone)
                    OnlineCheckWaiting = true;
                else if (InternetManager())
                    InternetManager()->ThreadCompletion();
                break;
            case foundation::MsgShowError:
                foundation::DisplayErrMsg(message);
                break;
            case foundation::MsgDeviceErrors: {
                std::string text;
                instruments::TDeviceErrorsManager* errors = instruments::DeviceErrorsManager();
                const bool read = errors ? errors->ReceiveMessage(message, text)
                                         : foundation::TWinMessages().ReadAnsiMsg(message, text);
                if (!read) throw foundation::EResult::CreateText("Read message failed");
                // A balloon that has closed shows nothing any more: the same error may show again.
                if (!ErrorBalloon || ErrorBalloon->isHidden()) LastDevErrText.clear();
                if (!text.empty() && !platform::SameTextW1252(text, LastDevErrText)) {
                    LastDevErrText = text;
                    ShowErrorBalloon(text);
                }
                break;
            }
            default:
                break;
            }
        });
}

namespace {
// How long a device error's balloon stays, unless the user closes it.
constexpr int kErrorBalloonMs = 100000;
} // namespace

void TfMainForm::ShowErrorBalloon(const std::string& text) {
    StatusPanels[0]->setText(platform::FromWin1252(text.substr(0, text.find('\r'))));
    StatusPanels[0]->setToolTip(platform::FromWin1252(text));
    if (!isVisible() || !TreeView) return;
    if (!ErrorBalloon) {
        ErrorBalloon = new foundation::TBalloonHint(this);
        ErrorBalloon->setObjectName(QStringLiteral("balloonDevErr"));
    }
    ErrorBalloon->ShowText(TreeView->mapToGlobal(QPoint(TreeView->width() / 2, TreeView->height() / 3)),
                           QStringLiteral("Error"), foundation::EBalloonIcon::Error,
                           platform::FromWin1252(text), kErrorBalloonMs);
}

} // namespace lu::experiments
