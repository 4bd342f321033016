// The discovery library, loaded as the discovery panel loads it.
#include "OemLibraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lu::oem::test {
namespace {

// Keeps the low byte of each unit, which is enough for the plain ASCII texts compared here.
std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// Empty fields are kept, including a last one, so n separators give n + 1 parts: "a$$b" gives
// three, and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t p; (p = s.find(sep, start)) != std::string::npos; start = p + 1)
        out.push_back(s.substr(start, p - start));
    out.push_back(s.substr(start));
    return out;
}

// The fixture shares one loaded library between its tests. SetUp stops a test whose entry points
// are missing and clears the override text and the pending error, which the library otherwise
// keeps from one test to the next.
class Vrfind_ : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(V.FindEChemDev, nullptr);
        ASSERT_NE(V.FindEChemEthDev, nullptr);
        ASSERT_NE(V.SetConfig, nullptr);
        ASSERT_NE(V.GetErrorMsg, nullptr);
        V.SetDiscoveryText(nullptr);
        V.SetDiscoveryError(0);
    }
    // On success the size comes back as the text length without the terminator, which is where the
    // buffer is cut. A negative status gives an empty text.
    std::string Find(bool ethernetOnly, int32_t* status = nullptr) {
        std::u16string buf(5120, u'\0');
        uint32_t size = 5120;
        int32_t count = -1;
        const int32_t r = (ethernetOnly ? V.FindEChemEthDev : V.FindEChemDev)(buf.data(), &size, &count);
        if (status) *status = r;
        if (r < 0) return {};
        return Narrow(buf.substr(0, size));
    }
    TVrfind& V = Vrfind();
};

TEST_F(Vrfind_, ListsTheSimulatedNetworkInstrumentWithNineFields) {
    const std::string text = Find(false);
    const auto records = Split(text, '%');
    // The shipped file's three instruments in its order: the two series-4 ones, then the default address.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(Split(records[0], '$').at(1), "127.0.0.2");
    EXPECT_EQ(Split(records[0], '$').at(6), "XLQ4");
    EXPECT_EQ(Split(records[1], '$').at(1), "127.0.0.3");
    EXPECT_EQ(Split(records[1], '$').at(5), "XLQ4 #0003");
    const auto f = Split(records[2], '$');
    ASSERT_EQ(f.size(), 9u);
    EXPECT_EQ(f[0], "Ethernet");
    EXPECT_EQ(f[1], "127.0.0.1");
    EXPECT_EQ(f[4].size(), 17u); // MAC address
    EXPECT_EQ(f[5], "XLQ3 #0001");
    EXPECT_EQ(f[6], "XLQ3");
    EXPECT_EQ(f[7], "0001");
    EXPECT_FALSE(f[8].empty()); // present, so that the record counts
    // The shipped file has no USB instrument, so the Ethernet-only search gives the same text.
    EXPECT_EQ(Find(true), text);
}

TEST_F(Vrfind_, TestTextErrorsAndSmallBuffers) {
    V.SetDiscoveryText(u"USB$2$$$$XLQ2 #9$XLQ2$9$0%Ethernet$10.0.0.2$$$$$$$");
    EXPECT_EQ(Find(false), "USB$2$$$$XLQ2 #9$XLQ2$9$0%Ethernet$10.0.0.2$$$$$$$");
    // The set error is returned by one search only; the second search succeeds again.
    V.SetDiscoveryError(-3);
    int32_t status = 0;
    Find(false, &status);
    EXPECT_EQ(status, -3);
    Find(false, &status);
    EXPECT_EQ(status, 0);
    char16_t msg[256];
    uint32_t size = 256;
    ASSERT_EQ(V.GetErrorMsg(-3, msg, &size), 0);
    EXPECT_EQ(Narrow(std::u16string(msg, size)), "no instrument at this address");
    std::u16string tiny(4, u'\0');
    // The override text is still in force and needs far more than four units, so the search must
    // refuse the buffer.
    uint32_t tinySize = 4;
    int32_t count = 0;
    EXPECT_LT(V.FindEChemDev(tiny.data(), &tinySize, &count), 0);
}

TEST_F(Vrfind_, NetworkSettingsAreCheckedBeforeTheyAreSent) {
    // The first call is the one valid form. The others fail for an address that is not listed, an
    // empty IP value, and keys in the wrong order.
    EXPECT_GE(V.SetConfig(u"127.0.0.1", u"IP%127.0.0.1$NM%255.0.0.0$GW%127.0.0.1$"), 0);
    EXPECT_LT(V.SetConfig(u"10.1.1.1", u"IP%127.0.0.1$NM%255.0.0.0$GW%127.0.0.1$"), 0);
    EXPECT_LT(V.SetConfig(u"127.0.0.1", u"IP%$NM%255.0.0.0$GW%127.0.0.1$"), 0);
    EXPECT_LT(V.SetConfig(u"127.0.0.1", u"NM%255.0.0.0$IP%1.2.3.4$GW%127.0.0.1$"), 0);
}

} // namespace
} // namespace lu::oem::test
