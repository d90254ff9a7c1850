// libFuzzer target: any bytes a host might hand back as saved state.
#include "processor/EmraAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    EmraAudioProcessor processor;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lives until the process ends: libFuzzer exits from inside its driver, where
    // static destructors would tear JUCE down in the wrong order.
    static auto* fixture = new Fixture;
    fixture->processor.setStateInformation(data, (int) size);
    juce::MemoryBlock saved;
    fixture->processor.getStateInformation(saved);
    return 0;
}
