/*
 * Turns the engine's parameter table into the layout JUCE builds its parameters from. Rows are
 * added in table order, and each row's kind picks the JUCE parameter class.
 */
#include "ParameterLayout.h"

#include "engine/Parameters.h"

namespace emra
{
namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter(const soldra::ParamSpec& p)
{
    // The 1 is JUCE's version hint for the parameter, not part of its ID.
    const juce::ParameterID id { p.id, 1 };
    switch (p.kind)
    {
        case soldra::ParamKind::plainFloat:
            return std::make_unique<juce::AudioParameterFloat>(id, p.name, p.minimum, p.maximum, p.defaultValue);
        case soldra::ParamKind::rangedFloat:
            return std::make_unique<juce::AudioParameterFloat>(
                id, p.name, juce::NormalisableRange<float>(p.minimum, p.maximum, p.interval), p.defaultValue);
        case soldra::ParamKind::choice:
            // For a choice the default is an index into the list, counted from 0: with "A|B|C" a
            // default of 2 selects "C".
            return std::make_unique<juce::AudioParameterChoice>(
                id, p.name, juce::StringArray::fromTokens(p.choices, "|", ""), (int) p.defaultValue);
        case soldra::ParamKind::toggle:
            return std::make_unique<juce::AudioParameterBool>(id, p.name, p.defaultValue >= 0.5f);
    }
    return {};
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& p : soldra::parameterTable)
        layout.add(makeParameter(p));
    return layout;
}
} // namespace emra
