#pragma once
// The host-facing plug-in instance: parameters, buses, host state, the engine and the
// feed the editor draws from.

#include "EditNotifier.h"
#include "HostPrograms.h"
#include "engine/EditorFeed.h"
#include "engine/Engine.h"
#include "processor/ParameterState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class EmraAudioProcessor : public juce::AudioProcessor
{
public:
    EmraAudioProcessor();
    ~EmraAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // One block straight from the host's own buffers, for a client that has its ports apart
    // (the LV2 one): processBlock without the framework's bus buffers and play head. The
    // inputs may share buffers with the outputs.
    void processHostBlock(const soldra::BlockIO& io) noexcept;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The parameter tree: 38 parameters, state type "PARAMETERS", no undo manager.
    emra::ParameterState parameterState;

    // Written by the audio thread, read by the editor (atomics and lock-free rings only).
    soldra::EditorFeed feed;

    // Tells the host at the end of every edit made in the editor that the state changed.
    emra::EditNotifier editNotifier { *this };

    // The factory presets as the host's programs; which one was applied last.
    emra::HostPrograms programs { *this, parameterState };

private:
    std::array<std::atomic<float>*, soldra::numParameters> rawValues {};
    soldra::Engine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmraAudioProcessor)
};
