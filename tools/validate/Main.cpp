// emra-validate: loads the plug-in through JUCE's hosting and runs the named checks on it in
// a random order. Prints the seed and every check's result; exits 1 naming the first check
// that failed, 2 on a usage or loading error.
//
// usage: emra-validate (--lv2 URI | --vst3 PATH) [--seed N] [--repeat N] [--only CHECK,...]
//   --lv2 URI     the LV2 plug-in of that URI, from the bundles on LV2_PATH
//   --vst3 PATH   the VST3 bundle at PATH
//   --seed N      the seed of the first run (default: a fresh one); a run's printed seed
//                 replays its order and its random values
//   --repeat N    N runs, the seeds following the first
//   --only LIST   only these checks (comma-separated), still in the seed's order
// The editor check needs an X display (DISPLAY).
#include "Checks.h"
#include "EditorClicks.h"

#include <chrono>
#include <cstdio>
#include <iostream>

namespace validate
{
void failCheck(const juce::String& why) { throw CheckFailure(why.toStdString()); }

void pumpMessages(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

juce::Array<juce::AudioProcessorParameter*> parametersOf(juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> all;
    for (auto* p : instance.getParameters())
        all.add(p);
    return all;
}

juce::String idOf(juce::AudioProcessorParameter& p)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(&p))
        return hosted->getParameterID();
    return juce::String(p.getParameterIndex());
}

bool stepped(const juce::AudioProcessorParameter& p)
{
    return (p.isDiscrete() || p.isBoolean()) && p.getNumSteps() > 1
           && p.getNumSteps() != juce::AudioProcessor::getDefaultNumParameterSteps();
}

float onGrid(const juce::AudioProcessorParameter& p, float v)
{
    if (! stepped(p))
        return v;
    const float last = (float) (p.getNumSteps() - 1);
    return std::round(juce::jlimit(0.0f, 1.0f, v) * last) / last;
}
} // namespace validate

namespace
{
using namespace validate;

struct Options
{
    Format format = Format::lv2;
    juce::String plugin;
    std::uint32_t seed = 0;
    bool seedGiven = false;
    int repeat = 1;
    juce::StringArray only;
};

[[noreturn]] void usage(const juce::String& why)
{
    std::cerr << "emra-validate: " << why << "\nusage: emra-validate (--lv2 URI | --vst3 PATH) [--seed N] "
              << "[--repeat N] [--only CHECK,...]\n";
    std::exit(2);
}

Options parse(const juce::StringArray& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto value = [&]() {
            if (i + 1 >= args.size())
                usage(a + " needs a value");
            return args[++i];
        };
        if (a == "--lv2" || a == "--vst3")
        {
            o.format = a == "--lv2" ? Format::lv2 : Format::vst3;
            o.plugin = value();
        }
        else if (a == "--seed")
        {
            const auto v = value();
            if (! v.containsOnly("0123456789") || v.isEmpty() || v.length() > 10 || v.getLargeIntValue() > 0xffffffffLL)
                usage("--seed takes a number from 0 to 4294967295");
            o.seed = (std::uint32_t) v.getLargeIntValue();
            o.seedGiven = true;
        }
        else if (a == "--repeat")
        {
            const auto v = value();
            o.repeat = v.getIntValue();
            if (! v.containsOnly("0123456789") || o.repeat < 1 || o.repeat > 10000)
                usage("--repeat takes a number from 1 to 10000");
        }
        else if (a == "--only")
            o.only.addTokens(value(), ",", "");
        else
            usage("unknown argument " + a);
    }
    if (o.plugin.isEmpty())
        usage("name the plug-in with --lv2 URI or --vst3 PATH");
    for (const auto& name : o.only)
    {
        bool known = false;
        for (const auto& check : allChecks())
            known = known || name == check.name;
        if (! known)
            usage("no check named " + name);
    }
    return o;
}

// One run: the checks in the seed's order. Returns the name of the first that failed, or
// an empty string.
juce::String runOnce(const PluginHost& host, const Options& options, std::uint32_t seed)
{
    std::mt19937 order(seed);
    auto checks = allChecks();
    std::shuffle(checks.begin(), checks.end(), order);
    juce::StringArray names;
    for (const auto& check : checks)
        if (options.only.isEmpty() || options.only.contains(check.name))
            names.add(check.name);
    std::cout << "seed " << seed << ": " << names.joinIntoString(", ") << std::endl;

    juce::String failed;
    for (const auto& check : checks)
    {
        if (! names.contains(check.name))
            continue;
        // Each check draws its random values from the run's seed and its own name, so a
        // replayed order gives every check the same values.
        std::mt19937 random(seed ^ (std::uint32_t) juce::String(check.name).hashCode());
        Context context { host, random, {} };
        const auto start = std::chrono::steady_clock::now();
        juce::String result = "PASS";
        juce::String why;
        try
        {
            check.run(context);
        }
        catch (const std::exception& e)
        {
            result = "FAIL";
            why = e.what();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << result << " " << check.name << " (" << host.formatName() << ", " << juce::String(seconds, 1)
                  << " s)" << (why.isEmpty() ? "" : ": ") << why << std::endl;
        for (const auto& note : context.notes)
            std::cout << "  " << note << std::endl;
        if (result == "FAIL" && failed.isEmpty())
            failed = check.name;
    }
    return failed;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    const Options options = parse(args);

    internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    // The host's own connection to the X display (its error handler, its atoms) comes first,
    // before any plug-in's, as in a real host with its window open.
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    std::unique_ptr<PluginHost> host;
    try
    {
        host = std::make_unique<PluginHost>(options.format, options.plugin);
    }
    catch (const std::exception& e)
    {
        std::cerr << "emra-validate: " << e.what() << std::endl;
        return 2;
    }
    const auto& d = host->description();
    std::cout << "emra-validate: " << host->formatName() << " " << d.name << " " << d.version << " ("
              << d.fileOrIdentifier << ")" << std::endl;

    const std::uint32_t first = options.seedGiven ? options.seed : std::random_device {}();
    juce::StringArray failures;
    for (int run = 0; run < options.repeat; ++run)
    {
        const std::uint32_t seed = first + (std::uint32_t) run;
        const auto failed = runOnce(*host, options, seed);
        if (failed.isNotEmpty())
            failures.add(failed + " (seed " + juce::String(seed) + ")");
    }
    host.reset();
    if (! failures.isEmpty())
    {
        std::cout << "FAILED: " << failures.joinIntoString(", ") << std::endl;
        return 1;
    }
    std::cout << "SUCCESS: " << options.repeat << " run(s), every check passed" << std::endl;
    return 0;
}
