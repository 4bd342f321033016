#include "SimulatedInstruments.h"

#include "foundation/CodeConverters.h"
#include "foundation/LuUtils.h"

#include <cstdlib>

namespace lu::instruments::test {

std::string BuildOemFolder() {
    if (const char* bin = std::getenv("LU_BIN_DIR"); bin && *bin) return std::string(bin) + "/oem/";
    return LU_OEM_DIR;
}

bool TSimCtl::Complete() const {
    return Reset && DefineInstrument && SetDeviceInfos && SetChannelInfos && SetChannelPlugged &&
           SetCellParameter && InjectError && ForceDeviceError && SetClockSpeed && AdvanceClock &&
           QueueMessage;
}

TSimCtl& SimCtl() {
    static platform::TDynamicLibrary library;
    static TSimCtl ctl = [] {
        TSimCtl c;
        if (!library.Open(BuildOemFolder() + kOndlibFileName)) return c;
        c.Reset = library.Entry<decltype(c.Reset)>("SimCtl_Reset");
        c.DefineInstrument = library.Entry<decltype(c.DefineInstrument)>("SimCtl_DefineInstrument");
        c.SetDeviceInfos = library.Entry<decltype(c.SetDeviceInfos)>("SimCtl_SetDeviceInfos");
        c.SetChannelInfos = library.Entry<decltype(c.SetChannelInfos)>("SimCtl_SetChannelInfos");
        c.SetChannelPlugged = library.Entry<decltype(c.SetChannelPlugged)>("SimCtl_SetChannelPlugged");
        c.SetCellParameter = library.Entry<decltype(c.SetCellParameter)>("SimCtl_SetCellParameter");
        c.InjectError = library.Entry<decltype(c.InjectError)>("SimCtl_InjectError");
        c.ForceDeviceError = library.Entry<decltype(c.ForceDeviceError)>("SimCtl_ForceDeviceError");
        c.SetClockSpeed = library.Entry<decltype(c.SetClockSpeed)>("SimCtl_SetClockSpeed");
        c.AdvanceClock = library.Entry<decltype(c.AdvanceClock)>("SimCtl_AdvanceClock");
        c.QueueMessage = library.Entry<decltype(c.QueueMessage)>("SimCtl_QueueMessage");
        return c;
    }();
    return ctl;
}

void SimulatedInstrumentTest::SetUp() {
    ASSERT_TRUE(SimCtl().Complete()) << "test control of " << BuildOemFolder() << kOndlibFileName;
    SimCtl().Reset();
    Folder = std::make_unique<lu::test::TTempProgramFolder>();
    Boxes = std::make_unique<lu::test::TScriptedMessageBoxes>();
    foundation::InitialiseCodeConverters();
    ASSERT_NO_THROW(LoadOndlibLibrary(BuildOemFolder()));
    MainWindow = std::make_unique<platform::TMessageReceiver>([this](const platform::TPostedMessage& m) {
        if (m.Msg == 6031 && m.Text) PostedTexts.push_back(*m.Text);
    });
    SetErrorMessageWindow(MainWindow->Handle());
}

void SimulatedInstrumentTest::TearDown() {
    SetErrorMessageWindow(0);
    SetDeviceErrorSink(nullptr);
    foundation::AppClosing.store(false);
    MainWindow.reset();
    FreeOndlibLibrary();
    Boxes.reset();
    Folder.reset();
    if (SimCtl().Reset) SimCtl().Reset();
}

std::vector<std::string> SimulatedInstrumentTest::Posted() {
    if (MainWindow) platform::DeliverPendingMessages(MainWindow->Handle());
    return PostedTexts;
}

TDeviceAddress SimulatedInstrumentTest::Virtual(int32_t model) const {
    TDeviceAddress a;
    a.Kind = 3;
    a.VirtualNumber = model;
    a.SerialNumber = "virtual";
    return a;
}

TDeviceAddress SimulatedInstrumentTest::Network(const std::string& ip) const {
    TDeviceAddress a;
    a.Kind = 1;
    a.IPAddress = ip;
    a.SerialNumber = "0001";
    return a;
}

TDeviceInfos SimulatedInstrumentTest::InfosOf(const std::string& address) {
    int32_t id = -1;
    TDeviceInfos infos{};
    EXPECT_EQ(Ondlib()->Vr_Connect(address.c_str(), 5, &id, &infos), 0) << address;
    Ondlib()->Vr_Disconnect(id);
    return infos;
}

} // namespace lu::instruments::test
