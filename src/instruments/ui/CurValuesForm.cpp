/*
 * Shows the live values of one channel in a row of tiles and refreshes them from a one-second
 * timer. SetDeviceComm attaches a connection, fills the channel box and starts the timer;
 * UpdateValues then reads the caches of the chosen channel, or shows placeholders when there is
 * nothing to read. Posted messages arrive through Receiver and add what polling does not give:
 * connection mode changes, pad numbers, overflow warnings and balloon texts. The Updating flag
 * separates changes made by the program from those of the user and has to be clear before
 * UpdateValues can run. The tiles sit in Content, which can move to another host while this object
 * goes on driving them.
 */
#include "instruments/ui/CurValuesForm.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "datafiles/ExperimentSettingsRecords.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/LuUtils.h"
#include "foundation/WindowMessages.h"
#include "foundation/ui/BalloonHint.h"
#include "instruments/CapabilityRules.h"
#include "instruments/DeviceErrors.h"
#include "instruments/LuChSelection.h"
#include "instruments/LuDeviceComm.h"
#include "platform/ui/QtText.h"

namespace lu::instruments {
namespace {

constexpr const char* kCurValuesFormClass = "TfCurValuesForm";
constexpr int kUpdateMs = 1000;
constexpr int kBalloonMs = 4000;

QColor Colour(TRgb c) {
    return QColor(c.R, c.G, c.B);
}

// A null name leaves the object name unset, as for plain captions. The parent owns the label.
QLabel* Label(QWidget* parent, const char* name, const QString& text, bool bold = false) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QLabel* OverflowLabel(QWidget* parent, const char* name) {
    QLabel* l = Label(parent, name, QStringLiteral("overflow"), true);
    // A label does not paint its Window colour by default; without this the yellow would not show.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::yellow);
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    l->hide();
    return l;
}

// The tiles side by side, wrapped onto further rows when the width does not hold them all; the tiles
// of a row share its height.
class TTileRowsLayout : public QLayout {
public:
    TTileRowsLayout(QWidget* parent, int gap) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(gap);
    }
    ~TTileRowsLayout() override {
        // takeAt returns null once the list is empty, which ends the loop. Only the layout items
        // are deleted here; the tiles belong to their parent widget.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem* item) override { Items.append(item); }
    int count() const override { return static_cast<int>(Items.size()); }
    // QList::value gives null for a position out of range, which is how Qt's layout code finds the
    // end of the items.
    QLayoutItem* itemAt(int i) const override { return Items.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < Items.size() ? Items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run: the same row breaking as the real placement, but no tile is moved.
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    // One row.
    QSize sizeHint() const override {
        int w = 0, h = 0;
        for (const QLayoutItem* item : Items)
            if (!item->isEmpty()) {
                // The gap is added from the second visible tile on: widths 70 and 80 with a gap of
                // 3 give 153.
                w += (w > 0 ? spacing() : 0) + item->sizeHint().width();
                h = std::max(h, item->sizeHint().height());
            }
        return {w, h};
    }
    // One tile a row.
    QSize minimumSize() const override {
        int w = 0;
        for (const QLayoutItem* item : Items)
            if (!item->isEmpty()) w = std::max(w, item->sizeHint().width());
        // The width is that of the widest tile, and the height is what the rows need at that
        // width, where narrow tiles may still share a row.
        return {w, Arrange(QRect(0, 0, w, 0), false)};
    }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        Arrange(r, true);
    }

private:
    // The height the rows take in `r`'s width; with `apply` the tiles are placed.
    int Arrange(const QRect& r, bool apply) const {
        // Example with width 200, gap 3 and tiles 90, 90 and 60 wide: the first two take 90 + 3 +
        // 90 = 183, the third would make 246 and starts a new row. With row heights 40 and 30, y
        // ends at 43 + 33 = 76, and taking off the last gap gives 73.
        int y = r.y();
        for (qsizetype first = 0; first < Items.size();) {
            // The tiles of this row: as many as fit, at least one.
            int width = 0, height = 0;
            qsizetype end = first;
            for (; end < Items.size(); ++end) {
                // Hidden tiles take no room, but the index still moves past them.
                if (Items[end]->isEmpty()) continue;
                const QSize hint = Items[end]->sizeHint();
                const int next = width + (width > 0 ? spacing() : 0) + hint.width();
                // The test for width > 0 lets the first tile in even when it is wider than the
                // row. Without it the row would stay empty and the outer loop would never advance.
                if (width > 0 && next > r.width()) break;
                width = next;
                height = std::max(height, hint.height());
            }
            if (apply) {
                int x = r.x();
                for (qsizetype k = first; k < end; ++k) {
                    if (Items[k]->isEmpty()) continue;
                    const int w = Items[k]->sizeHint().width();
                    Items[k]->setGeometry(QRect(x, y, w, height));
                    x += w + spacing();
                }
            }
            // A row of hidden tiles adds neither height nor gap.
            if (height > 0) y += height + spacing();
            first = end;
        }
        // Removes the gap counted after the last row; with no visible tile this would be -3 for a
        // gap of 3, hence the floor at 0.
        return std::max(0, y - r.y() - spacing());
    }
    QList<QLayoutItem*> Items;
};

} // namespace

TfCurValuesForm::TfCurValuesForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fCurValuesForm"));
    // The receiver has to exist before its handle is registered with the error manager below.
    Receiver = std::make_unique<platform::TMessageReceiver>(
        [this](const platform::TPostedMessage& m) { HandleMessage(m); });
    BuildWidgets();
    foundation::GuardedVoid(kCurValuesFormClass, "FormCreate", {}, [&] {
        // Without an error manager the form still works, but it is not registered for overflow
        // messages.
        if (TDeviceErrorsManager* errors = DeviceErrorsManager())
            errors->AddObserver(Handle(), foundation::MsgOverflowErrors, {EDeviceErrorKind::OVFL});
    });
    // No connection is set yet, so this first call puts up the placeholders.
    UpdateValues(false);
}

TfCurValuesForm::~TfCurValuesForm() {
    Timer->stop();
    // Both pointers are borrowed, so they are dropped and not deleted.
    Comm = nullptr;
    Settings = nullptr;
}

platform::TWindowHandle TfCurValuesForm::Handle() const {
    return Receiver->Handle();
}

void TfCurValuesForm::BuildWidgets() {
    auto* own = new QVBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    // A separate widget holds the tiles so that DockInto can move them without moving this form.
    Content = new QWidget(this);
    Content->setObjectName(QStringLiteral("pnlCurValuesContent"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the surrounding layout ask for a height that fits the width, which the wrapping of the
    // tiles needs.
    policy.setHeightForWidth(true);
    Content->setSizePolicy(policy);
    own->addWidget(Content);
    auto* row = new TTileRowsLayout(Content, 3);
    // Above 96 dots per inch the captions of the two-column tiles lose their bold face.
    const bool dense = screen() && screen()->logicalDotsPerInch() > 96.0;
    auto tile = [&](int index, const char* name) {
        auto* f = new QFrame(Content);
        // The name is also the style sheet selector in SetTileColour, so each tile needs one of
        // its own.
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::StyledPanel);
        f->setAutoFillBackground(true);
        Tiles[index] = f;
        row->addWidget(f);
        auto* g = new QGridLayout(f);
        g->setContentsMargins(4, 2, 4, 2);
        g->setVerticalSpacing(1);
        return g;
    };
    // Potential and current: a value under its caption, the overflow label beside the caption.
    const auto valueTile = [&](int index, const char* name, const char* caption, const char* valueName,
                               const char* placeholder, const char* overflowName, QLabel*& value,
                               QLabel*& overflow) {
        // Has to come first, because it creates the frame that Tiles[index] refers to in the next
        // lines.
        QGridLayout* grid = tile(index, name);
        grid->addWidget(Label(Tiles[index], nullptr, QString::fromLatin1(caption), true), 0, 0);
        value = Label(Tiles[index], valueName, QString::fromLatin1(placeholder));
        value->setMinimumWidth(70);
        grid->addWidget(value, 1, 0, 1, 2);
        overflow = OverflowLabel(Tiles[index], overflowName);
        grid->addWidget(overflow, 0, 1);
    };
    valueTile(0, "pnlEwe", "Ewe", "lblEwe", "...V", "lblEweOverflow", lblEwe, lblEweOverflow);
    valueTile(1, "pnlCurrent", "Current", "lblCurrent", "...mA", "lblCurrentOverflow", lblCurrent,
              lblCurrentOverflow);
    QGridLayout* g = nullptr;
    g = tile(2, "pnlTime");
    g->addWidget(Label(Tiles[2], nullptr, QStringLiteral("Time"), true), 0, 0);
    lblTime = Label(Tiles[2], "lblTime", QStringLiteral("...s"));
    lblTime->setMinimumWidth(55);
    g->addWidget(lblTime, 1, 0);
    // Counter electrode, frequency and buffer.
    g = tile(3, "pnlEce");
    g->addWidget(Label(Tiles[3], nullptr, QStringLiteral("Ece"), !dense), 0, 0);
    lblEce = Label(Tiles[3], "lblEce", QStringLiteral("...V"));
    lblEce->setMinimumWidth(65);
    g->addWidget(lblEce, 0, 1);
    g->addWidget(Label(Tiles[3], nullptr, QStringLiteral("Freq"), !dense), 1, 0);
    lblFreq = Label(Tiles[3], "lblFreq", QStringLiteral("...Hz"));
    g->addWidget(lblFreq, 1, 1);
    g->addWidget(Label(Tiles[3], nullptr, QStringLiteral("Buffer"), !dense), 2, 0);
    pbBuffer = new QProgressBar(Tiles[3]);
    pbBuffer->setObjectName(QStringLiteral("pbBuffer"));
    pbBuffer->setRange(0, 100);
    pbBuffer->setValue(0);
    pbBuffer->setMaximumHeight(12);
    pbBuffer->setTextVisible(false);
    g->addWidget(pbBuffer, 2, 1);
    // Channel choice.
    g = tile(4, "pnlChannel");
    g->addWidget(Label(Tiles[4], nullptr, QStringLiteral("Channel"), true), 0, 0, 1, 2);
    cmbChannel = new QComboBox(Tiles[4]);
    cmbChannel->setObjectName(QStringLiteral("cmbChannel"));
    // Room for a two-digit channel number.
    cmbChannel->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbChannel->setMinimumContentsLength(2);
    g->addWidget(cmbChannel, 1, 0, 2, 1);
    btnChUp = new QToolButton(Tiles[4]);
    btnChUp->setObjectName(QStringLiteral("btnChUp"));
    btnChUp->setArrowType(Qt::UpArrow);
    btnChUp->setMaximumHeight(12);
    g->addWidget(btnChUp, 1, 1);
    btnChDown = new QToolButton(Tiles[4]);
    btnChDown->setObjectName(QStringLiteral("btnChDown"));
    btnChDown->setArrowType(Qt::DownArrow);
    btnChDown->setMaximumHeight(12);
    g->addWidget(btnChDown, 2, 1);
    g->addWidget(Label(Tiles[4], nullptr, QStringLiteral("Connection"), true), 0, 2);
    lblConnection = Label(Tiles[4], "lblConnection", QString());
    lblConnection->setMinimumWidth(80);
    // Stays hidden until SetConnnectionMode has a text for it.
    lblConnection->hide();
    g->addWidget(lblConnection, 1, 2);
    lblPadCaption = Label(Tiles[4], "lblPadCaption", QStringLiteral("Pad"));
    lblPadCaption->hide();
    g->addWidget(lblPadCaption, 2, 2);
    lblPad = Label(Tiles[4], "lblPad", QStringLiteral("..."));
    lblPad->hide();
    g->addWidget(lblPad, 2, 3);
    // Compensation and ranges.
    g = tile(5, "pnlRanges");
    g->addWidget(Label(Tiles[5], nullptr, QStringLiteral("Rcomp"), !dense), 0, 0);
    lblRcomp = Label(Tiles[5], "lblRcomp", QStringLiteral("..."));
    lblRcomp->setMinimumWidth(60);
    g->addWidget(lblRcomp, 0, 1);
    g->addWidget(Label(Tiles[5], nullptr, QStringLiteral("Irange"), !dense), 1, 0);
    lblIrange = Label(Tiles[5], "lblIrange", QStringLiteral("..."));
    g->addWidget(lblIrange, 1, 1);
    lblErangeCaption = Label(Tiles[5], nullptr, QStringLiteral("Erange"), !dense);
    lblErangeCaption->hide();
    g->addWidget(lblErangeCaption, 2, 0);
    lblErange = Label(Tiles[5], "lblErange", QStringLiteral("..."));
    lblErange->hide();
    g->addWidget(lblErange, 2, 1);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("TimerCurValues"));
    Timer->setInterval(kUpdateMs);
    connect(Timer, &QTimer::timeout, this, [this] { UpdateValues(false); });
    // The signal also fires when the program refills the box; Updating tells such changes from a
    // choice by the user.
    connect(cmbChannel, &QComboBox::currentIndexChanged, this, [this] {
        if (!Updating) UpdateValues(false);
    });
    connect(btnChUp, &QToolButton::clicked, this, [this] { ChannelUp(); });
    connect(btnChDown, &QToolButton::clicked, this, [this] { ChannelDown(); });
    // Comes last because it styles all the tiles, which have to exist by then.
    SetTileColour(kPaneColour);
}

void TfCurValuesForm::Init(std::function<void()> afterUpdate) {
    // Called at the end of a refresh that showed real values, not after one that ended in
    // placeholders.
    AfterUpdate = std::move(afterUpdate);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Colour(kPaneColour));
    setPalette(p);
}

void TfCurValuesForm::DockInto(QWidget* host) {
    if (!host) return;
    // A host without a layout gets a plain one with no margins; an existing layout is kept and the
    // tiles are added to it.
    if (!host->layout()) {
        auto* l = new QHBoxLayout(host);
        l->setContentsMargins(0, 0, 0, 0);
    }
    // The host becomes the Qt parent and deletes Content with itself, so UnDock has to be called
    // before the host goes away. The label pointers stay valid through the move.
    Content->setParent(host);
    host->layout()->addWidget(Content);
    // Changing the parent hides a widget, so it has to be shown again.
    Content->show();
}

void TfCurValuesForm::UnDock() {
    Content->setParent(this);
    layout()->addWidget(Content);
    Content->show();
}

bool TfCurValuesForm::TimerActive() const {
    return Timer->isActive();
}

uint32_t TfCurValuesForm::Now() const {
    // A clock supplied through Ticks takes precedence over the system's steady clock.
    if (Ticks) return Ticks();
    using namespace std::chrono;
    // The cast to 32 bits makes the count wrap to 0 after about 49.7 days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TfCurValuesForm::SetTileColour(TRgb colour) {
    // The refresh calls this every second, so an unchanged colour is not styled again. The style
    // sheet test lets the very first call through even when FTileColour already holds that colour.
    if (colour == FTileColour && !Tiles[0]->styleSheet().isEmpty()) return;
    FTileColour = colour;
    for (QFrame* f : Tiles)
        f->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid #a0a0a0; }")
                             .arg(f->objectName(), Colour(colour).name()));
}

void TfCurValuesForm::SetDeviceComm(TDeviceComm* comm, const datafiles::TExperimentSettings* settings,
                                    int32_t position, THardwareStore store) {
    foundation::GuardedVoid(kCurValuesFormClass, "SetDeviceComm", {position}, [&] {
        // Stopped before the pointers change, and started again only once the new connection is in
        // place. A null comm therefore leaves the timer off and the display as it was.
        Timer->stop();
        Comm = comm;
        // The settings are kept by pointer and read at each refresh, so they have to stay alive
        // while they are set here.
        Settings = settings;
        StoreHardware = std::move(store);
        if (!Comm) return;
        Updating = true; // the refill is not a choice of the user
        // Read before the box is cleared, because clearing loses the text.
        const QString kept = cmbChannel->currentText();
        cmbChannel->clear();
        const TChannelsSelection& selection = Comm->Selection();
        const int32_t count = selection.GetCount();
        for (int32_t i = 0; i < count; ++i)
            cmbChannel->addItem(QString::number(selection.GetChannel(i)));
        cmbChannel->setEnabled(count > 1);
        QPalette p = cmbChannel->palette();
        p.setColor(QPalette::Base, Qt::white);
        cmbChannel->setPalette(p);
        // -1: the channel shown stays shown while it is still selected, else the first.
        const int keptIndex = position < 0 && !kept.isEmpty() ? cmbChannel->findText(kept) : -1;
        if (position >= 0 && position < cmbChannel->count())
            cmbChannel->setCurrentIndex(position);
        else if (keptIndex >= 0)
            cmbChannel->setCurrentIndex(keptIndex);
        else if (cmbChannel->count() > 0)
            cmbChannel->setCurrentIndex(0);
        // UpdateValues returns at once while the flag is set, so it is cleared before the call.
        Updating = false;
        UpdateValues(false);
        Timer->start();
    });
    // Repeated outside the guarded block, since a flag left set would stop all later refreshes.
    Updating = false;
}

void TfCurValuesForm::ShowPlaceholders() {
    // Clearing the box can emit currentIndexChanged; without the flag its handler would call
    // UpdateValues and come back here.
    Updating = true;
    // The channel list goes too, and SetDeviceComm is what fills it again.
    cmbChannel->clear();
    Updating = false;
    cmbChannel->setEnabled(false);
    QPalette p = cmbChannel->palette();
    p.setColor(QPalette::Base, Colour(kPaneColour));
    cmbChannel->setPalette(p);
    lblEwe->setText(QStringLiteral("...V"));
    lblEce->setText(QStringLiteral("...V"));
    lblCurrent->setText(QStringLiteral("...mA"));
    lblIrange->setText(QStringLiteral("..."));
    lblErange->setText(QStringLiteral("..."));
    lblTime->setText(QStringLiteral("...s"));
    lblFreq->setText(QStringLiteral("...Hz"));
    lblRcomp->setText(QStringLiteral("..."));
    lblPad->setText(QStringLiteral("..."));
    // No instrument to report a connection mode or a pad: hidden, as at creation.
    lblConnection->hide();
    lblPadCaption->hide();
    lblPad->hide();
    pbBuffer->setValue(0);
    lblEweOverflow->hide();
    lblCurrentOverflow->hide();
    SetTileColour(kPaneColour);
}

void TfCurValuesForm::UpdateValues(bool forced) {
    // The second test keeps a refresh from starting inside another one, for instance through a
    // signal or a callback.
    if (foundation::AppClosing.load() || Updating) return;
    Updating = true;
    foundation::GuardedVoid(kCurValuesFormClass, "UpdateValues", {forced}, [&] {
        if (!Comm || !Settings || !Comm->IsConnected()) {
            // ShowPlaceholders sets and clears the flag itself, so it is handed over cleared.
            Updating = false;
            ShowPlaceholders();
            return;
        }
        bool ok = false;
        // With nothing selected, or a text that is not a number, ok stays false and the channel
        // becomes -1.
        const int32_t shown = cmbChannel->currentIndex() < 0 ? -1 : cmbChannel->currentText().toInt(&ok);
        FShownChannel = ok ? shown : -1;
        if (!IsValidChannel(FShownChannel)) {
            Updating = false;
            ShowPlaceholders();
            return;
        }
        TChannelInfos infos{};
        TCurrentValues values{};
        Comm->GetChInfos(FShownChannel, infos);
        Comm->GetCurValues(FShownChannel, values);
        const bool running = Comm->IsConnected() && ShowsRunning(values, forced);
        const int32_t nbChannels = Comm->GetDeviceInfos().NbOfChannels;
        // The box is open to the user only while the channel is idle and there is more than one
        // channel to choose from.
        cmbChannel->setEnabled(!running && nbChannels > 1 && cmbChannel->count() > 1);
        // Also fills the Ewe and Ece labels, which is why they are not set here. It reads
        // FShownChannel, so that has to be up to date first.
        SetConnnectionMode(Settings->AdvParams.U8(4));
        lblCurrent->setText(platform::FromWin1252(foundation::FormatValueUnit(3, "", "A", values.I)));
        lblErange->setText(platform::FromWin1252(PotentialRangeText(values.EweRangeMin, values.EweRangeMax)));
        // -1 (range 0 of the current-range-offset models) reads "none", as the table names it.
        lblIrange->setText(platform::FromWin1252(foundation::IRangeCodes().CvtToText(values.IRange)));
        lblFreq->setText(platform::FromWin1252(PanelFrequencyText(values.Freq)));
        lblRcomp->setText(platform::FromWin1252(foundation::FormatValueSI(3, " ", values.Rcomp)) +
                          QChar(0x03A9));
        lblTime->setText(platform::FromWin1252(foundation::FormatDuration(values.ElapsedTime)));
        // The warnings are told which channel is shown before the labels are worked out from them.
        Warnings.FollowChannel(FShownChannel);
        const TOverflowLabels labels = OverflowLabels(values, Warnings);
        lblEweOverflow->setText(platform::FromWin1252(labels.Text));
        lblCurrentOverflow->setText(platform::FromWin1252(labels.Text));
        lblEweOverflow->setVisible(labels.PotentialShown);
        lblCurrentOverflow->setVisible(labels.CurrentShown);
        // Runs after the labels are set, so whatever it drops is still on screen until the next
        // refresh.
        Warnings.Expire(Now());
        const bool mux = HasMUX(CapabilityStateOf(*Comm));
        lblPadCaption->setVisible(mux);
        lblPad->setVisible(mux);
        // The pad number comes by message and not from these caches; outside a run the last one is
        // wiped.
        if (!running) lblPad->setText(QStringLiteral("..."));
        const int32_t percent = BufferGaugePercent(values.MemFilled, infos.MemSize);
        // The bar is held to 0 to 100, while its colour is chosen from the unclamped percentage.
        pbBuffer->setValue(std::clamp(percent, 0, 100));
        FGaugeColour = BufferGaugeColour(percent);
        pbBuffer->setStyleSheet(
            QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(Colour(FGaugeColour).name()));
        SetTileColour(running ? kRunningColour : kPaneColour);
        // Cleared before the callback, so that a refresh or channel change it triggers is not
        // swallowed.
        Updating = false;
        if (AfterUpdate) AfterUpdate();
    });
    Updating = false;
}

// Reached both from UpdateValues and from a posted message, so it checks the connection and reads
// the values for itself.
void TfCurValuesForm::SetConnnectionMode(int32_t mode) {
    foundation::GuardedVoid(kCurValuesFormClass, "SetConnnectionMode", {mode}, [&] {
        if (!Comm || !Settings || !Comm->IsConnected()) return;
        TCurrentValues values{};
        Comm->GetCurValues(FShownChannel, values);
        lblEwe->setText(platform::FromWin1252(foundation::FormatValueUnit(3, "", "V", values.Ewe)));
        lblEce->setText(platform::FromWin1252(foundation::FormatValueUnit(3, "", "V", values.Ece)));
        // The mode is applied to a scratch copy, because Settings is read-only here. StoreHardware
        // runs only when the bytes differ, which keeps the one-second refresh from storing the
        // same settings again and again.
        datafiles::TExperimentSettings stored;
        stored.AdvParams = Settings->AdvParams;
        StoreConnectionMode(mode, stored);
        if (stored.AdvParams.Bytes != Settings->AdvParams.Bytes && StoreHardware)
            StoreHardware(stored.AdvParams);
        const TConnectionModeText text = ConnectionModeText(mode);
        lblConnection->setText(platform::FromWin1252(text.Text));
        QFont f = lblConnection->font();
        f.setBold(text.Bold);
        lblConnection->setFont(f);
        lblConnection->show();
        update();
    });
}

void TfCurValuesForm::DisplayBalloonMsg(const std::string& text) {
    foundation::GuardedVoid(kCurValuesFormClass, "DisplayBalloonMsg", {}, [&] {
        // The text is cut to 255 characters and remembered even when the box is not visible and no
        // balloon appears.
        FLastBalloon = text.substr(0, 255);
        if (!cmbChannel->isVisible()) return;
        // Created at first use and reused afterwards; the form owns it as its parent.
        if (!Balloon) {
            Balloon = new foundation::TBalloonHint(this);
            Balloon->setObjectName(QStringLiteral("balloonInfo"));
        }
        // Points at the middle of the box's lower edge: for a box 60 wide and 20 high that is (30,
        // 20), turned into screen coordinates.
        Balloon->ShowText(cmbChannel->mapToGlobal(QPoint(cmbChannel->width() / 2, cmbChannel->height())),
                          QStringLiteral("Info"), foundation::EBalloonIcon::Information,
                          platform::FromWin1252(FLastBalloon), kBalloonMs);
    });
}

void TfCurValuesForm::ChannelUp() {
    const int i = cmbChannel->currentIndex();
    // Up means one place earlier in the list. Nothing happens at the first entry or with none
    // selected; otherwise the index change triggers the refresh.
    if (i > 0) cmbChannel->setCurrentIndex(i - 1);
}

void TfCurValuesForm::ChannelDown() {
    const int i = cmbChannel->currentIndex();
    // In an empty box the index is -1 and count - 1 is -1 too, so nothing happens. With entries
    // but none selected, it moves to the first.
    if (i < cmbChannel->count() - 1) cmbChannel->setCurrentIndex(i + 1);
}

namespace {
// The name under which a message's handler logs its failure.
const char* HandlerName(uint32_t msg) {
    switch (msg) {
    case foundation::MsgConnectionMode:
    case foundation::MsgDeviceConnected:
        return "WMDisplayDeviceConnected";
    case foundation::MsgPadNumber:
        return "WMSetPadNumber";
    case foundation::MsgOverflowErrors:
        return "WMDisplayOvflErr";
    default:
        return "WndProc";
    }
}
} // namespace

void TfCurValuesForm::HandleMessage(const platform::TPostedMessage& message) {
    // The handler name is worked out before the guarded call, so a failure is logged under the
    // name that belongs to the message.
    foundation::GuardedVoid(
        kCurValuesFormClass, HandlerName(message.Msg), {static_cast<int32_t>(message.Msg)}, [&] {
            std::string text;
            intptr_t first = 0, second = 0;
            switch (message.Msg) {
            case foundation::MsgConnectionMode:
                foundation::TWinMessages().ReadMsgParams(message, first, second);
                SetConnnectionMode(static_cast<int32_t>(first));
                break;
            case foundation::MsgDeviceConnected:
                // The exception ends in the guard around this switch, so an unreadable message is
                // treated like other failures there.
                if (!foundation::TWinMessages().ReadAnsiMsg(message, text))
                    throw foundation::EResult::CreateText("Read message failed");
                DisplayBalloonMsg(text);
                break;
            case foundation::MsgPadNumber:
                foundation::TWinMessages().ReadMsgParams(message, first, second);
                lblPad->setText(QString::number(first));
                break;
            case foundation::MsgOverflowErrors: {
                TDeviceErrorsManager* errors = DeviceErrorsManager();
                // With a manager its own reader takes the message; without one the text is read
                // directly.
                const bool read = errors ? errors->ReceiveMessage(message, text)
                                         : foundation::TWinMessages().ReadAnsiMsg(message, text);
                if (!read) throw foundation::EResult::CreateText("Read message failed");
                // Checked after reading, so an unreadable message counts as a failure even with no
                // instrument or channel to show.
                if (!Comm || cmbChannel->currentIndex() < 0) break;
                bool ok = false;
                const int32_t n = cmbChannel->currentText().toInt(&ok);
                // The warning is only recorded here, with its time of arrival; the labels change
                // at the next UpdateValues.
                Warnings.Receive(text, Comm->GetDeviceName(), Comm->GetDeviceSN(), ok ? n : -1, Now());
                break;
            }
            default:
                break;
            }
        });
}

} // namespace lu::instruments
