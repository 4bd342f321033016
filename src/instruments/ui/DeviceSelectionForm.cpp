/*
 * Builds the instrument selection panel and carries choices between its frames and the experiment
 * tree behind Browser. User actions arrive through callbacks given to the frames and become calls
 * on Browser, while ClickOkChannel goes the other way and refills the frames from the tree. The
 * tree's selection is read again whenever it is needed, so no connection or settings pointer is
 * kept in this class. The hardware and recording frames get their connection only in
 * ClickOkChannel, through Init.
 */
#include "instruments/ui/DeviceSelectionForm.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QToolButton>
#include <optional>
#include <string>
#include <QVBoxLayout>

#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/ui/ChSelectionFrame.h"
#include "instruments/ui/CollapsibleSection.h"
#include "instruments/ui/DiscoveryPanel.h"
#include "instruments/ui/HardwareSettingsFrames.h"
#include "instruments/ui/InfoWindows.h"
#include "platform/FileChooserService.h"
#include "datafiles/ExperimentSettingsRecords.h"

namespace lu::instruments {
namespace {
constexpr const char* kDeviceSelectionFormClass = "TfDeviceSelectionForm";

// The header gets the bar's name plus "Header", so "barDevice" gives "barDeviceHeader" and both
// widgets can be found by object name.
TCollapsibleSection* Bar(QVBoxLayout* layout, QWidget* parent, const char* caption, const char* name) {
    auto* bar = new TCollapsibleSection(QString::fromLatin1(caption), parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->Header()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Header"));
    layout->addWidget(bar);
    return bar;
}
} // namespace

TfDeviceSelectionForm::TfDeviceSelectionForm(IDeviceSelectionBrowser& browser, QWidget* parent)
    : QWidget(parent), Browser(browser) {
    setObjectName(QStringLiteral("DeviceSelPane"));
    // Without the automatic fill, the Window colour set in the palette below would not be painted
    // for this child widget.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(239, 243, 255));
    setPalette(p);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("DeviceSelBars"));
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    barChannels = Bar(layout, inner, "Channels", "barChannels");
    barRecord = Bar(layout, inner, "Record / External Control Options ", "barRecord");
    barDevice = Bar(layout, inner, "Device", "barDevice");
    barHardware = Bar(layout, inner, "Hardware Configuration", "barHardware");
    // The stretch takes up the spare height, so the bars stay at the top when they are collapsed.
    layout->addStretch(1);
    scroll->setWidget(inner);

    FChannels = new TfChSelectionFrm([this] { ApplyChannels(); });
    barChannels->SetContent(FChannels);
    FDiscovery = new TfXLQadddevice(
        [this](const TDeviceAddress& a) { return ClickSelectDevice(a); }, [this] { ClickCancelDevice(); },
        [this] {
            // The connection is read at the moment of the click, so the window shows the
            // experiment that is current then; without a connection the click does nothing.
            foundation::GuardedVoid(kDeviceSelectionFormClass, "ShowDevInfosFrm", {}, [&] {
                if (TDeviceComm* comm = Browser.ReadSelection().Comm) ShowDeviceInfosFrm(comm, this);
            });
        },
        [this] { LoadFlash(); });
    auto* deviceHost = new QWidget;
    barDevice->SetContent(deviceHost);
    FDiscovery->DockInto(deviceHost);
    FRecording = new TfRecordSettingsFrm([this] { StoreSettings(); });
    barRecord->SetContent(FRecording);
    FHardware = new TfAdvSettingsFrm([this] { StoreSettings(); });
    barHardware->SetContent(FHardware);
    barDevice->SetExpanded(true);
}

TfDeviceSelectionForm::~TfDeviceSelectionForm() = default;

void TfDeviceSelectionForm::UpdateSettingsFrames() {
    FHardware->Update();
    FRecording->Update();
}

// Runs as the change callback of both settings frames, and stores both records together whichever
// frame changed.
void TfDeviceSelectionForm::StoreSettings() {
    foundation::GuardedVoid(kDeviceSelectionFormClass, "StoreSettings", {}, [&] {
        const IDeviceSelectionBrowser::TSelection s = Browser.ReadSelection();
        if (!s.Valid || !s.Settings) return;
        // The records start as copies of the experiment's settings, so a field that a frame does
        // not write keeps its present value when the whole record is stored.
        datafiles::TAdvancedParams hardware = s.Settings->AdvParams;
        datafiles::TRecordOptions recording = s.Settings->RecordOptions;
        FHardware->GetAdvSettings(hardware);
        FRecording->GetSaveOpt(recording);
        Browser.StoreSettings(hardware, recording);
    });
}

// The discovery panel takes the result as its new connected state. An exception counts as a
// refusal, because the guard then returns false.
bool TfDeviceSelectionForm::ClickSelectDevice(const TDeviceAddress& address) {
    return foundation::Guarded(kDeviceSelectionFormClass, "ClickSelectDevice", {}, false, [&] {
        const bool selected = Browser.SelectDevice(address);
        // The settings frames are updated after a refusal too; only the bars wait for success.
        UpdateSettingsFrames();
        if (selected) {
            barDevice->SetExpanded(false);
            barChannels->SetExpanded(true);
            barHardware->SetExpanded(true);
        }
        return selected;
    });
}

void TfDeviceSelectionForm::ClickCancelDevice() {
    foundation::GuardedVoid(kDeviceSelectionFormClass, "ClickCancelDevice", {}, [&] {
        Browser.RemoveDevice();
        UpdateSettingsFrames();
    });
}

// A master of -1 stands unless the channel frame reports one. When the tree refuses the channels,
// the settings frames and the bar stay as they are.
void TfDeviceSelectionForm::ApplyChannels() {
    foundation::GuardedVoid(kDeviceSelectionFormClass, "ApplyChannels", {}, [&] {
        std::vector<int32_t> channels;
        int32_t master = -1;
        FChannels->GetSelection(channels, master);
        if (Browser.SelectChannels(channels, master)) {
            barHardware->SetExpanded(true);
            UpdateSettingsFrames();
        }
    });
}

void TfDeviceSelectionForm::LoadFlash() {
    foundation::GuardedVoid(kDeviceSelectionFormClass, "LoadFlash", {}, [&] {
        TDeviceComm* comm = Browser.ReadSelection().Comm;
        if (!comm) return;
        platform::TOpenFileRequest request;
        const std::optional<std::string> chosen = platform::FileChoosers().ChooseOpenFile(request);
        if (!chosen) return;
        // Lets pending events, such as repainting the area the file dialog covered, run before the
        // load starts.
        QCoreApplication::processEvents();
        if (comm->LoadFlash(chosen->substr(0, 255), false))
            FDiscovery->ClickConnect();
        else
            foundation::MsgBoxW("Load flash failed ....", "Error");
    });
}

// The discovery panel is brought up to date even when the selection is invalid, while the channel
// and settings frames are refilled only for a valid selection with a connection. The tree's own
// connection fills the frames; the argument decides only about the recording bar.
void TfDeviceSelectionForm::ClickOkChannel(TDeviceComm* comm) {
    foundation::GuardedVoid(kDeviceSelectionFormClass, "ClickOkChannel", {}, [&] {
        const IDeviceSelectionBrowser::TSelection s = Browser.ReadSelection();
        if (!s.Valid) foundation::MsgBoxW("Cannot add selected device: " + s.Reason + " !", "Error");
        FDiscovery->SetRunning(s.Comm && s.Comm->IsRunning());
        if (s.Comm) {
            // The row is selected before SetConnected, which looks at the grid's current row to
            // decide whether Modify is available for an unconnected device.
            FDiscovery->SelectConnectedRow(s.Comm->GetDeviceAddress());
            FDiscovery->SetConnected(s.Comm->IsConnected());
        }
        if (!s.Valid || !s.Comm) return;
        std::vector<int32_t> selected;
        int32_t master = -1;
        s.Comm->Selection().GetChannels(selected, master);
        FChannels->SetChannels(s.Available, selected, true, master);
        FHardware->Init(s.Comm);
        FRecording->Init(s.Settings, s.Comm);
        FHardware->Update();
        if (s.Settings) FHardware->SetAdvSettings(s.Settings->AdvParams);
        // The recording options exist for the series-4 models only.
        const bool series4 = IsSeries4Model(comm ? comm->GetDeviceCode() : 255);
        // The bar is closed only for a connected instrument of another series. With a null or
        // unconnected argument it stays available, so the code 255 used for null never decides the
        // outcome.
        if (comm && comm->IsConnected() && !series4) {
            barRecord->SetExpanded(false);
            barRecord->SetBarEnabled(false);
        } else {
            barRecord->SetBarEnabled(true);
        }
        FRecording->Update();
        if (s.Settings) FRecording->SetSaveOpt(s.Settings->RecordOptions);
    });
}

} // namespace lu::instruments
