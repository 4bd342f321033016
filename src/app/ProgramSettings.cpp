/*
 * Builds the sections of the options file as members of one heap-held struct, then lists their
 * addresses in writing order. The struct is made before the list is filled and lives as long as
 * the owner, so the listed pointers stay valid.
 */
#include "app/ProgramSettings.h"

#include "experiments/OnlineCheckSettings.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphSettings.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/windows/ScreenRatio.h"
#include "simulation/CircuitSettings.h"
#include "textio/TextImportSettings.h"

namespace lu::app {

struct TProgramSettings::TParts {
    TParts(foundation::TUserSettings& user, experiments::TOnlineCheckSettings& onlineCheck,
           std::vector<std::string>& userCircuits)
        : Options(user, &ScreenRatio), File(user), Graph(user, Representations), TextImport(user),
          Circuits(user, userCircuits), OnlineCheck(onlineCheck) {}

    // Members are built in this order, whatever the initialiser list says: ScreenRatio precedes
    // Options and Representations precedes Graph, so each exists before the section that is given
    // it.
    foundation::TCustomUnitsSection CustomUnits;
    graphs::TScreenRatioSection ScreenRatio;
    foundation::TOptionsSection Options;
    foundation::TFileSection File;
    graphs::TGraphRepresentationStore Representations;
    graphs::TGraphSettingsSection Graph;
    textio::TTextImportSection TextImport;
    simulation::TCircuitSettingsSection Circuits;
    foundation::TChannelsSection Channels;
    experiments::TOnlineCheckSection OnlineCheck;
};

TProgramSettings::TProgramSettings(foundation::TUserSettings& userSettings,
                                   experiments::TOnlineCheckSettings& onlineCheck,
                                   std::vector<std::string>& userCircuits)
    : Parts(std::make_unique<TParts>(userSettings, onlineCheck, userCircuits)) {
    TParts& p = *Parts;
    // ScreenRatio is left out because Options was given it; Representations serves Graph in the
    // same way.
    List = {&p.CustomUnits, &p.Options,  &p.File,     &p.Graph,
            &p.TextImport,  &p.Circuits, &p.Channels, &p.OnlineCheck};
}

TProgramSettings::~TProgramSettings() = default;

} // namespace lu::app
