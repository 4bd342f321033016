#pragma once
// The rules of the hardware settings and recording options frames apart from their widgets: the bytes
// of the experiment's advanced parameters and recording options they move, the wiring warnings of a
// change of electrodes connection, and the leads of the cell connection drawing.
#include <cstdint>
#include <optional>
#include <string>

#include "datafiles/ExperimentSettingsRecords.h"

namespace lu::instruments {

// The list choices of the hardware settings as file codes; nullopt: the list is disabled (or, read
// back from the record, not stored: the list's default applies).
struct THardwareChoice {
    std::optional<int32_t> ElectConn;
    std::optional<int32_t> Filter;
    std::optional<int32_t> ChMode;
    std::optional<int32_t> Ulc;
};
// Bytes 3/4, 71/72, 73/74 and 75/76 of the advanced parameters.
void StoreHardwareChoice(const THardwareChoice& choice, datafiles::TAdvancedParams& record);
THardwareChoice StoredHardwareChoice(const datafiles::TAdvancedParams& record);

// The box shown when the electrodes connection applied changes from `from` to `to` (file codes); empty
// when none is due.
std::string WiringWarning(int32_t from, int32_t to);

// The extra recorded signals of the recording options (ticks and range limits in volts).
struct TRecordChoice {
    bool Ece = false, Ain1 = false, Ain2 = false, ExtControl = false, Control = false, Charge = false,
         IRange = false;
    float Ain1Min = 0, Ain1Max = 0, Ain2Min = 0, Ain2Max = 0, EceMin = 0, EceMax = 0;
};
void StoreRecordChoice(const TRecordChoice& choice, datafiles::TRecordOptions& block);
TRecordChoice StoredRecordChoice(const datafiles::TRecordOptions& block);

// The cell connection drawing of an electrodes connection code on a model.
struct TLead {
    std::string Text;
    uint32_t Colour = 0; // 0xRRGGBB
    bool Visible = true;
};
struct TCellDrawing {
    TLead WE, Ref1, CE, Ref3;
    std::string RefText;
    bool RefVisible = true;         // the reference label, its line, its arrow and the "REF" cell label
    bool CellLabelsVisible = false; // "WE", "REF", "CE" beside the cell
    bool EceMarksVisible = true;
    int EweArrowHeight = 25;
};
TCellDrawing CellConnectionDrawing(int32_t code, int32_t model);

} // namespace lu::instruments
