// Keyboard focus on the real editor in a real window: keys never change a setting the
// user did not visibly aim at. Clicks and keys go in through the window's peer, as the
// X server's events would.
#include "editor/EmraAudioProcessorEditor.h"
#include "processor/EmraAudioProcessor.h"
#include "style/Palette.h"
#include "support/MessagePump.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace
{
using support::deliverPendingMessages;
using support::ignoreXErrorsLikeAHost;

// Counts every parameter change that reaches the host.
struct HostChanges : juce::AudioProcessorListener
{
    int values = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++values; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

class EditorFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ignoreXErrorsLikeAHost();
        processor = std::make_unique<EmraAudioProcessor>();
        processor->prepareToPlay(48000.0, 256);
        processor->addListener(&changes);
        editor = std::make_unique<emra::EmraAudioProcessorEditor>(*processor);
        editor->setSize(1290, 780);
        editor->addToDesktop(0);
        editor->setVisible(true);
        // The window must be on screen before it can take the keyboard focus.
        for (int i = 0; i < 200 && ! editor->getPeer()->isFocused(); ++i)
        {
            editor->getPeer()->grabFocus();
            deliverPendingMessages();
            juce::Thread::sleep(10);
        }
        ASSERT_TRUE(editor->getPeer()->isFocused());
    }

    void TearDown() override
    {
        editor.reset();
        deliverPendingMessages();
        processor->removeListener(&changes);
        processor.reset();
    }

    emra::EmraPanel& panel() { return editor->panel; }
    juce::ComponentPeer& peer() { return *editor->getPeer(); }

    // A left click at a point of the panel's own coordinates.
    void click(juce::Point<int> panelPoint)
    {
        const auto at = editor->getLocalPoint(&panel(), panelPoint).toFloat();
        const auto now = juce::Time::currentTimeMillis();
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                now);
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                now + 1);
        deliverPendingMessages();
    }

    void press(int keyCode, juce::ModifierKeys modifiers = {})
    {
        peer().handleKeyPress(juce::KeyPress(keyCode, modifiers, 0));
        deliverPendingMessages();
    }

    std::unique_ptr<EmraAudioProcessor> processor;
    std::unique_ptr<emra::EmraAudioProcessorEditor> editor;
    HostChanges changes;
};

struct ClickCase
{
    const char* what;
    int x, y;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

class StrayKeys : public EditorFocus, public ::testing::WithParamInterface<ClickCase>
{};

TEST_P(StrayKeys, AfterAClickReturnAndSpaceChangeNothing)
{
    const auto c = GetParam();
    click({ c.x, c.y });
    EXPECT_FALSE(panel().prevButton.hasKeyboardFocus(false));
    EXPECT_FALSE(panel().nextButton.hasKeyboardFocus(false));

    press(juce::KeyPress::returnKey);
    press(juce::KeyPress::returnKey);
    press(juce::KeyPress::spaceKey);
    EXPECT_EQ(changes.values, 0) << c.what;
    EXPECT_EQ(panel().presetBox.getSelectedId(), 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Targets, StrayKeys,
                         ::testing::Values(ClickCase { "plate background", 145, 286 }, ClickCase { "knob", 186, 330 },
                                           ClickCase { "gap between plates", 255, 300 },
                                           ClickCase { "read-only value box (Mode)", 186, 175 },
                                           ClickCase { "valve window", 438, 283 }),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(EditorFocus, ABackgroundClickGivesTheFocusToThePanel)
{
    click({ 145, 286 });
    EXPECT_TRUE(panel().hasKeyboardFocus(false));
}

TEST_F(EditorFocus, TabReachesTheStepButtonWithAVisibleMarkAndReturnThenPressesIt)
{
    click({ 145, 286 });
    const auto unmarked = panel().createComponentSnapshot(panel().prevButton.getBounds());

    press(juce::KeyPress::tabKey);
    ASSERT_TRUE(panel().prevButton.hasKeyboardFocus(false));
    const auto marked = panel().createComponentSnapshot(panel().prevButton.getBounds());
    // The mark: a sodium ring just inside the outline, where the unfocused face is dark.
    const auto ring = marked.getPixelAt(15, 2), face = unmarked.getPixelAt(15, 2);
    EXPECT_GT(ring.getRed(), face.getRed() + 60);
    EXPECT_NEAR(ring.getRed(), emra::ArmColours::sodium.getRed(), 60);

    // Now the user aims at it: Return steps to the last preset, as a click would.
    press(juce::KeyPress::returnKey);
    EXPECT_EQ(panel().presetBox.getSelectedId(), 16);
    EXPECT_GT(changes.values, 0);
}

TEST_F(EditorFocus, ATabHoldingTheFocusIsMarkedOnItsLitFace)
{
    auto& lit = *panel().tabs[0];
    ASSERT_TRUE(lit.getToggleState());
    const auto unmarked = panel().createComponentSnapshot(lit.getBounds());
    lit.grabKeyboardFocus();
    ASSERT_TRUE(lit.hasKeyboardFocus(false));
    const auto marked = panel().createComponentSnapshot(lit.getBounds());
    // A dark ring on the sodium face.
    EXPECT_LT(marked.getPixelAt(100, 2).getRed(), unmarked.getPixelAt(100, 2).getRed() - 60);
}
} // namespace
