// The network messenger's packet readers as peers' packets reach them: the first byte chooses the kind
// (even: an announcement datagram, odd: the bytes of a message connection), the rest is the packet.
// - Nothing crashes or leaks; a packet is either taken or dropped and counted, never both or neither
//   (an empty datagram is ignored without counting).
// - A message taken is delivered; written again by the messenger's own writer it is taken again and
//   delivers a message of the same name.
#include "base/core/messages/fmessenger.h"
#include "base/core/object/iptr.h"
#include "base/platform/network/nmessenger.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 64 * 1024;

void check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "%s:%d: promise broken\n", __FILE__, line);
    std::abort();
}

// Keeps the messages delivered to it.
class Sink : public CmObject {
public:
    bool notify(FMessage& message) override {
        received.emplace_back(new FMessage(message), false);
        return true;
    }
    std::vector<IPtr<FMessage>> received;
};

struct Fixture {
    Fixture() {
        NMessengerSettings settings; // off: no sockets, only the readers
        messenger = new NMessenger(settings);
        FMessenger::instance()->registerReceiver("F", &sink);
    }
    NMessenger* messenger;
    Sink sink;
};

Fixture& fixture() {
    static Fixture* made = new Fixture;
    return *made;
}

// Delivers what was posted to the sink; the messenger's own messages (which would reach out to peers)
// are removed first.
void deliver(Fixture& f) {
    FMessenger::instance()->removeMessages(f.messenger, nullptr);
    FMessenger::instance()->dispatchMessages();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > kMaxInput) return 0;
    Fixture& f = fixture();
    const uint8* packet = data + 1;
    const int32 length = static_cast<int32>(size - 1);
    const int64 before = f.messenger->getDroppedCount();
    if (data[0] % 2 == 0) {
        const bool taken = f.messenger->handleAnnouncement(packet, length, "127.0.0.1");
        const bool counted = f.messenger->getDroppedCount() == before + 1;
        check(taken != counted || (length == 0 && !taken && !counted));
        deliver(f);
        return 0;
    }
    const bool taken = f.messenger->handleMessageBytes(packet, length, "127.0.0.1", 5000);
    check(taken != (f.messenger->getDroppedCount() == before + 1));
    f.sink.received.clear();
    deliver(f);
    if (!taken) return 0;
    std::vector<IPtr<FMessage>> received;
    received.swap(f.sink.received);
    for (const IPtr<FMessage>& message : received) {
        std::vector<uint8> bytes;
        if (!NMessenger::encodeMessage("F", *message, bytes)) continue; // a message that will not write
        check(f.messenger->handleMessageBytes(bytes.data(), static_cast<int32>(bytes.size()), "127.0.0.1", 5000));
        deliver(f);
        check(f.sink.received.size() == 1);
        check(f.sink.received[0]->getName().compare(message->getName()) == 0);
        f.sink.received.clear();
    }
    return 0;
}
