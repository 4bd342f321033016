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

struct TDataFilesServices {
    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    // Text data files (the program's own and other vendors'). Unbound: such files are refused.
    TSeam<ITextDataConverter*> TextDataConverter{"datafiles.TextDataConverter", ESeam::Optional};
    // Converters of older parameter layouts. Unbound: a block that needs one is refused with a reason.
    TSeam<TParamConverterLookup> ParamConverters{"datafiles.ParamConverters", ESeam::Required};

    std::vector<const platform::TSeamBase*> Seams() const { return {&TextDataConverter, &ParamConverters}; }
};

TDataFilesServices& DataFilesServices();

} // namespace lu::datafiles
