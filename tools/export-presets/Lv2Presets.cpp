#include "Lv2Presets.h"

namespace lv2presets
{
namespace
{
const char* const prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

// A Turtle string literal.
juce::String quoted(const juce::String& text) { return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\""; }

juce::String threeDigits(int id) { return juce::String(id).paddedLeft('0', 3); }

juce::String bankUri(const juce::String& pluginUri, const Bank& bank)
{
    return pluginUri + ":bank" + threeDigits(bank.first);
}

juce::String subject(const juce::String& pluginUri, const Preset& preset)
{
    return "<" + presetUri(pluginUri, preset.id)
           + ">\n"
             "\ta pset:Preset ;\n"
             "\tlv2:appliesTo <"
           + pluginUri
           + "> ;\n"
             "\trdfs:label "
           + quoted(presetLabel(preset.id, preset.name)) + " ;\n";
}
} // namespace

juce::String presetUri(const juce::String& pluginUri, int id) { return pluginUri + ":preset" + threeDigits(id); }

juce::String presetLabel(int id, const juce::String& name) { return threeDigits(id) + " " + name; }

juce::String manifestEntries(const juce::String& pluginUri, const juce::Array<Bank>& banks,
                             const juce::Array<Preset>& presets)
{
    juce::String text;
    text << "\n# Factory presets, their port values in presets.ttl.\n" << prefixes << "\n";
    for (const auto& bank : banks)
        text << "<" << bankUri(pluginUri, bank) << ">\n"
             << "\ta pset:Bank ;\n"
             << "\trdfs:label " << quoted(threeDigits(bank.first) + "-" + threeDigits(bank.last) + " " + bank.name)
             << " .\n\n";
    for (const auto& preset : presets)
        for (const auto& bank : banks)
            if (preset.id >= bank.first && preset.id <= bank.last)
                text << subject(pluginUri, preset) << "\tpset:bank <" << bankUri(pluginUri, bank) << "> ;\n"
                     << "\trdfs:seeAlso <presets.ttl> .\n\n";
    return text;
}

juce::String presetsTtl(const juce::String& pluginUri, const juce::String& stateKey,
                        const juce::String& factoryProgramKey, const juce::Array<Preset>& presets)
{
    juce::String text;
    text << prefixes << "\n"
         << "# The key under which the plug-in keeps its whole state (sessions, hosts' own presets).\n"
         << "<" << stateKey << ">\n"
         << "\ta rdf:Property ;\n"
         << "\trdfs:label \"plug-in state\" .\n\n"
         << "# The factory preset a preset is, for the plug-in's preset box.\n"
         << "<" << factoryProgramKey << ">\n"
         << "\ta rdf:Property ;\n"
         << "\trdfs:label \"factory preset\" .\n\n";
    for (const auto& preset : presets)
    {
        text << subject(pluginUri, preset) << "\tlv2:port";
        for (int i = 0; i < preset.symbols.size(); ++i)
            text << (i == 0 ? " " : " ,\n\t\t") << "[ lv2:symbol " << quoted(preset.symbols[i])
                 << " ; pset:value " << preset.values[i] << " ]";
        text << " ;\n\tstate:state [ <" << factoryProgramKey << "> " << preset.id << " ] .\n\n";
    }
    return text;
}

} // namespace lv2presets
