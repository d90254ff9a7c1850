// libFuzzer target: any bytes a host might hand back as saved state.
#include "processor/EmraAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static EmraAudioProcessor processor;
    processor.setStateInformation(data, (int) size);
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    return 0;
}
