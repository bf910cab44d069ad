// Shared pieces of the time value tests.
#pragma once

#include "base/core/notify/updatehandler.h"
#include "base/core/object/tests/countingchanges.h"
#include "base/core/text/fstring.h"
#include "base/platform/values/uvalue.h"
#include "base/time/components/timedisplayoptions.h"
#include "base/time/transport/durezidadad.h"
#include "base/time/values/timevaluecontext.h"
#include "base/time/values/ttimedomainvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane::TimeValueTest {

inline std::u16string text(const UValue& value) {
    String string;
    value.toString(string);
    const char16* wide = string.text16();
    return wide ? std::u16string(wide) : std::u16string();
}

using TestSupport::Counting;

// An owner or dependent that logs the messages it is told.
class Watcher : public FObject {
public:
    void update(FUnknown* changedObject, int32 message) override {
        messages.push_back(message);
        last = changedObject;
    }
    int count(int32 message) const {
        int n = 0;
        for (int32 m : messages)
            n += m == message ? 1 : 0;
        return n;
    }
    std::vector<int32> messages;
    FUnknown* last = nullptr;
};

// The shared transport (48 kHz, 25 fps), the update handler, the domain choices and default display
// options for every test.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        handler = UpdateHandler::instance(true);
        transportStartup();
        sharedTransport()->setSampleRate(48000.0);
        setupTimeDomainChoices(nullptr);
        setTimeDisplayOptions(2);
    }
    void TearDown() override {
        deliver();
        setProjectTimeFormatFinder(nullptr);
        setTimeDisplayOptions(2);
        transportShutdown();
    }
    // Delivers the queued change messages.
    void deliver() {
        if (handler) handler->triggerDeferedUpdates(nullptr);
    }

    UpdateHandler* handler = nullptr;
};

} // namespace Korvane::TimeValueTest
