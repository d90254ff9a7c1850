// Cost of painting the panel at design size: one full paint (what a window exposure
// costs), one tick while audio plays (every live part changed) and one with nothing changed.
#include "editor/EmraPanel.h"
#include "processor/EmraAudioProcessor.h"
#include "style/LiveFace.h"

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
    emra::EmraPanel panel { processor };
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

// The live parts, all of them changed, as while audio plays.
juce::RectangleList<int> allLiveParts()
{
    juce::RectangleList<int> live;
    for (int p = 0; p < emra::numLiveParts; ++p)
        live.add(emra::livePartArea((emra::LivePart) p));
    return live;
}

void timerTick(benchmark::State& state)
{
    auto& f = fixture();
    const auto live = allLiveParts();
    int n = 0;
    for (auto _ : state)
    {
        // New values on every indicator, as from a playing engine.
        auto& feed = f.processor.feed;
        ++n;
        feed.glow.store(0.5f + 0.4f * std::sin(0.3f * (float) n));
        feed.modValue.store(std::sin(0.2f * (float) n));
        for (auto& m : feed.meters)
            m.store(0.2f + 0.1f * std::sin(0.5f * (float) n));
        feed.outputPeak.store(0.5f + 0.3f * std::sin(0.1f * (float) n));
        feed.correlation.store(0.5f + 0.4f * std::sin(0.7f * (float) n));
        for (int i = 0; i < 40; ++i)
        {
            feed.audioScope.push(0.7f * std::sin(0.11f * (float) (i + 40 * n)));
            feed.modScope.push(std::sin(0.02f * (float) (i + 40 * n)));
        }
        f.panel.tick();
        juce::Graphics g(f.image);
        g.reduceClipRegion(live);
        f.panel.paintEntireComponent(g, true);
    }
}
BENCHMARK(timerTick)->Unit(benchmark::kMicrosecond);

// A tick while nothing drawn changes: it reads the feed and paints nothing.
void idleTick(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state)
        f.panel.tick();
}
BENCHMARK(idleTick)->Unit(benchmark::kMicrosecond);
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
