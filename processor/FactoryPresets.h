#pragma once
// The factory catalogue: 24 named presets and a generated bank of 16 families × 8 scenes,
// and the rule that applies one of them to the parameters.
//
// IDs: 1..24 are the named presets (the preset box lists 1..16), 25..152 the generated
// bank, ID = 25 + 8 × family + scene.

#include "engine/Parameters.h"
#include "processor/ParameterState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

namespace factory
{
constexpr int numOriginals = 24;
constexpr int numFamilies = 16;
constexpr int numScenes = 8;
constexpr int firstGenerated = numOriginals + 1;                   // 25
constexpr int lastPreset = numOriginals + numFamilies * numScenes; // 152

// The tree property holding the ID of the factory preset applied last.
inline constexpr const char* programProperty = "factoryProgram";

// Names of the named presets, indexed by ID - 1.
// clang-format off
inline constexpr std::array<const char*, numOriginals> originals {
    "Tape drift",       "Tape drift / Wide",       "Dark BBD",          "Dark BBD / Wide",
    "Dub return",       "Dub return / Wide",       "Sub echo",          "Sub echo / Wide",
    "Vintage ensemble", "Vintage ensemble / Wide", "Warm chorus",       "Warm chorus / Wide",
    "Industrial comb",  "Industrial comb / Wide",  "Valve bus",         "Valve bus / Wide",
    "Regeneration",     "Regeneration / Wide",     "Broken clock",      "Broken clock / Wide",
    "Hypnotic pulse",   "Hypnotic pulse / Wide",   "Fog",               "Fog / Wide",
};
// clang-format on

// The 14 values a named preset sets itself; the other 24 are common to all of them.
struct OriginalRow
{
    float delayTime, range, feedback, overdrive, colour, modFreq, cvLevel;
    float negative, width, shape, sync, cross, output, effectMode;
};

// Indexed by ID - 1, like `originals`.
// clang-format off
inline constexpr std::array<OriginalRow, numOriginals> originalRows { {
    // delay range  fb    drive colour modF  cvLvl  neg width shape sync cross out  mode
    { 0.76f, 1, 0.53f, 0.34f, 0.58f, 0.22f, 0.06f,  0, 1.0f, 0, 0, 0, 0.76f, 0 }, // Tape drift
    { 0.76f, 1, 0.53f, 0.34f, 0.58f, 0.22f, 0.06f,  0, 1.5f, 0, 0, 1, 0.76f, 0 },
    { 0.90f, 1, 0.57f, 0.39f, 0.39f, 0.30f, 0.04f,  0, 1.0f, 0, 0, 0, 0.76f, 0 }, // Dark BBD
    { 0.90f, 1, 0.57f, 0.39f, 0.39f, 0.30f, 0.04f,  0, 1.5f, 0, 0, 1, 0.76f, 0 },
    { 1.00f, 1, 0.75f, 0.18f, 0.53f, 0.10f, 0.015f, 0, 1.0f, 0, 0, 0, 0.76f, 0 }, // Dub return
    { 1.00f, 1, 0.75f, 0.18f, 0.53f, 0.10f, 0.015f, 0, 1.5f, 0, 0, 1, 0.76f, 0 },
    { 0.89f, 1, 0.73f, 0.40f, 0.15f, 0.17f, 0.12f,  0, 1.0f, 0, 0, 0, 0.76f, 0 }, // Sub echo
    { 0.89f, 1, 0.73f, 0.40f, 0.15f, 0.17f, 0.12f,  0, 1.5f, 0, 0, 1, 0.76f, 0 },
    { 0.52f, 0, 0.15f, 0.32f, 0.69f, 0.35f, 0.60f,  0, 1.0f, 0, 0, 0, 0.76f, 2 }, // Vintage ensemble
    { 0.52f, 0, 0.15f, 0.32f, 0.69f, 0.35f, 0.60f,  0, 1.5f, 0, 0, 1, 0.76f, 2 },
    { 0.70f, 0, 0.21f, 0.50f, 0.60f, 0.22f, 0.50f,  0, 1.0f, 0, 0, 0, 0.76f, 2 }, // Warm chorus
    { 0.70f, 0, 0.21f, 0.50f, 0.60f, 0.22f, 0.50f,  0, 1.5f, 0, 0, 1, 0.76f, 2 },
    { 0.21f, 0, 0.83f, 0.57f, 0.88f, 0.16f, 0.82f,  0, 1.0f, 0, 0, 0, 0.55f, 1 }, // Industrial comb
    { 0.21f, 0, 0.83f, 0.57f, 0.88f, 0.16f, 0.82f,  1, 1.5f, 0, 0, 1, 0.55f, 1 },
    { 0.00f, 0, 0.00f, 0.92f, 1.00f, 0.00f, 0.00f,  0, 1.0f, 0, 0, 0, 0.76f, 0 }, // Valve bus
    { 0.00f, 0, 0.00f, 0.92f, 1.00f, 0.00f, 0.00f,  0, 1.5f, 0, 0, 1, 0.76f, 0 },
    { 0.74f, 1, 0.98f, 0.39f, 0.85f, 0.28f, 0.08f,  0, 1.0f, 0, 0, 0, 0.55f, 0 }, // Regeneration
    { 0.74f, 1, 0.98f, 0.39f, 0.85f, 0.28f, 0.08f,  0, 1.5f, 0, 0, 1, 0.55f, 0 },
    { 0.35f, 0, 0.55f, 0.24f, 0.72f, 0.64f, 0.71f,  0, 1.0f, 5, 0, 0, 0.76f, 1 }, // Broken clock
    { 0.35f, 0, 0.55f, 0.24f, 0.72f, 0.64f, 0.71f,  1, 1.5f, 5, 0, 1, 0.76f, 1 },
    { 0.77f, 1, 0.62f, 0.21f, 0.48f, 0.28f, 0.44f,  0, 1.0f, 0, 4, 0, 0.76f, 0 }, // Hypnotic pulse
    { 0.77f, 1, 0.62f, 0.21f, 0.48f, 0.28f, 0.44f,  0, 1.5f, 0, 4, 1, 0.76f, 0 },
    { 0.61f, 0, 0.41f, 0.45f, 0.42f, 0.11f, 0.44f,  0, 1.0f, 0, 0, 0, 0.76f, 2 }, // Fog
    { 0.61f, 0, 0.41f, 0.45f, 0.42f, 0.11f, 0.44f,  0, 1.5f, 0, 0, 1, 0.76f, 2 },
} };
// clang-format on

// A scene varies a family: scales or shifts its bases and brings its own stereo,
// modulation-routing and path settings.
struct Scene
{
    const char* name;
    float delayFactor, feedbackAdd, colourAdd, modFreqAdd, cvLevelFactor, overdriveAdd;
    float width, bias, sync, target, amount;
    float filterPath, phaseInvert, cross;
    float syncTime; // the synced delay step, taken only by families whose delay follows the tempo
};

// clang-format off
inline constexpr std::array<Scene, numScenes> scenes { {
    // name         delay× fb+    colour+ modF+  cvLvl× drive+ width  bias   sync target amount  filt inv cross syncT
    { "Close",      0.57f, -0.09f, 0.07f,  0.0f,  0.52f, 0.0f,  0.58f, 0.03f,  0, 0, 0.0f,    0, 0, 0, 0 },
    { "Afterglow",  1.04f,  0.04f, -0.11f, -0.06f, 0.77f, 0.0f,  1.08f, 0.24f,  0, 2, 0.07f,   0, 0, 0, 0 },
    { "Ping Pong",  0.82f, -0.04f, 0.05f,  0.04f, 0.85f, 0.0f,  1.48f, -0.14f, 3, 1, 0.08f,   0, 1, 1, 5 },
    { "Flutter",    0.96f, -0.12f, 0.08f,  0.37f, 0.46f, 0.0f,  0.89f, 0.31f,  0, 3, -0.17f,  0, 0, 0, 0 },
    { "Pendulum",   0.74f,  0.01f, -0.05f, -0.08f, 1.23f, 0.0f,  1.21f, 0.09f,  2, 4, 0.024f,  0, 0, 0, 0 },
    { "Hollow",     1.08f, -0.05f, -0.09f, 0.08f, 0.95f, 0.0f,  1.66f, -0.28f, 0, 2, -0.12f,  2, 1, 0, 0 },
    { "Pressure",   0.91f,  0.07f, 0.03f,  0.13f, 0.61f, 0.17f, 1.04f, 0.19f,  4, 3, 0.15f,   0, 0, 0, 0 },
    { "Tide",       0.67f, -0.03f, 0.01f,  -0.09f, 1.5f,  0.0f,  1.34f, 0.04f,  0, 5, 0.19f,   0, 0, 1, 0 },
} };
// clang-format on

// A family sets the voice: mode, line, base amounts, mix, waveform, valve placement and
// the settings that stay the same through all its scenes.
struct Family
{
    const char* name;
    float effectMode, delayBase, feedbackBase, colourBase, overdriveBase, modFreqBase, cvLevelBase;
    float dryWet, range, shape, tubePath;
    float output, tubeMix, cvSource, negative, resonance, imperfection;
    bool delayFollowsTempo; // takes its scenes' synced delay step
};

// clang-format off
inline constexpr std::array<Family, numFamilies> families { {
    // name            mode delay  fb     colour drive  modF   cvLvl   mix    range shape tube  out    tubeMix src neg reson  noise  tempo
    { "Tape Slap",     0, 0.44f, 0.28f, 0.67f, 0.38f, 0.22f, 0.07f,  0.29f, 1, 0, 0,  0.73f, 0.61f, 1, 0, 0.23f, 0.05f, false },
    { "Dub Return",    0, 0.92f, 0.78f, 0.56f, 0.27f, 0.12f, 0.02f,  0.46f, 1, 0, 1,  0.73f, 0.61f, 1, 0, 0.23f, 0.05f, true },
    { "Sub Chamber",   0, 0.83f, 0.66f, 0.23f, 0.39f, 0.20f, 0.08f,  0.56f, 1, 1, 1,  0.73f, 0.61f, 1, 0, 0.23f, 0.05f, false },
    { "Spring Metal",  0, 0.68f, 0.82f, 0.80f, 0.28f, 0.31f, 0.06f,  0.47f, 0, 0, 0,  0.73f, 0.61f, 1, 0, 0.23f, 0.05f, false },
    { "Valve Bus",     0, 0.02f, 0.04f, 0.89f, 0.73f, 0.11f, 0.015f, 0.66f, 0, 0, 1,  0.73f, 1.0f,  1, 0, 0.23f, 0.05f, false },
    { "Clock Dust",    0, 0.66f, 0.41f, 0.69f, 0.45f, 0.53f, 0.74f,  0.50f, 1, 5, 0,  0.73f, 0.61f, 3, 0, 0.23f, 0.7f,  false },
    { "Reverse Comb",  1, 0.53f, 0.45f, 0.77f, 0.32f, 0.28f, 0.59f,  0.49f, 0, 1, 0,  0.73f, 0.61f, 1, 1, 0.23f, 0.05f, false },
    { "Jet Sweep",     1, 0.28f, 0.66f, 0.86f, 0.27f, 0.22f, 0.84f,  0.55f, 0, 0, 0,  0.73f, 0.61f, 1, 0, 0.23f, 0.05f, false },
    { "Steel Teeth",   1, 0.12f, 0.72f, 0.72f, 0.59f, 0.52f, 0.34f,  0.48f, 0, 2, 2,  0.73f, 0.61f, 1, 1, 0.66f, 0.05f, false },
    { "Slow Rotor",    1, 0.47f, 0.29f, 0.69f, 0.19f, 0.04f, 0.87f,  0.53f, 0, 1, 1,  0.73f, 0.61f, 1, 0, 0.23f, 0.05f, false },
    { "String Choir",  2, 0.59f, 0.16f, 0.75f, 0.19f, 0.34f, 0.48f,  0.42f, 0, 0, 0,  0.73f, 0.61f, 0, 0, 0.23f, 0.05f, false },
    { "Glass Keys",    2, 0.37f, 0.11f, 0.88f, 0.14f, 0.48f, 0.29f,  0.44f, 0, 0, 1,  0.73f, 0.61f, 0, 0, 0.23f, 0.05f, false },
    { "Velvet Drift",  2, 0.86f, 0.27f, 0.51f, 0.41f, 0.14f, 0.55f,  0.49f, 0, 1, 0,  0.73f, 0.61f, 0, 0, 0.23f, 0.05f, false },
    { "Night Chorus",  2, 0.54f, 0.39f, 0.59f, 0.34f, 0.27f, 0.69f,  0.34f, 0, 0, 2,  0.73f, 0.61f, 0, 0, 0.23f, 0.05f, false },
    { "Orbit Echo",    2, 0.74f, 0.62f, 0.65f, 0.25f, 0.32f, 0.27f,  0.54f, 1, 4, 0,  0.73f, 0.61f, 0, 0, 0.23f, 0.05f, false },
    { "Feedback Lab",  0, 0.46f, 0.91f, 0.70f, 0.56f, 0.45f, 0.32f,  0.38f, 1, 1, 0,  0.43f, 0.61f, 1, 0, 0.23f, 0.05f, false }, // runs hot: output pulled down
} };
// clang-format on

// The 38 values of preset `id` in engine order, in real units before the parameters snap
// them to their steps; nothing for IDs outside 1..152.
std::optional<soldra::BlockValues> presetValues(int id);

// The name to show for preset `id`: the named presets by their name, the generated bank
// as "<family> · <scene>" (e.g. "Tape Slap · Close"); empty outside 1..152.
juce::String displayName(int id);

// The name hosts list preset `id` by, and the preset box shows: its number in three digits,
// a space and its name ("001 Tape drift", "025 Tape Slap · Close"); empty outside 1..152.
juce::String numberedName(int id);

// Who applies a preset: the editor wraps each parameter in a change gesture, as a knob
// turn; the host's own program change comes without, like its automation.
enum class Gestures
{
    each,
    none
};

// Sets all 38 parameters of preset `id` in engine order (also those that keep their value),
// then stores the ID as "factoryProgram". Message thread only. IDs outside 1..152 change
// nothing.
void apply(emra::ParameterState& state, int id, Gestures gestures = Gestures::each);
} // namespace factory
