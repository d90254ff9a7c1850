// Where the panel puts things and in which colours, pinned to the design's own numbers
// rather than to the tables the code draws from, so a knob moved to another slot or a
// changed palette entry shows here even when the code's tables move with it.
#include "editor/EmraAudioProcessorEditor.h"
#include "processor/EmraAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class PanelPlacement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<EmraAudioProcessor>();
        processor->prepareToPlay(48000.0, 256);
        editor = std::make_unique<emra::EmraAudioProcessorEditor>(*processor);
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    // The knob bound to a parameter, found by what the knob moves, not by its table index.
    const emra::EmraPanel::Knob* knobFor(const char* id)
    {
        auto& parameter = *processor->parameterState.getParameter(id);
        const float before = parameter.getValue();
        const emra::EmraPanel::Knob* found = nullptr;
        for (auto& knob : editor->panel.knobs)
        {
            const double was = knob->slider.getValue();
            parameter.setValueNotifyingHost(before < 0.5f ? 1.0f : 0.0f);
            const bool follows = knob->slider.getValue() != was;
            parameter.setValueNotifyingHost(before);
            if (follows)
                found = knob.get();
        }
        return found;
    }

    // The panel's own painting, without its child controls.
    juce::Image paintOnly()
    {
        juce::Image image(juce::Image::ARGB, 1290, 780, true);
        juce::Graphics g(image);
        editor->panel.paint(g);
        return image;
    }

    std::unique_ptr<EmraAudioProcessor> processor;
    std::unique_ptr<emra::EmraAudioProcessorEditor> editor;
};

TEST_F(PanelPlacement, EveryKnobSitsInItsSlotUnderItsLabel)
{
    struct Slot
    {
        const char* id;
        const char* label;
        int x, y, w, h;
    };
    // clang-format off
    const Slot slots[] = {
        { "output", "OUTPUT", 20, 88, 111, 94 },          { "effectMode", "MODE", 131, 88, 111, 94 },
        { "syncTime", "DELAY SYNC", 20, 296, 111, 85 },   { "imperfection", "CLOCK NOISE", 131, 296, 111, 85 },
        { "negative", "NEGATIVE FB", 20, 412, 111, 84 },  { "resonance", "RESONANCE", 131, 412, 111, 84 },
        { "modFreq", "MOD FREQ", 266, 84, 122, 100 },     { "delayTime", "DELAY TIME", 488, 84, 122, 100 },
        { "overdrive", "OVERDRIVE", 266, 193, 122, 100 }, { "feedback", "FEEDBACK", 488, 193, 122, 100 },
        { "inLevel", "IN LEVEL", 266, 302, 122, 100 },    { "colour", "COLOUR", 488, 302, 122, 100 },
        { "cvLevel", "CV LEVEL", 302, 411, 122, 100 },    { "dryWet", "DRY / WET", 452, 411, 122, 100 },
        { "phaseInvert", "INVERT R", 642, 96, 206, 87 },  { "width", "WIDTH", 848, 96, 206, 87 },
        { "fast", "FAST HZ", 1055, 96, 206, 87 },
        { "offset1", "TAP 1", 642, 211, 103, 82 },        { "offset2", "TAP 2", 745, 211, 103, 82 },
        { "offset3", "TAP 3", 848, 211, 103, 82 },        { "offset4", "TAP 4", 952, 211, 103, 82 },
        { "offset5", "TAP 5", 1055, 211, 103, 82 },       { "offset6", "TAP 6", 1158, 211, 103, 82 },
        { "bias", "BIAS", 18, 650, 77, 92 },              { "warmth", "WARMTH", 95, 650, 77, 92 },
        { "tubeMix", "TUBE MIX", 172, 650, 77, 92 },      { "trim", "TUBE LEVEL", 249, 650, 77, 92 },
        { "cvSource", "SOURCE", 350, 650, 105, 92 },      { "shape", "WAVEFORM", 455, 650, 105, 92 },
        { "sync", "LFO SYNC", 560, 650, 105, 92 },        { "phase", "PHASE", 665, 650, 105, 92 },
        { "stereo", "STEREO PHASE", 770, 650, 105, 92 },
        { "target", "MOD TARGET", 642, 378, 124, 86 },    { "amount", "AMOUNT", 766, 378, 124, 86 },
        { "tubePath", "TUBE PATH", 890, 378, 124, 86 },   { "filterPath", "FILTER PATH", 1014, 378, 124, 86 },
        { "cross", "CROSS RETURN", 1138, 378, 124, 86 },
    };
    // clang-format on
    ASSERT_EQ(std::size(slots), (size_t) 37); // every parameter but "range", which the stage button stands for
    for (const auto& slot : slots)
    {
        const auto* knob = knobFor(slot.id);
        ASSERT_NE(knob, nullptr) << slot.id;
        EXPECT_EQ(knob->slider.getBounds(), juce::Rectangle<int>(slot.x, slot.y, slot.w, slot.h)) << slot.id;
        EXPECT_EQ(knob->label.getText(), slot.label) << slot.id;
        EXPECT_EQ(knob->label.getBounds(), juce::Rectangle<int>(slot.x, slot.y + slot.h - 26, slot.w, 12)) << slot.id;
        EXPECT_TRUE(knob->slider.isVisible()) << slot.id;
    }
}

void expectPixel(const juce::Image& image, int x, int y, juce::uint32 argb, const char* what)
{
    const juce::Colour actual = image.getPixelAt(x, y), expected(argb);
    const auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    EXPECT_TRUE(near(actual.getRed(), expected.getRed()) && near(actual.getGreen(), expected.getGreen())
                && near(actual.getBlue(), expected.getBlue()))
        << what << " at " << x << "," << y << ": " << actual.toDisplayString(true) << " for "
        << expected.toDisplayString(true);
}

TEST_F(PanelPlacement, PaletteColoursAppearWhereTheyAreDrawn)
{
    processor->feed.modValue.store(1.0f);  // the lamp fully lit
    processor->feed.meters[0].store(1.0f); // the INPUT light fully lit
    const auto image = paintOnly();
    expectPixel(image, 10, 300, 0xFF201F1B, "background between the rail and the MASTER plate");
    expectPixel(image, 255, 300, 0xFF201F1B, "background between two plates");
    // A metal plate's gradient passes through its own colour at 0.46 of its diagonal.
    expectPixel(image, 121, 296, 0xFF45463E, "MASTER plate");
    expectPixel(image, 925, 175, 0xFF45463E, "STEREO plate");
    expectPixel(image, 295, 549, 0xFFA99471, "INPUT jack ring");
    expectPixel(image, 307, 549, 0xFFEFBA68, "INPUT jack light");
    expectPixel(image, 412, 91, 0xFFD9C79D, "modulation lamp");
}
} // namespace
