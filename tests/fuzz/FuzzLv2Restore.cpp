// libFuzzer target: any text a host hands back under the LV2 state key, through the built
// bundle's restore() (the bundle folder EMRA_BUNDLE names), so the wrapper's decoding of the
// state string is fuzzed as well as the plug-in's.
#include "support/Lv2Instance.h"

#include <cstdio>
#include <cstdlib>

namespace
{
lv2host::Instance& instance()
{
    // Lives until the process ends, like the plug-in's library.
    static auto* self = [] {
        const char* bundle = std::getenv("EMRA_BUNDLE");
        auto opened = bundle != nullptr ? lv2host::Instance::open(bundle) : nullptr;
        if (opened == nullptr)
        {
            std::fprintf(stderr, "fuzz_lv2_restore: EMRA_BUNDLE must name a loadable EMRA.lv2\n");
            std::abort();
        }
        return opened.release();
    }();
    return *self;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    instance().restore(data, size);
    instance().save();
    return 0;
}
