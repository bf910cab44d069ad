#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/plugininterface/host/eventlist.h"
#include "base/plugininterface/host/hostapplication.h"
#include "base/plugininterface/host/hostattributelist.h"
#include "base/plugininterface/host/hostmessage.h"
#include "base/plugininterface/host/memorystream.h"
#include "base/plugininterface/host/parameterchanges.h"

namespace Korvane::Qev {
namespace {

// The identifier with its last byte changed.
FUID nearMiss(const FUID& id) {
    TUID bytes;
    std::memcpy(bytes, id.toTUID(), 16);
    bytes[15] ^= 1;
    return FUID(bytes);
}

template <typename Interface> void expectAnswersOnly(FUnknown* object) {
    void* obj = nullptr;
    EXPECT_EQ(object->queryInterface(Interface::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<void*>(static_cast<Interface*>(object)));
    object->release();
    obj = nullptr;
    EXPECT_EQ(object->queryInterface(FUnknown::iid.toTUID(), &obj), kResultOk);
    EXPECT_NE(obj, nullptr);
    object->release();
    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->queryInterface(nearMiss(Interface::iid).toTUID(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->queryInterface(IDependent::iid.toTUID(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(KitHostQuery, EachClassAnswersFUnknownAndItsInterfaceOnly) {
    auto* queue = new ParameterValueQueue;
    expectAnswersOnly<IParamValueQueue>(queue);
    EXPECT_EQ(queue->addRef(), 2u);
    EXPECT_EQ(queue->release(), 1u);
    EXPECT_EQ(queue->release(), 0u);

    auto* changes = new ParameterChanges;
    expectAnswersOnly<IParameterChanges>(changes);
    changes->release();
    auto* events = new EventList(4);
    expectAnswersOnly<IEventList>(events);
    events->release();
    auto* attributes = new HostAttributeList;
    expectAnswersOnly<IAttributeList>(attributes);
    attributes->release();
    auto* message = new HostMessage;
    expectAnswersOnly<IMessage>(message);
    message->release();
    auto* stream = new MemoryStream;
    expectAnswersOnly<IBStream>(stream);
    stream->release();
}

//------------------------------------------------------------------------------------------------------
// Value queues and change lists

std::vector<std::pair<int32, double>> pointsOf(IParamValueQueue& queue) {
    std::vector<std::pair<int32, double>> points;
    for (int32 i = 0; i < queue.getPointCount(); ++i) {
        int32 offset = 0;
        double value = 0;
        EXPECT_EQ(queue.getPoint(i, offset, value), kResultOk);
        points.emplace_back(offset, value);
    }
    return points;
}

TEST(KitHostValueQueue, PointsStayInOffsetOrderOnePerOffset) {
    ParameterValueQueue queue;
    EXPECT_EQ(queue.getParameterId(), 0xFFFFFFFFu);
    int32 index = -5;
    EXPECT_EQ(queue.addPoint(10, 0.1, index), kResultOk);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(queue.addPoint(0, 0.2, index), kResultOk);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(queue.addPoint(10, 0.3, index), kResultOk);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(pointsOf(queue), (std::vector<std::pair<int32, double>>{{0, 0.2}, {10, 0.3}}));

    // Out of order: inserted before the first larger offset; equal offsets replace.
    for (int32 offset : {30, 5, 20, 40, 0})
        queue.addPoint(offset, offset / 100.0, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(pointsOf(queue),
              (std::vector<std::pair<int32, double>>{{0, 0.0}, {5, 0.05}, {10, 0.3}, {20, 0.2}, {30, 0.3}, {40, 0.4}}));

    int32 offset = 77;
    double value = 7.0;
    EXPECT_EQ(queue.getPoint(6, offset, value), kResultFalse);
    EXPECT_EQ(queue.getPoint(-1, offset, value), kResultFalse);
    EXPECT_EQ(offset, 77);
    queue.clearPoints();
    EXPECT_EQ(queue.getPointCount(), 0);
}

TEST(KitHostParameterChanges, QueuesAreFoundByIdAndReusedAfterClearing) {
    ParameterChanges changes;
    int32 index = -1;
    IParamValueQueue* q5 = changes.addParameterData(5, index);
    EXPECT_EQ(index, 0);
    IParamValueQueue* q7 = changes.addParameterData(7, index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(changes.addParameterData(5, index), q5);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(changes.getParameterCount(), 2);
    EXPECT_EQ(changes.getParameterData(1), q7);
    EXPECT_EQ(changes.getParameterData(2), nullptr);
    EXPECT_EQ(changes.getParameterData(-1), nullptr);
    q5->addPoint(3, 0.5, index);

    changes.clearChanges();
    EXPECT_EQ(changes.getParameterCount(), 0);
    EXPECT_EQ(changes.getParameterData(0), nullptr);
    // The pooled queues come back in order, with the new ids and without their old points.
    IParamValueQueue* again = changes.addParameterData(9, index);
    EXPECT_EQ(again, q5);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(again->getParameterId(), 9u);
    EXPECT_EQ(again->getPointCount(), 0);
    EXPECT_EQ(changes.addParameterData(5, index), q7);
    EXPECT_EQ(index, 1);
    EXPECT_NE(changes.addParameterData(6, index), nullptr); // the pool grows beyond its size
    EXPECT_EQ(index, 2);
}

TEST(KitHostParameterChanges, SetMaxParametersSizesThePoolAndLimitsTheCount) {
    ParameterChanges changes(2);
    int32 index = 0;
    IParamValueQueue* first = changes.addParameterData(1, index);
    changes.addParameterData(2, index);
    changes.addParameterData(3, index);
    EXPECT_EQ(changes.getParameterCount(), 3);

    changes.setMaxParameters(-1);
    EXPECT_EQ(changes.getParameterCount(), 3);
    changes.setMaxParameters(1);
    EXPECT_EQ(changes.getParameterCount(), 1);
    EXPECT_EQ(changes.getParameterData(0), first);
    EXPECT_EQ(changes.getParameterData(1), nullptr);
    changes.setMaxParameters(4);
    EXPECT_EQ(changes.getParameterCount(), 1);
    changes.addParameterData(8, index);
    EXPECT_EQ(index, 1);
    changes.setMaxParameters(0);
    EXPECT_EQ(changes.getParameterCount(), 0);
}

//------------------------------------------------------------------------------------------------------
// Event lists

Event noteOn(int32 offset, int16 pitch) {
    Event event{};
    event.sampleOffset = offset;
    event.type = Event::kNoteOnEvent;
    event.flags = Event::kIsLive;
    event.noteOn.pitch = pitch;
    event.noteOn.velocity = 0.5f;
    event.noteOn.noteId = -1;
    return event;
}

TEST(KitHostEventList, RecordLayoutMatchesTheStoredForm) {
    Event event{};
    event.busIndex = 0x01020304;
    event.sampleOffset = 0x05060708;
    event.flags = 0x0A0B;
    event.type = Event::kNoteOffEvent;
    event.noteOff.pitch = 0x3C;
    event.noteOff.noteId = 0x11223344;
    unsigned char bytes[48];
    std::memcpy(bytes, &event, 48);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[4], 0x08);
    EXPECT_EQ(bytes[16], 0x0B);
    EXPECT_EQ(bytes[18], 0x01);
    EXPECT_EQ(bytes[26], 0x3C);
    EXPECT_EQ(bytes[32], 0x44);
}

TEST(KitHostEventList, KeepsOrderRefusesWhenFullAndClears) {
    EventList list(3);
    for (int32 i = 0; i < 3; ++i) {
        Event event = noteOn(100 - i * 10, static_cast<int16>(60 + i));
        EXPECT_EQ(list.addEvent(event), kResultOk);
    }
    Event extra = noteOn(0, 1);
    EXPECT_EQ(list.addEvent(extra), kResultFalse);
    EXPECT_EQ(list.getEventCount(), 3);

    Event out{};
    ASSERT_EQ(list.getEvent(2, out), kResultOk);
    EXPECT_EQ(out.sampleOffset, 80); // the order of adding, not of time
    EXPECT_EQ(out.noteOn.pitch, 62);
    EXPECT_EQ(std::memcmp(&out, list.getEventByIndex(2), sizeof(Event)), 0);
    EXPECT_EQ(list.getEvent(3, out), kResultFalse);
    EXPECT_EQ(list.getEvent(-1, out), kResultFalse);
    EXPECT_EQ(list.getEventByIndex(3), nullptr);

    list.clearEvents();
    EXPECT_EQ(list.getEventCount(), 0);
    EXPECT_EQ(list.getEvent(0, out), kResultFalse);
    EXPECT_EQ(list.addEvent(extra), kResultOk);

    list.setCapacity(0);
    EXPECT_EQ(list.getEventCount(), 0);
    EXPECT_EQ(list.addEvent(extra), kResultFalse);
}

//------------------------------------------------------------------------------------------------------
// Attribute lists and messages

TEST(KitHostAttributeList, ValuesReplaceEachOtherByName) {
    HostAttributeList list;
    int64 i = 0;
    double f = 0;
    EXPECT_EQ(list.getInt("a", i), kResultFalse);
    EXPECT_EQ(list.setInt("a", -42), kResultOk);
    EXPECT_EQ(list.getInt("a", i), kResultOk);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(list.getInt("A", i), kResultFalse); // names are case-sensitive

    // The kind is not checked: a float's bits answer as an integer.
    EXPECT_EQ(list.setFloat("a", 1.5), kResultOk);
    EXPECT_EQ(list.getInt("a", i), kResultOk);
    int64 bits = 0;
    const double onePointFive = 1.5;
    std::memcpy(&bits, &onePointFive, 8);
    EXPECT_EQ(i, bits);
    EXPECT_EQ(list.getFloat("a", f), kResultOk);
    EXPECT_EQ(f, 1.5);
    EXPECT_EQ(list.kindOf("a"), int32(HostAttributeList::kFloat));

    const unsigned char block[3] = {1, 2, 3};
    EXPECT_EQ(list.setBinary("a", block, 3), kResultOk);
    EXPECT_EQ(list.count(), 1);
    const void* data = nullptr;
    uint32 size = 0;
    EXPECT_EQ(list.getBinary("a", data, size), kResultOk);
    ASSERT_EQ(size, 3u);
    EXPECT_NE(data, static_cast<const void*>(block));
    EXPECT_EQ(std::memcmp(data, block, 3), 0);
    size = 9;
    EXPECT_EQ(list.getBinary("missing", data, size), kResultFalse);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(list.setBinary("b", nullptr, 4), kInvalidArgument);
    EXPECT_EQ(list.setInt(nullptr, 1), kInvalidArgument);
}

TEST(KitHostAttributeList, StringsAreCutToTheBufferAndTerminated) {
    HostAttributeList list;
    EXPECT_EQ(list.setString("s", u"0123456789"), kResultOk);
    struct Case {
        uint32 bytes;
        std::u16string expected;
    };
    for (const Case& c :
         {Case{16, u"0123456"}, Case{64, u"0123456789"}, Case{22, u"0123456789"}, Case{2, u""}, Case{3, u""}}) {
        char16 buffer[40];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(list.getString("s", buffer, c.bytes), kResultOk) << c.bytes;
        EXPECT_EQ(std::u16string(buffer), c.expected) << c.bytes;
        EXPECT_EQ(buffer[c.bytes / 2], u'#') << "written past the buffer: " << c.bytes;
    }
    char16 buffer[4] = {u'x', 0, 0, 0};
    EXPECT_EQ(list.getString("missing", buffer, sizeof buffer), kResultFalse);
    EXPECT_EQ(buffer[0], u'x');
    EXPECT_EQ(list.getString("s", buffer, 0), kInvalidArgument);

    // A byte block read as text gives the units it holds, never more.
    const unsigned char odd[3] = {'A', 0, 'B'};
    list.setBinary("b", odd, 3);
    EXPECT_EQ(list.getString("b", buffer, sizeof buffer), kResultOk);
    EXPECT_EQ(std::u16string(buffer), u"A");
    list.setInt("n", 5);
    EXPECT_EQ(list.getString("n", buffer, sizeof buffer), kResultOk);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(list.setString("e", nullptr), kResultOk);
    EXPECT_EQ(list.getString("e", buffer, sizeof buffer), kResultOk);
    EXPECT_EQ(buffer[0], 0);
}

TEST(KitHostMessage, IdIsCopiedAndAttributesMadeOnce) {
    auto* message = new HostMessage;
    EXPECT_EQ(message->getMessageId(), nullptr);
    char id[] = "plugconnect";
    message->setMessageId(id);
    id[0] = 'X';
    EXPECT_STREQ(message->getMessageId(), "plugconnect");
    message->setMessageId(nullptr);
    EXPECT_EQ(message->getMessageId(), nullptr);

    IAttributeList* attributes = message->getAttributes();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(message->getAttributes(), attributes);
    attributes->setInt("Controller", 7);
    int64 value = 0;
    EXPECT_EQ(message->getAttributes()->getInt("Controller", value), kResultOk);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(message->release(), 0u); // frees the list too (checked by the sanitizer)
}

TEST(KitHostApplication, NamesItselfAndMakesMessagesAndLists) {
    HostApplication host;
    EXPECT_EQ(host.addRef(), 1u);
    EXPECT_EQ(host.release(), 1u);
    String128 name;
    EXPECT_EQ(host.getName(name), kResultOk);
    EXPECT_EQ(std::u16string(name), u"My QEV3 HostApplication");

    void* obj = nullptr;
    ASSERT_EQ(host.createInstance(IMessage::iid.toTUID(), IMessage::iid.toTUID(), &obj), kResultOk);
    auto* message = static_cast<IMessage*>(obj);
    message->setMessageId("x");
    EXPECT_EQ(message->release(), 0u);
    ASSERT_EQ(host.createInstance(IAttributeList::iid.toTUID(), IAttributeList::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(static_cast<IAttributeList*>(obj)->release(), 0u);

    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(host.createInstance(IMessage::iid.toTUID(), IAttributeList::iid.toTUID(), &obj), kResultFalse);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(host.queryInterface(IHostApplication::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<void*>(static_cast<IHostApplication*>(&host)));
    EXPECT_EQ(host.queryInterface(IMessage::iid.toTUID(), &obj), kNoInterface);
}

//------------------------------------------------------------------------------------------------------
// Memory streams

TEST(KitHostMemoryStream, GrowsInPagesAndEmpties) {
    MemoryStream stream;
    std::vector<char8> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char8>(i * 7);
    int32 written = 0;
    EXPECT_EQ(stream.write(bytes.data(), 5000, &written), kResultOk);
    EXPECT_EQ(written, 5000);
    EXPECT_EQ(stream.getCapacity(), 8192);
    EXPECT_EQ(stream.getSize(), 5000);
    EXPECT_TRUE(stream.ownsMemory());

    int64 position = -1;
    EXPECT_EQ(stream.seek(-100, 2, &position), kResultOk);
    EXPECT_EQ(position, 4900);
    std::vector<char8> back(200);
    int32 read = 0;
    EXPECT_EQ(stream.read(back.data(), 200, &read), kResultOk);
    EXPECT_EQ(read, 100);
    EXPECT_EQ(std::memcmp(back.data(), bytes.data() + 4900, 100), 0);
    EXPECT_EQ(stream.read(back.data(), 200, &read), kResultOk); // at the end: nothing, still success
    EXPECT_EQ(read, 0);

    EXPECT_TRUE(stream.setSize(0));
    EXPECT_EQ(stream.getSize(), 0);
    EXPECT_EQ(stream.getCapacity(), 0);
    EXPECT_EQ(stream.getData(), nullptr);
    EXPECT_EQ(stream.tell(&position), kResultOk);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(stream.tell(nullptr), kInvalidArgument);
    EXPECT_EQ(stream.read(back.data(), 10, &read), kResultOk);
    EXPECT_EQ(read, 0);
}

TEST(KitHostMemoryStream, SizeChangesKeepTheCapacityAndContent) {
    MemoryStream stream;
    stream.write("abcd", 4);
    EXPECT_TRUE(stream.setSize(4097));
    EXPECT_EQ(stream.getCapacity(), 8192);
    EXPECT_EQ(std::memcmp(stream.getData(), "abcd", 4), 0);
    EXPECT_TRUE(stream.setSize(10)); // the capacity never shrinks
    EXPECT_EQ(stream.getCapacity(), 8192);
    EXPECT_EQ(stream.getSize(), 10);

    // A write after a seek past the end grows the stream to the write's end.
    stream.seek(20000, 0);
    EXPECT_EQ(stream.write("z", 1), kResultOk);
    EXPECT_EQ(stream.getSize(), 20001);
    EXPECT_EQ(stream.getCapacity(), 20480);
    stream.seek(-3, 0);
    int32 read = -1;
    char8 byte = 0;
    EXPECT_EQ(stream.read(&byte, 1, &read), kResultOk); // before the start: nothing
    EXPECT_EQ(read, 0);
    int32 written = -1;
    EXPECT_EQ(stream.write("q", 1, &written), kResultOk);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(stream.write(nullptr, 1), kInvalidArgument);

    stream.seek(5, 0);
    stream.truncate();
    EXPECT_EQ(stream.getSize(), 5);
    stream.compact();
    EXPECT_EQ(stream.getCapacity(), 5);
    char8* block = stream.detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    std::free(block);
    EXPECT_EQ(stream.getData(), nullptr);
}

TEST(KitHostMemoryStream, CallerMemoryIsNeverGrownAndFailureSticks) {
    char8 memory[16];
    std::memset(memory, 'm', sizeof memory);
    auto* stream = new MemoryStream(memory, 16);
    EXPECT_FALSE(stream->ownsMemory());
    EXPECT_EQ(stream->detach(), nullptr);
    int64 position = 0;
    stream->seek(100, 0, &position);
    EXPECT_EQ(position, 16);
    stream->seek(2, 0);
    EXPECT_EQ(stream->write("xy", 2), kResultOk); // within the block
    EXPECT_EQ(memory[2], 'x');

    stream->seek(0, 0);
    char8 big[20] = {};
    int32 written = -1;
    EXPECT_NE(stream->write(big, 20, &written), kResultOk);
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(stream->allocationFailed());
    EXPECT_EQ(memory[0], 'm');
    EXPECT_EQ(stream->write("a", 1, &written), kOutOfMemory);
    EXPECT_EQ(memory[0], 'm');
    // Reads of the memory that is there still work.
    char8 out[4] = {};
    int32 read = 0;
    EXPECT_EQ(stream->read(out, 4, &read), kResultOk);
    EXPECT_EQ(read, 4);
    EXPECT_EQ(std::memcmp(out, "mmxy", 4), 0);
    EXPECT_EQ(stream->release(), 0u);
    EXPECT_EQ(memory[0], 'm'); // never freed (checked by the sanitizer)
}

TEST(KitHostMemoryStream, SeekModes) {
    MemoryStream stream;
    stream.write("0123456789", 10);
    int64 position = 0;
    stream.seek(4, 0, &position);
    EXPECT_EQ(position, 4);
    stream.seek(3, 1, &position);
    EXPECT_EQ(position, 7);
    stream.seek(-10, 2, &position);
    EXPECT_EQ(position, 0);
    stream.seek(5, 0);
    EXPECT_EQ(stream.seek(99, 7, &position), kResultOk);
    EXPECT_EQ(position, 5);
    stream.seek(INT64_MAX, 0);
    EXPECT_EQ(stream.seek(INT64_MAX, 1, &position), kResultOk); // overflow keeps the cursor
    EXPECT_EQ(position, INT64_MAX);
    EXPECT_EQ(stream.write("a", 1), kOutOfMemory);
}

} // namespace
} // namespace Korvane::Qev
