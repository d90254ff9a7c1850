#pragma once
// The plug-in's window: one panel drawn at the design size and shown scaled and centred,
// resizable at the panel's aspect ratio.

#include "editor/EmraPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class EmraAudioProcessor;

class EmraAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit EmraAudioProcessorEditor(EmraAudioProcessor& p);
    ~EmraAudioProcessorEditor() override;

    void resized() override;

    EmraPanel panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmraAudioProcessorEditor)
};
