/*
 * Searches the technique records of one experiment code for the first whose recorded file
 * variables can give the wanted variable; only the master file's list is consulted.
 */
#include "techniques/model/TechniqueVariables.h"

#include "datafiles/VarAvailability.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

bool TechniqueProvidesVariable(int16_t var, int32_t code, bool allowEquivalent, bool computedAllowed,
                               bool addCharges, int16_t& found) {
    found = 0;
    for (const TTechniqueRecord& r : TechniqueRecords()) {
        // Records may share a code, so a match that cannot provide the variable does not end the
        // search.
        if (r.ExpCode != code) continue;
        int id = 0;
        if (datafiles::RecordedVarsProvide(var, static_cast<int16_t>(code), r.FileVars, allowEquivalent,
                                           computedAllowed, addCharges, id)) {
            found = static_cast<int16_t>(id);
            return true;
        }
    }
    return false;
}

} // namespace lu::techniques
