#pragma once
// The window boundary: Windows-1252 byte strings to QString and back.
#include <QString>
#include <string>

namespace lu::platform {

QString FromWin1252(const std::string& text);
// Characters without a Windows-1252 byte become '?'.
std::string ToWin1252(const QString& text);

} // namespace lu::platform
