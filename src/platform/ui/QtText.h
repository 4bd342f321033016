#pragma once
// The window boundary: Windows-1252 byte strings to QString and back.
#include <QString>
#include <string>
#include <string_view>

class QLineEdit;
class QWidget;

namespace lu::platform {

QString FromWin1252(const std::string& text);
// A message's text (Windows-1252, with the paths it quotes as the file system names them: MessageTextToUtf8):
// what message boxes, the debug lines and the clipboard show.
QString FromMessageText(const std::string& text);
// Characters without a Windows-1252 byte become '?'.
std::string ToWin1252(const QString& text);

// A name of the file system (a path, a file's or folder's name: the system's bytes) as a window shows it:
// its characters as they are, a byte that starts none marked "\xE9" (platform::NameAsShown). ToFileName gives
// back the name a shown or typed text stands for (platform::NameOfShown).
QString FromFileName(std::string_view name);
std::string ToFileName(const QString& shown);
// A line edit that shows a path keeps the path's bytes beside its text: FileNameOf gives them back while the
// text is the one shown, else the name the text typed over it stands for.
void SetFileNameText(QLineEdit* edit, const std::string& name);
std::string FileNameOf(const QLineEdit* edit);

// Qt's file dialogs list and open only paths that are UTF-8. DialogPath gives a dialog a path as it can
// take it: the path itself, else (a folder or file whose path is not UTF-8) the nearest folder above it that
// it can. DialogAnswer gives back what a dialog answered as the file system names it; a name the dialog
// was given to show first (`given`: its path, as DialogPath's argument) and answered as it was shown comes
// back as its own bytes, and a path typed as the windows show names ("Donn\xE9es/cv.kxr", which the dialog
// cannot list) as the bytes it marks, unless the path as typed is there itself.
QString DialogPath(const std::string& path);
std::string DialogAnswer(const QString& chosen, const std::string& given = std::string());

// Every label under `root` (itself included) shows its text as written: variable names such as "<I>"
// are names, not markup. Labels made later are not touched.
void PlainTextLabels(QWidget* root);

} // namespace lu::platform
