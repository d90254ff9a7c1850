// describe: what a host shows of the plug-in, printed, and sound: a name, stereo main buses,
// parameters with unique IDs and names, defaults inside their range and read back as the
// default by a new instance, stepped parameters whose value names match their steps, and
// programs with names.
#include "Checks.h"

#include <cmath>
#include <set>

namespace validate
{
namespace
{
juce::String busesOf(juce::AudioPluginInstance& instance, bool input)
{
    juce::StringArray buses;
    for (int i = 0; i < instance.getBusCount(input); ++i)
    {
        auto* bus = instance.getBus(input, i);
        buses.add("\"" + bus->getName() + "\" " + bus->getDefaultLayout().getDescription()
                  + (bus->isEnabled() ? "" : " (off)"));
    }
    return buses.joinIntoString(", ");
}
} // namespace

void describeCheck(Context& context)
{
    auto instance = context.host.create();
    expect(instance->getName().isNotEmpty(), "the plug-in has no name");
    context.notes.add("name \"" + instance->getName() + "\", " + context.host.description().manufacturerName + " "
                      + context.host.description().version);
    context.notes.add("inputs: " + busesOf(*instance, true));
    context.notes.add("outputs: " + busesOf(*instance, false));
    expect(instance->getBusCount(true) >= 1 && instance->getBusCount(false) >= 1, "no main input or output bus");
    expect(instance->getChannelCountOfBus(true, 0) == 2 && instance->getChannelCountOfBus(false, 0) == 2,
           "the main buses are not stereo");

    const auto parameters = parametersOf(*instance);
    expect(! parameters.isEmpty(), "no parameters");
    std::set<juce::String> ids, names;
    for (auto* p : parameters)
    {
        const auto id = idOf(*p);
        const auto name = p->getName(1024);
        expect(id.isNotEmpty() && ids.insert(id).second,
               "parameter " + juce::String(p->getParameterIndex()) + " has an empty or repeated ID \"" + id + "\"");
        expect(name.isNotEmpty() && names.insert(name).second, "parameter " + id + " has an empty or repeated name");
        const float def = p->getDefaultValue();
        expect(std::isfinite(def) && def >= 0.0f && def <= 1.0f,
               id + ": default " + juce::String(def) + " outside 0..1");
        expect(std::abs(p->getValue() - def) <= 1.0e-6f,
               id + ": a new instance reads " + juce::String(p->getValue()) + ", its default is " + juce::String(def));

        juce::String line = id + " \"" + name + "\" " + p->getText(0.0f, 64) + " .. " + p->getText(1.0f, 64)
                            + ", default " + p->getText(def, 64) + " (" + juce::String(def, 4) + ")";
        if (stepped(*p))
        {
            line << ", " << p->getNumSteps() << " steps";
            const auto choices = p->getAllValueStrings();
            if (! choices.isEmpty())
            {
                expect(choices.size() == p->getNumSteps(), id + ": " + juce::String(choices.size())
                                                               + " value names for " + juce::String(p->getNumSteps())
                                                               + " steps");
                line << ": " << choices.joinIntoString(" | ");
            }
        }
        if (p->isBoolean())
            line << " (toggle)";
        context.notes.add(line);
    }
    context.notes.add(juce::String(parameters.size()) + " parameters");

    juce::StringArray programs;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
    {
        const auto name = instance->getProgramName(i);
        expect(name.isNotEmpty(), "program " + juce::String(i) + " has no name");
        programs.add(name);
    }
    context.notes.add(juce::String(programs.size()) + " programs" + (programs.isEmpty() ? "" : ": ")
                      + programs.joinIntoString(", ").substring(0, 200));
}
} // namespace validate
