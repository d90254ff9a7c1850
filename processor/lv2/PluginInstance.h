#pragma once
// One instance of the LV2 plug-in: the processor and its ports, run(), and the state
// interface. The UI reaches it through instance-access.

#include "HostTempo.h"
#include "MessageLoop.h"
#include "ParameterPorts.h"
#include "PortLayout.h"
#include "processor/EmraAudioProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <memory>

namespace emra::lv2
{
class PluginInstance
{
public:
    // Null when the host cannot run the plug-in: no URID map, or a sample rate outside the
    // range EMRA supports (a message on stderr says which).
    static PluginInstance* create(double sampleRate, const LV2_Feature* const* features);

    void connect(uint32_t port, void* data) noexcept;
    void run(uint32_t numSamples) noexcept;

    LV2_State_Status store(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    EmraAudioProcessor& getProcessor() noexcept { return *processor; }
    const ParameterPorts& getParameterPorts() const noexcept { return parameterPorts; }

private:
    PluginInstance(double sampleRate, int maximumBlock, const LV2_URID_Map& map);

    juce::ScopedJuceInitialiser_GUI juceRunning;
    juce::SharedResourcePointer<MessageThread> messageThread;
    std::unique_ptr<EmraAudioProcessor> processor;
    ParameterPorts parameterPorts;
    HostTempo tempo;
    LV2_URID_Map map;
    LV2_URID atomString, atomInt, stateUrid, factoryProgramUrid;

    const float* audioIn[3] {};
    float* audioOut[2] {};
    const LV2_Atom_Sequence* controlIn = nullptr;

    int capacity; // samples per engine block; longer runs go in pieces
    // What unconnected ports read and write: one channel of silence, two of scratch output.
    static constexpr int silenceChannel = 0, scratchChannel = 1;
    juce::AudioBuffer<float> buffer;

    JUCE_DECLARE_NON_COPYABLE(PluginInstance)
};
} // namespace emra::lv2
