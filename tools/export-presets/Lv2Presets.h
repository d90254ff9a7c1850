#pragma once
// The factory presets as LV2 presets, so that hosts list them in their own preset menus:
// an index for the bundle's manifest.ttl (URI, label, bank) and presets.ttl, which gives
// each preset as the values of the parameters' control ports, so every host applies it the
// same way, and the preset's ID as a small state, so the preset box can name it.
//
// Hosts order presets differently: Ardour by URI, jalv in the order lilv hands them over
// (no order at all), with banks as submenus sorted by label. So URIs, labels and bank labels
// all start with zero-padded IDs, and the banks group the catalogue in ID order.

#include <juce_core/juce_core.h>

namespace lv2presets
{
// "<plug-in URI>:preset017": zero-padded, so hosts that order presets by URI keep ID order.
juce::String presetUri(const juce::String& pluginUri, int id);

// "017 Regeneration": the number first, so hosts that order presets by label keep ID order.
juce::String presetLabel(int id, const juce::String& name);

// A run of consecutive IDs, "001-016 Originals".
struct Bank
{
    int first, last;
    juce::String name;
};

struct Preset
{
    int id;
    juce::String name;
    juce::StringArray symbols, values; // each port's symbol and its value as Turtle text
};

// The lines appended to manifest.ttl: the banks, and each preset's URI, label, bank and
// where its state is. Every preset lies in one of the banks.
juce::String manifestEntries(const juce::String& pluginUri, const juce::Array<Bank>& banks,
                             const juce::Array<Preset>& presets);

// The whole of presets.ttl; `factoryProgramKey` names the state property holding the ID,
// `stateKey` the plug-in's whole state (declared for hosts, not used by the presets).
juce::String presetsTtl(const juce::String& pluginUri, const juce::String& stateKey,
                        const juce::String& factoryProgramKey, const juce::Array<Preset>& presets);

} // namespace lv2presets
