#include "PluginInstance.h"

#include "BlockLength.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterState.h"
#include "processor/SampleRateLimits.h"
#include "StateText.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace emra::lv2
{
namespace
{
// A processBlock longer than this buys nothing; hosts that give no block length get it.
constexpr int64_t defaultCapacity = 4096, largestCapacity = 65536;

const LV2_URID_Map* findMap(const LV2_Feature* const* features)
{
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*>((*f)->data);
    return nullptr;
}
} // namespace

PluginInstance* PluginInstance::create(double sampleRate, const LV2_Feature* const* features)
{
    if (! emra::isSupportedSampleRate(sampleRate))
    {
        std::fprintf(stderr, "EMRA: cannot run at %g Hz (supported: %g to %g Hz)\n", sampleRate, emra::minSampleRate,
                     emra::maxSampleRate);
        return nullptr;
    }
    const auto* map = findMap(features);
    if (map == nullptr || map->map == nullptr)
    {
        std::fprintf(stderr, "EMRA: the host gives no URID map\n");
        return nullptr;
    }
    const auto block = hostBlockLength(features, *map);
    const int capacity = (int) std::clamp(block > 0 ? block : defaultCapacity, (int64_t) 1, largestCapacity);
    return new PluginInstance(sampleRate, capacity, *map);
}

PluginInstance::PluginInstance(double sampleRate, int maximumBlock, const LV2_URID_Map& hostMap)
    : processor(std::make_unique<EmraAudioProcessor>()), parameterPorts(processor->parameterState), tempo(hostMap),
      map(hostMap), capacity(maximumBlock)
{
    const auto urid = [this](const char* uri) { return map.map(map.handle, uri); };
    atomString = urid(LV2_ATOM__String);
    atomInt = urid(LV2_ATOM__Int);
    stateUrid = urid(stateKey);
    factoryProgramUrid = urid(factoryProgramKey);

    // Stereo in and out and the mono side-chain, which reads as silence while unconnected.
    processor->enableAllBuses();
    processor->setPlayHead(&tempo);
    processor->setRateAndBufferSizeDetails(sampleRate, capacity);
    processor->prepareToPlay(sampleRate, capacity);
    buffer.setSize(3, capacity);
    buffer.clear(); // the silence channel stays clear: nothing writes it
}

void PluginInstance::connect(uint32_t port, void* data) noexcept
{
    switch (port)
    {
        case audioInLeft:
        case audioInRight:
        case cvIn: audioIn[port] = static_cast<const float*>(data); return;
        case audioOutLeft:
        case audioOutRight: audioOut[port - audioOutLeft] = static_cast<float*>(data); return;
        case control: controlIn = static_cast<const LV2_Atom_Sequence*>(data); return;
        default:
            if (const int index = hostIndexOfPort(port); index >= 0)
                parameterPorts.connect(index, static_cast<const float*>(data));
    }
}

void PluginInstance::run(uint32_t numSamples) noexcept
{
    tempo.read(controlIn);
    parameterPorts.applyHostChanges();

    // The engine reads the host's port buffers and writes straight into them: it reads each
    // sample of every input before writing that sample's outputs, so ports may share a
    // buffer. A port left unconnected reads silence or writes into scratch, which bounds a
    // run's pieces to the capacity.
    const float* const silence = buffer.getReadPointer(silenceChannel);
    for (uint32_t done = 0; done < numSamples;)
    {
        const int n = (int) std::min<uint32_t>(numSamples - done, (uint32_t) capacity);
        const float* in[2];
        for (int c = 0; c < 2; ++c)
            in[c] = audioIn[c] != nullptr ? audioIn[c] + done : silence;
        float* out[2];
        for (int c = 0; c < 2; ++c)
            out[c] = audioOut[c] != nullptr ? audioOut[c] + done : buffer.getWritePointer(scratchChannel + c);

        soldra::BlockIO io;
        io.input = in;
        io.numInputChannels = 2;
        io.cv = audioIn[cvIn] != nullptr ? audioIn[cvIn] + done : silence; // the CV bus is always there
        io.output = out;
        io.numOutputChannels = 2;
        io.numSamples = n;
        io.bpm = tempo.bpmOrDefault();
        processor->processHostBlock(io);
        done += (uint32_t) n;
    }
}

LV2_State_Status PluginInstance::store(LV2_State_Store_Function storeValue, LV2_State_Handle handle)
{
    juce::MemoryBlock blob;
    processor->getStateInformation(blob);
    const auto text = encodeStateText(blob);
    return storeValue(handle, stateUrid, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status PluginInstance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;

    // A whole state: a session or a preset saved by a host.
    if (const void* text = retrieve(handle, stateUrid, &size, &type, &flags))
    {
        juce::MemoryBlock blob;
        if (type != atomString || ! decodeStateText(static_cast<const char*>(text), size, blob)
            || blob.getSize() > (size_t) std::numeric_limits<int>::max())
            return LV2_STATE_ERR_BAD_TYPE;
        processor->setStateInformation(blob.getData(), (int) blob.getSize());
        // The restored values stand until the host moves a port itself.
        parameterPorts.keepRestoredValues();
        return LV2_STATE_SUCCESS;
    }

    // A factory preset from the host's menu: its port values come from the host; this
    // only tells the preset box which preset it is.
    if (const void* id = retrieve(handle, factoryProgramUrid, &size, &type, &flags))
    {
        if (type != atomInt || size != sizeof(int32_t))
            return LV2_STATE_ERR_BAD_TYPE;
        int32_t program = 0;
        std::memcpy(&program, id, sizeof program);
        if (program < 1 || program > factory::lastPreset)
            return LV2_STATE_ERR_BAD_TYPE;
        const juce::ScopedLock lock(processor->parameterState.treeLock);
        processor->parameterState.state.setProperty("factoryProgram", (int) program, nullptr);
        return LV2_STATE_SUCCESS;
    }
    return LV2_STATE_ERR_NO_PROPERTY;
}
} // namespace emra::lv2
