// Every edit made in the editor tells the host once that the plug-in's state changed, so
// the host marks its session modified; what the host does itself is not echoed back.
#include "editor/EmraAudioProcessorEditor.h"
#include "editor/KnobTable.h"
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Counts the host notifications that say "the state changed", and all gesture ends.
struct HostRecorder : juce::AudioProcessorListener
{
    int stateChanges = 0, gestureEnds = 0;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // One notification can carry several kinds of change; those without this flag are not
        // counted.
        stateChanges += details.nonParameterStateChanged ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++gestureEnds; }
};

// Gives each test its own processor and editor, with the recorder listening in the host's place.
// The tests call the widgets' handlers directly and then read the recorder's counts.
class EditNotification : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<EmraAudioProcessor>();
        processor->prepareToPlay(48000.0, 256);
        editor = std::make_unique<emra::EmraAudioProcessorEditor>(*processor);
        // Listening starts last, so notifications sent during preparation and while the editor is
        // built do not count.
        processor->addListener(&host);
    }

    void TearDown() override
    {
        processor->removeListener(&host);
        // The editor was built on a reference to the processor, so it goes first.
        editor.reset();
        processor.reset();
    }

    emra::EmraPanel& panel() { return editor->panel; }
    // A knob's row in the table is also its index in the panel. An unknown id throws, so a
    // misspelt one fails the test.
    juce::Slider& slider(const char* id)
    {
        for (int i = 0; i < emra::numKnobs; ++i)
            if (juce::String(emra::knobTable[(size_t) i].id) == id)
                return panel().knobs[(size_t) i]->slider;
        throw std::runtime_error("no knob");
    }
    // The press position is the slider's centre whatever the event's own position is, so drag
    // distances are measured from there.
    juce::MouseEvent mouseAt(juce::Slider& s, juce::Point<float> at, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // clang-format off
        return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 0.0f,
                 0.0f, 0.0f, 0.0f, 0.0f, &s, &s, now, s.getLocalBounds().getCentre().toFloat(), now, clicks, false };
        // clang-format on
    }

    std::unique_ptr<EmraAudioProcessor> processor;
    std::unique_ptr<emra::EmraAudioProcessorEditor> editor;
    HostRecorder host;
};

TEST_F(EditNotification, AKnobDragTellsTheHostOnceWhenItIsLetGo)
{
    auto& s = slider("feedback");
    const auto centre = s.getLocalBounds().getCentre().toFloat();
    s.mouseDown(mouseAt(s, centre));
    for (int step = 1; step <= 5; ++step)
        s.mouseDrag(mouseAt(s, centre.translated(0.0f, -8.0f * (float) step)));
    EXPECT_EQ(host.stateChanges, 0) << "not before the knob is let go";
    // Released where the fifth drag step ended, 40 pixels above the centre, so letting go adds no
    // movement of its own.
    s.mouseUp(mouseAt(s, centre.translated(0.0f, -40.0f)));
    EXPECT_NE(processor->parameterState.getRawParameterValue("feedback")->load(), 0.0f);
    EXPECT_EQ(host.stateChanges, 1);
}

TEST_F(EditNotification, EachClickOnATabTheStageButtonOrADoubleClickedKnobTellsTheHostOnce)
{
    // The count is not reset between actions, so each expectation is one higher than the last.
    panel().tabs[2]->onClick();
    EXPECT_EQ(host.stateChanges, 1);
    panel().tabs[2]->onClick(); // the same tab again: still an edit the user made
    EXPECT_EQ(host.stateChanges, 2);
    panel().stagesButton.onClick();
    EXPECT_EQ(host.stateChanges, 3);
    auto& s = slider("delayTime");
    s.mouseDoubleClick(mouseAt(s, s.getLocalBounds().getCentre().toFloat(), 2));
    EXPECT_EQ(host.stateChanges, 4);
}

TEST_F(EditNotification, APresetTellsTheHostOncePerParameterGestureAndAPresetFileOnce)
{
    panel().nextButton.onClick();
    // Stepping to the next preset ends one gesture per parameter; the next check ties one state
    // change to each of those gestures.
    EXPECT_EQ(host.gestureEnds, soldra::numParameters);
    EXPECT_EQ(host.stateChanges, host.gestureEnds);

    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("emra-edit-notification-" + juce::Uuid().toString() + ".xml");
    {
        EmraAudioProcessor source;
        // The file is written from a separate processor, which leaves the one under test and its
        // listener untouched.
        factory::apply(source.parameterState, 7);
        ASSERT_TRUE(emra::savePresetFile(source.parameterState, file));
    }
    // Zeroes the counters in place. The object keeps its address, so it remains the registered
    // listener.
    host = {};
    // Calls the chooser's callback directly, with the panel as its context, so no dialog opens.
    // Loading a file counts once, however many parameters it sets, unlike the preset step above.
    emra::EmraPanel::presetFileChosen(&panel(), file, false);
    file.deleteFile();
    EXPECT_EQ(host.stateChanges, 1);
}

// Takes three routes a host can use: setting a parameter, restoring a saved state and selecting a
// program.
TEST_F(EditNotification, TheHostsOwnChangesAreNotEchoedBack)
{
    auto* output = processor->parameterState.getParameter("output");
    output->setValueNotifyingHost(0.2f);

    juce::MemoryBlock state;
    // A second processor holding another preset supplies the state to restore.
    EmraAudioProcessor other;
    factory::apply(other.parameterState, 5);
    other.getStateInformation(state);
    processor->setStateInformation(state.getData(), (int) state.getSize());
    processor->setCurrentProgram(0);

    // One check at the end is enough, since the count only grows and an echo from any of the three
    // would still show.
    EXPECT_EQ(host.stateChanges, 0);
}
} // namespace
