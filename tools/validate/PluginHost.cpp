#include "PluginHost.h"

#include "AudioThreadCounter.h"
#include "Render.h"

#include <cstdlib>
#include <stdexcept>

namespace validate
{
namespace
{
// LV2_PATH as JUCE's search path: the same folders, ';'-separated.
juce::FileSearchPath lv2Path()
{
    const char* path = std::getenv("LV2_PATH");
    if (path == nullptr || *path == '\0')
        throw std::runtime_error("LV2_PATH is not set: it must name the folder holding the bundle");
    return juce::FileSearchPath(juce::String(path).replaceCharacter(':', ';'));
}
} // namespace

PluginHost::PluginHost(Format format, const juce::String& identifier) : kind(format)
{
    juce::String where = identifier;
    if (format == Format::lv2)
    {
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        const auto path = lv2Path();
        pluginFormat->searchPathsForPlugins(path, true);
        where = identifier + " on LV2_PATH " + path.toString();
        std::vector<std::string> folders;
        for (int i = 0; i < path.getNumPaths(); ++i)
            folders.push_back(juce::File::addTrailingSeparator(path.getRawString(i)).toStdString());
        setPluginFolders(folders);
        // JUCE's LV2 host copies every event the plug-in sends into a buffer for the
        // plug-in's UI, which its message thread empties on a timer; the buffer grows inside
        // its processBlock (lv2_host::LV2AudioPluginInstance::processBlockImpl, no plug-in
        // frame on the stack). The same plug-in's run() in lilv makes no heap call at all
        // (host.run_allocates_nothing), fresh instances and restores included.
        excuseHostHeapCalls("juce-lv2-host-ui-event-buffer");
        resetByReactivating(true);
    }
    else
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        where = juce::File::getCurrentWorkingDirectory().getChildFile(identifier).getFullPathName();
        setPluginFolders({ juce::File::addTrailingSeparator(where).toStdString() });
    }

    juce::OwnedArray<juce::PluginDescription> results;
    pluginFormat->findAllTypesForFile(results, format == Format::lv2 ? identifier : where);
    if (results.isEmpty())
        throw std::runtime_error(("no " + formatName() + " plug-in found: " + where).toStdString());
    found = *results[0];
}

PluginHost::~PluginHost() = default;

std::unique_ptr<juce::AudioPluginInstance> PluginHost::create(double sampleRate, int blockSize) const
{
    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription(found, sampleRate, blockSize, error);
    if (instance == nullptr)
        throw std::runtime_error(("the " + formatName() + " plug-in did not instantiate: " + error).toStdString());
    return instance;
}
} // namespace validate
