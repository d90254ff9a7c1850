#include "editor/EmraAudioProcessorEditor.h"

#include "editor/EditorGeometry.h"
#include "processor/EmraAudioProcessor.h"

EmraAudioProcessorEditor::EmraAudioProcessorEditor(EmraAudioProcessor& p)
    : juce::AudioProcessorEditor(p), panel(p)
{
    addAndMakeVisible(panel);
    setResizable(true, true);
    setResizeLimits(emra::minimumWidth, emra::minimumHeight, emra::maximumWidth, emra::maximumHeight);
    if (auto* sizeRule = getConstrainer())
        sizeRule->setFixedAspectRatio(emra::designAspect);

    std::optional<juce::Rectangle<int>> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    const auto size = emra::initialEditorSize(userArea);
    setSize(size.x, size.y);
}

EmraAudioProcessorEditor::~EmraAudioProcessorEditor() = default;

void EmraAudioProcessorEditor::resized()
{
    if (const auto transform = emra::panelTransform(getWidth(), getHeight()))
        panel.setTransform(*transform);
}
