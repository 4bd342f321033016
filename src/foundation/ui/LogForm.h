#pragma once
// The log window ("Messages File"): the entries of the application log in a list, saved as text.
#include <QDialog>
#include <string>

class QTreeWidget;

namespace lu::foundation {

class TfLOGform : public QDialog {
public:
    explicit TfLOGform(QWidget* parent = nullptr);
    // One row per entry of the application log: time, then kind and text.
    void Fill();
    // Writes one line per row, "[<time>] <kind> > <text>" CR LF, Windows-1252. False when the file
    // cannot be written, with the system's reason in `reason`, or is the application log itself (under
    // any name that reaches it).
    bool SaveToFile(const std::string& path, std::string* reason = nullptr) const;

private:
    void Save();
    QTreeWidget* ListViewLog = nullptr;
};

// Shows the log window modally; the caption is Title when not empty, else "Messages File".
void ShowLogWindow(const std::string& title);

} // namespace lu::foundation
