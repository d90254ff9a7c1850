// The built LV2 bundle through the standard state interface, as a host restores a session:
// a saved state string restores, a string whose byte count is corrupted is refused with the
// state kept, and every input the restore fuzz target keeps (tests/data/fuzz/lv2_restore/)
// leaves a plug-in that still saves a state.
#include "support/Lv2Instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
std::unique_ptr<lv2host::Instance> openBundle()
{
    const char* bundle = std::getenv("EMRA_BUNDLE");
    return bundle != nullptr ? lv2host::Instance::open(bundle) : nullptr;
}

std::vector<std::filesystem::path> fixtures(const char* target)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(EMRA_TEST_DATA_DIR) / "fuzz" / target))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}
} // namespace

TEST(Lv2State, ASavedStateStringRestoresAndSavesTheSame)
{
    auto plugin = openBundle();
    ASSERT_NE(plugin, nullptr) << "EMRA_BUNDLE must name the built EMRA.lv2 bundle";
    const auto saved = plugin->save();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(plugin->restore(saved.data(), saved.size()), LV2_STATE_SUCCESS);
    EXPECT_EQ(plugin->save(), saved);
}

TEST(Lv2State, FuzzInputsLeaveAPluginThatSavesAState)
{
    auto plugin = openBundle();
    ASSERT_NE(plugin, nullptr) << "EMRA_BUNDLE must name the built EMRA.lv2 bundle";
    const auto files = fixtures("lv2_restore");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files)
    {
        const auto text = contents(file);
        plugin->restore(text.data(), text.size());
        EXPECT_FALSE(plugin->save().empty()) << file.filename();
    }
}

// The count before the '.' as a corrupted session file may hold it: negative, past 32 bits,
// larger than the characters after it carry, or missing. The seeds hold these counts in front
// of a good state's characters, which would change the state if the count were right.
TEST(Lv2State, AStateWithABadByteCountIsRefusedAndTheStateStays)
{
    auto plugin = openBundle();
    ASSERT_NE(plugin, nullptr) << "EMRA_BUNDLE must name the built EMRA.lv2 bundle";
    const auto dir = std::filesystem::path(EMRA_TEST_DATA_DIR) / "fuzz" / "lv2_restore";
    const auto before = plugin->save();
    const auto good = contents(dir / "valid.txt");
    ASSERT_NE(good, before) << "the good state must differ from a fresh instance's";

    for (const char* seed :
         { "count-minus-1.txt", "count-minus-655.txt", "count-2147483648.txt", "count-4294967295.txt",
           "count-99999999999999999999.txt", "count-empty.txt", "count-past-text.txt" })
    {
        const auto text = contents(dir / seed);
        ASSERT_FALSE(text.empty()) << seed;
        EXPECT_NE(plugin->restore(text.data(), text.size()), LV2_STATE_SUCCESS) << seed;
        EXPECT_EQ(plugin->save(), before) << seed;
    }
    EXPECT_EQ(plugin->restore(good.data(), good.size()), LV2_STATE_SUCCESS);
    EXPECT_NE(plugin->save(), before);
}
