#include "editor/EmraAudioProcessorEditor.h"

#include "editor/EditorGeometry.h"
#include "processor/EmraAudioProcessor.h"

namespace emra
{
EmraAudioProcessorEditor::EmraAudioProcessorEditor(EmraAudioProcessor& p) : juce::AudioProcessorEditor(p), panel(p)
{
    addAndMakeVisible(panel);
    // The host may resize the window to anything; the framework's own corner would apply
    // its fixed aspect ratio to the host's sizes too, so the grip is a corner of our own.
    setResizable(true, false);
    setGripRule(gripRule);
    grip.setAlwaysOnTop(true);
    addAndMakeVisible(grip);

    std::optional<juce::Rectangle<int>> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    const auto size = initialEditorSize(userArea);
    setSize(size.x, size.y);
}

EmraAudioProcessorEditor::~EmraAudioProcessorEditor() = default;

void EmraAudioProcessorEditor::resized()
{
    if (const auto transform = panelTransform(getWidth(), getHeight()))
    {
        panel.setTransform(*transform);
        panel.presetBox.resized(); // its text size follows the scale
    }
    constexpr int gripSize = 18;
    grip.setBounds(getWidth() - gripSize, getHeight() - gripSize, gripSize, gripSize);
}
} // namespace emra
