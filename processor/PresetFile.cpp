#include "PresetFile.h"

#include "XmlGate.h"

#include "FactoryPresets.h"
#include "HostState.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace emra
{
namespace
{
// Only plain files: a FIFO would block the message thread on open, a device could be
// endless.
bool isRegularFile(const juce::File& file)
{
    struct stat info = {};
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

bool writeAll(int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= (size_t) written;
    }
    return true;
}

// Puts `bytes` in place of `target` in one step: they go to a hidden file beside it, which
// is flushed to disk and then renamed over the target. Whatever stops the writing (a full
// disk, a crash) leaves the target as it was; a short write counts as a failure.
bool replaceInOneStep(const juce::File& target, const void* bytes, size_t size)
{
    juce::String temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        const auto suffix = juce::String::toHexString(juce::Random::getSystemRandom().nextInt());
        temporary = target.getSiblingFile("." + target.getFileName() + "." + suffix + ".tmp").getFullPathName();
        fd = ::open(temporary.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = writeAll(fd, static_cast<const char*>(bytes), size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    if (! ok)
        ::unlink(temporary.toRawUTF8());
    return ok;
}
} // namespace

juce::File presetFileFor(const juce::File& chosen)
{
    const auto name = chosen.getFileName();
    const int leadingDots = name.length() - name.trimCharactersAtStart(".").length();
    const int dot = name.lastIndexOfChar('.');
    return chosen.getSiblingFile((dot > leadingDots ? name.substring(0, dot) : name) + ".xml");
}

bool savePresetFile(ParameterState& state, const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;
    const auto xml = copyTreeAsXml(state);
    if (xml == nullptr)
        return false;
    juce::MemoryOutputStream text;
    xml->writeTo(text);
    return replaceInOneStep(presetFileFor(chosen), text.getData(), text.getDataSize());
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

juce::File userPresetFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath(dataHome)
                          ? juce::File(dataHome)
                          : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
    return base.getChildFile("EMRA/Presets");
}

juce::String presetDisplayName(const juce::String& fullPath)
{
    const int start = fullPath.lastIndexOfChar('/') + 1;
    const int dot = fullPath.lastIndexOfChar('.');
    return dot > start ? fullPath.substring(start, dot) : fullPath.substring(start);
}
} // namespace emra
