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
class QPrinter;
class QPushButton;

namespace lu::graphs {

class TSettingWin final : public QDialog {
public:
    explicit TSettingWin(QWidget* parent = nullptr);

    // One entry per distinct data file, in the same order as the combo's file names.
    std::vector<std::string> FilePaths;
    std::vector<std::string> PointCounts; // with digit separators
    // The path the user opened (the text file of data read through a temporary converted file): the
    // name the captions and messages give, and the folder of the text log.
    std::vector<std::string> UserPaths;
    bool ShowLog = true;

    // Empties the lists and the combo.
    void ClearFiles();
    // `userPath` empty: the data file itself.
    void AddFile(const std::string& path, const std::string& pointCount, const std::string& name,
                 const std::string& userPath = {});
    // Shows the file selected in the combo (nothing when the lists disagree).
    void cbFileNameClick();
    // The point counts of the listed files as the chart reads them now (a file being recorded grows while
    // the window is open): the selected file is shown again when its count changed, its text replaced
    // only when it reads otherwise (the reader keeps his place).
    void FollowPointCounts(const std::vector<std::string>& counts);
    void bCopyClick();
    // After the print dialog: PrintFile.
    void bPrintClick();
    // Prints the selected file's history, else its settings, through the printer layout of the
    // settings listings, else the memo's lines in the same layout, page after page. False, with
    // "Printing failed !", when the printer took no document or lost a page.
    bool PrintFile(QPrinter& printer);

    QComboBox* cbFileName = nullptr;
    QLabel* lInfo = nullptr;
    QPlainTextEdit* Memo = nullptr;

private:
    // The selected index, or -1 when nothing is selected or the lists disagree.
    int SelectedFile() const;
    // Shows the selected file; `again`: the memo keeps its text (and place) when the file reads the same.
    void ShowSelectedFile(bool again);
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
