#pragma once
// The settings description read back from the head of a text data file or a text log: the file's
// first line, the technique line, then every block of the description into the settings records a
// modular data file carries, and last the technique parameter table. The reader is sequential: every
// item is tried on the current line in a fixed order; an item that matches consumes its line, one that
// does not leaves it for the next item. A text log's change entries ("Modify on : ") are read one at a
// time after the description. Nothing here throws; a value that does not convert fails the read.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/LogHistory.h"
#include "datafiles/SettingsModule.h"
#include "textio/ParamTextReader.h"
#include "textio/SettingsDescription.h"

namespace lu::textio {

// Results of CheckSettingsHeader.
enum ESettingsHeader : int {
    shOk = 0,
    shSettingsFile = 1, // an experiment settings file, which is not read as a description
    shFailed = 2,
};

// The experiment code of a technique's long name (older spellings first, then the current names of
// codes 1 to 134, whole line, with case); false when none is equal.
bool TechniqueNameToExpCode(const std::string& line, int16_t& expCode);

// Opens `fileName` into `source` and checks its first line: "ONDRIX LUVENOR SETTING FILE" (any case)
// gives shSettingsFile; otherwise it must equal `header1` or `header2` in any case. With `skipLine` the
// next line is read and ignored. With `withTechnique` the next non-empty line must name the technique
// and a line must follow it (a Pause description may end with its name); without it the code is 0.
// The handle stays in `source` for the caller to close, whatever the result.
int CheckSettingsHeader(TTextLineSource& source, const std::string& fileName, const std::string& header1,
                        const std::string& header2, bool skipLine, bool withTechnique, int16_t& expCode);

// The item lines of a description, matched on their first 255 characters. A label-value line: the line
// begins with `label` and ends with `suffix` (an empty suffix always matches); `value` gets the text
// between. False (value untouched) otherwise.
bool ParseLabelValue(const std::string& line, const std::string& label, const std::string& suffix,
                     std::string& value);
// Two values: the line begins with `label`, ends with `suffix` (when given) and holds `separator`
// after the label; the separator's last occurrence before the suffix splits the two values.
bool ParseTwoLabelValues(const std::string& line, const std::string& label, const std::string& separator,
                         const std::string& suffix, std::string& value1, std::string& value2);
// Three values: `label1` begins the line, then the first `label2` after it and the first `label3`
// after that (starting before the last character); the third value runs to the end of the line.
bool ParseThreeLabelValues(const std::string& line, const std::string& label1, const std::string& label2,
                           const std::string& label3, std::string& value1, std::string& value2,
                           std::string& value3);

// A value converted by its type code (the parameter type codes of the technique tables, and 8 for a
// text): integer types go to Int (8-bit ones keep their low 8 bits), number types to Real ("." and ","
// both read as the decimal separator), date-time types (7 and 17: "mm/dd/yyyy hh:nn:ss" by fixed
// columns, a column that is not a number counting as 0) to Real in days, texts to Text.
struct TTypedValue {
    int64_t Int = 0;
    double Real = 0;
    std::string Text;
};
inline constexpr int kTextValueType = 8;
// False when the text does not convert; an unknown type code shows the "GetStrToType() : unknown
// VarType value" message and gives false.
bool GetStrToType(const std::string& text, int typeCode, TTypedValue& value);

// Everything a settings description gives.
struct TSettingsText {
    int16_t ExpCode = 0;
    datafiles::TLogRecord RunChannel;    // channel, group flags, user, group kind, serial (TRunChannelInfo)
    datafiles::TRunInfoRecord RunRecord; // start, path, host, address, versions, model... (TRunRecord)
    datafiles::TAdvancedParams AdvParams;
    datafiles::TIRCompensation IRComp;
    datafiles::TCellCharacteristics CellChar;
    datafiles::TRecordOptions RecordOptions;
    datafiles::TInstrumentBlock RunOptions;
    datafiles::TParamBlock Params;
    datafiles::TExtDevConfig ExtDevice;
    datafiles::TTextIDstrDynArray CustomUnits;
    bool ModelKnown = false;  // a "Device : " line named a known model
    bool AmpKnown = false;    // a "Current amplifier : " line, or a software version of 6.90 or later
    std::string BadValueLine; // the line of the first value that did not convert (empty when none)

    int ModelCode() const { return RunRecord.U8(TRunRecord::oModel); }
    // The instrument of the run, as the parameter table reader needs it.
    TRunInstrument Instrument() const;
    // The records as a LOG module's head and as a modular file's settings.
    datafiles::TLogHead LogHead() const;
    datafiles::TFileSettings FileSettings() const;
};

// Reads the description of `fileName` into `settings`: the first line must be `header1` or `header2`
// (any case; "ONDRIX LUVENOR SETTING FILE" is refused), `skipLine` passes over the line after it. Where
// several techniques carry the long name of the technique line (an own technique and the older one it
// succeeds), the technique is the first of them whose parameter table the description holds.
// The file stays open in `source` for the caller to close, positioned on the first line after the
// parameter table. True when the whole description and the parameter table were read.
bool ReadSettingsText(TTextLineSource& source, const std::string& fileName, const std::string& header1,
                      const std::string& header2, bool skipLine, TSettingsText& settings);
// The same for a whole file whose first line tells its kind: a text log ("Ondrix LOG FILE" or "XLQ LOG
// FILE") or a text data file ("Ondrix ASCII FILE" or "XLQ ASCII FILE", its header line count skipped).
// The file is closed on return.
bool ReadSettingsFile(const std::string& fileName, TSettingsText& settings);

// Reads the next change entry from the current line on: lines are passed over until a "Modify on : "
// line (with `firstLineOnly`, only the current line may be one). `change` holds the state before the
// entry (cell characteristics, averaging, parameters) and gets what the entry changes, its date and its
// IR compensation. False when no entry was found or it could not be read; an entry cut short by the end
// of the file counts as read.
bool ReadSettingsChange(TTextLineSource& source, const TSettingsText& settings, datafiles::TLogChange& change,
                        bool firstLineOnly = false);

// The block read after a failed description: "Custom units :", "   number :" n, then the n titles.
// True when the block was absent or read whole.
bool ReadCustomUnitsText(TTextLineSource& source, datafiles::TTextIDstrDynArray& units);

// The settings reader of text logs for the log rendering and the LOG module built from a text log:
// the description, then one change entry after the other, each starting from the state the earlier
// ones left.
class TSettingsHistoryReader final : public datafiles::ISettingsHistoryReader {
public:
    ~TSettingsHistoryReader() override;
    bool ReadSettingsText(const std::string& textLog, datafiles::TLogHead& head) override;
    bool ReadSettingsChange(datafiles::TLogChange& change, bool& end) override;
    std::string UnreadChangeText() const override { return Unread; }

    // The description read (with the external device and custom units the head has no place for).
    TSettingsText Settings;
    // The first line holding a value that does not convert: the description's when it was refused for
    // it, else a change entry's (the entry passed over, or the table value left as it was); empty when none.
    const std::string& BadValueLine() const { return Ready ? Source.BadValueLine : Settings.BadValueLine; }
    // The reading stopped at a line longer than any of a text log.
    bool LineTooLong() const { return Source.Reader.TooLong; }

private:
    TTextLineSource Source;
    datafiles::TLogChange State;
    bool Ready = false;
    bool Finished = false;
    std::string Unread;
};

// "the line "<line>" holds a value that does not convert": a stored line quoted as the messages do.
std::string ValueNotConvertedText(const std::string& line);

} // namespace lu::textio
