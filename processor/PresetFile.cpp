#include "PresetFile.h"

#include "XmlGate.h"

#include "FactoryPresets.h"
#include "HostState.h"

#include <sys/stat.h>


namespace emra
{
namespace
{
// Only plain files: a FIFO would block the message thread on open, a device could be
// endless.
bool isRegularFile(const juce::File& file)
{
    struct stat info {};
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file's bytes, or nothing when it cannot be read or is larger than the cap. Reads
// at most one byte past the cap, so a file that grows meanwhile is still refused.
std::optional<juce::MemoryBlock> readCapped(const juce::File& file)
{
    if (! isRegularFile(file) || file.getSize() > maxPresetFileBytes)
        return std::nullopt;

    juce::FileInputStream in(file);
    if (! in.openedOk())
        return std::nullopt;

    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock(data, (ssize_t) maxPresetFileBytes + 1) > (size_t) maxPresetFileBytes
        || in.getStatus().failed())
        return std::nullopt;
    return data;
}

} // namespace

juce::File presetFileFor(const juce::File& chosen)
{
    return chosen.withFileExtension(".xml");
}

bool savePresetFile(ParameterState& state, const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;
    const auto target = presetFileFor(chosen);
    // JUCE would delete an empty folder of that name to put the file in its place.
    if (target.isDirectory())
        return false;
    const auto xml = copyTreeAsXml(state);
    return xml != nullptr && xml->writeTo(target);
}

std::optional<juce::String> loadPresetFile(ParameterState& state, const juce::File& file)
{
    const auto data = readCapped(file);
    if (! data)
        return std::nullopt;
    // Parsed from memory, through the gate: a document read this way cannot pull in other files.
    const auto xml = parseOutsideXml(static_cast<const char*>(data->getData()), data->getSize());
    if (xml == nullptr || ! isParameterTree(*xml, state))
        return std::nullopt;

    // One step for the host's state calls: they see the old tree or the loaded one
    // without its program, never one in between.
    const juce::ScopedLock lock(state.treeLock);
    installTree(state, *xml);
    state.state.removeProperty(factory::programProperty, nullptr);
    return presetDisplayName(file.getFullPathName());
}

juce::String presetDisplayName(const juce::String& fullPath)
{
    const int start = fullPath.lastIndexOfChar('/') + 1;
    const int dot = fullPath.lastIndexOfChar('.');
    return dot > start ? fullPath.substring(start, dot) : fullPath.substring(start);
}
} // namespace emra
