/*
 * Binds the discovery library at run time and wraps its calls so that callers see Windows-1252
 * strings and status codes. Loading looks up the entry points and releasing clears them; discovery
 * and configuration check the pointers they need and give -1 with a text when one is absent. Texts
 * from the library arrive in zero-filled UTF-16 buffers and are converted with a fixed limit on
 * the units read.
 */
#include "instruments/VrfindLibrary.h"

#include "platform/Win1252.h"

#include <vector>

namespace lu::instruments {

std::string Utf16ToWin1252(const char16_t* text, size_t capacity) {
    std::string out;
    if (!text) return out;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
        char32_t c = text[i];
        // A surrogate pair is joined into one character, so it gives one '?' and not two: D83D
        // DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. The bound on i + 1 keeps the look-ahead
        // inside the buffer.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < capacity && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        const int b = platform::UnicodeToWin1252(c);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::u16string Win1252ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (unsigned char b : text)
        out.push_back(static_cast<char16_t>(platform::Win1252ToUnicode(b))); // all below 0x10000
    return out;
}

bool TVrfindLibrary::Load(const std::string& oemFolder) {
    Release();
    if (!Library.Open(oemFolder + kVrfindFileName)) return false;
    FindEChemDev = Library.Entry<TVr_FindEChemDev>("Vr_FindEChemDev");
    FindEChemEthDev = Library.Entry<TVr_FindEChemEthDev>("Vr_FindEChemEthDev");
    SetConfig = Library.Entry<TVr_SetConfig>("Vr_SetConfig");
    GetErrorMsg = Library.Entry<TVr_FindGetErrorMsg>("Vr_GetErrorMsg");
    // On false the file may still be open; IsLoaded then lets the later calls tell an incompatible
    // library from a missing one.
    return CanDiscover() && CanSetConfig();
}

void TVrfindLibrary::Release() {
    // Cleared before the library closes, since the pointers lead into its code.
    FindEChemDev = nullptr;
    FindEChemEthDev = nullptr;
    SetConfig = nullptr;
    GetErrorMsg = nullptr;
    Library.Close();
}

std::string TVrfindLibrary::ErrorText(int32_t code) const {
    if (!GetErrorMsg) return {};
    std::vector<char16_t> buf(kVrfindErrorTextSize + 1, 0);
    uint32_t size = kVrfindErrorTextSize;
    GetErrorMsg(code, buf.data(), &size);
    return Utf16ToWin1252(buf.data(), kVrfindErrorTextSize).substr(0, 255);
}

int32_t TVrfindLibrary::Discover(bool all, std::string& text) const {
    text.clear();
    if (!IsLoaded()) {
        text = kVrfindNotFoundText;
        return -1;
    }
    if (!CanDiscover()) {
        text = kVrfindIncompatibleText;
        return -1;
    }
    // One unit more than announced, so the text ends even if the library fills every unit.
    std::vector<char16_t> buf(kVrfindListSize + 1, 0);
    uint32_t size = kVrfindListSize;
    int32_t count = 0;
    const int32_t status = (all ? FindEChemDev : FindEChemEthDev)(buf.data(), &size, &count);
    if (status < 0) {
        text = ErrorText(status);
        return status;
    }
    text = Utf16ToWin1252(buf.data(), kVrfindListSize);
    return status;
}

int32_t TVrfindLibrary::WriteConfig(const std::string& currentIp, const std::string& config,
                                    std::string& error) const {
    error.clear();
    // Only this entry point is needed, so a configuration can be written even when discovery is
    // unavailable.
    if (!SetConfig) {
        error = IsLoaded() ? kVrfindIncompatibleText : kVrfindNotFoundText;
        return -1;
    }
    const std::u16string ip = Win1252ToUtf16(currentIp);
    const std::u16string cfg = Win1252ToUtf16(config);
    const int32_t status = SetConfig(ip.c_str(), cfg.c_str());
    if (status < 0) error = ErrorText(status);
    return status;
}

} // namespace lu::instruments
