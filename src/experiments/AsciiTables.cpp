#include "experiments/AsciiTables.h"

#include "datafiles/VarCatalogue.h"
#include "foundation/LuFormat.h"
#include "instruments/InstrumentCatalogue.h"
#include "techniques/catalogue/TechniqueTables.h"

namespace lu::experiments {
namespace {

void Asciify(std::string& text) {
    for (char& c : text) {
        if (c == '\xB2')
            c = '2';
        else if (c == '\xB5')
            c = 'u';
    }
}

} // namespace

void AsciifyVarTables() {
    try {
        if (!foundation::AsciiMicro.load()) return;
        for (int code = 1; code <= catalogue::kMaxExpCode; ++code)
            for (int slot = 0; slot < catalogue::NB_PARAM_MAX; ++slot)
                Asciify(catalogue::PARAM_TITLE[code][slot]);
        for (int id = 1; id <= datafiles::kMaxVarId; ++id) {
            Asciify(datafiles::VAR_NAME[static_cast<size_t>(id)]);
            Asciify(datafiles::VAR_UNIT[static_cast<size_t>(id)]);
        }
        instruments::AsciifyCurrentRangeNames();
    } catch (...) {
    }
}

} // namespace lu::experiments
