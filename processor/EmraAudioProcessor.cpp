#include "EmraAudioProcessor.h"

#include "editor/EmraAudioProcessorEditor.h"
#include "engine/TailLength.h"
#include "HostState.h"
#include "ParameterLayout.h"
#include "SampleRateLimits.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
bool isMonoOrStereo(const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

// Play head, position and tempo can each be absent; any gap falls through to 120. A reported tempo
// is held to 1..999, so a host sending 0 yields 1.
float blockTempo(juce::AudioPlayHead* playHead)
{
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                return juce::jlimit(1.0f, 999.0f, (float) *bpm);
    return 120.0f;
}
} // namespace

EmraAudioProcessor::EmraAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withInput("CV In", juce::AudioChannelSet::mono(), false)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState(*this, nullptr, "PARAMETERS", emra::createParameterLayout())
{
    emra::startValuesOnTheirSteps(parameterState);
    for (int slot = 0; slot < soldra::numParameters; ++slot)
        rawValues[(size_t) slot] = parameterState.getRawParameterValue(soldra::engineOrderIds[(size_t) slot]);
}

EmraAudioProcessor::~EmraAudioProcessor() = default;

const juce::String EmraAudioProcessor::getName() const { return "EMRA"; }

void EmraAudioProcessor::prepareToPlay(double sampleRate, int)
{
    // Outside the rates the line is built for the engine is left unprepared, and so silent:
    // no NaN from filters past the audio band, no rings of gigabytes.
    if (! emra::isSupportedSampleRate(sampleRate))
    {
        engine = soldra::Engine();
        return;
    }
    feed.audioScope.reset(std::max(1, (int) std::round(sampleRate * 0.048 / 256.0)));
    feed.modScope.reset(std::max(1, (int) std::round(2.0 * sampleRate / 256.0)));
    engine.prepare((float) sampleRate);
}

void EmraAudioProcessor::releaseResources() {}

void EmraAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto input = getBusBuffer(buffer, true, 0);
    auto output = getBusBuffer(buffer, false, 0);
    const float* cv = nullptr;
    if (getBusCount(true) > 1 && getChannelCountOfBus(true, 1) > 0)
        cv = getBusBuffer(buffer, true, 1).getReadPointer(0);

    // A mono main input (EMRA on a mono track) hands the engine one channel, which both
    // channels of the line then hear (the engine reads its right input from the last
    // channel); the host's buffer channels beyond it are output only and never read.
    soldra::BlockIO io;
    io.input = input.getArrayOfReadPointers();
    io.numInputChannels = input.getNumChannels();
    io.cv = cv;
    io.output = output.getArrayOfWritePointers();
    io.numOutputChannels = output.getNumChannels();
    io.numSamples = buffer.getNumSamples();
    io.bpm = blockTempo(getPlayHead());
    processHostBlock(io);
}

void EmraAudioProcessor::processHostBlock(const soldra::BlockIO& io) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    programs.processingOnThisThread();

    // A host can hand a parameter a non-finite value (a NaN in a patch:Set); the engine
    // then sees that parameter's default instead, so no NaN reaches its state.
    soldra::BlockValues values = soldra::BlockValues::defaults();
    for (int slot = 0; slot < soldra::numParameters; ++slot)
        if (const float v = rawValues[(size_t) slot]->load(std::memory_order_relaxed); std::isfinite(v))
            values[slot] = v;
    engine.process(values, io, feed);
}

// The tail of the settings in force, read from the parameters' atomics: the host may ask on
// any thread, at any time.
double EmraAudioProcessor::getTailLengthSeconds() const
{
    soldra::BlockValues values = soldra::BlockValues::defaults();
    for (int slot = 0; slot < soldra::numParameters; ++slot)
        if (const float v = rawValues[(size_t) slot]->load(); std::isfinite(v))
            values[slot] = v;
    return soldra::tailSeconds(values);
}

bool EmraAudioProcessor::acceptsMidi() const { return false; }
bool EmraAudioProcessor::producesMidi() const { return false; }
bool EmraAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* EmraAudioProcessor::createEditor() { return new emra::EmraAudioProcessorEditor(*this); }

bool EmraAudioProcessor::hasEditor() const { return true; }

int EmraAudioProcessor::getNumPrograms() { return programs.count(); }
int EmraAudioProcessor::getCurrentProgram() { return programs.current(); }
void EmraAudioProcessor::setCurrentProgram(int index) { programs.select(index); }
const juce::String EmraAudioProcessor::getProgramName(int index) { return programs.name(index); }
// The factory presets keep their names.
void EmraAudioProcessor::changeProgramName(int, const juce::String&) {}

void EmraAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    emra::saveHostState(parameterState, destData);
}

void EmraAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    emra::restoreHostState(parameterState, data, sizeInBytes);
}

// Main input and output are checked separately, so mono in with stereo out is accepted. A disabled
// main bus is neither mono nor stereo and is refused, while the CV bus may be absent, disabled or
// mono.
bool EmraAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    if (! isMonoOrStereo(layouts.getMainOutputChannelSet()))
        return false;
    if (! isMonoOrStereo(layouts.getMainInputChannelSet()))
        return false;
    if (layouts.inputBuses.size() < 2)
        return true;
    const auto& sideChain = layouts.inputBuses.getReference(1);
    return sideChain.isDisabled() || sideChain == juce::AudioChannelSet::mono();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new EmraAudioProcessor(); }
