#pragma once
// The LV2 description of the plug-in, written into its bundle: manifest.ttl (the plug-in,
// its UI, then the presets' index from Lv2Presets.h), dsp.ttl (classes, features and every
// port, one control port per parameter from the parameter table) and ui.ttl.

#include "engine/Parameters.h"

#include <juce_core/juce_core.h>

#include <array>

namespace lv2description
{
// A number as Turtle reads it back to the same float: "0.42", "5", "-0.25".
juce::String number(float value);

juce::String manifestTtl(const juce::String& pluginUri, const juce::String& uiUri, const juce::String& binary);
// `defaults`: each parameter's default in host order, as the parameter itself holds it
// (snapped to its steps: a tap's 1/7 is 0.143).
juce::String dspTtl(const juce::String& pluginUri, const juce::String& uiUri,
                    const std::array<float, soldra::numParameters>& defaults);
juce::String uiTtl(const juce::String& uiUri);
} // namespace lv2description
