#pragma once
// The settings description of a data file: the lines that tell how it was recorded (channel,
// instrument, cell, limits, recording options, external device, custom units and the technique's
// parameters) and every change made during the run. The text data file carries it at its head and the
// settings reader reads it back, so every label, separator and number form below is a file format.
//
// Lines go to a printer, a memo's list, a file or a string through WriteSettingsLine; numbers use the
// program's decimal separator. Main thread only.
#include <string>
#include <vector>

#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/LogHistory.h"
#include "datafiles/ParamValueTexts.h"
#include "datafiles/SettingsModule.h"

namespace lu::catalogue {
struct TTechniqueTables;
}

namespace lu::textio {

// The highest amplifier code a description names, and the amplifier that doubles the compliance span.
inline constexpr int kMaxAmplifierCode = 26;
inline constexpr uint8_t kHighCurrentAmplifier = 6;

using datafiles::TSettingsOutput;

using datafiles::ISettingsDocument;

// The lines of a memo (the list target): opening empties them.
class TLinesTarget : public datafiles::ISettingsLineTarget, public ISettingsDocument {
public:
    bool Write(int, int&, int, const std::string& line) override {
        Lines.push_back(line);
        return true;
    }
    bool Open(int&, int&) override {
        Lines.clear();
        return true;
    }
    std::vector<std::string> Lines;
};

// The run channel record of the LOG module (its first 54 bytes).
struct TRunChannelInfo {
    enum : size_t { oChannel = 0, oGroupFlags = 1, oUserName = 17, oGroupKind = 49, oSerial = 50 };
    static constexpr size_t kUserNameCapacity = 31;
};
// The run record of the LOG module (its first 407 bytes).
struct TRunRecord {
    enum : size_t {
        oStart = 0, // date-time double
        oPath = 8,  // string[255]
        oHost = 264,
        oAddress = 315, // string[50] each
        oSoftware = 366,
        oServer = 373,
        oInterpreter = 380, // string[6] each
        oChannels = 387,
        oTimeBase = 388,
        oModel = 389,
        oSerial = 390, // string[16]
    };
};
// The acquisition start of a run record (TDateTime).
double RunStartTime(const datafiles::TRunInfoRecord& run);

// The techniques recorded with the fine time base and the Ece and analog-input ranges.
bool IsFineTimeTechnique(int expCode);

// Opens the target: x, y and the line height start at 0; a document target opens (printer margins,
// memo emptied); a file is created (its folder made one level deep) with the header and an empty line
// when a header is given. False when the folder or the file cannot be made.
bool OpenSettingsTarget(TSettingsOutput& out, const std::string& outputFileName, const std::string* header);
// Closes the file; ends the printer's document when `endDoc` is set.
void CloseSettingsTarget(TSettingsOutput& out, bool endDoc);

// The short form of a data file's settings; the target is opened and closed here.
bool WriteSettingsDescription(const catalogue::TTechniqueTables& tables, TSettingsOutput& out,
                              const std::string& outputFileName, const datafiles::TFileSettings& settings,
                              bool endDoc);
// The full form: the run information, then the settings. A file target is created with the header and
// closed at the end; a printer document stays open for the change entries. True only when every line,
// the parameter table included, was written.
bool WriteRunInfo(const catalogue::TTechniqueTables& tables, TSettingsOutput& out, const std::string& header,
                  const std::string& outputFileName, const datafiles::TLogHead& head,
                  const datafiles::TExtDevConfig& extDevice,
                  const datafiles::TTextIDstrDynArray& customUnits);
// One change entry when anything differs (IR compensation, cell, averaging, parameters); true also when
// nothing was written. A file target is reopened and appended to.
bool WriteSettingsChange(const catalogue::TTechniqueTables& tables, TSettingsOutput& out, int modelCode,
                         const datafiles::TLogChange& previous, const datafiles::TLogChange& change,
                         int expCode, const std::string& outputFileName);
// A change entry of the cell characteristics alone.
bool WriteCellCharChange(TSettingsOutput& out, int modelCode, const datafiles::TCellCharacteristics& previous,
                         const datafiles::TCellCharacteristics& cell, double changeDate,
                         const std::string& outputFileName);

// The short form of the named data file's settings; false and nothing written when they cannot be
// loaded.
bool WriteFileSettings(const catalogue::TTechniqueTables& tables, TSettingsOutput& out,
                       const std::string& dataFileName, const std::string& outputFileName, bool endDoc);
// "General Comments : " and the file's comment; false and nothing written when it cannot be read.
bool WriteFileComments(TSettingsOutput& out, const std::string& dataFileName,
                       const std::string& outputFileName, bool alreadyOpen, bool endDoc);
bool WriteCommentsText(TSettingsOutput& out, const std::string& outputFileName, bool alreadyOpen,
                       const std::string& comment, bool endDoc);
// The custom units block ("Custom units :" ...); nothing for none.
bool WriteCustomUnits(TSettingsOutput& out, bool leadingEmptyLine,
                      const datafiles::TTextIDstrDynArray& units);

// The settings history writer of the log renderer: the full form to the output, then the change
// entries. The external device and custom units come from the data file, the rest from the log.
class TSettingsHistoryWriter : public datafiles::ISettingsHistoryWriter {
public:
    // `tables` (the technique names and parameter layouts) must outlive the writer.
    TSettingsHistoryWriter(const catalogue::TTechniqueTables& tables, TSettingsOutput& out,
                           std::string header, std::string outputFileName, datafiles::TExtDevConfig extDevice,
                           datafiles::TTextIDstrDynArray customUnits);
    bool WriteRunInfo(const datafiles::TLogHead& head) override;
    bool WriteSettingsChange(const datafiles::TLogChange& previous, const datafiles::TLogChange& change,
                             int expCode) override;
    // Shown in its place on the screen and on paper; a file gets no line of it (its writer tells the user).
    bool WriteUnreadChange(const std::string& why) override;
    void EndDocument() override;

    // The run record of the head written (acquisition start, instrument model).
    datafiles::TRunInfoRecord RunRecord;
    bool HeadWritten = false;
    std::string FirstUnreadChange; // why the first change passed over was not read; empty when none

private:
    const catalogue::TTechniqueTables& Tables;
    TSettingsOutput& Out;
    std::string Header, OutputFileName;
    datafiles::TExtDevConfig ExtDevice;
    datafiles::TTextIDstrDynArray CustomUnits;
};

// Comparisons.
bool AveragingDiffers(const datafiles::TInstrumentBlock& a, const datafiles::TInstrumentBlock& b);
bool ParamBlocksDiffer(const datafiles::TParamBlock& a, const datafiles::TParamBlock& b);
bool SameIRCompensation(const datafiles::TIRCompensation& a, const datafiles::TIRCompensation& b);
// The charge in mA.h for a change of 1 in x; false when it cannot be computed.
bool CalcChargePerX(const datafiles::TCellCharacteristics& cell, double& charge);

// Tokens shared with the settings reader.
std::string MinMaxText(int comparison); // "min" for 1, else "max"
bool IsMinText(const std::string& text);
bool IsEachLinkedText(const std::string& text);

} // namespace lu::textio
