// Private to base/os/system: holds a pthread mutex for the lifetime of a scope. It also gives the
// mutex back when a cancelled thread unwinds out of a wait.
#pragma once

#include <pthread.h>

namespace Korvane::Os {

class PthreadGuard {
public:
    explicit PthreadGuard(pthread_mutex_t& mutex) : mutex(mutex) { pthread_mutex_lock(&mutex); }
    ~PthreadGuard() { pthread_mutex_unlock(&mutex); }
    PthreadGuard(const PthreadGuard&) = delete;
    PthreadGuard& operator=(const PthreadGuard&) = delete;

private:
    pthread_mutex_t& mutex;
};

} // namespace Korvane::Os
