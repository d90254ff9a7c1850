#include "editor/EmraPanel.h"

#include "editor/EditorGeometry.h"
#include "editor/KnobTable.h"
#include "editor/KnobTexts.h"
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterGesture.h"
#include "processor/PresetFile.h"
#include "style/Palette.h"

namespace emra
{
EmraPanel::EmraPanel(EmraAudioProcessor& p) : processor(p), parameters(p.parameterState)
{
    addAndMakeVisible(stagesButton);
    stagesButton.onClick = [this] {
        set("range", raw("range") > 0.5f ? 0.0f : 1.0f);
        showStages();
    };
    showStages();

    for (int index = 0; index < numKnobs; ++index)
    {
        if (index == 0)
            tab("DELAY");
        else if (index == flangerTabBefore)
            tab("FLANGER");
        else if (index == ensembleTabBefore)
            tab("ENSEMBLE");
        const auto& spec = knobTable[(size_t) index];
        knob(spec.id, spec.label, spec.min, spec.max, spec.step);
    }

    // The step buttons wrap around the 16 presets the box lists; nothing selected counts
    // as 0, so ">" starts at the first and "<" at the last.
    addAndMakeVisible(prevButton);
    addAndMakeVisible(nextButton);
    prevButton.onClick = [this] {
        const int id = presetBox.getSelectedId();
        selectPreset(id == 0 ? numListedPresets : ((id + numListedPresets - 2) % numListedPresets) + 1);
    };
    nextButton.onClick = [this] { selectPreset((presetBox.getSelectedId() % numListedPresets) + 1); };

    fillPresetBox();

    addAndMakeVisible(saveButton);
    addAndMakeVisible(loadButton);
    addAndMakeVisible(presetBox);
    saveButton.onClick = [this] { file(true); };
    loadButton.onClick = [this] { file(false); };
    presetBox.onChange = [this] {
        if (const int id = presetBox.getSelectedId(); id != 0)
            factory::apply(parameters, id);
    };

    for (int index = 0; index < numKnobs; ++index)
        if (knobTable[(size_t) index].use == KnobUse::presetOnly)
        {
            knobs[(size_t) index]->slider.setEnabled(false);
            knobs[(size_t) index]->label.setEnabled(false); // its caption dimmed with it
        }

    // A click on the panel's background (or on a read-only value) gives the keyboard focus to
    // the panel itself, which ignores Return and Space. Otherwise the framework would hand it
    // to the first focusable child, "<", and a stray Return would apply a preset.
    setWantsKeyboardFocus(true);

    setLookAndFeel(&lookAndFeel);
    setLayerCaching(true);
    setSize(designWidth, designHeight);
    shownLook = readLook();
    startTimerHz(60);
}

EmraPanel::~EmraPanel()
{
    stopTimer();
    setLookAndFeel(nullptr);
    for (auto& k : knobs)
        k->slider.setLookAndFeel(nullptr);
}

void EmraPanel::fillPresetBox()
{
    presetBox.addSectionHeading("Originals");
    for (int id = 1; id <= numListedPresets; ++id)
        presetBox.addItem(factory::numberedName(id), id);

    // Show the preset applied last without applying it again.
    showPreset(processor.programs.presetId());
}

// Shows factory preset `id` (0: none) without applying it: a listed one selected, any other
// by its name with nothing selected, so the step buttons start again from the ends.
void EmraPanel::showPreset(int id)
{
    shownPreset = id;
    const bool listed = id >= 1 && id <= numListedPresets;
    if (! listed)
        presetBox.setTextWhenNothingSelected(id == 0 ? juce::String(noPresetText) : factory::numberedName(id));
    presetBox.setSelectedId(listed ? id : 0, juce::dontSendNotification);
}

// Selecting with a synchronous notification applies the preset before the click returns.
void EmraPanel::selectPreset(int id) { presetBox.setSelectedId(id, juce::sendNotificationSync); }

void EmraPanel::file(bool save)
{
    // Both open in the user's preset folder, made on first use; where it cannot be made,
    // wherever the chooser opens by itself.
    auto folder = userPresetFolder();
    if (folder.createDirectory().failed())
        folder = juce::File();
    chooser = std::make_unique<juce::FileChooser>("Preset", folder, "*.xml");
    using Browser = juce::FileBrowserComponent;
    const int chooserFlags = save ? Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting
                                  : Browser::openMode | Browser::canSelectFiles;
    chooser->launchAsync(chooserFlags, [panel = SafePointer<EmraPanel>(this), save](const juce::FileChooser& finished) {
        presetFileChosen(panel, finished.getResult(), save);
    });
}

void EmraPanel::presetFileChosen(SafePointer<EmraPanel> panel, const juce::File& chosen, bool save)
{
    if (panel == nullptr || chosen == juce::File())
        return;

    if (! save)
    {
        if (const auto name = loadPresetFile(panel->parameters, chosen))
        {
            panel->presetLoaded(*name);
            panel->processor.editNotifier.notifyHost();
        }
        else
            showPresetFileError();
        return;
    }

    // The chooser asked about replacing the file chosen; the file written may be another.
    const auto target = presetFileFor(chosen);
    if (target == chosen || ! target.existsAsFile())
        savePreset(panel, chosen);
    else
        juce::AlertWindow::showAsync(overwriteBox(target), [panel, chosen](int result) {
            if (result != 0)
                savePreset(panel, chosen);
        });
}

void EmraPanel::savePreset(SafePointer<EmraPanel> panel, const juce::File& chosen)
{
    if (panel != nullptr && ! savePresetFile(panel->parameters, chosen))
        showPresetFileError();
}

// Returns at once: nothing waits for the box, and audio goes on while it is shown.
void EmraPanel::showPresetFileError()
{
    juce::AlertWindow::showAsync(presetFileErrorBox(), static_cast<juce::ModalComponentManager::Callback*>(nullptr));
}

// The box names the loaded file and lets go of the factory preset, without applying one.
void EmraPanel::presetLoaded(const juce::String& name)
{
    shownPreset = 0;
    presetBox.setTextWhenNothingSelected(name);
    presetBox.setSelectedId(0, juce::dontSendNotification);
}

juce::MessageBoxOptions EmraPanel::presetFileErrorBox()
{
    return juce::MessageBoxOptions::makeOptionsOk(juce::MessageBoxIconType::WarningIcon, "EMRA", "Preset file error");
}

// In the words of the framework's own file dialog.
juce::MessageBoxOptions EmraPanel::overwriteBox(const juce::File& target)
{
    return juce::MessageBoxOptions::makeOptionsOkCancel(
        juce::MessageBoxIconType::WarningIcon, TRANS("File already exists"),
        TRANS("There's already a file called: FLNM").replace("FLNM", target.getFullPathName()) + "\n\n"
            + TRANS("Are you sure you want to overwrite it?"),
        TRANS("Overwrite"), TRANS("Cancel"));
}

float EmraPanel::raw(const char* id) const
{
    if (auto* value = parameters.getRawParameterValue(id))
        return value->load();
    return 0.0f;
}

void EmraPanel::set(const juce::String& id, float value) { setAsGesture(parameters, id, value); }

void EmraPanel::knob(const juce::String& id, const juce::String& label, float min, float max, float step)
{
    auto& k = *knobs.emplace_back(std::make_unique<Knob>());

    auto& slider = k.slider;
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRotaryParameters(1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 90, 14);
    slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);

    k.label.setFont(font(9.5f, false));
    k.label.setJustificationType(juce::Justification::centred);
    k.label.setColour(juce::Label::textColourId, ArmColours::muted);

    slider.setRange(min, max, step);
    k.label.setText(label.toUpperCase(), juce::dontSendNotification);

    addChildComponent(slider);
    addChildComponent(k.label);

    if (auto* parameter = parameters.getParameter(id))
        k.attachment = std::make_unique<KnobBinding>(*parameter, slider);

    if (id == "modFreq")
    {
        slider.textFromValueFunction = [](double v) { return modFreqText(v); };
        slider.valueFromTextFunction = [](const juce::String& text) { return modFreqFromText(text); };
        slider.updateText();
    }
    else if (const auto items = choiceItems(id, min, max, step); ! items.isEmpty())
    {
        slider.textFromValueFunction = [items](double v) { return choiceText(items, v); };
        slider.setTextBoxIsEditable(false);
        slider.updateText();
    }
}

void EmraPanel::tab(const juce::String& name)
{
    const int index = tabs.size();
    auto* button = tabs.add(new juce::TextButton(name));
    addAndMakeVisible(button);
    button->onClick = [this, index] {
        set("effectMode", (float) index);
        resized();
        repaint();
    };
}

void EmraPanel::showMode()
{
    const int mode = (int) raw("effectMode");
    for (int i = 0; i < tabs.size(); ++i)
        tabs[i]->setToggleState(i == mode, juce::dontSendNotification);
}

bool EmraPanel::modeShown() const
{
    const int mode = (int) raw("effectMode");
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs[i]->getToggleState() != (i == mode))
            return false;
    return true;
}

void EmraPanel::showStages()
{
    const bool longLine = raw("range") > 0.5f;
    const juce::String text = longLine ? "LONG" : "SHORT";
    if (stagesButton.getButtonText() != text)
        stagesButton.setButtonText(text);
    stagesButton.setToggleState(longLine, juce::dontSendNotification);
}

void EmraPanel::resized()
{
    prevButton.setBounds(511, 11, 30, 30);
    presetBox.setBounds(545, 11, 440, 30);
    nextButton.setBounds(989, 11, 30, 30);
    loadButton.setBounds(1040, 11, 110, 34);
    saveButton.setBounds(1158, 11, 110, 34);

    for (int i = 0; i < tabs.size(); ++i)
        tabs[i]->setBounds(24, 193 + 28 * i, 214, 24);
    showMode();
    racks();
}

void EmraPanel::racks()
{
    for (int entry = 0; entry < (int) rackTable.size(); ++entry)
    {
        const auto& place = rackTable[(size_t) entry];
        auto& k = *knobs[(size_t) place.knob];
        k.label.setVisible(true);
        k.slider.setVisible(true);
        // The racks' lane colours; the knob drawing itself does not use them.
        k.slider.setColour(juce::Slider::rotarySliderFillColourId, ArmColours::lane(place.lane));
        k.label.setBounds(place.x, place.y + place.h - 26, place.w, 12);
        k.label.setInterceptsMouseClicks(false, false);
        k.label.toFront(false);
        k.slider.setBounds(place.x, place.y, place.w, place.h);

        if (entry + 1 == centreBlockEnd)
            stagesButton.setBounds(402, 109, 72, 24);
    }
}

void EmraPanel::timerCallback()
{
    if (tickClock.due(juce::Time::getMillisecondCounterHiRes()))
        tick();
}

void EmraPanel::tick()
{
    for (auto& k : knobs)
        if (k->attachment != nullptr)
            k->attachment->catchUp();

    // The mode changed elsewhere (host automation, a preset, a loaded file or state).
    if (! modeShown())
    {
        resized();
        repaint();
    }

    showStages();

    // A preset chosen from the host's program list, or a state restored, whatever thread did it.
    if (const int applied = processor.programs.presetId(); applied != shownPreset)
        showPreset(applied);

    const auto look = readLook();
    for (int p = 0; p < numLiveParts; ++p)
    {
        const auto part = (LivePart) p;
        if (redrawnNewer[(size_t) p] || partDiffers(part, shownLook, look))
            repaint(livePartArea(part));
    }
    shownLook = look;
    redrawnNewer.reset();

    // On screen now, not at the window's next refresh callback: that may come after the next
    // tick in the same round of timers (hosts that run timers from their idle calls), and two
    // ticks would then show as one frame.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

LiveLook EmraPanel::readLook() const
{
    return readLiveLook(processor.feed, raw("tubePath"), raw("filterPath"), stagesButton.getToggleState());
}

void EmraPanel::paint(juce::Graphics& g)
{
    // Drawn from the feed as it is now; a part drawn with a look other than the one the last
    // tick asked for may be on screen only in part, so the next tick draws it again whole.
    const auto look = readLook();
    const auto drawn = paintPanel(g, designWidth, designHeight, look, facePictures);
    for (int p = 0; p < numLiveParts; ++p)
        if (drawn[(size_t) p] && partDiffers((LivePart) p, shownLook, look))
            redrawnNewer.set((size_t) p);
}

void EmraPanel::setLayerCaching(bool on)
{
    facePictures.on = on;
    facePictures.clear();
    repaint();
}
} // namespace emra
