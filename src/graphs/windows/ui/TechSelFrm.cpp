/*
 * Lets the user tick techniques in a tree and writes the ticks back into a representation. The
 * constructor fills the tree once through the TechniqueList service and sorts its leaves: those
 * with a usable code go into TechEntries, the rest are marked not selectable. For each use
 * LoadRepresentation has to run first, since it sets the leaf states and the KeptTechniques that
 * StoreSelection reads later. In between, left clicks reach ClickItem through the event filter.
 * The state of a leaf lives in the tree item itself, and SetState changes it together with its
 * picture.
 */
#include "graphs/windows/ui/TechSelFrm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>

#include "foundation/LuException.h"
#include "graphs/windows/Services.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::graphs {

namespace {

constexpr const char* kTechSelClass = "TfTechSelFrm";
// The state is stored one role past the technique code, on the same column of the same item; the
// assertion stops the build if the code's role moves and the two numbers need a new look.
static_assert(kTechListCodeRole == Qt::UserRole + 1);
constexpr int kTechStateRole = kTechListCodeRole + 1;
constexpr int kTechSelIconSize = 16;

// Leaves that stand for no technique a representation can be offered for: the loops, the triggers,
// the multiplexer sequences and the manual IR determination.
constexpr std::array<int32_t, 8> kTechSelUnselectable = {0,
                                                         catalogue::expcode::LOOP,
                                                         catalogue::expcode::MIR,
                                                         catalogue::expcode::TI,
                                                         catalogue::expcode::TO,
                                                         catalogue::expcode::TOS,
                                                         catalogue::expcode::MUX,
                                                         catalogue::expcode::MUXLOOP};

// Draws the picture instead of loading one: a grey box for locked and not selectable states, a
// white one otherwise, then a tick or a cross on top. A state that matches none of the tests gets
// the plain white box, as a selectable leaf does.
QIcon TechStateIcon(int state) {
    QPixmap pixmap(kTechSelIconSize, kTechSelIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box(2, 2, 11, 11);
    const bool locked = state == kTechLocked || state == kTechTickedLocked;
    const QColor ink = state == kTechNotSelectable || locked ? QColor(150, 150, 150) : QColor(0, 0, 0);
    p.setPen(QPen(ink, 1));
    p.setBrush(state == kTechNotSelectable || locked ? QColor(225, 225, 225) : QColor(Qt::white));
    p.drawRect(box);
    if (state == kTechTicked || state == kTechTickedLocked) {
        p.setPen(QPen(state == kTechTicked ? QColor(0, 120, 0) : ink, 2));
        p.drawPolyline(QPolygon({QPoint(4, 7), QPoint(7, 10), QPoint(12, 4)}));
    } else if (state == kTechLocked) {
        p.setPen(QPen(QColor(180, 0, 0), 1.5));
        p.drawLine(4, 4, 11, 11);
        p.drawLine(11, 4, 4, 11);
    }
    return QIcon(pixmap);
}

void ExpandAll(QTreeWidgetItem* item) {
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandAll(item->child(i));
}

TfTechSelFrm* gTechSelFrm = nullptr;

} // namespace

TfTechSelFrm::TfTechSelFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fTechSelFrm"));
    setWindowTitle(QStringLiteral("Techniques selection"));
    auto* layout = new QVBoxLayout(this);
    JvTreeView = new QTreeWidget(this);
    JvTreeView->setObjectName(QStringLiteral("JvTreeView"));
    JvTreeView->setHeaderHidden(true);
    JvTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvTreeView->setIconSize(QSize(kTechSelIconSize, kTechSelIconSize));
    // Mouse events of a tree view arrive at its viewport, not at the view, so the filter has to
    // sit there.
    JvTreeView->viewport()->installEventFilter(this);
    layout->addWidget(JvTreeView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(380, 520);

    foundation::GuardedVoid(kTechSelClass, "FormCreate", {}, [&] {
        JvTreeView->clear();
        if (const auto fill = GraphWinServices().TechniqueList.Get()) fill(JvTreeView);
        // A std::function, because the lambda must be able to call itself on the children.
        std::function<void(QTreeWidgetItem*)> visit = [&](QTreeWidgetItem* node) {
            if (node->childCount() > 0) {
                for (int i = 0; i < node->childCount(); ++i)
                    visit(node->child(i));
                return;
            }
            // A leaf without a code counts as code 0, which is the first entry of
            // kTechSelUnselectable, so it ends as not selectable.
            const QVariant data = node->data(0, kTechListCodeRole);
            const int32_t code = data.isValid() ? data.toInt() : 0;
            if (std::find(kTechSelUnselectable.begin(), kTechSelUnselectable.end(), code) !=
                kTechSelUnselectable.end()) {
                SetState(node, kTechNotSelectable);
                return;
            }
            // Only leaves entered here are changed by LoadRepresentation or read by
            // StoreSelection; the ones left out above keep their state.
            TechEntries.push_back({code, node});
            SetState(node, kTechSelectable);
        };
        for (int i = 0; i < JvTreeView->topLevelItemCount(); ++i)
            visit(JvTreeView->topLevelItem(i));
        // The first root opens by one level, the second with its whole subtree.
        if (JvTreeView->topLevelItemCount() > 0) JvTreeView->topLevelItem(0)->setExpanded(true);
        if (JvTreeView->topLevelItemCount() > 1) ExpandAll(JvTreeView->topLevelItem(1));
    });
}

// TechEntries holds plain pointers to the tree's items, so it is emptied before the tree deletes
// them. Resetting the global pointer lets GetTechSelFrm make a new dialog after this one is
// deleted by another way than FreeTechSelFrm.
TfTechSelFrm::~TfTechSelFrm() {
    TechEntries.clear();
    JvTreeView->clear();
    if (gTechSelFrm == this) gTechSelFrm = nullptr;
}

void TfTechSelFrm::SetState(QTreeWidgetItem* item, int state) {
    item->setData(0, kTechStateRole, state);
    item->setIcon(0, TechStateIcon(state));
}

// Gives -1 for no item and for a group node, since the constructor sets a state on leaves alone.
int TfTechSelFrm::StateOf(const QTreeWidgetItem* item) {
    if (!item) return -1;
    const QVariant state = item->data(0, kTechStateRole);
    return state.isValid() ? state.toInt() : -1;
}

QTreeWidgetItem* TfTechSelFrm::EntryOf(int32_t code) const {
    for (const TTechEntry& e : TechEntries)
        if (e.Code == code) return e.Node;
    return nullptr;
}

void TfTechSelFrm::LoadRepresentation(TGraphRepresentationManager& list, int index) {
    foundation::GuardedVoid(kTechSelClass, "LoadRepresentation", {}, [&] {
        List = &list;
        Index = index;
        // A technique that the representation claims but that has no selectable leaf could not be
        // shown, and would be lost when the ticks are stored. It is remembered here and appended
        // again by StoreSelection. With index -1 there is no representation yet and nothing is
        // kept.
        KeptTechniques.clear();
        if (index != -1)
            for (int32_t code = 1; code <= kRepresentationTechniqueSlots; ++code)
                if (list.FindForTechnique(code) == index && !EntryOf(code)) KeptTechniques.push_back(code);
        for (const TTechEntry& e : TechEntries) {
            // A code outside 1 to kRepresentationTechniqueSlots is passed over, so its leaf keeps
            // the state it had.
            if (e.Code < 1 || e.Code > kRepresentationTechniqueSlots) continue;
            if (list.TechniqueListed(e.Code, index, false))
                SetState(e.Node, kTechLocked);
            else
                SetState(e.Node, list.TechniqueListed(e.Code, index, true) ? kTechTicked : kTechSelectable);
        }
    });
}

void TfTechSelFrm::StoreSelection(TGraphRepresentationManager& list, int index) {
    foundation::GuardedVoid(kTechSelClass, "StoreSelection", {}, [&] {
        if (!list.IsValidIndex(index)) return;
        // Works on a copy whose technique list is rebuilt from nothing; the list itself changes
        // only at Replace, after CheckTechniques has gone over the copy.
        TGraphRepresentation rec = list.GetRepresentation(index);
        rec.Techniques.fill(0);
        rec.TechniqueCount = 0;
        auto append = [&](int32_t code) {
            // Codes beyond the last slot are dropped. The ticked leaves are appended first, so the
            // kept techniques are the first to miss a place.
            if (rec.TechniqueCount >= kRepresentationTechniqueSlots) return;
            rec.Techniques[static_cast<size_t>(rec.TechniqueCount++)] = code;
        };
        for (const TTechEntry& e : TechEntries) {
            const int state = StateOf(e.Node);
            if (state == kTechTicked || state == kTechTickedLocked) append(e.Code);
        }
        for (int32_t code : KeptTechniques)
            append(code);
        list.CheckTechniques(rec, true);
        list.Replace(index, rec);
    });
}

// Swaps selectable and ticked; the locked and not selectable states match neither test and stay as
// they are.
void TfTechSelFrm::ClickItem(QTreeWidgetItem* item, bool onPicture) {
    if (!onPicture || !item || item->childCount() > 0) return;
    const int state = StateOf(item);
    if (state == kTechSelectable)
        SetState(item, kTechTicked);
    else if (state == kTechTicked)
        SetState(item, kTechSelectable);
}

bool TfTechSelFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == JvTreeView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            QTreeWidgetItem* item = JvTreeView->itemAt(at);
            if (item) {
                const QRect rect = JvTreeView->visualItemRect(item);
                // The picture sits at the start of the item, inside the view's item margin.
                const QRect picture(rect.left(), rect.top(), JvTreeView->iconSize().width() + 4,
                                    rect.height());
                ClickItem(item, picture.contains(at));
            }
        }
    }
    // The event is passed on, so the tree still does its own selecting and expanding.
    return QDialog::eventFilter(watched, event);
}

TfTechSelFrm& GetTechSelFrm() {
    if (!gTechSelFrm) gTechSelFrm = new TfTechSelFrm(nullptr);
    return *gTechSelFrm;
}

void FreeTechSelFrm() {
    delete gTechSelFrm;
    gTechSelFrm = nullptr;
}

} // namespace lu::graphs
