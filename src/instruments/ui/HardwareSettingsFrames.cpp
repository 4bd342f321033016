/*
 * Draws the cell wiring and runs two settings frames, one for the hardware choices of an
 * instrument and one for the quantities a run records. In both frames Init binds the lists to a
 * device adapter through their managers, Update refreshes them, and a Set and Get pair moves the
 * choices between the widgets and a stored record. These loading methods raise Filling, so that
 * widget signals caused by the code are not passed to OnChange as if the user had made the change.
 * The hardware frame can also write its wiring to the selected channels, after which it posts the
 * new connection mode to the current-values window.
 */
#include "instruments/ui/HardwareSettingsFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "datafiles/ExperimentSettingsRecords.h"
#include "instruments/ui/LuCmbo.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "foundation/WindowMessages.h"
#include "instruments/CmboRules.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/LuChSelection.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/Services.h"
#include "instruments/ui/CommFormDevice.h"
#include "platform/PostedMessages.h"

namespace lu::instruments {
namespace {

// Model handed to CellConnectionDrawing while no instrument is connected, both for the first
// picture and whenever UpdateGraphConn finds the connection closed.
constexpr int32_t kNoInstrumentDrawingModel = 5;

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; higher bits are ignored.
// 0xC0C0C0 becomes 192, 192, 192.
QColor Rgb(uint32_t c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// The parent owns the new list, so callers keep a plain pointer and never delete it.
QComboBox* Combo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
TGraphConnWin::TGraphConnWin(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GraphConn"));
    // The Ece mark is the rightmost item and its place depends on the font, so a wide font raises
    // the minimum above 230 instead of cutting the mark off.
    setMinimumSize(std::max(230, EceMarkRect().right() + 4), 130);
    FDrawing = CellConnectionDrawing(0, kNoInstrumentDrawingModel);
}

// Lays the labels out from the left until the requested one is reached, because each position
// depends on the text widths before it. If "WE" measures 20 pixels, its box is 22 wide from 140 to
// 161 and "REF" starts at 167. An index outside 0 to 2 gives the nearest label.
QRect TGraphConnWin::CellLabelRect(int electrode) const {
    constexpr int kFirstLeft = 140, kGap = 5;
    const char* texts[3] = {"WE", "REF", "CE"};
    QRect r;
    int left = kFirstLeft;
    for (int i = 0; i <= std::clamp(electrode, 0, 2); ++i) {
        r = QRect(left, 112, fontMetrics().horizontalAdvance(QString::fromLatin1(texts[i])) + 2, 16);
        // QRect::right() is the last pixel inside the box, hence the extra 1 before the gap.
        left = r.right() + 1 + kGap;
    }
    return r;
}

// Placed relative to the CE label, so it moves along when a wider font pushes the labels to the
// right.
QRect TGraphConnWin::EceMarkRect() const {
    return QRect(CellLabelRect(2).right() + 8, 60, fontMetrics().horizontalAdvance(QStringLiteral("Ece")) + 2,
                 16);
}

// Only stores the description and asks for a repaint; the painting itself happens later in
// paintEvent, from FDrawing.
void TGraphConnWin::Draw(int32_t code, int32_t model) {
    FDrawing = CellConnectionDrawing(code, model);
    update();
}

// Paints everything from FDrawing and the label boxes. The electrode positions are the centres of
// those boxes, which keeps each electrode above its label whatever the font.
void TGraphConnWin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The cell: a beaker with three electrodes, each above its label.
    const int x[3] = {CellLabelRect(0).center().x(), CellLabelRect(1).center().x(),
                      CellLabelRect(2).center().x()};
    const QRect cell(QPoint(x[0] - 10, 40), QPoint(x[2] + 10, 110));
    p.setPen(QPen(Qt::black, 2));
    // Three sides only: the top of the beaker stays open for the electrodes.
    p.drawLine(cell.topLeft(), cell.bottomLeft());
    p.drawLine(cell.bottomLeft(), cell.bottomRight());
    p.drawLine(cell.bottomRight(), cell.topRight());
    for (int i = 0; i < 3; ++i)
        p.drawLine(x[i], 25, x[i], 95);
    // Draws a lead from the text column at x 70 across to the electrode at height y, then
    // vertically to y 25, where the electrode begins. The text box is 18 high and centred on y, so
    // the caption sits level with its line.
    const auto lead = [&](const TLead& l, int y, int electrodeX) {
        if (!l.Visible) return;
        // A white lead would vanish on the white background, so it is drawn in light grey.
        p.setPen(QPen(Rgb(l.Colour == 0xFFFFFF ? 0xC0C0C0 : l.Colour), 2));
        p.drawLine(70, y, electrodeX, y);
        p.drawLine(electrodeX, y, electrodeX, 25);
        p.drawText(QRect(4, y - 9, 64, 18), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(l.Text));
    };
    lead(FDrawing.WE, 12, x[0]);
    // The 4 pixel shift keeps the vertical part of this lead beside that of the working electrode
    // lead rather than on top of it; Ref3 is shifted the other way for the same reason.
    lead(FDrawing.Ref1, 30, x[0] - 4);
    if (FDrawing.RefVisible) {
        p.setPen(QPen(Qt::black, 2));
        // At y 48 the line meets the electrode directly, since that runs from 25 to 95, so no
        // vertical part is needed.
        p.drawLine(70, 48, x[1], 48);
        p.drawText(QRect(4, 39, 64, 18), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(FDrawing.RefText));
    }
    lead(FDrawing.CE, 66, x[2]);
    lead(FDrawing.Ref3, 84, x[2] + 4);
    p.setPen(Qt::black);
    // The line grows upwards from y 115 by half the given height: a height of 60 ends it at y 85.
    p.drawLine(120, 115, 120, 115 - FDrawing.EweArrowHeight / 2);
    p.drawText(QRect(90, 112, 40, 16), Qt::AlignCenter, QStringLiteral("Ewe"));
    if (FDrawing.EceMarksVisible) p.drawText(EceMarkRect(), Qt::AlignLeft, QStringLiteral("Ece"));
    if (FDrawing.CellLabelsVisible) {
        p.drawText(CellLabelRect(0), Qt::AlignCenter, QStringLiteral("WE"));
        if (FDrawing.RefVisible) p.drawText(CellLabelRect(1), Qt::AlignCenter, QStringLiteral("REF"));
        p.drawText(CellLabelRect(2), Qt::AlignCenter, QStringLiteral("CE"));
    }
}

// ---------------------------------------------------------------------------------------------------
TfAdvSettingsFrm::TfAdvSettingsFrm(std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), OnChange(std::move(onChange)) {
    setObjectName(QStringLiteral("fAdvSettingsFrm"));
    // The managers are created before any signal is connected, because the handlers and the
    // UpdateGraphConn call at the end read ElectConn.
    ElectConn = std::make_unique<instruments::TCmboElectConn>();
    Filter = std::make_unique<instruments::TCmboFilter>();
    ChMode = std::make_unique<instruments::TCmboIGround>();
    Ulc = std::make_unique<instruments::TCmboLCmeas>();
    auto* row = new QHBoxLayout(this);
    auto* cellGroup = new QGroupBox(QStringLiteral(" Cell Connection "), this);
    auto* cl = new QVBoxLayout(cellGroup);
    GraphConn = new TGraphConnWin(cellGroup);
    cl->addWidget(GraphConn);
    row->addWidget(cellGroup);
    auto* options = new QGroupBox(QStringLiteral(" Options "), this);
    auto* g = new QGridLayout(options);
    // Places one caption and its list on grid row r and returns the caption, which Init later
    // hands to the manager together with the list.
    const auto line = [&](int r, const char* caption, const char* name, QComboBox* combo) {
        auto* label = new QLabel(QString::fromLatin1(caption), options);
        label->setObjectName(QString::fromLatin1(name));
        g->addWidget(label, r, 0);
        g->addWidget(combo, r, 1);
        return label;
    };
    cmbElectConn = Combo(options, "cmbElectConn");
    cmbFilter = Combo(options, "cmbFilter");
    cmbChMode = Combo(options, "cmbChMode");
    cmbUlc = Combo(options, "cmbUlc");
    lblElectConn = line(0, "Electrodes Connection", "lblElectConn", cmbElectConn);
    lblFilter = line(1, "Filtering", "lblFilter", cmbFilter);
    lblChMode = line(2, "Channel", "lblChMode", cmbChMode);
    lblUlc = line(3, "ULC measurement", "lblUlc", cmbUlc);
    btnApply = new QPushButton(QStringLiteral("Apply Configuration"), options);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setToolTip(QStringLiteral("Apply Hardware Configuration"));
    btnApply->setEnabled(false);
    g->addWidget(btnApply, 4, 0, 1, 2);
    row->addWidget(options, 1);
    connect(btnApply, &QPushButton::clicked, this, [this] { SetHardConf(); });
    // The drawing follows every change of this list, even one made while Filling is set; only the
    // report to OnChange is held back.
    connect(cmbElectConn, &QComboBox::currentIndexChanged, this, [this] {
        UpdateGraphConn();
        Changed();
    });
    for (QComboBox* c : {cmbFilter, cmbChMode, cmbUlc})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    UpdateGraphConn();
}

TfAdvSettingsFrm::~TfAdvSettingsFrm() = default;

// Reports a change to the owner unless the frame itself is filling the widgets; an empty callback
// is allowed.
void TfAdvSettingsFrm::Changed() {
    if (!Filling && OnChange) OnChange();
}

// Binds the four lists to the given connection, or to no device when comm is null. The frame keeps
// comm without owning it, so it must stay alive until another Init replaces it.
void TfAdvSettingsFrm::Init(TDeviceComm* comm) {
    foundation::GuardedVoid("TfAdvSettingsFrm", "Init", {}, [&] {
        Filling = true;
        Comm = comm;
        std::unique_ptr<instruments::IFormDevice> device =
            comm ? std::make_unique<TCommFormDevice>(*comm) : nullptr;
        ElectConn->InitForDevice(cmbElectConn, lblElectConn, device.get());
        Filter->InitForDevice(cmbFilter, lblFilter, device.get());
        ChMode->InitForDevice(cmbChMode, lblChMode, device.get());
        Ulc->InitForDevice(cmbUlc, lblUlc, device.get());
        Device = std::move(device); // the lists were bound to the new one first
    });
    // Cleared after the guarded block rather than at its end: if the block is cut short by an
    // exception that GuardedVoid absorbs, user changes are still reported afterwards.
    Filling = false;
}

// Refreshes the lists first, then the button and the drawing, because the drawing reads the
// electrode connection from its list. Nothing is touched once the application is closing.
void TfAdvSettingsFrm::Update() {
    if (foundation::AppClosing.load()) return;
    foundation::GuardedVoid("TfAdvSettingsFrm", "Update", {}, [&] {
        Filling = true;
        for (instruments::TCmboManager* m : {ElectConn.get(), Filter.get(), ChMode.get(), Ulc.get()})
            m->Update();
        UpdateBtnApply();
        UpdateGraphConn();
    });
    Filling = false;
}

// Shows the stored choices in the lists that are enabled; a greyed list keeps its content. A
// choice the record lacks falls back to the default entry, except for the ULC list, which then
// keeps its current selection.
void TfAdvSettingsFrm::SetAdvSettings(const datafiles::TAdvancedParams& record) {
    foundation::GuardedVoid("TfAdvSettingsFrm", "SetAdvSettings", {}, [&] {
        Filling = true;
        const THardwareChoice c = StoredHardwareChoice(record);
        if (cmbElectConn->isEnabled()) {
            c.ElectConn ? ElectConn->SelectFCode(*c.ElectConn) : ElectConn->SelectDefault();
            // Read back from the list instead of the record, since a default may have been
            // selected. This is the connection SetHardConf compares with to decide on a wiring
            // warning.
            LastElectConn = ElectConn->ReadFCode();
            UpdateGraphConn();
        }
        if (cmbFilter->isEnabled()) c.Filter ? Filter->SelectFCode(*c.Filter) : Filter->SelectDefault();
        if (cmbChMode->isEnabled()) c.ChMode ? ChMode->SelectFCode(*c.ChMode) : ChMode->SelectDefault();
        if (cmbUlc->isEnabled() && c.Ulc) Ulc->SelectFCode(*c.Ulc);
        UpdateBtnApply();
    });
    Filling = false;
}

// A greyed list contributes no value, so StoreHardwareChoice can tell it from a choice the user
// could make.
void TfAdvSettingsFrm::GetAdvSettings(datafiles::TAdvancedParams& record) {
    foundation::GuardedVoid("TfAdvSettingsFrm", "GetAdvSettings", {}, [&] {
        THardwareChoice c;
        if (cmbElectConn->isEnabled()) c.ElectConn = ElectConn->ReadFCode();
        if (cmbFilter->isEnabled()) c.Filter = Filter->ReadFCode();
        if (cmbChMode->isEnabled()) c.ChMode = ChMode->ReadFCode();
        if (cmbUlc->isEnabled()) c.Ulc = Ulc->ReadFCode();
        StoreHardwareChoice(c, record);
    });
}

// The button works only for a connected, non-virtual series 4 instrument whose channels are
// stopped. With no connection it is shown greyed, with a running series 4 instrument likewise, and
// with a connected virtual one it is hidden. Testing open first also protects the calls below from
// a null Comm.
void TfAdvSettingsFrm::UpdateBtnApply() {
    const bool open = Comm && Comm->IsConnected();
    const bool applies = open && !Comm->IsVirtual() && IsSeries4Model(Comm->GetDeviceCode());
    // While the channels run, their wiring stays as the run set it: the lists are locked, and so is the
    // button that would write them to the running channels.
    btnApply->setEnabled(applies && !Comm->IsRunning());
    btnApply->setVisible(!open || applies);
}

// Redraws the cell for the connection mode now in the list and the connected model.
void TfAdvSettingsFrm::UpdateGraphConn() {
    const bool open = Comm && Comm->IsConnected();
    GraphConn->Draw(ElectConn->ReadFCode(),
                    open ? Comm->GetDeviceInfos().DeviceCode : kNoInstrumentDrawingModel);
}

void TfAdvSettingsFrm::SetHardConf() {
    foundation::GuardedVoid("TfAdvSettingsFrm", "SetHardConf", {}, [&] {
        if (!Comm) return;
        // conf holds ReadCode values, while LastElectConn, the wiring warning and the posted mode
        // use the ReadFCode numbering. The two must not be compared with each other; KCodeToFCode
        // converts at the end.
        THardwareConf conf{};
        conf.ElectConn = ElectConn->ReadCode();
        conf.ChMode = ChMode->ReadCode();
        // A configuration the selected channels do not allow is written to none of them: the user is told,
        // before any word on the wiring, and the connection mode shown stays the instrument's.
        if (Comm->IsConnected() && !Comm->IsHardConfAllowed(conf)) {
            foundation::MsgBoxError(
                "Selected hardware configuration not allowed for all selected channels !");
            return;
        }
        // The warning belongs to a change of connection: once LastElectConn has taken the new
        // code, applying the same connection again brings no second warning.
        const int32_t code = ElectConn->ReadFCode();
        if (code != LastElectConn && Comm->IsConnected() && IsSeries4Model(Comm->GetDeviceCode())) {
            const std::string warning = WiringWarning(LastElectConn, code);
            if (!warning.empty()) foundation::MyMessageBox(warning, "WARNING", platform::MB_ICONWARNING);
            LastElectConn = code;
        }
        // A channel the instrument refused has been reported by the connection; the mode is shown only once
        // every channel has it.
        bool written = true;
        const TChannelsSelection& selection = Comm->Selection();
        // The write stands left of the && so that it is carried out for every selected channel,
        // even after a refusal. With the results true, false, true, all three channels are written
        // to and written ends false.
        for (int32_t i = 0; i < selection.GetCount(); ++i)
            written = Comm->SetHardConf(selection.GetChannel(i), conf) && written;
        if (written)
            SendMsgConnectionMode(foundation::ElectrodeConnectionCodes().KCodeToFCode(conf.ElectConn));
    });
}

// Posts the mode without waiting for the window to handle it; a failed post is only logged.
void TfAdvSettingsFrm::SendMsgConnectionMode(int32_t mode) {
    if (!platform::PostMessage(InstrumentsServices().CurValuesWindow.Get(), foundation::MsgConnectionMode,
                               mode, 0))
        foundation::WriteLogMessage("Error", "Send message failed");
}

// ---------------------------------------------------------------------------------------------------
TfRecordSettingsFrm::TfRecordSettingsFrm(std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), OnChange(std::move(onChange)) {
    setObjectName(QStringLiteral("fRecordSettingsFrm"));
    Aux1 = std::make_unique<instruments::TCmboAUX1>();
    Aux2 = std::make_unique<instruments::TCmboAUX2>();
    CERange = std::make_unique<instruments::TCmboCERange>();
    auto* g = new QGridLayout(this);
    // toggled also fires when code calls setChecked, which is why the loading methods need
    // Filling.
    const auto tick = [&](const char* caption, const char* name) {
        auto* c = new QCheckBox(QString::fromLatin1(caption), this);
        c->setObjectName(QString::fromLatin1(name));
        connect(c, &QCheckBox::toggled, this, [this] { Changed(); });
        return c;
    };
    ckbEce = tick("Ece", "ckbEce");
    ckbAin1 = tick("Analog IN 1", "ckbAin1");
    ckbAin2 = tick("Analog IN 2", "ckbAin2");
    ckbExtControl = tick("External Control", "ckbExtControl");
    ckbControl = tick("Control", "ckbControl");
    ckbCharge = tick("Charge", "ckbCharge");
    ckbIRange = tick("IRange", "ckbIRange");
    cmbEce = Combo(this, "cmbEceRange");
    cmbAin1 = Combo(this, "cmbAin1Range");
    cmbAin2 = Combo(this, "cmbAin2Range");
    for (QComboBox* c : {cmbEce, cmbAin1, cmbAin2}) {
        c->setMaxVisibleItems(20);
        connect(c, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    }
    g->addWidget(ckbEce, 0, 0);
    g->addWidget(cmbEce, 0, 1);
    g->addWidget(ckbAin1, 1, 0);
    g->addWidget(cmbAin1, 1, 1);
    g->addWidget(ckbAin2, 2, 0);
    g->addWidget(cmbAin2, 2, 1);
    g->addWidget(ckbExtControl, 3, 0);
    g->addWidget(ckbControl, 0, 2);
    g->addWidget(ckbCharge, 1, 2);
    g->addWidget(ckbIRange, 2, 2);
    // External control brings Analog IN 2 with it, but switching it off leaves that tick alone. Qt
    // runs slots in connection order, so OnChange is first called with Analog IN 2 still as it
    // was, and a second time if this slot has just ticked it.
    connect(ckbExtControl, &QCheckBox::toggled, this, [this](bool on) {
        if (on) ckbAin2->setChecked(true);
    });
}

TfRecordSettingsFrm::~TfRecordSettingsFrm() = default;

void TfRecordSettingsFrm::Changed() {
    if (!Filling && OnChange) OnChange();
}

// Binds each range list to the experiment and the connection; a null comm gives managers without a
// device.
void TfRecordSettingsFrm::Init(const datafiles::TExperimentSettings* experiment, TDeviceComm* comm) {
    foundation::GuardedVoid("TfRecordSettingsFrm", "Init", {}, [&] {
        Filling = true;
        std::unique_ptr<instruments::IFormDevice> device =
            comm ? std::make_unique<TCommFormDevice>(*comm) : nullptr;
        Aux1->InitForExperiment(cmbAin1, experiment, device.get());
        Aux2->InitForExperiment(cmbAin2, experiment, device.get());
        CERange->InitForExperiment(cmbEce, experiment, device.get());
        // The assignment destroys the previous adapter, so it has to follow the rebinding of all
        // three managers.
        Device = std::move(device);
    });
    Filling = false;
}

// Refreshes the range lists and sets the lock on the ticks. Without a device nothing counts as
// running, and the ticks stay open.
void TfRecordSettingsFrm::Update() {
    if (foundation::AppClosing.load()) return;
    Filling = true;
    foundation::GuardedVoid("TfRecordSettingsFrm", "Update", {}, [&] {
        for (instruments::TCmboManager* m : {Aux1.get(), Aux2.get(), CERange.get()})
            m->Update();
        // What a run records was fixed when it started (its files' headers and columns): the ticks are
        // locked with the range lists while the channels run.
        const bool running = Device && Device->IsRunning();
        for (QCheckBox* tick : {ckbEce, ckbAin1, ckbAin2, ckbExtControl, ckbControl, ckbCharge, ckbIRange})
            tick->setEnabled(!running);
    });
    Filling = false;
}

// Loads the stored recording options into the ticks and range lists without reporting a change.
void TfRecordSettingsFrm::SetSaveOpt(const datafiles::TRecordOptions& block) {
    Filling = true;
    foundation::GuardedVoid("TfRecordSettingsFrm", "SetSaveOpt", {}, [&] {
        const TRecordChoice c = StoredRecordChoice(block);
        ckbEce->setChecked(c.Ece);
        ckbAin1->setChecked(c.Ain1);
        ckbAin2->setChecked(c.Ain2);
        Aux1->ConvertToPCErange(c.Ain1Min, c.Ain1Max);
        Aux2->ConvertToPCErange(c.Ain2Min, c.Ain2Max);
        CERange->ConvertToPCErange(c.EceMin, c.EceMax);
        ckbExtControl->setChecked(c.ExtControl);
        // Sets the tick again because the handler of external control cannot be relied on here. If
        // that box was already ticked, setChecked emits no signal, and a record with Ain2 off and
        // ExtControl on would leave Analog IN 2 unticked by the earlier line.
        ckbAin2->setChecked(c.Ain2 || c.ExtControl);
        ckbControl->setChecked(c.Control);
        ckbCharge->setChecked(c.Charge);
        ckbIRange->setChecked(c.IRange);
    });
    Filling = false;
}

void TfRecordSettingsFrm::GetSaveOpt(datafiles::TRecordOptions& block) {
    // An instrument without recording options greys the whole frame (folded away): what it holds then is
    // nothing the user can see or change, and `block` keeps what was stored.
    if (!isEnabled()) return;
    foundation::GuardedVoid("TfRecordSettingsFrm", "GetSaveOpt", {}, [&] {
        // `block` holds what the lists were given: a list still on the entry it showed for its stored
        // limits keeps them (limits of no entry show as a default entry, and a change of another choice
        // stores them back as they were).
        const TRecordChoice stored = StoredRecordChoice(block);
        const auto range = [](instruments::TCmboManager& list, float storedMin, float storedMax, float& min,
                              float& max) {
            // The comparison is by entry code, so moving a list to another entry and back again
            // also keeps the stored limits exactly.
            if (list.ReadCode() == ERangeCodeOfLimits(storedMin, storedMax)) {
                min = storedMin;
                max = storedMax;
            } else {
                // Only a list that now shows a different entry has its limits taken from that
                // entry.
                list.ConvertFromPCErange(min, max);
            }
        };
        TRecordChoice c;
        c.Ece = ckbEce->isChecked();
        c.Ain1 = ckbAin1->isChecked();
        c.Ain2 = ckbAin2->isChecked();
        range(*Aux1, stored.Ain1Min, stored.Ain1Max, c.Ain1Min, c.Ain1Max);
        range(*Aux2, stored.Ain2Min, stored.Ain2Max, c.Ain2Min, c.Ain2Max);
        range(*CERange, stored.EceMin, stored.EceMax, c.EceMin, c.EceMax);
        c.ExtControl = ckbExtControl->isChecked();
        c.Control = ckbControl->isChecked();
        c.Charge = ckbCharge->isChecked();
        c.IRange = ckbIRange->isChecked();
        // The block is written in one step at the end, so an exception while the widgets are being
        // read leaves it as it was.
        StoreRecordChoice(c, block);
    });
}

} // namespace lu::instruments
