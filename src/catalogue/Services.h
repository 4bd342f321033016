#pragma once
// What the technique catalogue needs from the data files: the settings of a data file, for the
// readers that take a measurement's excitation from its file. Bound by the program's start-up
// (src/app); tests bind their fakes.
#include "platform/Seam.h"
#include "catalogue/SinusoidalSettings.h"

namespace lu::catalogue {

struct TCatalogueServices : platform::TSeamList {
    TCatalogueServices() : TSeamList("catalogue") {}

    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    // Unbound: loading fails and the readers give their defaults.
    TSeam<IFileSettingsLoader*> FileSettingsLoader{*this, "catalogue.FileSettingsLoader", ESeam::Required};
};

TCatalogueServices& CatalogueServices();

} // namespace lu::catalogue
