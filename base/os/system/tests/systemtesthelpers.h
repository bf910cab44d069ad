// Helpers shared by the system service tests.
#pragma once

#include <chrono>
#include <thread>

namespace Korvane::Os::SystemTest {

// Polls until the condition holds (or about ten seconds pass); for waiting on another thread's progress.
template <class Condition> bool eventually(Condition condition) {
    for (int i = 0; i < 10000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

} // namespace Korvane::Os::SystemTest
