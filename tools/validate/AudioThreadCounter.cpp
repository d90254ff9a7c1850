#include "AudioThreadCounter.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <semaphore.h>

#include <cstddef>
#include <cstdlib>
#include <execinfo.h>
#include <unistd.h>

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);
extern "C" void __libc_free(void*);

namespace
{
thread_local int counting = 0;
thread_local validate::AudioThreadCalls counted;

// EMRA_VALIDATE_TRACE=N prints the call stack of the first N counted calls to stderr, to
// find whose call it is.
int traceLeft = -1;
thread_local bool tracing = false;

void trace(const char* what)
{
    if (traceLeft < 0)
    {
        const char* n = std::getenv("EMRA_VALIDATE_TRACE");
        traceLeft = n != nullptr ? std::atoi(n) : 0;
    }
    if (traceLeft == 0 || tracing)
        return;
    tracing = true;
    --traceLeft;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    ::write(2, what, __builtin_strlen(what));
    backtrace_symbols_fd(frames, depth, 2);
    tracing = false;
}

std::vector<std::string> pluginFolders;
std::uintptr_t pluginStart = 0, pluginEnd = 0;

int findPlugin(dl_phdr_info* info, size_t, void*)
{
    const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    for (const auto& folder : pluginFolders)
        if (! folder.empty() && path.compare(0, folder.size(), folder) == 0)
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                {
                    const std::uintptr_t from = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                    const std::uintptr_t to = from + info->dlpi_phdr[i].p_memsz;
                    pluginStart = pluginStart == 0 ? from : std::min(pluginStart, from);
                    pluginEnd = std::max(pluginEnd, to);
                }
    return 0;
}

// Whether the current stack passes through the plug-in's binary (found on first need).
bool fromPlugin()
{
    if (pluginEnd == 0)
        dl_iterate_phdr(findPlugin, nullptr);
    void* frames[64];
    const int depth = backtrace(frames, 64);
    for (int i = 0; i < depth; ++i)
    {
        const auto at = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (at >= pluginStart && at < pluginEnd)
            return true;
    }
    return false;
}

void heapCall()
{
    if (counting > 0 && ! tracing)
    {
        tracing = true;
        ++(fromPlugin() ? counted.heap : counted.hostHeap);
        tracing = false;
        trace("heap call in process:\n");
    }
}

void lockCall()
{
    if (counting > 0 && ! tracing)
    {
        tracing = true;
        ++(fromPlugin() ? counted.locks : counted.hostLocks);
        tracing = false;
        trace("lock call in process:\n");
    }
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

// operator new and delete of every library end here too.
extern "C" void* malloc(std::size_t size)
{
    heapCall();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    heapCall();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size)
{
    heapCall();
    return __libc_realloc(p, size);
}

extern "C" void free(void* p)
{
    if (p != nullptr)
        heapCall();
    __libc_free(p);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size)
{
    heapCall();
    return __libc_memalign(alignment, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    heapCall();
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    heapCall();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : 12; // ENOMEM
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    lockCall();
    return real(mutex);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    static const auto real = next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    lockCall();
    return real(lock);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    static const auto real = next<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    lockCall();
    return real(lock);
}

extern "C" int sem_wait(sem_t* semaphore)
{
    static const auto real = next<int (*)(sem_t*)>("sem_wait");
    lockCall();
    return real(semaphore);
}

namespace validate
{
void setPluginFolders(const std::vector<std::string>& folders)
{
    void* warm[2];
    backtrace(warm, 2); // loads the unwinder now, not inside a counted call
    pluginFolders = folders;
    pluginStart = pluginEnd = 0;
}

CountingScope::CountingScope() { ++counting; }
CountingScope::~CountingScope() { --counting; }
AudioThreadCalls countedOnThisThread() { return counted; }
} // namespace validate
