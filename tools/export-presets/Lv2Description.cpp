#include "Lv2Description.h"

#include "engine/Parameters.h"
#include "processor/lv2/PortLayout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lv2description
{
namespace
{
juce::String quoted(const juce::String& text) { return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\""; }

// The unit a knob's value is in, where it has one (most are shares of their range).
const char* unitOf(const char* id) { return std::strcmp(id, "fast") == 0 ? "units:hz" : nullptr; }

juce::String audioPort(uint32_t index, const char* direction, const char* name, const char* group,
                       const char* designation, const char* extra = "")
{
    juce::String text;
    text << "\t[\n\t\ta lv2:" << direction << " , lv2:AudioPort ;\n"
         << "\t\tlv2:index " << (int) index << " ;\n"
         << "\t\tlv2:symbol " << quoted(emra::lv2::audioSymbols[index]) << " ;\n"
         << "\t\tlv2:name " << quoted(name) << " ;\n"
         << extra << "\t\tpg:group plug:" << group << " ;\n"
         << "\t\tlv2:designation pg:" << designation << " ;\n\t]";
    return text;
}

juce::String parameterPort(int hostIndex, float defaultValue)
{
    const auto& p = soldra::parameterTable[(size_t) hostIndex];
    const bool toggle = p.kind == soldra::ParamKind::toggle;
    const bool stepped = toggle || p.kind == soldra::ParamKind::choice || p.interval >= 1.0f;
    auto names = juce::StringArray::fromTokens(p.choices, "|", "");
    if (toggle && names.isEmpty())
        names = { "Off", "On" };

    juce::String text;
    text << "\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << (int) emra::lv2::parameterPort(hostIndex) << " ;\n"
         << "\t\tlv2:symbol " << quoted(p.id) << " ;\n"
         << "\t\tlv2:name " << quoted(p.name) << " ;\n"
         << "\t\tlv2:default " << number(defaultValue) << " ;\n"
         << "\t\tlv2:minimum " << number(p.minimum) << " ;\n"
         << "\t\tlv2:maximum " << number(p.maximum) << " ;\n";
    // A switch is also an enumeration of its two labels: hosts that make a port's text
    // from its labels (JUCE's hosting) then read "On" back as on, not as the number 0.
    if (toggle)
        text << "\t\tlv2:portProperty lv2:toggled , lv2:enumeration ;\n";
    else if (stepped)
        text << "\t\tlv2:portProperty lv2:integer" << (names.isEmpty() ? "" : " , lv2:enumeration") << " ;\n";
    if (const char* unit = unitOf(p.id))
        text << "\t\tunits:unit " << unit << " ;\n";
    if (stepped && ! names.isEmpty())
    {
        text << "\t\tlv2:scalePoint";
        for (int i = 0; i < names.size(); ++i)
            text << (i == 0 ? " " : " , ") << "[ rdfs:label " << quoted(names[i]) << " ; rdf:value "
                 << number(p.minimum + (float) i) << " ]";
        text << " ;\n";
    }
    return text + "\t]";
}
} // namespace

juce::String number(float value)
{
    char text[32];
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf(text, sizeof text, "%.*g", digits, (double) value);
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

juce::String manifestTtl(const juce::String& pluginUri, const juce::String& uiUri, const juce::String& binary)
{
    juce::String text;
    text << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
         << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
         << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
         << "<" << pluginUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
         << "<" << uiUri << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <ui.ttl> .\n";
    return text;
}

juce::String dspTtl(const juce::String& pluginUri, const juce::String& uiUri,
                    const std::array<float, soldra::numParameters>& defaults)
{
    using namespace emra::lv2;
    juce::String text;
    text << "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
         << "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
         << "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
         << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
         << "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
         << "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
         << "@prefix plug:  <" << pluginUri << ":> .\n"
         << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
         << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
         << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
         << "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
         << "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
         << "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
         << "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n"
         // The stereo line, and "CV In" as its side-chain (the group's pg:sideChainOf and the
         // port's lv2:isSideChain): hosts route a track's own audio to the main input only
         // and leave the side-chain to the user. The port-groups vocabulary has no class for
         // a side-chain group, so the group is a plain mono input group.
         << "plug:in_main\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:symbol \"in_main\" ;\n\tlv2:name \"Input\" .\n\n"
         << "plug:out_main\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:symbol \"out_main\" ;\n\tlv2:name \"Output\" "
            ".\n\n"
         << "plug:sidechain\n\ta pg:InputGroup , pg:MonoGroup ;\n\tpg:sideChainOf plug:in_main ;\n"
         << "\tlv2:symbol \"sidechain\" ;\n\tlv2:name \"CV In\" .\n\n"
         << "<" << pluginUri << ">\n"
         << "\ta lv2:Plugin , lv2:DelayPlugin , lv2:FlangerPlugin , lv2:ChorusPlugin , doap:Project ;\n"
         << "\tdoap:name \"EMRA\" ;\n"
         << "\tdoap:description \"EMRA\" ;\n"
         << "\tlv2:minorVersion 0 ;\n\tlv2:microVersion 0 ;\n"
         << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name \"zumbrelix\" ;\n"
         << "\t\tfoaf:homepage <https://zumbrelix.audio/> ;\n\t] ;\n"
         << "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision \"1.0.0\" ;\n\t] ;\n"
         << "\tui:ui <" << uiUri << "> ;\n"
         << "\tlv2:requiredFeature urid:map ;\n"
         << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options ;\n"
         << "\tlv2:extensionData state:interface ;\n"
         << "\tpg:mainInput plug:in_main ;\n"
         << "\tpg:mainOutput plug:out_main ;\n"
         << "\tlv2:port\n"
         << audioPort(audioInLeft, "InputPort", "Input L", "in_main", "left") << " ,\n"
         << audioPort(audioInRight, "InputPort", "Input R", "in_main", "right") << " ,\n"
         << audioPort(cvIn, "InputPort", "CV In", "sidechain", "center",
                      "\t\tlv2:portProperty lv2:connectionOptional , lv2:isSideChain ;\n")
         << " ,\n"
         << audioPort(audioOutLeft, "OutputPort", "Output L", "out_main", "left") << " ,\n"
         << audioPort(audioOutRight, "OutputPort", "Output R", "out_main", "right") << " ,\n"
         << "\t[\n\t\ta lv2:InputPort , atom:AtomPort ;\n"
         << "\t\tlv2:index " << (int) control << " ;\n"
         << "\t\tlv2:symbol " << quoted(controlSymbol) << " ;\n"
         << "\t\tlv2:name \"Control\" ;\n"
         << "\t\tatom:bufferType atom:Sequence ;\n"
         << "\t\tatom:supports time:Position ;\n"
         << "\t\tlv2:designation lv2:control ;\n\t]";
    for (int i = 0; i < soldra::numParameters; ++i)
        text << " ,\n" << parameterPort(i, defaults[(size_t) i]);
    text << " .\n";
    return text;
}

juce::String uiTtl(const juce::String& uiUri)
{
    juce::String text;
    text << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
         << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
         << "<" << uiUri << ">\n"
         << "\tlv2:requiredFeature ui:parent , ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> ;\n"
         << "\tlv2:optionalFeature ui:resize , ui:touch ;\n"
         << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return text;
}
} // namespace lv2description
