// The counting hooks of countingfixture.h. Include this header in exactly one source file of a test
// program: it defines the program's allocation functions and its lock and wait functions, which count
// for the counting thread and forward to the functions that come after the program in the dynamic
// linker's lookup order (the C library's, or the sanitizer's where one is linked in).
//
// Defining them in the program interposes them for the whole process: calls from the program's own
// code, from its static libraries and from the shared C and C++ runtimes all reach them, whatever the
// optimisation level, and the counting is opaque to the optimiser (begin() and end() are barriers), so
// an allocation the compiler keeps is always seen and one it leaves out is rightly not counted.
#pragma once

#include "base/os/counting/tests/countingfixture.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

// The hooks run also while a sanitizer's run-time starts, before it can check memory accesses: they are
// built without sanitizer checks (the code under test keeps its own) and call no checked helper. They are
// not folded together either, so that the compiler's new/delete pairing checks see the forms apart.
#define KR_COUNTING_HOOK __attribute__((no_sanitize("address", "thread", "undefined"), no_icf))

namespace Korvane::Counting {
namespace {

struct ThreadState {
    Counts counts;
    bool counting = false;
    // This thread is looking up the functions the hooks forward to: what that does is not counted.
    bool resolving = false;
};

// Trivial and constant-initialised, so that reaching it never allocates, also in a new thread.
constinit thread_local ThreadState threadState [[gnu::tls_model("initial-exec")]];

KR_COUNTING_HOOK inline void noteAllocation() noexcept {
    ThreadState& state = threadState;
    if (state.counting && !state.resolving) ++state.counts.allocations;
}

KR_COUNTING_HOOK inline void noteRelease() noexcept {
    ThreadState& state = threadState;
    if (state.counting && !state.resolving) ++state.counts.releases;
}

KR_COUNTING_HOOK inline void noteLockWait() noexcept {
    ThreadState& state = threadState;
    if (state.counting && !state.resolving) ++state.counts.lockWaits;
}

[[noreturn]] KR_COUNTING_HOOK void failHook(const char* what, const char* name) noexcept {
    const char* parts[] = {"counting hooks: ", what, " ", name, "\n"};
    for (const char* part : parts)
        if (::write(2, part, std::strlen(part)) < 0) break;
    std::abort();
}

// The function of the given name and signature that comes after the program in the lookup order,
// looked up on first use.
template <class Signature> class Next {
public:
    using Function = Signature*;

    constexpr Next(const char* name, const char* version = nullptr) : name(name), version(version) {}

    // Null only while this thread is itself looking up a function (the lookup may allocate).
    KR_COUNTING_HOOK Function get() noexcept {
        if (Function function = __atomic_load_n(&resolved, __ATOMIC_ACQUIRE)) return function;
        ThreadState& state = threadState;
        if (state.resolving) return nullptr;
        state.resolving = true;
        void* found = version ? dlvsym(RTLD_NEXT, name, version) : nullptr;
        if (!found) found = dlsym(RTLD_NEXT, name);
        state.resolving = false;
        if (!found) failHook("cannot find", name);
        auto function = reinterpret_cast<Function>(found);
        __atomic_store_n(&resolved, function, __ATOMIC_RELEASE);
        return function;
    }

    KR_COUNTING_HOOK Function require() noexcept {
        if (Function function = get()) return function;
        failHook("called back while looking up", name);
    }

private:
    const char* name;
    const char* version;
    Function resolved = nullptr; // reached through atomic built-ins, which need no helper call
};

// Serves the allocations that the dynamic linker makes while a hook looks up the heap function it
// forwards to. Its blocks are never given back; it is needed at most a few times per program.
constexpr std::size_t kStartupStoreSize = 256 * 1024;
alignas(4096) unsigned char startupStore[kStartupStoreSize];
std::size_t startupStoreUsed = 0; // reached through an atomic built-in

KR_COUNTING_HOOK bool inStartupStore(const void* block) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const auto start = reinterpret_cast<std::uintptr_t>(startupStore);
    return address >= start && address < start + kStartupStoreSize;
}

// Each block is preceded by its size.
KR_COUNTING_HOOK void* allocateAtStartup(std::size_t size, std::size_t alignment) noexcept {
    if (alignment < 16) alignment = 16;
    if (size > kStartupStoreSize || alignment > kStartupStoreSize) {
        errno = ENOMEM;
        return nullptr;
    }
    const std::size_t need = size + alignment + sizeof(std::size_t);
    const std::size_t offset = __atomic_fetch_add(&startupStoreUsed, need, __ATOMIC_RELAXED);
    if (offset > kStartupStoreSize - need) {
        errno = ENOMEM;
        return nullptr;
    }
    const auto first = reinterpret_cast<std::uintptr_t>(startupStore) + offset + sizeof(std::size_t);
    const std::uintptr_t aligned = (first + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    std::memcpy(reinterpret_cast<void*>(aligned - sizeof(std::size_t)), &size, sizeof size);
    return reinterpret_cast<void*>(aligned);
}

KR_COUNTING_HOOK std::size_t startupBlockSize(const void* block) noexcept {
    std::size_t size = 0;
    std::memcpy(&size, static_cast<const unsigned char*>(block) - sizeof(std::size_t), sizeof size);
    return size;
}

constinit Next<void*(std::size_t) noexcept> nextMalloc{"malloc"};
constinit Next<void(void*) noexcept> nextFree{"free"};
constinit Next<void*(std::size_t, std::size_t) noexcept> nextCalloc{"calloc"};
constinit Next<void*(void*, std::size_t) noexcept> nextRealloc{"realloc"};
constinit Next<int(void**, std::size_t, std::size_t) noexcept> nextPosixMemalign{"posix_memalign"};
constinit Next<void*(std::size_t, std::size_t) noexcept> nextAlignedAlloc{"aligned_alloc"};
constinit Next<void*(std::size_t, std::size_t) noexcept> nextMemalign{"memalign"};
constinit Next<void*(std::size_t) noexcept> nextValloc{"valloc"};
constinit Next<void*(std::size_t) noexcept> nextPvalloc{"pvalloc"};

// Forwards a lock or wait function after counting it.
template <class Signature, class... Arguments>
KR_COUNTING_HOOK int countWait(Next<Signature>& next, Arguments... arguments) {
    noteLockWait();
    return next.require()(arguments...);
}

// Operator new's loop: asks the new-handler for memory until there is some or there is no handler.
template <class Allocate> KR_COUNTING_HOOK void* allocateForNew(Allocate allocate) {
    for (;;) {
        if (void* block = allocate()) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

KR_COUNTING_HOOK void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    std::size_t bytes = static_cast<std::size_t>(alignment);
    if (bytes < sizeof(void*)) bytes = sizeof(void*);
    return allocateForNew([&]() -> void* {
        void* block = nullptr;
        return ::posix_memalign(&block, bytes, size ? size : 1) == 0 ? block : nullptr;
    });
}

// Looks every function up before the tests run, so that a lookup does not happen while a thread counts.
[[gnu::constructor(101)]] KR_COUNTING_HOOK void resolveHooks() noexcept {
    nextMalloc.require();
    nextFree.require();
    nextCalloc.require();
    nextRealloc.require();
    nextPosixMemalign.require();
    nextAlignedAlloc.require();
    nextMemalign.require();
    nextValloc.require();
    nextPvalloc.require();
}

} // namespace

// Not inlined and opaque to the optimiser: the code under test cannot be moved across them.
[[gnu::noipa]] void begin() noexcept {
    asm volatile("" : : : "memory");
    ThreadState& state = threadState;
    state.counts = Counts{};
    state.counting = true;
    asm volatile("" : : : "memory");
}

[[gnu::noipa]] Counts end() noexcept {
    asm volatile("" : : : "memory");
    ThreadState& state = threadState;
    state.counting = false;
    asm volatile("" : : : "memory");
    return state.counts;
}

[[gnu::noipa]] Counts current() noexcept {
    asm volatile("" : : : "memory");
    return threadState.counts;
}

[[gnu::noipa]] bool active() noexcept {
    asm volatile("" : : : "memory");
    return threadState.counting;
}

} // namespace Korvane::Counting

// ---- The C heap ----

extern "C" {

KR_COUNTING_HOOK void* malloc(std::size_t size) noexcept {
    using namespace Korvane::Counting;
    auto next = nextMalloc.get();
    if (!next) return allocateAtStartup(size, 16);
    noteAllocation();
    return next(size);
}

KR_COUNTING_HOOK void free(void* block) noexcept {
    using namespace Korvane::Counting;
    if (!block || inStartupStore(block)) return;
    auto next = nextFree.get();
    if (!next) return; // given back while this thread looks up free: left allocated
    noteRelease();
    next(block);
}

KR_COUNTING_HOOK void* calloc(std::size_t count, std::size_t size) noexcept {
    using namespace Korvane::Counting;
    auto next = nextCalloc.get();
    if (!next) {
        if (size != 0 && count > SIZE_MAX / size) {
            errno = ENOMEM;
            return nullptr;
        }
        return allocateAtStartup(count * size, 16); // the store is zero and never reused
    }
    noteAllocation();
    return next(count, size);
}

KR_COUNTING_HOOK void* realloc(void* block, std::size_t size) noexcept {
    using namespace Korvane::Counting;
    if (block && inStartupStore(block)) {
        // Moves a block of the start-up store to the heap.
        void* moved = ::malloc(size);
        if (moved) {
            const std::size_t old = startupBlockSize(block);
            std::memcpy(moved, block, old < size ? old : size);
        }
        return moved;
    }
    auto next = nextRealloc.get();
    if (!next) {
        if (block) return nullptr; // the block stays as it is
        return allocateAtStartup(size, 16);
    }
    if (!block || size != 0) noteAllocation();
    if (block) noteRelease();
    return next(block, size);
}

KR_COUNTING_HOOK void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return ::realloc(block, count * size);
}

KR_COUNTING_HOOK int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
    using namespace Korvane::Counting;
    auto next = nextPosixMemalign.get();
    if (!next) {
        *block = allocateAtStartup(size, alignment);
        return *block ? 0 : ENOMEM;
    }
    noteAllocation();
    return next(block, alignment, size);
}

KR_COUNTING_HOOK void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    using namespace Korvane::Counting;
    auto next = nextAlignedAlloc.get();
    if (!next) return allocateAtStartup(size, alignment);
    noteAllocation();
    return next(alignment, size);
}

KR_COUNTING_HOOK void* memalign(std::size_t alignment, std::size_t size) noexcept {
    using namespace Korvane::Counting;
    auto next = nextMemalign.get();
    if (!next) return allocateAtStartup(size, alignment);
    noteAllocation();
    return next(alignment, size);
}

KR_COUNTING_HOOK void* valloc(std::size_t size) noexcept {
    using namespace Korvane::Counting;
    auto next = nextValloc.get();
    if (!next) return allocateAtStartup(size, 4096);
    noteAllocation();
    return next(size);
}

KR_COUNTING_HOOK void* pvalloc(std::size_t size) noexcept {
    using namespace Korvane::Counting;
    auto next = nextPvalloc.get();
    if (!next) return allocateAtStartup(size, 4096);
    noteAllocation();
    return next(size);
}

// Our own, so that they allocate through the counted malloc also where a sanitizer replaces them.
KR_COUNTING_HOOK char* strdup(const char* text) noexcept {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

KR_COUNTING_HOOK char* strndup(const char* text, std::size_t limit) noexcept {
    const std::size_t length = ::strnlen(text, limit);
    auto* copy = static_cast<char*>(::malloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

} // extern "C"

// ---- Operator new and delete: all through the counted C heap ----

KR_COUNTING_HOOK void* operator new(std::size_t size) {
    return Korvane::Counting::allocateForNew([&] { return ::malloc(size ? size : 1); });
}
KR_COUNTING_HOOK void* operator new[](std::size_t size) {
    return Korvane::Counting::allocateForNew([&] { return ::malloc(size ? size : 1); });
}
KR_COUNTING_HOOK void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
KR_COUNTING_HOOK void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
KR_COUNTING_HOOK void* operator new(std::size_t size, std::align_val_t alignment) {
    return Korvane::Counting::allocateAligned(size, alignment);
}
KR_COUNTING_HOOK void* operator new[](std::size_t size, std::align_val_t alignment) {
    return Korvane::Counting::allocateAligned(size, alignment);
}
KR_COUNTING_HOOK void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return Korvane::Counting::allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
KR_COUNTING_HOOK void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return Korvane::Counting::allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

KR_COUNTING_HOOK void operator delete(void* block) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete[](void* block) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete(void* block, const std::nothrow_t&) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete[](void* block, const std::nothrow_t&) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete(void* block, std::size_t) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete[](void* block, std::size_t) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete(void* block, std::align_val_t) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete[](void* block, std::align_val_t) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    ::free(block);
}
KR_COUNTING_HOOK void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    ::free(block);
}

// ---- Locks and waits ----

extern "C" {

KR_COUNTING_HOOK int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_mutex_t*) noexcept> next{"pthread_mutex_lock"};
    return Korvane::Counting::countWait(next, mutex);
}
KR_COUNTING_HOOK int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_mutex_t*) noexcept> next{"pthread_mutex_trylock"};
    return Korvane::Counting::countWait(next, mutex);
}
KR_COUNTING_HOOK int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* until) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_mutex_t*, const timespec*) noexcept> next{
        "pthread_mutex_timedlock"};
    return Korvane::Counting::countWait(next, mutex, until);
}
KR_COUNTING_HOOK int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* until) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_mutex_t*, clockid_t, const timespec*) noexcept> next{
        "pthread_mutex_clocklock"};
    return Korvane::Counting::countWait(next, mutex, clock, until);
}

// The condition functions have an older version beside the current one; the current one is meant.
KR_COUNTING_HOOK int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    static constinit Korvane::Counting::Next<int(pthread_cond_t*, pthread_mutex_t*)> next{"pthread_cond_wait",
                                                                                          "GLIBC_2.3.2"};
    return Korvane::Counting::countWait(next, condition, mutex);
}
KR_COUNTING_HOOK int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until) {
    static constinit Korvane::Counting::Next<int(pthread_cond_t*, pthread_mutex_t*, const timespec*)> next{
        "pthread_cond_timedwait", "GLIBC_2.3.2"};
    return Korvane::Counting::countWait(next, condition, mutex, until);
}
KR_COUNTING_HOOK int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                                            const timespec* until) {
    static constinit Korvane::Counting::Next<int(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*)> next{
        "pthread_cond_clockwait"};
    return Korvane::Counting::countWait(next, condition, mutex, clock, until);
}

KR_COUNTING_HOOK int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_rwlock_t*) noexcept> next{"pthread_rwlock_rdlock"};
    return Korvane::Counting::countWait(next, lock);
}
KR_COUNTING_HOOK int pthread_rwlock_tryrdlock(pthread_rwlock_t* lock) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_rwlock_t*) noexcept> next{"pthread_rwlock_tryrdlock"};
    return Korvane::Counting::countWait(next, lock);
}
KR_COUNTING_HOOK int pthread_rwlock_timedrdlock(pthread_rwlock_t* lock, const timespec* until) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_rwlock_t*, const timespec*) noexcept> next{
        "pthread_rwlock_timedrdlock"};
    return Korvane::Counting::countWait(next, lock, until);
}
KR_COUNTING_HOOK int pthread_rwlock_clockrdlock(pthread_rwlock_t* lock, clockid_t clock,
                                                const timespec* until) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_rwlock_t*, clockid_t, const timespec*) noexcept> next{
        "pthread_rwlock_clockrdlock"};
    return Korvane::Counting::countWait(next, lock, clock, until);
}
KR_COUNTING_HOOK int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_rwlock_t*) noexcept> next{"pthread_rwlock_wrlock"};
    return Korvane::Counting::countWait(next, lock);
}
KR_COUNTING_HOOK int pthread_rwlock_trywrlock(pthread_rwlock_t* lock) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_rwlock_t*) noexcept> next{"pthread_rwlock_trywrlock"};
    return Korvane::Counting::countWait(next, lock);
}
KR_COUNTING_HOOK int pthread_rwlock_timedwrlock(pthread_rwlock_t* lock, const timespec* until) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_rwlock_t*, const timespec*) noexcept> next{
        "pthread_rwlock_timedwrlock"};
    return Korvane::Counting::countWait(next, lock, until);
}
KR_COUNTING_HOOK int pthread_rwlock_clockwrlock(pthread_rwlock_t* lock, clockid_t clock,
                                                const timespec* until) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_rwlock_t*, clockid_t, const timespec*) noexcept> next{
        "pthread_rwlock_clockwrlock"};
    return Korvane::Counting::countWait(next, lock, clock, until);
}

KR_COUNTING_HOOK int pthread_spin_lock(pthread_spinlock_t* lock) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_spinlock_t*) noexcept> next{"pthread_spin_lock"};
    return Korvane::Counting::countWait(next, lock);
}
KR_COUNTING_HOOK int pthread_spin_trylock(pthread_spinlock_t* lock) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_spinlock_t*) noexcept> next{"pthread_spin_trylock"};
    return Korvane::Counting::countWait(next, lock);
}

KR_COUNTING_HOOK int pthread_barrier_wait(pthread_barrier_t* barrier) noexcept {
    static constinit Korvane::Counting::Next<int(pthread_barrier_t*) noexcept> next{"pthread_barrier_wait"};
    return Korvane::Counting::countWait(next, barrier);
}

KR_COUNTING_HOOK int pthread_join(pthread_t thread, void** result) {
    static constinit Korvane::Counting::Next<int(pthread_t, void**)> next{"pthread_join"};
    return Korvane::Counting::countWait(next, thread, result);
}
KR_COUNTING_HOOK int pthread_timedjoin_np(pthread_t thread, void** result, const timespec* until) {
    static constinit Korvane::Counting::Next<int(pthread_t, void**, const timespec*)> next{"pthread_timedjoin_np"};
    return Korvane::Counting::countWait(next, thread, result, until);
}
KR_COUNTING_HOOK int pthread_clockjoin_np(pthread_t thread, void** result, clockid_t clock, const timespec* until) {
    static constinit Korvane::Counting::Next<int(pthread_t, void**, clockid_t, const timespec*)> next{
        "pthread_clockjoin_np"};
    return Korvane::Counting::countWait(next, thread, result, clock, until);
}

KR_COUNTING_HOOK int sem_wait(sem_t* semaphore) {
    static constinit Korvane::Counting::Next<int(sem_t*)> next{"sem_wait"};
    return Korvane::Counting::countWait(next, semaphore);
}
KR_COUNTING_HOOK int sem_trywait(sem_t* semaphore) noexcept {
    static constinit Korvane::Counting::Next<int(sem_t*) noexcept> next{"sem_trywait"};
    return Korvane::Counting::countWait(next, semaphore);
}
KR_COUNTING_HOOK int sem_timedwait(sem_t* semaphore, const timespec* until) {
    static constinit Korvane::Counting::Next<int(sem_t*, const timespec*)> next{"sem_timedwait"};
    return Korvane::Counting::countWait(next, semaphore, until);
}
KR_COUNTING_HOOK int sem_clockwait(sem_t* semaphore, clockid_t clock, const timespec* until) {
    static constinit Korvane::Counting::Next<int(sem_t*, clockid_t, const timespec*)> next{"sem_clockwait"};
    return Korvane::Counting::countWait(next, semaphore, clock, until);
}

} // extern "C"

#undef KR_COUNTING_HOOK
