#pragma once
// TSaveFiles: the table of the data files an experiment writes, one per selected channel and per
// technique (an empty name for a technique that records nothing), with the live cycle detector of each
// CV-linear file. The experiment fills it when it prepares a run, then has it clear, create and head
// the files; between runs it keeps the last names, which IsFileRunning and the graph windows use.
//
// The experiment is reached through ISaveFilesExperiment (not owned). The cycle detectors belong to the
// instruments subsystem, which registers their maker at start-up (TechModelServices()); the headers of
// the files are written by the data-file subsystem (tests may bind another writer); the
// default axes of a technique come from the graph model.
//
// Main thread; the recording thread only reads the detectors during a run, when the table does not
// change. Failures: every operation guards itself, logs an exception (LogException, "TSaveFiles" and its
// name) and returns its neutral result; refusals come back in Msg (at most 255 characters).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fileio/DataRecords.h"
#include "foundation/GlobalTables.h"
#include "ondlib.h"

namespace lu::techniques {

class TTechnique;

// One recorded point as the recording hands it to a cycle detector: the fields the detector reads and
// writes, and the rest of the point carried unchanged.
struct TRecordedPoint {
    double Time_s = 0;
    float Ewe_V = 0;
    int32_t CycleNumber = 0;
    std::vector<uint32_t> Words;
};
using TRecordedPointPtr = std::unique_ptr<TRecordedPoint>;

// Numbers the cycles of one file while it records.
class ICycleDetector {
public:
    virtual ~ICycleDetector() = default;
    virtual void Reset() = 0;
    virtual void AddPoint(TRecordedPointPtr point, bool flush) = 0;
    // The numbered points waiting; the caller takes them and empties the list.
    virtual std::vector<TRecordedPointPtr>& GetPoints() = 0;
    virtual void Flush() = 0;
};
using TCycleDetectorMaker = std::function<std::unique_ptr<ICycleDetector>(uint8_t mode)>;
// TechModelServices().CycleDetectorMaker: while unbound no detector is made.

// What the table needs of its experiment.
class ISaveFilesExperiment {
public:
    virtual ~ISaveFilesExperiment() = default;
    virtual int32_t TechniqueCount() const = 0;
    virtual TTechnique* Technique(int32_t index) const = 0;
    // A technique of TechID 140 to 142 is in the list.
    virtual bool IsRcmpTechnique() const = 0;
    virtual bool IsStackOrBipotExperiment() const = 0;
    // The identity of the experiment's connection (model code 255 when none).
    virtual TDeviceInfos DeviceInfos() const = 0;
};

// Writes the headers of one channel's file (the data-file subsystem's writer by default): through
// `runFile`, the descriptor the run keeps on it, when that is 0 or more (see datafiles::InitSaveFile).
using TInitSaveFile =
    std::function<bool(const std::string& fileName, int runFile, TTechnique& technique, bool useSecond,
                       std::string& msg, bool isRcmp, const TDeviceInfos& deviceInfos)>;
// The descriptor through which the run holds a file of its own (datafiles::TRecordingLocks::DescriptorOf),
// or -1 when it holds none: the run's files are then made and headed through that very file, never through
// their names again.
using TRunFileDescriptor = std::function<int(const std::string& fileName)>;
// TechModelServices().InitSaveFile: while unbound the data-file writer.

// The X and Y1 variable codes of a technique's default representation and the index of its group
// (-1 when none): TechModelServices().RepresentationAxes, given by the graph model. Without it: 4, 6
// and -1.
using TRepresentationAxes = std::function<void(int32_t expCode, int16_t& x, int16_t& y1, int32_t& group)>;

struct TFileRecord {
    std::string FileName; // empty for a technique that records no file
    int32_t TechIndex = 0;
    std::unique_ptr<ICycleDetector> CycleDetection; // CV-linear files only
};

struct TChannelFiles {
    int32_t ChannelNo = -1; // instrument channel 1..16, -1 for an entry not in use
    uint8_t IsMaster = 0;
    std::vector<TFileRecord> Files; // one per technique, in technique order
};

// One file for the graph windows.
struct TFileToDisplay {
    datafiles::TFileVarRec Header{};
    foundation::TDataFileRec FileRec;
    int16_t XCode = 4;
    int16_t Y1Code = 6;
    int32_t RepresentationGroup = -1;
    uint8_t Reserved1 = 0;
    uint8_t Reserved2 = 0;
    uint8_t MasterOfGroup = 0; // a stack or bipotentiostat experiment's master channel
};
using TFilesToDisplay = std::vector<TFileToDisplay>;

// The exp codes whose techniques record no data file: LOOP, MIR, TI, TO, TOS, MUX, MUX LP.
bool RecordsNoFile(int32_t expCode);
// The CV-linear exp codes (124, 133), whose files get a cycle detector.
bool IsCvLinearExpCode(int32_t expCode);

class TSaveFiles {
public:
    explicit TSaveFiles(ISaveFilesExperiment* experiment = nullptr);
    ~TSaveFiles();
    TSaveFiles(const TSaveFiles&) = delete;
    TSaveFiles& operator=(const TSaveFiles&) = delete;

    void SetExperiment(ISaveFilesExperiment* experiment) { FExperiment = experiment; }

    void Clear();
    // channelCount channel records of fileCount empty file records each (negative counts give none).
    void Init(int32_t channelCount, int32_t fileCount);
    // Ignored unless both indexes lie within the table. Replaces the record's detector.
    void DefineFile(int32_t channelIdx, int32_t fileIdx, int32_t channelNo, bool isMaster,
                    const std::string& name, bool withCycleDetection);

    // Every record's name (empty ones too), channel by channel.
    std::vector<std::string> GetFilesName() const;
    // "\r\n  <name>  " for each existing file; empty when none exists.
    std::string GetExistingFiles() const;
    // False at the first file that cannot be deleted ("cannot clear the file <name> (probably used by
    // another process)").
    bool DeleteExistingFiles(std::string& msg);
    // (files done, files in all), before each file and once at the end: a run of many techniques makes
    // many files.
    using TFilesProgress = std::function<void(int32_t done, int32_t total)>;
    // Creates (or empties) every named file; false at the first failure ("cannot create the file <name>").
    // A file the run holds (`runFile`) is emptied through the run's descriptor, and only while it still
    // stands at its name.
    bool CreateFiles(std::string& msg, const TFilesProgress& progress = {},
                     const TRunFileDescriptor& runFile = {});
    // Writes every named file's headers; "invalid files definition" when the table does not match the
    // experiment's techniques. A file the run holds is headed through the run's descriptor.
    bool InitFilesHeader(std::string& msg, const TFilesProgress& progress = {},
                         const TRunFileDescriptor& runFile = {});
    bool GetFilesToDisplay(TFilesToDisplay& files, bool& stackOrBipot);
    // A record with this name (any case) on a channel in use; false for an empty name.
    bool IsFileRunning(const std::string& name) const;

    const std::vector<TChannelFiles>& Channels() const { return FChannels; }
    // The names of the files technique `techIndex` records, one per channel (none for a technique that
    // records no file).
    std::vector<std::string> TechniqueFiles(int32_t techIndex) const;
    // Technique `techIndex` left the experiment: its records go, and the techniques after it move up.
    void RemoveTechnique(int32_t techIndex);
    // The detector of a record; nullptr when none (or outside the table).
    ICycleDetector* CycleDetection(int32_t channelIdx, int32_t fileIdx) const;

private:
    ISaveFilesExperiment* FExperiment = nullptr;
    std::vector<TChannelFiles> FChannels;
};

} // namespace lu::techniques
