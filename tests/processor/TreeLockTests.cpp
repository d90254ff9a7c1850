// Every way into the parameter tree from outside the audio thread waits for the tree lock:
// the host's state calls, preset files and factory presets. The race test shows what goes
// wrong without it, but only when the threads happen to meet; here the lock is held while
// each call runs on another thread, so a call that skips the lock shows every time.
#include "processor/EmraAudioProcessor.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
// Runs `call` on a thread of its own while the tree lock is held here; true when the call
// was still waiting after a while and finished once the lock was released.
bool waitsForTheTreeLock(emra::ParameterState& state, const std::function<void()>& call)
{
    std::atomic<bool> started { false }, finished { false };
    std::thread caller;
    {
        const juce::ScopedLock lock(state.treeLock);
        caller = std::thread([&] {
            started.store(true);
            call();
            finished.store(true);
        });
        while (! started.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (finished.load())
        {
            caller.join();
            return false;
        }
    }
    caller.join();
    return finished.load();
}
} // namespace

TEST(TreeLock, HostStateAndPresetsWaitForTheTreeLock)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("emra-tree-lock-" + juce::Uuid().toString());
    ASSERT_TRUE(folder.createDirectory());
    const auto presetFile = folder.getChildFile("Night.xml");

    EmraAudioProcessor processor;
    factory::apply(processor.parameterState, 40);
    ASSERT_TRUE(emra::savePresetFile(processor.parameterState, presetFile));
    juce::MemoryBlock state;
    processor.getStateInformation(state);

    const std::pair<const char*, std::function<void()>> calls[] = {
        { "getStateInformation", [&] { juce::MemoryBlock saved; processor.getStateInformation(saved); } },
        { "setStateInformation", [&] { processor.setStateInformation(state.getData(), (int) state.getSize()); } },
        { "factory preset", [&] { factory::apply(processor.parameterState, 7); } },
        { "preset file load", [&] { (void) emra::loadPresetFile(processor.parameterState, presetFile); } },
        { "preset file save", [&] { (void) emra::savePresetFile(processor.parameterState, folder.getChildFile("saved")); } },
    };
    for (const auto& [name, call] : calls)
        EXPECT_TRUE(waitsForTheTreeLock(processor.parameterState, call)) << name;
    folder.deleteRecursively();
}
