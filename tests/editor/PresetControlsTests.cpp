// The preset controls of the real editor: the box's contents, the step buttons, the
// stored preset shown at opening, and the file chooser's completion (save, load, the
// error box, cancelling, a panel that has gone). Last, the preset files the build puts
// into the bundle.
#include "editor/EmraAudioProcessorEditor.h"
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetFile.h"
#include "support/MessagePump.h"
#include "support/ParameterProbe.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using soldra::engineOrderIds;
using support::deliverPendingMessages;
using support::ignoreXErrorsLikeAHost;

// What the host hears of the parameters: gesture starts and value changes by host index.
struct HostRecorder : juce::AudioProcessorListener
{
    std::vector<int> gestures;
    int values = 0;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++values; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        gestures.push_back(index);
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override {}
    void clear() { gestures.clear(), values = 0; }
};

template <typename Type>
std::vector<Type*> modalComponentsOfType()
{
    std::vector<Type*> found;
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* component = dynamic_cast<Type*>(modal->getModalComponent(i)))
            found.push_back(component);
    return found;
}

template <typename Type>
Type* findDescendant(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<Type*>(child))
            return match;
        if (auto* match = findDescendant<Type>(*child))
            return match;
    }
    return nullptr;
}

void closeModalWindows()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = modal->getNumModalComponents(); --i >= 0;)
        if (auto* component = modal->getModalComponent(i))
            component->exitModalState(0);
    deliverPendingMessages();
}

class PresetControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ignoreXErrorsLikeAHost();
        processor = std::make_unique<EmraAudioProcessor>();
        processor->prepareToPlay(48000.0, 256);
        processor->addListener(&recorder);
        // A name of its own: ctest runs these cases in parallel processes.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("emra-preset-controls-" + juce::Uuid().toString());
        ASSERT_TRUE(folder.createDirectory());
        // The user preset folder goes into a scratch data folder, never the real one.
        if (const char* dataHome = std::getenv("XDG_DATA_HOME"))
            savedDataHome = dataHome;
        dataFolder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getChildFile("emra-preset-data-" + juce::Uuid().toString());
        ::setenv("XDG_DATA_HOME", dataFolder.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (savedDataHome)
            ::setenv("XDG_DATA_HOME", savedDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        dataFolder.deleteRecursively();
        closeModalWindows();
        editor.reset();
        deliverPendingMessages();
        processor->removeListener(&recorder);
        processor.reset();
        folder.deleteRecursively();
    }

    void openEditor()
    {
        editor = std::make_unique<emra::EmraAudioProcessorEditor>(*processor);
        deliverPendingMessages();
    }

    emra::EmraPanel& panel() { return editor->panel; }
    juce::ComboBox& box() { return panel().presetBox; }
    juce::ValueTree tree() { return processor->parameterState.state; }

    float raw(const char* id) { return probe::value(*processor, id); }
    void setFromHost(const char* id, float value) { probe::set(*processor, id, value); }
    std::vector<float> allValues() { return probe::allValues(*processor); }

    std::vector<int> engineOrderIndices()
    {
        std::vector<int> indices;
        for (const char* id : engineOrderIds)
            indices.push_back(processor->parameterState.getParameter(id)->getParameterIndex());
        return indices;
    }

    // Checks that exactly one application of preset `id` has just reached the host.
    void expectApplied(int id)
    {
        EXPECT_EQ(recorder.gestures, engineOrderIndices()) << "preset " << id;
        EXPECT_EQ((int) tree()[factory::programProperty], id);
        EmraAudioProcessor reference;
        factory::apply(reference.parameterState, id);
        for (const char* parameterId : engineOrderIds)
            EXPECT_EQ(raw(parameterId), reference.parameterState.getRawParameterValue(parameterId)->load())
                << "preset " << id << ", " << parameterId;
    }

    void chosen(const juce::File& file, bool save)
    {
        emra::EmraPanel::presetFileChosen(&panel(), file, save);
        deliverPendingMessages();
    }

    juce::File presetFile(const juce::String& name, int factoryId)
    {
        EmraAudioProcessor source;
        factory::apply(source.parameterState, factoryId);
        const auto file = folder.getChildFile(name);
        EXPECT_TRUE(emra::savePresetFile(source.parameterState, file));
        return file;
    }

    std::unique_ptr<EmraAudioProcessor> processor;
    std::unique_ptr<emra::EmraAudioProcessorEditor> editor;
    HostRecorder recorder;
    juce::File folder;
    juce::File dataFolder;
    std::optional<std::string> savedDataHome;
};

TEST_F(PresetControls, BoxListsTheSixteenOriginalsUnderOneHeading)
{
    openEditor();

    juce::PopupMenu::MenuItemIterator items(*box().getRootMenu());
    ASSERT_TRUE(items.next());
    EXPECT_TRUE(items.getItem().isSectionHeader);
    EXPECT_EQ(items.getItem().text, "Originals");

    ASSERT_EQ(box().getNumItems(), 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(box().getItemId(i), i + 1);
        EXPECT_EQ(box().getItemText(i), juce::String(i + 1).paddedLeft('0', 3) + " " + factory::originals[(size_t) i]);
    }
    // Numbered as hosts number them.
    EXPECT_EQ(box().getItemText(0), "001 Tape drift");
    EXPECT_EQ(box().getItemText(15), "016 Valve bus / Wide");

    EXPECT_EQ(box().getSelectedId(), 0);
    EXPECT_EQ(box().getTextWhenNothingSelected(), "Factory presets");
    EXPECT_FALSE(tree().hasProperty(factory::programProperty));
}

TEST_F(PresetControls, StepButtonsWrapAndApplyBeforeTheClickReturns)
{
    struct Step
    {
        int from;
        bool next;
        int to;
    };
    const Step steps[] = {
        { 0, true, 1 }, { 0, false, 16 }, { 16, true, 1 }, { 1, false, 16 }, { 5, true, 6 }, { 5, false, 4 },
    };
    openEditor();
    for (const auto& step : steps)
    {
        box().setSelectedId(step.from, juce::dontSendNotification);
        recorder.clear();
        auto& button = step.next ? panel().nextButton : panel().prevButton;
        button.onClick();

        SCOPED_TRACE(testing::Message() << step.from << (step.next ? " >" : " <"));
        EXPECT_EQ(box().getSelectedId(), step.to);
        expectApplied(step.to);
    }
}

TEST_F(PresetControls, ClickingTheRealButtonsStepsToo)
{
    openEditor();
    panel().nextButton.triggerClick();
    panel().nextButton.triggerClick();
    deliverPendingMessages();
    EXPECT_EQ(box().getSelectedId(), 2);
    panel().prevButton.triggerClick();
    deliverPendingMessages();
    EXPECT_EQ(box().getSelectedId(), 1);
    EXPECT_EQ(recorder.gestures.size(), 3u * 38u);
}

TEST_F(PresetControls, ChoosingAnItemAppliesItOnceAndChoosingItAgainAppliesNothing)
{
    openEditor();
    // What the popup does with the item the user picks.
    box().setSelectedId(3);
    deliverPendingMessages();
    expectApplied(3);

    setFromHost("feedback", 0.1f);
    recorder.clear();
    box().setSelectedId(3);
    deliverPendingMessages();
    EXPECT_TRUE(recorder.gestures.empty());
    EXPECT_NEAR(raw("feedback"), 0.1f, 1.0e-6f);
    EXPECT_EQ(box().getSelectedId(), 3) << "a knob edit keeps the preset shown";
}

TEST_F(PresetControls, OpeningShowsTheStoredPresetWithoutTouchingAParameter)
{
    struct Stored
    {
        juce::var program; // void: no property
        int selected;
    };
    const Stored cases[] = {
        { 5, 5 }, { 16, 16 }, { 1, 1 },   { juce::var(), 0 }, { 20, 0 },      { 152, 0 },
        { 0, 0 }, { -3, 0 },  { "7", 7 }, { "x", 0 },         { 1.0e300, 0 },
    };
    for (const auto& stored : cases)
    {
        SCOPED_TRACE(stored.program.toString());
        factory::apply(processor->parameterState, 5);
        setFromHost("feedback", 0.1f); // a knob moved after the preset
        if (stored.program.isVoid())
            tree().removeProperty(factory::programProperty, nullptr);
        else
            tree().setProperty(factory::programProperty, stored.program, nullptr);
        const auto before = allValues();
        recorder.clear();

        openEditor();
        EXPECT_EQ(box().getSelectedId(), stored.selected);
        EXPECT_EQ(box().getText(), stored.selected == 0 ? "" : box().getItemText(stored.selected - 1));
        EXPECT_EQ(allValues(), before);
        EXPECT_EQ(recorder.values, 0);
        EXPECT_TRUE(recorder.gestures.empty());
        editor.reset();
    }
}

TEST_F(PresetControls, UnlistedStoredPresetShowsItsNameAndNextStartsAtOne)
{
    tree().setProperty(factory::programProperty, 20, nullptr);
    openEditor();
    EXPECT_EQ(box().getSelectedId(), 0);
    EXPECT_EQ(box().getTextWhenNothingSelected(), "020 Broken clock / Wide");

    panel().nextButton.onClick();
    EXPECT_EQ(box().getSelectedId(), 1);
    expectApplied(1);
}

// A preset chosen from the host's program list, on whatever thread, or brought by a host
// state: the box shows it at the next tick, a listed one selected, any other by its name.
TEST_F(PresetControls, BoxShowsThePresetTheHostChose)
{
    openEditor();
    struct Step
    {
        const char* what;
        std::function<void()> change;
        int selected;
        juce::String noSelectionText;
    };
    const auto dot = juce::String(juce::CharPointer_UTF8(" \xc2\xb7 "));
    const Step steps[] = {
        { "program 5", [this] { processor->setCurrentProgram(4); }, 5, "Factory presets" },
        { "program 25", [this] { processor->setCurrentProgram(24); }, 0, "025 Tape Slap" + dot + "Close" },
        { "program 17 off the message thread",
          [this] {
              std::thread([this] { processor->setCurrentProgram(16); }).join();
              for (int i = 0; i < 400 && processor->getCurrentProgram() != 16; ++i)
              {
                  deliverPendingMessages();
                  juce::Thread::sleep(5);
              }
          },
          0, "017 Regeneration" },
        { "a host state with preset 3",
          [this] {
              EmraAudioProcessor other;
              factory::apply(other.parameterState, 3);
              juce::MemoryBlock state;
              other.getStateInformation(state);
              processor->setStateInformation(state.getData(), (int) state.getSize());
          },
          3, "017 Regeneration" },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        panel().tick();
        EXPECT_EQ(box().getSelectedId(), step.selected);
        EXPECT_EQ(box().getTextWhenNothingSelected(), step.noSelectionText);
    }
    EXPECT_EQ(box().getText(), "003 Dark BBD");

    processor->setCurrentProgram(151);
    panel().tick();
    recorder.clear();
    panel().nextButton.onClick();
    EXPECT_EQ(box().getSelectedId(), 1) << "from an unlisted preset, > starts at the first";
    expectApplied(1);
}

TEST_F(PresetControls, LoadingAFileNamesItInTheBoxAndLetsGoOfTheFactoryPreset)
{
    const auto night = presetFile("Night.xml", 7);
    openEditor();
    panel().nextButton.onClick(); // preset 1, different from the file's values
    ASSERT_EQ(box().getSelectedId(), 1);

    recorder.clear();
    chosen(night, false);
    EXPECT_EQ(box().getTextWhenNothingSelected(), "Night");
    EXPECT_EQ(box().getSelectedId(), 0);
    EXPECT_EQ(box().getText(), "");
    EXPECT_FALSE(tree().hasProperty(factory::programProperty));
    EXPECT_TRUE(recorder.gestures.empty()) << "no factory preset applied";
    EXPECT_NEAR(raw("feedback"), 0.73f, 1.0e-6f);
    EXPECT_TRUE(modalComponentsOfType<juce::AlertWindow>().empty());

    recorder.clear();
    panel().nextButton.onClick();
    EXPECT_EQ(box().getSelectedId(), 1);
    expectApplied(1);
    EXPECT_EQ(box().getTextWhenNothingSelected(), "Night");
}

TEST_F(PresetControls, SavingWritesTheChosenNameAsXml)
{
    openEditor();
    panel().nextButton.onClick();
    for (const char* name : { "x", "y.txt" })
        chosen(folder.getChildFile(name), true);

    for (const char* written : { "x.xml", "y.xml" })
    {
        const auto file = folder.getChildFile(written);
        ASSERT_TRUE(file.existsAsFile()) << written;
        const auto xml = juce::parseXML(file);
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getTagName(), "PARAMETERS");
        EXPECT_EQ(xml->getIntAttribute(factory::programProperty), 1);
    }
    EXPECT_FALSE(folder.getChildFile("y.txt").exists());
    EXPECT_EQ(box().getSelectedId(), 1) << "saving keeps the preset shown";
    EXPECT_TRUE(modalComponentsOfType<juce::AlertWindow>().empty());
}

TEST_F(PresetControls, SavingOverAnExistingFileOtherThanTheChosenOneAsksFirst)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    };
    const Case cases[] = { { "Keep", "Keep.xml" }, { "Slow.wide", "Slow.xml" }, { ".hidden", ".hidden.xml" } };

    openEditor();
    panel().nextButton.onClick(); // preset 1: what a save writes
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        const auto target = folder.getChildFile(c.written);
        for (const bool overwrite : { false, true })
        {
            ASSERT_TRUE(target.replaceWithText("mine"));
            chosen(folder.getChildFile(c.chosen), true);

            const auto alerts = modalComponentsOfType<juce::AlertWindow>();
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]->getName(), "File already exists");
            EXPECT_EQ(alerts[0]->getAlertType(), juce::MessageBoxIconType::WarningIcon);
            ASSERT_EQ(alerts[0]->getNumButtons(), 2);
            EXPECT_EQ(alerts[0]->getButton(0)->getButtonText(), "Overwrite");
            EXPECT_EQ(alerts[0]->getButton(1)->getButtonText(), "Cancel");
            EXPECT_EQ(target.loadFileAsString(), "mine") << "nothing written before the answer";

            alerts[0]->getButton(overwrite ? 0 : 1)->triggerClick();
            deliverPendingMessages();
            EXPECT_TRUE(modalComponentsOfType<juce::AlertWindow>().empty());
            if (overwrite)
                EXPECT_EQ(juce::parseXML(target)->getIntAttribute(factory::programProperty), 1);
            else
                EXPECT_EQ(target.loadFileAsString(), "mine");
        }
        EXPECT_FALSE(folder.getChildFile(c.chosen).exists());
        target.deleteFile();
    }
    EXPECT_EQ(emra::EmraPanel::overwriteBox(folder.getChildFile("Keep.xml")).getMessage(),
              "There's already a file called: " + folder.getChildFile("Keep.xml").getFullPathName()
                  + "\n\nAre you sure you want to overwrite it?");

    // Nothing to ask: the file chosen is the one written (the chooser asked), or the file
    // written is new.
    const auto keep = folder.getChildFile("Keep.xml");
    ASSERT_TRUE(keep.replaceWithText("mine"));
    chosen(keep, true);
    chosen(folder.getChildFile("New.txt"), true);
    EXPECT_TRUE(modalComponentsOfType<juce::AlertWindow>().empty());
    EXPECT_NE(juce::parseXML(keep), nullptr);
    EXPECT_NE(juce::parseXML(folder.getChildFile("New.xml")), nullptr);
}

TEST_F(PresetControls, AnOverwriteAnsweredAfterThePanelHasGoneWritesNothing)
{
    const auto keep = folder.getChildFile("Keep.xml");
    ASSERT_TRUE(keep.replaceWithText("mine"));
    openEditor();
    chosen(folder.getChildFile("Keep"), true);
    auto alerts = modalComponentsOfType<juce::AlertWindow>();
    ASSERT_EQ(alerts.size(), 1u);
    editor.reset();

    alerts[0]->getButton(0)->triggerClick();
    deliverPendingMessages();
    EXPECT_EQ(keep.loadFileAsString(), "mine");
}

// A disk that fills up during the save, as a file-size limit makes it: the writes fail
// (SIGXFSZ ignored). The limit is lifted again before anything else runs.
TEST_F(PresetControls, AFullDiskMidSaveKeepsTheOldFileAndRaisesTheErrorBox)
{
    const auto keep = presetFile("Keep.xml", 7);
    const auto old = keep.loadFileAsString();
    openEditor();
    panel().nextButton.onClick();

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 512;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    emra::EmraPanel::presetFileChosen(&panel(), keep, true);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    deliverPendingMessages();

    EXPECT_EQ(keep.loadFileAsString(), old);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    const auto alerts = modalComponentsOfType<juce::AlertWindow>();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->getName(), "EMRA");
    EXPECT_EQ(alerts[0]->getNumButtons(), 1);
}

TEST_F(PresetControls, AFileThatCannotBeReadOrWrittenRaisesOneWarningBoxAndChangesNothing)
{
    const auto wrongRoot = folder.getChildFile("wrong.xml");
    wrongRoot.replaceWithText("<?xml version=\"1.0\"?>\n<parameters_x/>\n");
    const auto notXml = folder.getChildFile("text.xml");
    notXml.replaceWithText("just some words");
    const auto plainFile = folder.getChildFile("plain");
    plainFile.replaceWithText("a file, not a folder");
    const auto subfolder = folder.getChildFile("sub.xml");
    ASSERT_TRUE(subfolder.createDirectory());

    struct Case
    {
        const char* what;
        juce::File file;
        bool save;
    };
    const Case cases[] = {
        { "wrong root", wrongRoot, false },
        { "not XML", notXml, false },
        { "missing", folder.getChildFile("none.xml"), false },
        { "a folder", subfolder, false },
        { "folder inside a file", plainFile.getChildFile("x.xml"), true },
        { "target is a folder", folder.getChildFile("sub"), true },
    };

    openEditor();
    panel().nextButton.onClick();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto before = allValues();
        chosen(c.file, c.save);

        const auto alerts = modalComponentsOfType<juce::AlertWindow>();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->getName(), "EMRA");
        EXPECT_EQ(alerts[0]->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        ASSERT_EQ(alerts[0]->getNumButtons(), 1);
        EXPECT_EQ(alerts[0]->getButton(0)->getButtonText(), "OK");
        EXPECT_TRUE(alerts[0]->isShowing());

        EXPECT_EQ(allValues(), before);
        EXPECT_EQ(box().getSelectedId(), 1);
        EXPECT_EQ(box().getTextWhenNothingSelected(), "Factory presets");
        EXPECT_EQ((int) tree()[factory::programProperty], 1);
        closeModalWindows();
    }
    EXPECT_EQ(emra::EmraPanel::presetFileErrorBox().getMessage(), "Preset file error");
    EXPECT_FALSE(plainFile.getChildFile("x.xml").exists());
}

TEST_F(PresetControls, ACancelledChooserDoesNothing)
{
    openEditor();
    panel().nextButton.onClick();
    const auto before = allValues();
    for (bool save : { true, false })
        chosen(juce::File(), save);
    EXPECT_EQ(allValues(), before);
    EXPECT_EQ(box().getSelectedId(), 1);
    EXPECT_EQ((int) tree()[factory::programProperty], 1);
    EXPECT_TRUE(modalComponentsOfType<juce::AlertWindow>().empty());
    EXPECT_TRUE(folder.findChildFiles(juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST_F(PresetControls, CompletionAfterThePanelHasGoneDoesNothing)
{
    const auto night = presetFile("Night.xml", 7);
    openEditor();
    juce::Component::SafePointer<emra::EmraPanel> gone(&panel());
    editor.reset();

    const auto before = allValues();
    emra::EmraPanel::presetFileChosen(gone, night, false);
    emra::EmraPanel::presetFileChosen(gone, folder.getChildFile("late"), true);
    emra::EmraPanel::presetFileChosen(gone, folder.getChildFile("none.xml"), false);
    deliverPendingMessages();
    EXPECT_EQ(allValues(), before);
    EXPECT_FALSE(folder.getChildFile("late.xml").exists());
    EXPECT_TRUE(modalComponentsOfType<juce::AlertWindow>().empty());
}

TEST_F(PresetControls, EachFileClickOpensANewChooserForPresetXmlFiles)
{
    openEditor();
    EXPECT_EQ(panel().chooser, nullptr);

    panel().saveButton.onClick();
    auto* first = panel().chooser.get();
    ASSERT_NE(first, nullptr);
    deliverPendingMessages();

    // Without zenity or kdialog the framework shows its own dialog, which can be inspected.
    const bool ownDialog = ! juce::FileChooser::isPlatformDialogAvailable();
    if (ownDialog)
    {
        const auto dialogs = modalComponentsOfType<juce::FileChooserDialogBox>();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0]->getName(), "Preset");
        auto* browser = findDescendant<juce::FileBrowserComponent>(*dialogs[0]);
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->isSaveMode());
        EXPECT_TRUE(browser->isFileSuitable(folder.getChildFile("a.xml")));
        EXPECT_FALSE(browser->isFileSuitable(folder.getChildFile("a.txt")));
    }

    panel().loadButton.onClick();
    deliverPendingMessages();
    ASSERT_NE(panel().chooser, nullptr);
    EXPECT_NE(panel().chooser.get(), first);

    if (ownDialog)
    {
        const auto dialogs = modalComponentsOfType<juce::FileChooserDialogBox>();
        ASSERT_EQ(dialogs.size(), 1u) << "the first chooser's dialog went with it";
        EXPECT_EQ(dialogs[0]->getName(), "Preset");
        auto* browser = findDescendant<juce::FileBrowserComponent>(*dialogs[0]);
        ASSERT_NE(browser, nullptr);
        EXPECT_FALSE(browser->isSaveMode());
        EXPECT_TRUE(browser->isFileSuitable(folder.getChildFile("b.xml")));
    }
}

TEST_F(PresetControls, SaveAndLoadOpenInTheUserPresetFolderMadeOnFirstUse)
{
    const auto presets = dataFolder.getChildFile("EMRA/Presets");
    EXPECT_EQ(emra::userPresetFolder(), presets);
    openEditor();
    EXPECT_FALSE(dataFolder.exists()) << "made on first use, not when the editor opens";

    for (const bool save : { true, false })
    {
        SCOPED_TRACE(save ? "SAVE" : "LOAD");
        (save ? panel().saveButton : panel().loadButton).onClick();
        deliverPendingMessages();
        EXPECT_TRUE(presets.isDirectory());

        // Without zenity or kdialog the framework shows its own dialog, which can be inspected.
        if (! juce::FileChooser::isPlatformDialogAvailable())
        {
            const auto dialogs = modalComponentsOfType<juce::FileChooserDialogBox>();
            ASSERT_EQ(dialogs.size(), 1u);
            auto* browser = findDescendant<juce::FileBrowserComponent>(*dialogs[0]);
            ASSERT_NE(browser, nullptr);
            EXPECT_EQ(browser->getRoot(), presets);
        }
    }

    // A folder that cannot be made (its parent is a file) leaves the chooser where it opens
    // by itself, and nothing is made.
    closeModalWindows();
    ASSERT_TRUE(dataFolder.deleteRecursively());
    ASSERT_TRUE(dataFolder.replaceWithText("a file, not a folder"));
    panel().saveButton.onClick();
    deliverPendingMessages();
    EXPECT_NE(panel().chooser, nullptr);
    EXPECT_TRUE(dataFolder.existsAsFile());
}

// The bundle built next to this test binary: <build>/EMRA_artefacts/<config>/LV2/EMRA.lv2.
juce::File builtBundle()
{
    const auto build =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    for (const auto& config : build.getChildFile("EMRA_artefacts").findChildFiles(juce::File::findDirectories, false))
        if (const auto bundle = config.getChildFile("LV2/EMRA.lv2"); bundle.getChildFile("libEMRA.so").existsAsFile())
            return bundle;
    return {};
}

TEST_F(PresetControls, BundleCarriesTheFurtherPresetsAsFilesThatLoad)
{
    const auto bundle = builtBundle();
    if (bundle == juce::File())
        GTEST_SKIP() << "no EMRA.lv2 built next to the tests";
    const auto presets = bundle.getChildFile("presets");
    ASSERT_TRUE(presets.isDirectory());
    auto files = presets.findChildFiles(juce::File::findFiles, false, "*.xml");
    files.sort();
    ASSERT_EQ(files.size(), 136);

    for (const char* name : { "017 Regeneration.xml", "018 Regeneration - Wide.xml", "024 Fog - Wide.xml",
                              "025 Tape Slap - Close.xml", "152 Feedback Lab - Tide.xml" })
        EXPECT_TRUE(presets.getChildFile(name).existsAsFile()) << name;

    openEditor();
    for (int i = 0; i < files.size(); ++i)
    {
        const int id = 17 + i;
        const auto& file = files.getReference(i);
        const auto name = file.getFileNameWithoutExtension();
        SCOPED_TRACE(name);
        EXPECT_TRUE(name.startsWith(juce::String(id).paddedLeft('0', 3) + " "));
        EXPECT_TRUE(name.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -"));

        recorder.clear();
        chosen(file, false);
        EXPECT_EQ(box().getTextWhenNothingSelected(), name);
        EXPECT_TRUE(modalComponentsOfType<juce::AlertWindow>().empty());
        EXPECT_FALSE(tree().hasProperty(factory::programProperty));

        // A value read back from text may land one float step away once the parameter
        // snaps it again (trim, 0 to 1.5 in steps of 0.001).
        EmraAudioProcessor reference;
        factory::apply(reference.parameterState, id);
        for (const char* parameterId : engineOrderIds)
            EXPECT_NEAR(raw(parameterId), reference.parameterState.getRawParameterValue(parameterId)->load(), 1.0e-6f)
                << parameterId;
    }
}
} // namespace
