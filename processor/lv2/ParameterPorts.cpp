#include "ParameterPorts.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace emra::lv2
{
namespace
{
uint32_t bitsOf(float x) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
} // namespace

const float ParameterPorts::noPort = std::numeric_limits<float>::quiet_NaN();

ParameterPorts::ParameterPorts(juce::AudioProcessorValueTreeState& state)
{
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const auto& spec = soldra::parameterTable[i];
        auto& target = targets[i];
        target.parameter = state.getParameter(spec.id);
        target.value = state.getRawParameterValue(spec.id);
        target.minimum = spec.minimum;
        target.maximum = spec.maximum;
        target.stepped =
            spec.kind == soldra::ParamKind::choice || spec.kind == soldra::ParamKind::toggle || spec.interval >= 1.0f;
        jassert(target.parameter != nullptr && target.value != nullptr);
        // Nothing seen yet: the first run takes what the host put on each port.
        ports[i].store(&noPort);
        lastSeen[i].store(bitsOf(noPort));
        fromHost[i].store(std::numeric_limits<float>::quiet_NaN());
    }
}

void ParameterPorts::keepRestoredValues() noexcept
{
    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (const float* port = ports[i].load(); connected(port))
            lastSeen[i].store(bitsOf(*port), std::memory_order_relaxed);
        else
            adoptFirst[i].store(true, std::memory_order_relaxed);
    }
}

float ParameterPorts::limited(const Target& target, float portValue) noexcept
{
    const float value = juce::jlimit(target.minimum, target.maximum, portValue);
    return target.stepped ? std::round(value) : value;
}

float ParameterPorts::valueOfPort(int hostIndex, float portValue) const noexcept
{
    if (! std::isfinite(portValue))
        return std::numeric_limits<float>::quiet_NaN();
    // The steps apply() goes through: the parameter takes the value on its own steps, and
    // the parameter state reads it back from the parameter's normalised value.
    const auto& parameter = *targets[(size_t) hostIndex].parameter;
    const float held = parameter.convertFrom0to1(parameter.convertTo0to1(limited(targets[(size_t) hostIndex], portValue)));
    return parameter.convertFrom0to1(parameter.convertTo0to1(held));
}

void ParameterPorts::applyHostChanges() noexcept
{
    // Hosts move a port now and then, and run() comes hundreds of times a second: first
    // one pass that only looks, comparing bits (a port that holds a NaN holds still).
    uint32_t moved = 0;
#pragma GCC unroll 8
    for (size_t i = 0; i < targets.size(); ++i)
        moved |= bitsOf(*ports[i].load(std::memory_order_relaxed)) ^ lastSeen[i].load(std::memory_order_relaxed);
    if (moved == 0)
        return;
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const float* port = ports[i].load(std::memory_order_relaxed);
        if (connected(port) && bitsOf(*port) != lastSeen[i].load(std::memory_order_relaxed))
            apply(i, port);
    }
}

void ParameterPorts::apply(size_t i, const float* port) noexcept
{
    const float seen = *port;
    lastSeen[i].store(bitsOf(seen), std::memory_order_relaxed);
    if (adoptFirst[i].exchange(false, std::memory_order_relaxed) || ! std::isfinite(seen))
        return;

    auto& target = targets[i];
    // As the framework's wrappers apply host automation: the parameter's value, then its
    // listeners (the parameter state, which updates the value the engine reads).
    const float normalised = target.parameter->convertTo0to1(limited(target, seen));
    target.parameter->setValue(normalised);
    target.parameter->sendValueChangedMessageToListeners(normalised);
    fromHost[i].store(target.value->load());
}
} // namespace emra::lv2
