// Writes the factory presets that the preset box does not list (IDs 17 to 152) as preset
// files, one per preset, named "NNN Name.xml" ("017 Regeneration.xml",
// "025 Tape Slap - Close.xml"), into the given folder, which is emptied of old ".xml"
// files first. The files are ordinary preset files: LOAD opens them, and the box then
// shows the file's name.
//
//   emra-export-presets <folder>

#include "editor/EmraPanel.h"
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetFile.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// The file name of preset `id` without the extension: its number in three digits and its
// name, with the separators a file name should not carry spelled as " - ".
juce::String presetFileName(int id)
{
    const auto name = factory::displayName(id)
                          .replace(juce::String(juce::CharPointer_UTF8(" \xc2\xb7 ")), " - ")
                          .replace(" / ", " - ")
                          .replaceCharacter('/', '-');
    return juce::String(id).paddedLeft('0', 3) + " " + name;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: emra-export-presets <folder>\n";
        return 2;
    }

    // The parameter state runs a timer, which needs the message manager (no window opens).
    juce::ScopedJuceInitialiser_GUI juceRunning;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "emra-export-presets: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    for (const auto& old : folder.findChildFiles(juce::File::findFiles, false, "*.xml"))
        old.deleteFile();

    EmraAudioProcessor processor;
    for (int id = EmraPanel::numListedPresets + 1; id <= factory::lastPreset; ++id)
    {
        // Every preset sets all 38 parameters, so nothing carries over from the one before.
        factory::apply(processor.parameterState, id);
        const auto file = folder.getChildFile(presetFileName(id) + ".xml");
        if (! emra::savePresetFile(processor.parameterState, file))
        {
            std::cerr << "emra-export-presets: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
