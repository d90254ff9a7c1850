#include "editor/KnobTexts.h"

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
    static const std::pair<const char*, const char*> lists[] = {
        { "range", "1024|4096" },
        { "effectMode", "Delay|Flanger|Ensemble" },
        { "shape", "Sine|Triangle|Saw|Square|Random|S & H" },
        { "cvSource", "Dual|Internal|Drift|S & H" },
        { "target", "Off|Feedback|Colour|Drive|Time|Mix" },
        { "tubePath", "Both|Output|Return" },
        { "filterPath", "Both|Output|Return" },
        { "sync", "Free|8 beats|4 beats|2 beats|1 beat|1/2 beat|1/4 beat|1/8 beat" },
        { "syncTime", "Free|1/64 beat|1/32 beat|1/16 beat|1/8 beat|1/4 beat|1/2 beat" },
    };

    juce::String list;
    for (const auto& [listId, items] : lists)
        if (id == listId)
            list = items;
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
