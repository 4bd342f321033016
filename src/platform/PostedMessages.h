#pragma once
// Numbered messages posted to a receiver, the way worker threads reach windows.
//
// A receiver lives on the main thread and is known to senders by its handle (0 is no receiver).
// Any thread may post to a handle; the message waits in the receiver's queue until the event loop
// delivers it on the main thread, in the order of posting. A message owns its text: the sender
// hands over a copy, the receiver reads it, and the queue frees it, also when the receiver is
// destroyed before delivery. Posting to a handle whose receiver is gone fails and keeps nothing.
//
// Delivery needs an event loop: the loop layer installs a scheduler that is told, on the posting
// thread, which handle has a new message, and arranges for DeliverPendingMessages(handle) on the
// main thread. Without a scheduler, messages wait until DeliverPendingMessages is called.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lu::platform {

using TWindowHandle = uint64_t;

struct TPostedMessage {
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    // The text travelling with the message (its owned copy), or none. A message with a text has a
    // WParam other than 0.
    std::shared_ptr<const std::string> Text;
};

using TMessageHandler = std::function<void(const TPostedMessage&)>;

class TMessageReceiver {
public:
    // Handles are never reused within a run. The handler runs on the thread that delivers.
    explicit TMessageReceiver(TMessageHandler handler);
    // Posting to the handle fails from now on; the messages still waiting are freed.
    ~TMessageReceiver();
    TMessageReceiver(const TMessageReceiver&) = delete;
    TMessageReceiver& operator=(const TMessageReceiver&) = delete;

    TWindowHandle Handle() const { return Own; }
    // Number of messages waiting for delivery.
    size_t PendingCount() const;

private:
    TWindowHandle Own;
};

// Posts the message. False when the handle is 0 or its receiver is gone.
bool PostMessage(TWindowHandle target, uint32_t msg, intptr_t wParam, intptr_t lParam);
// Posts the message with its own copy of the text (WParam 1 marks the text). False when the handle
// is 0 or its receiver is gone; the copy is then freed at once.
bool PostTextMessage(TWindowHandle target, uint32_t msg, std::string text, intptr_t lParam = 0);

// Hands the waiting messages of the receiver of this handle to its handler, one by one, until none
// is left (messages posted meanwhile included). Call it on the receiver's thread. A handler that
// runs a nested event loop may see later messages delivered inside it. Returns the number
// delivered; 0 when the receiver is gone.
size_t DeliverPendingMessages(TWindowHandle target);

// Told, on the posting thread, that `target` has a new message (PlatformServices().DeliveryScheduler).
using TDeliveryScheduler = void (*)(TWindowHandle target);

} // namespace lu::platform
