// The real editor on a real processor: layout, tabs, stage button, knobs and their
// bindings, and the painted panel checked at pixels only a correct painting gets right.
#include "editor/EditorGeometry.h"
#include "editor/EmraAudioProcessorEditor.h"
#include "editor/KnobTable.h"
#include "processor/EmraAudioProcessor.h"
#include "style/LiveFace.h"
#include "style/Palette.h"
#include "support/MessagePump.h"
#include "support/ParameterProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using support::deliverPendingMessages;

// Records every gesture edge and value change of one parameter.
struct ParameterRecorder : juce::AudioProcessorParameter::Listener
{
    // The recorder listens from construction to destruction, so the parameter must outlive it. The
    // tests keep it as a local, which is gone before TearDown destroys the processor.
    explicit ParameterRecorder(juce::RangedAudioParameter& p) : parameter(p) { parameter.addListener(this); }
    ~ParameterRecorder() override { parameter.removeListener(this); }

    void parameterValueChanged(int, float) override { ++values; }
    // The edge picks the counter and the increment then applies to that one, so a complete gesture
    // adds one to each.
    void parameterGestureChanged(int, bool starting) override { (starting ? begins : ends)++; }

    juce::RangedAudioParameter& parameter;
    int values = 0, begins = 0, ends = 0;
};

class EditorPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<EmraAudioProcessor>();
        processor->prepareToPlay(48000.0, 256);
        editor = std::make_unique<emra::EmraAudioProcessorEditor>(*processor);
    }

    // The editor refers to the processor, so it is destroyed first.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    emra::EmraPanel& panel() { return editor->panel; }
    juce::RangedAudioParameter& parameter(const char* id) { return *processor->parameterState.getParameter(id); }
    float raw(const char* id) { return probe::value(*processor, id); }
    void setFromHost(const char* id, float value) { probe::set(*processor, id, value); }
    juce::Slider& slider(const char* id)
    {
        for (int i = 0; i < emra::numKnobs; ++i)
            if (juce::String(emra::knobTable[(size_t) i].id) == id)
                return panel().knobs[(size_t) i]->slider;
        throw std::runtime_error("no knob");
    }
    static juce::Label* textBox(juce::Slider& s)
    {
        for (auto* child : s.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                return label;
        return nullptr;
    }

    // The whole panel with its controls, as the window shows it.
    juce::Image snapshot() { return panel().createComponentSnapshot(panel().getLocalBounds()); }

    // The panel's own painting, without its child controls.
    juce::Image paintOnly()
    {
        // The image has the panel's design size and starts out transparent. Calling paint directly
        // also bypasses the editor's transform, so coordinates are the panel's own at any window
        // size.
        juce::Image image(juce::Image::ARGB, 1290, 780, true);
        juce::Graphics g(image);
        panel().paint(g);
        return image;
    }

    std::unique_ptr<EmraAudioProcessor> processor;
    std::unique_ptr<emra::EmraAudioProcessorEditor> editor;
};

// Compares red, green and blue separately and leaves alpha out. The tolerance is in steps of 0 to
// 255 and leaves room for rounding and blending; the colour goes into the message on failure.
void expectColourNear(juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    EXPECT_NEAR(actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString(true).toStdString();
    EXPECT_NEAR(actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString(true).toStdString();
    EXPECT_NEAR(actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString(true).toStdString();
}

// An exact comparison, alpha included, that stops at the first difference. The right and bottom
// edges are exclusive, and an empty area counts as the same. Pixels outside an image read as
// transparent, so keep the area inside both pictures or the comparison proves nothing.
bool sameRegion(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

TEST_F(EditorPanel, EditorOpensAtDesignSizeOnALargeScreenAndKeepsThePanelAtDesignSize)
{
    // The size rule itself is table-tested; here: the editor applies it to the real screen
    // (1290 x 780 on the suite's 1920 x 1080 Xvfb).
    std::optional<juce::Rectangle<int>> userArea;
    // Without a display the area stays empty, and the expected size is then the design size.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    const auto expected = emra::initialEditorSize(userArea);
    EXPECT_EQ(editor->getWidth(), expected.x);
    EXPECT_EQ(editor->getHeight(), expected.y);
    EXPECT_TRUE(editor->isResizable());
    // The grip holds the aspect ratio and the limits.
    EXPECT_EQ(editor->gripRule.getMinimumWidth(), 645);
    // Half the design width is 645 and one and a half times the design height is 1170; the fixed
    // ratio ties the other two limits to these.
    EXPECT_EQ(editor->gripRule.getMaximumHeight(), 1170);
    EXPECT_NEAR(editor->gripRule.getFixedAspectRatio(), 1290.0 / 780.0, 1e-12);
    EXPECT_TRUE(editor->grip.isVisible());
    // The grip is an 18 pixel square in the window's corner, so its place is counted from the
    // editor's size and not from the panel's.
    EXPECT_EQ(editor->grip.getBounds(),
              juce::Rectangle<int>(editor->getWidth() - 18, editor->getHeight() - 18, 18, 18));

    // The width decides here: 1000 / 1290 gives 0.775, the panel becomes 604.65 high, and half of
    // the remaining 175.35 is rounded to 88. The panel's own bounds stay at design size; only its
    // transform changes.
    editor->setSize(1000, 780);
    EXPECT_EQ(panel().getBounds(), juce::Rectangle<int>(0, 0, 1290, 780));
    const auto t = panel().getTransform();
    EXPECT_NEAR(t.mat00, 0.775f, 1e-3f);
    EXPECT_NEAR(t.mat12, 88.0f, 1e-3f);
}

// The host's sizes come in through the editor's constrainer (as the LV2 wrapper passes them
// on): each one is taken as it is and the panel letterboxed in it, whatever came before.
TEST_F(EditorPanel, EveryHostSizeIsHonouredAndLetterboxed)
{
    struct Step
    {
        int w, h;
        float scale, dx, dy;
    };
    // One editor takes these sizes in turn, so a leftover from an earlier step would show. At 2400
    // x 1400 the height decides: 1400 / 780 is 1.7949, the panel is 2315.4 wide and the margin of
    // 42.3 becomes 42. The sizes 400 x 900 and 2400 x 1400 lie outside the grip's limits of 645
    // and 1935 and must still be taken, as those limits bind the grip and not the host.
    for (const auto step : { Step { 1600, 780, 1.0f, 155.0f, 0.0f }, Step { 1100, 780, 0.8527f, 0.0f, 57.0f },
                             Step { 1290, 625, 0.8013f, 128.0f, 0.0f }, Step { 400, 900, 0.3101f, 0.0f, 329.0f },
                             Step { 2400, 1400, 1.7949f, 42.0f, 0.0f }, Step { 1290, 780, 1.0f, 0.0f, 0.0f } })
    {
        editor->setBoundsConstrained({ 0, 0, step.w, step.h });
        EXPECT_EQ(editor->getWidth(), step.w);
        EXPECT_EQ(editor->getHeight(), step.h);
        const auto t = panel().getTransform();
        EXPECT_NEAR(t.mat00, step.scale, 1e-3f) << step.w << "x" << step.h;
        EXPECT_NEAR(t.mat02, step.dx, 1e-3f) << step.w << "x" << step.h;
        EXPECT_NEAR(t.mat12, step.dy, 1e-3f) << step.w << "x" << step.h;
        // The grip stays in the window's corner even where the letterbox margins keep the panel
        // away from it.
        EXPECT_EQ(editor->grip.getBounds().getBottomRight(), juce::Point<int>(step.w, step.h));
    }
}

// The grip drags the window's corner through the grip's own rule: it shrinks as well as
// grows, keeping the aspect, down to half the design size.
TEST_F(EditorPanel, TheGripShrinksAndGrowsAtTheAspectRatio)
{
    // The opening size depends on the screen, so a known size is set before distances are dragged.
    editor->setSize(1290, 780);
    auto drag = [&](int dx, int dy) {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // Going through the base class reaches the virtual handlers by their public declarations,
        // even where a derived class narrows the access.
        juce::Component& g = editor->grip; // its mouse handlers, as the framework calls them
        // The middle of the 18 pixel grip. The drag is a single move from here by the given
        // distance, released where it ended.
        const juce::Point<float> start(9.0f, 9.0f);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent down(source, start, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &g, &g, now, start, now, 1, false);
        const juce::MouseEvent moved(source, start + juce::Point<float>((float) dx, (float) dy), {}, 0.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &g, &g, now, start, now, 1, true);
        g.mouseDown(down);
        g.mouseDrag(moved);
        g.mouseUp(moved);
    };
    // This asks for 1000 x 605. At 605 high the aspect ratio gives 605 * 1290 / 780 = 1000.6,
    // hence a width of 1001.
    drag(-290, -175);
    EXPECT_EQ(editor->getWidth(), 1001); // 605 high at the aspect ratio
    EXPECT_EQ(editor->getHeight(), 605);
    // The drag starts from 1001 x 605 and would end far below the minimum, so it stops at half the
    // design size.
    drag(-900, -900);
    EXPECT_EQ(editor->getWidth(), 645);
    EXPECT_EQ(editor->getHeight(), 390);
    EXPECT_NEAR(panel().getTransform().mat00, 0.5f, 1e-6f);
    // From 645 x 390 this asks for 2645 x 2390 and stops at one and a half times the design size.
    drag(2000, 2000);
    EXPECT_EQ(editor->getWidth(), 1935);
    EXPECT_EQ(editor->getHeight(), 1170);
}

TEST_F(EditorPanel, KnobsFollowTheTableWithRangeHiddenAndPresetOnlyKnobsDisabled)
{
    ASSERT_EQ(panel().knobs.size(), (size_t) emra::numKnobs);
    // The taps, the valve's inner trims and the routing row: set by presets only.
    const juce::StringArray presetOnly { "offset1", "offset2", "offset3",  "offset4",    "offset5",
                                         "offset6", "bias",    "warmth",   "tubeMix",    "trim",
                                         "target",  "amount",  "tubePath", "filterPath", "cross" };
    for (int i = 0; i < emra::numKnobs; ++i)
    {
        const auto& k = *panel().knobs[(size_t) i];
        const auto& spec = emra::knobTable[(size_t) i];
        EXPECT_EQ(k.label.getText(), juce::String(spec.label).toUpperCase());
        EXPECT_NE(k.attachment, nullptr) << spec.id;
        EXPECT_EQ(k.slider.isVisible(), i != emra::rangeKnob) << spec.id;
        EXPECT_EQ(k.slider.isEnabled(), ! presetOnly.contains(spec.id)) << spec.id;
    }

    const auto& dryWet = *panel().knobs[35];
    EXPECT_EQ(dryWet.label.getText(), "DRY / WET");
    EXPECT_EQ(dryWet.slider.getBounds(), juce::Rectangle<int>(452, 411, 122, 100));
    EXPECT_EQ(dryWet.label.getBounds(), juce::Rectangle<int>(452, 485, 122, 12)); // right above the value box
    bool self = true, children = true;
    dryWet.label.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);

    EXPECT_EQ(panel().stagesButton.getBounds(), juce::Rectangle<int>(402, 109, 72, 24));
    EXPECT_EQ(panel().presetBox.getBounds(), juce::Rectangle<int>(545, 11, 440, 30));
    EXPECT_EQ(panel().presetBox.getTextWhenNothingSelected(), "Factory presets");
    ASSERT_EQ(panel().tabs.size(), 3);
    EXPECT_EQ(panel().tabs[2]->getButtonText(), "ENSEMBLE");
    EXPECT_EQ(panel().tabs[2]->getBounds(), juce::Rectangle<int>(24, 249, 214, 24));
}

TEST_F(EditorPanel, KnobSetupIsRotaryWithABoxBelow)
{
    auto& s = slider("feedback");
    EXPECT_EQ(s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    const auto arc = s.getRotaryParameters();
    // Angles run clockwise from the top. The arc goes from 225 degrees at the lower left to 495,
    // which is 135 at the lower right: a sweep of 270 degrees with the gap at the bottom.
    EXPECT_NEAR(arc.startAngleRadians, 1.25f * juce::MathConstants<float>::pi, 1e-6f);
    EXPECT_NEAR(arc.endAngleRadians, 2.75f * juce::MathConstants<float>::pi, 1e-6f);
    EXPECT_TRUE(arc.stopAtEnd);
    EXPECT_EQ(s.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ(s.getTextBoxWidth(), 90);
    EXPECT_EQ(s.getTextBoxHeight(), 14);
}

TEST_F(EditorPanel, ModFreqKnobShowsAndTakesHertz)
{
    auto& s = slider("modFreq");
    // The parameter holds a plain number and the knob shows it converted to hertz, so value and
    // text are checked separately.
    EXPECT_EQ(s.getTextFromValue(s.getValue()), "0.49 Hz"); // the default 0.28

    auto* box = textBox(s);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditable());
    ParameterRecorder rec(parameter("modFreq"));
    // The synchronous notification has the slider handle the text before the next line runs. The
    // typed 3 Hz becomes the parameter value 0.60, which reads back as 3.06 Hz: the entry is
    // snapped to a value the parameter can take, not kept exactly.
    box->setText("3", juce::sendNotificationSync); // as if typed and confirmed
    EXPECT_NEAR(raw("modFreq"), 0.60f, 1e-6f);
    EXPECT_EQ(s.getTextFromValue(s.getValue()), "3.06 Hz");
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.ends, 1);
}

TEST_F(EditorPanel, ListKnobsShowItemsAndRefuseTyping)
{
    // No tick and no message pump follow, so the value boxes have to show the new items as soon as
    // the values are set.
    setFromHost("shape", 5.0f);
    setFromHost("effectMode", 1.0f);
    auto& shape = slider("shape");
    auto& mode = slider("effectMode");
    EXPECT_EQ(textBox(shape)->getText(), "S & H");
    EXPECT_EQ(textBox(mode)->getText(), "Flanger");
    EXPECT_FALSE(textBox(shape)->isEditable());
    EXPECT_EQ(textBox(slider("negative"))->getText(), "Off");
    EXPECT_EQ(textBox(slider("phaseInvert"))->getText(), "On");
    EXPECT_FALSE(textBox(slider("cross"))->isEditable());
    // The counterpart: a knob with a continuous value still accepts typing, so the refusal is
    // limited to the lists.
    EXPECT_TRUE(textBox(slider("width"))->isEditable());
}

TEST_F(EditorPanel, DoubleClickReturnsAKnobToItsDefaultInOneGesture)
{
    auto& s = slider("delayTime");
    // The knob is first moved away from its default of 0.42; otherwise the double click would have
    // nothing to undo.
    s.setValue(0.9, juce::sendNotificationSync);
    ASSERT_NEAR(raw("delayTime"), 0.9f, 1e-6f);

    // Created after the move above, so that only the double click's gesture is counted.
    ParameterRecorder rec(parameter("delayTime"));
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> centre = s.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent click(source, centre, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &s, &s, now, centre, now, 2, false);
    s.mouseDoubleClick(click);
    EXPECT_NEAR(raw("delayTime"), 0.42f, 1e-6f);
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.ends, 1);
}

TEST_F(EditorPanel, TabClickSetsTheModeInOneGestureAndLightsOnlyThatTab)
{
    ParameterRecorder rec(parameter("effectMode"));
    panel().tabs[1]->onClick();
    EXPECT_EQ(raw("effectMode"), 1.0f);
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.ends, 1);
    EXPECT_EQ(rec.values, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panel().tabs[i]->getToggleState(), i == 1);

    panel().tabs[1]->onClick(); // the same value again, in a new gesture
    EXPECT_EQ(rec.begins, 2);
    EXPECT_EQ(rec.ends, 2);
}

TEST_F(EditorPanel, LitTabFollowsHostAutomationWithinOneTick)
{
    setFromHost("effectMode", 2.0f);
    panel().tick();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panel().tabs[i]->getToggleState(), i == 2);
}

// The lit tab is the mode's, from the moment the editor opens: one tab only, no tick needed.
TEST_F(EditorPanel, OpensWithOnlyTheStoredModesTabLit)
{
    editor.reset();
    setFromHost("effectMode", 2.0f);
    editor = std::make_unique<emra::EmraAudioProcessorEditor>(*processor);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panel().tabs[i]->getToggleState(), i == 2);
}

// Catches what the panel asks to repaint, before it would reach a window.
struct RepaintRecorder : juce::CachedComponentImage
{
    // Keeps a reference to the caller's list, so that list must outlive the recorder.
    explicit RepaintRecorder(std::vector<juce::Rectangle<int>>& list) : areas(list) {}
    void paint(juce::Graphics&) override {}
    // clang-format off
    bool invalidateAll() override { areas.push_back({ 0, 0, 1290, 780 }); return false; }
    // Returning false ends the request here, so it goes no further towards the window. Repaints of
    // child controls pass up through the panel and are recorded too, in the panel's coordinates.
    bool invalidate(const juce::Rectangle<int>& area) override { areas.push_back(area); return false; }
    // clang-format on
    void releaseResources() override {}
    std::vector<juce::Rectangle<int>>& areas;
};

TEST_F(EditorPanel, TickRepaintsOnlyWhatChangedAndTheWholePanelOnlyWhenTheModeChanges)
{
    // The first tick may still bring controls into line; without it their repaints would be mixed
    // into the lists below.
    panel().tick(); // settle tabs and stage button
    std::vector<juce::Rectangle<int>> areas;
    // The panel takes ownership of the recorder and deletes it when the image is replaced.
    panel().setCachedComponentImage(new RepaintRecorder(areas));
    areas.clear(); // installing it repaints everything once

    panel().tick();
    EXPECT_TRUE(areas.empty()); // nothing drawn has changed: nothing to paint

    processor->feed.glow.store(0.7f);
    processor->feed.meters[2].store(0.3f);
    panel().tick();
    // The comparison covers order and number as well: the valve first, then the jack, each asked
    // for once and nothing besides.
    EXPECT_EQ(areas, (std::vector<juce::Rectangle<int>> { emra::livePartArea(emra::LivePart::valve),
                                                          emra::livePartArea(emra::LivePart::jack2) }));

    // Of the live parts, only the signal-path words (the knob repaints itself).
    auto liveAreas = [&] {
        // Keeps the requests that match a live part's area exactly, in their order and with
        // repeats. The repaint of the tubePath knob has another area and drops out.
        std::vector<juce::Rectangle<int>> live;
        for (const auto& area : areas)
            for (int p = 0; p < emra::numLiveParts; ++p)
                if (area == emra::livePartArea((emra::LivePart) p))
                    live.push_back(area);
        return live;
    };
    areas.clear();
    setFromHost("tubePath", 2.0f);
    panel().tick();
    EXPECT_EQ(liveAreas(), (std::vector<juce::Rectangle<int>> { emra::livePartArea(emra::LivePart::signalPath) }));

    areas.clear();
    for (int i = 0; i < 64; ++i) // a few new columns
        processor->feed.audioScope.push(0.5f);
    panel().tick();
    EXPECT_EQ(areas, (std::vector<juce::Rectangle<int>> { emra::livePartArea(emra::LivePart::outputTrace) }));

    areas.clear();
    setFromHost("effectMode", 1.0f);
    panel().tick();
    // Smaller requests, from the tabs for instance, may come along; what counts is that the whole
    // panel is asked for exactly once.
    EXPECT_EQ(std::count(areas.begin(), areas.end(), panel().getLocalBounds()), 1);

    areas.clear();
    panel().tick(); // the mode is unchanged again
    EXPECT_TRUE(areas.empty());

    // Deletes the recorder while the list still exists. Left in place, it would write repaints
    // during TearDown into a destroyed vector.
    panel().setCachedComponentImage(nullptr);
}

TEST_F(EditorPanel, StageButtonTogglesRangeAndItsText)
{
    auto& button = panel().stagesButton;
    EXPECT_EQ(button.getButtonText(), "SHORT");
    EXPECT_FALSE(button.getToggleState());

    ParameterRecorder rec(parameter("range"));
    // A click updates parameter, text and toggle state at once, without a tick. The tick is needed
    // only for the host's change at the end.
    button.onClick();
    EXPECT_EQ(raw("range"), 1.0f);
    EXPECT_EQ(button.getButtonText(), "LONG");
    EXPECT_TRUE(button.getToggleState());
    EXPECT_EQ(rec.begins, 1);

    button.onClick();
    EXPECT_EQ(raw("range"), 0.0f);
    EXPECT_EQ(button.getButtonText(), "SHORT");
    EXPECT_FALSE(button.getToggleState());

    setFromHost("range", 1.0f); // from the host: the next tick follows
    panel().tick();
    EXPECT_EQ(button.getButtonText(), "LONG");
}

TEST_F(EditorPanel, PaintsRailsPlatesAndSocket)
{
    const auto image = snapshot();
    ASSERT_EQ(image.getWidth(), 1290);
    expectColourNear(image.getPixelAt(5, 359), juce::Colour(0xFF714731));    // left rail, between grooves
    expectColourNear(image.getPixelAt(1286, 359), juce::Colour(0xFF714731)); // right rail
    expectColourNear(image.getPixelAt(145, 286), emra::ArmColours::panel);   // MASTER plate at its mid tone
    expectColourNear(image.getPixelAt(255, 300), emra::ArmColours::ground);  // gap between plates
    expectColourNear(image.getPixelAt(395, 200), juce::Colour(0xFF10110F));  // valve socket rim
}

TEST_F(EditorPanel, ValveGlowsWithTheDrive)
{
    // There is no tick between storing the value and taking the picture, so painting itself must
    // use the feed's current glow.
    processor->feed.glow.store(0.0f);
    const auto cold = snapshot().getPixelAt(420, 286);
    processor->feed.glow.store(1.0f);
    const auto hot = snapshot().getPixelAt(420, 286);
    // The margins are relative to the cold picture, so the glow's exact shade may change as long
    // as it stays clearly brighter and warm.
    EXPECT_GT(hot.getRed(), cold.getRed() + 80);
    EXPECT_GT(hot.getGreen(), cold.getGreen() + 50);
    EXPECT_GT(hot.getRed(), hot.getBlue() + 40); // amber, not grey
}

TEST_F(EditorPanel, JackLightFollowsItsMeter)
{
    processor->feed.meters[0].store(0.0f);
    processor->feed.meters[1].store(0.0f);
    auto image = snapshot();
    // Sodium at alpha 0.08 over the black socket.
    expectColourNear(image.getPixelAt(307, 549),
                     juce::Colour(0xFF10110F).interpolatedWith(emra::ArmColours::sodium, 0.08f), 4);

    processor->feed.meters[0].store(0.46f);
    processor->feed.meters[1].store(1.0f);
    image = snapshot();
    expectColourNear(image.getPixelAt(307, 549), emra::ArmColours::sodium);    // INPUT fully lit
    expectColourNear(image.getPixelAt(307 + 87, 549), emra::ArmColours::cold); // CV IN in the cold colour
}

TEST_F(EditorPanel, StageLabelFollowsTheStageButton)
{
    // Painted without child controls, because the button's own text changes from SHORT to LONG and
    // would blur what is compared.
    const auto shortLine = paintOnly();
    panel().stagesButton.onClick();
    const auto longLine = paintOnly();

    const juce::Rectangle<int> label(385, 135, 106, 16);
    EXPECT_FALSE(sameRegion(shortLine, longLine, label));
    // Only the digits change: the left part differs, "STAGES" and everything else stays.
    EXPECT_FALSE(sameRegion(shortLine, longLine, label.withWidth(45)));
    // The label starts at x 385, so the changing part ends at 430 and the constant part begins at
    // 435. The few columns between belong to neither check.
    EXPECT_TRUE(sameRegion(shortLine, longLine, label.withTrimmedLeft(50)));
    EXPECT_TRUE(sameRegion(shortLine, longLine, { 0, 0, 1290, 135 }));
    // The label covers y 135 to 150. The area above it and these 629 rows below it, down to 780,
    // must not change by a single pixel.
    EXPECT_TRUE(sameRegion(shortLine, longLine, { 0, 151, 1290, 629 }));

    // Text pixels in the muted colour are there in both.
    auto hasText = [&](const juce::Image& image) {
        // A label that vanished in one of the pictures would also make them differ, so bright
        // pixels are looked for in each.
        for (int y = label.getY(); y < label.getBottom(); ++y)
            for (int x = label.getX(); x < label.getRight(); ++x)
                if (image.getPixelAt(x, y).getBrightness() > 0.7f)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasText(shortLine));
    EXPECT_TRUE(hasText(longLine));
}

TEST_F(EditorPanel, ScopeStripDrawsTheOutputRing)
{
    // A silent ring: only the centre line at panel y 640.
    processor->feed.audioScope.reset(2); // two samples a column: each pair below is one full-scale column
    auto image = snapshot();
    // The strip's plate runs from y 620 to 660, which puts its centre line at 640. The point at
    // 625 is near the top edge, where a silent trace does not reach.
    expectColourNear(image.getPixelAt(1100, 625), juce::Colour(0xFF171713), 12);

    for (int i = 0; i < 256; ++i) // full-scale columns everywhere
    {
        // A column is drawn from its lowest to its highest sample, so it needs both extremes to
        // fill the strip's height. The 256 pairs fill all 256 columns of the ring.
        processor->feed.audioScope.push(-1.0f);
        processor->feed.audioScope.push(1.0f);
    }
    image = snapshot();
    const auto filled = image.getPixelAt(1100, 625);
    EXPECT_GT(filled.getRed(), 150);
    // The trace is a warm colour; a bright grey would pass the check on red alone.
    EXPECT_GT(filled.getRed(), filled.getBlue() + 60);
    // The modulation strip below keeps its dark plate.
    expectColourNear(image.getPixelAt(1100, 670), juce::Colour(0xFF171713), 12);
}

TEST_F(EditorPanel, PaintingIsTheSameInEveryMode)
{
    // The controls are left out on purpose, since the lit tab does change with the mode; the
    // panel's own painting must not.
    const auto delay = paintOnly();
    setFromHost("effectMode", 2.0f);
    // Lets the panel take up the new mode first; without it the second picture could match simply
    // because nothing had been updated.
    panel().tick();
    const auto ensemble = paintOnly();
    EXPECT_TRUE(sameRegion(delay, ensemble, panel().getLocalBounds()));
}
} // namespace
