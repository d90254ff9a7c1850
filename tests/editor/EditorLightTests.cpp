// The light editor: the static face and the knobs drawn through pictures kept per scale give
// the pixels of a fresh drawing, and the tick clock keeps 25 ticks a second however often it
// is asked.
#include "editor/EmraAudioProcessorEditor.h"
#include "editor/KnobTable.h"
#include "editor/TickClock.h"
#include "processor/EmraAudioProcessor.h"
#include "style/ArmLnF.h"
#include "style/LiveFace.h"
#include "style/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
struct ScaleCase
{
    int width, height, tolerance;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class CachedLayers : public ::testing::TestWithParam<ScaleCase>
{};

// The largest difference in any channel between two pictures of the same size.
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            largest = std::max({ largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                 std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha()) });
        }
    return largest;
}

TEST_P(CachedLayers, PaintLikeAFreshDrawing)
{
    const auto c = GetParam();
    EmraAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    processor.feed.glow.store(0.6f);
    processor.feed.meters[0].store(0.3f);
    for (int i = 0; i < 300; ++i)
        processor.feed.audioScope.push(0.8f * std::sin(0.2f * (float) i));
    emra::EmraAudioProcessorEditor editor(processor);
    editor.setSize(c.width, c.height);
    const auto area = editor.getLocalBounds();

    editor.panel.setLayerCaching(false);
    const auto fresh = editor.createComponentSnapshot(area);
    editor.panel.setLayerCaching(true);
    (void) editor.createComponentSnapshot(area); // fills the pictures
    const auto cached = editor.createComponentSnapshot(area);

    ASSERT_EQ(fresh.getBounds(), cached.getBounds());
    EXPECT_LE(largestDifference(fresh, cached), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Scales, CachedLayers,
                         ::testing::Values(ScaleCase { 1290, 780, 0 },  // design size: pixel for pixel
                                           ScaleCase { 1935, 1170, 1 }, // the framework resamples the
                                           ScaleCase { 645, 390, 1 })); // pictures by a hair's breadth

// Letterboxed in a wider window, the panel is the design-size panel moved by whole pixels.
TEST(CachedLayersLetterboxed, ShowTheDesignSizePanelPixelForPixel)
{
    EmraAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    emra::EmraAudioProcessorEditor editor(processor);
    editor.setSize(1290, 780);
    editor.panel.setLayerCaching(false);
    auto design = editor.createComponentSnapshot(editor.getLocalBounds());

    editor.setSize(1600, 780);
    editor.panel.setLayerCaching(true);
    (void) editor.createComponentSnapshot(editor.getLocalBounds());
    auto wide = editor.createComponentSnapshot({ 155, 0, 1290, 780 });

    // Without the corner grip, which sits in the window's corner, not the panel's.
    for (auto* image : { &design, &wide })
        image->clear({ 1272, 762, 18, 18 });
    EXPECT_EQ(largestDifference(design, wide), 0);
}

class TickRepaint : public ::testing::TestWithParam<ScaleCase>
{};

// A tick's repaint of the live parts, over a window painted with other values, gives the
// pixels of a fresh drawing of the new values: the words' pictures follow their words.
TEST_P(TickRepaint, PaintsLikeAFreshDrawing)
{
    const auto c = GetParam();
    EmraAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    auto& feed = processor.feed;
    feed.correlation.store(0.25f);
    feed.delayMs.store(3.5f);
    emra::EmraAudioProcessorEditor editor(processor);
    editor.setSize(c.width, c.height);
    const auto area = editor.getLocalBounds();
    auto shown = editor.createComponentSnapshot(area);

    // New words in every part that shows words, new colours and traces everywhere else.
    feed.correlation.store(-0.5f);
    feed.sideAmount.store(0.4f);
    feed.delayMs.store(12.25f);
    feed.cvConnected.store(true);
    feed.glow.store(0.7f);
    feed.modValue.store(0.4f);
    for (auto& m : feed.meters)
        m.store(0.3f);
    feed.outputPeak.store(0.6f);
    for (int i = 0; i < 300; ++i)
    {
        feed.audioScope.push(0.8f * std::sin(0.2f * (float) i));
        feed.modScope.push(std::sin(0.03f * (float) i));
    }
    editor.panel.set("tubePath", 2.0f);
    editor.panel.set("range", 1.0f);
    editor.panel.tick();
    auto repaint = [&](const juce::RectangleList<int>& panelAreas) {
        juce::RectangleList<int> areas;
        for (const auto& r : panelAreas)
            areas.add(editor.getLocalArea(&editor.panel, r));
        juce::Graphics g(shown);
        g.reduceClipRegion(areas);
        editor.paintEntireComponent(g, true);
    };
    juce::RectangleList<int> live;
    for (int p = 0; p < emra::numLiveParts; ++p)
        live.add(emra::livePartArea((emra::LivePart) p));
    repaint(live);
    // The two controls of the parameters set repaint themselves.
    for (size_t k = 0; k < emra::knobTable.size(); ++k)
        if (juce::String(emra::knobTable[k].id) == "tubePath")
            repaint(editor.panel.knobs[k]->slider.getBounds());
    repaint(editor.panel.stagesButton.getBounds());

    editor.panel.setLayerCaching(false);
    const auto fresh = editor.createComponentSnapshot(area);
    EXPECT_LE(largestDifference(fresh, shown), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Scales, TickRepaint,
                         ::testing::Values(ScaleCase { 1290, 780, 0 }, ScaleCase { 1935, 1170, 1 },
                                           ScaleCase { 645, 390, 1 }));

struct ClockCase
{
    double askEveryMs;
    int ticksIn10s;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << "every " << c.askEveryMs << " ms"; }

class TickClockRate : public ::testing::TestWithParam<ClockCase>
{};

TEST_P(TickClockRate, TicksTwentyFiveTimesASecondWhenAskedOftenEnough)
{
    const auto c = GetParam();
    emra::TickClock clock(40.0);
    int ticks = 0;
    for (double t = 0.0; t < 10000.0; t += c.askEveryMs)
        ticks += clock.due(t) ? 1 : 0;
    EXPECT_EQ(ticks, c.ticksIn10s);
}

INSTANTIATE_TEST_SUITE_P(Hosts, TickClockRate,
                         ::testing::Values(ClockCase { 1000.0 / 30.0, 250 }, // jalv's idle calls
                                           ClockCase { 1000.0 / 60.0, 250 }, // the framework's own timer
                                           ClockCase { 10.0, 250 },
                                           ClockCase { 100.0, 100 })); // slower than the grid: one each, no bursts
} // namespace

namespace
{
// Small things a user notices: the preset-only knobs look disabled, the value box edits in the
// palette's colours, and the preset box stays legible at half size.
TEST(EditorDetails, PresetOnlyKnobsAreDimmedAndDoNotLightUp)
{
    EmraAudioProcessor processor;
    emra::EmraAudioProcessorEditor editor(processor);
    auto& live = editor.panel.knobs[16]->slider; // Tap 3: preset only
    ASSERT_FALSE(live.isEnabled());
    const auto shown = editor.panel.createComponentSnapshot(live.getBounds());
    live.setEnabled(true);
    const auto enabled = editor.panel.createComponentSnapshot(live.getBounds());
    // The major tick at the top of the scale: dimmer when disabled.
    const auto cx = live.getWidth() / 2;
    int dimmer = 0;
    for (int y = 0; y < 12; ++y)
        dimmer += enabled.getPixelAt(cx, y).getBrightness() > shown.getPixelAt(cx, y).getBrightness() + 0.1f ? 1 : 0;
    EXPECT_GT(dimmer, 0);
    EXPECT_FALSE(editor.panel.knobs[16]->label.isEnabled()); // the caption is drawn dimmed too
}

TEST(EditorDetails, TheValueBoxEditsInPaletteColours)
{
    emra::ArmLnF lnf;
    juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    std::unique_ptr<juce::Label> box(lnf.createSliderTextBox(slider));
    EXPECT_EQ(box->findColour(juce::TextEditor::backgroundColourId), emra::ArmColours::raised);
    EXPECT_EQ(box->findColour(juce::Label::textWhenEditingColourId), emra::ArmColours::text);
    EXPECT_EQ(box->findColour(juce::TextEditor::highlightColourId), emra::ArmColours::coldDk);
    EXPECT_EQ(box->findColour(juce::TextEditor::highlightedTextColourId), emra::ArmColours::ground);
}

TEST(EditorDetails, ThePresetBoxTextStaysLegibleAtHalfSize)
{
    EmraAudioProcessor processor;
    emra::EmraAudioProcessorEditor editor(processor);
    auto boxText = [&] {
        for (auto* child : editor.panel.presetBox.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                return label->getFont().getHeight();
        return 0.0f;
    };
    editor.setSize(1290, 780);
    EXPECT_FLOAT_EQ(boxText(), 13.0f);
    editor.setSize(645, 390);
    EXPECT_GE(boxText() * 0.5f, 9.5f); // screen pixels
    EXPECT_LE(boxText(), 28.0f);       // and it fits the box
}
} // namespace
