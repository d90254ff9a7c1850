#pragma once
// The whole face of the editor: one 1290 x 780 component that owns every control and the
// look-and-feel they draw with, lays them out at fixed positions and keeps the mode tabs
// and the stage button in step with their parameters. Its painting lives in style/.

#include "processor/ParameterState.h"
#include "style/ArmLnF.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class EmraAudioProcessor;

class EmraPanel : public juce::Component, private juce::Timer
{
public:
    // One knob: a rotary slider, its caption, and the binding to its parameter (declared
    // last so it lets go of the slider first).
    struct Knob
    {
        int group = 0;
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    explicit EmraPanel(EmraAudioProcessor& p);
    ~EmraPanel() override;

    // Sets a parameter, in its own units, as one complete host gesture; unknown IDs are ignored.
    void set(const juce::String& id, float value);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // What the 40 ms tick repaints: the scope section, the inside of the BBD section, the
    // level bar, the signal-path diagram and the read-outs.
    static inline const std::array<juce::Rectangle<int>, 5> liveRegions { {
        { 893, 588, 385, 186 },
        { 265, 78, 345, 495 },
        { 20, 530, 220, 30 },
        { 640, 485, 620, 76 },
        { 900, 710, 370, 60 },
    } };

    EmraAudioProcessor& processor;
    emra::ParameterState& parameters;
    ArmLnF lookAndFeel;
    std::vector<std::unique_ptr<Knob>> knobs;
    juce::OwnedArray<juce::TextButton> tabs;

    // Preset controls: the factory box with its step buttons, and SAVE / LOAD for preset files.
    // The box lists the first 16 factory presets (IDs 1..16).
    static constexpr int numListedPresets = 16;
    juce::ComboBox presetBox;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    std::unique_ptr<juce::FileChooser> chooser;

    int currentTab = 0;
    juce::TextButton stagesButton { "SHORT" };

    // Runs one tick of the 40 ms refresh (public so that tests can step it).
    void timerCallback() override;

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
    void knob(int group, const juce::String& id, const juce::String& label, float min, float max, float step);
    void tab(const juce::String& name);
    void racks();
    void showStages();
    void fillPresetBox();
    void selectPreset(int id);
    void presetLoaded(const juce::String& name);
    static void savePreset(juce::Component::SafePointer<EmraPanel> panel, const juce::File& chosen);
    static void showPresetFileError();
    float raw(const char* id) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmraPanel)
};
