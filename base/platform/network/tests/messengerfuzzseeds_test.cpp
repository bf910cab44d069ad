// The seeds of the messenger packet fuzz target (fuzz/corpus/messengerpacket), made by the messenger's own
// writers: announcements as a started messenger sends them and message connections as it writes them,
// each behind the byte that chooses the kind (0 announcement, 1 message). With KR_WRITE_FUZZ_SEEDS set
// the test writes them into the corpus folder; it always checks that the messenger takes every seed.
#include "base/core/messages/fmessenger.h"
#include "base/core/values/cmstring.h"
#include "base/platform/network/nmessenger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Korvane {
namespace {

namespace fs = std::filesystem;

class Sink : public CmObject {
public:
    bool notify(FMessage&) override { return true; }
};

TEST(MessengerFuzzSeeds, OurWritersMakeSeedsOurReadersTake) {
    const fs::path corpus = fs::path(KR_SOURCE_DIR) / "base/platform/network/fuzz/corpus/messengerpacket";
    NMessengerSettings settings;
    settings.programName = "Seed Maker";
    NMessenger messenger(settings);
    Sink sink;
    ASSERT_TRUE(FMessenger::instance()->registerReceiver("F", &sink));

    std::vector<std::pair<std::string, std::vector<uint8>>> seeds;
    // Announcements of another machine's program: this one's text with another host name and port.
    for (const char8* prefix : {NMessenger::kHelloPrefix, NMessenger::kGoodbyePrefix}) {
        const std::string text = std::string(prefix) + "Seed_Maker 1.0 7001 otherhost 127.0.0.1 127.0.0.2";
        std::vector<uint8> bytes{0};
        bytes.insert(bytes.end(), text.begin(), text.end());
        seeds.emplace_back(prefix == NMessenger::kHelloPrefix ? "hello.bin" : "goodbye.bin", bytes);
    }
    FMessage note("Note");
    note.setString("text", u"hello \u00FC");
    note.setInt("number", -42);
    note.setFloat("float", 0.5);
    note.setObject("object", new CmString("carried"), true);
    FMessage hallo(NMessenger::kHelloMessage);
    hallo.setInt("msgPort", 6991);
    for (auto [name, receiver, message] :
         {std::tuple{"message.bin", "F", &note}, std::tuple{"hallo.bin", NMessenger::kReceiverName, &hallo}}) {
        std::vector<uint8> bytes{1};
        std::vector<uint8> packet;
        ASSERT_TRUE(NMessenger::encodeMessage(receiver, *message, packet));
        bytes.insert(bytes.end(), packet.begin(), packet.end());
        seeds.emplace_back(name, bytes);
    }

    const bool writeSeeds = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const uint8* packet = bytes.data() + 1;
        const int32 length = static_cast<int32>(bytes.size() - 1);
        if (bytes[0] == 0)
            EXPECT_TRUE(messenger.handleAnnouncement(packet, length, "127.0.0.1"));
        else
            EXPECT_TRUE(messenger.handleMessageBytes(packet, length, "127.0.0.1", 5000));
        if (writeSeeds) {
            fs::create_directories(corpus);
            std::ofstream(corpus / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        EXPECT_TRUE(fs::exists(corpus / name));
    }
    EXPECT_EQ(messenger.getDroppedCount(), 0);
    FMessenger::instance()->removeMessages(&messenger, nullptr);
    FMessenger::instance()->removeMessages(&sink, nullptr);
    FMessenger::instance()->unregisterReceiver("F");
}

} // namespace
} // namespace Korvane
