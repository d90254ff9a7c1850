#include "FactoryPresets.h"

#include "ParameterGesture.h"

#include <algorithm>

namespace factory
{
namespace
{
float clamp01(float x) { return x < 0.0f ? 0.0f : std::min(x, 1.0f); }

// Every named preset starts from the parameters' defaults (the taps evenly spread at k/7,
// the valve and modulation at their starting points) and sets its own values over them, so
// a changed default re-voices every preset that does not set that parameter itself.
soldra::BlockValues commonValues() { return soldra::BlockValues::defaults(); }

soldra::BlockValues namedPreset(const OriginalRow& row)
{
    auto v = commonValues();
    v.delayTime = row.delayTime;
    v.range = row.range;
    v.feedback = row.feedback;
    v.overdrive = row.overdrive;
    v.colour = row.colour;
    v.modFreq = row.modFreq;
    v.cvLevel = row.cvLevel;
    v.negative = row.negative;
    v.width = row.width;
    v.shape = row.shape;
    v.sync = row.sync;
    v.cross = row.cross;
    v.output = row.output;
    v.effectMode = row.effectMode;
    return v;
}

soldra::BlockValues generatedPreset(int familyIndex, int sceneIndex)
{
    const auto& f = families[(size_t) familyIndex];
    const auto& s = scenes[(size_t) sceneIndex];
    const auto sf = (float) sceneIndex;

    soldra::BlockValues v = soldra::BlockValues::defaults();
    v.delayTime = clamp01(f.delayBase * s.delayFactor);
    v.feedback = clamp01(f.feedbackBase + s.feedbackAdd);
    v.colour = clamp01(f.colourBase + s.colourAdd);
    v.overdrive = clamp01(f.overdriveBase + s.overdriveAdd);
    v.modFreq = clamp01(f.modFreqBase + s.modFreqAdd);
    v.cvLevel = clamp01(f.cvLevelBase * s.cvLevelFactor);

    v.effectMode = f.effectMode;
    v.dryWet = f.dryWet;
    v.range = f.range;
    v.shape = f.shape;
    v.tubePath = f.tubePath;
    v.output = f.output;
    v.tubeMix = f.tubeMix;
    v.cvSource = f.cvSource;
    v.negative = f.negative;
    v.resonance = f.resonance;
    v.imperfection = f.imperfection;

    v.width = s.width;
    v.bias = s.bias;
    v.sync = s.sync;
    v.target = s.target;
    v.amount = s.amount;
    v.filterPath = s.filterPath;
    v.phaseInvert = s.phaseInvert;
    v.cross = s.cross;
    v.syncTime = f.delayFollowsTempo ? s.syncTime : 0.0f;

    // Spread through the bank scene by scene.
    v.warmth = 0.25f + 0.06f * sf;
    v.stereo = 0.1f * sf;
    v.phase = 0.0625f * sf;
    v.fast = 3.1f + 0.52f * sf;

    v.inLevel = 0.68f;
    v.trim = 0.78f;
    return v; // the taps keep their defaults, evenly spread at k/7
}

bool isGenerated(int id) { return id >= firstGenerated && id <= lastPreset; }
bool isNamed(int id) { return id >= 1 && id <= numOriginals; }
} // namespace

std::optional<soldra::BlockValues> presetValues(int id)
{
    if (isNamed(id))
        return namedPreset(originalRows[(size_t) (id - 1)]);
    if (isGenerated(id))
    {
        const int h = id - firstGenerated;
        return generatedPreset(h / numScenes, h % numScenes);
    }
    return std::nullopt;
}

juce::String displayName(int id)
{
    if (isNamed(id))
        return originals[(size_t) (id - 1)];
    if (isGenerated(id))
    {
        const int h = id - firstGenerated;
        return juce::String(families[(size_t) (h / numScenes)].name)
               + juce::String(juce::CharPointer_UTF8(" \xc2\xb7 ")) + scenes[(size_t) (h % numScenes)].name;
    }
    return {};
}

juce::String numberedName(int id)
{
    const auto name = displayName(id);
    return name.isEmpty() ? juce::String() : juce::String(id).paddedLeft('0', 3) + " " + name;
}

void apply(emra::ParameterState& state, int id, Gestures gestures)
{
    const auto values = presetValues(id);
    if (! values)
        return;
    for (int slot = 0; slot < soldra::numParameters; ++slot)
    {
        const auto* parameterId = soldra::engineOrderIds[(size_t) slot];
        if (gestures == Gestures::each)
            emra::setAsGesture(state, parameterId, (*values)[slot]);
        else if (auto* parameter = state.getParameter(parameterId))
            parameter->setValueNotifyingHost(parameter->convertTo0to1((*values)[slot]));
    }
    const juce::ScopedLock lock(state.treeLock);
    state.state.setProperty(programProperty, id, nullptr);
}
} // namespace factory
