// libFuzzer target: any file a user might pick in the LOAD dialog.
#include "processor/EmraAudioProcessor.h"
#include "processor/PresetFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static EmraAudioProcessor processor;
    static const juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                       .getChildFile("emra-fuzz-" + juce::String(juce::Time::getCurrentTime().toMilliseconds())
                                                     + "-" + juce::String(juce::Random::getSystemRandom().nextInt()) + ".xml");
    file.replaceWithData(data, size);
    emra::loadPresetFile(processor.parameterState, file);
    return 0;
}
