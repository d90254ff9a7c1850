// Writes the LV2 bundle's description and the factory presets into it, from the same
// parameter table and catalogue as the plug-in and its preset box:
//
//   emra-export-presets <EMRA.lv2 folder>
//       manifest.ttl, dsp.ttl, ui.ttl: the plug-in, its ports (one control port per
//           parameter) and its UI.
//       presets/NNN Name.xml: the presets the box does not list (IDs 17 to 152) as preset
//           files ("017 Regeneration.xml", "025 Tape Slap - Close.xml"), which LOAD opens;
//           the folder is emptied of old ".xml" files first.
//       presets.ttl and the rest of manifest.ttl: all 152 as LV2 presets, which hosts list
//           by label ("001 Tape drift"), in banks ("001-016 Originals", "025-032 Tape
//           Slap"), and which set every port to the value the box's choice gives.
//   emra-export-presets --values <ID>
//       prints the 38 parameter values preset ID gives, one "id=value" line each.
//
// Run after every link of the plug-in (cmake/Plugin.cmake).

#include "Lv2Description.h"
#include "Lv2Presets.h"

#include "editor/EmraPanel.h"
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetFile.h"
#include "processor/lv2/PortLayout.h"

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

    for (int id = emra::EmraPanel::numListedPresets + 1; id <= factory::lastPreset; ++id)
    {
        // Every preset sets all 38 parameters, so nothing carries over from the one before.
        factory::apply(processor.parameterState, id);
        const auto file = folder.getChildFile(presetFileName(id) + ".xml");
        if (! emra::savePresetFile(processor.parameterState, file))
            return fail("cannot write " + file.getFullPathName());
    }
    return true;
}

bool writeText(const juce::File& file, const juce::String& text)
{
    return file.replaceWithText(text, false, false, "\n") || fail("cannot write " + file.getFullPathName());
}

bool writeLv2Description(EmraAudioProcessor& processor, const juce::File& bundle)
{
    juce::Array<lv2presets::Preset> presets;
    for (int id = 1; id <= factory::lastPreset; ++id)
    {
        factory::apply(processor.parameterState, id);
        lv2presets::Preset preset { id, factory::displayName(id), {}, {} };
        for (const auto& p : soldra::parameterTable)
        {
            preset.symbols.add(p.id);
            preset.values.add(lv2description::number(processor.parameterState.getRawParameterValue(p.id)->load()));
        }
        presets.add(preset);
    }

    // The box's list, the other named presets, then the generated bank family by family.
    juce::Array<lv2presets::Bank> banks;
    banks.add({ 1, emra::EmraPanel::numListedPresets, "Originals" });
    banks.add({ emra::EmraPanel::numListedPresets + 1, factory::numOriginals, "More originals" });
    for (int family = 0; family < factory::numFamilies; ++family)
    {
        const int first = factory::firstGenerated + family * factory::numScenes;
        banks.add({ first, first + factory::numScenes - 1, factory::families[(size_t) family].name });
    }

    // The defaults as a fresh instance holds them.
    EmraAudioProcessor fresh;
    std::array<float, soldra::numParameters> defaults {};
    for (size_t i = 0; i < defaults.size(); ++i)
        defaults[i] = fresh.parameterState.getRawParameterValue(soldra::parameterTable[i].id)->load();

    using namespace emra::lv2;
    const juce::String uri(pluginUri), ui(uiUri);
    const auto manifest = lv2description::manifestTtl(uri, ui, "libEMRA.so")
                          + lv2presets::manifestEntries(uri, banks, presets);
    return writeText(bundle.getChildFile("dsp.ttl"), lv2description::dspTtl(uri, ui, defaults))
           && writeText(bundle.getChildFile("ui.ttl"), lv2description::uiTtl(ui))
           && writeText(bundle.getChildFile("presets.ttl"),
                        lv2presets::presetsTtl(uri, stateKey, factoryProgramKey, presets))
           && writeText(bundle.getChildFile("manifest.ttl"), manifest);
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
    return writePresetFiles(processor, bundle.getChildFile("presets")) && writeLv2Description(processor, bundle) ? 0 : 1;
}
