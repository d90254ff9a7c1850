#include "PresetFile.h"

#include "XmlGate.h"

#include "FactoryPresets.h"
#include "HostState.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace emra
{
namespace
{
// Closes a descriptor on every way out.
struct Descriptor
{
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

// The file's bytes, or nothing when it cannot be read, is no plain file or is larger than
// the cap. The checks are made on the opened descriptor, so a FIFO or a device swapped in
// for the chosen file after any look by name is refused too; opening without waiting
// means a FIFO never blocks the message thread. A link to a preset is followed (a preset
// folder may hold links to a shared collection): what it leads to is checked the same way.
std::optional<juce::MemoryBlock> readCapped(const juce::File& file)
{
    if (file == juce::File())
        return std::nullopt;
    const auto path = file.getFullPathName();
    // A cheap first look by name, so that a device is not even opened in the usual case.
    struct stat info = {};
    if (::stat(path.toRawUTF8(), &info) != 0 || ! S_ISREG(info.st_mode))
        return std::nullopt;

    const Descriptor in(::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || ! S_ISREG(info.st_mode) || info.st_size > maxPresetFileBytes)
        return std::nullopt;

    // Room for one byte more than the file holds: a file that grows while it is read is
    // refused rather than taken in part.
    juce::MemoryBlock data((size_t) info.st_size + 1);
    size_t size = 0;
    while (size < data.getSize())
    {
        const auto got = ::read(in.fd, static_cast<char*>(data.getData()) + size, data.getSize() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        size += (size_t) got;
    }
    if (size == data.getSize())
        return std::nullopt;
    data.setSize(size);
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

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The file a save to `path` replaces: a link is followed to the file it names, through
// further links, a relative one read against its own folder, so the link stays a link
// and its target gets the new content. Nothing when the links go round in circles.
std::optional<std::string> followLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat info = {};
        if (::lstat(path.c_str(), &info) != 0 || ! S_ISLNK(info.st_mode))
            return path;
        std::string link(4096, '\0');
        const auto length = ::readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || (size_t) length >= link.size())
            return std::nullopt;
        link.resize((size_t) length);
        path = link[0] == '/' ? link : folderOf(path) + link;
    }
    return std::nullopt;
}

// Puts `bytes` in place of the file at `path` in one step: they go to a hidden file in the
// same folder, which is flushed to disk and then renamed over it. Whatever stops the
// writing (a full disk, a crash) leaves the old file as it was; a short write counts as a
// failure. The new file keeps the old one's owner and permissions (a private preset
// stays private). A file marked read-only is not replaced, for root neither: its owner
// meant it to stay. The temporary name is short, so the longest legal target name works.
bool replaceInOneStep(const std::string& path, const void* bytes, size_t size)
{
    struct stat old = {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (! exists && errno != ENOENT)
        return false;
    if (exists
        && (! S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0
            || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
        return false;

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        const auto suffix = juce::String::toHexString(juce::Random::getSystemRandom().nextInt());
        temporary = folderOf(path) + ".emra-" + suffix.toStdString() + ".tmp";
        // Only its owner can read it until it holds the final permissions.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = true;
    if (exists)
    {
        // The owner may not be ours to give (another user's file in a shared folder):
        // then the file is ours, with the old permissions.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && writeAll(fd, static_cast<const char*>(bytes), size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (! ok)
        ::unlink(temporary.c_str());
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
    const auto target = followLinks(presetFileFor(chosen).getFullPathName().toStdString());
    return target && replaceInOneStep(*target, text.getData(), text.getDataSize());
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
