#pragma once
// The plug-in's window: one panel drawn at the design size and shown scaled and centred in
// whatever size the window has. The host may give the window any size (the panel is then
// letterboxed); the corner grip resizes it at the panel's aspect ratio, from half to one and
// a half times the design size.

#include "editor/EmraPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class EmraAudioProcessor;

namespace emra
{
class EmraAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit EmraAudioProcessorEditor(EmraAudioProcessor& p);
    ~EmraAudioProcessorEditor() override;

    void resized() override;

    EmraPanel panel;
    // The corner grip's own rule; the host's resizes go through the editor's constrainer,
    // which takes any size.
    juce::ComponentBoundsConstrainer gripRule;
    juce::ResizableCornerComponent grip { this, &gripRule };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmraAudioProcessorEditor)
};
} // namespace emra
