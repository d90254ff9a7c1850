#pragma once
// The plug-in under validation, loaded through JUCE's own hosting: the LV2 plug-in by its URI
// from the bundles on LV2_PATH, or a VST3 bundle by its path.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace validate
{
enum class Format
{
    lv2,
    vst3
};

class PluginHost
{
public:
    // Finds the plug-in; throws std::runtime_error when the format does not find it.
    PluginHost(Format format, const juce::String& identifier);
    ~PluginHost();

    // A new instance, not yet prepared; throws std::runtime_error when instantiation fails.
    std::unique_ptr<juce::AudioPluginInstance> create(double sampleRate = 48000.0, int blockSize = 512) const;

    Format format() const { return kind; }
    juce::String formatName() const { return kind == Format::lv2 ? "LV2" : "VST3"; }
    const juce::PluginDescription& description() const { return found; }

private:
    Format kind;
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::PluginDescription found;
};
} // namespace validate
