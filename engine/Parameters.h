#pragma once
// The 38 parameters: the one table that the host layout, the engine's per-block
// snapshot and the preset code all read. No JUCE here, so the engine and its tests
// stay free of the framework.

#include <array>
#include <cstddef>

namespace soldra
{
// Engine order: the order of the processor's cached value pointers, of the engine's
// per-block snapshot and of preset application. Fixed: presets and tests rely on it.
// clang-format off
#define SOLDRA_ENGINE_PARAMETERS(X)                                                       \
    X(delayTime) X(range) X(feedback) X(overdrive) X(colour) X(modFreq) X(cvLevel)        \
    X(syncTime) X(imperfection) X(negative) X(resonance) X(phaseInvert) X(width) X(fast) \
    X(offset1) X(offset2) X(offset3) X(offset4) X(offset5) X(offset6) X(bias) X(warmth)  \
    X(tubeMix) X(trim) X(cvSource) X(shape) X(sync) X(phase) X(stereo) X(target)         \
    X(amount) X(tubePath) X(filterPath) X(cross) X(inLevel) X(dryWet) X(output)          \
    X(effectMode)
// clang-format on

namespace slot
{
// The comma is part of the expansion, so the count that follows the list becomes one more
// enumerator: delayTime is 0, effectMode is 37 and count is 38.
#define SOLDRA_SLOT(name) name,
// Unscoped, so a slot converts to the int that engineSlot and operator[] take without a cast. The
// enclosing namespace keeps common words such as range, sync and phase out of soldra itself.
enum EngineSlot : int
{
    SOLDRA_ENGINE_PARAMETERS(SOLDRA_SLOT) count
};
#undef SOLDRA_SLOT
} // namespace slot

// Sizes the table as well as the ID and pointer arrays. A surplus row does not compile; a missing
// one leaves a zero-filled row whose slot 0 collides with delayTime's, which everySlotOnce
// rejects.
constexpr int numParameters = 38;
static_assert(slot::count == numParameters);

enum class ParamKind
{
    plainFloat,  // AudioParameterFloat from min, max, default: interval 0.01
    rangedFloat, // explicit NormalisableRange: 0.001 continuous, 1 stepped
    choice,      // AudioParameterChoice, value = item index (0 .. items - 1, step 1)
    toggle       // AudioParameterBool, 0 off, 1 on
};

struct ParamSpec
{
    const char* id;
    const char* name;
    ParamKind kind;
    float minimum, maximum, interval, defaultValue;
    int engineSlot;
    // The names of a stepped parameter's values, '|'-separated, item i for value i: what
    // hosts, the LV2 description and the editor's value boxes all show. "" for the floats.
    const char* choices;
};

// Host order: index = creation order = what hosts and their automation see. Never reorder.
// clang-format off
inline constexpr std::array<ParamSpec, numParameters> parameterTable { {
    { "delayTime",    "Delay Time",          ParamKind::plainFloat,  0.0f, 1.0f,  0.01f,  0.42f,        slot::delayTime,    "" },
    { "effectMode",   "Effect Mode",         ParamKind::choice,      0.0f, 2.0f,  1.0f,   0.0f,         slot::effectMode,   "Delay|Flanger|Ensemble" },
    { "feedback",     "Feedback",            ParamKind::plainFloat,  0.0f, 1.0f,  0.01f,  0.32f,        slot::feedback,     "" },
    { "overdrive",    "Tube Drive",          ParamKind::plainFloat,  0.0f, 1.0f,  0.01f,  0.34f,        slot::overdrive,    "" },
    { "colour",       "Colour",              ParamKind::plainFloat,  0.0f, 1.0f,  0.01f,  0.58f,        slot::colour,       "" },
    { "inLevel",      "Input Level",         ParamKind::plainFloat,  0.0f, 1.0f,  0.01f,  0.68f,        slot::inLevel,      "" },
    { "modFreq",      "LFO Rate",            ParamKind::plainFloat,  0.0f, 1.0f,  0.01f,  0.28f,        slot::modFreq,      "" },
    { "cvLevel",      "Mod Depth",           ParamKind::plainFloat,  0.0f, 1.0f,  0.01f,  0.62f,        slot::cvLevel,      "" },
    { "dryWet",       "Mix",                 ParamKind::plainFloat,  0.0f, 1.0f,  0.01f,  0.52f,        slot::dryWet,       "" },
    { "output",       "Output",              ParamKind::plainFloat,  0.0f, 1.0f,  0.01f,  0.78f,        slot::output,       "" },
    { "range",        "BBD Stage",           ParamKind::choice,      0.0f, 1.0f,  1.0f,   0.0f,         slot::range,        "1024|4096" },
    { "cvSource",     "CV Source",           ParamKind::choice,      0.0f, 3.0f,  1.0f,   0.0f,         slot::cvSource,     "Dual|Internal|Drift|S & H" },
    { "phaseInvert",  "Out-of-Phase Chorus", ParamKind::toggle,      0.0f, 1.0f,  1.0f,   1.0f,         slot::phaseInvert,  "Off|On" },
    { "syncTime",     "Delay sync",          ParamKind::choice,      0.0f, 6.0f,  1.0f,   0.0f,         slot::syncTime,     "Free|1/64 beat|1/32 beat|1/16 beat|1/8 beat|1/4 beat|1/2 beat" },
    { "imperfection", "Clock noise",         ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 0.06f,        slot::imperfection, "" },
    { "negative",     "Negative FB",         ParamKind::toggle,      0.0f, 1.0f,  1.0f,   0.0f,         slot::negative,     "Off|On" },
    { "resonance",    "Resonance",           ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 0.15f,        slot::resonance,    "" },
    { "width",        "Width",               ParamKind::rangedFloat, 0.0f, 2.0f,  0.001f, 1.0f,         slot::width,        "" },
    { "fast",         "Fast Hz",             ParamKind::rangedFloat, 0.1f, 15.0f, 0.001f, 5.2f,         slot::fast,         "" },
    { "offset1",      "Tap 1",               ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 1.0f / 7.0f,  slot::offset1,      "" },
    { "offset2",      "Tap 2",               ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 2.0f / 7.0f,  slot::offset2,      "" },
    { "offset3",      "Tap 3",               ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 3.0f / 7.0f,  slot::offset3,      "" },
    { "offset4",      "Tap 4",               ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 4.0f / 7.0f,  slot::offset4,      "" },
    { "offset5",      "Tap 5",               ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 5.0f / 7.0f,  slot::offset5,      "" },
    { "offset6",      "Tap 6",               ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 6.0f / 7.0f,  slot::offset6,      "" },
    { "bias",         "Bias",                ParamKind::rangedFloat, -0.5f, 0.5f, 0.001f, 0.12f,        slot::bias,         "" },
    { "warmth",       "Warmth",              ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 0.35f,        slot::warmth,       "" },
    { "tubeMix",      "Tube mix",            ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 0.68f,        slot::tubeMix,      "" },
    { "trim",         "Tube level",          ParamKind::rangedFloat, 0.0f, 1.5f,  0.001f, 0.78f,        slot::trim,         "" },
    { "shape",        "Waveform",            ParamKind::choice,      0.0f, 5.0f,  1.0f,   0.0f,         slot::shape,        "Sine|Triangle|Saw|Square|Random|S & H" },
    { "sync",         "LFO sync",            ParamKind::choice,      0.0f, 7.0f,  1.0f,   0.0f,         slot::sync,         "Free|8 beats|4 beats|2 beats|1 beat|1/2 beat|1/4 beat|1/8 beat" },
    { "phase",        "Phase",               ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 0.0f,         slot::phase,        "" },
    { "stereo",       "Stereo phase",        ParamKind::rangedFloat, 0.0f, 1.0f,  0.001f, 0.25f,        slot::stereo,       "" },
    { "target",       "Mod target",          ParamKind::choice,      0.0f, 5.0f,  1.0f,   0.0f,         slot::target,       "Off|Feedback|Colour|Drive|Time|Mix" },
    { "amount",       "Amount",              ParamKind::rangedFloat, -1.0f, 1.0f, 0.001f, 0.25f,        slot::amount,       "" },
    { "tubePath",     "Tube path",           ParamKind::choice,      0.0f, 2.0f,  1.0f,   0.0f,         slot::tubePath,     "Both|Output|Return" },
    { "filterPath",   "Filter path",         ParamKind::choice,      0.0f, 2.0f,  1.0f,   0.0f,         slot::filterPath,   "Both|Output|Return" },
    { "cross",        "Cross return",        ParamKind::toggle,      0.0f, 1.0f,  1.0f,   0.0f,         slot::cross,        "Off|On" },
} };
// clang-format on

// Every engine slot is named by exactly one row.
constexpr bool everySlotOnce()
{
    std::array<int, numParameters> seen {};
    // The range tests come first so that seen is not indexed out of bounds. The post-increment
    // yields the old tally, so the second row to name a slot reads 1 and fails.
    for (const auto& p : parameterTable)
        if (p.engineSlot < 0 || p.engineSlot >= numParameters || seen[(size_t) p.engineSlot]++ != 0)
            return false;
    // No separate search for missing slots is needed: 38 rows with distinct slots from 0 to 37
    // must fill them all.
    return true;
}
static_assert(everySlotOnce(), "parameter table and engine order disagree");

constexpr int itemCount(const char* items)
{
    if (*items == '\0')
        return 0;
    int count = 1;
    for (; *items != '\0'; ++items)
        count += *items == '|' ? 1 : 0;
    return count;
}

// A stepped parameter names each of its whole values, from 0 up, and nothing else has names:
// the stored value of a choice is its item index.
constexpr bool everyStepNamed()
{
    for (const auto& p : parameterTable)
    {
        const bool stepped = p.kind == ParamKind::choice || p.kind == ParamKind::toggle;
        const int steps = stepped ? (int) p.maximum + 1 : 0;
        if (itemCount(p.choices) != steps || (stepped && (p.minimum != 0.0f || p.interval != 1.0f)))
            return false;
    }
    return true;
}
static_assert(everyStepNamed(), "a stepped parameter's names and range disagree");

// The item names of parameter `id`'s values; "" for a float or an unknown ID.
constexpr const char* choiceItemsOf(const char* id)
{
    for (const auto& p : parameterTable)
    {
        const char* a = p.id;
        const char* b = id;
        while (*a != '\0' && *a == *b)
            ++a, ++b;
        if (*a == *b)
            return p.choices;
    }
    return "";
}

// The engine's names for the items of the stepped parameters: enumerator i is item i of
// the parameter's row above, the index its value stores (sessions and preset files hold
// that index, so the order is fixed). The switches (Off|On) are plain bools.
// clang-format off
enum class EffectMode    { delay, flanger, ensemble };
enum class BbdStage      { stages1024, stages4096 };
enum class CvSource      { dual, internal, drift, sampleAndHold };
enum class DelaySync     { free, sixtyFourthBeat, thirtySecondBeat, sixteenthBeat, eighthBeat, quarterBeat, halfBeat };
enum class Waveform      { sine, triangle, saw, square, random, sampleAndHold };
enum class LfoSync       { free, eightBeats, fourBeats, twoBeats, oneBeat, halfBeat, quarterBeat, eighthBeat };
enum class ModTarget     { off, feedback, colour, drive, time, mix };
enum class PathPlacement { both, outputOnly, returnOnly }; // tubePath and filterPath
// clang-format on

// How many items each of them names: one past its last.
constexpr int itemCountOf(EffectMode) { return 1 + (int) EffectMode::ensemble; }
constexpr int itemCountOf(BbdStage) { return 1 + (int) BbdStage::stages4096; }
constexpr int itemCountOf(CvSource) { return 1 + (int) CvSource::sampleAndHold; }
constexpr int itemCountOf(DelaySync) { return 1 + (int) DelaySync::halfBeat; }
constexpr int itemCountOf(Waveform) { return 1 + (int) Waveform::sampleAndHold; }
constexpr int itemCountOf(LfoSync) { return 1 + (int) LfoSync::eighthBeat; }
constexpr int itemCountOf(ModTarget) { return 1 + (int) ModTarget::mix; }
constexpr int itemCountOf(PathPlacement) { return 1 + (int) PathPlacement::returnOnly; }

// Whether enum Item names as many items as parameter `id`'s row (none for an unknown ID).
template <typename Item>
constexpr bool namesItemsOf(const char* id)
{
    return itemCount(choiceItemsOf(id)) == itemCountOf(Item {});
}
static_assert(namesItemsOf<EffectMode>("effectMode"));
static_assert(namesItemsOf<BbdStage>("range"));
static_assert(namesItemsOf<CvSource>("cvSource"));
static_assert(namesItemsOf<DelaySync>("syncTime"));
static_assert(namesItemsOf<Waveform>("shape"));
static_assert(namesItemsOf<LfoSync>("sync"));
static_assert(namesItemsOf<ModTarget>("target"));
static_assert(namesItemsOf<PathPlacement>("tubePath") && namesItemsOf<PathPlacement>("filterPath"));

// The value that stores `item`: its index, as a whole number.
template <typename Item>
constexpr float storedValue(Item item)
{
    return (float) (int) item;
}

// The parameter IDs in engine order.
inline constexpr std::array<const char*, numParameters> engineOrderIds {
#define SOLDRA_ID(name) #name,
    SOLDRA_ENGINE_PARAMETERS(SOLDRA_ID)
#undef SOLDRA_ID
};

// The 38 values read at block start, in engine order, addressed as blockValues.<id>.
struct BlockValues
{
// A fresh BlockValues is all zeros, which is not the default state: zero lies below the minimum of
// fast, for example. Start from defaults() where usable settings are needed.
#define SOLDRA_MEMBER(name) float name = 0.0f;
    SOLDRA_ENGINE_PARAMETERS(SOLDRA_MEMBER)
#undef SOLDRA_MEMBER

    float& operator[](int engineSlot) { return this->*members[(size_t) engineSlot]; }
    // Returns a copy, so a const snapshot cannot be altered through it. Neither overload checks
    // the index, which must be from 0 to numParameters - 1.
    float operator[](int engineSlot) const { return this->*members[(size_t) engineSlot]; }

    static BlockValues defaults()
    {
        BlockValues v;
        // Rows come in host order but land by slot: the second row, effectMode, writes slot 37. As
        // the rows cover each slot once, no initial zero survives except where the default is
        // zero.
        for (const auto& p : parameterTable)
            v[p.engineSlot] = p.defaultValue;
        return v;
    }

private:
    // Pointers to members give indexed access to separately named floats without pointer
    // arithmetic from one member to the next, which the language does not define. Being static,
    // the array adds nothing to the size of a snapshot.
    static constexpr float BlockValues::*members[numParameters] = {
#define SOLDRA_POINTER(name) &BlockValues::name,
        SOLDRA_ENGINE_PARAMETERS(SOLDRA_POINTER)
#undef SOLDRA_POINTER
    };
};

} // namespace soldra
