#pragma once
// What the data files need from later subsystems: the text subsystem's converters of text data files,
// and the layout history's converters of parameter blocks stored in older layouts. Bound by the
// program's start-up (src/app); tests bind their fakes.
#include "datafiles/DataFileOpen.h"
#include "datafiles/StoredParamBlocks.h"
#include "platform/Seam.h"

#include <functional>
#include <string>

namespace lu::datafiles {

// The converter of a stored layout by its name ("CopyLASVparam0_1" ...); empty when none is known.
using TParamConverterLookup = std::function<TParamConverter(const std::string& name)>;
// Writes a data file as a text data file (settings description, loop table, points) with the recording's
// start time (TDateTime).
using TTextDataFileWriter =
    std::function<bool(const std::string& dataFile, const std::string& textFile, double startTime)>;

struct TDataFilesServices : platform::TSeamList {
    TDataFilesServices() : TSeamList("datafiles") {}

    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    // Text data files (the program's own and other vendors'). Unbound: such files are refused.
    TSeam<ITextDataConverter*> TextDataConverter{*this, "datafiles.TextDataConverter", ESeam::Required};
    // Converters of older parameter layouts. Unbound: a block that needs one is refused with a reason.
    TSeam<TParamConverterLookup> ParamConverters{*this, "datafiles.ParamConverters", ESeam::Required};

    // The text export of a data file. Unbound: every export fails (the channel's automatic export stops).
    TSeam<TTextDataFileWriter> WriteTextDataFile{*this, "datafiles.WriteTextDataFile", ESeam::Required};
    // Whether a file is one of the predefined graph-style files (never deleted as an orphaned
    // companion). Unbound: none is, and the clean-up keeps every "GraphType*" style file.
    TSeam<std::function<bool(const std::string& fileName)>> IsPredefinedStyleFile{
        *this, "datafiles.IsPredefinedStyleFile", ESeam::Required};

    // The name of entry 1..64 of the instruments' current-range table. Unbound: the entry's number.
    TSeam<std::function<std::string(int entry)>> CurrentRangeName{*this, "datafiles.CurrentRangeName",
                                                                  ESeam::Required};
};

TDataFilesServices& DataFilesServices();

} // namespace lu::datafiles
