/*
 * Gives each test a fresh simulator, a bound control library and a place where user-visible texts
 * are collected. SetUp resets the simulator before binding the library, then registers a receiver
 * whose handler stores the texts of message 6031. Connections opened by a test post to that
 * receiver, and Posted delivers what is pending before returning the list. TearDown first
 * unregisters the receivers, then destroys the window and frees the library.
 */
#include "SimulatedInstruments.h"
#include "instruments/Services.h"

#include "foundation/CodeConverters.h"
#include "foundation/LuUtils.h"

#include <cstdlib>

namespace lu::instruments::test {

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
    InstrumentsServices().ErrorMessageWindow.Bind(MainWindow->Handle());
}

void SimulatedInstrumentTest::TearDown() {
    InstrumentsServices().ErrorMessageWindow.Bind(0);
    InstrumentsServices().DeviceErrorSink.Unbind();
    foundation::AppClosing.store(false);
    MainWindow.reset();
    FreeOndlibLibrary();
    Boxes.reset();
    Folder.reset();
    // TearDown also runs after a failed SetUp, when this control function may be null.
    if (SimCtl().Reset) SimCtl().Reset();
}

// The list grows over the whole test and is not cleared by reading it.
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
