// Helpers shared by the message tests: receivers that record what reaches them, and a message that
// counts its destructions.
#pragma once

#include "base/core/messages/fmessage.h"
#include "base/core/messages/inamedmessage.h"
#include "base/core/object/tests/refcount.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Korvane::MessagesTest {

// A message that counts its destructions (so a test can tell whether the messenger released it).
class CountedMessage : public FMessage {
public:
    CountedMessage(const char8* name, std::atomic<int>* destroyed) : FMessage(name), destroyed(destroyed) {}
    ~CountedMessage() override { ++*destroyed; }

private:
    std::atomic<int>* destroyed;
};

// A CmObject receiver: records each message's name (and, when the message has one, its integer "id"),
// the thread it arrived on, and runs an optional action on each.
class Recorder : public CmObject {
public:
    bool notify(FMessage& message) override {
        {
            std::lock_guard<std::mutex> guard(mutex);
            names.emplace_back(message.getName().text8());
            ids.push_back(message.getInt("id"));
            threads.push_back(std::this_thread::get_id());
        }
        if (onMessage) onMessage(message);
        return answer;
    }
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> guard(mutex);
        return names;
    }
    std::vector<int64> receivedIds() {
        std::lock_guard<std::mutex> guard(mutex);
        return ids;
    }
    std::vector<std::thread::id> receivedOn() {
        std::lock_guard<std::mutex> guard(mutex);
        return threads;
    }

    std::function<void(FMessage&)> onMessage;
    bool answer = true;

private:
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<int64> ids;
    std::vector<std::thread::id> threads;
};

// A receiver that is not a CmObject: takes messages through IMessageReceiver only.
class InterfaceReceiver : public IMessageReceiver {
public:
    tresult queryInterface(const TUID queryIid, void** obj) override {
        if (!obj) return kInvalidArgument;
        if (iidEqual(queryIid, FUnknown::iid.toTUID()) || iidEqual(queryIid, IMessageReceiver::iid.toTUID())) {
            addRef();
            *obj = static_cast<IMessageReceiver*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }

    int32 receiveMessage(INamedMessage* message) override {
        names.emplace_back(message ? message->getMessageName() : "<null>");
        return 7;
    }

    std::vector<std::string> names;
    uint32 references = 1;
};

using TestSupport::refCountOf;

} // namespace Korvane::MessagesTest
