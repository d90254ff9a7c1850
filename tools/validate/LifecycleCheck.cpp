// lifecycle: instances made and released many times; prepared and released at every common
// rate; every block size from 1 to 8192, and sizes that change from block to block; the
// side-chain ("CV In") present, absent and disabled. Every output finite, no heap or lock
// call in process.
#include "Checks.h"
#include "Render.h"

namespace validate
{
namespace
{
void expectSound(const Rendered& r, const juce::String& where, bool audible = true)
{
    expect(allFinite(r.out), where + ": non-finite output");
    expect(describeCalls(r.calls).isEmpty(), where + ": " + describeCalls(r.calls) + " in process");
    if (audible)
        expect(rms(r.out) > 1.0e-4, where + ": silent output for noise in");
}

// The side-chain bus switched on (mono) or off; false when the plug-in refuses.
bool setSideChain(juce::AudioPluginInstance& instance, bool on)
{
    auto layout = instance.getBusesLayout();
    if (layout.inputBuses.size() < 2)
        return false;
    layout.inputBuses.getReference(1) = on ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled();
    return instance.setBusesLayout(layout);
}
} // namespace

void lifecycleCheck(Context& context)
{
    constexpr int instances = 20;
    for (int i = 0; i < instances; ++i)
    {
        auto instance = context.host.create();
        prepare(*instance, 48000.0, 512);
        expectSound(render(*instance, noise(2048, (unsigned) i), 512), "instance " + juce::String(i + 1));
        instance->releaseResources();
    }
    context.notes.add(juce::String(instances) + " instances made, run and released");

    auto instance = context.host.create();
    std::vector<double> rates { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    std::shuffle(rates.begin(), rates.end(), context.random);
    for (double rate : rates)
    {
        prepare(*instance, rate, 512);
        expectSound(render(*instance, noise((int) rate / 4, 1), 512), juce::String(rate) + " Hz");
        instance->releaseResources();
        // A fresh instance at each rate too, as hosts make one for a new rate.
        auto fresh = context.host.create(rate, 1024);
        prepare(*fresh, rate, 1024);
        expectSound(render(*fresh, noise((int) rate / 4, 2), 1024), "a new instance at " + juce::String(rate) + " Hz");
        fresh->releaseResources();
    }
    context.notes.add("prepared and released at " + juce::String(rates.size()) + " rates");

    prepare(*instance, 48000.0, 8192);
    const int sizes[] = { 1, 2, 3, 5, 16, 31, 64, 100, 128, 256, 441, 512, 1000, 1024, 2048, 4096, 4097, 8191, 8192 };
    for (int size : sizes)
        expectSound(render(*instance, noise(std::max(8192, 4 * size), 3), size), "blocks of " + juce::String(size));
    std::vector<int> varying;
    for (int i = 0; i < 200; ++i)
        varying.push_back(i % 5 == 0 ? 1 + context.below(8192) : 1 + context.below(600));
    expectSound(render(*instance, noise(96000 * 4, 4), 512, varying), "blocks of varying size");
    instance->releaseResources();
    context.notes.add("blocks of 1 to 8192 frames, and of sizes varying from block to block");

    // The side-chain: present (a signal on it), absent (nothing on it) and disabled (the bus
    // switched off). No signal and no bus sound the same.
    expect(setSideChain(*instance, true), "the side-chain bus cannot be switched on");
    prepare(*instance, 48000.0, 512);
    Input withCv = noise(48000, 5);
    withCv.sideChain.setSize(1, 48000);
    for (int i = 0; i < 48000; ++i)
        withCv.sideChain.setSample(0, i,
                                   0.8f * (float) std::sin(2.0 * juce::MathConstants<double>::pi * 3.0 * i / 48000.0));
    expectSound(render(*instance, withCv, 512), "side-chain present");
    resetLikeAHost(*instance);
    const Rendered absent = render(*instance, noise(48000, 5), 512);
    expectSound(absent, "side-chain absent");
    instance->releaseResources();

    expect(setSideChain(*instance, false), "the side-chain bus cannot be switched off");
    expect(instance->getTotalNumInputChannels() == 2, "with the side-chain off the plug-in still takes "
                                                          + juce::String(instance->getTotalNumInputChannels())
                                                          + " input channels");
    prepare(*instance, 48000.0, 512);
    resetLikeAHost(*instance);
    const Rendered disabled = render(*instance, noise(48000, 5), 512);
    expectSound(disabled, "side-chain disabled");
    const float d = largestDifference(absent.out, disabled.out);
    expect(d <= 1.0e-6f, "a silent side-chain and a disabled one sound different (by " + juce::String(d) + ")");
    instance->releaseResources();
    context.notes.add("the side-chain present, absent and disabled");
}
} // namespace validate
