#include "base/core/object/iptr.h"
#include "base/io/network/nstream.h"
#include "base/os/net/tests/testserver.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

const std::string kData = std::string(KR_TEST_DATA_DIR) + "/../io/paths/tests/data";

bool sendText(NStream& stream, const std::string& text) {
    return stream.writeRaw(text.data(), static_cast<int64>(text.size())) == static_cast<int64>(text.size());
}

TEST(NetStream, ByteOrderAndInterface) {
    NStream stream;
    EXPECT_EQ(stream.byteOrder, FStreamer::kBigEndian);
    INetStream* part = nullptr;
    ASSERT_EQ(stream.queryInterface(INetStream::iid.toTUID(), reinterpret_cast<void**>(&part)), kResultOk);
    EXPECT_EQ(part->getState(), 2);
    uint16 port = 1;
    EXPECT_EQ(part->getPeerPort(&port), kResultOk);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(part->getPeerPort(nullptr), kInvalidArgument);
    EXPECT_FALSE(part->waitForData(-1));
    int32 count = 0;
    EXPECT_EQ(part->getBytesAvailable(&count), kResultFalse);
    part->release();
    // Only TCP.
    EXPECT_FALSE(stream.open("127.0.0.1", 80, 17));
}

TEST(NetStream, LinesThenBody) {
    NetTest::TestServer server;
    ASSERT_TRUE(server.start(kData));
    NStream stream(true);
    ASSERT_TRUE(stream.open("127.0.0.1", server.port, NStream::kProtocolTcp));
    EXPECT_TRUE(stream.isConnected());
    EXPECT_EQ(stream.getPeerPortNumber(), server.port);
    String address(stream.getPeerAddressText());
    EXPECT_TRUE(address.equalsWide(u"127.0.0.1"));
    ASSERT_TRUE(sendText(stream, "GET /hello.txt HTTP/1.0\r\n\r\n"));
    String line;
    EXPECT_EQ(stream.readLine(line), 14);
    EXPECT_TRUE(line.equals8("HTTP/1.0 200 X"));
    while (stream.readLine(line) > 0) {
    }
    char body[32] = {};
    EXPECT_EQ(stream.readRaw(body, sizeof body), 14); // the server closes after the body
    EXPECT_STREQ(body, "Hello, world!\n");
    const int64 total = stream.tell();
    EXPECT_GT(total, 14);
    EXPECT_EQ(stream.readLine(line), -1); // nothing more
    EXPECT_EQ(stream.tell(), total);
    EXPECT_EQ(stream.seek(0, 0), 0);
    stream.reset();
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_TRUE(stream.close());
    EXPECT_FALSE(stream.isConnected());
}

TEST(NetStream, LongLineIsCut) {
    NetTest::TestServer server;
    ASSERT_TRUE(server.start(kData));
    NStream stream;
    ASSERT_TRUE(stream.open("127.0.0.1", server.port, 0));
    ASSERT_TRUE(sendText(stream, "GET /long-line HTTP/1.0\r\n\r\n"));
    String line;
    bool tooLong = true;
    EXPECT_EQ(stream.readLine(line, 64, &tooLong), 15);
    EXPECT_FALSE(tooLong);
    EXPECT_EQ(stream.readLine(line, 64, &tooLong), 64);
    EXPECT_TRUE(tooLong);
}

TEST(NetStream, AbortIsFinal) {
    NetTest::TestServer server;
    ASSERT_TRUE(server.start(kData));
    NStream stream;
    ASSERT_TRUE(stream.open("127.0.0.1", server.port, NStream::kProtocolTcp));
    stream.abort();
    stream.abort(); // a second call does nothing
    String line;
    EXPECT_EQ(stream.readLine(line), -1);
    EXPECT_TRUE(stream.isAborted());
    EXPECT_FALSE(stream.open("127.0.0.1", server.port, NStream::kProtocolTcp));
    INetStream* part = nullptr;
    ASSERT_EQ(stream.queryInterface(INetStream::iid.toTUID(), reinterpret_cast<void**>(&part)), kResultOk);
    EXPECT_EQ(part->getState(), 1);
    part->release();
}

TEST(NetStream, CopySharesConnection) {
    NetTest::TestServer server;
    ASSERT_TRUE(server.start(kData));
    auto* stream = new NStream;
    ASSERT_TRUE(stream->open("127.0.0.1", server.port, NStream::kProtocolTcp));
    auto* copy = static_cast<NStream*>(stream->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isConnected());
    stream->close(); // the copy still holds the connection
    stream->release();
    ASSERT_TRUE(sendText(*copy, "GET /hello.txt HTTP/1.0\r\n\r\n"));
    String line;
    EXPECT_EQ(copy->readLine(line), 14);
    copy->release();
}

} // namespace
} // namespace Korvane
