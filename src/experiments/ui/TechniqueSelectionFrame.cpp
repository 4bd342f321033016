/*
 * Provides the panes through which a technique is chosen, edited and watched. The selection tree
 * tests each technique against the current experiment and hands the chosen IDs, or the paths of
 * chosen files, to a callback. The technique frame builds an editing form for one technique and
 * reads it back before switching to another, except during a run. It sits beside the graph frame
 * in a splitter whose width requests wait until the panel is on screen. A titled stack shows one
 * of its panes at a time.
 */
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "experiments/Services.h"

#include <QFileInfo>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QTreeWidgetItemIterator>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <utility>

#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/Recording.h"
#include "datafiles/StoredParamBlocks.h"
#include "experiments/ui/TreeImages.h"
#include "instruments/FormDevice.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/MainFormLogic.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "platform/FileChooserService.h"
#include "platform/Files.h"
#include "foundation/LuMessages.h"
#include "foundation/LuTechID.h"
#include "instruments/CapabilityRules.h"
#include "instruments/ui/CommFormDevice.h"
#include "platform/ui/QtText.h"
#include "techniques/model/Technique.h"

namespace lu::experiments {
namespace {

constexpr const char* kPaneCaption = "Techniques selection...";
// Set on technique nodes only. A node without this data is a category or a group, which is how the
// code below tells them apart.
constexpr int kTechIDRole = Qt::UserRole + 1;
const QColor kPaneColor(0xEF, 0xF3, 0xFF); // $FFF3EF

// A child widget does not fill its background from the palette by itself, so the colour needs the
// auto-fill switched on as well.
void Paint(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

// May be null, so callers test the result before they use it.
IGraphWindowServices* GraphWindowServices() {
    return ExperimentsServices().GraphWindows.Get();
}

// ---------------------------------------------------------------------------------------------------
TfTechniqueSelection::TfTechniqueSelection(TAddTechniquesCallback callback, QWidget* parent)
    : QWidget(parent), Callback(std::move(callback)) {
    setObjectName(QStringLiteral("TfTechniqueSelection"));
    setWindowTitle(QString::fromLatin1(kPaneCaption));
    Paint(this, kPaneColor);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Techniques selection"), this));
    TreeViewTechniques = new QTreeWidget(this);
    TreeViewTechniques->setObjectName(QStringLiteral("TreeViewTechniques"));
    TreeViewTechniques->setHeaderHidden(true);
    TreeViewTechniques->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeViewTechniques->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(TreeViewTechniques, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Load previous settings"), this));
    btnFileSelection = new QPushButton(QStringLiteral("Selection..."), this);
    btnFileSelection->setObjectName(QStringLiteral("btnFileSelection"));
    row->addWidget(btnFileSelection);
    layout->addLayout(row);
    connect(TreeViewTechniques, &QTreeWidget::itemDoubleClicked, this, [this] { AddFromTechID(); });
    // A greyed node tells why in the status bar as the pointer passes over it or clicks it.
    TreeViewTechniques->setMouseTracking(true);
    // An item view receives its mouse events on the viewport, so a filter on the tree itself would
    // miss them.
    TreeViewTechniques->viewport()->installEventFilter(this);
    connect(btnFileSelection, &QPushButton::clicked, this, [this] { AddFromFiles(); });
    // A replaceable function rather than a direct call; AddFromFiles treats an empty one as no
    // files chosen.
    ChooseFiles = [] {
        // The chooser hands the paths over as the file system names them.
        platform::TOpenFileRequest request;
        request.Filter = "Raw files (*.KXR)|*.KXR";
        request.InitialDir = foundation::DataFolder();
        request.AllowMultiSelect = true;
        return platform::FileChoosers().ChooseOpenFiles(request).Files;
    };
    // Needs the tree created above, which it fills.
    CreateTechList();
}

TfTechniqueSelection::~TfTechniqueSelection() {
    Experiment = nullptr;
}

// The event position is relative to the viewport, which is what itemAt expects. Over an allowed
// node or empty space the tip is empty, which removes an earlier refusal. The events are only
// observed here and go on to the tree as usual.
bool TfTechniqueSelection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeViewTechniques->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
            const QTreeWidgetItem* item =
                TreeViewTechniques->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            ShowRefusalTip(item && !IsNodeEnabled(item) ? item->toolTip(0) : QString());
        } else if (type == QEvent::Leave) {
            ShowRefusalTip(QString());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfTechniqueSelection::ShowRefusalTip(const QString& tip) {
    // Mouse moves arrive in quick succession over the same node; only a changed text is sent on.
    if (tip == RefusalTip) return;
    RefusalTip = tip;
    // The main window shows a status tip in its status bar (an empty one takes it away).
    QStatusTipEvent shown(tip);
    // sendEvent delivers before it returns and does not take ownership, so the event may live on
    // the stack.
    QCoreApplication::sendEvent(TreeViewTechniques, &shown);
}

bool TfTechniqueSelection::IsNodeEnabled(const QTreeWidgetItem* item) {
    return item && (item->flags() & Qt::ItemIsEnabled);
}

// Gives -1 for a null item and for a category or group.
int32_t TfTechniqueSelection::TechIDOf(const QTreeWidgetItem* item) {
    const QVariant id = item ? item->data(0, kTechIDRole) : QVariant();
    return id.isValid() ? id.toInt() : -1;
}

// The test for a negative ID matters: TechIDOf answers -1 for categories, so a search for -1 would
// otherwise return the first of them.
QTreeWidgetItem* TfTechniqueSelection::FindTechnique(int32_t techID) const {
    for (QTreeWidgetItemIterator it(TreeViewTechniques); *it; ++it)
        if (techID >= 0 && TechIDOf(*it) == techID) return *it;
    return nullptr;
}

// The same experiment passed again changes nothing here. When its contents have changed and the
// permissions must be worked out anew, call the overload without arguments.
void TfTechniqueSelection::UpdateForm(TExperiment* experiment) {
    foundation::GuardedVoid("TfTechniqueSelection", "UpdateForm", {}, [&] {
        if (experiment == Experiment) return;
        ClearSelection();
        Experiment = experiment;
        CreateTechList();
    });
}

// Without an experiment only the selection is cleared; the tree keeps its nodes.
void TfTechniqueSelection::UpdateForm() {
    foundation::GuardedVoid("TfTechniqueSelection", "UpdateForm", {}, [&] {
        ClearSelection();
        if (Experiment) CreateTechList();
    });
}

void TfTechniqueSelection::ClearSelection() {
    foundation::GuardedVoid("TfTechniqueSelection", "ClearSelection", {}, [&] {
        TreeViewTechniques->clearSelection();
        SelectedIDs.clear();
        SelectedFiles.clear();
    });
}

// Builds up to three levels: category, long name, technique. Categories and groups start disabled
// and are enabled by the first allowed technique below them, so a group with one refused and one
// allowed technique ends up enabled. The permission context is taken once and serves the whole
// pass.
void TfTechniqueSelection::CreateTechList() {
    foundation::GuardedVoid("TfTechniqueSelection", "CreateTechList", {}, [&] {
        // Deletes the items, so a pointer got earlier from FindTechnique must not be used after a
        // rebuild.
        TreeViewTechniques->clear();
        const TTechniqueAllowContext context = AllowContextOf(Experiment);
        // Looks at direct children only, so the same long name under two categories gives two
        // separate groups.
        auto childNamed = [](QTreeWidgetItem* parent, const QString& text) -> QTreeWidgetItem* {
            for (int i = 0; i < parent->childCount(); ++i)
                if (parent->child(i)->text(0) == text) return parent->child(i);
            return nullptr;
        };
        const Qt::ItemFlags disabled = Qt::NoItemFlags;
        const Qt::ItemFlags enabled = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        for (const TTechniqueTreeEntry& e : TechniqueTreeEntries()) {
            // A technique without a category (LOOP) stands at the top level by itself.
            QTreeWidgetItem* category = nullptr;
            if (!e.Category.empty()) {
                for (int i = 0; i < TreeViewTechniques->topLevelItemCount(); ++i)
                    if (TreeViewTechniques->topLevelItem(i)->text(0) == platform::FromWin1252(e.Category))
                        category = TreeViewTechniques->topLevelItem(i);
                if (!category) {
                    category = new QTreeWidgetItem(TreeViewTechniques,
                                                   QStringList(platform::FromWin1252(e.Category)));
                    category->setFlags(disabled);
                    SetTreeImage(category, treeimage::Category);
                }
            }
            // An entry without a long name hangs directly under its category. Without a category
            // the long name is not used and the node goes to the top level.
            QTreeWidgetItem* parent = category;
            if (category && !e.LongName.empty()) {
                parent = childNamed(category, platform::FromWin1252(e.LongName));
                if (!parent) {
                    parent = new QTreeWidgetItem(category, QStringList(platform::FromWin1252(e.LongName)));
                    parent->setFlags(disabled);
                    SetTreeImage(parent, e.ImageIndex);
                }
            }
            auto* node =
                parent ? new QTreeWidgetItem(parent, QStringList(platform::FromWin1252(e.Text)))
                       : new QTreeWidgetItem(TreeViewTechniques, QStringList(platform::FromWin1252(e.Text)));
            node->setData(0, kTechIDRole, e.TechID);
            SetTreeImage(node, e.ImageIndex);
            std::string reason;
            const bool allowed = IsTechniqueAllowed(context, e.TechID, reason);
            node->setFlags(allowed ? enabled : disabled);
            node->setToolTip(0, platform::FromWin1252(reason));
            if (allowed) {
                // Nothing later in the loop disables these again, so the order of allowed and
                // refused techniques does not matter. For an entry without a long name both
                // pointers are the same node.
                if (parent) parent->setFlags(enabled);
                if (category) category->setFlags(enabled);
            }
        }
        // A group whose techniques are all refused says why with the refusal of its first technique.
        for (QTreeWidgetItemIterator it(TreeViewTechniques); *it; ++it) {
            QTreeWidgetItem* group = *it;
            if (group->childCount() == 0 || IsNodeEnabled(group)) continue;
            const QTreeWidgetItem* first = group;
            // Goes down to a technique node, since only those got a reason in the loop above. From
            // a category with groups that is two steps: first group, then its first technique.
            while (first->childCount() > 0)
                first = first->child(0);
            group->setToolTip(0, first->toolTip(0));
        }
        // The node whose refusal was on display has been deleted.
        ShowRefusalTip(QString());
        TreeViewTechniques->collapseAll();
        if (TreeViewTechniques->topLevelItemCount() > 0) {
            QTreeWidgetItem* first = TreeViewTechniques->topLevelItem(0);
            first->setExpanded(true);
            // NoUpdate moves the current item without selecting it, which leaves that decision to
            // the test below.
            TreeViewTechniques->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
            // Selected as well, when it may be: a category is selectable once one of its techniques is.
            if (IsNodeEnabled(first)) first->setSelected(true);
        }
    });
}

// Works on the whole selection, not just the node that was double-clicked. Categories can be
// selected too and are skipped for lack of an ID, so the callback may receive an empty list.
// Permission is tested again here against the experiment as it is now, and each refusal gets its
// own message.
void TfTechniqueSelection::AddFromTechID() {
    foundation::GuardedVoid("TfTechniqueSelection", "AddFromTechID", {}, [&] {
        SelectedIDs.clear();
        const QList<QTreeWidgetItem*> selected = TreeViewTechniques->selectedItems();
        // The list is walked from its end, so the IDs reach the callback in the reverse of the
        // order Qt returns them.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            const QVariant id = (*it)->data(0, kTechIDRole);
            if (!id.isValid()) continue;
            std::string reason;
            if (IsTechniqueAllowed(Experiment, id.toInt(), reason))
                SelectedIDs.push_back(id.toInt());
            else
                foundation::MyMessageBox(reason, kPaneCaption, platform::MB_ICONERROR);
        }
        // The callback gets a copy: if it leads to UpdateForm, ClearSelection empties SelectedIDs
        // while the callback may still be reading its list.
        const std::vector<int32_t> ids = SelectedIDs;
        if (Callback) Callback({}, ids);
        ClearSelection();
    });
}

// A refused file does not stop the others. Only the last reason is kept, so a batch with three bad
// files shows one message. The callback is called even when no file is left, and the paths stay in
// SelectedFiles until the next choice or ClearSelection.
void TfTechniqueSelection::AddFromFiles() {
    foundation::GuardedVoid("TfTechniqueSelection", "AddFromFiles", {}, [&] {
        SelectedFiles.clear();
        std::string lastReason;
        for (const std::string& file : ChooseFiles ? ChooseFiles() : std::vector<std::string>{}) {
            int32_t techID = 0;
            datafiles::TParamBlock block;
            datafiles::TTechniqueSettings settings(0);
            std::string reason;
            // The file is read here only to learn its technique and whether it can be used; the
            // block and settings are dropped, and the callback gets paths alone.
            if (!datafiles::GetParamsFromFile(file, techID, block, settings, reason)) {
                lastReason = reason;
                continue;
            }
            if (!IsTechniqueAllowed(Experiment, techID, reason)) {
                lastReason = reason;
                continue;
            }
            // A path given twice is kept once, at its first place: A, B, A becomes A, B.
            if (std::find(SelectedFiles.begin(), SelectedFiles.end(), file) == SelectedFiles.end())
                SelectedFiles.push_back(file);
        }
        if (!lastReason.empty()) foundation::MyMessageBox(lastReason, kPaneCaption, platform::MB_ICONERROR);
        SelectedIDs.clear();
        const std::vector<std::string> files = SelectedFiles;
        if (Callback) Callback(files, {});
    });
}

// Fills another tree by building a temporary selection pane and copying its nodes. Copies are
// needed because the pane destroys its own items when the lambda ends. The item flags are not
// copied, so techniques greyed in the pane are not greyed here.
void TfTechniqueSelection_GetTechList(QTreeWidget* tree) {
    foundation::GuardedVoid("", "TfTechniqueSelection_GetTechList", {}, [&] {
        tree->clear();
        TfTechniqueSelection pane(nullptr);
        // A std::function, because the lambda calls itself for the children and needs a name to do
        // so.
        std::function<void(QTreeWidgetItem*, QTreeWidgetItem*)> copy = [&](QTreeWidgetItem* from,
                                                                           QTreeWidgetItem* to) {
            to->setText(0, from->text(0));
            to->setIcon(0, from->icon(0));
            if (from->data(0, kTechIDRole).isValid()) {
                // In the copied tree the role holds the experiment code, not the technique ID, so
                // its values must not be passed where an ID is expected. The code starts at 0,
                // which is what gets stored if the table leaves it untouched.
                uint16_t code = 0;
                foundation::TechIDTable().GetExpCode(from->data(0, kTechIDRole).toInt(), code);
                to->setData(0, kTechIDRole, static_cast<int>(code));
            }
            for (int i = 0; i < from->childCount(); ++i)
                copy(from->child(i), new QTreeWidgetItem(to));
        };
        for (int i = 0; i < pane.Tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* root = pane.Tree()->topLevelItem(i);
            // Skips this top-level entry together with anything below it.
            if (root->text(0).compare(QStringLiteral("<None>"), Qt::CaseInsensitive) == 0) continue;
            copy(root, new QTreeWidgetItem(tree));
        }
    });
}

// ---------------------------------------------------------------------------------------------------
TTechFrame::TTechFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TechFrame1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnltech = new QTabWidget(this);
    pnltech->setObjectName(QStringLiteral("pnltech"));
    auto* parameters = new QWidget;
    auto* pl = new QVBoxLayout(parameters);
    scrollboxTech = new QScrollArea(parameters);
    scrollboxTech->setObjectName(QStringLiteral("scrollboxTech"));
    // The docked content is stretched to the viewport, so the form follows the width that the
    // splitter gives this frame.
    scrollboxTech->setWidgetResizable(true);
    pl->addWidget(scrollboxTech, 1);
    btnUpdate = new QPushButton(QStringLiteral("Update"), parameters);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    pl->addWidget(btnUpdate);
    auto* description = new QWidget;
    auto* dl = new QVBoxLayout(description);
    imgtech = new QLabel(description);
    imgtech->setObjectName(QStringLiteral("imgtech"));
    imgtech->setAlignment(Qt::AlignHCenter);
    mmotech = new QPlainTextEdit(description);
    mmotech->setObjectName(QStringLiteral("mmotech"));
    mmotech->setReadOnly(true);
    mmotech->setPlainText(QStringLiteral("-----------"));
    dl->addWidget(imgtech);
    dl->addWidget(mmotech, 1);
    pnltech->addTab(parameters, QStringLiteral("Parameters"));
    pnltech->addTab(description, QStringLiteral("Description"));
    layout->addWidget(pnltech);
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
}

TTechFrame::~TTechFrame() {
    Clear();
}

// Tells how many more pixels the form needs to show whole, or 0. A hidden scroll bar is counted in
// advance, as it would take its width from the form on appearing. For content of 400, a viewport
// of 350 and a bar of 15, the answer is 65 with the bar hidden and 50 with it visible, because the
// viewport is then already narrowed.
int TTechFrame::MissingFormWidth() const {
    if (!FForm || !scrollboxTech) return 0;
    const QScrollBar* bar = scrollboxTech->verticalScrollBar();
    // The form sits in a holder with margins: the holder is what must fit.
    const QWidget* content = scrollboxTech->widget() ? scrollboxTech->widget() : FForm;
    const int wanted = std::max(content->sizeHint().width(), content->minimumSizeHint().width()) +
                       (bar->isVisible() ? 0 : bar->sizeHint().width());
    return std::max(0, wanted - scrollboxTech->viewport()->width());
}

// Replaces the form in a fixed order: read the old one, switch the members, build and dock the new
// one, delete the old one. A null technique leaves the frame without a form. Outside a run the
// previous technique and experiment must still exist when this is called, since the old form is
// read into them first.
void TTechFrame::DisplayTechnique(TExperiment* experiment, techniques::TTechnique* technique, bool running) {
    foundation::GuardedVoid("TTechFrame", "DisplayTechnique", {}, [&] {
        int page = 0;
        editors::TTechniqueForm* old = FForm;
        // The old form was created with a raw pointer to this device. Held in a local, the device
        // lives until the lambda ends, after the old form has been deleted.
        std::unique_ptr<instruments::IFormDevice> oldDevice = std::move(FormDevice);
        if (old) {
            // The open tab is carried over, so going from one technique to the next stays on the
            // same page.
            page = editors::GetTabIndex(old);
            // Must come before the members below are changed, because ReadForm works on FForm,
            // Technique and FExperiment. During a run the form is not read, so typed values that
            // were not sent with Update are lost on switching.
            if (!running) ReadForm();
        }
        FForm = nullptr;
        Technique = technique;
        FExperiment = experiment;
        // Without an experiment the device stays null, as the move above emptied it, and the form
        // is created with a null device.
        if (experiment) FormDevice = std::make_unique<instruments::TCommFormDevice>(experiment->DeviceComm());
        if (technique) {
            FForm = editors::CreateTechniqueForm(FormDevice.get(), technique, true);
            // A technique may have no form; the description below is still filled in for it.
            if (FForm) {
                FForm->hide();
                editors::SelectTabIndex(FForm, page);
                editors::SetColor(FForm, editors::kFormColor);
                // The scroll box gives back the holder of the previous form: freed here, the previous
                // form taken out of it first (it goes below).
                if (QWidget* holder = scrollboxTech->takeWidget()) {
                    if (old && holder->isAncestorOf(old)) old->setParent(nullptr);
                    delete holder;
                }
                editors::DockInto(FForm, scrollboxTech);
                // During a run the form stays open to typed changes (Update sends them, and the form
                // refuses what a run forbids); only its instrument selectors are locked.
                if (running) LockSelectors(true);
                FForm->raise();
            }
        }
        if (old) {
            if (scrollboxTech->widget() == old) scrollboxTech->takeWidget();
            delete old;
        }
        // The description page: a text and a picture beside the technique's kernel file.
        const std::string vqc =
            technique ? foundation::TechIDTable().GetVQCFName(technique->GetTechID(), false, false)
                      : std::string();
        // The kernel file's stem is appended directly, so this relies on the folder name ending
        // with its separator. Without a technique only the folder remains, which is why the file
        // tests below check vqc first.
        const std::string base = foundation::GetTechniquesDir() + std::filesystem::path(vqc).stem().string();
        std::error_code error;
        // The overload with an error code reports a bad path as "not there" instead of throwing. A
        // text that exists but cannot be read shows as an empty box.
        if (!vqc.empty() && std::filesystem::exists(base + ".txt", error)) {
            mmotech->setPlainText(platform::FromWin1252(platform::ReadWholeFile(base + ".txt").value_or("")));
            mmotech->show();
        } else {
            mmotech->hide();
        }
        // Read through the file door (nothing at the name waited on), then decoded.
        QPixmap picture;
        const std::optional<std::string> bitmap =
            vqc.empty() ? std::nullopt : platform::ReadWholeFile(base + ".bmp");
        // A missing picture and one that cannot be decoded end the same way: the label is hidden,
        // so the previous technique's picture does not stay on view.
        if (bitmap && picture.loadFromData(QByteArray::fromStdString(*bitmap))) {
            imgtech->setPixmap(picture);
            imgtech->show();
        } else {
            imgtech->hide();
        }
        btnUpdate->setEnabled(technique && IsUpdateAllowedForExpCode(technique->GetExpCode()));
    });
}

// Does not test FForm, so callers must have made sure there is a form. A selector may be without a
// combo box and is then passed over.
void TTechFrame::LockSelectors(bool running) {
    for (instruments::TCmboManager* selector : FForm->Selectors())
        if (QComboBox* list = selector->ComboBox()) list->setEnabled(!running);
}

// Called when a run starts or stops while a form is open; the form itself is kept, with its typed
// values.
void TTechFrame::FollowRunState(bool running) {
    foundation::GuardedVoid("TTechFrame", "FollowRunState", {running}, [&] {
        if (FForm) LockSelectors(running);
    });
}

void TTechFrame::RefillSelectors() {
    foundation::GuardedVoid("TTechFrame", "RefillSelectors", {}, [&] {
        if (!FForm) return;
        for (instruments::TCmboManager* selector : FForm->Selectors())
            selector->UpdateCmbo(false);
    });
}

void TTechFrame::UpdateTechniqueComboBox() {
    foundation::GuardedVoid("TTechFrame", "UpdateTechniqueComboBox", {}, [&] {
        if (FForm) FForm->UpdateComboBox();
    });
}

// Has no guard of its own and is called from inside the guarded blocks of the other methods.
// ChargeLimitActive may be unset, and then the experiment's setting is left as it is.
void TTechFrame::ReadForm() {
    if (!FForm) return;
    FForm->ReadParameters();
    if (FExperiment && Technique && FForm->ChargeLimitActive)
        FExperiment->SetChargeLimitActive(*Technique, *FForm->ChargeLimitActive);
}

void TTechFrame::ReadParameters() {
    foundation::GuardedVoid("TTechFrame", "ReadParameters", {}, [&] { ReadForm(); });
}

// Drops the form without reading it, so call ReadParameters first if the typed values matter. The
// form is deleted before the device is reset, because it was created with a pointer to that
// device.
void TTechFrame::Clear() {
    foundation::GuardedVoid("TTechFrame", "Clear", {}, [&] {
        if (!FForm) return;
        if (scrollboxTech->widget() == FForm) scrollboxTech->takeWidget();
        delete FForm;
        FForm = nullptr;
        Technique = nullptr;
        FExperiment = nullptr;
        FormDevice.reset();
    });
}

void TTechFrame::btnUpdateClick() {
    foundation::GuardedVoid("TTechFrame", "btnUpdateClick", {}, [&] {
        if (!FForm || !Technique) return;
        // Reading comes first, so that UpdateParams works with the values now in the form.
        ReadForm();
        Technique->UpdateParams();
    });
}

// ---------------------------------------------------------------------------------------------------
TGraphFrame::TGraphFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GraphFrame1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("Graph"), this), 1);
    sbtnExpand = new QPushButton(QStringLiteral("<>"), this);
    sbtnExpand->setObjectName(QStringLiteral("sbtnExpand"));
    title->addWidget(sbtnExpand);
    layout->addLayout(title);
    pnlGraphCont = new QWidget(this);
    pnlGraphCont->setObjectName(QStringLiteral("pnlGraphCont"));
    // Its least width is the graph window's (its tool bars whole).
    pnlGraphCont->setMinimumHeight(150);
    // The layout installs itself on the container, which then owns it; hence the unused result.
    new QVBoxLayout(pnlGraphCont);
    layout->addWidget(pnlGraphCont, 1);
    GraphTimer = new QTimer(this);
    GraphTimer->setInterval(1000);
    connect(GraphTimer, &QTimer::timeout, this, [this] {
        foundation::GuardedVoid("TGraphFrame", "TimerGraphTimer", {}, [&] {
            // The service is asked for at each tick instead of being remembered, so one that has
            // gone since the last tick is simply skipped.
            if (IGraphWindowServices* graphs = GraphWindowServices(); HasWindow && graphs)
                graphs->RefreshGraphTraces();
        });
    });
    IGraphWindowServices* graphs = GraphWindowServices();
    // Stays false when there is no service or the window could not be created. The timer runs all
    // the same, and its ticks then do nothing.
    HasWindow = graphs && graphs->CreateGraphWindow(pnlGraphCont);
    StartGraphThread();
}

// No thread is involved: the timer ticks once a second in the event loop of the thread that owns
// this frame. Starting it while it runs begins a new interval.
void TGraphFrame::StartGraphThread() {
    GraphTimer->start();
}

void TGraphFrame::StopGraphThread() {
    GraphTimer->stop();
}

// ---------------------------------------------------------------------------------------------------
TRightDoubleFrame::TRightDoubleFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RightFrame"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    PnlTechFrame1 = new QWidget;
    PnlTechFrame1->setObjectName(QStringLiteral("PnlTechFrame1"));
    PnlTechFrame1->setMinimumWidth(kLeastPaneWidth);
    auto* pl = new QVBoxLayout(PnlTechFrame1);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(new QLabel(QStringLiteral("Parameters"), PnlTechFrame1));
    FTechFrame = new TTechFrame(PnlTechFrame1);
    pl->addWidget(FTechFrame, 1);
    FGraphFrame = new TGraphFrame;
    Splitter1->addWidget(PnlTechFrame1);
    Splitter1->addWidget(FGraphFrame);
    // Extra width goes to the graph when the window grows.
    Splitter1->setStretchFactor(1, 1);
    // Dragged to the edge, the parameters stay at their least width (the graph's "<>" hides them).
    Splitter1->setCollapsible(0, false);
    layout->addWidget(Splitter1);
    connect(FGraphFrame->ExpandButton(), &QPushButton::clicked, this, [this] {
        const bool hide = PnlTechFrame1->isVisible();
        ShowTechPanel(!hide);
        // Records that the user hid the panel with the button; ShowTechPanel by itself only ever
        // clears this mark.
        HiddenByUser = hide;
    });
    // Only a drag of the handle moves the splitter (the program sets its sizes): the width is the user's.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { UserWidth = true; });
    // The panel's own show and resize events drive the pending widths and the record of its shown
    // width.
    PnlTechFrame1->installEventFilter(this);
}

bool TRightDoubleFrame::eventFilter(QObject* watched, QEvent* event) {
    // Only a width the panel has on screen is the user's: hidden (the device node shown), or before the
    // window's first layout, its geometry is the default of a widget never laid out.
    const bool resized = event->type() == QEvent::Resize;
    if (watched == PnlTechFrame1 && (resized || event->type() == QEvent::Show) &&
        PnlTechFrame1->isVisible() && Splitter1->width() > 0) {
        // Only a resize proves that a layout has run; a Show event alone may still carry the
        // default width.
        if (resized) LaidOut = true;
        // While a request waits, the present width is about to be replaced and is not recorded.
        // ApplyQueued folds a burst of events into one deferred call.
        if (WantedWidth > 0 || FitPending) {
            // After the layout under way has placed the splitter's panes.
            if (!ApplyQueued) QTimer::singleShot(0, this, [this] { ApplyPending(); });
            ApplyQueued = true;
        } else if (LaidOut) {
            ShownWidth = PnlTechFrame1->width();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TRightDoubleFrame::ApplyPending() {
    // Cleared before the screen test, so that a later event can queue a new attempt when this one
    // finds the panel hidden.
    ApplyQueued = false;
    if (!OnScreen()) return; // hidden again: the next layout on screen applies them
    // The requests are taken out and reset before they are carried out, so they apply once, and
    // anything stored again by the calls below is kept. The width goes first because the fit
    // starts from the width the panel then has.
    const int wanted = std::exchange(WantedWidth, 0);
    const int graphMinimum = std::exchange(WantedGraphMinimum, kMinGraphWidth);
    const bool fit = std::exchange(FitPending, false);
    if (wanted > 0) SetTechPanelWidth(wanted, graphMinimum);
    if (fit) FitTechPanel();
    ShownWidth = PnlTechFrame1->width();
}

// Tests isHidden rather than isVisible: it reflects the panel's own state even while the window
// around it is not shown. The width is remembered on hiding and asked for again on showing.
void TRightDoubleFrame::ShowTechPanel(bool visible) {
    if (visible == !PnlTechFrame1->isHidden()) return;
    if (!visible) {
        // Zero means that no width has been measured yet, and an earlier TechWidth is then worth
        // keeping.
        if (ShownWidth > 0) TechWidth = ShownWidth;
        PnlTechFrame1->setVisible(false);
        return;
    }
    PnlTechFrame1->setVisible(true);
    HiddenByUser = false;
    if (TechWidth > 0) SetTechPanelWidth(TechWidth, UserWidth ? kMinDraggedGraphWidth : kMinGraphWidth);
}

// From here on the width counts as the user's: FitTechPanel leaves it alone, and a fit still
// waiting is dropped.
void TRightDoubleFrame::SetUserTechPanelWidth(int width) {
    UserWidth = true;
    FitPending = false;
    SetTechPanelWidth(width, kMinDraggedGraphWidth);
}

// Off screen the request is only stored, and a newer one replaces an older one. On screen the
// width is limited so that the graph keeps its minimum: with 1000 available, 800 asked and a graph
// minimum of 300, the panel gets 700.
void TRightDoubleFrame::SetTechPanelWidth(int width, int graphMinimum) {
    if (!OnScreen()) {
        WantedWidth = width;
        WantedGraphMinimum = graphMinimum;
        return;
    }
    const QList<int> sizes = Splitter1->sizes();
    if (sizes.size() < 2) return;
    // The pane sizes can lag behind the splitter's own width, for example just after the window
    // was widened, so the larger figure is used.
    const int total = std::max(sizes[0] + sizes[1], Splitter1->width() - Splitter1->handleWidth());
    int tech = std::min(width, total - graphMinimum);
    // Applied after the graph's limit, so in a narrow window the panel's least width wins and the
    // graph gives way.
    tech = std::max(tech, PnlTechFrame1->minimumWidth());
    // With no room left for the graph the sizes stay as they are, and no width is recorded.
    if (tech >= total) return;
    Splitter1->setSizes({tech, total - tech});
    TechWidth = ShownWidth = tech;
}

// Only ever widens the panel, by what the form lacks. A hidden panel is not fitted, not even
// later; one that is merely not on screen yet is fitted after its first layout.
void TRightDoubleFrame::FitTechPanel() {
    if (UserWidth || PnlTechFrame1->isHidden()) return;
    if (!OnScreen()) {
        FitPending = true;
        return;
    }
    const int missing = FTechFrame->MissingFormWidth();
    if (missing <= 0) return;
    const QList<int> sizes = Splitter1->sizes();
    const int spare = sizes.size() < 2 ? 0 : std::max(0, sizes[1] - kMinGraphWidth);
    // The graph first gives what it has above its minimum, and the window is asked only for the
    // rest. With 120 missing and 80 to spare, the window is asked for 40. This comes before the
    // panel is widened, so that the new space already counts in the total.
    if (missing > spare && WidenFrame) WidenFrame(missing - spare);
    SetTechPanelWidth(PnlTechFrame1->width() + missing);
}

// ---------------------------------------------------------------------------------------------------
TfTitleForm::TfTitleForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TitlePane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont font = lblTitle->font();
    font.setBold(true);
    lblTitle->setFont(font);
    layout->addWidget(lblTitle);
    // Shows one pane at a time; the others stay alive with their state.
    ScrollBox1 = new QStackedWidget(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    layout->addWidget(ScrollBox1, 1);
}

// Titles travel as Windows-1252 bytes and are converted to Unicode for the label; Title converts
// them back.
void TfTitleForm::SetTitle(const std::string& text) {
    lblTitle->setText(platform::FromWin1252(text));
}

std::string TfTitleForm::Title() const {
    return platform::ToWin1252(lblTitle->text());
}

// The stack takes ownership of the pane. The first one added becomes the visible one without a
// call to BringToFront.
void TfTitleForm::AddPane(QWidget* pane) {
    ScrollBox1->addWidget(pane);
}

// The pane must have been added with AddPane before.
void TfTitleForm::BringToFront(QWidget* pane) {
    ScrollBox1->setCurrentWidget(pane);
}

} // namespace lu::experiments
