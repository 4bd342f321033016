#include "platform/PostedMessages.h"
#include "platform/Services.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace lu::platform {
namespace {

struct TQueue {
    std::shared_ptr<TMessageHandler> Handler;
    std::deque<TPostedMessage> Messages;
};

// One lock for the registry and every queue: a post finds its receiver and queues under the same
// lock that a destruction takes to unregister, so a message is either queued before the receiver
// goes (and freed with its queue) or refused.
struct {
    std::mutex Lock;
    std::unordered_map<TWindowHandle, TQueue> Queues;
    std::atomic<TWindowHandle> NextHandle{1};
} gPost;

bool Post(TWindowHandle target, TPostedMessage message) {
    if (target == 0) return false;
    {
        std::lock_guard lock(gPost.Lock);
        const auto it = gPost.Queues.find(target);
        if (it == gPost.Queues.end()) return false;
        it->second.Messages.push_back(std::move(message));
    }
    if (const TDeliveryScheduler scheduler = PlatformServices().DeliveryScheduler.Get()) scheduler(target);
    return true;
}

} // namespace

TMessageReceiver::TMessageReceiver(TMessageHandler handler) : Own(gPost.NextHandle.fetch_add(1)) {
    std::lock_guard lock(gPost.Lock);
    gPost.Queues[Own].Handler = std::make_shared<TMessageHandler>(std::move(handler));
}

TMessageReceiver::~TMessageReceiver() {
    TQueue dropped;
    {
        std::lock_guard lock(gPost.Lock);
        const auto it = gPost.Queues.find(Own);
        if (it == gPost.Queues.end()) return;
        dropped = std::move(it->second);
        gPost.Queues.erase(it);
    }
    // `dropped` frees the waiting messages and their texts outside the lock.
}

size_t TMessageReceiver::PendingCount() const {
    std::lock_guard lock(gPost.Lock);
    const auto it = gPost.Queues.find(Own);
    return it == gPost.Queues.end() ? 0 : it->second.Messages.size();
}

bool PostMessage(TWindowHandle target, uint32_t msg, intptr_t wParam, intptr_t lParam) {
    return Post(target, TPostedMessage{msg, wParam, lParam, nullptr});
}

bool PostTextMessage(TWindowHandle target, uint32_t msg, std::string text, intptr_t lParam) {
    return Post(target, TPostedMessage{msg, 1, lParam, std::make_shared<const std::string>(std::move(text))});
}

size_t DeliverPendingMessages(TWindowHandle target) {
    size_t delivered = 0;
    for (;;) {
        TPostedMessage message;
        std::shared_ptr<TMessageHandler> handler;
        {
            std::lock_guard lock(gPost.Lock);
            const auto it = gPost.Queues.find(target);
            if (it == gPost.Queues.end() || it->second.Messages.empty()) return delivered;
            message = std::move(it->second.Messages.front());
            it->second.Messages.pop_front();
            handler = it->second.Handler;
        }
        // The handler is held by its own reference, so a receiver destroyed by its handler does
        // not destroy the handler while it runs.
        if (handler && *handler) (*handler)(message);
        ++delivered;
    }
}

} // namespace lu::platform
