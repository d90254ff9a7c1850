#pragma once
// The named checks the validator runs, and what they share: the loaded plug-in, the random
// source of the run (seeded, so a seed replays a run exactly) and a way to fail.

#include "PluginHost.h"

#include <random>
#include <stdexcept>
#include <vector>

namespace validate
{
struct CheckFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void failCheck(const juce::String& why);
inline void expect(bool condition, const juce::String& why)
{
    if (! condition)
        failCheck(why);
}

struct Context
{
    const PluginHost& host;
    std::mt19937& random;
    juce::StringArray notes; // what the check found, printed under its result

    float uniform() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
};

using CheckFunction = void (*)(Context&);
struct Check
{
    const char* name;
    CheckFunction run;
};

void describeCheck(Context&);
void lifecycleCheck(Context&);
void audioCheck(Context&);
void stateCheck(Context&);
void parameterCheck(Context&);
void editorCheck(Context&);

// Every check, in their written order (a run shuffles them).
inline std::vector<Check> allChecks()
{
    return { { "describe", describeCheck }, { "lifecycle", lifecycleCheck },  { "audio", audioCheck },
             { "state", stateCheck },       { "parameters", parameterCheck }, { "editor", editorCheck } };
}

// Lets the message thread do its work (the hosting code's timers and callbacks) for a while.
void pumpMessages(int milliseconds);

// The parameters a host sees, with the ID each format gives them.
juce::Array<juce::AudioProcessorParameter*> parametersOf(juce::AudioPluginInstance&);
juce::String idOf(juce::AudioProcessorParameter&);
// The value a stepped parameter (a choice or a toggle) can hold nearest to v; v itself for a
// continuous one.
float onGrid(const juce::AudioProcessorParameter&, float v);
bool stepped(const juce::AudioProcessorParameter&);
} // namespace validate
