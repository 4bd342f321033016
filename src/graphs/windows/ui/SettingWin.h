#pragma once
// The settings, LOG and comments viewer ("Settings"): for the data files of a chart's traces, the
// history of each file (its LOG: run information, initial settings and every change), else its
// settings description, followed by its comments; the text is copied or printed.
#include <QDialog>
#include <string>
#include <vector>

#include "foundation/GlobalTables.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lu::graphs {

class TSettingWin final : public QDialog {
public:
    explicit TSettingWin(QWidget* parent = nullptr);

    // One entry per distinct data file, in the same order as the combo's file names.
    std::vector<std::string> FilePaths;
    std::vector<std::string> PointCounts; // with digit separators
    bool ShowLog = true;

    // Empties the two lists and the combo.
    void ClearFiles();
    void AddFile(const std::string& path, const std::string& pointCount, const std::string& name);
    // Shows the file selected in the combo (nothing when the lists disagree).
    void cbFileNameClick();
    void bCopyClick();
    void bPrintClick();

    QComboBox* cbFileName = nullptr;
    QLabel* lInfo = nullptr;
    QPlainTextEdit* Memo = nullptr;

private:
    // Writes the selected file's history (else settings, else memo lines) to the printer.
    bool PrintFile(int index);
};

// The history of a data file as lines: its LOG module, else the text log (".kxl") beside the raw file
// (for a processed ".kxp" file that a channel is processing, beside that channel's raw file), else the
// settings description. False when none could be written.
bool RenderFileHistory(const foundation::TDataFileRec& file, std::vector<std::string>& lines);
// The history alone (LOG module, else the text log beside `textLogBase` with the extension ".kxl").
bool RenderFileLog(const std::string& dataFile, const std::string& textLogBase,
                   std::vector<std::string>& lines);
// "General Comments : " and the file's comment; false when the comments cannot be read.
bool WriteFileComments(const std::string& dataFile, std::vector<std::string>& lines);

} // namespace lu::graphs
