// libFuzzer target: any file a user might pick in the LOAD dialog.
#include "processor/EmraAudioProcessor.h"
#include "processor/PresetFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    EmraAudioProcessor processor;
    juce::TemporaryFile file { ".xml" };
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lives until the process ends: libFuzzer exits from inside its driver, where
    // static destructors would tear JUCE down in the wrong order.
    static auto* fixture = new Fixture;
    fixture->file.getFile().replaceWithData(data, size);
    emra::loadPresetFile(fixture->processor.parameterState, fixture->file.getFile());
    return 0;
}
