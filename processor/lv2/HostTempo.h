#pragma once
// The host's tempo, from the time:Position objects on the plug-in's atom input, for the
// processor's play head. A position holds until the host sends the next one (hosts send
// one when the transport or the tempo changes, not every block), so the last tempo is
// kept; until the first one the play head knows none and the engine takes 120 BPM.

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

namespace emra::lv2
{
class HostTempo : public juce::AudioPlayHead
{
public:
    explicit HostTempo(const LV2_URID_Map& map);

    // Reads the positions in this block's events (any other event is skipped).
    void read(const LV2_Atom_Sequence* events) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;
    // The tempo the engine runs at: the host's, within 1 to 999 BPM, or 120 until it gives one
    // (what the processor makes of getPosition()).
    float bpmOrDefault() const noexcept { return bpm > 0.0 ? juce::jlimit(1.0f, 999.0f, (float) bpm) : 120.0f; }

private:
    bool numberOf(const LV2_Atom* atom, double& number) const noexcept;

    LV2_URID atomSequence, atomObject, atomBlank, atomFloat, atomDouble, atomInt, atomLong;
    LV2_URID timePosition, timeBeatsPerMinute;
    double bpm = 0.0; // 0: none given yet
};
} // namespace emra::lv2
