#include "ParameterLayout.h"

#include "engine/Parameters.h"

namespace emra
{
namespace
{
// A choice whose value between two items goes to the nearer one, a half step up, as every
// stepped parameter's does (the framework's own choice rounds a half step to the even
// item): the values a host's ramp or an old session sets stay the ones they always were.
class SteppedChoice : public juce::AudioParameterChoice
{
public:
    SteppedChoice(const juce::ParameterID& id, const juce::String& name, const juce::StringArray& items, int def)
        : juce::AudioParameterChoice(id, name, items, def), steps(0.0f, (float) (items.size() - 1), 1.0f)
    {}

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return steps; }

private:
    const juce::NormalisableRange<float> steps;
};

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const soldra::ParamSpec& p)
{
    const juce::ParameterID id { p.id, 1 };
    const auto items = juce::StringArray::fromTokens(p.choices, "|", "");
    switch (p.kind)
    {
        case soldra::ParamKind::plainFloat:
            return std::make_unique<juce::AudioParameterFloat>(id, p.name, p.minimum, p.maximum, p.defaultValue);
        case soldra::ParamKind::rangedFloat:
            return std::make_unique<juce::AudioParameterFloat>(
                id, p.name, juce::NormalisableRange<float>(p.minimum, p.maximum, p.interval), p.defaultValue);
        case soldra::ParamKind::choice: return std::make_unique<SteppedChoice>(id, p.name, items, (int) p.defaultValue);
        case soldra::ParamKind::toggle:
            return std::make_unique<juce::AudioParameterBool>(
                id, p.name, p.defaultValue >= 0.5f,
                juce::AudioParameterBoolAttributes().withStringFromValueFunction(
                    [items](bool on, int) { return items[on ? 1 : 0]; }));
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

void startValuesOnTheirSteps(juce::AudioProcessorValueTreeState& state)
{
    // The state's first callback from a parameter takes the value as the parameter has it.
    for (auto* parameter : state.processor.getParameters())
        parameter->sendValueChangedMessageToListeners(parameter->getValue());
}
} // namespace emra
