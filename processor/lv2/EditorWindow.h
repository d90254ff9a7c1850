#pragma once
// The editor embedded in the host's window (ui:parent), sized with the host through
// ui:resize in both directions.
//
// Hosts that embed the window with suil (jalv, Ardour) read its smallest and largest size
// from the window's WM_NORMAL_HINTS and, without them, take the size asked for last as the
// smallest: a narrower window would then never shrink the editor, and an editor that shrank
// itself would be blown up again. So the hints hold the asked-for size while the host lays
// its window out after a ui:resize (it grows to fit, or centres a smaller editor), and the
// editor's own limits a few idle calls later, so the host may then give the window any size
// the editor accepts.

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/ui/ui.h>

#include <memory>

namespace emra::lv2
{
class EditorWindow : private juce::Component, private juce::ComponentListener
{
public:
    // `editor` is shown inside the host's window `parent`.
    EditorWindow(std::unique_ptr<juce::AudioProcessorEditor> editor, void* parent, const LV2UI_Resize* hostResize,
                 float scaleFactor);
    ~EditorWindow() override;

    LV2UI_Widget widget() { return (LV2UI_Widget) getWindowHandle(); }

    // The host resized its window.
    int resizedByHost(int width, int height);

    // Once per idle call.
    void idle();

private:
    void resized() override;
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void componentMovedOrResized(juce::Component&, bool, bool wasResized) override;

    void askHostForEditorSize();
    void setSizeHints(juce::Point<int> smallest, juce::Point<int> largest);
    void relaxSizeHints();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const LV2UI_Resize* hostResize;
    bool resizingForHost = false;
    int idlesUntilHintsRelax = 0;
    void* display = nullptr; // our own X connection, for the size hints
};
} // namespace emra::lv2
