// Cost of painting the panel at design size: one full paint (what a window exposure
// costs) and one 40 ms tick (the five live regions only).
#include "editor/EmraPanel.h"
#include "processor/EmraAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace
{
struct PanelFixture
{
    PanelFixture()
    {
        processor.prepareToPlay(48000.0, 256);
        // Something on every live indicator, as while audio plays.
        auto& feed = processor.feed;
        feed.audioScope.reset(2);
        feed.modScope.reset(1);
        for (int i = 0; i < 512; ++i)
        {
            feed.audioScope.push(0.7f * std::sin(0.11f * (float) i));
            feed.modScope.push(std::sin(0.02f * (float) i));
        }
        feed.glow.store(0.6f);
        feed.modValue.store(0.3f);
        for (auto& m : feed.meters)
            m.store(0.25f);
        feed.outputPeak.store(0.5f);
        feed.correlation.store(0.83f);
        feed.sideAmount.store(0.21f);
        feed.delayMs.store(12.5f);
    }

    EmraAudioProcessor processor;
    EmraPanel panel { processor };
    juce::Image image { juce::Image::ARGB, 1290, 780, true };
};

PanelFixture& fixture()
{
    static auto* shared = new PanelFixture(); // lives until exit, like an open editor
    return *shared;
}

void fullPaint(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
    {
        juce::Graphics g(f.image);
        f.panel.paintEntireComponent(g, true);
    }
}
BENCHMARK(fullPaint)->Unit(benchmark::kMicrosecond);

void backgroundOnly(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
    {
        juce::Graphics g(f.image);
        f.panel.paint(g);
    }
}
BENCHMARK(backgroundOnly)->Unit(benchmark::kMicrosecond);

void timerTick(benchmark::State& state)
{
    auto& f = fixture();
    juce::RectangleList<int> live;
    for (const auto& r : EmraPanel::liveRegions)
        live.add(r);
    for (auto _ : state)
    {
        f.panel.timerCallback();
        juce::Graphics g(f.image);
        g.reduceClipRegion(live);
        f.panel.paintEntireComponent(g, true);
    }
}
BENCHMARK(timerTick)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete &fixture();
    return 0;
}
