#pragma once
// The one place where the subsystems' seams are bound: every subsystem declares what it needs of
// later ones in its Services.h, and the start-up fills them here, in start-up order, and clears them
// in reverse at shutdown.
#include <string>
#include <vector>

#include "platform/Seam.h"

namespace lu::app {

class TProgram;

// The seams that need no window: bound before the main window is made (it docks the graph window and
// starts the online check as it is built).
void InstallServices(TProgram& program);
// The seams that are windows of the main window: bound once it exists.
void InstallWindowServices(TProgram& program);
// Unbinds every seam, the window ones first.
void RemoveServices();

// Every seam of every subsystem, in start-up order, with whether it is required and bound.
std::vector<platform::TSeamState> AllSeams();
// The names of the required seams that are not bound: empty for a whole program.
std::vector<std::string> UnboundRequiredSeams();
// The names of the seams whose provider is not built yet (ESeam::Pending), bound or not.
std::vector<std::string> PendingSeams();
// In debug mode, writes one log line per pending seam ("Seam waiting for its provider: <name>").
void LogPendingSeams();
inline constexpr const char* kPendingSeamLine = "Seam waiting for its provider: ";

} // namespace lu::app
