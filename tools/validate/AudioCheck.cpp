// audio: silence in gives finite silence out once the tail has passed; noise in gives finite,
// bounded, audible output; the same input after a reset gives the same output again; and the
// audio thread makes no heap call in process, also while parameters change (lock calls are
// counted and shown).
#include "Checks.h"
#include "Render.h"

#include <cmath>

namespace validate
{
namespace
{
constexpr double rate = 48000.0;
constexpr float silent = 1.0e-5f; // -100 dBFS
constexpr float bound = 2.0f;     // +6 dBFS: the output stage limits well below

void expectNoCalls(const Rendered& r, const juce::String& where)
{
    expect(describeCalls(r.calls).isEmpty(), where + ": " + describeCalls(r.calls) + " in process");
}
} // namespace

void audioCheck(Context& context)
{
    auto instance = context.host.create();
    prepare(*instance, rate, 512);

    // The tail the plug-in reports, and a second more; an endless tail is not silence.
    const double tail = instance->getTailLengthSeconds();
    expect(std::isfinite(tail) && tail >= 0.0 && tail < 600.0,
           "a tail of " + juce::String(tail) + " s at the defaults");
    const int tailFrames = (int) std::ceil(tail * rate);
    const Rendered quiet = render(*instance, silence(tailFrames + (int) rate), 512);
    expect(allFinite(quiet.out), "silence in: non-finite output");
    expectNoCalls(quiet, "silence in");
    const float after = peak(quiet.out, tailFrames);
    expect(after <= silent,
           "silence in: output peaks at " + juce::String(after) + " after the " + juce::String(tail) + " s tail");
    context.notes.add("silence in: " + juce::String(after) + " peak after the " + juce::String(tail, 2) + " s tail");

    resetLikeAHost(*instance);
    const Input loud = noise((int) rate * 2, context.random());
    const Rendered first = render(*instance, loud, 512);
    expect(allFinite(first.out), "noise in: non-finite output");
    expectNoCalls(first, "noise in");
    const float top = peak(first.out);
    expect(top <= bound, "noise in: output peaks at " + juce::String(top));
    expect(rms(first.out) > 1.0e-3, "noise in: output is silent (rms " + juce::String(rms(first.out)) + ")");
    context.notes.add("noise in: peak " + juce::String(top, 3) + ", rms " + juce::String(rms(first.out), 4));

    resetLikeAHost(*instance);
    const Rendered second = render(*instance, loud, 512);
    const float d = largestDifference(first.out, second.out);
    expect(d == 0.0f, "the same noise after a reset gives other output (by up to " + juce::String(d) + ")");

    // Process while the host changes every parameter between blocks: still no heap call or
    // lock, output finite.
    const auto parameters = parametersOf(*instance);
    const Input input = noise((int) rate, 9);
    int changes = 0;
    for (int from = 0; from + 256 <= input.main.getNumSamples(); from += 256)
    {
        for (auto* p : parameters)
            if (context.below(8) == 0)
                p->setValue(context.uniform()), ++changes;
        Input slice;
        slice.main.setSize(2, 256);
        for (int ch = 0; ch < 2; ++ch)
            slice.main.copyFrom(ch, 0, input.main, ch, from, 256);
        const Rendered r = render(*instance, slice, 256);
        expect(allFinite(r.out), "non-finite output while parameters change");
        expectNoCalls(r, "while parameters change between blocks");
    }
    context.notes.add("no heap call in process, " + juce::String(changes) + " parameter changes between blocks; "
                      + describeLocks(first.calls) + " of the noise");
    instance->releaseResources();
}
} // namespace validate
