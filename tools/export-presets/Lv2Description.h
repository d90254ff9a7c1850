#pragma once
// The LV2 description of the plug-in, written into its bundle: manifest.ttl (the plug-in,
// its UI, then the presets' index from Lv2Presets.h), dsp.ttl (classes, features and every
// port, one control port per parameter from the parameter table) and ui.ttl.

#include <juce_core/juce_core.h>

namespace lv2description
{
// A number as Turtle reads it back to the same float: "0.42", "5", "-0.25".
juce::String number(float value);

juce::String manifestTtl(const juce::String& pluginUri, const juce::String& uiUri, const juce::String& binary);
juce::String dspTtl(const juce::String& pluginUri, const juce::String& uiUri);
juce::String uiTtl(const juce::String& uiUri);
} // namespace lv2description
