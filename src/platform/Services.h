#pragma once
// What the platform layer needs from the window layer: the services through which logic reaches the
// user and the event loop. Bound by the program's start-up; tests bind their scripted ones.
#include "platform/FileChooserService.h"
#include "platform/InputQueryService.h"
#include "platform/MessageBoxService.h"
#include "platform/PostedMessages.h"
#include "platform/Seam.h"

namespace lu::platform {

struct TPlatformServices : TSeamList {
    TPlatformServices() : TSeamList("platform") {}

    // Message boxes, questions and beeps. Unbound: a headless service that writes the text to standard
    // error and answers with the neutral button.
    TSeam<IMessageBoxService*> MessageBoxes{*this, "platform.MessageBoxes", ESeam::Required};
    // File open dialogs. Unbound: every request is cancelled.
    TSeam<IFileChooserService*> FileChoosers{*this, "platform.FileChoosers", ESeam::Required};
    // Told, on the posting thread, that a receiver has a new message. Unbound: posted messages wait
    // until somebody delivers them.
    TSeam<TDeliveryScheduler> DeliveryScheduler{*this, "platform.DeliveryScheduler", ESeam::Required};
    // One-line questions (a name to type). Unbound: every question is cancelled.
    TSeam<IInputQueryService*> InputQueries{*this, "platform.InputQueries", ESeam::Required};
};

TPlatformServices& PlatformServices();

} // namespace lu::platform
