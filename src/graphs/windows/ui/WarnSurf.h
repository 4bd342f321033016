#pragma once
// The surface and mass editor ("Edit parameters"): corrects the electrode surface area and the
// characteristic mass of one data file. The new values take effect at once in the file's record (and
// for the rest of the session in every trace that reads the file again) and are written into the
// data file's cell characteristics when the file can take them.
#include <QDialog>
#include <string>

#include "foundation/GlobalTables.h"

class QComboBox;
class QPlainTextEdit;

namespace lu::foundation {
class TNumEdit;
}

namespace lu::graphs {

// What became of the data file when new values were applied.
enum class ECellCharWrite {
    Written,   // the settings module (and the LOG) now hold the values
    Unchanged, // the file already held them
    Running,   // the file is being recorded: not changed
    Failed,    // the file cannot take them (older layout, damaged, missing or locked): not changed
};

class TfWarnSufMassWin final : public QDialog {
public:
    explicit TfWarnSufMassWin(QWidget* parent = nullptr);

    // Fills the dialog for the file of a record; without a record, or when neither the file the user
    // opened nor the data file exists, says so and remembers nothing (OK then changes nothing).
    bool EditCellCharacteristics(foundation::TDataFileRec* file);
    foundation::TDataFileRec* EditedFile() const { return Edited; }
    // What OK did to the data file (Unchanged until OK applied values).
    ECellCharWrite WriteOutcome() const { return Outcome; }

private:
    void btnOKClick();

    foundation::TDataFileRec* Edited = nullptr;
    ECellCharWrite Outcome = ECellCharWrite::Unchanged;
    QPlainTextEdit* mmoFileName = nullptr;
    foundation::TNumEdit* neSurfaceArea = nullptr;
    foundation::TNumEdit* neCharacteristicMass = nullptr;
    QComboBox* cmboSurfAreaUnit = nullptr;
    QComboBox* cmboCharacteristicMassUnit = nullptr;
};

// Gives the record the values (both "set" flags raised; a unit index of -1 keeps the stored unit) and
// writes them into the data file when it is not being recorded and does not hold them already.
ECellCharWrite UpdateCellCharacteristics(foundation::TDataFileRec& file, int surfaceUnit, int massUnit,
                                         float mass, float area);

// The editor for a record, shown modally (through GraphWinServices().SurfaceMassModal when bound);
// true when OK changed the surface, the mass or one of their units. A file that could not take the
// values is reported once.
bool EditSurfaceMass(foundation::TDataFileRec& file);
// The message of a command that has no file to edit.
void ReportNoCellCharFile();

// Shows the editor, after the current event, for each file that a rebuild found without a surface
// or mass (TakeSurfaceMassRequests), on a trace of that file in the open graph windows; the chart
// rebuilds its traces of the file when values changed.
void QueueSurfaceMassRequests();

} // namespace lu::graphs
