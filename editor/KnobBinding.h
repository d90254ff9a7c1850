#pragma once
// Binds a knob's slider to one parameter: the slider takes the parameter's range, default and
// texts; a drag, a double click or a typed value moves the parameter inside one change
// gesture; and the slider follows the parameter when it changes from anywhere else.
//
// A change made on the editor's own thread moves the slider at once. A change made on any
// other thread (the host's automation arrives on the audio thread) only raises a flag, and
// the editor's timer brings the slider up to date with catchUp(): nothing is allocated,
// locked or posted on the thread that made the change.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace emra
{
class KnobBinding : private juce::AudioProcessorParameter::Listener, private juce::Slider::Listener
{
public:
    // Made on the editor's thread, which is then the one that moves the slider.
    KnobBinding(juce::RangedAudioParameter& parameter, juce::Slider& slider);
    ~KnobBinding() override;

    // On the editor's thread: shows a change made on another thread since the last call.
    void catchUp();

private:
    void parameterValueChanged(int, float value) override;
    void parameterGestureChanged(int, bool) override {}

    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override { parameter.beginChangeGesture(); }
    void sliderDragEnded(juce::Slider*) override { parameter.endChangeGesture(); }

    void show(float value);

    juce::RangedAudioParameter& parameter;
    juce::Slider& slider;
    const juce::Thread::ThreadID editorThread;
    std::atomic<bool> changedElsewhere { false };
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE(KnobBinding)
};
} // namespace emra
