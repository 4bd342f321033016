/*
 * Keeps a tree of experiments, the experiment list behind it and the panes beside it in step. A
 * tree row is tied to its experiment, technique or channel by position, so a change is made in the
 * experiment and in the tree at the same index. GetCurSelection checks the tree's current node
 * against the list, while FCurSelection remembers what the panes show. The usual path is
 * ReadCurSelection, which stores the panes' edits, then the change, then DisplaySelection. Run
 * starts experiments, and FollowRunState later brings the panes into line with them.
 */
#include "experiments/ui/ExperimentBrowser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "experiments/DataFileNaming.h"
#include "experiments/InstrumentLists.h"
#include "experiments/LuExperiment.h"
#include "experiments/MainFormLogic.h"
#include "experiments/PlayList.h"
#include "experiments/StackProcessOnLine.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "experiments/ui/TreeImages.h"
#include "foundation/LuException.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "foundation/LuFolders.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"
#include "foundation/LuTechID.h"
#include "foundation/OptionsFile.h"
#include "foundation/LuUtils.h"
#include "foundation/ui/WorkProgress.h"
#include "instruments/AddressKinds.h"
#include "instruments/DeviceSynchro.h"
#include "instruments/ui/CellCharFrame.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "instruments/ui/DiscoveryPanel.h"
#include "instruments/ui/InfoWindows.h"
#include "ondlib_codes.h"
#include "platform/ui/QtText.h"
#include "platform/Win1252.h"

namespace lu::experiments {
namespace {
// Tells the user what the move to another instrument changed in the experiment's lists (log and box).
void TellListsFitted(TTechFrame& frame, TExperiment& experiment, const std::vector<TListChange>& changes) {
    if (changes.empty()) return;
    // A form of the experiment still docked shows (and would read back) what the lists held before.
    if (editors::TTechniqueForm* form = frame.Form())
        for (int32_t i = 0; i < experiment.TechniqueCount(); ++i)
            if (experiment.Technique(i) == form->Technique) form->DisplayParameters();
    // The text is built once, so the log and the box say the same. It comes after the refill
    // above, so the form already shows the new values while the box is open.
    const std::string text = DescribeListChanges(experiment, changes);
    foundation::WriteLogMessage("Warning", text);
    foundation::MsgBoxW(text, "Warning");
}

constexpr const char* kExperimentBrowserClass = "TBrowser";
constexpr const char* kStillRunning = "experiment is still running";

// Missing options count as the option being off. When it is on, a whole experiment can be removed
// from the tree and each root row has its own running image.
bool BrowserOption() {
    const auto* options = foundation::GetIniOptions();
    return options && options->Browser;
}

// Both separators are accepted: C:\data\a.kxs and /data/a.kxs give a.kxs. A name without one comes
// back whole.
std::string FileNameOnly(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Qt stacks override cursors, so each set needs exactly one restore. Tying the pair to a scope
// keeps it balanced on the early returns of Run and RunBatch.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// The device pane's view of the tree.
class TDeviceSelectionBrowser : public instruments::IDeviceSelectionBrowser {
public:
    explicit TDeviceSelectionBrowser(TBrowser& browser) : Browser(browser) {}
    bool SelectDevice(const instruments::TDeviceAddress& address) override {
        return Browser.SelectDevice(address);
    }
    bool RemoveDevice() override { return Browser.RemoveDevice(); }
    bool SelectChannels(const std::vector<int32_t>& channels, int32_t master) override {
        return Browser.SelectChannels(channels, master);
    }
    // Without a valid selection the settings are dropped silently; the pane gets no answer back.
    // They go to the tree's current experiment, whatever node of it is selected.
    void StoreSettings(const datafiles::TAdvancedParams& hardware,
                       const datafiles::TRecordOptions& recording) override {
        TBrowserSelection s;
        std::string reason;
        if (!Browser.GetCurSelection(s, reason) || !s.Experiment) return;
        s.Experiment->SetAdvParam(hardware);
        s.Experiment->SetSaveOpt(recording);
    }
    // The shown pane is read back first, so the settings handed out include the user's latest
    // edits. When the selection is invalid, Comm is null, Reason says why, and the settings and
    // channels are left unset.
    TSelection ReadSelection() override {
        TSelection r;
        Browser.ReadCurSelection();
        TBrowserSelection s;
        r.Valid = Browser.GetCurSelection(s, r.Reason);
        TExperiment* e = Browser.GetCurExperiment();
        r.Comm = e ? &e->DeviceComm() : nullptr;
        if (!r.Valid || !s.Experiment) return r;
        r.Comm = &s.Experiment->DeviceComm();
        r.Settings = &s.Experiment->Settings();
        // Available starts as the channels plugged into the instrument. The loop then looks up
        // this experiment's own index in the list, because RemoveChannelUsed needs it, with the
        // connection, to cut the channels down.
        r.Comm->GetChannelPlugged(r.Available);
        const TExperimentList& list = Browser.Experiments();
        for (int32_t i = 0; i < list.Count(); ++i)
            if (list.GetItem(i) == s.Experiment)
                list.RemoveChannelUsed(r.Comm->GetConnectionId(), i, r.Available);
        return r;
    }

private:
    TBrowser& Browser;
};

// ---------------------------------------------------------------------------------------------------
TBrowser::TBrowser(QTreeWidget* treeView, QAbstractButton* stopButton, QAbstractButton* runButton,
                   QWidget* host)
    : TreeView(treeView), RunButton(runButton), StopButton(stopButton), Host(host) {
    TreeView->clear();
    AddItemNONE();
    // The list is borrowed from ExperimentList() and not owned. Its order must match the tree's
    // root rows for as long as the browser works on both.
    FExperiments = &ExperimentList();
    auto* layout = new QVBoxLayout(Host);
    layout->setContentsMargins(0, 0, 0, 0);
    FTitlePane = new TfTitleForm(Host);
    layout->addWidget(FTitlePane);
    FTitlePane->hide();
    CellCharPane = new instruments::TfCellCharFrm;
    FTitlePane->AddPane(CellCharPane);
    // The adapter must exist before the pane, which is given a reference to it. Through it the
    // pane's actions come back to this browser's methods.
    FDeviceSelBrowser = std::make_unique<TDeviceSelectionBrowser>(*this);
    FDeviceSelPane = new instruments::TfDeviceSelectionForm(*FDeviceSelBrowser);
    FTitlePane->AddPane(FDeviceSelPane);
    ChannelInfoPane = new instruments::TfChannelInfosForm;
    FTitlePane->AddPane(ChannelInfoPane);
    ChannelInfoPane->ShowPanel(false, instruments::kPaneColour);
    FTechSelPane = new TfTechniqueSelection(
        [this](const std::vector<std::string>& files, const std::vector<int32_t>& ids) {
            return AddTechniques(files, ids);
        });
    FTitlePane->AddPane(FTechSelPane);
    FRightFrame = new TRightDoubleFrame(Host);
    layout->addWidget(FRightFrame, 1);
    FRightFrame->hide();
    Drawing = true;
    InClick = false;
}

// The panes and the tree are used here but not owned, so they must still exist when the browser is
// destroyed. The panes let go of their experiment and technique before the tree is emptied.
TBrowser::~TBrowser() {
    foundation::GuardedVoid(kExperimentBrowserClass, "Destroy", {}, [&] {
        FTechSelPane->UpdateForm(nullptr);
        FRightFrame->TechFrame()->Clear();
        TreeView->clear();
        FExperiments = nullptr;
    });
}

// The placeholder row has no children, so GetCurSelection refuses it like any root row with fewer
// than two. IsTreeViewEmpty recognises it by this text, which must be the same in both places.
void TBrowser::AddItemNONE() {
    auto* none = new QTreeWidgetItem(TreeView, QStringList(QStringLiteral("<none>")));
    TreeView->setCurrentItem(none);
}

// The prefix brings its own colon and space. Run on a running experiment, for instance, tells
// "Cannot run experiment: experiment is still running !".
void TBrowser::Refuse(const std::string& prefix, const std::string& reason) const {
    foundation::MsgBoxError(prefix + reason + " !");
}

// Turns the tree's current node into an experiment, a node kind and the nodes around it, and
// succeeds only if tree and list agree. On failure s is emptied and reason holds the cause, cut to
// maxLength. While the program closes it fails with an empty reason.
bool TBrowser::GetCurSelection(TBrowserSelection& s, std::string& reason, size_t maxLength) const {
    s = TBrowserSelection{};
    reason.clear();
    if (foundation::AppClosing.load()) return false;
    auto fail = [&](const char* text) {
        reason = std::string(text).substr(0, maxLength);
        s = TBrowserSelection{};
        return false;
    };
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node) return fail("no experiment selected");
    QTreeWidgetItem* root = node;
    int level = 0;
    // Climbs to the root row and counts the steps: 0 for an experiment, 1 for its Device or
    // Techniques node, 2 for a channel or a technique.
    while (root->parent()) {
        root = root->parent();
        ++level;
    }
    s.ExpNode = root;
    // The child order is fixed: Device is child 0 and Techniques child 1, as AddExperiment makes
    // them. Everything below reads them by these places.
    if (root->childCount() < 2) return fail("invalid experiment definition");
    const int index = TreeView->indexOfTopLevelItem(root);
    if (index < 0 || index >= FExperiments->Count()) return fail("invalid experiment index");
    s.Experiment = FExperiments->GetItem(index);
    if (!s.Experiment) return fail("invalid experiment definition");
    // The row's text must still name the experiment, so a rename has to reach the tree before the
    // next call. UpdateExpName does that during a run's preparation.
    if (!s.Experiment->IsSameExpName(platform::ToWin1252(root->text(0))))
        return fail("invalid experiment name");
    s.TechsNode = root->child(1);
    // A technique's row index is used as its index in the experiment, so the two counts have to
    // agree. Between a change in the experiment and the one in the tree, this method therefore
    // fails.
    if (!s.TechsNode || s.TechsNode->childCount() != s.Experiment->TechniqueCount())
        return fail("invalid techniques definition");
    s.DeviceNode = root->child(0);
    if (level == 0) {
        s.Kind = browsernode::Experiment;
    } else if (level == 1) {
        s.Kind = root->indexOfChild(node) == 0 ? browsernode::Device : browsernode::Techniques;
    } else if (node->parent() == s.DeviceNode) {
        s.Kind = browsernode::Channel;
        s.ChannelNode = node;
    } else {
        s.Kind = browsernode::Technique;
        s.TechNode = node;
    }
    return true;
}

TExperiment* TBrowser::GetCurExperiment() const {
    TBrowserSelection s;
    std::string reason;
    return GetCurSelection(s, reason) ? s.Experiment : nullptr;
}

// Pending edits are not read back here. A caller that may have some calls ReadCurSelection first,
// as Run does. An index outside the tree is ignored.
void TBrowser::SetCurExperiment(int32_t index) {
    foundation::GuardedVoid(kExperimentBrowserClass, "SetCurExperiment", {index}, [&] {
        if (index < 0 || index >= TreeView->topLevelItemCount()) return;
        TreeView->setCurrentItem(TreeView->topLevelItem(index));
        DisplaySelection();
    });
}

// The readable form of the name serves the guard's report only; the comparison uses the name as
// given. With no list, as after the destructor's work, the answer is false.
bool TBrowser::IsFileRunning(const std::string& fileName) const {
    const std::string shown = platform::ReadableName(fileName);
    return foundation::Guarded(kExperimentBrowserClass, "IsFileRunning", {shown}, false, [&] {
        return FExperiments && FExperiments->IsFileRunning(fileName, nullptr);
    });
}

bool TBrowser::IsTreeViewEmpty() const {
    const int count = TreeView->topLevelItemCount();
    return count == 0 || (count == 1 && TreeView->topLevelItem(0)->text(0) == QStringLiteral("<none>") &&
                          TreeView->topLevelItem(0)->childCount() == 0);
}

// The four answers start as false, so an invalid selection leaves every menu entry off. Only the
// state of the current experiment and the kind of its selected node turn them on.
void TBrowser::GetMenusEnabled(bool& add, bool& move, bool& connected, bool& remove) const {
    add = move = connected = remove = false;
    foundation::GuardedVoid(kExperimentBrowserClass, "GetMenusEnabled", {}, [&] {
        TBrowserSelection s;
        std::string reason;
        if (!GetCurSelection(s, reason)) return;
        add = !s.Experiment->IsRunning();
        // Moving needs a second technique to change places with, so a single one cannot be moved.
        move = s.Kind == browsernode::Technique && s.TechsNode->childCount() > 1;
        connected = s.Experiment->DeviceComm().IsConnected();
        const bool techniques = s.Experiment->TechniqueCount() > 0;
        remove = ((s.Kind == browsernode::Techniques || s.Kind == browsernode::Technique) && techniques) ||
                 (s.Kind == browsernode::Device && connected) ||
                 (s.Kind == browsernode::Experiment && BrowserOption()) || s.Kind == browsernode::Channel;
        // Nothing of a running experiment can be removed or moved: Remove, Up and Down wait for the run's
        // end.
        remove = remove && !s.Experiment->IsRunning();
        move = move && !s.Experiment->IsRunning();
    });
}

// The common gate of the methods that change an experiment. On success s is filled and its
// experiment is not running; otherwise the user has been told with the caller's prefix, so the
// caller only has to return.
bool TBrowser::CurrentStopped(const std::string& prefix, TBrowserSelection& s) {
    std::string reason;
    if (!GetCurSelection(s, reason)) {
        Refuse(prefix, reason);
        return false;
    }
    if (s.Experiment->IsRunning()) {
        Refuse(prefix, kStillRunning);
        return false;
    }
    return true;
}

void TBrowser::SelectNode(QTreeWidgetItem* node) {
    if (node) TreeView->setCurrentItem(node);
}

bool TBrowser::AddExperiment() {
    return foundation::Guarded(kExperimentBrowserClass, "AddExperiment", {}, false, [&] {
        ReadCurSelection();
        const int32_t index = FExperiments->Add(std::make_unique<TExperiment>());
        // The new experiment's list index must be the row it will get. With two rows that is 2.
        // The placeholder is one row as well, but it will be cleared, so there the index must be
        // 0.
        if (index < 0 || (!IsTreeViewEmpty() && index != TreeView->topLevelItemCount()) ||
            (IsTreeViewEmpty() && index != 0)) {
            // Taken out of the list again on a mismatch: an experiment without a row would shift
            // the pairing of all that follow.
            if (index >= 0) FExperiments->Remove(FExperiments->GetItem(index));
            foundation::MsgBoxError("Cannot add experiment: invalid index !");
            return false;
        }
        // The placeholder has to go before the new row is appended, or the first experiment would
        // stand at row 1 while its list index is 0.
        if (IsTreeViewEmpty()) TreeView->clear();
        TExperiment* experiment = FExperiments->GetItem(index);
        auto* node =
            new QTreeWidgetItem(TreeView, QStringList(platform::FromWin1252(experiment->GetExpName())));
        SetTreeImage(node, treeimage::Experiment);
        SetTreeImage(new QTreeWidgetItem(node, QStringList(QStringLiteral("Device"))), treeimage::NoDevice);
        SetTreeImage(new QTreeWidgetItem(node, QStringList(QStringLiteral("Techniques"))),
                     treeimage::Techniques);
        node->setExpanded(true);
        TreeView->setCurrentItem(node);
        DisplaySelection();
        return true;
    });
}

// Gives null when there is no Techniques node or the index is outside it, so the result has to be
// tested before use.
QTreeWidgetItem* TBrowser::TechniqueNode(const TBrowserSelection& s, int32_t index) const {
    return s.TechsNode && index >= 0 && index < s.TechsNode->childCount() ? s.TechsNode->child(index)
                                                                          : nullptr;
}

// Adds one technique, either by its ID or, with techID -1, from a settings file. The experiment is
// changed first and the tree row follows, so a refusal leaves the tree as it was. A position
// outside the present techniques, such as -1, means the end.
bool TBrowser::AddTechnique(int32_t techID, const std::string& fileName, int32_t position, bool select,
                            bool ask) {
    const std::string prefix = fileName.empty()
                                   ? "Cannot add technique " + std::to_string(techID) + ": "
                                   : "Cannot add settings of file " + FileNameOnly(fileName) + ": ";
    return foundation::Guarded(
        kExperimentBrowserClass, "AddTechnique", {techID, fileName, position}, false, [&] {
            ReadCurSelection();
            if (techID == -1 && fileName.empty()) {
                Refuse(prefix, "invalid technique");
                return false;
            }
            TBrowserSelection s;
            if (!CurrentStopped(prefix, s)) return false;
            TExperiment& e = *s.Experiment;
            const int32_t before = e.TechniqueCount();
            if (before >= kMaxExperimentTechniques) {
                Refuse(prefix, "an experiment holds at most " + std::to_string(kMaxExperimentTechniques) +
                                   " techniques");
                return false;
            }
            if (techID == -1) {
                bool told = false;
                // Success also requires that the count grew by exactly one, because only one row
                // is added below. The new technique is then the one at index before.
                if (!e.AddTechniqueFromFile(fileName, ask, &told) || e.TechniqueCount() != before + 1) {
                    if (!told) Refuse(prefix, "invalid file"); // else the reason was told once already
                    return false;
                }
                techID = e.Technique(before)->GetTechID();
            } else if (!e.AddTechnique(techID) || e.TechniqueCount() != before + 1) {
                Refuse(prefix, "invalid technique definition");
                return false;
            }
            int32_t index = before;
            // The technique was appended and is now moved to its place. With three techniques and
            // position 1 it goes from index 3 to index 1, and its row is inserted at 1 as well.
            // Position 3 needs no move, being the end already.
            if (position >= 0 && position < before) {
                e.Techniques().Move(before, position);
                index = position;
            }
            Drawing = false;
            auto* node = new QTreeWidgetItem(
                QStringList(platform::FromWin1252(foundation::TechIDTable().GetName(techID))));
            SetTreeImage(node, foundation::TechIDTable().GetImageIndex(techID));
            s.TechsNode->insertChild(index, node);
            Drawing = true;
            s.TechsNode->setExpanded(true);
            // Callers that add many pass false: the current node then stays and the panes are not
            // laid out anew for each technique.
            if (select) {
                TreeView->setCurrentItem(node);
                DisplaySelection();
            }
            return true;
        });
}

// Adds the chosen techniques first and the files after them, at the end. The result is true once
// the experiment accepts changes, even if a single technique is refused, for AddTechnique tells
// each refusal itself and the others still go in.
bool TBrowser::AddTechniques(const std::vector<std::string>& files, const std::vector<int32_t>& techIDs) {
    return foundation::Guarded(kExperimentBrowserClass, "AddTechniques", {}, false, [&] {
        TBrowserSelection s;
        if (!CurrentStopped("Cannot add selected technique: ", s)) return false;
        if (!techIDs.empty()) {
            int32_t muxCount = 0, muxLoopCount = 0;
            const bool hasMux = s.Experiment->HasMUXTechnique(muxCount, muxLoopCount);
            // The whole plan is made once, from the number of techniques before the first
            // insertion, so its steps have to be carried out in the order given.
            for (const TTechniqueInsertion& step :
                 PlanTechniqueInsertions(hasMux, s.Experiment->TechniqueCount(), techIDs))
                AddTechnique(step.TechID, std::string(), step.Position, false);
        }
        for (const std::string& file : files)
            AddTechnique(-1, file, -1, false);
        return true;
    });
}

// Detaches the channel rows before deleting them, and puts back the text and image of an
// unconnected device. Any ChannelNode held in a selection points to a deleted row afterwards.
void TBrowser::ResetDeviceNode(QTreeWidgetItem* deviceNode) {
    if (!deviceNode) return;
    qDeleteAll(deviceNode->takeChildren());
    deviceNode->setText(0, QStringLiteral("Device"));
    SetTreeImage(deviceNode, treeimage::NoDevice);
}

// Row i stands for entry i of the channel selection, and its text is the channel number.
// RemoveTechnique relies on the first and DisplaySelection on the second, which it turns back into
// a number.
void TBrowser::RebuildChannelNodes(const TBrowserSelection& s) {
    qDeleteAll(s.DeviceNode->takeChildren());
    const auto& selection = s.Experiment->DeviceComm().Selection();
    for (int32_t i = 0; i < selection.GetCount(); ++i) {
        auto* node = new QTreeWidgetItem(s.DeviceNode, QStringList(QString::number(selection.GetChannel(i))));
        SetTreeImage(node, selection.IsMaster(i) ? treeimage::MasterChannel : treeimage::Channel);
        if (selection.IsMaster(i)) {
            QFont font = node->font(0);
            font.setBold(true);
            node->setFont(0, font);
        }
    }
    s.DeviceNode->setExpanded(false);
}

bool TBrowser::SelectDevice(const instruments::TDeviceAddress& address) {
    return foundation::Guarded(kExperimentBrowserClass, "SelectDevice", {}, false, [&] {
        ReadCurSelection();
        TBrowserSelection s;
        // The reason bars a connection only. The kind None, which just disconnects, still goes
        // through.
        if (!NoInstrumentReason.empty() && address.Kind != instruments::addresskind::None) {
            Refuse("Cannot add selected device: ", NoInstrumentReason);
            return false;
        }
        if (!CurrentStopped("Cannot add selected device: ", s)) return false;
        TExperiment& e = *s.Experiment;
        // The old connection, channels and rows go before the new address is tried. If opening
        // then fails, the experiment is left without an instrument and the tree shows it so.
        e.CloseConnection();
        e.DeviceComm().Selection().ResetChannels();
        ResetDeviceNode(s.DeviceNode);
        if (address.Kind != instruments::addresskind::None) {
            if (!e.OpenConnection(address)) {
                if (OnConnectionChanged) OnConnectionChanged();
                return false;
            }
            s.DeviceNode->setText(0, platform::FromWin1252(e.DeviceComm().GetDeviceName() + " - " +
                                                           e.DeviceComm().GetDeviceSN()));
            SetTreeImage(s.DeviceNode, address.Kind == instruments::addresskind::Usb
                                           ? treeimage::DeviceUsb
                                           : treeimage::DeviceNetwork);
            // With one plugged channel there is nothing to choose, so it is taken at once and made
            // the master. With none or several the choice stays with the user.
            std::vector<int32_t> plugged;
            e.DeviceComm().GetChannelPlugged(plugged);
            if (plugged.size() == 1) SelectChannels(plugged, plugged.front());
        }
        // The device pane comes after any automatic channel choice, so it shows the final
        // channels. The technique pane and the buttons depend on the instrument and follow.
        FDeviceSelPane->ClickOkChannel(&e.DeviceComm());
        FTechSelPane->UpdateForm();
        if (OnConnectionChanged) OnConnectionChanged();
        UpdateControls();
        return true;
    });
}

bool TBrowser::SelectChannels(const std::vector<int32_t>& channels, int32_t master) {
    return foundation::Guarded(kExperimentBrowserClass, "SelectChannels", {master}, false, [&] {
        ReadCurSelection();
        TBrowserSelection s;
        std::string reason;
        // During a run the channels cannot change, yet the pane may already show the user's new
        // ticks. It is filled again from the experiment before the refusal is told.
        if (GetCurSelection(s, reason) && s.Experiment->IsRunning())
            FDeviceSelPane->ClickOkChannel(&s.Experiment->DeviceComm());
        if (!CurrentStopped("Cannot add/remove selected channel(s): ", s)) return false;
        s.Experiment->DeviceComm().Selection().SetChannels(channels, master);
        for (int32_t ch : channels) {
            TChannelInfos infos{};
            s.Experiment->DeviceComm().GetChannelInfos(ch, infos, false);
        }
        RebuildChannelNodes(s);
        // The fitting comes after SetChannels, so it works on the new channels. What it changed is
        // shown in a docked form before the user is told.
        TellListsFitted(*FRightFrame->TechFrame(), *s.Experiment, FitListsToInstrument(*s.Experiment));
        FTechSelPane->UpdateForm();
        UpdateControls();
        return true;
    });
}

// Removes whatever the selected node stands for: an experiment, all techniques, one technique, the
// device or a channel. A question comes first except for one technique or one channel. In each
// case a new current node is chosen, because the old one is deleted or emptied.
bool TBrowser::RemoveTechnique() {
    return foundation::Guarded(kExperimentBrowserClass, "RemoveTechnique", {}, false, [&] {
        TBrowserSelection s;
        if (!CurrentStopped("Cannot remove selection: ", s)) return false;
        bool acted = false;
        switch (s.Kind) {
        case browsernode::Experiment: {
            if (!BrowserOption()) return false;
            if (foundation::MsgBoxYN("Remove selected experiment ?", "Question") != platform::IDYES)
                return false;
            // Unbind the panes first: they must never see the freed experiment.
            FTechSelPane->UpdateForm(nullptr);
            FRightFrame->TechFrame()->Clear();
            // With nothing marked as shown, a later ReadCurSelection cannot write pane values into
            // the freed experiment.
            FCurSelection = TBrowserSelection{};
            // The graph contexts are keyed by the experiment's address. The entry goes before the
            // experiment is freed, or a later one created at the same address would inherit its
            // graph.
            FGraphContexts.erase(s.Experiment);
            FExperiments->Remove(s.Experiment);
            delete s.ExpNode;
            if (TreeView->topLevelItemCount() == 0) AddItemNONE();
            SelectNode(TreeView->topLevelItem(0));
            acted = true;
            break;
        }
        case browsernode::Techniques:
            if (s.Experiment->TechniqueCount() == 0) return false;
            if (foundation::MsgBoxYN("Remove all techniques of selected experiment ?", "Question") !=
                platform::IDYES)
                return false;
            return RemoveTechniques();
        case browsernode::Technique: {
            const int32_t index = s.TechsNode->indexOfChild(s.TechNode);
            // The selection moves to the next technique, else to the one before, else to the
            // Techniques node. Of three, removing index 0 or 1 picks the next, index 2 picks index
            // 1, and a sole technique leaves the node itself. It is picked now, while the rows
            // still have their places.
            QTreeWidgetItem* next = index + 1 < s.TechsNode->childCount() ? s.TechsNode->child(index + 1)
                                    : index > 0                           ? s.TechsNode->child(index - 1)
                                                                          : s.TechsNode;
            // The frame lets go of the technique before it is removed. Clearing the shown
            // selection also keeps DisplaySelection from reading the form back or skipping the
            // redraw.
            FRightFrame->TechFrame()->Clear();
            FCurSelection = TBrowserSelection{};
            // The files the technique recorded, one per channel (a stack's element file included).
            const std::vector<std::string> files = s.Experiment->SaveFiles().TechniqueFiles(index);
            if (!s.Experiment->RemoveTechnique(index)) return false;
            // The technique's file leaves the window as it is now (what it shows and how, set since the
            // node was chosen), not as the context last kept it.
            SaveGraphContext(s.Experiment);
            GraphContextOf(s.Experiment)->DeleteFiles(files);
            // The row goes once the technique has gone from the experiment, which makes the two
            // counts agree again before DisplaySelection checks them.
            delete s.TechNode;
            SelectNode(next);
            acted = true;
            break;
        }
        case browsernode::Device:
            if (foundation::MsgBoxYN("Remove selected device ?", "Question") != platform::IDYES) return false;
            return RemoveDevice();
        case browsernode::Channel: {
            // The row's place under the device is also the channel's index in the selection, as
            // RebuildChannelNodes made them.
            const int32_t index = s.DeviceNode->indexOfChild(s.ChannelNode);
            QTreeWidgetItem* previous = index > 0 ? s.DeviceNode->child(index - 1) : s.DeviceNode;
            if (!s.Experiment->DeviceComm().Selection().RemoveChannel(index)) {
                foundation::MsgBoxError("Cannot delete channel !");
                return false;
            }
            FDeviceSelPane->ClickOkChannel(&s.Experiment->DeviceComm());
            delete s.ChannelNode;
            SelectNode(previous);
            FTechSelPane->UpdateForm();
            acted = true;
            break;
        }
        default:
            return false;
        }
        if (acted) DisplaySelection();
        return acted;
    });
}

// Asks no question, since a batch run and the loading of settings use it too; RemoveTechnique asks
// before it calls here. The frame is cleared first, then the techniques, their graph files and
// their rows go.
bool TBrowser::RemoveTechniques() {
    return foundation::Guarded(kExperimentBrowserClass, "RemoveTechniques", {}, false, [&] {
        TBrowserSelection s;
        if (!CurrentStopped("Cannot remove selection: ", s)) return false;
        FRightFrame->TechFrame()->Clear();
        FCurSelection = TBrowserSelection{};
        s.Experiment->RemoveTechniques();
        GraphContextOf(s.Experiment)->DeleteAllFiles();
        qDeleteAll(s.TechsNode->takeChildren());
        SelectNode(s.TechsNode);
        DisplaySelection();
        return true;
    });
}

bool TBrowser::RemoveDevice() {
    return foundation::Guarded(kExperimentBrowserClass, "RemoveDevice", {}, false, [&] {
        ReadCurSelection();
        TBrowserSelection s;
        std::string reason;
        if (!GetCurSelection(s, reason)) return false;
        if (s.Experiment->IsRunning()) {
            foundation::MsgBoxError("Cannot remove device: experiment is still running !");
            return false;
        }
        s.Experiment->CloseConnection();
        s.Experiment->DeviceComm().Selection().ResetChannels();
        ResetDeviceNode(s.DeviceNode);
        SelectNode(s.DeviceNode);
        // Null tells the pane that there is no instrument to show any more.
        FDeviceSelPane->ClickOkChannel(nullptr);
        FTechSelPane->UpdateForm();
        if (OnConnectionChanged) OnConnectionChanged();
        DisplaySelection();
        // Needed besides DisplaySelection, which returns early when the device node was already
        // the one shown and then leaves the buttons alone.
        UpdateControls();
        return true;
    });
}

// Direction 1 moves the selected technique down and 0 moves it up; another value, or a move past
// either end, does nothing and gives false.
bool TBrowser::MoveTechnique(int32_t direction) {
    return foundation::Guarded(kExperimentBrowserClass, "MoveTechnique", {direction}, false, [&] {
        TBrowserSelection s;
        std::string reason;
        if (!GetCurSelection(s, reason) || s.Kind != browsernode::Technique || s.TechsNode->childCount() <= 1)
            return false;
        if (s.Experiment->IsRunning()) {
            Refuse("Cannot move technique: ", kStillRunning);
            return false;
        }
        ReadCurSelection();
        const int32_t index = s.TechsNode->indexOfChild(s.TechNode);
        int32_t target = -1;
        // The experiment makes the move first, and target stays -1 if it refuses, so the tree only
        // follows a move that took place.
        if (direction == 1 && index + 1 < s.TechsNode->childCount() && s.Experiment->MoveTechniqueDown(index))
            target = index + 1;
        else if (direction == 0 && index > 0 && s.Experiment->MoveTechniqueUp(index))
            target = index - 1;
        if (target < 0) return false;
        // Taking the row out shifts those after it, and the target index already fits: moving
        // index 1 down takes it out, the old index 2 becomes 1, and the row goes in at 2.
        QTreeWidgetItem* node = s.TechsNode->takeChild(index);
        s.TechsNode->insertChild(target, node);
        // The same technique stays selected at another place, so the shown selection is forgotten
        // to make DisplaySelection lay it out again.
        FCurSelection = TBrowserSelection{};
        TreeView->setCurrentItem(node);
        DisplaySelection();
        return true;
    });
}

void TBrowser::LoadSettingsFromFile(const std::string& fileName) {
    const std::string shown = platform::ReadableName(fileName);
    foundation::GuardedVoid(kExperimentBrowserClass, "LoadSettingsFromFile", {shown}, [&] {
        ReadCurSelection();
        TBrowserSelection s;
        std::string reason;
        if (!GetCurSelection(s, reason) || s.Experiment->IsRunning()) return;
        std::string file = fileName;
        // An empty name means that the user chooses the file; leaving that dialog without one
        // changes nothing.
        if (file.empty() &&
            !foundation::SelectDataFile(file, 255, "Experiment files (*.kxs)|*.kxs|Raw files (*.KXR)|*.KXR|",
                                        std::string(), true))
            return;
        // A file of many techniques takes a while: its progress shows and the windows keep answering.
        foundation::TWorkProgress progress(TreeView->window(),
                                           QStringLiteral("Loading the experiment settings..."));
        // The playlist works through these callbacks, so each removal and addition goes through
        // the browser and the tree rows follow. Techniques are added unselected, which spares a
        // new layout for each of them.
        TPlayList::LoadPlaylist(
            *s.Experiment, file, [this] { RemoveTechniques(); },
            [this](int32_t techID, const std::string& f, bool ask, int32_t position) {
                AddTechnique(techID, f, position, false, ask);
            },
            [&progress](int32_t done, int32_t total) { progress.Step(done, total); });
        TreeView->viewport()->update();
    });
}

// Stores the edits, prepares files for the selected experiments, loads the techniques, starts the
// channels and only then shows the run. Each stage must succeed before the next begins. From the
// file preparation on, a failure goes through refused so that the files made are discarded.
bool TBrowser::Run() {
    return foundation::Guarded(kExperimentBrowserClass, "Run", {}, false, [&] {
        ReadCurSelection();
        instruments::TDeviceSynchroList synchro;
        TBrowserSelection s;
        if (!CurrentStopped("Cannot run experiment: ", s)) return false;
        // A lone experiment needs no choice by the user, so it is marked for the run and checked
        // here. With several, the marks are taken as they stand.
        if (FExperiments->Count() == 1) {
            s.Experiment->SetRunSelected(true);
            if (!FExperiments->IsValid()) return false;
        }
        // A run refused once its files are made leaves none of them behind.
        auto refused = [&] {
            FExperiments->DiscardFilesOfRefusedRun();
            return false;
        };
        // A run of many techniques makes many files: their progress shows and the windows keep answering.
        bool selected = false;
        {
            // The block ends this progress display before a refusal is told or the loading shows
            // its own.
            foundation::TWorkProgress making(TreeView->window(),
                                             QStringLiteral("Making the files of the run..."));
            selected = SelectExperimentsForRun(
                *FExperiments, synchro, [this] { UpdateExpName(); },
                [&making](int32_t done, int32_t total) { making.Step(done, total); });
        }
        if (!selected) return refused();
        std::string reason;
        if (!synchro.IsValid(reason)) {
            Refuse("Cannot run experiment: ", reason);
            return refused();
        }
        {
            TBusyCursor busy;
            foundation::TWorkProgress loading(
                TreeView->window(), QStringLiteral("Loading the techniques into the instrument..."));
            // The order of the two tests counts: the channels are started only if every technique
            // was loaded.
            if (!FExperiments->Load([&loading](int32_t done, int32_t total) { loading.Step(done, total); }) ||
                !synchro.Run())
                return refused();
            // The experiments count as running only from here, after the start succeeded.
            // IsRunning then closes the menus and methods that would change them.
            FExperiments->SetRunning(true);
            // Armed before the polling threads record, so that no processed time is missed.
            ArmStackMaxTimes(*s.Experiment);
            FExperiments->StartRecoveringData();
        }
        for (int32_t i = 0; i < FExperiments->Count(); ++i) {
            TExperiment* e = FExperiments->GetItem(i);
            if (!e || !e->IsRunSelected()) continue;
            // With several experiments each started one is made current while its graph is opened,
            // so the last of them stays selected.
            if (FExperiments->Count() > 1) SetCurExperiment(i);
            techniques::TFilesToDisplay files;
            bool stackOrBipot = false;
            if (GraphWindowServices() && e->GetFilesToDisplay(files, stackOrBipot)) {
                GraphWindowServices()->OpenChannelGraphWin(e->DeviceComm().Selection().GetFirst(),
                                                           e->GetFilesName());
                // The experiment's context now holds the window of its run (shown again when the
                // experiment is selected).
                GraphContextOf(e)->Clear();
                SaveGraphContext(e);
            }
        }
        // The new states are noted here so that the next FollowRunState does not take this start
        // for a change and handle it again.
        NoteRunStates();
        ShowRunStart();
        return true;
    });
}

// Starts the current experiment alone, with the instruments the caller put in synchro. It opens no
// graph window and asks for no run selection. A refusal discards the files of this experiment
// only.
bool TBrowser::RunBatch(instruments::TDeviceSynchroList& synchro) {
    return foundation::Guarded(kExperimentBrowserClass, "RunBatch", {}, false, [&] {
        ReadCurSelection();
        TBrowserSelection s;
        if (!CurrentStopped("Cannot run experiment: ", s)) return false;
        // Validated as Run validates: a parameter the instrument cannot keep is refused with its reason
        // instead of running (and recording otherwise than asked) unseen.
        auto refused = [&] {
            s.Experiment->DiscardFilesOfRefusedRun();
            return false;
        };
        if (!s.Experiment->IsValid()) return refused();
        TBusyCursor busy;
        if (!s.Experiment->RunInThread() || !synchro.Run()) return refused();
        s.Experiment->SetStartingFlag(true);
        ArmStackMaxTimes(*s.Experiment);
        s.Experiment->StartRecoveringData();
        NoteRunStates();
        ShowRunStart();
        return true;
    });
}

// Stops every connected experiment, whichever one is selected. An experiment without a connection
// is passed over.
void TBrowser::Stop() {
    foundation::GuardedVoid(kExperimentBrowserClass, "Stop", {}, [&] {
        for (int32_t i = 0; i < FExperiments->Count(); ++i) {
            TExperiment* e = FExperiments->GetItem(i);
            if (e && e->DeviceComm().IsConnected()) e->Stop();
        }
        UpdateControls();
    });
}

// Uses the instrument stored in the options. It gives false when no experiment is current, when no
// model is stored or when the stored kind is None.
bool TBrowser::AutomaticReconnect() {
    return foundation::Guarded(kExperimentBrowserClass, "AutomaticReconnect", {}, false, [&] {
        const auto* options = foundation::GetIniOptions();
        if (!GetCurExperiment() || !options || options->Device == ondlib::model::Unknown) return false;
        instruments::TDeviceAddress a;
        a.Kind = options->CommType;
        a.USBPort = static_cast<uint8_t>(options->USBport);
        a.IPAddress = options->IPAddress;
        a.VirtualNumber = options->Device;
        if (a.Kind == instruments::addresskind::None) return false;
        ForceSelection(2);
        // A virtual instrument is at no place that a discovery could find, so its stored
        // description is used directly.
        if (a.Kind == instruments::addresskind::Virtual) return SelectDevice(a);
        // A network or USB instrument: the one the discovery lists at the stored place.
        bool found = false;
        return FDeviceSelPane->Discovery()->AutoSelectDevice(options->Device, a.Kind, found, a.USBPort,
                                                             a.IPAddress);
    });
}

void TBrowser::KeepFirstExperiment() {
    foundation::GuardedVoid(kExperimentBrowserClass, "KeepFirstExperiment", {}, [&] {
        if (FExperiments->Count() <= 1) return;
        // The panes first: the experiments they show may be among those freed.
        FTechSelPane->UpdateForm(nullptr);
        FRightFrame->TechFrame()->Clear();
        FCurSelection = TBrowserSelection{};
        // Goes from the last index down, because each removal shifts those after it. With three
        // experiments, 2 goes and then 1; counting up would pass over one. The list and the tree
        // lose the same index each time.
        for (int32_t i = FExperiments->Count() - 1; i >= 1; --i) {
            FGraphContexts.erase(FExperiments->GetItem(i));
            FExperiments->Remove(FExperiments->GetItem(i));
            delete TreeView->topLevelItem(i);
        }
        SelectNode(TreeView->topLevelItem(0));
        DisplaySelection();
    });
}

// Stops at the shorter of list and tree. The names have to be kept alike, since GetCurSelection
// rejects a row whose text is not its experiment's name.
void TBrowser::UpdateExpName() {
    for (int32_t i = 0; i < FExperiments->Count() && i < TreeView->topLevelItemCount(); ++i)
        TreeView->topLevelItem(i)->setText(0, platform::FromWin1252(FExperiments->GetItem(i)->GetExpName()));
}

void TBrowser::UpdateTechSelFrm() {
    foundation::GuardedVoid(kExperimentBrowserClass, "UpdateTechSelFrm", {}, [&] {
        FTechSelPane->UpdateForm();
        // An empty tree has no device to show: nothing to refresh, nothing to tell.
        if (TExperiment* e = GetCurExperiment()) FDeviceSelPane->ClickOkChannel(&e->DeviceComm());
    });
}

// An experiment's context is created empty the first time it is asked for, and null gives null.
// The key is the address, so whoever frees an experiment must erase its entry too.
graphs::TGraphWinContext* TBrowser::GraphContextOf(const TExperiment* experiment) {
    return experiment ? &FGraphContexts[experiment] : nullptr;
}

void TBrowser::SaveGraphContext(const TExperiment* experiment) {
    if (IGraphWindowServices* graphs = GraphWindowServices(); graphs && experiment)
        graphs->SaveToContext(*GraphContextOf(experiment));
}

void TBrowser::LoadGraphContext(const TExperiment* experiment) {
    if (IGraphWindowServices* graphs = GraphWindowServices(); graphs && experiment)
        graphs->LoadFromContext(*GraphContextOf(experiment));
}

// Writes the panes' values back into what they show, FCurSelection, and not into the tree's
// current node. It therefore has to run before FCurSelection changes: after a click the tree is
// already on the new node while the panes still hold the old one's edits.
void TBrowser::ReadCurSelection() {
    foundation::GuardedVoid(kExperimentBrowserClass, "ReadCurSelection", {}, [&] {
        if (foundation::AppClosing.load() || !FCurSelection.Experiment) return;
        if (FCurSelection.Kind == browsernode::Technique) FRightFrame->TechFrame()->ReadParameters();
        if (FCurSelection.Kind == browsernode::Techniques || FCurSelection.Kind == browsernode::Technique)
            SaveGraphContext(FCurSelection.Experiment);
        if (FCurSelection.Kind == browsernode::Experiment && !FCurSelection.Experiment->IsRunning()) {
            // Starts from the experiment's present values and lets the pane write over them, so a
            // value the pane does not set is kept.
            datafiles::TCellCharacteristics cell = FCurSelection.Experiment->GetCellChar();
            CellCharPane->GetCellChar(cell);
            FCurSelection.Experiment->SetCellChar(cell);
        }
    });
}

// Lays out the panes for the tree's current node and then records it in FCurSelection. It reads
// nothing back, so edits must have been stored before.
void TBrowser::DisplaySelection() {
    foundation::GuardedVoid(kExperimentBrowserClass, "DisplaySelection", {}, [&] {
        if (foundation::AppClosing.load()) return;
        TBrowserSelection s;
        std::string reason;
        if (!GetCurSelection(s, reason)) {
            FCurSelection = TBrowserSelection{};
            FTitlePane->hide();
            FRightFrame->hide();
            UpdateControls();
            return;
        }
        // The same selection is not laid out twice. A caller whose data changed under an unchanged
        // node empties FCurSelection first to get past this test.
        if (s == FCurSelection) return;
        const bool running = s.Experiment->IsRunning();
        // The right frame serves a technique, and the Techniques node during a run, when it shows
        // the graph in place of the technique chooser. The title pane is hidden in that second
        // case, so the two never share the Techniques node.
        const bool right = s.Kind == browsernode::Technique || (s.Kind == browsernode::Techniques && running);
        FRightFrame->setVisible(right);
        // The range test depends on the numeric order of the browsernode values, so a new kind has
        // to be placed with care.
        FTitlePane->setVisible(s.Kind >= browsernode::Experiment && s.Kind <= browsernode::Techniques &&
                               !(s.Kind == browsernode::Techniques && running));
        switch (s.Kind) {
        case browsernode::Experiment:
            FTitlePane->SetTitle("Cell Properties");
            CellCharPane->SetCellChar(s.Experiment->Settings().CellChar);
            CellCharPane->setEnabled(!running);
            FTitlePane->BringToFront(CellCharPane);
            break;
        case browsernode::Device:
            FTitlePane->SetTitle("Device");
            FDeviceSelPane->ClickOkChannel(&s.Experiment->DeviceComm());
            FTitlePane->BringToFront(FDeviceSelPane);
            break;
        case browsernode::Channel:
            FTitlePane->SetTitle("Channel");
            ChannelInfoPane->SetDeviceComm(&s.Experiment->DeviceComm(), s.ChannelNode->text(0).toInt());
            FTitlePane->BringToFront(ChannelInfoPane);
            ChannelInfoPane->ShowPanel(true, instruments::kPaneColour);
            break;
        case browsernode::Techniques:
            if (running) {
                FRightFrame->ShowTechPanel(false);
            } else {
                FTitlePane->SetTitle("Techniques");
                FTechSelPane->UpdateForm(s.Experiment);
                FTitlePane->BringToFront(FTechSelPane);
            }
            LoadGraphContext(s.Experiment);
            break;
        case browsernode::Technique: {
            // The run's start or end leaves the graph the whole width the user gave it with "<>".
            if (!(RunStateShown && FRightFrame->TechPanelHiddenByUser())) FRightFrame->ShowTechPanel(true);
            const int32_t index = s.TechsNode->indexOfChild(s.TechNode);
            FRightFrame->TechFrame()->DisplayTechnique(s.Experiment, s.Experiment->Technique(index), running);
            FRightFrame->FitTechPanel();
            LoadGraphContext(s.Experiment);
            break;
        }
        default:
            break;
        }
        // Recorded only after the panes were filled. ShownRunning keeps the run state they were
        // laid out for, which RunStateBehind compares later.
        FCurSelection = s;
        ShownRunning = running;
        UpdateControls();
    });
}

// Finds the node of a kind within the same experiment. A channel leads to the Device node. For a
// technique it is the selected one, else the first, else the Techniques node when there are none.
QTreeWidgetItem* TBrowser::NodeOfKind(const TBrowserSelection& s, int32_t kind) const {
    if (kind == browsernode::Device || kind == browsernode::Channel) return s.DeviceNode;
    if (kind == browsernode::Techniques) return s.TechsNode;
    if (kind == browsernode::Technique)
        return s.TechNode ? s.TechNode
                          : (s.TechsNode->childCount() > 0 ? s.TechsNode->child(0) : s.TechsNode);
    return s.ExpNode;
}

// Stores the edits before it moves the current node, for afterwards DisplaySelection replaces what
// the pane held. An invalid selection is left as it is.
void TBrowser::ForceSelection(int32_t kind) {
    foundation::GuardedVoid(kExperimentBrowserClass, "ForceSelection", {kind}, [&] {
        ReadCurSelection();
        TBrowserSelection s;
        std::string reason;
        if (!GetCurSelection(s, reason)) return;
        TreeView->setCurrentItem(NodeOfKind(s, kind));
        DisplaySelection();
    });
}

void TBrowser::ShowRunStart() {
    TBrowserSelection s;
    std::string reason;
    const bool valid = GetCurSelection(s, reason);
    // The form the user set the run up in stays (the run read it as it began); its selectors show what the
    // run's preparation set in the technique (its potential range).
    if (valid && s == FCurSelection && NodeOfKind(s, browsernode::Technique) == TreeView->currentItem()) {
        if (s.Kind == browsernode::Technique) FRightFrame->TechFrame()->RefillSelectors();
        if (FollowRunStateInPanes()) return;
    }
    // Reached when another node was current or the pane cannot follow in place: the shown
    // selection is forgotten so that the layout is made again for the run.
    FCurSelection = TBrowserSelection{};
    if (!valid) return;
    // The flag lasts for this one display. It tells DisplaySelection that the run and not the user
    // brought it about, so a technique panel hidden by the user stays hidden.
    RunStateShown = true;
    TreeView->setCurrentItem(NodeOfKind(s, browsernode::Technique));
    DisplaySelection();
    RunStateShown = false;
}

// Refreshes the two buttons and the look of the root rows from the present state; it changes no
// selection. Without a valid selection both buttons are off.
void TBrowser::UpdateControls() {
    foundation::GuardedVoid(kExperimentBrowserClass, "UpdateControls", {}, [&] {
        TBrowserSelection s;
        std::string reason;
        if (!GetCurSelection(s, reason)) {
            RunButton->setEnabled(false);
            StopButton->setEnabled(false);
            return;
        }
        TExperiment& e = *s.Experiment;
        const bool running = e.IsRunning();
        // Starting takes a stopped experiment with a real, connected instrument, at least one
        // channel and at least one technique. A virtual instrument lets the user prepare an
        // experiment but not run it.
        RunButton->setEnabled(!running && !e.DeviceComm().IsVirtual() && e.DeviceComm().IsConnected() &&
                              e.DeviceComm().Selection().GetCount() > 0 && e.TechniqueCount() > 0);
        StopButton->setEnabled(running);
        for (int32_t i = 0; i < FExperiments->Count() && i < TreeView->topLevelItemCount(); ++i) {
            QFont font = TreeView->topLevelItem(i)->font(0);
            font.setBold(BrowserOption());
            font.setItalic(FExperiments->GetItem(i)->IsRunning());
            TreeView->topLevelItem(i)->setFont(0, font);
        }
        if (TreeView->topLevelItemCount() > 0 && FExperiments->Count() > 0) {
            TreeView->topLevelItem(0)->setText(0,
                                               platform::FromWin1252(FExperiments->GetItem(0)->GetExpName()));
            SetTreeImage(TreeView->topLevelItem(0),
                         BrowserOption() ? treeimage::Experiment : treeimage::SingleExperiment);
        }
        if (BrowserOption())
            for (int32_t i = 0; i < FExperiments->Count() && i < TreeView->topLevelItemCount(); ++i)
                SetTreeImage(TreeView->topLevelItem(i), FExperiments->GetItem(i)->IsRunning()
                                                            ? treeimage::ExperimentRunning
                                                            : treeimage::Experiment);
    });
}

// Takes down one state per list entry, in list order. FollowRunState compares its own fresh row
// with this one.
void TBrowser::NoteRunStates() {
    RunStates.clear();
    for (int32_t i = 0; i < FExperiments->Count(); ++i) {
        TExperiment* e = FExperiments->GetItem(i);
        RunStates.push_back(e && e->IsRunning());
    }
}

void TBrowser::FollowRunState() {
    foundation::GuardedVoid(kExperimentBrowserClass, "FollowRunState", {}, [&] {
        if (foundation::AppClosing.load()) return;
        std::vector<bool> states;
        // An earlier stop request is handled while the states are gathered, so the state noted for
        // an experiment is the one after its Stop call.
        for (int32_t i = 0; i < FExperiments->Count(); ++i) {
            TExperiment* e = FExperiments->GetItem(i);
            // A run whose points cannot be saved is stopped (the recording has told why).
            if (e && e->TakeStopRequest() && e->DeviceComm().IsConnected()) e->Stop();
            states.push_back(e && e->IsRunning());
        }
        // Two questions are kept apart: whether any experiment changed, which concerns the graph
        // and the buttons, and whether the shown one differs from its panes, which RunStateBehind
        // answers. A change in the number of experiments counts as changed too.
        const bool changed = states != RunStates;
        RunStates = states;
        if (changed && GraphWindowServices()) GraphWindowServices()->RunStartedOrEnded();
        // The technique form and the cell pane follow in place (and the controls with them); the other
        // panes were laid out for the other state and are shown again (which updates the controls).
        if (RunStateBehind() && !FollowRunStateInPanes()) {
            // The graph window as it is now (grown by the run, set up by the user meanwhile) is the
            // experiment's: kept first, so that showing the panes again does not bring back the window
            // as it was at the run's start (its traces made anew, the user's changes lost).
            if (FCurSelection.Kind == browsernode::Techniques) SaveGraphContext(FCurSelection.Experiment);
            FCurSelection = TBrowserSelection{};
            RunStateShown = true;
            DisplaySelection();
            RunStateShown = false;
        } else if (changed) {
            UpdateControls();
        }
    });
}

// Brings the shown pane to the present run state without making it anew, so the form's widgets and
// the user's place in them survive. False means that nothing was adapted and the caller has to
// display the selection again.
bool TBrowser::FollowRunStateInPanes() {
    if (!FCurSelection.Experiment) return false;
    const bool running = FCurSelection.Experiment->IsRunning();
    switch (FCurSelection.Kind) {
    case browsernode::Technique:
        FRightFrame->TechFrame()->FollowRunState(running);
        break;
    case browsernode::Experiment:
        // Its values cannot change while it is greyed: only the greying follows.
        CellCharPane->setEnabled(!running);
        break;
    default:
        return false; // the other panes differ with the run (the techniques node shows the graph)
    }
    // Noted only on success: after a false answer the old value stays, and RunStateBehind keeps
    // reporting the difference until DisplaySelection has run.
    ShownRunning = running;
    UpdateControls();
    return true;
}

// True when the shown experiment started or ended since its panes were laid out. With nothing
// shown there is nothing to follow.
bool TBrowser::RunStateBehind() {
    return FCurSelection.Experiment && FCurSelection.Experiment->IsRunning() != ShownRunning;
}

void TBrowser::TreeViewClick() {
    // Reading and displaying can cause another click to be handled before this one is done; that
    // nested call is ignored, so the panes are not read back while half changed.
    if (InClick) return;
    InClick = true;
    ReadCurSelection();
    DisplaySelection();
    InClick = false;
}

} // namespace lu::experiments
