// A ring of parameter changes between the wrapper's threads: one reading thread moves the read position,
// writers move the write position, neither locks. A full ring drops the newest change.
#pragma once

#include "base/core/object/ftypes.h"

#include <atomic>
#include <thread>
#include <vector>

namespace Korvane::Qev {

struct ParameterChangeItem {
    int32 id = -1;
    double value = 0.;
    int32 sampleOffset = 0;
};

class ParameterChangeRing {
public:
    // Storage for capacity items; 0 gives a ring that takes nothing. Not while the ring is in use.
    void resize(int32 capacity) {
        items.assign(static_cast<size_t>(capacity > 0 ? capacity : 0), ParameterChangeItem{});
        size = capacity > 0 ? capacity : 0;
        readPosition.store(0, std::memory_order_relaxed);
        writePosition.store(0, std::memory_order_relaxed);
    }
    int32 capacity() const { return size; }

    // Adds an item; false when the ring is full (the item is dropped). Writers on different threads are
    // serialised by a flag: a writer that may wait spins until it holds it (the others only ever hold it
    // for one store), a writer on the audio thread (mayWait false) drops the item instead of waiting.
    bool push(const ParameterChangeItem& item, bool mayWait = true) {
        if (size == 0) return false;
        if (mayWait) {
            while (writing.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        } else if (writing.test_and_set(std::memory_order_acquire)) {
            return false;
        }
        const int32 write = writePosition.load(std::memory_order_relaxed);
        const int32 next = write + 1 == size ? 0 : write + 1;
        bool stored = false;
        if (next != readPosition.load(std::memory_order_acquire)) {
            items[static_cast<size_t>(write)] = item;
            writePosition.store(next, std::memory_order_release);
            stored = true;
        }
        writing.clear(std::memory_order_release);
        return stored;
    }

    // Takes the oldest item; false when the ring is empty. Only the reading thread calls it.
    bool pop(ParameterChangeItem& item) {
        const int32 read = readPosition.load(std::memory_order_relaxed);
        if (read == writePosition.load(std::memory_order_acquire)) return false;
        item = items[static_cast<size_t>(read)];
        readPosition.store(read + 1 == size ? 0 : read + 1, std::memory_order_release);
        return true;
    }

    // The newest queued value of a parameter, without taking anything out. Only the reading thread.
    bool newestValue(int32 id, double& value) const {
        int32 read = readPosition.load(std::memory_order_relaxed);
        const int32 write = writePosition.load(std::memory_order_acquire);
        bool found = false;
        while (read != write) {
            const ParameterChangeItem& item = items[static_cast<size_t>(read)];
            if (item.id == id) {
                value = item.value;
                found = true;
            }
            read = read + 1 == size ? 0 : read + 1;
        }
        return found;
    }

private:
    std::vector<ParameterChangeItem> items;
    int32 size = 0;
    std::atomic<int32> readPosition{0};
    std::atomic<int32> writePosition{0};
    std::atomic_flag writing = ATOMIC_FLAG_INIT;
};

} // namespace Korvane::Qev
