#pragma once
// The 38 knobs in creation order (= the parameters' engine order) and where the racks put
// them. A knob's index in the table is its index in the panel's knob list.

#include "engine/Parameters.h"

#include <array>

namespace emra
{
// Who moves a knob: the user, or only presets, preset files and the host (the knob shows its
// value, dimmed, but takes neither the mouse nor the keys).
enum class KnobUse
{
    turnable,
    presetOnly
};

struct KnobSpec
{
    const char* id;
    const char* label;
    float min, max, step;
    KnobUse use = KnobUse::turnable;
};

inline constexpr int numKnobs = 38;

inline constexpr std::array<KnobSpec, numKnobs> knobTable { {
    { "delayTime", "Delay time", 0.0f, 1.0f, 0.001f },
    { "range", "BBD stages", 0.0f, 1.0f, 1.0f },
    { "feedback", "Feedback", 0.0f, 1.0f, 0.001f },
    { "overdrive", "Overdrive", 0.0f, 1.0f, 0.001f },
    { "colour", "Colour", 0.0f, 1.0f, 0.001f },
    { "modFreq", "Mod freq", 0.0f, 1.0f, 0.001f },
    { "cvLevel", "CV level", 0.0f, 1.0f, 0.001f },
    { "syncTime", "Delay sync", 0.0f, 6.0f, 1.0f },
    { "imperfection", "Clock noise", 0.0f, 1.0f, 0.001f },
    { "negative", "Negative FB", 0.0f, 1.0f, 1.0f },
    { "resonance", "Resonance", 0.0f, 1.0f, 0.001f },
    { "phaseInvert", "Invert R", 0.0f, 1.0f, 1.0f },
    { "width", "Width", 0.0f, 2.0f, 0.001f },
    { "fast", "Fast Hz", 0.1f, 15.0f, 0.001f },
    { "offset1", "Tap 1", 0.0f, 1.0f, 0.001f, KnobUse::presetOnly },
    { "offset2", "Tap 2", 0.0f, 1.0f, 0.001f, KnobUse::presetOnly },
    { "offset3", "Tap 3", 0.0f, 1.0f, 0.001f, KnobUse::presetOnly },
    { "offset4", "Tap 4", 0.0f, 1.0f, 0.001f, KnobUse::presetOnly },
    { "offset5", "Tap 5", 0.0f, 1.0f, 0.001f, KnobUse::presetOnly },
    { "offset6", "Tap 6", 0.0f, 1.0f, 0.001f, KnobUse::presetOnly },
    { "bias", "Bias", -0.5f, 0.5f, 0.001f, KnobUse::presetOnly },
    { "warmth", "Warmth", 0.0f, 1.0f, 0.001f, KnobUse::presetOnly },
    { "tubeMix", "Tube mix", 0.0f, 1.0f, 0.001f, KnobUse::presetOnly },
    { "trim", "Tube level", 0.0f, 1.5f, 0.001f, KnobUse::presetOnly },
    { "cvSource", "Source", 0.0f, 3.0f, 1.0f },
    { "shape", "Waveform", 0.0f, 5.0f, 1.0f },
    { "sync", "LFO sync", 0.0f, 7.0f, 1.0f },
    { "phase", "Phase", 0.0f, 1.0f, 0.001f },
    { "stereo", "Stereo phase", 0.0f, 1.0f, 0.001f },
    { "target", "Mod target", 0.0f, 5.0f, 1.0f, KnobUse::presetOnly },
    { "amount", "Amount", -1.0f, 1.0f, 0.001f, KnobUse::presetOnly },
    { "tubePath", "Tube path", 0.0f, 2.0f, 1.0f, KnobUse::presetOnly },
    { "filterPath", "Filter path", 0.0f, 2.0f, 1.0f, KnobUse::presetOnly },
    { "cross", "Cross return", 0.0f, 1.0f, 1.0f, KnobUse::presetOnly },
    { "inLevel", "In level", 0.0f, 1.0f, 0.001f },
    { "dryWet", "Dry / Wet", 0.0f, 1.0f, 0.001f },
    { "output", "Output", 0.0f, 1.0f, 0.001f },
    { "effectMode", "Mode", 0.0f, 2.0f, 1.0f },
} };

// Each row names its parameter in engine order, with the parameter's own range: rows that
// trade places, or a range that drifts from the parameter's, stop the build instead of
// quietly putting a knob on the wrong control.
constexpr bool sameText(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
        ++a, ++b;
    return *a == *b;
}

constexpr bool knobsFollowTheParameters()
{
    for (int i = 0; i < numKnobs; ++i)
    {
        const KnobSpec& knob = knobTable[(size_t) i];
        if (! sameText(knob.id, soldra::engineOrderIds[(size_t) i]))
            return false;
        for (const auto& p : soldra::parameterTable)
            if (p.engineSlot == i && (p.minimum != knob.min || p.maximum != knob.max))
                return false;
    }
    return true;
}
static_assert(numKnobs == soldra::numParameters);
static_assert(knobsFollowTheParameters(), "knob table and parameter table disagree");

// A mode tab is created right before these knobs: DELAY before 0, FLANGER before 9,
// ENSEMBLE before 11.
inline constexpr int flangerTabBefore = 9;
inline constexpr int ensembleTabBefore = 11;

// The hidden "range" knob; the stage button stands in for it.
inline constexpr int rangeKnob = 1;

struct RackPlace
{
    int knob;
    int x, y, w, h;
    int lane;
};

// Placement order matters: the stage button is placed right after the centre block.
inline constexpr int centreBlockEnd = 14; // entries [6, 14) are the centre block

// clang-format off
inline constexpr std::array<RackPlace, 37> rackTable { {
    { 36, 20, 88, 111, 94, 0 },   { 37, 131, 88, 111, 94, 0 },
    { 7, 20, 296, 111, 85, 1 },   { 8, 131, 296, 111, 85, 1 },
    { 9, 20, 412, 111, 84, 2 },   { 10, 131, 412, 111, 84, 2 },
    { 5, 266, 84, 122, 100, 0 },  { 0, 488, 84, 122, 100, 0 },
    { 3, 266, 193, 122, 100, 1 }, { 2, 488, 193, 122, 100, 1 },
    { 34, 266, 302, 122, 100, 2 }, { 4, 488, 302, 122, 100, 2 },
    { 6, 302, 411, 122, 100, 0 }, { 35, 452, 411, 122, 100, 0 },
    { 11, 642, 96, 206, 87, 1 },  { 12, 848, 96, 206, 87, 1 },  { 13, 1055, 96, 206, 87, 1 },
    { 14, 642, 211, 103, 82, 2 }, { 15, 745, 211, 103, 82, 2 }, { 16, 848, 211, 103, 82, 2 },
    { 17, 952, 211, 103, 82, 2 }, { 18, 1055, 211, 103, 82, 2 }, { 19, 1158, 211, 103, 82, 2 },
    { 20, 18, 650, 77, 92, 0 },   { 21, 95, 650, 77, 92, 0 },   { 22, 172, 650, 77, 92, 0 },
    { 23, 249, 650, 77, 92, 0 },
    { 24, 350, 650, 105, 92, 1 }, { 25, 455, 650, 105, 92, 1 }, { 26, 560, 650, 105, 92, 1 },
    { 27, 665, 650, 105, 92, 1 }, { 28, 770, 650, 105, 92, 1 },
    { 29, 642, 378, 124, 86, 0 }, { 30, 766, 378, 124, 86, 0 }, { 31, 890, 378, 124, 86, 0 },
    { 32, 1014, 378, 124, 86, 0 }, { 33, 1138, 378, 124, 86, 0 },
} };
// clang-format on
} // namespace emra
