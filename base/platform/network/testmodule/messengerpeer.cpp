// A second program with a network messenger, for the messenger tests: arguments <broadcast port>
// <ready file>. It listens on loopback, answers each "Echo" message with "EchoReply" (text + " back") to
// its peers, writes its message port into the ready file once it listens, and on "Quit" stops its
// receivers (saying goodbye) and ends. It ends by itself after a minute at most.
#include "base/core/messages/fmessenger.h"
#include "base/platform/network/nmessenger.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

using namespace Korvane;

namespace {

bool quit = false;

class Echo : public CmObject {
public:
    bool notify(FMessage& message) override {
        if (message.hasName("Quit")) {
            quit = true;
            return true;
        }
        if (!message.hasName("Echo")) return false;
        const char16* text = message.getString("text");
        std::u16string reply = text ? text : u"";
        reply += u" back";
        FMessage answer("EchoReply");
        answer.setString("text", reply.c_str());
        if (NMessenger* messenger = NMessenger::instance()) messenger->sendToPeers("EchoReply", &answer);
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    NMessengerSettings settings;
    settings.enabled = true;
    settings.messagePort = 0;
    settings.broadcastPort = std::atoi(argv[1]);
    settings.programName = "Messenger Peer";
    NMessenger messenger(settings);
    Echo echo;
    FMessenger* local = FMessenger::instance();
    if (!local || !local->registerReceiver("Echo", &echo)) return 3;
    if (!messenger.start(false)) return 4;
    std::ofstream(argv[2]) << messenger.getMessagePort() << "\n";
    for (int i = 0; i < 6000 && !quit; ++i) {
        local->dispatchMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    messenger.stopReceivers();
    local->unregisterReceiver("Echo");
    return 0;
}
