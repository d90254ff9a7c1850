#pragma once
// The ports of the LV2 plug-in, in index order, and the URIs it is known by. The plug-in
// and the tool that writes its description both read this, so they cannot disagree.
//
// The audio ports and the control input keep the symbols of the earlier builds, so hosts
// that saved connections by symbol find them again.

#include "engine/Parameters.h"

#include <cstdint>

namespace emra::lv2
{
enum Port : uint32_t
{
    audioInLeft,
    audioInRight,
    cvIn, // the optional side-chain: NULL when the host leaves it unconnected
    audioOutLeft,
    audioOutRight,
    control,       // atom input: time:Position from the host
    firstParameter // then one control input per parameter, in host order
};

inline constexpr uint32_t numPorts = firstParameter + (uint32_t) soldra::numParameters;

inline constexpr const char* audioSymbols[] = { "audio_in_1", "audio_in_2", "audio_in_3", "audio_out_1",
                                                "audio_out_2" };
inline constexpr const char* controlSymbol = "in";

// The port of the parameter at host index `hostIndex`.
constexpr uint32_t parameterPort(int hostIndex) { return firstParameter + (uint32_t) hostIndex; }

// -1 when `port` is not a parameter's port.
constexpr int hostIndexOfPort(uint32_t port)
{
    return port >= firstParameter && port < numPorts ? (int) (port - firstParameter) : -1;
}

#ifdef JucePlugin_LV2URI
inline constexpr const char* pluginUri = JucePlugin_LV2URI;
inline constexpr const char* uiUri = JucePlugin_LV2URI ":UI";
// The whole plug-in state, as the base64 text of the processor's state blob. Sessions and
// presets saved by every earlier build use this key and this encoding.
inline constexpr const char* stateKey = JucePlugin_LV2URI ":StateString";
// The factory preset a host's preset carries along with its port values, so the preset
// box can name it.
inline constexpr const char* factoryProgramKey = JucePlugin_LV2URI ":factoryProgram";
#endif
} // namespace emra::lv2
