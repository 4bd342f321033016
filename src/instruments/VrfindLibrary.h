#pragma once
// The binding of the instrument discovery library: the file "libvrfind.so" of the OEM folder, loaded
// by the discovery panel when it is created and released with it. Four entry points are bound by
// name; a missing one stays empty (the panel then reports the library as incompatible, or disables
// the network settings). Texts cross the library as zero-terminated UTF-16 and are Windows-1252 here.
#include <cstdint>
#include <string>

#include "platform/DynamicLibrary.h"
#include "vrfind.h"

namespace lu::instruments {

inline constexpr const char* kVrfindFileName = "libvrfind.so";
inline constexpr const char* kVrfindNotFoundText = "libvrfind.so: file not found.";
inline constexpr const char* kVrfindIncompatibleText = "libvrfind.so: incompatible file, functions missing.";
// Buffer sizes the library is given, in UTF-16 units.
inline constexpr uint32_t kVrfindListSize = 5120;
inline constexpr uint32_t kVrfindErrorTextSize = 256;

class TVrfindLibrary {
public:
    // Releases a library already held, loads <oemFolder>libvrfind.so and binds the four entry
    // points. True only when the file loaded and all four were found; a missing file leaves nothing
    // held. Never throws.
    bool Load(const std::string& oemFolder);
    void Release();

    bool IsLoaded() const { return Library.IsOpen(); }
    // What the discovery needs: both find routines and the error texts.
    bool CanDiscover() const { return FindEChemDev && FindEChemEthDev && GetErrorMsg; }
    bool CanSetConfig() const { return SetConfig != nullptr; }

    // Runs a discovery (USB and Ethernet when `all`, else Ethernet only). On success (status >= 0)
    // `text` holds the records; otherwise `text` holds the library's error text, or one of the two
    // texts above when the library is missing or incompatible (status then -1). The text read back is
    // bounded by the buffer whatever the library writes.
    int32_t Discover(bool all, std::string& text) const;
    // Writes a network configuration ("IP%...$NM%...$GW%...$") into the instrument at currentIp.
    // Status >= 0 on success; otherwise `error` holds the library's text.
    int32_t WriteConfig(const std::string& currentIp, const std::string& config, std::string& error) const;
    // The library's text of a status code (at most 255 characters); empty when it cannot be had.
    std::string ErrorText(int32_t code) const;

    TVr_FindEChemDev FindEChemDev = nullptr;
    TVr_FindEChemEthDev FindEChemEthDev = nullptr;
    TVr_SetConfig SetConfig = nullptr;
    TVr_FindGetErrorMsg GetErrorMsg = nullptr;

private:
    platform::TDynamicLibrary Library;
};

// Conversions at the library boundary. Characters without a Windows-1252 byte become '?'; reading
// stops at the first zero or at `capacity` units, whichever comes first.
std::string Utf16ToWin1252(const char16_t* text, size_t capacity);
std::u16string Win1252ToUtf16(const std::string& text);

} // namespace lu::instruments
