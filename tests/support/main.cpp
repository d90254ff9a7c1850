// One JUCE initialiser for the whole run: the message manager, fonts and the
// parameter machinery need it, and it must outlive every test.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace
{
// A home of the run's own beside the test program, in the build folder: JUCE's start-up on
// a display runs gsettings (for the scale factor and the theme), which opens dconf's user
// file in the runtime folder, or in ~/.cache when none is set; nothing of that may land in
// the real home.
void useScratchHome()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return;
    const auto home = program.parent_path() / (program.filename().string() + "-home");
    const auto runtime = home / "run";
    const std::pair<const char*, std::filesystem::path> folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_DATA_HOME", home / ".local/share"},
        {"XDG_STATE_HOME", home / ".local/state"},
        {"XDG_RUNTIME_DIR", runtime},
    };
    for (const auto& [name, folder] : folders)
    {
        std::filesystem::create_directories(folder, error);
        if (error)
            return;
    }
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, error);
    for (const auto& [name, folder] : folders)
        ::setenv(name, folder.c_str(), 1);
}
} // namespace

int main(int argc, char** argv)
{
    useScratchHome();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
