#pragma once
// The whole face of the editor: one 1290 x 780 component that owns every control and the
// look-and-feel they draw with, lays them out at fixed positions and keeps the mode tabs
// and the stage button in step with their parameters. It paints its face through style/'s
// panel painting, with the live look it reads from the processor.

#include "editor/KnobBinding.h"
#include "editor/TickClock.h"
#include "processor/ParameterState.h"
#include "style/ArmLnF.h"
#include "style/LiveFace.h"
#include "style/PanelPainting.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class EmraAudioProcessor;

namespace emra
{
class EmraPanel : public juce::Component, private juce::Timer
{
public:
    // One knob: a rotary slider, its caption, and the binding to its parameter (declared
    // last so it lets go of the slider first).
    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<KnobBinding> attachment;
    };

    explicit EmraPanel(EmraAudioProcessor& p);
    ~EmraPanel() override;

    // Sets a parameter, in its own units, as one complete host gesture; unknown IDs are ignored.
    void set(const juce::String& id, float value);

    void paint(juce::Graphics& g) override;
    void resized() override;

    EmraAudioProcessor& processor;
    ParameterState& parameters;
    ArmLnF lookAndFeel;
    std::vector<std::unique_ptr<Knob>> knobs;
    juce::OwnedArray<juce::TextButton> tabs;

    // Preset controls: the factory box with its step buttons, and SAVE / LOAD for preset files.
    // The box lists the first 16 factory presets (IDs 1..16).
    static constexpr int numListedPresets = 16;
    static constexpr const char* noPresetText = "Factory presets";
    juce::ComboBox presetBox;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    std::unique_ptr<juce::FileChooser> chooser;

    juce::TextButton stagesButton { "SHORT" };

    // One tick of the refresh, 25 a second: follows the mode and the stage count, and
    // repaints the live parts whose look has changed since they were drawn.
    void tick();

    // The timer asks the tick clock 60 times a second (public so that tests can drive it).
    void timerCallback() override;

    // Whether the static face is drawn through a picture kept per scale (the default) or
    // drawn afresh each time; both give the same pixels.
    void setLayerCaching(bool on);

    // Opens the preset file chooser (SAVE: save == true, LOAD: false) in the user's preset
    // folder, replacing the one kept from the last click.
    void file(bool save);

    // What the chooser's completion does with the chosen file: saves or loads it through
    // `panel`, or nothing when the panel has gone or the file is empty (cancelled). A file
    // that cannot be written or read raises the error box. A save that would replace an
    // existing file other than the one chosen (the chosen name with ".xml") asks first.
    static void presetFileChosen(juce::Component::SafePointer<EmraPanel> panel, const juce::File& chosen, bool save);

    // The one warning box for a preset file that cannot be written or read.
    static juce::MessageBoxOptions presetFileErrorBox();

    // The question before a save replaces `target`, which the chooser did not ask about.
    static juce::MessageBoxOptions overwriteBox(const juce::File& target);

private:
    void knob(const juce::String& id, const juce::String& label, float min, float max, float step);
    void tab(const juce::String& name);
    // The lit tab is the mode parameter's: showMode lights it and only it; modeShown tells
    // whether the tabs show the mode as it is now.
    void showMode();
    bool modeShown() const;
    void racks();
    void showStages();
    void fillPresetBox();
    void selectPreset(int id);
    void showPreset(int id);
    void presetLoaded(const juce::String& name);
    static void savePreset(juce::Component::SafePointer<EmraPanel> panel, const juce::File& chosen);
    static void showPresetFileError();
    float raw(const char* id) const;
    LiveLook readLook() const;

    // The factory preset the box shows (0: none), followed from the processor at every tick.
    int shownPreset = 0;

    TickClock tickClock { 40.0 };
    FacePictures facePictures;
    // The look the last tick asked to be on screen, and the parts a paint has since drawn
    // with a newer look (the next tick draws them again whole).
    LiveLook shownLook;
    LiveParts redrawnNewer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmraPanel)
};
} // namespace emra
