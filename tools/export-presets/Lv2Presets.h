#pragma once
// The factory presets as LV2 presets, so that hosts list them in their own preset menus:
// an index for the bundle's manifest.ttl (URI, label, bank) and presets.ttl, which carries
// each preset's state as the plug-in's LV2 wrapper stores and restores it.
//
// Hosts order presets differently: Ardour by URI, jalv in the order lilv hands them over
// (no order at all), with banks as submenus sorted by label. So URIs, labels and bank labels
// all start with zero-padded IDs, and the banks group the catalogue in ID order.

#include <juce_core/juce_core.h>

namespace lv2presets
{
// The wrapper keeps the whole plug-in state under this key, as the base64 text of the
// processor's state blob (JUCE's MemoryBlock::toBase64Encoding).
juce::String stateKey(const juce::String& pluginUri);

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
    juce::String state; // the base64 state text
};

// The lines appended to manifest.ttl: the banks, and each preset's URI, label, bank and
// where its state is. Every preset lies in one of the banks.
juce::String manifestEntries(const juce::String& pluginUri, const juce::Array<Bank>& banks,
                             const juce::Array<Preset>& presets);

// The whole of presets.ttl.
juce::String presetsTtl(const juce::String& pluginUri, const juce::Array<Preset>& presets);

// `manifest` with a block of entries written by an earlier run (from its marker line on)
// taken out, and `entries` appended.
juce::String withEntries(const juce::String& manifest, const juce::String& entries);
} // namespace lv2presets
