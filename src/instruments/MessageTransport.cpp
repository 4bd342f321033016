#include "instruments/MessageTransport.h"

namespace lu::instruments {
namespace {

// 1 to 3 decimal digits worth 0..255; -1 otherwise.
int ParsePart(const std::string& part) {
    if (part.empty() || part.size() > 3) return -1;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value <= 255 ? value : -1;
}

} // namespace

bool IsIPAddressValid(const std::string& address) {
    if (address.empty() || address.size() > 15) return false;
    std::string rest = address;
    for (int i = 0; i < 3; ++i) {
        const size_t dot = rest.find('.');
        if (dot == std::string::npos || dot < 1 || dot > 3) return false;
        if (ParsePart(rest.substr(0, dot)) < 0) return false;
        rest.erase(0, dot + 1);
    }
    return rest.find('.') == std::string::npos && ParsePart(rest) >= 0;
}

bool IsDirectLinkOpen() {
    return false;
}

bool SendMessageWithAck(const void*, uint32_t) {
    return IsDirectLinkOpen() && false;
}

bool SendCellCharacteristics(int32_t, const void*, const void*) {
    return SendMessageWithAck(nullptr, 0);
}

} // namespace lu::instruments
