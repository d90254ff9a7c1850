// Preset files on a real temporary folder: the file a save writes, the round trip, the
// name shown, and every bad file or target failing with the parameters untouched.
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetFile.h"

#include "support/ParameterProbe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
using probe::allValues;
using probe::set;
using probe::value;

bool hasProgram(EmraAudioProcessor& p) { return p.parameterState.state.hasProperty(factory::programProperty); }

const char* header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

class PresetFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A name of its own: ctest runs these cases in parallel processes.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("emra-preset-tests-" + juce::Uuid().toString());
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override
    {
        ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
        folder.deleteRecursively();
    }

    juce::File write(const juce::String& name, const juce::String& text)
    {
        auto file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithText(text, false, false, nullptr));
        return file;
    }

    juce::File writeBytes(const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        return file;
    }

    // A state that differs from the defaults and carries a program, so that any change
    // a failed load made would show.
    void prepareKnownState()
    {
        factory::apply(processor.parameterState, 3);
        set(processor, "feedback", 0.11f);
        set(processor, "phaseInvert", 0.0f);
    }

    void expectRefused(const juce::File& file, const char* what)
    {
        prepareKnownState();
        const auto before = allValues(processor);
        EXPECT_FALSE(emra::loadPresetFile(processor.parameterState, file).has_value()) << what;
        EXPECT_EQ(allValues(processor), before) << what;
        EXPECT_EQ((int) processor.parameterState.state[factory::programProperty], 3) << what;
    }

    juce::File folder;
    EmraAudioProcessor processor;
};

bool runningAsRoot() { return ::geteuid() == 0; }
} // namespace

TEST_F(PresetFiles, SaveWritesTheChosenNameWithXmlExtension)
{
    for (const char* chosen : { "my sound", "my sound.txt", "my sound.XML" })
    {
        const auto target = folder.getChildFile("my sound.xml");
        target.deleteFile();
        ASSERT_TRUE(emra::savePresetFile(processor.parameterState, folder.getChildFile(chosen))) << chosen;
        EXPECT_TRUE(target.existsAsFile()) << chosen;
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << chosen;
    }

    // JUCE's default text format: declaration line, one element per line, CR LF.
    const auto text = folder.getChildFile("my sound.xml").loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS"));
    EXPECT_TRUE(text.contains("\r\n  <PARAM id=\"delayTime\" value=\"")) << text;
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getNumChildElements(), 38);

    // A second save overwrites the first.
    set(processor, "feedback", 0.9f);
    ASSERT_TRUE(emra::savePresetFile(processor.parameterState, folder.getChildFile("my sound")));
    const auto rewritten = juce::parseXML(folder.getChildFile("my sound.xml"));
    ASSERT_NE(rewritten, nullptr);
    EXPECT_NEAR(rewritten->getChildByAttribute("id", "feedback")->getDoubleAttribute("value"), 0.9, 1.0e-6);
}

TEST_F(PresetFiles, TheFileWrittenIsTheChosenNameWithItsExtensionReplaced)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        { "my sound", "my sound.xml" }, { "my sound.txt", "my sound.xml" }, { "Slow.wide", "Slow.xml" },
        { "Keep.xml", "Keep.xml" },     { ".hidden", ".hidden.xml" },       { ".hidden.txt", ".hidden.xml" },
        { "..two", "..two.xml" },       { "dot.", "dot.xml" },
    };
    // clang-format on
    for (const auto& [chosen, written] : cases)
    {
        EXPECT_EQ(emra::presetFileFor(folder.getChildFile(chosen)), folder.getChildFile(written)) << chosen;
        ASSERT_TRUE(emra::savePresetFile(processor.parameterState, folder.getChildFile(chosen))) << chosen;
        // Exactly that file, and nothing left beside it (hidden files counted).
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << chosen;
        EXPECT_TRUE(folder.getChildFile(written).deleteFile()) << chosen;
    }
}

// The disk fills up while the new file is written, or the program dies there: a file-size
// limit below the preset's size makes both happen, in a child process so the limit stays
// there. With SIGXFSZ ignored the writes fail (a full disk); with its default action the
// process is killed in the middle of writing (a crash).
TEST_F(PresetFiles, AFullDiskOrACrashMidSaveLeavesTheOldFileWhole)
{
    const auto target = folder.getChildFile("Keep.xml");
    set(processor, "feedback", 0.2f);
    ASSERT_TRUE(emra::savePresetFile(processor.parameterState, target));
    juce::MemoryBlock old;
    ASSERT_TRUE(target.loadFileAsData(old));
    ASSERT_GT(old.getSize(), 1024u);
    set(processor, "feedback", 0.8f);

    for (const bool crash : { false, true })
    {
        SCOPED_TRACE(crash ? "crash" : "full disk");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            const rlimit noCore { 0, 0 }, fileSize { 512, 512 };
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::signal(SIGXFSZ, crash ? SIG_DFL : SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &fileSize);
            ::_exit(emra::savePresetFile(processor.parameterState, target) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (crash)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save must report failure, " << status;

        juce::MemoryBlock now;
        ASSERT_TRUE(target.loadFileAsData(now));
        EXPECT_EQ(now, old);
        // A full disk leaves nothing else; a crash at most a hidden part-written file
        // that LOAD does not offer.
        for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
            if (file != target)
            {
                EXPECT_TRUE(crash) << file.getFileName();
                EXPECT_TRUE(file.getFileName().startsWith(".") && ! file.hasFileExtension(".xml"))
                    << file.getFileName();
                file.deleteFile();
            }
    }

    // Without the limit the same save goes through.
    ASSERT_TRUE(emra::savePresetFile(processor.parameterState, target));
    EXPECT_NE(target.loadFileAsString(), juce::String::createStringFromData(old.getData(), (int) old.getSize()));
}

TEST_F(PresetFiles, AHandWrittenFileWithABareAmpersandInACommentLoads)
{
    const auto file = write("annotated.xml", juce::String(header)
                                                 + "<!-- Slow & wide, for the B section -->\n"
                                                   "<PARAMETERS><!-- feedback & colour by ear -->"
                                                   "<PARAM id=\"feedback\" value=\"0.61\"/></PARAMETERS>");
    ASSERT_TRUE(emra::loadPresetFile(processor.parameterState, file).has_value());
    EXPECT_FLOAT_EQ(value(processor, "feedback"), 0.61f);
}

TEST_F(PresetFiles, RoundTripRestoresEveryParameter)
{
    factory::apply(processor.parameterState, 40);
    set(processor, "phaseInvert", 0.0f);
    set(processor, "fast", 12.345f);
    const auto saved = allValues(processor);
    ASSERT_TRUE(emra::savePresetFile(processor.parameterState, folder.getChildFile("Slow.wide.xml")));

    factory::apply(processor.parameterState, 1);
    const auto name = emra::loadPresetFile(processor.parameterState, folder.getChildFile("Slow.wide.xml"));
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, "Slow.wide");
    EXPECT_EQ(allValues(processor), saved);
    EXPECT_EQ(processor.parameterState.state.getType().toString(), "PARAMETERS");
}

// Loading goes through the same tree replacement as a host restore: a switch the host left
// at an off-grid position (0.8376 is on) reads exactly the loaded value afterwards.
TEST_F(PresetFiles, AfterALoadEveryParameterReportsExactlyTheLoadedValue)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(0.8376f);
    const auto file = folder.getChildFile("OffGrid.xml");
    ASSERT_TRUE(emra::savePresetFile(processor.parameterState, file));
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(0.8376f);
    ASSERT_TRUE(emra::loadPresetFile(processor.parameterState, file).has_value());
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*>(parameter);
        const float loaded = processor.parameterState.getRawParameterValue(ranged->getParameterID())->load();
        EXPECT_EQ(ranged->getValue(), ranged->convertTo0to1(loaded)) << ranged->getParameterID();
    }
}

TEST(PresetDisplayName, BaseNameByTheLastSlashAndDot)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/home/user/presets/Slow.wide.xml", "Slow.wide" },
        { "/home/user/my.presets/Slow", "Slow" },
        { "/home/user/presets/Night.xml", "Night" },
        { "/home/user/.hidden", ".hidden" },
        { "Bare.xml", "Bare" },
        { "NoExtension", "NoExtension" },
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(emra::presetDisplayName(path), name) << path;
}

TEST(UserPresetFolder, TheXdgDataFolderOrTheHomesLocalShare)
{
    const auto home = juce::SystemStats::getEnvironmentVariable("HOME", {});
    const auto dataHome = std::getenv("XDG_DATA_HOME") != nullptr
                              ? std::optional<std::string>(std::getenv("XDG_DATA_HOME"))
                              : std::nullopt;
    ::setenv("HOME", "/home/someone", 1);
    const std::pair<const char*, const char*> cases[] = {
        { "/data/of/someone", "/data/of/someone/EMRA/Presets" },
        { nullptr, "/home/someone/.local/share/EMRA/Presets" },
        { "", "/home/someone/.local/share/EMRA/Presets" },
        { "relative/data", "/home/someone/.local/share/EMRA/Presets" },
    };
    for (const auto& [xdg, folder] : cases)
    {
        if (xdg != nullptr)
            ::setenv("XDG_DATA_HOME", xdg, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(emra::userPresetFolder().getFullPathName(), folder) << (xdg ? xdg : "unset");
    }
    ::setenv("HOME", home.toRawUTF8(), 1);
    if (dataHome)
        ::setenv("XDG_DATA_HOME", dataHome->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST_F(PresetFiles, RootTagIsComparedIgnoringCase)
{
    for (const char* root : { "parameters", "Parameters" })
    {
        set(processor, "feedback", 0.1f);
        const auto file = write("case.xml", juce::String(header) + "<" + root
                                                + "><PARAM id=\"feedback\" value=\"0.7\"/></" + root + ">");
        EXPECT_TRUE(emra::loadPresetFile(processor.parameterState, file).has_value()) << root;
        EXPECT_FLOAT_EQ(value(processor, "feedback"), 0.7f) << root;
        // The tree keeps its own type, so the next save writes "PARAMETERS" again.
        EXPECT_EQ(processor.parameterState.state.getType().toString(), "PARAMETERS");
    }
}

TEST_F(PresetFiles, BadFilesChangeNothing)
{
    const juce::String valid = juce::String(header)
                               + "<PARAMETERS><PARAM id=\"feedback\" value=\"0.9\"/>"
                                 "<PARAM id=\"shape\" value=\"3\"/></PARAMETERS>";
    const auto deep = juce::String(header) + "<PARAMETERS>" + juce::String::repeatedString("<a>", 100000);

    // A whole document followed by binary data: the parser alone would stop at the NUL.
    juce::MemoryBlock binary(valid.toRawUTF8(), valid.getNumBytesAsUTF8());
    const unsigned char tail[] = { 0, 0x7f, 'E', 'L', 'F', 2, 1, 1, 0, 0 };
    binary.append(tail, sizeof(tail));
    juce::MemoryBlock badUtf8(valid.toRawUTF8(), valid.getNumBytesAsUTF8());
    badUtf8[60] = (char) 0xff;
    juce::MemoryBlock huge(valid.toRawUTF8(), valid.getNumBytesAsUTF8());
    huge.setSize((size_t) emra::maxPresetFileBytes + 1, false);
    std::memset(static_cast<char*>(huge.getData()) + valid.getNumBytesAsUTF8(), ' ',
                huge.getSize() - valid.getNumBytesAsUTF8());

    const std::pair<const char*, juce::File> cases[] = {
        { "another root", write("root1.xml", valid.replace("PARAMETERS", "PRESET")) },
        { "another root, lower case", write("root2.xml", valid.replace("PARAMETERS", "preset")) },
        { "another root, mixed case", write("root3.xml", valid.replace("PARAMETERS", "ParameterTree")) },
        { "truncated", write("truncated.xml", valid.substring(0, valid.length() - 20)) },
        { "not XML", write("text.xml", "feedback = 0.9\n") },
        { "empty", write("empty.xml", "") },
        { "binary (a NUL byte)", writeBytes("binary.xml", binary) },
        { "not UTF-8", writeBytes("latin.xml", badUtf8) },
        { "larger than the cap", writeBytes("huge.xml", huge) },
        { "100000 levels deep", write("deep.xml", deep) },
        { "a DTD", write("dtd.xml", juce::String(header)
                                        + "<!DOCTYPE PARAMETERS [<!ENTITY a \"&a;\">]>"
                                          "<PARAMETERS><PARAM id=\"feedback\" value=\"&a;\"/></PARAMETERS>") },
        { "a DTD naming another file",
          write("system.xml",
                valid.replace("<PARAMETERS>", "<!DOCTYPE PARAMETERS SYSTEM \"root1.xml\"><PARAMETERS>")) },
        { "a repeated attribute",
          write("twice.xml", valid.replace("value=\"0.9\"", "value=\"0.05\"\n value = '0.9'")) },
        { "a folder", folder.getChildFile("folder.xml") },
        { "no such file", folder.getChildFile("missing.xml") },
        { "the cancelled chooser's empty file", juce::File() },
    };
    ASSERT_TRUE(folder.getChildFile("folder.xml").createDirectory());

    for (const auto& [what, file] : cases)
        expectRefused(file, what);
}

TEST_F(PresetFiles, SpecialFilesAreRefusedWithoutBlocking)
{
    // Opening a FIFO for reading would wait for a writer for ever.
    const auto fifo = folder.getChildFile("fifo.xml");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    expectRefused(fifo, "a FIFO");
    expectRefused(juce::File("/dev/zero"), "an endless device");
}

TEST_F(PresetFiles, UnreadableFileChangesNothing)
{
    if (runningAsRoot())
        GTEST_SKIP() << "running as root: permissions do not stop root from reading "
                        "(the folder, FIFO and missing-file cases cover unreadable files)";
    const auto file = write("locked.xml", juce::String(header) + "<PARAMETERS/>");
    ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0), 0);
    expectRefused(file, "mode 000");
}

TEST_F(PresetFiles, UnwritableTargetsReportFailure)
{
    prepareKnownState();
    const auto before = allValues(processor);

    // A folder that does not exist (holds for root too).
    EXPECT_FALSE(emra::savePresetFile(processor.parameterState, folder.getChildFile("gone/my sound")));
    EXPECT_FALSE(folder.getChildFile("gone").exists());

    // A folder where the file would go: it stays as it was.
    const auto inTheWay = folder.getChildFile("taken.xml");
    ASSERT_TRUE(inTheWay.createDirectory());
    EXPECT_FALSE(emra::savePresetFile(processor.parameterState, folder.getChildFile("taken")));
    EXPECT_TRUE(inTheWay.isDirectory());

    EXPECT_FALSE(emra::savePresetFile(processor.parameterState, juce::File()));

    if (! runningAsRoot())
    {
        ::chmod(folder.getFullPathName().toRawUTF8(), 0500);
        EXPECT_FALSE(emra::savePresetFile(processor.parameterState, folder.getChildFile("ro")));
        ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
    }
    EXPECT_EQ(allValues(processor), before);
}

TEST_F(PresetFiles, MissingParamsKeepTheirValues)
{
    prepareKnownState();
    auto expected = allValues(processor);
    const auto file = write("partial.xml", juce::String(header)
                                               + "<PARAMETERS><PARAM id=\"delayTime\" value=\"0.2\"/>"
                                                 "<PARAM id=\"shape\" value=\"4\"/>"
                                                 "<PARAM id=\"noSuchParameter\" value=\"1\"/></PARAMETERS>");
    ASSERT_TRUE(emra::loadPresetFile(processor.parameterState, file).has_value());
    expected[soldra::slot::delayTime] = 0.2f;
    expected[soldra::slot::shape] = 4.0f;
    for (int slot = 0; slot < soldra::numParameters; ++slot)
        EXPECT_FLOAT_EQ(value(processor, soldra::engineOrderIds[(size_t) slot]), expected[(size_t) slot])
            << soldra::engineOrderIds[(size_t) slot];
}

TEST_F(PresetFiles, ValuesThatAreNoNumbersNeverReachAParameter)
{
    prepareKnownState();
    const auto before = allValues(processor);
    const auto file = write("nan.xml", juce::String(header)
                                           + "<PARAMETERS><PARAM id=\"feedback\" value=\"nan\"/>"
                                             "<PARAM id=\"colour\" value=\"inf\"/>"
                                             "<PARAM id=\"width\" value=\"-inf\"/>"
                                             "<PARAM id=\"bias\" value=\"1e999\"/>"
                                             "<PARAM id=\"amount\" value=\"-0.5\"/></PARAMETERS>");
    ASSERT_TRUE(emra::loadPresetFile(processor.parameterState, file).has_value());
    for (int slot : { soldra::slot::feedback, soldra::slot::colour, soldra::slot::width, soldra::slot::bias })
        EXPECT_EQ(value(processor, soldra::engineOrderIds[(size_t) slot]), before[(size_t) slot])
            << soldra::engineOrderIds[(size_t) slot];
    EXPECT_FLOAT_EQ(value(processor, "amount"), -0.5f);
}

TEST_F(PresetFiles, ProgramIsSavedAndRemovedByLoading)
{
    struct ProgramWatch : juce::ValueTree::Listener
    {
        int changes = 0;
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
        {
            changes += property == juce::Identifier(factory::programProperty) ? 1 : 0;
        }
    };

    factory::apply(processor.parameterState, 7);
    const auto file = folder.getChildFile("seven.xml");
    ASSERT_TRUE(emra::savePresetFile(processor.parameterState, file));
    const auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getIntAttribute(factory::programProperty, -1), 7);

    const auto saved = allValues(processor);
    ProgramWatch watch;
    processor.parameterState.state.addListener(&watch);
    ASSERT_EQ(emra::loadPresetFile(processor.parameterState, file), juce::String("seven"));
    EXPECT_FALSE(hasProgram(processor));
    EXPECT_EQ(watch.changes, 1);
    EXPECT_EQ(allValues(processor), saved);
    processor.parameterState.state.removeListener(&watch);

    // And the host state saved afterwards carries none.
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    const auto state = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->hasAttribute(factory::programProperty));
}

namespace
{
mode_t modeOf(const juce::File& file)
{
    struct stat info = {};
    EXPECT_EQ(::lstat(file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_mode;
}

float savedFeedback(const juce::File& file)
{
    const auto xml = juce::parseXML(file);
    const auto* param = xml != nullptr ? xml->getChildByAttribute("id", "feedback") : nullptr;
    return param != nullptr ? (float) param->getDoubleAttribute("value") : -1.0f;
}
} // namespace

// A link in the preset folder stays a link: the file it names takes the new preset, beside
// itself, and nothing is left in either folder.
TEST_F(PresetFiles, SaveThroughALinkReplacesTheFileItNames)
{
    const auto shared = folder.getChildFile("shared");
    ASSERT_TRUE(shared.createDirectory());
    struct Case
    {
        const char* what;
        const char* link;
        std::vector<std::pair<const char*, const char*>> links; // name -> what it points at
        const char* target;                                     // relative to the folder
        bool targetExists;
    };
    const auto absolute = shared.getChildFile("abs.xml").getFullPathName().toStdString();
    const Case cases[] = {
        { "absolute", "a.xml", { { "a.xml", absolute.c_str() } }, "shared/abs.xml", true },
        { "relative", "r.xml", { { "r.xml", "shared/rel.xml" } }, "shared/rel.xml", true },
        { "a chain", "c.xml", { { "c.xml", "c2.xml" }, { "c2.xml", "shared/chain.xml" } }, "shared/chain.xml", true },
        { "dangling", "d.xml", { { "d.xml", "shared/new.xml" } }, "shared/new.xml", false },
    };
    float feedback = 0.1f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto target = folder.getChildFile(c.target);
        if (c.targetExists)
        {
            set(processor, "feedback", 0.05f);
            ASSERT_TRUE(emra::savePresetFile(processor.parameterState, target));
        }
        for (const auto& [name, to] : c.links)
            ASSERT_EQ(::symlink(to, folder.getChildFile(name).getFullPathName().toRawUTF8()), 0);

        set(processor, "feedback", feedback += 0.1f);
        ASSERT_TRUE(emra::savePresetFile(processor.parameterState, folder.getChildFile(c.link)));
        for (const auto& [name, to] : c.links)
        {
            EXPECT_TRUE(S_ISLNK(modeOf(folder.getChildFile(name)))) << name;
            EXPECT_EQ(folder.getChildFile(name).getLinkedTarget(), folder.getChildFile(name).getSiblingFile(to))
                << name;
        }
        EXPECT_TRUE(S_ISREG(modeOf(target)));
        EXPECT_FLOAT_EQ(savedFeedback(target), feedback);

        // And LOAD reads a preset through the link.
        set(processor, "feedback", 0.0f);
        EXPECT_EQ(emra::loadPresetFile(processor.parameterState, folder.getChildFile(c.link)),
                  emra::presetDisplayName(folder.getChildFile(c.link).getFullPathName()));
        EXPECT_FLOAT_EQ(value(processor, "feedback"), feedback);
    }
    // No temporary file left behind in either folder.
    for (const auto& dir : { folder, shared })
        for (const auto& file : dir.findChildFiles(juce::File::findFilesAndDirectories, false))
            EXPECT_TRUE(file.hasFileExtension(".xml") || file == shared) << file.getFullPathName();

    // Links that go round in circles: a failure, and nothing written.
    ASSERT_EQ(::symlink("loop2.xml", folder.getChildFile("loop1.xml").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(::symlink("loop1.xml", folder.getChildFile("loop2.xml").getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE(emra::savePresetFile(processor.parameterState, folder.getChildFile("loop1.xml")));
    EXPECT_TRUE(S_ISLNK(modeOf(folder.getChildFile("loop1.xml"))));
}

// A private preset stays private, a shared one shared; a read-only one is not replaced,
// even for root, and stays as it was.
TEST_F(PresetFiles, SaveKeepsTheTargetsPermissions)
{
    // What a new file gets under this process's umask.
    const auto probeFile = folder.getChildFile("probe");
    const int fd = ::open(probeFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const mode_t fresh = modeOf(probeFile) & 07777;
    ASSERT_TRUE(emra::savePresetFile(processor.parameterState, folder.getChildFile("new.xml")));
    EXPECT_EQ(modeOf(folder.getChildFile("new.xml")) & 07777, fresh);

    for (const mode_t mode : { 0600, 0640, 0644, 0660, 0604 })
    {
        SCOPED_TRACE(mode);
        const auto file = folder.getChildFile("kept.xml");
        ASSERT_TRUE(emra::savePresetFile(processor.parameterState, file));
        ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), mode), 0);
        set(processor, "feedback", 0.5f);
        ASSERT_TRUE(emra::savePresetFile(processor.parameterState, file));
        EXPECT_EQ(modeOf(file) & 07777, mode);
        EXPECT_FLOAT_EQ(savedFeedback(file), 0.5f);
        set(processor, "feedback", 0.3f);
        ASSERT_TRUE(emra::savePresetFile(processor.parameterState, file));
        EXPECT_EQ(modeOf(file) & 07777, mode);
        EXPECT_FLOAT_EQ(savedFeedback(file), 0.3f);
        file.deleteFile();
    }

    // Through a link too: the file it names keeps its mode.
    const auto privateFile = folder.getChildFile("private.xml");
    ASSERT_TRUE(emra::savePresetFile(processor.parameterState, privateFile));
    ASSERT_EQ(::chmod(privateFile.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ(::symlink("private.xml", folder.getChildFile("link.xml").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE(emra::savePresetFile(processor.parameterState, folder.getChildFile("link.xml")));
    EXPECT_EQ(modeOf(privateFile) & 07777, 0600u);

    for (const mode_t mode : { 0444, 0400, 0555 })
    {
        SCOPED_TRACE(mode);
        const auto file = folder.getChildFile("locked.xml");
        set(processor, "feedback", 0.25f);
        ASSERT_TRUE(emra::savePresetFile(processor.parameterState, file));
        ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), mode), 0);
        set(processor, "feedback", 0.75f);
        EXPECT_FALSE(emra::savePresetFile(processor.parameterState, file));
        EXPECT_FALSE(emra::savePresetFile(processor.parameterState, folder.getChildFile("locked.txt")));
        EXPECT_EQ(modeOf(file) & 07777, mode);
        EXPECT_FLOAT_EQ(savedFeedback(file), 0.25f);
        ::chmod(file.getFullPathName().toRawUTF8(), 0600);
        file.deleteFile();
    }
    probeFile.deleteFile();
    folder.getChildFile("link.xml").deleteFile();
    // Nothing but the presets themselves.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);
}

// The longest names a Linux file system takes (255 bytes) save and load like any other.
TEST_F(PresetFiles, LongestLegalNamesSaveAndLoad)
{
    for (const int length : { 242, 250, 254, 255 })
    {
        SCOPED_TRACE(length);
        const auto name = juce::String::repeatedString("n", length - 4) + ".xml";
        const auto file = folder.getChildFile(name);
        set(processor, "feedback", 0.4f);
        ASSERT_TRUE(emra::savePresetFile(processor.parameterState, file));
        EXPECT_TRUE(file.existsAsFile());
        set(processor, "feedback", 0.1f);
        ASSERT_TRUE(emra::savePresetFile(processor.parameterState, file)); // over the old one
        set(processor, "feedback", 0.9f);
        EXPECT_TRUE(emra::loadPresetFile(processor.parameterState, file).has_value());
        EXPECT_FLOAT_EQ(value(processor, "feedback"), 0.1f);
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
        file.deleteFile();
    }
}

// The chosen file is swapped for a FIFO and back, over and over, while LOAD reads it: each
// load takes the preset or refuses the FIFO, and none waits for a writer. The loads run in
// a child with an alarm set anew before each load, so a load that blocks ends the child
// instead of the test run, however slowly the machine (or an emulator) runs the loads.
TEST_F(PresetFiles, AFifoSwappedInWhileLoadingNeverBlocks)
{
    const auto target = folder.getChildFile("swapped.xml");
    const auto regular =
        write("regular.src", juce::String(header) + "<PARAMETERS><PARAM id=\"feedback\" value=\"0.61\"/></PARAMETERS>");
    const auto staged = folder.getChildFile("staged");
    ASSERT_TRUE(regular.copyFileTo(target));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        int loaded = 0, refused = 0;
        while (loaded < 500 || refused < 500)
        {
            ::alarm(20); // one load, however slow, takes milliseconds; a blocked one never ends
            ++(emra::loadPresetFile(processor.parameterState, target) ? loaded : refused);
        }
        ::_exit(value(processor, "feedback") == 0.61f ? 0 : 1);
    }

    int status = 0, swaps = 0;
    while (::waitpid(child, &status, WNOHANG) == 0)
    {
        const auto& path = staged.getFullPathName();
        const bool fifo = (swaps++ % 2) == 1;
        const int made = fifo ? ::mkfifo(path.toRawUTF8(), 0600) : (regular.copyFileTo(staged) ? 0 : -1);
        const bool swapped = made == 0 && ::rename(path.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
        if (! swapped)
        {
            ADD_FAILURE() << "swap " << swaps << ": " << std::strerror(errno);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? "a load blocked" : "the loads failed") << ", " << swaps
        << " swaps";
}
