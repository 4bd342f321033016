// The discovery library: lists the simulated network (and USB) instruments of simulated-instruments.ini.
#define VRFIND_BUILDING
#include "../include/vrfind.h"

#include "../common/SimulatedInstruments.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Guards the three test-control variables below. It is not recursive: Find and Vr_SetConfig hold
// it while they call the helpers, so the helpers must not lock it.
std::mutex GMutex;
// Without a value the instruments' file is listed. An empty string is a value too and stands for a
// search that finds nothing.
std::optional<std::u16string> GOverride;
// A negative value is returned by the next search and then cleared; zero or a positive value has
// no effect.
int32_t GNextError = 0;
// Test control: the library fills the caller's buffers to their last unit without a terminator (a text
// longer than the buffer is cut there and still reported as a success).
bool GUnterminated = false;

// The step through unsigned char keeps bytes from 0x80 up at 0x80 to 0xFF; a signed char would be
// extended to 0xFF80 and above.
std::u16string Widen(const std::string& s) {
    std::u16string out;
    for (const char c : s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// Reads up to the terminator or max units, whichever comes first. A null pointer gives an empty
// string, and units above 0xFF become a question mark.
std::string Narrow(const char16_t* s, size_t max) {
    std::string out;
    for (size_t i = 0; s && i < max && s[i] != 0; ++i)
        out.push_back(s[i] < 0x100 ? static_cast<char>(s[i]) : '?');
    return out;
}

std::vector<lu::vqc::TSimInstrumentConfig> Instruments() {
    // The address of a function in this library is what leads to the library's own folder,
    // whatever program has loaded it.
    const std::string folder = lu::vqc::FolderOfAddress(reinterpret_cast<const void*>(&Vr_FindEChemDev));
    return lu::vqc::ReadSimulatedInstruments(lu::vqc::SimulatedInstrumentsFile(folder));
}

bool IsUsb(const std::string& address) {
    return address.rfind("USB", 0) == 0;
}

// Nine "$" fields per record (the last one never empty, so that it is counted), records joined by "%".
std::u16string Listing(bool withUsb, int32_t& count) {
    std::string text;
    count = 0;
    for (const auto& c : Instruments()) {
        const bool usb = IsUsb(c.Address);
        if (usb && !withUsb) continue;
        const std::string name = lu::vqc::ModelName(c.Model);
        // A USB record leaves gateway, netmask and MAC empty, so the name is field 5 in both
        // kinds: USB2 gives "USB$2$$$$" before it.
        std::string record =
            usb ? "USB$" + c.Address.substr(3) + "$$$$"
                : "Ethernet$" + c.Address + "$" + c.Gateway + "$" + c.Netmask + "$" + c.MAC + "$";
        record += name + " #" + c.Serial + "$" + name + "$" + c.Serial + "$0";
        // The separator goes before each record but the first, so the text has no trailing "%" and
        // the count equals separators plus one.
        if (count++ > 0) text += "%";
        text += record;
    }
    return Widen(text);
}

// On entry *size is the buffer's capacity in units; on success it becomes the text length without
// the terminator. The arguments are checked before the pending error, so an invalid call does not
// use that error up.
int32_t Find(bool withUsb, char16_t* buf, uint32_t* size, int32_t* count) {
    std::lock_guard lock(GMutex);
    if (!buf || !size || !count) return VRFIND_ERR_INVALID_ARGUMENT;
    if (GNextError < 0) {
        const int32_t e = GNextError;
        GNextError = 0;
        return e;
    }
    int32_t n = 0;
    std::u16string text;
    if (GOverride) {
        // An override is returned as it stands for both kinds of search; withUsb does not filter
        // it. Its count is the number of "%" plus one, or 0 for an empty text.
        text = *GOverride;
        n = text.empty() ? 0 : 1;
        for (const char16_t c : text)
            n += c == u'%';
    } else {
        text = Listing(withUsb, n);
    }
    if (GUnterminated && *size > 0) {
        // The size reported is the length of the whole text, so it can be larger than the number
        // of units written.
        text.copy(buf, std::min<size_t>(text.size(), *size));
        *size = static_cast<uint32_t>(text.size());
        *count = n;
        return 0;
    }
    // The terminator needs a unit of its own: a text of 10 units needs a buffer of 11. On this
    // error the buffer, size and count are left untouched.
    if (*size == 0 || text.size() + 1 > *size) return VRFIND_ERR_BUFFER_TOO_SMALL;
    text.copy(buf, text.size());
    buf[text.size()] = 0;
    *size = static_cast<uint32_t>(text.size());
    *count = n;
    return 0;
}

} // namespace

extern "C" {

int32_t Vr_FindEChemDev(char16_t* buf, uint32_t* size, int32_t* count) {
    return Find(true, buf, size, count);
}

int32_t Vr_FindEChemEthDev(char16_t* buf, uint32_t* size, int32_t* count) {
    return Find(false, buf, size, count);
}

// Checks the address and then the form of the settings, and returns the outcome. Nothing is
// stored, so later searches still list the file's values.
int32_t Vr_SetConfig(const char16_t* currentIp, const char16_t* cfg) {
    std::lock_guard lock(GMutex);
    if (!currentIp || !cfg) return VRFIND_ERR_INVALID_ARGUMENT;
    const std::string ip = Narrow(currentIp, 255);
    bool known = false;
    // USB instruments are left out because their address field is not a network address.
    for (const auto& c : Instruments())
        known = known || (!IsUsb(c.Address) && c.Address == ip);
    if (!known) return VRFIND_ERR_NO_DEVICE;
    const std::string text = Narrow(cfg, 1024);
    // "IP%<a>$NM%<m>$GW%<g>$": the three keys, in this order, each with a value.
    size_t pos = 0;
    for (const char* key : {"IP%", "NM%", "GW%"}) {
        if (text.compare(pos, 3, key) != 0) return VRFIND_ERR_INVALID_CONFIG;
        const size_t end = text.find('$', pos + 3);
        if (end == std::string::npos || end == pos + 3) return VRFIND_ERR_INVALID_CONFIG;
        pos = end + 1;
    }
    // Text left over after the third "$" makes the settings invalid.
    return pos == text.size() ? 0 : VRFIND_ERR_INVALID_CONFIG;
}

int32_t Vr_GetErrorMsg(int32_t code, char16_t* buf, uint32_t* size) {
    if (!buf || !size || *size == 0) return VRFIND_ERR_INVALID_ARGUMENT;
    std::string text;
    switch (code) {
    case VRFIND_ERR_BUFFER_TOO_SMALL:
        text = "buffer too small";
        break;
    case VRFIND_ERR_INVALID_ARGUMENT:
        text = "invalid argument";
        break;
    case VRFIND_ERR_NO_DEVICE:
        text = "no instrument at this address";
        break;
    case VRFIND_ERR_INVALID_CONFIG:
        text = "invalid network configuration";
        break;
    default:
        text = code >= 0 ? "no error" : "unknown error (" + std::to_string(code) + ")";
        break;
    }
    std::u16string w = Widen(text);
    // The flag is copied under the lock, which is released before the text is written out.
    bool unterminated = false;
    {
        std::lock_guard lock(GMutex);
        unterminated = GUnterminated;
    }
    // Each case above gives a text that is not empty, so the doubling is sure to reach the buffer
    // size. *size stays as it was, since that many units are filled.
    if (unterminated) {
        // Every unit filled, no terminator: the text repeated up to the buffer's end.
        while (w.size() < *size)
            w += w;
        w.copy(buf, *size);
        return 0;
    }
    // Unlike a listing, a message that is too long is cut and still succeeds: a buffer of 10 units
    // takes 9 characters and the terminator.
    const size_t n = std::min<size_t>(w.size(), *size - 1);
    w.copy(buf, n);
    buf[n] = 0;
    *size = static_cast<uint32_t>(n);
    return 0;
}

void SimCtl_SetDiscoveryText(const char16_t* text) {
    std::lock_guard lock(GMutex);
    if (!text) {
        GOverride.reset();
        return;
    }
    // The text is copied, up to 65536 units, so the caller may release its buffer after the call.
    std::u16string s;
    for (size_t i = 0; text[i] != 0 && i < 65536; ++i)
        s.push_back(text[i]);
    GOverride = s;
}

void SimCtl_SetDiscoveryUnterminated(int32_t on) {
    std::lock_guard lock(GMutex);
    GUnterminated = on != 0;
}

void SimCtl_SetDiscoveryError(int32_t errorCode) {
    std::lock_guard lock(GMutex);
    GNextError = errorCode;
}

} // extern "C"
