#pragma once
// The built EMRA.vst3 in the framework's VST3 hosting, as a DAW holds it: state goes to the
// plug-in through IComponent::setState and IEditController::setComponentState, parameters
// come back through the edit controller. For the VST3 host tests and the VST3 fuzz target;
// both are built with JUCE_PLUGINHOST_VST3.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <filesystem>

namespace vst3host
{
// The bundle EMRA_VST3 names, prepared at 48 kHz; nothing when it does not load.
inline std::unique_ptr<juce::AudioPluginInstance> loadEmra()
{
    const char* bundle = std::getenv("EMRA_VST3");
    if (bundle == nullptr)
        return {};
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // The framework takes a bundle by its own name: "EMRA.vst3/Contents/x86_64-linux/../.."
    // is resolved first.
    std::error_code error;
    const auto path = std::filesystem::weakly_canonical(bundle, error);
    format.findAllTypesForFile(types, error ? juce::String(bundle) : juce::String(path.string()));
    if (types.isEmpty())
        return {};
    juce::String message;
    auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 512, message);
    if (instance != nullptr)
        instance->prepareToPlay(48000.0, 512);
    return instance;
}

// The bytes the plug-in's component gives the host (IComponent::getState).
inline juce::MemoryBlock componentState(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock bytes;
    if (xml != nullptr)
        if (const auto* child = xml->getChildByName("IComponent"))
            bytes.fromBase64Encoding(child->getAllSubText());
    return bytes;
}

// Hands these bytes to IComponent::setState, then to the edit controller, and reads the
// parameters back, in the host's own wrapping of a saved state.
inline void setComponentState(juce::AudioPluginInstance& plugin, const void* data, size_t size)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(juce::MemoryBlock(data, size).toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(state, hostState);
    plugin.setStateInformation(hostState.getData(), (int) hostState.getSize());
}

inline void setComponentState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes)
{
    setComponentState(plugin, bytes.getData(), bytes.getSize());
}
} // namespace vst3host
