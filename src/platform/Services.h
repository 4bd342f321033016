#pragma once
// What the platform layer needs from the window layer: the services through which logic reaches the
// user and the event loop. Bound by the program's start-up; tests bind their scripted ones.
#include "platform/FileChooserService.h"
#include "platform/InputQueryService.h"
#include "platform/MessageBoxService.h"
#include "platform/PostedMessages.h"
#include "platform/Seam.h"

namespace lu::platform {

struct TPlatformServices {
    // Message boxes, questions and beeps. Unbound: a headless service that writes the text to standard
    // error and answers with the neutral button.
    TSeam<IMessageBoxService*> MessageBoxes{"platform.MessageBoxes", ESeam::Required};
    // File open dialogs. Unbound: every request is cancelled.
    TSeam<IFileChooserService*> FileChoosers{"platform.FileChoosers", ESeam::Required};
    // Told, on the posting thread, that a receiver has a new message. Unbound: posted messages wait
    // until somebody delivers them.
    TSeam<TDeliveryScheduler> DeliveryScheduler{"platform.DeliveryScheduler", ESeam::Required};
    // One-line questions (a name to type). Unbound: every question is cancelled.
    TSeam<IInputQueryService*> InputQueries{"platform.InputQueries", ESeam::Required};

    std::vector<const TSeamBase*> Seams() const {
        return {&MessageBoxes, &FileChoosers, &DeliveryScheduler, &InputQueries};
    }
};

TPlatformServices& PlatformServices();

} // namespace lu::platform
