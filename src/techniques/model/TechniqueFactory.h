#pragma once
// The technique factory: the only place where techniques are made. One definition per technique id,
// registered at start-up in the program's order; CreateTech makes a complete technique for a
// connection (or none: then nothing is fitted to an instrument).
//
// Start-up: InitialiseTechniqueFactory() after the technique-id table, the code converters and the
// technique catalogue (the create routines read them). Re-runnable: each call starts from an empty
// factory. Main thread only; the factory is read-only afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "techniques/model/Technique.h"

namespace lu::techniques {

class ICapabilities;
struct TTechniqueRecord;

using TCreateRoutine = std::function<std::unique_ptr<TTechnique>(ICapabilities* deviceComm)>;

class TTechniqueFactory {
public:
    // A TechID already registered shows "Technique ID=<id> already defined !" (caption "Error") and
    // keeps the first definition.
    void AddDef(int32_t techID, TCreateRoutine create);
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(Defs.size()); }
    bool IsDefined(int32_t techID) const;
    // nullptr when no definition has that TechID; a failure is logged under "CreateTech" and what was
    // made so far is returned.
    std::unique_ptr<TTechnique> CreateTech(int32_t techID, ICapabilities* deviceComm) const;

private:
    struct TDef {
        int32_t TechID;
        TCreateRoutine Create;
    };
    std::vector<TDef> Defs;
};

// The one factory of the program.
TTechniqueFactory& TechniqueFactory();
void InitialiseTechniqueFactory();

// The create engine: builds the technique a record describes (Create_<Name>); logs a failure under
// that name and returns what it made so far.
std::unique_ptr<TTechnique> CreateFromRecord(const TTechniqueRecord& record, ICapabilities* deviceComm);

} // namespace lu::techniques
