#pragma once
// What the experiments need from the window layer and from the graph model. Bound by the program's
// start-up (src/app); tests bind their fakes. Unbound seams give the answer beside them.
#include "experiments/CurrentLimitWarning.h"
#include "experiments/DataFileNaming.h"
#include "experiments/LuExperiment.h"
#include "experiments/OnlineCheck.h"
#include "platform/PostedMessages.h"
#include "platform/Seam.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lu::experiments {

class IGraphWindowServices; // experiments/ui/TechniqueSelectionFrame.h

struct TExperimentsServices : platform::TSeamList {
    TExperimentsServices() : TSeamList("experiments") {}

    using ESeam = platform::ESeam;
    template <class T> using TSeam = platform::TSeam<T>;

    // Makes the polling thread of a connected experiment. Unbound: the instruments' polling thread.
    TSeam<TCommThreadMaker> CommThreadMaker{*this, "experiments.CommThreadMaker", ESeam::Optional};
    // The main window's receiver of the texts of failed saves (message 6031). Unbound: the log.
    TSeam<platform::TWindowHandle> MainWindow{*this, "experiments.MainWindow", ESeam::Required};
    // The receiver of the multiplexer pad number (message 6036). Unbound: not posted.
    TSeam<platform::TWindowHandle> CurValuesWindow{*this, "experiments.CurValuesWindow", ESeam::Required};
    // The modal form of the current-limit warning. Unbound: a warning box.
    TSeam<TCurrentLimitForm> CurrentLimitForm{*this, "experiments.CurrentLimitForm", ESeam::Required};
    // The save dialog of the data-file name. Unbound: every request is cancelled.
    TSeam<ISaveFileChooser*> SaveFileChooser{*this, "experiments.SaveFileChooser", ESeam::Required};
    // The dialog that names the data files of several experiments. Unbound: cancelled.
    TSeam<TSelectionDialog> ExperimentSelectionDialog{*this, "experiments.ExperimentSelectionDialog",
                                                      ESeam::Required};
    // The update and newsletter windows of the online check. Unbound: nothing is shown.
    TSeam<IOnlineCheckWindows*> OnlineCheckWindows{*this, "experiments.OnlineCheckWindows", ESeam::Required};
    // The program's one online check. Unbound: no check runs.
    TSeam<TInternetManager*> InternetManager{*this, "experiments.InternetManager", ESeam::Required};
    // The graph model's maximum displayed times of a running stack experiment: forget them all / the
    // time up to which a file may be drawn. Unbound: nothing is limited.
    TSeam<std::function<void()>> ClearMaxTimes{*this, "experiments.ClearMaxTimes", ESeam::Required};
    TSeam<std::function<void(const std::string& fileName, double time_s)>> SetMaxTimeOfFile{
        *this, "experiments.SetMaxTimeOfFile", ESeam::Required};
    // The files whose drawing is limited, each at time 0 until the processing reaches its points.
    TSeam<std::function<void(const std::vector<std::string>& fileNames)>> SetMaxTimeFiles{
        *this, "experiments.SetMaxTimeFiles", ESeam::Required};
    // The stack processing's millisecond clock. Unbound: the steady clock.
    TSeam<std::function<int64_t()>> StackClock{*this, "experiments.StackClock", ESeam::Optional};
    // The text import window of the command "Import Data File...", shown modally and released after.
    // Unbound: the command does nothing.
    TSeam<std::function<void()>> ImportDataFileWindow{*this, "experiments.ImportDataFileWindow",
                                                      ESeam::Required};
    // Closes the tool windows that write what they hold when they close (the analysis window: its place,
    // its tools' settings, the chosen circuit), so that closing the program keeps it; run before the
    // options file is written. Unbound: nothing to close.
    TSeam<std::function<void()>> CloseToolWindows{*this, "experiments.CloseToolWindows", ESeam::Optional};
    // The graph windows of the main window. Unbound: no graph frame.
    TSeam<IGraphWindowServices*> GraphWindows{*this, "experiments.GraphWindows", ESeam::Required};
};

TExperimentsServices& ExperimentsServices();

} // namespace lu::experiments
