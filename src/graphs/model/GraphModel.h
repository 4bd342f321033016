#pragma once
// Start-up and shutdown of the graph model, called from src/app in the start-up order.
namespace lu::graphs {

// The standard representations and technique groups (and their link with the user settings), the
// formula engine with "x" and "y", the display options' screen ratio, an empty maximum-displayed-
// time registry and an empty graph-type list. Re-runnable.
void InitialiseGraphModel();
// Loads the predefined graph types (when the main window is created).
void LoadGraphTypes();
// Saves the graph types into the program folder and the Windows folder, then frees the engine.
void FinaliseGraphModel();

} // namespace lu::graphs
