// libFuzzer target: any bytes a VST3 host hands IComponent::setState, through the built
// EMRA.vst3 (the bundle EMRA_VST3 names) in the framework's VST3 hosting, so the wrapper's
// own decoding of the blob is fuzzed as well as the plug-in's.
#include "support/Vst3Host.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioPluginInstance> plugin = vst3host::loadEmra();
};

Fixture& fixture()
{
    // Lives until the process ends: libFuzzer exits from inside its driver, where static
    // destructors would tear JUCE down in the wrong order.
    static auto* f = new Fixture;
    if (f->plugin == nullptr)
    {
        std::fprintf(stderr, "fuzz_vst3_state: EMRA_VST3 must name a loadable EMRA.vst3\n");
        std::abort();
    }
    return *f;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& plugin = *fixture().plugin;
    vst3host::setComponentState(plugin, data, size);
    vst3host::componentState(plugin);
    return 0;
}
