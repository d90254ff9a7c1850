// The LV2 plug-in's entry point: the descriptor hosts find by the plug-in's URI.

#include "PluginInstance.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>

namespace emra::lv2
{
namespace
{
PluginInstance* self(LV2_Handle handle) { return static_cast<PluginInstance*>(handle); }

const LV2_State_Interface stateInterface {
    [](LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
        return self(handle)->store(store, state);
    },
    [](LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
       const LV2_Feature* const*) { return self(handle)->restore(retrieve, state); },
};

const LV2_Descriptor descriptor {
    pluginUri,
    [](const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) -> LV2_Handle {
        return PluginInstance::create(rate, features);
    },
    [](LV2_Handle handle, uint32_t port, void* data) { self(handle)->connect(port, data); },
    [](LV2_Handle) {},
    [](LV2_Handle handle, uint32_t numSamples) { self(handle)->run(numSamples); },
    [](LV2_Handle) {},
    [](LV2_Handle handle) { delete self(handle); },
    [](const char* uri) -> const void* {
        return std::strcmp(uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
    },
};
} // namespace
} // namespace emra::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &emra::lv2::descriptor : nullptr;
}
