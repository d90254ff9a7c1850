/*
 * Forwards the replaced calls to glibc, first adding to totals held per thread if a guard is alive
 * on that thread. A guard copies the totals when it is built and later reports the difference, so
 * nested guards each measure their own span. The totals are not reset between guards.
 */
#include "AudioThreadGuard.h"

#include <dlfcn.h>
#include <pthread.h>

// glibc's own entry points. Finding the real malloc through dlsym could allocate and so call back
// into the replacement.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace
{
// A depth, not a flag: when an inner guard ends, the outer one goes on counting.
thread_local int active = 0;
thread_local audiothread::Counts counted;
} // namespace

// Sanitizers bring their own allocator and lock interceptors; counting is left to the
// normal build there.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
#define EMRA_COUNTING 1

extern "C" void* malloc(std::size_t size)
{
    if (active > 0)
        ++counted.allocations;
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    if (active > 0)
        ++counted.allocations;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size)
{
    if (active > 0)
        ++counted.allocations;
    return __libc_realloc(p, size);
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    using Lock = int (*)(pthread_mutex_t*);
    // RTLD_NEXT finds the definition after this program's own, so the forwarded call does not come
    // back here. The static keeps the lookup to the first call.
    static const Lock next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (active > 0)
        ++counted.locks;
    return next(mutex);
}

#endif

namespace audiothread
{
bool countingAvailable()
{
#ifdef EMRA_COUNTING
    return true;
#else
    return false;
#endif
}

// The totals are copied before counting is switched on, so the difference starts at zero.
Guard::Guard() : start(counted) { ++active; }
Guard::~Guard() { --active; }

// Can be read repeatedly while the guard lives; reading does not restart the span.
Counts Guard::counts() const { return { counted.allocations - start.allocations, counted.locks - start.locks }; }

Counts totals() { return counted; }
} // namespace audiothread
