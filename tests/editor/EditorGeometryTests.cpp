// Window geometry: the size the editor opens at and how the panel is fitted into a window.
#include "editor/EditorGeometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
struct SizeCase
{
    int areaWidth, areaHeight, width, height;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.areaWidth << "x" << c.areaHeight; }

class EditorInitialSize : public ::testing::TestWithParam<SizeCase>
{};

TEST_P(EditorInitialSize, FollowsTheUserArea)
{
    const auto c = GetParam();
    const auto size = emra::initialEditorSize(juce::Rectangle<int>(0, 0, c.areaWidth, c.areaHeight));
    EXPECT_EQ(size.x, c.width);
    EXPECT_EQ(size.y, c.height);
}

INSTANTIATE_TEST_SUITE_P(Screens, EditorInitialSize,
                         ::testing::Values(SizeCase { 1920, 1040, 1290, 780 }, // large: never above design size
                                           SizeCase { 1366, 728, 1049, 634 },  // height-limited
                                           SizeCase { 1280, 760, 1101, 666 }, SizeCase { 1024, 570, 787, 476 },
                                           SizeCase { 800, 440, 645, 390 },     // below half: the minimum
                                           SizeCase { 1000, 1200, 963, 582 })); // width-limited

TEST(EditorInitialSize, WithoutADisplayOpensAtDesignSize)
{
    const auto size = emra::initialEditorSize(std::nullopt);
    EXPECT_EQ(size, juce::Point<int>(1290, 780));
}

struct FitCase
{
    int width, height;
    float scale, dx, dy;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class EditorPanelFit : public ::testing::TestWithParam<FitCase>
{};

TEST_P(EditorPanelFit, ScalesUniformlyAndCentres)
{
    const auto c = GetParam();
    const auto t = emra::panelTransform(c.width, c.height);
    ASSERT_TRUE(t.has_value());
    EXPECT_NEAR(t->mat00, c.scale, 1e-3f);
    EXPECT_NEAR(t->mat11, c.scale, 1e-3f);
    EXPECT_FLOAT_EQ(t->mat01, 0.0f);
    EXPECT_FLOAT_EQ(t->mat10, 0.0f);
    EXPECT_NEAR(t->mat02, c.dx, 0.1f);
    EXPECT_NEAR(t->mat12, c.dy, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Windows, EditorPanelFit,
                         // The margins are rounded to whole pixels (87.7 and 148.85 exactly).
                         ::testing::Values(FitCase { 1000, 780, 0.775f, 0.0f, 88.0f }, // host ignored the aspect
                                           FitCase { 1290, 600, 0.769f, 149.0f, 0.0f },
                                           FitCase { 1600, 780, 1.0f, 155.0f, 0.0f },   // wider than the panel
                                           FitCase { 1100, 780, 0.853f, 0.0f, 57.0f },  // then narrower
                                           FitCase { 1290, 625, 0.801f, 128.0f, 0.0f }, // then shorter
                                           FitCase { 645, 390, 0.5f, 0.0f, 0.0f },
                                           FitCase { 1935, 1170, 1.5f, 0.0f, 0.0f },
                                           FitCase { 1290, 780, 1.0f, 0.0f, 0.0f }));

// The corner grip keeps the panel's aspect ratio whichever way it is dragged, and stops at
// half and at one and a half times the design size.
struct GripCase
{
    int dragToWidth, dragToHeight, width, height;
};

void PrintTo(const GripCase& c, std::ostream* os) { *os << c.dragToWidth << "x" << c.dragToHeight; }

class EditorGrip : public ::testing::TestWithParam<GripCase>
{};

TEST_P(EditorGrip, KeepsTheAspectBetweenHalfAndOneAndAHalf)
{
    const auto c = GetParam();
    juce::ComponentBoundsConstrainer rule;
    emra::setGripRule(rule);
    juce::Rectangle<int> bounds(0, 0, c.dragToWidth, c.dragToHeight);
    rule.checkBounds(bounds, { 0, 0, 1290, 780 }, {}, false, false, true, true); // the bottom-right corner
    EXPECT_EQ(bounds.getWidth(), c.width);
    EXPECT_EQ(bounds.getHeight(), c.height);
}

INSTANTIATE_TEST_SUITE_P(Drags, EditorGrip,
                         ::testing::Values(GripCase { 1000, 605, 1001, 605 }, // shrinks
                                           GripCase { 900, 700, 1158, 700 },  // taller than the aspect
                                           GripCase { 700, 300, 700, 423 },   // wider than the aspect
                                           GripCase { 500, 300, 645, 390 },   // down to half, no further
                                           GripCase { 100, 50, 645, 390 }, GripCase { 1600, 967, 1600, 967 }, // grows
                                           GripCase { 2500, 1500, 1935, 1170 })); // up to one and a half

TEST(EditorPanelFit, AnEmptyWindowKeepsThePreviousTransform)
{
    EXPECT_FALSE(emra::panelTransform(0, 0).has_value());
    EXPECT_FALSE(emra::panelTransform(500, 0).has_value());
}
} // namespace
