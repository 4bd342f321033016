#pragma once
// The open dialog of data files: the system's raw, processed and text data files and the text files
// of other vendors' instruments, several at a time. It starts in the folder given, else in the folder
// of the last choice (the program's data folder), with the filter of its last use selected; a choice
// made without a given folder becomes the remembered folder, and the filter chosen is remembered.
// The dialog goes through the platform's file-chooser service. Main thread only.
#include <string>
#include <vector>

#include "platform/FileChooserService.h"

namespace lu::datafiles {

// "Ondrix data files (*.KXR,*.KXP,*.KXT)|*.KXR;*.KXP;*.~KXP;*.KXT|..." ending "All files (*.*)|*.*".
extern const char* const kDataFileFilter;

// The request the dialog is shown with: no file name, the data-file filter with the remembered filter
// index, several files, read-only box hidden; initial folder = `folder`, else the remembered one.
platform::TOpenFileRequest OpenDataFileRequest(const std::string& folder);

// The filter index (1-based) that the last confirmed dialog left; 1 before any use.
// ResetOpenDataFileDialog brings back the state of a fresh program.
int RememberedDataFileFilter();
void ResetOpenDataFileDialog();

// Runs the dialog (with the program's open-dialog flag raised while it shows). True when the user
// chose files: `files` then holds their paths; false (files empty) when cancelled.
bool OpenDataFileDialog(const std::string& folder, std::vector<std::string>& files);

} // namespace lu::datafiles
