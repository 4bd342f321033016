/*
 * Shows a tick list of channels beside a master channel box and reports user changes through one
 * callback. SetChannels rebuilds both lists from the caller's data, and GetSelection reads the
 * result back from the item texts and ticks. Signals from the two controls lead to Changed, which
 * stays silent while the Filling flag is set, so fills made by the program do not reach the
 * callback.
 */
#include "instruments/ui/ChSelectionFrame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QAction>
#include <QMenu>
#include <algorithm>

#include "foundation/LuException.h"

namespace lu::instruments {
namespace {
constexpr const char* kChSelectionFrameClass = "TfChSelectionFrm";
}

TfChSelectionFrm::TfChSelectionFrm(std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), OnChange(std::move(onChange)) {
    setObjectName(QStringLiteral("fChSelectionFrm"));
    auto* g = new QGridLayout(this);
    lstChannels = new QListWidget(this);
    lstChannels->setObjectName(QStringLiteral("lstChannels"));
    lstChannels->setFlow(QListView::TopToBottom);
    lstChannels->setWrapping(true);
    lstChannels->setResizeMode(QListView::Adjust);
    lstChannels->setGridSize(QSize(60, 20));
    // Two columns of eight channels: the list is as tall as eight rows and its frame.
    lstChannels->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Eight rows of the 20-pixel grid, the frame at top and bottom, and 8 pixels to spare: with a
    // frame width of 1 that is 160 + 2 + 8 = 170.
    const int height = 8 * 20 + 2 * lstChannels->frameWidth() + 8;
    lstChannels->setMinimumHeight(height);
    lstChannels->setMaximumHeight(height);
    // Channels 1 to 16 stand in the list until SetChannels replaces them. Giving the list as
    // parent to the item also inserts the item.
    for (int ch = 1; ch <= 16; ++ch) {
        auto* item = new QListWidgetItem(QString::number(ch), lstChannels);
        // Without the selectable flag a row can be ticked but not highlighted, so the tick is the
        // one mark of choice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    g->addWidget(lstChannels, 0, 0, 3, 1);
    lblMaster = new QLabel(QStringLiteral("Master Channel"), this);
    g->addWidget(lblMaster, 0, 1);
    cmbMaster = new QComboBox(this);
    cmbMaster->setObjectName(QStringLiteral("cmbMaster"));
    QPalette p = cmbMaster->palette();
    p.setColor(QPalette::Base, Qt::white);
    cmbMaster->setPalette(p);
    g->addWidget(cmbMaster, 1, 1);
    lblMasterHint = new QLabel(QStringLiteral("(for stack/bipot techniques only)"), this);
    g->addWidget(lblMasterHint, 2, 1, Qt::AlignTop);
    g->setColumnStretch(0, 1);
    // "Select All" and "Unselect All" tick or clear every channel and then apply the result once, so
    // that the experiment runs on the channels the list shows.
    mnuChannels = new QMenu(this);
    mnuChannels->setObjectName(QStringLiteral("mnuChannels"));
    const auto menuItem = [this](const char* caption, const char* name, bool ticked) {
        QAction* a = mnuChannels->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        // ForceListSelection is silent and Changed follows once; otherwise ticking 16 empty boxes
        // would run the callback 16 times.
        connect(a, &QAction::triggered, this, [this, ticked] {
            ForceListSelection(ticked);
            Changed();
        });
    };
    menuItem("Select All", "mniSelectAll", true);
    menuItem("Unselect All", "mniUnselectAll", false);
    lstChannels->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstChannels, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuChannels->popup(lstChannels->viewport()->mapToGlobal(at)); });
    // itemChanged also fires when the program sets a tick, which is why fills have to set Filling
    // first. Connecting after the loop above keeps the initial items from reporting.
    connect(lstChannels, &QListWidget::itemChanged, this, [this] { Changed(); });
    connect(cmbMaster, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    Update();
}

void TfChSelectionFrm::Changed() {
    // An empty callback is allowed and makes the frame silent.
    if (Filling || !OnChange) return;
    OnChange();
}

void TfChSelectionFrm::Update() {
    lblMaster->show();
    cmbMaster->show();
    lblMasterHint->show();
}

void TfChSelectionFrm::SetChannels(const std::vector<int32_t>& available,
                                   const std::vector<int32_t>& selected, bool masterEnabled, int32_t master) {
    // Set before the first clear, since emptying and refilling the master box changes its index
    // and would otherwise run the callback halfway through the fill.
    Filling = true;
    foundation::GuardedVoid(kChSelectionFrameClass, "SetChannels", {}, [&] {
        Update();
        cmbMaster->clear();
        cmbMaster->setEnabled(masterEnabled);
        lstChannels->clear();
        for (int32_t c : available) {
            auto* item = new QListWidgetItem(QString::number(c), lstChannels);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            const bool ticked = std::find(selected.begin(), selected.end(), c) != selected.end();
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            if (masterEnabled) {
                // The first entry added to an empty box becomes current by itself, so a choice can
                // appear here that nobody made; the check after the loop removes it.
                cmbMaster->addItem(QString::number(c));
                if (master != -1 && master == c) cmbMaster->setCurrentIndex(cmbMaster->count() - 1);
            }
        }
        // With channels 1, 2, 3 and master 5, no entry matches and the box would stay on 1, so it
        // is set back to no choice. With master 3 the loop has already selected position 2.
        if (masterEnabled &&
            (master == -1 || std::find(available.begin(), available.end(), master) == available.end()))
            cmbMaster->setCurrentIndex(-1);
    });
    Filling = false;
}

void TfChSelectionFrm::GetSelection(std::vector<int32_t>& channels, int32_t& master) const {
    // Both results are reset first, so a read that stops early does not leave the caller's old
    // values in place.
    master = -1;
    channels.clear();
    foundation::GuardedVoid(kChSelectionFrameClass, "GetSelection", {}, [&] {
        for (int i = 0; i < lstChannels->count(); ++i) {
            const QListWidgetItem* item = lstChannels->item(i);
            if (item->checkState() != Qt::Checked) continue;
            const int32_t c = item->text().toInt();
            // A channel number listed twice is returned once, at its first position.
            if (std::find(channels.begin(), channels.end(), c) == channels.end()) channels.push_back(c);
        }
        // isEnabled is also false while a parent widget is disabled, and the master then reads as
        // -1.
        if (cmbMaster->isEnabled() && cmbMaster->currentIndex() >= 0)
            master = cmbMaster->currentText().toInt();
    });
}

void TfChSelectionFrm::ForceListSelection(bool ticked) {
    Filling = true;
    for (int i = 0; i < lstChannels->count(); ++i)
        lstChannels->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    // Clears the flag whatever it was before, so this must not be called in the middle of a fill
    // that still relies on it.
    Filling = false;
}

} // namespace lu::instruments
