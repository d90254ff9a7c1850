/* Preloaded into an LV2 host built on lilv: counts the heap calls (allocations, frees)
   made while the plug-in's run() is executing, on any instance the host makes, and prints
   the total to stderr at exit as "run() heap calls: N".

   lilv_plugin_instantiate is wrapped so each instance's run goes through a wrapper that
   marks the calling thread; the allocator entry points are wrapped to count while marked. */
#define _GNU_SOURCE
#include <lilv/lilv.h>

#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern void __libc_free(void*);

static _Thread_local int inRun;
static atomic_ulong heapCalls;

static void count(void)
{
    if (inRun)
        atomic_fetch_add(&heapCalls, 1);
}

/* clang-format off */
void* malloc(size_t n) { count(); return __libc_malloc(n); }
void* calloc(size_t k, size_t n) { count(); return __libc_calloc(k, n); }
void* realloc(void* p, size_t n) { count(); return __libc_realloc(p, n); }
void free(void* p) { if (p != NULL) count(); __libc_free(p); }
void* memalign(size_t a, size_t n) { count(); return __libc_memalign(a, n); }
void* aligned_alloc(size_t a, size_t n) { count(); return __libc_memalign(a, n); }
/* clang-format on */

int posix_memalign(void** out, size_t a, size_t n)
{
    count();
    *out = __libc_memalign(a, n);
    return *out != NULL ? 0 : 12; /* ENOMEM */
}

/* One wrapped descriptor per plug-in library: a host running one plug-in needs one. */
static const LV2_Descriptor* realDescriptor;
static LV2_Descriptor countingDescriptor;

static void countingRun(LV2_Handle handle, uint32_t frames)
{
    inRun = 1;
    realDescriptor->run(handle, frames);
    inRun = 0;
}

LilvInstance* lilv_plugin_instantiate(const LilvPlugin* plugin, double rate, const LV2_Feature* const* features)
{
    LilvInstance* (*next)(const LilvPlugin*, double, const LV2_Feature* const*) =
        (LilvInstance * (*) (const LilvPlugin*, double, const LV2_Feature* const*) )
            dlsym(RTLD_NEXT, "lilv_plugin_instantiate");
    LilvInstance* instance = next(plugin, rate, features);
    if (instance != NULL)
    {
        if (realDescriptor == NULL || realDescriptor != instance->lv2_descriptor)
        {
            realDescriptor = instance->lv2_descriptor;
            countingDescriptor = *realDescriptor;
            countingDescriptor.run = countingRun;
        }
        instance->lv2_descriptor = &countingDescriptor;
    }
    return instance;
}

__attribute__((destructor)) static void report(void)
{
    fprintf(stderr, "run() heap calls: %lu\n", (unsigned long) atomic_load(&heapCalls));
}
