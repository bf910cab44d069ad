// The hook through which the local messenger forwards named messages to the network messenger's peers.
// The network messenger installs its broadcast when it becomes the process-wide one and removes it when
// it goes; until then, and afterwards, there is no network messenger and nothing is forwarded.
#pragma once

#include "base/core/object/ftypes.h"

#include <atomic>

namespace Korvane {

class FMessage;

class NetworkMessengerHook {
public:
    // Hands the message, addressed to the named receiver, to every connected peer. The message stays
    // the caller's: the broadcast adds its own references for whatever it keeps.
    using BroadcastFunction = void (*)(const char8* receiverName, FMessage* message);

    // Installs the network messenger's broadcast (null removes it).
    static void install(BroadcastFunction function) noexcept { slot().store(function, std::memory_order_release); }
    static BroadcastFunction installed() noexcept { return slot().load(std::memory_order_acquire); }
    // Forwards through the installed broadcast; false when there is no network messenger.
    static bool broadcast(const char8* receiverName, FMessage* message) {
        BroadcastFunction function = installed();
        if (!function) return false;
        function(receiverName, message);
        return true;
    }

private:
    static std::atomic<BroadcastFunction>& slot() noexcept {
        static std::atomic<BroadcastFunction> function{nullptr};
        return function;
    }
};

} // namespace Korvane
