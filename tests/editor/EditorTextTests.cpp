// The texts knobs and read-outs show: the LFO rate in hertz, the choice lists, the
// read-out lines and the signal-path words.
#include "editor/KnobTexts.h"
#include "style/Readouts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
TEST(EditorKnobText, ModFreqShowsHertz)
{
    EXPECT_EQ(emra::modFreqText(0.0), "0.10 Hz");
    EXPECT_EQ(emra::modFreqText(0.28), "0.49 Hz");
    EXPECT_EQ(emra::modFreqText(0.5), "1.73 Hz");
    EXPECT_EQ(emra::modFreqText(1.0), "30.00 Hz");
}

TEST(EditorKnobText, ModFreqReadsTypedHertz)
{
    EXPECT_NEAR(emra::modFreqFromText("3"), 0.596, 1e-3);
    EXPECT_NEAR(emra::modFreqFromText("3 Hz"), 0.596, 1e-3);
    EXPECT_NEAR(emra::modFreqFromText("100"), 1.21, 1e-2); // the range holds it at 1
    EXPECT_EQ(emra::modFreqFromText("0.1"), 0.0);
    EXPECT_EQ(emra::modFreqFromText("0.05"), 0.0);
    EXPECT_EQ(emra::modFreqFromText("fast"), 0.0);
    EXPECT_EQ(emra::modFreqFromText("-4"), 0.0);
}

struct ChoiceCase
{
    const char* id;
    float min, max, step;
    double value;
    const char* text;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.id << "=" << c.value; }

class EditorChoiceText : public ::testing::TestWithParam<ChoiceCase>
{};

TEST_P(EditorChoiceText, PicksTheNearestItem)
{
    const auto c = GetParam();
    EXPECT_EQ(emra::choiceText(emra::choiceItems(c.id, c.min, c.max, c.step), c.value), juce::String(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EditorChoiceText,
    ::testing::Values(ChoiceCase { "shape", 0, 5, 1, 5, "S & H" }, ChoiceCase { "sync", 0, 7, 1, 7, "1/8 beat" },
                      ChoiceCase { "syncTime", 0, 6, 1, 0, "Free" }, ChoiceCase { "syncTime", 0, 6, 1, 6, "1/2 beat" },
                      ChoiceCase { "effectMode", 0, 2, 1, 1, "Flanger" }, ChoiceCase { "range", 0, 1, 1, 1, "4096" },
                      ChoiceCase { "cvSource", 0, 3, 1, 2, "Drift" }, ChoiceCase { "target", 0, 5, 1, 4, "Time" },
                      ChoiceCase { "tubePath", 0, 2, 1, 2, "Return" },
                      ChoiceCase { "filterPath", 0, 2, 1, 1, "Output" }, ChoiceCase { "negative", 0, 1, 1, 0, "Off" },
                      ChoiceCase { "phaseInvert", 0, 1, 1, 1, "On" }, ChoiceCase { "cross", 0, 1, 1, 1, "On" },
                      ChoiceCase { "shape", 0, 5, 1, 2.4, "Saw" },   // between items
                      ChoiceCase { "shape", 0, 5, 1, -3, "Sine" },   // below the first
                      ChoiceCase { "shape", 0, 5, 1, 9, "S & H" })); // above the last

TEST(EditorChoiceText, OnlySwitchKnobsGetOffOn)
{
    EXPECT_TRUE(emra::choiceItems("delayTime", 0, 1, 0.001f).isEmpty());
    EXPECT_TRUE(emra::choiceItems("width", 0, 2, 0.001f).isEmpty());
    EXPECT_TRUE(emra::choiceItems("unknown", 0, 2, 1).isEmpty());
    EXPECT_EQ(emra::choiceItems("unknown", 0, 1, 1).joinIntoString("|"), "Off|On");
    EXPECT_EQ(emra::choiceItems("range", 0, 1, 1).joinIntoString("|"), "1024|4096"); // its own list wins
}

TEST(EditorReadout, FormatsCorrelationAndSide)
{
    EXPECT_EQ(emra::correlationSideText(-1.0f, 1.0f), "CORR  -1.00     SIDE  100.0 %");
    EXPECT_EQ(emra::correlationSideText(0.953f, 0.125f), "CORR  0.95     SIDE  12.5 %");
    EXPECT_EQ(emra::correlationSideText(0.0f, 0.0f), "CORR  0.00     SIDE  0.0 %");
}

TEST(EditorReadout, FormatsSourceAndDelay)
{
    EXPECT_EQ(emra::sourceDelayText(false, 3.5f), "INTERNAL MOD     /     3.50 ms");
    EXPECT_EQ(emra::sourceDelayText(true, 180.0f), "EXTERNAL CV     /     180.00 ms");
}

struct PathCase
{
    float tubePath, filterPath;
    const char* output;
    const char* ret;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << "tube" << c.tubePath << "_filter" << c.filterPath; }

class EditorSignalPath : public ::testing::TestWithParam<PathCase>
{};

TEST_P(EditorSignalPath, StagesOutsideAPathReadDirect)
{
    const auto c = GetParam();
    EXPECT_EQ(emra::outputPathText(c.tubePath, c.filterPath), juce::String(c.output));
    EXPECT_EQ(emra::returnPathText(c.tubePath, c.filterPath), juce::String(c.ret));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EditorSignalPath,
    ::testing::Values(PathCase { 0, 0, "INPUT    >    BBD    >    TUBE    >    COLOUR    >    MIX    >    OUTPUT",
                                 "RETURN    >    TUBE    >    COLOUR    >    BBD" },
                      PathCase { 1, 2, "INPUT    >    BBD    >    TUBE    >    DIRECT    >    MIX    >    OUTPUT",
                                 "RETURN    >    DIRECT    >    COLOUR    >    BBD" },
                      PathCase { 2, 1, "INPUT    >    BBD    >    DIRECT    >    COLOUR    >    MIX    >    OUTPUT",
                                 "RETURN    >    TUBE    >    DIRECT    >    BBD" }));
} // namespace
