#pragma once
// Reading and setting a processor's parameters in their own units, for tests.
#include "processor/EmraAudioProcessor.h"

#include <vector>

namespace probe
{
inline float value(EmraAudioProcessor& p, const char* id) { return p.parameterState.getRawParameterValue(id)->load(); }

// As the host sets it: no change gesture.
inline void set(EmraAudioProcessor& p, const char* id, float realValue)
{
    auto* parameter = p.parameterState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(realValue));
}

// All 38 values, in engine order.
inline std::vector<float> allValues(EmraAudioProcessor& p)
{
    std::vector<float> values;
    for (const char* id : soldra::engineOrderIds)
        values.push_back(value(p, id));
    return values;
}
} // namespace probe
