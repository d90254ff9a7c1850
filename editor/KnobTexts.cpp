#include "editor/KnobTexts.h"

#include "engine/Parameters.h"

#include <cmath>

namespace emra
{
juce::String modFreqText(double value) { return juce::String(0.1 * std::pow(300.0, value), 2) + " Hz"; }

double modFreqFromText(const juce::String& text)
{
    const double hertz = text.getDoubleValue();
    return hertz > 0.1 ? std::log(10.0 * hertz) / std::log(300.0) : 0.0;
}

juce::StringArray choiceItems(const juce::String& id, float min, float max, float step)
{
    juce::String list = soldra::choiceItemsOf(id.toRawUTF8());
    if (list.isEmpty() && juce::exactlyEqual(min, 0.0f) && juce::exactlyEqual(max, 1.0f)
        && juce::exactlyEqual(step, 1.0f))
        list = "Off|On";

    juce::StringArray items;
    if (list.isNotEmpty())
        items.addTokens(list, "|", "");
    return items;
}

juce::String choiceText(const juce::StringArray& items, double value)
{
    if (items.isEmpty())
        return {};
    return items[juce::jlimit(0, items.size() - 1, juce::roundToInt(value))];
}
} // namespace emra
