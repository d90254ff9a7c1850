#pragma once
// The parameters' control ports, on the audio thread: a value the host changed on a port
// reaches its parameter the way host automation does, and the engine glides to it as usual.
// A port is compared with the value last seen on it, never with the parameter, so a
// parameter the editor or a state restore changed keeps its value until the host itself
// moves the port.

#include "engine/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace emra::lv2
{
class ParameterPorts
{
public:
    explicit ParameterPorts(juce::AudioProcessorValueTreeState& state);

    void connect(int hostIndex, const float* data) noexcept
    {
        ports[(size_t) hostIndex].store(data != nullptr ? data : &noPort);
    }

    // Once per run(): applies every port whose value differs from the one last seen on it,
    // clamped to the parameter's range and rounded for a stepped one; a non-finite value is
    // ignored. Allocates nothing. A run in which no port moved costs one pass over the
    // ports' bits.
    void applyHostChanges() noexcept;

    // After a state restore: the values the ports hold now count as seen, so the host's
    // older port values do not undo the restore, while a port the host moves afterwards
    // still applies. A port not connected yet takes its first value as seen.
    void keepRestoredValues() noexcept;

    // The parameter value the last host change left (NaN before any): the UI tells the
    // host only about values that differ, so what the host set is not echoed back.
    float valueFromHost(int hostIndex) const noexcept { return fromHost[(size_t) hostIndex].load(); }

    // The parameter value a port holding `portValue` stands for: what applying it would
    // leave (NaN for a non-finite one). A port whose value only differs from the
    // parameter's in bits the parameter's steps round away already shows that value.
    float valueOfPort(int hostIndex, float portValue) const noexcept;

private:
    struct Target
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* value = nullptr; // the real value the engine reads
        float minimum = 0.0f, maximum = 1.0f;
        bool stepped = false;
    };

    static bool connected(const float* port) noexcept { return port != &noPort; }
    // A port value within the parameter's range, on a whole step for a stepped one.
    static float limited(const Target& target, float portValue) noexcept;
    void apply(size_t i, const float* port) noexcept;

    // What an unconnected port reads: the bits a port holds before its first value, so
    // the pass over the ports finds nothing new on it.
    static const float noPort;

    std::array<Target, soldra::numParameters> targets;
    // Atomics, as a host may restore a state on another thread between two runs. lastSeen
    // holds the bits of the value last seen on each port.
    std::array<std::atomic<const float*>, soldra::numParameters> ports;
    std::array<std::atomic<uint32_t>, soldra::numParameters> lastSeen;
    std::array<std::atomic<bool>, soldra::numParameters> adoptFirst {};
    std::array<std::atomic<float>, soldra::numParameters> fromHost;
};
} // namespace emra::lv2
