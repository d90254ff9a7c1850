// Writes the factory presets into the LV2 bundle, from the same catalogue as the preset box:
//
//   emra-export-presets <EMRA.lv2 folder>
//       presets/NNN Name.xml: the presets the box does not list (IDs 17 to 152) as preset
//           files ("017 Regeneration.xml", "025 Tape Slap - Close.xml"), which LOAD opens;
//           the folder is emptied of old ".xml" files first.
//       presets.ttl and manifest.ttl: all 152 as LV2 presets, which hosts list by label
//           ("001 Tape drift"), in banks ("001-016 Originals", "025-032 Tape Slap"), and
//           which restore the state the box's choice leaves.
//   emra-export-presets --values <ID>
//       prints the 38 parameter values preset ID gives, one "id=value" line each.
//
// Run after JUCE's manifest helper has written the bundle's manifest.ttl.

#include "Lv2Presets.h"

#include "editor/EmraPanel.h"
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetFile.h"

#include <juce_events/juce_events.h>

#include <cstdio>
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

bool fail(const juce::String& message)
{
    std::cerr << "emra-export-presets: " << message << "\n";
    return false;
}

bool writePresetFiles(EmraAudioProcessor& processor, const juce::File& folder)
{
    if (! folder.createDirectory())
        return fail("cannot create " + folder.getFullPathName());
    for (const auto& old : folder.findChildFiles(juce::File::findFiles, false, "*.xml"))
        old.deleteFile();

    for (int id = EmraPanel::numListedPresets + 1; id <= factory::lastPreset; ++id)
    {
        // Every preset sets all 38 parameters, so nothing carries over from the one before.
        factory::apply(processor.parameterState, id);
        const auto file = folder.getChildFile(presetFileName(id) + ".xml");
        if (! emra::savePresetFile(processor.parameterState, file))
            return fail("cannot write " + file.getFullPathName());
    }
    return true;
}

bool writeLv2Presets(EmraAudioProcessor& processor, const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile("manifest.ttl");
    if (! manifest.existsAsFile())
        return fail("no manifest.ttl in " + bundle.getFullPathName());

    juce::Array<lv2presets::Preset> presets;
    for (int id = 1; id <= factory::lastPreset; ++id)
    {
        factory::apply(processor.parameterState, id);
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        presets.add({ id, factory::displayName(id), state.toBase64Encoding() });
    }

    // The box's list, the other named presets, then the generated bank family by family.
    juce::Array<lv2presets::Bank> banks;
    banks.add({ 1, EmraPanel::numListedPresets, "Originals" });
    banks.add({ EmraPanel::numListedPresets + 1, factory::numOriginals, "More originals" });
    for (int family = 0; family < factory::numFamilies; ++family)
    {
        const int first = factory::firstGenerated + family * factory::numScenes;
        banks.add({ first, first + factory::numScenes - 1, factory::families[(size_t) family].name });
    }

    const juce::String uri(JucePlugin_LV2URI);
    const auto ttl = bundle.getChildFile("presets.ttl");
    if (! ttl.replaceWithText(lv2presets::presetsTtl(uri, presets), false, false, "\n"))
        return fail("cannot write " + ttl.getFullPathName());
    const auto entries = lv2presets::manifestEntries(uri, banks, presets);
    if (! manifest.replaceWithText(lv2presets::withEntries(manifest.loadFileAsString(), entries), false, false, "\n"))
        return fail("cannot write " + manifest.getFullPathName());
    return true;
}

bool printValues(EmraAudioProcessor& processor, int id)
{
    if (id < 1 || id > factory::lastPreset)
        return fail("no factory preset " + juce::String(id));
    factory::apply(processor.parameterState, id);
    for (const char* parameterId : soldra::engineOrderIds)
        std::printf("%s=%.9g\n", parameterId,
                    (double) processor.parameterState.getRawParameterValue(parameterId)->load());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const bool values = argc == 3 && juce::String(argv[1]) == "--values";
    if (argc != 2 && ! values)
    {
        std::cerr << "usage: emra-export-presets <EMRA.lv2 folder>\n"
                     "       emra-export-presets --values <ID>\n";
        return 2;
    }

    // The parameter state runs a timer, which needs the message manager (no window opens).
    juce::ScopedJuceInitialiser_GUI juceRunning;
    EmraAudioProcessor processor;

    if (values)
        return printValues(processor, juce::String(argv[2]).getIntValue()) ? 0 : 1;

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    return writePresetFiles(processor, bundle.getChildFile("presets")) && writeLv2Presets(processor, bundle) ? 0 : 1;
}
