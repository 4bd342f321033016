#pragma once
// The window boundary: Windows-1252 byte strings to QString and back.
#include <QString>
#include <string>

class QWidget;

namespace lu::platform {

QString FromWin1252(const std::string& text);
// A message's text (Windows-1252, with the paths it quotes as the file system names them: MessageTextToUtf8):
// what message boxes, the debug lines and the clipboard show.
QString FromMessageText(const std::string& text);
// Characters without a Windows-1252 byte become '?'.
std::string ToWin1252(const QString& text);

// Every label under `root` (itself included) shows its text as written: variable names such as "<I>"
// are names, not markup. Labels made later are not touched.
void PlainTextLabels(QWidget* root);

} // namespace lu::platform
